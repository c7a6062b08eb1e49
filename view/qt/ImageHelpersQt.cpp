/*
 * Turns the label's picture into a 24-bit bitmap for the bilinear sampler, and derives frame sizes
 * as outer less client geometry.
 */
#include "view/qt/ImageHelpersQt.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>

#include "geometry/ImageHelpersUnit.h"

void SampleImageBilinearBytes(const QLabel& image, std::array<uint8_t, 3>& bytes, float x, float y) {
  bytes = {0, 0, 0};
  const QImage shown = image.pixmap().toImage().convertToFormat(QImage::Format_BGR888);
  // A label without a picture gives a null image here, which leaves the zeros set above.
  if (shown.isNull()) return;
  TPicture bitmap(shown.width(), shown.height(), 24);
  for (int32_t row = 0; row < shown.height(); ++row)
    std::copy_n(shown.constScanLine(row), bitmap.RowBytes(), bitmap.ScanLine(row));
  SampleBitmapBilinearBytes(bitmap, bytes, x, y);
}

int32_t FormFrameHeight(const QWidget& form) { return form.frameGeometry().height() - form.height(); }

int32_t FormFrameWidth(const QWidget& form) { return form.frameGeometry().width() - form.width(); }
