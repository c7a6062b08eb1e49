/*
 * Turns a laser scan whose points carry extended scan data into a triangle mesh by zipping
 * neighbouring scan lines together. Execute cuts the point ring into sub-scans and sends each
 * either straight to TriangulateSubscan or first through ProcessCameraPairs, which thins out
 * points measured by both cameras with the help of a trial mesh per camera. TriangulateSubscan
 * estimates its thresholds, lets TNeighbourCounter deliver the lines sorted by laser angle, and
 * calls Zip on successive lines. TRun carries the estimates, the step count and the scratch meshes
 * from one sub-scan to the next. Facet links are built once all sub-scans are meshed, because the
 * later clean-up, border marking and smoothing all walk them.
 */
#include "scanproc/kuTriangulateNeighbourComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ymUtilUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Reflection.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"

// The fourth field comes from AuxByte, which Execute sets to zero on the model's points before any
// of them is mapped to the scanner.
TScanAxisPosition ScanAxisPositionOf(const TExtendedScanData& Data) {
  return {Data.AuxVector.X, Data.AuxVector.Y, Data.AuxVector.Z, Data.AuxByte};
}
// The scan server numbers the views in the step index and the lines in the
// counter, and keeps the laser beside the camera bits of the acquisition byte.
int16_t ScanLineOf(const TExtendedScanData& Data) { return Data.AuxWord2; }
int16_t SubscanOf(const TExtendedScanData& Data) { return Data.AuxWord1; }
// Keeps the two camera bits only: an acquisition byte of 6 gives mask 2, and 3 means both cameras
// saw the point.
uint8_t CameraMaskOf(const TExtendedScanData& Data) { return Data.AuxByte2 & 3; }

