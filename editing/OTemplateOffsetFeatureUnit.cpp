/*
 * Turns an ear impression mesh into an offset one by one of three routes and reports whether it
 * worked. Rebuild copies the input into the output, and OffsetModel then follows FMode, which
 * results from the file names set beforehand. The component codes gather in Result, from which
 * Rebuild takes success, while the two registration modes also leave their matrices in
 * TemplateRegistration for the caller.
 */
#include "editing/OTemplateOffsetFeatureUnit.h"

#include <cmath>
#include <memory>

#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/GaugeUtils.h"
#include "meshops/dovPostProcessingComponentA.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/RegisterTemplateBySplinesUnit.h"
#include "scanproc/registration/dovRegisterComponentA.h"

WB_REGISTER_CLASS(TOTemplateOffsetFeature);

namespace {

constexpr const char* kOffsetFailureKey = "TemplateOffsetFeature_OffsetFailure";
constexpr const char* kOffsetFailure = "Unable to offset the model";
constexpr const char* kSideUndefinedKey = "TemplateOffsetFeature_SideOfEarUndefined";
constexpr const char* kSideUndefined = "Side of ear not defined";

}  // namespace

TOTemplateOffsetFeature::TOTemplateOffsetFeature(TAssemblyForm* document)
    : TOModelOperationFeature(document, "OVK_TemplateOffset_str_Error1", kOffsetFailure) {}

void TOTemplateOffsetFeature::RegisterLanguageKeys(const std::string& filter) {
  TOModelOperationFeature::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetAssemblyForm();
  if (!document) return;
  document->RegisterText(kOffsetFailureKey, kOffsetFailure, filter);
  document->RegisterText(kSideUndefinedKey, kSideUndefined, filter);
}

// The reference and canal names can be set in either order: UpdateModelMode switches to mode 1
// once both are there. A refused name leaves the mode alone too.
void TOTemplateOffsetFeature::SetReferenceModel(const std::string& value) {
  if (!FileExists(value)) return;
  FReferenceModel = value;
  UpdateModelMode();
}

void TOTemplateOffsetFeature::SetCanalModel(const std::string& value) {
  if (!FileExists(value)) return;
  FCanalModel = value;
  UpdateModelMode();
}

void TOTemplateOffsetFeature::SetTemplateFileName(const std::string& value) {
  if (!FileExists(value)) return;
  FTemplateFileName = value;
  // Nothing in this class takes mode 2 back, so model names set before or after the template do
  // not alter the route.
  FMode = 2;
}

void TOTemplateOffsetFeature::UpdateModelMode() {
  // A template file, once chosen, decides the mode.
  if (FMode != 2 && !FReferenceModel.empty() && !FCanalModel.empty()) FMode = 1;
}

void TOTemplateOffsetFeature::Rebuild() {
  TFeature::Rebuild();
  SetRebuildSucceeded(false);
  try {
    if (!BeginRebuildSync(3)) return;
    if (TSysModel* output = OutputMesh()) {
      // Mode 2 and calls without an input work on what the output already holds, so the copy has
      // to come before OffsetModel. An input that is the output itself is not copied, and
      // OffsetModel then gets null.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      TGauge* gauge = GetGauge();
      if (gauge) gauge->SetProgress(GetProgressMin());
      OffsetModel(FInputModel != output ? FInputModel : nullptr, *output);
      if (gauge) gauge->SetProgress(GetProgressMax());
      if (FInputModel && FInputModel != output) output->SysObjects->Assign(*FInputModel->SysObjects);
      output->RenderInvalid = 1;
    }
    EndRebuildSync(3);
    // Negative codes count as failure; 0 and 1 both pass.
    SetRebuildSucceeded(Result >= 0);
  } catch (const std::exception& e) {
    ReportError(ErrorKey(), ErrorText(), ExceptionMessage(e));
  }
}

void TOTemplateOffsetFeature::OffsetModel(TSysModel* input, TSysModel& output) {
  // The side is demanded in mode 0 as well, although only the two registration modes use it.
  if (EarSide == haSide_Undefined) {
    TAssemblyForm* document = GetAssemblyForm();
    throw Exception(document ? document->Text(kSideUndefinedKey, kSideUndefined) : kSideUndefined);
  }
  // A run that raises leaves no stale success behind.
  Result = -1;
  const int32_t lo = GetProgressMin(), hi = GetProgressMax();
  switch (FMode) {
    case 0: {
      // Without an input the component offsets the output's own copy.
      TkuOffsetSurfaceComponentA offset;
      offset.IModel = input;
      offset.OModel = &output;
      offset.Offset = OffsetValue;
      offset.bCleanBadTriangles = false;
      offset.ProgressGauge = GetGauge();
      offset.ProgressStart = lo;
      offset.ProgressEnd = hi;
      Result = offset.Execute();
      // The component's surface faces inward; the shell's starts outward.
      output.FlipNormals();
      output.RecalcNormals(nullptr, true, true);
      break;
    }
    case 1:
      // With a null input the output is source and target at once. That works because the source
      // is copied before the output is written.
      RegisterToReferenceAndCanal(input ? *input : output, output);
      break;
    default:
      RegisterTemplateFile(output);
      break;
  }
}

