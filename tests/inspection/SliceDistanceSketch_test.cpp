// Whiskers and distance lines between two sets of 2-D curves: counts,
// lengths and colours for curves at known distances.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/ColorScaleUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/SliceDistanceSketchUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

std::unique_ptr<TSysSplineList> Polyline(const std::vector<TVector3f>& points, bool closed = false) {
  auto list = std::make_unique<TSysSplineList>();
  auto* s = new TSysSpline();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  list->Add(s);
  return list;
}

// The pointers are borrowed from the sketch, so they are valid only while it lives. A primitive
// that is not a polyline fails the test and is left out of the result.
std::vector<const T2DPrimitivePolyLine*> Lines(const TSysSketch& sketch) {
  std::vector<const T2DPrimitivePolyLine*> lines;
  for (T2DPrimitive* p : *sketch.SketchPrimitives) {
    const auto* line = dynamic_cast<const T2DPrimitivePolyLine*>(p);
    EXPECT_NE(line, nullptr);
    if (line) lines.push_back(line);
  }
  return lines;
}

// Takes tolerance before max, while both sketch functions take max before tolerance. The last
// fixed colour, 8355711, is the one CoincidingCurves expects at distance 0.
uint32_t Expected(int32_t steps, float d, float tolerance, float max) {
  return ColorScaleStepped(steps, 79, 6225983, 0, 8355711, d, tolerance, max);
}

TEST(SliceDistanceSketch, CoincidingCurves) {
  const auto a = Polyline({{0, 0, 0}, {10, 0, 0}}), b = Polyline({{0, 0, 0}, {10, 0, 0}});
  // After the two curves come the colour steps, max, tolerance, length scale and walking step; the
  // distance-line call keeps this order but has no scale.
  std::unique_ptr<TSysSketch> whiskers(CreateWhiskerSketch(*a, *b, 5, 1, 0.1f, 2, 1));
  EXPECT_EQ(whiskers->GetWidth(), 10000);
  EXPECT_TRUE(Lines(*whiskers).empty());

  std::unique_ptr<TSysSketch> lines(CreateDistanceLineSketch(*a, *b, 5, 1, 0.1f, 1));
  const auto l = Lines(*lines);
  ASSERT_EQ(l.size(), 11u);  // positions 0, 1, ..., 10
  EXPECT_EQ(l[0]->GetPoint(0).X, l[0]->GetPoint(1).X);
  for (size_t i = 0; i < l.size(); ++i) {
    ASSERT_EQ(l[i]->PointCount(), 2);
    EXPECT_EQ(l[i]->Colour, 8355711u) << i;
    EXPECT_NEAR(l[i]->GetPoint(1).X, float(i), 1e-5f);
  }
}

TEST(SliceDistanceSketch, WhiskersByDistance) {
  struct TCase {
    float D;  // B lies at y = D
    size_t Whiskers;
    float Length;
  };
  const float max = 1, scale = 3, tolerance = 0.2f;
  // With max 1 and scale 3, distance 0.5 gives length 1.5, while 1.5 is held at max and gives 3.
  // The negative case puts B on the other side. At 2.5 the whiskers are left out altogether
  // instead of being held at max.
  const TCase cases[] = {{0.5f, 11, 0.5f * scale}, {1.5f, 11, max * scale}, {-1.5f, 11, max * scale}, {2.5f, 0, 0}};
  for (const TCase& k : cases) {
    // B reaches 5 past both ends of A, so the nearest point lies straight across from each of the
    // 11 positions, ends included, and the distance is |D| throughout.
    const auto a = Polyline({{0, 0, 0}, {10, 0, 0}}), b = Polyline({{-5, k.D, 0}, {15, k.D, 0}});
    std::unique_ptr<TSysSketch> sketch(CreateWhiskerSketch(*a, *b, 6, max, tolerance, scale, 1));
    const auto w = Lines(*sketch);
    ASSERT_EQ(w.size(), k.Whiskers) << k.D;
    for (const T2DPrimitivePolyLine* line : w) {
      const TVector3f v = VectorSub3f(line->GetPoint(1), line->GetPoint(0));
      EXPECT_NEAR(VectorLength3f(v), k.Length, 1e-5f) << k.D;
      // Away from the nearest point of B.
      EXPECT_LT(v.Y * k.D, 0) << k.D;
      EXPECT_EQ(line->Colour, Expected(6, std::fabs(k.D), tolerance, max)) << k.D;
    }
    std::unique_ptr<TSysSketch> lines(CreateDistanceLineSketch(*a, *b, 6, max, tolerance, 1));
    for (const T2DPrimitivePolyLine* line : Lines(*lines))
      EXPECT_EQ(line->Colour, Expected(6, std::fabs(k.D), tolerance, max)) << k.D;
  }
}

TEST(SliceDistanceSketch, NotAcrossTheCurveAndDegenerateInput) {
  // B beyond A's end: the nearest point lies along the curve, not across it.
  const auto a = Polyline({{0, 0, 0}, {10, 0, 0}}), ahead = Polyline({{11, -1, 0}, {11, 1, 0}});
  // A's end is 1 away from B, well within max 5, so it is the direction towards the nearest point
  // (11, 0) that rules the whiskers out.
  std::unique_ptr<TSysSketch> s1(CreateWhiskerSketch(*a, *ahead, 5, 5, 0.1f, 1, 1));
  EXPECT_TRUE(Lines(*s1).empty());
  // A one-point curve and a step that is not positive give nothing.
  const auto single = Polyline({{0, 0, 0}}), b = Polyline({{0, 1, 0}, {10, 1, 0}});
  std::unique_ptr<TSysSketch> s2(CreateDistanceLineSketch(*single, *b, 5, 5, 0.1f, 1));
  EXPECT_TRUE(Lines(*s2).empty());
  std::unique_ptr<TSysSketch> s3(CreateDistanceLineSketch(*a, *b, 5, 5, 0.1f, 0));
  EXPECT_TRUE(Lines(*s3).empty());
  // A closed curve is walked once round.
  const auto square = Polyline({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}}, true);
  const auto outer = Polyline({{-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0}}, true);
  std::unique_ptr<TSysSketch> s4(CreateDistanceLineSketch(*square, *outer, 5, 5, 0.1f, 1));
  // The square's perimeter is 16, so step 1 gives 16 positions, or 17 if the start is visited
  // again at the end; both counts are accepted.
  EXPECT_GE(Lines(*s4).size(), 16u);
  EXPECT_LE(Lines(*s4).size(), 17u);
  std::unique_ptr<TSysSketch> s5(CreateWhiskerSketch(*square, *outer, 5, 5, 0.1f, 1, 1));
  EXPECT_LE(Lines(*s5).size(), 17u);
}

}  // namespace
