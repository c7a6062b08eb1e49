/*
 * Connects the skin to its order: the material selection form names the ear and the materials
 * file, and the customization supplies the step lists. Both are looked up again on each call, so a
 * replaced form takes effect at once. Storing either part runs ConnectMaterialSelection again.
 */
#include "hearing/skin/EKSkinModellingUnit.h"

#include <utility>

#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/ModellingOrderFormUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/PopupMenu.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"

WB_REGISTER_CLASS(TekSkinModelling);

std::string ModellingMaterialsFileName(const TjaOstravaCustomization& customization, const std::string& programFolder) {
  std::string folder = NativePath(customization.GetFolders()->ControlPanel);
  // With the program folder "/opt/app/", a native path "Panel" gives
  // "/opt/app/Panel/Settings/Materials.xml", while "/srv/Panel" stays as it is.
  if (folder.empty() || folder.front() != '/') folder = programFolder + folder;
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "Settings/Materials.xml";
}

TekSkinModelling::TekSkinModelling() { CreateParts(); }

// The form is detached in the body because FCustomization, declared after it, is destroyed before
// it.
TekSkinModelling::~TekSkinModelling() {
  RemoveWorkingOrderFile();
  *FAlive = false;
  // The selection goes after the skin's other parts.
  if (auto* form = dynamic_cast<IModellingOrderForm*>(FSelectMaterialsForm.get()))
    form->SetMaterialHost(nullptr, nullptr);
}

void TekSkinModelling::SetSelectMaterialsForm(std::unique_ptr<TObject> form) {
  FSelectMaterialsForm = std::move(form);
  ConnectMaterialSelection();
}

void TekSkinModelling::SetCustomization(std::unique_ptr<TjaOstravaCustomization> customization) {
  // The former customization is deleted here, so pointers taken earlier from GetCustomization no
  // longer hold.
  FCustomization = std::move(customization);
  ConnectMaterialSelection();
}

void TekSkinModelling::ImpressionLoaded() {
  // Without a host only the buttons are skipped; the views still take their state.
  if (ISkinHost* host = GetHost()) {
    host->SetControlEnabled("btnEKSkinFixScale", false);
    host->SetControlEnabled("BtnEKCopyToRight", false);
    host->SetControlEnabled("BtnEKCopyToLeft", false);
  }
  AfterImpressionLoaded();
}

THNItem_Ear* TekSkinModelling::GetOrderEar() const {
  // The cast gives null both for no form and for a form lacking the interface.
  auto* selection = dynamic_cast<IHearingShellOrderSelection*>(FSelectMaterialsForm.get());
  return selection ? selection->GetSelectionEar() : nullptr;
}

THearingInstrumentMaterialsFile* TekSkinModelling::GetMaterialsFile() const {
  auto* selection = dynamic_cast<IHearingShellOrderSelection*>(FSelectMaterialsForm.get());
  return selection ? selection->GetSelectionMaterialsFile() : nullptr;
}

TjaOstravaCustomizationStepList* TekSkinModelling::GetCustomizationStepList() const {
  TjaOstravaCustomizationStepListList* lists = FCustomization ? FCustomization->GetStepListList() : nullptr;
  if (!lists) return nullptr;
  THNItem_Ear* ear = GetOrderEar();
  THearingInstrumentMaterialsFile* materials = GetMaterialsFile();
  // Matching needs both parts, so with either one null the "DEFAULT" list answers.
  return ear && materials ? lists->FindForOrder(*ear, *materials) : lists->FindByID("DEFAULT");
}

TLoftParameters* TekSkinModelling::GetLoftParameters() const {
  THNItem_Ear* ear = GetOrderEar();
  THearingInstrumentMaterialsFile* materials = GetMaterialsFile();
  // Unlike the step list there is no default here, so callers must handle null.
  if (!ear || !materials || !materials->GetLoftParameters()) return nullptr;
  return materials->GetLoftParameters()->FindForOrder(*ear, *materials);
}

TMatrix4x4f TekSkinModelling::GetTopPlaneMatrix() const {
  return FTopTransformation ? FTopTransformation->GetMatrix() : FPlacementMatrix;
}
