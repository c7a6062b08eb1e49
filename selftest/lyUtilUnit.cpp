/*
 * Drives a model through a run of poses: each call undoes the pose held in M, builds the next one
 * and applies it. T, Step, A and the direction signs carry the systematic sweep from call to call,
 * while the random mode draws afresh. When a sequence ends, the model is restored from Copy but M
 * and Count are kept, so Reset must come before another run.
 */
#include "selftest/lyUtilUnit.h"

#include <cmath>
#include <numbers>

#include "geometry/kuUtilUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"

namespace {

TMatrix4x4f StressLoopMatrix4x4f(const TMatrix& M) {
  TMatrix4x4f m;
  M.ToMatrix4x4f(m);
  return m;
}

// Whether a sweep along one axis has reached the side it runs towards.
bool StressLoopAxisEnd(int32_t Direction, double T, double Min, double Max) {
  // A flat axis, with Min equal to Max, counts as at its end in both directions.
  return (Direction == 1 && T >= Max) || (Direction == -1 && T <= Min);
}

}  // namespace

lyTStressLoopTransform::lyTStressLoopTransform(uint8_t AMode, TSysModel& Model)
    : M(std::make_unique<TMatrix>(4, 4)),
      R(std::make_unique<TMatrix>(4, 4)),
      Copy(std::make_unique<TSysModel>()),
      Mode(AMode),
      Box(std::make_unique<TpuBoundBox3f>()) {
  Copy->Assign(Model);
  CalcModelBoundBox(Copy.get(), *Box, false);
  Reset();
}

lyTStressLoopTransform::~lyTStressLoopTransform() = default;

void lyTStressLoopTransform::Reset() {
  M->SetIdentity();
  R->SetIdentity();
  Count = 0;
  E = D = DX = DY = DZ = 1;
  const double mins[3] = {Box->MinX, Box->MinY, Box->MinZ};
  const double maxs[3] = {Box->MaxX, Box->MaxY, Box->MaxZ};
  for (int32_t i = 0; i < 3; ++i) {
    T[i] = mins[i];
    Step[i] = std::fabs(maxs[i] - mins[i]) / StepDivisor;
    A[i] = 0;
  }
}

void lyTStressLoopTransform::RestoreCopy(TSysModel& Model) { Model.Assign(*Copy); }

bool lyTStressLoopTransform::Next(TSysModel& Model, TMatrix4x4f& Pose) {
  // With MaxUndoSteps at 200, calls 1 to 201 undo by the inverse and call 202 restores from Copy
  // instead.
  if (Count > MaxUndoSteps) {
    RestoreCopy(Model);
    Count = 0;
  } else {
    M->Invert();
    Model.TransformBy(StressLoopMatrix4x4f(*M), true);
    ++Count;
  }
  bool result = true;
  if (Mode == 0) {
    result = SystematicStep(Model, Pose);
  } else if (Mode == 1) {
    result = RandomStep(Model, Pose);
  } else {
    M->SetIdentity();
    Pose = IdentityMatrix4x4f;
  }
  if (!result) RestoreCopy(Model);
  return result;
}

bool lyTStressLoopTransform::SystematicStep(TSysModel& Model, TMatrix4x4f& Pose) {
  M->SetIdentity();
  for (int32_t i = 0; i < 3; ++i) M->SetValue(i, 3, T[i]);
  const bool rotating = RotationStep != 0;
  if (rotating) {
    RotationMatrixXYZ(*R, A[0], A[1], A[2]);
    M->Multiply(*R);
  }
  Pose = StressLoopMatrix4x4f(*M);
  Model.TransformBy(Pose, true);

  // Innermost axis first: z turns at every pass, y at each turn of z, x at
  // each turn of y.
  bool xColumnDone = false;
  if (StressLoopAxisEnd(DZ, T[2], Box->MinZ, Box->MaxZ)) {
    DZ = -DZ;
    if (StressLoopAxisEnd(DY, T[1], Box->MinY, Box->MaxY)) {
      DY = -DY;
      // Without rotation DX stays 1, so x runs on past MaxX and that ends the sequence.
      if (rotating && StressLoopAxisEnd(DX, T[0], Box->MinX, Box->MaxX)) {
        DX = -DX;
        // The angles keep growing instead of wrapping. With a step of 0.25351, A[2] first exceeds
        // pi after 13 steps (3.296); D then becomes 3, and the next threshold is 3 pi, one full
        // turn later.
        if (D * std::numbers::pi < A[2]) {
          D += 2;
          if (E * std::numbers::pi < A[1]) {
            E += 2;
            A[0] += RotationStep;
          }
          A[1] += RotationStep;
        }
        A[2] += RotationStep;
      }
      T[0] += DX * Step[0];
      // A box without extent in x has its one column swept now; without
      // rotation nothing else would end the sequence.
      xColumnDone = Step[0] <= 0;
    }
    T[1] += DY * Step[1];
  }
  T[2] += DZ * Step[2];
  if (rotating) return A[0] <= std::numbers::pi;
  return T[0] <= Box->MaxX && !xColumnDone;
}

bool lyTStressLoopTransform::RandomStep(TSysModel& Model, TMatrix4x4f& Pose) {
  RandomTransform(*Box, *M, *R);
  M->Multiply(*R);
  Pose = StressLoopMatrix4x4f(*M);
  Model.TransformBy(Pose, true);
  // Random poses never run out, so the caller has to limit the number of passes.
  return true;
}
