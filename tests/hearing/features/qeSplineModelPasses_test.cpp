// The passes of the spline model list that work on frames, the shell and
// the loft.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/SectionFixtures.h"
#include "geometry/niUtilUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/SplineModelFixtures.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "support/AdmeshReport.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

using namespace splinemodelfix;

double MinNeighbourZDot(const TqeSplineModelList& list) {
  double least = 2;
  for (int32_t i = 1; i < list.Count(); ++i)
    least = std::min(least, double{VectorDot3f(list[i - 1]->GetZAxis(), list[i]->GetZAxis())});
  return least;
}

TEST(SplineModelRelax, StopsFoldsAndThinsEveryTwentiethIteration) {
  // Nothing marked: one iteration, nothing moved, no thinning (the 20th
  // iteration never comes).
  TqeSplineModelList calm;
  StraightPath(calm, {0, 0.5f, 0.6f, 2});
  calm.MinDistance = 0.3f;
  const TMatrix4x4f before = calm[1]->Matrix;
  calm.Relax(0, 0, 200, nullptr, 10);
  EXPECT_EQ(calm.Count(), 4);
  EXPECT_TRUE(MatrixEquals4x4f(calm[1]->Matrix, before));

  // One folded section: its Z axis turned 120 degrees.
  TqeSplineModelList folded;
  std::vector<float> z;
  for (int i = 0; i < 10; ++i) z.push_back(2.5f * i);
  StraightPath(folded, z);
  folded[5]->Matrix = FrameAlong(
      {0, 0, 12.5f}, {0, static_cast<float>(std::sin(2 * kPi / 3)), static_cast<float>(std::cos(2 * kPi / 3))});
  ASSERT_LT(MinNeighbourZDot(folded), 0.5);
  folded.Relax(0, 0, 200, nullptr, 10);
  EXPECT_GT(MinNeighbourZDot(folded), 0.5);
  for (int32_t i = 0; i < folded.Count(); ++i) EXPECT_FALSE(folded[i]->IsMarked()) << i;

  // With a guide spline the frames also follow the path and turn their X
  // axes towards the guide (a line beside the path).
  TqeSplineModelList guided;
  StraightPath(guided, z);
  guided[5]->Matrix = FrameAlong(
      {0, 0, 12.5f}, {0, static_cast<float>(std::sin(2 * kPi / 3)), static_cast<float>(std::cos(2 * kPi / 3))});
  TSysSpline guide;
  guide.AddPoint({3, 0, -5});
  guide.AddPoint({3, 0, 30});
  guided.Relax(0, 0, 200, &guide, 10);
  EXPECT_GT(MinNeighbourZDot(guided), 0.5);
  for (int32_t i = 0; i < guided.Count(); ++i) EXPECT_GT(guided[i]->GetXAxis().X, 0.99f) << i;

  // A bend limit of 0 keeps every bent section marked, and the frames keep
  // changing: the 20th iteration thins by MinDistance, and only it.
  for (int iterations : {20, 21}) {
    TqeSplineModelList arc;
    BentPath(arc, 31, 3, kPi / 2, 0.2f);
    arc.MinDistance = 0.3f;  // the arc's steps are 0.157
    arc.Relax(0, 0, iterations, nullptr, 0);
    if (iterations == 20)
      EXPECT_EQ(arc.Count(), 31) << "iterations 1 to 19 ran";
    else
      EXPECT_LT(arc.Count(), 31) << "iteration 20 ran";
  }
}

