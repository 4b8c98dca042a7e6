#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace rararodar {

// Draws a QImage held in a window property, scaled to fit inside the item with its aspect ratio kept
// and centred; an Image element needs a URL, which an in-memory preview does not have.
class ImageView : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed)

 public:
  explicit ImageView(QQuickItem* parent = nullptr);
  QVariant image() const { return QVariant::fromValue(image_); }
  void set_image(const QVariant& image);
  void paint(QPainter* painter) override;

 signals:
  void image_changed();

 private:
  QImage image_;
};

}  // namespace rararodar
