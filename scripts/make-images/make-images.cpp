// Makes the pictures in Images/: the logo and its mask (stamped with the
// pixel-sum stamp that the view background checks), the corner picture, the
// tree icons and the plain edition's splash and about picture. Build with
//   g++ -std=c++17 -fPIC make-images.cpp -o make-images $(pkg-config --cflags --libs Qt6Gui)
// and run as QT_QPA_PLATFORM=offscreen ./make-images <repository>/Images

#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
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
  return 0;
}
