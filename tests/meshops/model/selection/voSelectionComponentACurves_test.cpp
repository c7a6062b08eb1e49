// Curve, tube and rim selections on closed and flat meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/core/TraceFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/SelectionFixtures.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

using selfix::CountSelected;
using selfix::MarksOf;
using selfix::ScratchLeft;
using selfix::TSelectionRig;

namespace {

constexpr double kSelectionComponentACurvesPi = 3.14159265358979323846;

// The ring x = X0 around the long axis of the scan-like body, as rays from
// outside towards the axis, counter-clockwise seen from +x: the cap x > X0
// lies on its left.
void AddRing(TvoSelectionComponentA& Points, float X0, int N, bool Reverse = false) {
  for (int i = 0; i < N; ++i) {
    const double t = 2 * kSelectionComponentACurvesPi * (Reverse ? N - i : i) / N;
    const float c = static_cast<float>(std::cos(t)), s = static_cast<float>(std::sin(t));
    Points.StoreClosest({X0, 3 * c, 3 * s}, {0, -c, -s});
  }
}

TssaSelectionPtr* MarkRing(TvoSelectionComponentA& Sel, float X0, bool Cut, bool Smallest = false,
                           bool Reverse = false) {
  TvoSelectionComponentA points;
  points.OModel = Sel.OModel;
  AddRing(points, X0, 24, Reverse);
  return Sel.MarkSpline(/*Unselect=*/false, /*Closed=*/true, Smallest, Cut, /*Radius=*/0.2f,
                        /*SplineParameter=*/0.05f, points, ssaef_Facets, /*RoundEnds=*/false, /*DragParameter=*/1,
                        /*DragScaleFactor=*/0.1f, /*PointSize=*/0.5f, /*Precision=*/0.01f);
}

float MinX(const TSysFacet* f) { return std::min({f->Vertex[0]->X, f->Vertex[1]->X, f->Vertex[2]->X}); }
float MaxX(const TSysFacet* f) { return std::max({f->Vertex[0]->X, f->Vertex[1]->X, f->Vertex[2]->X}); }

// The region a closed curve selects, checked against the plane of its ring:
// facets wholly beyond the plane on the left are selected, facets wholly on
// the other side are not, and the facets crossed are.
void ExpectCapSelected(const TSysModel& m, float X0, float Tolerance, bool Cap) {
  int inside = 0, outside = 0;
  for (TSysFacet* f : m.Facets) {
    const bool selected = f->Flags & vfSelected;
    const bool left = Cap ? MinX(f) > X0 + Tolerance : MaxX(f) < X0 - Tolerance;
    const bool right = Cap ? MaxX(f) < X0 - Tolerance : MinX(f) > X0 + Tolerance;
    if (left) {
      ++inside;
      EXPECT_TRUE(selected) << "a facet on the left at x " << MinX(f) << ".." << MaxX(f);
    } else if (right) {
      ++outside;
      EXPECT_FALSE(selected) << "a facet on the right at x " << MinX(f) << ".." << MaxX(f);
    }
  }
  EXPECT_GT(inside, 20);
  EXPECT_GT(outside, 20);
}

TEST(SplineSelection, ClosedCurveSelectsTheRegionOnItsLeft) {
  TSelectionRig rig(tracefix::MakeScanLikeBody);
  TssaSelectionPtr* op = MarkRing(rig.Sel, 0.9f, /*Cut=*/false);
  auto* d = op->DataAs<TssaSplineSelection>();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->Valid);
  EXPECT_EQ(d->PointCount(), 24);
  EXPECT_EQ(rig.Sel.LineOf(*op), "Spline On");
  ExpectCapSelected(rig.Output, 0.9f, 0.03f, /*Cap=*/true);
  EXPECT_FALSE(ScratchLeft(rig.Output));
  // The crossed facets are selected too: no unselected facet reaches past the ring.
  for (TSysFacet* f : rig.Output.Facets)
    if (!(f->Flags & vfSelected)) {
      EXPECT_LT(MinX(f), 0.93f);
    }

  // Replay on a fresh copy finds the same facets; reversing the curve
  // selects the other side, and SelectSmallest brings back the smaller one.
  const selfix::TMarks seen = MarksOf(rig.Output);
  ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
  EXPECT_EQ(MarksOf(rig.Output), seen);

  TSelectionRig back(tracefix::MakeScanLikeBody);
  MarkRing(back.Sel, 0.9f, /*Cut=*/false, /*Smallest=*/false, /*Reverse=*/true);
  ExpectCapSelected(back.Output, 0.9f, 0.03f, /*Cap=*/false);
  TSelectionRig smallest(tracefix::MakeScanLikeBody);
  MarkRing(smallest.Sel, 0.9f, /*Cut=*/false, /*Smallest=*/true, /*Reverse=*/true);
  ExpectCapSelected(smallest.Output, 0.9f, 0.03f, /*Cap=*/true);
}

