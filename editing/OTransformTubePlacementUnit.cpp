/*
 * Computes where a transducer sits relative to the exit of a tip fitting. PrepareTransducerExit
 * turns the fitting's data into an exit point, a normal and a tube end, and
 * AutoPlaceTransducerMatrix builds a pose straight from these. CenterLineMatrix and BentTubeMatrix
 * build poses from a point on a line and from tube parameters. TBentTubeSearch feeds
 * BentTubeMatrix to the ApplyAndCollide callback, prices the result and lowers that price one
 * parameter at a time: descent calls the line search, which calls the cost, which places the part.
 * ExitPoint and ExitNormal have to be set, followed by SetExitFrame, before a search starts.
 */
#include "editing/OTransformTubePlacementUnit.h"

#include <cmath>
#include <filesystem>
#include <numbers>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// Compared with a squared length, so a direction up to 0.01 long counts as missing.
constexpr float kLeastExitDirection = 1e-4f;
constexpr float kTransducerOffset = 4.6f;
constexpr float kExitSliceInset = 0.01f;

// Overwrites max instead of widening it, so after a second call the first model's values are gone.
void TakeMax(const TSysModel& model, TVector3f& max) {
  float minX = 0, minY = 0, minZ = 0;
  model.GetBounds(minX, max.X, minY, max.Y, minZ, max.Z);
}

// Perimeter of a loop: the closing side counts.
float LoopLength(const TvoSlice& slice) {
  float length = slice.Length();
  if (slice.Closed && slice.First && slice.Last)
    length += VectorDistance3f(slice.First->Position, slice.Last->Position);
  return length;
}

}  // namespace

void PrepareTransducerExit(const TTipFittingExitInput& fitting, TSysModel* transducer, TTransducerExit& exit) {
  exit.ExitAvailable = VectorSqrLength3f(fitting.ExitDirection) > kLeastExitDirection;
  if (!exit.ExitAvailable || !fitting.Model) return;
  TVector3f hit;
  if (!IntersectRayWithModel(*fitting.Model, fitting.ExitPoint, fitting.ExitDirection, hit)) return;
  exit.ExitNormal = VectorNegate3f(fitting.FittingDirection);
  exit.ExitPoint = VectorSub3f(hit, VectorScale3f(exit.ExitNormal, fitting.OffsetHeight));
  if (transducer) TakeMax(*transducer, exit.Max);
  // Taken before an outer model can overwrite Max, because TopY has to stay the transducer's own
  // height.
  exit.TopY = exit.Max.Y;
  float length = fitting.Depth;
  std::error_code error;
  if (!fitting.OuterTransducerExit.empty() && std::filesystem::is_regular_file(fitting.OuterTransducerExit, error)) {
    TSysModel outer;
    try {
      outer.LoadFromFile(fitting.OuterTransducerExit, nullptr, 0, 100, false);
      TakeMax(outer, exit.Max);
      length = exit.Max.Y;
      // With FillTip the tube is at least Depth long: for Depth 3 and an outer model reaching y =
      // 2 the length is 3, without FillTip it is 2.
      if (fitting.FillTip && length < fitting.Depth) length = fitting.Depth;
    } catch (const Exception&) {
      // An unreadable outer exit model counts as none.
      length = fitting.Depth;
    }
  }
  exit.TubeEnd = VectorAdd3f(exit.ExitPoint, VectorScale3f(exit.ExitNormal, length));
}

TMatrix4x4f AutoPlaceTransducerMatrix(const TTransducerExit& exit, float optimalTubeLength) {
  // The model's y axis points back at the exit, so its top lies TopY nearer to the exit than its
  // origin. With TopY 3 and a tube length of 2 the origin is 5 beyond the tube end and the top 2
  // beyond it.
  const TVector3f origin = VectorAdd3f(exit.TubeEnd, VectorScale3f(exit.ExitNormal, optimalTubeLength + exit.TopY));
  TMatrix4x4f m;
  FrameMatrixFromDirection(VectorNegate3f(exit.ExitNormal), origin, m);
  return m;
}

