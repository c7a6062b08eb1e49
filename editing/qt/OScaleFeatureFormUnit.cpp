/*
 * Builds the form of a tree feature that scales, flips or mirrors the model passing through it,
 * and registers the form with its current and older record layouts. Choosing a type may fill the
 * origin edits at once, while a rebuild only reads the edits as they stand and passes them to the
 * operation. A centre taken from a model is therefore fixed at the moment of choosing and does not
 * follow later changes to the model.
 */
#include "editing/qt/OScaleFeatureFormUnit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOScaleFeatureForm);

TOScaleFeatureForm::TOScaleFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Scale feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OScale_Caption"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  // The position of an entry is its meaning: the index goes unchanged into TScaleSettings and
  // ScaleTypeCentre, so entries must not be reordered without changing those as well.
  ComboBoxType =
      NewComboBox(p, "ComboBoxType", {"Origin", "Center of Mass", "Manual", "Swap normals", "Mirror"}, stsOrigin);
  AddRow(grid, "LabelType", "Type:", ComboBoxType);
  EditScaleFactor = NewRangeEdit<TPBNumEdit>(p, "EditScaleFactor", -1e6, 1e6, 1.0, 2);
  AddRow(grid, "LabelScaleFactor", "Scale Factor", EditScaleFactor);
  const char* names[3] = {"EditOriginX", "EditOriginY", "EditOriginZ"};
  const char* captions[3] = {"Origin X", "Origin Y", "Origin Z"};
  TPBNumEdit** edits[3] = {&EditOriginX, &EditOriginY, &EditOriginZ};
  for (int i = 0; i < 3; ++i) {
    *edits[i] = NewRangeEdit<TPBNumEdit>(p, names[i], -1e6, 1e6, 0.0, 2);
    // Skipping the four letters of "Edit" turns "EditOriginX" into "OriginX", which gives the
    // names "LabelOriginX" and "LabelOriginXUnit".
    const std::string label = std::string("Label") + (names[i] + 4);
    AddRow(grid, label.c_str(), captions[i], *edits[i], NewLabel(p, (label + "Unit").c_str(), "mm"));
  }
  settings->addLayout(grid);
  settings->addStretch(1);
  // Connected after the box was filled, so its first selection does not count as a choice. While
  // FLoading is set the handler stays quiet, which keeps origins being loaded from being replaced
  // by a computed centre.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoading) ComboBoxTypeChange();
  });
}

TOScaleFeatureForm::~TOScaleFeatureForm() = default;

TScaleSettings TOScaleFeatureForm::Settings() const {
  TScaleSettings s;
  s.TypeIndex = ComboBoxType->currentIndex();
  s.ScaleFactor = static_cast<float>(EditScaleFactor->GetValue());
  s.Origin = {static_cast<float>(EditOriginX->GetValue()), static_cast<float>(EditOriginY->GetValue()),
              static_cast<float>(EditOriginZ->GetValue())};
  return s;
}

void TOScaleFeatureForm::ComboBoxTypeChange() {
  // An operation working in place has no input of its own: the centre is
  // that of the model it works on.
  TSysModel* model = GetInputModel() ? GetInputModel() : GetOutputModel();
  TVector3f centre;
  // A false result means that no centre was delivered, and the edits keep what they hold.
  if (!ScaleTypeCentre(ComboBoxType->currentIndex(), model, centre)) return;
  EditOriginX->SetValue(centre.X);
  EditOriginY->SetValue(centre.Y);
  EditOriginZ->SetValue(centre.Z);
}

void TOScaleFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform scale (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(GetProgressMin());
    // The settings are read when the cycle runs the operation, so the latest values in the
    // controls count.
    FOperation.Settings = Settings();
    FOperation.Run(output, GetInputModel());
  };
  cycle.AfterFinish = [this] {
    // This callback is not given the gauge, so it asks for the cycle's own, which may be null.
    if (TGauge* gauge = CycleGauge()) gauge->SetProgress(GetProgressMax());
  };
  RunRebuildCycle(cycle);
}

// ---- The tree-file record

namespace {

// The oldest record kept the type as 1, 2 or 3 for the first three items.
TFixedField OlderScaleType() {
  TFixedField field;
  field.Offset = 4;
  field.Type = TFixedFieldType::Int16;
  field.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    auto* form = dynamic_cast<TOScaleFeatureForm*>(item.GetData());
    // Maps 1, 2 and 3 to the entries 0, 1 and 2, so a stored 2 selects "Center of Mass". Any other
    // number leaves the current selection alone.
    if (form && value.Int >= 1 && value.Int <= 3) form->ComboBoxType->setCurrentIndex(static_cast<int>(value.Int - 1));
  };
  return field;
}

// Layout for reading version 1 records only, which is why no write version is set. The type takes
// bytes 4 and 5 and the scale factor starts at 8; the offsets follow the old files and must not be
// closed up.
TFixedRecordLayout OlderScaleRecord() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"),   ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected"), OlderScaleType(),
                   ControlField(8, T::Single, "EditScaleFactor"), ControlField(12, T::Single, "EditOriginX"),
                   ControlField(16, T::Single, "EditOriginY"),    ControlField(20, T::Single, "EditOriginZ")};
  return layout;
}

}  // namespace

void RegisterScaleForm() {
  RegisterFeatureClass("TOScaleFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOScaleFeatureForm>(document); });
  RegisterTreeFileKind(afOScale, OperationFormRecord(afOScale, 2, OlderScaleRecord()));
}

namespace {
// The comma expression runs the registration while static objects are initialised; the constant
// exists only to trigger it.
const bool kOScaleFeatureFormRegistered = (RegisterScaleForm(), true);
}  // namespace
