// The collision test of the final placement while a component is dragged:
// an impression-like hollow shell of about 200 k facets with three placed
// components, and a 10 k-facet component moved along 200 poses of a drag
// that runs from the cavity out through the wall (about half of them
// colliding). Side by side on one thread each:
//   - ours: the place-components feature's environment (shell and the other
//     components, tagged) built once, then CheckCollisions per pose, which
//     tests the moving model where the pose puts it (box trees over both
//     sides, kept between poses), runs the exact facet test on the pairs
//     whose boxes meet and builds the small-collision clusters;
//   - FCL: BVH models with OBBRSS built once, collide per pose with
//     exhaustive contacts;
//   - CGAL: an AABB tree of the environment's triangles built once, every
//     posed triangle of the component tested exactly against it.
// Every pose's verdict must agree among the three, and the environment
// facets found intersecting must be CGAL's. Then one "Move clear"
// from the first colliding pose (at most 50 steps), timed. Last, the
// initial placement's "Drop down" of a 10 k-facet main electronics into the
// same 200 k-facet impression (its inner shell the obstacle), timed.
//
//   bench_placement_collisions [--rounds N]   (release preset; default 3)

#include <CGAL/AABB_traits.h>
#include <CGAL/AABB_tree.h>
#include <CGAL/AABB_triangle_primitive.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/collision_object.h>

#include "bench/BenchMeter.h"
#include "bench/ImpressionShape.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using TTriangles = std::vector<K::Triangle_3>;
using TPrimitive = CGAL::AABB_triangle_primitive<K, TTriangles::const_iterator>;
using TTree = CGAL::AABB_tree<CGAL::AABB_traits<K, TPrimitive>>;
using TPairs = std::set<std::pair<int, int>>;
using TFclModel = fcl::BVHModel<fcl::OBBRSSd>;

constexpr int kPoses = 200;

// A closed UV sphere of Rings x Segments quads about C.
void AddSphere(TSysModel& m, const TVector3f& c, float r, int rings, int segments) {
  constexpr double pi = 3.14159265358979323846;
  std::vector<TSysVertex*> v;
  TSysVertex* top = m.AddVertex({c.X, c.Y + r, c.Z});
  for (int i = 1; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      const double t = pi * i / rings, p = 2 * pi * j / segments;
      v.push_back(m.AddVertex({c.X + float(r * std::sin(t) * std::cos(p)), c.Y + float(r * std::cos(t)),
                               c.Z + float(r * std::sin(t) * std::sin(p))}));
    }
  TSysVertex* bottom = m.AddVertex({c.X, c.Y - r, c.Z});
  auto at = [&](int i, int j) { return v[size_t((i - 1) * segments + (j % segments))]; };
  for (int j = 0; j < segments; ++j) m.AddFacet(top, at(1, j + 1), at(1, j));
  for (int j = 0; j < segments; ++j) m.AddFacet(bottom, at(rings - 1, j), at(rings - 1, j + 1));
  for (int i = 1; i < rings - 1; ++i)
    for (int j = 0; j < segments; ++j) {
      m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
    }
}

// The hollow shell: the impression and, turned inward, a copy shrunk by
// 0.85 about its centre.
void MakeShell(TSysModel& shell) {
  benchscan::MakeImpression(shell, 250, 200);
  TSysModel inner;
  benchscan::MakeImpression(inner, 250, 200);
  for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.85f));
  inner.Facets.FlipFacets();
  shell.AppendModel(inner, false);
  shell.RecalcNormals(nullptr, true, true);
}

void Triangles(TSysModel& m, const TMatrix4x4f& pose, std::vector<fcl::Vector3d>& points,
               std::vector<fcl::Triangle>& faces, TTriangles* cgal) {
  std::unordered_map<const TSysVertex*, int> index;
  for (TSysVertex* v : m.Vertices) {
    index.emplace(v, int(points.size()));
    const TVector3f p = PointTransform4x4f(v->Position(), pose);
    points.emplace_back(p.X, p.Y, p.Z);
  }
  for (TSysFacet* f : m.Facets) {
    faces.emplace_back(index.at(f->Vertex[0].Get()), index.at(f->Vertex[1].Get()), index.at(f->Vertex[2].Get()));
    if (cgal) {
      auto p = [&](int k) {
        const fcl::Vector3d& q = points[size_t(index.at(f->Vertex[k].Get()))];
        return K::Point_3(q.x(), q.y(), q.z());
      };
      cgal->emplace_back(p(0), p(1), p(2));
    }
  }
}

