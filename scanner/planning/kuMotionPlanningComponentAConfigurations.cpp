// The camera and laser configurations of the planned motions: where each
// motion starts, its candidates, how a candidate is judged (by rendering, or
// by ray casting once rendering sees nothing of the hole), the local search
// over the axes and the order of the candidates.

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <tuple>

#include "foundation/math/wyAngleUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"

namespace {

// Both the direction search and the climbs move the axes by this step, so a stored best position
// is only as fine as this grid around the motion's start, apart from clamping at the axis limits.
constexpr double kStep = std::numbers::pi / 60;  // 3 degrees
// With 3-degree steps, 66 of them probe up to 198 degrees to each side, a little over half a turn,
// before an axis is given up as having no direction.
constexpr int32_t kDirectionSteps = 66;
constexpr size_t kMaxConfigurations = 9;
// A climb never needs more than a full turn of steps; the bound keeps a
// plateau of equal criteria from turning the table for ever.
constexpr int32_t kMaxClimbSteps = 120;

// The candidates, camera and laser.
constexpr int32_t kCandidates[6][2] = {{0, 0}, {1, 0}, {3, 0}, {4, 0}, {3, 1}, {4, 1}};

TScanAxisPosition AxisPosition(double rotation, double linear, double swing) {
  TScanAxisPosition p;
  p.Rotation = static_cast<float>(rotation);
  p.Linear = static_cast<float>(linear);
  p.Swing = static_cast<float>(swing);
  return p;
}

// An evaluation's time goes on the configuration's watch, however it ends.
class TEvaluationTimer {
 public:
  // Counting happens on entry, so an evaluation that throws is counted too, and one that falls
  // through from rendering to ray casting counts once.
  explicit TEvaluationTimer(TkuEvalOcclusion& c) : c_(c) {
    ++c_.EvaluationCount;
    c_.StopWatch->Resume();
  }
  ~TEvaluationTimer() { c_.StopWatch->Pause(); }
  TEvaluationTimer(const TEvaluationTimer&) = delete;
  TEvaluationTimer& operator=(const TEvaluationTimer&) = delete;

 private:
  TkuEvalOcclusion& c_;
};

// NaN ranks below everything, so the order stays a strict weak one.
double Ranked(double v) { return std::isnan(v) ? -std::numeric_limits<double>::infinity() : v; }

}  // namespace

// The range tests come first because the index is cast to an unsigned type afterwards; a negative
// number or an empty slot simply answers false.
bool TkuMotionPlanningComponentA::CameraUsable(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < FCalibration.CameraModels.size() &&
         FCalibration.CameraModels[static_cast<size_t>(i)] != nullptr &&
         FCalibration.CameraModels[static_cast<size_t>(i)]->Valid;
}

bool TkuMotionPlanningComponentA::LaserUsable(int32_t i) const {
  return i >= 0 && static_cast<size_t>(i) < FCalibration.LaserModels.size() &&
         FCalibration.LaserModels[static_cast<size_t>(i)] != nullptr &&
         FCalibration.LaserModels[static_cast<size_t>(i)]->Valid;
}

// Axes beyond AxisCount are left untouched. The upper bound is raised to at least AxisMin because
// std::clamp is undefined when its bounds are reversed; reversed limits therefore pin the axis to
// AxisMin.
void TkuMotionPlanningComponentA::ClampToLimits(std::array<double, 3>& position) const {
  for (int32_t a = 0; a < std::min(AxisCount, 3); ++a) {
    const size_t k = static_cast<size_t>(a);
    position[k] = std::clamp(position[k], AxisMin[k], std::max(AxisMin[k], AxisMax[k]));
  }
}

// ---------------------------------------------------------------------------
// Initial axis positions

