// Makes the dental pictures the teeth setup forms show, into the program
// folder: per quadrant and tooth a button glyph (a tooth outline with its
// number; the "ok" variant, shown once the tooth's width is set, filled
// green with a tick), the tooth editor's pictures of the width and of one,
// two and four prominent points, and its first picture of the whole jaw.
// Run at build time on Qt's offscreen platform:
//   teeth-pictures-maker <program folder>
// and writes <program folder>/icons/teeth/*.bmp and
// <program folder>/images/teeth/TeethExtra.bmp.

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// A tooth outline in a W x H box: the crown, and the roots towards the
// jaw (up for the upper jaw).
QPainterPath TeethPictureTooth(double w, double h, bool upper, int roots) {
  QPainterPath crown;
  const double crownTop = upper ? h * 0.45 : h * 0.08;
  const double crownHeight = h * 0.47;
  crown.addRoundedRect(QRectF(w * 0.12, crownTop, w * 0.76, crownHeight), w * 0.2, w * 0.2);
  QPainterPath path = crown;
  for (int r = 0; r < roots; ++r) {
    const double left = w * (0.2 + 0.6 * r / roots), right = w * (0.2 + 0.6 * (r + 1) / roots);
    const double tip = upper ? h * 0.04 : h * 0.96;
    const double base = upper ? crownTop + 2 : crownTop + crownHeight - 2;
    QPainterPath root;
    root.moveTo(left + 1, base);
    root.quadTo((left + right) / 2 - (right - left) * 0.2, tip, (left + right) / 2, tip);
    root.quadTo((left + right) / 2 + (right - left) * 0.2, tip, right - 1, base);
    root.closeSubpath();
    path = path.united(root);
  }
  return path;
}

int TeethPictureRoots(int tooth) { return tooth <= 3 ? 1 : (tooth <= 5 ? 2 : 3); }

bool TeethPictureSave(const QImage& image, const std::filesystem::path& file) {
  if (image.save(QString::fromStdString(file.string()), "BMP")) return true;
  std::fprintf(stderr, "teeth-pictures-maker: cannot write %s\n", file.string().c_str());
  return false;
}

QImage TeethPictureGlyph(bool upper, int tooth, bool ok) {
  QImage image(24, 24, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 64, 64), 1.2));
  p.setBrush(ok ? QColor(120, 200, 120) : QColor(236, 232, 220));
  p.drawPath(TeethPictureTooth(24, 24, upper, TeethPictureRoots(tooth)));
  QFont font;
  font.setPixelSize(9);
  font.setBold(true);
  p.setFont(font);
  p.setPen(Qt::black);
  const QRectF crown(0, upper ? 11 : 2, 24, 11);
  p.drawText(crown, Qt::AlignCenter, QString::number(tooth));
  if (ok) {
    p.setPen(QPen(QColor(0, 110, 0), 2));
    const double y = upper ? 3 : 16;
    p.drawLine(QPointF(15, y + 3), QPointF(17.5, y + 5.5));
    p.drawLine(QPointF(17.5, y + 5.5), QPointF(22, y));
  }
  return image;
}

// The editor's picture of a molar crown seen from above, with the width's
// double arrow or the prominent points.
QImage TeethPictureMode(int points) {
  QImage image(160, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 64, 64), 2));
  p.setBrush(QColor(236, 232, 220));
  p.drawRoundedRect(QRectF(30, 20, 100, 80), 30, 30);
  if (points == 0) {
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(QPointF(30, 60), QPointF(130, 60));
    p.setBrush(Qt::black);
    const QPointF left[3] = {{30, 60}, {40, 54}, {40, 66}};
    const QPointF right[3] = {{130, 60}, {120, 54}, {120, 66}};
    p.drawPolygon(left, 3);
    p.drawPolygon(right, 3);
    p.setBrush(QColor(0, 0, 255));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(30, 60), 5, 5);
    p.drawEllipse(QPointF(130, 60), 5, 5);
    return image;
  }
  p.setBrush(QColor(0, 0, 255));
  p.setPen(Qt::NoPen);
  const QPointF one[1] = {{80, 60}};
  const QPointF two[2] = {{60, 60}, {100, 60}};
  const QPointF four[4] = {{60, 45}, {100, 45}, {60, 75}, {100, 75}};
  const QPointF* at = points == 1 ? one : (points == 2 ? two : four);
  for (int i = 0; i < points; ++i) p.drawEllipse(at[i], 6, 6);
  return image;
}

// The jaw as two arches of eight teeth a side.
QImage TeethPictureJaw() {
  QImage image(160, 120, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(64, 64, 64), 1));
  p.setBrush(QColor(236, 232, 220));
  for (int side = -1; side <= 1; side += 2)
    for (int tooth = 1; tooth <= 8; ++tooth) {
      const double a = (tooth - 0.5) / 8.0 * 1.35;
      const double x = 80 + side * 62 * std::sin(a), y = 18 + 88 * (1 - std::cos(a));
      const double r = 4 + tooth * 0.6;
      p.drawEllipse(QPointF(x, y), r, r);
    }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: teeth-pictures-maker <program folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::filesystem::path icons = root / "icons" / "teeth";
  const std::filesystem::path images = root / "images" / "teeth";
  std::error_code error;
  std::filesystem::create_directories(icons, error);
  std::filesystem::create_directories(images, error);
  bool good = true;
  for (const char* quadrant : {"ur", "ul", "lr", "ll"})
    for (int tooth = 1; tooth <= 8; ++tooth)
      for (bool ok : {false, true}) {
        const std::string name = std::string(quadrant) + std::to_string(tooth) + (ok ? "ok" : "") + ".bmp";
        good = TeethPictureSave(TeethPictureGlyph(quadrant[0] == 'u', tooth, ok), icons / name) && good;
      }
  good = TeethPictureSave(TeethPictureMode(0), icons / "ToothWidth.bmp") && good;
  good = TeethPictureSave(TeethPictureMode(1), icons / "ToothProm1.bmp") && good;
  good = TeethPictureSave(TeethPictureMode(2), icons / "ToothProm2.bmp") && good;
  good = TeethPictureSave(TeethPictureMode(4), icons / "ToothProm4.bmp") && good;
  good = TeethPictureSave(TeethPictureJaw(), images / "TeethExtra.bmp") && good;
  return good ? 0 : 1;
}
