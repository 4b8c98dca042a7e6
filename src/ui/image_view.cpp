#include "ui/image_view.h"

#include <QPainter>

namespace rararodar {

ImageView::ImageView(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ImageView::set_image(const QVariant& image) {
  QImage next = image.value<QImage>();
  if (next == image_) return;
  image_ = std::move(next);
  // The natural size, for a view that shows a ready thumbnail unscaled.
  setImplicitSize(image_.width(), image_.height());
  emit image_changed();
  update();
}

void ImageView::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                      fitted.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image_);
}

}  // namespace rararodar
