// The occlusion check (TocCheckOcclusionComponentA) of a simulator scan of
// about 500,000 points, beside the same sight lines cast by Embree, the ray
// engine of Open3D's RaycastingScene: time, warm and in fresh processes.
//
//   bench_occlusion_check [--rounds N] [--scan DIR]   (release preset; default 3 rounds)
//
// Open3D's own ray queries find nothing in Debian's build: RaycastingScene
// casts its rays with the ray mask 0, and Debian's Embree is built with ray
// masks, so every ray misses. The peer therefore calls Embree 3 as
// RaycastingScene does (one scene of the mesh's triangles, rays cast in
// batches by rtcIntersect1M), with the mask that lets a ray hit.
//
// The scan: the simulator's turntable prescan (8 views, both cameras) of a
// bumpy sphere of radius 20, noise 0.01, with a fan of 700 rays and scan
// lines 0.2 mm apart, taken by tests/scanproc/scan_dump.py (bench/
// SimulatorScan.h; with --scan DIR it is kept). Its points are meshed by the
// neighbourhood triangulation once, before any timing: the check takes a
// scan whose points are joined by facets.
//
// Ours: the whole Execute on a fresh copy of the meshed scan (the copy not
// timed), with the calibration loaded once beforehand, default settings:
// passes until nothing changes.
//
// Embree: the sight lines of the check's first pass, in the same order of
// stages and on the same mesh. A point is tested when it has no facet or a
// grazing one (|cos| below 0.4 between the facet normal and the direction to
// its camera); its line to the camera starts 0.02 from it; a point not
// blocked there is tested from the two points where the laser line's edges
// meet the surface beside it, each found by a ray along the laser, camera
// side first. The scene is built inside the timing (ours builds its search
// cube inside Execute), the rays' set-up (the calibration's maps) too. Later
// passes of ours test only the few blocked points again; Embree casts the
// first pass only. Embree runs once on one thread (scene build included) and
// once on all.
//
// Two parts are timed on their own beside them: the facet search cube that
// ours builds for its sight tests, and Embree's scene on one thread. Besides
// the times of the interleaved rounds, the processor seconds of each last
// warm run are printed: on a shared machine they leave out the waiting for
// a processor.

#include <embree3/rtcore.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/SimulatorScan.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ocCheckOcclusionComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"

namespace {

const char* kScanOptions = " 20 0.01 --bumpy --fan-rays 700 --line-step 0.2";
constexpr float kLaserHalfWidth = 0.65f;
constexpr float kInitStep = 0.02f;
constexpr float kGrazing = 0.4f;

struct TScan {
  TSysModel Mesh;  // the points joined by the neighbourhood triangulation
  TkuCalibrationComponentA Calibration;
};

bool LoadScan(const std::string& dir, TScan& scan) {
  if (!scantest::LoadScanPoints(dir + "/points.txt", scan.Mesh) || scan.Mesh.Vertices.Count == 0) return false;
  try {
    scan.Calibration.LoadFromFile(dir + "/Calibration.xml");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "calibration: %s\n", e.what());
    return false;
  }
  TkuTriangulateNeighbourComponentA triangulate;
  triangulate.Calibration = &scan.Calibration;
  triangulate.OModel = &scan.Mesh;
  if (triangulate.Execute() != 0) {
    std::fprintf(stderr, "neighbourhood triangulation: %s\n", triangulate.MessageText.c_str());
    return false;
  }
  if (!scan.Mesh.LinksBuilt) scan.Mesh.BuildVertexFacetLinks(true);
  return true;
}

// What a run leaves to report: points deleted and passes (ours), or the
// tested points, rays cast and points blocked in the first pass (Embree).
struct TOutcome {
  int64_t Deleted = 0, Passes = 0, Tested = 0, Rays = 0, Blocked = 0;
  double Cpu = 0;  // processor seconds of the process over the timed work
};

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

void RunOurs(TScan& scan, benchmeter::TMeter& meter, TOutcome& out) {
  TSysModel model;
  model.Assign(scan.Mesh);
  if (!model.LinksBuilt) model.BuildVertexFacetLinks(true);
  TocCheckOcclusionComponentA check;
  check.Calibration = &scan.Calibration;
  check.OModel = &model;
  const int32_t before = model.Vertices.Count;
  const double cpu = ProcessCpuSeconds();
  meter.Start();
  const int32_t result = check.Execute();
  meter.Stop();
  out.Cpu = ProcessCpuSeconds() - cpu;
  if (result != 0) {
    std::fprintf(stderr, "occlusion check: %s\n", check.MessageText.c_str());
    meter.Seconds = -1;
    return;
  }
  out.Deleted = before - model.Vertices.Count;
  out.Passes = check.PassCount();
}

