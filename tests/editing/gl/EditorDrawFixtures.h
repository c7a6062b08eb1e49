#pragma once
// What the editors' drawing tests share: the off-screen view and document
// of features/gl/DrawingView.h, and the count of pixels of one colour in a
// picture read back from the view.

#include <QColor>
#include <QImage>
#include <cstdlib>

#include "features/gl/DrawingView.h"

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

// Pixels whose colour is within Tolerance of R, G, B in each channel.
inline int NearColour(const QImage& img, int r, int g, int b, int tolerance) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      n += std::abs(c.red() - r) < tolerance && std::abs(c.green() - g) < tolerance &&
           std::abs(c.blue() - b) < tolerance;
    }
  return n;
}

}  // namespace drawfix
