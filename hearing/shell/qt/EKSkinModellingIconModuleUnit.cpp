/*
 * Paints the icons with QPainter: small helpers each draw one motif, such as the shell, a chip or
 * an arrow, on a 30-unit square, and DrawGlyph combines them by image index. The constructor runs
 * through the indexes in order and adds one picture for each, so a picture's position in
 * ImageList1 equals its case number in DrawGlyph. Helpers leave their pen and brush set on the
 * painter, so code that draws directly after them has to set its own. Shapes drawn later cover
 * earlier ones.
 */
#include "hearing/shell/qt/EKSkinModellingIconModuleUnit.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// The palette is shared: kVent also colours cuts, most arrows and the minus sign, so changing it
// alters many glyphs besides the vent ones.
const QColor kShell(236, 206, 165), kShellEdge(140, 100, 60), kInk(50, 55, 70), kPart(60, 110, 175), kVent(205, 60, 45),
    kGreen(40, 150, 80), kGold(230, 170, 30);

// The outline of an ear shell in a square of Size pixels.
QPainterPath ShellPath(double size) {
  // The outline is written on a 30-unit grid and scaled. Size 30 gives k = 1; size 16 gives k =
  // 0.533, which moves the start point (7, 26) to about (3.7, 13.9).
  const double k = size / 30.0;
  QPainterPath shell;
  shell.moveTo(7 * k, 26 * k);
  shell.cubicTo(3 * k, 18 * k, 5 * k, 8 * k, 12 * k, 5 * k);
  shell.cubicTo(17 * k, 3 * k, 20 * k, 5 * k, 21 * k, 9 * k);
  shell.cubicTo(24 * k, 12 * k, 27 * k, 15 * k, 26 * k, 20 * k);
  shell.cubicTo(25 * k, 25 * k, 20 * k, 26 * k, 17 * k, 26 * k);
  // Closing adds the straight bottom edge from (17, 26) back to (7, 26).
  shell.closeSubpath();
  return shell;
}

void Shell(QPainter& p, const QColor& fill = kShell, Qt::PenStyle edge = Qt::SolidLine) {
  p.setPen(QPen(kShellEdge, 1.2, edge));
  p.setBrush(fill);
  p.drawPath(ShellPath(30));
}

void Chip(QPainter& p, QRectF at, const QColor& fill = kPart) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(fill);
  p.drawRoundedRect(at, 1.5, 1.5);
}

void Line(QPainter& p, QPointF a, QPointF b, const QColor& c, double width = 2) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(a, b);
}

void Sign(QPainter& p, bool plus, QPointF at) {
  p.setPen(Qt::NoPen);
  p.setBrush(plus ? kGreen : kVent);
  p.drawEllipse(at, 5.5, 5.5);
  // Both signs share the horizontal bar; the plus only adds the vertical one. The disc has radius
  // 5.5, so at (22, 22) it reaches 27.5 and stays inside the 30-pixel glyph.
  Line(p, at - QPointF(3, 0), at + QPointF(3, 0), Qt::white);
  if (plus) Line(p, at - QPointF(0, 3), at + QPointF(0, 3), Qt::white);
}

void Spline(QPainter& p, const QColor& c, Qt::PenStyle style = Qt::SolidLine) {
  QPainterPath s;
  s.moveTo(4, 12);
  s.cubicTo(10, 4, 18, 20, 27, 10);
  p.setPen(QPen(c, 2, style, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(s);
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  // The dots mark the two ends and a place near the middle: at its halfway parameter the curve is
  // at about (14.4, 11.8), close to the dot at (15.5, 12). They are fixed coordinates, so a change
  // to the curve needs new dots.
  for (QPointF k : {QPointF(4, 12), QPointF(15.5, 12), QPointF(27, 10)}) p.drawEllipse(k, 2, 2);
}

void Disk(QPainter& p, const QColor& label) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(QColor(70, 90, 130));
  p.drawRoundedRect(QRectF(5, 5, 20, 20), 2, 2);
  p.setBrush(label);
  p.drawRect(QRectF(9, 5, 12, 7));
  p.setBrush(QColor(230, 230, 235));
  p.drawRect(QRectF(8, 16, 14, 9));
}

void Folder(QPainter& p) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(kGold);
  QPainterPath f;
  f.moveTo(3, 9);
  f.lineTo(11, 9);
  f.lineTo(13, 11);
  f.lineTo(26, 11);
  f.lineTo(26, 25);
  f.lineTo(3, 25);
  f.closeSubpath();
  p.drawPath(f);
}