// The part of ours that builds the facet search cube of the mesh (the
// check's first sight test asks for it).
void RunOursCube(TScan& scan, benchmeter::TMeter& meter, TOutcome& out) {
  TSysModel model;
  model.Assign(scan.Mesh);
  const double cpu = ProcessCpuSeconds();
  meter.Start();
  model.Facets.GetSearchCube();
  meter.Stop();
  out.Cpu = ProcessCpuSeconds() - cpu;
}

TVector3f UnitNormal(const TSysFacet& f) {
  const TVector3f a = f.Vertex[0]->Position();
  const TVector3f n = VectorCross3f(VectorSub3f(f.Vertex[1]->Position(), a), VectorSub3f(f.Vertex[2]->Position(), a));
  const float l = VectorLength3f(n);
  return l > 0 ? VectorScale3f(n, 1 / l) : TVector3f{};
}

// One stage of rays, each from an origin to an end; Cast answers the first
// hit's fraction of the way (infinity for none).
struct TRays {
  std::vector<float> Data;  // origin and way, six values a ray
  void Add(const TVector3f& from, const TVector3f& to) {
    const TVector3f d = VectorSub3f(to, from);
    Data.insert(Data.end(), {from.X, from.Y, from.Z, d.X, d.Y, d.Z});
  }
  size_t Count() const { return Data.size() / 6; }
};

// A scene of the mesh's triangles on a device of Threads threads (0: all).
class TEmbreeScene {
 public:
  TEmbreeScene(const std::vector<float>& xyz, const std::vector<uint32_t>& tri, int threads) : threads_(threads) {
    device_ = rtcNewDevice(threads == 1 ? "threads=1" : nullptr);
    scene_ = rtcNewScene(device_);
    RTCGeometry g = rtcNewGeometry(device_, RTC_GEOMETRY_TYPE_TRIANGLE);
    auto* v = static_cast<float*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), xyz.size() / 3));
    std::copy(xyz.begin(), xyz.end(), v);
    auto* t = static_cast<uint32_t*>(
        rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(uint32_t), tri.size() / 3));
    std::copy(tri.begin(), tri.end(), t);
    rtcCommitGeometry(g);
    rtcAttachGeometry(scene_, g);
    rtcReleaseGeometry(g);
    rtcCommitScene(scene_);
  }
  ~TEmbreeScene() {
    rtcReleaseScene(scene_);
    rtcReleaseDevice(device_);
  }
  TEmbreeScene(const TEmbreeScene&) = delete;
  TEmbreeScene& operator=(const TEmbreeScene&) = delete;

  std::vector<float> Cast(const TRays& rays) const {
    std::vector<float> hit(rays.Count());
    const size_t parts = threads_ == 1 ? 1 : std::max(1u, std::thread::hardware_concurrency());
    const size_t per = (rays.Count() + parts - 1) / parts;
    std::vector<std::thread> workers;
    for (size_t p = 1; p < parts; ++p)
      workers.emplace_back([&, p] { CastRange(rays, p * per, std::min(rays.Count(), (p + 1) * per), hit); });
    CastRange(rays, 0, std::min(rays.Count(), per), hit);
    for (std::thread& w : workers) w.join();
    return hit;
  }

 private:
  // As RaycastingScene casts: batches of rays through rtcIntersect1M.
  void CastRange(const TRays& rays, size_t from, size_t to, std::vector<float>& hit) const {
    constexpr size_t kBatch = 1024;
    std::vector<RTCRayHit> batch(kBatch);
    for (size_t start = from; start < to; start += kBatch) {
      const size_t n = std::min(kBatch, to - start);
      for (size_t k = 0; k < n; ++k) {
        const float* r = &rays.Data[6 * (start + k)];
        RTCRayHit& rh = batch[k];
        rh.ray.org_x = r[0];
        rh.ray.org_y = r[1];
        rh.ray.org_z = r[2];
        rh.ray.dir_x = r[3];
        rh.ray.dir_y = r[4];
        rh.ray.dir_z = r[5];
        rh.ray.tnear = 0;
        rh.ray.tfar = std::numeric_limits<float>::infinity();
        rh.ray.time = 0;
        rh.ray.mask = 0xFFFFFFFFu;
        rh.ray.id = uint32_t(k);
        rh.ray.flags = 0;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
      }
      RTCIntersectContext context;
      rtcInitIntersectContext(&context);
      rtcIntersect1M(scene_, &context, batch.data(), unsigned(n), sizeof(RTCRayHit));
      for (size_t k = 0; k < n; ++k)
        hit[start + k] =
            batch[k].hit.geomID == RTC_INVALID_GEOMETRY_ID ? std::numeric_limits<float>::infinity() : batch[k].ray.tfar;
    }
  }

  int threads_;
  RTCDevice device_ = nullptr;
  RTCScene scene_ = nullptr;
};

