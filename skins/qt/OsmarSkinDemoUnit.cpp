// The skin of the demonstration edition.

#include "skins/qt/OsmarSkinDemoUnit.h"

#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "lasts/qt/OSilhouetteMorphFeatureFormUnit.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/OsmarSkinShared.h"
#include "skins/qt/SFileFeatureForm_OsmarDemoUnit.h"

WB_REGISTER_CLASS(TOsmarSkinDemo);

namespace {

enum : int32_t {
  kDemoLoadTree = 0,
  kDemoSaveTree = 1,
  kDemoOpen = 2,
  kDemoAddRemove = 3,
  kDemoSilhouette = 4,
  kDemoSlice = 5,
  kDemoDifferenceMap = 6,
};

const TOsmarStepButton kDemoButtons[] = {
    {kDemoLoadTree, "btnOsmarLoadTree", 0, "Load tree"},
    {kDemoSaveTree, "btnOsmarSaveTree", 1, "Save tree"},
    {kDemoOpen, "btnOsmarOpen", 2, "Open model"},
    {kDemoAddRemove, "btnOsmarAddRemove", 3, "Add/remove material"},
    {kDemoSilhouette, "btnOsmarSilhouetteMorph", 5, "Modify silhouette"},
    {kDemoSlice, "btnOsmar2DSlice", 7, "Show 2D cross sections"},
    {kDemoDifferenceMap, "btnOsmarDiffMap", 6, "Show difference map"},
};

void SetBranchExpanded(TObject* node, bool expanded) {
  if (TFeatureTreeItem* item = ItemOfFeature(node)) item->SetExpanded(expanded);
}

}  // namespace

std::string TOsmarSkinDemoIconModule::ImageList1(int32_t index) const { return OsmarImageFile(Folder, index); }

TOsmarSkinDemo::TOsmarSkinDemo() : TBrenmarkSkin(TLastSkinOptions{}) {
  SizeButtonArrays();
  // The tree steps reach the open step; once a model is open every
  // demonstration is within reach.
  InitSteps({2, 2, 6, 6, 6, 6, 6});
  ButtonImageFolder = FIconModule.Folder;
}

TOsmarSkinDemo::~TOsmarSkinDemo() = default;

void TOsmarSkinDemo::CreateToolbars() {
  TBrenmarkSkin::CreateToolbars();
  ApplyOsmarDisplay(*this);
  AddOsmarStepButtons(*this, kDemoButtons);
  TSkinToolbar& view = *GetViewToolbar();
  btnOsmarViewOriginal = &AddToolbarButton(view, "btnOsmarViewOriginal", 1, 8, "Show/hide original model", false);
  btnOsmarViewModified = &AddToolbarButton(view, "btnOsmarViewModified", 2, 8, "Show/hide modified model", false);
  for (TSkinButton* b : {btnOsmarViewOriginal, btnOsmarViewModified}) {
    b->SetAllowAllUp(/*allow=*/true);
    b->SetEnabled(/*enabled=*/true);
  }
  btnOsmarViewModified->SetDown(/*down=*/true);
  ViewButtons = {btnOsmarViewOriginal, btnOsmarViewModified};
  view.SetVisible(/*visible=*/true);
  // Near the document's top right corner, clear of the view's own corner.
  view.PlaceOnDocument = [](int32_t windowWidth, int32_t width, int32_t height, int32_t& left, int32_t& top) {
    left = windowWidth - width - 80;
    top = height + 20;
  };
  if (ISkinHost* host = GetHost()) host->PlaceToolbar(view, host->ActiveDocument(), "Document");
}

bool TOsmarSkinDemo::Start() {
  if (Started) return false;
  Started = true;
  Messages.clear();
  CreateToolbars();
  return LoadOsmarTree(*this, "OsmarDemo.qvm");
}

void TOsmarSkinDemo::BindTreeItems() {
  BindItemsByText({{"InputModel", &InputModel},
                   {"Model 1", &Model1},
                   {"Scale", &Scale},
                   {"AddRemove", &AddRemove},
                   {"SilhouetteMorph", &SilhouetteMorph},
                   {"2DSlice", &Slice2D},
                   {"DifferenceMap", &DifferenceMap}});
  // The copy of the original model is shown when the tree has one; its
  // absence is no fault of the tree.
  ModelCopy = nullptr;
  TAssyForm* document = Document();
  for (TFeatureTreeItem* item = document ? document->GetRootItem() : nullptr; item; item = item->GetNext())
    if (item->GetText() == "ModelCopy") ModelCopy = item->GetData();
  if (document) document->AssignModels();
  ISkinHost* host = GetHost();
  if (!host) return;
  if (InputModel && document)
    host->Forms().SetEditorForm(*document, InputModel, "TSFileFeatureForm_OsmarDemo", "Open Model File");
  const struct {
    TObject* Form;
    const char* Caption;
  } captions[] = {{AddRemove, "Add/remove material"},
                  {SilhouetteMorph, "Modify silhouette"},
                  {Slice2D, "2D Cross sections"},
                  {DifferenceMap, "Difference map"}};
  for (const auto& c : captions)
    if (c.Form) host->Forms().SetControlCaption(c.Form, "", c.Caption);
}

