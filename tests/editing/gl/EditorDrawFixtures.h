#pragma once
// What the editors' drawing tests count in a picture read back from the
// off-screen view.

#include <QColor>
#include <QImage>

namespace drawfix {

// Pixels where one channel (0 red, 1 green, 2 blue) stands well above both
// others.
inline int Dominant(const QImage& img, int channel) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      const int v[3] = {c.red(), c.green(), c.blue()};
      n += v[channel] > v[(channel + 1) % 3] + 50 && v[channel] > v[(channel + 2) % 3] + 50;
    }
  return n;
}

}  // namespace drawfix
