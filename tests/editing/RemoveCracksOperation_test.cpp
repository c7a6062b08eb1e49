// The Remove Artefacts operation on a sphere 20 mm across: each item kind
// cuts away a planted spike or ridge and the hole is closed on the sphere,
// the clicks that finish a curve or a plane, the re-run that re-applies
// only the changed item and the later ones, deletion back to the start
// model, and the detection that rings every hole of a holed sphere.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <vector>

#include "editing/ORemoveCracksOperationUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/voSliceUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/SolidChecks.h"

namespace {

using TMode = TRemoveCracksMode;
using TPress = TORemoveCracksOperation::TPress;

// The tests plant a defect on a sphere of radius 10, feed rays to the operation as clicks or brush
// moves, run the collected items and measure the output mesh. TScan holds the start model, the
// output and the operation bound to both, and its settings go along with each click. A press
// either adds a point to the pending selection or completes an item, and Run(true) then cuts and
// closes item by item. Later tests use the same operation to check partial re-runs, deletion,
// display of items and hole detection.
constexpr float kRemoveCracksOperationRadius = 10.0f;

// Origin and direction of one pick, in the form the operation's press, hover and paint calls take
// them.
struct TRay {
  TVector3f O, D;
};

// A ray from far outside straight at the sphere's point in direction U.
TRay At(const TVector3f& U) {
  // Normalised first, so callers may pass a direction of any length, such as {1, 1, 0}.
  const TVector3f d = VectorNormalize3f(U);
  // The origin lies 40 from the centre, four radii out, and the direction points back at the
  // centre, so the ray meets the near side of the sphere first.
  return {VectorScale3f(d, 40), VectorScale3f(d, -1)};
}

// Rays round the axis U at Angle (radians) from it, Count of them.
std::vector<TRay> Ring(const TVector3f& U, float Angle, int Count) {
  const TVector3f u = VectorNormalize3f(U);
  const TVector3f a = VectorNormalize3f(VectorPerpendicular3f(u));
  // u, a and b are mutually perpendicular unit vectors; a and b span the plane in which the ring
  // turns.
  const TVector3f b = VectorCross3f(u, a);
  std::vector<TRay> rays;
  for (int k = 0; k < Count; ++k) {
    // Dividing by Count leaves the last ray one step short of the first: four rays stand at 0, 90,
    // 180 and 270 degrees, with no repeated point.
    const float t = 2 * std::numbers::pi_v<float> * k / Count;
    const TVector3f side = VectorAdd3f(VectorScale3f(a, std::cos(t)), VectorScale3f(b, std::sin(t)));
    // Tilts the axis by Angle towards side. On this sphere an angle of 0.18 gives a ring of radius
    // 10 * sin(0.18), about 1.8 mm.
    rays.push_back(At(VectorAdd3f(VectorScale3f(u, std::cos(Angle)), VectorScale3f(side, std::sin(Angle)))));
  }
  return rays;
}

// Serves only the failure text, where it tells a spike left standing from a dent.
float LargestRadius(const TSysModel& M) {
  float r = 0;
  for (const TSysVertex* v : M.Vertices) r = std::max(r, VectorLength3f(v->Position()));
  return r;
}

// Looks at vertices only and takes the absolute distance, so a bump and a dent of the same size
// count alike.
float LargestOffSphere(const TSysModel& M) {
  float e = 0;
  for (const TSysVertex* v : M.Vertices)
    e = std::max(e, std::fabs(VectorLength3f(v->Position()) - kRemoveCracksOperationRadius));
  return e;
}

// A round sphere whose vertex nearest +x is pulled out to a spike, or
// whose vertices near a short arc round -y are raised to a ridge.
struct TScan {
  // Op is bound to the addresses of these two models. They are declared before it and therefore
  // outlive it when the scan is destroyed.
  TSysModel In, Out;
  TORemoveCracksOperation Op;
  TRemoveCracksSettings Settings;
  explicit TScan(bool Ridge = false) {
    holefix::MakeRoundSphere(In, 4, kRemoveCracksOperationRadius);
    TSysVertex* tip = nullptr;
    for (TSysVertex* v : In.Vertices)
      if (!tip || v->X > tip->X) tip = v;
    // Only X changes, so the tip ends about 4 mm outside the sphere while its neighbours stay in
    // place.
    if (!Ridge) tip->SetPosition({14, tip->Y, tip->Z});
    // Picks a strip along z at the -y pole and scales it by 1.1, which lifts it from radius 10 to
    // 11.
    for (TSysVertex* v : In.Vertices)
      if (Ridge && v->Y < -9 && std::fabs(v->X) < 0.8f && std::fabs(v->Z) < 3)
        v->SetPosition(VectorScale3f(v->Position(), 1.1f));
    // The vertices have moved, so the normals are computed again before the copy; both models then
    // start out equal.
    In.RecalcNormals(nullptr, true, true);
    Out.Assign(In);
    Op.Bind(&In, &Out);
  }
  // Settings are read at the moment of the click, so a test must change them before it clicks.
  TPress Click(TMode Mode, const TRay& R, bool Double = false) { return Op.Press(Mode, R.O, R.D, Double, Settings); }
};

TEST(RemoveCracksOperation, EachItemKindCutsItsRegionAwayAndClosesTheHoleOnTheSphere) {
  struct TCase {
    const char* What;
    TMode Mode;
    std::vector<TRay> Clicks;
    bool Ridge;
    float Radius;
    // The plane's closure is flat, the tube's long hole a little flatter
    // than the sphere.
    float OffSphere;
  } cases[] = {
      {"a closed curve round the spike", TMode::Spline, Ring({1, 0, 0}, 0.18f, 8), false, 1, 0.1f},
      {"three plane picks round the spike", TMode::Plane, Ring({1, 0, 0}, 0.22f, 3), false, 1, 0.3f},
      {"paint strokes over the spike", TMode::Paint, Ring({1, 0, 0}, 0.08f, 6), false, 1.5f, 0.1f},
      {"a tube along the ridge",
       TMode::Tube,
       {At({0, -1, -0.35f}), At({0, -1, 0}), At({0, -1, 0.35f})},
       true,
       2,
       0.15f},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.What);
    TScan s(k.Ridge);
    // Set before the first click because the radius travels with each press.
    s.Settings.Radius = k.Radius;
    // Proves that the defect is there. Without it an untouched sphere would pass the distance
    // check below.
    ASSERT_GT(LargestOffSphere(s.In), 0.5f);
    for (const TRay& r : k.Clicks) {
      // A brush move is tried first for paint. When it reports false, as there is no stroke to
      // continue, the ray goes in as a press and starts one.
      if (k.Mode != TMode::Paint || !s.Op.PaintMove(r.O, r.D, k.Radius)) s.Click(k.Mode, r);
    }
    // Paint has no closing click; ending the stroke is what turns it into an item.
    if (k.Mode == TMode::Paint) {
      EXPECT_TRUE(s.Op.EndPaint());
    }
    // A curve needs a finishing double click, here on its last point. The plane is already
    // complete with its third pick.
    if (k.Mode == TMode::Spline || k.Mode == TMode::Tube) {
      EXPECT_EQ(s.Click(k.Mode, k.Clicks.back(), /*Double=*/true), TPress::ItemAdded);
    }
    ASSERT_EQ(s.Op.Component().Count, 1);
    // Completing an item empties the pending points, so the next click starts a new selection.
    EXPECT_EQ(s.Op.PointCount(), 0);
    ASSERT_EQ(s.Op.Run(/*Apply=*/true), 0) << s.Op.Component().MessageText;
    // The spike began about 4 mm and the ridge about 1 mm off the sphere, far above each limit.
    EXPECT_LT(LargestOffSphere(s.Out), k.OffSphere) << "largest radius " << LargestRadius(s.Out);
    solidfix::ExpectClosedSolid(s.Out, 1, k.What);
  }
}

