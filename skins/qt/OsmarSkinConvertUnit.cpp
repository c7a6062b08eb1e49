// The skin of the model-convert edition.

#include "skins/qt/OsmarSkinConvertUnit.h"

#include <QLineEdit>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "lasts/LastSkinServicesUnit.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/OsmarSkinShared.h"

WB_REGISTER_CLASS(TOsmarSkinConvert);

namespace {

enum : int32_t {
  kConvertLoadTree = 0,
  kConvertSaveTree = 1,
  kConvertOpen = 2,
  kConvertSave = 3,
};

const TOsmarStepButton kConvertButtons[] = {
    {kConvertLoadTree, "btnOsmarLoadTree", 0, "Load tree"},
    {kConvertSaveTree, "btnOsmarSaveTree", 1, "Save tree"},
    {kConvertOpen, "btnOsmarOpen", 2, "Open model"},
    {kConvertSave, "btnOsmarSave", 3, "Save model"},
};

}  // namespace

std::string TOsmarSkinConvertIconModule::ImageList1(int32_t index) const { return OsmarImageFile(Folder, index); }

TOsmarSkinConvert::TOsmarSkinConvert() : TBrenmarkSkin(TLastSkinOptions{}) {
  SizeButtonArrays();
  // The tree steps reach the open step; the open step and the save the
  // save step.
  InitSteps({2, 2, 3, 3});
  ButtonImageFolder = FIconModule.Folder;
}

TOsmarSkinConvert::~TOsmarSkinConvert() = default;

void TOsmarSkinConvert::CreateToolbars() {
  TBrenmarkSkin::CreateToolbars();
  ApplyOsmarDisplay(*this);
  AddOsmarStepButtons(*this, kConvertButtons);
  if (ISkinHost* host = GetHost()) host->SetControlVisible("ViewToolBar", false);
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(/*visible=*/false);
}

bool TOsmarSkinConvert::Start() {
  if (Started) return false;
  Started = true;
  Messages.clear();
  CreateToolbars();
  return LoadOsmarTree(*this, "OsmarConvert.qvm");
}

void TOsmarSkinConvert::BindTreeItems() {
  BindItemsByText({{"InputModel", &InputModel},
                   {"Model 1", &Model1},
                   {"RemoveFacets", &RemoveFacets},
                   {"Scale", &Scale},
                   {"Reduce", &Reduce},
                   {"Triangulate", &Triangulate},
                   {"SplineClose", &SplineClose},
                   {"Decimate", &Decimate},
                   {"EdgeSwap", &EdgeSwap},
                   {"ApplyTexture", &ApplyTexture},
                   {"SaveModel", &SaveModel}});
  if (TAssyForm* document = Document()) document->AssignModels();
  if (ISkinHost* host = GetHost()) {
    if (InputModel) host->Forms().SetControlCaption(InputModel, "", "Open model file");
    if (SaveModel) host->Forms().SetControlCaption(SaveModel, "", "Save model file");
  }
}

void TOsmarSkinConvert::GetStepCaption(TObject* form, std::string& text) const {
  text.clear();
  if (!form) return;
  if (form == InputModel) text = "Reading model file";
  if (form == RemoveFacets || form == Scale || form == EdgeSwap) text = "Converting";
  const TObject* numbered[] = {Reduce, Triangulate, SplineClose, Decimate};
  for (int32_t i = 0; i < 4; ++i)
    if (form == numbered[i]) text = "Converting (step " + std::to_string(i + 1) + " of 5)";
  if (form == ApplyTexture) text = "Converting (step 5 of 5)";
  if (form == SaveModel) text = "Saving model";
}

bool TOsmarSkinConvert::AcceptActiveForm() { return AcceptOsmarForm(Document()); }

void TOsmarSkinConvert::CancelActiveForm() { CancelOsmarForm(Document()); }

void TOsmarSkinConvert::ProcessButtonClick(TSkinButton& button) {
  switch (ProcessStepOf(button)) {
    case kConvertSaveTree:
      SaveTreeWithDialog();
      break;
    case kConvertOpen:
      OpenModel();
      break;
    case kConvertSave:
      SaveModelStep();
      break;
    default:
      break;
  }
}

void TOsmarSkinConvert::OpenModel() {
  bool advanced = false;
  if (!GoToStep(kConvertOpen, advanced)) return;
  OpenSourceStep(
      InputModel, [this] { FinishOpen(); }, "stl", "STL file (*.stl)|*.stl");
  // The form would ask for its file once idle; asked now, a step that
  // follows at once (Save model clicked first) finds the model read.
  auto* form = dynamic_cast<TSFileFeatureForm*>(InputModel);
  if (form && form->isVisible() && form->EditSFile->text().isEmpty()) form->BtnBrowseClick();
}

void TOsmarSkinConvert::FinishOpen() {
  if (LastSkinServices().SetFormClosed && InputModel) LastSkinServices().SetFormClosed(InputModel, {});
  DeselectAllItems();
  if (TFeatureTreeItem* item = ItemOfFeature(InputModel)) item->SetExpanded(/*value=*/true);
}

void TOsmarSkinConvert::SaveModelStep() {
  bool advanced = false;
  // Going to the save first runs the open step when no model was opened.
  if (!GoToStep(kConvertSave, advanced)) return;
  if (advanced) {
    for (TObject* step : {RemoveFacets, Scale}) RebuildStepFeature(step);
    RepaintGaugePanel();
    for (TObject* step : {Reduce, Triangulate, SplineClose, Decimate, EdgeSwap}) RebuildStepFeature(step);
    auto* input = dynamic_cast<IFileSourceForm*>(InputModel);
    if (input && ApplyTexture && GetHost())
      GetHost()->Forms().SetControlCaption(ApplyTexture, "Label38", ChangeFileExt(input->GetSourceFileName(), ".BMP"));
    RebuildStepFeature(ApplyTexture);
  }
  RepaintGaugePanel();
  if (auto* save = dynamic_cast<TOSaveModelFeatureForm*>(SaveModel)) {
    save->SaveDialogFilter = "VRML (*.wrl)|*.wrl";
    save->SaveDialogDefaultExt = "wrl";
  }
  OpenStepForm(SaveModel);
}