TEST(SplineSelection, CutAlongAClosedCurveSelectsThePartOnItsLeft) {
  TSelectionRig rig(tracefix::MakeScanLikeBody);
  const int before = rig.Output.Facets.Count;
  TssaSelectionPtr* op = MarkRing(rig.Sel, 0.9f, /*Cut=*/true);
  auto* d = op->DataAs<TssaSplineSelection>();
  EXPECT_TRUE(d->Valid);
  EXPECT_EQ(rig.Sel.ErrorStage, 0);
  EXPECT_GT(rig.Output.Facets.Count, before);
  EXPECT_FALSE(ScratchLeft(rig.Output));
  // Both sides share the cut: the model stays closed.
  const tracefix::TBorder whole = tracefix::BorderOf(rig.Output);
  EXPECT_EQ(whole.Open, 0);
  EXPECT_EQ(whole.Doubled, 0);
  // No facet crosses the curve any more: the selected part lies on the
  // left, the rest on the right.
  ExpectCapSelected(rig.Output, 0.9f, 0.03f, /*Cap=*/true);
  for (TSysFacet* f : rig.Output.Facets) {
    if (f->Flags & vfSelected) {
      EXPECT_GT(MinX(f), 0.9f - 0.03f);
    } else {
      EXPECT_LT(MaxX(f), 0.9f + 0.03f);
    }
  }
  // The selected part's border is the curve: every border vertex lies on
  // the curve's surface samples.
  TSysModel part;
  part.AssignSelected(rig.Output, 0, /*ClearVertexMarks=*/false);
  const tracefix::TBorder border = tracefix::BorderOf(part);
  EXPECT_EQ(border.Loops, 1);
  ASSERT_NE(d->Samples, nullptr);
  ASSERT_GT(d->Samples->Count(), 10);
  part.BuildVertexFacetLinks(/*UsePool=*/true);
  part.FindBoundaries();
  ASSERT_EQ(part.Boundaries.Count, 1);
  for (TSysVertex* v : *part.Boundaries.First) {
    float best = 1e9f;
    const int32_t n = d->Samples->Count();
    for (int32_t i = 0; i < n; ++i)
      best = std::min(best, PointSegmentDistance(v->Position(), d->Samples->Get(i)->Position(),
                                                 d->Samples->Get((i + 1) % n)->Position()));
    EXPECT_LT(best, 0.01f);
  }

  // Replayed on a fresh copy, the same cut.
  const int cutFacets = rig.Output.Facets.Count;
  const int selected = CountSelected(MarksOf(rig.Output).Facets);
  ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
  EXPECT_EQ(rig.Output.Facets.Count, cutFacets);
  EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), selected);
}

// The tube's distances from the curve, checked with Open3D where it is
// installed: the distance from each vertex to the curve's samples, densely
// resampled.
std::vector<double> Open3DDistances(const TSysModel& m, const TObjectListOf<TSysVertex>& samples) {
  const char* python = "/usr/bin/python3";
  if (testsupport::RunCommand(std::string(python) + " -c 'import open3d' && echo ok").find("ok") == std::string::npos)
    return {};
  TTempDir dir;
  const std::string points = dir.File("points.txt"), curve = dir.File("curve.txt");
  {
    std::ofstream p(points), c(curve);
    p.precision(9);
    c.precision(9);
    for (TSysVertex* v : m.Vertices) p << v->X << ' ' << v->Y << ' ' << v->Z << '\n';
    for (int32_t i = 0; i + 1 < samples.Count(); ++i) {
      const TVector3f a = samples.Get(i)->Position(), b = samples.Get(i + 1)->Position();
      const int steps = 1 + static_cast<int>(VectorDistance3f(a, b) / 1e-3f);
      for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / steps;
        c << a.X + t * (b.X - a.X) << ' ' << a.Y + t * (b.Y - a.Y) << ' ' << a.Z + t * (b.Z - a.Z) << '\n';
      }
    }
  }
  const std::string script = dir.File("d.py");
  std::ofstream(script) << "import numpy as np, open3d as o3d, sys\n"
                           "p = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(np.loadtxt(sys.argv[1])))\n"
                           "c = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(np.loadtxt(sys.argv[2])))\n"
                           "for d in p.compute_point_cloud_distance(c): print(repr(d))\n";
  std::istringstream out(
      testsupport::RunCommand(std::string(python) + " '" + script + "' '" + points + "' '" + curve + "'"));
  std::vector<double> d;
  for (double x; out >> x;) d.push_back(x);
  return d;
}

// The distance from P to the polyline of the curve's surface samples.
float SampleDistance(const TssaSplineSelection& d, const TVector3f& P) {
  float best = 1e9f;
  for (int32_t i = 0; i + 1 < d.Samples->Count(); ++i)
    best = std::min(best, PointSegmentDistance(P, d.Samples->Get(i)->Position(), d.Samples->Get(i + 1)->Position()));
  return best;
}