TEST(RemoveCracksOperation, CurvesFinishOnTheirEndPointOrADoubleClickWithTwoPointsAndPlanesOnTheThird) {
  TScan s;
  const std::vector<TRay> ring = Ring({0, 0, 1}, 0.3f, 4);
  EXPECT_EQ(s.Click(TMode::Spline, At({1, 1, 0}) /*hits*/), TPress::PointAdded);
  // This ray runs along x with y and z fixed at 40, so it never comes near a sphere of radius 10.
  EXPECT_EQ(s.Click(TMode::Spline, {{40, 40, 40}, {1, 0, 0}}), TPress::Nothing) << "a ray beside the model";
  EXPECT_EQ(s.Op.PointCount(), 1);
  EXPECT_EQ(s.Click(TMode::Spline, At({1, 1, 0}), /*Double=*/true), TPress::PointAdded) << "one point cannot close";
  // Drops the points of the first part, which would otherwise become the start of the next curve.
  s.Op.ClearPoints();

  // A closed curve hovers on its first point, a tube on its last.
  for (TMode mode : {TMode::Spline, TMode::Tube}) {
    SCOPED_TRACE(static_cast<int>(mode));
    for (const TRay& r : ring) ASSERT_EQ(s.Click(mode, r), TPress::PointAdded);
    const TRay& end = mode == TMode::Spline ? ring.front() : ring.back();
    const TRay& other = mode == TMode::Spline ? ring.back() : ring.front();
    // The wrong end is tried first, to show that hovering depends on the mode and not just on
    // being near some point.
    s.Op.UpdateHover(mode, other.O, other.D);
    EXPECT_FALSE(s.Op.Hover());
    s.Op.UpdateHover(mode, end.O, end.D);
    EXPECT_TRUE(s.Op.Hover());
    // A single click is enough here because it lands on the finishing point; the ring's earlier
    // clicks only added points.
    EXPECT_EQ(s.Click(mode, end), TPress::ItemAdded);
    EXPECT_FALSE(s.Op.Hover());
  }
  ASSERT_EQ(s.Op.Component().Count, 2);
  // Items stand in the order they were made: the closed curve at 0, the tube at 1.
  EXPECT_TRUE(s.Op.Component().ItemAt(0)->SplineSel->Closed);
  EXPECT_FALSE(s.Op.Component().ItemAt(1)->SplineSel->Closed);
  EXPECT_FLOAT_EQ(s.Op.Component().ItemAt(1)->SplineSel->Radius, s.Settings.Radius);

  EXPECT_EQ(s.Click(TMode::Plane, ring[0]), TPress::PointAdded);
  EXPECT_EQ(s.Click(TMode::Plane, ring[1]), TPress::PointAdded);
  EXPECT_EQ(s.Click(TMode::Plane, ring[2]), TPress::ItemAdded);
  ASSERT_EQ(s.Op.Component().Count, 3);
  EXPECT_NE(s.Op.Component().ItemAt(2)->PlaneCut, nullptr);
  EXPECT_EQ(s.Op.PointCount(), 0);
}

