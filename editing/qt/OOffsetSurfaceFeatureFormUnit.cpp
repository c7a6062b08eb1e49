#include "editing/qt/OOffsetSurfaceFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstring>
#include <memory>

#include "editing/qt/OperationFormControlsUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOOffsetSurfaceFeatureForm);

namespace {

constexpr int32_t kTemplateType = 2;
constexpr uint8_t kDisplayPlain = 1;
constexpr uint8_t kDisplayVertexColours = 4;
constexpr uint16_t kRecordVersion = 4;
constexpr int64_t kRecordVersionAt = 10;
constexpr size_t kMatrixBytes = sizeof(float) * 16;

constexpr TTextKey kCannotRebuild{"Mordana_Common_cannot_rebuild", "cannot rebuild"};
constexpr TTextKey kUnableToPerform{"Ostrava_OffsetSurface_UnableToPerform", "Unable to perform surface offset"};
// Registered for translation; the form does not show it.
constexpr TTextKey kRegistrationWarning{"Mordana_OffsetSurface_TemplateRegistrationWarning1",
                                        "Automatic template registration not recommended for open objects!"};
constexpr TTextKey kNone{"Ostrava_OffsetSurface_strNONE", "[NONE]"};
constexpr TTextKey kColorScale{"Ostrava_OffsetSurface_ColorScale", "Color scale"};

// The gauge is hidden again however the rebuild ends, a failure included.
struct TGaugeShown {
  TGauge* gauge;
  explicit TGaugeShown(TGauge* g) : gauge(g) {
    if (gauge) gauge->SetVisible(/*value=*/true);
  }
  ~TGaugeShown() {
    if (!gauge) return;
    gauge->SetProgress(0);
    gauge->SetVisible(/*value=*/false);
  }
  TGaugeShown(const TGaugeShown&) = delete;
  TGaugeShown& operator=(const TGaugeShown&) = delete;
};

void MatrixToBytes(const TMatrix4x4f& m, uint8_t* bytes) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) std::memcpy(bytes + (r * 4 + c) * sizeof(float), &m[r][c], sizeof(float));
}

TMatrix4x4f MatrixFromBytes(const uint8_t* bytes) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) std::memcpy(&m[r][c], bytes + (r * 4 + c) * sizeof(float), sizeof(float));
  return m;
}

}  // namespace

