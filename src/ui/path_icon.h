#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QQuickItem>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

#include <optional>

namespace rararodar {

// The stroke an icon is drawn with unless it says otherwise.
inline constexpr qreal kPathIconStroke = 1.6;

// One icon from SVG path data in a 24 x 24 view box, scaled to the item and stroked (or filled) in one colour.
// Painted into an image at the window's pixel ratio: an image is clipped like the rest of the scene and stays whole
// on a scaled screen. The item is drawn in the frame that makes it, with no script run and no canvas of its own,
// so a list's rows cost little to make; the images of an icon, size and colour are painted once and shared.
class PathIcon : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString path READ path WRITE set_path NOTIFY path_changed)
  Q_PROPERTY(QColor stroke_color READ stroke_color WRITE set_stroke_color NOTIFY stroke_color_changed)
  Q_PROPERTY(qreal stroke_width READ stroke_width WRITE set_stroke_width NOTIFY stroke_width_changed)
  Q_PROPERTY(bool filled READ filled WRITE set_filled NOTIFY filled_changed)

 public:
  explicit PathIcon(QQuickItem* parent = nullptr);

  const QString& path() const { return path_; }
  void set_path(const QString& path);
  const QColor& stroke_color() const { return stroke_color_; }
  void set_stroke_color(const QColor& color);
  qreal stroke_width() const { return stroke_width_; }
  void set_stroke_width(qreal width);
  bool filled() const { return filled_; }
  void set_filled(bool filled);

 signals:
  void path_changed();
  void stroke_color_changed();
  void stroke_width_changed();
  void filled_changed();

 protected:
  QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) override;

 private:
  // Sets `field` and redraws, telling `changed`, when `value` differs.
  template <class Value>
  void change(Value& field, const Value& value, void (PathIcon::*changed)());

  QString path_;
  QColor stroke_color_ = Qt::black;
  qreal stroke_width_ = kPathIconStroke;
  bool filled_ = false;
  bool image_dirty_ = true;
};

// The shape of SVG path data made of the commands the icons use (M, L, H, V, C, A and Z, absolute or relative,
// further pairs after a move being lines); nothing for data it cannot read.
[[nodiscard]] std::optional<QPainterPath> icon_path(const QString& data);

// The icon's image: `path` in a 24 x 24 view box scaled to `width` x `height`, stroked `stroke_width` wide with
// round caps and joins (or filled), at `pixel_ratio` device pixels per unit. Shared from a small cache.
[[nodiscard]] QImage path_icon_image(const QString& path, qreal width, qreal height, const QColor& color,
                                     qreal stroke_width, bool filled, qreal pixel_ratio);

}  // namespace rararodar
