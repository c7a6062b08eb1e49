/*
 * Builds the form of a tree feature that makes a shell from its input model, with optional
 * smoothing and decimating afterwards, and registers the form with its records. The parameters
 * live in the controls, except for the cut plane, which other code sets and the form merely
 * stores. A rebuild combines both into one settings value and passes it on with the input and a
 * separate output model.
 */
#include "editing/qt/OShellFeatureFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"

WB_REGISTER_CLASS(TOShellFeatureForm);

namespace {

// A group whose heading is its check box, the group's own caption blank.
QGroupBox* CheckedGroup(QWidget* parent, const char* name, QCheckBox* check, QGridLayout*& grid) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(QString::fromLatin1(name));
  grid = new QGridLayout(group);
  grid->addWidget(check, 0, 0, 1, 3);
  return group;
}

}  // namespace

TOShellFeatureForm::TOShellFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Shell feature"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* main = new QGroupBox(QStringLiteral(" Shelling parameters "), PanelSettings);
  main->setObjectName(QStringLiteral("GroupBoxShelling"));
  auto* grid = new QGridLayout(main);
  EditWallThickness = NewRangeEdit<TPBSuperSpin>(main, "EditWallThickness", 0, 100, 1.0, 2, 0.01);
  AddRow(grid, "LabelWallThickness", "Wall thickness", EditWallThickness, NewLabel(main, "LabelMm1", "mm"));
  EditReduceFactor = NewRangeEdit<TPBSuperSpin>(main, "EditReduceFactor", 0, 1000, 1.0, 1, 0.1);
  AddRow(grid, "LabelReduceFactor", "Triangles reduction ", EditReduceFactor);
  ChBoxPostCloseHoles = NewCheckBox(main, "ChBoxPostCloseHoles", "Post close holes", false);
  ChBoxOffsetOnly = NewCheckBox(main, "ChBoxOffsetOnly", "Offset only", false);
  // The row count is asked for anew at each call, so the second box lands one row below the first
  // instead of on top of it.
  grid->addWidget(ChBoxPostCloseHoles, grid->rowCount(), 0, 1, 3);
  grid->addWidget(ChBoxOffsetOnly, grid->rowCount(), 0, 1, 3);
  settings->addWidget(main);

  ChBoxPostSmooth = NewCheckBox(PanelSettings, "ChBoxPostSmooth", "Post smooth", false);
  // Set by CheckedGroup; it must not be used before that call.
  QGridLayout* smoothGrid = nullptr;
  QGroupBox* smooth = CheckedGroup(PanelSettings, "GroupBoxPostSmooth", ChBoxPostSmooth, smoothGrid);
  EditPostSmoothIterations = NewRangeEdit<TPBSuperSpin>(smooth, "EditPostSmoothIterations", 0, 1000, 1, 0, 1);
  AddRow(smoothGrid, "LabelPostSmoothIterations", "Iterations", EditPostSmoothIterations);
  EditPostSmoothFactor = NewRangeEdit<TPBSuperSpin>(smooth, "EditPostSmoothFactor", 0, 100, 0.4, 2, 0.05);
  AddRow(smoothGrid, "LabelPostSmoothFactor", "Smooth level", EditPostSmoothFactor, NewLabel(smooth, "LabelMm2", "mm"));
  settings->addWidget(smooth);

  ChBoxPostDecimate = NewCheckBox(PanelSettings, "ChBoxPostDecimate", "Post decimate", false);
  QGridLayout* decimateGrid = nullptr;
  QGroupBox* decimate = CheckedGroup(PanelSettings, "GroupBoxPostDecimate", ChBoxPostDecimate, decimateGrid);
  EditPostDecimateAccuracy = NewRangeEdit<TPBSuperSpin>(decimate, "EditPostDecimateAccuracy", 0, 100, 0.01, 2, 0.01);
  AddRow(decimateGrid, "LabelPostDecimateAccuracy", "Decimate accuracy", EditPostDecimateAccuracy,
         NewLabel(decimate, "LabelMm3", "mm"));
  settings->addWidget(decimate);
  settings->addStretch(1);
}

