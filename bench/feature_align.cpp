// The two axial searches of the feature alignment (the slide along the axis
// and the turn about it) on a 200,000-facet grooved tube with two 500-point
// contours, beside Open3D's RaycastingScene::ComputeClosestPoints answering
// the same query points, one thread each.
//
//   bench_feature_align [--rounds N]   (release preset; default 3)
//
// The own model is the tube slid by 1.234 along z and turned by 3.21
// degrees about it. Ours: SearchAxialOffset on it with the contour along the
// axis over the ring groove, then SearchAxialRotation on it slid back by the
// slide found, with the contour round the tube across the axial groove (each
// builds its links and facet search, as the feature alignment runs them).
// Open3D: a scene of each model's triangles built, then the same two passes
// of 201 offsets and 101 angles, the 500 contour points of every trial of a
// pass in one batch, scored as ours scores them (closest point within 50,
// signed distance along the triangle's normal). Both best trials are
// printed.

#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "bench/BenchMeter.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/FeatureAlignUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

constexpr double kFeatureAlignDeg = std::numbers::pi / 180.0;
constexpr int kFeatureAlignTurnSteps = 500;
constexpr int kFeatureAlignLengthSteps = 200;
constexpr double kFeatureAlignLengthStep = 0.2;
constexpr int kFeatureAlignContourPoints = 500;

// The radius at angle T (degrees) and height Z: radius 10, a ring groove at
// z 15 and a groove along the axis at angle 0, each 1 deep.
double FeatureAlignRadius(double t, double z) {
  double r = 10;
  if (std::abs(z - 15) < 1.5) r -= 0.5 * (1 + std::cos(std::numbers::pi * (z - 15) / 1.5));
  const double a = std::remainder(t, 360.0);
  if (std::abs(a) < 10) r -= 0.5 * (1 + std::cos(std::numbers::pi * a / 10));
  return r;
}

TVector3d FeatureAlignSurface(double t, double z) {
  const double r = FeatureAlignRadius(t, z);
  return {r * std::cos(t * kFeatureAlignDeg), r * std::sin(t * kFeatureAlignDeg), z};
}

// The tube about z from z 0 to 40, facing outwards: 500 x 200 x 2 facets.
void MakeFeatureAlignTube(TSysModel& m) {
  std::vector<std::vector<TSysVertex*>> grid(kFeatureAlignTurnSteps,
                                             std::vector<TSysVertex*>(kFeatureAlignLengthSteps + 1));
  for (int i = 0; i < kFeatureAlignTurnSteps; ++i)
    for (int j = 0; j <= kFeatureAlignLengthSteps; ++j)
      grid[i][j] = m.AddVertex(
          Vector3dTo3f(FeatureAlignSurface(360.0 * i / kFeatureAlignTurnSteps, j * kFeatureAlignLengthStep)));
  for (int i = 0; i < kFeatureAlignTurnSteps; ++i)
    for (int j = 0; j < kFeatureAlignLengthSteps; ++j) {
      const int n = (i + 1) % kFeatureAlignTurnSteps;
      m.AddFacet(grid[i][j], grid[n][j], grid[n][j + 1]);
      m.AddFacet(grid[i][j], grid[n][j + 1], grid[i][j + 1]);
    }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
}

// A contour point on the analytic surface with its outward normal.
TContourPoint FeatureAlignContourPoint(double t, double z) {
  const double h = 1e-4;
  const TVector3d dt = VectorSub3d(FeatureAlignSurface(t + h, z), FeatureAlignSurface(t - h, z));
  const TVector3d dz = VectorSub3d(FeatureAlignSurface(t, z + h), FeatureAlignSurface(t, z - h));
  return {Vector3dTo3f(FeatureAlignSurface(t, z)), Vector3dTo3f(VectorNormalize3d(VectorCross3d(dt, dz)))};
}

using open3d::core::Tensor;

// The model's triangles as a scene on one thread.
struct TFeatureAlignScene {
  std::vector<float> Vertices;
  std::vector<uint32_t> Faces;
  explicit TFeatureAlignScene(TSysModel& m) {
    int32_t index = 0;
    for (TSysVertex* v : m.Vertices) {
      v->Tag = index++;
      Vertices.insert(Vertices.end(), {v->X, v->Y, v->Z});
    }
    for (TSysFacet* f : m.Facets)
      for (int c = 0; c < 3; ++c) Faces.push_back(uint32_t(f->Vertex[c]->Tag));
  }
};

