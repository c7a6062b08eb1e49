/*
 * Draws each toolbar icon with vector strokes on a 24 by 24 logical grid and packs a normal and a
 * double resolution pixmap into one QIcon. ToolbarGlyph prepares the canvas and hands its painter
 * to Draw, which picks the shapes for the glyph and leans on shared helpers for cubes, lenses,
 * spheres and arrowheads. The painter's pen and brush are the state they share. Helpers set both
 * and do not restore them, so code that draws after a helper has to set its own again.
 */
#include "app/qt/MordanaToolbarIconsQt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <array>

namespace {

constexpr int kSize = 24;
const QColor kInk(40, 48, 64);
const QColor kFace(70, 130, 210);
const QColor kFaceLight(170, 200, 240);

// A cube in oblique projection: the front square and the back square shifted
// up and right. Corners 0-3 front (top-left clockwise), 4-7 back.
std::array<QPointF, 8> CubeCorners() {
  // The front square spans x 3 to 15 and y 9 to 21, the back one x 9 to 21 and y 3 to 15, which
  // leaves a margin of 3 units on the 24 unit grid. A larger s or shift eats into that margin.
  const double s = 12, dx = 6, dy = -6, x = 3, y = 9;
  return {QPointF(x, y),
          QPointF(x + s, y),
          QPointF(x + s, y + s),
          QPointF(x, y + s),
          QPointF(x + dx, y + dy),
          QPointF(x + s + dx, y + dy),
          QPointF(x + s + dx, y + s + dy),
          QPointF(x + dx, y + s + dy)};
}

// The corners in face must follow the outline of the face, or the polygon crosses itself. The top
// view passes 0, 1, 5, 4, which gives (3,9), (15,9), (21,3), (9,3). The fill goes first so that
// the edges stay visible on top of it. hiddenFace picks the lighter fill and is passed for the
// faces that contain corner 7.
void DrawCube(QPainter& p, std::array<int, 4> face, bool hiddenFace) {
  const auto c = CubeCorners();
  QPolygonF polygon;
  for (int i : face) polygon << c[i];
  p.setPen(Qt::NoPen);
  p.setBrush(hiddenFace ? kFaceLight : kFace);
  p.drawPolygon(polygon);
  const int edges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (const auto& e : edges) {
    // Edges of the back that the front hides are dashed.
    const bool hidden = (e[0] == 7 || e[1] == 7);
    p.setPen(QPen(kInk, 1.2, hidden ? Qt::DashLine : Qt::SolidLine));
    p.drawLine(c[e[0]], c[e[1]]);
  }
}

void DrawMagnifier(QPainter& p, const QPointF& centre, double radius) {
  p.setPen(QPen(kInk, 2));
  p.setBrush(QColor(235, 242, 252));
  p.drawEllipse(centre, radius, radius);
  p.setPen(QPen(kInk, 3.2, Qt::SolidLine, Qt::RoundCap));
  // 0.72 is slightly more than the cosine of 45 degrees, so the handle starts right at the rim. A
  // lens of radius 5 at (11,11) gets a handle from (14.6,14.6) to (20.6,20.6).
  const double d = radius * 0.72;
  p.drawLine(centre + QPointF(d, d), centre + QPointF(d + 6, d + 6));
}

// The coloured flag counts only together with shaded; the wireframe branch ignores it.
void DrawSphere(QPainter& p, bool shaded, bool coloured) {
  const QPointF centre(12, 12);
  if (shaded) {
    // The gradient's centre lies up and left of the sphere's centre, which puts the highlight
    // there.
    QRadialGradient g(QPointF(9, 8), 11);
    g.setColorAt(0, Qt::white);
    g.setColorAt(1, coloured ? QColor(200, 90, 40) : kFace);
    p.setBrush(g);
  } else {
    p.setBrush(Qt::NoBrush);
  }
  p.setPen(QPen(kInk, 1.2));
  p.drawEllipse(centre, 9, 9);
  if (!shaded) {
    p.drawEllipse(centre, 4, 9);
    p.drawEllipse(centre, 9, 4);
    p.drawLine(QPointF(3, 12), QPointF(21, 12));
  } else if (coloured) {
    // Two features in two colours.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 160, 80, 200));
    QPainterPath half;
    half.moveTo(centre);
    // Qt counts angles counterclockwise from three o'clock, so this arc runs from the bottom of
    // the circle to 30 degrees above the right side, a third of the disc. The alpha of 200 lets
    // the shading below show through.
    half.arcTo(QRectF(3, 3, 18, 18), -90, 120);
    half.closeSubpath();
    p.drawPath(half);
  }
}

// direction is used as given, without normalising, so it should be about one unit long. Tip (12,2)
// with direction (0,-1) gives a base from (15,6) to (9,6): 4 units long and 6 wide.
void DrawArrowHead(QPainter& p, const QPointF& tip, const QPointF& direction) {
  const QPointF n(-direction.y(), direction.x());
  QPolygonF head;
  head << tip << tip - direction * 4 + n * 3 << tip - direction * 4 - n * 3;
  p.setPen(Qt::NoPen);
  p.setBrush(kInk);
  p.drawPolygon(head);
}

// There is no default case: a value outside the enumeration draws nothing and leaves the pixmap
// transparent.
void Draw(QPainter& p, TToolbarGlyph glyph) {
  switch (glyph) {
    case TToolbarGlyph::tgFrontView:
      DrawCube(p, {0, 1, 2, 3}, /*hiddenFace=*/false);
      break;
    case TToolbarGlyph::tgRearView:
      DrawCube(p, {4, 5, 6, 7}, /*hiddenFace=*/true);
      break;
    case TToolbarGlyph::tgLeftView:
      DrawCube(p, {0, 4, 7, 3}, /*hiddenFace=*/true);
      break;
    case TToolbarGlyph::tgRightView:
      DrawCube(p, {1, 5, 6, 2}, /*hiddenFace=*/false);
      break;
    case TToolbarGlyph::tgTopView:
      DrawCube(p, {0, 1, 5, 4}, /*hiddenFace=*/false);
      break;
    case TToolbarGlyph::tgBottomView:
      DrawCube(p, {3, 2, 6, 7}, /*hiddenFace=*/true);
      break;
    case TToolbarGlyph::tgZoomWindow:
      p.setPen(QPen(QColor(200, 40, 40), 1.2, Qt::DashLine));
      p.drawRect(QRectF(2.5, 2.5, 12, 10));
      // Comes after the dashed rectangle because the filled lens has to cover its lower right
      // corner.
      DrawMagnifier(p, QPointF(11, 11), 5);
      break;
    case TToolbarGlyph::tgZoomAll: {
      p.setPen(QPen(kInk, 1.6));
      const double a = 2.5, b = 21.5, l = 5;
      for (const QPointF& corner : {QPointF(a, a), QPointF(b, a), QPointF(b, b), QPointF(a, b)}) {
        // The signs turn both strokes of a bracket inwards. The corner (21.5,2.5) gets -1 and 1,
        // so its strokes end at (16.5,2.5) and (21.5,7.5).
        const double sx = corner.x() < 12 ? 1 : -1, sy = corner.y() < 12 ? 1 : -1;
        p.drawLine(corner, corner + QPointF(sx * l, 0));
        p.drawLine(corner, corner + QPointF(0, sy * l));
      }
      DrawMagnifier(p, QPointF(10.5, 10.5), 4.5);
      break;
    }
    case TToolbarGlyph::tgRotate: {
      p.setPen(QPen(kInk, 2));
      p.setBrush(Qt::NoBrush);
      // drawArc takes sixteenths of a degree. Starting at 30 and sweeping 300 leaves a gap of 60
      // degrees on the right, with the arrowhead near its upper end.
      p.drawArc(QRectF(4, 4, 16, 16), 30 * 16, 300 * 16);
      DrawArrowHead(p, QPointF(19.5, 7.5), QPointF(0.2, -1));
      p.setBrush(kFace);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(12, 12), 2.5, 2.5);
      break;
    }
    case TToolbarGlyph::tgZoomInOut:
      DrawMagnifier(p, QPointF(10, 10), 6.5);
      p.setPen(QPen(kInk, 1.6));
      p.drawLine(QPointF(7, 10), QPointF(13, 10));
      p.drawLine(QPointF(10, 7), QPointF(10, 13));
      break;
    case TToolbarGlyph::tgPan: {
      p.setPen(QPen(kInk, 1.8));
      // Both shafts precede the arrowheads, since DrawArrowHead switches the pen off.
      p.drawLine(QPointF(12, 4), QPointF(12, 20));
      p.drawLine(QPointF(4, 12), QPointF(20, 12));
      DrawArrowHead(p, QPointF(12, 2), QPointF(0, -1));
      DrawArrowHead(p, QPointF(12, 22), QPointF(0, 1));
      DrawArrowHead(p, QPointF(2, 12), QPointF(-1, 0));
      DrawArrowHead(p, QPointF(22, 12), QPointF(1, 0));
      break;
    }
    case TToolbarGlyph::tgFeatureShading:
      DrawSphere(p, /*shaded=*/true, /*coloured=*/true);
      break;
    case TToolbarGlyph::tgWireframe:
      DrawSphere(p, /*shaded=*/false, /*coloured=*/false);
      break;
    case TToolbarGlyph::tgShaded:
      DrawSphere(p, /*shaded=*/true, /*coloured=*/false);
      break;
    case TToolbarGlyph::tgPerspective: {
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(kFaceLight);
      QPolygonF floor;
      floor << QPointF(8, 5) << QPointF(16, 5) << QPointF(22, 19) << QPointF(2, 19);
      p.drawPolygon(floor);
      p.drawLine(QPointF(12, 5), QPointF(12, 19));
      // Halfway down, the trapezoid's sides are at x 5 and 19, so this line ends exactly on them.
      p.drawLine(QPointF(5, 12), QPointF(19, 12));
      break;
    }
    case TToolbarGlyph::tgAutoRebuild: {
      p.setPen(QPen(QColor(40, 150, 60), 2));
      p.setBrush(Qt::NoBrush);
      // Sweeps counterclockwise from the top to the right side, leaving the upper right quarter
      // open.
      p.drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
      DrawArrowHead(p, QPointF(13, 4), QPointF(1, 0));
      break;
    }
    case TToolbarGlyph::tgPreferences: {
      // Three sliders, each knob at another place.
      const qreal knobs[] = {8, 15, 11};
      for (int i = 0; i < 3; ++i) {
        const qreal y = 6 + 6 * i;
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(4, y), QPointF(20, y));
        p.setBrush(QColor(90, 130, 200));
        p.drawRect(QRectF(knobs[i] - 2, y - 2.5, 4, 5));
      }
      break;
    }
    case TToolbarGlyph::tgNew: {
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(Qt::white);
      QPolygonF sheet;
      sheet << QPointF(5, 2.5) << QPointF(15, 2.5) << QPointF(19.5, 7) << QPointF(19.5, 21.5) << QPointF(5, 21.5);
      p.drawPolygon(sheet);
      p.drawLine(QPointF(15, 2.5), QPointF(15, 7));
      p.drawLine(QPointF(15, 7), QPointF(19.5, 7));
      break;
    }
    case TToolbarGlyph::tgOpen: {
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(QColor(235, 200, 90));
      QPolygonF back;
      back << QPointF(2.5, 5) << QPointF(9, 5) << QPointF(11, 7.5) << QPointF(20, 7.5) << QPointF(20, 19)
           << QPointF(2.5, 19);
      p.drawPolygon(back);
      p.setBrush(QColor(250, 220, 120));
      QPolygonF front;
      // Shares its bottom edge with the back panel and is drawn over it, so the folder looks open.
      front << QPointF(5.5, 10.5) << QPointF(22.5, 10.5) << QPointF(20, 19) << QPointF(2.5, 19);
      p.drawPolygon(front);
      break;
    }
    case TToolbarGlyph::tgSave: {
      p.setPen(QPen(kInk, 1.2));
      p.setBrush(kFace);
      p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
      p.setBrush(Qt::white);
      p.drawRect(QRectF(7, 3.5, 10, 6.5));
      p.setBrush(QColor(220, 225, 235));
      p.drawRect(QRectF(6.5, 13, 11, 7.5));
      break;
    }
  }
}

}  // namespace

QIcon ToolbarGlyph(TToolbarGlyph glyph) {
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(kSize * scale, kSize * scale);
    // Set before the painter is made, so that Draw can use the same 24 unit coordinates for the 24
    // and the 48 pixel pixmap.
    pixmap.setDevicePixelRatio(scale);
    // A new QPixmap has undefined content, so it is cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    Draw(painter, glyph);
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
