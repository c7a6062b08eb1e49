#include "editing/qt/OMeshOptimizationFeatureFormUnit.h"

#include <QLabel>
#include <QVBoxLayout>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOMeshOptimizationFeatureForm);

TOMeshOptimizationFeatureForm::TOMeshOptimizationFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Mesh optimization"));
  auto* settings = new QVBoxLayout(PanelSettings);
  settings->addWidget(NewLabel(PanelSettings, "LabelOptimize", "Press 'Ok' or 'Apply' to optimize mesh"));
  settings->addStretch(1);
}

TOMeshOptimizationFeatureForm::~TOMeshOptimizationFeatureForm() = default;

void TOMeshOptimizationFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The colouring changes no shape, so starting from the input changes
  // nothing while the form shows; a rebuild of the tree would otherwise pass
  // on whatever the output held before, empty after a tree was opened.
  cycle.RestoreInput = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform Mesh optimization: (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    if (!GetInputModel()) return;
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    ColourByNormalSpread(output);
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

void RegisterMeshOptimizationForm() {
  RegisterFeatureClass("TOMeshOptimizationFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOMeshOptimizationFeatureForm>(document); });
  RegisterTreeFileKind(afOMeshOpt, OwnComponentStateRecord());
}

namespace {
const bool kOMeshOptimizationFeatureFormRegistered = (RegisterMeshOptimizationForm(), true);
}  // namespace