void TkuMotionPlanningComponentA::InitialAxisPositions() {
  // The positions are summed, not averaged: only the direction of the sum is used below, and
  // dividing by the count would not change it.
  TVector3d q{};
  for (int32_t i = 0; i < kMotionCameraCount; ++i)
    if (CameraEnabled[static_cast<size_t>(i)] && CameraUsable(i)) {
      TVector3d p;
      FCalibration.GetCameraPosition(i, p);
      q = VectorAdd3d(q, p);
    }
  const TVector2f e = VectorNormalize2f({static_cast<float>(q.Z), static_cast<float>(q.Y)});
  for (auto& motion : Motions) {
    const TVector3f n = motion->Normal;
    double rotation = 0, swing = 0;
    if (AxisEnabled[0]) rotation = VectorAngle2f({0, 1}, VectorNormalize2f({n.X, n.Z}));
    if (AxisEnabled[2]) {
      // Swing is measured on the normal after the rotation has been applied, so the rotation must
      // be settled first. With the rotation axis disabled the angle is 0 and the normal is used as
      // it stands.
      const TVector3f m = VectorRotateY3f(n, static_cast<float>(rotation));
      // The wrap below adds or removes whole turns: -4 rad gives floor(-0.14) = -1 and so becomes
      // about 2.28 rad.
      swing = -static_cast<double>(VectorAngle2f(e, VectorNormalize2f({m.Z, m.Y})));
      // Into [-pi, pi).
      swing = swing - 2 * std::numbers::pi * std::floor((swing + std::numbers::pi) / (2 * std::numbers::pi));
    }
    // The linear axis starts at 0 because the evaluations derive their own linear range from
    // rotation and swing.
    motion->AxisPosition = {rotation, 0, swing};
    ClampToLimits(motion->AxisPosition);
  }
}

// ---------------------------------------------------------------------------
// Candidates and their order

bool TkuMotionPlanningComponentA::ConfigurationBefore(const TkuEvalOcclusion& a, const TkuEvalOcclusion& b) {
  // Configurations that see the hole's face (positive camera area) come
  // first, ranked by their criterion; then camera area, laser area, fewer
  // cameras, the use of laser 0, and last the cameras and lasers themselves,
  // lower numbers first, which only tells apart configurations that are
  // otherwise equal.
  const auto key = [](const TkuEvalOcclusion& c) {
    // NaN and the -1 that stands for an unseen hole both land in the second group. A configuration
    // with positive area and criterion 0.6 thus comes before one with area -1 and criterion 1.
    const bool faces = Ranked(c.BestCameraArea) > 0;
    // Values where more is better are negated, since tuples compare ascending. Outside the first
    // group the criterion is replaced by a constant, so there the camera area decides next.
    return std::make_tuple(faces ? 0 : 1, faces ? -Ranked(c.BestCriterion) : 0.0, -Ranked(c.BestCameraArea),
                           -Ranked(c.BestLaserArea), c.CountFlags(0, kMotionCameraCount - 1), c.UsesLaser(0) ? 0 : 1);
  };
  const auto ka = key(a), kb = key(b);
  if (ka != kb) return ka < kb;
  // More flags set earlier in the list means lower numbers used.
  return std::lexicographical_compare(b.Flags.begin(), b.Flags.end(), a.Flags.begin(), a.Flags.end());
}

void TkuMotionPlanningComponentA::SortConfigurations(TkuMotion& motion) {
  auto& list = motion.Configurations;
  // The order reads the stored best values, not the current ones, so StoreBest must have run on
  // each configuration before sorting.
  std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return ConfigurationBefore(*a, *b); });
  for (size_t i = 0; i < list.size(); ++i) list[i]->Rank = static_cast<int32_t>(i);
}

void TkuMotionPlanningComponentA::CreateConfigurations(TkuMotion& motion) {
  motion.Configurations.clear();
  for (const auto& candidate : kCandidates) {
    if (!CameraEnabled[static_cast<size_t>(candidate[0])] || !LaserEnabled[static_cast<size_t>(candidate[1])]) continue;
    motion.Configurations.push_back(std::make_unique<TkuEvalOcclusion>(candidate[0], candidate[1]));
  }
  // Later steps take the front of this list as the chosen configuration, so a motion without
  // candidates ends the pass here.
  if (motion.Configurations.empty()) throw Exception("No active combinations of cameras and lasers");
  for (auto& c : motion.Configurations) {
    // All candidates are first judged from the same axis position, which makes their initial
    // visibilities comparable.
    c->AxisPosition = motion.AxisPosition;
    Evaluate(motion, *c);
    c->StoreBest();
    c->InitialVisibility = c->Visibility;
  }
  SortConfigurations(motion);
  while (motion.Configurations.size() > kMaxConfigurations) motion.Configurations.pop_back();
}

