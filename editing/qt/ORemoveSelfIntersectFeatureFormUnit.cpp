/*
 * Finds where a mesh passes through itself, cuts it there on a rebuild, and draws the crossings
 * found. Rebuild, the Show button, the debug step and the drawing all work through the one
 * FOperation, so each sees what the one before left in its component. That component also holds a
 * plain pointer to the input model, which Rebuild and FormHide set again so that drawing does not
 * follow it to a model that is gone. The form registers itself when the program starts.
 */
#include "editing/qt/ORemoveSelfIntersectFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Gauge.h"
#include "view/drawing/puCollisionBaseComponentADraw.h"
#include "view/drawing/puSearchCubeUnitDraw.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TORemoveSelfIntersectFeatureForm);

namespace {

constexpr const char* kORemoveSelfIntersectFeatureFormUnableToPerform =
    "Unable to perform remove self intersections (%s), try to replace objects";
constexpr int32_t kTubeColour = 0x008000;
constexpr int32_t kCubeColour = 0x0000FF;

}  // namespace

TORemoveSelfIntersectFeatureForm::TORemoveSelfIntersectFeatureForm(TComponent* owner, TComponent* creator,
                                                                   QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Remove Self Intersect"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* grid = new QGridLayout;
  PBSuperSpin_PipeSize = NewRangeEdit<TPBSuperSpin>(PanelSettings, "PBSuperSpin_PipeSize", 0, 1000, 0.01, 3, 0.001);
  AddRow(grid, "LabelPipeSize", "Intersection pipe size", PBSuperSpin_PipeSize);
  Label_SelfIntCount = new QLabel(QStringLiteral("0"), PanelSettings);
  Label_SelfIntCount->setObjectName(QStringLiteral("Label_SelfIntCount"));
  AddRow(grid, "LabelSelfIntCount", "Number of selfintersects", Label_SelfIntCount);
  settings->addLayout(grid);
  CheckBox_DrawCube = NewCheckBox(PanelSettings, "CheckBox_DrawCube", "Show search cube", false);
  settings->addWidget(CheckBox_DrawCube);
  auto* debug = new QHBoxLayout;
  // The upper bound is the largest int32_t, the type DebugStepClick casts this value to, so a
  // number within the range survives the cast.
  PBNumEdit_count = NewRangeEdit<TPBNumEdit>(PanelSettings, "PBNumEdit_count", 0, 2147483647.0, 0, 0);
  debug->addWidget(PBNumEdit_count, 1);
  DebugStep = new QPushButton(QStringLiteral("Debug step"), PanelSettings);
  DebugStep->setObjectName(QStringLiteral("DebugStep"));
  debug->addWidget(DebugStep);
  settings->addLayout(debug);
  settings->addStretch(1);

  CheckBox_watertight = NewCheckBox(GroupGeneral, "CheckBox_watertight", "Check watertight", false);
  // The base form must already have given GroupGeneral a layout, as the pointer is used unchecked.
  GroupGeneral->layout()->addWidget(CheckBox_watertight);
  BtnApply->setText(QStringLiteral("&Show"));

  connect(DebugStep, &QPushButton::clicked, this, [this] { DebugStepClick(); });
  // The tick is read inside OpenGLDraw, so a new picture is all that a toggle needs.
  const auto redraw = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  connect(CheckBox_DrawCube, &QCheckBox::toggled, this, redraw);
}

TORemoveSelfIntersectFeatureForm::~TORemoveSelfIntersectFeatureForm() = default;

void TORemoveSelfIntersectFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The component writes the whole output itself.
  cycle.RestoreInput = false;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, kORemoveSelfIntersectFeatureFormUnableToPerform, ""};
  // The lambda gets its input from FInputModel when it runs, not when it is set up, and chooses
  // between that model and a temporary copy.
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // FormShow enables the button again. A rebuild of the hidden form leaves it alone.
    if (isVisible()) BtnApply->setEnabled(false);
    if (gauge) gauge->SetProgress(0);
    if (FInputModel) {
      FOperation.Run(output, *FInputModel, CheckBox_watertight->isChecked());
    } else {
      // The first operation of a segment may stand without an input; it
      // works from a copy of the output for this one rebuild.
      TSysModel input;
      // Run takes its source and its target as separate models; without this copy the output would
      // have to serve as both.
      input.Assign(output);
      FOperation.Run(output, input, CheckBox_watertight->isChecked());
    }
    // Set before the redraw, so that the redraw already finds the flag.
    output.RenderInvalid = 1;
    if (FAssemblyForm) FAssemblyForm->Redraw();
    if (gauge) gauge->SetProgress(100);
  };
  RunRebuildCycle(cycle);
  // A copy of the output made for this one rebuild is gone; the cube is
  // drawn only for an input that lasts.
  FOperation.Component().IModel = FInputModel;
}

// Runs the search alone and shows the number it returns. Without both models the label keeps its
// old number, but the state still passes through rsRebuilding to rsBuilt.
void TORemoveSelfIntersectFeatureForm::BtnApplyClick() {
  SetState(rsRebuilding);
  if (FInputModel && FOutputModel)
    Label_SelfIntCount->setText(QString::number(FOperation.Show(*FInputModel, *FOutputModel)));
  SetState(rsBuilt);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TORemoveSelfIntersectFeatureForm::DebugStepClick() {
  if (!FInputModel || !FOutputModel) return;
  FOperation.DebugSteps(*FInputModel, *FOutputModel, static_cast<int32_t>(PBNumEdit_count->GetValue()));
  // The count reached goes back into the field, so the next click hands it in again and the walk
  // carries on unless the user types another number.
  PBNumEdit_count->SetValue(FOperation.DebugCount());
  Label_SelfIntCount->setText(QString::number(FOperation.SegmentCount()));
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TORemoveSelfIntersectFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // Undoes the disabling done by a rebuild while the form was visible.
  BtnApply->setEnabled(true);
  FOperation.ResetDebug();
}

void TORemoveSelfIntersectFeatureForm::FormHide() {
  // The base class goes first because FInputModel is read afterwards and must be the model that
  // remains once the form is hidden.
  TOFeatureForm::FormHide();
  // A private input copy went with the form.
  FOperation.Component().IModel = FInputModel;
  FOperation.ResetDebug();
}

void TORemoveSelfIntersectFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // Mode 0 alone gets the tubes and the cube; any other mode gets just what the base class draws.
  if (mode != 0) return;
  TpuSelfIntersectComponentA& c = FOperation.Component();
  // The size is read at each draw, so a changed value shows with the next redraw and needs no new
  // search.
  DrawCollisions(c, kTubeColour, /*AsLines=*/false, static_cast<float>(PBSuperSpin_PipeSize->GetValue()));
  // IModel is followed here, so it has to be null or point to a living model whenever a draw can
  // happen.
  if (CheckBox_DrawCube->isChecked() && c.IModel) DrawCells(*c.IModel->Facets.GetSearchCube(), kCubeColour, 1.0f);
}

void RegisterRemoveSelfIntersectForm() {
  RegisterFeatureClass("TORemoveSelfIntersectFeatureForm", [](TAssyForm* document) {
    return std::make_unique<TORemoveSelfIntersectFeatureForm>(document);
  });
  // Both kinds are served by the one class registered above, and each needs its own entry for the
  // tree file.
  for (TAssyFeature kind : {afORemSelfInt, afORemoveSelfInt}) RegisterTreeFileKind(kind, OwnComponentStateRecord());
}

namespace {
// The comma operator makes the call and then yields true, so initialising this constant registers
// the form without anyone calling for it.
const bool kORemoveSelfIntersectFeatureFormRegistered = (RegisterRemoveSelfIntersectForm(), true);
}  // namespace
