// The collision segments and the small-collision arrow drawn into an
// off-screen view and read back.

#include <gtest/gtest.h>

#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"

namespace {

// A facet facing +X, so that the small collision's arrow lies across the
// view.
struct TSegments {
  TSysModel m;
  TSysFacet* f = m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({0, 1, 0}), m.AddVertex({0, 0, 1}));
  TpuCollisionBaseComponentA c;
  explicit TSegments(const TVector3d& s, const TVector3d& e) {
    auto* r = new TpuFacetIntersect;
    r->FacetA = r->FacetB = f;
    r->StartPoint = s;
    r->EndPoint = e;
    c.GetIntersections().Add(r);
  }
};

TEST(CollisionDrawing, SegmentsAsTubesAndLines) {
  for (bool lines : {false, true}) {
    TSegments s({-2, 1, 0}, {2, 1, 0});
    TOffscreenDrawing d;
    glDisable(GL_LIGHTING);
    DrawCollisions(s.c, 0xFF0000FF, lines, lines ? 5 : 0.3f);
    glDisable(GL_LIGHTING);
    d.Finish(lines ? "collision-lines.png" : "collision-tubes.png");
    EXPECT_GT(d.At(0, 1).red(), d.At(0, 1).blue() + 60) << lines;
    EXPECT_TRUE(NearColor(d.At(0, -1), 255, 255, 255)) << lines;
  }
}

TEST(CollisionDrawing, ArrowOnlyForASmallCollision) {
  for (float bound : {100.0f, 0.5f}) {
    // Length 0.25 along +X: drawn when shorter than half the bound.
    TSegments s({0, 0, 0}, {0, 0.25, 0});
    s.c.SmallCollisionsLength = bound;
    s.c.BuildSmallCollisionItems();
    TOffscreenDrawing d;
    DrawSmallCollisionArrow(s.c, 0x00C000);
    d.Finish(bound > 1 ? "collision-arrow.png" : "collision-no-arrow.png");
    // The shaft runs from (-4, 0, 0) to the mean start point (0, 0, 0).
    const QColor shaft = d.At(-2, 0);
    if (bound > 1)
      EXPECT_GT(shaft.green(), shaft.red() + 40);
    else
      EXPECT_TRUE(NearColor(shaft, 255, 255, 255));
  }
}

}  // namespace

#include "view/drawing/SplinePathUnitDraw.h"

namespace {

TEST(ImageOverlay, DrawsAtTheWindowPositionFromTheTop) {
  TOffscreenDrawing d;
  const int w = 12, h = 8;
  TRGBAPixels red(size_t(w * h * 4));
  for (size_t i = 0; i < red.size(); i += 4) {
    red[i] = 255;
    red[i + 3] = 255;
  }
  DrawImageOverlay(40, 20, w, h, red, d.View());
  const QImage image = d.Finish("image-overlay.png");
  // The picture's rows run from the bottom up.
  auto at = [&](int x, int yFromTop) { return image.pixelColor(x, TOffscreenDrawing::kSize - 1 - yFromTop); };
  EXPECT_TRUE(NearColor(at(45, 24), 255, 0, 0, 30));
  EXPECT_TRUE(NearColor(at(45, 40), 255, 255, 255, 30));
  EXPECT_TRUE(NearColor(at(60, 24), 255, 255, 255, 30));
}

}  // namespace
