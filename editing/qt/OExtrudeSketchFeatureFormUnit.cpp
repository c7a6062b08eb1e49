/*
 * Offers the settings of a sketch extrusion and runs it as a step of the model's feature tree. The
 * constructor builds the controls and gives the extrusion component its starting state, and the
 * method box decides which parameter group is visible. Rebuild describes the run as a set of
 * callbacks and passes them to the shared rebuild cycle, which supplies the output model and the
 * gauge. The control values are read inside the run, so the extrusion works with what the form
 * shows at that moment. Registration at load time makes the form available to the document's
 * factory and the tree file.
 */
#include "editing/qt/OExtrudeSketchFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/qt/RadioGroupQt.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOExtrudeSketchFeatureForm);

TOExtrudeSketchFeatureForm::TOExtrudeSketchFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* top = new QGridLayout;
  // The order of the entries matters: ComboBoxExtrudeSketchMethodChange takes index 0 as the
  // straight extrusion.
  ComboBoxExtrudeSketchMethod =
      NewComboBox(PanelSettings, "ComboBoxExtrudeSketchMethod", {"Straight extrude", "Spline based extrude"}, 0);
  AddRow(top, "LabelExtrudeSketchMethod", "Method:", ComboBoxExtrudeSketchMethod);
  settings->addLayout(top);

  GroupBoxStraightExtrude = new QGroupBox(QStringLiteral("Straight extrude"), PanelSettings);
  GroupBoxStraightExtrude->setObjectName(QStringLiteral("GroupBoxStraightExtrude"));
  auto* straight = new QVBoxLayout(GroupBoxStraightExtrude);
  auto* grid = new QGridLayout;
  // Minimum 0, maximum 100000, start 1.0 and a step of 0.1, in millimetres as the label says.
  SpinEditExtrudeHeight =
      NewRangeEdit<TPBSuperSpin>(GroupBoxStraightExtrude, "SpinEditExtrudeHeight", 0, 100000, 1.0, 2, 0.1);
  AddRow(grid, "LabelExtrudeHeight", "Extrude height [mm]", SpinEditExtrudeHeight);
  // The range starts at 1, so the form cannot ask for an extrusion without layers.
  SpinEditNumLayers = NewSpinEdit(GroupBoxStraightExtrude, "SpinEditNumLayers", 1, 100000, 1);
  AddRow(grid, "LabelNumLayers", "Layers", SpinEditNumLayers);
  straight->addLayout(grid);
  ChBoxCloseBottom = NewCheckBox(GroupBoxStraightExtrude, "ChBoxCloseBottom", "Close bottom (closed contours)", true);
  ChBoxCloseTop = NewCheckBox(GroupBoxStraightExtrude, "ChBoxCloseTop", "Close top (closed contours)", true);
  straight->addWidget(ChBoxCloseBottom);
  straight->addWidget(ChBoxCloseTop);
  settings->addWidget(GroupBoxStraightExtrude);

  GroupBoxSplineExtrude = new QGroupBox(QStringLiteral("Spline based extrude"), PanelSettings);
  GroupBoxSplineExtrude->setObjectName(QStringLiteral("GroupBoxSplineExtrude"));
  settings->addWidget(GroupBoxSplineExtrude);

  auto* ends = new QGroupBox(QStringLiteral("Close ends"), PanelSettings);
  ends->setObjectName(QStringLiteral("GroupBoxCloseEnds"));
  auto* endsRow = new QHBoxLayout(ends);
  // Both radio groups share this list, so equal positions mean the same kind of closing at the
  // bottom and at the top.
  const QStringList closings{"None", "Planar", "Sphere"};
  RadioGroupCloseBottom = NewRadioGroup(ends, "RadioGroupCloseBottom", "Close bottom", closings);
  RadioGroupCloseTop = NewRadioGroup(ends, "RadioGroupCloseTop", "Close top", closings);
  endsRow->addWidget(RadioGroupCloseBottom);
  endsRow->addWidget(RadioGroupCloseTop);
  settings->addWidget(ends);

  auto* sketch = new QGroupBox(QStringLiteral("Sketch"), PanelSettings);
  sketch->setObjectName(QStringLiteral("GroupBoxSketch"));
  auto* sketchColumn = new QVBoxLayout(sketch);
  ChBoxClearSketchListOnExit = NewCheckBox(sketch, "ChBoxClearSketchListOnExit", "Clear sketch list on exit", true);
  sketchColumn->addWidget(ChBoxClearSketchListOnExit);
  settings->addWidget(sketch);
  settings->addStretch(1);

  // Gives the component defined values before the first run. They match the initial height of 1.0
  // and the single layer in the edits above, but Rebuild also passes the current control values
  // along with the component.
  qeSketchExtrudeComponentA1.Selection = false;
  qeSketchExtrudeComponentA1.ExtrudeMethod = cmStraightExtrude;
  qeSketchExtrudeComponentA1.ExtrudeHeight = 1.0f;
  qeSketchExtrudeComponentA1.ExtrudeLayers = 1;
  qeSketchExtrudeComponentA1.CloseExtrudeBottom = cmNone;
  qeSketchExtrudeComponentA1.CloseExtrudeTop = cmNone;
  // Connected once both group boxes exist, since the handler touches both. The box got its index
  // before the connection, so no signal has reached the handler yet and the direct call below has
  // to set the first visibility.
  connect(ComboBoxExtrudeSketchMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxExtrudeSketchMethodChange(); });
  ComboBoxExtrudeSketchMethodChange();
}

