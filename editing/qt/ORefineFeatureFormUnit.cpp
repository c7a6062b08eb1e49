/*
 * Builds the refine form's controls and runs the refinement with their values inside the base
 * form's rebuild cycle. Settings gathers the controls into a TRefineSettings just before the
 * operation runs, so they are the only store of the user's choices. ComboBoxTypeChange keeps the
 * edge-length row in step with the type and is called on construction, on showing and from the
 * tree-file record's callback. The static initialiser at the end registers the form class and that
 * record.
 */
#include "editing/qt/ORefineFeatureFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TORefineFeatureForm);

namespace {

constexpr TTextKey kORefineFeatureFormCannotRebuild{"Mordana_Common_cannot_rebuild", "cannot rebuild"};
constexpr TTextKey kUnableToRefine{"Mordana_ORefine_UnableToRefine", "Unable to refine mesh"};
constexpr TTextKey kORefineFeatureFormReplaceObjects{"Mordana_Common_ReplaceObjects", "try to replace objects"};

}  // namespace

TORefineFeatureForm::TORefineFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Refine feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_ORefine_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* grid = new QGridLayout;
  // The list position is the type number that Settings passes on, and ComboBoxTypeChange tests for
  // 1, so the order must stay.
  ComboBoxType = NewComboBox(PanelSettings, "ComboBoxType", {"Normal Refine", "Max Edge Length Refine"}, 0);
  AddRow(grid, "LabelType", "Type:", ComboBoxType);
  // The angle runs from 0 to 180 degrees and starts at 180, the top of its range.
  EditMaxEdgeAngle = NewRangeEdit<TPBSuperSpin>(PanelSettings, "EditMaxEdgeAngle", 0, 180, 180, 1, 0.1);
  AddRow(grid, "LabelMaxEdgeAngle", "Refine edges bellow (degress):", EditMaxEdgeAngle);
  // The range starts at 0.01, which keeps the length limit above zero.
  PBSuperSpinMaxEdgeLength =
      NewRangeEdit<TPBSuperSpin>(PanelSettings, "PBSuperSpinMaxEdgeLength", 0.01, 1000, 0.2, 2, 0.01);
  LabelMaxEdgeLength = AddRow(grid, "LabelMaxEdgeLength", "Max Edge Length:", PBSuperSpinMaxEdgeLength);
  settings->addLayout(grid);
  settings->addStretch(1);
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  ComboBoxTypeChange();
}

TORefineFeatureForm::~TORefineFeatureForm() = default;

// Both limits are filled in whatever the type, so the length is passed on even while its row is
// hidden.
TRefineSettings TORefineFeatureForm::Settings() const {
  TRefineSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.MaxEdgeAngle = static_cast<float>(EditMaxEdgeAngle->GetValue());
  s.MaxEdgeLength = static_cast<float>(PBSuperSpinMaxEdgeLength->GetValue());
  s.OnlySelected = GetOnlySelected();
  return s;
}

void TORefineFeatureForm::ComboBoxTypeChange() {
  const bool lengths = ComboBoxType->currentIndex() == 1;
  LabelMaxEdgeLength->setVisible(lengths);
  PBSuperSpinMaxEdgeLength->setVisible(lengths);
}

void TORefineFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kUnableToRefine.Key, kUnableToRefine.Text};
  // The braces above fill only the first three members of the report; setting the suffix by name
  // leaves the others at their defaults.
  cycle.Report.SuffixKey = kORefineFeatureFormReplaceObjects.Key;
  cycle.Report.SuffixDefault = kORefineFeatureFormReplaceObjects.Text;
  // Every rebuild, Apply on the open form too, starts from the input, so
  // that what the form shows is what the tree's rebuild gives.
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // The operation is given output alone, so the mesh to refine must already be in it. The gauge
    // moves between this feature's own progress bounds.
    FOperation.Settings = Settings();
    FOperation.Run(output, gauge, GetProgressMin(), GetProgressMax(),
                   FormText(FAssemblyForm, kORefineFeatureFormCannotRebuild));
  };
  RunRebuildCycle(cycle);
}

// Arranges the edge-length row again, as the type may have changed while the form was hidden.
void TORefineFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ComboBoxTypeChange();
}

void TORefineFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // Without an assembly form there is nowhere to register the texts, so only the base class's part
  // is done.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kORefineFeatureFormCannotRebuild, kUnableToRefine, kORefineFeatureFormReplaceObjects})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// The version 1 record is three one-byte flags at offsets 0 to 2. It holds no type, angle or
// length, so it has nothing to give those controls.
TFixedRecordLayout OlderRefineRecord() {
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected")};
  return layout;
}

}  // namespace

// The callback sets the edge-length row to match the form's type, and does nothing for a form of
// another class.
void RegisterRefineForm() {
  RegisterFeatureClass("TORefineFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TORefineFeatureForm>(document); });
  RegisterTreeFileKind(afORefine, OperationFormRecord(afORefine, 2, OlderRefineRecord(), [](QWidget& form) {
                         if (auto* refine = dynamic_cast<TORefineFeatureForm*>(&form)) refine->ComboBoxTypeChange();
                       }));
}

namespace {
// Initialising this constant runs the registration at program start; its value, always true,
// carries no information.
const bool kORefineFeatureFormRegistered = (RegisterRefineForm(), true);
}  // namespace
