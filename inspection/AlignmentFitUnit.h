#pragma once
// The iterative-closest-point fit of point sets that the N-points alignment
// uses. The fit belongs to the scan processing, which stands above the
// inspection layer, so the scan processing installs it at start; without
// it the alignment fails with a clear message.

#include <cstdint>
#include <functional>
#include <span>

#include "foundation/math/wyMath3DTypes.h"

// Fits Moving onto Reference in at most MaxIterations passes; M receives the
// 4 x 4 rigid transform (row-major, column vectors) that moves Moving onto
// Reference. Raises Exception when the fit fails.
using TAlignmentPointFit = std::function<void(std::span<const TVector3f> reference, std::span<const TVector3f> moving,
                                              int32_t maxIterations, TMatrix4x4f& m)>;

void SetAlignmentPointFit(TAlignmentPointFit fit);
// Empty while none is installed.
const TAlignmentPointFit& GetAlignmentPointFit();
