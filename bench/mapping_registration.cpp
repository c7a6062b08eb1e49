// Rigid registration of two 200 k-point scans of a dental cast (a plate
// with teeth-like bumps sampled at two resolutions), 3 degrees and 1 mm
// apart: the mapping-object registration (Levenberg-Marquardt over the
// distances along the sample normals) beside Open3D's point-to-plane ICP.
// Each is brought within the same pose error of the true pose, ours by the
// smallest sample share that reaches it, Open3D's by the fewest passes
// (found first); then the runs are timed interleaved, warm and each in a
// fresh process of its own. Open3D runs on one thread, like ours.

#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/RegistrationPose.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/ymRegistrationComponentA.h"

namespace {

namespace reg = open3d::pipelines::registration;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTargetDegrees = 0.05;
constexpr double kTargetShift = 0.02;

// The cast: a plate of 40 x 30 mm with a row of rounded bumps of unequal
// sizes, so that no motion slides the surface onto itself.
double CastHeight(double x, double z) {
  double y = 0.4 * std::sin(0.11 * x + 0.3) * std::cos(0.13 * z);
  const double teeth[][4] = {{-14, -6, 3.0, 5.5}, {-7, -9, 2.6, 6.5}, {0, -10, 2.8, 7.0}, {7, -8, 2.5, 6.0},
                             {14, -4, 3.2, 5.0},  {-11, 5, 2.2, 4.0}, {4, 6, 3.5, 4.5},   {12, 9, 2.0, 3.5}};
  for (const auto& t : teeth) {
    const double q = ((x - t[0]) * (x - t[0]) + (z - t[1]) * (z - t[1])) / (t[2] * t[2]);
    y += t[3] * std::exp(-q * q);
  }
  return y;
}

void MakeCast(TSysModel& m, int nx, int nz) {
  std::vector<TSysVertex*> v;
  v.reserve(static_cast<size_t>(nx) * nz);
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      const double x = -20 + 40.0 * i / (nx - 1), z = -15 + 30.0 * k / (nz - 1);
      v.push_back(m.AddVertex({static_cast<float>(x), static_cast<float>(CastHeight(x, z)), static_cast<float>(z)}));
    }
  auto at = [&](int i, int k) { return v[static_cast<size_t>(i) * nz + k]; };
  for (int i = 0; i + 1 < nx; ++i)
    for (int k = 0; k + 1 < nz; ++k) {
      m.AddFacet(at(i, k), at(i, k + 1), at(i + 1, k + 1));
      m.AddFacet(at(i, k), at(i + 1, k + 1), at(i + 1, k));
    }
  m.RecalcNormals(nullptr, true, true);
}

TMatrix4x4f Pose() {
  TMatrix4x4f m = AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 1}), static_cast<float>(-3 * kPi / 180));
  m[0].W = 0.6f;
  m[1].W = -0.6f;
  m[2].W = 0.5f;  // |shift| = 1 mm
  return m;
}

struct TScans {
  TSysModel Fixed, Moving;
  open3d::geometry::PointCloud Target, Source;
};

TScans& Scans() {
  static TScans* s = [] {
    auto* t = new TScans;
    MakeCast(t->Fixed, 520, 390);
    MakeCast(t->Moving, 530, 380);
    const TMatrix4x4f back = benchpose::RigidInverse(Pose());
    t->Moving.TransformBy(back, true);
    t->Moving.RecalcNormals(nullptr, true, true);
    // Open3D's point-to-plane takes the target normals as given: they come
    // from the mesh, outside the timing.
    std::vector<TVector3d> normals(static_cast<size_t>(t->Fixed.Vertices.Count), TVector3d{});
    int32_t k = 0;
    for (TSysVertex* v : t->Fixed.Vertices) v->Tag = k++;
    for (const TSysFacet* f : t->Fixed.Facets)
      for (const TSysVertex* v : f->Vertex)
        normals[size_t(v->Tag)] = VectorAdd3d(normals[size_t(v->Tag)], Vector3fTo3d(f->Normal));
    k = 0;
    for (TSysVertex* v : t->Fixed.Vertices) {
      const TVector3d n = VectorNormalize3d(normals[size_t(k++)]);
      t->Target.points_.emplace_back(v->X, v->Y, v->Z);
      t->Target.normals_.emplace_back(n.X, n.Y, n.Z);
    }
    for (TSysVertex* v : t->Moving.Vertices) t->Source.points_.emplace_back(v->X, v->Y, v->Z);
    return t;
  }();
  return *s;
}