// ---------------------------------------------------------------------------
// Evaluation

void TkuMotionPlanningComponentA::ComputeLinearRange(TkuMotion& motion, TkuEvalOcclusion& c) {
  const int32_t laser = c.FirstLaser();
  if (laser < 0) throw Exception("Failed to perform motion planning. No lasers enabled");
  const TScanAxisPosition at = AxisPosition(c.AxisPosition[0], 0, c.AxisPosition[2]);
  // The inverted infinite range lets the first vertex set both ends, and it stays inverted when
  // there is no vertex to measure.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  if (motion.Loop != nullptr)
    for (const TSysVertex* v : *motion.Loop) {
      // The sign is flipped here: ranges are kept opposite to the scanner's linear axis, and code
      // that places the axis from a range negates it again.
      const double t = -FCalibration.LinearPositionForPoint(v->Position(), laser, at);
      lo = std::min(lo, t);
      hi = std::max(hi, t);
    }
  // A missing or empty loop still has lo above hi, and its range collapses to 0 before the margin
  // is added.
  if (!(lo <= hi)) lo = hi = 0;
  // Vertices between 10 and 25 with a margin of 0.5 give 9.5 to 25.5, cut back wherever the linear
  // limits are tighter.
  c.LinearStart = std::max(AxisMin[1], lo - LinearMargin);
  c.LinearEnd = std::min(AxisMax[1], hi + LinearMargin);
}

// The linear range comes first because both ways of judging place the hole at its middle. The
// method is read again after rendering, as that call may switch the motion to ray casting; the
// same configuration is then judged again at once, and later evaluations of the motion skip
// rendering.
void TkuMotionPlanningComponentA::Evaluate(TkuMotion& motion, TkuEvalOcclusion& c) {
  TEvaluationTimer timer(c);
  ComputeLinearRange(motion, c);
  if (motion.EvaluationMethod == emRendering) {
    EvaluateByRendering(motion, c);
    if (motion.EvaluationMethod == emRendering) return;
  }
  EvaluateByRayCasting(motion, c);
}

void TkuMotionPlanningComponentA::EvaluateByRendering(TkuMotion& motion, TkuEvalOcclusion& c) {
  TibVisibilityCaculator& v = *FVisibility;
  // The hole is judged where the scan will see it: with the middle of its
  // linear range on the laser plane, the axis at that (scanner-sign)
  // position.
  const double middle = (c.LinearStart + c.LinearEnd) / 2;
  v.Compute(motion.Loop, c.FirstCamera(), c.AxisPosition[2], -middle, c.AxisPosition[0], c.FirstLaser());
  // Returning here also keeps the division below from meeting a zero pixel count. The values set
  // are placeholders that the ray casting following in Evaluate overwrites.
  if (v.CameraHolePixels == 0 || v.LaserHolePixels == 0) {
    c.Visibility = 0;
    c.CameraArea = c.LaserArea = -1;
    c.Criterion = -1;
    motion.EvaluationMethod = emRayCasting;
    return;
  }
  const double visibility = static_cast<double>(v.LitAndSeenPixels) / v.CameraHolePixels;
  c.Visibility = static_cast<float>(visibility);
  c.CameraArea = static_cast<float>(v.CameraVisiblePixels);
  c.LaserArea = static_cast<float>(v.LaserVisiblePixels);
  // With 100 hole pixels in the camera view, 50 of them lit and seen, 60 camera-visible and 40
  // laser-visible pixels, this is 50 * 0.5 + 18 + 2 = 45. The first term falls with the square of
  // the lit and seen count, so coverage outweighs mere size.
  c.Criterion = v.LitAndSeenPixels * visibility + 0.3 * v.CameraVisiblePixels + 0.05 * v.LaserVisiblePixels;
}

