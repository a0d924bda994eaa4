#include "ui/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>

namespace halvyn {

namespace {

// Every pictogram is drawn on a 32 x 32 grid and scaled; a 2-unit pen thus
// stays one pixel wide at 16 pixels.
const QColor Ink(48, 48, 56);
const QColor Blue(47, 111, 181);
const QColor Green(46, 139, 61);
const QColor Red(192, 57, 43);
const QColor Paper(252, 252, 248);
const QColor Pale(214, 228, 245);

QPen InkPen(const QColor& colour = Ink, qreal width = 2) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A thick arrow from the centre line pointing in the direction (dx, dy).
void Arrow(QPainter& p, QPointF centre, int dx, int dy, const QColor& colour) {
  // Drawn pointing right around the origin, then rotated into place.
  p.save();
  p.translate(centre);
  p.rotate(dx > 0 ? 0 : dx < 0 ? 180 : dy > 0 ? 90 : -90);
  QPainterPath path;
  path.moveTo(-11, -4);
  path.lineTo(1, -4);
  path.lineTo(1, -11);
  path.lineTo(12, 0);
  path.lineTo(1, 11);
  path.lineTo(1, 4);
  path.lineTo(-11, 4);
  path.closeSubpath();
  p.setPen(InkPen(colour.darker(140), 1.5));
  p.setBrush(colour);
  p.drawPath(path);
  p.restore();
}

void Page(QPainter& p, QRectF r) {
  QPainterPath path;
  path.moveTo(r.left(), r.top());
  path.lineTo(r.right() - 7, r.top());
  path.lineTo(r.right(), r.top() + 7);
  path.lineTo(r.right(), r.bottom());
  path.lineTo(r.left(), r.bottom());
  path.closeSubpath();
  p.setPen(InkPen());
  p.setBrush(Paper);
  p.drawPath(path);
  p.drawPolyline(QPolygonF({QPointF(r.right() - 7, r.top()), QPointF(r.right() - 7, r.top() + 7),
                            QPointF(r.right(), r.top() + 7)}));
}

void Monitor(QPainter& p, const QColor& screen) {
  p.setPen(InkPen());
  p.setBrush(screen);
  p.drawRoundedRect(QRectF(3, 5, 26, 18), 2, 2);
  p.drawLine(QPointF(16, 23), QPointF(16, 27));
  p.drawLine(QPointF(10, 28), QPointF(22, 28));
}

void Plus(QPainter& p, QPointF c, qreal r, const QColor& colour) {
  p.setPen(InkPen(colour.darker(130), 1.5));
  p.setBrush(colour);
  p.drawEllipse(c, r, r);
  p.setPen(InkPen(Qt::white, 2.5));
  p.drawLine(QPointF(c.x() - r * 0.55, c.y()), QPointF(c.x() + r * 0.55, c.y()));
  p.drawLine(QPointF(c.x(), c.y() - r * 0.55), QPointF(c.x(), c.y() + r * 0.55));
}

void Draw(QPainter& p, int index) {
  switch (index) {
  case 0: { // generic, drop-down: a chevron
    p.setPen(Qt::NoPen);
    p.setBrush(Ink);
    p.drawPolygon(QPolygonF({QPointF(8, 12), QPointF(24, 12), QPointF(16, 21)}));
    break;
  }
  case 1: { // songs: two beamed notes
    p.setPen(InkPen(Blue.darker(130), 2.5));
    p.drawLine(QPointF(12, 23), QPointF(12, 6));
    p.drawLine(QPointF(26, 20), QPointF(26, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(Blue.darker(130));
    p.drawPolygon(QPolygonF({QPointF(11, 5), QPointF(27, 2), QPointF(27, 7), QPointF(11, 10)}));
    p.setBrush(Blue);
    p.save();
    p.translate(8, 24);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 5, 3.8);
    p.restore();
    p.save();
    p.translate(22, 21);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 5, 3.8);
    p.restore();
    break;
  }
  case 2: { // service: a running order, a sheet with numbered lines
    Page(p, QRectF(5, 3, 22, 26));
    p.setPen(InkPen(Blue, 2));
    for (int i = 0; i < 4; ++i) {
      const qreal y = 10 + i * 5;
      p.drawPoint(QPointF(10, y));
      p.drawLine(QPointF(13, y), QPointF(22, y));
    }
    break;
  }
  case 3: { // designs: a framed picture with hills and a sun
    p.setPen(InkPen());
    p.setBrush(Pale);
    p.drawRect(QRectF(3, 6, 26, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(240, 190, 40));
    p.drawEllipse(QPointF(22, 12), 3, 3);
    p.setBrush(Green);
    p.drawPolygon(QPolygonF({QPointF(4, 25), QPointF(12, 14), QPointF(18, 21), QPointF(21, 18), QPointF(28, 25)}));
    break;
  }
  case 4: { // preview: an eye
    QPainterPath eye;
    eye.moveTo(2, 16);
    eye.quadTo(16, 2, 30, 16);
    eye.quadTo(16, 30, 2, 16);
    p.setPen(InkPen());
    p.setBrush(Paper);
    p.drawPath(eye);
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(16, 16), 6, 6);
    p.setBrush(Ink);
    p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
    break;
  }
  case 5: { // live: a red "on air" dot with its ring
    p.setPen(InkPen(Red, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(16, 16), 13, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(Red);
    p.drawEllipse(QPointF(16, 16), 8, 8);
    break;
  }
  case 6: { // output transformation: a frame with arrows outwards at its corners
    p.setPen(InkPen());
    p.setBrush(Pale);
    p.drawRect(QRectF(10, 10, 12, 12));
    p.setPen(InkPen(Blue, 2));
    const std::array<QPointF, 4> corners{QPointF(3, 3), QPointF(29, 3), QPointF(3, 29), QPointF(29, 29)};
    for (const QPointF& c : corners) {
      const QPointF inner(c.x() < 16 ? 8 : 24, c.y() < 16 ? 8 : 24);
      p.drawLine(inner, c);
      p.drawLine(c, QPointF(c.x() + (c.x() < 16 ? 5 : -5), c.y()));
      p.drawLine(c, QPointF(c.x(), c.y() + (c.y() < 16 ? 5 : -5)));
    }
    break;
  }
  case 7: { // fonts: a capital A over a base line
    p.setPen(InkPen(Ink, 3));
    p.drawPolyline(QPolygonF({QPointF(6, 26), QPointF(16, 4), QPointF(26, 26)}));
    p.drawLine(QPointF(10, 18), QPointF(22, 18));
    p.setPen(InkPen(Blue, 2));
    p.drawLine(QPointF(3, 29), QPointF(29, 29));
    break;
  }
  case 10:
    Arrow(p, QPointF(16, 16), -1, 0, Blue);
    break;
  case 11:
    Arrow(p, QPointF(16, 16), 1, 0, Blue);
    break;
  case 12: { // close, clear: a red cross
    p.setPen(InkPen(Red, 5));
    p.drawLine(QPointF(8, 8), QPointF(24, 24));
    p.drawLine(QPointF(24, 8), QPointF(8, 24));
    break;
  }
  case 13:
    Arrow(p, QPointF(16, 16), 0, -1, Green);
    break;
  case 14:
    Arrow(p, QPointF(16, 16), 0, 1, Green);
    break;
  case 16: { // import: an arrow down into a tray
    p.setPen(InkPen());
    p.setBrush(Pale);
    p.drawPolygon(QPolygonF({QPointF(3, 20), QPointF(10, 20), QPointF(12, 24), QPointF(20, 24), QPointF(22, 20),
                             QPointF(29, 20), QPointF(29, 29), QPointF(3, 29)}));
    p.save();
    p.scale(0.75, 0.75);
    Arrow(p, QPointF(21.3, 14), 0, 1, Green);
    p.restore();
    break;
  }
  case 17: { // new: a blank sheet with a plus
    Page(p, QRectF(5, 3, 20, 26));
    Plus(p, QPointF(23, 23), 7, Green);
    break;
  }
  case 18: { // open: a folder with its lid up
    p.setPen(InkPen());
    p.setBrush(QColor(236, 196, 92));
    p.drawPolygon(QPolygonF({QPointF(3, 7), QPointF(12, 7), QPointF(15, 10), QPointF(26, 10), QPointF(26, 27),
                             QPointF(3, 27)}));
    p.setBrush(QColor(250, 218, 120));
    p.drawPolygon(QPolygonF({QPointF(8, 15), QPointF(30, 15), QPointF(26, 27), QPointF(3, 27)}));
    break;
  }
  case 19: { // save: a disk
    p.setPen(InkPen());
    p.setBrush(Blue);
    p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(24, 4), QPointF(28, 8), QPointF(28, 28), QPointF(4, 28)}));
    p.setBrush(Paper);
    p.drawRect(QRectF(9, 4, 13, 8));
    p.drawRect(QRectF(8, 17, 16, 11));
    break;
  }
  case 20: { // edit: a pencil
    p.save();
    p.translate(16, 16);
    p.rotate(-45);
    p.setPen(InkPen(Ink, 1.5));
    p.setBrush(QColor(240, 190, 40));
    p.drawRect(QRectF(-8, -4, 16, 8));
    p.setBrush(QColor(230, 150, 150));
    p.drawRect(QRectF(8, -4, 4, 8));
    p.setBrush(QColor(235, 215, 180));
    p.drawPolygon(QPolygonF({QPointF(-8, -4), QPointF(-15, 0), QPointF(-8, 4)}));
    p.setBrush(Ink);
    p.drawPolygon(QPolygonF({QPointF(-12.5, -1.4), QPointF(-15, 0), QPointF(-12.5, 1.4)}));
    p.restore();
    break;
  }
  case 21: { // add to service: the running order with a plus
    Page(p, QRectF(3, 3, 20, 25));
    p.setPen(InkPen(Blue, 2));
    for (int i = 0; i < 3; ++i)
      p.drawLine(QPointF(7, 10 + i * 5), QPointF(18, 10 + i * 5));
    Plus(p, QPointF(23, 23), 7.5, Green);
    break;
  }
  case 22: { // delete, remove: a waste bin
    p.setPen(InkPen());
    p.setBrush(Pale);
    p.drawPolygon(QPolygonF({QPointF(8, 9), QPointF(24, 9), QPointF(22, 29), QPointF(10, 29)}));
    p.drawLine(QPointF(5, 7), QPointF(27, 7));
    p.drawLine(QPointF(13, 7), QPointF(14, 3));
    p.drawLine(QPointF(14, 3), QPointF(18, 3));
    p.drawLine(QPointF(18, 3), QPointF(19, 7));
    p.setPen(InkPen(Red, 2));
    p.drawLine(QPointF(13, 13), QPointF(13.5, 25));
    p.drawLine(QPointF(19, 13), QPointF(18.5, 25));
    break;
  }
  case 23: // output mode: a monitor
    Monitor(p, Pale);
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawPolygon(QPolygonF({QPointF(13, 9), QPointF(21, 14), QPointF(13, 19)}));
    break;
  case 24: // black screen: a monitor showing black
    Monitor(p, Qt::black);
    break;
  case 25: { // freeze: a snowflake
    p.setPen(InkPen(Blue, 2.2));
    for (int i = 0; i < 3; ++i) {
      p.save();
      p.translate(16, 16);
      p.rotate(60.0 * i);
      p.drawLine(QPointF(0, -13), QPointF(0, 13));
      for (int s : {-1, 1}) {
        p.drawLine(QPointF(0, s * 8), QPointF(-4, s * 12));
        p.drawLine(QPointF(0, s * 8), QPointF(4, s * 12));
      }
      p.restore();
    }
    break;
  }
  default:
    break;
  }
}

QPixmap Render(int index, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 32.0, size / 32.0);
  Draw(p, index);
  return pixmap;
}

} // namespace

bool HasHalvynIcon(int index) {
  switch (index) {
  case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
  case 10: case 11: case 12: case 13: case 14:
  case 16: case 17: case 18: case 19: case 20: case 21: case 22: case 23: case 24: case 25:
    return true;
  default:
    return false;
  }
}

QIcon HalvynIcon(int index) {
  // Not cached: pixmaps must not outlive the application object, and three
  // small renderings per request cost next to nothing.
  if (!HasHalvynIcon(index))
    return QIcon();
  QIcon icon;
  for (int size : {16, 24, 32})
    icon.addPixmap(Render(index, size));
  return icon;
}

} // namespace halvyn
