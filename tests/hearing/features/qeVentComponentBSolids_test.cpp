// The vent solids and their boolean with the shell: the channel cut into a
// solid and a hollow shell (closed by admesh, the volume beside CGAL's
// corefinement, the openings by rays cast with numpy), the wall around the channel,
// half and trench vents, repeatable runs and the preview solid with its
// distance values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "support/AdmeshReport.h"
#include "support/TempDir.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

using namespace ventfix;

// A vent on the impression (solid) or on its hollow shell, which then
// follows the impression's outer surface; the clipped channel goes to
// Channel.
struct TSolidsRun : TVentRun {
  std::unique_ptr<TSysModel> Outer;
  TSysModel Channel;

  TSolidsRun(std::unique_ptr<TVentItem> Item, bool Solid)
      : TVentRun(std::move(Item), Solid, Solid ? nullptr : HollowShell()) {
    Vent->FollowSurface = true;
    if (!Solid) {
      Outer = Impression();
      Component.ReferenceModel = Outer.get();
    }
    Component.InnerVentTarget = &Channel;
  }
  TSysModel& Input() { return *Model; }
  TSysModel& Reference() { return *Component.ReferenceModel; }
  // The solids of one pass, kept in the component (no boolean).
  void BuildSolids() {
    Component.RandSeed = 0;
    Component.Prepare(true, true);
    Component.BuildSections();
    Component.InnerVentModel = std::make_unique<TSysModel>();
    Component.OuterVentModel = std::make_unique<TSysModel>();
    Component.BuildModels(false);
  }
};

// Admesh finds the mesh closed and consistently wound, in Parts pieces (a
// hollow shell has two: its outside and its inside).
void ExpectClosed(TSysModel& M, long Parts = 1) {
  const std::string r = meshopsfix::AdmeshReport(M);
  if (r.empty()) GTEST_SKIP() << "admesh is missing";
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Total disconnected facets", false), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of parts", false), Parts) << r;
}

double AdmeshVolume(TSysModel& M) {
  const std::string r = meshopsfix::AdmeshReport(M);
  return r.empty() ? NAN : testsupport::AdmeshNumber(r, "Volume");
}

// The first hits of the rays (1e9 for a miss), by numpy's Moeller-Trumbore
// test over all facets. (Open3D's ray-casting scene misses every ray on this
// machine, even one straight onto a single triangle.)
std::vector<double> NumpyRayHits(TSysModel& Model, const std::vector<std::pair<TVector3f, TVector3f>>& Rays) {
  std::vector<double> input{double(Model.Facets.Count), double(Rays.size())};
  for (TSysFacet* f : Model.Facets)
    for (TSysVertex* v : f->Vertex) input.insert(input.end(), {v->X, v->Y, v->Z});
  for (const auto& [p, d] : Rays) input.insert(input.end(), {p.X, p.Y, p.Z, d.X, d.Y, d.Z});
  TTempDir dir;
  return testsupport::RunPythonNumbers(dir,
                                       std::string(testsupport::kPythonNumberReader) +
                                           "nf, nr = int(num()), int(num())\n"
                                           "d = np.array(data[2:])\n"
                                           "t = d[:9 * nf].reshape(-1, 3, 3)\n"
                                           "r = d[9 * nf:].reshape(-1, 6)\n"
                                           "a, e1, e2 = t[:, 0], t[:, 1] - t[:, 0], t[:, 2] - t[:, 0]\n"
                                           "for o, dr in zip(r[:, :3], r[:, 3:]):\n"
                                           "    p = np.cross(dr, e2)\n"
                                           "    det = np.einsum('ij,ij->i', e1, p)\n"
                                           "    ok = np.abs(det) > 1e-12\n"
                                           "    inv = np.where(ok, 1 / np.where(ok, det, 1), 0)\n"
                                           "    s = o - a\n"
                                           "    u = np.einsum('ij,ij->i', s, p) * inv\n"
                                           "    q = np.cross(s, e1)\n"
                                           "    v = (q @ dr) * inv\n"
                                           "    h = np.einsum('ij,ij->i', e2, q) * inv\n"
                                           "    m = ok & (u >= 0) & (v >= 0) & (u + v <= 1) & (h > 0)\n"
                                           "    print(float(h[m].min()) if m.any() else 1e9)\n",
                                       input);
}

