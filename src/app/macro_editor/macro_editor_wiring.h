#pragma once

// Start-up of the macro editor's handlers: the macro store of the data folder and the services the
// handlers reach, and the installers that bind them to the window.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_context.h"
#include "app/macro_editor/macro_editor_handlers.h"
#include "ui/main_window.h"

namespace rararodar {

// Opens macro-commands.json of the data folder; a store that cannot be opened leaves the handlers
// without one, and saves and deletes then fail with their texts. `ai_ready` is MacroEditorContext::ai_ready.
std::shared_ptr<MacroEditorContext> make_macro_editor_context(const std::filesystem::path& data_folder,
                                                              std::shared_ptr<AiService> ai,
                                                              std::function<bool()> ai_ready);

// One installer per callback: check, save, delete, AI drafting and its undo, the test run.
using MacroEditorInstaller = void (*)(MainWindow&, const std::shared_ptr<MacroEditorContext>&);
void install_check_macro_input_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context);
// `refresh_run_choices` (save and delete) is MacroEditorServices::refresh_run_choices.
void install_save_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context,
                                std::function<void()> refresh_run_choices);
void install_delete_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context,
                                  std::function<void()> refresh_run_choices);
void install_generate_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context,
                                    AiConsentRequest ask_consent);
void install_undo_macro_draft_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context);
void install_run_macro_handler(MainWindow& window, const std::shared_ptr<MacroEditorContext>& context);

}  // namespace rararodar
