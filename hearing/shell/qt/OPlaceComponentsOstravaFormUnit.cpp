/*
 * Hooks the show step of the base component placement editor and registers the form by class name
 * for the editor factory. The first show sets the theme and the advanced group from the document's
 * step list, then every show continues in the base FormShow.
 */
#include "hearing/shell/qt/OPlaceComponentsOstravaFormUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "view/qt/voGroupControlUnit.h"

TOPlaceComponentsOstravaForm::TOPlaceComponentsOstravaForm(TComponent* owner, QWidget* window)
    : TOPlaceComponentsFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("OPlaceComponentsOstravaForm"));
}

void TOPlaceComponentsOstravaForm::FormShow() {
  // Later shows skip this block, so a group the user has opened or closed is not reset here.
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    const IHearingShellSkin* skin = FindHearingShellSkin(FAssemblyForm);
    const TjaOstravaCustomizationStepList* steps = skin ? skin->GetCustomizationStepList() : nullptr;
    // Any missing link, from skin to step, gives false and so a collapsed group.
    const bool advanced =
        steps && steps->GetElectronicsPlacement2Step() && steps->GetElectronicsPlacement2Step()->ShowAdvanced;
    GroupAdvanced->SetCollapsed(!advanced);
  }
  TOPlaceComponentsFeatureBaseForm::FormShow();
}

void RegisterPlaceComponentsOstravaEditor() {
  RegisterFeatureEditorClass("TOPlaceComponentsOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOPlaceComponentsOstravaForm>(document);
                             });
}

namespace {
const bool kOPlaceComponentsOstravaFormRegistered = (RegisterPlaceComponentsOstravaEditor(), true);
}  // namespace
