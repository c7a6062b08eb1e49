/*
 * Turns picked points and named curves into alignment matrices, and answers the ray tests for
 * picking points and turning the heel. For a shoe last, RefreshAlignmentPicks yields the toe and
 * heel points, and LastAlignmentMatrix sends them with the form's state to the registered
 * services. It writes the answer back into that state, so one call influences the next.
 * ComputeHeelFrame lays out the handle that HitsHeelHandle and HeelTurnAngle then test rays
 * against. The landmark and curve variants work out their frames here, without the services and
 * without kept state.
 */
#include "editing/OTransformLastAlignmentUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"

namespace {

ILastSystemServices* gLastSystemServices = nullptr;

constexpr TVector3f kLastAlignmentUp{0, 0, 1};

// Normalised unless (nearly) zero: then kept as it is, so that degenerate
// landmarks give a degenerate frame rather than an invented axis.
TVector3f LastAlignmentNormalisedUnlessTiny(const TVector3f& v) {
  // The limit applies to the squared length, so vectors of 0.001 units or shorter stay unscaled.
  return VectorSqrLength3f(v) > 1e-6f ? VectorNormalize3f(v) : v;
}

// The ray's parameter where it meets the plane (Point, Normal); false when
// it runs in the plane.
bool LastAlignmentRayMeetsPlane(const TVector3f& origin, const TVector3f& direction, const TVector3f& point,
                                const TVector3f& normal, TVector3f& hit) {
  const double d = VectorDot3f(direction, normal);
  if (std::fabs(d) < 1e-12) return false;
  // t may be negative, so a plane behind the ray's origin counts as met too.
  const double t = VectorDot3f(VectorSub3f(point, origin), normal) / d;
  hit = VectorAdd3f(origin, VectorScale3f(direction, static_cast<float>(t)));
  return true;
}

// Both helpers dereference an end node of the curve, so callers check PointCount first.
TVector3f LastAlignmentFirstPoint(const TSysSpline& s) { return s.FirstPoint->Position(); }
TVector3f LastAlignmentLastPoint(const TSysSpline& s) { return s.LastPoint->Position(); }

}  // namespace

void RegisterLastSystemServices(ILastSystemServices* services) { gLastSystemServices = services; }
ILastSystemServices* LastSystemServices() { return gLastSystemServices; }

THeelFrame ComputeHeelFrame(const TVector3f& toe, const TVector3f& heel, float shoeSize, float heelAngle) {
  THeelFrame f;
  f.A = VectorNormalize3f(VectorSub3f(heel, toe));
  const TVector3f n = VectorNormalize3f(VectorCross3f(f.A, kLastAlignmentUp));
  // A runs from toe to heel, so K lies behind the heel: size 38 puts it 38 / 5 + 2 = 9.6 units
  // beyond the heel point.
  f.K = VectorAdd3f(heel, VectorScale3f(f.A, shoeSize / 5 + 2));
  const TVector3f side = VectorCross3f(n, f.A);
  const float c = std::cos(heelAngle), s = std::sin(heelAngle);
  // G circles K at radius 10 in the plane square to A. With A along +X, angle 0 puts it on the -Y
  // side of K and a quarter turn puts it straight above, on +Z.
  f.G = VectorAdd3f(f.K, VectorScale3f(VectorAdd3f(VectorScale3f(n, c), VectorScale3f(side, s)), 10));
  f.B = VectorNormalize3f(VectorCross3f(kLastAlignmentUp, f.A));
  return f;
}

bool HitsHeelHandle(const THeelFrame& frame, const TVector3f& rayOrigin, const TVector3f& rayDirection,
                    TVector3f& spot) {
  // spot is written as soon as the plane is met, even if the answer is then false because the hit
  // lies too far from G.
  if (!LastAlignmentRayMeetsPlane(rayOrigin, rayDirection, frame.K, frame.A, spot)) return false;
  return VectorDistance3f(spot, frame.G) <= 0.5f;
}

