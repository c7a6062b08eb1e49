/*
 * Moves the input model onto a reference model in two stages. PointPairTransform makes a rigid
 * start from three picked point pairs, and Register applies it to the output before one of two
 * registration components refines the position. ApplyPick and ClearPoints fill the pairs that
 * Register reads later. PreAlignment keeps the first stage alone, while LastTransform holds both
 * stages multiplied together.
 */
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"

#include <cmath>
#include <memory>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/WideException.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "scanproc/registration/ymRegistrationComponentA.h"

WB_REGISTER_CLASS(TOMultiPtRegisterFeature);

namespace {

constexpr double kPi = 3.14159265358979323846;
// A step is pi / 1000, or 0.18 degrees, so the chosen turn lies at most 0.09 degrees from the best
// one in the range.
constexpr int32_t kTurnSteps = 1000;

// Turns only the 3 x 3 part; row and column 3 stay those of the identity, so a translation in m
// would be lost.
TMatrix4x4d Transposed(const TMatrix4x4d& m) {
  TMatrix4x4d r = IdentityMatrix4x4d;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[j][i];
  return r;
}

}  // namespace

TMatrix4x4f PointPairTransform(const std::array<TVector3f, 3>& Input, const std::array<TVector3f, 3>& Dest) {
  const TVector3d i0 = Vector3fTo3d(Input[0]), d0 = Vector3fTo3d(Dest[0]);
  // Directions from the first point of each side, so that the turns act about that point and the
  // shift can be found on its own afterwards.
  const TVector3d e1 = VectorSub3d(Vector3fTo3d(Input[1]), i0), f1 = VectorSub3d(Vector3fTo3d(Dest[1]), d0);
  const TVector3d e2 = VectorSub3d(Vector3fTo3d(Input[2]), i0), f2 = VectorSub3d(Vector3fTo3d(Dest[2]), d0);
  // The turn builder's matrix carries E1 onto F1 as a row vector; its
  // transpose does the same for the column vectors used here.
  const TMatrix4x4d a = Transposed(RotationBetweenVectors4x4d(e1, f1));
  const TVector3d u1 = VectorRotate4x4d(e1, a);
  TVector3d u2 = VectorRotate4x4d(e2, a);
  TMatrix4x4d b = IdentityMatrix4x4d;
  // Without a second direction there is no axis to turn about.
  if (VectorLength3d(f1) > 0) {
    const TVector3d axis = VectorNormalize3d(f1);
    double best = 0;
    for (int32_t k = 0; k <= kTurnSteps; ++k) {
      const TMatrix4x4d bk = AxisAngleMatrix4x4d(axis, k * kPi / kTurnSteps);
      const TVector3d r = VectorSub3d(VectorRotate4x4d(u2, bk), f2);
      const double d = VectorDot3d(r, r);
      // The first step always sets the start value; the strict comparison then keeps the smaller
      // turn on a tie.
      if (k == 0 || d < best) {
        best = d;
        b = bk;
      }
    }
  }
  u2 = VectorRotate4x4d(u2, b);
  const TVector3d d1 = Vector3fTo3d(Dest[1]), d2 = Vector3fTo3d(Dest[2]);
  // Each pair proposes a place for the first input point, D0, D1 - U1 and D2 - U2, and t is their
  // mean. Pairs that differ only by a shift of 5 along X propose the same place three times, so
  // the mean is exact.
  const TVector3d t = VectorScale3d(VectorAdd3d(VectorAdd3d(VectorSub3d(d1, u1), d0), VectorSub3d(d2, u2)), 1.0 / 3);
  // Column vectors: a acts first, then b.
  TMatrix4x4d m = MatrixMultiply4x4d(b, a);
  // The matrix turns about the origin, not about the first input point, so that point's turned
  // position is taken off.
  const TVector3d shift = VectorSub3d(t, VectorRotate4x4d(i0, m));
  m[0].W = shift.X;
  m[1].W = shift.Y;
  m[2].W = shift.Z;
  return Matrix4x4dTo4x4f(m);
}

// The picked points and the two transforms are not published here, only the settings of the fine
// registration.
void TOMultiPtRegisterFeature::DeclareProperties(TPropertyTable<TOMultiPtRegisterFeature>& p) {
  WB_FIELD(OptIterations);
  WB_FIELD(SamplePercentage);
  WB_FIELD(OnlySelectedFacets);
  WB_FIELD(NormalThresh);
  WB_FIELD(RegisterType);
}

void TOMultiPtRegisterFeature::ClearPoints() {
  InputPoints.fill(TVector3f{0, 0, 0});
  DestPoints.fill(TVector3f{0, 0, 0});
}