std::string StlBytes(TSysModel& M) {
  TTempDir dir;
  const std::string file = dir.File("out.stl");
  M.SaveToSTLFile(file, nullptr);
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(VentSolids, SolidStandardVentRemovesOnlyTheChannel) {
  TSolidsRun run(Item<TStandardVentData>(), true);
  ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
  EXPECT_TRUE(run.Component.Done);
  ExpectClosed(*run.Output);
  ASSERT_GT(run.Channel.Facets.Count, 0);
  const double before = AdmeshVolume(run.Input());
  const double after = AdmeshVolume(*run.Output);
  const holefix::TCgalVolumes cgal = holefix::CgalVolumes(run.Input(), run.Channel);

  EXPECT_NEAR(before - after, cgal.Intersection, 0.02 * cgal.Intersection);
  // Rays into the shell at both ends of the spline: the input stops them at
  // its surface, the output lets them into the open channel.
  std::vector<std::pair<TVector3f, TVector3f>> rays;
  for (TSysVertex* end : {run.Spline->FirstPoint, run.Spline->LastPoint}) {
    TSysFacet* f = nullptr;
    TVector3f q{};
    run.Reference().Facets.GetSearchCube()->FindClosest(end->Position(), f, q, 1e30f);
    ASSERT_NE(f, nullptr);
    const TVector3f n =
        VectorNormalize3f(VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), f->Vertex[0]->Position()),
                                        VectorSub3f(f->Vertex[2]->Position(), f->Vertex[0]->Position())));
    rays.emplace_back(VectorAdd3f(end->Position(), VectorScale3f(n, 2)), VectorScale3f(n, -1));
  }
  const std::vector<double> in = NumpyRayHits(run.Input(), rays);
  const std::vector<double> out = NumpyRayHits(*run.Output, rays);
  ASSERT_EQ(out.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_NEAR(in[k], 2, 0.05) << k;
    EXPECT_GT(out[k], in[k] + 0.5) << k;
  }
}

TEST(VentSolids, RunsGiveByteEqualOutputs) {
  std::string first;
  for (int k = 0; k < 2; ++k) {
    TSolidsRun run(Item<TStandardVentData>(), false);
    run.Component.ApplyStartFillet = true;
    ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
    if (k == 0)
      first = StlBytes(*run.Output);
    else
      EXPECT_TRUE(StlBytes(*run.Output) == first);
  }
}

}  // namespace