void Coil(QPainter& p) {
  p.setPen(QPen(QColor(180, 110, 40), 1.6));
  p.setBrush(Qt::NoBrush);
  // The turns are 5 wide but only 3.2 apart, so they overlap like a winding; the last one spans x
  // from 19.8 to 24.8.
  for (int i = 0; i < 5; ++i) p.drawEllipse(QRectF(7 + i * 3.2, 9, 5, 12));
}

void Speaker(QPainter& p) {
  Chip(p, QRectF(6, 10, 8, 10));
  p.setPen(QPen(kInk, 1));
  p.setBrush(kPart.lighter(130));
  QPolygonF cone;
  cone << QPointF(14, 10) << QPointF(22, 5) << QPointF(22, 25) << QPointF(14, 20);
  p.drawPolygon(cone);
}

void Head(QPainter& p) {
  p.setPen(QPen(kInk, 1.2));
  p.setBrush(QColor(245, 220, 195));
  p.drawEllipse(QRectF(7, 3, 16, 19));
  p.drawRoundedRect(QRectF(5, 21, 20, 8), 4, 4);
}

void Faceplate(QPainter& p, const QColor& fill) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(fill);
  p.drawEllipse(QRectF(4, 18, 22, 8));
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QColor& c) {
  Line(p, from, to, c);
  // The head is two strokes from the tip, each going 4 back along the unit direction u and 3
  // sideways along its normal n. For (14, 17) to (26, 5), u is about (0.71, -0.71) and n (0.71,
  // 0.71), so the strokes end near (25.3, 9.9) and (21.1, 5.7). The two points must differ,
  // because their distance is a divisor.
  const QPointF d = to - from;
  const double len = std::hypot(d.x(), d.y());
  const QPointF u = d / len, n(-u.y(), u.x());
  Line(p, to, to - 4 * u + 3 * n, c);
  Line(p, to, to - 4 * u - 3 * n, c);
}

void Frame(QPainter& p, bool down) {
  p.setPen(QPen(QColor(150, 150, 160), 1));
  p.setBrush(down ? QColor(225, 232, 245) : Qt::transparent);
  p.drawRoundedRect(QRectF(1.5, 1.5, 27, 27), 3, 3);
}

void Person(QPainter& p, bool super) {
  p.setPen(QPen(kInk, 1));
  p.setBrush(super ? kGold : QColor(160, 165, 175));
  p.drawEllipse(QRectF(10, 4, 10, 10));
  p.drawRoundedRect(QRectF(6, 15, 18, 11), 5, 5);
  if (super) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
      // Ten points alternate between radius 5 and 2.2 in steps of 36 degrees, which gives a
      // five-pointed star around (23, 7). The angle starts at -90 degrees, which is up because y
      // grows downwards: the first point is (23, 2), the second about (24.3, 5.2).
      const double r = i % 2 ? 2.2 : 5, a = -M_PI / 2 + i * M_PI / 5;
      star << QPointF(23 + r * std::cos(a), 7 + r * std::sin(a));
    }
    p.setBrush(kVent);
    p.drawPolygon(star);
  }
}