void TOsmarSkinDemo::GetStepCaption(TObject* form, std::string& text) const {
  text.clear();
  if (!form) return;
  if (form == Scale) text = "Importing";
  if (form == AddRemove) text = "Add/remove material";
  if (form == SilhouetteMorph) text = "Modify silhouette";
  if (form == DifferenceMap) text = "Difference map";
  if (form == Slice2D) text = "Cross sections";
}

void TOsmarSkinDemo::GetPlainStepCaption(TObject* form, std::string& text) const {
  text = form && form == InputModel ? "Reading model file" : "";
}

bool TOsmarSkinDemo::AcceptActiveForm() { return AcceptOsmarForm(Document()); }

void TOsmarSkinDemo::CancelActiveForm() { CancelOsmarForm(Document()); }

void TOsmarSkinDemo::ProcessButtonClick(TSkinButton& button) {
  const int32_t step = ProcessStepOf(button);
  if (step == kDemoSaveTree) {
    SaveTreeWithDialog();
    return;
  }
  if (step < kDemoOpen) return;
  bool advanced = false;
  if (!GoToStep(step, advanced)) return;
  switch (step) {
    case kDemoOpen:
      OpenModel();
      break;
    case kDemoAddRemove:
      AddRemoveStep(advanced);
      break;
    case kDemoSilhouette:
      SilhouetteStep(advanced);
      break;
    case kDemoSlice:
      SliceStep();
      break;
    case kDemoDifferenceMap:
      DifferenceMapStep();
      break;
    default:
      break;
  }
}

TSFileFeatureForm_OsmarDemo* TOsmarSkinDemo::InputEditor() const {
  auto* feature = dynamic_cast<TFeature*>(InputModel);
  return feature ? dynamic_cast<TSFileFeatureForm_OsmarDemo*>(feature->GetForm()) : nullptr;
}

void TOsmarSkinDemo::OpenModel() {
  if (TSFileFeatureForm_OsmarDemo* editor = InputEditor()) editor->OnDone = [this] { FinishOpen(); };
  OpenSourceStep(InputModel, {}, "wrl", "VRML file (*.wrl)|*.wrl");
}

void TOsmarSkinDemo::FinishOpen() {
  if (TSFileFeatureForm_OsmarDemo* editor = InputEditor()) editor->OnDone = nullptr;
  DeselectAllItems();
  SetBranchExpanded(InputModel, false);
}

void TOsmarSkinDemo::AddRemoveStep(bool advanced) {
  if (advanced) {
    RebuildStepFeature(Scale);
    RebuildStepFeature(ModelCopy);
    SetBranchExpanded(InputModel, true);
    RepaintGaugePanel();
  }
  // The form's own colour map stays off: the difference map is a step of
  // its own.
  if (AddRemove && GetHost()) GetHost()->Forms().SetControlValue(AddRemove, "ChBoxDiffMapEnabled", "0");
  OpenStepForm(AddRemove);
}

void TOsmarSkinDemo::SilhouetteStep(bool advanced) {
  ISkinHost* host = GetHost();
  if (SilhouetteMorph && host) {
    host->Forms().SetControlValue(SilhouetteMorph, "editDirectionX", "-1");
    host->Forms().SetControlValue(SilhouetteMorph, "editDirectionY", "0");
    host->Forms().SetControlValue(SilhouetteMorph, "editDirectionZ", "0");
    host->ClickControlDown("btnLeftView", true);
  }
  OpenStepForm(SilhouetteMorph);
  if (advanced && !FFirstSilhouette)
    if (auto* morph = dynamic_cast<TOSilhouetteMorphFeatureForm*>(SilhouetteMorph)) morph->btnResetClick();
  FFirstSilhouette = false;
}

void TOsmarSkinDemo::SliceStep() {
  TFeatureTreeItem* map = ItemOfFeature(DifferenceMap);
  if (map) {
    if (IFeatureInterface* after = GetItemFeatureInterface(map->GetNext())) after->SetVisible(false);
    if (IFeatureInterface* before = GetItemFeatureInterface(map->GetPrev())) before->SetVisible(true);
  }
  OpenStepForm(Slice2D);
}

void TOsmarSkinDemo::DifferenceMapStep() {
  // The colour scale fitted to the distances found, whatever the demonstrated
  // change was.
  if (DifferenceMap && GetHost()) GetHost()->Forms().SetControlValue(DifferenceMap, "ChBoxAutoScale", "-1");
  OpenStepForm(DifferenceMap);
}

void TOsmarSkinDemo::ShowModels() {
  if (btnOsmarViewModified) SetBranchExpanded(InputModel, btnOsmarViewModified->GetDown());
  if (btnOsmarViewOriginal) SetBranchExpanded(ModelCopy, btnOsmarViewOriginal->GetDown());
  if (TAssyForm* document = Document()) document->Redraw();
}

void TOsmarSkinDemo::ViewButtonClick(TSkinButton& button) {
  if (&button == btnOsmarViewOriginal || &button == btnOsmarViewModified) ShowModels();
}
