/*
 * Registers one mesh onto another by trying a ring of starting rotations and then refining the
 * best one with repeated point-to-plane passes. Execute keeps an unmoved source in Input_, while
 * the rough stage works on WorkModel, which may be a copy cut to a region. The stages share
 * Matrix: the rough stage, or the identity, sets its start and the fine stage improves it in
 * place. The output is moved only for drawn steps and at the end, each time from unmoved geometry.
 */
#include "scanproc/registration/puRegisterComponentA.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/LocalFrameAtPointUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TpuRegisterComponentA);

namespace {
constexpr double kRegisterComponentAPi = 3.14159265358979323846;
// Equals the error ICPPass answers for too few matches, and clamped solutions score at least this
// much. Neither kind can therefore displace the identity as best trial.
constexpr double kNoTrial = 1000000.0;
constexpr uint32_t kRegisterComponentAClearMarks = 0xFC;
}  // namespace

TpuRegisterComponentA::TpuRegisterComponentA() = default;
TpuRegisterComponentA::~TpuRegisterComponentA() = default;

int32_t TpuRegisterComponentA::Execute() {
  if (OModel == nullptr || DestinationModel == nullptr) {
    MessageText = "OModel = nil, OR DModel=nil";
    return -1;
  }
  TempInput_.reset();
  WorkCopy_.reset();
  OutputDrawn_ = false;
  if (IModel == nullptr) {
    // The output gets rewritten by drawn steps and by the final move, so the passes need a source
    // that stays put.
    TempInput_ = std::make_unique<TSysModel>();
    TempInput_->Assign(*OModel);
    Input_ = TempInput_.get();
  } else {
    OModel->Assign(*IModel);
    Input_ = IModel;
  }
  int32_t result = CheckModels(OModel);
  if (result == 0) {
    try {
      SetProgressPercent(0);
      // Drawing steps rewrites the output model, so the rough stage then
      // matches a copy of it even without a region cut.
      if (Radius > 0 || (DrawSteps && OnStep)) {
        WorkCopy_ = std::make_unique<TSysModel>();
        WorkCopy_->Assign(*OModel);
        if (Radius > 0) CutToRegion(*WorkCopy_);
        WorkModel = WorkCopy_.get();
      } else {
        WorkModel = OModel;
      }
      // A zero vector stands for a point that was not picked, so a point exactly at the origin
      // also skips the rough stage. The fine passes then start from where the models already
      // stand.
      if (VectorLength3f(SourcePoint) > 0 && VectorLength3f(DestinationPoint) > 0)
        RoughRegistration();
      else
        Matrix = IdentityMatrix4x4f;
      FineRegistration();
      // A caller's input was marked by PrepareModels and must get its boundary bits cleared; the
      // temporary copy is about to be freed anyway.
      if (Input_ != TempInput_.get()) Input_->Vertices.AndFlags(kRegisterComponentAClearMarks);
      DestinationModel->Vertices.AndFlags(kRegisterComponentAClearMarks);
      OModel->Vertices.AndFlags(kRegisterComponentAClearMarks);
      SetProgressPercent(100);
      MessageText.clear();
    } catch (const Exception&) {
      result = -1;
    }
  }
  WorkCopy_.reset();
  TempInput_.reset();
  Input_ = nullptr;
  return result;
}

void TpuRegisterComponentA::CutToRegion(TSysModel& Model) {
  Model.BuildVertexFacetLinks(true);
  TSysVertex* start = nullptr;
  Model.Vertices.GetSearchCube()->FindClosest(SourcePoint, start, 1e20f);
  if (start == nullptr) return;
  std::unique_ptr<TSysVertexTList> region = GetVerticesWithinRadius(start, 0, Radius);
  // Bit 0 serves as a temporary region mark here, so it is cleared before use and again after the
  // cut, ahead of the boundary marking that gives it another meaning.
  Model.Vertices.AndFlags(~1u);
  for (TSysVertex* v : *region) v->Flags |= 1;
  std::vector<TSysFacet*> outside;
  // The facets are collected first because deleting them inside this loop would change the list
  // being walked. A facet with only corner 0 in the region stays; one with only corners 1 and 2 in
  // it goes.
  for (TSysFacet* f : Model.Facets)
    if ((f->Vertex[0]->Flags & 1) == 0) outside.push_back(f);
  for (TSysFacet* f : outside) Model.DeleteFacet(f, true);
  Model.Vertices.AndFlags(~1u);
}

TMatrix4x4f TpuRegisterComponentA::SweepRotation(double Angle) const {
  // The local Z axis is the surface normal, since RoughRegistration passes the normal as the third
  // axis of both frames.
  return AxisAngleMatrix4x4f({0, 0, -1}, static_cast<float>(Angle));
}

int32_t TpuRegisterComponentA::BuildRotationTable() {
  // With a step of 30 this gives SweepLast 11, HalfTurnSteps 6 and 16 entries: 0 to 11 cover 0 to
  // 330 degrees and 12 to 15 are the refinement slots. AngleStep must be positive and divide 180
  // evenly, or the two rounded counts disagree and the sweep does not cover the circle evenly.
  SweepLast = static_cast<int32_t>(std::nearbyint(360.0 / AngleStep)) - 1;
  HalfTurnSteps = static_cast<int32_t>(std::nearbyint(180.0 / AngleStep));
  Rotations.resize(static_cast<size_t>(SweepLast + 5));
  for (int32_t s = 0; s <= SweepLast + 4; ++s) Rotations[s] = SweepRotation(s * kRegisterComponentAPi / HalfTurnSteps);
  BestError = SecondError = kNoTrial;
  BestTrial = SecondTrial = IdentityMatrix4x4f;
  return SweepLast;
}