// Five paint items round the sphere, applied once.
struct TFiveItems : TScan {
  TFiveItems() {
    s.Radius = 1.2f;
    // The +x direction is left out because the spike stands there. The closest centres are 54.7
    // degrees apart, about 9.5 mm along the surface, so brushes of radius 1.2 do not overlap.
    for (const TVector3f& u : {TVector3f{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 1, 1}}) {
      Op.Press(TMode::Paint, At(u).O, At(u).D, false, s);
      Op.EndPaint();
    }
  }
  // Lists the cached models in item order by address, null where an item has none. Comparing two
  // lists shows which items ran in between.
  std::vector<const TSysModel*> Caches() const {
    std::vector<const TSysModel*> v;
    for (const TRemoveCrackPtr* i = Op.Component().First; i; i = i->Next) v.push_back(i->Cache.get());
    return v;
  }
  TRemoveCracksSettings s;
};

TEST(RemoveCracksOperation, AChangedItemReappliesItselfAndTheLaterOnesAndDeletingAllRestoresTheStart) {
  TFiveItems f;
  ASSERT_EQ(f.Op.Component().Count, 5);
  ASSERT_EQ(f.Op.Run(/*Apply=*/false), 0);
  EXPECT_EQ(f.Out.Facets.Count, f.In.Facets.Count) << "without Apply the items do not run";
  for (const TSysModel* c : f.Caches()) EXPECT_EQ(c, nullptr);
  ASSERT_EQ(f.Op.Run(/*Apply=*/true), 0) << f.Op.Component().MessageText;
  // The start index is the first item still to be applied; 5, one past the last, means that
  // nothing is pending.
  EXPECT_EQ(f.Op.StartIndex(), 5);
  const std::vector<const TSysModel*> first = f.Caches();
  const int32_t facets = f.Out.Facets.Count;

  TRemoveCracksSettings changed = f.s;
  changed.Closing.WindowSize = 5;
  // Items 1 and 3 change, and the start index falls to the lower of them. Item 2 must run again as
  // well, since it builds on the result of item 1.
  f.Op.StoreSettings({1, 3}, changed);
  EXPECT_EQ(f.Op.StartIndex(), 1);
  EXPECT_EQ(f.Op.Component().ItemAt(3)->WindowSize, 5);
  ASSERT_EQ(f.Op.Run(/*Apply=*/true), 0) << f.Op.Component().MessageText;
  std::vector<const TSysModel*> now = f.Caches();
  EXPECT_EQ(now[0], first[0]) << "the first item ran again";
  for (int i = 1; i < 5; ++i) EXPECT_NE(now[i], first[i]) << "item " << i << " did not run";
  solidfix::ExpectClosedSolid(f.Out, 1, "five holes closed");

  // A rebuild of the hidden form starts from the first item.
  f.Op.SetStartIndex(0);
  const std::vector<const TSysModel*> before = f.Caches();
  ASSERT_EQ(f.Op.Run(/*Apply=*/true), 0);
  now = f.Caches();
  for (int i = 0; i < 5; ++i) EXPECT_NE(now[i], before[i]) << "item " << i;
  // The new window size may change how the holes are filled, so the count need only agree within a
  // fifth.
  EXPECT_NEAR(f.Out.Facets.Count, facets, facets / 5);

  TSysModel start;
  start.Assign(f.In);
  // The return value is the number of items left: five less one gives 4, and deleting those four
  // gives 0.
  EXPECT_EQ(f.Op.DeleteItems({4, 4}, &start), 4) << "a repeated index deletes once";
  // Deletion sends the start index back to 0 even though the item removed was the last.
  EXPECT_EQ(f.Op.StartIndex(), 0);
  EXPECT_EQ(f.Op.DeleteItems({0, 1, 2, 3}, &start), 0);
  EXPECT_EQ(f.Out.Facets.Count, start.Facets.Count);
  EXPECT_EQ(f.Op.Component().First, nullptr);
}

