// The part buttons of the skin's active-transform toolbar as the placement
// forms press them: a part clicked in the view, or the part whose form is
// in model mode, has its button down, and its form is the one open.

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinToolbarUnit.h"

using TPlacementPart = IHearingShellPlacement::TPlacementPart;

TSkinButton* TekSkinModelling::PlacementButton(TPlacementPart part) const {
  switch (part) {
    case TPlacementPart::ppElectronics:
      return FBtnActiveElectronic;
    case TPlacementPart::ppExtraElectronics:
      return FBtnActiveExtraElectronic;
    case TPlacementPart::ppTransducer:
      return FBtnActiveTransducer;
    case TPlacementPart::ppVent:
      return FBtnActiveTransformVent;
    case TPlacementPart::ppTeleCoil:
      return FBtnActiveTransformTelecoil;
  }
  return nullptr;
}

TFeatureTreeItem* TekSkinModelling::PlacementFormItem(TPlacementPart part) const {
  switch (part) {
    case TPlacementPart::ppElectronics:
      return NamedItem("Transform Electronics");
    case TPlacementPart::ppExtraElectronics:
      return NamedItem("Transform Extra Electronics");
    case TPlacementPart::ppTransducer:
      return NamedItem("Transform Transducer");
    case TPlacementPart::ppVent:
      // The vent is placed by its own form, which the initial vent's model
      // stands for in the view.
      return NamedItem("Place Vent");
    case TPlacementPart::ppTeleCoil:
      return NamedItem("Transform Tele Coil");
  }
  return nullptr;
}

void TekSkinModelling::PressPlacementButton(TPlacementPart part) {
  // The buttons form one exclusive group: the others come up.
  if (TSkinButton* button = PlacementButton(part)) button->SetDown(true);
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TFeatureTreeItem* item = PlacementFormItem(part);
  if (!document || !item) return;
  IFeatureEditor* editor = document->GetActiveFeatureForm();
  if (editor && editor->GetTreeItem() == item) return;
  // The placement so far is kept, as when the user goes on to a later step.
  if (editor) editor->AcceptForm();
  // A form that refused to close keeps the document's editor.
  if (document->GetActiveFeatureForm()) return;
  document->EditItem(item);
}
