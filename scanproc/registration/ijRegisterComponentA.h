#pragma once
// Registration of a model onto a reference model without picked points: an
// implicit distance field of radial basis functions, about 0 on the
// reference surface and growing away from it, is fitted to the reference,
// and the field's values at the model's points are minimised over a rigid
// motion (optionally a general affine map) by Levenberg-Marquardt. A coarse
// search over a grid of start rotations, limited by the tilt between two
// axes, comes first.
//
// The component only computes Matrix, which carries the input model onto
// the reference; the output model receives an unmoved copy of the input.
// The reference keeps its flags and links.

#include <cstdint>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/puTypeDefUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TijRBFModel;

// The field's values at the points moved by a parameter vector: six values
// (AngleX, AngleY, AngleZ in radians, TX, TY, TZ) give the rigid transform
// T * Rx * Ry * Rz, twelve the first three rows of an affine one, row by
// row. Both operations take either.
class TijRegistrationCriterion : public TLMEvaluationClass {
 public:
  TijRegistrationCriterion();

  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                      TdResid_da& derivatives) override;

  void ResetPoints();
  // Appends P with standard deviation 1.
  void AddPoint(const TVector3f& P);
  // Keeps, in order, each point with no kept point nearer than MinSpacing;
  // when MaxCount or more remain, exactly MaxCount of them spread evenly
  // over their order.
  void ThinPoints(int32_t MaxCount, float MinSpacing);
  int32_t PointCount() const { return static_cast<int32_t>(Points.size()); }

  // Raises EInvalidArgument for a vector of neither six nor twelve values.
  static TMatrix4x4f ParamsToMatrix(const TParameterVector& Params);

  std::vector<TVector3f> Points;
  // Not owned.
  TijRBFModel* RBFModel = nullptr;
  // Residuals are clamped into +-ClampValue; a clamped one has no slope.
  float ClampValue = 10000.0f;

 private:
  void Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives);

  // The moved points and the field's values and gradients there, kept
  // between evaluations for their room.
  std::vector<float> moved_, values_, gradients_;
};

class TijRegisterComponentA : public TOperationComponent {
  WB_CLASS(TijRegisterComponentA, TOperationComponent)
  TijRegisterComponentA() = default;

  // 0 with Matrix set; -1 with the reason (and Matrix the identity) without
  // output, input or reference model, for an input without vertices, or
  // when the work raised.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The transform that carries the output model onto the reference.
  TMatrix4x4f RegisterByRBF();
  // The constraint points of the reference's distance field: every vertex
  // with value 0, and at every (vertex count / 70)-th vertex one point
  // outside and one inside along its normal with its distance to the
  // surface, unless the nearest facet there touches an open boundary. The
  // pseudo-random distances restart from the same seed on every call.
  void FillRBFModel(TijRBFModel& Model);
  // The best parameters over N x N x (N / 2) start rotations from the
  // translation T0, each fitted briefly on Criterion's points; zeros when
  // no start passes the tilt limit.
  TParameterVector GlobalSearch(TijRegistrationCriterion& Criterion, int32_t N, const TVector3f& T0);
  // Degrees between ModelAxis turned by the parameters' rotation and
  // ReferenceAxis; 0 when either axis is the zero vector (no axis known).
  double TiltAngle(const TParameterVector& Params) const;

  float GeticpError() const { return icpError; }
  float GetStdError() const { return StdError; }

  // The fixed model; not owned.
  TSysModel* ReferenceModel = nullptr;
  bool HighPrecision = false;
  // trtRBFScale and trtRBFWarp add the affine refinement; every other kind
  // gives the rigid result.
  TRegisterTransformType TransformType = trtRBFStandard;
  TVector3f ReferenceAxis{1, 0, 0};
  TVector3f ModelAxis{1, 0, 0};
  // Degrees; starts and results tilted this much or more are discarded.
  float MaxTilt = 180.0f;
  TMatrix4x4f Matrix = IdentityMatrix4x4f;

  static void DeclareProperties(TPropertyTable<TijRegisterComponentA>& p) {
    WB_FIELD(ReferenceModel);
    WB_FIELD(HighPrecision);
    WB_FIELD(TransformType);
    WB_FIELD(MaxTilt);
    WB_PROPERTY_RO(icpError);
    WB_PROPERTY_RO(StdError);
  }

 private:
  // One fit of Criterion from Start; sets icpError and StdError.
  TParameterVector Refine(TijRegistrationCriterion& Criterion, const TParameterVector& Start, int32_t Iterations,
                          int32_t ToProgress);

  float icpError = 0;
  float StdError = 0;
};