// The best trial of the two passes as BestTrial runs them, each pass's
// 201 or 101 trials answered in one batch; Place moves a contour point for
// a trial, Weighted says whether the normal enters the score.
template <class TPlace>
double Open3dBestTrial(const TFeatureAlignScene& mesh, const std::vector<TContourPoint>& contour, int trials,
                       const double (&widths)[2], bool weighted, TPlace place) {
  open3d::t::geometry::RaycastingScene scene(1);
  scene.AddTriangles(Tensor(mesh.Vertices, {int64_t(mesh.Vertices.size() / 3), 3}, open3d::core::Float32),
                     Tensor(mesh.Faces, {int64_t(mesh.Faces.size() / 3), 3}, open3d::core::UInt32));
  double best = 0, bestMean = 1e12;
  const size_t n = contour.size();
  std::vector<float> queries(size_t(trials) * n * 3);
  for (double width : widths) {
    const double middle = best;
    std::vector<double> trial(static_cast<size_t>(trials));
    for (int k = 0; k < trials; ++k) {
      trial[size_t(k)] = width / (trials - 1) * k - width / 2 + middle;
      for (size_t i = 0; i < n; ++i) {
        const TVector3d q = place(contour[i].Position, trial[size_t(k)]);
        float* out = &queries[(size_t(k) * n + i) * 3];
        out[0] = float(q.X);
        out[1] = float(q.Y);
        out[2] = float(q.Z);
      }
    }
    auto answer =
        scene.ComputeClosestPoints(Tensor(queries, {int64_t(trials) * int64_t(n), 3}, open3d::core::Float32), 1);
    const Tensor points = answer["points"].Contiguous(), normals = answer["primitive_normals"].Contiguous();
    const float* p = points.GetDataPtr<float>();
    const float* nf = normals.GetDataPtr<float>();
    for (int k = 0; k < trials; ++k) {
      double score = 0;
      bool found = false;
      for (size_t i = 0; i < n; ++i) {
        const size_t at = (size_t(k) * n + i) * 3;
        const TVector3d d{double(queries[at]) - p[at], double(queries[at + 1]) - p[at + 1],
                          double(queries[at + 2]) - p[at + 2]};
        if (VectorLength3d(d) >= featurealign::kContourReach) continue;
        found = true;
        const TVector3d normal{nf[at], nf[at + 1], nf[at + 2]};
        const double s = VectorDot3d(d, normal);
        const TVector3d c = Vector3fTo3d(contour[i].Normal);
        score += weighted ? (std::abs(s) + 0.5) * (1.05 - VectorDot3d(c, normal)) : std::abs(s);
      }
      const double mean = score / double(n);
      if (found && mean < bestMean) {
        bestMean = mean;
        best = trial[size_t(k)];
      }
    }
  }
  return best;
}

// Turns P about z by Degrees (right-handed).
TVector3d FeatureAlignTurn(const TVector3f& p, double degrees) {
  const double c = std::cos(degrees * kFeatureAlignDeg), s = std::sin(degrees * kFeatureAlignDeg);
  return {c * p.X - s * p.Y, s * p.X + c * p.Y, p.Z};
}

}  // namespace

// NOLINTNEXTLINE(bugprone-exception-escape): a failure ends the bench with its message
int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3);
  TSysModel target;
  MakeFeatureAlignTube(target);
  std::vector<TContourPoint> along, round;
  for (int k = 0; k < kFeatureAlignContourPoints; ++k) {
    along.push_back(FeatureAlignContourPoint(90, 5 + 20.0 * k / (kFeatureAlignContourPoints - 1)));
    round.push_back(FeatureAlignContourPoint(360.0 * k / kFeatureAlignContourPoints, 30));
  }
  const double slide = 1.234, turn = 3.21;
  TSysModel own;
  own.Assign(target);
  own.TransformBy(MatrixMultiply4x4f(TranslationMatrix4x4f(0, 0, float(slide)),
                                     Matrix4x4dTo4x4f(AxisAngleMatrix4x4d({0, 0, 1}, -turn * kFeatureAlignDeg))),
                  true);
  own.BuildVertexFacetLinks(/*UsePool=*/true);
  const TVector3f axis{0, 0, 1}, axisPoint{0, 0, 0};
  // The turn is searched on the model slid back by the slide found.
  const TMatrix4x4f back = SearchAxialOffset(own, axis, along);
  TSysModel slid;
  slid.Assign(own);
  slid.TransformBy(back, true);
  slid.BuildVertexFacetLinks(/*UsePool=*/true);
  std::printf("tube: %d facets; contours of %zu and %zu points\n", own.Facets.Count, along.size(), round.size());

  const TFeatureAlignScene ownMesh(own), slidMesh(slid);
  TMatrix4x4f ourSlide{}, ourTurn{};
  double theirSlide = 0, theirTurn = 0;
  const auto series = benchmeter::Interleave(
      rounds, {{"axial searches (SearchAxialOffset + SearchAxialRotation)",
                [&] {
                  benchmeter::TMeter m;
                  m.Start();
                  ourSlide = SearchAxialOffset(own, axis, along);
                  ourTurn = SearchAxialRotation(slid, axisPoint, axis, round);
                  m.Stop();
                  return m.Seconds;
                }},
               {"Open3D ComputeClosestPoints (scenes built, 1 thread)", [&] {
                  benchmeter::TMeter m;
                  m.Start();
                  theirSlide = Open3dBestTrial(ownMesh, along, featurealign::kOffsetTrials, featurealign::kOffsetWidths,
                                               true, [](const TVector3f& p, double d) {
                                                 return TVector3d{p.X, p.Y, p.Z + d};
                                               });
                  theirTurn = Open3dBestTrial(slidMesh, round, featurealign::kAngleTrials, featurealign::kAngleWidths,
                                              false, FeatureAlignTurn);
                  m.Stop();
                  return m.Seconds;
                }}});
  benchmeter::PrintComparison("the two axial searches, 2 x 201 + 2 x 101 trials of 500 points", series,
                              {{"Open3D ComputeClosestPoints (scenes built, 1 thread)",
                                "axial searches (SearchAxialOffset + SearchAxialRotation)"}});
  // Ours answers the move of the model (-d_best, -a_best).
  const double ourD = -double(ourSlide[2].W);
  const double ourA =
      -std::atan2(double(ourTurn[1].X) - ourTurn[0].Y, double(ourTurn[0].X) + ourTurn[1].Y) / kFeatureAlignDeg;
  std::printf(
      "  best slide: ours %.4f, Open3D %.4f; best turn: ours %.4f, Open3D %.4f degrees (the own model was slid by "
      "%.4f and turned by %.4f degrees)\n",
      ourD, theirSlide, ourA, theirTurn, slide, turn);
  return 0;
}
