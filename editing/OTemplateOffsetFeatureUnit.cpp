#include "editing/OTemplateOffsetFeatureUnit.h"

#include <memory>

#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/GaugeUtils.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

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
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      TGauge* gauge = GetGauge();
      if (gauge) gauge->SetProgress(GetProgressMin());
      OffsetModel(FInputModel != output ? FInputModel : nullptr, *output);
      if (gauge) gauge->SetProgress(GetProgressMax());
      if (FInputModel && FInputModel != output) output->SysObjects->Assign(*FInputModel->SysObjects);
      output->RenderInvalid = 1;
    }
    EndRebuildSync(3);
    SetRebuildSucceeded(Result >= 0);
  } catch (const std::exception& e) {
    ReportError(ErrorKey(), ErrorText(), ExceptionMessage(e));
  }
}

void TOTemplateOffsetFeature::OffsetModel(TSysModel* input, TSysModel& output) {
  if (EarSide == haSide_Undefined) {
    TAssemblyForm* document = GetAssemblyForm();
    throw Exception(document ? document->Text(kSideUndefinedKey, kSideUndefined) : kSideUndefined);
  }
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
    // The registration to reference and canal models and the registration
    // of a template file need registration components this build lacks;
    // they fail plainly rather than hand back an unregistered model.
    case 1:
      Result = -1;
      throw Exception("The registration to reference and canal models is not supported in this build");
    default:
      Result = -1;
      throw Exception("The registration of an offset template file is not supported in this build");
  }
}

void RegisterTemplateOffsetFeature() {
  RegisterFeatureClass("TOTemplateOffsetFeature",
                       [](TAssyForm* d) { return std::make_unique<TOTemplateOffsetFeature>(d); });
}

namespace {
const bool kRegistered = (RegisterTemplateOffsetFeature(), true);
}  // namespace
