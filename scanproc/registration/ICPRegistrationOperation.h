#pragma once
// The matrix ICP as an operation component: registers the output model (a
// copy of the input) onto ReferenceModel without moving it; the caller
// applies Matrix.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "scanproc/registration/lyICPUnit.h"

class TSysModel;

class TICPRegistrationOperation : public TOperationComponent {
  WB_CLASS(TICPRegistrationOperation, TOperationComponent)
  TICPRegistrationOperation() = default;

  // 0, also without input model (then nothing is computed); -1 without
  // output model or when the registration raised, with the reason.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  double GetFinalError() const { return FinalError; }

  // Not owned.
  TSysModel* ReferenceModel = nullptr;
  int32_t Iterations = 50;
  double ErrorThreshold = 0.0001;
  double Offset = 0;
  // Called, at most every half second, after the output model was moved to
  // the current transform for display.
  TICPUpdateEvent CallBackUpdateGraphics;
  bool ShowProgress = true;
  bool ShowProgressChart = true;
  TMatrix4x4f Matrix = IdentityMatrix4x4f;

  static void DeclareProperties(TPropertyTable<TICPRegistrationOperation>& p) {
    WB_FIELD(Iterations);
    WB_FIELD(ErrorThreshold);
    WB_PROPERTY_RO(FinalError);
    WB_FIELD(Offset);
    WB_FIELD(ShowProgress);
    WB_FIELD(ShowProgressChart);
  }

 private:
  double FinalError = 0;
};