TOOffsetSurfaceFeatureForm::TOOffsetSurfaceFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      CurrentRegistration(IdentityMatrix4x4f),
      SavedRegistration(IdentityMatrix4x4f) {
  setWindowTitle(QStringLiteral("Offset Surface"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OffsetSurface"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(p, "LabelType", "Type:"));
  ComboBoxType = NewComboBox(p, "ComboBoxType",
                             {"Naive offset", "Offset and retriangulate", "Template based offset", "Iterative Offset",
                              "Iterative Offset Optimized"},
                             1);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);

  GroupBoxNormal = new QGroupBox(p);
  GroupBoxNormal->setObjectName(QStringLiteral("GroupBoxNormal"));
  auto* normal = new QGridLayout(GroupBoxNormal);
  EditOffset = NewRangeEdit<TPBNumEdit>(GroupBoxNormal, "EditOffset", -100, 100, 0.1, 2);
  AddRow(normal, "LabelOffset", "Offset distance", EditOffset, NewLabel(GroupBoxNormal, "LabelMm1", "mm"));
  ChBoxCleanBadTriangles = NewCheckBox(GroupBoxNormal, "ChBoxCleanBadTriangles", "Clean bad triangles", false);
  normal->addWidget(ChBoxCleanBadTriangles, normal->rowCount(), 0, 1, 3);
  settings->addWidget(GroupBoxNormal);

  GroupBoxTemplate = new QGroupBox(p);
  GroupBoxTemplate->setObjectName(QStringLiteral("GroupBoxTemplate"));
  auto* templ = new QGridLayout(GroupBoxTemplate);
  ComboBoxTemplate = NewComboBox(GroupBoxTemplate, "ComboBoxTemplate", {"[NONE]"}, 0);
  AddRow(templ, "LabelTemplate", "Template", ComboBoxTemplate);
  ChBoxMirror = NewCheckBox(GroupBoxTemplate, "ChBoxMirror", "Mirror", false);
  templ->addWidget(ChBoxMirror, templ->rowCount(), 0, 1, 3);
  GroupBoxTemplate->setVisible(false);
  settings->addWidget(GroupBoxTemplate);
  settings->addStretch(1);

  PanelAdvanced = new QWidget(TC1);
  PanelAdvanced->setObjectName(QStringLiteral("PanelAdvanced"));
  TC1->addTab(PanelAdvanced, QStringLiteral("Advanced"));
  auto* advanced = new QGridLayout(PanelAdvanced);
  ChBoxAutoCalcReductionRadius =
      NewCheckBox(PanelAdvanced, "ChBoxAutoCalcReductionRadius", "Auto calc reduction radius", true);
  advanced->addWidget(ChBoxAutoCalcReductionRadius, advanced->rowCount(), 0, 1, 3);
  EditReductionRadius = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditReductionRadius", 0, 100, 0.5, 2);
  AddRow(advanced, "LabelReductionRadius", "Reduction radius", EditReductionRadius,
         NewLabel(PanelAdvanced, "LabelMm2", "mm"));
  ChBoxPostCloseHoles = NewCheckBox(PanelAdvanced, "ChBoxPostCloseHoles", "Post close holes", true);
  advanced->addWidget(ChBoxPostCloseHoles, advanced->rowCount(), 0, 1, 3);
  ChBoxPostSmoothing = NewCheckBox(PanelAdvanced, "ChBoxPostSmoothing", "Post smoothing, accuracy", true);
  EditPostSmoothingAccuracy = NewRangeEdit<TPBNumEdit>(PanelAdvanced, "EditPostSmoothingAccuracy", 0, 100, 0.02, 3);
  const int smoothRow = advanced->rowCount();
  advanced->addWidget(ChBoxPostSmoothing, smoothRow, 0);
  advanced->addWidget(EditPostSmoothingAccuracy, smoothRow, 1);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelMm3", "mm"), smoothRow, 2);
  ChBoxReduce = NewCheckBox(PanelAdvanced, "ChBoxReduce", "Reduce to ", false);
  EditReduce = NewRangeEdit<TPBSuperSpin>(PanelAdvanced, "EditReduce", 1000, 1000000, 16000, 0, 2000);
  const int reduceRow = advanced->rowCount();
  advanced->addWidget(ChBoxReduce, reduceRow, 0);
  advanced->addWidget(EditReduce, reduceRow, 1);
  advanced->addWidget(NewLabel(PanelAdvanced, "LabelTriangles", "triangles"), reduceRow, 2);
  advanced->setRowStretch(advanced->rowCount(), 1);

  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  connect(ComboBoxTemplate, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) Template_SAVE = ComboBoxTemplate->itemText(index).toStdString();
  });
  connect(ChBoxAutoCalcReductionRadius, &QCheckBox::toggled, this, [this] { ChBoxAutoCalcReductionRadiusClick(); });
  for (QCheckBox* box : {ChBoxPostSmoothing, ChBoxPostCloseHoles})
    connect(box, &QCheckBox::toggled, this, [this] { ChBoxPostSmoothingClick(); });
  EditOffset->OnChangeValue = [this](TObject*) { BtnApply->setEnabled(true); };
  EditReduce->OnChangeValue = [this](TObject*) { BtnApply->setEnabled(true); };
  for (QCheckBox* box : {ChBoxCleanBadTriangles, ChBoxMirror, ChBoxReduce})
    connect(box, &QCheckBox::toggled, BtnApply, [this] { BtnApply->setEnabled(true); });
  ComboBoxTypeChange();
  ChBoxAutoCalcReductionRadiusClick();
  ChBoxPostSmoothingClick();
}

TOOffsetSurfaceFeatureForm::~TOOffsetSurfaceFeatureForm() = default;

