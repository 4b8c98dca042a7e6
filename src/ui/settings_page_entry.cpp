#include "ui/settings_page_entry.h"

#include "ui/settings_page_geometry.h"

namespace rararodar {

double SettingsPageEntry::page_width(double page_area_width) const { return settings_page_width(page_area_width); }

QVariantMap SettingsPageEntry::column(double page_width) const {
  const SettingsColumn column = settings_column(page_width);
  return {{QStringLiteral("x"), column.x},
          {QStringLiteral("width"), column.width},
          {QStringLiteral("inner_width"), column.inner_width}};
}

double SettingsPageEntry::jump_offset(double content_offset, double target_top, double visible_height,
                                      double content_height) const {
  return settings_jump_offset(content_offset, target_top, visible_height, content_height);
}

double SettingsPageEntry::reveal_offset(double content_offset, double target_top, double target_height,
                                        double visible_height, double content_height, double margin) const {
  return settings_reveal_offset(content_offset, target_top, target_height, visible_height, content_height, margin);
}

QVariantMap SettingsPageEntry::font_candidate_panel(double page_width, int candidates) const {
  const FontCandidatePanel panel = rararodar::font_candidate_panel(page_width, candidates);
  return {{QStringLiteral("width"), panel.width},
          {QStringLiteral("height"), panel.height},
          {QStringLiteral("count_width"), panel.count_width},
          {QStringLiteral("list_width"), panel.list_width},
          {QStringLiteral("list_height"), panel.list_height}};
}

double SettingsPageEntry::font_candidate_scroll_for(int highlighted) const {
  return rararodar::font_candidate_scroll_for(highlighted);
}

QString SettingsPageEntry::font_candidate_count_text(int candidates) const {
  return rararodar::font_candidate_count_text(candidates);
}

double SettingsPageEntry::row_list_height(int rows) const { return settings_row_list_height(rows); }

double SettingsPageEntry::approval_list_height(int rows) const { return settings_approval_list_height(rows); }

QVariantMap SettingsPageEntry::colors(bool dark) const {
  const SettingsColors colors = settings_colors(dark);
  return {{QStringLiteral("status_text"), colors.status_text},
          {QStringLiteral("card_background"), colors.card_background},
          {QStringLiteral("card_border"), colors.card_border},
          {QStringLiteral("help_text"), colors.help_text},
          {QStringLiteral("error_text"), colors.error_text},
          {QStringLiteral("dialog_backdrop"), colors.dialog_backdrop}};
}

QVariantMap SettingsPageEntry::option_button_colors(bool enabled, bool pressed, bool hovered, bool checked,
                                                    bool selected, bool dark, const QColor& accent) const {
  const OptionButtonColors colors =
      rararodar::option_button_colors({enabled, pressed, hovered, checked, selected, dark, accent});
  return {{QStringLiteral("state"), static_cast<int>(colors.state)},
          {QStringLiteral("background"), colors.background},
          {QStringLiteral("label"), colors.label},
          {QStringLiteral("border"), colors.border}};
}

}  // namespace rararodar
