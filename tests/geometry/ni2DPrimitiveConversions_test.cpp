// Spline and polyline conversions, polyline smoothing and the nearest-point
// queries on sketches.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/SplineFixtures.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

TEST(ni2DPrimitiveConversions, SplineAndPolylineRoundTrips) {
  T2DPrimitivePolyLine square;
  for (const TVector2f& p : {TVector2f{-5, -5}, {5, -5}, {5, 5}, {-5, 5}}) ASSERT_TRUE(square.AddPoint2D(p));
  square.SetClosed(/*Value=*/true);
  std::unique_ptr<TSysSpline> spline = PolyLineToSpline(square);
  EXPECT_TRUE(spline->GetClosed());
  const std::vector<TVector3f> sp = SplinePoints(*spline);
  ASSERT_EQ(sp.size(), 4u);
  EXPECT_EQ(sp[2].X, 5);
  EXPECT_EQ(sp[2].Y, 5);
  EXPECT_EQ(sp[2].Z, 0);

  T2DPrimitivePolyLine back;
  back.AddPoint2D({1, 1});
  SplineToPolyLine(*spline, back);
  EXPECT_TRUE(back.GetClosed());
  EXPECT_TRUE(back.IsComplete());
  ASSERT_EQ(back.PointCount(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back.GetPoint(i).X, square.GetPoint(i).X);

  // Copying onto a used spline replaces its points; an open one stays open.
  T2DPrimitivePolyLine open;
  open.AddPoint2D({1, 2});
  open.AddPoint2D({3, 4});
  CopyPolyLineToSpline(open, *spline);
  EXPECT_FALSE(spline->GetClosed());
  EXPECT_EQ(SplinePoints(*spline).size(), 2u);

  // Points beyond the area (20 x 20, set before the points) are dropped,
  // the others keep their order; z is discarded.
  TSysSpline wide;
  for (const TVector3f& p : {TVector3f{1, 0, 7}, {15, 0, 0}, {2, 9, 0}, {0, -11, 0}, {-3, -3, 0}}) wide.AddPoint(p);
  std::unique_ptr<T2DPrimitivePolyLine> pl =
      SplineToNewPolyLine(wide, 0x00FF00, 2, 3, 20, 20, /*ThinLine=*/true, /*OutlineOnly=*/true);
  EXPECT_EQ(pl->Colour, 0x00FF00u);
  EXPECT_EQ(pl->GetLineWidth(), 2);
  EXPECT_EQ(pl->GetDrawLineWidth(), 3);
  EXPECT_EQ(pl->GetAreaWidth(), 20);
  EXPECT_TRUE(pl->GetThinLine());
  EXPECT_TRUE(pl->GetOutlineOnly());
  ASSERT_EQ(pl->PointCount(), 3);
  EXPECT_EQ(pl->GetPoint(0).X, 1);
  EXPECT_EQ(pl->GetPoint(0).Z, 0);
  EXPECT_EQ(pl->GetPoint(1).Y, 9);
  EXPECT_EQ(pl->GetPoint(2).X, -3);
  EXPECT_FALSE(pl->GetClosed());
}

TEST(ni2DPrimitiveConversions, SmoothingFollowsTheCurveAtTheSpacing) {
  T2DPrimitivePolyLine line;
  line.AddPoint2D({-4, 1});
  line.AddPoint2D({4, 1});
  SmoothPolyLineCatmullRom(line, 0.5f);
  ASSERT_GE(line.PointCount(), 15);
  EXPECT_LE(line.PointCount(), 18);
  for (int i = 0; i < line.PointCount(); ++i) {
    EXPECT_NEAR(line.GetPoint(i).Y, 1, 1e-5);
    EXPECT_GE(line.GetPoint(i).X, -4 - 1e-4);
    EXPECT_LE(line.GetPoint(i).X, 4 + 1e-4);
  }
  EXPECT_NEAR(line.GetPoint(0).X, -4, 1e-4);
  // The 8 long span in Trunc(8 / 0.5 + 1) = 17 equal steps up to its end; the
  // last one takes up what the walk's steps overshot.
  for (int i = 1; i < line.PointCount(); ++i)
    EXPECT_NEAR(line.GetPoint(i).X - line.GetPoint(i - 1).X, 8.0 / 17, 0.02) << i;
  EXPECT_TRUE(line.IsComplete());

  // A closed outline stays closed; a single point has nothing to smooth.
  T2DPrimitivePolyLine tri;
  for (const TVector2f& p : {TVector2f{0, 0}, {6, 0}, {3, 5}}) tri.AddPoint2D(p);
  tri.SetClosed(/*Value=*/true);
  SmoothPolyLineCatmullRom(tri, 0.25f);
  EXPECT_TRUE(tri.GetClosed());
  EXPECT_GT(tri.PointCount(), 40);
  T2DPrimitivePolyLine dot;
  dot.AddPoint2D({1, 1});
  SmoothPolyLineCatmullRom(dot, 0.5f);
  EXPECT_EQ(dot.PointCount(), 1);
}

TEST(ni2DPrimitiveConversions, NearestPointsOnSketches) {
  TSysSketchList sketches;
  float d = 0;
  TVector2f q{5, 5};
  ClosestPointOnSketchesEx(sketches, {1, 1}, d, q);
  EXPECT_EQ(d, 10000);
  EXPECT_EQ(q.X, 0);

  auto* s = new TSysSketch();
  sketches.Add(s);
  auto one = std::make_unique<T2DPrimitivePolyLine>();
  one->AddPoint2D({3, 3});
  s->SketchPrimitives->Add(std::move(one));
  ClosestPointOnSketchesEx(sketches, {1, 1}, d, q);
  EXPECT_EQ(d, 1000) << "a one-point polyline has no segment";

  // A closed square: a point beside its closing side (from the last corner
  // back to the first) snaps onto that side.
  auto square = std::make_unique<T2DPrimitivePolyLine>();
  for (const TVector2f& p : {TVector2f{0, 0}, {10, 0}, {10, 10}, {0, 10}}) square->AddPoint2D(p);
  square->SetClosed(/*Value=*/true);
  T2DPrimitivePolyLine* sq = square.get();
  s->SketchPrimitives->Add(std::move(square));
  auto ellipse = std::make_unique<T2DPrimitiveElipse>();
  ellipse->RadiusX = ellipse->RadiusY = 1;
  ellipse->Centre = {-1, 5, 0};
  s->SketchPrimitives->Add(std::move(ellipse));
  ClosestPointOnSketchesEx(sketches, {-1, 5}, d, q);
  EXPECT_FLOAT_EQ(d, 1);
  EXPECT_FLOAT_EQ(q.X, 0);
  EXPECT_FLOAT_EQ(q.Y, 5);
  ClosestPointOnSketches(sketches, {4, -2}, q);
  EXPECT_FLOAT_EQ(q.X, 4);
  EXPECT_FLOAT_EQ(q.Y, 0);

  // Open, the same square has no left side; of its two equally near
  // corners the first found wins.
  sq->SetClosed(/*Value=*/false);
  ClosestPointOnPolyLine(*sq, {-1, 5}, d, q);
  EXPECT_FLOAT_EQ(d, std::sqrt(26.0f));
  EXPECT_FLOAT_EQ(q.Y, 0);

  // The nearer of two sketches wins.
  auto* other = new TSysSketch();
  sketches.Add(other);
  auto seg = std::make_unique<T2DPrimitivePolyLine>();
  seg->AddPoint2D({-2, 4});
  seg->AddPoint2D({-2, 6});
  other->SketchPrimitives->Add(std::move(seg));
  ClosestPointOnSketchesEx(sketches, {-1, 5}, d, q);
  EXPECT_FLOAT_EQ(d, 1);
  EXPECT_FLOAT_EQ(q.X, -2);
}

}  // namespace