// The pose k of the drag: from the cavity's middle out through the wall
// along +Z, turning a little on the way.
TMatrix4x4f Pose(int k) {
  const float t = float(k) / (kPoses - 1);
  const float angle = 0.4f * t;
  return MatrixMultiply4x4f(TranslationMatrix4x4f(0, -1.0f, 3.4f + 5.6f * t),
                            RotationMatrixX4x4f(std::sin(angle), std::cos(angle)));
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "wb_bench_placement";
  std::filesystem::create_directories(dir);

  TSysModel shell;
  MakeShell(shell);
  // Three placed parts in the cavity and the dragged one (10 k facets).
  const TVector3f placed[3] = {{-8, -1, 0}, {8, 0, 0}, {0, -1, -3}};
  std::vector<std::string> files;
  for (int i = 0; i < 3; ++i) {
    TSysModel part;
    AddSphere(part, placed[i], 1.5f, 30, 40);
    part.RecalcNormals(nullptr, true, true);
    files.push_back((dir / ("placed" + std::to_string(i) + ".stl")).string());
    part.SaveToSTLFile(files.back(), nullptr);
  }
  TSysModel moving;
  AddSphere(moving, {0, 0, 0}, 1.2f, 51, 100);
  moving.RecalcNormals(nullptr, true, true);
  const std::string movingFile = (dir / "moving.stl").string();
  moving.SaveToSTLFile(movingFile, nullptr);

  TOPlaceComponentsFeature feature;
  TSysModel output;
  feature.SetInputModel(&shell);
  feature.SetOutputModel(&output);
  for (const std::string& file : files) {
    auto* c = new THearingInstrumentFreeFloatingComponent();
    c->SetVisualModel(file);
    feature.Components().Add(c);
  }
  auto* dragged = new THearingInstrumentFreeFloatingComponent();
  dragged->SetVisualModel(movingFile);
  feature.Components().Add(dragged);
  const int32_t current = 3;
  feature.SetCurrentComponent(current);
  feature.RefreshDisplayModels();
  TSysModel& visual = *dragged->GetVisualSysModel();
  TSysModel& display = *feature.DisplayModel(current);

  TSysModel* environment = feature.BuildCollisionEnvironment(current, /*tag=*/true);
  std::printf("environment: %d facets (shell %d), moving component %d facets, %d poses\n", environment->Facets.Count,
              shell.Facets.Count, visual.Facets.Count, kPoses);
  std::unordered_map<const TSysFacet*, int> environmentIndex, movingIndex;
  for (TSysFacet* f : environment->Facets) environmentIndex.emplace(f, int(environmentIndex.size()));

  // The peers' environment, built once.
  std::vector<fcl::Vector3d> envPoints;
  std::vector<fcl::Triangle> envFaces;
  TTriangles envTriangles;
  Triangles(*environment, IdentityMatrix4x4f, envPoints, envFaces, &envTriangles);
  auto envModel = std::make_shared<TFclModel>();
  envModel->beginModel();
  envModel->addSubModel(envPoints, envFaces);
  envModel->endModel();
  fcl::CollisionObjectd envObject(envModel, fcl::Transform3d::Identity());
  std::vector<fcl::Vector3d> movPoints;
  std::vector<fcl::Triangle> movFaces;
  Triangles(visual, IdentityMatrix4x4f, movPoints, movFaces, nullptr);
  auto movModel = std::make_shared<TFclModel>();
  movModel->beginModel();
  movModel->addSubModel(movPoints, movFaces);
  movModel->endModel();
  TTree tree(envTriangles.begin(), envTriangles.end());
  tree.build();
  // The moving facets in list order, as the display model and the CGAL
  // triangles list them.
  std::vector<std::array<int, 3>> movingCorners;
  for (const fcl::Triangle& t : movFaces) movingCorners.push_back({int(t[0]), int(t[1]), int(t[2])});

  std::vector<bool> oursVerdict(kPoses), fclVerdict(kPoses), cgalVerdict(kPoses);
  std::vector<TPairs> oursPairs(kPoses), cgalPairs(kPoses);

  auto ours = [&] {
    benchmeter::TMeter meter;
    for (int k = 0; k < kPoses; ++k) {
      const TMatrix4x4f pose = Pose(k);
      dragged->SetMatrix(pose);
      TOPlaceComponentsFeature::PoseDisplayModel(visual, display, dragged->GetMatrix());
      meter.Start();
      feature.CheckCollisions(current);
      meter.Stop();
      oursVerdict[size_t(k)] = dragged->Colliding;
      // A pair is matched by its environment facet and the segment's place.
      TPairs& pairs = oursPairs[size_t(k)];
      pairs.clear();
      TpuFacetIntersectList& hits = feature.CollisionComponent().GetIntersections();
      for (int32_t h = 0; h < hits.Count(); ++h) pairs.emplace(environmentIndex.at(hits.Get(h)->FacetA), -1);
    }
    return meter.Seconds;
  };
  auto withFcl = [&] {
    benchmeter::TMeter meter;
    for (int k = 0; k < kPoses; ++k) {
      const TMatrix4x4f m = Pose(k);
      fcl::Transform3d t = fcl::Transform3d::Identity();
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) t.linear()(r, c) = m[r][c];
        t.translation()(r) = m[r][3];
      }
      fcl::CollisionObjectd movObject(movModel, t);
      fcl::CollisionRequestd request(std::numeric_limits<size_t>::max(), false);
      fcl::CollisionResultd result;
      meter.Start();
      fcl::collide(&envObject, &movObject, request, result);
      meter.Stop();
      fclVerdict[size_t(k)] = result.isCollision();
    }
    return meter.Seconds;
  };
  auto withCgal = [&] {
    benchmeter::TMeter meter;
    std::vector<TTriangles::const_iterator> hit;
    for (int k = 0; k < kPoses; ++k) {
      const TMatrix4x4f m = Pose(k);
      std::vector<K::Point_3> posed;
      posed.reserve(movPoints.size());
      for (const fcl::Vector3d& p : movPoints) {
        const TVector3f q = PointTransform4x4f({float(p.x()), float(p.y()), float(p.z())}, m);
        posed.emplace_back(q.X, q.Y, q.Z);
      }
      TPairs& pairs = cgalPairs[size_t(k)];
      pairs.clear();
      meter.Start();
      for (size_t i = 0; i < movingCorners.size(); ++i) {
        const K::Triangle_3 t(posed[size_t(movingCorners[i][0])], posed[size_t(movingCorners[i][1])],
                              posed[size_t(movingCorners[i][2])]);
        hit.clear();
        tree.all_intersected_primitives(t, std::back_inserter(hit));
        for (const auto& h : hit) pairs.emplace(int(h - envTriangles.begin()), -1);
      }
      meter.Stop();
      cgalVerdict[size_t(k)] = !pairs.empty();
    }
    return meter.Seconds;
  };
  const auto series = benchmeter::Interleave(rounds, {{"CheckCollisions per pose", ours},
                                                      {"FCL collide (OBBRSS, exhaustive)", withFcl},
                                                      {"CGAL AABB tree, exact triangles", withCgal}});
  benchmeter::PrintComparison("200 poses of a 10 k-facet component against a 200 k-facet shell and three parts", series,
                              {{"FCL collide (OBBRSS, exhaustive)", "CheckCollisions per pose"},
                               {"CGAL AABB tree, exact triangles", "CheckCollisions per pose"}});
  int colliding = 0, verdictsFcl = 0, verdictsCgal = 0, pairPoses = 0;
  for (int k = 0; k < kPoses; ++k) {
    colliding += oursVerdict[size_t(k)] ? 1 : 0;
    verdictsFcl += oursVerdict[size_t(k)] == fclVerdict[size_t(k)] ? 1 : 0;
    verdictsCgal += oursVerdict[size_t(k)] == cgalVerdict[size_t(k)] ? 1 : 0;
    pairPoses += oursPairs[size_t(k)] == cgalPairs[size_t(k)] ? 1 : 0;
  }
  std::printf("  colliding poses (ours): %d of %d\n", colliding, kPoses);
  std::printf("  verdicts agreeing with FCL: %d, with CGAL: %d of %d\n", verdictsFcl, verdictsCgal, kPoses);
  std::printf("  poses with the same environment facets hit as CGAL: %d of %d\n", pairPoses, kPoses);

  // One "Move clear" from the first colliding pose.
  int first = 0;
  while (first < kPoses && !oursVerdict[size_t(first)]) ++first;
  if (first < kPoses) {
    dragged->SetMatrix(Pose(first));
    TOPlaceComponentsFeature::PoseDisplayModel(visual, display, dragged->GetMatrix());
    feature.CollisionDetection = true;
    benchmeter::TMeter meter;
    meter.Start();
    const int32_t steps = feature.MoveClear();
    meter.Stop();
    std::printf("  Move clear from pose %d: %d steps in %.3f s, %s\n", first, steps, meter.Seconds,
                dragged->Colliding ? "still colliding" : "clear");
  }
  // "Drop down" of the main electronics from the cavity's middle; the
  // obstacle (the shell flipped) is built once, then up to 50 steps each
  // run the collision test.
  {
    TPModelFeature inner;
    inner.GetModel()->Assign(shell);
    inner.SetState(rsBuilt);
    // The list does not own the module, which outlives the feature.
    THearingInstrumentMainElectronicsComponent module;
    module.SetVisualModel(movingFile);
    module.SetMatrix(TranslationMatrix4x4f(0, -1.0f, 0));
    TOInitialPlacementFeature initial;
    TSysModel dropOutput;
    initial.SetInputModel(&shell);
    initial.SetOutputModel(&dropOutput);
    initial.AddFeatureLinkInnerShell(&inner);
    initial.GetComponents().Add(&module);
    initial.RefreshDisplayModels();
    initial.SetCurrentComponent(0);
    benchmeter::TMeter meter;
    meter.Start();
    initial.DropDown();
    meter.Stop();
    const TMatrix4x4f m = module.GetMatrix();
    std::printf(
        "  Drop down of a %d-facet module into the %d-facet impression: %.3f s, origin (%.3f, %.3f, %.3f), %s\n",
        visual.Facets.Count, shell.Facets.Count, meter.Seconds, m[0][3], m[1][3], m[2][3],
        module.Colliding ? "touching" : "free");
  }
  std::filesystem::remove_all(dir);
  return verdictsFcl == kPoses && verdictsCgal == kPoses && pairPoses == kPoses ? 0 : 1;
}