TMatrix4x4f CenterLineMatrix(const TVector3f& q, const TVector3f& d, float smallestY) {
  // The helper axis must not be near parallel to d, or the cross product would shrink towards zero
  // and normalizing it would be unstable. With the limit at 0.85 the product of a unit d stays
  // longer than 0.5.
  const TVector3f r = std::fabs(d.Z) < 0.85f ? TVector3f{0, 0, 1} : TVector3f{1, 0, 0};
  const TVector3f x = VectorNormalize3f(VectorCross3f(d, r));
  const TVector3f z = VectorNormalize3f(VectorCross3f(x, d));
  const TVector3f origin = VectorAdd3f(q, VectorScale3f(d, std::min(smallestY, 0.0f)));
  TMatrix4x4f m, inverse;
  MatrixFromAxes(x, d, z, m, inverse, origin);
  return m;
}

TMatrix4x4f BentTubeMatrix(const TVector3f& exitPoint, const TVector3f& exitNormal, double bend, double turn,
                           double half) {
  const float h = static_cast<float>(half);
  const float b = static_cast<float>(bend);
  const float t = static_cast<float>(turn);
  // Later factors are multiplied from the left, so the steps act on a vertex in the order written.
  // The rotation helpers take sine and cosine; (0, -1) is the half turn. For half = 1 and no bend
  // the origin goes to y = -5.6, then to -6.6, and ends 6.6 from the exit along its normal.
  TMatrix4x4f m = RotationMatrixY4x4f(0, -1);
  m = MatrixMultiply4x4f(TranslationMatrixY4x4f(-kTransducerOffset - h), m);
  m = MatrixMultiply4x4f(RotationMatrixX4x4f(std::sin(b), std::cos(b)), m);
  m = MatrixMultiply4x4f(TranslationMatrixY4x4f(-h), m);
  m = MatrixMultiply4x4f(RotationMatrixY4x4f(std::sin(t), std::cos(t)), m);
  m = MatrixMultiply4x4f(RotationBetweenVectors4x4f(exitNormal, {0, -1, 0}), m);
  return MatrixMultiply4x4f(MakeTranslationMatrixV(exitPoint), m);
}

std::unique_ptr<TvoSlice> FindPhoneExitSlice(TSysModel* fittingModel, const TVector3f& exitPoint,
                                             const TVector3f& exitNormal) {
  const TVector3f n = VectorNormalize3f(exitNormal);
  std::unique_ptr<TvoSliceLayer> layer;
  if (fittingModel)
    layer.reset(SliceModelByPlaneCut(fittingModel, VectorAdd3f(exitPoint, VectorScale3f(n, kExitSliceInset)), n));
  TvoSlice* longest = nullptr;
  float longestLength = -1;
  if (layer)
    for (TvoSlice* slice : *layer) {
      const float length = LoopLength(*slice);
      // The strict comparison keeps the first of equal loops, and the start value of -1 lets even
      // a loop of zero length be chosen.
      if (length > longestLength) {
        longest = slice;
        longestLength = length;
      }
    }
  if (!longest) throw ETubePlacementError("cannot find phone exit slice");
  // The layer dies with this function, so the loop has to leave it before the caller becomes its
  // owner.
  layer->Remove(longest);
  return std::unique_ptr<TvoSlice>(longest);
}

std::array<double, 2> InitialTubeAngles(const TTransducerExit&) { return {0.0, 0.0}; }

// Needed again after a change of ExitPoint or ExitNormal: placements compare FrameOrigin plus
// shifts with ExitPoint, so with an old origin even zero shifts count as an invalid position.
void TBentTubeSearch::SetExitFrame() {
  FrameOrigin = ExitPoint;
  TMatrix4x4f m;
  FrameMatrixFromDirection(ExitNormal, ExitPoint, m);
  U = {m[0][0], m[1][0], m[2][0]};
  V = {m[0][2], m[1][2], m[2][2]};
  PositionValid = true;
}

