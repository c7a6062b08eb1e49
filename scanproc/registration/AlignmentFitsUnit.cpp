#include "scanproc/registration/AlignmentFitsUnit.h"

#include "inspection/AlignmentFitUnit.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "scanproc/registration/lyICPUnit.h"

void RegisterAlignmentFits() {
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