// One run at Setting (our sample percentage, Open3D's passes): the transform
// found and the seconds it took.
using TRun = std::function<Eigen::Matrix4d(int setting, double& seconds)>;

Eigen::Matrix4d RunMapping(int percentage, double& seconds) {
  TScans& s = Scans();
  // Every run builds its own links and cube, as Open3D builds its tree.
  s.Fixed.FreeVertexFacetLinks();
  TSysModel work;
  work.Assign(s.Moving);
  TymRegistrationComponentA c;
  c.OModel = &work;
  c.ReferenceModel = &s.Fixed;
  c.SamplePercentage = percentage;
  benchmeter::TMeter meter;
  meter.Start();
  c.Execute();
  meter.Stop();
  seconds = meter.Seconds;
  return benchpose::ToEigen(c.ResultTransform);
}

Eigen::Matrix4d RunOpen3d(int passes, double& seconds) {
  TScans& s = Scans();
  benchmeter::TMeter meter;
  meter.Start();
  const reg::RegistrationResult r =
      reg::RegistrationICP(s.Source, s.Target, 10.0, Eigen::Matrix4d::Identity(),
                           reg::TransformationEstimationPointToPlane(), reg::ICPConvergenceCriteria(0.0, 0.0, passes));
  meter.Stop();
  seconds = meter.Seconds;
  return r.transformation_;
}

// The first setting of the list that reaches the target pose error; 0 when
// none does.
int SettingNeeded(const char* name, const char* unit, const std::vector<int>& settings, const TRun& run) {
  for (int setting : settings) {
    double seconds = 0;
    const benchpose::TPoseError e = benchpose::PoseError(run(setting, seconds), Pose());
    if (e.Within(kTargetDegrees, kTargetShift)) {
      std::printf("  %-28s %5d %s: %.4f deg, %.4f mm\n", name, setting, unit, e.Degrees, e.Shift);
      return setting;
    }
  }
  std::printf("  %-28s does not reach the target\n", name);
  return 0;
}

// The child's side of a fresh run: "--fresh mapping|open3d SETTING"; the
// scans are made before the meter starts.
int FreshMain(const std::string& which, int setting) {
  const TRun run = which == "mapping" ? TRun(RunMapping) : TRun(RunOpen3d);
  Scans();
  return freshprocess::MeasureFreshRun([&](benchmeter::TMeter& meter) {
    double seconds = 0;
    run(setting, seconds);
    meter.Seconds = seconds;
    return true;
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmeter::RunOpenMPOnThreads(argv, "1");
  if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) return FreshMain(argv[2], std::atoi(argv[3]));
  const int rounds = benchmeter::TakeArguments(argc, argv, 5, {});
  TScans& s = Scans();
  std::printf("two scans of one cast: %d and %d points, 3 degrees and 1 mm apart\n", s.Fixed.Vertices.Count,
              s.Moving.Vertices.Count);
  std::printf("to come within %.2f degrees and %.3f mm of the true pose:\n", kTargetDegrees, kTargetShift);
  std::vector<benchmeter::TCompetitor> warm, fresh;
  auto compete = [&](const std::string& name, const char* which, int setting, TRun run) {
    warm.push_back({name, [run, setting] {
                      double seconds = 0;
                      run(setting, seconds);
                      return seconds;
                    }});
    fresh.push_back({name, [which, setting] {
                       const freshprocess::TResult r = freshprocess::RunFresh(which, {std::to_string(setting)});
                       return r.Ok ? r.Seconds : -1.0;
                     }});
  };
  const int share = SettingNeeded("mapping-object registration", "% sampled", {1, 2, 5, 10, 20, 50, 100}, RunMapping);
  if (share > 0) compete("mapping-object " + std::to_string(share) + "%", "mapping", share, RunMapping);
  const int passes = SettingNeeded("Open3D point-to-plane", "passes",
                                   {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256}, RunOpen3d);
  if (passes > 0) compete("Open3D point-to-plane x" + std::to_string(passes), "open3d", passes, RunOpen3d);
  benchmeter::PrintComparison("registration until the same pose error, warm", benchmeter::Interleave(rounds, warm));
  benchmeter::PrintComparison("registration until the same pose error, in fresh processes",
                              benchmeter::Interleave(rounds, fresh));
  return 0;
}
