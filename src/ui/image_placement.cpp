#include "ui/image_placement.h"

namespace rararodar {

ImagePlacement place_image(QSizeF image, QSizeF box, ImageFit fit) {
  if (image.isEmpty() || box.isEmpty()) return {};
  if (fit == ImageFit::contain) {
    const QSizeF fitted = image.scaled(box, Qt::KeepAspectRatio);
    return {QRectF(QPointF(0, 0), image),
            QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted)};
  }
  // Cropping the source keeps the drawing inside the box, so no clip is needed around it.
  const QSizeF cropped = box.scaled(image, Qt::KeepAspectRatio);
  return {QRectF(QPointF((image.width() - cropped.width()) / 2, (image.height() - cropped.height()) / 2), cropped),
          QRectF(QPointF(0, 0), box)};
}

}  // namespace rararodar
