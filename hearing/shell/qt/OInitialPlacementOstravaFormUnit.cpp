/*
 * Hooks the base placement editor's show and hide steps and registers the form by class name, so
 * that the editor factory can build it for a document. On showing, the step list reached through
 * the document's skin sets the advanced group and the vent spline before the base FormShow runs.
 * Without a skin, list or placement step, the group is collapsed and the spline left alone.
 */
#include "hearing/shell/qt/OInitialPlacementOstravaFormUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "view/qt/voGroupControlUnit.h"

TOInitialPlacementOstravaForm::TOInitialPlacementOstravaForm(TComponent* owner, QWidget* window)
    : TOInitialPlacementFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("OInitialPlacementOstravaForm"));
}

void TOInitialPlacementOstravaForm::FormShow() {
  const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
  TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    // As in the edition's other editors: the advanced group opens only when
    // the step list asks for it.
    const bool advanced =
        steps && steps->GetElectronicsPlacementStep() && steps->GetElectronicsPlacementStep()->ShowAdvanced;
    GroupAdvanced->SetCollapsed(!advanced);
  }
  TOInitialPlacementFeature* f = Feature();
  // Outside the first-show block, so each show applies the current setting to the vent the feature
  // holds now.
  if (f && steps && steps->GetElectronicsPlacementStep()) {
    THearingInstrumentComponentList& components = f->GetComponents();
    const int32_t index = components.IndexOfType(ctCUSTOM3, 0);
    // A negative index means no such component; the cast also skips one of another class. A
    // setting of 5 gives a drag parameter of 0.5.
    if (index >= 0)
      if (auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(components.GetComponent(index)))
        vent->Spline->SetDragParameter(static_cast<float>(steps->GetElectronicsPlacementStep()->GetPointDragging()) /
                                       10.0f);
  }
  TOInitialPlacementFeatureBaseForm::FormShow();
}

void TOInitialPlacementOstravaForm::FormHide() {
  TOInitialPlacementFeatureBaseForm::FormHide();
  // Comes after the base's hide work, and is skipped when the form has no feature.
  if (TOInitialPlacementFeature* f = Feature()) f->RefreshDisplayModels();
}

void RegisterInitialPlacementOstravaEditor() {
  RegisterFeatureEditorClass("TOInitialPlacementOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOInitialPlacementOstravaForm>(document);
                             });
}

namespace {
// The comma expression runs the registration during static initialisation and yields true for the
// constant.
const bool kOInitialPlacementOstravaFormRegistered = (RegisterInitialPlacementOstravaEditor(), true);
}  // namespace