TOffsetSurfaceSettings TOOffsetSurfaceFeatureForm::Settings() const {
  TOffsetSurfaceSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.Offset = static_cast<float>(EditOffset->GetValue());
  s.CleanBadTriangles = ChBoxCleanBadTriangles->isChecked();
  s.AutoCalcReductionRadius = ChBoxAutoCalcReductionRadius->isChecked();
  s.ReductionRadius = static_cast<float>(EditReductionRadius->GetValue());
  s.PostCloseHoles = ChBoxPostCloseHoles->isChecked();
  s.PostSmoothing = ChBoxPostSmoothing->isChecked();
  s.PostSmoothingAccuracy = static_cast<float>(EditPostSmoothingAccuracy->GetValue());
  s.Reduce = ChBoxReduce->isChecked();
  s.ReduceTo = static_cast<int32_t>(EditReduce->GetValue());
  s.OnlySelected = GetOnlySelected();
  return s;
}

void TOOffsetSurfaceFeatureForm::ComboBoxTypeChange() {
  const int type = ComboBoxType->currentIndex();
  GroupBoxNormal->setVisible(type != kTemplateType);
  GroupBoxTemplate->setVisible(type == kTemplateType);
  ChBoxCleanBadTriangles->setVisible(type == 0);
  if (type == kTemplateType) {
    ComboBoxTemplate->clear();
    ComboBoxTemplate->addItem(QString::fromStdString(FormText(FAssemblyForm, kNone)));
    ComboBoxTemplate->setCurrentIndex(0);
  }
  BtnApply->setEnabled(true);
  update();
}

void TOOffsetSurfaceFeatureForm::ChBoxAutoCalcReductionRadiusClick() {
  EditReductionRadius->setEnabled(!ChBoxAutoCalcReductionRadius->isChecked());
}

void TOOffsetSurfaceFeatureForm::ChBoxPostSmoothingClick() {
  EditPostSmoothingAccuracy->setEnabled(ChBoxPostSmoothing->isChecked());
}

void TOOffsetSurfaceFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kCannotRebuild, kUnableToPerform, kRegistrationWarning, kNone, kColorScale})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

void TOOffsetSurfaceFeatureForm::UpdateLanguage() {
  TOFeatureForm::UpdateLanguage();
  if (FColorScale) FColorScale->setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, kColorScale)));
}

void TOOffsetSurfaceFeatureForm::ColourDisplay(bool on) {
  TSysModel* output = GetOutputModel();
  if (on) {
    if (!FColorScale || !output) return;
    FColorScale->show();
    output->ColorFlags = kDisplayVertexColours;
    FColorScale->Model = output;
    FColorScale->UpdateModelColors();
    return;
  }
  if (FColorScale) FColorScale->hide();
  if (output) output->ColorFlags = kDisplayPlain;
}

void TOOffsetSurfaceFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ComboBoxTypeChange();
  FColorScale = std::make_unique<TColorMapForm>(window());
  FColorScale->setWindowTitle(QString::fromStdString(FormText(FAssemblyForm, kColorScale)));
  FColorScale->AutoRange = true;
  FColorScale->OnChange = [this] { ColourDisplay(/*on=*/true); };
  FColorScale->hide();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOOffsetSurfaceFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  BtnApply->setEnabled(true);
  ColourDisplay(/*on=*/false);
  FColorScale.reset();
}

void TOOffsetSurfaceFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kUnableToPerform.Key, kUnableToPerform.Text};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    TGaugeShown shown(FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr);
    TSysModel* input = GetInputModel();
    if (input == &output) input = nullptr;
    const TOffsetSurfaceSettings settings = Settings();
    if (BtnApply->isEnabled() && TOOffsetSurfaceOperation::Runs(input, settings)) {
      if (settings.Type != kTemplateType) ColourDisplay(/*on=*/false);
      const std::string cannotRebuild = FormText(FAssemblyForm, kCannotRebuild);
      FOperation.Run(input, output, settings, gauge, cannotRebuild);
      if (settings.Type == kTemplateType && FColorScale && input) {
        FColorScale->AutoRange = true;
        TOOffsetSurfaceOperation::ColourByDistance(output, *input);
        ColourDisplay(/*on=*/true);
        // Later redraws keep this range.
        FColorScale->AutoRange = false;
      }
    }
    if (input && !OwnsInput()) output.Color = input->Color;
    BtnApply->setEnabled(!isVisible());
    output.RenderInvalid = 1;
  };
  RunRebuildCycle(cycle);
}

