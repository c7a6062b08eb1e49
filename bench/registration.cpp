// Rigid registration of two 200 k-point scans of one surface (the bumpy
// torus sampled at two resolutions), 5 degrees and 2 mm apart: the
// point-to-plane ICP component, the stereo-data registration (its
// Levenberg-Marquardt fit of signed point-to-surface distances; the torus
// carries no scan data, so on all points) and RegisterModelICP beside
// Open3D's point-to-plane and point-to-point ICP and PCL's ICP with normals
// (point-to-plane). Each runs the number of passes it needs to come within
// the same pose error of the true pose (found first by trying growing pass
// counts, whose errors and times are printed as it goes), then the runs are
// timed interleaved. Two errors are met: a loose one that every method
// reaches, and a tight one near Open3D's after three passes, which the ICP
// component reaches only with more samples than its default 500 (its error
// levels off at the samples' accuracy, about 0.005 degrees at 500). Open3D
// and ours run on one thread unless --threads says more.

#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>
#include <pcl/point_cloud.h>
#include <pcl/point_types.h>
#include <pcl/registration/icp.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/RegistrationPose.h"
#include "bench/ScanTorus.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/Profiler.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "scanproc/registration/lyICPUnit.h"
#include "scanproc/registration/puICPRegisterComponentA.h"

namespace {

namespace reg = open3d::pipelines::registration;
constexpr double kPi = 3.14159265358979323846;

// A pose error to come within: the angle (degrees) and the shift (mm).
struct TTarget {
  const char* Name;
  double Degrees, Shift;
};
constexpr TTarget kTargets[] = {{"loose", 0.05, 0.02}, {"tight", 0.002, 0.001}};

TMatrix4x4f Pose() {
  TMatrix4x4f m = AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 1}), static_cast<float>(-5 * kPi / 180));
  m[0].W = 1.2f;
  m[1].W = -1.2f;
  m[2].W = 1.0f;  // |shift| = 2 mm
  return m;
}

struct TScans {
  TSysModel Fixed, Moving;
  open3d::geometry::PointCloud Target, Source;
  pcl::PointCloud<pcl::PointNormal>::Ptr PclTarget{new pcl::PointCloud<pcl::PointNormal>};
  pcl::PointCloud<pcl::PointNormal>::Ptr PclSource{new pcl::PointCloud<pcl::PointNormal>};
};

// The vertices of a mesh in list order with their normals (the normalised
// sum of the facet normals around each).
void VerticesWithNormals(TSysModel& m, std::vector<TVector3d>& points, std::vector<TVector3d>& normals) {
  points.clear();
  normals.assign(static_cast<size_t>(m.Vertices.Count), TVector3d{});
  for (TSysVertex* v : m.Vertices) {
    v->Tag = static_cast<int32_t>(points.size());
    points.push_back(Vector3fTo3d(v->Position()));
  }
  for (const TSysFacet* f : m.Facets)
    for (const TSysVertex* v : f->Vertex)
      normals[static_cast<size_t>(v->Tag)] = VectorAdd3d(normals[static_cast<size_t>(v->Tag)], Vector3fTo3d(f->Normal));
  for (TVector3d& n : normals) n = VectorNormalize3d(n);
}

void FillPcl(pcl::PointCloud<pcl::PointNormal>& cloud, const std::vector<TVector3d>& points,
             const std::vector<TVector3d>& normals) {
  for (size_t i = 0; i < points.size(); ++i) {
    pcl::PointNormal p;
    p.x = static_cast<float>(points[i].X);
    p.y = static_cast<float>(points[i].Y);
    p.z = static_cast<float>(points[i].Z);
    p.normal_x = static_cast<float>(normals[i].X);
    p.normal_y = static_cast<float>(normals[i].Y);
    p.normal_z = static_cast<float>(normals[i].Z);
    cloud.push_back(p);
  }
}

