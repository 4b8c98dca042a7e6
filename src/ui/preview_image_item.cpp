/*
 * Holds one image and paints it into a centred rectangle worked out afresh from the image and item
 * sizes, which QML can read as well.
 */
#include "ui/preview_image_item.h"

#include <QPainter>

namespace rararodar {

PreviewImageItem::PreviewImageItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAntialiasing(true);
  // The rectangle depends on the item's size, so bindings to it must hear of each resize.
  connect(this, &QQuickItem::widthChanged, this, &PreviewImageItem::painted_rect_changed);
  connect(this, &QQuickItem::heightChanged, this, &PreviewImageItem::painted_rect_changed);
}

void PreviewImageItem::set_image(const QVariant& image) {
  // A variant without an image gives a null QImage; painted_rect is then empty and paint draws
  // nothing.
  image_ = image.value<QImage>();
  emit image_changed();
  emit painted_rect_changed();
  update();
}

QRectF PreviewImageItem::painted_rect() const {
  if (image_.isNull() || width() <= 0 || height() <= 0) return {};
  // A 200 x 100 image in a 100 x 100 item becomes 100 x 50, placed 25 down.
  const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

void PreviewImageItem::paint(QPainter* painter) {
  const QRectF target = painted_rect();
  if (target.isEmpty()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image_);
}

}  // namespace rararodar
