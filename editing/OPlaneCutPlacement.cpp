// The plane-cut form's searches that move the dummy or the balls clear of
// the cut shell and the ear: pan by collision, pan by distance, moving the
// balls down, and Auto Place, a coordinate search over seven placement
// values.

#include <algorithm>
#include <cmath>
#include <memory>

#include "editing/OPlaneCutOperationUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

// Merge distance for the cuts that split the dummy into parts.
constexpr float kPartMerge = 0.01f;
// The pan searches and the ball mover go on only while their step is above this. Pan by collision
// starts at 0.1 and halves, so four rounds without a gain (0.05, 0.025, 0.0125, 0.00625) end it.
constexpr float kSmallestStep = 0.01f;
constexpr float kPi = 3.14159265f;

// The part of the dummy (in its own frame) that a cut keeps: above y =
// Level when Above, else below it; with a twin copy to be moved about.
struct TDummyPart {
  std::unique_ptr<TSysModel> Part;
  std::unique_ptr<TSysModel> Twin;
};

// The cut removes the side its normal points to, so keeping what is above needs a normal of -y.
// Part stays in the dummy's own frame and the twin is rewritten from it for each trial pose, so
// moves do not add up.
TDummyPart MakeDummyPart(TSysModel& dummy, bool above, float level) {
  TDummyPart part;
  part.Part = std::make_unique<TSysModel>();
  part.Part->Assign(dummy);
  CutModelByPlane(*part.Part, {0, above ? -1.0f : 1.0f, 0}, {0, level, 0}, kPartMerge);
  part.Twin = std::make_unique<TSysModel>();
  part.Twin->Assign(*part.Part);
  return part;
}

void Report(const TPlaneCutSearchHost& host, int32_t count, int32_t iterations, float step) {
  // The share of rounds done in percent, 1 of 4 giving 25; the max keeps a zero iteration limit
  // from dividing by zero.
  if (host.Gauge)
    host.Gauge(static_cast<int32_t>(std::nearbyint(static_cast<double>(count) / std::max(iterations, 1) * 100)), true);
  if (host.Progress) host.Progress(count, step);
  if (host.Redraw) host.Redraw();
}

void SetGauge(const TPlaneCutSearchHost& host, int32_t percent, bool white) {
  if (host.Gauge) host.Gauge(percent, white);
}

// Holds a drag mark up while a search runs.
class TMarkGuard {
 public:
  // The destructor clears the mark on every way out, also when an exception passes. It sets false
  // rather than the earlier value, so guards on the same mark must not be nested.
  explicit TMarkGuard(bool& mark) : FMark(mark) { FMark = true; }
  ~TMarkGuard() { FMark = false; }
  TMarkGuard(const TMarkGuard&) = delete;
  TMarkGuard& operator=(const TMarkGuard&) = delete;

 private:
  bool& FMark;
};

}  // namespace

// ---- Pan by collision

