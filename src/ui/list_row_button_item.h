#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>
#include <QtQuick/private/qquickrectangle_p.h>

#include "ui/ui_palette.h"

class QSGImageNode;

namespace rararodar {

// The compact button a list makes twice for every row it shows (ListRowButton.qml): the fill and frame of a
// compact AppButton, its icon drawn in a node beside the frame, its pointer and key handling, all in one item, so that a
// row costs as few objects as it can. A label, when there is one, is a Text the QML lays over it.
class ListRowButtonItem : public QQuickRectangle {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE set_text NOTIFY text_changed)
  Q_PROPERTY(QString icon READ icon WRITE set_icon NOTIFY icon_changed)
  Q_PROPERTY(qreal icon_size READ icon_size WRITE set_icon_size NOTIFY icon_changed)
  Q_PROPERTY(bool colorize_icon READ colorize_icon WRITE set_colorize_icon NOTIFY icon_changed)
  Q_PROPERTY(QColor icon_color READ icon_color WRITE set_icon_color NOTIFY icon_changed)
  Q_PROPERTY(bool subtle READ subtle WRITE set_subtle NOTIFY subtle_changed)
  Q_PROPERTY(rararodar::UiPalette* palette_record READ palette_record WRITE set_palette_record NOTIFY looks_changed)
  Q_PROPERTY(bool focused READ focused NOTIFY looks_changed)
  Q_PROPERTY(bool hovered READ hovered NOTIFY hovered_changed)
  Q_PROPERTY(QColor foreground READ foreground NOTIFY looks_changed)
  Q_PROPERTY(qreal padding READ padding NOTIFY subtle_changed)
  Q_PROPERTY(bool takes_tab READ takes_tab WRITE set_takes_tab NOTIFY takes_tab_changed)

 public:
  explicit ListRowButtonItem(QQuickItem* parent = nullptr);

  const QString& text() const { return text_; }
  void set_text(const QString& text);
  const QString& icon() const { return icon_; }
  void set_icon(const QString& icon);
  qreal icon_size() const { return icon_size_; }
  void set_icon_size(qreal size);
  bool colorize_icon() const { return colorize_icon_; }
  void set_colorize_icon(bool colorize);
  const QColor& icon_color() const { return icon_color_; }
  void set_icon_color(const QColor& color);
  bool subtle() const { return subtle_; }
  void set_subtle(bool subtle);
  UiPalette* palette_record() const { return palette_; }
  void set_palette_record(UiPalette* palette);
  bool focused() const { return hasActiveFocus(); }
  // The pointer is on the button, pressing it or not.
  bool hovered() const { return hovered_; }
  QColor foreground() const;
  qreal padding() const { return subtle_ ? 6 : 12; }
  // When set, Tab and Shift+Tab raise tab_pressed (backward for Shift+Tab) instead of moving along the window's
  // focus chain: a list whose rows are made as they scroll into view walks its rows itself.
  bool takes_tab() const { return takes_tab_; }
  void set_takes_tab(bool takes);

  // Gives the keyboard focus to the button, as a click does.
  Q_INVOKABLE void take_focus();
  // Raises clicked unless the button is disabled.
  Q_INVOKABLE void activate();

 signals:
  void clicked();
  void tab_pressed(bool backward);
  void takes_tab_changed();
  void text_changed();
  void icon_changed();
  void subtle_changed();
  void looks_changed();
  void hovered_changed();

 protected:
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseUngrabEvent() override;
  void hoverEnterEvent(QHoverEvent* event) override;
  void hoverLeaveEvent(QHoverEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The fill and frame for the state the button is in now.
  void restyle();
  void icon_dirty();

  QString text_;
  QString icon_;
  qreal icon_size_ = 16;
  bool colorize_icon_ = false;
  QColor icon_color_ = QColor(0, 0, 0);
  bool subtle_ = false;
  bool takes_tab_ = false;
  QPointer<UiPalette> palette_;
  QMetaObject::Connection palette_connection_;
  bool hovered_ = false;
  bool pressed_ = false;
  bool double_clicked_ = false;  // the press being released was a double click's second
  bool icon_dirty_ = true;
  // The item's node is an identity transform that holds the rectangle's frame, while it draws one, and the icon
  // after it. The icon never changes parent: the software renderer places a node added or changed under a
  // plain node as if that node were the window's origin. Both are valid while the item's node is.
  QSGNode* frame_node_ = nullptr;
  QSGImageNode* icon_node_ = nullptr;
};

}  // namespace rararodar
