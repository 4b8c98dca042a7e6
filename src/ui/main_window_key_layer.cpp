#include "ui/main_window_key_layer.h"

#include <optional>

#include "ui/key_text.h"

namespace rararodar {
namespace {

bool is_palette_navigation(const QString& text) {
  return text == key_text::up || text == key_text::down || text == key_text::home || text == key_text::end;
}

bool changes_confirmation_target(const QString& text) {
  return text == key_text::del || is_palette_navigation(text);
}

MainWindowKeyDecision act(MainWindowKeyAction action) {
  MainWindowKeyDecision decision;
  decision.action = action;
  return decision;
}

std::optional<MainWindowKeyDecision> decide_in_palette(const QString& text, const MainWindowKeyState& state) {
  const int count = static_cast<int>(state.palette_rows.size());
  const int index = state.palette_selected_index;
  if (text == key_text::escape) return act(MainWindowKeyAction::close_palette);
  if (is_palette_navigation(text)) {
    MainWindowKeyDecision decision = act(MainWindowKeyAction::select_palette_row);
    decision.palette_index = palette_index_after_key(text, count, index);
    return decision;
  }
  if (text == key_text::enter) {
    // Return belongs to the palette while it is shown: with nothing to run it must not reach the page
    // behind, whose Return would run a transformation or copy a row over the user's clipboard.
    if (index < 0 || index >= count || !state.palette_rows[static_cast<std::size_t>(index)].enabled) {
      return act(MainWindowKeyAction::swallow);
    }
    MainWindowKeyDecision decision = act(MainWindowKeyAction::execute_palette_command);
    decision.command_id = state.palette_rows[static_cast<std::size_t>(index)].command_id;
    return decision;
  }
  return std::nullopt;
}

std::optional<MainWindowKeyAction> panel_closed_by_escape(const MainWindowKeyState& state) {
  // The approval question stands above the consent question.
  if (state.macro_approval_dialog_visible) return MainWindowKeyAction::close_macro_approval;
  if (state.ai_consent_dialog_visible) return MainWindowKeyAction::dismiss_ai_consent;
  if (state.history_confirm_open) return MainWindowKeyAction::close_history_confirm;
  if (state.snippet_delete_open) return MainWindowKeyAction::close_snippet_delete;
  if (state.snippet_editor_visible) return MainWindowKeyAction::close_snippet_editor;
  if (state.snippet_input_dialog_visible) return MainWindowKeyAction::close_snippet_input;
  if (state.snippet_preview_visible) return MainWindowKeyAction::close_snippet_preview;
  return std::nullopt;
}

}  // namespace

int palette_index_after_key(const QString& text, int count, int index) {
  if (count == 0) return -1;
  if (text == key_text::up) return index <= 0 ? count - 1 : index - 1;
  if (text == key_text::down) return index < count - 1 ? index + 1 : 0;
  if (text == key_text::home) return 0;
  return count - 1;
}

QString logic_key_name(const QString& text) {
  if (text == key_text::up) return QStringLiteral("up");
  if (text == key_text::down) return QStringLiteral("down");
  if (text == key_text::home) return QStringLiteral("home");
  if (text == key_text::end) return QStringLiteral("end");
  if (text == key_text::enter) return QStringLiteral("enter");
  if (text == key_text::del) return QStringLiteral("delete");
  return text;
}

MainWindowKeyDecision decide_main_window_key(const QString& text, const MainWindowKeyState& state) {
  if (state.editor_dialog_open) return act(MainWindowKeyAction::swallow);
  if (state.shortcut_help_visible) {
    if (text != key_text::escape) return act(MainWindowKeyAction::swallow);
    MainWindowKeyDecision decision = act(MainWindowKeyAction::close_shortcut_help);
    decision.reopen_palette = state.shortcut_help_from_palette;
    return decision;
  }
  if (state.command_palette_visible) {
    if (auto decision = decide_in_palette(text, state)) return *decision;
  }
  if (text == key_text::escape) {
    if (auto closing = panel_closed_by_escape(state)) return act(*closing);
  }
  if (text == QStringLiteral("?")) return act(MainWindowKeyAction::open_shortcut_help);
  if (text == key_text::escape) return act(MainWindowKeyAction::hide_window);
  if ((state.history_confirm_open || state.snippet_delete_open) && changes_confirmation_target(text)) {
    return act(MainWindowKeyAction::swallow);
  }
  MainWindowKeyDecision decision = act(MainWindowKeyAction::ask_logic);
  decision.logic_name = logic_key_name(text);
  return decision;
}

}  // namespace rararodar
