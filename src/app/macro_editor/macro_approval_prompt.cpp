#include "app/macro_editor/macro_approval_prompt.h"

#include <QObject>

#include <algorithm>

namespace rararodar {

void MacroApprovalPrompt::ask(MainWindow& window, MacroApprovalRequest request) {
  if (!window.get_macro_approval_dialog_visible()) return show(window, request);
  if (window.get_macro_approval_definition_id() == request.definition_id) {
    window.set_macro_approval_pending_transformation_id(request.transformation_id);
    window.set_macro_approval_pending_argument(request.argument);
    window.set_macro_approval_pending_paste(request.paste);
    return;
  }
  const auto same = std::ranges::find(queue_, request.definition_id, &MacroApprovalRequest::definition_id);
  if (same != queue_.end()) {
    *same = std::move(request);
    return;
  }
  queue_.push_back(std::move(request));
}

void MacroApprovalPrompt::dialog_closed(MainWindow& window) {
  if (queue_.empty() || window.get_macro_approval_dialog_visible()) return;
  MacroApprovalRequest next = std::move(queue_.front());
  queue_.pop_front();
  show(window, next);
}

void MacroApprovalPrompt::show(MainWindow& window, const MacroApprovalRequest& request) {
  const std::optional<ApprovalQuestion> subject = runs_ ? runs_->describe(request.definition_id) : std::nullopt;
  window.set_macro_approval_definition_id(request.definition_id);
  window.set_macro_approval_definition_hash(subject ? subject->definition_hash : "");
  window.set_macro_approval_capabilities(subject ? subject->capabilities : "");
  window.set_macro_approval_pending_transformation_id(request.transformation_id);
  window.set_macro_approval_pending_argument(request.argument);
  window.set_macro_approval_pending_paste(request.paste);
  window.set_macro_approval_dialog_visible(true);
  window.set_status_text("このマクロの初回承認が必要です。");
}

void MacroApprovalPrompt::approve(MainWindow& window, const std::string& definition_id,
                                  const MacroApprovalFollowUp& after) {
  const std::string shown_id = window.get_macro_approval_definition_id();
  const std::string shown_hash = window.get_macro_approval_definition_hash();
  if (shown_id.empty() || shown_id != definition_id || shown_hash.empty() || !runs_)
    return window.set_status_text(kApprovalTargetChangedText);
  // The grant is for the definition the user saw: one edited since the question is not approved.
  const std::optional<ApprovalQuestion> now = runs_->describe(definition_id);
  if (!now || now->definition_hash != shown_hash) return window.set_status_text(kApprovalTargetChangedText);
  if (!runs_->approve(definition_id, shown_hash)) return window.set_status_text(kApprovalNotStoredText);
  const std::string transformation = window.get_macro_approval_pending_transformation_id();
  const std::string argument = window.get_macro_approval_pending_argument();
  const bool paste = window.get_macro_approval_pending_paste();
  window.set_macro_approval_definition_id("");
  window.set_macro_approval_definition_hash("");
  window.set_macro_approval_capabilities("");
  window.set_macro_approval_dialog_visible(false);
  if (after.refresh_approvals) after.refresh_approvals(window);
  if (after.run) after.run(window, transformation.empty() ? "Macro::" + definition_id : transformation, argument, paste);
}

void install_macro_approval_prompt(MainWindow& window, const std::shared_ptr<MacroApprovalPrompt>& prompt,
                                   MacroApprovalFollowUp after) {
  MainWindowProperties* properties = window.properties();
  if (properties == nullptr) return;
  window.on_approve_macro_definition_requested([window, prompt, after = std::move(after)](const std::string& id) mutable {
    prompt->approve(window, id, after);
  });
  QObject::connect(properties, &MainWindowProperties::macro_approval_dialog_visible_changed, properties,
                   [window, prompt]() mutable {
                     if (!window.get_macro_approval_dialog_visible()) prompt->dialog_closed(window);
                   });
}

}  // namespace rararodar