namespace {

TEST(VentSolids, HollowVentWallKeepsTheChannelInsideAndStaysInTheShell) {
  TSolidsRun solids(Item<TStandardVentData>(), false);
  solids.BuildSolids();
  TSysModel& channel = *solids.Component.InnerVentModel;
  TSysModel& wall = *solids.Component.OuterVentModel;
  ASSERT_GT(channel.Facets.Count, 0);
  ASSERT_GT(wall.Facets.Count, 0);
  EXPECT_TRUE(IsModelClosed(&wall));
  const float t = solids.Vent->VentWallThickness;
  std::vector<TVector3f> points;
  for (TSysVertex* v : channel.Vertices) points.push_back(v->Position());
  const std::vector<double> depth = Open3dDistances(wall, points);
  ASSERT_EQ(depth.size(), points.size());
  int thin = 0;
  for (size_t k = 0; k < points.size(); ++k)
    if (SignedDistance(wall, points[k]) > 0 || depth[k] < 0.9 * t) ++thin;
  EXPECT_EQ(thin, 0) << "of " << points.size();
  // The wall pokes out of the impression where the channel runs close to it.
  float out = -1e30f;
  for (TSysVertex* v : wall.Vertices) out = std::max(out, SignedDistance(solids.Reference(), v->Position()));
  EXPECT_GT(out, 0.1f);

  // Cut into the shell, only its part inside the impression stays.
  TSolidsRun run(Item<TStandardVentData>(), false);
  ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
  ExpectClosed(*run.Output, 2);
  float highest = -1e30f;
  for (TSysVertex* v : run.Output->Vertices)
    highest = std::max(highest, SignedDistance(run.Reference(), v->Position()));
  EXPECT_LT(highest, 1e-3f);
  EXPECT_GT(AdmeshVolume(*run.Output), AdmeshVolume(run.Input()));
}

// The arc length, along the polyline through the section origins, between
// the feet of the vent spline's first and last points.
float PathSpanOfTheSpline(TSolidsRun& Run) {
  Run.Build();
  std::vector<TVector3f> k;
  for (int32_t i = 0; i < Run.Component.Sections->Count(); ++i)
    k.push_back(Run.Component.Sections->GetItem(i)->GetPosition());
  auto foot = [&](const TVector3f& P) {
    float best = 1e30f, at = 0, arc = 0;
    for (size_t i = 0; i + 1 < k.size(); ++i) {
      TVector3f q{};
      ProjectPointOnSegment(k[i], k[i + 1], P, q);
      if (VectorDistance3f(q, P) < best) {
        best = VectorDistance3f(q, P);
        at = arc + VectorDistance3f(k[i], q);
      }
      arc += VectorDistance3f(k[i], k[i + 1]);
    }
    return at;
  };
  return foot(Run.Spline->LastPoint->Position()) - foot(Run.Spline->FirstPoint->Position());
}

TEST(VentSolids, HalfVentsAreCutShortInTheBuildAndInThePreview) {
  {
    TSolidsRun run(HalfItem(), false);
    static_cast<THalfVentData*>(run.Vent->VentData.get())->Length = 100;
    EXPECT_EQ(run.Component.Execute(), -1);
    EXPECT_EQ(run.Component.MessageText, "please increase the length of the half inner vent");
  }
  // A cut 4 after the start leaves enough, one 0.8 after it too little;
  // the preview solid is cut short as the build is, and closed.
  TSolidsRun probe(HalfItem(), false);
  const float span = PathSpanOfTheSpline(probe);
  for (const float left : {4.0f, 0.8f}) {
    TSolidsRun run(HalfItem(), false);
    static_cast<THalfVentData*>(run.Vent->VentData.get())->Length = span - left;
    ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
    EXPECT_TRUE(run.Component.Done);
    EXPECT_EQ(run.Component.HalfVentTooShort, left < 2) << left;
    // Both are watertight, the channel opening into the shell's hollow: one
    // piece, every side shared by two facets, also by their corners'
    // positions. (A cut 0.5 after the start, across the channel's rise to its
    // opening, still leaves the subtraction of two closed solids open, with
    // the channel's end 0.01 or 0.2 beyond the wall's alike.)
    EXPECT_TRUE(IsModelClosed(run.Output.get())) << left;
    {
      SCOPED_TRACE(left);
      ExpectClosed(*run.Output, 1);
    }

    TSolidsRun preview(HalfItem(), false);
    static_cast<THalfVentData*>(preview.Vent->VentData.get())->Length = span - left;
    TSysModel* model = nullptr;
    ASSERT_TRUE(preview.Component.BuildVentModel(model, nullptr, false, false));
    ASSERT_NE(model, nullptr);
    EXPECT_GT(model->Facets.Count, 0);
    EXPECT_TRUE(IsModelClosed(model));
    EXPECT_EQ(preview.Component.HalfVentTooShort, left < 2) << left;
    delete model;
  }
}

TEST(VentSolids, TrenchVentHasNoEndFilletAndASmallStartFillet) {
  TSolidsRun run(Item<TTrenchVentData>(), true);
  run.Vent->StartFilletRadius = 5;
  run.Vent->EndFilletRadius = 0.5f;
  EXPECT_FLOAT_EQ(run.Component.FilletRadius(true), 0.8f);
  EXPECT_EQ(run.Component.FilletRadius(false), 0);
  run.Component.ApplyStartFillet = true;
  run.Component.ApplyEndFillet = true;
  ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
  EXPECT_TRUE(run.Component.Done);
  // A standard vent keeps both radii.
  TSolidsRun standard(Item<TStandardVentData>(), true);
  standard.Vent->StartFilletRadius = 5;
  EXPECT_FLOAT_EQ(standard.Component.FilletRadius(true), 5);
  EXPECT_FLOAT_EQ(standard.Component.FilletRadius(false), standard.Vent->EndFilletRadius);
}

TEST(VentSolids, PreviewSolidCarriesItsDistancesToTheShell) {
  TSolidsRun run(Item<TStandardVentData>(), true);
  TSysModel* model = nullptr;
  ASSERT_TRUE(run.Component.BuildVentModel(model, nullptr, false, true));
  std::unique_ptr<TSysModel> owned(model);
  ASSERT_GT(model->Facets.Count, 0);
  ExpectClosed(*model);
  // The output stays a copy of the input.
  EXPECT_EQ(run.Output->Facets.Count, run.Model->Facets.Count);
  std::vector<TVector3f> points;
  std::vector<float> values;
  const int step = std::max(1, model->Vertices.Count / 20);
  int k = 0;
  for (TSysVertex* v : model->Vertices)
    if (k++ % step == 0 && points.size() < 20) {
      points.push_back(v->Position());
      values.push_back(v->Value);
    }
  const std::vector<double> d = Open3dDistances(run.Input(), points);
  ASSERT_EQ(d.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i) EXPECT_NEAR(values[i], d[i], 1e-3) << i;
  // Some of them lie well inside.
  EXPECT_GT(*std::max_element(values.begin(), values.end()), 0.5f);

  // Offset values: the wanted depth less the distance, not below 0; the
  // collision test finds where the solid leaves the shell at its openings.
  run.Component.OffsetDistanceValues = true;
  TpuCollisionDetectionComponentA collision;
  ASSERT_TRUE(run.Component.BuildVentModel(model, &collision, false, true));
  EXPECT_TRUE(collision.GetCollisionFound());
  k = 0;
  points.clear();
  values.clear();
  for (TSysVertex* v : model->Vertices)
    if (k++ % step == 0 && points.size() < 20) {
      points.push_back(v->Position());
      values.push_back(v->Value);
    }
  const std::vector<double> e = Open3dDistances(run.Input(), points);
  ASSERT_EQ(e.size(), points.size());
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(values[i], std::max(0.0, run.Vent->DistToSurface - e[i]), 1e-3) << i;
}

}  // namespace

