#pragma once

#include <QImage>
#include <QQuickPaintedItem>

namespace rararodar {

// Draws an image held in a model record (a thumbnail), scaled to fit and centred; QML's Image element
// only takes URLs.
class ImagePicture : public QQuickPaintedItem {
  Q_OBJECT
  Q_PROPERTY(QImage image READ image WRITE set_image NOTIFY image_changed)

 public:
  explicit ImagePicture(QQuickItem* parent = nullptr);
  QImage image() const { return image_; }
  void set_image(const QImage& image);
  void paint(QPainter* painter) override;

 signals:
  void image_changed();

 private:
  QImage image_;
};

}  // namespace rararodar