// Input at distance 10 and destination at 12 set the input point; 12 and 12 set the destination.
// When both are missed, the pair keeps the points it had.
void TOMultiPtRegisterFeature::ApplyPick(int32_t Index, const TVector3f& InputHit, float InputDistance,
                                         const TVector3f& DestHit, float DestDistance) {
  if (Index < 0 || Index > 2) return;
  constexpr float kMissed = 1e8f;
  if (InputDistance < kMissed && InputDistance < DestDistance)
    InputPoints[static_cast<size_t>(Index)] = InputHit;
  else if (DestDistance < kMissed)
    DestPoints[static_cast<size_t>(Index)] = DestHit;
}

// The zero vector that ClearPoints stores stands for a point not yet picked.
bool TOMultiPtRegisterFeature::PairComplete(int32_t Index) const {
  if (Index < 0 || Index > 2) return false;
  return VectorLength3f(InputPoints[static_cast<size_t>(Index)]) > 1e-8f &&
         VectorLength3f(DestPoints[static_cast<size_t>(Index)]) > 1e-8f;
}

void TOMultiPtRegisterFeature::Rebuild() {
  RebuildOntoLinkedModel(DestinationModel, [this](TSysModel& output) { Register(output); });
}

void TOMultiPtRegisterFeature::Register(TSysModel& Output) {
  if (FInputModel && FInputModel != &Output) Output.Assign(*FInputModel);
  TGauge* gauge = GetGauge();
  if (gauge) gauge->SetVisible(/*value=*/true);
  SetProgress(0);
  PreAlignment = PointPairTransform(InputPoints, DestPoints);
  Output.TransformBy(PreAlignment, /*TransformCornerNormals=*/true);
  // Stands as the result when RegisterType names neither method.
  LastTransform = PreAlignment;
  switch (RegisterType) {
    case rtYmRegister: {
      TymRegistrationComponentA reg;
      // The method restarts from a copy of the input: the pre-alignment is
      // its start transform, so that the pairs still decide where it begins.
      reg.IModel = FInputModel && FInputModel != &Output ? FInputModel : nullptr;
      if (reg.IModel) reg.StartTransforms.push_back(Matrix4x4fTo4x4d(PreAlignment));
      reg.OModel = &Output;
      reg.ReferenceModel = DestinationModel;
      reg.SamplePercentage = SamplePercentage;
      reg.NormalThreshold = NormalThresh;
      reg.Selection = OnlySelectedFacets;
      reg.ProgressStart = GetProgressMin();
      reg.ProgressEnd = GetProgressMax();
      reg.ProgressGauge = gauge;
      // The method catches its own failures; one must not pass for a result.
      if (reg.Execute() < 0) throw Exception(reg.MessageText);
      // From a copy of the input the result holds the pre-alignment; on the
      // pre-aligned output it comes after it.
      LastTransform = reg.IModel ? Matrix4x4dTo4x4f(reg.ResultTransform)
                                 : MatrixMultiply4x4f(Matrix4x4dTo4x4f(reg.ResultTransform), PreAlignment);
      break;
    }
    case rtEwRegister: {
      TewRegistrationComponentA reg;
      reg.IModel = FInputModel;
      reg.OModel = &Output;
      reg.Destination = DestinationModel;
      reg.MaxIterations = OptIterations;
      reg.NormalCheck = NormalThresh;
      reg.SamplePercentage = SamplePercentage;
      reg.ProgressStart = GetProgressMin();
      reg.ProgressEnd = GetProgressMax();
      reg.ProgressGauge = gauge;
      reg.OnlySelectedFacets = OnlySelectedFacets;
      reg.OnlyStereoPoints = false;
      reg.Execute();
      // The method moves the pre-aligned output further.
      LastTransform = MatrixMultiply4x4f(reg.Transform, PreAlignment);
      break;
    }
    default:
      break;
  }
  Output.RecalcNormals(nullptr, true, true);
  SetProgress(100);
  if (TAssemblyForm* document = GetAssemblyForm()) document->Redraw();
  Output.RenderInvalid = 1;
  // Reached only when no step threw, so a failed registration is not marked as succeeded here.
  SetRebuildSucceeded(/*value=*/true);
}

void RegisterMultiPtRegisterFeature() {
  RegisterFeatureClass("TOMultiPtRegisterFeature",
                       [](TAssyForm* document) { return std::make_unique<TOMultiPtRegisterFeature>(document); });
}

namespace {
// Its initialiser registers the class during static initialisation.
const bool kOMultiPtRegisterFeatureRegistered = (RegisterMultiPtRegisterFeature(), true);
}  // namespace
