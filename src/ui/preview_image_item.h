#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// Draws an image scaled uniformly to the largest size that fits the item, centred ("contain"). QML's
// Image takes only URLs; the clipboard preview is an in-memory image.
class PreviewImageItem : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant image READ image WRITE set_image NOTIFY image_changed)
  Q_PROPERTY(QRectF painted_rect READ painted_rect NOTIFY painted_rect_changed)

 public:
  explicit PreviewImageItem(QQuickItem* parent = nullptr);
  QVariant image() const { return QVariant(image_); }
  void set_image(const QVariant& image);
  QRectF painted_rect() const;
  void paint(QPainter* painter) override;

 signals:
  void image_changed();
  void painted_rect_changed();

 private:
  QImage image_;
};

}  // namespace rararodar
