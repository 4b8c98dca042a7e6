/*
 * Draws an icon in three stages: path data is parsed into a shape, the shape is painted into an
 * image, and the image becomes the texture of a scene graph node. Finished images sit in a cache
 * shared by all items, keyed by everything that affects their pixels. An item's setters and size
 * changes only mark its image as outdated and ask for an update; the work happens in
 * updatePaintNode.
 */
#include "ui/path_icon.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QtQuick/private/qquicksvgparser_p.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <system_error>
#include <optional>
#include <string>

namespace rararodar {
namespace {

constexpr qreal kViewBox = 24;
// The images of every icon a window shows at once fit many times over; a few hundred bytes to a few KB each.
constexpr qsizetype kCachedImageBytes = 512 * 1024;

// The limit counts bytes because each insert gives the image's byte size as its cost; the least
// recently used images go first.
QCache<QString, QImage>& image_cache() {
  static QCache<QString, QImage> cache(kCachedImageBytes);
  return cache;
}

// The number at `at` in `data` (after separators), moving `at` past it; nothing when none is there.
std::optional<qreal> next_number(const std::string& data, size_t& at) {
  while (at < data.size() && (std::isspace(static_cast<unsigned char>(data[at])) || data[at] == ',')) ++at;
  if (at >= data.size()) return std::nullopt;
  const char first = data[at];
  // Stops at a command letter, and keeps a bare word such as "inf" or "nan", which from_chars
  // would accept, from being read as a number.
  if (!(std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' || first == '.')) {
    return std::nullopt;
  }
  // from_chars takes a leading minus but no plus, so the plus is stepped over here.
  if (first == '+') ++at;
  // Not strtod: the program's locale may write numbers with a decimal comma.
  double value = 0;
  const auto [end, error] = std::from_chars(data.data() + at, data.data() + data.size(), value);
  if (error != std::errc()) return std::nullopt;
  // Reading resumes right where the number ended, so packed data needs no separators: "10-5" gives
  // 10 and then -5, and "1.5.5" gives 1.5 and then .5.
  at = static_cast<size_t>(end - data.data());
  return value;
}

QImage painted_icon(const QString& path, qreal width, qreal height, const QColor& color, qreal stroke_width,
                    bool filled, qreal pixel_ratio) {
  // Rounded up so that a fractional size is not cut off: 15 units at a ratio of 1.5 are 22.5
  // pixels and get 23.
  QImage image(static_cast<int>(std::ceil(width * pixel_ratio)), static_cast<int>(std::ceil(height * pixel_ratio)),
               QImage::Format_ARGB32_Premultiplied);
  // Lets the painter below work in the item's units while the image holds device pixels.
  image.setDevicePixelRatio(pixel_ratio);
  image.fill(Qt::transparent);
  const std::optional<QPainterPath> parsed = icon_path(path);
  // Unreadable path data gives a fully transparent image rather than an error, and the caller
  // caches it like any other.
  if (!parsed) return image;
  QPainterPath shape = *parsed;
  // The path is laid out in the view box; the stroke keeps its width in the item's units.
  shape = QTransform::fromScale(width / kViewBox, height / kViewBox).map(shape);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (filled) {
    painter.fillPath(shape, color);
  } else {
    painter.strokePath(shape, QPen(color, stroke_width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  }
  return image;
}

}  // namespace

// Walks the data once. `command` survives from one round to the next, so numbers without a letter
// repeat it; `current` is the pen and `start` the point a Z returns to. "m2 3 5 7" moves to (2, 3)
// and then, as a relative line, goes on to (7, 10).
std::optional<QPainterPath> icon_path(const QString& data) {
  const std::string text = data.toStdString();
  QPainterPath path;
  QPointF current;
  QPointF start;
  char command = 0;
  size_t at = 0;
  // The numbers of one step of the current command; false when they are missing.
  auto numbers = [&](qreal* out, int count) {
    for (int i = 0; i < count; ++i) {
      const auto value = next_number(text, at);
      if (!value) return false;
      out[i] = *value;
    }
    return true;
  };
  while (true) {
    while (at < text.size() && (std::isspace(static_cast<unsigned char>(text[at])) || text[at] == ',')) ++at;
    if (at >= text.size()) break;
    if (std::isalpha(static_cast<unsigned char>(text[at]))) {
      command = text[at++];
    } else if (command == 0 || command == 'z' || command == 'Z') {
      return std::nullopt;  // numbers with no command to repeat
    }
    const bool relative = std::islower(static_cast<unsigned char>(command));
    // An absolute command gets the origin (0, 0), so the same sums below serve both forms.
    const QPointF origin = relative ? current : QPointF();
    qreal n[7];
    switch (std::toupper(static_cast<unsigned char>(command))) {
      case 'M':
        if (!numbers(n, 2)) return std::nullopt;
        current = origin + QPointF(n[0], n[1]);
        start = current;
        path.moveTo(current);
        command = relative ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!numbers(n, 2)) return std::nullopt;
        current = origin + QPointF(n[0], n[1]);
        path.lineTo(current);
        break;
      // Only x changes. With the pen at (4, 5), "h3" draws to (7, 5) and "H3" to (3, 5).
      case 'H':
        if (!numbers(n, 1)) return std::nullopt;
        current.setX(origin.x() + n[0]);
        path.lineTo(current);
        break;
      case 'V':
        if (!numbers(n, 1)) return std::nullopt;
        current.setY(origin.y() + n[0]);
        path.lineTo(current);
        break;
      case 'C':
        if (!numbers(n, 6)) return std::nullopt;
        // All three points of a relative curve are offset from where the curve starts, not from
        // one another.
        path.cubicTo(origin + QPointF(n[0], n[1]), origin + QPointF(n[2], n[3]), origin + QPointF(n[4], n[5]));
        current = origin + QPointF(n[4], n[5]);
        break;
      // The seven numbers are two radii, a rotation, two flags and the end point. Only the end
      // point is a position, so only it is offset by the origin; the pen must still be at the
      // arc's start when pathArc is called.
      case 'A': {
        if (!numbers(n, 7)) return std::nullopt;
        const QPointF end = origin + QPointF(n[5], n[6]);
        QQuickSvgParser::pathArc(path, n[0], n[1], n[2], static_cast<int>(n[3]), static_cast<int>(n[4]), end.x(),
                                 end.y(), current.x(), current.y());
        current = end;
        break;
      }
      case 'Z':
        path.closeSubpath();
        // A relative command after the close counts from the subpath's start, not from the last
        // point drawn.
        current = start;
        break;
      default:
        return std::nullopt;
    }
  }
  return path;
}

// The key has to name every input of painted_icon. A new parameter that changes the pixels must be
// added to it, or one icon would get another's image.
QImage path_icon_image(const QString& path, qreal width, qreal height, const QColor& color, qreal stroke_width,
                       bool filled, qreal pixel_ratio) {
  const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                          .arg(path)
                          .arg(width)
                          .arg(height)
                          .arg(color.rgba())
                          .arg(stroke_width)
                          .arg(filled)
                          .arg(pixel_ratio);
  if (const QImage* cached = image_cache().object(key)) return *cached;
  QImage image = painted_icon(path, width, height, color, stroke_width, filled, pixel_ratio);
  // The cache owns the copy and deletes it at once if its cost exceeds the whole limit, so the
  // local image is returned, not the cached pointer. Both share the same pixels.
  image_cache().insert(key, new QImage(image), image.sizeInBytes());
  return image;
}

// Without this flag the scene graph does not call updatePaintNode and nothing is drawn.
PathIcon::PathIcon(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

// The field is stored before the signal goes out, so a handler reads the new value. An equal value
// returns early, which spares a repaint and keeps bindings from being told of no change.
template <class Value>
void PathIcon::change(Value& field, const Value& value, void (PathIcon::*changed)()) {
  if (field == value) return;
  field = value;
  image_dirty_ = true;
  update();
  emit(this->*changed)();
}

void PathIcon::set_path(const QString& path) { change(path_, path, &PathIcon::path_changed); }
void PathIcon::set_stroke_color(const QColor& color) { change(stroke_color_, color, &PathIcon::stroke_color_changed); }
void PathIcon::set_stroke_width(qreal width) { change(stroke_width_, width, &PathIcon::stroke_width_changed); }
void PathIcon::set_filled(bool filled) { change(filled_, filled, &PathIcon::filled_changed); }

// A mere move keeps the image, since its pixels depend on the size alone.
void PathIcon::geometryChange(const QRectF& new_geometry, const QRectF& old_geometry) {
  QQuickItem::geometryChange(new_geometry, old_geometry);
  if (new_geometry.size() != old_geometry.size()) {
    image_dirty_ = true;
    update();
  }
}

// `node` is what the previous call returned, or null. With nothing to draw the old node is deleted
// here and null returned, so the next drawable state starts with a new node.
QSGNode* PathIcon::updatePaintNode(QSGNode* node, UpdatePaintNodeData*) {
  auto* image_node = static_cast<QSGImageNode*>(node);
  if (path_.isEmpty() || width() <= 0 || height() <= 0 || window() == nullptr) {
    delete image_node;
    return nullptr;
  }
  if (image_node == nullptr) {
    image_node = window()->createImageNode();
    // The node frees its texture when another one replaces it or when the node is destroyed;
    // otherwise each repaint would leak one.
    image_node->setOwnsTexture(true);
    // A new node has no texture yet, so it needs one even if the item itself has not changed.
    image_dirty_ = true;
  }
  if (image_dirty_) {
    const QImage image = path_icon_image(path_, width(), height(), stroke_color_, stroke_width_, filled_,
                                         window()->effectiveDevicePixelRatio());
    image_node->setTexture(window()->createTextureFromImage(image));
    image_dirty_ = false;
  }
  image_node->setRect(boundingRect());
  return image_node;
}

}  // namespace rararodar
