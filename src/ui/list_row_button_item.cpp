#include "ui/list_row_button_item.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGNode>
#include <QSGTexture>

#include <algorithm>
#include <utility>

#include "ui/key_text.h"
#include "ui/path_icon.h"
#include "ui/ui_palette.h"

namespace rararodar {
namespace {

constexpr qreal kRadius = 4;
constexpr qreal kContentTop = 3;

}  // namespace

ListRowButtonItem::ListRowButtonItem(QQuickItem* parent) : QQuickRectangle(parent) {
  setRadius(kRadius);
  setAcceptedMouseButtons(Qt::LeftButton);
  setAcceptHoverEvents(true);
  setActiveFocusOnTab(true);
  restyle();
}

void ListRowButtonItem::set_text(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  icon_dirty();
  emit text_changed();
}

void ListRowButtonItem::set_takes_tab(bool takes) {
  if (takes_tab_ == takes) return;
  takes_tab_ = takes;
  emit takes_tab_changed();
}

void ListRowButtonItem::set_icon(const QString& icon) {
  if (icon_ == icon) return;
  icon_ = icon;
  icon_dirty();
  emit icon_changed();
}

void ListRowButtonItem::set_icon_size(qreal size) {
  if (icon_size_ == size) return;
  icon_size_ = size;
  icon_dirty();
  emit icon_changed();
}

void ListRowButtonItem::set_colorize_icon(bool colorize) {
  if (colorize_icon_ == colorize) return;
  colorize_icon_ = colorize;
  icon_dirty();
  emit icon_changed();
}

void ListRowButtonItem::set_icon_color(const QColor& color) {
  if (icon_color_ == color) return;
  icon_color_ = color;
  icon_dirty();
  emit icon_changed();
}

void ListRowButtonItem::set_subtle(bool subtle) {
  if (subtle_ == subtle) return;
  subtle_ = subtle;
  restyle();
  icon_dirty();
  emit subtle_changed();
}

void ListRowButtonItem::set_palette_record(UiPalette* palette) {
  if (palette_ == palette) return;
  QObject::disconnect(palette_connection_);
  palette_ = palette;
  if (palette != nullptr) {
    palette_connection_ = connect(palette, &UiPalette::palette_changed, this, [this] {
      restyle();
      icon_dirty();
      emit looks_changed();
    });
  }
  restyle();
  icon_dirty();
  emit looks_changed();
}

QColor ListRowButtonItem::foreground() const {
  if (!palette_) return QColor(0, 0, 0);
  return isEnabled() ? palette_->palette_text() : palette_->palette_disabled_text();
}

void ListRowButtonItem::take_focus() { forceActiveFocus(); }

void ListRowButtonItem::activate() {
  if (isEnabled()) emit clicked();
}

void ListRowButtonItem::restyle() {
  const bool has_focus = hasActiveFocus();
  if (palette_) {
    const QColor fill = !isEnabled() ? palette_->palette_window()
                        : pressed_   ? palette_->palette_button_pressed()
                        : hovered_   ? palette_->palette_button_hover()
                        : subtle_    ? QColor(Qt::transparent)
                                     : palette_->palette_button();
    setColor(fill);
    border()->setColor(has_focus ? palette_->palette_accent() : palette_->palette_border());
  }
  border()->setWidth(has_focus ? 2 : subtle_ ? 0 : 1);
}

void ListRowButtonItem::icon_dirty() {
  icon_dirty_ = true;
  update();
}

QSGNode* ListRowButtonItem::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) {
  QSGNode* root = node;
  if (root == nullptr) {
    root = new QSGTransformNode();
    frame_node_ = nullptr;  // went with the node the item had
    icon_node_ = nullptr;
  }
  // The rectangle makes its frame, keeps it, or deletes it (a flat button at rest draws none); a deleted frame
  // has left the root by itself.
  QSGNode* frame = QQuickRectangle::updatePaintNode(frame_node_, data);
  if (frame != frame_node_ && frame != nullptr) root->prependChildNode(frame);
  frame_node_ = frame;

  const bool icon_shown = text_.isEmpty() && !icon_.isEmpty() && icon_size_ > 0 && window() != nullptr;
  if (!icon_shown) {
    delete icon_node_;
    icon_node_ = nullptr;
    return root;
  }
  if (icon_node_ == nullptr) {
    icon_node_ = window()->createImageNode();
    icon_node_->setOwnsTexture(true);
    root->appendChildNode(icon_node_);
    icon_dirty_ = true;
  }
  if (icon_dirty_) {
    const QColor stroke = colorize_icon_ ? foreground() : icon_color_;
    const QImage image = path_icon_image(icon_, icon_size_, icon_size_, stroke, kPathIconStroke, false,
                                         window()->effectiveDevicePixelRatio());
    icon_node_->setTexture(window()->createTextureFromImage(image));
    icon_dirty_ = false;
  }
  const qreal content_available = width() - 2 * padding();
  icon_node_->setRect(QRectF(padding() + std::max<qreal>(0, (content_available - icon_size_) / 2), kContentTop,
                             icon_size_, icon_size_));
  return root;
}

void ListRowButtonItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickRectangle::itemChange(change, value);
  if (change == ItemActiveFocusHasChanged) {
    restyle();
    emit looks_changed();
  } else if (change == ItemEnabledHasChanged) {
    setActiveFocusOnTab(isEnabled());
    if (!isEnabled()) pressed_ = false;
    restyle();
    icon_dirty();
    emit looks_changed();
  }
}

void ListRowButtonItem::mousePressEvent(QMouseEvent* event) {
  pressed_ = true;
  restyle();
  event->accept();
}

void ListRowButtonItem::mouseReleaseEvent(QMouseEvent* event) {
  const bool was_pressed = std::exchange(pressed_, false);
  const bool second_of_double = std::exchange(double_clicked_, false);
  restyle();
  event->accept();
  if (!was_pressed || second_of_double || !contains(event->position())) return;
  take_focus();
  activate();
}

// A double click is one click: its second press is taken here, so that it neither clicks again nor reaches
// the row beneath, whose double click copies the row.
void ListRowButtonItem::mouseDoubleClickEvent(QMouseEvent* event) {
  pressed_ = true;
  double_clicked_ = true;
  restyle();
  event->accept();
}

void ListRowButtonItem::mouseUngrabEvent() {
  pressed_ = false;
  double_clicked_ = false;
  restyle();
}

void ListRowButtonItem::hoverEnterEvent(QHoverEvent* event) {
  hovered_ = true;
  restyle();
  event->accept();
  emit hovered_changed();
}

void ListRowButtonItem::hoverLeaveEvent(QHoverEvent* event) {
  hovered_ = false;
  restyle();
  event->accept();
  emit hovered_changed();
}

void ListRowButtonItem::keyPressEvent(QKeyEvent* event) {
  const NormalizedKey key = normalize_key(event->key(), event->modifiers(), event->text(), event->isAutoRepeat());
  const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
  if (key.text == QStringLiteral(" ") || key.text == key_text::enter) {
    event->accept();
    activate();
  } else if (tab && takes_tab_ && !event->modifiers().testAnyFlags(Qt::ControlModifier | Qt::AltModifier)) {
    event->accept();
    emit tab_pressed(event->key() == Qt::Key_Backtab || event->modifiers().testFlag(Qt::ShiftModifier));
  } else {
    event->ignore();
  }
}

}  // namespace rararodar