TEST(RemoveCracksOperation, AShownPaintItemColoursItsStrokesGreenAndARadiusChangeReachesOnlyTubes) {
  // The same strokes painted with a small and a large radius.
  std::map<float, int32_t> coloured;
  for (float radius : {0.6f, 2.0f}) {
    TScan s;
    s.Settings.Radius = radius;
    for (const TRay& r : Ring({1, 0, 0}, 0.08f, 4))
      if (!s.Op.PaintMove(r.O, r.D, radius)) s.Click(TMode::Paint, r);
    ASSERT_TRUE(s.Op.EndPaint());
    ASSERT_EQ(s.Op.Component().Count, 1);
    // Resets the facets to the model's own colour, so that any green found later comes from
    // showing the item.
    s.Out.Facets.SetColor(s.Out.Color);
    const int32_t n = s.Op.ShowPaintItem(*s.Op.Component().First);
    int32_t green = 0, marked = 0;
    for (const TSysFacet* f : s.Out.Facets) {
      // Each comparison adds 0 or 1, which makes these sums facet counts.
      green += f->GetColor() == TORemoveCracksOperation::kShownPaintColour;
      marked += f->Flags & 1;
    }
    EXPECT_GT(n, 0) << radius;
    EXPECT_EQ(green, n) << radius;
    EXPECT_EQ(marked, 0) << "the replay leaves no selection marks";
    coloured[radius] = n;
  }
  EXPECT_GT(coloured[2.0f], coloured[0.6f]) << "the item's own paint radius is replayed";

  TScan s;
  s.Settings.Radius = 1;
  for (const TRay& r : Ring({1, 0, 0}, 0.18f, 6)) s.Click(TMode::Spline, r);
  ASSERT_EQ(s.Click(TMode::Spline, Ring({1, 0, 0}, 0.18f, 6).back(), /*Double=*/true), TPress::ItemAdded);
  for (const TRay& r : {At({0, -1, -0.35f}), At({0, -1, 0.35f})}) s.Click(TMode::Tube, r);
  ASSERT_EQ(s.Click(TMode::Tube, At({0, -1, 0.35f}), /*Double=*/true), TPress::ItemAdded);
  const float closedRadius = s.Op.Component().ItemAt(0)->SplineSel->Radius;
  // Only index 1 is a tube. The closed curve at 0 is passed over, 7 lies beyond the list, and the
  // result counts the one item changed.
  EXPECT_EQ(s.Op.SetTubeRadius({0, 1, 7}, 3), 1);
  EXPECT_EQ(s.Op.Component().ItemAt(1)->SplineSel->Radius, 3);
  EXPECT_EQ(s.Op.Component().ItemAt(0)->SplineSel->Radius, closedRadius);
}

