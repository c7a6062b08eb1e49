// What the hearing-shell skin asks of its material selection while it
// starts (IModellingOrderForm).

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/placement/qt/EKSkinModellingSelectMaterialsFormUnit.h"

void TEKSkinModellingSelectMaterialsForm::LoadMaterialsFile(const std::string& fileName) {
  if (!MaterialsFile) return;
  MaterialsFile->LoadFromFile(fileName);
  MaterialsFile->GetVents()->LoadProfiles();
}

void TEKSkinModellingSelectMaterialsForm::ApplyOrderSelectionHidden() {
  PerformUpdate(false);
  btnUpdateClick();
}

void TEKSkinModellingSelectMaterialsForm::RegisterOrderFormKeys(const std::string& filter) {
  RegisterLanguageKeys(filter);
}