TScans& Scans() {
  static TScans* s = [] {
    auto* t = new TScans;
    benchscan::FillModel(t->Fixed, benchscan::MakeScanTorus(500, 400));
    benchscan::FillModel(t->Moving, benchscan::MakeScanTorus(520, 385));
    const TMatrix4x4f back = benchpose::RigidInverse(Pose());
    for (TSysVertex* v : t->Moving.Vertices) v->SetPosition(PointTransform4x4f(v->Position(), back));
    t->Fixed.RecalcNormals(nullptr, true, true);
    t->Moving.RecalcNormals(nullptr, true, true);
    // The point-to-plane ICPs of Open3D and PCL take the normals as given;
    // they come from the meshes, outside the timing.
    std::vector<TVector3d> points, normals;
    VerticesWithNormals(t->Fixed, points, normals);
    for (size_t i = 0; i < points.size(); ++i) {
      t->Target.points_.emplace_back(points[i].X, points[i].Y, points[i].Z);
      t->Target.normals_.emplace_back(normals[i].X, normals[i].Y, normals[i].Z);
    }
    FillPcl(*t->PclTarget, points, normals);
    VerticesWithNormals(t->Moving, points, normals);
    for (const TVector3d& p : points) t->Source.points_.emplace_back(p.X, p.Y, p.Z);
    FillPcl(*t->PclSource, points, normals);
    return t;
  }();
  return *s;
}

// One run with Passes passes: the transform found and the seconds it took.
using TRun = std::function<Eigen::Matrix4d(int passes, double& seconds)>;

// Runs a registration component on a copy of the moving scan, registered in
// place (no input model) like Open3D's cloud: the copy is made outside the
// timing. Every run builds its own grid and links, as Open3D builds its
// tree. Answers the seconds of Execute.
template <class Component, class Setup>
double RunComponent(Component& c, Setup&& setup) {
  TScans& s = Scans();
  s.Fixed.Facets.FreeSearchCube();
  s.Fixed.FreeVertexFacetLinks();
  TSysModel work;
  work.Assign(s.Moving);
  c.OModel = &work;
  setup(s.Fixed);
  benchmeter::TMeter meter;
  meter.Start();
  c.Execute();
  meter.Stop();
  return meter.Seconds;
}

// Samples: the points matched per pass (the component's NumPoints).
template <int Samples>
Eigen::Matrix4d RunIcpComponent(int passes, double& seconds) {
  TpuICPRegisterComponentA icp;
  seconds = RunComponent(icp, [&](TSysModel& fixed) {
    icp.DestinationModel = &fixed;
    icp.Iterations = passes;
    icp.NumPoints = Samples;
  });
  return benchpose::ToEigen(icp.Matrix);
}

// Passes are the optimiser's iterations; the sampling and the cut-off are
// the component's defaults but for a cut-off that reaches as far as the
// others' correspondence distance.
Eigen::Matrix4d RunStereo(int passes, double& seconds) {
  TewRegistrationComponentA stereo;
  seconds = RunComponent(stereo, [&](TSysModel& fixed) {
    stereo.Destination = &fixed;
    stereo.MaxIterations = passes;
    stereo.CutOff = 10;
    stereo.CalculateQC = false;
  });
  return benchpose::ToEigen(stereo.Transform);
}

Eigen::Matrix4d RunModelIcp(int passes, double& seconds) {
  TScans& s = Scans();
  TMatrix4x4f m = IdentityMatrix4x4f;
  benchmeter::TMeter meter;
  meter.Start();
  RegisterModelICP(&s.Fixed, &s.Moving, passes, 0, 0, m, false, false, false, nullptr);
  meter.Stop();
  seconds = meter.Seconds;
  return benchpose::ToEigen(m);
}

template <class Estimation>
Eigen::Matrix4d RunOpen3d(int passes, double& seconds) {
  TScans& s = Scans();
  benchmeter::TMeter meter;
  meter.Start();
  const reg::RegistrationResult r = reg::RegistrationICP(s.Source, s.Target, 10.0, Eigen::Matrix4d::Identity(),
                                                         Estimation(), reg::ICPConvergenceCriteria(0.0, 0.0, passes));
  meter.Stop();
  seconds = meter.Seconds;
  return r.transformation_;
}

