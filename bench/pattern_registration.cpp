// The pattern-search registration component on two scans of one surface
// (the bumpy torus sampled at two resolutions, about 200 k facets each),
// 3 degrees and 2 mm apart, beside Open3D's point-to-plane ICP. The pattern
// search runs to its own end (the step below its stop distance); Open3D
// then gets the fewest passes that bring it to the same RMS distance of the
// moved scan's vertices from their true places. Both are timed interleaved
// warm, and in fresh processes of the program. Both run on the same number of
// threads: one unless --threads says more.
//
//   bench_pattern_registration [--rounds N] [--size N] [--threads N]
//   (--size: quads around the torus; 400 gives about 200 k facets)

#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>

#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/RegistrationPose.h"
#include "bench/ScanTorus.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/qeRegisterComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

namespace {

namespace reg = open3d::pipelines::registration;
constexpr double kPi = 3.14159265358979323846;

TMatrix4x4f Pose() {
  TMatrix4x4f m = AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 1}), static_cast<float>(-3 * kPi / 180));
  m[0].W = 1.2f;
  m[1].W = -1.2f;
  m[2].W = 1.0f;  // |shift| = 2 mm
  return m;
}

struct TScans {
  TSysModel Fixed, Moving;
  // The moving scan's vertices where they belong.
  std::vector<TVector3f> Truth;
  open3d::geometry::PointCloud Target, Source;
};

int gSize = 400;
// The pattern search's own result, to compare builds by.
double gFinalError = 0;

TScans& Scans() {
  static TScans* s = [] {
    auto* t = new TScans;
    const int across = gSize * 5 / 8;
    benchscan::FillModel(t->Fixed, benchscan::MakeScanTorus(gSize, across));
    benchscan::FillModel(t->Moving, benchscan::MakeScanTorus(gSize + gSize / 40, across - across / 40));
    for (TSysVertex* v : t->Moving.Vertices) t->Truth.push_back(v->Position());
    const TMatrix4x4f back = benchpose::RigidInverse(Pose());
    for (TSysVertex* v : t->Moving.Vertices) v->SetPosition(PointTransform4x4f(v->Position(), back));
    t->Fixed.RecalcNormals(nullptr, true, true);
    t->Moving.RecalcNormals(nullptr, true, true);
    // Open3D's point-to-plane ICP takes the target's normals as given: the
    // normalised sums of the facet normals about each vertex, outside the
    // timing.
    std::vector<TVector3d> normals(static_cast<size_t>(t->Fixed.Vertices.Count));
    int32_t k = 0;
    for (TSysVertex* v : t->Fixed.Vertices) v->Tag = k++;
    for (const TSysFacet* f : t->Fixed.Facets)
      for (const TSysVertex* v : f->Vertex)
        normals[size_t(v->Tag)] = VectorAdd3d(normals[size_t(v->Tag)], Vector3fTo3d(f->Normal));
    for (TSysVertex* v : t->Fixed.Vertices) {
      const TVector3d n = VectorNormalize3d(normals[size_t(v->Tag)]);
      t->Target.points_.emplace_back(v->X, v->Y, v->Z);
      t->Target.normals_.emplace_back(n.X, n.Y, n.Z);
    }
    for (TSysVertex* v : t->Moving.Vertices) t->Source.points_.emplace_back(v->X, v->Y, v->Z);
    return t;
  }();
  return *s;
}

// RMS distance of the moving scan's vertices moved by M from their places.
double Rms(const Eigen::Matrix4d& m) {
  TScans& s = Scans();
  double sum = 0;
  size_t k = 0;
  for (const TSysVertex* v : s.Moving.Vertices) {
    const Eigen::Vector4d p = m * Eigen::Vector4d(v->X, v->Y, v->Z, 1);
    const TVector3f& q = s.Truth[k++];
    sum += (p.head<3>() - Eigen::Vector3d(q.X, q.Y, q.Z)).squaredNorm();
  }
  return std::sqrt(sum / static_cast<double>(k));
}

