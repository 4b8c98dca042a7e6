#include "app/macro_editor/macro_approval_prompt.h"

#include <QObject>

#include <algorithm>

namespace rararodar {

MacroApprovalServices macro_approval_services(MainWindow window) {
  return {.show_status = [window](std::string_view text) mutable { window.set_status_text(text); }};
}

void MacroApprovalPrompt::ask(MacroApprovalDialog dialog, const MacroApprovalServices& services,
                              MacroApprovalRequest request) {
  if (!dialog.get_macro_approval_dialog_visible()) return show(dialog, services, request);
  if (dialog.get_macro_approval_definition_id() == request.definition_id) {
    dialog.set_macro_approval_pending_transformation_id(request.transformation_id);
    dialog.set_macro_approval_pending_argument(request.argument);
    dialog.set_macro_approval_pending_paste(request.use_loaded_content);
    return;
  }
  const auto same = std::ranges::find(queue_, request.definition_id, &MacroApprovalRequest::definition_id);
  if (same != queue_.end()) {
    *same = std::move(request);
    return;
  }
  queue_.push_back(std::move(request));
}

void MacroApprovalPrompt::ask_before_run(MacroApprovalDialog dialog, const HomePageServices& services,
                                         const std::string& definition_id, const std::string& transformation_id,
                                         const std::string& argument, bool use_loaded_content) {
  ask(dialog, {.show_status = [services](std::string_view text) { services.show_status(text); }},
      {definition_id, transformation_id, argument, use_loaded_content});
}

void MacroApprovalPrompt::dialog_closed(MacroApprovalDialog dialog, const MacroApprovalServices& services) {
  if (queue_.empty() || dialog.get_macro_approval_dialog_visible()) return;
  MacroApprovalRequest next = std::move(queue_.front());
  queue_.pop_front();
  show(dialog, services, next);
}

void MacroApprovalPrompt::show(MacroApprovalDialog dialog, const MacroApprovalServices& services,
                               const MacroApprovalRequest& request) {
  const std::optional<ApprovalQuestion> subject = runs_ ? runs_->describe(request.definition_id) : std::nullopt;
  dialog.set_macro_approval_definition_id(request.definition_id);
  dialog.set_macro_approval_definition_hash(subject ? subject->definition_hash : "");
  dialog.set_macro_approval_capabilities(subject ? subject->capabilities : "");
  dialog.set_macro_approval_pending_transformation_id(request.transformation_id);
  dialog.set_macro_approval_pending_argument(request.argument);
  dialog.set_macro_approval_pending_paste(request.use_loaded_content);
  dialog.set_macro_approval_dialog_visible(true);
  services.show_status("このマクロの初回承認が必要です。");
}

void MacroApprovalPrompt::approve(MacroApprovalDialog dialog, const MacroApprovalServices& services,
                                  const std::string& definition_id, const MacroApprovalFollowUp& after) {
  const std::string shown_id = dialog.get_macro_approval_definition_id();
  const std::string shown_hash = dialog.get_macro_approval_definition_hash();
  if (shown_id.empty() || shown_id != definition_id || shown_hash.empty() || !runs_)
    return services.show_status(kApprovalTargetChangedText);
  // The grant is for the definition the user saw: one edited since the question is not approved.
  const std::optional<ApprovalQuestion> now = runs_->describe(definition_id);
  if (!now || now->definition_hash != shown_hash) return services.show_status(kApprovalTargetChangedText);
  if (!runs_->approve(definition_id, shown_hash)) return services.show_status(kApprovalNotStoredText);
  const std::string transformation = dialog.get_macro_approval_pending_transformation_id();
  const std::string argument = dialog.get_macro_approval_pending_argument();
  const bool use_loaded_content = dialog.get_macro_approval_pending_paste();
  dialog.set_macro_approval_definition_id("");
  dialog.set_macro_approval_definition_hash("");
  dialog.set_macro_approval_capabilities("");
  dialog.set_macro_approval_dialog_visible(false);
  if (after.refresh_approvals) after.refresh_approvals();
  if (after.run) {
    after.run->repeat_run(transformation.empty() ? "Macro::" + definition_id : transformation, argument,
                          use_loaded_content);
  }
}

void install_macro_approval_prompt(MacroApprovalDialog dialog, MacroApprovalServices services,
                                   const std::shared_ptr<MacroApprovalPrompt>& prompt, MacroApprovalFollowUp after) {
  MacroApprovalDialogProperties* properties = dialog.properties();
  if (properties == nullptr) return;
  dialog.on_approve_macro_definition_requested(
      [dialog, services, prompt, after = std::move(after)](const std::string& id) {
        prompt->approve(dialog, services, id, after);
      });
  QObject::connect(properties, &MacroApprovalDialogProperties::macro_approval_dialog_visible_changed, properties,
                   [dialog, services = std::move(services), prompt] {
                     if (!dialog.get_macro_approval_dialog_visible()) prompt->dialog_closed(dialog, services);
                   });
}

}  // namespace rararodar
