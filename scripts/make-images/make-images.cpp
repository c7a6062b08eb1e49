// Makes the pictures in Images/: the logo and its mask (stamped with the
// pixel-sum stamp that the view background checks), the corner picture, the
// tree icons, the plain and the scanning edition's splash and about
// pictures, the scanning edition's process-button glyphs, its object
// prompt's pictures (the ear-impression sizes and the dental objects),
// the orthodontic cast pictures, the pontic and die registrations' help
// pictures, the scanner test's picture, the hearing-shell edition's
// warning pictures, the insertion kinds' icons, the shoe-last editions'
// button pictures (with the last combine panel's speed buttons), and the
// milling edition's button pictures and panel overview, the hearing-shell
// edition's choice buttons, and the quick-shell
// and shell QA editions' button pictures with the QA steps' two pictures.
// Build with
//   g++ -std=c++17 -fPIC make-images.cpp -o make-images $(pkg-config --cflags --libs Qt6Gui)
// and run as QT_QPA_PLATFORM=offscreen ./make-images <repository>/Images

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>
static const uint32_t kStamp = 0x5A17C0DEu;
// rows top-down, packed pixels
static void stamp(std::vector<uint8_t>& px, int w, int h, int bytes) {
  uint32_t mask = bytes == 4 ? 0xFFFFFFFFu : ((1u << (8 * bytes)) - 1u);
  uint32_t sum = 0;
  for (int i = 0; i < w * h; ++i) {
    uint32_t v = 0;
    for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | px[i * bytes + b];
    sum = (sum + v) & mask;
  }
  uint8_t* last = &px[((h - 1) * w + (w - 1)) * bytes];
  uint32_t v = 0;
  for (int b = bytes - 1; b >= 0; --b) v = (v << 8) | last[b];
  v = (v + (kStamp & mask) - sum) & mask;
  for (int b = 0; b < bytes; ++b) last[b] = (v >> (8 * b)) & 0xFF;
}
static void put16(std::vector<uint8_t>& o, uint32_t v) {
  o.push_back(v & 0xFF);
  o.push_back((v >> 8) & 0xFF);
}
static void put32(std::vector<uint8_t>& o, uint32_t v) {
  put16(o, v & 0xFFFF);
  put16(o, v >> 16);
}
static void writeBmp(const char* name, const std::vector<uint8_t>& px, int w, int h, int bytes) {
  uint32_t row = w * bytes, stride = (row + 3) & ~3u, pal = bytes == 1 ? 1024 : 0, off = 54 + pal;
  std::vector<uint8_t> o;
  o.push_back('B');
  o.push_back('M');
  put32(o, off + stride * h);
  put32(o, 0);
  put32(o, off);
  put32(o, 40);
  put32(o, w);
  put32(o, h);
  put16(o, 1);
  put16(o, bytes * 8);
  put32(o, 0);
  put32(o, stride * h);
  put32(o, 2835);
  put32(o, 2835);
  put32(o, bytes == 1 ? 256 : 0);
  put32(o, 0);
  if (bytes == 1)
    for (uint32_t i = 0; i < 256; ++i) put32(o, i | (i << 8) | (i << 16));
  for (int y = h - 1; y >= 0; --y) {
    o.insert(o.end(), px.begin() + y * row, px.begin() + (y + 1) * row);
    o.insert(o.end(), stride - row, 0);
  }
  FILE* f = fopen(name, "wb");
  fwrite(o.data(), 1, o.size(), f);
  fclose(f);
}

