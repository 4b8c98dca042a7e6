#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// QML's entry to the settings page's geometry and colours (settings_page_geometry.h).
class SettingsPageEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(SettingsGeometry)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE double page_width(double page_area_width) const;
  // x, width, inner_width
  Q_INVOKABLE QVariantMap column(double page_width) const;
  Q_INVOKABLE double jump_offset(double content_offset, double target_top, double visible_height,
                                 double content_height) const;
  Q_INVOKABLE double reveal_offset(double content_offset, double target_top, double target_height,
                                   double visible_height, double content_height, double margin) const;
  // width, height, count_width, list_width, list_height
  Q_INVOKABLE QVariantMap font_candidate_panel(double page_width, int candidates) const;
  Q_INVOKABLE double font_candidate_scroll_for(int highlighted) const;
  Q_INVOKABLE QString font_candidate_count_text(int candidates) const;
  Q_INVOKABLE double row_list_height(int rows) const;
  Q_INVOKABLE double approval_list_height(int rows) const;
  // status_text, card_background, card_border, help_text, error_text, dialog_backdrop
  Q_INVOKABLE QVariantMap colors(bool dark) const;
  // state, background, label, border
  Q_INVOKABLE QVariantMap option_button_colors(bool enabled, bool pressed, bool hovered, bool checked, bool selected,
                                               bool dark, const QColor& accent) const;
};

}  // namespace rararodar
