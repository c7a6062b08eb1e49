/*
 * Copies the input into the output model, runs the ICP on it and turns exceptions into a -1 result
 * with their text.
 */
#include "scanproc/registration/ICPRegistrationOperation.h"

#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TICPRegistrationOperation);

int32_t TICPRegistrationOperation::Execute() {
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  try {
    if (IModel != nullptr) {
      OModel->Assign(*IModel);
      Matrix = IdentityMatrix4x4f;
      // Set before the call, so a raise leaves -1 instead of an earlier run's error.
      FinalError = -1;
      FinalError = RegisterModelICP(ReferenceModel, OModel, Iterations, ErrorThreshold, Offset, Matrix, ShowProgress,
                                    ShowProgressChart, Selection, CallBackUpdateGraphics);
    }
  } catch (const Exception& e) {
    MessageText = e.what();
    return -1;
  }
  MessageText.clear();
  return 0;
}