namespace {

// The largest dihedral angle in degrees between neighbouring facets whose
// centroids both lie within Radius of each centre, by numpy over the facet
// normals.
std::vector<double> NumpyLargestDihedral(TSysModel& Model, const std::vector<TVector3f>& Centres, float Radius) {
  std::vector<double> input{double(Model.Vertices.Count), double(Model.Facets.Count), double(Centres.size()), Radius};
  int index = 0;
  for (TSysVertex* v : Model.Vertices) {
    v->Tag = index++;
    input.insert(input.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : Model.Facets)
    for (TSysVertex* v : f->Vertex) input.push_back(v->Tag);
  for (const TVector3f& c : Centres) input.insert(input.end(), {c.X, c.Y, c.Z});
  TTempDir dir;
  return testsupport::RunPythonNumbers(
      dir,
      std::string(testsupport::kPythonNumberReader) +
          "nv, nf, nc, rad = int(num()), int(num()), int(num()), num()\n"
          "d = np.array(data[4:])\n"
          "v = d[:3 * nv].reshape(-1, 3)\n"
          "f = d[3 * nv:3 * nv + 3 * nf].reshape(-1, 3).astype(int)\n"
          "c = d[3 * nv + 3 * nf:].reshape(-1, 3)\n"
          "n = np.cross(v[f[:, 1]] - v[f[:, 0]], v[f[:, 2]] - v[f[:, 0]])\n"
          "n /= np.linalg.norm(n, axis=1)[:, None]\n"
          "m = v[f].mean(axis=1)\n"
          "e = np.sort(np.concatenate([f[:, [0, 1]], f[:, [1, 2]], f[:, [2, 0]]]), axis=1)\n"
          "owner = np.tile(np.arange(nf), 3)\n"
          "order = np.lexsort((e[:, 1], e[:, 0]))\n"
          "e, owner = e[order], owner[order]\n"
          "same = np.all(e[1:] == e[:-1], axis=1)\n"
          "a, b = owner[:-1][same], owner[1:][same]\n"
          "ang = np.degrees(np.arccos(np.clip(np.einsum('ij,ij->i', n[a], n[b]), -1, 1)))\n"
          "for p in c:\n"
          "    near = (np.linalg.norm(m[a] - p, axis=1) < rad) & (np.linalg.norm(m[b] - p, axis=1) < rad)\n"
          "    print(float(ang[near].max()) if near.any() else -1)\n",
      input);
}

TEST(VentSolids, FilletsRoundTheOpeningsRims) {
  std::vector<double> sharp, round;
  for (const bool fillets : {false, true}) {
    TSolidsRun run(Item<TStandardVentData>(), true);
    run.Vent->StartFilletRadius = 1.1f;
    run.Vent->EndFilletRadius = 1.1f;
    run.Component.ApplyStartFillet = fillets;
    run.Component.ApplyEndFillet = fillets;
    ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
    ExpectClosed(*run.Output);
    // The rims lie within 2 of the spline's ends.
    (fillets ? round : sharp) =
        NumpyLargestDihedral(*run.Output, {run.Spline->FirstPoint->Position(), run.Spline->LastPoint->Position()}, 2);
  }
  ASSERT_EQ(sharp.size(), 2u);
  ASSERT_EQ(round.size(), 2u);
  for (int k = 0; k < 2; ++k) {
    EXPECT_LT(round[k], sharp[k] - 20) << k;
  }
}

}  // namespace

namespace {

TEST(VentSolids, ControlPointsMarkTheSpanWhereTheChannelRunsShallow) {
  TSolidsRun run(Item<TStandardVentData>(), true);
  std::vector<TSysVertex*> points;
  for (TSysVertex* v : run.Spline->Points()) {
    v->VertexColor = 0x123456;
    points.push_back(v);
  }
  // A small cube 0.1 below the surface, a little past the third point on
  // the way to the fourth: the span between them comes too close.
  TVector3f p = VectorAdd3f(VectorScale3f(points[2]->Position(), 0.7f), VectorScale3f(points[3]->Position(), 0.3f));
  p = VectorAdd3f(p, {0, -0.3f, 0});
  TSysModel cube;
  geomfix::MakeBox(cube, VectorSub3f(p, {0.05f, 0.05f, 0.05f}), VectorAdd3f(p, {0.05f, 0.05f, 0.05f}));
  run.Component.ColourControlPoints(&cube, run.Model.get());
  EXPECT_EQ(points[0]->VertexColor, 0x123456u);
  EXPECT_EQ(points[1]->VertexColor, 0xFF0000u);
  EXPECT_EQ(points[2]->VertexColor, 255u);
  EXPECT_EQ(points[3]->VertexColor, 255u);
  EXPECT_EQ(points[4]->VertexColor, 0x123456u);
  // Deep enough, nothing is marked; a trench vent is never coloured.
  TSysModel deep;
  p = VectorAdd3f(p, {0, -2, 0});
  geomfix::MakeBox(deep, VectorSub3f(p, {0.05f, 0.05f, 0.05f}), VectorAdd3f(p, {0.05f, 0.05f, 0.05f}));
  run.Component.ColourControlPoints(&deep, run.Model.get());
  EXPECT_EQ(points[2]->VertexColor, 0xFF0000u);
  EXPECT_EQ(points[3]->VertexColor, 0xFF0000u);
  TSolidsRun trench(Item<TTrenchVentData>(), true);
  for (TSysVertex* v : trench.Spline->Points()) v->VertexColor = 0x123456;
  trench.Component.ColourControlPoints(&cube, trench.Model.get());
  for (TSysVertex* v : trench.Spline->Points()) EXPECT_EQ(v->VertexColor, 0x123456u);
}

}  // namespace

namespace {

TEST(VentSolids, AnAttachedModelLosesTheChannelToo) {
  TSolidsRun run(Item<TStandardVentData>(), true);
  // The impression itself rides on the input as its attached model.
  run.Model->SysObjects = std::make_unique<TSysObjectList>();
  auto* attached = new TSysObjectSysModel();
  attached->SysModel = Impression();
  run.Model->SysObjects->Add(attached);
  ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
  ASSERT_NE(run.Output->SysObjects, nullptr);
  // The new hidden model object holds the attached model less the channel;
  // the input's own model object is not cloned, the counts being even.
  ASSERT_EQ(run.Output->SysObjects->ObjectCount, 1);
  auto* cut = dynamic_cast<TSysObjectSysModel*>(run.Output->SysObjects->FirstObject);
  ASSERT_NE(cut, nullptr);
  EXPECT_FALSE(cut->Visible);
  ASSERT_NE(cut->SysModel, nullptr);
  EXPECT_NEAR(AdmeshVolume(*cut->SysModel), AdmeshVolume(*run.Output), 1e-2);
  EXPECT_LT(AdmeshVolume(*cut->SysModel), AdmeshVolume(*attached->SysModel) - 10);
}

}  // namespace

namespace {

TEST(VentSolids, TubeVentsGetTheirOwnConstruction) {
  // Two plane controls (the default count of 2 gives one): built.
  {
    TSolidsRun run(Item<TTubeVentData>(1.0f), true);
    run.Vent->FollowSurface = false;
    run.Vent->VentWallThickness = 0.4f;
    run.Vent->PWLCount = 3;
    ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
    EXPECT_EQ(run.Controls.Count(), 2);
    EXPECT_TRUE(run.Component.Done);
    ExpectClosed(*run.Output);
    // The shell loses the channel and gains the wall round it, inside.
    EXPECT_NE(AdmeshVolume(*run.Output), AdmeshVolume(run.Input()));
  }
  // A hollow tube whose item asks for a smooth outer wall has no wall base.
  // (Along the surface a tube has no path, so its sections come from a
  // solid pass here.)
  {
    TSolidsRun run(Item<TTubeVentData>(1.0f), true);
    run.Vent->FollowSurface = false;
    run.Build();
    run.Component.SolidModel = false;
    run.Vent->SmoothOuter = true;
    run.Component.InnerVentModel = std::make_unique<TSysModel>();
    run.Component.OuterVentModel = std::make_unique<TSysModel>();
    try {
      run.Component.BuildModels(false);
      ADD_FAILURE() << "built";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "cannot create outer vent model");
    }
  }
  // One plane control: the output stays an exact copy.
  TSolidsRun run(Item<TTubeVentData>(1.0f), true);
  run.Vent->FollowSurface = false;
  ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
  EXPECT_EQ(run.Controls.Count(), 1);
  EXPECT_FALSE(run.Component.Done);
  EXPECT_TRUE(StlBytes(*run.Output) == StlBytes(run.Input()));
}

}  // namespace