void RunEmbree(TScan& scan, int threads, bool sceneOnly, benchmeter::TMeter& meter, TOutcome& out) {
  TSysModel& mesh = scan.Mesh;
  TkuCalibrationComponentA& cal = scan.Calibration;
  out = {};
  const double cpu = ProcessCpuSeconds();
  meter.Start();
  std::vector<float> xyz;
  xyz.reserve(size_t(mesh.Vertices.Count) * 3);
  for (TSysVertex* v : mesh.Vertices) {
    v->Tag = int32_t(xyz.size() / 3);
    xyz.insert(xyz.end(), {v->X, v->Y, v->Z});
  }
  std::vector<uint32_t> tri;
  tri.reserve(size_t(mesh.Facets.Count) * 3);
  for (TSysFacet* f : mesh.Facets)
    tri.insert(tri.end(), {uint32_t(f->Vertex[0]->Tag), uint32_t(f->Vertex[1]->Tag), uint32_t(f->Vertex[2]->Tag)});
  const TEmbreeScene scene(xyz, tri, threads);
  if (sceneOnly) {
    meter.Stop();
    out.Cpu = ProcessCpuSeconds() - cpu;
    return;
  }

  const TkuLaserCalObjBase& laser = *cal.LaserModels[0];
  const TVector3d normal = VectorNormalize3d(laser.GetNormal());
  const TVector3d source = laser.GetPositionWorld();
  const TVector3d sourceSide[2] = {VectorSub3d(source, VectorScale3d(normal, kLaserHalfWidth)),
                                   VectorAdd3d(source, VectorScale3d(normal, kLaserHalfWidth))};
  TVector3d cameras[2];
  for (int k = 0; k < 2; ++k) cal.GetCameraPosition(k, cameras[k]);

  // Stage 1: every tested point's line to its camera.
  struct TTested {
    TSysVertex* V;
    TVector3f Camera;
    TVector3d InScanner;
    int32_t First;
  };
  std::vector<TTested> tested;
  TRays sight;
  for (TSysVertex* v : mesh.Vertices) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    if (!d) continue;
    const int camera = (d->GetCameraMask() & 1) != 0 ? 0 : 1;
    TVector3d c;
    cal.ScannerToObject(cameras[camera], d->GetAxisPosition(), c);
    const TVector3f cam = Vector3dTo3f(c), p = v->Position();
    const TVector3f e = VectorNormalize3f(VectorSub3f(cam, p));
    bool grazing = FacetCountOf(v) == 0;
    if (!grazing)
      for (TSysFacet* f : FacetsOf(v)) grazing = grazing || std::fabs(VectorDot3f(UnitNormal(*f), e)) < kGrazing;
    if (!grazing) continue;
    TVector3d ps;
    cal.ObjectToScanner(Vector3fTo3d(p), d->GetAxisPosition(), ps);
    const int32_t first = VectorDot3d(normal, VectorSub3d(cameras[camera], ps)) > 0 ? 1 : -1;
    tested.push_back({v, cam, ps, first});
    sight.Add(VectorAdd3f(p, VectorScale3f(e, kInitStep)), cam);
  }
  std::vector<float> hit = scene.Cast(sight);
  out.Tested = int64_t(tested.size());
  out.Rays = int64_t(sight.Count());
  std::vector<size_t> open;
  for (size_t i = 0; i < tested.size(); ++i)
    if (hit[i] < 1)
      ++out.Blocked;
    else
      open.push_back(i);

  // Stages 2 to 5: the laser-edge point on each side, then its line to the
  // camera; the second side only where the first was not blocked.
  for (int side = 0; side < 2 && !open.empty(); ++side) {
    TRays along;
    std::vector<TVector3f> fallback;
    for (size_t i : open) {
      const TTested& t = tested[i];
      const int32_t sigma = side == 0 ? t.First : -t.First;
      const TScanAxisPosition pos = ExtendedScanDataOf(t.V)->GetAxisPosition();
      const TVector3d dir = VectorNormalize3d(VectorSub3d(t.InScanner, source));
      const TVector3d pe = VectorAdd3d(t.InScanner, VectorScale3d(normal, sigma * double(kLaserHalfWidth)));
      TVector3d q, far, from;
      cal.ScannerToObject(pe, pos, q);
      cal.ScannerToObject(VectorAdd3d(pe, VectorScale3d(dir, 25)), pos, far);
      cal.ScannerToObject(sourceSide[sigma > 0], pos, from);
      along.Add(Vector3dTo3f(VectorScale3d(VectorAdd3d(q, from), 0.5)), Vector3dTo3f(far));
      fallback.push_back(Vector3dTo3f(q));
    }
    const std::vector<float> at = scene.Cast(along);
    TRays fromEdge;
    for (size_t k = 0; k < open.size(); ++k) {
      const float* r = &along.Data[6 * k];
      const TVector3f edge =
          at[k] <= 1 ? TVector3f{r[0] + at[k] * r[3], r[1] + at[k] * r[4], r[2] + at[k] * r[5]} : fallback[k];
      const TVector3f cam = tested[open[k]].Camera;
      fromEdge.Add(VectorAdd3f(edge, VectorScale3f(VectorNormalize3f(VectorSub3f(cam, edge)), kInitStep)), cam);
    }
    const std::vector<float> blocked = scene.Cast(fromEdge);
    out.Rays += int64_t(along.Count() + fromEdge.Count());
    std::vector<size_t> still;
    for (size_t k = 0; k < open.size(); ++k)
      if (blocked[k] < 1)
        ++out.Blocked;
      else
        still.push_back(open[k]);
    open = std::move(still);
  }
  meter.Stop();
  out.Cpu = ProcessCpuSeconds() - cpu;
}