TEST(SplineModelFrames, ReorientLimitTwistAndPathQueries) {
  TqeSplineModelList list;
  BentPath(list, 9, 5, kPi / 2);
  // Scramble the frames; along the path they come back to the tangent.
  for (int32_t i = 0; i < list.Count(); ++i) list[i]->Matrix = FrameAlong(list[i]->GetPosition(), {0, 1, 0});
  list.ReorientAlongPath(0, 0);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const double a = kPi / 2 * i / 8;
    // The curve's own end tangents lean a little towards the chord.
    const double tolerance = i == 0 || i == 8 ? 0.12 : 0.02;
    EXPECT_NEAR(list[i]->GetZAxis().X, std::sin(a), tolerance) << i;
    EXPECT_NEAR(list[i]->GetZAxis().Z, std::cos(a), tolerance) << i;
    EXPECT_NEAR(VectorDot3f(list[i]->GetXAxis(), list[i]->GetZAxis()), 0, 1e-5);
  }
  // Roll every second section by 40 degrees about its Z axis: the twist
  // limit brings it back to within 15 degrees of its predecessor.
  TqeSplineModelList twisted;
  StraightPath(twisted, {0, 1, 2});
  for (int32_t i = 0; i < 3; ++i) twisted[i]->SetAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  const float r = static_cast<float>(40 * kPi / 180);
  twisted[1]->SetAxes({std::cos(r), std::sin(r), 0}, {-std::sin(r), std::cos(r), 0}, {0, 0, 1});
  twisted.LimitTwist(0, 0, 15);
  EXPECT_NEAR(std::acos(VectorDot3f(twisted[1]->GetXAxis(), {1, 0, 0})) * 180 / kPi, 15, 0.01);
  EXPECT_NEAR(twisted[1]->GetPosition().Z, 1, 1e-6) << "turned about its own position";

  // Without a curve the path answers from the sections: k = clamp(Round(t +
  // 0.5), 1, Count - 1), a tie going to the even integer.
  TqeSplineModelList bare;
  StraightPath(bare, {0, 1, 3});
  EXPECT_FLOAT_EQ(bare.GetPathPoint(1.5f).Z, 2);     // k = 2
  EXPECT_FLOAT_EQ(bare.GetPathPoint(1.0f).Z, 1);     // k = Round(1.5) = 2
  EXPECT_FLOAT_EQ(bare.GetPathPoint(0.5f).Z, 0.5f);  // k = Round(1.0) = 1
  EXPECT_FLOAT_EQ(bare.GetPathTangent(0.2f).Z, 1);
  EXPECT_EQ(bare.GetPathPolygonLength(-1, -1), -1);
  const TVector3f none = bare.GetPathPointAtLength(1, 10);
  EXPECT_EQ(none.X, 0);
  EXPECT_EQ(none.Z, 0);
  EXPECT_EQ(bare.NearestPathIndex({0, 0, 2.1f}, true), 2);
  EXPECT_EQ(bare.NearestPathIndex({0, 0, 0.5f}, true), 0) << "the first on a tie";
  bare.RebuildPathCurve();
  EXPECT_FLOAT_EQ(bare.GetPathPolygonLength(-1, -1), 3);
  EXPECT_NEAR(bare.GetPathPoint(1).Z, 1, 1e-5);
  EXPECT_EQ(bare.NearestPathIndex({0.1f, 0, 2.9f}, false), 2);
  EXPECT_NEAR(bare.GetPathPointAtLength(1, 100).Z, 1, 0.05);

  // The blend of two rotations, a quarter turn about y apart: the ends and
  // the half-way turn.
  TqeSplineModelList pair;
  AddSection(pair, {0, 0, 0}, {0, 0, 1})->SetAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
  AddSection(pair, {0, 0, 1}, {1, 0, 0})->SetAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
  const TMatrix4x4f half = pair.InterpolateRotation(0, 1, 0.5f);
  const TVector3f zHalf = VectorRotate4x4f({0, 0, 1}, half);
  EXPECT_NEAR(zHalf.X, std::sqrt(0.5), 1e-5);
  EXPECT_NEAR(zHalf.Z, std::sqrt(0.5), 1e-5);
  EXPECT_EQ(half[0][3], 0);
  const TVector3f zEnd = VectorRotate4x4f({0, 0, 1}, pair.InterpolateRotation(0, 1, 1));
  EXPECT_NEAR(zEnd.X, 1, 1e-5);
}