void TOPlaneCutOperation::AutoPanByCollision(TSysModel& input, TSysModel& output, const TPlaneCutDummy& dummy,
                                             const TPlaneCutSearchHost& host) {
  // EarCopy is required even when only the shell counts; it comes from an earlier rebuild that
  // showed the ear.
  if (!dummy.Linked() || !EarCopy || BallCount() != 3) {
    SetGauge(host, 0, false);
    return;
  }
  SetGauge(host, 0, false);
  // The balls' hit facets may point into the output, whose contents the next lines replace, so
  // they are forgotten first.
  ForgetHitFacets();
  if (&input != &output) output.Assign(input);
  CutModelByPlane(output, PlaneNormal, PlanePoint, Settings.ContractEdgeDist);
  const bool shell = Settings.AutoPanShellCollision, ear = Settings.AutoPanEarCollision;
  TDummyPart lower, top;
  if (shell) lower = MakeDummyPart(*dummy.Model, /*above=*/false, 0.1f);
  if (ear) top = MakeDummyPart(*dummy.Model, /*above=*/true, 0.2f);
  TpuCollisionDetectionComponentA &a1 = Collision(0), &a2 = Collision(1);
  a1.IModel = &output;
  a1.TestModel = lower.Twin.get();
  a2.IModel = EarCopy.get();
  a2.TestModel = top.Twin.get();
  // Twice the shell's collision length plus the ear's: 1 on the shell and 3 on the ear cost 5. The
  // shift comes on top of DummyShift inside the transform, so a trial changes no placement field.
  const auto cost = [&](const TVector3f& shift) {
    const TMatrix4x4f t = ComputeDummyTransform(DummyAngle, shift);
    float v = 0;
    if (shell) {
      RewriteTwin(*lower.Part, *lower.Twin, t);
      a1.Execute();
      v += 2 * CollisionLength(a1);
    }
    if (ear) {
      RewriteTwin(*top.Part, *top.Twin, t);
      a2.Execute();
      v += CollisionLength(a2);
    }
    return v;
  };
  float v = cost({0, 0, 0});
  if (v > 0) {
    // Two directions at right angles within the cutting plane; shifts along them keep the dummy's
    // base on the plane.
    const TVector3f u0 = VectorNormalize3f(VectorPerpendicular3f(PlaneNormal));
    const TVector3f u1 = VectorNormalize3f(VectorCross3f(u0, PlaneNormal));
    float step = 0.1f;
    int32_t count = 0;
    while (v > 0 && count < Settings.MaxIterations && step > kSmallestStep) {
      TVector3f kept{0, 0, 0};
      bool better = false;
      // All four directions are tried from the same position. Since v drops with every gain, kept
      // ends as the best of them, not their sum.
      for (const TVector3f& along : {u0, VectorScale3f(u0, -1), u1, VectorScale3f(u1, -1)}) {
        const TVector3f shift = VectorScale3f(along, step);
        const float c = cost(shift);
        if (c < v) {
          v = c;
          kept = shift;
          better = true;
        }
      }
      if (!better) step *= 0.5f;
      // Shift, anchor and handle move by the same amount so that the handles stay with the dummy.
      // After a round without a gain kept is zero and nothing moves.
      DummyShift = VectorAdd3f(DummyShift, kept);
      DummyAnchor = VectorAdd3f(DummyAnchor, kept);
      DummyHandle = VectorAdd3f(DummyHandle, kept);
      ++count;
      Report(host, count, Settings.MaxIterations, step);
    }
  }
  // The twins belong to the local parts and die on return, so the components must let go of them
  // here.
  a1.TestModel = nullptr;
  a2.TestModel = nullptr;
  SetGauge(host, 0, false);
}

// ---- Pan by distance