// The scanning edition's process-button glyphs, 32 x 32, one per image
// index of its toolbar (Images/Pelvara/Buttons/ImageNN.png).
static QPainterPath arrow(QPointF from, QPointF to, double head) {
  QPainterPath path;
  path.moveTo(from);
  path.lineTo(to);
  const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
  path.moveTo(to);
  path.lineTo(to - QPointF(head * std::cos(a - 0.5), head * std::sin(a - 0.5)));
  path.moveTo(to);
  path.lineTo(to - QPointF(head * std::cos(a + 0.5), head * std::sin(a + 0.5)));
  return path;
}
static void disk(QPainter& p, QColor c) {
  p.setPen(QPen(c.darker(160), 1.5));
  p.setBrush(c);
  p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
  p.setBrush(QColor(235, 240, 245));
  p.drawRect(QRectF(9, 5, 14, 8));
  p.setBrush(QColor(60, 60, 70));
  p.drawRect(QRectF(10, 18, 12, 9));
}
static void curvedArrow(QPainter& p, bool right) {
  QPainterPath arc;
  arc.arcMoveTo(QRectF(6, 8, 20, 18), right ? 160 : 20);
  arc.arcTo(QRectF(6, 8, 20, 18), right ? 160 : 20, right ? -140 : 140);
  p.setBrush(Qt::NoBrush);
  p.drawPath(arc);
  const QPointF end = arc.currentPosition();
  p.drawPath(arrow(end + QPointF(right ? -1 : 1, -4), end, 6));
}
static void buttonGlyphs(const std::string& dir) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), grey(110, 115, 125), red(200, 50, 40);
  for (int index = 0; index <= 24; ++index) {
    QImage im(32, 32, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(teal, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (index) {
      case 1: {  // error report
        QPolygonF t;
        t << QPointF(16, 3) << QPointF(29, 27) << QPointF(3, 27);
        p.setPen(QPen(red.darker(130), 1.5));
        p.setBrush(red);
        p.drawPolygon(t);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(16, 11), QPointF(16, 19));
        p.drawPoint(QPointF(16, 23.5));
        break;
      }
      case 3:    // normal user
      case 4: {  // super user
        p.setBrush(index == 3 ? grey : orange);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(11, 4, 10, 10));
        p.drawRoundedRect(QRectF(7, 16, 18, 12), 5, 5);
        break;
      }
      case 5: {  // scan settings: a gear
        p.setBrush(grey);
        p.setPen(QPen(grey.darker(150), 1));
        QPainterPath gear;
        for (int t = 0; t < 8; ++t) {
          const double a = M_PI * t / 4;
          gear.addRect(QRectF(-3, -14, 6, 6));
          QTransform turn;
          turn.translate(16, 16);
          turn.rotateRadians(a);
          p.drawPath(turn.map(gear));
          gear = QPainterPath();
        }
        p.drawEllipse(QPointF(16, 16), 9, 9);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 16), 3.5, 3.5);
        break;
      }
      case 6: {  // scan: the turntable under a laser sheet
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(5, 4), QPointF(16, 18));
        p.drawLine(QPointF(27, 4), QPointF(16, 18));
        p.setPen(QPen(teal.darker(130), 1.5));
        p.setBrush(teal);
        p.drawEllipse(QRectF(4, 20, 24, 8));
        p.setBrush(orange);
        p.drawEllipse(QRectF(12, 13, 8, 9));
        break;
      }
      case 7:  // save
        disk(p, teal);
        break;
      case 18:  // save, the two-ear edition
        disk(p, orange);
        break;
      case 8:  // save and exit
        disk(p, teal);
        p.setPen(QPen(orange, 3, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arrow(QPointF(14, 16), QPointF(30, 16), 6));
        break;
      case 9:  // annotations: a speech bubble
      case 16: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
        bubble.moveTo(9, 22);
        bubble.lineTo(7, 29);
        bubble.lineTo(15, 22);
        p.setBrush(QColor(250, 245, 220));
        p.setPen(QPen(grey, 1.5));
        p.drawPath(bubble.simplified());
        QFont f(QStringLiteral("DejaVu Sans"), 11, QFont::Bold);
        p.setFont(f);
        p.setPen(teal);
        p.drawText(QRectF(3, 4, 26, 18), Qt::AlignCenter, index == 9 ? QStringLiteral("A") : QStringLiteral("T"));
        break;
      }
      case 10:  // undo and redo die alignment
      case 11:
        p.setBrush(orange);
        p.setPen(QPen(orange.darker(140), 1));
        p.drawRoundedRect(QRectF(12, 20, 8, 8), 2, 2);
        p.setPen(QPen(teal, 2.5, Qt::SolidLine, Qt::RoundCap));
        curvedArrow(p, index == 11);
        break;
      case 12:  // redo die registration: two targets and an arrow
        p.drawEllipse(QPointF(9, 20), 5, 5);
        p.drawEllipse(QPointF(23, 10), 5, 5);
        p.setPen(QPen(orange, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arrow(QPointF(12, 16), QPointF(20, 13), 5));
        break;
      case 13:    // automatic cast alignment: two arches, one above the other
      case 15: {  // two-sided cast registration: the arches face each other
        QPainterPath lower, upper;
        lower.arcMoveTo(QRectF(4, 14, 24, 20), 0);
        lower.arcTo(QRectF(4, 14, 24, 20), 0, 180);
        upper.arcMoveTo(QRectF(4, -2, 24, 20), 180);
        upper.arcTo(QRectF(4, -2, 24, 20), 180, 180);
        p.drawPath(lower);
        p.setPen(QPen(orange, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(index == 13 ? lower.translated(0, -11) : upper);
        break;
      }
      case 14: {  // load model: an open folder
        QPainterPath folder;
        folder.moveTo(3, 9);
        folder.lineTo(11, 9);
        folder.lineTo(13, 12);
        folder.lineTo(27, 12);
        folder.lineTo(27, 27);
        folder.lineTo(3, 27);
        folder.closeSubpath();
        p.setPen(QPen(QColor(170, 120, 20), 1.5));
        p.setBrush(QColor(235, 190, 70));
        p.drawPath(folder);
        p.setPen(QPen(teal, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arrow(QPointF(16, 3), QPointF(16, 20), 5));
        break;
      }
      case 21: {  // test: a check mark on a target
        p.setPen(QPen(grey, 1.5));
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.drawEllipse(QPointF(16, 16), 6, 6);
        p.setPen(QPen(QColor(40, 160, 70), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(9, 16);
        tick.lineTo(14, 22);
        tick.lineTo(25, 8);
        p.drawPath(tick);
        break;
      }
      case 22:  // transform: four arrows
        for (QPointF to : {QPointF(16, 3), QPointF(29, 16), QPointF(16, 29), QPointF(3, 16)})
          p.drawPath(arrow(QPointF(16, 16), to, 5));
        break;
      case 23: {  // remove artifacts: an eraser over specks
        p.setPen(Qt::NoPen);
        p.setBrush(grey);
        for (QPointF speck : {QPointF(6, 26), QPointF(11, 28), QPointF(25, 27), QPointF(28, 23)})
          p.drawEllipse(speck, 1.5, 1.5);
        QTransform turn;
        turn.translate(16, 14);
        turn.rotate(-35);
        p.setTransform(turn);
        p.setPen(QPen(red.darker(140), 1.2));
        p.setBrush(QColor(240, 150, 160));
        p.drawRoundedRect(QRectF(-11, -5, 14, 10), 2, 2);
        p.setBrush(QColor(80, 120, 200));
        p.drawRoundedRect(QRectF(3, -5, 9, 10), 2, 2);
        break;
      }
      case 24:  // merge implant: two pieces pushed together
        p.setBrush(grey);
        p.setPen(QPen(grey.darker(150), 1));
        p.drawRect(QRectF(13, 4, 6, 14));
        p.setBrush(teal);
        p.drawRoundedRect(QRectF(7, 18, 18, 10), 3, 3);
        p.setPen(QPen(orange, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(arrow(QPointF(5, 6), QPointF(11, 12), 4));
        p.drawPath(arrow(QPointF(27, 6), QPointF(21, 12), 4));
        break;
      default: {  // an index the toolbar does not use: its number
        p.setPen(QPen(grey, 1.5));
        p.drawRoundedRect(QRectF(3, 3, 26, 26), 4, 4);
        QFont f(QStringLiteral("DejaVu Sans"), 10, QFont::Bold);
        p.setFont(f);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QString::number(index));
        break;
      }
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof name, "Image%02d.png", index);
    im.save(QString::fromStdString(dir + "/Pelvara/Buttons/" + name), "PNG");
  }
}

// The object prompt's pictures, 64 x 64: the scanning cylinder on its
// fixture with an impression inside, small, medium and large
// (Images/Pelvara/BB*_contrast.bmp).
static void promptGlyphs(const std::string& dir) {
  const struct {
    const char* Name;
    double Radius;
  } sizes[] = {{"BBSmall_contrast.bmp", 12}, {"BBMedium_contrast.bmp", 18}, {"BBLarge_contrast.bmp", 25}};
  for (const auto& size : sizes) {
    QImage im(64, 64, QImage::Format_RGB32);
    im.fill(QColor(255, 255, 255));
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    const double r = size.Radius, cx = 32, top = 10, bottom = 52;
    // The fixture.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 120, 130));
    p.drawRect(QRectF(cx - 6, bottom, 12, 8));
    // The impression: a bent canal over a rounder base.
    QPainterPath ear;
    ear.moveTo(cx - 0.7 * r, bottom);
    ear.cubicTo(cx - 0.8 * r, bottom - 0.9 * r, cx - 0.1 * r, top + 0.6 * r, cx + 0.2 * r, top + 4);
    ear.cubicTo(cx + 0.5 * r, top + 0.5 * r, cx + 0.9 * r, bottom - 0.6 * r, cx + 0.6 * r, bottom);
    ear.closeSubpath();
    p.setBrush(QColor(230, 140, 30));
    p.drawPath(ear);
    // The scanning cylinder around it, in perspective.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(20, 90, 110), 2));
    p.drawEllipse(QRectF(cx - r, top - 4, 2 * r, 8));
    p.drawArc(QRectF(cx - r, bottom - 4, 2 * r, 8), 180 * 16, 180 * 16);
    p.drawLine(QPointF(cx - r, top), QPointF(cx - r, bottom));
    p.drawLine(QPointF(cx + r, top), QPointF(cx + r, bottom));
    p.end();
    im.save(QString::fromStdString(dir + "/Pelvara/" + size.Name), "BMP");
  }
}

// The orthodontic cast pictures (Images/Pelvara/DentalCast_*.bmp): a
// plaster cast seen from the side, its teeth up for the lower cast and
// down for the upper one, both stacked, and the two-sided model with teeth
// on both faces; 64 x 64 for the prompts and 24 x 24 for the view buttons.
static void castGlyphs(const std::string& dir) {
  // One cast in Box: the base and a row of teeth on its upper (Up) or
  // lower side.
  auto cast = [](QPainter& p, const QRectF& box, bool up) {
    const double baseHeight = box.height() * 0.55;
    const QRectF base(box.left(), up ? box.bottom() - baseHeight : box.top(), box.width(), baseHeight);
    p.setPen(QPen(QColor(90, 90, 100), 1));
    p.setBrush(QColor(215, 215, 225));
    p.drawRoundedRect(base, 2, 2);
    p.setBrush(QColor(250, 248, 235));
    const int teeth = 5;
    const double w = box.width() / teeth;
    for (int i = 0; i < teeth; ++i) {
      const double h = (box.height() - baseHeight) * (i == 0 || i == teeth - 1 ? 0.7 : 0.95);
      const QRectF tooth(box.left() + i * w + w * 0.1, up ? base.top() - h : base.bottom(), w * 0.8, h);
      p.drawRoundedRect(tooth, w * 0.3, w * 0.3);
    }
  };
  const struct {
    const char* Name;
    int Kind;  // 0 lower, 1 upper, 2 both, 3 two-sided
  } pictures[] = {{"DentalCast_BOT", 0}, {"DentalCast_TOP", 1}, {"DentalCast_TOPANDBOT", 2}, {"DentalCast_TwoSide", 3}};
  for (const auto& picture : pictures)
    for (const int size : {64, 24}) {
      // The view buttons show one model each.
      if (size == 24 && picture.Kind == 2) continue;
      QImage im(size, size, QImage::Format_RGB32);
      im.fill(QColor(255, 255, 255));
      QPainter p(&im);
      p.setRenderHint(QPainter::Antialiasing);
      p.scale(size / 64.0, size / 64.0);
      if (picture.Kind == 0) cast(p, QRectF(6, 18, 52, 30), true);
      if (picture.Kind == 1) cast(p, QRectF(6, 16, 52, 30), false);
      if (picture.Kind == 2) {
        cast(p, QRectF(6, 4, 52, 26), false);
        cast(p, QRectF(6, 34, 52, 26), true);
      }
      if (picture.Kind == 3) {
        // One block, teeth above and below.
        cast(p, QRectF(6, 8, 52, 28), true);
        cast(p, QRectF(6, 28, 52, 28), false);
      }
      p.end();
      std::string name = picture.Name;
      if (size == 24)
        name += "_small";
      else if (picture.Kind == 3)
        name += "_medium";
      im.save(QString::fromStdString(dir + "/Pelvara/" + name + ".bmp"), "BMP");
    }
  // The two-sided registration's hint: the two-sided model with the side
  // its cast belongs to in colour.
  for (const bool bottom : {true, false}) {
    QImage im(96, 96, QImage::Format_RGB32);
    im.fill(QColor(255, 255, 255));
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(1.5, 1.5);
    cast(p, QRectF(6, 8, 52, 28), true);
    cast(p, QRectF(6, 28, 52, 28), false);
    p.setPen(QPen(QColor(230, 140, 30), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(bottom ? QRectF(3, 30, 58, 30) : QRectF(3, 4, 58, 30), 4, 4);
    p.end();
    im.save(QString::fromStdString(dir + "/Pelvara/DentalCast TwoSideAlign " + (bottom ? "Bot" : "Top") + ".bmp"),
            "BMP");
  }
}

// A crown or stump of width W and height H whose top is at (CX, Top).
static void crown(QPainter& p, double cx, double top, double w, double h) {
  QPainterPath path;
  path.moveTo(cx - w / 2, top + h);
  path.cubicTo(cx - w / 2 - 2, top + h / 3, cx - w / 4, top, cx, top + 3);
  path.cubicTo(cx + w / 4, top, cx + w / 2 + 2, top + h / 3, cx + w / 2, top + h);
  path.closeSubpath();
  p.drawPath(path);
}

// The dental object prompt's pictures, 64 x 64 (Images/Pelvara/Dental*.bmp):
// a die, a bridge of three crowns, a cast with its row of teeth, a bite
// between two arches, an impression tray and a wax-up.
static void dentalGlyphs(const std::string& dir) {
  const QColor gypsum(236, 226, 200), tooth(250, 250, 244), edge(110, 100, 80), wax(200, 80, 70), tray(90, 140, 200);
  const auto arch = [&](QPainter& p, double cy, bool upper) {
    for (int i = 0; i < 5; ++i) {
      const double cx = 12 + i * 10;
      p.drawEllipse(QRectF(cx - 5, upper ? cy - 9 : cy, 10, 9));
    }
  };
  const char* const names[] = {"DentalDie.bmp",  "DentalBridge.bmp",     "DentalCast.bmp",
                               "DentalBite.bmp", "DentalImpression.bmp", "DentalWaxup.bmp"};
  for (int k = 0; k < 6; ++k) {
    QImage im(64, 64, QImage::Format_RGB32);
    im.fill(QColor(255, 255, 255));
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1.5));
    switch (k) {
      case 0:  // a die: a stump on its pin
        p.setBrush(QColor(120, 120, 130));
        p.drawRect(QRectF(29, 46, 6, 12));
        p.setBrush(gypsum);
        crown(p, 32, 14, 24, 34);
        break;
      case 1:  // a bridge: three crowns joined
        p.setBrush(tooth);
        p.drawRoundedRect(QRectF(10, 34, 44, 10), 4, 4);
        for (double cx : {17.0, 32.0, 47.0}) crown(p, cx, 18, 14, 22);
        break;
      case 2:  // a cast: the base with a row of teeth
        p.setBrush(gypsum);
        p.drawRoundedRect(QRectF(6, 36, 52, 20), 6, 6);
        p.setBrush(tooth);
        for (int i = 0; i < 5; ++i) crown(p, 12 + i * 10, 22, 9, 16);
        break;
      case 3:  // a bite: two arches meeting
        p.setBrush(tooth);
        arch(p, 31, /*upper=*/true);
        arch(p, 33, /*upper=*/false);
        p.setBrush(QColor(255, 128, 0));
        p.drawRect(QRectF(6, 30, 52, 4));
        break;
      case 4:  // an impression: a tray holding the teeth's imprint
        p.setBrush(tray);
        p.drawRoundedRect(QRectF(6, 24, 52, 22), 8, 8);
        p.drawRect(QRectF(28, 44, 8, 14));
        p.setBrush(QColor(150, 210, 170));
        p.drawRoundedRect(QRectF(10, 27, 44, 14), 6, 6);
        p.setBrush(QColor(90, 160, 120));
        for (int i = 0; i < 5; ++i) p.drawEllipse(QRectF(12 + i * 8.5, 30, 6, 7));
        break;
      default:  // a wax-up: a crown modelled in wax on a die
        p.setBrush(gypsum);
        p.drawRect(QRectF(24, 40, 16, 18));
        p.setBrush(wax);
        crown(p, 32, 12, 26, 30);
        break;
    }
    p.end();
    im.save(QString::fromStdString(dir + "/Pelvara/" + names[k]), "BMP");
  }
}

// The pontic registration's help picture, 160 x 120: the new pontic and
// the earlier one beside it, turned half round, with a pair of matching
// points marked on each (Images/Pelvara/PelvaraSkin_PonticRegistration.bmp).
static void ponticRegistrationHelp(const std::string& dir) {
  QImage im(160, 120, QImage::Format_RGB32);
  im.fill(QColor(255, 255, 255));
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  auto pontic = [&p](double cx, double cy, double turn) {
    p.save();
    p.translate(cx, cy);
    p.rotate(turn);
    QPainterPath tooth;
    tooth.moveTo(-22, 18);
    tooth.cubicTo(-30, -4, -20, -26, -8, -22);
    tooth.cubicTo(-2, -30, 4, -30, 9, -22);
    tooth.cubicTo(22, -26, 30, -4, 22, 18);
    tooth.cubicTo(10, 26, -10, 26, -22, 18);
    p.setPen(QPen(QColor(150, 120, 80), 1.5));
    p.setBrush(QColor(240, 225, 195));
    p.drawPath(tooth);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 90, 210));
    p.drawEllipse(QPointF(-12, -10), 3.5, 3.5);
    p.setBrush(QColor(210, 40, 40));
    p.drawEllipse(QPointF(12, 8), 3.5, 3.5);
    p.restore();
  };
  pontic(42, 60, 0);
  pontic(118, 60, 180);
  p.setPen(QPen(QColor(120, 120, 130), 1, Qt::DashLine));
  p.drawLine(QPointF(30, 50), QPointF(130, 70));
  p.drawLine(QPointF(54, 68), QPointF(106, 52));
  p.end();
  im.save(QString::fromStdString(dir + "/Pelvara/PelvaraSkin_PonticRegistration.bmp"), "BMP");
}

// The scanner's turntable: its axis and, over it, the plate.
static void turntable(QPainter& p, QRectF axis, QRectF plate) {
  p.setPen(QPen(QColor(90, 90, 100), 1.5));
  p.setBrush(QColor(170, 175, 185));
  p.drawRect(axis);
  p.drawEllipse(plate);
}

// The die registration's help pictures, 160 x 120: the cast with a point
// placed on each die to scan
// (Images/Pelvara/PelvaraSkin_TeethSelectDieToScan.bmp), and a die being
// put into the scanner's holder (Images/Pelvara/PelvaraSkin_TeethInsertDie.bmp).
static void dieRegistrationHelp(const std::string& dir) {
  const QColor gypsum(236, 226, 200), edge(110, 100, 80), marker(210, 40, 40);
  {
    QImage im(160, 120, QImage::Format_RGB32);
    im.fill(QColor(255, 255, 255));
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(gypsum);
    p.drawRoundedRect(QRectF(12, 68, 136, 36), 8, 8);
    for (int i = 0; i < 6; ++i) crown(p, 26 + i * 21.6, 40, 17, 30);
    p.setPen(Qt::NoPen);
    p.setBrush(marker);
    for (int i : {1, 4}) p.drawEllipse(QPointF(26 + i * 21.6, 50), 4, 4);
    p.end();
    im.save(QString::fromStdString(dir + "/Pelvara/PelvaraSkin_TeethSelectDieToScan.bmp"), "BMP");
  }
  QImage im(160, 120, QImage::Format_RGB32);
  im.fill(QColor(255, 255, 255));
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  // The holder: a turntable plate on its axis, with the die's socket.
  turntable(p, QRectF(74, 100, 12, 16), QRectF(30, 88, 100, 18));
  p.setBrush(QColor(120, 120, 130));
  p.drawEllipse(QRectF(72, 92, 16, 6));
  // The die above it, on its pin.
  p.setPen(QPen(edge, 1.5));
  p.setBrush(QColor(120, 120, 130));
  p.drawRect(QRectF(77, 52, 6, 16));
  p.setBrush(gypsum);
  crown(p, 80, 14, 30, 40);
  // Down into the socket.
  p.setPen(QPen(QColor(20, 90, 210), 4, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arrow(QPointF(118, 24), QPointF(118, 80), 10));
  p.end();
  im.save(QString::fromStdString(dir + "/Pelvara/PelvaraSkin_TeethInsertDie.bmp"), "BMP");
}

// The scanner test's picture, 160 x 100
// (Images/Pelvara/PelvaraSkin_ScannerAccuracy.bmp): the gauge block on the
// scanner's turntable, its two opposite faces marked and the distance
// between them that the test compares with the block's own.
static void scannerAccuracyHelp(const std::string& dir) {
  QImage im(160, 100, QImage::Format_RGB32);
  im.fill(QColor(255, 255, 255));
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  turntable(p, QRectF(74, 84, 12, 14), QRectF(28, 74, 104, 16));
  // The block in oblique view: front, top and right side.
  const QColor steel(200, 205, 212), edge(70, 75, 85), face(40, 140, 70);
  const QPointF a(52, 36), b(102, 36), c(102, 80), d(52, 80), off(14, -10);
  // A face seen obliquely: the edge from U to V and its copy set back.
  auto receding = [&off](QPointF u, QPointF v) { return QPolygonF({u, u + off, v + off, v}); };
  p.setPen(QPen(edge, 1.5));
  p.setBrush(steel.lighter(110));
  p.drawPolygon(receding(a, b));
  p.setBrush(steel.darker(115));
  p.drawPolygon(receding(b, c));
  // The two measured faces, left and right, in green.
  p.setBrush(face);
  p.drawRect(QRectF(a, c));
  p.setBrush(steel);
  p.drawRect(QRectF(a + QPointF(8, 0), c - QPointF(8, 0)));
  // The distance across, with its arrows.
  p.setPen(QPen(QColor(20, 90, 210), 2.5, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arrow(QPointF(77, 14), QPointF(53, 14), 7));
  p.drawPath(arrow(QPointF(77, 14), QPointF(101, 14), 7));
  p.setPen(QPen(QColor(20, 90, 210), 1, Qt::DashLine));
  p.drawLine(QPointF(52, 6), QPointF(52, 36));
  p.drawLine(QPointF(102, 6), QPointF(102, 36));
  p.end();
  im.save(QString::fromStdString(dir + "/Pelvara/PelvaraSkin_ScannerAccuracy.bmp"), "BMP");
}

// The hearing-shell edition's choice buttons after a check of a step
// (Images/Ostrava/LoftOpt_*.bmp and CollisionInfo_*.bmp), 32 x 32: a
// shell outline with the way on, each in a colour of its own.
static void ostravaInfoButtons(const std::string& dir) {
  enum Glyph { AdjustCut, Skip, MoveParts, Carve };
  const struct {
    const char* name;
    Glyph glyph;
  } glyphs[] = {{"LoftOpt_Adjust", AdjustCut},
                {"LoftOpt_Ignore", Skip},
                {"CollisionInfo_Transform", MoveParts},
                {"CollisionInfo_AutoCarve", Carve},
                {"CollisionInfo_Ignore", Skip}};
  for (const auto& g : glyphs) {
    QImage im(32, 32, QImage::Format_RGB32);
    im.fill(QColor(255, 255, 255));
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    // The shell's outline, small.
    p.setPen(QPen(QColor(150, 110, 70), 1.5));
    p.setBrush(QColor(238, 214, 180));
    p.drawEllipse(QRectF(3, 6, 18, 22));
    switch (g.glyph) {
      case AdjustCut: {
        // A blue cut line pulled down across the shell.
        p.setPen(QPen(QColor(30, 110, 220), 3, Qt::SolidLine, Qt::RoundCap));
        QPainterPath cut;
        cut.moveTo(2, 12);
        cut.cubicTo(10, 20, 18, 20, 29, 12);
        p.setBrush(Qt::NoBrush);
        p.drawPath(cut);
        p.drawLine(QPointF(26, 18), QPointF(26, 28));
        p.drawLine(QPointF(22, 24), QPointF(26, 28));
        p.drawLine(QPointF(30, 24), QPointF(26, 28));
        break;
      }
      case Skip:
        // A grey arrow passing the shell by.
        p.setPen(QPen(QColor(110, 110, 110), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 3), QPointF(29, 3));
        p.drawLine(QPointF(29, 3), QPointF(29, 26));
        p.drawLine(QPointF(25, 22), QPointF(29, 27));
        p.drawLine(QPointF(31, 22), QPointF(29, 27));
        break;
      case MoveParts:
        // A green part with the arrows of a move.
        p.setPen(QPen(QColor(20, 110, 40), 1));
        p.setBrush(QColor(40, 160, 70));
        p.drawRect(QRectF(9, 13, 8, 8));
        p.setPen(QPen(QColor(40, 160, 70), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 17), QPointF(29, 17));
        p.drawLine(QPointF(25, 13), QPointF(29, 17));
        p.drawLine(QPointF(25, 21), QPointF(29, 17));
        p.drawLine(QPointF(13, 13), QPointF(13, 2));
        p.drawLine(QPointF(9, 6), QPointF(13, 2));
        p.drawLine(QPointF(17, 6), QPointF(13, 2));
        break;
      case Carve:
        // An orange blade cutting into the shell wall.
        p.setPen(QPen(QColor(150, 80, 10), 1));
        p.setBrush(QColor(230, 130, 20));
        p.drawPolygon(QPolygonF() << QPointF(14, 16) << QPointF(30, 4) << QPointF(31, 9) << QPointF(17, 19));
        p.setPen(QPen(QColor(90, 60, 40), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(25, 22), QPointF(30, 28));
        break;
    }
    p.end();
    im.save(QString::fromStdString(dir + "/Ostrava/" + g.name + ".bmp"), "BMP");
  }
}

// The hearing-shell edition's warning pictures, 200 x 130
// (Images/Ostrava/*.bmp): a shell in section with the part at fault, and a
// red warning sign in the corner.
static QPainterPath shellOutline() {
  QPainterPath shell;
  shell.moveTo(40, 112);
  shell.cubicTo(26, 80, 34, 40, 62, 26);
  shell.cubicTo(84, 14, 104, 20, 116, 34);
  shell.cubicTo(130, 50, 150, 52, 160, 72);
  shell.cubicTo(168, 90, 156, 110, 140, 112);
  shell.closeSubpath();
  return shell;
}
static void warningSign(QPainter& p, QPointF at) {
  QPolygonF sign;
  sign << QPointF(at.x(), at.y() - 15) << QPointF(at.x() + 16, at.y() + 13) << QPointF(at.x() - 16, at.y() + 13);
  p.setPen(QPen(QColor(150, 20, 20), 1.5));
  p.setBrush(QColor(225, 45, 35));
  p.drawPolygon(sign);
  p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(at.x(), at.y() - 6), QPointF(at.x(), at.y() + 3));
  p.drawPoint(QPointF(at.x(), at.y() + 8));
}
static void ostravaWarnings(const std::string& dir) {
  enum Part {
    Vent,
    ShortVent,
    Electronics,
    ElectronicsOnly,
    SplineOnly,
    SplineNone,
    SplineStale,
    PlaneCut,
    SaveMissing
  };
  const struct {
    const char* name;
    Part part;
  } pictures[] = {{"ModellingCavityWarningVent", Vent},
                  {"ModellingCICVentWarning", ShortVent},
                  {"ModellingCavityWarningElectronics", Electronics},
                  {"ModellingCavityWarningElectronicsSpline1", ElectronicsOnly},
                  {"ModellingCavityWarningElectronicsSpline2", SplineOnly},
                  {"ModellingSplineCutErrorWarning", SplineNone},
                  {"ModellingSplineCutErrorWarning2", SplineStale},
                  {"ModellingMissingPlaneCutWarning", PlaneCut},
                  {"SaveMissingWarning", SaveMissing}};
  const QColor shellFill(238, 214, 180), shellEdge(150, 110, 70), fault(225, 45, 35), chip(60, 110, 170);
  for (const auto& pic : pictures) {
    QImage im(200, 130, QImage::Format_RGB32);
    im.fill(QColor(255, 255, 255));
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    if (pic.part == SaveMissing) {
      // A file with its list, one line missing.
      p.setPen(QPen(QColor(90, 90, 100), 1.5));
      p.setBrush(QColor(245, 245, 250));
      p.drawRect(QRectF(50, 14, 90, 104));
      for (int i = 0; i < 5; ++i) {
        const double y = 34 + i * 17;
        p.setPen(QPen(i == 2 ? fault : QColor(120, 130, 150), 4, i == 2 ? Qt::DotLine : Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(64, y), QPointF(126 - (i % 2) * 14, y));
      }
      warningSign(p, QPointF(170, 100));
      p.end();
      im.convertToFormat(QImage::Format_Indexed8)
          .save(QString::fromStdString(dir + "/Ostrava/" + pic.name + ".bmp"), "BMP");
      continue;
    }
    p.setPen(QPen(shellEdge, 2));
    p.setBrush(shellFill);
    p.drawPath(shellOutline());
    // The faceplate: the cut across the shell's wide end.
    p.setPen(QPen(QColor(110, 110, 120), 3));
    p.drawLine(QPointF(36, 112), QPointF(146, 112));
    const bool electronics = pic.part == Electronics || pic.part == ElectronicsOnly;
    if (electronics || pic.part == SplineOnly || pic.part == SplineNone || pic.part == SplineStale) {
      p.setPen(QPen(electronics ? fault : QColor(40, 40, 50), 1.5));
      p.setBrush(electronics ? QColor(250, 200, 190) : chip);
      p.drawRoundedRect(QRectF(pic.part == Electronics || pic.part == ElectronicsOnly ? 50 : 62, 68, 44, 30), 4, 4);
    }
    if (pic.part == Vent) {
      // The vent runs out through the wall.
      p.setPen(QPen(fault, 5, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath vent;
      vent.moveTo(70, 110);
      vent.cubicTo(60, 70, 90, 40, 124, 22);
      p.drawPath(vent);
    }
    if (pic.part == ShortVent) {
      // A half vent that stops short of the canal: too little of it to cut.
      p.setPen(QPen(fault, 5, Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      QPainterPath stub;
      stub.moveTo(70, 110);
      stub.cubicTo(66, 98, 68, 90, 74, 82);
      p.drawPath(stub);
      p.setPen(QPen(QColor(40, 40, 50), 1.5, Qt::DashLine));
      QPainterPath rest;
      rest.moveTo(74, 82);
      rest.cubicTo(84, 60, 100, 40, 124, 22);
      p.drawPath(rest);
    }
    if (pic.part == SplineOnly || pic.part == SplineNone || pic.part == SplineStale) {
      QPainterPath spline;
      spline.moveTo(96, 20);
      spline.cubicTo(120, 50, 150, 40, 172, 80);
      const QColor line = pic.part == SplineStale ? QColor(170, 170, 180) : fault;
      p.setPen(QPen(line, 3, pic.part == SplineNone ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap));
      p.setBrush(Qt::NoBrush);
      p.drawPath(spline);
      p.setPen(Qt::NoPen);
      p.setBrush(line);
      for (QPointF c : {QPointF(96, 20), QPointF(136, 48), QPointF(172, 80)}) p.drawEllipse(c, 4, 4);
    }
    if (pic.part == PlaneCut) {
      // Three places for the plane's control points, none placed yet.
      p.setPen(QPen(fault, 2, Qt::DashLine));
      p.setBrush(Qt::NoBrush);
      p.drawLine(QPointF(20, 96), QPointF(182, 84));
      for (QPointF c : {QPointF(44, 94), QPointF(100, 90), QPointF(156, 86)}) p.drawEllipse(c, 6, 6);
    }
    warningSign(p, QPointF(178, 24));
    p.end();
    im.convertToFormat(QImage::Format_Indexed8)
        .save(QString::fromStdString(dir + "/Ostrava/" + pic.name + ".bmp"), "BMP");
  }
}

// The check marks of the hearing-shell edition's check trees, 16 x 16
// (Images/Ostrava/Unchecked16x16.bmp, Checked16x16.bmp and
// CheckedGray16x16.bmp): an empty box, a box with a tick, and the tick in
// grey for a group only partly checked.
static void ostravaCheckMarks(const std::string& dir) {
  const struct {
    const char* name;
    bool tick;
    QColor ink;
  } marks[] = {{"Unchecked16x16", false, QColor(40, 48, 64)},
               {"Checked16x16", true, QColor(30, 110, 40)},
               {"CheckedGray16x16", true, QColor(150, 155, 165)}};
  for (const auto& mark : marks) {
    QImage im(16, 16, QImage::Format_RGB32);
    im.fill(Qt::white);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 100, 120), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2.5, 2.5, 11, 11));
    if (mark.tick) {
      p.setPen(QPen(mark.ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      QPainterPath tick;
      tick.moveTo(5, 8);
      tick.lineTo(7.2, 10.6);
      tick.lineTo(11.2, 5.2);
      p.setBrush(Qt::NoBrush);
      p.drawPath(tick);
    }
    p.end();
    im.save(QString::fromStdString(dir + "/Ostrava/" + mark.name + ".bmp"), "BMP");
  }
}

// The initial vent's picture in the placement palette
// (Images/Ostrava/InitialVent24x24.bmp): a bent vent tube with its open end.
static void ostravaInitialVentIcon(const std::string& dir) {
  QImage im(24, 24, QImage::Format_RGB32);
  im.fill(Qt::white);
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath tube;
  tube.moveTo(4, 20);
  tube.cubicTo(6, 10, 12, 6, 20, 5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(40, 48, 64), 6, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(tube);
  p.setPen(QPen(QColor(110, 170, 220), 3.6, Qt::SolidLine, Qt::RoundCap));
  p.drawPath(tube);
  p.setPen(QPen(QColor(40, 48, 64), 1.2));
  p.setBrush(Qt::white);
  p.drawEllipse(QPointF(20, 5), 2.6, 2.6);
  p.end();
  im.save(QString::fromStdString(dir + "/Ostrava/InitialVent24x24.bmp"), "BMP");
}

// The insertion kinds' own icons, 22 x 22, one per kind that the plain
// workbench's toolbars insert (Icons/<kind>.png): the tree shows the same
// picture for the kind's items. Each is drawn in its family's colour.
static const QColor kIconInk(40, 48, 64);
static const QColor kIconGrey(150, 155, 165);
static void iconPen(QPainter& p, QColor c, double width = 1.3) {
  p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}
// A small triangulated patch in a box: the model the operations work on.
static void meshPatch(QPainter& p, QRectF r, QColor fill, int cells) {
  p.setPen(QPen(fill.darker(160), 0.9));
  p.setBrush(fill);
  p.drawRect(r);
  const double w = r.width() / cells, h = r.height() / cells;
  for (int i = 1; i < cells; ++i) {
    p.drawLine(QPointF(r.left() + i * w, r.top()), QPointF(r.left() + i * w, r.bottom()));
    p.drawLine(QPointF(r.left(), r.top() + i * h), QPointF(r.right(), r.top() + i * h));
  }
  for (int i = 0; i < cells; ++i)
    for (int j = 0; j < cells; ++j)
      p.drawLine(QPointF(r.left() + i * w, r.top() + (j + 1) * h), QPointF(r.left() + (i + 1) * w, r.top() + j * h));
}
static void iconArrow(QPainter& p, QPointF from, QPointF to, QColor c, double width = 1.6) {
  iconPen(p, c, width);
  p.setBrush(Qt::NoBrush);
  p.drawPath(arrow(from, to, 4));
}
static void dots(QPainter& p, const std::vector<QPointF>& points, QColor c, double radius = 1.4) {
  p.setPen(Qt::NoPen);
  p.setBrush(c);
  for (const QPointF& q : points) p.drawEllipse(q, radius, radius);
}
static void kindIcons(const std::string& dir) {
  struct Kind {
    const char* name;
    void (*draw)(QPainter&);
  };
  // The table's drawings capture nothing: the family colours are named here.
#define C_OP QColor(210, 90, 40)
#define C_LIGHT QColor(250, 200, 170)
#define C_PART QColor(40, 120, 200)
#define C_SOURCE QColor(40, 160, 70)
#define C_RED QColor(200, 40, 40)
  static const Kind kinds[] = {
      {"afOCleanup",
       [](QPainter& p) {
         meshPatch(p, QRectF(2, 8, 12, 12), C_LIGHT, 2);
         iconPen(p, C_OP, 1.6);
         for (int k = 0; k < 4; ++k) {
           const double a = M_PI * k / 4;
           p.drawLine(QPointF(16 + 4 * std::cos(a), 6 + 4 * std::sin(a)),
                      QPointF(16 - 4 * std::cos(a), 6 - 4 * std::sin(a)));
         }
       }},
      {"afOCloseHoles",
       [](QPainter& p) {
         meshPatch(p, QRectF(2, 2, 18, 18), C_LIGHT, 3);
         p.setBrush(C_OP);
         iconPen(p, kIconInk, 1.2);
         p.drawEllipse(QPointF(11, 11), 5, 5);
       }},
      {"afORefine",
       [](QPainter& p) {
         QPolygonF t;
         t << QPointF(11, 2) << QPointF(20, 19) << QPointF(2, 19);
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1.2);
         p.drawPolygon(t);
         QPolygonF m;
         m << QPointF(6.5, 10.5) << QPointF(15.5, 10.5) << QPointF(11, 19);
         p.setBrush(Qt::NoBrush);
         p.drawPolygon(m);
       }},
      {"afODecimate",
       [](QPainter& p) {
         meshPatch(p, QRectF(1, 3, 8, 8), C_LIGHT, 3);
         iconArrow(p, QPointF(6, 14), QPointF(12, 18), kIconInk);
         QPolygonF t;
         t << QPointF(13, 4) << QPointF(21, 4) << QPointF(21, 12);
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawPolygon(t);
       }},
      {"afOReduce",
       [](QPainter& p) {
         std::vector<QPointF> many;
         for (int i = 0; i < 3; ++i)
           for (int j = 0; j < 3; ++j) many.emplace_back(2.5 + 3 * i, 4 + 3 * j);
         dots(p, many, C_OP, 1.1);
         iconArrow(p, QPointF(11, 7), QPointF(15, 7), kIconInk, 1.3);
         dots(p, {QPointF(18, 4), QPointF(18, 10), QPointF(15, 16), QPointF(20, 17)}, C_OP, 1.5);
       }},
      {"afOSelection",
       [](QPainter& p) {
         p.setPen(QPen(C_OP, 1.4, Qt::DashLine));
         p.setBrush(QColor(250, 200, 170, 120));
         p.drawRect(QRectF(2, 2, 13, 11));
         QPolygonF cursor;
         cursor << QPointF(11, 9) << QPointF(19, 15) << QPointF(15.5, 15.5) << QPointF(17.5, 20) << QPointF(15.5, 21)
                << QPointF(13.5, 16.5) << QPointF(11, 19);
         p.setBrush(Qt::white);
         iconPen(p, kIconInk, 1);
         p.drawPolygon(cursor);
       }},
      {"afODelete",
       [](QPainter& p) {
         meshPatch(p, QRectF(2, 5, 13, 13), C_LIGHT, 2);
         iconPen(p, C_RED, 2.6);
         p.drawLine(QPointF(10, 3), QPointF(20, 13));
         p.drawLine(QPointF(20, 3), QPointF(10, 13));
       }},
      {"afOPlaneCut",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawEllipse(QRectF(3, 6, 16, 13));
         p.setBrush(QColor(120, 160, 220, 170));
         iconPen(p, QColor(40, 80, 160), 1);
         QPolygonF plane;
         plane << QPointF(1, 9) << QPointF(15, 3) << QPointF(21, 8) << QPointF(7, 14);
         p.drawPolygon(plane);
       }},
      {"afOShell",
       [](QPainter& p) {
         QPainterPath cup;
         cup.moveTo(2, 4);
         cup.cubicTo(2, 24, 20, 24, 20, 4);
         cup.lineTo(16, 4);
         cup.cubicTo(16, 17, 6, 17, 6, 4);
         cup.closeSubpath();
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawPath(cup);
       }},
      {"afOOffsetFa",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         iconPen(p, C_OP, 2);
         p.drawArc(QRectF(2, 10, 18, 18), 30 * 16, 120 * 16);
         iconPen(p, kIconInk, 1.2);
         p.drawArc(QRectF(2, 4, 18, 18), 30 * 16, 120 * 16);
         iconArrow(p, QPointF(11, 10), QPointF(11, 3), kIconInk, 1.3);
       }},
      {"afOOffsetVe",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         iconPen(p, C_OP, 2);
         p.drawArc(QRectF(2, 10, 18, 18), 30 * 16, 120 * 16);
         dots(p, {QPointF(4.5, 8.5), QPointF(11, 4), QPointF(17.5, 8.5)}, kIconInk, 1.6);
         iconPen(p, kIconInk, 1);
         p.drawLine(QPointF(5.5, 12.5), QPointF(4.5, 8.5));
         p.drawLine(QPointF(11, 10), QPointF(11, 4));
         p.drawLine(QPointF(16.5, 12.5), QPointF(17.5, 8.5));
       }},
      {"afOSmooth",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         iconPen(p, kIconGrey, 1.2);
         QPolygonF zig;
         for (int i = 0; i <= 8; ++i) zig << QPointF(2 + 2.25 * i, i % 2 ? 4 : 9);
         p.drawPolyline(zig);
         iconPen(p, C_OP, 2);
         QPainterPath wave;
         wave.moveTo(2, 16);
         wave.cubicTo(7, 11, 14, 21, 20, 15);
         p.drawPath(wave);
       }},
      {"afOCavity",
       [](QPainter& p) {
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawRoundedRect(QRectF(2, 3, 18, 16), 3, 3);
         p.setBrush(Qt::white);
         p.drawEllipse(QRectF(6, 7, 10, 8));
       }},
      {"afOFillet",
       [](QPainter& p) {
         QPainterPath l;
         l.moveTo(3, 3);
         l.lineTo(9, 3);
         l.lineTo(9, 8);
         l.quadTo(9, 13, 14, 13);
         l.lineTo(19, 13);
         l.lineTo(19, 19);
         l.lineTo(3, 19);
         l.closeSubpath();
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawPath(l);
       }},
      {"afOEdgeFillet",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, kIconInk, 1);
         QPainterPath box;
         box.moveTo(3, 8);
         box.lineTo(10, 8);
         box.quadTo(14, 8, 14, 12);
         box.lineTo(14, 19);
         box.lineTo(3, 19);
         box.closeSubpath();
         p.drawPath(box);
         QPainterPath top;
         top.moveTo(3, 8);
         top.lineTo(8, 3);
         top.lineTo(15, 3);
         top.quadTo(19, 3, 19, 7);
         top.lineTo(19, 14);
         top.lineTo(14, 19);
         top.lineTo(14, 12);
         top.quadTo(14, 8, 10, 8);
         top.closeSubpath();
         p.setBrush(C_OP);
         p.drawPath(top);
       }},
      {"afOAppend",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawRect(QRectF(2, 8, 8, 8));
         p.setBrush(C_OP);
         p.drawEllipse(QRectF(12, 8, 8, 8));
         iconPen(p, kIconInk, 1.6);
         p.drawLine(QPointF(11, 2), QPointF(11, 7));
         p.drawLine(QPointF(8.5, 4.5), QPointF(13.5, 4.5));
       }},
      {"afOAddMaterial",
       [](QPainter& p) {
         QPainterPath body;
         body.moveTo(2, 20);
         body.lineTo(2, 13);
         body.cubicTo(6, 13, 7, 6, 11, 6);
         body.cubicTo(15, 6, 16, 13, 20, 13);
         body.lineTo(20, 20);
         body.closeSubpath();
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawPath(body);
         iconPen(p, kIconInk, 1.6);
         p.drawLine(QPointF(17, 1.5), QPointF(17, 7.5));
         p.drawLine(QPointF(14, 4.5), QPointF(20, 4.5));
       }},
      {"afOTransform",
       [](QPainter& p) {
         iconArrow(p, QPointF(11, 11), QPointF(20, 11), C_OP);
         iconArrow(p, QPointF(11, 11), QPointF(11, 2), C_OP);
         iconArrow(p, QPointF(11, 11), QPointF(4, 18), C_OP);
         p.setBrush(Qt::NoBrush);
         iconPen(p, kIconInk, 1.2);
         p.drawArc(QRectF(4, 4, 14, 14), 200 * 16, 110 * 16);
       }},
      {"afOScale",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         iconPen(p, C_OP, 1.3);
         p.drawRect(QRectF(2, 8, 12, 12));
         p.setBrush(C_OP);
         p.drawRect(QRectF(2, 14, 6, 6));
         iconArrow(p, QPointF(10, 12), QPointF(19, 3), kIconInk, 1.4);
       }},
      {"afOSplineClose",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP, 1.6);
         QPainterPath loop;
         loop.moveTo(4, 11);
         loop.cubicTo(4, 2, 18, 2, 18, 9);
         loop.cubicTo(18, 19, 8, 21, 4, 11);
         p.drawPath(loop);
         dots(p, {QPointF(4, 11), QPointF(11, 4.5), QPointF(18, 9), QPointF(11, 17.5)}, kIconInk, 1.5);
       }},
      {"afOSplineCutB",
       [](QPainter& p) {
         // A tube meeting a wide top, the band around the seam cut away
         // between two rings.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawRect(QRectF(7, 12, 8, 9));
         p.drawRect(QRectF(2, 2, 18, 5));
         iconPen(p, C_OP, 1.6);
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(6, 6.5, 10, 3));
         p.drawEllipse(QRectF(6, 11, 10, 3));
         iconPen(p, C_RED, 1.2);
         p.drawLine(QPointF(3, 10), QPointF(19, 10));
       }},
      {"afOLoft",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPolygonF side;
         side << QPointF(3, 5) << QPointF(19, 5) << QPointF(16, 18) << QPointF(6, 18);
         p.drawPolygon(side);
         p.setBrush(C_OP);
         p.drawEllipse(QRectF(3, 3, 16, 5));
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(6, 16, 10, 4));
       }},
      {"afORemoveCracks",
       [](QPainter& p) {
         meshPatch(p, QRectF(2, 2, 18, 18), C_LIGHT, 2);
         iconPen(p, kIconInk, 1.8);
         QPolygonF crack;
         crack << QPointF(5, 3) << QPointF(9, 8) << QPointF(7, 12) << QPointF(12, 15) << QPointF(10, 19);
         p.drawPolyline(crack);
         iconPen(p, C_RED, 2);
         p.drawLine(QPointF(14, 4), QPointF(19, 9));
         p.drawLine(QPointF(19, 4), QPointF(14, 9));
       }},
      {"afORemSelfInt",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1.2);
         QPolygonF a, b;
         a << QPointF(2, 4) << QPointF(16, 4) << QPointF(9, 18);
         b << QPointF(6, 18) << QPointF(20, 18) << QPointF(13, 4);
         p.drawPolygon(a);
         p.setBrush(QColor(250, 200, 170, 150));
         p.drawPolygon(b);
         p.setBrush(Qt::NoBrush);
         iconPen(p, C_RED, 1.6);
         p.drawEllipse(QPointF(11, 11), 3, 3);
       }},
      {"afOMeshOpt",
       [](QPainter& p) {
         meshPatch(p, QRectF(2, 2, 14, 14), C_LIGHT, 2);
         iconPen(p, QColor(40, 150, 60), 2.4);
         p.drawLine(QPointF(10, 15), QPointF(14, 19));
         p.drawLine(QPointF(14, 19), QPointF(20, 9));
       }},
      {"afOExtendHoles",
       [](QPainter& p) {
         p.setBrush(Qt::white);
         iconPen(p, C_OP, 1.6);
         p.drawEllipse(QPointF(11, 11), 4, 4);
         for (int k = 0; k < 4; ++k) {
           const double a = M_PI / 4 + M_PI * k / 2;
           iconArrow(p, QPointF(11 + 5 * std::cos(a), 11 + 5 * std::sin(a)),
                     QPointF(11 + 9.5 * std::cos(a), 11 + 9.5 * std::sin(a)), kIconInk, 1.3);
         }
       }},
      {"afONoiseReduct",
       [](QPainter& p) {
         dots(p,
              {QPointF(3, 6), QPointF(6, 15), QPointF(9, 5), QPointF(12, 17), QPointF(15, 7), QPointF(18, 14),
               QPointF(20, 4)},
              QColor(150, 155, 165), 1.2);
         iconPen(p, C_OP, 2);
         p.drawLine(QPointF(2, 11), QPointF(20, 10));
       }},
      {"afOTriangulate",
       [](QPainter& p) {
         const QPointF a(3, 17), b(10, 4), c(18, 8), d(16, 19);
         iconPen(p, C_OP, 1.3);
         p.setBrush(C_LIGHT);
         QPolygonF t1, t2;
         t1 << a << b << d;
         t2 << b << c << d;
         p.drawPolygon(t1);
         p.drawPolygon(t2);
         dots(p, {a, b, c, d}, kIconInk, 1.6);
       }},
      {"afOPrepareCADModel",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, kIconInk, 1);
         p.drawRect(QRectF(3, 7, 11, 11));
         QPolygonF top, side;
         top << QPointF(3, 7) << QPointF(8, 2) << QPointF(19, 2) << QPointF(14, 7);
         side << QPointF(14, 7) << QPointF(19, 2) << QPointF(19, 13) << QPointF(14, 18);
         p.setBrush(C_OP);
         p.drawPolygon(top);
         p.setBrush(C_OP.darker(130));
         p.drawPolygon(side);
       }},
      {"afOBestMatch",
       [](QPainter& p) {
         p.setBrush(Qt::NoBrush);
         iconPen(p, kIconGrey, 1.6);
         p.drawEllipse(QRectF(2, 2, 12, 12));
         iconPen(p, C_OP, 1.6);
         p.drawEllipse(QRectF(8, 8, 12, 12));
         iconArrow(p, QPointF(16, 6), QPointF(11, 9), kIconInk, 1.2);
       }},
      {"afOSimpleOperation",
       [](QPainter& p) {
         QPolygonF play;
         play << QPointF(6, 3) << QPointF(19, 11) << QPointF(6, 19);
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawPolygon(play);
       }},
      {"afOPointCloudQuality",
       [](QPainter& p) {
         dots(p, {QPointF(4, 5), QPointF(9, 3), QPointF(6, 10)}, QColor(60, 170, 80), 1.8);
         dots(p, {QPointF(13, 7), QPointF(16, 12), QPointF(11, 14)}, QColor(230, 190, 40), 1.8);
         dots(p, {QPointF(17, 18), QPointF(6, 18)}, C_RED, 1.8);
       }},
      {"afOSaveModel",
       [](QPainter& p) {
         p.setBrush(C_OP);
         iconPen(p, C_OP.darker(150), 1);
         p.drawRoundedRect(QRectF(2.5, 2.5, 17, 17), 1.5, 1.5);
         p.setBrush(Qt::white);
         p.drawRect(QRectF(6, 2.5, 10, 6));
         p.setBrush(QColor(220, 225, 235));
         p.drawRect(QRectF(5.5, 12, 11, 7.5));
       }},
      {"afOStop",
       [](QPainter& p) {
         QPolygonF octagon;
         for (int k = 0; k < 8; ++k) {
           const double a = M_PI / 8 + M_PI * k / 4;
           octagon << QPointF(11 + 9.5 * std::cos(a), 11 + 9.5 * std::sin(a));
         }
         p.setBrush(C_RED);
         iconPen(p, C_RED.darker(150), 1);
         p.drawPolygon(octagon);
         p.setBrush(Qt::white);
         p.setPen(Qt::NoPen);
         p.drawRect(QRectF(5, 9.5, 12, 3));
       }},
      {"afOPlaneSketch",
       [](QPainter& p) {
         QPolygonF plane;
         plane << QPointF(1, 16) << QPointF(7, 8) << QPointF(21, 8) << QPointF(15, 16);
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawPolygon(plane);
         iconPen(p, kIconInk, 1.4);
         p.setBrush(Qt::NoBrush);
         QPainterPath line;
         line.moveTo(6, 13);
         line.cubicTo(9, 9, 12, 15, 16, 11);
         p.drawPath(line);
         iconPen(p, C_OP, 2.4);
         p.drawLine(QPointF(16, 11), QPointF(20, 3));
       }},
      {"afOPaintSketch",
       [](QPainter& p) {
         iconPen(p, C_OP, 4);
         p.setBrush(Qt::NoBrush);
         QPainterPath stroke;
         stroke.moveTo(3, 17);
         stroke.cubicTo(7, 7, 12, 19, 17, 8);
         p.drawPath(stroke);
         iconPen(p, kIconInk, 2);
         p.drawLine(QPointF(17, 8), QPointF(20, 2));
       }},
      {"afOPlaneExtraction",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawEllipse(QRectF(3, 10, 16, 10));
         QPolygonF plane;
         plane << QPointF(2, 8) << QPointF(7, 3) << QPointF(20, 3) << QPointF(15, 8);
         p.setBrush(C_OP);
         p.drawPolygon(plane);
         iconArrow(p, QPointF(11, 15), QPointF(11, 6), kIconInk, 1.3);
       }},
      {"afOSplineMeasure",
       [](QPainter& p) {
         iconPen(p, C_OP, 3);
         p.setBrush(Qt::NoBrush);
         QPainterPath curve;
         curve.moveTo(3, 16);
         curve.cubicTo(7, 4, 14, 20, 19, 6);
         p.drawPath(curve);
         iconPen(p, kIconInk, 1);
         p.drawLine(QPointF(3, 20), QPointF(19, 20));
         p.drawLine(QPointF(3, 18), QPointF(3, 22));
         p.drawLine(QPointF(19, 18), QPointF(19, 22));
       }},
      {"afOCompare",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawRect(QRectF(2, 6, 8, 12));
         p.setBrush(C_OP);
         p.drawRect(QRectF(12, 6, 8, 12));
         iconPen(p, kIconInk, 2);
         p.drawLine(QPointF(8, 3), QPointF(14, 3));
         p.drawLine(QPointF(8, 21), QPointF(14, 21));
       }},
      {"afODiffMap",
       [](QPainter& p) {
         // A ball in the bands of a distance scale.
         QPainterPath ball;
         ball.addEllipse(QRectF(3, 3, 16, 16));
         p.save();
         p.setClipPath(ball);
         const QColor bands[] = {QColor(40, 80, 220), QColor(60, 200, 220), QColor(80, 200, 80), QColor(240, 200, 40),
                                 QColor(220, 50, 40)};
         for (int i = 0; i < 5; ++i) p.fillRect(QRectF(3, 3 + i * 3.2, 16, 3.3), bands[i]);
         p.restore();
         iconPen(p, kIconInk, 1);
         p.setBrush(Qt::NoBrush);
         p.drawPath(ball);
       }},
      {"afOGenerateReport",
       [](QPainter& p) {
         // A page with lines of text and a picture.
         p.setBrush(Qt::white);
         iconPen(p, kIconInk, 1);
         p.drawRect(QRectF(4, 2, 14, 18));
         p.setBrush(C_OP);
         p.drawRect(QRectF(7, 11, 8, 6));
         iconPen(p, kIconInk, 1);
         for (int i = 0; i < 3; ++i) p.drawLine(QPointF(7, 5 + 2 * i), QPointF(15, 5 + 2 * i));
       }},
      {"afOCalibrateLow",
       [](QPainter& p) {
         iconPen(p, C_OP.darker(140), 1);
         p.setBrush(C_LIGHT);
         p.drawRect(QRectF(2, 14, 18, 6));
         p.setBrush(C_OP);
         for (int i = 0; i < 3; ++i) p.drawEllipse(QRectF(3 + 6 * i, 8, 4, 4));
         iconArrow(p, QPointF(11, 2), QPointF(11, 13), kIconInk, 1.3);
       }},
      {"afOCalibrateLight",
       [](QPainter& p) {
         // A mirror sphere on its post catching a lamp's light: the
         // lamp's rays and its bright reflection on the sphere.
         iconPen(p, C_OP.darker(140), 1);
         p.setBrush(C_LIGHT);
         p.drawRect(QRectF(8, 18, 6, 3));
         QRadialGradient shade(QPointF(10, 10), 8, QPointF(12.5, 8));
         shade.setColorAt(0, Qt::white);
         shade.setColorAt(0.25, C_LIGHT);
         shade.setColorAt(1, C_OP.darker(120));
         p.setBrush(shade);
         p.drawEllipse(QPointF(11, 12), 6.5, 6.5);
         p.setBrush(QColor(255, 220, 60));
         iconPen(p, kIconInk, 0.8);
         p.drawEllipse(QPointF(19, 4), 2.2, 2.2);
         iconPen(p, QColor(215, 140, 0), 1.2);
         p.drawLine(QPointF(16.5, 6.5), QPointF(14.5, 8.5));
         p.drawLine(QPointF(19, 7.2), QPointF(19, 9.5));
         p.drawLine(QPointF(15.8, 4), QPointF(13.5, 4));
       }},
      {"afOMotionPlanning",
       [](QPainter& p) {
         // A turntable with the scanner's path over it.
         iconPen(p, C_OP.darker(140), 1);
         p.setBrush(C_LIGHT);
         p.drawEllipse(QRectF(2, 15, 18, 6));
         p.setBrush(C_OP);
         p.drawRect(QRectF(8, 10, 6, 7));
         iconPen(p, kIconInk, 1.3);
         p.setBrush(Qt::NoBrush);
         p.drawArc(QRectF(2, 2, 18, 14), 20 * 16, 140 * 16);
         iconArrow(p, QPointF(4, 6), QPointF(3, 10), kIconInk, 1.3);
       }},
      {"afOPrinterSupports",
       [](QPainter& p) {
         // A part on strands above the platform.
         iconPen(p, C_OP.darker(140), 1);
         p.setBrush(C_OP);
         p.drawRect(QRectF(3, 3, 16, 6));
         iconPen(p, kIconInk, 1.2);
         for (int i = 0; i < 4; ++i) p.drawLine(QPointF(5 + 4 * i, 9), QPointF(5 + 4 * i, 18));
         iconPen(p, C_OP.darker(140), 1);
         p.setBrush(C_LIGHT);
         p.drawRect(QRectF(2, 18, 18, 3));
       }},
      {"afOSplineExtract",
       [](QPainter& p) {
         // A last's side with the curve found along its bottom.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPainterPath last;
         last.moveTo(2, 14);
         last.cubicTo(4, 5, 12, 6, 20, 11);
         last.lineTo(20, 15);
         last.cubicTo(12, 18, 6, 18, 2, 14);
         p.drawPath(last);
         iconPen(p, C_OP, 2.4);
         p.setBrush(Qt::NoBrush);
         QPainterPath curve;
         curve.moveTo(3, 15);
         curve.cubicTo(7, 18, 13, 18, 19, 14);
         p.drawPath(curve);
       }},
      {"afOSplineSelect",
       [](QPainter& p) {
         // Curves of a last with a selection rectangle dragged over them.
         iconPen(p, C_OP.darker(140), 1.4);
         p.setBrush(Qt::NoBrush);
         QPainterPath a;
         a.moveTo(2, 15);
         a.cubicTo(6, 6, 13, 6, 20, 10);
         p.drawPath(a);
         QPainterPath b;
         b.moveTo(2, 19);
         b.cubicTo(8, 14, 14, 15, 20, 17);
         p.drawPath(b);
         QPen dashed(kIconInk, 1.1, Qt::DashLine);
         p.setPen(dashed);
         p.drawRect(QRectF(7, 4, 9, 15));
       }},
      {"afONurbsExtraction",
       [](QPainter& p) {
         // A last's side split into surface patches along its knot lines.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPainterPath last;
         last.moveTo(2, 14);
         last.cubicTo(4, 5, 12, 6, 20, 11);
         last.lineTo(20, 15);
         last.cubicTo(12, 18, 6, 18, 2, 14);
         p.drawPath(last);
         iconPen(p, C_OP, 1.4);
         p.setBrush(Qt::NoBrush);
         for (double x : {7.0, 12.0, 16.0}) p.drawLine(QPointF(x, 6.5 + 0.15 * (x - 7) * (x - 7) / 4), QPointF(x, 17));
         QPainterPath middle;
         middle.moveTo(3, 12.5);
         middle.cubicTo(7, 10, 13, 10.5, 20, 13);
         p.drawPath(middle);
       }},
      {"afOLastTopCut",
       [](QPainter& p) {
         // The leg of the last taken off above two planes meeting at a hinge.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawRect(QRectF(4, 9, 12, 11));
         p.setBrush(C_OP);
         QPolygonF top;
         top << QPointF(4, 9) << QPointF(4, 2) << QPointF(16, 2) << QPointF(16, 9) << QPointF(10, 6);
         p.drawPolygon(top);
         iconPen(p, kIconInk, 1.4);
         p.drawLine(QPointF(2, 10), QPointF(10, 6));
         p.drawLine(QPointF(10, 6), QPointF(18, 10));
       }},
      {"afOLastPlaneCut",
       [](QPainter& p) {
         // Three parallel section planes across a last.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawEllipse(QRectF(2, 8, 18, 9));
         iconPen(p, C_OP, 2);
         for (int i = 0; i < 3; ++i) p.drawLine(QPointF(6 + 5 * i, 4), QPointF(6 + 5 * i, 21));
       }},
      {"afOLastSplineCut",
       [](QPainter& p) {
         // A closed loop of curves cutting a last in two.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawRect(QRectF(2, 6, 18, 12));
         iconPen(p, kIconInk, 1.6);
         p.setBrush(C_OP);
         p.drawEllipse(QRectF(7, 4, 8, 16));
         iconPen(p, C_LIGHT, 1);
         p.drawLine(QPointF(11, 4), QPointF(11, 20));
       }},
      {"afOLastSplineAdjust",
       [](QPainter& p) {
         // The curves of a last meeting at shared corner points.
         iconPen(p, C_OP, 2);
         p.setBrush(Qt::NoBrush);
         p.drawLine(QPointF(3, 17), QPointF(11, 5));
         p.drawLine(QPointF(11, 5), QPointF(19, 17));
         p.drawLine(QPointF(3, 17), QPointF(19, 17));
         iconPen(p, kIconInk, 1);
         p.setBrush(C_LIGHT);
         for (const QPointF& c : {QPointF(3, 17), QPointF(11, 5), QPointF(19, 17)}) p.drawEllipse(c, 2.5, 2.5);
       }},
      {"afOLastSplineAdjust2",
       [](QPainter& p) {
         // The feather curve with one control point lifted.
         iconPen(p, C_OP, 2);
         p.setBrush(Qt::NoBrush);
         QPainterPath curve;
         curve.moveTo(2, 15);
         curve.cubicTo(6, 15, 8, 6, 11, 6);
         curve.cubicTo(14, 6, 16, 15, 20, 15);
         p.drawPath(curve);
         iconPen(p, kIconInk, 1);
         p.setBrush(C_LIGHT);
         p.drawEllipse(QPointF(11, 6), 2.5, 2.5);
         iconArrow(p, QPointF(11, 21), QPointF(11, 11), kIconInk, 1.2);
       }},
      {"afOLastMeasure",
       [](QPainter& p) {
         // A girth round the last with its tape's ticks.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         p.drawEllipse(QRectF(2, 7, 18, 10));
         iconPen(p, C_OP, 2);
         p.setBrush(Qt::NoBrush);
         p.drawArc(QRectF(6, 3, 10, 18), 90 * 16, 180 * 16);
         iconPen(p, kIconInk, 1);
         for (int i = 0; i < 5; ++i) p.drawLine(QPointF(4 + 3.5 * i, 20), QPointF(4 + 3.5 * i, 22));
       }},
      {"afOLastCentreLine",
       [](QPainter& p) {
         // A last from above with its centre line dashed along it.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPainterPath last;
         last.moveTo(2, 11);
         last.cubicTo(2, 4, 18, 3, 20, 10);
         last.cubicTo(20, 16, 4, 18, 2, 11);
         p.drawPath(last);
         QPen dash(kIconInk, 1.4);
         dash.setDashPattern({2, 1.5});
         p.setPen(dash);
         p.drawLine(QPointF(3, 11), QPointF(19, 10));
       }},
      {"afOLastNettoBrutto",
       [](QPainter& p) {
         // A last in side view, its bottom lowered by a sole under a dashed
         // cut line.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPainterPath last;
         last.moveTo(2, 14);
         last.cubicTo(3, 4, 10, 3, 12, 7);
         last.cubicTo(15, 9, 19, 10, 20, 14);
         last.lineTo(2, 14);
         p.drawPath(last);
         p.setBrush(C_OP);
         p.drawRect(QRectF(2, 15, 18, 3));
         QPen dash(kIconInk, 1.2);
         dash.setDashPattern({2, 1.5});
         p.setPen(dash);
         p.drawLine(QPointF(2, 11), QPointF(20, 11));
         iconArrow(p, QPointF(11, 18.5), QPointF(11, 21.5), kIconInk, 1.2);
       }},
      {"afOLastStandardAlignment",
       [](QPainter& p) {
         // A standard's section outline with a last's profile laid against
         // it, slightly turned.
         p.setBrush(C_LIGHT);
         iconPen(p, kIconInk, 1);
         const QPolygonF standard{{2, 16}, {3, 9}, {7, 5}, {11, 6}, {14, 10}, {19, 12}, {20, 16}};
         p.drawPolygon(standard);
         iconPen(p, C_OP, 1.6);
         const QPolygonF profile{{2, 19}, {3, 12}, {6, 8}, {11, 8}, {15, 12}, {20, 14}, {21, 19}};
         p.drawPolyline(profile);
       }},
      {"afOLastSpringAdjust",
       [](QPainter& p) {
         // A last in side view, its heel raised onto a higher heel (the
         // old seat dashed) and the toe lifted.
         QPen dash(kIconInk, 1.0);
         dash.setDashPattern({2, 1.5});
         p.setPen(dash);
         p.setBrush(Qt::NoBrush);
         p.drawLine(QPointF(2, 19), QPointF(20, 19));
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPainterPath last;
         last.moveTo(3, 14);
         last.cubicTo(2, 5, 9, 3, 12, 7);
         last.cubicTo(15, 10, 19, 11, 21, 15);
         last.cubicTo(15, 19, 10, 17, 3, 14);
         p.drawPath(last);
         p.setBrush(C_OP);
         p.drawRect(QRectF(3, 14.5, 3, 4.5));
         iconArrow(p, QPointF(8, 21), QPointF(8, 17), kIconInk, 1.2);
       }},
      {"afOSilhouetteMorph",
       [](QPainter& p) {
         // An outline (dashed) dragged outwards at one point, the solid
         // outline following.
         QPen dash(kIconInk, 1.0);
         dash.setDashPattern({2, 1.5});
         p.setPen(dash);
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QRectF(3, 6, 14, 12));
         iconPen(p, C_OP, 1.6);
         QPainterPath outline;
         outline.moveTo(3, 12);
         outline.cubicTo(3, 7, 8, 6, 10, 6);
         outline.cubicTo(14, 6, 21, 6, 21, 12);
         outline.cubicTo(17, 18, 13, 18, 10, 18);
         outline.cubicTo(6, 18, 3, 16, 3, 12);
         p.drawPath(outline);
         p.setBrush(kIconInk);
         iconPen(p, kIconInk, 1);
         p.drawEllipse(QPointF(20.5, 9.5), 1.4, 1.4);
       }},
      {"afOTwist",
       [](QPainter& p) {
         // A last in side view bent along an offset curve with its control
         // points.
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPainterPath last;
         last.moveTo(2, 15);
         last.cubicTo(4, 5, 12, 4, 20, 8);
         last.lineTo(20, 12);
         last.cubicTo(12, 10, 6, 14, 2, 15);
         p.drawPath(last);
         iconPen(p, C_OP, 1.6);
         p.setBrush(Qt::NoBrush);
         QPainterPath curve;
         curve.moveTo(2, 20);
         curve.cubicTo(8, 16, 14, 22, 20, 17);
         p.drawPath(curve);
         p.setBrush(kIconInk);
         iconPen(p, kIconInk, 1);
         for (const QPointF& c : {QPointF(2, 20), QPointF(11, 19), QPointF(20, 17)}) p.drawEllipse(c, 1.3, 1.3);
       }},
      {"afOLastCombine",
       [](QPainter& p) {
         // A last from the side: the heel and body of one, the toe of
         // another, joined across the band between two dashed boundaries.
         QPainterPath last;
         last.moveTo(2, 18);
         last.cubicTo(2, 6, 6, 3, 10, 3);
         last.cubicTo(12, 8, 16, 10, 21, 13);
         last.cubicTo(22, 17, 20, 19, 16, 19);
         last.lineTo(2, 19);
         last.closeSubpath();
         iconPen(p, C_OP.darker(140), 1);
         p.save();
         p.setClipRect(QRectF(0, 0, 12, 24));
         p.setBrush(C_LIGHT);
         p.drawPath(last);
         p.restore();
         p.save();
         p.setClipRect(QRectF(12, 0, 12, 24));
         p.setBrush(C_OP);
         p.drawPath(last);
         p.restore();
         QPen dash(kIconInk, 1.2);
         dash.setDashPattern({2, 1.5});
         p.setPen(dash);
         p.drawLine(QPointF(10, 21), QPointF(12, 5));
         p.drawLine(QPointF(14, 21), QPointF(16, 7));
       }},
      {"afOExtrudeSketch",
       [](QPainter& p) {
         p.setBrush(C_LIGHT);
         iconPen(p, C_OP.darker(140), 1);
         QPolygonF prism;
         prism << QPointF(3, 19) << QPointF(3, 9) << QPointF(9, 5) << QPointF(15, 9) << QPointF(15, 19);
         p.drawPolygon(prism);
         p.setBrush(C_OP);
         QPolygonF profile;
         profile << QPointF(3, 19) << QPointF(9, 15) << QPointF(15, 19);
         p.drawPolygon(profile);
         iconArrow(p, QPointF(19, 17), QPointF(19, 4), kIconInk, 1.4);
       }},
      {"afPModelFeature",
       [](QPainter& p) {
         const QPointF top(11, 2), left(2, 17), right(20, 15), front(10, 20);
         iconPen(p, C_PART.darker(150), 1);
         QPolygonF a, b;
         a << top << left << front;
         b << top << front << right;
         p.setBrush(C_PART.lighter(150));
         p.drawPolygon(a);
         p.setBrush(C_PART);
         p.drawPolygon(b);
       }},
      {"afPMeasure",
       [](QPainter& p) {
         iconPen(p, C_PART, 1.6);
         p.drawLine(QPointF(3, 5), QPointF(3, 17));
         p.drawLine(QPointF(19, 5), QPointF(19, 17));
         iconArrow(p, QPointF(11, 11), QPointF(4, 11), kIconInk, 1.3);
         iconArrow(p, QPointF(11, 11), QPointF(18, 11), kIconInk, 1.3);
       }},
      {"afPScale",
       [](QPainter& p) {
         iconPen(p, kIconInk, 1);
         for (int k = 0; k < 4; ++k) {
           p.setBrush(k % 2 ? Qt::white : C_PART);
           p.drawRect(QRectF(2 + 4.5 * k, 9, 4.5, 5));
         }
         iconPen(p, kIconInk, 1);
         for (int k = 0; k <= 4; ++k) p.drawLine(QPointF(2 + 4.5 * k, 14), QPointF(2 + 4.5 * k, 17));
       }},
      {"afP2DSlice",
       [](QPainter& p) {
         QPolygonF plane;
         plane << QPointF(1, 17) << QPointF(6, 5) << QPointF(21, 5) << QPointF(16, 17);
         p.setBrush(QColor(200, 220, 245));
         iconPen(p, C_PART, 1);
         p.drawPolygon(plane);
         p.setBrush(Qt::NoBrush);
         iconPen(p, kIconInk, 1.5);
         p.drawEllipse(QRectF(6, 8, 10, 6));
       }},
      {"afPSkinScanPref",
       [](QPainter& p) {
         p.setBrush(C_PART);
         iconPen(p, C_PART.darker(150), 1);
         for (int t = 0; t < 8; ++t) {
           QPainterPath tooth;
           tooth.addRect(QRectF(-2, -10, 4, 4));
           QTransform turn;
           turn.translate(11, 11);
           turn.rotateRadians(M_PI * t / 4);
           p.drawPath(turn.map(tooth));
         }
         p.drawEllipse(QPointF(11, 11), 6.5, 6.5);
         p.setBrush(Qt::white);
         p.drawEllipse(QPointF(11, 11), 2.5, 2.5);
       }},
      {"afSCopy",
       [](QPainter& p) {
         iconPen(p, C_SOURCE.darker(150), 1);
         p.setBrush(C_SOURCE.lighter(160));
         p.drawRect(QRectF(2, 2, 11, 13));
         p.setBrush(C_SOURCE);
         p.drawRect(QRectF(8, 7, 11, 13));
       }},
      {"afSShape",
       [](QPainter& p) {
         iconPen(p, C_SOURCE.darker(150), 1);
         p.setBrush(C_SOURCE);
         p.drawRect(QRectF(2, 9, 10, 10));
         QRadialGradient g(QPointF(13, 6), 8);
         g.setColorAt(0, Qt::white);
         g.setColorAt(1, C_SOURCE);
         p.setBrush(g);
         p.drawEllipse(QPointF(15, 8), 6, 6);
       }},
      {"afSNewModel",
       [](QPainter& p) {
         iconPen(p, kIconInk, 1);
         p.setBrush(Qt::white);
         QPolygonF sheet;
         sheet << QPointF(4, 2) << QPointF(13, 2) << QPointF(18, 7) << QPointF(18, 20) << QPointF(4, 20);
         p.drawPolygon(sheet);
         iconPen(p, C_SOURCE, 2.2);
         p.drawLine(QPointF(11, 9), QPointF(11, 17));
         p.drawLine(QPointF(7, 13), QPointF(15, 13));
       }},
      {"afSScan",
       [](QPainter& p) {
         iconPen(p, C_RED, 1.4);
         p.drawLine(QPointF(4, 2), QPointF(11, 13));
         p.drawLine(QPointF(18, 2), QPointF(11, 13));
         p.setBrush(C_SOURCE);
         iconPen(p, C_SOURCE.darker(150), 1);
         p.drawEllipse(QRectF(2, 14, 18, 6));
         p.setBrush(C_SOURCE.lighter(150));
         p.drawEllipse(QRectF(8, 9, 6, 7));
       }},
  };
