#include "resident/program_mark.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <array>
#include <sstream>

namespace rararodar {

namespace {

// The mark on a grid of 32 units: one table for the drawn icon and the SVG, so they cannot drift apart.
constexpr double kGridUnits = 32.0;
constexpr const char* kSquareColour = "#2b6cb0";
constexpr const char* kStrokeColour = "#ffffff";
constexpr double kStrokeWidth = 3.0;

struct Square {
  double x, y, side, radius;
};
constexpr Square kSquare{2, 2, 28, 6};

struct Stroke {
  double x1, y1, x2, y2;
};
constexpr std::array<Stroke, 4> kStrokes{{{10, 9, 10, 23}, {10, 9, 20, 9}, {20, 9, 20, 16}, {10, 16, 22, 23}}};

}  // namespace

QImage draw_program_mark(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kGridUnits, size / kGridUnits);
  painter.setBrush(QColor(QString::fromLatin1(kSquareColour)));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(kSquare.x, kSquare.y, kSquare.side, kSquare.side), kSquare.radius, kSquare.radius);
  // Square caps, as the SVG's stroke-linecap says.
  painter.setPen(QPen(QColor(QString::fromLatin1(kStrokeColour)), kStrokeWidth, Qt::SolidLine, Qt::SquareCap));
  for (const Stroke& stroke : kStrokes) painter.drawLine(QPointF(stroke.x1, stroke.y1), QPointF(stroke.x2, stroke.y2));
  painter.end();
  return image;
}

std::string program_mark_svg() {
  std::ostringstream svg;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kGridUnits << "\" height=\"" << kGridUnits
      << "\" viewBox=\"0 0 " << kGridUnits << ' ' << kGridUnits << "\">\n"
      << "  <rect x=\"" << kSquare.x << "\" y=\"" << kSquare.y << "\" width=\"" << kSquare.side << "\" height=\""
      << kSquare.side << "\" rx=\"" << kSquare.radius << "\" ry=\"" << kSquare.radius << "\" fill=\"" << kSquareColour
      << "\"/>\n"
      << "  <g stroke=\"" << kStrokeColour << "\" stroke-width=\"" << kStrokeWidth
      << "\" stroke-linecap=\"square\" fill=\"none\">\n";
  for (const Stroke& stroke : kStrokes) {
    svg << "    <line x1=\"" << stroke.x1 << "\" y1=\"" << stroke.y1 << "\" x2=\"" << stroke.x2 << "\" y2=\"" << stroke.y2
        << "\"/>\n";
  }
  svg << "  </g>\n</svg>\n";
  return svg.str();
}

QIcon program_icon_image() {
  QIcon drawn;
  for (const int size : {16, 24, 32, 48, 64}) drawn.addPixmap(QPixmap::fromImage(draw_program_mark(size)));
  return QIcon::fromTheme(QString::fromLatin1(kProgramIconName), drawn);
}

}  // namespace rararodar
