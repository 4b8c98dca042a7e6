#include "ui/image_picture.h"

#include <QPainter>

namespace rararodar {

ImagePicture::ImagePicture(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ImagePicture::set_image(const QImage& image) {
  if (image == image_) return;
  image_ = image;
  emit image_changed();
  update();
}

void ImagePicture::paint(QPainter* painter) {
  if (image_.isNull() || width() <= 0 || height() <= 0) return;
  QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
  QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height());
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(target, image_);
}

}  // namespace rararodar