// Records are created on first use and keyed by the vertex's address, so they hold only while the
// mesh's vertices stay in place. Configurations share them, and each ray casting overwrites the
// last one's marks.
TkuOcclusion& TkuMotionPlanningComponentA::OcclusionOf(const TSysVertex* vertex) {
  auto& record = FOcclusion[vertex];
  if (!record) record = std::make_unique<TkuOcclusion>();
  return *record;
}

// The pass guard calls this on every way out of a pass, including exceptions, so no vertex key
// outlives the pass.
void TkuMotionPlanningComponentA::FreeOcclusionRecords() {
  FOcclusion.clear();
  // The pass's loops go, and the view may go before the next pass.
  FVisibility->Release();
}

bool TkuMotionPlanningComponentA::Occluded(const TVector3f& p, const TVector3d& viewpoint, const TkuEvalOcclusion& c) {
  const double t = -FCalibration.LinearPositionForPoint(p, 0, AxisPosition(c.AxisPosition[0], 0, c.AxisPosition[2]));
  // A point the linear axis cannot bring onto the laser plane counts as hidden, without casting a
  // ray.
  if (t < AxisMin[1] || t > AxisMax[1]) return true;
  // The point is scanned with the axis where the laser plane meets it.
  TMatrix4x4d m;
  // The viewpoint is carried into the object's frame rather than the mesh into the scanner's, so
  // the segment can be tested against the model's own search structure.
  FCalibration.ScannerToObjectMatrix4x4d(AxisPosition(c.AxisPosition[0], -t, c.AxisPosition[2]), m);
  const TVector3d v = PointTransform4x4d(viewpoint, m);
  const TVector3d pd = Vector3fTo3d(p);
  // The segment starts 0.005 along the ray, off the vertex itself; otherwise the facets meeting at
  // that vertex could count as blocking it.
  const TVector3d start = VectorAdd3d(pd, VectorScale3d(VectorNormalize3d(VectorSub3d(v, pd)), 0.005));
  return SegmentCrossesModel(Vector3dTo3f(start), Vector3dTo3f(v));
}

// Needs a loop and a usable camera, which the caller checks, and a linear range already computed
// for the current axis position. The sign of the area is kept because the ordering takes a
// positive camera area to mean the hole's face is seen.
double TkuMotionPlanningComponentA::CameraProjectedArea(const TkuMotion& motion, const TkuEvalOcclusion& c,
                                                        int32_t camera) {
  TMatrix4x4d m;
  FCalibration.ObjectToScannerMatrix4x4d(
      AxisPosition(c.AxisPosition[0], -(c.LinearStart + c.LinearEnd) / 2, c.AxisPosition[2]), m);
  std::vector<TVector2f> image;
  for (const TSysVertex* v : *motion.Loop) {
    const TVector3d s = PointTransform4x4d(Vector3fTo3d(v->Position()), m);
    TVector2d q;
    // The camera model takes its point in another axis order than the scanner frame: Z, Y, then X
    // negated.
    FCalibration.CameraModels[static_cast<size_t>(camera)]->ProjectPoint({s.Z, s.Y, -s.X}, q);
    image.push_back({static_cast<float>(q.X), static_cast<float>(q.Y)});
  }
  return PolygonSignedArea2D(image, static_cast<int32_t>(image.size()));
}