// After a tube cut every selected facet lies within the radius of the
// curve and no unselected facet reaches inside it; the tube's rings are
// polygons within 0.01 of the circle.
void ExpectWithinTube(const TSysModel& m, const TssaSplineSelection& d, float Radius) {
  ASSERT_GT(d.Samples->Count(), 2);
  int selected = 0;
  for (TSysFacet* f : m.Facets) {
    const bool in = f->Flags & vfSelected;
    selected += in ? 1 : 0;
    for (TSysVertex* v : f->Vertex) {
      const float dist = SampleDistance(d, v->Position());
      if (in) {
        EXPECT_LT(dist, Radius + 2e-3f) << "a selected corner beyond the tube";
      } else {
        EXPECT_GT(dist, Radius - 0.015f) << "an unselected corner inside the tube";
      }
    }
  }
  EXPECT_GT(selected, 30);
}

TEST(SplineSelection, TubeSelectsTheFacetsWithinItsRadius) {
  TSelectionRig rig([](TSysModel& m) { tracefix::MakeSquare(m, 40, 10); });
  TvoSelectionComponentA points;
  points.OModel = &rig.Output;
  for (float x : {2.05f, 4.05f, 6.05f, 8.05f}) points.StoreClosest({x, 5.1f, 3}, {0, 0, -1});
  TssaSelectionPtr* op = rig.Sel.MarkSpline(/*Unselect=*/false, /*Closed=*/false, /*SelectSmallest=*/false,
                                            /*CutFacets=*/false, /*Radius=*/1, /*SplineParameter=*/0.1f, points,
                                            ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
  auto* d = op->DataAs<TssaSplineSelection>();
  EXPECT_EQ(rig.Sel.LineOf(*op), "Tube On");
  EXPECT_FALSE(d->Valid);
  ASSERT_GT(d->Samples->Count(), 10);
  EXPECT_FALSE(ScratchLeft(rig.Output));

  // The curve is the segment from (2.05, 5.1) to (8.05, 5.1).
  auto distance = [](const TSysVertex* v) {
    return PointSegmentDistance(v->Position(), {2.05f, 5.1f, 0}, {8.05f, 5.1f, 0});
  };
  std::vector<double> open3d = Open3DDistances(rig.Output, *d->Samples);
  if (open3d.empty()) std::cout << "Open3D not installed: distances from the segment alone\n";
  std::vector<double> dist;
  for (TSysVertex* v : rig.Output.Vertices) dist.push_back(distance(v));
  if (!open3d.empty()) {
    ASSERT_EQ(open3d.size(), dist.size());
    for (size_t i = 0; i < dist.size(); ++i) EXPECT_NEAR(open3d[i], dist[i], 2e-3) << i;
  }
  std::map<const TSysVertex*, double> at;
  size_t i = 0;
  for (TSysVertex* v : rig.Output.Vertices) at[v] = open3d.empty() ? dist[i++] : open3d[i++];
  int near = 0;
  for (TSysFacet* f : rig.Output.Facets) {
    const double nearest = std::min({at[f->Vertex[0]], at[f->Vertex[1]], at[f->Vertex[2]]});
    if (std::fabs(nearest - 1) < 3e-3) continue;
    EXPECT_EQ((f->Flags & vfSelected) != 0, nearest < 1) << "a facet " << nearest << " from the curve";
    near += nearest < 1 ? 1 : 0;
  }
  EXPECT_GT(near, 100);
}

// A tube cut across the scan-like body's top: the part inside the tube is
// cut out and selected, the rest keeps a matching rim, and a replay on a
// fresh copy cuts the same.
TEST(SplineSelection, TubeCutAcrossABodySelectsThePartInsideTheTube) {
  TSelectionRig rig(tracefix::MakeScanLikeBody);
  const int before = rig.Output.Facets.Count;
  TvoSelectionComponentA points;
  points.OModel = &rig.Output;
  for (float x : {-0.8f, -0.4f, 0.0f, 0.4f, 0.8f}) points.StoreClosest({x, 0.1f, 3}, {0, 0, -1});
  TssaSelectionPtr* op = rig.Sel.MarkSpline(/*Unselect=*/false, /*Closed=*/false, /*SelectSmallest=*/false,
                                            /*CutFacets=*/true, /*Radius=*/0.3f, /*SplineParameter=*/0.05f, points,
                                            ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
  auto* d = op->DataAs<TssaSplineSelection>();
  EXPECT_EQ(rig.Sel.ErrorStage, 0);
  EXPECT_FALSE(d->Valid);
  EXPECT_GT(rig.Output.Facets.Count, before);
  EXPECT_FALSE(ScratchLeft(rig.Output));
  // The inside part and the rest each have one rim along the cut, lying
  // on each other, and no other border.
  TSysModel part, rest;
  part.AssignSelected(rig.Output, 0, /*ClearVertexMarks=*/false);
  rig.Output.Facets.XorFlags(vfSelected);
  rest.AssignSelected(rig.Output, 0, /*ClearVertexMarks=*/false);
  rig.Output.Facets.XorFlags(vfSelected);
  const tracefix::TBorder whole = tracefix::BorderOf(rig.Output), inner = tracefix::BorderOf(part),
                          outer = tracefix::BorderOf(rest);
  EXPECT_EQ(inner.Loops, 1);
  EXPECT_EQ(outer.Loops, 1);
  EXPECT_EQ(whole.Loops, 2);
  EXPECT_EQ(whole.Open, inner.Open + outer.Open);
  EXPECT_EQ(whole.Doubled, 0);
  EXPECT_GT(inner.Open, 50);
  EXPECT_NEAR(inner.Open, outer.Open, 0.05 * outer.Open);
  for (auto [from, to] : {std::pair{&part, &rest}, std::pair{&rest, &part}}) {
    from->BuildVertexFacetLinks(/*UsePool=*/true);
    from->FindBoundaries();
    to->BuildVertexFacetLinks(/*UsePool=*/true);
    to->FindBoundaries();
    ASSERT_EQ(from->Boundaries.Count, 1);
    ASSERT_EQ(to->Boundaries.Count, 1);
    std::vector<TVector3f> other;
    for (TSysVertex* v : *to->Boundaries.First) other.push_back(v->Position());
    for (TSysVertex* v : *from->Boundaries.First) {
      float best = 1e9f;
      for (size_t i = 0; i < other.size(); ++i)
        best = std::min(best, PointSegmentDistance(v->Position(), other[i], other[(i + 1) % other.size()]));
      EXPECT_LT(best, 5e-3f) << "a rim vertex off the other part's rim";
    }
  }
  ExpectWithinTube(rig.Output, *d, 0.3f);

  const int cutFacets = rig.Output.Facets.Count;
  const int selected = CountSelected(MarksOf(rig.Output).Facets);
  ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
  EXPECT_EQ(rig.Output.Facets.Count, cutFacets);
  EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), selected);

  if (!testsupport::HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  TTempDir dir;
  const std::string file = dir.File("tube.stl");
  rig.Output.SaveToSTLFile(file, nullptr);
  const std::string report = testsupport::RunCommand("admesh -e -d '" + file + "'");
  EXPECT_EQ(testsupport::NumberAfter(report, "Number of facets"), rig.Output.Facets.Count) << report;
  EXPECT_EQ(testsupport::NumberAfter(report, "Facets reversed"), 0) << report;
  EXPECT_EQ(testsupport::NumberAfter(report, "Backwards edges"), 0) << report;
  // admesh joins the two rims where their corners coincide; what stays
  // open lies on the rims.
  EXPECT_LE(testsupport::NumberAfter(report, "Facets with 1 disconnected edge") +
                2 * testsupport::NumberAfter(report, "Facets with 2 disconnected edges") +
                3 * testsupport::NumberAfter(report, "Facets with 3 disconnected edges"),
            whole.Open)
      << report;
}

// A rim from the top of the scan-like body's end: the smooth cap around the
// picked facet, the band 0.1 inside and 0.1 outside its border.
TEST(RimSelection, BandBetweenTheContoursIsCutOut) {
  TSelectionRig rig(tracefix::MakeScanLikeBody);
  const int before = rig.Output.Facets.Count;
  TssaSelectionPtr* op =
      rig.Sel.MarkRim(/*Unselect=*/false, {3, 0, 0}, /*Flatness=*/0.85f, /*InnerDistance=*/0.1f,
                      /*OuterDistance=*/0.1f, /*SplineParameter=*/0.05f, {-1, 0, 0},
                      /*InnerCurve=*/true, /*OuterCurve=*/true, /*UsePlaneDistance=*/false, ssaef_Facets);
  auto* rim = op->DataAs<TssaRimSelection>();
  ASSERT_NE(rim, nullptr);
  EXPECT_TRUE(rim->Found);
  ASSERT_NE(rim->HitFacet, nullptr);
  ASSERT_TRUE(rim->InnerCurve && rim->OuterCurve);
  const int innerPoints = rim->InnerCurve->PointCount(), outerPoints = rim->OuterCurve->PointCount();
  EXPECT_GT(innerPoints, 8);
  EXPECT_GT(outerPoints, innerPoints);
  // The contours only cut once the panel has fixed them.
  EXPECT_EQ(rig.Output.Facets.Count, before);
  EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), 0);
  EXPECT_FALSE(ScratchLeft(rig.Output));

  rim->SimplifyCurves(0.01f);
  EXPECT_TRUE(rim->CurvesFixed);
  EXPECT_LT(rim->InnerCurve->PointCount(), innerPoints);
  EXPECT_GE(rim->InnerCurve->PointCount(), 3);
  ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
  EXPECT_TRUE(rim->Found);
  EXPECT_TRUE(rim->InnerCurve->Valid || rim->InnerCurve->Built);
  EXPECT_FALSE(ScratchLeft(rig.Output));

  // The band and the two parts beside it share the cuts: closed as a whole.
  const tracefix::TBorder whole = tracefix::BorderOf(rig.Output);
  EXPECT_EQ(whole.Open, 0);
  EXPECT_EQ(whole.Doubled, 0);
  TSysModel band;
  band.AssignSelected(rig.Output, 0, /*ClearVertexMarks=*/false);
  ASSERT_GT(band.Facets.Count, 0);
  EXPECT_LT(band.Facets.Count, rig.Output.Facets.Count / 2);
  EXPECT_EQ(tracefix::BorderOf(band).Loops, 2) << "the band lies between the two contours";
  EXPECT_EQ(tracefix::BorderOf(band).Doubled, 0);
  // Selected facets lie within the band's reach of the cap's border, which
  // lies near x = 1.4 * cos of the flatness angle.
  for (TSysFacet* f : band.Facets) EXPECT_GT(MinX(f), 0.5f);

  if (!testsupport::HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  TTempDir dir;
  for (TSysModel* m : {&rig.Output, &band}) {
    const std::string file = dir.File("rim.stl");
    m->SaveToSTLFile(file, nullptr);
    // Only the exact edge check and the normal directions: admesh would
    // otherwise fill the band's two borders.
    const std::string report = testsupport::RunCommand("admesh -e -d '" + file + "'");
    EXPECT_EQ(testsupport::NumberAfter(report, "Number of facets"), m->Facets.Count) << report;
    EXPECT_EQ(testsupport::NumberAfter(report, "Facets reversed"), 0) << report;
    EXPECT_EQ(testsupport::NumberAfter(report, "Backwards edges"), 0) << report;
    const long open = testsupport::NumberAfter(report, "Facets with 1 disconnected edge") +
                      2 * testsupport::NumberAfter(report, "Facets with 2 disconnected edges") +
                      3 * testsupport::NumberAfter(report, "Facets with 3 disconnected edges");
    // Open edges only along the two cuts.
    EXPECT_EQ(open, m == &band ? tracefix::BorderOf(band).Open : 0) << report;
  }
}

