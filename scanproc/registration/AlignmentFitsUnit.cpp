#include "scanproc/registration/AlignmentFitsUnit.h"

#include <memory>

#include "inspection/AlignmentFitUnit.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "scanproc/registration/ICPRegistrationOperation.h"
#include "scanproc/registration/lyICPUnit.h"

namespace {

// The matrix ICP component behind the best fit's registration.
class TICPAlignmentModelRegistration : public TAlignmentModelRegistration {
 public:
  int32_t Execute() override {
    TICPRegistrationOperation& c = Operation;
    c.IModel = IModel;
    c.OModel = OModel;
    c.ReferenceModel = ReferenceModel;
    c.Iterations = Iterations;
    c.ErrorThreshold = ErrorThreshold;
    c.Offset = Offset;
    c.Selection = Selection;
    c.ShowProgress = ShowProgress;
    c.ShowProgressChart = ShowProgress;
    const int32_t result = c.Execute();
    Matrix = c.Matrix;
    MessageText = c.MessageText;
    // The component keeps no pointer to models that may go.
    c.IModel = c.OModel = c.ReferenceModel = nullptr;
    return result;
  }
  TICPRegistrationOperation Operation;
};

}  // namespace

void RegisterAlignmentFits() {
  SetAlignmentModelRegistrationFactory([] { return std::make_unique<TICPAlignmentModelRegistration>(); });
  SetAlignmentPointFit([](std::span<const TVector3f> reference, std::span<const TVector3f> moving,
                          int32_t maxIterations, TMatrix4x4f& m) {
    m = IdentityMatrix4x4f;
    // No trimming offset and no progress window: a handful of points fits at
    // once, and every pair counts.
    if (RegisterPointsICP(reference, moving, maxIterations, /*ErrorThreshold=*/0, /*Offset=*/0, m,
                          /*ShowProgress=*/false, nullptr) < 0)
      throw Exception("the point sets cannot be fitted");
  });
}

WB_LINKED_REGISTRAR(AlignmentFitsUnit, RegisterAlignmentFits());
