#pragma once

#include <QRectF>
#include <QSizeF>

namespace rararodar {

enum class ImageFit {
  contain,  // the whole image, centred, with empty bands where the shapes differ
  cover,    // the whole box, centred, with the image's overflow cropped
};

// Which part of the image is drawn where inside the box. Empty rectangles when either size is empty.
struct ImagePlacement {
  QRectF source;  // in image pixels
  QRectF target;  // in box coordinates
};

ImagePlacement place_image(QSizeF image, QSizeF box, ImageFit fit);

}  // namespace rararodar