double TkuMotionPlanningComponentA::LaserProjectedArea(const TkuMotion& motion, const TkuEvalOcclusion& c,
                                                       int32_t laser) {
  const TVector3d l = FCalibration.LaserModels[static_cast<size_t>(laser)]->GetPositionWorld();
  // The laser is treated like a pinhole camera at its own position looking at the scanner's
  // origin; w is the viewing direction, and u and v span the image plane.
  const TVector3d w = VectorNormalize3d(VectorScale3d(l, -1));
  const TVector3d u = VectorCross3d(w, {0, 0, 1});
  const TVector3d v = VectorCross3d(u, w);
  // The mean focal length of the usable cameras, with camera 0's pixel size, puts the laser's area
  // in pixels, so it can be averaged with the camera areas.
  double focal = 0;
  int32_t cameras = 0;
  for (int32_t i = 0; i < kMotionCameraCount; ++i)
    if (CameraUsable(i)) {
      focal += FCalibration.CameraModels[static_cast<size_t>(i)]->GetFocalLength();
      ++cameras;
    }
  if (cameras > 0) focal /= cameras;
  const TkuCameraModelBase& camera0 = *FCalibration.CameraModels[0];
  TMatrix4x4d m;
  FCalibration.ObjectToScannerMatrix4x4d(
      AxisPosition(c.AxisPosition[0], -(c.LinearStart + c.LinearEnd) / 2, c.AxisPosition[2]), m);
  std::vector<TVector2f> image;
  for (const TSysVertex* p : *motion.Loop) {
    const TVector3d d = VectorSub3d(PointTransform4x4d(Vector3fTo3d(p->Position()), m), l);
    const double x = VectorDot3d(d, v), y = VectorDot3d(d, u), z = VectorDot3d(d, w);
    // The principal point shifts all points alike and so leaves the area unchanged; the division
    // by z makes a more distant hole smaller.
    image.push_back(
        {static_cast<float>((-x * focal / z) / camera0.GetPixelSizeX() + camera0.GetPrincipalPointPixelX()),
         static_cast<float>((-y * focal / z) / camera0.GetPixelSizeY() + camera0.GetPrincipalPointPixelY())});
  }
  return PolygonSignedArea2D(image, static_cast<int32_t>(image.size()));
}