constexpr int kCompetitors = 5;
const char* const kNames[kCompetitors] = {"TocCheckOcclusionComponentA", "Embree, 1 thread", "Embree, all threads",
                                          "  part: ours' facet search cube", "  part: Embree's scene, 1 thread"};

void RunOne(int which, TScan& scan, benchmeter::TMeter& meter, TOutcome& out) {
  if (which == 0)
    RunOurs(scan, meter, out);
  else if (which == 3)
    RunOursCube(scan, meter, out);
  else
    RunEmbree(scan, which == 2 ? 0 : 1, which == 4, meter, out);
}

// The child's side of a fresh run: "--fresh WHICH DIR"; the scan is read
// and meshed before the meter starts.
int FreshMain(int which, const std::string& dir) {
  TScan scan;
  if (which < 0 || which >= kCompetitors || !LoadScan(dir, scan)) return 1;
  TOutcome out;
  return freshprocess::MeasureFreshRun([&](benchmeter::TMeter& meter) {
    RunOne(which, scan, meter, out);
    return true;
  });
}

void Run(int rounds, std::string scanDir) {
  const bool keep = !scanDir.empty();
  if (!keep) scanDir = std::filesystem::temp_directory_path() / ("bench_occlusion_check_" + std::to_string(getpid()));
  if (!simulatorscan::TakeScan(scanDir, kScanOptions)) return;
  TScan scan;
  if (!LoadScan(scanDir, scan)) {
    std::fprintf(stderr, "the scan in %s does not read or mesh\n", scanDir.c_str());
    return;
  }
  std::printf("scan: %d points, %d facets after the neighbourhood triangulation; %u hardware threads\n",
              scan.Mesh.Vertices.Count, scan.Mesh.Facets.Count, std::thread::hardware_concurrency());
  TOutcome outcomes[kCompetitors];
  std::vector<benchmeter::TCompetitor> warm, fresh;
  for (int which = 0; which < kCompetitors; ++which) {
    warm.push_back({kNames[which], [&, which] {
                      benchmeter::TMeter meter;
                      RunOne(which, scan, meter, outcomes[which]);
                      return meter.Seconds;
                    }});
    if (which < 3)
      fresh.push_back({kNames[which], [&, which] {
                         const freshprocess::TResult r = freshprocess::RunFresh(std::to_string(which), {scanDir});
                         return r.Ok ? r.Seconds : -1.0;
                       }});
  }
  const std::string title = "occlusion check of " + std::to_string(scan.Mesh.Vertices.Count) + " scan points";
  const std::vector<std::pair<std::string, std::string>> ratios = {{kNames[1], kNames[0]}, {kNames[2], kNames[0]}};
  benchmeter::PrintComparison(title + ", warm", benchmeter::Interleave(rounds, warm), ratios);
  benchmeter::PrintComparison(title + ", in fresh processes", benchmeter::Interleave(rounds, fresh), ratios);
  std::printf("\nprocessor seconds of the last warm run (the machine is shared; waiting is left out):\n");
  for (int which = 0; which < kCompetitors; ++which)
    std::printf("  %-36s %8.3f s\n", kNames[which], outcomes[which].Cpu);
  std::printf("\nours: %lld points deleted in %lld passes\n", (long long)outcomes[0].Deleted,
              (long long)outcomes[0].Passes);
  std::printf("Embree, first pass: %lld points tested, %lld rays cast, %lld points blocked\n",
              (long long)outcomes[1].Tested, (long long)outcomes[1].Rays, (long long)outcomes[1].Blocked);
  if (!keep) std::filesystem::remove_all(scanDir);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--fresh") == 0) return FreshMain(std::atoi(argv[2]), argv[3]);
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {{"--scan", benchmeter::TOption::Word}});
  Run(rounds, simulatorscan::TakeScanDir(argc, argv));
  return 0;
}
