#pragma once
// The iterative-closest-point fits that the alignments use: of point sets
// for the N-points alignment, of a model onto a reference model for the
// best fit. The fits belong to the scan processing, which stands above the
// inspection layer, so the scan processing installs them at start; without
// them the alignments fail with a clear message.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

// Fits Moving onto Reference in at most MaxIterations passes; M receives the
// 4 x 4 rigid transform (row-major, column vectors) that moves Moving onto
// Reference. Raises Exception when the fit fails.
using TAlignmentPointFit = std::function<void(std::span<const TVector3f> reference, std::span<const TVector3f> moving,
                                              int32_t maxIterations, TMatrix4x4f& m)>;

void SetAlignmentPointFit(TAlignmentPointFit fit);
// Empty while none is installed.
const TAlignmentPointFit& GetAlignmentPointFit();

class TSysModel;

// A registration component for the best fit: Execute copies IModel into
// OModel and fits it onto ReferenceModel (only the reference's selected
// part with Selection), leaving the placement in Matrix (the identity at
// the start) and OModel unmoved; 0, or -1 with MessageText. The models are
// not owned.
class TAlignmentModelRegistration {
 public:
  virtual ~TAlignmentModelRegistration() = default;
  virtual int32_t Execute() = 0;

  TSysModel* IModel = nullptr;
  TSysModel* OModel = nullptr;
  TSysModel* ReferenceModel = nullptr;
  int32_t Iterations = 50;
  double ErrorThreshold = 0.0001;
  double Offset = 0;
  bool Selection = false;
  // The registration's progress window.
  bool ShowProgress = true;
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
  std::string MessageText;
};

using TAlignmentModelRegistrationFactory = std::function<std::unique_ptr<TAlignmentModelRegistration>()>;
void SetAlignmentModelRegistrationFactory(TAlignmentModelRegistrationFactory factory);
// Null while no factory is installed.
std::unique_ptr<TAlignmentModelRegistration> NewAlignmentModelRegistration();
