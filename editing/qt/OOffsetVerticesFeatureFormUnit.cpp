/*
 * Rebuilds the output model by handing the input model and one distance to OffsetVerticesOnly. The
 * distance has no field of its own: it is held by the edit control, and the rebuild reads it
 * there. Registration at program start lets a document create the form by class name and ties the
 * distance to a fixed place in the form's file record.
 */
#include "editing/qt/OOffsetVerticesFeatureFormUnit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "editing/OShellOperationUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOOffsetVerticesFeatureForm);

TOOffsetVerticesFeatureForm::TOOffsetVerticesFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Offset vertices"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(PanelSettings, "LabelType", "Type:"));
  ComboBoxType = NewComboBox(PanelSettings, "ComboBoxType", {"Inside"}, -1);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);
  auto* group = new QGroupBox(PanelSettings);
  group->setObjectName(QStringLiteral("GroupBoxOffset"));
  auto* grid = new QGridLayout(group);
  EditOffsetDistance = NewRangeEdit<TPBNumEdit>(group, "EditOffsetDistance", -1000, 1000, 1.0, 2);
  AddRow(grid, "LabelOffsetDistance", "Offset distance", EditOffsetDistance, NewLabel(group, "LabelMm", "mm"));
  settings->addWidget(group);
  settings->addStretch(1);
}

TOOffsetVerticesFeatureForm::~TOOffsetVerticesFeatureForm() = default;

void TOOffsetVerticesFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain,
                  "Unable to perform vertex offset (%s), try with another offset distance", ""};
  // The output is replaced by the points anyway, and a failure keeps what
  // the component wrote.
  cycle.RestoreInput = false;
  cycle.RestoreOnFailure = false;
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    TSysModel* input = GetInputModel();
    // The input is read while the output is written, so nothing is done when both are the same
    // model or when there is no input.
    if (!input || input == &output) return;
    OffsetVerticesOnly(*input, output, static_cast<float>(EditOffsetDistance->GetValue()));
    output.RenderInvalid = 1;
  };
  RunRebuildCycle(cycle);
}

void RegisterOffsetVerticesForm() {
  RegisterFeatureClass("TOOffsetVerticesFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOOffsetVerticesFeatureForm>(document); });
  TFixedRecordLayout layout;
  layout.Kind = afOOffsetVe;
  layout.BlockSize = 224;
  // A Single at offset 0 takes the first 4 of the block's 224 bytes. The name must stay equal to
  // the one the constructor gives the control.
  layout.Fields = {ControlField(0, TFixedFieldType::Single, "EditOffsetDistance")};
  RegisterTreeFileKind(afOOffsetVe, LoadingFixedRecord(std::move(layout)));
}

namespace {
// The comma expression runs the registration and yields true, so it happens while the program's
// globals are initialised.
const bool kOOffsetVerticesFeatureFormRegistered = (RegisterOffsetVerticesForm(), true);
}  // namespace