TOExtrudeSketchFeatureForm::~TOExtrudeSketchFeatureForm() = default;

// Any index other than 0, including the -1 that Qt gives for no selection, shows the spline group.
void TOExtrudeSketchFeatureForm::ComboBoxExtrudeSketchMethodChange() {
  const bool straight = ComboBoxExtrudeSketchMethod->currentIndex() == 0;
  GroupBoxStraightExtrude->setVisible(straight);
  GroupBoxSplineExtrude->setVisible(!straight);
}

// Builds a fresh copy from the controls on each call and keeps nothing, so there is no cached
// state to update when a control changes. The height edit's value is narrowed to float.
TExtrudeSketchSettings TOExtrudeSketchFeatureForm::Settings() const {
  TExtrudeSketchSettings s;
  s.Height = static_cast<float>(SpinEditExtrudeHeight->GetValue());
  s.Layers = SpinEditNumLayers->GetValue();
  s.CloseBottom = ChBoxCloseBottom->isChecked();
  s.CloseTop = ChBoxCloseTop->isChecked();
  s.ClearSketchListOnExit = ChBoxClearSketchListOnExit->isChecked();
  return s;
}

// Prepares the cycle and leaves its execution to RunRebuildCycle. The report text holds a %s for
// the reason of a failure.
void TOExtrudeSketchFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Mode = 1;
  cycle.RestoreInput = false;
  cycle.RestoreOnFailure = false;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to extrude sketch (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // Set anew for each run, so the component does not go on with the gauge of an earlier one.
    qeSketchExtrudeComponentA1.ProgressGauge = gauge;
    ExtrudeSketches(qeSketchExtrudeComponentA1, output, Settings());
  };
  cycle.AfterFinish = [this] {
    // A run that ends without an output model is turned into an exception here instead of passing
    // as a success.
    if (!FOutputModel) throw Exception("model is nil");
  };
  RunRebuildCycle(cycle);
}

void RegisterExtrudeSketchForm() {
  // The factory looks the form up by this string, so it has to stay equal to the class name. The
  // document becomes the owner; creator and window keep their null defaults.
  RegisterFeatureClass("TOExtrudeSketchFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOExtrudeSketchFeatureForm>(document); });
  RegisterTreeFileKind(afOExtrudeSketch, OwnComponentStateRecord());
}

namespace {
// Initialising this constant performs the registration, so nothing else in the program has to call
// it first.
const bool kOExtrudeSketchFeatureFormRegistered = (RegisterExtrudeSketchForm(), true);
}  // namespace