void TpuRegisterComponentA::TrackBestTrial(int32_t S, double E, const TMatrix4x4f& T) {
  const int32_t k = SweepLast;
  // Two fifths of a step in radians: 12 degrees for a step of 30, so a best trial at 90 degrees is
  // refined from 102 and 78.
  const double d = AngleStep * kRegisterComponentAPi / 180 * 2 / 5;
  const double a = S * kRegisterComponentAPi / HalfTurnSteps;
  if (E >= SecondError) return;
  if (E < BestError) {
    // The old best is demoted before it is overwritten, and its two refinement slots move along
    // with it.
    SecondError = BestError;
    SecondTrial = BestTrial;
    BestError = E;
    BestTrial = T;
    // Refinement trials may become best or second but must not rewrite the slots, which the sweep
    // loop is still reading at that point.
    if (S <= k) {
      Rotations[k + 1] = Rotations[k + 3];
      Rotations[k + 2] = Rotations[k + 4];
      Rotations[k + 3] = SweepRotation(a + d);
      Rotations[k + 4] = SweepRotation(a - d);
    }
  } else {
    SecondError = E;
    SecondTrial = T;
    if (S <= k) {
      Rotations[k + 1] = SweepRotation(a + d);
      Rotations[k + 2] = SweepRotation(a - d);
    }
  }
}

void TpuRegisterComponentA::DrawStep(const TMatrix4x4f& T) {
  OutputDrawn_ = true;
  // T is absolute, so each drawing starts again from the unmoved input rather than adding to the
  // previous one.
  OModel->Assign(*Input_);
  OModel->TransformBy(T, true);
  OModel->RecalcNormals(nullptr, true, true);
  OnStep();
}

void TpuRegisterComponentA::RoughRegistration() {
  SetProgressPercent(0);
  TVector3f ns, os, nd, od;
  LocalFrameAtPoint(*WorkModel, SourcePoint, ns, os);
  SetProgressPercent(1);
  LocalFrameAtPoint(*DestinationModel, DestinationPoint, nd, od);
  SetProgressPercent(2);
  TMatrix4x4f l2wS, w2lS, l2wD, w2lD;
  TVector3f x;
  // The perpendicular is arbitrary, so the frames fix position and normal but leave the spin about
  // the normal open. The sweep searches for that spin.
  AnyPerpendicular(ns, x);
  MatrixFromAxes(x, VectorCross3f(ns, x), ns, l2wS, w2lS, os);
  AnyPerpendicular(nd, x);
  MatrixFromAxes(x, VectorCross3f(nd, x), nd, l2wD, w2lD, od);
  SetProgressPercent(3);
  PrepareModelsForPasses(*WorkModel);
  Matrix = IdentityMatrix4x4f;
  SetProgressPercent(8);
  FirstPass = true;
  const float savedPercentage = MatchPercentage;
  if (Radius > 0) MatchPercentage = 90;
  const int32_t k = BuildRotationTable();
  // The entries after k are filled by TrackBestTrial while the loop runs, so the trials must go in
  // ascending order.
  for (int32_t s = 0; s <= k + 4; ++s) {
    TMatrix4x4f t = MatrixMultiply4x4f(l2wD, MatrixMultiply4x4f(Rotations[s], w2lS));
    const double e = ICPPass(*WorkModel, 2, t);
    if (DrawSteps && OnStep && s > k) DrawStep(t);
    TrackBestTrial(s, e, t);
    SetProgressPercent(static_cast<float>((s + 1) * 34.0 / (k + 4) + 8));
  }
  // No trial with four matches leaves the identity.
  Matrix = BestTrial;
  MatchPercentage = savedPercentage;
}

void TpuRegisterComponentA::FineRegistration() {
  FirstPass = false;
  // The rough stage may have prepared a different model, so the input needs its own links and
  // boundary marks.
  PrepareModels(*Input_);
  const float p = MatchPercentage;
  float working = p / 2;
  bool drawn = false;
  for (int32_t b = 0; b < Iterations; ++b) {
    // The share grows before its first use: with p = 90 and three iterations it runs 60, 75, 90.
    // The last pass takes p itself, so rounding cannot leave it short. With no iterations the loop
    // is skipped and Matrix is applied as it stands.
    working = std::min(working + p / (2.0f * Iterations), p);
    MatchPercentage = b == Iterations - 1 ? p : working;
    LastError = static_cast<float>(ICPPass(*Input_, std::max(2, b), Matrix));
    SetProgressPercent(static_cast<float>((b + 1) * 45.0 / Iterations + 35));
    if (DrawSteps && OnStep) {
      DrawStep(Matrix);
      drawn = true;
    }
  }
  MatchPercentage = p;
  OModel->Vertices.FreeSearchCube();
  OModel->Facets.FreeSearchCube();
  SetProgressPercent(80);
  // When a step was drawn, the last one already shows the final Matrix, and transforming again
  // would move the output twice.
  if (!drawn) {
    // A trial drawn by the rough stage still stands in the output.
    if (OutputDrawn_) OModel->Assign(*Input_);
    OModel->TransformBy(Matrix, true);
  }
  SetProgressPercent(85);
  OModel->RecalcNormals(nullptr, true, true);
  SetProgressPercent(90);
}
