/*
 * Widens holes chosen by a facet-count or length limit, and previews the choice before the
 * rebuild. Changes to the threshold mode, the limits or the extension count lead to
 * ShowBoundaryThresholds, which runs the preview on the output model and shows the counts. Rebuild
 * passes the same settings to the operation's Run inside a rebuild cycle. FOperation is shared by
 * both, so each copies the current control values into it first. The registration at the end also
 * describes how an older record maps onto the controls.
 */
#include "editing/qt/OExtendHolesFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOExtendHolesFeatureForm);

namespace {

constexpr TTextKey kOExtendHolesFeatureFormModelIsNil{"Mordana_Common_ModelIsNil", "model is nil"};
constexpr TTextKey kOExtendHolesFeatureFormPointCloud{"Mordana_Common_ModelIsAPointCloud", "model is a point cloud"};
constexpr TTextKey kCannotRebuild{"Mordana_Common_cannot_rebuild", "cannot rebuild"};
constexpr TTextKey kUnableToExtend{"Mordana_OExtendHoldes_UnableToExtendHoles", "Unable to extend holes"};
constexpr TTextKey kReplaceObjects{"Mordana_Common_ReplaceObjects", "try to replace objects"};

}  // namespace

TOExtendHolesFeatureForm::TOExtendHolesFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Extend Holes Feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OExtendHoles_Caption"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  ComboBoxThreshold =
      NewComboBox(p, "ComboBoxThreshold", {"Min. number of facets", "Min. boundary length"}, /*index=*/1);
  AddRow(grid, "LabelThreshold", "Thresholding using", ComboBoxThreshold);
  EditMinBoundaryFacets = NewSpinEdit(p, "EditMinBoundaryFacets", 0, 100000000, 5);
  AddRow(grid, "LabelMinBoundaryFacets", "Min. number of facets", EditMinBoundaryFacets);
  EditMinBoundaryLength = NewRangeEdit<TPBNumEdit>(p, "EditMinBoundaryLength", 0, 1000000, 4, 2);
  AddRow(grid, "LabelMinBoundaryLength", "Min. boundary length", EditMinBoundaryLength);
  EditNumExtensions = NewSpinEdit(p, "EditNumExtensions", 0, 1000, 1);
  AddRow(grid, "LabelNumExtensions", "Extend selections", EditNumExtensions);
  settings->addLayout(grid);
  ChBoxContractSplit = NewCheckBox(p, "ChBoxContractSplit", "Contract and split boundary", true);
  CheckBoxCurvatureCheck = NewCheckBox(p, "CheckBoxCurvatureCheck", "Curvature Check", true);
  settings->addWidget(ChBoxContractSplit);
  settings->addWidget(CheckBoxCurvatureCheck);
  auto* more = new QGridLayout;
  PBSuperSpinMaxCurv = NewRangeEdit<TPBSuperSpin>(p, "PBSuperSpinMaxCurv", 0, 1000, 1.0, 1, 0.1);
  AddRow(more, "LabelMaxCurv", "Max Curv", PBSuperSpinMaxCurv);
  PBSuperSpinIslandThreshold = NewRangeEdit<TPBSuperSpin>(p, "PBSuperSpinIslandThreshold", -1, 1000, -1.0, 1, 0.1);
  AddRow(more, "LabelIslandThreshold", "Island Threshold", PBSuperSpinIslandThreshold);
  settings->addLayout(more);
  ChBoxDeleteLoops = NewCheckBox(p, "ChBoxDeleteLoops", "Delete Loops", false);
  settings->addWidget(ChBoxDeleteLoops);
  LabelBoundaryCountT = NewLabel(p, "LabelBoundaryCountT", "Boundary count: ");
  LabelBoundariesSelected = NewLabel(p, "LabelBoundariesSelected", "Boundaries selected: ");
  settings->addWidget(LabelBoundaryCountT);
  settings->addWidget(LabelBoundariesSelected);
  // There is no count to show yet; the first preview that runs makes the label visible.
  LabelBoundaryCountT->hide();
  settings->addStretch(1);

  connect(ComboBoxThreshold, &QComboBox::currentIndexChanged, this, [this] { ComboBoxThresholdChange(); });
  // While FLoading is set, controls may be filled one after another, so a preview would work on
  // half-loaded settings. The curvature, island and check box controls have no such handler:
  // changing them does not refresh the preview.
  for (TIntegerEdit* edit : {EditMinBoundaryFacets, EditNumExtensions})
    edit->OnChangeValue = [this](TObject*) {
      if (!FLoading) ShowBoundaryThresholds();
    };
  EditMinBoundaryLength->OnChangeValue = [this](TObject*) {
    if (!FLoading) ShowBoundaryThresholds();
  };
  // The mode was preset to index 1 before its signal was connected, so the matching edit has to be
  // enabled here by hand.
  EnableLimits();
}

TOExtendHolesFeatureForm::~TOExtendHolesFeatureForm() = default;

// Takes a fresh snapshot of all the controls. Preview and rebuild both read it, so the holes
// highlighted and the holes processed follow the same limits.
TExtendHolesSettings TOExtendHolesFeatureForm::Settings() const {
  TExtendHolesSettings s;
  s.Threshold = ComboBoxThreshold->currentIndex();
  s.MinBoundaryFacets = EditMinBoundaryFacets->GetValue();
  s.MinBoundaryLength = static_cast<float>(EditMinBoundaryLength->GetValue());
  s.NumExtensions = EditNumExtensions->GetValue();
  s.ContractSplit = ChBoxContractSplit->isChecked();
  s.CurvatureCheck = CheckBoxCurvatureCheck->isChecked();
  s.MaxCurvature = static_cast<float>(PBSuperSpinMaxCurv->GetValue());
  s.IslandThreshold = static_cast<float>(PBSuperSpinIslandThreshold->GetValue());
  s.DeleteLoops = ChBoxDeleteLoops->isChecked();
  return s;
}