// A curve given as a spline whose points keep their rays selects what the
// same rays do; copies of the component replay alike; a ray near a curve
// point finds that curve.
TEST(SplineSelection, FromASplineCopiesAndFindingTheCurve) {
  TSelectionRig rig(tracefix::MakeScanLikeBody);
  MarkRing(rig.Sel, 0.9f, /*Cut=*/false);
  const selfix::TMarks ring = MarksOf(rig.Output);

  TSysSpline spline;
  spline.SetClosed(true);
  for (const auto& p : rig.Sel.First->DataAs<TssaSplineSelection>()->Points)
    spline.AddPoint(p->HitPoint)->SetSplineVertexData(p->Point, p->Direction);
  spline.SetSplineParameter(0.05f);
  TSelectionRig from(tracefix::MakeScanLikeBody);
  TssaSelectionPtr* op =
      from.Sel.MarkSplineFrom(/*Unselect=*/false, /*SelectSmallest=*/false, /*CutFacets=*/false, spline, ssaef_Facets);
  auto* d = op->DataAs<TssaSplineSelection>();
  EXPECT_TRUE(d->Closed);
  EXPECT_FLOAT_EQ(d->SplineParameter, 0.05f);
  EXPECT_EQ(d->PointCount(), 24);
  EXPECT_EQ(MarksOf(from.Output), ring);

  // A copy of the component, a rim among its operations, replays alike.
  rig.Sel.MarkRim(false, {3, 0, 0}, 0.85f, 0.1f, 0.1f, 0.05f, {-1, 0, 0}, true, true, false, ssaef_Facets);
  TvoSelectionComponentA copy;
  copy.Assign(rig.Sel);
  ASSERT_EQ(copy.Count, 2);
  const auto* rim = copy.Last->DataAs<TssaRimSelection>();
  ASSERT_NE(rim, nullptr);
  ASSERT_TRUE(rim->InnerCurve);
  EXPECT_EQ(rim->InnerCurve->PointCount(), rig.Sel.Last->DataAs<TssaRimSelection>()->InnerCurve->PointCount());
  EXPECT_NE(rim->InnerCurve->Points[0].get(), rig.Sel.Last->DataAs<TssaRimSelection>()->InnerCurve->Points[0].get())
      << "the copy owns its points";
  copy.IModel = &rig.Input;
  TSysModel out;
  copy.OModel = &out;
  ASSERT_EQ(copy.Execute(), 0) << copy.MessageText;
  ASSERT_EQ(rig.Sel.Execute(), 0);
  EXPECT_EQ(MarksOf(out), MarksOf(rig.Output));

  // Only a component of curves is searched; the ray along the axis meets
  // the body's end, nearest to the second curve's... none: the rim is no curve.
  EXPECT_EQ(rig.Sel.FindSplineSelectionAt({0.9f, 0, 3}, {0, 0, -1}), nullptr);
  TSelectionRig two(tracefix::MakeScanLikeBody);
  MarkRing(two.Sel, 0.9f, false);
  MarkRing(two.Sel, -0.9f, false);
  EXPECT_EQ(two.Sel.FindSplineSelectionAt({-0.9f, 0.05f, 3}, {0, 0, -1}), two.Sel.Last->DataAs<TssaSplineSelection>());
  EXPECT_EQ(two.Sel.FindSplineSelectionAt({0.8f, 0.05f, 3}, {0, 0, -1}), two.Sel.First->DataAs<TssaSplineSelection>());
  EXPECT_EQ(two.Sel.FindSplineSelectionAt({9, 9, 9}, {0, 0, -1}), nullptr) << "a ray beside the model";
  TvoSelectionComponentA stored;
  two.Sel.First->DataAs<TssaSplineSelection>()->StorePointsIn(stored);
  EXPECT_EQ(stored.Count, 24);
  EXPECT_FALSE(stored.First->SelMarkSelection);
}

