#include "app/macro_editor/macro_editor_wiring.h"

#include "app/macro_editor/macro_editor_handlers.h"
#include "common/thread_name.h"
#include "common/random.h"
#include "runtime/ui_thread_dispatch.h"

#include <thread>

namespace rararodar {

std::shared_ptr<MacroEditorContext> make_macro_editor_context(const std::filesystem::path& data_folder,
                                                              std::shared_ptr<AiService> ai,
                                                              std::function<bool()> ai_ready) {
  auto context = std::make_shared<MacroEditorContext>();
  auto store = NativeMacroStore::load(data_folder);
  context->store = std::make_shared<MacroAuthoringStore>(
      "macro authoring store", store ? std::optional<NativeMacroStore>(std::move(*store)) : std::nullopt);
  if (!store) context->store_problem = macro_store_unreadable_text(data_folder);
  context->ai = std::move(ai);
  context->ai_ready = std::move(ai_ready);
  context->start_thread = [](std::move_only_function<void()> body) {
    return start_named_detached_thread("rararodar-macro-authoring-ai", std::move(body));
  };
  context->post_to_ui = [](std::move_only_function<void()> closure) { return post_to_ui_thread(std::move(closure)); };
  context->new_definition_id = []() -> std::optional<std::string> {
    auto uuid = new_uuid_v4();
    return uuid ? std::optional(format_uuid_lower(*uuid)) : std::nullopt;
  };
  return context;
}

void install_check_macro_input_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context) {
  window.macro_editor_page().on_check_macro_input_requested(
      [editor = window.macro_editor_page(), context](const std::string& id, const std::string& name,
                                                     const std::string& description, const std::string& script,
                                                     const std::string& kinds) {
        check_macro_input_requested(*context, editor, id, name, description, script, kinds);
      });
}

void install_save_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context,
                                std::function<void()> refresh_run_choices) {
  MacroEditorServices services = macro_editor_services(window, context);
  services.refresh_run_choices = std::move(refresh_run_choices);
  window.macro_editor_page().on_save_macro_requested(
      [editor = window.macro_editor_page(), services = std::move(services), context](
          const std::string& id, const std::string& name, const std::string& description, const std::string& script,
          const std::string& kinds, bool enabled, bool confirmed) {
        save_macro_requested(*context, editor, services, id, name, description, script, kinds, enabled, confirmed);
      });
}

void install_delete_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context,
                                  std::function<void()> refresh_run_choices) {
  MacroEditorServices services = macro_editor_services(window, context);
  services.refresh_run_choices = std::move(refresh_run_choices);
  window.on_delete_macro_requested([services = std::move(services), context](const std::string& id) {
    delete_macro_requested(*context, services, id);
  });
}

void install_generate_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context,
                                    AiConsentRequest ask_consent) {
  window.macro_editor_page().on_generate_macro_with_ai_requested(
      [editor = window.macro_editor_page(), services = macro_editor_services(window, context, std::move(ask_consent)),
       context](const std::string& instruction) {
        generate_macro_with_ai_requested(context, editor, services, instruction);
      });
}

void install_undo_macro_draft_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context) {
  window.macro_editor_page().on_undo_macro_draft_requested(
      [editor = window.macro_editor_page(), context] { undo_macro_draft_requested(*context, editor); });
}

void install_run_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context) {
  window.macro_editor_page().on_run_macro_requested(
      [services = macro_editor_services(window, context), context](const std::string& mode, bool consent,
                                                                   const std::string& id) {
        run_macro_requested(*context, services, mode, consent, id);
      });
}

}  // namespace rararodar