Eigen::Matrix4d RunPcl(int passes, double& seconds) {
  TScans& s = Scans();
  pcl::IterativeClosestPointWithNormals<pcl::PointNormal, pcl::PointNormal> icp;
  icp.setInputSource(s.PclSource);
  icp.setInputTarget(s.PclTarget);
  icp.setMaxCorrespondenceDistance(10.0);
  icp.setMaximumIterations(passes);
  // Only the pass count ends a run, as with the others.
  icp.setTransformationEpsilon(0);
  icp.setTransformationRotationEpsilon(0);
  pcl::PointCloud<pcl::PointNormal> aligned;
  benchmeter::TMeter meter;
  meter.Start();
  icp.align(aligned);
  meter.Stop();
  seconds = meter.Seconds;
  return icp.getFinalTransformation().cast<double>();
}

// Where the stereo registration's runs spent their time: the mean of each
// of its timed steps over all its runs (pass searches included).
void PrintStereoSteps() {
  const TProfilerItem* total = ProfilerItem(40);
  if (total == nullptr || total->Count == 0) return;
  std::printf("stereo registration, mean per run over %d runs:\n", total->Count);
  for (int32_t slot = 40; slot <= 45; ++slot)
    if (const TProfilerItem* item = ProfilerItem(slot); item != nullptr && item->Count > 0)
      std::printf(
          "  %-20s %9.2f ms\n", item->Name.c_str(),
          1000.0 * static_cast<double>(item->Total) / static_cast<double>(ProfilerTicksPerSecond()) / total->Count);
}

// A checksum of a transform's elements, to tell whether two programs found
// the same pose to the last bit.
uint64_t PoseChecksum(const Eigen::Matrix4d& m) {
  uint64_t h = 1469598103934665603ull;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      uint64_t bits = 0;
      const double v = m(r, c);
      std::memcpy(&bits, &v, sizeof bits);
      h = (h ^ bits) * 1099511628211ull;
    }
  return h;
}

// Prints the pose error of Found after Passes passes, the pose's checksum
// and the run's time (the process's first run at that count).
void PrintPose(const char* name, int passes, const Eigen::Matrix4d& found, double seconds) {
  const benchpose::TPoseError e = benchpose::PoseError(found, Pose());
  std::printf("  %-30s %5d passes: %.4f deg, %.4f mm (pose %016llx), %.1f ms\n", name, passes, e.Degrees, e.Shift,
              static_cast<unsigned long long>(PoseChecksum(found)), 1000 * seconds);
}

// The smallest pass counts of a growing list that reach each target pose
// error (0 for a target not reached), printing the error and time of every
// count tried. The search stops when the tightest target is reached, or when
// the pose has not moved for three counts (the method's error has levelled
// off, so more passes only cost time).
std::vector<int> PassesNeeded(const char* name, const TRun& run) {
  std::vector<int> needed(std::size(kTargets), 0);
  uint64_t last = 0;
  int still = 0;
  for (int passes : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024, 1536}) {
    double seconds = 0;
    const Eigen::Matrix4d found = run(passes, seconds);
    PrintPose(name, passes, found, seconds);
    const benchpose::TPoseError e = benchpose::PoseError(found, Pose());
    for (size_t t = 0; t < std::size(kTargets); ++t)
      if (needed[t] == 0 && e.Within(kTargets[t].Degrees, kTargets[t].Shift)) needed[t] = passes;
    if (needed.back() != 0) break;
    const uint64_t pose = PoseChecksum(found);
    still = pose == last ? still + 1 : 0;
    last = pose;
    if (still == 2) break;
  }
  for (size_t t = 0; t < std::size(kTargets); ++t)
    if (needed[t] == 0) std::printf("  %-30s does not reach the %s target\n", name, kTargets[t].Name);
  return needed;
}

}  // namespace