// Measured from the picked facet's plane outside the region, the outer
// contour follows the plane's distance.
TEST(RimSelection, PlaneDistanceOutsideTheRegion) {
  TSelectionRig rig(tracefix::MakeScanLikeBody);
  TssaSelectionPtr* op = rig.Sel.MarkRim(false, {3, 0, 0}, 0.85f, 0.1f, 0.15f, 0.05f, {-1, 0, 0}, false, true,
                                         /*UsePlaneDistance=*/true, ssaef_Facets);
  auto* rim = op->DataAs<TssaRimSelection>();
  ASSERT_NE(rim->HitFacet, nullptr);
  ASSERT_TRUE(rim->OuterCurve);
  ASSERT_GT(rim->OuterCurve->PointCount(), 8);
  const TVector3f n = rim->HitFacet->Normal;
  for (const auto& p : rim->OuterCurve->Points)
    EXPECT_NEAR(std::fabs(VectorDot3f(n, VectorSub3f(p->Point, rim->HitPoint))), 0.15f, 0.02f);
  EXPECT_FALSE(ScratchLeft(rig.Output));
}

// The view's handler drags a curve point through the data: the ray under
// the window position moves it, and the points follow the curve when the
// button comes up. A fake view looks down z at 10 pixels a unit, the origin
// at pixel (200, 200), window Y downwards.
TEST(SplineSelection, DraggingAPointMovesItsRay) {
  TSelectionRig rig([](TSysModel& m) { tracefix::MakeSquare(m, 20, 10); });
  auto d = TssaSplineSelection::Create();
  d->SetPointSize(0.5f);
  for (TVector3f p : {TVector3f{2.1f, 2.1f, 0}, TVector3f{5.1f, 2.1f, 0}, TVector3f{8.1f, 2.1f, 0}})
    d->Spline->AddPoint(p);
  const TSplineProjectMethod project = [](const TVector3f& P) {
    return TVector3f{200 + 10 * P.X, 200 - 10 * P.Y, P.Z};
  };
  const TSplineUnprojectMethod unproject = [](int32_t X, int32_t Y, TVector3f& O, TVector3f& D) {
    O = {(X - 200) / 10.0f, (200 - Y) / 10.0f, 50};
    D = {0, 0, -1};
  };
  const TShiftState left{ssLeft};
  EXPECT_TRUE(d->CurveMouseDown(mbLeft, left, {5.1f, 2.1f, 50}, {0, 0, -1}, &rig.Output, nullptr, project));
  EXPECT_TRUE(d->CurveMouseMove(left, 200 + 51, 200 - 51, &rig.Output, nullptr, unproject));
  d->CurveMouseUp(mbLeft, left, 200 + 51, 200 - 51, &rig.Output);
  ASSERT_EQ(d->PointCount(), 3);
  EXPECT_NEAR(d->Points[1]->HitPoint.X, 5.1f, 1e-3f);
  EXPECT_NEAR(d->Points[1]->HitPoint.Y, 5.1f, 1e-3f);
  EXPECT_NEAR(d->Points[1]->Point.Z, 0.1f, 1e-5f);
  EXPECT_FLOAT_EQ(d->Points[1]->Direction.Z, -1);
}

