#pragma once

#include <QString>

#include <vector>

namespace rararodar {

// What the root key handler of the main window reads.
struct PaletteRowState {
  QString command_id;
  bool enabled = false;
};

struct MainWindowKeyState {
  bool editor_dialog_open = false;
  bool shortcut_help_visible = false;
  bool shortcut_help_from_palette = false;
  bool command_palette_visible = false;
  std::vector<PaletteRowState> palette_rows;
  int palette_selected_index = -1;
  bool macro_approval_dialog_visible = false;
  bool ai_consent_dialog_visible = false;
  bool history_confirm_open = false;  // history_confirm_mode is not empty
  bool snippet_delete_open = false;   // snippet_delete_target_id is not empty
  bool snippet_editor_visible = false;
  bool snippet_input_dialog_visible = false;
  bool snippet_preview_visible = false;
};

enum class MainWindowKeyAction {
  swallow,                      // accepted, nothing changes
  close_shortcut_help,          // also reopens the palette when the help came from it
  close_palette,
  select_palette_row,           // write `palette_index`
  execute_palette_command,      // execute_command_requested(`command_id`)
  close_macro_approval,
  dismiss_ai_consent,
  close_history_confirm,
  close_snippet_delete,
  close_snippet_editor,
  close_snippet_input,
  close_snippet_preview,
  open_shortcut_help,
  hide_window,
  ask_logic,                    // shortcut_key_pressed(`logic_name`, ...); its answer decides acceptance
};

struct MainWindowKeyDecision {
  MainWindowKeyAction action = MainWindowKeyAction::swallow;
  bool reopen_palette = false;  // with close_shortcut_help
  int palette_index = -1;       // with select_palette_row
  QString command_id;           // with execute_palette_command
  QString logic_name;           // with ask_logic
};

// The window-wide keyboard layer as one decision over the normalised key text (see key_text.h).
// While a confirmation dialog is open, keys that would move the selection or delete (and so change
// what the dialog's accept acts on) are swallowed instead of reaching the logic; so is Return while the
// palette is shown and has no enabled row selected.
MainWindowKeyDecision decide_main_window_key(const QString& text, const MainWindowKeyState& state);

// The name the logic receives for a key: "up", "down", "home", "end", "enter", "delete", else the text.
QString logic_key_name(const QString& text);

// The palette's selection after Up, Down, Home or End among `count` rows (Up and Down wrap round;
// -1 when there are no rows).
int palette_index_after_key(const QString& text, int count, int index);

}  // namespace rararodar