void TkuMotionPlanningComponentA::EvaluateByRayCasting(TkuMotion& motion, TkuEvalOcclusion& c) {
  if (c.FirstCamera() < 0) throw Exception("Failed to perform motion planning. No cameras enabled");
  if (c.FirstLaser() < 0) throw Exception("Failed to perform motion planning. No lasers enabled");
  std::array<TVector3d, kMotionCameraCount> cameraAt{};
  std::array<TVector3d, kMotionLaserCount> laserAt{};
  for (int32_t i = 0; i < kMotionCameraCount; ++i)
    if (CameraUsable(i)) FCalibration.GetCameraPosition(i, cameraAt[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < kMotionLaserCount; ++i)
    if (LaserUsable(i))
      laserAt[static_cast<size_t>(i)] = FCalibration.LaserModels[static_cast<size_t>(i)]->GetPositionWorld();
  int32_t seen = 0, vertices = 0;
  if (motion.Loop != nullptr)
    for (const TSysVertex* v : *motion.Loop) {
      // The marks are filled for all usable cameras and lasers, not just those this configuration
      // uses; the configuration's own flags are applied afterwards.
      TkuOcclusion& o = OcclusionOf(v);
      for (int32_t i = 0; i < kMotionCameraCount; ++i)
        o.CameraVisible[static_cast<size_t>(i)] =
            CameraUsable(i) && !Occluded(v->Position(), cameraAt[static_cast<size_t>(i)], c) ? 1 : 0;
      for (int32_t i = 0; i < kMotionLaserCount; ++i)
        o.LaserVisible[static_cast<size_t>(i)] =
            LaserUsable(i) && !Occluded(v->Position(), laserAt[static_cast<size_t>(i)], c) ? 1 : 0;
      bool camera = false, laser = false;
      for (int32_t i = 0; i < kMotionCameraCount; ++i)
        camera = camera || (c.UsesCamera(i) && o.CameraVisible[static_cast<size_t>(i)] != 0);
      for (int32_t i = 0; i < kMotionLaserCount; ++i)
        laser = laser || (c.UsesLaser(i) && o.LaserVisible[static_cast<size_t>(i)] != 0);
      // A vertex counts when at least one used camera and at least one used laser reach it. If 30
      // of 40 vertices do, the visibility is 0.75.
      if (camera && laser) ++seen;
      ++vertices;
    }
  c.Visibility = vertices > 0 ? static_cast<float>(static_cast<double>(seen) / vertices) : 0.0f;
  double cameraArea = 0, laserArea = 0;
  int32_t cameras = 0, lasers = 0;
  if (motion.Loop != nullptr) {
    for (int32_t i = 0; i < kMotionCameraCount; ++i)
      if (c.UsesCamera(i) && CameraUsable(i)) {
        cameraArea += CameraProjectedArea(motion, c, i);
        ++cameras;
      }
    for (int32_t i = 0; i < kMotionLaserCount; ++i)
      if (c.UsesLaser(i) && LaserUsable(i)) {
        laserArea += LaserProjectedArea(motion, c, i);
        ++lasers;
      }
  }
  // Areas are averaged over the devices that are both used and usable, and are 0 when there are
  // none or the motion has no loop.
  c.CameraArea = static_cast<float>(cameras > 0 ? cameraArea / cameras : 0);
  c.LaserArea = static_cast<float>(lasers > 0 ? laserArea / lasers : 0);
  c.MeanArea = (c.CameraArea + c.LaserArea) / 2;
  // Area plays no part in this criterion, so once visibility is 1 it cannot improve further;
  // RefineArea takes over from there.
  c.Criterion = c.Visibility;
}

// ---------------------------------------------------------------------------
// Local search

void TkuMotionPlanningComponentA::SearchDirections(TkuMotion& motion, TkuEvalOcclusion& c,
                                                   std::array<int32_t, 3>& directions) {
  // Each axis is probed alone, from the motion's start position and in widening steps to both
  // sides. Nothing is stored as best here, so all probes are compared with the same earlier value.
  directions = {0, 0, 0};
  for (int32_t a = 0; a < std::min(AxisCount, 3); ++a) {
    const size_t k = static_cast<size_t>(a);
    if (!AxisEnabled[k]) continue;
    for (int32_t step = 1; step <= kDirectionSteps; ++step) {
      c.AxisPosition = motion.AxisPosition;
      c.AxisPosition[k] += step * kStep;
      ClampToLimits(c.AxisPosition);
      Evaluate(motion, c);
      const double plus = c.Criterion;
      c.AxisPosition = motion.AxisPosition;
      c.AxisPosition[k] -= step * kStep;
      ClampToLimits(c.AxisPosition);
      Evaluate(motion, c);
      const double minus = c.Criterion;
      // Both sides being strictly worse leaves the axis at rest. With a best of 0.5, a plus of 0.4
      // and a minus of 0.5 the search goes on and picks the minus side, although it only equals
      // the best.
      if (plus < c.BestCriterion && minus < c.BestCriterion) break;
      if (plus > minus) {
        directions[k] = 1;
        break;
      }
      // A tie says nothing about the way to go, so the next wider step is tried, unless the hole
      // is already fully visible there; then the minus side is taken.
      if (plus == minus && c.Visibility != 1) continue;
      directions[k] = -1;
      break;
    }
  }
}

void TkuMotionPlanningComponentA::Climb(TkuMotion& motion, TkuEvalOcclusion& c,
                                        const std::array<int32_t, 3>& directions, bool byArea) {
  if (directions == std::array<int32_t, 3>{0, 0, 0}) return;
  for (int32_t step = 0; step < kMaxClimbSteps; ++step) {
    // Every step starts from the stored best, which each accepted step moves on, and all chosen
    // axes move together.
    std::array<double, 3> next = c.BestAxisPosition;
    for (size_t k = 0; k < 3; ++k) next[k] += directions[k] * kStep;
    ClampToLimits(next);
    // When the limits hold every moving axis in place, a further step would only evaluate the same
    // position again.
    if (next == c.BestAxisPosition) return;
    c.AxisPosition = next;
    Evaluate(motion, c);
    if (byArea) {
      // By area, a step must keep the hole fully visible and strictly enlarge the camera area, so
      // a climb never trades visibility for size.
      if (!(c.Visibility == 1 && c.CameraArea > c.BestCameraArea)) return;
      c.StoreBest();
    } else {
      // An equal criterion is accepted, so the climb can cross a flat stretch; the first worse
      // step ends it and the stored best stays.
      if (c.Criterion < c.BestCriterion) return;
      c.StoreBest();
      if (c.Visibility >= 1) return;
    }
  }
}

void TkuMotionPlanningComponentA::HillClimb(TkuMotion& motion, TkuEvalOcclusion& c,
                                            const std::array<int32_t, 3>& directions) {
  Climb(motion, c, directions, /*byArea=*/false);
}

void TkuMotionPlanningComponentA::RefineArea(TkuMotion& motion, TkuEvalOcclusion& c) {
  std::array<int32_t, 3> directions{0, 0, 0};
  for (int32_t a = 0; a < std::min(AxisCount, 3); ++a) {
    const size_t k = static_cast<size_t>(a);
    if (!AxisEnabled[k]) continue;
    // The best position does not change while the axes are probed, so each axis is judged on its
    // own from the same point.
    const std::array<double, 3> best = c.BestAxisPosition;
    c.AxisPosition = best;
    c.AxisPosition[k] += kStep;
    ClampToLimits(c.AxisPosition);
    Evaluate(motion, c);
    const double plusArea = c.CameraArea;
    const bool plusSeen = c.Visibility == 1;
    c.AxisPosition = best;
    c.AxisPosition[k] -= kStep;
    ClampToLimits(c.AxisPosition);
    Evaluate(motion, c);
    const double minusArea = c.CameraArea;
    const bool minusSeen = c.Visibility == 1;
    // An axis is passed over when neither neighbour reaches the best area. Otherwise only the
    // larger side can be chosen, and only if fully visible: with a best of 100, an unseen 120 and
    // a seen 110, the axis stays at rest.
    if (std::max(plusArea, minusArea) < c.BestCameraArea) continue;
    if (plusArea > minusArea && plusSeen)
      directions[k] = 1;
    else if (minusArea > plusArea && minusSeen)
      directions[k] = -1;
  }
  Climb(motion, c, directions, /*byArea=*/true);
}

void TkuMotionPlanningComponentA::LocalSearch(TkuMotion& motion) {
  double vmax = 0;
  for (auto& configuration : motion.Configurations) {
    TkuEvalOcclusion& c = *configuration;
    c.StoreBest();
    // Fully visible candidates need no search. One that sees nothing is searched only until some
    // candidate has reached 0.9: after a 0.95, a candidate at 0 is skipped while one at 0.2 is
    // still searched.
    if (c.Visibility < 1 && (c.Visibility > 0 || vmax < 0.9)) {
      std::array<int32_t, 3> directions{};
      SearchDirections(motion, c, directions);
      HillClimb(motion, c, directions);
    }
    vmax = std::max(vmax, c.BestVisibility);
    // Area is refined only under ray casting, since the rendering criterion already contains the
    // visible pixels.
    if (c.BestVisibility == 1 && motion.EvaluationMethod == emRayCasting) RefineArea(motion, c);
  }
  // The search has changed the stored bests, so the ranks from CreateConfigurations no longer
  // hold.
  SortConfigurations(motion);
}

void TkuMotionPlanningComponentA::FinaliseMotion(TkuMotion& motion) {
  if (motion.Configurations.empty()) return;
  // The front entry is the winner only after LocalSearch has sorted the list.
  TkuEvalOcclusion& c = *motion.Configurations.front();
  // The range is that of the position the scan is made from, swing
  // included.
  c.AxisPosition[0] = c.BestAxisPosition[0];
  c.AxisPosition[2] = c.BestAxisPosition[2];
  // The range is computed afresh because the last one may belong to a rejected probe rather than
  // to the best position.
  ComputeLinearRange(motion, c);
  c.BestLinearStart = c.LinearStart;
  c.BestLinearEnd = c.LinearEnd;
}

void TkuMotionPlanningComponentA::PlanConfigurations() {
  // This must run before the loop, because each candidate copies its motion's axis position when
  // it is created.
  InitialAxisPositions();
  for (auto& motion : Motions) {
    CreateConfigurations(*motion);
    LocalSearch(*motion);
    FinaliseMotion(*motion);
  }
}