void TOTemplateOffsetFeature::RegisterToReferenceAndCanal(TSysModel& source, TSysModel& output) {
  const int32_t lo = GetProgressMin(), hi = GetProgressMax();
  TGauge* gauge = GetGauge();
  // Both components work on copies, so that a failed registration leaves
  // the output as the rebuild copied it until the post-processing writes it.
  auto m1 = std::make_unique<TSysModel>();
  auto m2 = std::make_unique<TSysModel>();
  m1->Assign(source);
  m2->Assign(source);
  TdovRegisterComponentA reg;
  reg.IModel = m1.get();
  reg.OModel = m2.get();
  reg.OffsetReferenceModel = FReferenceModel;
  reg.Mirrored = EarSide == haSide_Right;
  reg.CanalAdjustment = true;
  reg.CanalReference = FCanalModel;
  reg.CutPlaneNormal = CutNormal;
  reg.CutPlanePoint = CutPoint;
  reg.ModelOrientation = CutDirection;
  reg.ProgressGauge = gauge;
  reg.ProgressStart = lo;
  reg.ProgressEnd = SetGaugeFraction(lo, hi, nullptr, 0.4f);
  Result = reg.Execute();
  // Other codes leave the matrices of an earlier run in place, so a reader of TemplateRegistration
  // has to look at Result first.
  if (Result == 0 || Result == 1) {
    TemplateRegistration[0] = reg.CoarseMatrix;
    TemplateRegistration[1] = reg.CanalMatrix;
  }
  m1.reset();

  TdovPostProcessingComponentA post;
  post.IModel = m2.get();
  post.OModel = &output;
  post.OffsetValue = OffsetValue;
  post.ReduceVaule = ReductionValue;
  post.ProgressGauge = gauge;
  post.ProgressStart = reg.ProgressEnd;
  post.ProgressEnd = SetGaugeFraction(lo, hi, nullptr, 0.95f);
  // Or-ing keeps a failure: -1 | 0 stays -1, since a negative code's sign bit survives, and 0 | 1
  // gives 1. Post-processing runs even after a failed registration.
  Result |= post.Execute();
  m2.reset();

  output.Splines->Assign(*reg.SplineList, /*CopyModels=*/false);
}

void TOTemplateOffsetFeature::RegisterTemplateFile(TSysModel& output) {
  const int32_t lo = GetProgressMin(), hi = GetProgressMax();
  TGauge* gauge = GetGauge();
  TMatrix4x4f registration = IdentityMatrix4x4f;
  RegisterTemplateBySplines(output, FTemplateFileName, EarSide == haSide_Right, ReductionValue, gauge, lo,
                            SetGaugeFraction(lo, hi, nullptr, 0.8f), registration);
  // Stored before the check below, so a template that did not fit leaves the identity here. The
  // canal slot [1] is not written in this mode.
  TemplateRegistration[0] = registration;
  // A registration that never moved means the template did not fit.
  Result = MatrixEquals4x4f(registration, IdentityMatrix4x4f) ? -1 : 0;

  // Refining splits every facet in four: decimating to a quarter of the
  // target first brings the count back to about the target.
  TkuDecimateComponentB decimate;
  decimate.OModel = &output;
  decimate.DecimationType = dtTrianglesAfter;
  // A target of 10000 decimates to 2500 facets, which refining brings back to about 10000.
  // Dividing by 4.0 keeps the fraction for lround: 10 gives 2.5 and so 3, not 2. Below 1 the
  // present count is the target, and refining then ends near four times that count.
  decimate.TrianglesAfter =
      ReductionValue < 1 ? output.Facets.Count : static_cast<int32_t>(std::lround(ReductionValue / 4.0));
  decimate.Selection = false;
  Result |= decimate.Execute();

  SetGaugeFraction(lo, hi, gauge, 0.9f);
  TkuRefineComponentA refine;
  refine.OModel = &output;
  refine.Selection = false;
  Result |= refine.Execute();
  output.RecalcNormals(nullptr, true, true);
}

void RegisterTemplateOffsetFeature() {
  RegisterFeatureClass("TOTemplateOffsetFeature",
                       [](TAssyForm* d) { return std::make_unique<TOTemplateOffsetFeature>(d); });
}

namespace {
// The initialiser runs the registration during static initialisation, so no explicit call is
// needed for it.
const bool kOTemplateOffsetFeatureRegistered = (RegisterTemplateOffsetFeature(), true);
}  // namespace