TEST(SplineModelVentInfo, InterpolatedOnTheUnitCircle) {
  TSysSpline path;
  TSysVertex* a = path.AddPoint({0, 0, 0});
  TSysVertex* b = path.AddPoint({0, 0, 10});
  path.AddPoint({0, 0, 20});
  AttachVentSplineCPInfo(*a).Rotation = 3;
  TqeVentSplineCPInfo& ib = AttachVentSplineCPInfo(*b);
  ib.Rotation = -3;
  ib.Scaling = 2;
  TqeSplineModelList list;
  StraightPath(list, {5, 2.5f, 15});
  list[1]->VentInfo->Rotation = 1;  // every section starts afresh
  list.InterpolateVentInfo(&path);
  // Half-way between 3 and -3 is near pi, not 0; 1 and 2 give 1.5.
  EXPECT_NEAR(std::fabs(list[0]->VentInfo->Rotation), kPi, 0.01);
  EXPECT_NEAR(list[0]->VentInfo->Scaling, 1.5f, 1e-5);
  EXPECT_NEAR(list[1]->VentInfo->Scaling, 1.25f, 1e-5);
  EXPECT_GT(list[1]->VentInfo->Rotation, 2.9f);
  // Beyond b the last control point has no vent data: scaling 1, rotation 0.
  EXPECT_NEAR(list[2]->VentInfo->Scaling, 1.5f, 1e-5);
  EXPECT_NEAR(list[2]->VentInfo->Rotation, -1.5f, 1e-5);
  TqeSplineModelList lone;
  StraightPath(lone, {1});
  lone[0]->VentInfo->Scaling = 4;
  lone.InterpolateVentInfo(nullptr);
  EXPECT_EQ(lone[0]->VentInfo->Scaling, 1.0f);
}

// The largest signed distance of the world profile points to the slab
// -1 <= z <= 1 (positive outside), computed by numpy.
double NumpySlabDepth(const TqeSplineModelItem& item) {
  std::vector<double> input;
  std::unique_ptr<TSysSplineList> world = item.GetWorldSplines();
  for (TSysSpline* s : *world)
    for (TSysVertex* v : s->Points()) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> out =
      testsupport::RunPythonNumbers(dir,
                                    std::string(testsupport::kPythonNumberReader) +
                                        "p = np.array(data).reshape(-1, 3)\n"
                                        "print(np.maximum(p[:, 2] - 1, -1 - p[:, 2]).max())\n",
                                    input);
  return out.empty() ? 1e9 : out[0];
}

TEST(SplineModelPush, SectionsEndDistanceBelowTheSurface) {
  TSysModel slab;
  geomfix::MakeBox(slab, {-20, -20, -1}, {20, 20, 1});
  TqeSplineModelList list;
  // Sections running along x, their profiles across the slab's top face.
  AddSection(list, {-2, 0, 1}, {1, 0, 0}, 0.3f, 16);
  AddSection(list, {0, 0, 0.9f}, {1, 0, 0}, 0.3f, 16);
  AddSection(list, {2, 0, 1}, {1, 0, 0}, 1.2f, 16);  // wider than the slab: cannot settle
  list[1]->Flags |= kSplineModelMarked;
  list.PushAllInside(&slab, 0, 0, 0.2f, 50, true, nullptr);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_LE(NumpySlabDepth(*list[i]), -0.2 + 1e-4) << i;
    EXPECT_EQ(list[i]->Color, 0u) << i;
  }
  EXPECT_FALSE(list[0]->IsMarked());
  EXPECT_TRUE(list[1]->IsMarked()) << "earlier marks stay";
  EXPECT_TRUE(list[2]->IsMarked());
  EXPECT_EQ(list[2]->Color, 255u);
  // By the position alone only a position near the surface moves.
  TqeSplineModelList centre;
  AddSection(centre, {0, 0, 0.95f}, {1, 0, 0}, 0.3f, 16);
  AddSection(centre, {0, 0, -0.5f}, {1, 0, 0}, 0.3f, 16);
  centre.PushAllInside(&slab, 0, 0, 0.2f, 50, false, nullptr);
  EXPECT_LE(centre[0]->GetPosition().Z, 0.8f + 1e-5);
  EXPECT_EQ(centre[1]->GetPosition().Z, -0.5f);
}