void TOPlaneCutOperation::AutoPanByDistance(TSysModel& input, TSysModel& output, const TPlaneCutDummy& dummy,
                                            TSysModel* ear, const TPlaneCutSearchHost& host) {
  if (!dummy.Linked() || !EarCopy || !ear || BallCount() != 3) return;
  {
    TMarkGuard mark(DraggingDummy);
    SetGauge(host, 0, true);
    ForgetHitFacets();
    if (&input != &output) output.Assign(input);
    CutModelByPlane(output, PlaneNormal, PlanePoint, Settings.ContractEdgeDist);
    const bool earTerm = Settings.AutoPanEarCollision, shellTerm = Settings.AutoPanShellCollision;
    TDummyPart top, bottom;
    if (earTerm) top = MakeDummyPart(*dummy.Model, /*above=*/true, 0.2f);
    if (shellTerm) bottom = MakeDummyPart(*dummy.Model, /*above=*/false, -0.06f);
    TwyDifferenceMapComponentA& map = *DifferenceMap;
    // The ear is the reference for both terms and is set once; each measurement only exchanges the
    // model being measured.
    map.SetReferenceModel(ear, nullptr, 100, 0);
    map.ColorVertices = false;
    const auto penalty = [&](float angle, const TVector3f& shift) {
      const TMatrix4x4f t = ComputeDummyTransform(angle, shift);
      float p = 0;
      const auto measure = [&](TDummyPart& part, float factor, float offset) {
        RewriteTwin(*part.Part, *part.Twin, t);
        map.IModel = nullptr;
        map.OModel = part.Twin.get();
        map.Execute();
        // The worst vertex decides, and p starts at 0, so negative results cost nothing. With
        // factor 2 and offset 0.6 a value of -0.3 costs 0.6, while -0.7 costs 0.
        for (TSysVertex* v : part.Twin->Vertices) p = std::max(p, factor * (v->Value + offset));
      };
      if (earTerm) measure(top, Settings.EarPenaltyFactor, 0);
      if (shellTerm) measure(bottom, Settings.ShellPenaltyFactor, Settings.ShellOffset);
      return p;
    };
    float best = penalty(DummyAngle, {0, 0, 0});
    if (host.Penalty) host.Penalty(best);
    if (best > 0) {
      const TVector3f u0 = VectorNormalize3f(VectorPerpendicular3f(PlaneNormal));
      const TVector3f u1 = VectorNormalize3f(VectorCross3f(u0, PlaneNormal));
      float step = Settings.InitialStepSize;
      int32_t count = 0;
      // Reaching a penalty of 0 does not end the loop by itself: no trial can then be lower, so
      // the step halves each round until it or the iteration limit stops the search.
      while (count < Settings.MaxIterations && step > kSmallestStep) {
        TVector3f kept{0, 0, 0};
        float turn = 0;
        bool better = false;
        const TVector3f shifts[4] = {VectorScale3f(u0, step), VectorScale3f(u0, -step), VectorScale3f(u1, step),
                                     VectorScale3f(u1, -step)};
        for (const TVector3f& shift : shifts) {
          const float c = penalty(DummyAngle, shift);
          if (c < best) {
            best = c;
            kept = shift;
            turn = 0;
            better = true;
          }
        }
        // The turn is in radians, a quarter of the step: 0.3 tries 0.075 either way. A round keeps
        // one shift or one turn, never both, so a winning turn clears the shift found before it.
        for (const float t : {step / 4, -step / 4}) {
          const float c = penalty(DummyAngle + t, {0, 0, 0});
          if (c < best) {
            best = c;
            kept = {0, 0, 0};
            turn = t;
            better = true;
          }
        }
        if (host.Penalty) host.Penalty(best);
        if (!better) step *= 0.5f;
        DummyAngle += turn;
        DummyShift = VectorAdd3f(DummyShift, kept);
        DummyAnchor = VectorAdd3f(DummyAnchor, kept);
        DummyHandle = VectorAdd3f(DummyHandle, kept);
        // The balls have not moved, so the plane stays; the call brings the dummy's handles in
        // line with the new angle and shift. Without a lines model no section is traced.
        ComputeFormPlane(/*visible=*/true, nullptr);
        ++count;
        Report(host, count, Settings.MaxIterations, step);
      }
    }
    map.OModel = nullptr;
    SetGauge(host, 0, false);
    // The output holds only the bare cut made for the search, so a full rebuild is requested. It
    // runs inside the block, with DraggingDummy still set.
    if (host.Rebuild) host.Rebuild(/*full=*/true);
    if (host.Redraw) host.Redraw();
  }
}

// ---- Move balls down

