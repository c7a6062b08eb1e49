#pragma once
// The template-offset feature offsets the canal part of an ear impression
// into the start of a shell. It has no tree kind of its own: the
// plane-cut-and-offset feature runs it as a tool, hands it the cut plane and
// reads back its registration. The file properties choose the mode: none
// set, a plain surface offset; reference and canal models, a registration to
// them; a template file, the registration of that template.

#include <cstdint>
#include <string>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"

class TOTemplateOffsetFeature : public TOModelOperationFeature {
  WB_CLASS(TOTemplateOffsetFeature, TOModelOperationFeature)
 public:
  explicit TOTemplateOffsetFeature(TAssemblyForm* document = nullptr);

  void Rebuild() override;
  std::string FormClass() const override { return "TOTemplateOffsetFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Template offset"; }
  void RegisterLanguageKeys(const std::string& filter) override;

  // The file setters take a name only when such a file exists (and is no
  // folder); otherwise the property keeps its value.
  const std::string& GetReferenceModel() const { return FReferenceModel; }
  void SetReferenceModel(const std::string& value);
  const std::string& GetCanalModel() const { return FCanalModel; }
  void SetCanalModel(const std::string& value);
  const std::string& GetTemplateFileName() const { return FTemplateFileName; }
  void SetTemplateFileName(const std::string& value);
  // 0 surface offset, 1 reference and canal registration, 2 template file.
  int32_t GetMode() const { return FMode; }
  // The offset of the output in the chosen mode; Result is set from it.
  void OffsetModel(TSysModel* input, TSysModel& output);

  THearingAidSide EarSide = haSide_Undefined;
  // Millimetres.
  float OffsetValue = 0.0f;
  // Target triangle count; below 1 no reduction.
  int32_t ReductionValue = 0;
  static void DeclareProperties(TPropertyTable<TOTemplateOffsetFeature>& p) {
    WB_FIELD(EarSide);
    WB_FIELD(OffsetValue);
    WB_FIELD(ReductionValue);
    WB_PROPERTY(ReferenceModel);
    WB_PROPERTY(CanalModel);
    WB_PROPERTY(TemplateFileName);
  }

  // The cut plane as the caller saw it: its normal, its point and the
  // direction of the canal.
  TVector3f CutNormal{0, 0, 0};
  TVector3f CutPoint{0, 0, 0};
  TVector3f CutDirection{0, 0, 1};
  // The registration of the model, then the canal adjustment.
  TMatrix4x4f TemplateRegistration[2]{IdentityMatrix4x4f, IdentityMatrix4x4f};
  // The combined result of the components of the last run; -1 before one.
  int32_t Result = -1;

 private:
  void UpdateModelMode();
  // Mode 1: Source registered to the reference and canal models, then
  // offset and reduced into Output, which receives the reference's splines.
  void RegisterToReferenceAndCanal(TSysModel& source, TSysModel& output);
  // Mode 2: the template file registered to Output by its splines, Output
  // offset in place, then decimated and refined to the reduction target.
  void RegisterTemplateFile(TSysModel& output);

  std::string FReferenceModel;
  std::string FCanalModel;
  std::string FTemplateFileName;
  int32_t FMode = 0;
};

void RegisterTemplateOffsetFeature();
