/*
 * Runs the edge-fillet component on the model passing through this place in the tree and lets the
 * user compare the result with the original. Rebuild wires the component to the input, output and
 * gauge inside the cycle's lambda. The compare button drives SetShowOriginal, whose state FormHide
 * must undo. Registration happens during static initialisation.
 */
#include "editing/qt/OEdgeFilletFeatureFormUnit.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOEdgeFilletFeatureForm);

TOEdgeFilletFeatureForm::TOEdgeFilletFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Edge Fillet"));
  auto* settings = new QVBoxLayout(PanelSettings);
  BtnShowOriginal = NewButton(PanelSettings, "BtnShowOriginal", "Show Original", nullptr);
  settings->addWidget(BtnShowOriginal);
  settings->addStretch(1);
  ivEdgeFilletComponentA1.Selection = false;
  // Pressed and released are used instead of clicked, because the original is shown just as long
  // as the button is held.
  connect(BtnShowOriginal, &QPushButton::pressed, this, [this] { SetShowOriginal(true); });
  connect(BtnShowOriginal, &QPushButton::released, this, [this] { SetShowOriginal(false); });
}

TOEdgeFilletFeatureForm::~TOEdgeFilletFeatureForm() = default;

void TOEdgeFilletFeatureForm::SetShowOriginal(bool value) {
  FShowOriginal = value;
  ShowOriginalModel(FTreeItem, value);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOEdgeFilletFeatureForm::FormHide() {
  // If the form is hidden while the button is held, the view would otherwise stay on the original
  // model.
  if (FShowOriginal) SetShowOriginal(false);
  TOFeatureForm::FormHide();
}

void TOEdgeFilletFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform edge fillet (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // The models and gauge are set on every run, since the cycle supplies output and gauge anew
    // each time.
    ivEdgeFilletComponentA1.IModel = GetInputModel();
    ivEdgeFilletComponentA1.OModel = &output;
    ivEdgeFilletComponentA1.ProgressGauge = gauge;
    ivEdgeFilletComponentA1.Execute();
    // Comes after Execute, so the facet and vertex normals match the geometry it leaves.
    output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  };
  RunRebuildCycle(cycle);
}

void RegisterEdgeFilletForm() {
  RegisterFeatureClass("TOEdgeFilletFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOEdgeFilletFeatureForm>(document); });
  RegisterTreeFileKind(afOEdgeFillet, OwnComponentStateRecord());
}

namespace {
const bool kOEdgeFilletFeatureFormRegistered = (RegisterEdgeFilletForm(), true);
}  // namespace
