// Registration without a start pose: a 200 k-point scan of an
// impression-like body onto a second scan of it (sampled at another
// resolution), from 20 random poses whose axis tilts by less than 35 degrees
// and shifts of up to 3 mm. The distance-field registration component beside
// Open3D's RANSAC on FPFH features and its Fast Global Registration, each
// refined by the same Open3D point-to-plane ICP. Reported per method: how
// many poses end within 0.5 degrees and 0.1 mm of the truth, the median
// times of the global stage and of the whole, and the global stage's median
// pose error before the refinement. Everything that depends on the
// reference (our distance field, Open3D's down-sampled cloud and features)
// is built inside the timing of each run. Open3D runs on one thread, as ours.

#include <open3d/geometry/KDTreeSearchParam.h>
#include <open3d/geometry/PointCloud.h>
#include <open3d/pipelines/registration/CorrespondenceChecker.h>
#include <open3d/pipelines/registration/FastGlobalRegistration.h>
#include <open3d/pipelines/registration/Feature.h>
#include <open3d/pipelines/registration/Registration.h>
#include <open3d/pipelines/registration/TransformationEstimation.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/ImpressionShape.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/registration/ijRegisterComponentA.h"

namespace {

namespace reg = open3d::pipelines::registration;
constexpr double kPi = 3.14159265358979323846;
constexpr double kSuccessDegrees = 0.5;
constexpr double kSuccessShift = 0.1;
// Open3D's down-sampling and feature radii, in millimetres, for a body of
// 30 x 16 x 12 mm.
constexpr double kVoxel = 1.0;

Eigen::Matrix4d ToEigen(const TMatrix4x4f& m) {
  Eigen::Matrix4d r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r(i, j) = m[i][j];
  return r;
}

// Degrees and millimetres between Found and Expected.
void PoseError(const Eigen::Matrix4d& found, const Eigen::Matrix4d& expected, double& degrees, double& shift) {
  const Eigen::Matrix4d d = found * expected.inverse();
  const double c = (d(0, 0) + d(1, 1) + d(2, 2) - 1) / 2;
  const double s = Eigen::Vector3d(d(2, 1) - d(1, 2), d(0, 2) - d(2, 0), d(1, 0) - d(0, 1)).norm() / 2;
  degrees = std::atan2(s, c) * 180 / kPi;
  shift = d.block<3, 1>(0, 3).norm();
}

// The rotation by Degrees about the axis, then the shift.
Eigen::Matrix4d Rigid(const Eigen::Vector3d& axis, double degrees, const Eigen::Vector3d& shift) {
  Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
  m.block<3, 3>(0, 0) = Eigen::AngleAxisd(degrees * kPi / 180, axis.normalized()).toRotationMatrix();
  m.block<3, 1>(0, 3) = shift;
  return m;
}

std::vector<Eigen::Matrix4d> Poses(int count) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<Eigen::Matrix4d> poses;
  for (int k = 0; k < count; ++k) {
    // The body's axis (X) tilts by less than 35 degrees; any spin about it.
    const double tilt = 34 * unit(rng), spin = 360 * unit(rng), dir = 2 * kPi * unit(rng);
    const Eigen::Vector3d shift(6 * unit(rng) - 3, 6 * unit(rng) - 3, 6 * unit(rng) - 3);
    poses.push_back(Rigid({0, std::cos(dir), std::sin(dir)}, tilt, {0, 0, 0}) * Rigid({1, 0, 0}, spin, shift));
  }
  return poses;
}

// With Normals the area-weighted vertex normals of the mesh go along.
void FillCloud(TSysModel& m, open3d::geometry::PointCloud& cloud, bool normals) {
  cloud.points_.clear();
  cloud.normals_.clear();
  if (normals) m.BuildVertexFacetLinks(true);
  for (TSysVertex* v : m.Vertices) {
    cloud.points_.emplace_back(v->X, v->Y, v->Z);
    if (normals) {
      TVector3f n;
      EstimateVertexNormal(v, true, n);
      cloud.normals_.emplace_back(n.X, n.Y, n.Z);
    }
  }
  if (normals) m.FreeVertexFacetLinks();
}

struct TScene {
  TSysModel Fixed, Scan;
  open3d::geometry::PointCloud Target;  // the fixed scan with its mesh normals
  std::vector<Eigen::Matrix4d> Poses;
};

TScene& Scene() {
  static TScene* s = [] {
    auto* t = new TScene;
    benchscan::MakeImpression(t->Fixed, 400, 500);
    benchscan::MakeImpression(t->Scan, 390, 515);
    FillCloud(t->Fixed, t->Target, true);
    t->Poses = Poses(20);
    return t;
  }();
  return *s;
}

