#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// Draws a QImage held in a window property, centred with its aspect ratio kept: whole inside the item,
// or, with `cover`, filling it and cropped. An Image element needs a URL, which an in-memory preview
// does not have.
class ImageView : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed)
  Q_PROPERTY(bool cover READ cover WRITE set_cover NOTIFY cover_changed)

 public:
  explicit ImageView(QQuickItem* parent = nullptr);
  QVariant image() const { return QVariant::fromValue(image_); }
  void set_image(const QVariant& image);
  bool cover() const { return cover_; }
  void set_cover(bool cover);
  void paint(QPainter* painter) override;

 signals:
  void image_changed();
  void cover_changed();

 private:
  QImage image_;
  bool cover_ = false;
};

}  // namespace rararodar