bool HeelTurnAngle(const THeelFrame& frame, const TVector3f& rayOrigin, const TVector3f& rayDirection, float startAngle,
                   float& heelAngle) {
  TVector3f hit{};
  if (!LastAlignmentRayMeetsPlane(rayOrigin, rayDirection, frame.K, frame.A, hit)) return false;
  // The same zero direction that ComputeHeelFrame uses for G, so the measured angle and the
  // handle's position agree.
  const TVector3f e = VectorNormalize3f(VectorCross3f(frame.A, kLastAlignmentUp));
  const TVector3f f = VectorNormalize3f(VectorSub3f(hit, frame.K));
  // Rounding can carry the dot product just past 1, where acos would give NaN; hence the clamp.
  float angle = std::acos(std::clamp(VectorDot3f(f, e), -1.0f, 1.0f));
  // acos gives only 0 to pi. The side of e on which the hit lies supplies the sign, positive
  // towards the direction in which G moves as the heel angle grows.
  if (VectorDot3f(VectorCross3f(e, frame.A), f) < 0) angle = -angle;
  // Half the mouse's turn: the heel follows the hand more calmly.
  heelAngle = startAngle + (angle - startAngle) / 2;
  return true;
}

int NearestPointToRay(const std::vector<TVector3f>& points, const TVector3f& rayOrigin, const TVector3f& rayDirection) {
  const TVector3f d = VectorNormalize3f(rayDirection);
  int best = -1;
  // A squared distance, so half a unit. The comparison below is strict: a point at exactly 0.25 is
  // not taken, and of equal distances the lower index stays.
  float bestDistance = 0.25f;
  for (size_t i = 0; i < points.size(); ++i) {
    const float dist = PointLineSqrDistance3f(points[i], rayOrigin, d);
    if (dist < bestDistance) {
      best = static_cast<int>(i);
      bestDistance = dist;
    }
  }
  return best;
}

void DefaultAlignmentProbes(const TLastDefaultPoints& p, float shoeSize, bool heelBack, TLastProbe& toe,
                            TLastProbe& heel) {
  const auto probe = [](const TVector3f& at, const TVector3f& d) {
    return TLastProbe{VectorSub3f(at, VectorScale3f(d, 1000)), d};
  };
  toe = probe(p.F1, VectorNormalize3f(VectorSub3f(p.T2, p.F1)));
  if (heelBack) {
    heel = probe(p.F2, VectorNormalize3f(VectorSub3f(p.T1, p.F2)));
    return;
  }
  const TVector3f e = VectorNormalize3f(VectorSub3f(p.F1, p.F2));
  const TVector3f side = VectorCross3f(VectorSub3f(p.F1, p.F2), VectorSub3f(p.T1, p.F2));
  // The double cross product leaves the part of T1 - F2 that is square to the line F2-F1, so the
  // heel probe runs at right angles to that line, towards T1's side. For size 38 it aims (38 - 2)
  // / 5 = 7.2 units from F2.
  const TVector3f d = VectorNormalize3f(VectorCross3f(side, e));
  heel = probe(VectorAdd3f(p.F2, VectorScale3f(e, (shoeSize - 2) / 5)), d);
}

std::vector<TVector3f> RefreshAlignmentPicks(TvoSelectionComponentA& selection, TSysModel& model) {
  selection.IModel = nullptr;
  selection.OModel = &model;
  selection.Execute();
  std::vector<TVector3f> picks;
  // Walks backwards so that deleting an entry does not shift the indices still to be visited.
  for (int32_t i = selection.Count - 1; i >= 0; --i) {
    const TssaSelectionPtr* op = selection.GetSelection(i);
    const auto* closest = op ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (closest && !closest->Found) selection.Delete(i);
  }
  for (int32_t i = 0; i < selection.Count; ++i)
    if (const auto* closest = selection.GetSelection(i)->DataAs<TssaClosestSelection>())
      picks.push_back(closest->HitPoint);
  return picks;
}