#undef C_OP
#undef C_LIGHT
#undef C_PART
#undef C_SOURCE
#undef C_RED
  for (const Kind& kind : kinds) {
    QImage im(22, 22, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    kind.draw(p);
    p.end();
    im.save(QString::fromStdString(dir + "/Icons/" + kind.name + ".png"), "PNG");
  }
}

// The last measurement edition's buttons (Images/Sorvik/Measurement):
// ImageNN.png, 30 x 30, one per image index of its toolbars (0 load tree,
// 1 save tree, 2 open model, 3 measure, 4 manual measure, 5 save model,
// 6 show splines, 7 last details), and SmallNN.png, 16 x 16 (0 the window
// icon, 1 to 6 the front, rear, left, right, top and bottom views).
static QPainterPath lastOutline(double s) {
  // A shoe last seen from the side, heel left, toe right, in a 30 x 30 box.
  QPainterPath path;
  path.moveTo(4 * s, 22 * s);
  path.cubicTo(3 * s, 14 * s, 5 * s, 6 * s, 10 * s, 6 * s);
  path.cubicTo(14 * s, 6 * s, 14 * s, 11 * s, 18 * s, 14 * s);
  path.cubicTo(23 * s, 17 * s, 27 * s, 18 * s, 27 * s, 22 * s);
  path.cubicTo(27 * s, 25 * s, 6 * s, 25 * s, 4 * s, 22 * s);
  return path;
}
static void sorvikSmallGlyphs(const std::string& folder);
static void sorvikMeasurementGlyphs(const std::string& dir) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), grey(110, 115, 125), last(196, 160, 112);
  QDir().mkpath(QString::fromStdString(dir + "/Sorvik/Measurement"));
  for (int index = 0; index <= 7; ++index) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    const QPen outline(last.darker(170), 1.4);
    auto drawLast = [&](double opacity) {
      p.setOpacity(opacity);
      p.setPen(outline);
      p.setBrush(last);
      p.drawPath(lastOutline(1.0));
      p.setOpacity(1.0);
    };
    auto drawDisk = [&]() {
      p.setPen(QPen(teal.darker(150), 1.2));
      p.setBrush(teal);
      p.drawRoundedRect(QRectF(15, 15, 13, 13), 1.5, 1.5);
      p.setBrush(QColor(235, 240, 245));
      p.drawRect(QRectF(18, 15, 7, 4.5));
    };
    switch (index) {
      case 0:    // load tree
      case 1: {  // save tree
        p.setPen(QPen(grey, 1.6));
        p.drawLine(QPointF(6, 5), QPointF(6, 24));
        for (double y : {9.0, 16.0, 23.0}) {
          p.drawLine(QPointF(6, y), QPointF(11, y));
          p.setBrush(index == 0 ? orange : teal);
          p.drawRect(QRectF(11, y - 2.5, 7, 5));
        }
        p.setPen(QPen(index == 0 ? orange : teal, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        if (index == 0)
          p.drawPath(arrow(QPointF(26, 4), QPointF(26, 16), 5));
        else
          p.drawPath(arrow(QPointF(26, 16), QPointF(26, 4), 5));
        break;
      }
      case 2:  // open model
        drawLast(1.0);
        p.setPen(QPen(orange, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow(QPointF(22, 2), QPointF(22, 12), 5));
        break;
      case 3:  // measure: girths round the last
        drawLast(1.0);
        p.setPen(QPen(orange, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(9, 8, 5, 17));
        p.drawEllipse(QRectF(17, 12.5, 4.5, 12));
        break;
      case 4: {  // manual measure: a ruler over the last
        drawLast(0.6);
        p.setPen(QPen(teal.darker(130), 1.2));
        p.setBrush(QColor(250, 235, 150));
        p.translate(15, 14);
        p.rotate(-30);
        p.drawRect(QRectF(-13, -3, 26, 6));
        for (int t = -11; t <= 11; t += 3) p.drawLine(QPointF(t, -3), QPointF(t, t % 2 ? -0.5 : 0.5));
        p.resetTransform();
        break;
      }
      case 5:  // save model
        drawLast(1.0);
        drawDisk();
        break;
      case 6:  // splines: the named curves
        p.setPen(QPen(QColor(0, 128, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(lastOutline(1.0));
        p.setPen(QPen(QColor(0, 128, 0), 1.2, Qt::DashLine));
        p.drawLine(QPointF(10, 6), QPointF(10, 23.5));
        break;
      case 7: {  // last details: a card with lines
        p.setPen(QPen(grey.darker(130), 1.2));
        p.setBrush(QColor(250, 250, 245));
        p.drawRoundedRect(QRectF(4, 5, 22, 20), 2, 2);
        p.setPen(QPen(teal, 2.0, Qt::SolidLine, Qt::RoundCap));
        for (double y : {10.0, 15.0, 20.0}) p.drawLine(QPointF(8, y), QPointF(y == 15.0 ? 18 : 22, y));
        break;
      }
      default:
        break;
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(dir + "/Sorvik/Measurement/" + name), "PNG");
  }
  sorvikSmallGlyphs(dir + "/Sorvik/Measurement");
}

// The window icon and the six standard views of a shoe-last edition's
// folder: a last, and a box seen from each side with that face filled.
static void sorvikSmallGlyphs(const std::string& folder) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), last(196, 160, 112);
  for (int index = 0; index <= 6; ++index) {
    QImage im(16, 16, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    if (index == 0) {
      p.setPen(QPen(last.darker(170), 1.0));
      p.setBrush(last);
      p.drawPath(lastOutline(16.0 / 30.0));
    } else {
      const QRectF front(3, 5, 8, 8);
      const QPointF depth(3, -3);
      p.setPen(QPen(teal.darker(140), 1.0));
      p.setBrush(Qt::NoBrush);
      p.drawRect(front);
      p.drawRect(front.translated(depth));
      for (const QPointF& c : {front.topLeft(), front.topRight(), front.bottomLeft(), front.bottomRight()})
        p.drawLine(c, c + depth);
      p.setBrush(index == 1 || index == 2 ? orange : teal);
      p.setOpacity(0.85);
      QPolygonF face;
      switch (index) {
        case 1:
          face << front.topLeft() << front.topRight() << front.bottomRight() << front.bottomLeft();
          break;
        case 2:
          face << front.topLeft() + depth << front.topRight() + depth << front.bottomRight() + depth
               << front.bottomLeft() + depth;
          break;
        case 3:
          face << front.topLeft() << front.topLeft() + depth << front.bottomLeft() + depth << front.bottomLeft();
          break;
        case 4:
          face << front.topRight() << front.topRight() + depth << front.bottomRight() + depth << front.bottomRight();
          break;
        case 5:
          face << front.topLeft() << front.topRight() << front.topRight() + depth << front.topLeft() + depth;
          break;
        default:
          face << front.bottomLeft() << front.bottomRight() << front.bottomRight() + depth
               << front.bottomLeft() + depth;
          break;
      }
      p.drawPolygon(face);
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Small%02d.png", index);
    im.save(QString::fromStdString(folder + "/" + name), "PNG");
  }
}

// The last-scan edition's buttons (Images/Sorvik/Scan): ImageNN.png, 30 x
// 30, by image index (0 load tree, 1 save tree, 2 open point cloud, 3
// reduce, 4 bottom curve, 5 triangulate, 6 decimate, 7 remove artefacts, 8
// smooth, 9 cut top part, 12 save, 13 show splines, 15 last details), and
// the small images of the measurement edition.
static void sorvikScanGlyphs(const std::string& dir) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), grey(110, 115, 125), last(196, 160, 112);
  const std::string folder = dir + "/Sorvik/Scan";
  QDir().mkpath(QString::fromStdString(folder));
  for (int index : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 15}) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    // The scanned last as dots, or as the surface once triangulated.
    auto drawCloud = [&](int step) {
      p.setPen(Qt::NoPen);
      p.setBrush(last.darker(140));
      const QPainterPath shape = lastOutline(1.0);
      for (int y = 5; y <= 25; y += step)
        for (int x = 3; x <= 28; x += step)
          if (shape.contains(QPointF(x, y))) p.drawEllipse(QPointF(x, y), 0.9, 0.9);
    };
    auto drawLast = [&](double opacity) {
      p.setOpacity(opacity);
      p.setPen(QPen(last.darker(170), 1.4));
      p.setBrush(last);
      p.drawPath(lastOutline(1.0));
      p.setOpacity(1.0);
    };
    const QPen accent(orange, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (index) {
      case 0:    // load tree
      case 1: {  // save tree
        p.setPen(QPen(grey, 1.6));
        p.drawLine(QPointF(6, 5), QPointF(6, 24));
        for (double y : {9.0, 16.0, 23.0}) {
          p.drawLine(QPointF(6, y), QPointF(11, y));
          p.setBrush(index == 0 ? orange : teal);
          p.drawRect(QRectF(11, y - 2.5, 7, 5));
        }
        p.setPen(QPen(index == 0 ? orange : teal, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(index == 0 ? arrow(QPointF(26, 4), QPointF(26, 16), 5) : arrow(QPointF(26, 16), QPointF(26, 4), 5));
        break;
      }
      case 2:  // open point cloud
        drawCloud(2);
        p.setPen(accent);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow(QPointF(22, 1), QPointF(22, 11), 5));
        break;
      case 3:  // reduce: fewer dots
        drawCloud(4);
        p.setPen(accent);
        p.drawLine(QPointF(19, 4), QPointF(27, 4));
        break;
      case 4:  // bottom curve
        drawCloud(3);
        p.setPen(QPen(QColor(0, 128, 0), 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(4, 22), QPointF(27, 22));
        break;
      case 5:  // triangulate
        drawLast(1.0);
        p.setPen(QPen(last.darker(200), 0.8));
        for (double x = 6; x <= 24; x += 4) p.drawLine(QPointF(x, 8), QPointF(x + 3, 23));
        for (double x = 9; x <= 24; x += 4) p.drawLine(QPointF(x, 23), QPointF(x + 2, 12));
        break;
      case 6:  // decimate: a coarse mesh
        drawLast(1.0);
        p.setPen(QPen(last.darker(200), 0.9));
        p.drawLine(QPointF(6, 20), QPointF(13, 8));
        p.drawLine(QPointF(13, 8), QPointF(18, 22));
        p.drawLine(QPointF(18, 22), QPointF(24, 17));
        break;
      case 7:  // remove artefacts: a spot crossed out
        drawLast(1.0);
        p.setPen(QPen(QColor(200, 40, 40), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14, 10), QPointF(20, 16));
        p.drawLine(QPointF(20, 10), QPointF(14, 16));
        break;
      case 8:  // smooth: a wave made flat
        drawLast(0.7);
        p.setPen(QPen(teal, 2.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        {
          QPainterPath wave;
          wave.moveTo(5, 14);
          wave.cubicTo(9, 8, 12, 20, 16, 14);
          wave.cubicTo(19, 10, 22, 14, 26, 14);
          p.drawPath(wave);
        }
        break;
      case 9:  // cut top part: a line over the leg
        drawLast(1.0);
        p.setPen(QPen(QColor(200, 40, 40), 1.8, Qt::DashLine));
        p.drawLine(QPointF(2, 12), QPointF(20, 4));
        break;
      case 12:  // save
        drawLast(1.0);
        p.setPen(QPen(teal.darker(150), 1.2));
        p.setBrush(teal);
        p.drawRoundedRect(QRectF(15, 15, 13, 13), 1.5, 1.5);
        p.setBrush(QColor(235, 240, 245));
        p.drawRect(QRectF(18, 15, 7, 4.5));
        break;
      case 13:  // splines: the named curves
        p.setPen(QPen(QColor(0, 128, 0), 2.0, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(lastOutline(1.0));
        p.setPen(QPen(QColor(0, 128, 0), 1.2, Qt::DashLine));
        p.drawLine(QPointF(10, 6), QPointF(10, 23.5));
        break;
      default: {  // last details: a card with lines
        p.setPen(QPen(grey.darker(130), 1.2));
        p.setBrush(QColor(250, 250, 245));
        p.drawRoundedRect(QRectF(4, 5, 22, 20), 2, 2);
        p.setPen(QPen(teal, 2.0, Qt::SolidLine, Qt::RoundCap));
        for (double y : {10.0, 15.0, 20.0}) p.drawLine(QPointF(8, y), QPointF(y == 15.0 ? 18 : 22, y));
        break;
      }
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(folder + "/" + name), "PNG");
  }
  sorvikSmallGlyphs(folder);
}

// What the other shoe-last editions' buttons share with the measurement
// edition's (the tree buttons, the open and save buttons, the splines and
// last-details toggles, and the 16 x 16 window icon and view glyphs),
// copied from Images/Sorvik/Measurement: (index, measurement index).
static void sorvikCopyGlyphs(const std::string& dir, const std::string& edition,
                             const std::vector<std::pair<int, int>>& copies) {
  const QString from = QString::fromStdString(dir + "/Sorvik/Measurement/");
  const QString to = QString::fromStdString(dir + "/Sorvik/" + edition + "/");
  QDir().mkpath(to);
  for (const auto& [index, source] : copies) {
    const QString name = QString::asprintf("Image%02d.png", index);
    QFile::remove(to + name);
    QFile::copy(from + QString::asprintf("Image%02d.png", source), to + name);
  }
  for (int index = 0; index <= 6; ++index) {
    const QString name = QString::asprintf("Small%02d.png", index);
    QFile::remove(to + name);
    QFile::copy(from + name, to + name);
  }
}

// The IGES export edition's buttons (Images/Sorvik/IGESExport), 30 x 30 by
// image index: 0 load tree, 1 save tree, 2 open model, 4 save model and 5
// last details as the measurement edition's, 6 the input model (the last)
// and 7 the NURBS model (the last split into patches), which the convert
// step shows too; the 16 x 16 window icon and view glyphs are the
// measurement edition's.
static void sorvikIGESExportGlyphs(const std::string& dir) {
  sorvikCopyGlyphs(dir, "IGESExport", {{0, 0}, {1, 1}, {2, 2}, {4, 5}, {5, 7}});
  const QString to = QString::fromStdString(dir + "/Sorvik/IGESExport/");
  const QColor last(196, 160, 112), teal(20, 110, 130);
  for (int index : {6, 7}) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(last.darker(170), 1.4));
    p.setBrush(index == 6 ? last : QColor(225, 228, 232));
    p.drawPath(lastOutline(1.0));
    if (index == 7) {
      p.setPen(QPen(teal, 1.3));
      p.setBrush(Qt::NoBrush);
      p.setClipPath(lastOutline(1.0));
      for (double x : {9.0, 15.0, 21.0}) p.drawLine(QPointF(x, 0), QPointF(x, 30));
      p.drawLine(QPointF(0, 19), QPointF(30, 17));
    }
    p.end();
    im.save(to + QString::asprintf("Image%02d.png", index), "PNG");
  }
}

// The measurement-system editions' buttons (Images/Osmar/Convert and
// Images/Osmar/Demo), 30 x 30 by image index: 0 load tree, 1 save tree,
// 2 open model and 3 save model as the shoe-last editions'; the demo's 3
// add or remove material (a bump on a surface), 5 the silhouette (an
// outline pulled out), 6 the difference map (a colour band), 7 the cross
// sections (stacked outlines) and 8 a model shown or hidden (an eye).
static void osmarGlyphs(const std::string& dir) {
  const QString from = QString::fromStdString(dir + "/Sorvik/Measurement/");
  for (const char* edition : {"Convert", "Demo"}) {
    const QString to = QString::fromStdString(dir + "/Osmar/" + edition + "/");
    QDir().mkpath(to);
    const bool convert = std::string(edition) == "Convert";
    std::vector<std::pair<int, int>> copies = {{0, 0}, {1, 1}, {2, 2}};
    if (convert) copies.push_back({3, 5});
    for (const auto& [index, source] : copies) {
      const QString name = QString::asprintf("Image%02d.png", index);
      QFile::remove(to + name);
      QFile::copy(from + QString::asprintf("Image%02d.png", source), to + name);
    }
    if (convert) continue;
    const QColor body(150, 160, 175), orange(230, 140, 30), teal(20, 110, 130);
    auto draw = [&to](int index, const std::function<void(QPainter&)>& paint) {
      QImage im(30, 30, QImage::Format_ARGB32);
      im.fill(Qt::transparent);
      QPainter p(&im);
      p.setRenderHint(QPainter::Antialiasing);
      paint(p);
      p.end();
      im.save(to + QString::asprintf("Image%02d.png", index), "PNG");
    };
    draw(3, [&](QPainter& p) {
      p.setPen(QPen(body.darker(160), 1.2));
      p.setBrush(body);
      p.drawRect(QRectF(3, 18, 24, 8));
      p.setBrush(orange);
      p.drawChord(QRectF(9, 10, 12, 16), 0, 180 * 16);
    });
    draw(5, [&](QPainter& p) {
      p.setPen(QPen(body.darker(160), 1.4));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(QRectF(5, 7, 16, 16));
      p.setPen(QPen(orange, 2.0, Qt::SolidLine, Qt::RoundCap));
      p.drawArc(QRectF(5, 5, 21, 20), -60 * 16, 120 * 16);
    });
    draw(6, [&](QPainter& p) {
      QLinearGradient band(QPointF(3, 0), QPointF(27, 0));
      band.setColorAt(0, QColor(40, 60, 220));
      band.setColorAt(0.5, QColor(40, 200, 60));
      band.setColorAt(1, QColor(220, 40, 40));
      p.setPen(QPen(Qt::black, 0.8));
      p.setBrush(band);
      p.drawEllipse(QRectF(3, 5, 24, 20));
    });
    draw(7, [&](QPainter& p) {
      p.setPen(QPen(teal, 1.4));
      p.setBrush(Qt::NoBrush);
      for (int k = 0; k < 3; ++k) p.drawEllipse(QRectF(4 + k * 2, 5 + k * 7, 22 - k * 4, 7));
    });
    draw(8, [&](QPainter& p) {
      p.setPen(QPen(body.darker(170), 1.3));
      p.setBrush(Qt::white);
      QPainterPath eye;
      eye.moveTo(3, 15);
      eye.quadTo(15, 3, 27, 15);
      eye.quadTo(15, 27, 3, 15);
      p.drawPath(eye);
      p.setBrush(teal);
      p.drawEllipse(QPointF(15, 15), 4.5, 4.5);
    });
  }
}

// The IGES export panel's two layout pictures
// (Images/BrenmarkIGESExport/IGESExport_Trimmed1.bmp and _Trimmed2.bmp): a
// last from the side split into the surfaces of each layout, four (the
// sides, the sole and the top) and nine (the sides, the feather and top
// bands, the sole, the top cap and the toe cap); the layout combo's hint
// names the count.
static void sorvikIGESLayoutPictures(const std::string& dir) {
  const QString folder = QString::fromStdString(dir + "/BrenmarkIGESExport/");
  QDir().mkpath(folder);
  const double s = 3.6;
  const QColor colours[] = {QColor(196, 160, 112), QColor(120, 170, 200), QColor(150, 190, 120),
                            QColor(220, 190, 110), QColor(190, 130, 160), QColor(130, 130, 190)};
  for (int layout = 1; layout <= 2; ++layout) {
    QImage im(108, 80, QImage::Format_RGB32);
    im.fill(Qt::white);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(0, -17);
    const QPainterPath last = lastOutline(s);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[0]);
    p.drawPath(last);
    p.setClipPath(last);
    // Bands from the sole upwards: (top of band, colour index).
    const std::vector<std::pair<double, int>> bands =
        layout == 1 ? std::vector<std::pair<double, int>>{{21.5, 1}, {9.5, 0}, {0.0, 2}}
                    : std::vector<std::pair<double, int>>{{22.8, 1}, {20.5, 3}, {10.5, 0}, {8.2, 4}, {0.0, 2}};
    double bottom = 30;
    for (const auto& [top, colour] : bands) {
      p.setBrush(colours[colour]);
      p.drawRect(QRectF(0, top * s, 108, (bottom - top) * s));
      bottom = top;
    }
    if (layout == 2) {
      p.setBrush(colours[5]);
      p.drawRect(QRectF(23.5 * s, 0, 108, 30 * s));
    }
    p.setClipping(false);
    p.setPen(QPen(QColor(60, 50, 40), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(last);
    p.end();
    im.save(folder + QString::asprintf("IGESExport_Trimmed%d.bmp", layout), "BMP");
  }
}

// The last-combine edition's panel picture (Images/BrenmarkCombine/
// LastCombine.bmp), 108 x 80: a last from the side, heel and body of one
// last and the toe of another, joined across the band between two dashed
// boundaries.
static void sorvikLastCombinePicture(const std::string& dir) {
  const QString folder = QString::fromStdString(dir + "/BrenmarkCombine/");
  QDir().mkpath(folder);
  const double s = 3.6;
  QImage im(108, 80, QImage::Format_RGB32);
  im.fill(Qt::white);
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(0, -17);
  const QPainterPath last = lastOutline(s);
  p.setPen(Qt::NoPen);
  p.setClipPath(last);
  p.setBrush(QColor(196, 160, 112));
  p.drawRect(QRectF(0, 0, 60, 140));
  p.setBrush(QColor(120, 170, 200));
  p.drawRect(QRectF(60, 0, 60, 140));
  p.setClipping(false);
  p.setPen(QPen(QColor(60, 50, 40), 2));
  p.setBrush(Qt::NoBrush);
  p.drawPath(last);
  QPen dash(QColor(40, 48, 64), 1.5);
  dash.setDashPattern({3, 2});
  p.setPen(dash);
  p.drawLine(QPointF(52, 100), QPointF(58, 30));
  p.drawLine(QPointF(66, 100), QPointF(72, 34));
  p.end();
  im.save(folder + "LastCombine.bmp", "BMP");
}

// The heel-and-toe-spring edition's panel picture (Images/
// BrenmarkModifySpring/SpringAdjust.bmp), 108 x 80: a last from the side,
// its heel and toe lifted (orange arrows) and the lifted outline dashed.
static void sorvikSpringAdjustPicture(const std::string& dir) {
  const QString folder = QString::fromStdString(dir + "/BrenmarkModifySpring/");
  QDir().mkpath(folder);
  QImage im(108, 80, QImage::Format_RGB32);
  im.fill(Qt::white);
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(0, -17);
  const QPainterPath last = lastOutline(3.6);
  p.setPen(QPen(QColor(60, 50, 40), 2));
  p.setBrush(QColor(196, 160, 112));
  p.drawPath(last);
  QPen dash(QColor(40, 90, 160), 1.5);
  dash.setDashPattern({3, 2});
  p.setPen(dash);
  p.setBrush(Qt::NoBrush);
  p.drawPath(last.translated(0, -6));
  p.setPen(QPen(QColor(230, 140, 30), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(arrow(QPointF(7, 95), QPointF(7, 79), 4));
  p.drawPath(arrow(QPointF(101, 95), QPointF(101, 81), 4));
  p.end();
  im.save(folder + "SpringAdjust.bmp", "BMP");
}

// The compare-with-standard edition's panel picture (Images/
// BrenmarkStdCompare/StandardAlign.bmp), 108 x 80: a last from the side
// with the heel plane through it, and the heel section (black) with a
// standard's profile (red) placed against it in the plane.
static void sorvikStandardAlignPicture(const std::string& dir) {
  const QString folder = QString::fromStdString(dir + "/BrenmarkStdCompare/");
  QDir().mkpath(folder);
  QImage im(108, 80, QImage::Format_RGB32);
  im.fill(Qt::white);
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  // The last, small, in the upper left; the plane across its heel.
  p.save();
  p.translate(0, -6);
  p.setPen(QPen(QColor(60, 50, 40), 1.2));
  p.setBrush(QColor(196, 160, 112));
  p.drawPath(lastOutline(1.5));
  p.restore();
  QPen plane(QColor(40, 48, 64), 1.2);
  plane.setDashPattern({3, 2});
  p.setPen(plane);
  p.drawLine(QPointF(6, 34), QPointF(20, 2));
  // The 2-D view: a grid, the section and the placed profile.
  const QRectF view(40, 30, 64, 46);
  p.setPen(QPen(QColor(0, 0, 200), 1));
  p.setBrush(QColor(224, 224, 224));
  p.drawRect(view);
  p.setPen(QPen(QColor(190, 190, 190), 0.6));
  for (double x = view.left() + 8; x < view.right(); x += 8)
    p.drawLine(QPointF(x, view.top()), QPointF(x, view.bottom()));
  for (double y = view.top() + 8; y < view.bottom(); y += 8)
    p.drawLine(QPointF(view.left(), y), QPointF(view.right(), y));
  QPainterPath section;
  section.moveTo(48, 66);
  section.cubicTo(60, 64, 66, 60, 74, 46);
  section.cubicTo(82, 36, 94, 38, 96, 48);
  section.cubicTo(98, 58, 96, 70, 80, 70);
  section.cubicTo(66, 71, 52, 70, 48, 66);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(Qt::black, 1.3));
  p.drawPath(section);
  p.setPen(QPen(QColor(220, 0, 0), 1.3));
  p.drawPath(QTransform().translate(2.5, -2).map(section));
  p.end();
  im.save(folder + "StandardAlign.bmp", "BMP");
}

// The compare-with-standard edition's buttons (Images/Sorvik/StdCompare):
// ImageNN.png, 30 x 30, by image index (0 load tree, 1 save tree and 2 open
// last as in the measurement edition, 3 open standard, 5 standard
// alignment, 6 show the last, 7 show the standard, 8 exit and last details,
// 10 report, 12 2-D capture, 13 3-D capture, 14 text), and the small
// images of the last editions.
static void sorvikStdCompareGlyphs(const std::string& dir) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), grey(110, 115, 125), last(196, 160, 112);
  const QColor red(220, 0, 0);
  const std::string folder = dir + "/Sorvik/StdCompare";
  QDir().mkpath(QString::fromStdString(folder));
  for (int index : {0, 1, 2}) {
    char name[32];
    std::snprintf(name, sizeof(name), "/Image%02d.png", index);
    QFile::remove(QString::fromStdString(folder + name));
    QFile::copy(QString::fromStdString(dir + "/Sorvik/Measurement" + name), QString::fromStdString(folder + name));
  }
  // A standard's profile: the heel section as the 2-D window shows it.
  const auto profile = [](double dx, double dy) {
    QPainterPath path;
    path.moveTo(4 + dx, 22 + dy);
    path.cubicTo(10 + dx, 21 + dy, 13 + dx, 18 + dy, 16 + dx, 11 + dy);
    path.cubicTo(19 + dx, 6 + dy, 26 + dx, 7 + dy, 26 + dx, 13 + dy);
    path.cubicTo(27 + dx, 19 + dy, 25 + dx, 24 + dy, 17 + dx, 24 + dy);
    path.cubicTo(11 + dx, 24.5 + dy, 6 + dx, 24 + dy, 4 + dx, 22 + dy);
    return path;
  };
  const auto page = [&](QPainter& p) {
    p.setPen(QPen(grey.darker(130), 1.2));
    p.setBrush(QColor(250, 250, 245));
    p.drawRect(QRectF(6, 3, 18, 24));
  };
  for (int index : {3, 5, 6, 7, 8, 10, 12, 13, 14}) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
      case 3:  // open standard: its profile, with the open arrow
        p.setPen(QPen(red, 2.0));
        p.setBrush(Qt::NoBrush);
        p.drawPath(profile(0, 2));
        p.setPen(QPen(orange, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(arrow(QPointF(8, 2), QPointF(8, 12), 5));
        break;
      case 5:  // alignment: the profile placed against the section
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Qt::black, 1.8));
        p.drawPath(profile(0, 0));
        p.setPen(QPen(red, 1.8));
        p.drawPath(profile(1.5, -2.5));
        break;
      case 6:  // show the last
        p.setPen(QPen(last.darker(170), 1.4));
        p.setBrush(last);
        p.drawPath(lastOutline(1.0));
        break;
      case 7:  // show the standard
        p.setPen(QPen(red, 2.0));
        p.setBrush(QColor(255, 225, 225));
        p.drawPath(profile(0, 0));
        break;
      case 8:  // exit: out through a door
        p.setPen(QPen(grey.darker(130), 1.4));
        p.setBrush(QColor(235, 235, 230));
        p.drawRect(QRectF(5, 4, 13, 22));
        p.setPen(QPen(teal, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(arrow(QPointF(12, 15), QPointF(27, 15), 5));
        break;
      case 10:  // report: a page of lines
        page(p);
        p.setPen(QPen(teal, 1.8, Qt::SolidLine, Qt::RoundCap));
        for (double y : {8.0, 12.0, 16.0, 20.0}) p.drawLine(QPointF(9, y), QPointF(y == 20.0 ? 16 : 21, y));
        break;
      case 12:  // a 2-D capture into the report: the page with a profile
        page(p);
        p.translate(5, 7);
        p.scale(0.7, 0.7);
        p.setPen(QPen(Qt::black, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawPath(profile(0, 0));
        p.setPen(QPen(red, 1.6));
        p.drawPath(profile(1.5, -2.5));
        p.resetTransform();
        break;
      case 13:  // a 3-D capture: the page with the last
        page(p);
        p.translate(5, 6);
        p.scale(0.68, 0.68);
        p.setPen(QPen(last.darker(170), 1.4));
        p.setBrush(last);
        p.drawPath(lastOutline(1.0));
        p.resetTransform();
        break;
      default:  // 14, a text: the page with a large T
        page(p);
        p.setPen(QPen(orange, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(10, 9), QPointF(20, 9));
        p.drawLine(QPointF(15, 9), QPointF(15, 22));
        break;
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "/Image%02d.png", index);
    im.save(QString::fromStdString(folder + name), "PNG");
  }
  sorvikSmallGlyphs(folder);
}

// The last modelling edition's buttons (Images/Sorvik/Modelling): ImageNN.png,
// 30 x 30, one per image index of its toolbars (0 load tree, 1 save tree,
// 2 open model, 3 spline adjustment, 4 cross sections, 5 save, 6 dimensions
// export, 7 show splines, 8 to 10 the bottom, inner and outer parts, 11 the
// point cloud, 12 inspection, 13 last details, 14 top part, 15 alignment,
// 16 centre lines); its SmallNN.png are the measurement edition's.
static void sorvikModellingGlyphs(const std::string& dir) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), grey(110, 115, 125), last(196, 160, 112);
  const std::string folder = dir + "/Sorvik/Modelling";
  QDir().mkpath(QString::fromStdString(folder));
  for (int index = 0; index <= 16; ++index) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    auto drawLast = [&](const QColor& fill, double opacity) {
      p.setOpacity(opacity);
      p.setPen(QPen(fill.darker(170), 1.4));
      p.setBrush(fill);
      p.drawPath(lastOutline(1.0));
      p.setOpacity(1.0);
    };
    auto pen = [&](const QColor& c, double width, Qt::PenStyle style = Qt::SolidLine) {
      p.setPen(QPen(c, width, style, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(Qt::NoBrush);
    };
    switch (index) {
      case 0:
      case 1:
        pen(grey, 1.6);
        p.drawLine(QPointF(6, 5), QPointF(6, 24));
        for (double y : {9.0, 16.0, 23.0}) {
          p.drawLine(QPointF(6, y), QPointF(11, y));
          p.setBrush(index == 0 ? orange : teal);
          p.drawRect(QRectF(11, y - 2.5, 7, 5));
        }
        pen(index == 0 ? orange : teal, 2.2);
        p.drawPath(index == 0 ? arrow(QPointF(26, 4), QPointF(26, 16), 5) : arrow(QPointF(26, 16), QPointF(26, 4), 5));
        break;
      case 2:
        drawLast(last, 1.0);
        pen(orange, 2.2);
        p.drawPath(arrow(QPointF(22, 2), QPointF(22, 12), 5));
        break;
      case 3:  // the feather curve with its control points
        drawLast(last, 0.6);
        pen(QColor(0, 128, 0), 1.6);
        p.drawLine(QPointF(4, 22), QPointF(27, 22));
        p.setBrush(orange);
        for (double x : {6.0, 12.0, 18.0, 24.0}) p.drawEllipse(QPointF(x, 22), 2, 2);
        break;
      case 4:  // cross sections
        drawLast(last, 1.0);
        pen(teal, 1.6);
        for (double x : {8.0, 13.0, 19.0, 24.0}) p.drawLine(QPointF(x, 4), QPointF(x, 26));
        break;
      case 5:
      case 6:  // save, dimensions export
        drawLast(last, 1.0);
        p.setPen(QPen(teal.darker(150), 1.2));
        p.setBrush(teal);
        p.drawRoundedRect(QRectF(15, 15, 13, 13), 1.5, 1.5);
        p.setBrush(QColor(235, 240, 245));
        p.drawRect(QRectF(18, 15, 7, 4.5));
        if (index == 6) {
          pen(orange, 1.4);
          p.drawLine(QPointF(3, 3), QPointF(27, 3));
          p.drawLine(QPointF(3, 1), QPointF(3, 5));
          p.drawLine(QPointF(27, 1), QPointF(27, 5));
        }
        break;
      case 7:
        pen(QColor(0, 128, 0), 2.0);
        p.drawPath(lastOutline(1.0));
        pen(QColor(0, 128, 0), 1.2, Qt::DashLine);
        p.drawLine(QPointF(10, 6), QPointF(10, 23.5));
        break;
      case 8:
      case 9:
      case 10: {  // the parts in their colours (colour words 0x00BBGGRR)
        const uint32_t words[3] = {2130048, 8930919, 8212257};
        const uint32_t w = words[index - 8];
        drawLast(last, 0.35);
        const QColor part(int(w & 0xFF), int((w >> 8) & 0xFF), int((w >> 16) & 0xFF));
        p.setPen(QPen(part.darker(160), 1.2));
        p.setBrush(part);
        QPainterPath share;
        share.addRect(index == 8 ? QRectF(0, 20, 30, 10) : index == 9 ? QRectF(0, 0, 15, 20) : QRectF(15, 0, 15, 20));
        p.drawPath(lastOutline(1.0).intersected(share));
        break;
      }
      case 11:  // point cloud
        p.setPen(Qt::NoPen);
        p.setBrush(teal);
        for (int i = 0; i < 40; ++i) {
          const QPointF at = lastOutline(1.0).pointAtPercent(i / 40.0);
          p.drawEllipse(at, 1.1, 1.1);
        }
        break;
      case 12:  // inspection
        drawLast(last, 0.7);
        pen(grey.darker(130), 2.2);
        p.drawEllipse(QPointF(17, 13), 6, 6);
        p.drawLine(QPointF(21.5, 17.5), QPointF(27, 23));
        break;
      case 13:
        p.setPen(QPen(grey.darker(130), 1.2));
        p.setBrush(QColor(250, 250, 245));
        p.drawRoundedRect(QRectF(4, 5, 22, 20), 2, 2);
        pen(teal, 2.0);
        for (double y : {10.0, 15.0, 20.0}) p.drawLine(QPointF(8, y), QPointF(y == 15.0 ? 18 : 22, y));
        break;
      case 14:  // the top part marked
        drawLast(last, 1.0);
        pen(orange, 2.0);
        p.drawLine(QPointF(4, 9), QPointF(17, 6));
        break;
      case 15:  // alignment: the last on its floor, toe raised
        p.translate(15, 15);
        p.rotate(-8);
        p.translate(-15, -15);
        drawLast(last, 1.0);
        p.resetTransform();
        pen(teal, 1.6);
        p.drawLine(QPointF(2, 26), QPointF(28, 26));
        break;
      default:  // centre lines
        drawLast(last, 0.8);
        pen(teal, 1.4, Qt::DashLine);
        p.drawLine(QPointF(3, 15), QPointF(28, 15));
        pen(orange, 1.6);
        p.drawLine(QPointF(10, 6), QPointF(18, 14));
        break;
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(folder + "/" + name), "PNG");
  }
  for (int index = 0; index <= 6; ++index) {
    char name[32];
    std::snprintf(name, sizeof(name), "Small%02d.png", index);
    QFile::remove(QString::fromStdString(folder + "/" + name));
    QFile::copy(QString::fromStdString(dir + "/Sorvik/Measurement/" + name),
                QString::fromStdString(folder + "/" + name));
  }
}

// A square picture on a transparent ground, drawn by Paint (antialiased)
// and saved as a PNG file.
template <class Paint>
static void savedGlyph(int size, const QString& file, Paint paint) {
  QImage im(size, size, QImage::Format_ARGB32);
  im.fill(Qt::transparent);
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  paint(p);
  p.end();
  im.save(file, "PNG");
}

// A 30 x 30 button picture of a shoe-last edition, saved as
// Images/Sorvik/<edition>/ImageNN.png.
template <class Paint>
static void sorvikGlyph(const std::string& dir, const std::string& edition, int index, Paint paint) {
  savedGlyph(30, QString::fromStdString(dir + "/Sorvik/" + edition + "/") + QString::asprintf("Image%02d.png", index),
             paint);
}

// The last side view of lastOutline, filled, at an opacity.
static void sorvikLast(QPainter& p, const QColor& fill, double opacity = 1.0) {
  p.setOpacity(opacity);
  p.setPen(QPen(fill.darker(170), 1.4));
  p.setBrush(fill);
  p.drawPath(lastOutline(1.0));
  p.setOpacity(1.0);
}

static void sorvikPen(QPainter& p, const QColor& c, double width, Qt::PenStyle style = Qt::SolidLine) {
  p.setPen(QPen(c, width, style, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
}

// A small number in the lower left corner, white on the colour.
static void sorvikBadge(QPainter& p, const QColor& c, const char* text) {
  p.setPen(QPen(c.darker(150), 1));
  p.setBrush(c);
  p.drawEllipse(QRectF(0.5, 17.5, 12, 12));
  QFont f(QStringLiteral("DejaVu Sans"), 7, QFont::Bold);
  f.setPixelSize(9);
  p.setFont(f);
  p.setPen(Qt::white);
  p.drawText(QRectF(0.5, 17.5, 12, 12), Qt::AlignCenter, QString::fromLatin1(text));
}

// The last in the colour bands of a difference map, in the 30 x 30 box of
// lastOutline.
static void sorvikDifferenceBands(QPainter& p) {
  p.setClipPath(lastOutline(1.0));
  p.setPen(Qt::NoPen);
  const QColor bands[] = {QColor(40, 80, 220), QColor(40, 190, 220), QColor(60, 200, 80), QColor(240, 210, 40),
                          QColor(230, 60, 40)};
  for (int i = 0; i < 5; ++i) {
    p.setBrush(bands[i]);
    p.drawRect(QRectF(2 + 5.4 * i, 0, 5.6, 30));
  }
  p.setClipping(false);
  sorvikPen(p, QColor(60, 60, 60), 1.2);
  p.drawPath(lastOutline(1.0));
}

static void sorvikDisk(QPainter& p, const QColor& teal) {
  p.setPen(QPen(teal.darker(150), 1.2));
  p.setBrush(teal);
  p.drawRoundedRect(QRectF(15, 15, 13, 13), 1.5, 1.5);
  p.setBrush(QColor(235, 240, 245));
  p.drawRect(QRectF(18, 15, 7, 4.5));
}

static void sorvikOpenArrow(QPainter& p, const QColor& orange) {
  sorvikPen(p, orange, 2.2);
  p.drawPath(arrow(QPointF(22, 2), QPointF(22, 12), 5));
}

// A last in its colour, with the open arrow when Open and a number
// (mark) when given.
static void sorvikMarkedLast(QPainter& p, const QColor& fill, const char* mark, bool open) {
  sorvikLast(p, fill);
  if (open) sorvikOpenArrow(p, QColor(230, 140, 30));
  if (mark) sorvikBadge(p, fill.darker(130), mark);
}

// The last-combine edition's buttons (Images/Sorvik/LastCombine): ImageNN.png,
// 30 x 30, by image index (0 load tree, 1 save tree, 2 and 3 open last 1 and
// last 2 in their colours, 4 combine, 5 select the registration area, 8 to
// 10 show last 1, last 2 and the combined last, 11 save, 12 last details,
// 13 show splines); the 16 x 16 window icon and view glyphs are the
// measurement edition's.
static void sorvikLastCombineGlyphs(const std::string& dir) {
  const std::string edition = "LastCombine";
  sorvikCopyGlyphs(dir, edition, {{0, 0}, {1, 1}, {12, 7}, {13, 6}});
  // The two lasts' colours ($00BBGGRR $60A000 and $C08000) and the
  // combined last's: the body's colour with the toe's.
  const QColor last1(0x00, 0xA0, 0x60), last2(0x00, 0x80, 0xC0), orange(230, 140, 30), teal(20, 110, 130);
  auto combined = [&](QPainter& p, double opacity) {
    p.setOpacity(opacity);
    p.setPen(Qt::NoPen);
    p.setClipPath(lastOutline(1.0));
    p.setBrush(last1);
    p.drawRect(QRectF(0, 0, 16, 30));
    p.setBrush(last2);
    p.drawRect(QRectF(16, 0, 14, 30));
    p.setClipping(false);
    p.setPen(QPen(QColor(60, 60, 60), 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawPath(lastOutline(1.0));
    p.setOpacity(1.0);
  };
  sorvikGlyph(dir, edition, 2, [&](QPainter& p) { sorvikMarkedLast(p, last1, "1", true); });
  sorvikGlyph(dir, edition, 3, [&](QPainter& p) { sorvikMarkedLast(p, last2, "2", true); });
  sorvikGlyph(dir, edition, 4, [&](QPainter& p) {  // combine: two halves joined across the band
    combined(p, 1.0);
    QPen dash(QColor(40, 48, 64), 1.3);
    dash.setDashPattern({2, 1.5});
    p.setPen(dash);
    p.drawLine(QPointF(14, 25), QPointF(15.5, 9));
    p.drawLine(QPointF(18, 25), QPointF(19.5, 12));
  });
  sorvikGlyph(dir, edition, 5, [&](QPainter& p) {  // the registration area: curves in a dashed frame
    sorvikLast(p, last1, 0.45);
    sorvikPen(p, QColor(0, 128, 0), 1.8);
    p.drawLine(QPointF(4, 22), QPointF(26, 22));
    p.drawLine(QPointF(10, 6.5), QPointF(10, 23));
    QPen frame(QColor(200, 40, 40), 1.4);
    frame.setDashPattern({2, 1.5});
    p.setPen(frame);
    p.drawRect(QRectF(2.5, 3.5, 13, 21));
  });
  sorvikGlyph(dir, edition, 8, [&](QPainter& p) { sorvikMarkedLast(p, last1, "1", false); });
  sorvikGlyph(dir, edition, 9, [&](QPainter& p) { sorvikMarkedLast(p, last2, "2", false); });
  sorvikGlyph(dir, edition, 10, [&](QPainter& p) { combined(p, 1.0); });
  sorvikGlyph(dir, edition, 11, [&](QPainter& p) {
    combined(p, 1.0);
    sorvikDisk(p, teal);
  });
}

// The heel-and-toe-spring (ModifyShape) and net-to-gross (NettoBrutto)
// editions' buttons: ImageNN.png, 30 x 30, by image index (0 load tree,
// 1 save tree, 2 open the last, 3 the edition's step, 5 save, 6 show
// splines, 7 last details, 8 show the original, 9 show the modified last);
// the 16 x 16 window icon and view glyphs are the measurement edition's.
static void sorvikModifiedLastGlyphs(const std::string& dir, const std::string& edition, bool spring) {
  sorvikCopyGlyphs(dir, edition, {{0, 0}, {1, 1}, {2, 2}, {5, 5}, {6, 6}, {7, 7}});
  const QColor last(196, 160, 112), modified(120, 170, 220), orange(230, 140, 30);
  sorvikGlyph(dir, edition, 3, [&](QPainter& p) {
    sorvikLast(p, modified);
    if (spring) {
      // The heel and the toe lifted.
      sorvikPen(p, orange, 2.0);
      p.drawPath(arrow(QPointF(5, 27), QPointF(5, 17), 4));
      p.drawPath(arrow(QPointF(26, 27), QPointF(26, 19), 4));
    } else {
      // The sole thickened below the last.
      p.setPen(QPen(orange.darker(140), 1));
      p.setBrush(orange);
      p.drawRect(QRectF(3, 25, 24, 3));
    }
  });
  sorvikGlyph(dir, edition, 8, [&](QPainter& p) { sorvikLast(p, last); });
  sorvikGlyph(dir, edition, 9, [&](QPainter& p) { sorvikLast(p, modified); });
}

// The last-compare edition's buttons (Images/Sorvik/Compare): ImageNN.png,
// 30 x 30, by image index (0 load tree, 1 save tree, 2 open the reference,
// 3 open the last, 4 manual alignment, 5 selection, 6 automatic alignment,
// 7 difference map, 8 report, 9 and 10 show the reference and the last,
// 11 exit, 12 last details, 13 the 2-D profile, 14 and 15 the 2-D and 3-D
// screen captures for the report, 16 text for the report); the 16 x 16
// window icon and view glyphs are the measurement edition's.
static void sorvikCompareGlyphs(const std::string& dir) {
  const std::string edition = "Compare";
  sorvikCopyGlyphs(dir, edition, {{0, 0}, {1, 1}, {12, 7}});
  // The reference's colour ($00BBGGRR $C08000) and the last's.
  const QColor reference(0x00, 0x80, 0xC0), last(196, 160, 112), orange(230, 140, 30), teal(20, 110, 130),
      grey(110, 115, 125);
  auto two = [&](QPainter& p, double turn) {
    sorvikLast(p, reference, 0.55);
    p.translate(15, 15);
    p.rotate(turn);
    p.translate(-15, -15);
    sorvikLast(p, last, 0.8);
    p.resetTransform();
  };
  auto page = [&](QPainter& p) {
    p.setPen(QPen(grey.darker(130), 1.2));
    p.setBrush(QColor(252, 252, 250));
    QPolygonF sheet;
    sheet << QPointF(6, 3) << QPointF(19, 3) << QPointF(24, 8) << QPointF(24, 27) << QPointF(6, 27);
    p.drawPolygon(sheet);
    p.drawLine(QPointF(19, 3), QPointF(19, 8));
    p.drawLine(QPointF(19, 8), QPointF(24, 8));
  };
  auto camera = [&](QPainter& p) {
    p.setPen(QPen(grey.darker(160), 1.2));
    p.setBrush(grey);
    p.drawRoundedRect(QRectF(2, 9, 20, 14), 2, 2);
    p.drawRect(QRectF(6, 6.5, 6, 3));
    p.setBrush(QColor(220, 235, 245));
    p.drawEllipse(QPointF(12, 16), 4.5, 4.5);
  };
  sorvikGlyph(dir, edition, 2, [&](QPainter& p) { sorvikMarkedLast(p, reference, "R", true); });
  sorvikGlyph(dir, edition, 3, [&](QPainter& p) { sorvikMarkedLast(p, last, nullptr, true); });
  sorvikGlyph(dir, edition, 4, [&](QPainter& p) {  // manual alignment: turned by hand
    two(p, -12);
    sorvikPen(p, orange, 2.0);
    curvedArrow(p, true);
  });
  sorvikGlyph(dir, edition, 5, [&](QPainter& p) {  // selection: a region of the last
    sorvikLast(p, last, 0.6);
    p.setPen(QPen(QColor(200, 40, 40), 1.2));
    p.setBrush(QColor(230, 80, 60, 120));
    p.drawRect(QRectF(3.5, 8.5, 11, 15));
  });
  sorvikGlyph(dir, edition, 6, [&](QPainter& p) {  // automatic alignment: brought onto the reference
    two(p, -3);
    sorvikPen(p, teal, 1.8);
    p.drawPath(arrow(QPointF(25, 4), QPointF(19, 9), 4));
    p.drawPath(arrow(QPointF(5, 28), QPointF(11, 25), 4));
  });
  sorvikGlyph(dir, edition, 7, sorvikDifferenceBands);  // difference map
  sorvikGlyph(dir, edition, 8, [&](QPainter& p) {       // report: a page with lines
    page(p);
    sorvikPen(p, teal, 1.6);
    for (double y : {12.0, 16.0, 20.0, 24.0}) p.drawLine(QPointF(9, y), QPointF(y == 24.0 ? 16 : 21, y));
  });
  sorvikGlyph(dir, edition, 9, [&](QPainter& p) { sorvikMarkedLast(p, reference, "R", false); });
  sorvikGlyph(dir, edition, 10, [&](QPainter& p) { sorvikMarkedLast(p, last, nullptr, false); });
  sorvikGlyph(dir, edition, 11, [&](QPainter& p) {  // exit: out through a door
    p.setPen(QPen(grey.darker(140), 1.3));
    p.setBrush(QColor(225, 215, 195));
    p.drawRect(QRectF(4, 3, 13, 24));
    p.setBrush(grey.darker(140));
    p.drawEllipse(QPointF(14, 16), 1.2, 1.2);
    sorvikPen(p, QColor(200, 50, 40), 2.4);
    p.drawPath(arrow(QPointF(14, 15), QPointF(28, 15), 5));
  });
  sorvikGlyph(dir, edition, 13, [&](QPainter& p) {  // 2-D profile: two sections over axes
    sorvikPen(p, grey, 1.2);
    p.drawLine(QPointF(3, 3), QPointF(3, 27));
    p.drawLine(QPointF(3, 27), QPointF(28, 27));
    QPainterPath a, b;
    a.moveTo(4, 22);
    a.cubicTo(9, 4, 18, 4, 27, 14);
    b.moveTo(4, 24);
    b.cubicTo(10, 8, 19, 9, 27, 18);
    sorvikPen(p, reference, 1.8);
    p.drawPath(a);
    sorvikPen(p, last.darker(130), 1.8);
    p.drawPath(b);
  });
  sorvikGlyph(dir, edition, 14, [&](QPainter& p) {  // 2-D capture: a camera over a plot
    sorvikPen(p, reference, 1.6);
    QPainterPath a;
    a.moveTo(14, 28);
    a.cubicTo(18, 18, 23, 18, 29, 24);
    p.drawPath(a);
    camera(p);
  });
  sorvikGlyph(dir, edition, 15, [&](QPainter& p) {  // 3-D capture: a camera over a last
    p.translate(5, 5);
    p.scale(0.8, 0.8);
    sorvikLast(p, last);
    p.resetTransform();
    camera(p);
  });
  sorvikGlyph(dir, edition, 16, [&](QPainter& p) {  // text for the report: a T on a page
    page(p);
    QFont f(QStringLiteral("DejaVu Serif"), 12, QFont::Bold);
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(teal.darker(120));
    p.drawText(QRectF(6, 8, 18, 19), Qt::AlignCenter, QStringLiteral("T"));
  });
}

// The prepare-standard edition's buttons (Images/Sorvik/StdPrepare):
// ImageNN.png, 30 x 30, by image index (0 load tree, 1 save tree, 2 open the
// standard, 3 select its area, 4 save the standard, 5 standard details); the
// 16 x 16 window icon and view glyphs are the measurement edition's.
static void sorvikStdPrepareGlyphs(const std::string& dir) {
  const std::string edition = "StdPrepare";
  sorvikCopyGlyphs(dir, edition, {{0, 0}, {1, 1}, {5, 7}});
  // A standard last: grey, with its feather curve.
  const QColor standard(170, 175, 185), orange(230, 140, 30), teal(20, 110, 130);
  auto drawStandard = [&](QPainter& p, double opacity) {
    sorvikLast(p, standard, opacity);
    sorvikPen(p, QColor(0, 128, 0), 1.4);
    p.drawLine(QPointF(4.5, 22), QPointF(26.5, 22));
  };
  sorvikGlyph(dir, edition, 2, [&](QPainter& p) {
    drawStandard(p, 1.0);
    sorvikOpenArrow(p, orange);
  });
  sorvikGlyph(dir, edition, 3, [&](QPainter& p) {
    drawStandard(p, 0.55);
    QPen frame(QColor(200, 40, 40), 1.4);
    frame.setDashPattern({2, 1.5});
    p.setPen(frame);
    p.setBrush(QColor(230, 80, 60, 70));
    p.drawRect(QRectF(2.5, 5.5, 12, 19));
  });
  sorvikGlyph(dir, edition, 4, [&](QPainter& p) {
    drawStandard(p, 1.0);
    sorvikDisk(p, teal);
  });
}

// The last-combine panel's speed buttons (Images/BrenmarkCombine/<button
// name>.png), 26 x 26: lock in 2D (a padlock before the side view's
// plane), the difference maps against last 1 and last 2 (colour bands with
// the last's number), move the last (four arrows) and the last measures (a
// girth round the last).
static void sorvikLastCombineSpeedGlyphs(const std::string& dir) {
  const QString folder = QString::fromStdString(dir + "/BrenmarkCombine/");
  QDir().mkpath(folder);
  const QColor teal(20, 110, 130), grey(110, 115, 125), last(196, 160, 112), orange(230, 140, 30);
  const QColor last1(0x00, 0xA0, 0x60), last2(0x00, 0x80, 0xC0);
  auto glyph = [&](const char* name, auto paint) {
    savedGlyph(26, folder + QString::fromLatin1(name) + ".png", paint);
  };
  glyph("btnLockSketch", [&](QPainter& p) {
    // The sketch plane seen face-on: a framed grid.
    p.setPen(QPen(grey, 1));
    p.setBrush(QColor(245, 245, 240));
    p.drawRect(QRectF(1.5, 1.5, 18, 18));
    for (double t : {7.5, 13.5}) {
      p.drawLine(QPointF(t, 1.5), QPointF(t, 19.5));
      p.drawLine(QPointF(1.5, t), QPointF(19.5, t));
    }
    // The padlock.
    sorvikPen(p, grey.darker(150), 2.0);
    p.drawArc(QRectF(13, 9, 8, 9), 0, 180 * 16);
    p.drawLine(QPointF(13, 13.5), QPointF(13, 16));
    p.drawLine(QPointF(21, 13.5), QPointF(21, 16));
    p.setPen(QPen(orange.darker(150), 1));
    p.setBrush(orange);
    p.drawRoundedRect(QRectF(10.5, 15, 13, 10), 1.5, 1.5);
    p.setBrush(orange.darker(200));
    p.drawEllipse(QPointF(17, 19.5), 1.3, 1.3);
  });
  glyph("btnShowDifference1", [&](QPainter& p) {
    p.scale(26.0 / 30.0, 26.0 / 30.0);
    sorvikDifferenceBands(p);
    sorvikBadge(p, last1.darker(130), "1");
    p.resetTransform();
  });
  glyph("btnShowDifference2", [&](QPainter& p) {
    p.scale(26.0 / 30.0, 26.0 / 30.0);
    sorvikDifferenceBands(p);
    sorvikBadge(p, last2.darker(130), "2");
    p.resetTransform();
  });
  glyph("btnMoveLastModel", [&](QPainter& p) {
    p.scale(26.0 / 30.0, 26.0 / 30.0);
    sorvikLast(p, last, 0.5);
    sorvikPen(p, QColor(0, 128, 0), 2.0);
    const QPointF c(15, 15);
    for (const QPointF& d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
      p.drawPath(arrow(c + d * 3, c + d * 12, 4.5));
    p.resetTransform();
  });
  glyph("btnShowMeasures", [&](QPainter& p) {
    p.scale(26.0 / 30.0, 26.0 / 30.0);
    sorvikLast(p, last);
    sorvikPen(p, teal, 1.8);
    p.drawEllipse(QRectF(9, 8, 5, 17));
    p.drawEllipse(QRectF(17, 12.5, 4.5, 12));
    p.resetTransform();
  });
}

// A milling head: its shaft and, below it, the cutter's tip Tip long.
static void drawMillingHead(QPainter& p, const QPen& pen, const QColor& fill, QRectF shaft, double tip) {
  p.setPen(pen);
  p.setBrush(fill);
  p.drawRect(shaft);
  QPainterPath cutter;
  cutter.moveTo(shaft.left(), shaft.bottom());
  cutter.lineTo(shaft.right(), shaft.bottom());
  cutter.lineTo(shaft.center().x(), shaft.bottom() + tip);
  cutter.closeSubpath();
  p.drawPath(cutter);
}

// The quick-shell edition's buttons (Images/Kestrel): ImageNN.png, 30 x 30,
// one per image index of its toolbars: 0 open the impression, 1 offset,
// 2 artefacts, 3 tip fillet, 4 vent, 5 plane cut, 6 transducer exit, 7 save,
// 8 options, 9 ID tag, 10 add/remove material, 11 the original impression,
// 12 the skin colour, 13 the scale bar.
static void kestrelGlyphs(const std::string& dir) {
  const QColor skin(181, 146, 115), ink(40, 48, 64), teal(20, 110, 130), orange(230, 140, 30), red(200, 50, 40);
  QDir().mkpath(QString::fromStdString(dir + "/Kestrel"));
  auto impression = [&](QPainter& p, const QColor& fill, double opacity = 1.0) {
    QPainterPath path;
    path.moveTo(9, 27);
    path.cubicTo(4, 20, 6, 8, 13, 4);
    path.cubicTo(18, 1, 24, 5, 22, 11);
    path.cubicTo(21, 15, 25, 20, 22, 27);
    path.closeSubpath();
    p.setOpacity(opacity);
    p.setPen(QPen(fill.darker(160), 1.2));
    p.setBrush(fill);
    p.drawPath(path);
    p.setOpacity(1.0);
  };
  for (int index = 0; index <= 13; ++index) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
      case 0:
        p.setPen(QPen(orange.darker(150), 1.2));
        p.setBrush(orange);
        p.drawRoundedRect(QRectF(2, 12, 26, 15), 2, 2);
        impression(p, skin);
        break;
      case 1:
        impression(p, skin);
        p.setPen(QPen(teal, 1.4, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(3, 2, 24, 27), 8, 8);
        break;
      case 2:
        impression(p, skin);
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 14), QPointF(25, 22));
        p.drawLine(QPointF(25, 14), QPointF(17, 22));
        break;
      case 3:
        impression(p, skin);
        p.setPen(QPen(teal, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(9, 1, 14, 10), 0, 180 * 16);
        break;
      case 4:
        impression(p, skin);
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(15, 4), QPointF(15, 27));
        break;
      case 5:
        impression(p, skin);
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(2, 20), QPointF(28, 20));
        break;
      case 6:
        impression(p, skin);
        p.setPen(QPen(ink, 1.2));
        p.setBrush(QColor(90, 100, 110));
        p.drawEllipse(QRectF(11, 2, 8, 6));
        break;
      case 7:
        p.setPen(QPen(teal.darker(150), 1.2));
        p.setBrush(teal);
        p.drawRoundedRect(QRectF(4, 4, 22, 22), 2, 2);
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(QRectF(9, 4, 12, 8));
        impression(p, skin, 0.9);
        break;
      case 8: {
        p.setPen(QPen(ink, 1.4));
        p.setBrush(QColor(170, 175, 185));
        p.drawEllipse(QRectF(6, 6, 18, 18));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(12, 12, 6, 6));
        for (int k = 0; k < 8; ++k) {
          const double a = k * M_PI / 4;
          p.drawLine(QPointF(15 + 9 * std::cos(a), 15 + 9 * std::sin(a)),
                     QPointF(15 + 13 * std::cos(a), 15 + 13 * std::sin(a)));
        }
        break;
      }
      case 9: {
        impression(p, skin);
        QFont f(QStringLiteral("DejaVu Sans"), 7, QFont::Bold);
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(5, 13, 20, 10), Qt::AlignCenter, QStringLiteral("ID"));
        break;
      }
      case 10:
        impression(p, skin);
        p.setPen(QPen(teal, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 6), QPointF(28, 6));
        p.drawLine(QPointF(24, 2), QPointF(24, 10));
        p.setPen(QPen(red, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(20, 25), QPointF(28, 25));
        break;
      case 11:
        impression(p, QColor(104, 164, 176), 0.5);
        p.setPen(QPen(ink, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(1.5, 1.5, 27, 27));
        break;
      case 12:
        impression(p, skin);
        p.setPen(QPen(skin.darker(120), 1));
        p.setBrush(skin.lighter(115));
        p.drawEllipse(QRectF(18, 18, 10, 10));
        break;
      case 13:
        p.setPen(QPen(ink, 1.6));
        p.drawLine(QPointF(3, 20), QPointF(27, 20));
        for (int k = 0; k <= 4; ++k) {
          const double x = 3 + 6 * k;
          p.drawLine(QPointF(x, k % 2 ? 16 : 13), QPointF(x, 20));
        }
        break;
      default:
        break;
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(dir + "/Kestrel/" + name), "PNG");
  }
}

// The shell QA edition's buttons (Images/OstravaQC): ImageNN.png, 30 x 30,
// for the image indices 1 to 16 of its toolbars: 1 save tree, 2 open the
// reference, 3 open the compared model, 4 manual and 6 automatic alignment,
// 5 selection, 7 difference map, 8 report, 9 and 10 the two models' views,
// 11 model information, 12 2-D slice, 13 to 16 the report's additions (2-D
// and 3-D capture, text, difference information).
static void ostravaQCGlyphs(const std::string& dir) {
  const QColor reference(0, 128, 192), compared(160, 160, 160), ink(40, 48, 64), red(200, 50, 40);
  QDir().mkpath(QString::fromStdString(dir + "/OstravaQC"));
  auto shell = [](QPainter& p, const QColor& fill, QPointF at, double opacity = 1.0) {
    p.setOpacity(opacity);
    p.setPen(QPen(fill.darker(160), 1.2));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(at.x(), at.y(), 13, 18), 6, 5);
    p.setOpacity(1.0);
  };
  auto badge = [&ink](QPainter& p, const char* text) {
    QFont f(QStringLiteral("DejaVu Sans"), 7, QFont::Bold);
    f.setPixelSize(9);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(0, 19, 30, 11), Qt::AlignCenter, QString::fromLatin1(text));
  };
  for (int index = 1; index <= 16; ++index) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
      case 1:
        p.setPen(QPen(reference.darker(150), 1.2));
        p.setBrush(reference);
        p.drawRoundedRect(QRectF(4, 4, 22, 22), 2, 2);
        p.setBrush(QColor(245, 245, 245));
        p.drawRect(QRectF(9, 4, 12, 8));
        break;
      case 2:
      case 9:
        shell(p, reference, {8, 2});
        badge(p, index == 2 ? "REF" : "");
        break;
      case 3:
      case 10:
        shell(p, compared, {8, 2});
        badge(p, index == 3 ? "CMP" : "");
        break;
      case 4:
      case 6:
        shell(p, reference, {3, 2}, 0.8);
        shell(p, compared, {12, 4}, 0.8);
        badge(p, index == 4 ? "HAND" : "AUTO");
        break;
      case 5:
        shell(p, compared, {8, 2});
        p.setPen(QPen(red, 1.4, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(9, 6, 11, 10));
        break;
      case 7: {
        QLinearGradient bands(0, 2, 0, 20);
        bands.setColorAt(0, QColor(220, 40, 40));
        bands.setColorAt(0.5, QColor(60, 180, 60));
        bands.setColorAt(1, QColor(40, 80, 220));
        p.setPen(QPen(ink, 1));
        p.setBrush(bands);
        p.drawRoundedRect(QRectF(8, 2, 13, 18), 6, 5);
        break;
      }
      case 8:
      case 13:
      case 14:
      case 15:
      case 16:
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(6, 2, 18, 24));
        p.setPen(QPen(QColor(40, 80, 160), 1.4));
        for (double y : {7.0, 11.0, 15.0}) p.drawLine(QPointF(9, y), QPointF(21, y));
        if (index > 8) {
          p.setPen(QPen(QColor(30, 140, 70), 2.2, Qt::SolidLine, Qt::RoundCap));
          p.drawLine(QPointF(20, 22), QPointF(28, 22));
          p.drawLine(QPointF(24, 18), QPointF(24, 26));
          const char* what[] = {"2D", "3D", "T", "Δ"};
          QFont f(QStringLiteral("DejaVu Sans"), 7, QFont::Bold);
          f.setPixelSize(8);
          p.setFont(f);
          p.setPen(ink);
          p.drawText(QRectF(6, 16, 14, 10), Qt::AlignCenter, QString::fromUtf8(what[index - 13]));
        }
        break;
      case 11:
        p.setPen(QPen(ink, 1.4));
        p.setBrush(QColor(230, 235, 245));
        p.drawEllipse(QRectF(5, 5, 20, 20));
        badge(p, "");
        p.drawText(QRectF(5, 5, 20, 20), Qt::AlignCenter, QStringLiteral("i"));
        break;
      case 12:
        shell(p, compared, {8, 2}, 0.6);
        p.setPen(QPen(red, 2));
        p.drawLine(QPointF(2, 11), QPointF(28, 11));
        break;
      default:
        break;
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(dir + "/OstravaQC/" + name), "PNG");
  }
}

// The shell QA edition's two step pictures (Images/EKSkinVerify), 200 x 120:
// Slice.bmp the two shells cut by one plane with their two section lines,
// DiffMap.bmp the compared shell in the difference map's colour bands.
static void ostravaQCPictures(const std::string& dir) {
  QDir().mkpath(QString::fromStdString(dir + "/EKSkinVerify"));
  auto shellPath = [](double dx) {
    QPainterPath path;
    path.moveTo(60 + dx, 110);
    path.cubicTo(40 + dx, 80, 50 + dx, 25, 85 + dx, 12);
    path.cubicTo(115 + dx, 2, 140 + dx, 25, 130 + dx, 50);
    path.cubicTo(124 + dx, 68, 140 + dx, 90, 128 + dx, 110);
    path.closeSubpath();
    return path;
  };
  QImage slice(200, 120, QImage::Format_RGB32);
  slice.fill(QColor(245, 245, 245));
  {
    QPainter p(&slice);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 90, 140), 1.5));
    p.setBrush(QColor(0, 128, 192, 90));
    p.drawPath(shellPath(0));
    p.setPen(QPen(QColor(110, 110, 110), 1.5));
    p.setBrush(QColor(160, 160, 160, 90));
    p.drawPath(shellPath(8));
    p.setPen(QPen(QColor(200, 50, 40), 2, Qt::DashLine));
    p.drawLine(QPointF(20, 60), QPointF(180, 60));
  }
  slice.save(QString::fromStdString(dir + "/EKSkinVerify/Slice.bmp"), "BMP");
  QImage map(200, 120, QImage::Format_RGB32);
  map.fill(QColor(245, 245, 245));
  {
    QPainter p(&map);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bands(0, 10, 0, 110);
    bands.setColorAt(0, QColor(220, 40, 40));
    bands.setColorAt(0.35, QColor(240, 200, 40));
    bands.setColorAt(0.55, QColor(60, 180, 60));
    bands.setColorAt(1, QColor(40, 80, 220));
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(bands);
    p.drawPath(shellPath(4));
    for (int k = 0; k < 5; ++k) {
      static const QColor scale[] = {{220, 40, 40}, {240, 200, 40}, {60, 180, 60}, {40, 160, 200}, {40, 80, 220}};
      p.fillRect(QRectF(170, 15 + 18 * k, 14, 18), scale[k]);
    }
  }
  map.save(QString::fromStdString(dir + "/EKSkinVerify/DiffMap.bmp"), "BMP");
}

// The milling edition's process buttons (Images/Fresko): ImageNN.png,
// 30 x 30, one per image index of its toolbar (1 save tree, 2 open the
// modelled shell, 3 mill, 4 save model, 5 milling preview).
static void freskoMillingGlyphs(const std::string& dir) {
  const QColor teal(20, 110, 130), orange(230, 140, 30), shell(225, 180, 150), steel(150, 160, 170);
  QDir().mkpath(QString::fromStdString(dir + "/Fresko"));
  for (int index = 1; index <= 5; ++index) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    auto drawShell = [&](QRectF box) {
      p.setPen(QPen(shell.darker(160), 1.2));
      p.setBrush(shell);
      p.drawRoundedRect(box, box.width() / 2.5, box.height() / 3);
    };
    auto drawDisk = [&](QColor colour) {
      p.setPen(QPen(colour.darker(150), 1.2));
      p.setBrush(colour);
      p.drawRoundedRect(QRectF(4, 4, 22, 22), 2, 2);
      p.setBrush(QColor(245, 245, 245));
      p.drawRect(QRectF(9, 4, 12, 8));
    };
    switch (index) {
      case 1:
        drawDisk(teal);
        p.setPen(QPen(QColor(245, 245, 245), 1.6));
        for (double y : {17.0, 21.0}) p.drawLine(QPointF(9, y), QPointF(21, y));
        break;
      case 2:
        p.setPen(QPen(orange.darker(150), 1.2));
        p.setBrush(orange);
        p.drawRoundedRect(QRectF(3, 9, 24, 17), 2, 2);
        drawShell(QRectF(9, 4, 12, 16));
        break;
      case 3: {
        drawShell(QRectF(4, 12, 14, 15));
        drawMillingHead(p, QPen(steel.darker(160), 1.2), steel, QRectF(20, 3, 5, 15), 6);
        p.setPen(QPen(orange, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(18, 22), QPointF(20, 20));
        break;
      }
      case 4:
        drawDisk(orange);
        drawShell(QRectF(10, 14, 10, 11));
        break;
      case 5:
        drawShell(QRectF(7, 3, 16, 24));
        p.setPen(QPen(QColor(0, 128, 0), 1.6));
        for (double y : {8.0, 12.0, 16.0, 20.0, 24.0}) p.drawLine(QPointF(4, y), QPointF(26, y));
        break;
      default:
        break;
    }
    p.end();
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(dir + "/Fresko/" + name), "PNG");
  }
}

// The milling panel's overview (Images/Fresko/Overview.bmp), 240 x 150: the
// shell on its fixture seen from the side, with the three corrections the
// panel offers: Y widens the milled diameter, X moves the milling towards
// the fixture, Z turns the fixture.
static void freskoMillingOverview(const std::string& dir) {
  QImage im(240, 150, QImage::Format_RGB32);
  im.fill(QColor(245, 245, 245));
  QPainter p(&im);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor fixture(150, 160, 170), shell(225, 180, 150), axis(20, 110, 130), tool(90, 100, 110);
  // The fixture: a plate on its spindle, the shell standing on it.
  p.setPen(QPen(fixture.darker(150), 1.5));
  p.setBrush(fixture);
  p.drawRect(QRectF(30, 112, 120, 12));
  p.drawRect(QRectF(80, 124, 20, 18));
  p.setPen(QPen(shell.darker(160), 1.5));
  p.setBrush(shell);
  p.drawRoundedRect(QRectF(62, 40, 56, 72), 24, 20);
  // The milling head beside the shell.
  drawMillingHead(p, QPen(tool.darker(140), 1.2), tool, QRectF(150, 30, 12, 44), 12);
  auto arrow = [&](QPointF from, QPointF to) {
    p.setPen(QPen(axis, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const double a = std::atan2(to.y() - from.y(), to.x() - from.x());
    for (double side : {2.6, -2.6})
      p.drawLine(to, QPointF(to.x() - 8 * std::cos(a + side / 6), to.y() - 8 * std::sin(a + side / 6)));
  };
  QFont label(QStringLiteral("DejaVu Sans"), 10, QFont::Bold);
  p.setFont(label);
  // Y: across the shell, both ways.
  arrow(QPointF(90, 30), QPointF(40, 30));
  arrow(QPointF(90, 30), QPointF(140, 30));
  p.setPen(axis);
  p.drawText(QPointF(86, 22), QStringLiteral("Y"));
  // X: down towards the fixture.
  arrow(QPointF(185, 40), QPointF(185, 105));
  p.setPen(axis);
  p.drawText(QPointF(192, 78), QStringLiteral("X"));
  // Z: the fixture's turn about its spindle.
  p.setPen(QPen(axis, 2));
  p.setBrush(Qt::NoBrush);
  p.drawArc(QRectF(20, 126, 140, 20), 200 * 16, 140 * 16);
  arrow(QPointF(140, 143), QPointF(152, 138));
  p.setPen(axis);
  p.drawText(QPointF(8, 140), QStringLiteral("Z"));
  p.end();
  QDir().mkpath(QString::fromStdString(dir + "/Fresko"));
  im.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(dir + "/Fresko/Overview.bmp"), "BMP");
}

// The process buttons of the small editions, ImageNN.png at 30 x 30 by the
// image index of their toolbars: Images/Identify (1 save tree, 2 open and
// identify, 3 save model), Images/TextureProjection and
// Images/BRDFVisualization (0 open the scanned model, 1 project onto it),
// Images/ScannerVexil (0 scan preferences, 1 perform the scans, 2 save the
// batch, 3 and 4 the normal and the super user, 5 the quality result),
// Images/QCSample (0 scan preferences, 1 perform the scan, 2 run the
// macro, 3 view the report), Images/SurfaceTool (0 open the point cloud,
// 1 remove a selection, 2 make the surface, 3 save).
static void smallEditionGlyphs(const std::string& dir) {
  const QColor blue(40, 90, 160), green(40, 140, 70), grey(120, 120, 120), amber(220, 150, 30), skin(225, 185, 150);
  auto save = [&dir](const QImage& im, const char* folder, int index) {
    QDir().mkpath(QString::fromStdString(dir + "/" + folder));
    char name[32];
    std::snprintf(name, sizeof(name), "Image%02d.png", index);
    im.save(QString::fromStdString(dir + "/" + folder + "/" + name), "PNG");
  };
  auto draw = [&](const char* folder, int index, auto paint) {
    QImage im(30, 30, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    p.end();
    save(im, folder, index);
  };
  auto disk = [](QPainter& p, QColor colour) {
    p.setPen(QPen(colour.darker(150), 1.2));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(4, 4, 22, 22), 2, 2);
    p.setBrush(QColor(245, 245, 245));
    p.drawRect(QRectF(9, 4, 12, 8));
  };
  auto folderOpen = [](QPainter& p, QColor colour) {
    p.setPen(QPen(colour.darker(150), 1.2));
    p.setBrush(colour);
    p.drawRoundedRect(QRectF(3, 10, 24, 16), 2, 2);
    p.drawRect(QRectF(3, 7, 10, 4));
  };
  auto blob = [&skin](QPainter& p, QRectF box) {
    p.setPen(QPen(skin.darker(160), 1.2));
    p.setBrush(skin);
    p.drawEllipse(box);
  };
  // Identify: save tree, open, identify (a tag on a shell), save model.
  draw("Identify", 1, [&](QPainter& p) { disk(p, blue); });
  draw("Identify", 2, [&](QPainter& p) {
    folderOpen(p, amber);
    blob(p, QRectF(10, 3, 12, 14));
    p.setPen(QPen(blue, 1.6));
    p.drawText(QRectF(8, 14, 16, 12), Qt::AlignCenter, QStringLiteral("ID"));
  });
  draw("Identify", 3, [&](QPainter& p) {
    disk(p, green);
    blob(p, QRectF(10, 14, 10, 10));
  });
  // Texture projection and BRDF: open the scanned model, project onto it.
  for (const char* folder : {"TextureProjection", "BRDFVisualization"}) {
    const bool brdf = std::string(folder) == "BRDFVisualization";
    draw(folder, 0, [&](QPainter& p) {
      folderOpen(p, amber);
      blob(p, QRectF(9, 4, 13, 13));
    });
    draw(folder, 1, [&](QPainter& p) {
      blob(p, QRectF(10, 10, 17, 17));
      if (brdf) {
        QRadialGradient shine(QPointF(15, 15), 8);
        shine.setColorAt(0, QColor(255, 255, 255, 230));
        shine.setColorAt(1, QColor(255, 255, 255, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(shine);
        p.drawEllipse(QRectF(10, 10, 12, 12));
      } else {
        p.setPen(QPen(blue, 1.4));
        for (int k = 0; k < 3; ++k) p.drawLine(QPointF(3, 3 + 2 * k), QPointF(14 + 4 * k, 14 + 2 * k));
        p.setBrush(blue);
        p.drawRect(QRectF(2, 2, 6, 6));
      }
    });
  }
  // Scanner verification: preferences, perform the scans, save, quality.
  // The quality-control sample's scan preferences and scan look the same.
  for (const char* folder : {"ScannerVexil", "QCSample"}) {
    draw(folder, 0, [&](QPainter& p) {
      p.setPen(QPen(grey.darker(140), 1.2));
      p.setBrush(grey);
      p.drawEllipse(QRectF(6, 6, 18, 18));
      p.setBrush(QColor(245, 245, 245));
      p.drawEllipse(QRectF(11, 11, 8, 8));
      for (int k = 0; k < 8; ++k) {
        const double a = k * 3.14159265358979 / 4;
        p.drawLine(QPointF(15 + 9 * std::cos(a), 15 + 9 * std::sin(a)),
                   QPointF(15 + 12 * std::cos(a), 15 + 12 * std::sin(a)));
      }
    });
    draw(folder, 1, [&](QPainter& p) {
      p.setPen(QPen(grey.darker(150), 1.2));
      p.setBrush(grey);
      p.drawRect(QRectF(3, 22, 24, 5));
      p.setBrush(QColor(250, 250, 250));
      p.drawRect(QRectF(9, 12, 12, 10));
      p.setPen(QPen(QColor(220, 30, 30), 1.4));
      p.drawLine(QPointF(4, 3), QPointF(13, 16));
      p.drawLine(QPointF(26, 3), QPointF(17, 16));
    });
  }
  // The surface tool: open the point cloud, remove a square, make the
  // surface, save it.
  draw("SurfaceTool", 0, [&](QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(blue);
    for (int k = 0; k < 16; ++k) p.drawEllipse(QPointF(6 + (k % 4) * 6 + (k / 4) % 2 * 2, 7 + (k / 4) * 5.5), 1.4, 1.4);
  });
  draw("SurfaceTool", 1, [&](QPainter& p) {
    p.setPen(QPen(grey.darker(140), 1.2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5, 5, 20, 20));
    p.setPen(QPen(QColor(220, 30, 30), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 10), QPointF(20, 20));
    p.drawLine(QPointF(20, 10), QPointF(10, 20));
  });
  draw("SurfaceTool", 2, [&](QPainter& p) {
    p.setPen(QPen(green.darker(150), 1.1));
    p.setBrush(green.lighter(130));
    const QPointF a(4, 24), b(15, 5), c(26, 24), m(15, 17);
    for (const auto& t :
         {std::array<QPointF, 3>{a, b, m}, std::array<QPointF, 3>{b, c, m}, std::array<QPointF, 3>{a, m, c}})
      p.drawPolygon(t.data(), 3);
  });
  draw("SurfaceTool", 3, [&](QPainter& p) { disk(p, blue); });
  // The quality-control sample: run the macro, view the report.
  draw("QCSample", 2, [&](QPainter& p) {
    p.setPen(QPen(green.darker(150), 1.2));
    p.setBrush(green);
    p.drawEllipse(QRectF(3, 3, 24, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 250, 250));
    p.drawPolygon(QPolygonF({QPointF(12, 9), QPointF(22, 15), QPointF(12, 21)}));
  });
  draw("QCSample", 3, [&](QPainter& p) {
    p.setPen(QPen(blue.darker(150), 1.2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(7, 3, 16, 24));
    p.setPen(QPen(blue, 1.4));
    for (double y : {9.0, 13.0, 17.0, 21.0}) p.drawLine(QPointF(10, y), QPointF(20, y));
  });
  draw("ScannerVexil", 2, [&](QPainter& p) {
    disk(p, blue);
    p.setPen(QPen(QColor(245, 245, 245), 1.6));
    for (double x : {11.0, 15.0, 19.0})
      for (double y : {17.0, 21.0}) p.drawPoint(QPointF(x, y));
  });
  // The main window's user-level button: 3 the normal user, 4 the super
  // user (with a star).
  for (int index : {3, 4})
    draw("ScannerVexil", index, [&](QPainter& p) {
      p.setPen(QPen(blue.darker(150), 1.2));
      p.setBrush(blue);
      p.drawEllipse(QRectF(10, 4, 10, 10));
      p.drawRoundedRect(QRectF(6, 15, 18, 12), 5, 5);
      if (index == 4) {
        QPolygonF star;
        for (int k = 0; k < 10; ++k) {
          const double a = -3.14159265358979 / 2 + k * 3.14159265358979 / 5, r = k % 2 ? 2.5 : 6;
          star << QPointF(23 + r * std::cos(a), 8 + r * std::sin(a));
        }
        p.setPen(QPen(amber.darker(150), 1));
        p.setBrush(amber);
        p.drawPolygon(star);
      }
    });
  draw("ScannerVexil", 5, [&](QPainter& p) {
    p.setPen(QPen(green.darker(150), 1.2));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(QRectF(4, 4, 22, 22));
    p.setPen(QPen(green, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(8, 16), QPointF(13, 21), QPointF(22, 9)}));
  });
}

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  std::string dir = argv[1];
  // Logo: a ring with three bars, dark teal, 96 x 36
  const int W = 96, H = 36;
  QImage logo(W, H, QImage::Format_ARGB32);
  logo.fill(Qt::transparent);
  {
    QPainter p(&logo);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 90, 110), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(5, 5, 26, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 90, 110));
    p.drawRoundedRect(QRectF(40, 8, 50, 5), 2, 2);
    p.drawRoundedRect(QRectF(40, 16, 38, 5), 2, 2);
    p.drawRoundedRect(QRectF(40, 24, 44, 5), 2, 2);
    p.setBrush(QColor(230, 140, 30));
    p.drawEllipse(QRectF(14, 14, 8, 8));
  }
  std::vector<uint8_t> rgb(W * H * 3), a(W * H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      QRgb c = logo.pixel(x, y);
      int al = qAlpha(c);
      // un-premultiplied colour; transparent pixels white
      int r = al ? qRed(c) : 255, g = al ? qGreen(c) : 255, b = al ? qBlue(c) : 255;
      rgb[(y * W + x) * 3] = b;
      rgb[(y * W + x) * 3 + 1] = g;
      rgb[(y * W + x) * 3 + 2] = r;
      a[y * W + x] = al;
    }
  stamp(rgb, W, H, 3);
  stamp(a, W, H, 1);
  writeBmp((dir + "/logo/QuorinLogo.bmp").c_str(), rgb, W, H, 3);
  writeBmp((dir + "/logo/QuorinLogoMask.bmp").c_str(), a, W, H, 1);
  // Corner picture: a soft quarter circle, 72 x 72
  QImage corner(72, 72, QImage::Format_RGB32);
  corner.fill(QColor(255, 255, 255));
  {
    QPainter p(&corner);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(72, 72), 72);
    g.setColorAt(0, QColor(200, 215, 225));
    g.setColorAt(1, QColor(255, 255, 255));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(72, 72), 72, 72);
  }
  corner.save(QString::fromStdString(dir + "/logo/BackgroundImage.jpg"), "JPG", 90);
  // Icons, 22 x 22: default, and one per family
  struct Ic {
    const char* name;
    QColor c;
    int shape;
  } ics[] = {{"Default", QColor(128, 128, 128), 0}, {"FamilyP", QColor(40, 120, 200), 1},
             {"FamilyS", QColor(40, 160, 70), 2},   {"FamilyN", QColor(210, 170, 40), 3},
             {"FamilyI", QColor(170, 60, 170), 4},  {"FamilyO", QColor(210, 90, 40), 5}};
  for (auto& ic : ics) {
    QImage im(22, 22, QImage::Format_ARGB32);
    im.fill(Qt::transparent);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ic.c.darker(150), 1.2));
    p.setBrush(ic.c);
    switch (ic.shape) {
      case 0:
        p.drawRoundedRect(QRectF(4, 4, 14, 14), 3, 3);
        break;
      case 1:
        p.drawEllipse(QRectF(3, 3, 16, 16));
        break;
      case 2: {
        QPolygonF t;
        t << QPointF(11, 3) << QPointF(19, 18) << QPointF(3, 18);
        p.drawPolygon(t);
        break;
      }
      case 3: {
        QPainterPath f;
        f.moveTo(2, 6);
        f.lineTo(8, 6);
        f.lineTo(10, 8);
        f.lineTo(20, 8);
        f.lineTo(20, 18);
        f.lineTo(2, 18);
        f.closeSubpath();
        p.drawPath(f);
        break;
      }
      case 4:
        p.drawRect(QRectF(3, 3, 16, 16));
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(QPointF(6, 16), QPointF(16, 6));
        break;
      case 5: {
        QPolygonF d;
        d << QPointF(11, 2) << QPointF(20, 11) << QPointF(11, 20) << QPointF(2, 11);
        p.drawPolygon(d);
        break;
      }
    }
    p.end();
    im.save(QString::fromStdString(dir + "/Icons/" + ic.name + ".png"), "PNG");
  }
  // The plain edition's picture on the splash and about windows, 420 x 240:
  // the name over a blue gradient beside a triangulated dome.
  QImage edition(420, 240, QImage::Format_RGB32);
  {
    QPainter p(&edition);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(18, 52, 110));
    sky.setColorAt(1, QColor(48, 112, 190));
    p.fillRect(edition.rect(), sky);
    const QPointF centre(320, 150);
    const double radius = 70;
    for (int i = 0; i < 8; ++i) {
      const double a0 = M_PI * i / 8, a1 = M_PI * (i + 1) / 8;
      QPolygonF fan;
      fan << centre << QPointF(centre.x() + radius * std::cos(a0), centre.y() - radius * std::sin(a0))
          << QPointF(centre.x() + radius * std::cos(a1), centre.y() - radius * std::sin(a1));
      p.setPen(QPen(QColor(90, 110, 150), 1));
      p.setBrush(i % 2 ? QColor(200, 205, 215) : QColor(170, 180, 200));
      p.drawPolygon(fan);
    }
    p.setPen(QPen(QColor(230, 230, 240), 2));
    p.drawLine(QPointF(240, 150), QPointF(400, 150));
    QFont name(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QPointF(24, 110), QStringLiteral("Mordana"));
    QFont subtitle(QStringLiteral("DejaVu Sans"), 11);
    p.setFont(subtitle);
    p.setPen(QColor(215, 225, 245));
    p.drawText(QPointF(26, 140), QStringLiteral("3-D scanning and modelling"));
  }
  edition.convertToFormat(QImage::Format_Indexed8).save(QString::fromStdString(dir + "/Mordana.bmp"), "BMP");
  // The scanning edition's picture: the same dome under a laser fan, in teal.
  QImage scanning(420, 240, QImage::Format_RGB32);
  {
    QPainter p(&scanning);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 240);
    sky.setColorAt(0, QColor(12, 70, 80));
    sky.setColorAt(1, QColor(30, 130, 140));
    p.fillRect(scanning.rect(), sky);
    p.setPen(QPen(QColor(235, 80, 60), 2));
    p.drawLine(QPointF(280, 20), QPointF(320, 120));
    p.drawLine(QPointF(360, 20), QPointF(320, 120));
    p.setPen(QPen(QColor(90, 110, 150), 1));
    p.setBrush(QColor(200, 205, 215));
    p.drawEllipse(QRectF(260, 140, 120, 36));
    p.setBrush(QColor(230, 140, 30));
    p.drawEllipse(QRectF(300, 110, 40, 44));
    QFont name(QStringLiteral("DejaVu Sans"), 30, QFont::Bold);
    p.setFont(name);
    p.setPen(Qt::white);
    p.drawText(QPointF(24, 110), QStringLiteral("Pelvara"));
    QFont subtitle(QStringLiteral("DejaVu Sans"), 11);
    p.setFont(subtitle);
    p.setPen(QColor(215, 235, 240));
    p.drawText(QPointF(26, 140), QStringLiteral("3-D scanning for the lab"));
  }
  scanning.convertToFormat(QImage::Format_Indexed8).save(QString::fromStdString(dir + "/Pelvara.bmp"), "BMP");
  buttonGlyphs(dir);
  sorvikMeasurementGlyphs(dir);
  sorvikIGESExportGlyphs(dir);
  osmarGlyphs(dir);
  sorvikIGESLayoutPictures(dir);
  sorvikLastCombinePicture(dir);
  sorvikStandardAlignPicture(dir);
  sorvikSpringAdjustPicture(dir);
  sorvikStdCompareGlyphs(dir);
  sorvikModellingGlyphs(dir);
  sorvikScanGlyphs(dir);
  sorvikLastCombineGlyphs(dir);
  sorvikLastCombineSpeedGlyphs(dir);
  sorvikCompareGlyphs(dir);
  sorvikStdPrepareGlyphs(dir);
  sorvikModifiedLastGlyphs(dir, "ModifyShape", /*spring=*/true);
  sorvikModifiedLastGlyphs(dir, "NettoBrutto", /*spring=*/false);
  freskoMillingGlyphs(dir);
  kestrelGlyphs(dir);
  ostravaQCGlyphs(dir);
  ostravaQCPictures(dir);
  freskoMillingOverview(dir);
  smallEditionGlyphs(dir);
  promptGlyphs(dir);
  castGlyphs(dir);
  dentalGlyphs(dir);
  ponticRegistrationHelp(dir);
  dieRegistrationHelp(dir);
  scannerAccuracyHelp(dir);
  ostravaWarnings(dir);
  ostravaCheckMarks(dir);
  ostravaInitialVentIcon(dir);
  ostravaInfoButtons(dir);
  kindIcons(dir);
  return 0;
}
