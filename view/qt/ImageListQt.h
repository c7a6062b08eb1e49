#pragma once
// An image list: pictures of one size kept by index (toolbar and button
// glyphs, window icons), and the copy of one of them into a bitmap.

#include <QImage>
#include <vector>

class TImageList {
 public:
  TImageList(int Width, int Height) : width_(Width), height_(Height) {}

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return static_cast<int>(images_.size()); }
  // Stored at the list's size (scaled when it differs); answers its index.
  int Add(const QImage& Image);
  // Draws image Index with its top-left corner at that of Target, over what
  // Target holds; nothing for an index outside the list.
  void GetBitmap(int Index, QImage& Target) const;

 private:
  int width_, height_;
  std::vector<QImage> images_;
};

// Bitmap becomes a copy of image Index at Bitmap's own size: a white
// background where the list's pictures are smaller than it, the picture
// drawn over it from the top-left corner.
void ImageListBitmap(const TImageList& ImageList, int Index, QImage& Bitmap);