TOShellFeatureForm::~TOShellFeatureForm() = default;

// Gathers all that BuildShell needs at the time of the call. The check boxes for smoothing and
// decimating are passed on beside their values, so the values are filled in even when a step is
// switched off.
TShellSettings TOShellFeatureForm::Settings() const {
  TShellSettings s;
  s.WallThickness = static_cast<float>(EditWallThickness->GetValue());
  s.ReduceFactor = static_cast<float>(EditReduceFactor->GetValue());
  s.PostCloseHoles = ChBoxPostCloseHoles->isChecked();
  s.OffsetOnly = ChBoxOffsetOnly->isChecked();
  s.PostSmooth = ChBoxPostSmooth->isChecked();
  // The edit delivers a floating-point value, and rounding protects the count from small errors:
  // 2.9999 becomes 3, where a plain cast would give 2.
  s.PostSmoothIterations = static_cast<int32_t>(std::lround(EditPostSmoothIterations->GetValue()));
  s.PostSmoothLevel = static_cast<float>(EditPostSmoothFactor->GetValue());
  s.PostDecimate = ChBoxPostDecimate->isChecked();
  s.PostDecimateAccuracy = static_cast<float>(EditPostDecimateAccuracy->GetValue());
  // The plane has no control on the form; it is whatever SetTipPlane stored last.
  s.CutPlanePoint = FCutPlanePoint;
  s.CutPlaneNormal = FCutPlaneNormal;
  return s;
}

// Updates the remembered value and the edit together. Settings and GetTipPlaneWallThickness read
// the edit, so that is where a new value takes effect.
void TOShellFeatureForm::SetWallThickness(float value) {
  if (value == FWallThickness) return;
  FWallThickness = value;
  EditWallThickness->SetValue(value);
}

// Only stores the plane and starts no rebuild; the next Rebuild picks it up through Settings. The
// normal is kept as given, without being brought to unit length here.
void TOShellFeatureForm::SetTipPlane(const TVector3f& point, const TVector3f& normal) {
  FCutPlanePoint = point;
  FCutPlaneNormal = normal;
}

float TOShellFeatureForm::GetTipPlaneWallThickness() const { return static_cast<float>(EditWallThickness->GetValue()); }

// Runs the shell through the base form's rebuild cycle, which gets the message to report on
// failure.
void TOShellFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent,
                  "Unable to perform shell (%s), try with another shell thickness", ""};
  cycle.Report.SlotOnlyWhileVisible = true;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    TSysModel* input = GetInputModel();
    // The shell is built from one model into another, so the step does nothing when there is no
    // input or when the feature works in place and both are the same object.
    if (!input || input == &output) return;
    BuildShell(*input, output, Settings(), gauge);
  };
  RunRebuildCycle(cycle);
}

// Registers the factory for the class name and the record for the node kind. Version 1 records
// held three flags and the wall thickness only, so for such a file the other controls are not
// touched by this layout.
void RegisterShellForm() {
  RegisterFeatureClass("TOShellFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOShellFeatureForm>(document); });
  TFixedRecordLayout older;
  older.FirstReadVersion = 1;
  older.LastReadVersion = 1;
  using T = TFixedFieldType;
  TFixedField thickness;
  thickness.Offset = 4;
  thickness.Type = T::Single;
  // The thickness goes through SetWallThickness and not straight into the control, so that the
  // remembered value and the edit agree after loading. An item holding another feature is skipped.
  thickness.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (auto* form = dynamic_cast<TOShellFeatureForm*>(item.GetData()))
      form->SetWallThickness(static_cast<float>(value.Float));
  };
  older.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                  ControlField(2, T::Bool, "ChBoxOnlySelected"), thickness};
  RegisterTreeFileKind(afOShell, OperationFormRecord(afOShell, 2, std::move(older)));
}

namespace {
// Evaluated during static initialisation, which registers the form before a document asks for it.
const bool kOShellFeatureFormRegistered = (RegisterShellForm(), true);
}  // namespace
