/*
 * Stateless rules for the theme switch, menu keys, window geometry and text cuts, taking and
 * returning plain values. decide_row_menu_key returns the highlight together with the action, and
 * storing the one and carrying out the other is left to its caller. The three frame functions
 * limit the width to the window's less 32, and subject_line cuts through capped_text.
 */
#include "ui/navigation_rules.h"

#include <QList>
#include <QStringView>
#include <algorithm>

#include "ui/key_text.h"

namespace rararodar {

QString next_theme(const QString& theme_mode) {
  return theme_mode == QStringLiteral("Dark") ? QStringLiteral("Light") : QStringLiteral("Dark");
}

RowMenuKeyDecision decide_row_menu_key(const QString& text, bool control, const RowMenuKeyState& state) {
  int selected = state.selected;
  if (text == key_text::escape) return {RowMenuKeyAction::close, selected};
  if (text == key_text::up) {
    // Going up from 0 wraps to 3. With copying disabled, entry 0 is passed over, so 1 leads to 3
    // as well.
    selected = selected < 1 ? 3 : selected - 1;
    if (selected == 0 && !state.can_copy) selected = 3;
    return {RowMenuKeyAction::move, selected};
  }
  if (text == key_text::down) {
    selected = selected > 2 ? 0 : selected + 1;
    if (selected == 0 && !state.can_copy) selected = 1;
    return {RowMenuKeyAction::move, selected};
  }
  const bool copy_key = (text == QStringLiteral("c") || text == QStringLiteral("C")) && state.can_copy;
  const bool transform_key = (text == QStringLiteral("t") || text == QStringLiteral("T")) && state.history;
  const bool enter = text == key_text::enter;
  // Tested before the activation below, which would run the highlighted entry instead. On other
  // rows Ctrl+Enter goes on and acts as plain Enter.
  if (enter && control && state.history) return {RowMenuKeyAction::send_to_transform, selected};
  if (copy_key) {
    selected = 0;
  } else if (transform_key) {
    selected = 1;
  }
  // The letter of an entry that is not available, such as "c" without can_copy, is rejected like
  // an unknown key.
  if (!enter && text != QStringLiteral(" ") && !copy_key && !transform_key) return {RowMenuKeyAction::reject, selected};
  return {RowMenuKeyAction::activate, selected};
}

FrameRect notification_toast_frame(double window_width, double window_height, double content_height) {
  FrameRect frame;
  frame.width = std::min(window_width - 32, 440.0);
  frame.x = std::max(window_width - frame.width - 16, 12.0);
  frame.height = 12 + content_height + 12;
  frame.y = window_height - frame.height - 16;
  return frame;
}

FrameRect confirm_dialog_frame(double window_width, double window_height, double max_width, double height) {
  FrameRect frame;
  frame.width = std::min(window_width - 32, max_width);
  frame.height = height;
  frame.x = (window_width - frame.width) / 2;
  frame.y = (window_height - height) / 2;
  return frame;
}

FrameRect history_tooltip_frame(double window_width, double window_height, int row_index, double scroll_offset) {
  FrameRect frame;
  frame.width = std::min(window_width - 32, 500.0);
  frame.height = std::min(window_height - 48, 300.0);
  // Lengths are single precision in the window; the arithmetic is done in double first.
  frame.x = window_width < 540
                ? 16.0
                : static_cast<float>(std::min(window_width - 516, std::max(0.28 * window_width, 120.0)));
  // Below 348 (300 + 48) the box has already shrunk to fit the window, so it takes a fixed place
  // instead of following the row.
  if (window_height < 348) {
    frame.y = 8;
  } else {
    // Row 2 at offset 0 starts at 210, so the box would start at 244. In a window 500 high it
    // would end at 544, past 492, so it goes above: 210 - 300 - 4 is negative and becomes 8.
    const double row_top = scroll_offset + 150 + 30.0 * row_index;
    const double below = row_top + 34;
    frame.y = static_cast<float>(below + frame.height <= window_height - 8 ? below
                                                                           : std::max(row_top - frame.height - 4, 8.0));
  }
  return frame;
}

QString capped_text(const QString& text, int limit) {
  if (text.size() <= limit) return text;
  qsizetype cut = std::max(limit, 0);
  // A high surrogate at the end would lose its other half, so it goes too and the text is one unit
  // shorter.
  if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
  return text.left(cut) + QChar(0x2026);
}

QString subject_line(const QString& text, int limit) {
  // Only the start of a huge text is looked at.
  const QStringView head = QStringView(text).left(std::max(limit, 0) * 64 + 1024);
  for (QStringView line : head.split(u'\n')) {
    QString trimmed = line.trimmed().toString();
    if (!trimmed.isEmpty()) return capped_text(trimmed, limit);
  }
  return {};
}

}  // namespace rararodar
