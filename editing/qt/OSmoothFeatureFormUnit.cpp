/*
 * Smooths the model at its place in the tree with one of five methods. The index of ComboBoxType
 * is the method number throughout: it decides which controls are visible, goes into Settings() and
 * is what older tree-file records are mapped to. Rebuild passes the settings to FOperation inside
 * the base's rebuild cycle and reports progress within the form's range. The record code at the
 * end restores the controls and then refreshes their visibility.
 */
#include "editing/qt/OSmoothFeatureFormUnit.h"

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
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOSmoothFeatureForm);

namespace {

// Each entry joins a translation key with the English text registered for it.
constexpr TTextKey kOSmoothFeatureFormCannotRebuild{"Mordana_Common_cannot_rebuild", "cannot rebuild"};
constexpr TTextKey kOSmoothFeatureFormUnableToPerform{"Mordana_OSmooth_UnableToPerform", "Unable to perform smooth"};

}  // namespace

TOSmoothFeatureForm::TOSmoothFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Smooth feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSmooth_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(PanelSettings, "LabelType", "Type:"));
  // The position of an item is its stored method number. Reordering the list would change the
  // meaning of saved settings and of the comparisons in ComboBoxTypeChange.
  ComboBoxType = NewComboBox(
      PanelSettings, "ComboBoxType",
      {"Taubin smooth", "Refine smooth", "Refine with Edge Swapping", "CurvatureFairing", "Minimum Curvature"}, 0);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);
  PanelSettingsTaubin = new QWidget(PanelSettings);
  PanelSettingsTaubin->setObjectName(QStringLiteral("PanelSettingsTaubin"));
  auto* grid = new QGridLayout(PanelSettingsTaubin);
  QWidget* p = PanelSettingsTaubin;
  EditIterations = NewSpinEdit(p, "EditIterations", 1, 10000, 2);
  LabelIterations = AddRow(grid, "LabelIterations", "Iterations", EditIterations);
  EditLambda = NewRangeEdit<TPBNumEdit>(p, "EditLambda", -1000, 1000, 0.25, 3);
  LabelLambda = AddRow(grid, "LabelLambda", "Lambda", EditLambda);
  EditKpb = NewRangeEdit<TPBNumEdit>(p, "EditKpb", -1000, 1000, 0.05, 2);
  LabelKpb = AddRow(grid, "LabelKpb", "Kpb", EditKpb);
  // The tiny lower limit keeps the level above zero; the curvature below uses the same limit.
  EditLevel = NewRangeEdit<TPBNumEdit>(p, "EditLevel", 1e-9, 1.0, 0.625, 3);
  LabelLevel = AddRow(grid, "LabelLevel", "Level", EditLevel);
  PBNumEditCurvature = NewRangeEdit<TPBNumEdit>(p, "PBNumEditCurvature", 1e-9, 1000, 5.0, 3);
  LabelCurvature = AddRow(grid, "LabelCurvature", "Curvature", PBNumEditCurvature);
  CheckBoxOnlyEdgeSwapping = NewCheckBox(p, "CheckBoxOnlyEdgeSwapping", "Only Edge Swapping", false);
  ChBoxKeepBound = NewCheckBox(p, "ChBoxKeepBound", "Keep Bound", false);
  ChBoxMeshOptimize = NewCheckBox(p, "ChBoxMeshOptimize", "Mesh Optimize", false);
  const int row = grid->rowCount();
  grid->addWidget(CheckBoxOnlyEdgeSwapping, row, 0, 1, 2);
  grid->addWidget(ChBoxKeepBound, row + 1, 0, 1, 2);
  grid->addWidget(ChBoxMeshOptimize, row + 2, 0, 1, 2);
  settings->addWidget(PanelSettingsTaubin);
  settings->addStretch(1);
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  // The first index was set before the signal was connected, so the visibility has to be worked
  // out once by hand.
  ComboBoxTypeChange();
}

TOSmoothFeatureForm::~TOSmoothFeatureForm() = default;

// Reads every control, including those hidden for the current method, so hidden values travel
// along with Type. OnlySelected comes from the base form.
TSmoothSettings TOSmoothFeatureForm::Settings() const {
  TSmoothSettings s;
  s.Type = ComboBoxType->currentIndex();
  s.Iterations = EditIterations->GetValue();
  s.Lambda = static_cast<float>(EditLambda->GetValue());
  s.Kpb = static_cast<float>(EditKpb->GetValue());
  s.Level = static_cast<float>(EditLevel->GetValue());
  s.Curvature = static_cast<float>(PBNumEditCurvature->GetValue());
  s.OnlyEdgeSwapping = CheckBoxOnlyEdgeSwapping->isChecked();
  s.KeepBound = ChBoxKeepBound->isChecked();
  s.MeshOptimize = ChBoxMeshOptimize->isChecked();
  s.OnlySelected = GetOnlySelected();
  return s;
}

