// The sketch polyline: completeness and modes, the area test, subdivision,
// creation and drags by press/move/release, and its band outline and pick
// test checked against shapely's buffer (flat caps, mitre joins).

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "model/core/SketchTestRays.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/PythonCheck.h"

using namespace sketchtest;

namespace {

// Builds polylines by direct calls or by simulated mouse input and checks their points, state
// flags, contours and pick answers. The contour tests flatten linked vertex lists into vectors
// through the helper below. The largest test sends outlines and sample points to a Python script
// as one flat run of numbers, then reads the reply back in the same case order, so writer, script
// and reader must agree on the layout. Mouse tests carry state from one step to the next and rely
// on their order.
std::vector<TVector3f> ContourPoints(const T3DCountour& c) {
  std::vector<TVector3f> out;
  for (const T3DCountourVertex* v : c) out.push_back(v->Position);
  return out;
}

TEST(SketchPolyline, CompletenessAndModes) {
  T2DPrimitivePolyLine p;
  EXPECT_FLOAT_EQ(p.GetLineWidth(), 0.25f);
  p.AddPoint2D({0, 0});
  p.AddPoint2D({5, 0});
  EXPECT_FALSE(p.IsComplete()) << "a free polyline waits for the user";
  // Having enough points is not sufficient for a free polyline; completeness has to be allowed by
  // this call.
  p.UpdateCompleteness(/*Allow=*/true);
  EXPECT_TRUE(p.IsComplete());
  EXPECT_FALSE(p.AddPoint2D({1, 1})) << "complete polylines take no points";
  // Completeness is lost again here, since the two points that suffice for an open polyline are
  // too few for a closed one.
  p.SetClosed(/*Value=*/true);
  EXPECT_FALSE(p.IsComplete()) << "closed needs three";

  T2DPrimitivePolyLine three;
  for (TVector2f v : {TVector2f{0, 0}, {1, 0}, {1, 1}}) three.AddPoint2D(v);
  // Mode 1 is refused while three points exist, so the mode stays 0.
  three.SetMode(1);
  EXPECT_EQ(three.GetMode(), 0);

  T2DPrimitivePolyLine two;
  two.AddPoint2D({0, 0});
  two.AddPoint2D({1, 0});
  two.SetClosed(/*Value=*/true);
  // With two points the switch to mode 1 succeeds, drops the closed flag and completes the line
  // without a call to UpdateCompleteness.
  two.SetMode(1);
  EXPECT_EQ(two.GetMode(), 1);
  EXPECT_FALSE(two.GetClosed());
  EXPECT_TRUE(two.IsComplete());

  T2DPrimitivePolyLine dot;
  dot.SetMode(2);
  // In mode 2 a single point is enough.
  dot.AddPoint2D({1, 1});
  dot.UpdateCompleteness(/*Allow=*/true);
  EXPECT_TRUE(dot.IsComplete());

  // A negative width is ignored and the old one kept. Zero, by contrast, is a valid width, which
  // the contour test uses for a bare centre line.
  p.SetLineWidth(-2);
  EXPECT_FLOAT_EQ(p.GetLineWidth(), 0.25f);
}

TEST(SketchPolyline, AreaEdgePointsAndIndices) {
  T2DPrimitivePolyLine p;
  // The default area is 50 by 50 around the origin, so 25 is its border and still accepted, while
  // 25.01 is refused.
  EXPECT_TRUE(p.AddPoint2D({25, -25}));
  EXPECT_FALSE(p.AddPoint2D({25.01f, 0}));
  // A coordinate that is no number is refused too, so this call leaves the count at one and the
  // next point gets index 1.
  EXPECT_FALSE(p.AddPoint({0, std::nanf(""), 0}));
  EXPECT_TRUE(p.AddPoint({1, 2, 7}));
  EXPECT_FLOAT_EQ(p.GetPoint(1).Z, 0) << "added points lie in the plane";
  EXPECT_FALSE(p.SetPoint2D(2, {0, 0}));
  // Reading out of range answers 0 for X; the stored points have X 25 and 1, so the value cannot
  // come from a neighbour.
  EXPECT_FLOAT_EQ(p.GetPoint2D(-1).X, 0);
  // An index out of range is ignored rather than trusted.
  p.DeletePoint(2);
  p.DeletePoint(-1);
  EXPECT_EQ(p.PointCount(), 2);
  p.DeletePoint(0);
  ASSERT_EQ(p.PointCount(), 1);
  EXPECT_FLOAT_EQ(p.GetPoint2D(0).Y, 2);
}

TEST(SketchPolyline, SubdivideSegments) {
  struct Case {
    float Length, MaxLength;
    // The gaps between consecutive points after the cut, in order along the line; the point count
    // is therefore one more than the number of pieces.
    std::vector<float> Pieces;
  };
  const Case cases[] = {
      {3.5f, 1, {1, 1, 0.75f, 0.75f}},
      {2, 1, {1, 1}},
      {0.8f, 1, {0.8f}},
      {3, 0, {3}},   // a length that is not positive does nothing
      {3, -1, {3}},  // (and must not loop for ever)
  };
  for (const Case& c : cases) {
    T2DPrimitivePolyLine p;
    p.AddPoint2D({0, 0});
    p.AddPoint2D({c.Length, 0});
    // The result tells whether anything was cut. For 3.5 by 1, two full pieces leave 1.5, which is
    // halved into 0.75 and 0.75 rather than split into 1 and a stub of 0.5.
    EXPECT_EQ(p.SubdivideSegments(c.MaxLength), c.Pieces.size() > 1) << c.Length << " by " << c.MaxLength;
    ASSERT_EQ(p.PointCount(), int32_t(c.Pieces.size()) + 1) << c.Length << " by " << c.MaxLength;
    for (size_t i = 0; i < c.Pieces.size(); ++i)
      EXPECT_NEAR(p.GetPoint2D(i + 1).X - p.GetPoint2D(i).X, c.Pieces[i], 1e-6);
  }
  // In mode 1 the line keeps its two points even though its length of 5 is above the limit of 1.
  T2DPrimitivePolyLine line;
  line.SetMode(1);
  line.AddPoint2D({0, 0});
  line.AddPoint2D({5, 0});
  EXPECT_FALSE(line.SubdivideSegments(1));
  EXPECT_EQ(line.PointCount(), 2);
}

TEST(SketchPolyline, SelectsPointsWithinTheRayDistance) {
  T2DPrimitivePolyLine p;
  p.SetMode(2);
  p.AddPoint2D({0, 0});
  p.UpdateCompleteness(/*Allow=*/true);
  // The squared distance is what gets compared with 0.5, so the reach is about 0.707: 0.7 gives
  // 0.49 and selects, 0.71 gives 0.5041 and does not.
  EXPECT_TRUE(Press(p, 0.7f, 0)) << "0.49 < 0.5";
  EXPECT_EQ(p.SelectedPoint, 0);
  EXPECT_TRUE(Release(p, 0, 0));
  EXPECT_EQ(p.SelectedPoint, -1);
  EXPECT_FALSE(Press(p, 0.71f, 0));
  EXPECT_EQ(p.SelectedPoint, -1);
  // The ray goes straight through the point, so the refusal comes from the empty shift state and
  // not from a miss.
  EXPECT_FALSE(p.MouseDown(mbLeft, {}, {0, 0, 5}, {0, 0, -1}, IdentityMatrix4x4f)) << "left button not held";
}

// A turned and moved sketch plane: the world plane x = 3, local x along
// world y and local y along world z.
TMatrix4x4f SidePlane() { return {{{0, 0, 1, 3}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}}; }

TEST(SketchPolyline, CreationAndDragsByPressMoveRelease) {
  const TMatrix4x4f m = SidePlane();
  // The sketch coordinates below are mapped through the turned plane on the way in, so creation
  // and dragging must undo the placement to arrive at the same local numbers.
  T2DPrimitivePolyLine p;
  EXPECT_TRUE(Press(p, 0, 0, m));
  EXPECT_TRUE(Press(p, 4, 0, m));
  EXPECT_TRUE(Press(p, 4, 3, m));
  EXPECT_FALSE(Press(p, 30, 0, m)) << "outside the area";
  EXPECT_TRUE(Move(p, 4.2f, 3, m)) << "over the finishing point";
  EXPECT_TRUE(p.FinishHover);
  EXPECT_TRUE(Move(p, 10, 10, m)) << "the hover ends: redraw";
  EXPECT_FALSE(p.FinishHover);
  // The finishing press adds no fourth point and does not pull the last one to the pointer: it
  // stays at (4, 3).
  EXPECT_TRUE(Press(p, 4.2f, 3, m)) << "a press on the last point finishes";
  ASSERT_TRUE(p.IsComplete());
  ASSERT_EQ(p.PointCount(), 3);
  EXPECT_NEAR(p.GetPoint2D(2).X, 4, 1e-5);
  EXPECT_NEAR(p.GetPoint2D(2).Y, 3, 1e-5);

  // Point drag.
  EXPECT_TRUE(Press(p, 4, 0.1f, m));
  EXPECT_EQ(p.SelectedPoint, 1);
  // The point jumps to the pointer at (5, 1). Had the offset of the grab been kept, its y would be
  // 0.9.
  EXPECT_TRUE(Move(p, 5, 1, m));
  EXPECT_TRUE(Release(p, 5, 1, m));
  EXPECT_NEAR(p.GetPoint2D(1).X, 5, 1e-5);
  EXPECT_NEAR(p.GetPoint2D(1).Y, 1, 1e-5);

  // Move drag: a press on the band (not on a point) starts it, answering false.
  EXPECT_FALSE(Press(p, 2.5f, 0.5f, m));
  EXPECT_TRUE(p.IsMoving());
  // The pointer travels (1, -1) from the press, so point 0 goes from (0, 0) to (1, -1), and Offset
  // adds up the same shift.
  EXPECT_TRUE(Move(p, 3.5f, -0.5f, m));
  EXPECT_TRUE(Release(p, 3.5f, -0.5f, m));
  EXPECT_FALSE(p.IsMoving());
  EXPECT_NEAR(p.GetPoint2D(0).X, 1, 1e-5);
  EXPECT_NEAR(p.GetPoint2D(0).Y, -1, 1e-5);
  EXPECT_NEAR(p.Offset.X, 1, 1e-5);

  // Rotate drag about the sketch origin, a quarter turn counterclockwise.
  T2DPrimitivePolyLine r;
  r.AddPoint2D({2, 0});
  r.AddPoint2D({6, 0});
  r.UpdateCompleteness(/*Allow=*/true);
  r.SetRotateMode(/*Value=*/true);
  EXPECT_FALSE(Press(r, 4.5f, 0));
  EXPECT_TRUE(r.IsRotating());
  // The pointer's direction from the origin turns from 0 to 90 degrees, taking the point (6, 0) to
  // (0, 6).
  EXPECT_TRUE(Move(r, 0, 4.5f));
  EXPECT_TRUE(Release(r, 0, 4.5f)) << "a rotate drag counts";
  EXPECT_NEAR(r.GetPoint2D(1).X, 0, 1e-5);
  EXPECT_NEAR(r.GetPoint2D(1).Y, 6, 1e-5);
  EXPECT_NEAR(r.Angle, std::numbers::pi / 2, 1e-6);

  // Scale drag: from 3 to 4.5 away from the origin scales by 1.5.
  r.SetScaleMode(/*Value=*/true);
  // The line now runs from (0, 2) to (0, 6). The press at (0, 3) is a full unit from the nearer
  // point, beyond the selection reach, so it starts a drag of the whole line.
  EXPECT_FALSE(Press(r, 0, 3));
  EXPECT_TRUE(r.IsScaling());
  EXPECT_TRUE(Move(r, 0, 4.5f));
  EXPECT_FALSE(Release(r, 0, 4.5f)) << "a scale drag does not count";
  EXPECT_NEAR(r.GetPoint2D(1).Y, 9, 1e-5);
  EXPECT_NEAR(r.ScaleFactor, 1.5, 1e-6);
}

TEST(SketchPolyline, ScaleDragFromTheOriginKeepsFinitePoints) {
  T2DPrimitivePolyLine p;
  p.AddPoint2D({-3, 0});
  p.AddPoint2D({5, 0});
  p.UpdateCompleteness(/*Allow=*/true);
  p.SetScaleMode(/*Value=*/true);
  EXPECT_FALSE(Press(p, 0, 0));  // on the band, at the sketch origin
  EXPECT_TRUE(p.IsScaling());
  // A press at the origin has distance 0, which cannot serve as a divisor. This move scales
  // nothing but becomes the new reference, so the next one, from 1 to 2, doubles the line and
  // takes 5 to 10.
  EXPECT_TRUE(Move(p, 1, 0));
  EXPECT_FLOAT_EQ(p.GetPoint2D(1).X, 5) << "no factor from the origin";
  EXPECT_TRUE(Move(p, 2, 0));
  EXPECT_FLOAT_EQ(p.GetPoint2D(1).X, 10);
}

TEST(SketchPolyline, ContoursDistanceAreaAndClone) {
  T2DPrimitivePolyLine p;
  p.SetLineWidth(2);
  p.AddPoint2D({0, 0});
  p.AddPoint2D({10, 0});
  // The outline is available before the polyline is complete. A width of 2 puts the corners at y =
  // 1 and y = -1, and the flat caps add nothing beyond x = 0 and x = 10.
  auto list = p.ToContours(IdentityMatrix4x4f);
  ASSERT_EQ(list->Count, 1);
  EXPECT_TRUE(list->First->Closed);
  const std::vector<TVector3f> pts = ContourPoints(*list->First);
  ASSERT_EQ(pts.size(), 4u);
  for (const TVector3f& v : pts) {
    EXPECT_TRUE(v.X == 0 || v.X == 10);
    EXPECT_NEAR(std::fabs(v.Y), 1, 1e-6);
  }

  // Without a width there is no band, and the contour is the open centre line itself.
  p.SetLineWidth(0);
  list = p.ToContours(SidePlane());
  ASSERT_EQ(list->Count, 1);
  EXPECT_FALSE(list->First->Closed);
  EXPECT_FLOAT_EQ(list->First->Last->Position.Y, 10) << "mapped into the world";
  EXPECT_FLOAT_EQ(list->First->Last->Position.X, 3);

  p.AddPoint2D({10, 10});
  EXPECT_FALSE(p.IsComplete());
  p.SetClosed(/*Value=*/true);
  p.UpdateCompleteness(/*Allow=*/true);
  EXPECT_FLOAT_EQ(p.Area(), 50);
  // The nearest part is the diagonal from (10, 10) back to (0, 0); the two drawn segments are 6
  // and 5 away from (5, 6).
  EXPECT_NEAR(p.DistanceTo({5, 6, 0}, IdentityMatrix4x4f), 1 / std::sqrt(2.0f), 1e-5) << "the closing segment";
  EXPECT_FLOAT_EQ(T2DPrimitivePolyLine().DistanceTo({}, IdentityMatrix4x4f), 1e20f);
  p.SetLineWidth(1);
  list = p.ToContours(IdentityMatrix4x4f);
  EXPECT_EQ(list->Count, 2) << "a closed band has two rings";

  p.Colour = 0xABCDEF;
  // The selection is working state rather than geometry, yet Clone carries it over too.
  p.SelectedPoint = 2;
  const std::unique_ptr<T2DPrimitive> copy = p.Clone();
  auto* c = dynamic_cast<T2DPrimitivePolyLine*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PointCount(), 3);
  EXPECT_TRUE(c->IsComplete());
  EXPECT_TRUE(c->GetClosed());
  EXPECT_EQ(c->Colour, 0xABCDEF);
  EXPECT_EQ(c->SelectedPoint, 2);