void RegisterOffsetSurfaceForm() {
  RegisterFeatureClass("TOOffsetSurfaceFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOOffsetSurfaceFeatureForm>(document); });
  using T = TFixedFieldType;
  TFixedRecordLayout first;
  first.Kind = afOOffsetFa;
  first.WriteVersion = 0;
  first.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                  ControlField(2, T::Bool, "ChBoxOnlySelected"), ControlField(3, T::Int32, "ComboBoxType"),
                  ControlField(7, T::Single, "EditOffset")};
  TFixedRecordLayout second = first;
  second.FirstReadVersion = second.LastReadVersion = 2;
  second.Fields = {ControlField(0, T::Int32, "ComboBoxType", 2),
                   ControlField(4, T::Single, "EditOffset", 2),
                   ControlField(8, T::Bool, "ChBoxKeyFeature", 2),
                   ControlField(9, T::Bool, "ChBoxShowGauge", 2),
                   ControlField(10, T::Bool, "ChBoxOnlySelected", 2),
                   ControlField(11, T::Bool, "ChBoxAutoCalcReductionRadius", 2),
                   ControlField(12, T::Single, "EditReductionRadius", 2),
                   ControlField(16, T::Bool, "ChBoxPostSmoothing", 2),
                   ControlField(20, T::Single, "EditPostSmoothingAccuracy", 2)};
  const TTreeFileKindHandler v1 = LoadingFixedRecord(std::move(first));
  const TTreeFileKindHandler v2 = LoadingFixedRecord(std::move(second));

  TTreeFileKindHandler record;
  // The component-state stream, then the template registration as sixteen
  // singles row by row.
  record.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(afOOffsetFa);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TOOffsetSurfaceFeatureForm*>(item.GetData());
    TMemoryStream block;
    if (form) {
      try {
        WriteComponentState(*form, block);
      } catch (const EWriteError& e) {
        throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
      }
      uint8_t matrix[kMatrixBytes];
      MatrixToBytes(form->CurrentRegistration, matrix);
      block.WriteBuffer(matrix, sizeof matrix);
    }
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + block.GetSize()), form ? kRecordVersion : 0,
                      code ? code->KindCode : 0, code ? code->Group : 0);
    stream.SetPosition(start + kTreeFileDataOffset);
    if (block.GetSize() > 0) stream.WriteBuffer(block.Memory(), block.Bytes().size());
  };
  record.Read = [v1, v2](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TOOffsetSurfaceFeatureForm*>(item.GetData());
    if (!form || stream.GetSize() < context.DataOffset()) return;
    v1.Read(stream, item, context);
    v2.Read(stream, item, context);
    uint8_t v[2];
    stream.SetPosition(kRecordVersionAt);
    stream.ReadBuffer(v, 2);
    const auto version = static_cast<uint16_t>(v[0] | (v[1] << 8));
    if (version != 3 && version != kRecordVersion) return;
    stream.SetPosition(context.DataOffset());
    ReadWithFormLoading(form, [&] { ReadComponentState(*form, stream); });
    if (version == kRecordVersion && stream.GetSize() - stream.GetPosition() >= static_cast<int64_t>(kMatrixBytes)) {
      uint8_t matrix[kMatrixBytes];
      stream.ReadBuffer(matrix, sizeof matrix);
      form->CurrentRegistration = MatrixFromBytes(matrix);
    }
  };
  RegisterTreeFileKind(afOOffsetFa, std::move(record));
}

namespace {
const bool kRegistered = (RegisterOffsetSurfaceForm(), true);
}  // namespace
