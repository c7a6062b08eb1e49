#include "view/qt/RichTextBitmapQt.h"

#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextOption>
#include <cmath>
#include <memory>

#include "geometry/ImageHelpersUnit.h"

void RichTextToBitmap(const QTextEdit& richEdit, TPicture& bitmap, float scale) {
  if (bitmap.Empty() || !(scale > 0) || !std::isfinite(scale)) return;
  if (bitmap.BitCount() != 24) CopyGraphicToBitmap24(bitmap, TPicture(bitmap));
  const double pageWidth = std::nearbyint(bitmap.Width() / static_cast<double>(scale));
  const double pageHeight = std::nearbyint(bitmap.Height() / static_cast<double>(scale));
  if (pageWidth < 1 || pageHeight < 1) return;
  // The picture's own rows, blue-green-red, seen by Qt in place.
  QImage image(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.RowBytes(), QImage::Format_BGR888);
  // A copy, so that laying the text out for the page leaves the edit's own wrapping alone.
  std::unique_ptr<QTextDocument> page(richEdit.document()->clone());
  page->setDocumentMargin(0);
  QTextOption wrapping = page->defaultTextOption();
  wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  page->setDefaultTextOption(wrapping);
  page->setTextWidth(pageWidth);
  QPainter painter(&image);
  painter.scale(bitmap.Width() / pageWidth, bitmap.Height() / pageHeight);
  page->drawContents(&painter, QRectF(0, 0, pageWidth, pageHeight));
}