  T3DCountour contour;
  contour.Add({1, 2, 0});
  contour.Add({3, 4, 0});
  // The quarter turn about z takes (1, 2) to (-2, 1). The constructor changes the contour passed
  // in, so a caller who still needs the old coordinates must copy them first.
  T2DPrimitivePolyLine fromContour(contour, RotationMatrixZ4x4f(1, 0));
  EXPECT_EQ(fromContour.PointCount(), 2);
  EXPECT_FLOAT_EQ(fromContour.GetLineWidth(), 0);
  EXPECT_FLOAT_EQ(fromContour.GetPoint2D(0).X, -2);
  EXPECT_FLOAT_EQ(contour.First->Position.X, -2) << "the contour is mapped too";
}

// The band outline and the pick test against shapely. Each case is a
// polyline with a band width; the check gets the outline rings and sample
// points and answers the symmetric-difference area, the Hausdorff distance
// and, per sample, whether the buffer contains it (-1 close to its border).
TEST(SketchPolyline, BandMatchesShapelyBuffer) {
  struct Case {
    bool Closed;
    float Width;
    std::vector<TVector2f> Points;
  };
  const std::vector<Case> cases = {
      {false, 2, {{0, 0}, {10, 0}}},
      {false, 1, {{-8, -3}, {-2, 4}, {3, -1}, {9, 5}}},
      {false, 0.5f, {{0, 0}, {6, 0}, {6, 6}, {12, 8}, {14, 2}}},
      {true, 1.5f, {{-6, -6}, {6, -6}, {8, 4}, {-5, 7}}},
      {true, 0.8f, {{0, 0}, {-10, 2}, {-4, 9}}},  // clockwise
  };
  // The fixed seed keeps the samples the same from run to run, so a failing case can be repeated.
  std::mt19937 random(7);
  std::vector<double> input{double(cases.size())};
  std::vector<std::vector<TVector2f>> samples;
  for (const Case& c : cases) {
    T2DPrimitivePolyLine p;
    p.SetLineWidth(c.Width);
    for (TVector2f v : c.Points) ASSERT_TRUE(p.AddPoint2D(v));
    p.SetClosed(c.Closed);
    p.UpdateCompleteness(/*Allow=*/true);
    // The script reads these three numbers first, then the points, two rings and the samples, each
    // ring and the sample list led by its count.
    input.insert(input.end(), {double(c.Closed), c.Width, double(c.Points.size())});
    for (TVector2f v : c.Points) input.insert(input.end(), {v.X, v.Y});
    const auto list = p.ToContours(IdentityMatrix4x4f);
    const T3DCountour* ring = list->First;
    // Two ring records are written for each case. An open band has one ring, and the second goes
    // out as a bare count of 0, which keeps the script's reading position right.
    for (int k = 0; k < 2; ++k, ring = ring ? ring->Next : nullptr) {
      const std::vector<TVector3f> pts = ring ? ContourPoints(*ring) : std::vector<TVector3f>{};
      input.push_back(double(pts.size()));
      for (const TVector3f& v : pts) input.insert(input.end(), {v.X, v.Y});
    }
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (TVector2f v : c.Points) {
      x0 = std::min(x0, v.X), x1 = std::max(x1, v.X), y0 = std::min(y0, v.Y), y1 = std::max(y1, v.Y);
    }
    // The box is widened by the whole width although the band reaches only half of it sideways, so
    // that samples fall outside as well as inside.
    std::uniform_real_distribution<float> ux(x0 - c.Width, x1 + c.Width), uy(y0 - c.Width, y1 + c.Width);
    std::vector<TVector2f> s;
    for (int k = 0; k < 600; ++k) s.push_back({ux(random), uy(random)});
    // Points on the centre line are inside for sure.
    for (size_t k = 0; k + 1 < c.Points.size(); ++k)
      s.push_back({(c.Points[k].X + c.Points[k + 1].X) / 2, (c.Points[k].Y + c.Points[k + 1].Y) / 2});
    input.push_back(double(s.size()));
    for (TVector2f v : s) input.insert(input.end(), {v.X, v.Y});
    samples.push_back(s);
  }
  TTempDir dir;
  // The script joins two rings by symmetric difference, so it does not matter which of them is the
  // outer one. The high mitre limit keeps sharp corners pointed where a lower one could cut them
  // off.
  const std::vector<double> ref = testsupport::RunPythonNumbers(dir, R"(
import sys
from shapely.geometry import LineString, LinearRing, Polygon, Point
v = [float(t) for t in open(sys.argv[1]).read().split()]
pos = 0
def take(n):
    global pos
    r = v[pos:pos + n]
    pos += n
    return r
def pairs(c):
    return list(zip(c[0::2], c[1::2]))
for _ in range(int(take(1)[0])):
    closed, w, n = take(3)
    pts = pairs(take(2 * int(n)))
    rings = [pairs(take(2 * int(take(1)[0]))) for _ in range(2)]
    line = LinearRing(pts) if closed else LineString(pts)
    ref = line.buffer(w / 2, cap_style=2, join_style=2, mitre_limit=100)
    ours = Polygon(rings[0]) if not rings[1] else Polygon(rings[0]).symmetric_difference(Polygon(rings[1]))
    print(ours.symmetric_difference(ref).area, ours.hausdorff_distance(ref))
    for x, y in pairs(take(2 * int(take(1)[0]))):
        p = Point(x, y)
        print(-1 if ref.boundary.distance(p) < 1e-3 else int(ref.contains(p)))
)",
                                                                input);
  // Position in the flat reply: for each case two measures, then one answer per sample.
  size_t at = 0;
  for (size_t c = 0; c < cases.size(); ++c) {
    // Stops here if the reply is too short, since the reads below index it without a check of
    // their own.
    ASSERT_GE(ref.size(), at + 2 + samples[c].size());
    EXPECT_LT(ref[at], 1e-4) << "case " << c << ": area between outline and buffer";
    EXPECT_LT(ref[at + 1], 1e-5) << "case " << c << ": Hausdorff distance";
    at += 2;
    // Built again by the same steps as for the outline above, so that the pick test is judged on
    // the same band.
    T2DPrimitivePolyLine p;
    p.SetLineWidth(cases[c].Width);
    for (TVector2f v : cases[c].Points) p.AddPoint2D(v);
    p.SetClosed(cases[c].Closed);
    p.UpdateCompleteness(/*Allow=*/true);
    int disagree = 0, inside = 0;
    for (const TVector2f& s : samples[c]) {
      const double expected = ref[at++];
      // Within 1e-3 of the border rounding may tip the answer either way, so such samples are not
      // counted.
      if (expected < 0) continue;
      const TRay r = RayAt(s.X, s.Y);
      TVector3f hit;
      const bool got = p.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit);
      inside += got;
      if (got != (expected == 1)) ++disagree;
    }
    EXPECT_EQ(disagree, 0) << "case " << c;
    // Guards against agreement by default: if no ray hit and the buffer contained nothing, the
    // disagreements would be 0 as well. In the first case the band covers 20 of the 56 square
    // units sampled.
    EXPECT_GT(inside, 2) << "case " << c;
  }
}

TEST(SketchPolyline, ThinLinePicksTheCentreLine) {
  T2DPrimitivePolyLine p;
  p.SetLineWidth(4);
  p.SetThinLine(/*Value=*/true);
  for (TVector2f v : {TVector2f{0, 0}, {10, 0}, {10, 10}}) p.AddPoint2D(v);
  TVector3f hit;
  TRay r = RayAt(5, 1);
  EXPECT_FALSE(p.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit)) << "inside the band but off the line";
  r = RayAt(10, 5.05f);
  EXPECT_TRUE(p.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit));
  EXPECT_NEAR(hit.Y, 5.05f, 1e-5);
  // This is about 0.014 from the diagonal between the last and first point, well within the pick
  // tolerance, so a closed polyline would be hit here.
  r = RayAt(5, 5.02f);
  EXPECT_FALSE(p.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit)) << "no closing segment while open";
  // The outline setting wins over the thin line, which is still on: the point (5, 1) that missed
  // above now lies within the band's half width of 2.
  p.SetOutlineOnly(/*Value=*/true);
  r = RayAt(5, 1);
  EXPECT_TRUE(p.PickRay(r.R0, r.D, IdentityMatrix4x4f, hit)) << "an outlined band picks as a band";
}

}  // namespace