// One glyph by its image index.
void DrawGlyph(QPainter& p, int index) {
  // Cases that share a body draw the common picture first, then test the index for what sets each
  // apart. Index 4 is the shell with a chip, 16 has a paler shell, and 32 adds an arrow on top.
  switch (index) {
    case 1:  // save tree
      Disk(p, kGreen);
      break;
    case 2:  // open scanned model
      Folder(p);
      Shell(p, kShell.lighter(105));
      break;
    case 4:   // initial electronics placement
    case 16:  // view electronics
    case 32:  // transform electronics
      Shell(p, index == 16 ? QColor(250, 240, 225) : kShell);
      Chip(p, QRectF(9, 13, 11, 8));
      if (index == 32) Arrow(p, QPointF(14, 17), QPointF(26, 5), kVent);
      break;
    case 5:  // intersection cut
      Shell(p);
      Spline(p, kVent);
      break;
    case 7:   // vent
    case 40:  // place vent
      Shell(p);
      Line(p, QPointF(10, 25), QPointF(19, 6), kVent, 2.5);
      if (index == 40) Arrow(p, QPointF(19, 6), QPointF(27, 2), kInk);
      break;
    case 8:   // transducer exit
    case 18:  // view transducer
    case 35:  // transform transducer
      Shell(p, index == 18 ? QColor(250, 240, 225) : kShell);
      Speaker(p);
      if (index == 8) Line(p, QPointF(22, 15), QPointF(28, 15), kVent);
      if (index == 35) Arrow(p, QPointF(16, 15), QPointF(27, 27), kVent);
      break;
    case 10:  // final electronics placement
      Shell(p);
      Chip(p, QRectF(9, 13, 11, 8), kGreen);
      break;
    case 11:  // final
      Shell(p, kShell.darker(110));
      Line(p, QPointF(9, 16), QPointF(13, 20), kGreen, 3);
      Line(p, QPointF(13, 20), QPointF(22, 10), kGreen, 3);
      break;
    case 12:  // save model
      Disk(p, kShell);
      break;
    case 13:  // choose electronics
      Chip(p, QRectF(6, 8, 18, 14));
      Line(p, QPointF(9, 12), QPointF(21, 12), Qt::white, 1.5);
      Line(p, QPointF(9, 17), QPointF(18, 17), Qt::white, 1.5);
      break;
    case 14:  // choose transducer
      Speaker(p);
      break;
    case 15:  // view ear
    case 33:  // transform ear
      Head(p);
      if (index == 33) Arrow(p, QPointF(15, 15), QPointF(27, 27), kVent);
      break;
    case 17:  // view shell
    case 34:  // transform shell
    case 43:  // shell
      Shell(p, index == 43 ? QColor(250, 240, 225) : kShell);
      if (index == 43) {
        p.setPen(QPen(kShellEdge, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // The inner outline is the same path shrunk to 0.8. Moving by 3 first keeps the centre in
        // place, as 3 + 0.8 * 15 = 15. The restore undoes the scaling for whatever is drawn next.
        p.save();
        p.translate(3, 3);
        p.scale(0.8, 0.8);
        p.drawPath(ShellPath(30));
        p.restore();
      }
      if (index == 34) Arrow(p, QPointF(15, 15), QPointF(27, 27), kVent);
      break;
    case 19:  // view face plate
      Faceplate(p, kPart.lighter(140));
      break;
    case 20:  // view in skin colour
      Shell(p, QColor(240, 190, 160));
      break;
    case 21:  // add material
    case 25:  // remove material
      Shell(p);
      Sign(p, index == 21, QPointF(22, 22));
      break;
    case 22:  // fillet
      Shell(p);
      p.setPen(QPen(kVent, 2));
      p.setBrush(Qt::NoBrush);
      // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
      // Start and span are both 90 degrees, so this is the upper left quarter, from (13, 4) to (6,
      // 11).
      p.drawArc(QRectF(6, 4, 14, 14), 90 * 16, 90 * 16);
      break;
    case 23:  // remove artefacts
      Shell(p);
      p.setPen(Qt::NoPen);
      p.setBrush(kInk);
      for (QPointF d : {QPointF(22, 6), QPointF(25, 9), QPointF(20, 11)}) p.drawEllipse(d, 1.5, 1.5);
      Line(p, QPointF(18, 4), QPointF(28, 14), kVent, 1.5);
      break;
    case 24:  // plane cut + surface offset
      Shell(p);
      Line(p, QPointF(2, 22), QPointF(28, 18), kVent, 2);
      break;
    case 26:  // view difference
      for (int i = 0; i < 5; ++i) {
        p.setPen(Qt::NoPen);
        // Hue falls from 240 to 0 in steps of 60, giving five touching bars from blue through
        // green to red, from x = 5 to x = 25.
        p.setBrush(QColor::fromHsv(240 - i * 60, 200, 230));
        p.drawRect(QRectF(5 + i * 4, 5, 4, 20));
      }
      break;
    case 27:  // super-user button, normal user
    case 28:  // super-user button, super user
      Person(p, index == 28);
      break;
    case 29:  // view spline
      Spline(p, kPart);
      break;
    case 30:  // view original face plate
      Faceplate(p, kShell);
      p.setPen(QPen(kInk, 1, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(6, 8, 18, 8));
      break;
    case 31:  // transform extra electronics
      Shell(p);
      Chip(p, QRectF(8, 14, 7, 6));
      Chip(p, QRectF(15, 10, 6, 5), kGold);
      Arrow(p, QPointF(18, 12), QPointF(27, 3), kVent);
      break;
    case 38:  // view wax guard
      p.setPen(QPen(kInk, 1));
      p.setBrush(QColor(220, 225, 230));
      p.drawEllipse(QRectF(6, 6, 18, 18));
      for (int i = 0; i < 3; ++i) Line(p, QPointF(10 + i * 5, 9), QPointF(10 + i * 5, 21), kInk, 1);
      break;
    case 39:  // view original impression
      Shell(p, QColor(210, 200, 190), Qt::DashLine);
      break;
    case 41:  // transform tele coil
      Shell(p);
      Coil(p);
      Arrow(p, QPointF(18, 15), QPointF(27, 27), kVent);
      break;
    case 42:  // view head
      Head(p);
      // The fill is fully transparent, so only the shell's outline lies over the head; the default
      // fill would hide part of it.
      Shell(p, QColor(0, 0, 0, 0));
      break;
    case 44:  // step vent
      Shell(p);
      Line(p, QPointF(12, 25), QPointF(12, 17), kVent, 3);
      Line(p, QPointF(12, 17), QPointF(17, 17), kVent, 3);
      Line(p, QPointF(17, 17), QPointF(17, 7), kVent, 3);
      break;
    // Within the module's range, indexes 0, 3, 6, 9, 36 and 37 end here. They still need a
    // picture, or the later ones would move to lower positions in the list.
    default:  // no button shows it
      Frame(p, /*down=*/false);
      break;
  }
}

}  // namespace

TEKSkinModellingIconModule::TEKSkinModellingIconModule() {
  for (int i = 0; i < kImageCount; ++i) {
    QImage glyph(kImageSize, kImageSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
    glyph.fill(Qt::transparent);
    QPainter p(&glyph);
    p.setRenderHint(QPainter::Antialiasing);
    DrawGlyph(p, i);
    // The painter is ended before the picture is handed to the list.
    p.end();
    ImageList1.Add(glyph);
  }
  // The window icon: the shell with its vent, at 16 x 16.
  QImage icon(16, 16, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kShellEdge, 1));
  p.setBrush(kShell);
  // Only the outline is scaled by ShellPath. The pen widths and the vent line are given directly
  // in 16-pixel units; the line is roughly that of glyph 7, (10, 25) to (19, 6), times 0.533.
  p.drawPath(ShellPath(16));
  p.setPen(QPen(kVent, 1.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(5.5, 13.5), QPointF(10, 3.5));
  p.end();
  ImageList_ApplicationIcon.Add(icon);
}
