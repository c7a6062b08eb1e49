#include "view/qt/ImageListQt.h"

#include <QPainter>

int TImageList::Add(const QImage& Image) {
  QImage stored = Image.size() == QSize(width_, height_)
                      ? Image
                      : Image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  images_.push_back(stored.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  return Count() - 1;
}

void TImageList::GetBitmap(int Index, QImage& Target) const {
  if (Index < 0 || Index >= Count() || Target.isNull()) return;
  QPainter painter(&Target);
  painter.drawImage(0, 0, images_[static_cast<size_t>(Index)]);
}

void ImageListBitmap(const TImageList& ImageList, int Index, QImage& Bitmap) {
  if (Bitmap.isNull()) return;
  QImage temporary(Bitmap.size(), QImage::Format_RGB32);
  // A picture that leaves part of the bitmap uncovered shows on white; a
  // covering one is drawn over white as well, so that its see-through
  // pixels come out alike.
  temporary.fill(Qt::white);
  ImageList.GetBitmap(Index, temporary);
  Bitmap = temporary.convertToFormat(Bitmap.format());
}
