#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQmlIntegration/qqmlintegration.h>

#include "ui/key_text.h"

namespace rararodar {

// QML's entries to the UI rules written in C++, one singleton per job.

// The key normaliser and the main window's key decision. decide() answers with a map:
// action (the MainWindowKeyAction name), reopen_palette, palette_index, command_id, logic_name.
class KeyLayerEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(KeyLayer)
  QML_SINGLETON
  Q_PROPERTY(QString escape READ escape CONSTANT)
  Q_PROPERTY(QString enter READ enter CONSTANT)
  Q_PROPERTY(QString up READ up CONSTANT)
  Q_PROPERTY(QString down READ down CONSTANT)
  Q_PROPERTY(QString home READ home CONSTANT)
  Q_PROPERTY(QString end READ end CONSTANT)
  Q_PROPERTY(QString del READ del CONSTANT)

 public:
  using QObject::QObject;
  QString escape() const { return key_text::escape; }
  QString enter() const { return key_text::enter; }
  QString up() const { return key_text::up; }
  QString down() const { return key_text::down; }
  QString home() const { return key_text::home; }
  QString end() const { return key_text::end; }
  QString del() const { return key_text::del; }

  // text, control, shift, alt, meta, repeat
  Q_INVOKABLE QVariantMap normalize(int key, int modifiers, const QString& text, bool auto_repeat) const;
  // What a recording hotkey field hands to the capture handler: the key text (function keys and the keys
  // with no character of their own get their fixed codes) and the held modifiers as text, control, shift,
  // alt and meta.
  Q_INVOKABLE QVariantMap hotkey_press(int key, int modifiers, const QString& text) const;
  // `state` carries the MainWindowKeyState flags by their names; `palette_rows` is the palette's model.
  Q_INVOKABLE QVariantMap decide(const QString& text, const QVariantMap& state, QAbstractItemModel* palette_rows) const;
};

class UiGeometryEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(UiGeometry)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QPointF row_context_menu_position(double window_width, double window_height, double requested_y,
                                                double bottom_reserve) const;
  Q_INVOKABLE double scroll_offset_showing_row(int row, double row_height, double offset, double visible) const;
  // first, count
  Q_INVOKABLE QVariantMap visible_history_rows(double offset, double visible) const;
};

class ReactionRulesEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(ReactionRules)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE int palette_scheme_for_theme_mode(const QString& theme_mode) const;
  Q_INVOKABLE int theme_index_for_name(const QString& theme_name) const;
  Q_INVOKABLE int text_provider_index_for_name(const QString& provider_name) const;
  Q_INVOKABLE bool status_text_shows_notification(const QString& status_text) const;
  Q_INVOKABLE int next_authoring_generation(int generation) const;
  Q_INVOKABLE QString settings_focus_target_after_editor(const QString& prefix, const QString& edited_id) const;
};

// Navigation, row menu, confirmation, toast and tooltip rules (navigation_rules.h).
class NavigationRulesEntry final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(NavigationRules)
  QML_SINGLETON

 public:
  using QObject::QObject;
  Q_INVOKABLE QString next_theme(const QString& theme_mode) const;
  // action ("reject", "close", "move", "send_to_transform", "activate") and selected
  Q_INVOKABLE QVariantMap row_menu_key(const QString& text, bool control, int selected, bool can_copy,
                                       bool history) const;
  Q_INVOKABLE QRectF toast_frame(double window_width, double window_height, double content_height) const;
  Q_INVOKABLE QRectF confirm_frame(double window_width, double window_height, double max_width,
                                   double height) const;
  Q_INVOKABLE QRectF history_tooltip_frame(double window_width, double window_height, int row_index,
                                           double scroll_offset) const;
  Q_INVOKABLE QString capped_text(const QString& text) const;
  Q_INVOKABLE QString subject_line(const QString& text) const;
  // The one line that names row `id` of `rows` (found by its `id_role`): the first of `text_roles`
  // that has text; empty when the row is not there.
  Q_INVOKABLE QString row_subject(QAbstractItemModel* rows, const QString& id_role, const QString& id,
                                  const QStringList& text_roles) const;
};

}  // namespace rararodar
