/*
 * Finds noise in a point cloud and previews it by colour until OK asks for its removal.
 * RemoveOnRebuild separates the two modes: FormShow clears it, while OK and the tree-file reader
 * set it, and Rebuild hands it to the operation. A change of method runs a full rebuild, whereas
 * the threshold bar of a visible form recolours the points from the last run. Settings() gathers
 * the run's values from the controls each time, so the controls hold the state that the tree file
 * stores.
 */
#include "editing/qt/ONoiseReductionFeatureFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TONoiseReductionFeatureForm);

namespace {

constexpr TTextKey kONoiseReductionFeatureFormUnableToPerform{"Mordana_ONoiseReduction_UnableToPerform",
                                                              "Unable to perform noise reduction"};
constexpr TTextKey kTryReplace{"Mordana_ONoiseReduction_TryReplace", "try to replace objects"};
constexpr TTextKey kClusterDistance{"Mordana_ONoiseReduction_ClusterDistance", "Maximum point to cluster distance:"};
constexpr TTextKey kLseRadius{"Mordana_ONoiseReduction_LSERadius",
                              "large: accurate but slow, small: less accurate but faster"};
constexpr TTextKey kNeighbourhoodSize{"Mordana_ONoiseReduction_NeighbourhoodSize", "Neighbourhood size:"};
constexpr uint8_t kVertexColours = 4;

}  // namespace

TONoiseReductionFeatureForm::TONoiseReductionFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Noise Reduction"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_ONoiseReduction_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  QWidget* p = PanelSettings;
  settings->addWidget(NewLabel(p, "LabelMethod", "Noise reduction method:"));
  ComboBoxMethod = NewComboBox(p, "ComboBoxMethod", {"Region growing", "LSE"}, 0);
  settings->addWidget(ComboBoxMethod);
  LabelPointClusterDist = NewLabel(p, "LabelPointClusterDist", kClusterDistance.Text);
  LabelPointClusterDist->setWordWrap(true);
  settings->addWidget(LabelPointClusterDist);
  EditPointClusterDist = NewRangeEdit<TPBNumEdit>(p, "EditPointClusterDist", 0, 1e6, 0.3, 2);
  settings->addWidget(EditPointClusterDist);
  Label3 = NewLabel(p, "Label3", "");
  settings->addWidget(Label3);
  // Kept for the tree file; the run does not read it.
  EditNeighbourhoodSize = NewRangeEdit<TPBNumEdit>(p, "EditNeighbourhoodSize", 0, 1e6, 0, 2);
  EditNeighbourhoodSize->setEnabled(false);
  EditNeighbourhoodSize->hide();
  settings->addWidget(EditNeighbourhoodSize);
  LabelThreshold = NewLabel(p, "LabelThreshold", "Neighbourhood: threshold: 10");
  settings->addWidget(LabelThreshold);
  ScrollBar2 = new QScrollBar(Qt::Horizontal, p);
  ScrollBar2->setObjectName(QStringLiteral("ScrollBar2"));
  ScrollBar2->setRange(0, 100);
  ScrollBar2->setValue(10);
  settings->addWidget(ScrollBar2);
  auto* countRow = new QHBoxLayout;
  Label2 = NewLabel(p, "Label2", "Noise count: 0");
  countRow->addWidget(Label2, 1);
  BtnUpdate = NewButton(p, "BtnUpdate", "Test", "!Mordana_ONoiseReduction_Test");
  countRow->addWidget(BtnUpdate);
  settings->addLayout(countRow);
  settings->addStretch(1);

  // Choosing a method starts a rebuild, so the handler is held back while a record is loading. The
  // threshold bar needs no such guard: on a hidden form its handler changes only the label.
  connect(ComboBoxMethod, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) ComboBoxMethodChange();
  });
  connect(ScrollBar2, &QScrollBar::valueChanged, this, [this] { ScrollBar2Change(); });
  connect(BtnUpdate, &QPushButton::clicked, this, [this] { BtnUpdateClick(); });
}

TONoiseReductionFeatureForm::~TONoiseReductionFeatureForm() = default;

// The method is the combo box index, 0 for region growing and 1 for LSE, so the order of the
// entries must stay as it is; the tree file stores the same index.
TNoiseReductionSettings TONoiseReductionFeatureForm::Settings() const {
  TNoiseReductionSettings s;
  s.Method = ComboBoxMethod->currentIndex();
  s.PointClusterDistance = static_cast<float>(EditPointClusterDist->GetValue());
  s.Threshold = ScrollBar2->value();
  return s;
}

void TONoiseReductionFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated,
                  kONoiseReductionFeatureFormUnableToPerform.Key,
                  kONoiseReductionFeatureFormUnableToPerform.Text,
                  false,
                  kTryReplace.Key,
                  kTryReplace.Text};
  // The document's gauge is used in place of the one the cycle hands to Operate, whose parameter
  // stays unnamed. It is null without a document, hence the checks before each use.
  TGauge* gauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  cycle.Operate = [this, gauge](TSysModel& output, TGauge*) {
    if (gauge && isVisible()) {
      gauge->SetMinValue(0);
      gauge->SetMaxValue(100);
      gauge->SetProgress(0);
    }
    // Progress counts from where the gauge stands on entry and is capped at its maximum. A hidden
    // rebuild entered at 30 of 100 goes to 40 first and ends at min(130, 100) = 100; a visible
    // form has reset the gauge to 0 just before.
    const int32_t start = gauge ? gauge->GetProgress() : 0;
    if (gauge) gauge->SetProgress(std::min(start + 10, gauge->GetMaxValue()));
    // An exception is held back so that the colour flag and the gauge are finished on both paths.
    // It is then thrown again, so that the rebuild cycle still learns of the failure.
    std::exception_ptr failure;
    try {
      FOperation.Settings = Settings();
      FOperation.Run(nullptr, output, RemoveOnRebuild, gauge);
      Label2->setText(QStringLiteral("Noise count: %1").arg(FOperation.NoiseCount()));
      output.RenderInvalid = 1;
      RedrawOutput();
    } catch (...) {
      failure = std::current_exception();
    }
    // The colours show whether the run got that far or not.
    output.ColorFlags = kVertexColours;
    if (gauge) gauge->SetProgress(std::min(start + 100, gauge->GetMaxValue()));
    if (failure) std::rethrow_exception(failure);
  };
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception("model is nil");
  };
  RunRebuildCycle(cycle);
  RedrawOutput();
}

// Applies the current settings to the result of the last run without searching again. Without an
// output model the label still shows the count the operation last held.
void TONoiseReductionFeatureForm::ShowNoise() {
  if (FOutputModel) {
    FOperation.Settings = Settings();
    FOperation.ShowNoise(*FOutputModel);
  }
  Label2->setText(QStringLiteral("Noise count: %1").arg(FOperation.NoiseCount()));
}

void TONoiseReductionFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Cleared before the rebuild that ComboBoxMethodChange starts below: opening the form must show
  // the noise again, even if an earlier OK removed it.
  RemoveOnRebuild = false;
  if (FOutputModel) {
    // A first look by region growing; the method's own run follows.
    FOperation.Settings = Settings();
    try {
      FOperation.Run(FInputModel, *FOutputModel, /*Remove=*/false, FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr,
                     /*MethodOverride=*/0);
    } catch (const std::exception&) {
      // The rebuild below says what is wrong with the model.
    }
  }
  // Called directly because showing the form changes no index and so sends no signal. It sets the
  // captions for the method and runs the rebuild.
  ComboBoxMethodChange();
  UpdateThresholdLabel();
  if (FOutputModel) FOutputModel->RenderInvalid = 1;
  RedrawOutput();
}

// The same distance edit serves both methods, so its caption changes with the choice. Label3 has
// text for LSE only and is emptied for region growing.
void TONoiseReductionFeatureForm::ComboBoxMethodChange() {
  const bool lse = ComboBoxMethod->currentIndex() == 1;
  LabelPointClusterDist->setText(QString::fromStdString(FormText(FAssemblyForm, lse ? kLseRadius : kClusterDistance)));
  Label3->setText(lse ? QString::fromStdString(FormText(FAssemblyForm, kNeighbourhoodSize)) : QString());
  Rebuild();
}

// Recolouring waits until the form is visible. A value set while it is hidden, as when a tree file
// is read, updates just the threshold label, and the next run picks the value up through
// Settings().
void TONoiseReductionFeatureForm::ScrollBar2Change() {
  if (isVisible()) {
    ShowNoise();
    if (FOutputModel) FOutputModel->RenderInvalid = 1;
    RedrawOutput();
    RedrawOutput();
  }
  UpdateThresholdLabel();
}