// The refinement that every method gets: point-to-plane ICP of the whole
// moved scan onto the whole fixed one.
Eigen::Matrix4d Refine(const open3d::geometry::PointCloud& source, const Eigen::Matrix4d& start) {
  return reg::RegistrationICP(source, Scene().Target, 1.0, start, reg::TransformationEstimationPointToPlane(),
                              reg::ICPConvergenceCriteria(1e-7, 1e-7, 30))
      .transformation_;
}

// A global stage: the transform that carries the moved scan (as model and
// as cloud) onto the fixed one.
using TGlobal = std::function<Eigen::Matrix4d(TSysModel& moved, const open3d::geometry::PointCloud& source)>;

Eigen::Matrix4d DistanceField(TSysModel& moved, const open3d::geometry::PointCloud&) {
  TSysModel work;
  TijRegisterComponentA c;
  c.IModel = &moved;
  c.OModel = &work;
  c.ReferenceModel = &Scene().Fixed;
  c.MaxTilt = 35;
  c.Execute();
  return ToEigen(c.Matrix);
}

struct TFeatures {
  std::shared_ptr<open3d::geometry::PointCloud> Down;
  std::shared_ptr<reg::Feature> Fpfh;
};

TFeatures Features(const open3d::geometry::PointCloud& cloud) {
  TFeatures f;
  f.Down = cloud.VoxelDownSample(kVoxel);
  f.Down->EstimateNormals(open3d::geometry::KDTreeSearchParamHybrid(2 * kVoxel, 30));
  f.Fpfh = reg::ComputeFPFHFeature(*f.Down, open3d::geometry::KDTreeSearchParamHybrid(5 * kVoxel, 100));
  return f;
}

Eigen::Matrix4d Ransac(TSysModel&, const open3d::geometry::PointCloud& source) {
  const TFeatures s = Features(source), t = Features(Scene().Target);
  const reg::CorrespondenceCheckerBasedOnEdgeLength edges(0.9);
  const reg::CorrespondenceCheckerBasedOnDistance distance(1.5 * kVoxel);
  return reg::RegistrationRANSACBasedOnFeatureMatching(*s.Down, *t.Down, *s.Fpfh, *t.Fpfh, true, 1.5 * kVoxel,
                                                       reg::TransformationEstimationPointToPoint(false), 3,
                                                       {edges, distance}, reg::RANSACConvergenceCriteria(100000, 0.999))
      .transformation_;
}

Eigen::Matrix4d FastGlobal(TSysModel&, const open3d::geometry::PointCloud& source) {
  const TFeatures s = Features(source), t = Features(Scene().Target);
  reg::FastGlobalRegistrationOption option;
  option.use_absolute_scale_ = true;
  option.maximum_correspondence_distance_ = 0.5 * kVoxel;
  return reg::FastGlobalRegistrationBasedOnFeatureMatching(*s.Down, *t.Down, *s.Fpfh, *t.Fpfh, option).transformation_;
}

}  // namespace