void TBentTubeSearch::PlaceOnBentTube(const TTubeParameters& q) {
  const TVector3f p = VectorAdd3f(VectorAdd3f(FrameOrigin, VectorScale3f(U, static_cast<float>(q[tpShiftU]))),
                                  VectorScale3f(V, static_cast<float>(q[tpShiftV])));
  // No check of an offset exit exists yet: only the exit point itself is a
  // valid position. Judged anew at every placement, so that a search that
  // tried an offset can come back to the exit.
  PositionValid = p.X == ExitPoint.X && p.Y == ExitPoint.Y && p.Z == ExitPoint.Z;
  double k = 0;
  for (int32_t attempt = 0; attempt < kPlaceTries; ++attempt, k += kRetryTurn) {
    // The first try uses the exact turn and the last adds 0.0099 radians. The nudge is not written
    // back to q.
    Placed = BentTubeMatrix(ExitPoint, ExitNormal, q[tpBend], q[tpTurn] + k, q[tpHalf]);
    if (ApplyAndCollide(Placed)) return;
  }
  throw ETubePlacementError("The transducer could not be placed on the sound tube.");
}

double TBentTubeSearch::TubePlacementCost(const TTubeParameters& q) {
  // Has to come first: both the collision length and PositionValid describe the latest placement.
  PlaceOnBentTube(q);
  const double s = CollisionLength ? CollisionLength() : 0.0;
  // With Half at its ideal, a bend of 0.3 and 0.05 of collision, the cost is 0.02 + 0.3 + 5 =
  // 5.32.
  double cost = 0.02 * std::exp(2 * std::fabs(q[tpHalf] - SplineLength / 2)) + std::fabs(q[tpBend]) + 100 * s;
  if (!PositionValid) cost = kInvalidPositionCost;
  ++EvaluationCount;
  // Past the limit the cost grows with each evaluation, so a running walk sees a rise and stops.
  if (EvaluationCount > MaxIterations) cost = EvaluationCount + 1000000.0;
  return cost;
}

// Counts in whole steps from q: b and l are the lower and upper ends of the best plateau. The
// transducer is left at the last probe, so PlaceOnBentTube has to be called to show a chosen q.
double TBentTubeSearch::TubeLineSearch(const TTubeParameters& q, int32_t i, double s, double& lower, double& upper) {
  double best = TubePlacementCost(q);
  int64_t b = 0, l = 0;
  if (best < kHopeless) {
    const auto probe = [&](int64_t j) {
      TTubeParameters r = q;
      r[i] = q[i] + static_cast<double>(j) * s;
      double e = TubePlacementCost(r);
      if (i == tpTurn && static_cast<double>(l - b) * s > 2 * std::numbers::pi) e = kHopeless;
      return e;
    };
    // Walks one way while the cost does not rise; a tie widens the plateau
    // at the walking end.
    const auto walk = [&](int64_t way) {
      for (int64_t j = way;; j += way) {
        const double e = probe(j);
        if (e < best) {
          best = e;
          b = j;
          l = j;
        } else if (e == best) {
          (way > 0 ? l : b) = j;
        }
        if (e > best) return;
      }
    };
    walk(1);
    // b is still 0 when the forward walk found nothing better, though l may have grown through
    // ties, so the plateau can extend to both sides of q.
    if (b == 0) walk(-1);
  }
  lower = q[i] + static_cast<double>(b) * s;
  upper = q[i] + static_cast<double>(l) * s;
  return best;
}

double TBentTubeSearch::TubeCoordinateDescent(TTubeParameters& q, const TTubeParameters& steps, double threshold) {
  double cost = TubePlacementCost(q);
  bool changed = true;
  while (changed && cost > threshold) {
    changed = false;
    // A move ends the pass, and the next one starts again at the bend, since the best value of one
    // parameter depends on the others.
    for (int32_t i = 0; i < 5 && cost > threshold && !changed; ++i) {
      if (steps[i] == 0) continue;
      double lower = 0, upper = 0;
      cost = TubeLineSearch(q, i, steps[i], lower, upper);
      const double middle = (lower + upper) / 2;
      if (std::fabs(middle - q[i]) > steps[i]) {
        q[i] = middle;
        changed = true;
      }
    }
  }
  return cost;
}