namespace {

// ScanQuality is used as a code here (5, 10, 20, 30), so it is compared for equality within this
// tolerance.
constexpr double kQualityTolerance = 1e-8;
// Put on points that lie too near the rotation axis to be sorted into the front or the back half
// of a line.
constexpr uint32_t kGreen = 0x00FF00;

// A point without extended scan data matches no quality, not even 0, whereas the quality getter
// below answers 0 for it.
bool HasQuality(const TSysVertex* V, double Quality) {
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d != nullptr && std::fabs(d->ScanQuality - Quality) <= kQualityTolerance;
}

double TriangulateNeighbourComponentAQualityOf(const TSysVertex* V) {
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d != nullptr ? d->ScanQuality : 0.0;
}

uint8_t MaskOf(const TSysVertex* V) {
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d != nullptr ? CameraMaskOf(*d) : 0;
}

// The sub-scan number used to cut the ring; a point without extended scan
// data is a sub-scan of its own (and fails when it is triangulated).
int32_t SubscanKey(const TSysVertex* V) {
  // The int32 minimum lies outside the range of the 16-bit sub-scan number, so a point without
  // scan data cannot join a numbered sub-scan. Code that has checked the start of a sub-scan may
  // therefore dereference the scan data of its other points.
  const TExtendedScanData* d = ExtendedScanDataOf(V);
  return d != nullptr ? SubscanOf(*d) : std::numeric_limits<int32_t>::min();
}

// The next vertex of the ring; nil at the end of a plain list and when the
// walk would come back to First.
TSysVertex* RingNext(const TSysVertex* V, const TSysVertex* First) { return V->Next == First ? nullptr : V->Next; }

// The points of the sub-scan that starts at Start, in ring order.
std::vector<TSysVertex*> SubscanPoints(TSysVertex* Start, TSysVertex* First) {
  // Collects one unbroken run only. With the keys 4, 4, 5, 4 a walk from the first point yields
  // two points, and the last one belongs to a separate run. The test against Start ends the walk
  // when a ring holds a single sub-scan and Start is not the model's first vertex.
  std::vector<TSysVertex*> points;
  const int32_t key = SubscanKey(Start);
  for (TSysVertex* v = Start; v != nullptr && SubscanKey(v) == key; v = RingNext(v, First)) {
    points.push_back(v);
    if (v->Next == Start) break;
  }
  return points;
}

// Normal must have unit length, or the step towards the plane comes out wrongly scaled. For
// example (1, 2, 5) with origin 0 and normal (0, 0, 1) becomes (1, 2, 0).
TVector3d ProjectOntoPlane(const TVector3d& P, const TVector3d& Origin, const TVector3d& Normal) {
  return VectorSub3d(P, VectorScale3d(Normal, VectorDot3d(VectorSub3d(P, Origin), Normal)));
}

// A zero vector comes back unchanged instead of being divided by zero, so callers cannot count on
// length 1 for such input.
TVector3d Unit(const TVector3d& V) {
  const double len = std::sqrt(VectorDot3d(V, V));
  return len > 0 ? VectorScale3d(V, 1.0 / len) : V;
}

TVector3d SinglesOf(const TVector3d& V) {
  return {static_cast<float>(V.X), static_cast<float>(V.Y), static_cast<float>(V.Z)};
}

bool SamePosition(const TSysVertex* A, const TSysVertex* B) {
  return std::fabs(A->X - B->X) <= 1e-8 && std::fabs(A->Y - B->Y) <= 1e-8 && std::fabs(A->Z - B->Z) <= 1e-8;
}

// Coordinates are widened before the subtraction, so the differences are formed in double
// precision. The result is squared and has to be compared with squared limits.
double Distance2(const TSysVertex* A, const TSysVertex* B) {
  const double dx = double(A->X) - B->X, dy = double(A->Y) - B->Y, dz = double(A->Z) - B->Z;
  return dx * dx + dy * dy + dz * dz;
}

// Zip reads the first element of both lines at once, so neither may be empty. Lines that begin at
// the same position are refused as well.
bool Zippable(const std::vector<TocVertex*>& A, const std::vector<TocVertex*>& B) {
  return !A.empty() && !B.empty() && !SamePosition(A.front()->Vertex, B.front()->Vertex);
}

// The distinct mesh neighbours of a vertex through its facet links.
void MeshNeighbours(const TSysVertex* V, std::vector<TSysVertex*>& Out) {
  Out.clear();
  for (TSysFacet* f : FacetsOf(V))
    for (TSysVertex* c : f->Vertex)
      if (c != V && std::find(Out.begin(), Out.end(), c) == Out.end()) Out.push_back(c);
}

// Whether a side from V of one of its facets has no second facet.
bool TriangulateNeighbourComponentAOnOpenBoundary(const TSysVertex* V) {
  // Counts, for each neighbour, the facets around V that contain it. A vertex with a single facet
  // has two such sides with count 1 and is open; in a closed fan each side counts 2. Without facet
  // links the answer is false, so links must be built before this is asked.
  if (!HasFacetLinks(V)) return false;
  std::vector<TSysVertex*> neighbours;
  MeshNeighbours(V, neighbours);
  for (TSysVertex* n : neighbours) {
    int32_t shared = 0;
    for (TSysFacet* f : FacetsOf(V))
      if (f->HasVertex(n)) ++shared;
    if (shared == 1) return true;
  }
  return false;
}

bool HasFacets(const TSysVertex* V) { return FacetCountOf(V) > 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The scan-line iterator

TNeighbourCounter::TNeighbourCounter(TkuCalibrationComponentA* Calibration, const TymLookupTable& ArcCos,
                                     TSysVertex* Start, TSysVertex* ModelFirst, bool Rotary)
    : calibration_(Calibration),
      arcCos_(ArcCos),
      rotary_(Rotary),
      current_(Start),
      start_(Start),
      modelFirst_(ModelFirst) {
  if (calibration_ == nullptr) throw Exception("No calibration file is assigned.");
  // The line vectors hold raw pointers into this store, so the lines are valid only as long as the
  // counter lives. The store keeps each wrapper in its own allocation, so growing past the reserve
  // moves none of them.
  wrappers_.reserve(5000);
  const TkuLaserCalObjBase& laser = *calibration_->LaserModels[0];
  laserNormal_ = Unit(SinglesOf(laser.GetNormal()));
  laserOrigin_ = SinglesOf(laser.GetPositionWorld());
  reference_ = Unit(ProjectOntoPlane({0, 0, -1}, laserOrigin_, laserNormal_));
  if (rotary_) {
    TScanAxisPosition pos = ScanAxisPositionOf(*ExtendedScanDataOf(Start));
    // The axis is wanted at the zero position of both moving axes. The remaining fields are taken
    // from the start point, which must have extended scan data.
    pos.Rotation = 0;
    pos.Linear = 0;
    TVector3d direction, point, p0, p1;
    calibration_->GetRotationAxis(0, direction, point);
    calibration_->ObjectToScanner(point, pos, p0);
    // Two points of the axis are mapped and subtracted, because mapping the direction by itself
    // would mix in the translation of the scanner transform.
    calibration_->ObjectToScanner(VectorAdd3d(point, direction), pos, p1);
    const TVector3d d = VectorSub3d(p1, p0);
    // Removing the part along the laser normal lays the axis into the laser plane, where NextLine
    // intersects it with the rays.
    axisDirection_ = Unit(VectorSub3d(d, VectorScale3d(laserNormal_, VectorDot3d(d, laserNormal_))));
    axisPoint_ = ProjectOntoPlane(p0, laserOrigin_, laserNormal_);
  }
}

TocVertex* TNeighbourCounter::Wrap(TSysVertex* Vertex) {
  wrappers_.push_back(std::make_unique<TocVertex>());
  TocVertex* w = wrappers_.back().get();
  w->Vertex = Vertex;
  TVector3d s;
  calibration_->ObjectToScanner(Vector3fTo3d(Vertex->Position()), ScanAxisPositionOf(*ExtendedScanDataOf(Vertex)), s);
  const TVector3d u = Unit(VectorSub3d(s, laserOrigin_));
  // Signed by the side of the reference direction: a fan that spans the
  // reference would otherwise fold its two halves onto one another.
  const double angle = TableAngle(arcCos_, VectorDot3d(reference_, u));
  w->Angle = static_cast<float>(VectorDot3d(VectorCross3d(reference_, u), laserNormal_) < 0 ? -angle : angle);
  return w;
}

// Moves the current line to the previous one and loads the next. The first call leaves the
// previous line empty, so a pair to zip exists only after the second call. False means that no
// points are left, and the current lists are then empty.
bool TNeighbourCounter::NextLine() {
  PreviousLine.swap(CurrentLine);
  PreviousFront.swap(CurrentFront);
  PreviousBack.swap(CurrentBack);
  CurrentLine.clear();
  CurrentFront.clear();
  CurrentBack.clear();
  if (current_ == nullptr) return false;
  const int32_t key = SubscanKey(current_);
  const int16_t line = ScanLineOf(*ExtendedScanDataOf(current_));
  while (current_ != nullptr && SubscanKey(current_) == key && ScanLineOf(*ExtendedScanDataOf(current_)) == line) {
    CurrentLine.push_back(Wrap(current_));
    current_ = RingNext(current_, modelFirst_);
    // Coming back to the start ends the walk when the counter was started in the middle of a ring.
    if (current_ == start_) current_ = nullptr;
  }
  // A counter serves a single sub-scan: once the key changes, the next call answers false.
  if (current_ != nullptr && SubscanKey(current_) != key) current_ = nullptr;
  auto byAngle = [](const TocVertex* a, const TocVertex* b) { return a->Angle < b->Angle; };
  // Scanners deliver a stripe in fan order, so the sort rarely has work.
  if (!std::is_sorted(CurrentLine.begin(), CurrentLine.end(), byAngle))
    std::stable_sort(CurrentLine.begin(), CurrentLine.end(), byAngle);
  // Splits the sorted line into points before and behind the rotation axis as seen from the laser,
  // since the two halves lie on different sides of the object. Both halves inherit the angle order
  // that Zip relies on.
  if (rotary_)
    for (TocVertex* w : CurrentLine) {
      TVector3d s;
      calibration_->ObjectToScanner(Vector3fTo3d(w->Vertex->Position()),
                                    ScanAxisPositionOf(*ExtendedScanDataOf(w->Vertex)), s);
      const TVector3d sp = ProjectOntoPlane(s, laserOrigin_, laserNormal_);
      const TVector3d fromOrigin = VectorSub3d(sp, laserOrigin_);
      const double q = VectorDot3d(fromOrigin, fromOrigin);
      // Where the ray from the laser origin through the point passes the
      // axis line (both lie in the laser plane).
      const TVector3d u = Unit(fromOrigin);
      const TVector3d w0 = VectorSub3d(laserOrigin_, axisPoint_);
      const double b = VectorDot3d(u, axisDirection_);
      // This is the squared sine of the angle between ray and axis. Near zero they are parallel
      // and have no crossing, so the distance stays infinite and the point counts as front.
      const double denominator = 1 - b * b;
      double a = std::numeric_limits<double>::infinity();
      if (denominator > 1e-12) {
        const double t = (b * VectorDot3d(axisDirection_, w0) - VectorDot3d(u, w0)) / denominator;
        a = t * t;
      }
      const TVector3d r = VectorSub3d(sp, axisPoint_);
      const TVector3d off = VectorSub3d(r, VectorScale3d(axisDirection_, VectorDot3d(r, axisDirection_)));
      // The squared distance from the axis. Zip multiplies it by the squared rotation step to get
      // the squared arc between two lines at that radius.
      w->AxisDistance2 = static_cast<float>(VectorDot3d(off, off));
      // Both sides are squared distances from the laser origin. With the axis crossing at 10, a is
      // 100: a point at 9 (81) goes to the front and one at 11 (121) to the back. The band of 0.05
      // either way is left out of both lists and thus gets no facets.
      if (q < a - 0.05)
        CurrentFront.push_back(w);
      else if (q > a + 0.05)
        CurrentBack.push_back(w);
      else
        w->Vertex->VertexColor = kGreen;
    }
  return true;
}

// ---------------------------------------------------------------------------
// The component

WB_REGISTER_CLASS(TkuTriangulateNeighbourComponentA);

// State of one Execute call, shared by all its sub-scans.
struct TkuTriangulateNeighbourComponentA::TRun {
  std::unique_ptr<TymLookupTable> ArcCos;
  TkuCalibrationComponentA* Calibration = nullptr;
  // Counts over the whole run, not per line pair, so once MaxZipSteps is reached every later Zip
  // returns at once.
  int64_t ZipSteps = 0;
  bool Rotary = false;
  // Estimates of the current sub-scan; a sub-scan without usable lines keeps
  // those of the one before.
  double Spacing2 = 0;
  // Turns a squared angle difference into the scale of the squared line distance, so that Zip can
  // add the two.
  double AlongWeight = 1;
  double RotationStep = 0;
  double OrientationSum = 0;
  // One trial mesh per camera, cleared before each use and emptied again when the sub-scan is
  // done.
  TSysModel Scratch[2];
};

TkuTriangulateNeighbourComponentA::TkuTriangulateNeighbourComponentA() = default;
TkuTriangulateNeighbourComponentA::~TkuTriangulateNeighbourComponentA() = default;

// Derives the line spacing and the angle weight from two adjacent lines that both have enough
// points. Every point of the sub-scan must have extended scan data, which TriangulateSubscan
// checks on the start before calling.
void TkuTriangulateNeighbourComponentA::EstimateThresholds(TRun& Run, TSysVertex* Start, TSysVertex* ModelFirst) {
  struct TLine {
    TSysVertex* First;
    size_t Begin;
    size_t Count;
  };
  const std::vector<TSysVertex*> points = SubscanPoints(Start, ModelFirst);
  std::vector<TLine> lines;
  for (size_t k = 0; k < points.size(); ++k)
    if (k == 0 || ScanLineOf(*ExtendedScanDataOf(points[k])) != ScanLineOf(*ExtendedScanDataOf(points[k - 1])))
      lines.push_back({points[k], k, 1});
    else
      ++lines.back().Count;
  auto axis = [](const TSysVertex* v) { return ScanAxisPositionOf(*ExtendedScanDataOf(v)); };
  // The first two lines decide the kind of scan: a rotation change above 1e-4 makes it rotary,
  // otherwise the linear axis is taken as the moving one.
  Run.Rotary = lines.size() >= 2 && std::fabs(axis(lines[1].First).Rotation - axis(Start).Rotation) > 1e-4;
  auto moving = [&](const TSysVertex* v) { return Run.Rotary ? axis(v).Rotation : axis(v).Linear; };
  const TLine* second = nullptr;
  // Prefers well-filled lines and lowers the demand step by step. The search begins at the seventh
  // line and wants real axis movement; failing that, the last two lines are tried without the
  // movement test. Three lines of 30 points fail at 50 and give the last pair at 25.
  for (size_t n : {50u, 25u, 12u}) {
    for (size_t k = 6; k < lines.size() && second == nullptr; ++k)
      if (lines[k - 1].Count >= n && lines[k].Count >= n &&
          std::fabs(double(moving(lines[k].First)) - moving(lines[k - 1].First)) >= 0.001)
        second = &lines[k];
    if (second == nullptr && lines.size() >= 2 && lines[lines.size() - 2].Count >= n && lines.back().Count >= n)
      second = &lines.back();
    if (second != nullptr) break;
  }
  // Rotary has already been set for this sub-scan; only the numeric estimates stay as they were.
  if (second == nullptr) return;
  const TSysVertex* firstOfPrevious = (second - 1)->First;
  if (Run.Rotary) {
    Run.RotationStep = std::fabs(double(axis(second->First).Rotation) - axis(firstOfPrevious).Rotation);
    Run.Spacing2 = Run.RotationStep * Run.RotationStep * 9e8;
    Run.AlongWeight = 9e8;
    return;
  }
  const double spacing = double(axis(second->First).Linear) - axis(firstOfPrevious).Linear;
  Run.Spacing2 = spacing * spacing;
  MaxRungLength2 = DistanceFactor * DistanceFactor * Run.Spacing2;
  // A throwaway counter loads just the chosen line to obtain its angles. It runs as non-rotary, so
  // it needs no axis and colours no points.
  TNeighbourCounter counter(Run.Calibration, *Run.ArcCos, second->First, ModelFirst, false);
  counter.NextLine();
  const std::vector<TocVertex*>& line = counter.CurrentLine;
  const double meanStep =
      line.size() > 1 ? (double(line.back()->Angle) - line.front()->Angle) / double(line.size() - 1) : 0.0;
  // Makes one mean angle step weigh as much as one line spacing: with Spacing2 0.25 and a mean
  // step of 0.01 the weight is 2500, and 2500 * 0.0001 is 0.25 again. A line without angular
  // extent gets a huge weight instead of a division by zero.
  Run.AlongWeight = meanStep == 0 ? 1e12 : Run.Spacing2 / (meanStep * meanStep);
}

// Walks along both lines at once with the rung between A[i] and B[j] as the open edge, and
// advances the side whose next rung measures less. A and B must be non-empty and sorted by angle.
// Each pass advances at least one index or returns, so the loop ends after at most the two lengths
// together.
void TkuTriangulateNeighbourComponentA::Zip(TRun& Run, const std::vector<TocVertex*>& A,
                                            const std::vector<TocVertex*>& B, TSysModel& Target,
                                            std::vector<TSysFacet*>& Made) {
  const bool rotary = Run.Rotary;
  // Ranks candidate rungs by angle difference and line distance. It only decides which side moves;
  // whether a side is short enough is judged on real positions by within.
  auto measure = [&](const TocVertex* p, const TocVertex* q) {
    const double d = double(p->Angle) - q->Angle;
    if (!rotary) return d * d * Run.AlongWeight + Run.Spacing2;
    return Run.RotationStep * Run.RotationStep * (double(p->AxisDistance2) + q->AxisDistance2) / 2 +
           Run.AlongWeight * d * d;
  };
  // The squared length allowed for a side. In the adaptive rotary case it grows with the distance
  // from the axis and is capped at 2: 0.5 stays 0.5 and 3 becomes 2, while anything below 0.1 is
  // replaced by 2.
  auto limit = [&](const TocVertex* p, const TocVertex* q) {
    if (!rotary || !AdaptiveThresholds) return MaxRungLength2;
    const double a =
        Run.RotationStep * Run.RotationStep * DistanceFactor * (double(p->AxisDistance2) + q->AxisDistance2) / 2;
    return a < 0.1 ? 2.0 : std::min(a, 2.0);
  };
  // A side to a missing point counts as squared length 200 against limit 2.
  auto within = [&](const TocVertex* p, const TocVertex* q) {
    if (p == nullptr || q == nullptr) return false;
    return Distance2(p->Vertex, q->Vertex) <= limit(p, q);
  };
  auto make = [&](const TocVertex* c0, const TocVertex* c1, const TocVertex* c2) {
    // A facet with two coinciding corners has no area and no usable normal, so it is skipped while
    // the walk goes on.
    if (SamePosition(c0->Vertex, c1->Vertex) || SamePosition(c1->Vertex, c2->Vertex) ||
        SamePosition(c0->Vertex, c2->Vertex))
      return;
    TSysFacet* f = Target.AddFacet(c0->Vertex, c1->Vertex, c2->Vertex);
    FacetNormal3d(f);
    Made.push_back(f);
    // c0 is the current B point.
    Run.OrientationSum +=
        VectorDot3d(Vector3fTo3d(ExtendedScanDataOf(c0->Vertex)->ScanDirection), Vector3fTo3d(f->Normal));
  };
  size_t i = 0, j = 0;
  for (;;) {
    if (MaxZipSteps != -1 && Run.ZipSteps >= MaxZipSteps) return;
    ++Run.ZipSteps;
    const TocVertex* r = A[i];
    const TocVertex* q = B[j];
    const TocVertex* nextA = i + 1 < A.size() ? A[i + 1] : nullptr;
    const TocVertex* nextB = j + 1 < B.size() ? B[j + 1] : nullptr;
    // A missing next point gets a large cost, so the other line is normally preferred. If both are
    // missing, 1e7 against 1e6 selects A, which has no next point, and the zipping ends.
    const double mB = nextB ? measure(nextB, r) : 1e7;
    const double mA = nextA ? measure(nextA, q) : 1e6;
    bool advanceA = false, advanceB = false;
    // The present rung is too long, so no facet can stand on it and the walk only looks for a
    // better one. The cheaper side moves; the other moves too when that single step would leave a
    // worse rung than now. With mR 4, mA 5 and mB 6 both advance.
    if (!within(r, q)) {
      const double mR = measure(r, q);
      if (mB >= mA) {
        if (!nextA) return;
        advanceA = true;
        advanceB = nextB && mA > mR;
      } else {
        if (!nextB) return;
        advanceB = true;
        advanceA = nextA && mB > mR;
      }
    } else {
      const bool preferA = mB > mA;
      const bool leaveB = within(r, nextB), otherB = within(q, nextB);
      const bool leaveA = within(q, nextA), otherA = within(nextA, r);
      // The new rung decides whether a side may advance, the stretch along the line whether a
      // facet is made. A gap within a line is therefore stepped over without a facet. Both lambdas
      // list q, r and then the new point, so all facets of a strip wind the same way.
      auto makeA = [&] {
        if (leaveA && otherA) make(q, r, nextA);
      };
      auto makeB = [&] {
        if (leaveB && otherB) make(q, r, nextB);
      };
      if (leaveA && leaveB) {
        if (preferA) {
          makeA();
          advanceA = true;
        } else {
          makeB();
          advanceB = true;
        }
      } else if (preferA && leaveA) {
        makeA();
        advanceA = true;
      } else if (preferA) {
        // The preferred rung is too long. The other side is used instead only if the preferred
        // line's two points were seen by the same cameras; otherwise both lines step on and leave
        // a hole.
        if (leaveB && nextB && nextA && MaskOf(r->Vertex) == MaskOf(nextA->Vertex)) {
          makeB();
          advanceB = true;
        } else {
          advanceA = advanceB = true;
        }
      } else if (leaveB) {
        makeB();
        advanceB = true;
      } else {
        advanceA = true;
        if (leaveA && nextB && MaskOf(q->Vertex) == MaskOf(nextB->Vertex))
          makeA();
        else
          advanceB = true;
      }
    }
    // Advancing a side that has no next point ends the zipping.
    if ((advanceA && !nextA) || (advanceB && !nextB)) return;
    if (advanceA) ++i;
    if (advanceB) ++j;
  }
}

// Meshes the sub-scan that begins at Start and adds the facets to Target, which must own the
// points. Used for the model itself and for the camera meshes.
void TkuTriangulateNeighbourComponentA::TriangulateSubscan(TRun& Run, TSysVertex* Start, TSysModel& Target) {
  if (ExtendedScanDataOf(Start) == nullptr)
    throw Exception("Failed to triangulate points. No extended scan data assigned to points.");
  TSysVertex* first = Target.Vertices.First;
  if (AdaptiveThresholds)
    EstimateThresholds(Run, Start, first);
  else
    Run.Rotary = false;
  Run.OrientationSum = 0;
  std::vector<TSysFacet*> made;
  TNeighbourCounter counter(Run.Calibration, *Run.ArcCos, Start, first, Run.Rotary);
  // Loads the first line only; the loop then has a previous and a current line from its first pass
  // on.
  counter.NextLine();
  while (counter.NextLine()) {
    if (Run.Rotary) {
      const bool front = Zippable(counter.PreviousFront, counter.CurrentFront);
      const bool back = Zippable(counter.PreviousBack, counter.CurrentBack);
      if (!front && !back) break;
      if (front) Zip(Run, counter.PreviousFront, counter.CurrentFront, Target, made);
      if (back) Zip(Run, counter.PreviousBack, counter.CurrentBack, Target, made);
    } else {
      if (!Zippable(counter.PreviousLine, counter.CurrentLine)) break;
      Zip(Run, counter.PreviousLine, counter.CurrentLine, Target, made);
    }
  }
  // The facets of a sub-scan are turned together or not at all, by the sum of their agreement with
  // the scan direction. Values of 0.9, 0.8 and -0.1 sum to 1.6 and leave them as they are.
  if (Run.OrientationSum < 0)
    for (TSysFacet* f : made) f->Flip();
}

namespace {

// How firmly a pair member sits in its own camera's mesh; this decides which member of the pair
// survives.
enum TCopyState : uint8_t { csNoFacets, csBoundary, csInside };

TCopyState StateOf(const TSysVertex* Copy) {
  if (Copy == nullptr || !HasFacets(Copy)) return csNoFacets;
  return TriangulateNeighbourComponentAOnOpenBoundary(Copy) ? csBoundary : csInside;
}

// Whether spreading goes on from a copy: not when more of its neighbours
// have quality 20 or more than below 20.
bool SpreadsFrom(const TSysVertex* Copy) {
  std::vector<TSysVertex*> neighbours;
  MeshNeighbours(Copy, neighbours);
  int32_t high = 0;
  for (TSysVertex* n : neighbours)
    if (TriangulateNeighbourComponentAQualityOf(n) >= 20) ++high;
  // A tie lets the spreading go on: 3 high neighbours of 6 pass, 4 of 6 stop it.
  return high <= static_cast<int32_t>(neighbours.size()) - high;
}

// What becomes of one camera pair.
struct TPairChoice {
  // Set once for each pair, so that neither the main loop nor the spreading handles a pair twice.
  bool Decided = false;
  bool Drop[2] = {false, false};
  // The point of camera 0 moves to the middle of the pair and stands for both, which is why the
  // point of camera 1 is dropped with it.
  bool Merge = false;
};

}  // namespace

// Reduces double measurements before the sub-scan is meshed. Start is passed by reference because
// its vertex may be deleted here: it then moves to the next surviving point, or becomes null when
// none is left or when the camera meshes have replaced the sub-scan.
void TkuTriangulateNeighbourComponentA::ProcessCameraPairs(TRun& Run, TSysVertex*& Start, TSysModel& Model) {
  if (ExtendedScanDataOf(Start) == nullptr)
    throw Exception("Failed to triangulate points. No extended scan data assigned to points.");
  const std::vector<TSysVertex*> points = SubscanPoints(Start, Model.Vertices.First);
  const bool stereo = std::any_of(points.begin(), points.end(), [](TSysVertex* v) { return HasQuality(v, 30); });
  // Pairs of one measurement by each camera: Pairs[0] the member of camera 0.
  std::vector<TSysVertex*> pairs[2];
  for (TSysVertex* v : points) v->Tag = -1;
  if (stereo)
    for (size_t k = 0; k + 1 < points.size(); ++k) {
      TSysVertex* a = points[k];
      TSysVertex* b = points[k + 1];
      // A pair is two successive points of quality 10 of which exactly one has the bit of camera
      // 0.
      if (!HasQuality(a, 10) || !HasQuality(b, 10) || (MaskOf(a) & 1) == (MaskOf(b) & 1)) continue;
      a->Tag = b->Tag = static_cast<int32_t>(pairs[0].size());
      pairs[0].push_back((MaskOf(a) & 1) ? a : b);
      pairs[1].push_back((MaskOf(a) & 1) ? b : a);
      // Skips the partner, so that no point belongs to two pairs.
      ++k;
    }
  // The camera meshes, and each pair member's copy in its camera's mesh.
  std::vector<TSysVertex*> copies[2];
  bool single[2] = {false, false};
  for (int32_t c = 0; c < 2; ++c) {
    TSysModel& scratch = Run.Scratch[c];
    scratch.Clear();
    copies[c].assign(pairs[0].size(), nullptr);
    for (TSysVertex* v : points) {
      // A point seen by both cameras enters both meshes, and one with an empty mask enters
      // neither.
      if ((MaskOf(v) & (1u << c)) == 0) continue;
      if (!HasQuality(v, 30)) single[c] = true;
      TSysVertex* copy = scratch.AddVertexCopy(*v);
      if (v->Tag >= 0 && pairs[c][static_cast<size_t>(v->Tag)] == v) copies[c][static_cast<size_t>(v->Tag)] = copy;
    }
    if (scratch.Vertices.First != nullptr) TriangulateSubscan(Run, scratch.Vertices.First, scratch);
    // StateOf and the spreading read facet links, so both meshes need theirs before a pair is
    // judged.
    scratch.BuildVertexFacetLinks(true);
  }
  if (!stereo) {
    // Without stereo points the camera meshes replace the sub-scan.
    for (TSysVertex* v : points) {
      if (v == Start) Start = nullptr;
      Model.DeleteVertex(v, false);
    }
    for (TSysModel& scratch : Run.Scratch) {
      // LinkTarget maps each scratch vertex to its copy in the model, which lets the facets be
      // rebuilt on the new vertices. The scratch mesh must stay until they are.
      for (TSysVertex* v = scratch.Vertices.First; v != nullptr; v = RingNext(v, scratch.Vertices.First))
        v->LinkTarget = Model.AddVertexCopy(*v);
      for (TSysFacet* f = scratch.Facets.First; f != nullptr; f = f->Next) {
        TSysFacet* g = Model.AddFacet(static_cast<TSysVertex*>(f->Vertex[0]->LinkTarget),
                                      static_cast<TSysVertex*>(f->Vertex[1]->LinkTarget),
                                      static_cast<TSysVertex*>(f->Vertex[2]->LinkTarget));
        g->Normal = f->Normal;
      }
      scratch.Clear();
    }
    return;
  }
  std::vector<TPairChoice> choice(pairs[0].size());
  // Pairs are thinned only if each camera has points of other than stereo quality; otherwise every
  // choice stays empty and no point is dropped.
  if (single[0] && single[1]) {
    // Spreading marks the undecided pairs around a copy to drop that
    // camera's point, as far as the copies around keep the condition.
    auto spread = [&](int32_t c, TSysVertex* from) {
      // An explicit stack replaces recursion, whose depth would grow with the mesh. Marking a pair
      // as decided before pushing its copy keeps the loop finite.
      std::vector<TSysVertex*> stack{from}, neighbours;
      while (!stack.empty()) {
        TSysVertex* v = stack.back();
        stack.pop_back();
        if (!SpreadsFrom(v)) continue;
        MeshNeighbours(v, neighbours);
        for (TSysVertex* n : neighbours) {
          if (!HasQuality(n, 10) || MaskOf(n) != MaskOf(v) || n->Tag < 0) continue;
          TPairChoice& p = choice[static_cast<size_t>(n->Tag)];
          if (p.Decided) continue;
          p.Decided = true;
          p.Drop[c] = true;
          stack.push_back(n);
        }
      }
    };
    for (size_t k = 0; k < choice.size(); ++k) {
      TPairChoice& p = choice[k];
      if (p.Decided) continue;
      p.Decided = true;
      // Inside in both meshes merges the pair; inside in one keeps that camera's point; inside in
      // neither drops both. Spreading starts from dropped points that lie on their mesh's
      // boundary: with camera 0 at the boundary and camera 1 inside, point 0 goes and the
      // spreading runs through mesh 0.
      const TCopyState s0 = StateOf(copies[0][k]), s1 = StateOf(copies[1][k]);
      bool from0 = false, from1 = false;
      if (s0 == csInside && s1 == csInside) {
        p.Merge = true;
        p.Drop[1] = true;
      } else if (s0 == csInside) {
        p.Drop[1] = true;
        from1 = s1 == csBoundary;
      } else if (s1 == csInside) {
        p.Drop[0] = true;
        from0 = s0 == csBoundary;
      } else {
        p.Drop[0] = p.Drop[1] = true;
        from0 = s0 == csBoundary;
        from1 = s1 == csBoundary;
      }
      if (from0) spread(0, copies[0][k]);
      if (from1) spread(1, copies[1][k]);
    }
  }
  for (size_t k = 0; k < choice.size(); ++k) {
    const TPairChoice& p = choice[k];
    if (p.Merge) {
      TSysVertex* a = pairs[0][k];
      const TSysVertex* b = pairs[1][k];
      a->SetPosition({(a->X + b->X) / 2, (a->Y + b->Y) / 2, (a->Z + b->Z) / 2});
    }
    for (int32_t c = 0; c < 2; ++c) {
      if (!p.Drop[c]) continue;
      TSysVertex* v = pairs[c][k];
      // A deleted start gives its place to its successor in the sub-scan.
      if (v == Start) {
        // The successor must be read before the vertex is deleted. If it is dropped later in this
        // loop, the same test moves Start on again.
        Start = RingNext(v, Model.Vertices.First);
        if (Start != nullptr && SubscanKey(Start) != SubscanKey(v)) Start = nullptr;
      }
      Model.DeleteVertex(v, false);
    }
  }
  for (TSysModel& scratch : Run.Scratch) scratch.Clear();
  if (Start != nullptr) TriangulateSubscan(Run, Start, Model);
}

int32_t TkuTriangulateNeighbourComponentA::Execute() {
  if (OModel == nullptr) {
    MessageText = "output model is nil";
    return 1;
  }
  SetProgressPercent(0);
  TSysModel& model = *OModel;
  // With an input model the output is overwritten by its copy; without one the output model is
  // processed in place.
  if (IModel != nullptr) model.Assign(*IModel);
  // End points seen by one camera only are not trusted.
  for (TSysVertex* v = model.Vertices.First; v != nullptr;) {
    // Taken before the possible delete, since the links of a deleted vertex can no longer be
    // followed.
    TSysVertex* next = RingNext(v, model.Vertices.First);
    if (HasQuality(v, 5) && (MaskOf(v) & 3) != 3) model.DeleteVertex(v, false);
    v = next;
  }
  // An empty scan maps nothing through the scanner, so it needs no
  // calibration: a skin that rebuilds the steps below a scan that never
  // ran (a loaded two-sided model) has assigned none.
  if (model.Vertices.Count == 0) {
    MessageText.clear();
    SetProgressPercent(100);
    return 0;
  }
  TRun run;
  run.ArcCos = std::make_unique<TymLookupTable>(
      1000, [](double x) { return std::acos(x); }, 1.0, 0.0);
  // Must come before the first mapping, because ScanAxisPositionOf passes this byte on. The
  // cleared value stays in the output model.
  for (TSysVertex* v = model.Vertices.First; v != nullptr; v = RingNext(v, model.Vertices.First))
    if (TExtendedScanData* d = ExtendedScanDataOf(v)) d->AuxByte = 0;
  run.Calibration = Calibration;
  // An assigned calibration has priority over the file. The loaded one is owned by the component,
  // so the plain pointer in the run stays valid.
  if (run.Calibration == nullptr) {
    ownedCalibration_ = std::make_unique<TkuCalibrationComponentA>();
    ownedCalibration_->LoadFromFile(CalibrationFile);
    run.Calibration = ownedCalibration_.get();
  }
  // Collected before any meshing. Handling a sub-scan deletes only its own points, so the later
  // starts remain valid, and copies added to the model on the way are not taken for new sub-scans.
  std::vector<TSysVertex*> starts;
  for (TSysVertex* v = model.Vertices.First; v != nullptr; v = RingNext(v, model.Vertices.First))
    if (v == model.Vertices.First || SubscanKey(v) != SubscanKey(v->Prev)) starts.push_back(v);
  for (size_t k = 0; k < starts.size(); ++k) {
    TSysVertex* start = starts[k];
    const std::vector<TSysVertex*> points = SubscanPoints(start, model.Vertices.First);
    if (UseStereoPairs && std::any_of(points.begin(), points.end(), [](TSysVertex* v) { return HasQuality(v, 10); }))
      ProcessCameraPairs(run, start, model);
    else
      TriangulateSubscan(run, start, model);
    // Meshing takes the range up to 90 percent: with four sub-scans the first one ends at 22.5.
    SetProgressPercent(static_cast<float>(k + 1) / static_cast<float>(starts.size()) * 90);
  }
  model.BuildVertexFacetLinks(true);
  if (DeleteIsolatedPoints)
    for (TSysVertex* v = model.Vertices.First; v != nullptr;) {
      TSysVertex* next = RingNext(v, model.Vertices.First);
      if (!HasFacets(v)) model.DeleteVertex(v, false);
      v = next;
    }
  // Marking has to precede smoothing: a marked point falls from quality 30 to 20 and is then
  // smoothed with SmoothWeight and no longer as a stereo point.
  if (MarkStereoBorder) MarkStereoBorderPoints(model);
  if (Smooth) SmoothScanPoints(model, SmoothWeight, StereoSmoothWeight);
  model.RecalcNormals(nullptr, true, true);
  MessageText.clear();
  SetProgressPercent(100);
  return 0;
}

// Lowers stereo points at the rim of the stereo area to quality 20. Facet links must be up to
// date. A mark takes effect at once, so points later in the walk already see the lowered quality
// of their neighbours.
void MarkStereoBorderPoints(TSysModel& Model) {
  std::vector<TSysVertex*> neighbours;
  for (TSysVertex* v = Model.Vertices.First; v != nullptr; v = RingNext(v, Model.Vertices.First)) {
    TExtendedScanData* d = ExtendedScanDataOf(v);
    if (d == nullptr || !HasQuality(v, 30)) continue;
    bool mark = TriangulateNeighbourComponentAOnOpenBoundary(v);
    if (mark) {
      v->VertexColor = 0x000080;
    } else {
      MeshNeighbours(v, neighbours);
      int32_t disagree = 0;
      bool lowWith0 = false, lowWithout0 = false;
      for (TSysVertex* n : neighbours) {
        const double q = TriangulateNeighbourComponentAQualityOf(n);
        if (HasQuality(n, 10))
          ++disagree;
        else if (q < 30)
          ((MaskOf(n) & 1) ? lowWith0 : lowWithout0) = true;
      }
      // Four neighbours of quality 10 are enough, three are not. The second condition catches
      // points where low-quality neighbours with and without camera 0 meet.
      mark = disagree > 3 || (lowWith0 && lowWithout0);
      if (mark) v->VertexColor = 0xFFFF00;
    }
    if (mark) d->ScanQuality = 20;
  }
}

// Moves each point towards the mean of its mesh neighbours; weight 0 leaves it in place and weight
// 1 puts it on the mean. Facet links must exist, and points without neighbours stay where they
// are.
void SmoothScanPoints(TSysModel& Model, float SmoothWeight, float StereoSmoothWeight) {
  std::vector<TSysVertex*> vertices, neighbours;
  for (TSysVertex* v = Model.Vertices.First; v != nullptr; v = RingNext(v, Model.Vertices.First)) vertices.push_back(v);
  // Every new position is computed from the old ones before any is written.
  std::vector<TVector3f> moved(vertices.size());
  for (size_t k = 0; k < vertices.size(); ++k) {
    TSysVertex* v = vertices[k];
    MeshNeighbours(v, neighbours);
    moved[k] = v->Position();
    if (neighbours.empty()) continue;
    const bool stereo = HasQuality(v, 30);
    TVector3d sum{0, 0, 0};
    // For a stereo point each non-stereo neighbour counts as the point itself, so weaker data
    // cannot pull it. With the point at 0, one stereo neighbour at 4 and three others at 10, the
    // mean is 4 / 4 = 1.
    for (TSysVertex* n : neighbours)
      sum = VectorAdd3d(sum, Vector3fTo3d(stereo && !HasQuality(n, 30) ? v->Position() : n->Position()));
    const TVector3d mean = VectorScale3d(sum, 1.0 / static_cast<double>(neighbours.size()));
    const double w = stereo ? StereoSmoothWeight : SmoothWeight;
    const TVector3d p = VectorAdd3d(VectorScale3d(mean, w), VectorScale3d(Vector3fTo3d(v->Position()), 1 - w));
    moved[k] = {static_cast<float>(p.X), static_cast<float>(p.Y), static_cast<float>(p.Z)};
  }
  for (size_t k = 0; k < vertices.size(); ++k) vertices[k]->SetPosition(moved[k]);
  // The stored facet normals belong to the old positions and are computed again once all points
  // have moved.
  for (TSysFacet* f = Model.Facets.First; f != nullptr; f = f->Next) FacetNormal3d(f);
}