TEST(SplineModelProfiles, FittedAndFilledFromTheShellSection) {
  TSysModel tube;
  sectionfix::MakeCylinder(tube, 3, 10, 11, 48, true);
  // Fitting: the unit circle grown or shrunk until the loop around the
  // origin holds the reference area; a section outside the shell goes, with
  // the partner's.
  TqeSplineModelList fit, partner;
  StraightPath(fit, {3, 5, 20, 7}, 0.6f, 32);
  StraightPath(partner, {3, 5, 20, 7});
  fit.FitProfilesToSections(&tube, 0, 0, 0.2f, static_cast<float>(kPi), 50, &partner);
  ASSERT_EQ(Heights(fit), (std::vector<float>{3, 5, 7}));
  EXPECT_EQ(Heights(partner), (std::vector<float>{3, 5, 7}));
  for (int32_t i = 0; i < fit.Count(); ++i) {
    ASSERT_EQ(fit[i]->Splines->SplineCount, 1);
    const TSysSpline& loop = *fit[i]->Splines->FirstSpline;
    EXPECT_NEAR(std::fabs(SplineSignedAreaXY(loop)), kPi, 0.1 * kPi) << i;
    EXPECT_GT(SplineSignedAreaXY(loop), 0) << "counter-clockwise about the path";
    EXPECT_EQ(loop.PointCount % 2, 0) << "a mid-point after every loop point";
  }

  // Filling: sections 1 and 3 lie outside the shell; 1 takes the profile of
  // the nearest earlier filled section (0), 3 has none before it in the
  // range and takes that of the next one.
  TqeSplineModelList fill;
  AddSection(fill, {0, 0, 2}, {0, 0, 1}, 1.0f, 32);
  AddSection(fill, {0, 0, 30}, {0, 0, 1}, 1.0f, 32);
  AddSection(fill, {0, 0, 4}, {0, 0, 1}, 1.5f, 32);
  AddSection(fill, {0, 0, -30}, {0, 0, 1}, 1.0f, 32);
  AddSection(fill, {0, 0, 6}, {0, 0, 1}, 2.0f, 32);
  AddSection(fill, {0, 0, 8}, {0, 0, 1}, 1.0f, 32);
  fill.FillProfilesFromSections(&tube, 0, 0, 0.2f, 0.8f);
  const auto maxRadius = [&](int32_t i) { return fill[i]->MaxRadius; };
  EXPECT_FALSE(fill[0]->IsMarked());
  EXPECT_EQ(fill[0]->Splines->FirstSpline->PointCount, 12) << "the ellipse's loop";
  EXPECT_TRUE(fill[1]->IsMarked());
  EXPECT_FLOAT_EQ(maxRadius(1), maxRadius(0));
  EXPECT_FLOAT_EQ(maxRadius(3), maxRadius(2)) << "the nearest earlier unmarked one";
  TqeSplineModelList later;
  AddSection(later, {0, 0, 30}, {0, 0, 1}, 1.0f, 32);
  AddSection(later, {0, 0, 3}, {0, 0, 1}, 1.5f, 32);
  AddSection(later, {0, 0, 5}, {0, 0, 1}, 1.0f, 32);
  later.FillProfilesFromSections(&tube, 0, 0, 0.2f, 0.8f);
  EXPECT_TRUE(later[0]->IsMarked());
  EXPECT_FLOAT_EQ(later[0]->MaxRadius, later[1]->MaxRadius) << "else the nearest later one";
  EXPECT_EQ(later[0]->Splines->FirstSpline->PointCount, 12);
}

