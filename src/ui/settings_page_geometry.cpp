#include "ui/settings_page_geometry.h"

#include <algorithm>

#include "ui/palette_colors.h"

namespace rararodar {

double settings_page_width(double page_area_width) { return std::max(page_area_width - 24, 0.0); }

SettingsColumn settings_column(double page_width) {
  const double width = std::min(std::max(page_width, 0.0), settings_column_max_width);
  return {std::max((page_width - settings_column_max_width) / 2, 0.0), width,
          std::max(width - 2 * settings_card_padding, 0.0)};
}

double settings_jump_offset(double content_offset, double target_top, double visible_height, double content_height) {
  const double last = std::max(content_height - visible_height, 0.0);
  return std::clamp(content_offset + target_top, 0.0, last);
}

double settings_reveal_offset(double content_offset, double target_top, double target_height, double visible_height,
                              double content_height, double margin) {
  const double last = std::max(content_height - visible_height, 0.0);
  double offset = content_offset;
  if (target_top + target_height + margin > visible_height) offset += target_top + target_height + margin - visible_height;
  if (target_top - margin < offset - content_offset) offset = content_offset + target_top - margin;
  return std::clamp(offset, 0.0, last);
}

FontCandidatePanel font_candidate_panel(double page_width, int candidates) {
  const double column = settings_column(page_width).width;
  const double list_height = std::min(std::max(candidates, 0), font_candidate_visible_rows) * font_candidate_row_height;
  return {column - 32, list_height + 24, column - 48, column - 34, list_height};
}

double font_candidate_scroll_for(int highlighted) {
  return std::max(highlighted - (font_candidate_visible_rows - 1), 0) * font_candidate_row_height;
}

QString font_candidate_count_text(int candidates) {
  if (candidates <= 0) return QStringLiteral("候補なし — Enterで入力した名前を使用");
  return QString::number(candidates) + QStringLiteral(" 件の候補");
}

double settings_row_list_height(int rows) { return 44.0 * std::max(rows, 0); }

double settings_approval_list_height(int rows) { return std::min(78.0 * std::max(rows, 0), 230.0); }

SettingsColors settings_colors(bool dark) {
  return {.status_text = palette_color(PaletteRole::muted_text, dark),
          .card_background = palette_color(PaletteRole::surface, dark),
          .card_border = palette_color(PaletteRole::border, dark),
          .help_text = palette_color(PaletteRole::muted_text, dark),
          .error_text = palette_color(PaletteRole::danger, dark),
          .dialog_backdrop = palette_color(PaletteRole::backdrop, dark)};
}

QColor accent_border_color(bool) { return QColor(255, 255, 255, 20); }

QColor control_border_color(bool dark) { return dark ? QColor(0, 0, 0, 18) : QColor(0, 0, 0, 15); }

namespace {

OptionButtonState state_of(const OptionButtonInput& in) {
  if (!in.enabled) return OptionButtonState::disabled;
  if (in.pressed) return OptionButtonState::pressed;
  if (in.hovered) return OptionButtonState::hover;
  if (in.checked) return OptionButtonState::checked;
  return OptionButtonState::normal;
}

QColor with_alpha(QColor color, double alpha) {
  color.setAlphaF(static_cast<float>(alpha));
  return color;
}

QColor white(int alpha = 255) { return QColor(255, 255, 255, alpha); }
QColor black(int alpha = 255) { return QColor(0, 0, 0, alpha); }
QColor pale(int alpha) { return QColor(0xF9, 0xF9, 0xF9, alpha); }

}  // namespace

OptionButtonColors option_button_colors(const OptionButtonInput& in) {
  const bool marked = in.selected || in.checked;
  const bool dark = in.dark;
  OptionButtonColors out;
  out.state = state_of(in);
  switch (out.state) {
    case OptionButtonState::normal:
      out.background = marked ? in.accent : dark ? white(15) : white(179);
      break;
    case OptionButtonState::hover:
      out.background = marked ? with_alpha(in.accent, 0.9) : dark ? white(20) : pale(128);
      break;
    case OptionButtonState::pressed:
      out.background = marked ? with_alpha(in.accent, 0.8) : dark ? white(8) : pale(77);
      break;
    case OptionButtonState::checked:
      out.background = in.accent;
      break;
    case OptionButtonState::disabled:
      out.background = marked ? (dark ? white(41) : black(56)) : (dark ? white(10) : pale(77));
      break;
  }
  switch (out.state) {
    case OptionButtonState::normal:
    case OptionButtonState::hover:
    case OptionButtonState::checked:
      out.label = marked ? (dark ? black() : white()) : (dark ? white() : black(230));
      break;
    case OptionButtonState::pressed:
      out.label = marked ? (dark ? black(128) : white(179)) : (dark ? white(201) : black(153));
      break;
    case OptionButtonState::disabled:
      out.label = marked ? (dark ? white(135) : white()) : (dark ? white(94) : black(94));
      break;
  }
  switch (out.state) {
    case OptionButtonState::normal:
    case OptionButtonState::hover:
      // Only `selected` draws the accent border here; a checked button under the pointer keeps the plain one.
      out.border = in.selected ? accent_border_color(dark) : control_border_color(dark);
      break;
    case OptionButtonState::pressed:
      out.border = dark ? white(20) : black(115);
      break;
    case OptionButtonState::checked:
      out.border = accent_border_color(dark);
      break;
    case OptionButtonState::disabled:
      out.border = marked ? QColor(Qt::transparent) : (dark ? white(20) : black(115));
      break;
  }
  return out;
}

}  // namespace rararodar