TMatrix4x4f LastAlignmentMatrix(TSysModel& input, const std::vector<TVector3f>& picks, TLastAlignmentState& state) {
  ILastSystemServices* services = LastSystemServices();
  if (picks.size() != 2 || !services) return IdentityMatrix4x4f;
  TLastAlignmentRequest r;
  r.Model = &input;
  r.Toe = picks[0];
  r.Heel = picks[1];
  r.MachineToe = picks[0];
  r.MachineHeel = picks[1];
  if (const TSysSpline* line = input.Splines->FindByName("machineCentreCrv"); line && line->PointCount > 0) {
    const TVector3f a = LastAlignmentFirstPoint(*line), b = LastAlignmentLastPoint(*line);
    // The curve may be drawn in either direction, so the end nearer to the picked toe becomes the
    // machine toe; on a tie the first point does.
    const bool firstIsToe = VectorDistance3f(a, picks[0]) <= VectorDistance3f(b, picks[0]);
    r.MachineToe = firstIsToe ? a : b;
    r.MachineHeel = firstIsToe ? b : a;
  }
  r.ShoeSize = state.ShoeSize;
  r.HeelAngle = state.HeelAngle;
  r.Angle = state.LastAngle > 1000 ? kLastAngleUnset : state.LastAngle;
  // The search is requested only while both flags are set. RecomputeToe is cleared after the first
  // answer, so later calls send the stored value: an answer of 3 is kept as 15 mm and goes out
  // again as 3.
  r.ToeSpring = state.ToeSpringUnknown && state.RecomputeToe ? -1 : state.ToeSpringMM / 5;
  r.HeelSpring = state.HeelSpringMM / 5;
  // The state changes only after this returns, so an exception leaves it as it was.
  const TLastAlignmentAnswer answer = services->AlignLast(r);
  state.ToeSpringMM = answer.ToeSpring * 5;
  state.RecomputeToe = false;
  state.LastAngle = answer.Angle;
  return answer.Matrix;
}

TMatrix4x4f LandmarkFrameMatrix(const std::array<TVector3f, 6>& landmarks) {
  const TVector3f& bubble = landmarks[0];
  const TVector3f& opposite = landmarks[1];
  const TVector3f& tragus = landmarks[2];
  const TVector3f& antitragus = landmarks[5];
  const TVector3f middle = VectorScale3f(VectorAdd3f(bubble, opposite), 0.5f);
  const TVector3f y = LastAlignmentNormalisedUnlessTiny(VectorSub3f(middle, tragus));
  // y and z are square to each other, which makes x unit length without normalising. With the
  // tragus at the origin, the bubble's middle on +Y and the antitragus on +X, z becomes +Z and x
  // becomes +X. Landmarks 3 and 4 do not enter the frame.
  const TVector3f z = LastAlignmentNormalisedUnlessTiny(VectorCross3f(VectorSub3f(antitragus, tragus), y));
  const TVector3f x = VectorCross3f(y, z);
  TMatrix4x4f m = IdentityMatrix4x4f;
  InverseMatrixFromAxes(x, y, z, m, tragus);
  return m;
}

TMatrix4x4f DimensionsLastAlignmentMatrix(const TSysModel& input) {
  const TSysSpline* centre = input.Splines->FindByName("centreCrv");
  if (!centre || centre->PointCount <= 1) throw Exception("Front spline not found");
  TVector3f p = LastAlignmentFirstPoint(*centre), l = LastAlignmentLastPoint(*centre);
  // From here on p is the end with the greater Y and l the one with the smaller.
  if (l.Y > p.Y) std::swap(p, l);
  const TSysSpline* heelCurve = input.Splines->FindByName("heelCrv");
  if (!heelCurve || heelCurve->PointCount <= 1) throw Exception("Back spline not found");
  // Works on a copy because Reverse below would otherwise turn round the model's own curve.
  std::unique_ptr<TSysSpline> heel(TSysSpline::CreateCopy(*heelCurve, false));
  if (LastAlignmentFirstPoint(*heel).Y > LastAlignmentLastPoint(*heel).Y) heel->Reverse();
  TVector3f h{};
  SplinePointAtLength(*heel, h, SplineLengthToVertex(*heel, nullptr) / 3);
  const TVector3f dir = VectorSub3f(h, l);
  const double dd = VectorDot3f(dir, dir);
  // o is the foot of the perpendicular from p to the line through l and h. With l = (0,0,0), h =
  // (10,0,0) and p = (4,6,0), t = 40 / 100 = 0.4 and o = (4,0,0). t is not clamped, so o may lie
  // outside the stretch l-h; if h equals l, o is l.
  const double t = dd > 0 ? VectorDot3f(VectorSub3f(p, l), dir) / dd : 0;
  const TVector3f o = VectorAdd3f(l, VectorScale3f(dir, static_cast<float>(t)));
  const TVector3f y = VectorNormalize3f(dir);
  const TVector3f z = VectorNormalize3f(VectorSub3f(p, o));
  const TVector3f x = VectorNormalize3f(VectorCross3f(y, z));
  TMatrix4x4f m = IdentityMatrix4x4f;
  InverseMatrixFromAxes(x, y, z, m, o);
  return m;
}