TEST(RemoveCracksOperation, APlaneIsShownByTheSectionAtItsPicksAndNotWhenAPickMisses) {
  // Two spheres side by side: the plane z = 7 cuts both.
  TSysModel m, other;
  holefix::MakeRoundSphere(m, 4, kRemoveCracksOperationRadius);
  holefix::MakeRoundSphere(other, 4, kRemoveCracksOperationRadius);
  std::map<const TSysVertex*, TSysVertex*> moved;
  // A shift of 25 leaves a gap of 5 between the spheres. The map leads from each old vertex to its
  // copy, so that the facets can be rebuilt on the copies.
  for (TSysVertex* v : other.Vertices) moved[v] = m.AddVertex({v->X + 25, v->Y, v->Z});
  for (const TSysFacet* f : other.Facets) m.AddFacet(moved[f->Vertex[0]], moved[f->Vertex[1]], moved[f->Vertex[2]]);
  m.RecalcNormals(nullptr, true, true);

  TRemoveCrackPlaneCut plane;
  TVector3f* picks[3][2] = {{&plane.pt1, &plane.vn1}, {&plane.pt2, &plane.vn2}, {&plane.pt3, &plane.vn3}};
  for (int k = 0; k < 3; ++k) {
    // The picks come from three sides, 120 degrees apart, level at z = 7 and aimed at the first
    // sphere's axis; none of them meets the second sphere.
    const float a = 2 * std::numbers::pi_v<float> * k / 3;
    *picks[k][0] = {-40 * std::cos(a), -40 * std::sin(a), 7};
    *picks[k][1] = {std::cos(a), std::sin(a), 0};
  }
  TShownPlane shown;
  ASSERT_TRUE(DeriveShownPlane(m, plane, shown));
  EXPECT_NEAR(shown.Centre.Z, 7, 0.05f);
  // The sign of the normal depends on the order of the picks, so only its size is compared.
  EXPECT_NEAR(std::fabs(shown.Normal.Z), 1, 1e-3f);
  ASSERT_NE(shown.Section, nullptr);
  EXPECT_EQ(shown.Section->Count, 1) << "only the section at the picks";
  // A plane 7 from the centre cuts a circle of radius sqrt(51), about 7.14; the tolerance allows
  // for the flat facets.
  EXPECT_NEAR(shown.Radius, std::sqrt(100.0f - 49.0f), 0.2f);

  // Moves the second pick to y = z = 40, past both spheres, which leaves the plane one point
  // short.
  plane.pt2 = {-40, 40, 40};
  plane.vn2 = {1, 0, 0};
  TShownPlane missed;
  EXPECT_FALSE(DeriveShownPlane(m, plane, missed));
  EXPECT_EQ(missed.Section, nullptr);
}

TEST(RemoveCracksOperation, DetectionRingsEveryHoleAndAddsNothingOnAWatertightModel) {
  {
    SCOPED_TRACE("three holes");
    TSysModel in, out;
    // Small enough for the default steepness limit on a sphere this size.
    holefix::MakeRoundSphere(in, 4, kRemoveCracksOperationRadius);
    in.BuildVertexFacetLinks(/*UsePool=*/true);
    const std::vector<TVector3f> centres = holefix::SpherePoints(3);
    // The holes get sizes 1.5, 2 and 2.5, so detection is not tried on one size alone.
    for (int i = 0; i < 3; ++i)
      holefix::CutHole(in, VectorScale3f(centres[i], kRemoveCracksOperationRadius), 1.5f + 0.5f * i);
    // Checks the fixture itself, so that a wrong count below can only come from the detection.
    ASSERT_EQ(holefix::BoundaryCount(in), 3);
    out.Assign(in);
    TORemoveCracksOperation op;
    op.Bind(&in, &out);
    EXPECT_EQ(op.DetectArtefacts({}, {}), 3);
    EXPECT_EQ(op.Component().Count, 3);
    ASSERT_EQ(op.BoundaryNormals().size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
      // Each hole's normal points out of the sphere at its centre.
      EXPECT_GT(VectorDot3f(VectorNormalize3f(op.BoundaryNormals()[k]), VectorNormalize3f(op.BoundaryCentres()[k])),
                0.9f);
    }
    // Detected items are ordinary closed curves, which is why the same Run can close them.
    for (const TRemoveCrackPtr* i = op.Component().First; i; i = i->Next) {
      ASSERT_NE(i->SplineSel, nullptr);
      EXPECT_TRUE(i->SplineSel->Closed);
      EXPECT_EQ(i->Extends, 0);
    }
    ASSERT_EQ(op.Run(/*Apply=*/true), 0) << op.Component().MessageText;
    solidfix::ExpectClosedSolid(out, 1, "holes closed by the detected items");
  }
  {
    SCOPED_TRACE("watertight");
    TSysModel in, out;
    holefix::MakeRoundSphere(in, 3, kRemoveCracksOperationRadius);
    TORemoveCracksOperation op;
    op.Bind(&in, &out);
    // Without an open boundary there is nothing to ring, and the item list must stay empty.
    EXPECT_EQ(op.DetectArtefacts({}, {}), 0);
    EXPECT_EQ(op.Component().Count, 0);
  }
}

}  // namespace