void TOExtendHolesFeatureForm::EnableLimits() {
  // Index 0 selects the facet count and enables that edit; with index 1 the length edit is enabled
  // instead. One of the two is active at a time.
  const bool byFacets = ComboBoxThreshold->currentIndex() == 0;
  EnableEdit(EditMinBoundaryFacets, byFacets);
  EnableEdit(EditMinBoundaryLength, !byFacets);
}

void TOExtendHolesFeatureForm::ComboBoxThresholdChange() {
  EnableLimits();
  // The enabling above runs even while loading, whereas the preview waits until loading is over.
  if (!FLoading) ShowBoundaryThresholds();
}

void TOExtendHolesFeatureForm::ShowBoundaryThresholds() {
  EnableLimits();
  // Without an input model the output serves as its own source. Without an output there is nothing
  // to draw on, so the labels keep their last text.
  TSysModel* input = FInputModel ? FInputModel : FOutputModel;
  if (!input || !FOutputModel) return;
  // Must precede the preview call, which works from the settings stored in the operation.
  FOperation.Settings = Settings();
  const TExtendHolesPreview preview = FOperation.ShowBoundaryThresholds(*FOutputModel, *input);
  LabelBoundaryCountT->setText(QStringLiteral("Boundary count: %1").arg(preview.Boundaries));
  LabelBoundariesSelected->setText(QStringLiteral("Boundaries selected: %1").arg(preview.Selected));
  LabelBoundaryCountT->show();
  // The preview changes the output model, so it is marked for the renderer before the redraw is
  // requested.
  FOutputModel->RenderInvalid = 1;
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOExtendHolesFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated,
                  kUnableToExtend.Key,
                  kUnableToExtend.Text,
                  false,
                  kReplaceObjects.Key,
                  kReplaceObjects.Text};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // Read when the cycle runs the lambda, not when it is set up, so the operation gets the values
    // the controls hold at that moment.
    FOperation.Settings = Settings();
    // The two failure messages are looked up here and handed over as finished text, so the
    // operation needs no access to the document.
    FOperation.Run(output, FormText(FAssemblyForm, kOExtendHolesFeatureFormPointCloud),
                   FormText(FAssemblyForm, kCannotRebuild));
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  // Without an output model the cycle operates on nothing: that is a
  // failure of its own.
  cycle.AfterFinish = [this] {
    if (!FOutputModel) throw Exception(FormText(FAssemblyForm, kOExtendHolesFeatureFormModelIsNil));
  };
  RunRebuildCycle(cycle);
}

void TOExtendHolesFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Runs after the base handler, so opening the form shows the counts and highlighted loops at
  // once, without an edit by the user.
  ShowBoundaryThresholds();
}

void TOExtendHolesFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // These are the keys that Rebuild uses, some through FormText and some in the cycle report. A
  // new message needs an entry here as well to be offered for translation.
  for (const TTextKey& text : {kOExtendHolesFeatureFormModelIsNil, kOExtendHolesFeatureFormPointCloud, kCannotRebuild,
                               kUnableToExtend, kReplaceObjects})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

TFixedRecordLayout OlderExtendHolesRecord() {
  TFixedRecordLayout layout;
  // First and last version are both 1, so this layout applies to version 1 records alone.
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  using T = TFixedFieldType;
  // Each field ties an offset to a control name. Three flags take 0 to 2, offset 3 is skipped so
  // that the four-byte values start at 4, 8, 12 and 16, and the last flag is at 20. The names must
  // match the object names given in the constructor. Curvature check, maximum curvature, island
  // threshold and loop deletion have no field in this layout.
  layout.Fields = {
      ControlField(0, T::Bool, "ChBoxKeyFeature"),        ControlField(1, T::Bool, "ChBoxShowGauge"),
      ControlField(2, T::Bool, "ChBoxOnlySelected"),      ControlField(4, T::Int32, "ComboBoxThreshold"),
      ControlField(8, T::Int32, "EditMinBoundaryFacets"), ControlField(12, T::Single, "EditMinBoundaryLength"),
      ControlField(16, T::Int32, "EditNumExtensions"),    ControlField(20, T::Bool, "ChBoxContractSplit")};
  return layout;
}

}  // namespace

void RegisterExtendHolesForm() {
  RegisterFeatureClass("TOExtendHolesFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOExtendHolesFeatureForm>(document); });
  RegisterTreeFileKind(afOExtendHoles,
                       OperationFormRecord(afOExtendHoles, 2, OlderExtendHolesRecord(), [](QWidget& form) {
                         // Called with the form so that the enabled limit follows the threshold
                         // mode in the record; a form of another type is ignored.
                         if (auto* extend = dynamic_cast<TOExtendHolesFeatureForm*>(&form))
                           extend->ComboBoxThresholdChange();
                       }));
}

namespace {
// Initialising this constant performs the registration, so no other code in this unit has to call
// it.
const bool kOExtendHolesFeatureFormRegistered = (RegisterExtendHolesForm(), true);
}  // namespace