void TONoiseReductionFeatureForm::UpdateThresholdLabel() {
  LabelThreshold->setText(QStringLiteral("Neighbourhood: threshold: %1").arg(ScrollBar2->value()));
}

void TONoiseReductionFeatureForm::BtnOKClick() {
  // Must be set before the base handler, whose rebuild reads it; set afterwards, that rebuild
  // would leave the noise in. The figures are cleared last, once that rebuild no longer needs
  // them.
  RemoveOnRebuild = true;
  TOFeatureForm::BtnOKClick();
  if (FOutputModel) TONoiseReductionOperation::ClearFigures(*FOutputModel);
}

// Changes the output model in place and starts no rebuild, so neither the settings nor the noise
// count change.
void TONoiseReductionFeatureForm::BtnUpdateClick() {
  if (!FOutputModel) return;
  TONoiseReductionOperation::ResamplePatches(*FOutputModel);
  FOutputModel->RenderInvalid = 1;
  RedrawOutput();
}

void TONoiseReductionFeatureForm::RedrawOutput() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TONoiseReductionFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text :
       {kONoiseReductionFeatureFormUnableToPerform, kTryReplace, kClusterDistance, kLseRadius, kNeighbourhoodSize})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// The record holds the threshold but no field of the distance edit: its
// neighbourhood-size field carries the distance (the run's neighbourhood
// radius too), so that a reopened tree removes what OK removed. The method
// has no field in the block: it follows the block in an extension, which
// readers of version 1 step over.
TFixedRecordLayout NoiseReductionRecord() {
  using T = TFixedFieldType;
  // Positions within the block: flags at 0, 1 and 2, the threshold in bytes 4 to 7 and the
  // distance in bytes 8 to 11. Byte 3 is unused, and no field here covers the rest of the 224
  // bytes. Moving an offset would make saved trees read wrongly.
  TFixedRecordLayout layout;
  layout.Kind = afONoiseReduct;
  layout.WriteVersion = 1;
  layout.BlockSize = 224;
  TFixedField distance;
  distance.Offset = 8;
  distance.Type = T::Single;
  distance.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (auto* form = dynamic_cast<TONoiseReductionFeatureForm*>(item.GetData()))
      value.Float = form->EditPointClusterDist->GetValue();
    return value;
  };
  distance.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    auto* form = dynamic_cast<TONoiseReductionFeatureForm*>(item.GetData());
    if (!form) return;
    // The hidden edit takes the stored value as it is, the distance edit only a positive one. A
    // stored 0.3 reaches both; a stored 0 leaves the distance at the 0.3 set by the constructor.
    form->EditNeighbourhoodSize->SetValue(value.Float);
    // Records of older writers may hold no distance there.
    if (value.Float > 0) form->EditPointClusterDist->SetValue(value.Float);
  };
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected"), ControlField(4, T::Int32, "ScrollBar2"), distance};
  // The extension is four bytes long: one Int32 at offset 0 with the method's index.
  layout.Extension = FieldsExtension(1, 4, {ControlField(0, T::Int32, "ComboBoxMethod")});
  // The stored form was accepted when it was saved: its rebuilds remove the
  // noise as after OK, or a reopened tree would bring the noise back.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (auto* form = dynamic_cast<TONoiseReductionFeatureForm*>(item.GetData())) form->RemoveOnRebuild = true;
  };
  return layout;
}

}  // namespace

void RegisterNoiseReductionForm() {
  RegisterFeatureClass("TONoiseReductionFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TONoiseReductionFeatureForm>(document); });
  TTreeFileKindHandler record = FixedRecord(NoiseReductionRecord());
  // Copied out before record.Read is replaced, since the new function calls the old one.
  const auto read = record.Read;
  record.Read = [read](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    // The form counts as loading during the read, so that restoring the method's index does not
    // start a rebuild for a half-read record.
    ReadWithFormLoading(dynamic_cast<QWidget*>(item.GetData()), [&] { read(stream, item, context); });
  };
  RegisterTreeFileKind(afONoiseReduct, record);
}

namespace {
const bool kONoiseReductionFeatureFormRegistered = (RegisterNoiseReductionForm(), true);
}  // namespace
