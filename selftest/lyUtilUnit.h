#pragma once
// The pose generator of the test suite's stress runs: it walks a model
// through a long, reproducible sequence of rigid poses so that an operation
// can run on every one. Systematic poses sweep translations over the model's
// own box in a zig-zag and, with a rotation step, turn three angles like an
// odometer; random poses take a random point of the box and random angles.
// The generator moves the live model itself, undoes each pose before the
// next, and restores a pristine copy now and then so that rounding does not
// pile up.

#include <cstdint>
#include <memory>

#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TSysModel;
class TpuBoundBox3f;

class lyTStressLoopTransform : public TObject {
 public:
  // Mode 0 systematic, 1 random, any other value identity poses. Model is
  // copied; the copy and its box are the generator's own.
  lyTStressLoopTransform(uint8_t AMode, TSysModel& Model);
  ~lyTStressLoopTransform() override;
  lyTStressLoopTransform(const lyTStressLoopTransform&) = delete;
  lyTStressLoopTransform& operator=(const lyTStressLoopTransform&) = delete;

  // Starts the sequence again; needed after RotationStep or StepDivisor
  // changed.
  void Reset();
  // Undoes the previous pose on Model (the model that was copied, or a copy
  // of it in the same place) and puts it in the next one. False when the
  // sequence is over; Model then equals the copy again.
  bool Next(TSysModel& Model, TMatrix4x4f& Pose);

  // Transform of the current pose and its rotation part.
  std::unique_ptr<TMatrix> M;
  std::unique_ptr<TMatrix> R;
  // Poses applied since the last restore from Copy.
  int32_t Count = 0;
  // Translation of the next pose, the step per axis, and the angles A0, A1,
  // A2 (radians) of the next pose.
  double T[3] = {0, 0, 0};
  double Step[3] = {0, 0, 0};
  double A[3] = {0, 0, 0};
  // The odd multiples of pi that A1 and A2 must pass before the next slower
  // angle steps.
  int32_t E = 1;
  int32_t D = 1;
  // Sweep direction per axis, +1 or -1.
  int32_t DX = 1;
  int32_t DY = 1;
  int32_t DZ = 1;
  std::unique_ptr<TSysModel> Copy;
  uint8_t Mode = 0;
  // The box of Copy (maximum corner, then minimum corner).
  std::unique_ptr<TpuBoundBox3f> Box;
  int32_t MaxUndoSteps = 200;
  // 0 turns rotation off.
  double RotationStep = 0.25351;
  // The box's extent per axis divided by it gives the translation step.
  double StepDivisor = 10;

 private:
  bool SystematicStep(TSysModel& Model, TMatrix4x4f& Pose);
  bool RandomStep(TSysModel& Model, TMatrix4x4f& Pose);
  void RestoreCopy(TSysModel& Model);
};