TEST(SplineSelection, RebuildPointsDropsNearDuplicatesAndReverseTwiceRestores) {
  TSelectionRig rig([](TSysModel& m) { tracefix::MakeSquare(m, 10, 10); });
  auto d = TssaSplineSelection::Create();
  for (TVector3f p : {TVector3f{1, 1, 0}, TVector3f{1.005f, 1, 0}, TVector3f{3, 1, 0}, TVector3f{3, 4, 0}})
    d->Spline->AddPoint(p);
  d->RebuildPointsFromSpline(&rig.Output);
  ASSERT_EQ(d->PointCount(), 3);
  EXPECT_FLOAT_EQ(d->Points[1]->HitPoint.X, 3);
  EXPECT_FLOAT_EQ(d->Points[1]->Point.Z, 0.1f);
  EXPECT_FLOAT_EQ(d->Points[1]->Direction.Z, -1);
  d->Reverse();
  EXPECT_FLOAT_EQ(d->Points[0]->HitPoint.Y, 4);
  d->Reverse();
  EXPECT_FLOAT_EQ(d->Points[0]->HitPoint.X, 1);
  EXPECT_EQ(d->Spline->PointCount, 3);
}

TEST(SplineSelection, SimplifyClosedKeepsTheSharpestTurns) {
  auto d = TssaSplineSelection::Create();
  d->Closed = true;
  // A square with one point on each of two sides: the corners turn, the
  // side points do not.
  for (TVector3f p : {TVector3f{0, 0, 0}, TVector3f{1, 0, 0}, TVector3f{2, 0, 0}, TVector3f{2, 2, 0},
                      TVector3f{1, 2.001f, 0}, TVector3f{0, 2, 0}}) {
    auto point = std::make_unique<TssaClosestSelection>();
    point->HitPoint = p;
    d->Points.push_back(std::move(point));
  }
  d->SimplifyClosed(0.01f);
  std::vector<float> xs;
  for (const auto& p : d->Points) xs.push_back(p->HitPoint.X + 10 * p->HitPoint.Y);
  EXPECT_EQ(xs, (std::vector<float>{0, 2, 22, 20})) << "the four corners";
  EXPECT_FALSE(d->Built);

  // Four points: the three runs' sharpest turns, the fourth only when it lies
  // off its chord.
  for (float off : {0.0f, 0.5f}) {
    auto e = TssaSplineSelection::Create();
    e->Closed = true;
    for (TVector3f p : {TVector3f{0, 0, 0}, TVector3f{2, 0, 0}, TVector3f{2, 2, 0}, TVector3f{1 - off, 1 + off, 0}}) {
      auto point = std::make_unique<TssaClosestSelection>();
      point->HitPoint = p;
      e->Points.push_back(std::move(point));
    }
    e->SimplifyClosed(0.1f);
    EXPECT_EQ(e->PointCount(), off > 0 ? 4 : 3) << off;
  }
}

