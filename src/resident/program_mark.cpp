#include "resident/program_mark.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace rararodar {

namespace {

// The mark is designed on a grid of 32 units; data/rararodar.svg holds the same shapes.
constexpr double kGridUnits = 32.0;

}  // namespace

QImage draw_program_mark(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(size / kGridUnits, size / kGridUnits);
  painter.setBrush(QColor(0x2b, 0x6c, 0xb0));
  painter.setPen(Qt::NoPen);
  painter.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
  painter.setPen(QPen(Qt::white, 3));
  painter.drawLine(QPointF(10, 9), QPointF(10, 23));
  painter.drawLine(QPointF(10, 9), QPointF(20, 9));
  painter.drawLine(QPointF(20, 9), QPointF(20, 16));
  painter.drawLine(QPointF(10, 16), QPointF(22, 23));
  painter.end();
  return image;
}

QIcon program_icon_image() {
  QIcon drawn;
  for (const int size : {16, 24, 32, 48, 64}) drawn.addPixmap(QPixmap::fromImage(draw_program_mark(size)));
  return QIcon::fromTheme(QString::fromLatin1(kProgramIconName), drawn);
}

}  // namespace rararodar