TEST(SplineModelLoft, ClosedSweepAlongABentPath) {
  for (bool resampled : {true, false}) {
    SCOPED_TRACE(resampled ? "resampled" : "direct");
    TqeSplineModelList list;
    const double radius = 10, angle = kPi / 2;
    BentPath(list, 20, static_cast<float>(radius), angle, 1.0f, 64);
    TSysModel mesh;
    ASSERT_TRUE(list.BuildLoftMesh(&mesh, true, resampled));
    const std::string report = meshopsfix::AdmeshReport(mesh);
    if (!report.empty()) {
      // No open edge: no facet with a disconnected side, nothing to mend.
      for (const char* label : {"Facets with 1 disconnected edge", "Facets with 2 disconnected edges",
                                "Facets with 3 disconnected edges", "Edges fixed"})
        EXPECT_EQ(testsupport::AdmeshFigure(report, label, false), 0) << label << "\n" << report;
      EXPECT_EQ(testsupport::AdmeshFigure(report, "Backwards edges", false), 0) << report;
      EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of parts", false), 1) << report;
    }
    // pi r^2 times the path's length (Pappus), r = 1.
    EXPECT_NEAR(featurefix::NumpyVolume(mesh), kPi * radius * angle, 0.02 * kPi * radius * angle);
  }

  // Profiles of different spline counts: False, the target untouched.
  TqeSplineModelList mixed;
  StraightPath(mixed, {0, 1, 2});
  std::unique_ptr<TSysSplineList> two = Circle(1);
  two->Add(TSysSpline::CreateCopy(*two->FirstSpline, false));
  mixed[1]->SetSplines(two.get());
  TSysModel target;
  geomfix::MakeBox(target, {0, 0, 0}, {1, 1, 1});
  EXPECT_FALSE(mixed.BuildLoftMesh(&target, true, true));
  EXPECT_EQ(target.Facets.Count, 12);
  // A profile open on one section and closed on the next: the loft's
  // message, the target still untouched.
  TqeSplineModelList open;
  StraightPath(open, {0, 1, 2});
  open[1]->Splines->FirstSpline->SetClosed(false);
  for (const auto& [resampled, message] : {std::pair{true, "Cannot interpolate open and closed spline"},
                                           std::pair{false, "Invalid spline interpolation list"}}) {
    EXPECT_EQ(ErrorOf([&] { open.BuildLoftMesh(&target, true, resampled); }), message);
    EXPECT_EQ(target.Facets.Count, 12);
  }
  TqeSplineModelList single;
  StraightPath(single, {0});
  EXPECT_FALSE(single.BuildLoftMesh(&target, true, true));
  EXPECT_EQ(target.Facets.Count, 12);
}

