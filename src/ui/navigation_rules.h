#pragma once

#include <QString>

namespace rararodar {

// The rules of the navigation, the row context menu, the confirmations, the toast and the history
// tooltip that are plain arithmetic or decisions, so that they are tested without a window.

// The theme that the theme tab switches to: "Light" from exactly "Dark", "Dark" from anything else.
QString next_theme(const QString& theme_mode);

// Keyboard of the row context menu. Entries: 0 copy, 1 second entry, 2 third entry, 3 delete.
struct RowMenuKeyState {
  int selected = 0;
  bool can_copy = true;
  bool history = true;  // opened for a history row; every other kind acts as a snippet row
};
enum class RowMenuKeyAction {
  reject,             // left to the toolkit, nothing changed
  close,              // Escape
  move,               // the highlight moved to `selected`
  send_to_transform,  // Ctrl+Enter on a history row, whatever is highlighted
  activate,           // run entry `selected` (nothing for a disabled copy entry), then close
};
struct RowMenuKeyDecision {
  RowMenuKeyAction action = RowMenuKeyAction::reject;
  int selected = 0;
};
// `text` is the normalised key text (see key_text.h); only Ctrl is looked at, and only for Enter.
RowMenuKeyDecision decide_row_menu_key(const QString& text, bool control, const RowMenuKeyState& state);

// A rectangle in window coordinates.
struct FrameRect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The toast's frame at the window's bottom right; `content_height` is the taller of the wrapped message
// and the close button. A long message grows the frame upwards, out of the window if need be.
FrameRect notification_toast_frame(double window_width, double window_height, double content_height);

// The centred frame of a confirmation dialog: min(W - 32, max_width) wide (430 history, 400 snippet).
FrameRect confirm_dialog_frame(double window_width, double window_height, double max_width, double height = 170);

// The history tooltip's box: min(W - 32, 500) x min(H - 48, 300), placed next to row `row_index` of a
// list scrolled by `scroll_offset` (0 at the top, negative when scrolled down): under the row when it
// fits, else above it, never closer than 8 px to the window's top.
FrameRect history_tooltip_frame(double window_width, double window_height, int row_index, double scroll_offset);

// A text cut to at most `limit` UTF-16 units (a surrogate pair is never split) with "…" appended when
// it was cut. Keeps multi-megabyte items out of the tooltip and its accessible label.
inline constexpr int tooltip_text_limit = 4000;
QString capped_text(const QString& text, int limit = tooltip_text_limit);

// The first line of a text that has something on it, trimmed and capped, for naming an item in one line.
inline constexpr int subject_line_limit = 80;
QString subject_line(const QString& text, int limit = subject_line_limit);

}  // namespace rararodar
