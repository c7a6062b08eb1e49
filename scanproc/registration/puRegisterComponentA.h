#pragma once
// Registration of a mesh onto a destination mesh in two stages: an optional
// rough stage from one picked point on each mesh, which sweeps the rotation
// about the surface normal at those points with short point-to-plane
// passes, and a fine stage of passes whose retained share of matches grows
// from half to the full match percentage.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "scanproc/registration/puICPRegisterComponentA.h"

class TpuRegisterComponentA : public TpuICPRegisterComponentA {
  WB_CLASS(TpuRegisterComponentA, TpuICPRegisterComponentA)
  TpuRegisterComponentA();
  ~TpuRegisterComponentA() override;

  // Results as for the ICP component.
  int32_t Execute() override;

  // Sets Matrix from the picked points' frames and the best trial.
  void RoughRegistration();
  // The passes from Matrix; moves the output model by the result.
  void FineRegistration();
  // Keeps the facets whose first corner lies in the connected region within
  // Radius of the vertex nearest SourcePoint.
  void CutToRegion(TSysModel& Model);
  // The sweep's rotation table for AngleStep: K + 1 sweep entries (K + 1 =
  // 360 / AngleStep, rounded) and four refinement slots. Answers K.
  int32_t BuildRotationTable();
  // Keeps the best and second-best trial and points the refinement slots at
  // +-0.4 step around their sweep angles.
  void TrackBestTrial(int32_t S, double E, const TMatrix4x4f& T);

  float AngleStep = 30.0f;
  float Radius = 0;
  // The output model or a copy of it; not for callers after the run.
  TSysModel* WorkModel = nullptr;
  TVector3f SourcePoint{};
  TVector3f DestinationPoint{};
  std::function<void()> OnStep;
  bool DrawSteps = false;

  // The sweep's state: the rotation table and the two best trials.
  std::vector<TMatrix4x4f> Rotations;
  int32_t SweepLast = 0;      // K
  int32_t HalfTurnSteps = 0;  // G
  double BestError = 0, SecondError = 0;
  TMatrix4x4f BestTrial = IdentityMatrix4x4f, SecondTrial = IdentityMatrix4x4f;

 private:
  TMatrix4x4f SweepRotation(double Angle) const;
  // Shows T on the output model and calls OnStep.
  void DrawStep(const TMatrix4x4f& T);

  TSysModel* Input_ = nullptr;
  // The output holds a drawn step (a copy of the input, moved).
  bool OutputDrawn_ = false;
  std::unique_ptr<TSysModel> TempInput_;
  std::unique_ptr<TSysModel> WorkCopy_;
};