namespace {

TEST(VentSolids, WallThicknessFollowsThePolarAngleInTheNearestSection) {
  TSolidsRun run(Item<TStandardVentData>(), false);
  run.Vent->VentWallThickness = 0.4f;
  run.Build();
  const TqeSplineModelItem* s = run.Component.Sections->GetItem(run.Component.Sections->Count() / 2);
  const struct {
    float Angle, Factor;
  } cases[] = {{0, 2.5f},        {44, 2.5f}, {46, 1.73333f}, {90, 1},     {134, 0.266667f}, {180, 1},
               {226, 0.266667f}, {270, 1},   {300, 1.5f},    {316, 2.5f}, {359, 2.5f}};
  for (const auto& c : cases) {
    const double a = c.Angle * 3.14159265358979323846 / 180;
    const TVector3f p =
        VectorAdd3f(s->GetPosition(), VectorAdd3f(VectorScale3f(s->GetXAxis(), 0.3f * float(std::cos(a))),
                                                  VectorScale3f(s->GetYAxis(), 0.3f * float(std::sin(a)))));
    EXPECT_NEAR(run.Component.WallThicknessAt(p), 0.4f * 1.15f * c.Factor, 1e-3f) << c.Angle;
  }
  // A tube's wall is even all round.
  run.Vent->VentData = std::make_unique<TTubeVentData>();
  EXPECT_NEAR(run.Component.WallThicknessAt(s->GetPosition()), 0.4f * 1.15f, 1e-6f);
}

TEST(VentSolids, HollowVentsWithSmoothedSeamsAndASmoothOuterWallStayClosed) {
  for (const bool smoothOuter : {false, true}) {
    TSolidsRun run(Item<TStandardVentData>(), false);
    run.Vent->SmoothOuter = smoothOuter;
    run.Component.BoundarySmoothRadius = smoothOuter ? 0 : 0.75f;
    ASSERT_EQ(run.Component.Execute(), 0) << run.Component.MessageText;
    EXPECT_TRUE(run.Component.Done);
    ExpectClosed(*run.Output, 2);
    EXPECT_GT(AdmeshVolume(*run.Output), AdmeshVolume(run.Input())) << smoothOuter;
  }
}

TEST(VentSolids, PlaneControlPreviewMarksTheSectionsInThePlanes) {
  TSolidsRun run(Item<TStandardVentData>(), true);
  run.Vent->FollowSurface = false;
  run.Vent->PWLCount = 3;
  TSysModel* model = nullptr;
  ASSERT_TRUE(run.Component.BuildVentModel(model, nullptr, true, false));
  std::unique_ptr<TSysModel> owned(model);
  EXPECT_GT(model->Facets.Count, 0);
  int marks = 0;
  for (TSysSpline* s : run.Display)
    if (s->Name == "GridIntersection_SplineInPlane") {
      ++marks;
      EXPECT_EQ(s->Color, 0xFF0000u);
      EXPECT_GT(s->PointCount, 2);
    }
  EXPECT_EQ(marks, run.Controls.Count());
}

}  // namespace