// The edge cases: curves too short to enclose anything, a curve whose rays
// miss the model, a rim on a sharp edge and replays on a model that lost
// what was picked.
TEST(CurveSelections, EdgeCases) {
  struct TCase {
    const char* Name;
    void (*Run)();
  };
  const TCase cases[] = {
      {"closed curves of fewer than three points select nothing",
       [] {
         for (int n = 0; n < 3; ++n) {
           TSelectionRig rig(tracefix::MakeScanLikeBody);
           TvoSelectionComponentA points;
           points.OModel = &rig.Output;
           AddRing(points, 0.9f, 3);
           while (points.Count > n) points.DeleteLast();
           TssaSelectionPtr* op = rig.Sel.MarkSpline(false, true, false, false, 0.2f, 0.05f, points, ssaef_Facets,
                                                     false, 1, 0.1f, 0.5f, 0.01f);
           EXPECT_FALSE(op->DataAs<TssaSplineSelection>()->Valid) << n;
           EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), 0) << n;
           EXPECT_FALSE(ScratchLeft(rig.Output));
         }
       }},
      {"a curve whose rays miss the model lands on its nearest surface",
       [] {
         TSelectionRig rig(tracefix::MakeScanLikeBody);
         auto d = TssaSplineSelection::Create();
         d->Closed = true;
         for (int i = 0; i < 12; ++i) {
           const double t = 2 * kSelectionComponentACurvesPi * i / 12;
           auto p = std::make_unique<TssaClosestSelection>();
           // Lines that pass beside the body.
           p->Point = {0.9f, static_cast<float>(3 * std::cos(t)), static_cast<float>(3 * std::sin(t))};
           p->Direction = {1, 0, 0};
           d->Points.push_back(std::move(p));
         }
         d->ProjectPoints(&rig.Output);
         for (const auto& p : d->Points) {
           ASSERT_NE(p->HitFacet, nullptr);
           TSysFacet* f = nullptr;
           TVector3f q;
           rig.Output.Facets.GetSearchCube()->FindClosest(p->HitPoint, f, q, 1e20f);
           EXPECT_LT(VectorDistance3f(q, p->HitPoint), 1e-4f);
           EXPECT_LT(VectorDot3f(p->Direction, p->HitFacet->Normal), 0) << "now looking at the surface";
         }
         EXPECT_TRUE(d->Built);
       }},
      {"a rim picked on a sharp edge takes the face it hit",
       [] {
         TSelectionRig rig([](TSysModel& m) {
           selfix::AddBox(m, {0, 0, 0}, {4, 4, 4});
           m.RecalcNormals(nullptr, true, true);
         });
         TssaSelectionPtr* op =
             rig.Sel.MarkRim(false, {4, 2, 9}, 0.9f, 0.5f, 0.5f, 0.1f, {0, 0, -1}, true, true, false, ssaef_Facets);
         auto* rim = op->DataAs<TssaRimSelection>();
         EXPECT_TRUE(rim->Found);
         ASSERT_NE(rim->HitFacet, nullptr);
         // The top face or the side, whichever facet the ray met first.
         EXPECT_NEAR(std::max(rim->HitFacet->Normal.Z, rim->HitFacet->Normal.X), 1, 1e-5);
         EXPECT_FALSE(ScratchLeft(rig.Output));
       }},
      {"a rim whose smooth region has two borders makes no contours",
       [] {
         TSelectionRig rig([](TSysModel& m) { tracefix::MakeSquare(m, 10, 10, /*hole=*/true); });
         TssaSelectionPtr* op =
             rig.Sel.MarkRim(false, {1, 1, 5}, 0.5f, 0.5f, 0.5f, 0.1f, {0, 0, -1}, true, true, false, ssaef_Facets);
         auto* rim = op->DataAs<TssaRimSelection>();
         EXPECT_TRUE(!rim->InnerCurve || rim->InnerCurve->PointCount() == 0);
         EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), 0);
       }},
      {"a tube whose rings lie in a flat plate's plane cuts the plate along its radius, the plate kept whole",
       [] {
         TSelectionRig rig([](TSysModel& m) { tracefix::MakeSquare(m, 20, 10); });
         TvoSelectionComponentA points;
         points.OModel = &rig.Output;
         for (float x : {2.05f, 5.05f, 8.05f}) points.StoreClosest({x, 5.1f, 3}, {0, 0, -1});
         const float area = rig.Output.Facets.GetArea();
         TssaSelectionPtr* op = rig.Sel.MarkSpline(false, false, false, /*CutFacets=*/true, 1, 0.1f, points,
                                                   ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
         EXPECT_EQ(rig.Sel.ErrorStage, 0) << rig.Sel.MessageText;
         EXPECT_EQ(rig.Sel.MessageText, "");
         EXPECT_NEAR(rig.Output.Facets.GetArea(), area, 1e-3f * area) << "no part lost or doubled";
         ExpectWithinTube(rig.Output, *op->DataAs<TssaSplineSelection>(), 1);
         EXPECT_FALSE(ScratchLeft(rig.Output));
       }},
      {"an unselecting tube cut clears the part inside the tube and keeps the rest selected",
       [] {
         TSelectionRig rig(tracefix::MakeScanLikeBody);
         rig.Sel.AddAll(/*Unselect=*/false, ssaef_Facets);
         TvoSelectionComponentA points;
         points.OModel = &rig.Output;
         for (float x : {-0.6f, 0.0f, 0.6f}) points.StoreClosest({x, 0.1f, 3}, {0, 0, -1});
         TssaSelectionPtr* op = rig.Sel.MarkSpline(/*Unselect=*/true, false, false, /*CutFacets=*/true, 0.3f, 0.05f,
                                                   points, ssaef_Facets, false, 1, 0.1f, 0.5f, 0.01f);
         EXPECT_EQ(rig.Sel.ErrorStage, 0);
         EXPECT_FALSE(ScratchLeft(rig.Output));
         rig.Output.Facets.XorFlags(vfSelected);
         ExpectWithinTube(rig.Output, *op->DataAs<TssaSplineSelection>(), 0.3f);
       }},
      {"a body wholly within the tube is kept whole and selected",
       [] {
         TSelectionRig rig([](TSysModel& m) {
           selfix::AddBox(m, {0, 0, 0}, {0.4f, 0.4f, 0.4f});
           m.RecalcNormals(nullptr, true, true);
         });
         TvoSelectionComponentA points;
         points.OModel = &rig.Output;
         for (float x : {0.1f, 0.3f}) points.StoreClosest({x, 0.2f, 3}, {0, 0, -1});
         const int facets = rig.Output.Facets.Count;
         rig.Sel.MarkSpline(false, false, false, /*CutFacets=*/true, 5, 0.05f, points, ssaef_Facets, false, 1, 0.1f,
                            0.5f, 0.01f);
         EXPECT_EQ(rig.Sel.ErrorStage, 0);
         EXPECT_EQ(rig.Output.Facets.Count, facets);
         EXPECT_EQ(CountSelected(MarksOf(rig.Output).Facets), facets);
         EXPECT_FALSE(ScratchLeft(rig.Output));
       }},
      {"replays on a model that lost the region select nothing",
       [] {
         TSelectionRig rig(tracefix::MakeScanLikeBody);
         TssaSelectionPtr* rim =
             rig.Sel.MarkRim(false, {3, 0, 0}, 0.85f, 0.1f, 0.1f, 0.05f, {-1, 0, 0}, true, true, false, ssaef_Facets);
         MarkRing(rig.Sel, 0.9f, /*Cut=*/false);
         rig.Input.Clear();
         ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
         EXPECT_EQ(rig.Output.Facets.Count, 0);
         EXPECT_FALSE(rim->DataAs<TssaRimSelection>()->Found);
         // A model without the picked end: the ray misses.
         rig.Input.Clear();
         selfix::AddBox(rig.Input, {-5, -5, -5}, {-4, -4, -4});
         rig.Input.RecalcNormals(nullptr, true, true);
         ASSERT_EQ(rig.Sel.Execute(), 0) << rig.Sel.MessageText;
         EXPECT_FALSE(rim->DataAs<TssaRimSelection>()->Found);
         EXPECT_FALSE(ScratchLeft(rig.Output));
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Run();
  }
}

}  // namespace