void TOPlaneCutOperation::AutoMoveBallsDown(TSysModel& input, const TPlaneCutSearchHost& host) {
  if (BallCount() != 3) return;
  TMarkGuard mark(DraggingBall);
  SetGauge(host, 0, true);
  float step = Settings.InitialStepSize;
  int32_t count = 0;
  const auto redraw = [&] {
    if (host.Redraw) host.Redraw();
  };
  // The host's rebuild has to come before the collision check below, because this search reads
  // Collision(0) without ever executing it.
  const auto rebuild = [&] {
    redraw();
    if (host.Rebuild) host.Rebuild(/*full=*/false);
    redraw();
  };
  while (step > kSmallestStep && count < Settings.MaxIterations) {
    bool blocked[3] = {false, false, false};
    for (int32_t i = 0; i < 3; ++i) {
      TssaClosestSelection* ball = Ball(i);
      const TVector3f origin = ball->Point, hit = ball->HitPoint;
      // An earlier ball of this round may have moved and tilted the plane, so the normal is
      // computed again before this ball steps against it.
      ComputeFormPlane(true, nullptr);
      ball->Point = VectorSub3f(ball->Point, VectorScale3f(PlaneNormal, step));
      ApplyBalls(input);
      ComputeFormPlane(true, nullptr);
      // Restores the ball's origin and hit by hand, without a new shot, then the plane that
      // belongs to them. Found is set again because the failed shot may have cleared it.
      const auto putBack = [&] {
        ball->Point = origin;
        ball->HitPoint = hit;
        ball->Found = true;
        ComputeFormPlane(true, nullptr);
      };
      if (ball->Found) {
        rebuild();
        // A collision undoes the move and needs a second rebuild, since the first was made with
        // the moved ball. A missed shot was never rebuilt, so putting the ball back and redrawing
        // is enough there.
        if (Collision(0).GetCollisionFound()) {
          putBack();
          rebuild();
          blocked[i] = true;
        }
      } else {
        putBack();
        redraw();
        blocked[i] = true;
      }
    }
    // The step shrinks only when no ball could move in the whole round; one free ball keeps it.
    // From 0.3 it goes to 0.09, 0.027 and 0.0081, which ends the loop.
    if (blocked[0] && blocked[1] && blocked[2]) step *= 0.3f;
    ++count;
    Report(host, count, Settings.MaxIterations, step);
  }
  SetGauge(host, 0, false);
  // All balls are shot once more, so that the plane and the final full rebuild rest on fresh hits
  // rather than on values put back by hand.
  ApplyBalls(input);
  ComputeFormPlane(true, nullptr);
  if (host.Rebuild) host.Rebuild(/*full=*/true);
  redraw();
}

// ---- Auto Place

bool TOPlaneCutOperation::BeginPlacement(TSysModel& input, const TPlaneCutDummy& dummy, TSysModel& simplified,
                                         TSysModel* ear) {
  if (!dummy.Linked() || BallCount() != 3 || (Settings.AutoPlaceEarCollision && !ear)) return false;
  // Every placement is an offset from this saved start, so it must be taken before the first trial
  // moves anything.
  for (int32_t i = 0; i < 3; ++i) SavedPlacement.Origins[static_cast<size_t>(i)] = Ball(i)->Point;
  SavedPlacement.Normal = PlaneNormal;
  SavedPlacement.Angle = DummyAngle;
  SavedPlacement.Shift = DummyShift;
  auto cut = std::make_unique<TSysModel>();
  cut->Assign(simplified);
  // What lies below the dummy's base stays.
  if (CutModelByPlane(*cut, {0, 1, 0}, {0, 0, 0}, Settings.ContractEdgeDist) != 0)
    throw Exception("cannot rebuild wyPlaneCutComponentA3");
  // The members are filled only once the cut has succeeded, so a raised exception leaves no
  // half-built models behind. Input, dummy, simplified model and ear are kept as plain pointers
  // and must outlive EndPlacement.
  CutSimplified = std::move(cut);
  CutTwin = std::make_unique<TSysModel>();
  CutTwin->Assign(*CutSimplified);
  // The uncut twin is tested against the ear, the cut one against the input.
  WholeTwin = std::make_unique<TSysModel>();
  WholeTwin->Assign(simplified);
  PlacementInput = &input;
  PlacementSimplified = &simplified;
  PlacementEar = Settings.AutoPlaceEarCollision ? ear : nullptr;
  PlacementDummy = &dummy;
  Collision(2).IModel = &input;
  Collision(3).IModel = PlacementEar;
  return true;
}

// The collision components hold plain pointers to the twins, so they are cleared before the twins
// are freed. The balls and dummy fields keep the last applied placement.
void TOPlaneCutOperation::EndPlacement() {
  Collision(2).TestModel = nullptr;
  Collision(3).TestModel = nullptr;
  CutSimplified.reset();
  CutTwin.reset();
  WholeTwin.reset();
  PlacementInput = nullptr;
  PlacementSimplified = nullptr;
  PlacementEar = nullptr;
  PlacementDummy = nullptr;
  PlacementHost = nullptr;
}

