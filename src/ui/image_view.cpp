#include "ui/image_view.h"

#include "ui/image_placement.h"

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

void ImageView::set_cover(bool cover) {
  if (cover == cover_) return;
  cover_ = cover;
  emit cover_changed();
  update();
}

void ImageView::paint(QPainter* painter) {
  const ImagePlacement placement =
      place_image(image_.size(), QSizeF(width(), height()), cover_ ? ImageFit::cover : ImageFit::contain);
  if (placement.target.isEmpty()) return;
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(placement.target, image_, placement.source);
}

}  // namespace rararodar