// Hides what the chosen method does not use. For index 3, for instance, iterations, lambda and
// curvature are shown, while Kpb, level and the two edge-swapping boxes are hidden.
// ChBoxMeshOptimize is in no list, so its visibility is the same for all methods. Hiding a control
// does not reset its value.
void TOSmoothFeatureForm::ComboBoxTypeChange() {
  const int t = ComboBoxType->currentIndex();
  auto show = [](bool on, std::initializer_list<QWidget*> widgets) {
    for (QWidget* w : widgets) w->setVisible(on);
  };
  show(t != 4, {LabelIterations, EditIterations});
  show(t == 0 || t == 3, {LabelLambda, EditLambda});
  show(t == 0, {LabelKpb, EditKpb});
  show(t == 2, {LabelLevel, EditLevel, ChBoxKeepBound, CheckBoxOnlyEdgeSwapping});
  show(t == 3, {LabelCurvature, PBNumEditCurvature});
}

void TOSmoothFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsTranslated, kOSmoothFeatureFormUnableToPerform.Key,
                  kOSmoothFeatureFormUnableToPerform.Text};
  // The settings are taken when the cycle runs this step. The operation gets only the output model
  // and works on it directly. The gauge may be null, so it is tested before both progress calls.
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(GetProgressMin());
    FOperation.Settings = Settings();
    FOperation.Run(output, gauge, GetProgressMin(), GetProgressMax(),
                   FormText(FAssemblyForm, kOSmoothFeatureFormCannotRebuild));
    if (gauge) gauge->SetProgress(GetProgressMax());
  };
  RunRebuildCycle(cycle);
}

void TOSmoothFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Applied again after the base has shown the form, so the visible controls match the current
  // method.
  ComboBoxTypeChange();
}

void TOSmoothFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // The texts are registered with the assembly form, so without one only the base's keys are
  // handled.
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kOSmoothFeatureFormCannotRebuild, kOSmoothFeatureFormUnableToPerform})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

// ---- The tree-file record

namespace {

// The older records kept the method as 1, 2 or 3 for the first three items.
TFixedField OlderSmoothType(uint16_t lastVersion, int16_t highest) {
  TFixedField field;
  field.Offset = 4;
  field.Type = TFixedFieldType::Int16;
  field.LastVersion = lastVersion;
  field.FirstVersion = lastVersion == 1 ? 1 : 2;
  field.Set = [highest](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    auto* form = dynamic_cast<TOSmoothFeatureForm*>(item.GetData());
    if (form && value.Int >= 1 && value.Int <= highest)
      form->ComboBoxType->setCurrentIndex(static_cast<int>(value.Int - 1));
  };
  return field;
}

TFixedRecordLayout OlderSmoothRecords() {
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  using T = TFixedFieldType;
  // Offsets are byte positions in the old records and include gaps: the Int16 method takes bytes 4
  // and 5, and the iterations start at 8. They must not be closed up, or old files would be
  // misread. The control names must match the object names given in the constructor.
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"),
                   ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected"),
                   OlderSmoothType(1, 1),
                   OlderSmoothType(2, 3),
                   ControlField(8, T::Int32, "EditIterations"),
                   ControlField(12, T::Single, "EditKpb", 2),
                   ControlField(16, T::Single, "EditLambda", 2),
                   ControlField(20, T::Single, "EditLevel", 2),
                   ControlField(24, T::Bool, "CheckBoxOnlyEdgeSwapping", 2)};
  return layout;
}

}  // namespace

void RegisterSmoothForm() {
  RegisterFeatureClass("TOSmoothFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSmoothFeatureForm>(document); });
  // Versions 1 and 2 are read through the fixed layout above. The callback updates the visible
  // controls after a record is read, which also covers a stored method equal to the current one,
  // where the combo box emits no signal.
  RegisterTreeFileKind(afOSmooth, OperationFormRecord(afOSmooth, 3, OlderSmoothRecords(), [](QWidget& form) {
                         if (auto* smooth = dynamic_cast<TOSmoothFeatureForm*>(&form)) smooth->ComboBoxTypeChange();
                       }));
}

namespace {
// Initializing this constant runs the registration; the value true only gives the expression a
// result.
const bool kOSmoothFeatureFormRegistered = (RegisterSmoothForm(), true);
}  // namespace