Eigen::Matrix4d RunPatternSearch(double& seconds) {
  TScans& s = Scans();
  TSysModel out;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TqeRegisterComponentA c;
  c.IModel = &s.Moving;
  c.OModel = &out;
  c.ReferenceModel = &s.Fixed;
  c.MaxIterations = 400;
  c.ErrorThreshold = 0;
  c.StopStepDist = 1e-4;
  benchmeter::TMeter meter;
  meter.Start();
  c.Execute();
  meter.Stop();
  seconds = meter.Seconds;
  gFinalError = c.GetFinalError();
  return benchpose::ToEigen(c.Transform);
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

// A fresh process's one timed run: "ours" or "open3d" with its passes.
int Fresh(const std::string& subject, int passes) {
  return freshprocess::MeasureFreshRun([&](benchmeter::TMeter& m) {
    Scans();
    double t = 0;
    if (subject == "ours")
      RunPatternSearch(t);
    else
      RunOpen3d(passes, t);
    m.Seconds = t;
    return true;
  });
}

benchmeter::TCompetitor FreshCompetitor(const std::string& name, const std::string& subject, int passes) {
  return {name, [=] {
            const freshprocess::TResult r =
                freshprocess::RunFresh(subject, {std::to_string(gSize), std::to_string(passes)});
            return r.Ok ? r.Seconds : -1.0;
          }};
}

}  // namespace

int main(int argc, char** argv) {
  // A fresh run, started by the program below with the thread count set.
  if (argc == 5 && std::string(argv[1]) == "--fresh") {
    gSize = std::max(40, std::atoi(argv[3]));
    return Fresh(argv[2], std::atoi(argv[4]));
  }
  // Fresh runs are new processes of the program, not forks: a fork cannot
  // use the parent's OpenMP threads.
  std::string threads = "1";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--threads") threads = std::to_string(std::max(1, std::atoi(argv[i + 1])));
  benchmeter::RunOpenMPOnThreads(argv, threads);
  // Each line as it comes: a long run shows how far it got.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int rounds = benchmeter::TakeArguments(
      argc, argv, 3, {{"--size", benchmeter::TOption::Count}, {"--threads", benchmeter::TOption::Count}});
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--size") gSize = std::max(40, std::atoi(argv[i + 1]));
  TScans& s = Scans();
  std::printf("two scans of one surface: %d and %d facets, 3 degrees and 2 mm apart, %s thread(s)\n",
              s.Fixed.Facets.Count, s.Moving.Facets.Count, threads.c_str());
  double seconds = 0;
  const Eigen::Matrix4d ours = RunPatternSearch(seconds);
  const double target = Rms(ours);
  const benchpose::TPoseError e = benchpose::PoseError(ours, Pose());
  std::printf("  pattern search: RMS %.4f mm (%.4f deg, %.4f mm), first run %.2f s\n", target, e.Degrees, e.Shift,
              seconds);
  std::printf("  FinalError %.17g, transform", gFinalError);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) std::printf(" %.9g", ours(r, c));
  std::printf("\n");
  int passes = 0;
  for (int p : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128}) {
    const double rms = Rms(RunOpen3d(p, seconds));
    if (rms <= target) {
      passes = p;
      std::printf("  Open3D point-to-plane: %d passes, RMS %.4f mm\n", p, rms);
      break;
    }
  }
  if (passes == 0) {
    std::printf("  Open3D point-to-plane does not reach RMS %.4f mm within 128 passes\n", target);
    passes = 128;
  }
  const std::vector<benchmeter::TCompetitor> competitors = {
      {"pattern search",
       [] {
         double t = 0;
         RunPatternSearch(t);
         return t;
       }},
      {"Open3D point-to-plane x" + std::to_string(passes),
       [passes] {
         double t = 0;
         RunOpen3d(passes, t);
         return t;
       }},
      FreshCompetitor("pattern search (fresh)", "ours", passes),
      FreshCompetitor("Open3D point-to-plane (fresh)", "open3d", passes),
  };
  // Warm over warm and fresh over fresh, Open3D's time over ours.
  benchmeter::PrintComparison("registration to the same RMS", benchmeter::Interleave(rounds, competitors),
                              {{competitors[1].Name, competitors[0].Name}, {competitors[3].Name, competitors[2].Name}});
  return 0;
}
