/*
 * Moves an output model onto a template by delegating to one of two other registration components
 * and keeping the matrix and error they produce. Execute copies the input, checks the models and
 * picks the path by TransformType. The paths finish differently: the radial-basis-function result
 * is applied to the output here, while point matching moves the output itself. Each inner run gets
 * a slice of this component's progress range.
 */
#include "scanproc/registration/puMixedRegisterComponentA.h"

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "scanproc/registration/AutoPlaneCutUnit.h"
#include "scanproc/registration/ijRegisterComponentA.h"
#include "scanproc/registration/puRegisterComponentA.h"

WB_REGISTER_CLASS(TpuMixedRegisterComponentA);

TpuMixedRegisterComponentA::TpuMixedRegisterComponentA() = default;
TpuMixedRegisterComponentA::~TpuMixedRegisterComponentA() = default;

int32_t TpuMixedRegisterComponentA::Execute() {
  // This copy precedes the null check, so a run without a template still overwrites the output
  // with the input.
  if (IModel != nullptr && OModel != nullptr && IModel != OModel) OModel->Assign(*IModel);
  if (OModel == nullptr || TemplateModel == nullptr) {
    MessageText = "OModel = nil, OR missing template";
    return -1;
  }
  const int32_t result = RunGuarded([&] {
    SetProgressPercent(0);
    if (TransformType != trtPointMatch)
      RegisterByRBF();
    else
      RegisterByPoints();
    SetProgressPercent(100);
  });
  if (result == 0) MessageText.clear();
  return result;
}

std::unique_ptr<TSysModel> TpuMixedRegisterComponentA::AutoCut(TSysModel& Model, TVector3f& Normal, float ToPercent) {
  auto cut = std::make_unique<TSysModel>();
  Normal = AutoPlaneCut(Model, *cut, GetProgress(), PercentToProgress(ToPercent));
  SetProgressPercent(ToPercent);
  return cut;
}

void TpuMixedRegisterComponentA::RegisterByRBF() {
  TSysModel& output = *OModel;
  std::unique_ptr<TSysModel> sourceCut, destinationCut;
  // A pointer left empty here means that the model is passed on uncut. The cut copies are locals
  // because rbf holds plain pointers to them during its run.
  if (VectorLength3f(SourcePlaneNormal) == 0) sourceCut = AutoCut(output, SourcePlaneNormal, 10);
  if (VectorLength3f(DestinationPlaneNormal) == 0) destinationCut = AutoCut(*TemplateModel, DestinationPlaneNormal, 20);

  TSysModel registered;
  TijRegisterComponentA rbf;
  rbf.IModel = sourceCut ? sourceCut.get() : &output;
  // Only the matrix of this run is wanted. The moved result may be a cut copy, so it is dropped
  // and the full output is transformed below.
  rbf.OModel = &registered;
  rbf.ReferenceModel = destinationCut ? destinationCut.get() : TemplateModel;
  rbf.ModelAxis = SourcePlaneNormal;
  rbf.ReferenceAxis = DestinationPlaneNormal;
  rbf.MaxTilt = 35.0f;
  rbf.HighPrecision = false;
  rbf.TransformType = TransformType;
  rbf.ProgressGauge = ProgressGauge;
  rbf.ProgressStart = GetProgress();
  rbf.ProgressEnd = PercentToProgress(97);
  // A failed run leaves its identity, which is applied as any other result.
  rbf.Execute();
  Matrix = rbf.Matrix;
  Error = rbf.GetStdError();
  output.TransformBy(Matrix, false);
  output.Boundaries.Clear();
  TemplateModel->Boundaries.Clear();
}

void TpuMixedRegisterComponentA::RegisterByPoints() {
  TpuRegisterComponentA match;
  // Without an input the matcher registers its own snapshot of OModel and then moves OModel, so
  // Matrix must not be applied again here.
  match.IModel = nullptr;
  match.OModel = OModel;
  match.DestinationModel = TemplateModel;
  match.SourcePoint = SourcePoint;
  match.DestinationPoint = DestinationPoint;
  match.Iterations = ICPLoops;
  match.Radius = Radius;
  match.NumPoints = 200;
  match.MatchPercentage = MatchPercentage;
  match.ProgressGauge = ProgressGauge;
  match.ProgressStart = GetProgress();
  match.ProgressEnd = PercentToProgress(98);
  match.OnStep = OnStep;
  match.DrawSteps = DrawSteps;
  match.Execute();
  Error = match.LastError;
  Matrix = match.Matrix;
  match.MatchesToVectors(MatchVectors);
  // Keeps the picked point on the moved surface: a Matrix that only shifts X by 5 takes (1, 0, 0)
  // to (6, 0, 0).
  SourcePoint = PointTransform4x4f(SourcePoint, Matrix);
}

void TpuMixedRegisterComponentA::CopyMatchVectors(std::vector<std::unique_ptr<TpuVector>>& List) const {
  List.clear();
  for (const auto& v : MatchVectors) List.push_back(std::make_unique<TpuVector>(*v));
}