int main(int argc, char** argv) {
  benchmeter::RunOpenMPOnThreads(argv, "1");
  // "--rounds N": the poses N times over, each round reported and the
  // medians taken over all (the first pose of the first round is the
  // program's first run); "--poses N": the first N poses only; "--only
  // TEXT": the methods whose name begins with TEXT (for profiling).
  const int rounds = benchmeter::TakeArguments(
      argc, argv, 1, {{"--poses", benchmeter::TOption::Count}, {"--only", benchmeter::TOption::Word}});
  int poses = 20;
  std::string only;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--poses") poses = std::atoi(argv[i + 1]);
    if (std::string(argv[i]) == "--only") only = argv[i + 1];
  }
  TScene& scene = Scene();
  if (poses < 1 || poses > int(scene.Poses.size())) poses = int(scene.Poses.size());
  std::printf("scan of %d points onto a scan of %d points, %d start poses under 35 degrees of tilt, %d round(s)\n",
              scene.Scan.Vertices.Count, scene.Fixed.Vertices.Count, poses, rounds);
  std::printf("success: within %.1f degrees and %.2f mm of the true pose after the ICP refinement\n\n", kSuccessDegrees,
              kSuccessShift);
  const struct {
    const char* Name;
    TGlobal Global;
  } methods[] = {
      {"distance field (ours)", DistanceField},
      {"Open3D RANSAC on FPFH", Ransac},
      {"Open3D FGR on FPFH", FastGlobal},
  };
  struct TTally {
    int Found = 0, Runs = 0;
    std::vector<double> Global, Total, GlobalDegrees, GlobalShift;
    double WorstDegrees = 0;
    // A digest of the global stage's transforms in pose order, to tell
    // whether two programs found the same ones to the last bit.
    uint64_t Digest = 1469598103934665603ull;
  };
  auto report = [&](const char* title, const std::vector<TTally>& tallies) {
    std::printf("%s\n%-24s %9s %10s %10s %22s %14s %16s\n", title, "method", "success", "global s", "total s",
                "global stage's error", "worst success", "digest");
    for (size_t n = 0; n < std::size(methods); ++n) {
      const TTally& t = tallies[n];
      if (t.Global.empty()) continue;
      std::printf("%-24s %5d/%-3d %10.3f %10.3f %9.3f deg %6.3f mm %10.4f deg %016llx\n", methods[n].Name, t.Found,
                  t.Runs, benchmeter::Median(t.Global), benchmeter::Median(t.Total),
                  benchmeter::Median(t.GlobalDegrees), benchmeter::Median(t.GlobalShift), t.WorstDegrees,
                  static_cast<unsigned long long>(t.Digest));
    }
  };
  std::vector<TTally> all(std::size(methods));
  for (int round = 0; round < rounds; ++round) {
    std::vector<TTally> tallies(std::size(methods));
    // Pose by pose, every method in turn, so that a change in the machine's
    // load falls on all of them alike.
    for (int k = 0; k < poses; ++k) {
      // The moved scan as model and as cloud, made outside the timing.
      const Eigen::Matrix4d pose = scene.Poses[size_t(k)];
      TSysModel moved;
      moved.Assign(scene.Scan);
      TMatrix4x4f m = IdentityMatrix4x4f;
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = float(pose(i, j));
      for (TSysVertex* v : moved.Vertices) v->SetPosition(PointTransform4x4f(v->Position(), m));
      moved.RecalcNormals(nullptr, true, true);
      open3d::geometry::PointCloud source;
      FillCloud(moved, source, false);
      for (size_t n = 0; n < std::size(methods); ++n) {
        if (std::string(methods[n].Name).rfind(only, 0) != 0) continue;
        TTally& t = tallies[n];
        benchmeter::TMeter meter;
        meter.Start();
        const Eigen::Matrix4d start = methods[n].Global(moved, source);
        meter.Stop();
        t.Global.push_back(meter.Seconds);
        for (int i = 0; i < 4; ++i)
          for (int j = 0; j < 4; ++j) {
            uint64_t bits = 0;
            const double v = start(i, j);
            std::memcpy(&bits, &v, sizeof bits);
            t.Digest = (t.Digest ^ bits) * 1099511628211ull;
          }
        double startDegrees, startShift;
        PoseError(start, pose.inverse(), startDegrees, startShift);
        t.GlobalDegrees.push_back(startDegrees);
        t.GlobalShift.push_back(startShift);
        meter.Start();
        const Eigen::Matrix4d result = Refine(source, start);
        meter.Stop();
        t.Total.push_back(meter.Seconds);
        ++t.Runs;
        double degrees, shift;
        PoseError(result, pose.inverse(), degrees, shift);
        if (degrees <= kSuccessDegrees && shift <= kSuccessShift) {
          ++t.Found;
          t.WorstDegrees = std::max(t.WorstDegrees, degrees);
        }
      }
    }
    if (rounds > 1) report(("round " + std::to_string(round + 1)).c_str(), tallies);
    for (size_t n = 0; n < std::size(methods); ++n) {
      TTally &a = all[n], &t = tallies[n];
      a.Found += t.Found, a.Runs += t.Runs, a.WorstDegrees = std::max(a.WorstDegrees, t.WorstDegrees);
      a.Digest = round == 0 ? t.Digest : a.Digest;
      a.Global.insert(a.Global.end(), t.Global.begin(), t.Global.end());
      a.Total.insert(a.Total.end(), t.Total.begin(), t.Total.end());
      a.GlobalDegrees.insert(a.GlobalDegrees.end(), t.GlobalDegrees.begin(), t.GlobalDegrees.end());
      a.GlobalShift.insert(a.GlobalShift.end(), t.GlobalShift.begin(), t.GlobalShift.end());
    }
  }
  report(rounds > 1 ? "all rounds" : "", all);
  if (!all[0].Total.empty() && !all[1].Total.empty())
    std::printf("\nRANSAC's time / ours (below 1, ours is slower): global stage %.2f, whole %.2f\n",
                benchmeter::Median(all[1].Global) / benchmeter::Median(all[0].Global),
                benchmeter::Median(all[1].Total) / benchmeter::Median(all[0].Total));
  return 0;
}