int main(int argc, char** argv) {
  // Open3D's passes and ours take the same thread count.
  std::string threads = "1";
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--threads") threads = std::to_string(std::max(1, std::atoi(argv[i + 1])));
  benchmeter::RunOpenMPOnThreads(argv, threads);
  const int rounds = benchmeter::TakeArguments(
      argc, argv, 5, {{"--only", benchmeter::TOption::Word}, {"--threads", benchmeter::TOption::Count}});
  // "--only TEXT[=PASSES],...": just the subjects whose name begins with one
  // of the texts (for profiling and for old-and-new comparisons); one given
  // PASSES runs that many instead of searching the count it needs.
  std::vector<std::pair<std::string, int>> only;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--only") {
      std::string list = argv[i + 1];
      for (size_t from = 0; from <= list.size();) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string item = list.substr(from, comma - from);
        const size_t eq = item.find('=');
        only.emplace_back(item.substr(0, eq), eq == std::string::npos ? 0 : std::atoi(item.c_str() + eq + 1));
        from = comma + 1;
      }
    }
  // The pass count given for a subject: -1 when it is left out, 0 when it
  // is to be searched.
  auto given = [&](const std::string& name) {
    if (only.empty()) return 0;
    for (const auto& [prefix, passes] : only)
      if (name.rfind(prefix, 0) == 0) return passes;
    return -1;
  };
  TScans& s = Scans();
  std::printf("two scans of one surface: %d and %d points, 5 degrees and 2 mm apart, %s thread(s)\n",
              s.Fixed.Vertices.Count, s.Moving.Vertices.Count, threads.c_str());
  std::printf("pose error and time by passes; targets:");
  for (const TTarget& t : kTargets) std::printf(" %s %.3f degrees and %.3f mm", t.Name, t.Degrees, t.Shift);
  std::printf("\n");
  const struct {
    const char* Name;
    TRun Run;
  } subjects[] = {
      {"ICP component (pt-plane)", RunIcpComponent<500>},
      {"ICP component, 5 k samples", RunIcpComponent<5000>},
      {"Open3D point-to-plane", RunOpen3d<reg::TransformationEstimationPointToPlane>},
      {"Stereo registration (LM)", RunStereo},
      {"PCL ICP with normals", RunPcl},
      {"RegisterModelICP", RunModelIcp},
      {"Open3D point-to-point", RunOpen3d<reg::TransformationEstimationPointToPoint>},
  };
  // Per target, the subjects that reach it with their pass counts.
  std::vector<std::vector<benchmeter::TCompetitor>> competitors(std::size(kTargets));
  for (const auto& subject : subjects) {
    const int passes = given(subject.Name);
    if (passes < 0) continue;
    std::vector<int> needed(std::size(kTargets), passes);
    if (passes > 0) {
      double seconds = 0;
      const Eigen::Matrix4d found = subject.Run(passes, seconds);
      PrintPose(subject.Name, passes, found, seconds);
    } else {
      needed = PassesNeeded(subject.Name, subject.Run);
    }
    for (size_t t = 0; t < std::size(kTargets); ++t) {
      const int n = needed[t];
      if (n == 0 || (passes > 0 && t > 0)) continue;
      TRun run = subject.Run;
      competitors[t].push_back({std::string(subject.Name) + " x" + std::to_string(n), [run, n] {
                                  double seconds = 0;
                                  run(n, seconds);
                                  return seconds;
                                }});
    }
  }
  for (size_t t = 0; t < std::size(kTargets); ++t) {
    if (competitors[t].empty()) continue;
    const std::vector<benchmeter::TSeries> series = benchmeter::Interleave(rounds, competitors[t]);
    char title[160];
    std::snprintf(title, sizeof title, "registration until the same pose error (%s: %.3f degrees, %.3f mm)",
                  kTargets[t].Name, kTargets[t].Degrees, kTargets[t].Shift);
    // Subjects run at given pass counts all stand in the first list.
    const bool anyGiven = std::any_of(only.begin(), only.end(), [](const auto& o) { return o.second > 0; });
    // Every peer against each of ours, where both reached the error.
    std::vector<std::pair<std::string, std::string>> pairs;
    auto peer = [](const std::string& name) { return name.rfind("Open3D", 0) == 0 || name.rfind("PCL", 0) == 0; };
    for (const benchmeter::TSeries& p : series)
      for (const benchmeter::TSeries& o : series)
        if (peer(p.Name) && !peer(o.Name)) pairs.emplace_back(p.Name, o.Name);
    benchmeter::PrintComparison(anyGiven ? "registration at the given passes" : title, series, pairs);
  }
  PrintStereoSteps();
  return 0;
}