TEST(SplineModelFrames, SurfaceGuideSplineAndEnds) {
  TSysModel slab;
  geomfix::MakeBox(slab, {-20, -20, -1}, {20, 20, 1});
  // X := the normal of the closest facet (the top face), Y := Z x X.
  TqeSplineModelList list;
  AddSection(list, {0, 0, 0.5f}, {1, 0, 0});
  AddSection(list, {5, 0, 0.5f}, {1, 0, 0});
  list.AlignAllToSurface(&slab, 0, 1);
  EXPECT_NEAR(list[0]->GetXAxis().Z, 1, 1e-6);
  EXPECT_NEAR(list[0]->GetYAxis().Y, -1, 1e-6);
  EXPECT_NEAR(list[0]->GetZAxis().X, 1, 1e-6);
  EXPECT_TRUE(list[0]->Placed);
  EXPECT_NEAR(list[1]->GetXAxis().Y, 1, 1e-6) << "Last = 1 leaves the last section alone";

  // Towards the crossing of a guide line with the section plane, rolled by
  // the vent rotation (negated unless the sign is kept).
  TSysSpline guide;
  guide.AddPoint({2, 0, -5});
  guide.AddPoint({2, 0, 5});
  struct TCase {
    float Rotation;
    bool Keep;
    TVector3f X;
  };
  for (const TCase& c :
       {TCase{0, false, {1, 0, 0}}, TCase{float(kPi / 2), true, {0, 1, 0}}, TCase{float(kPi / 2), false, {0, -1, 0}}}) {
    TqeSplineModelItem item;
    item.VentInfo->Rotation = c.Rotation;
    item.SetAxes({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    item.OrientTowardsSpline(&guide, c.Keep);
    const TVector3f x = item.GetXAxis();
    EXPECT_NEAR(VectorDistance3f(x, c.X), 0, 1e-5) << c.Rotation << " " << c.Keep;
    EXPECT_NEAR(item.GetYAxis().Z, 0, 1e-6);
  }

  // End frames from the surface normal at the end sections: Z := -N at the
  // start, N at the end, X along the path points.
  TqeSplineModelList ends;
  AddSection(ends, {0, 0, 0.9f}, {1, 0, 0});
  AddSection(ends, {1, 0, 0}, {1, 0, 0});
  AddSection(ends, {2, 0, -0.9f}, {1, 0, 0});
  TSysSpline path;
  path.AddPoint({0, 0, 1});
  path.AddPoint({1, 0.5f, 0});
  path.AddPoint({2, 0, -1});
  ends.ReorientEnds(&slab, &path, false, 1, 1);
  EXPECT_NEAR(ends[0]->GetZAxis().Z, -1, 1e-6);
  EXPECT_NEAR(VectorDistance3f(ends[0]->GetXAxis(), VectorNormalize3f({1, 0.5f, 0})), 0, 1e-5);
  EXPECT_NEAR(ends[2]->GetZAxis().Z, -1, 1e-6) << "the bottom face's normal, unchanged";
  EXPECT_NEAR(VectorDistance3f(ends[2]->GetXAxis(), VectorNormalize3f({-1, 0.5f, 0})), 0, 1e-5);
  EXPECT_NEAR(ends[1]->GetZAxis().X, 1, 1e-6) << "the middle keeps its frame";
}

TEST(SplineModelFrames, SmoothingBendAndCollisionResolution) {
  TqeSplineModelList list;
  StraightPath(list, {0, 1, 5});
  list.SmoothPositions(0, 0, false);
  EXPECT_EQ(Heights(list), (std::vector<float>{0, 1.5f, 5})) << "5/6 + 2/3; the ends stay";
  list[1]->Mark();
  list.SmoothPositions(0, 0, true);
  EXPECT_NEAR(list[1]->GetPosition().Z, 5.0 / 6 + 1, 1e-5);

  // Frames: only inner sections change; the change is the summed entries.
  TqeSplineModelList frames;
  StraightPath(frames, {0, 1, 2});
  EXPECT_EQ(frames.SmoothFrames(0, 0, false), 0.0f);
  frames[1]->Translate({0.6f, 0, 0});
  EXPECT_NEAR(frames.SmoothFrames(0, 0, false), 0.2f, 1e-5) << "x: 0.6 to 2/3 of it";
  EXPECT_NEAR(frames[1]->GetPosition().X, 0.4f, 1e-6);

  // Bend: sin(90 degrees) x MaxRadius x Factor / distance.
  TqeSplineModelList bend;
  AddSection(bend, {0, 0, 0}, {0, 0, 1});
  AddSection(bend, {0, 0, 2}, {1, 0, 0});
  EXPECT_NEAR(bend.BendRatio(1, 0, 1.0f), 0.5f, 1e-6);
  EXPECT_NEAR(bend.BendRatio(1, 0, 3.0f), 1.5f, 1e-6);

  // A section that cuts its predecessor slides towards its successor until
  // it no longer does.
  TqeSplineModelList crowded;
  StraightPath(crowded, {0, 0.3f, 3});
  crowded[1]->Matrix = FrameAlong({0, 0, 0.3f}, {0, 1, 1});
  crowded.RebuildPathCurve();
  ASSERT_TRUE(crowded.SectionsCollide(0, 1, 0, 1));
  crowded.ResolveCollisions(0, 0);
  EXPECT_FALSE(crowded.SectionsCollide(0, 1, 0, 1));
  EXPECT_GT(crowded[1]->GetPosition().Z, 0.3f);
  EXPECT_LT(crowded[1]->GetPosition().Z, 3.0f);
}

TEST(SplineModelShell, RemoveNotInsideDeletesShallowSections) {
  TSysModel slab;
  geomfix::MakeBox(slab, {-20, -20, -1}, {20, 20, 1});
  TqeSplineModelList list, partner;
  // Profiles across the slab: radius 0.3 about z = 0 lies 0.7 deep.
  AddSection(list, {0, 0, 0}, {1, 0, 0}, 0.3f, 16);
  AddSection(list, {1, 0, 0.6f}, {1, 0, 0}, 0.3f, 16);  // 0.1 deep
  AddSection(list, {2, 0, 0}, {1, 0, 0}, 0.3f, 16);
  AddSection(list, {3, 0, 0.6f}, {1, 0, 0}, 0.3f, 16);  // outside the range
  StraightPath(partner, {0, 1, 2, 3});
  list[2]->Mark();
  list.RemoveNotInside(&slab, 0, 1, 0.5f, &partner);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[1]->GetPosition().X, 2) << "an earlier mark is cleared first";
  EXPECT_EQ(list[2]->GetPosition().X, 3);
  EXPECT_EQ(Heights(partner), (std::vector<float>{0, 2, 3}));
}

}  // namespace