// Gives the dummy its current pose, rewrites both twins from their unmoved sources and runs the
// collisions. False when there is no placement running or a component reports a nonzero result.
bool TOPlaneCutOperation::UpdateDummyCollisions() {
  if (!CutTwin || !WholeTwin || !PlacementDummy) return false;
  const TMatrix4x4f t = ComputeDummyTransform();
  if (PlacementDummy->SetMatrix) PlacementDummy->SetMatrix(t);
  RewriteTwin(*CutSimplified, *CutTwin, t);
  RewriteTwin(*PlacementSimplified, *WholeTwin, t);
  TpuCollisionDetectionComponentA& a3 = Collision(2);
  a3.TestModel = CutTwin.get();
  if (a3.Execute() != 0) return false;
  if (PlacementEar) {
    TpuCollisionDetectionComponentA& a4 = Collision(3);
    a4.TestModel = WholeTwin.get();
    if (a4.Execute() != 0) return false;
  }
  return true;
}

// p[0] and p[1] shift the dummy in the plane, p[2] turns it in radians, p[3] moves all balls along
// the saved normal and p[4] to p[6] one ball each. With p[3] = 0.1 and p[4] = 0.2 the first ball
// moves 0.3, the others 0.1. False when a ball misses or the collisions keep failing.
bool TOPlaneCutOperation::ApplyPlacement(const TPlacement& p) {
  // A collision update that keeps failing is not waited for without end:
  // after this many nudges of p0 the placement counts as failed.
  for (int32_t nudge = 0; nudge <= kMaxNudges; ++nudge) {
    const float h = 0.001f * static_cast<float>(nudge);
    if (BallCount() != 3 || !PlacementInput) return false;
    ComputeFormPlane(true, nullptr);
    std::array<TVector3f, 3> before{}, wanted{};
    bool differs = false;
    for (int32_t i = 0; i < 3; ++i) {
      const auto k = static_cast<size_t>(i);
      before[k] = Ball(i)->Point;
      wanted[k] = VectorAdd3f(SavedPlacement.Origins[k], VectorScale3f(SavedPlacement.Normal, p[3] + p[4 + k]));
      // Balls already in place are not shot again. This also holds on a retry, where only the
      // nudge of the shift changes.
      differs |= wanted[k].X != before[k].X || wanted[k].Y != before[k].Y || wanted[k].Z != before[k].Z;
    }
    if (differs) {
      for (int32_t i = 0; i < 3; ++i) Ball(i)->Point = wanted[static_cast<size_t>(i)];
      ApplyBalls(*PlacementInput);
      bool hit = true;
      for (int32_t i = 0; i < 3; ++i) hit &= Ball(i)->Found;
      // One miss rejects the placement: the balls go back to where they stood and are shot again,
      // before any dummy field has been touched.
      if (!hit) {
        for (int32_t i = 0; i < 3; ++i) Ball(i)->Point = before[static_cast<size_t>(i)];
        ApplyBalls(*PlacementInput);
        return false;
      }
    }
    ComputeFormPlane(true, nullptr);
    DummyAngle = SavedPlacement.Angle + p[2];
    const TVector3f v = VectorPerpendicular3f(PlaneNormal);
    // The moved balls may have tilted the plane, so the saved shift is first projected onto the
    // new one; otherwise the dummy could leave it. The nudge h grows by 0.001 per retry, up to 1.
    DummyShift =
        VectorAdd3f(VectorAdd3f(VectorProjectOnPlane3f(SavedPlacement.Shift, PlaneNormal), VectorScale3f(v, p[0] + h)),
                    VectorScale3f(VectorCross3f(PlaneNormal, v), p[1]));
    if (UpdateDummyCollisions()) {
      if (PlacementHost && PlacementHost->Redraw) PlacementHost->Redraw();
      return true;
    }
  }
  return false;
}

float TOPlaneCutOperation::PlacementCost(const TPlacement& p) {
  if (!ApplyPlacement(p)) return kMissCost;
  const float m = std::fabs(Settings.MaxRotate) * kPi / 180.0f;
  // Turns beyond the limit cost more than a miss, and more the further they go. A MaxRotate of 90
  // allows about 1.571 radians either way.
  if (p[2] < -m || p[2] > m) return std::fabs(p[2]) + kMissCost;
  float cost = Settings.AutoPlaceShellCost * CollisionLength(Collision(2));
  if (PlacementEar) cost += Settings.AutoPlaceEarCost * CollisionLength(Collision(3));
  // Moving balls against the normal lowers the cost, and p[3] counts three times because it moves
  // all three. Without collisions, p[3] = -1 and p[4] = -0.5 cost 96.5.
  return cost + 100 + p[4] + p[5] + p[6] + 3 * p[3];
}

