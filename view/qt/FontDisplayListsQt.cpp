#include "view/qt/FontDisplayListsQt.h"

#include <GL/gl.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>
#include <vector>

#include "platform/CodePage.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kFirst = 32, kLast = 254;

}  // namespace

QFont ViewTextFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPointSize(8);
  // glBitmap draws single bits: smoothed edges would only be lost.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

uint32_t BuildFontDisplayLists(const QFont& font) {
  const GLuint base = glGenLists(kLast - kFirst + 1);
  if (base == 0) return 0;
  const QFontMetrics metrics(font);
  const int height = metrics.height(), descent = metrics.descent();
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (int code = kFirst; code <= kLast; ++code) {
    const std::string utf8 = Cp1252ToUtf8(std::string(1, static_cast<char>(code)));
    const QString ch = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const int advance = metrics.horizontalAdvance(ch);
    const int width = std::max(advance, 1);
    // Qt's raster engine draws no text into 1-bit images: the glyph is drawn
    // in grey levels and its darker half becomes the bitmap.
    QImage glyph(width, height, QImage::Format_Grayscale8);
    glyph.fill(255);
    {
      QPainter painter(&glyph);
      painter.setFont(font);
      painter.setPen(Qt::black);
      painter.drawText(0, height - descent, ch);
    }
    // glBitmap rows run from the bottom, most significant bit first.
    const int rowBytes = (width + 7) / 8;
    std::vector<GLubyte> bits(static_cast<size_t>(rowBytes) * height, 0);
    for (int y = 0; y < height; ++y) {
      const uchar* line = glyph.constScanLine(height - 1 - y);
      for (int x = 0; x < width; ++x)
        if (line[x] < 128) bits[static_cast<size_t>(y) * rowBytes + x / 8] |= static_cast<GLubyte>(0x80 >> (x % 8));
    }
    glNewList(base + static_cast<GLuint>(code - kFirst), GL_COMPILE);
    glBitmap(width, height, 0, static_cast<GLfloat>(descent), static_cast<GLfloat>(advance), 0, bits.data());
    glEndList();
  }
  return base;
}

void InstallFontTextMeasurer(const QFont& font) {
  SetTextMeasurer([font](const std::string& text, float& width, float& height) {
    const QFontMetrics metrics(font);
    width = static_cast<float>(metrics.horizontalAdvance(QString::fromStdString(text)));
    height = static_cast<float>(metrics.height());
    return true;
  });
}
