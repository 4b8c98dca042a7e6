#pragma once

// The handlers of the macro editor's callbacks and of the macro test run: input check, save, delete, AI
// drafting and the run of a saved macro. All of them run on the UI thread and answer through the editor's
// model; what they reach of the rest of the window comes in as services.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/macro_editor/macro_editor_context.h"
#include "macro/definitions/macro_draft.h"
#include "ui/macro_editor_page.h"
#include "ui/main_window.h"

namespace rararodar {

inline constexpr std::string_view kSaveFailedText =
    "保存できません。入力チェックの確認、形式、または外部変更を確認してください。";
inline constexpr std::string_view kSavedText = "マクロを保存して実行runtimeへ反映しました。";
inline constexpr std::string_view kCheckFailedStatus = "入力チェック失敗";
inline constexpr std::string_view kCheckFailedError = "名前、JavaScript、入力形式、Host APIを確認してください。";

// The saved macros could not be read at start: what happened, where the files are, and that nothing was
// changed; saving waits until they are fixed, so a new save cannot replace the ones on disk.
std::string macro_store_unreadable_text(const std::filesystem::path& data_folder);

// Opens the AI consent question for `purpose` about `payload`. The question is app/ai_consent's; the wiring
// hands it in, and an empty one asks nothing.
using AiConsentRequest = std::function<void(MainWindow&, std::string_view purpose, std::string_view payload)>;

// What the handlers use besides the editor's model.
struct MacroEditorServices {
  // Writes the settings page's macro status line and the window's status line.
  std::function<void(std::string_view)> show_status;
  // Rebuilds the lists that show the saved macros.
  std::function<void()> refresh_lists;
  // Rebuilds the home page's transformation list and the command palette, which offer the saved macros to
  // run; empty: only the macro table follows a save or a delete.
  std::function<void()> refresh_run_choices;
  // Keeps `instruction` as the run waiting for the consent, then asks it for `purpose` about `payload`.
  std::function<void(std::string_view instruction, std::string_view purpose, std::string_view payload)> ask_ai_consent;
};

// The services on one window: its status lines, its macro lists through `context`, and `ask_consent`.
MacroEditorServices macro_editor_services(MainWindow window, std::shared_ptr<MacroEditorContext> context,
                                          AiConsentRequest ask_consent = {});

void check_macro_input_requested(MacroEditorContext& context, MacroEditorPage editor, const std::string& definition_id,
                                 const std::string& name, const std::string& description, const std::string& script,
                                 const std::string& kinds);

// Saves only when the confirmation is ticked and the form is exactly the one that last passed the check; a
// saved macro is then offered at once wherever macros are run from.
void save_macro_requested(MacroEditorContext& context, MacroEditorPage editor, const MacroEditorServices& services,
                          const std::string& definition_id, const std::string& name, const std::string& description,
                          const std::string& script, const std::string& kinds, bool enabled, bool review_confirmed);

// A deleted macro is no longer offered wherever macros are run from.
void delete_macro_requested(MacroEditorContext& context, const MacroEditorServices& services,
                            const std::string& definition_id);

// Starts a draft request when the instruction, the service and the consent allow it; without the consent
// it asks for it.
void generate_macro_with_ai_requested(const std::shared_ptr<MacroEditorContext>& context, MacroEditorPage editor,
                                      const MacroEditorServices& services, const std::string& instruction);

// Applies a draft answer while the editor is open and the request is still the newest. What the draft
// replaces is kept, so the user can take it back with undo_macro_draft_requested.
void complete_macro_draft(MacroEditorContext& context, MacroEditorPage editor, int request_number,
                          const std::optional<GeneratedMacro>& draft);
void undo_macro_draft_requested(MacroEditorContext& context, MacroEditorPage editor);

void run_macro_requested(MacroEditorContext& context, const MacroEditorServices& services, const std::string& mode,
                         bool advanced_consent, const std::string& definition_id);

}  // namespace rararodar