// Searches one coordinate in whole steps. Forward and Backward are the ends of the best stretch
// found; if the start itself is a miss, both equal p[index] and the caller makes no move.
TOPlaneCutOperation::TLineResult TOPlaneCutOperation::LineSearch(const TPlacement& p, int32_t index, float step) {
  const auto i = static_cast<size_t>(index);
  float best = PlacementCost(p);
  int32_t r = 0, q = 0;
  const auto at = [&](int32_t k) {
    TPlacement moved = p;
    moved[i] = p[i] + static_cast<float>(k) * step;
    return PlacementCost(moved);
  };
  if (best < kMissCost) {
    // Walks one way while the cost falls; a run of equal costs moves only the
    // plateau's far end (q going up, r going down), and a plateau (a dummy
    // clear of every model) ends after a bounded walk instead of running on.
    auto walk = [&](int32_t direction, int32_t& plateauEnd) {
      int32_t flat = 0;
      // Costs of 100, 99, 98, 98, 99 for k = 0 to 4 leave r = 2 and q = 3, so the result spans two
      // to three steps ahead.
      for (int32_t k = direction;; k += direction) {
        const float c = at(k);
        if (c < best) {
          best = c;
          r = k;
          q = k;
          flat = 0;
        } else if (c == best) {
          plateauEnd = k;
          if (++flat >= kMaxPlateauSteps) break;
        } else {
          break;
        }
      }
    };
    walk(1, q);
    // The other way is walked only when going up found nothing cheaper. Equal costs at +1, +2 and
    // down to -6 then give q = 2 and r = -6, a plateau centred at -2.
    if (r == 0) walk(-1, r);
  }
  return {best, p[i] + static_cast<float>(q) * step, p[i] + static_cast<float>(r) * step};
}

float TOPlaneCutOperation::CoordinateSearch(TPlacement& p, const TPlacement& steps, float target) {
  float cost = PlacementCost(p);
  bool moved = true;
  while (cost > target && moved) {
    moved = false;
    for (size_t i = 0; i < p.size() && cost > target; ++i) {
      // A step of 0 freezes that coordinate.
      if (steps[i] == 0) continue;
      const TLineResult line = LineSearch(p, static_cast<int32_t>(i), steps[i]);
      cost = line.Cost;
      const float mid = (line.Forward + line.Backward) / 2;
      // A move of one step or less is not taken.
      if (mid - steps[i] > p[i] || p[i] > mid + steps[i]) {
        p[i] = mid;
        moved = true;
        // After a move the search starts again at the first coordinate, because the best values of
        // the others may have changed with it.
        break;
      }
    }
  }
  return cost;
}

void TOPlaneCutOperation::AutoPlace(TSysModel& input, const TPlaneCutDummy& dummy, TSysModel& simplified,
                                    TSysModel* ear, const TPlaneCutSearchHost& host) {
  if (!BeginPlacement(input, dummy, simplified, ear)) return;
  PlacementHost = &host;
  TPlacement p{};
  const TPlacement steps = {0.2f, 0.2f, 0.05f, 0.1f, 0.1f, 0.1f, 0.1f};
  // A target of -1 lies far below the collision-free starting cost of 100, so the search normally
  // ends when no coordinate moves any more.
  CoordinateSearch(p, steps, -1);
  // The last trial of a line search is usually a rejected one, so the chosen placement has to be
  // applied again before the models are released.
  ApplyPlacement(p);
  EndPlacement();
  if (host.Redraw) host.Redraw();
  // The dummy is rebuilt first, in the pose last handed to SetMatrix, and the form after it.
  if (dummy.Rebuild) dummy.Rebuild();
  if (host.Rebuild) host.Rebuild(/*full=*/true);
  if (host.Redraw) host.Redraw();
}
