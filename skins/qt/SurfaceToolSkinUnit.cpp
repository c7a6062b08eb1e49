// The skin of the surface tool edition.

#include "skins/qt/SurfaceToolSkinUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"

WB_REGISTER_CLASS(TSurfaceToolSkin);

namespace {

// One process button. Step ties it to the rest of the skin: it is the number RunStep switches on
// and the button's index in FDone.
struct TSurfaceToolButton {
  const char* Name;
  int32_t Image;
  const char* HintKey;
  const char* Hint;
  int32_t Step;
};

// The rows are in toolbar order. A new step also needs a case in RunStep, a place in GoToStep's
// catch-up when it can be skipped, and room in FDone, which EnableButtons fills up to index 4.
const TSurfaceToolButton kSurfaceButtons[] = {{"btnOpen", 0, "SurfaceTool_btnOpen", "Open Point Cloud", 1},
                                              {"btnSelect", 1, "SurfaceTool_BtnSelect", "Remove Selection", 2},
                                              {"btnFinal", 2, "SurfaceTool_btnFinal", "Surface", 3},
                                              {"btnSave", 3, "SurfaceTool_btnSave", "Save", 4}};

// These keys and texts stand again at the LanguageText calls that show them; both places must be
// changed together.
const std::pair<const char*, const char*> kSurfaceTexts[] = {
    {"SurfaceTool_PrepareRemoveSelection", "Preparing Remove Selection"},
    {"SurfaceTool_CreatingSurface", "Creating Surface"},
    {"SurfaceTool_RemoveSelection", "Remove Selection"},
    {"SurfaceTool_New", "New"}};

// The surface chain in order, each with the end of its progress range (the
// range starts where the previous one ended).
const std::pair<const char*, int32_t> kSurfaceChain[] = {
    {"Delete", 5},        {"Triangulate", 20},        {"Cleanup Mesh 1", 25}, {"Smooth", 35},
    {"Extend Holes", 45}, {"Cleanup Mesh 2", 50},     {"Spline Close", 80},   {"Refine", 90},
    {"Decimate", 100},    {"Normals on outside", 100}};

// The walk begins at the parent, so an item is not inside itself. A null item or a null branch
// gives false.
bool InsideBranch(const TFeatureTreeItem* item, const TFeatureTreeItem* branch) {
  for (const TFeatureTreeItem* p = item ? item->GetParent() : nullptr; p != nullptr; p = p->GetParent())
    if (p == branch) return true;
  return false;
}

IFeatureInterface* SurfaceFeature(TFeatureTreeItem* item) {
  return item ? GetFeatureInterface(item->GetData()) : nullptr;
}

}  // namespace

TSurfaceToolSkin::TSurfaceToolSkin() = default;

TSurfaceToolSkin::~TSurfaceToolSkin() = default;

TAssyForm* TSurfaceToolSkin::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

// Looks the item up afresh on each call, so no item pointer is kept across insertions or a newly
// loaded tree. The price is a walk through the tree each time.
TFeatureTreeItem* TSurfaceToolSkin::Item(const std::string& text) const {
  TAssyForm* doc = Document();
  return doc ? LastItemWithText(*doc, text) : nullptr;
}

bool TSurfaceToolSkin::ChooseTreeFile(const std::string& treeFile) {
  ISkinHost* host = GetHost();
  PresetTreeOpenDialog(host);
  // A given name that is not an existing tree file is refused without falling back to the dialog,
  // and FTreeFile keeps its old value. A cancelled dialog, in contrast, leaves FTreeFile empty.
  if (!treeFile.empty()) {
    if (!IsExistingTreeFile(treeFile)) return false;
    FTreeFile = treeFile;
    return true;
  }
  FTreeFile = AskExistingTreeFile(host);
  return !FTreeFile.empty();
}

// Needs ChooseTreeFile to have set FTreeFile. The order matters: the tree is loaded before missing
// items are added, and the buttons exist before EnableButtons looks for them.
bool TSurfaceToolSkin::Start() {
  TAssyForm* doc = Document();
  if (!doc) return false;
  ISkinHost* host = GetHost();
  if (host) {
    host->SetControlVisible("Gauge1", true);
    host->SetControlVisible("GaugeLabel", true);
    host->SetControlVisible("Panel4", true);
    host->SetControlEnabled("Panel4", true);
    SetTreePanelByUserLevel(host, *doc);
    host->SetDocumentCaption(*doc, FTreeFile);
  }
  if (!doc->GetRootItem()) doc->InitFeatureTree();
  // Switched off before the load; from here on the steps rebuild the items they need by name,
  // through Rebuild.
  GlobalMordanaProperty().AutoRebuild = false;
  doc->LoadTreeFile(NativePath(FTreeFile));
  if (host) {
    if (!host->ControlDown("PerspectiveBtn")) host->ClickControlDown("PerspectiveBtn", true);
    host->RedrawMainWindow();
  }
  // Done before the after-load callback is set, so emptying the input's file name in there does
  // not reach InputModelLoaded through it.
  AddMissingItems();
  if (auto* input = dynamic_cast<TSFileFeatureForm*>(Item("Input Model") ? Item("Input Model")->GetData() : nullptr))
    input->SetAfterLoad(this, [this] { InputModelLoaded(); });
  CreateToolbars();
  // Step 0 enables the open button alone, as long as the FDone entries of the other steps are
  // still false.
  EnableButtons(0);
  // Opening counts as the current step from the start, so a jump to a later step begins its
  // catch-up at step 2.
  FStep = 1;
  return true;
}

void TSurfaceToolSkin::AddMissingItems() {
  TAssyForm* doc = Document();
  if (!doc) return;
  // Gives null when the place is not in the tree or the insertion fails; callers use that to skip
  // whatever depends on the new item.
  auto insertAfter = [doc](const char* after, TAssyFeature kind, const char* name) -> TFeatureTreeItem* {
    TFeatureTreeItem* place = LastItemWithText(*doc, after);
    if (!place) return nullptr;
    IFeatureInterface* f = GetFeatureInterface(doc->InsertFeature(kind, place, name, false, false, false));
    if (!f) return nullptr;
    // The skin finds its items by these exact texts, never numbered.
    f->GetTreeItem()->SetText(name);
    return f->GetTreeItem();
  };
  if (!Item("Select Square")) insertAfter("Model Reduced", afOSurfaceToolSquareSelection, "Select Square");
  // "Model 41" goes in first because the normals operation is placed after it. Without "Decimate"
  // neither is inserted.
  if (!Item("Normals on outside") && insertAfter("Decimate", afPModel, "Model 41"))
    insertAfter("Model 41", afOSimpleOperation, "Normals on outside");
  // These values are set on each start, not only when items were added, and so replace what the
  // loaded tree had stored.
  if (ISkinHost* host = GetHost()) {
    ISkinForms& forms = host->Forms();
    if (TFeatureTreeItem* normals = Item("Normals on outside")) {
      TObject* form = normals->GetData();
      // There is no count to ask for: the first empty text ends the list. The operation is found
      // by its text and set by position, so a match at index 3 sets "3".
      for (int32_t i = 0;; ++i) {
        const std::string text = forms.ControlItemText(form, "ComboBoxOperation", i);
        if (text.empty()) break;
        if (text == "Force normals on outside") forms.SetControlValue(form, "ComboBoxOperation", std::to_string(i));
      }
    }
    if (TFeatureTreeItem* triangulate = Item("Triangulate")) {
      forms.SetControlValue(triangulate->GetData(), "ComboBoxType", "2");
      for (const char* box : {"ChBoxUseScanNormalsNew", "ChBoxMaxCurvature"})
        forms.SetControlValue(triangulate->GetData(), box, "-1");
    }
    if (TFeatureTreeItem* input = Item("Input Model")) forms.SetControlValue(input->GetData(), "EditSFile", "");
  }
  doc->AssignModels();
}

// Runs after the input item has loaded its file. The transformed model is rebuilt first, as its
// colour is then copied to the original and reduced models.
void TSurfaceToolSkin::InputModelLoaded() {
  TAssyForm* doc = Document();
  if (!doc) return;
  GlobalMordanaProperty().AutoRebuild = false;
  Rebuild("Transform Input Model");
  TSysModel* transformed = Item("Transform Input Model") ? doc->GetItemModel(Item("Transform Input Model")) : nullptr;
  if (TSysModel* original = Item("Model Original") ? doc->GetItemModel(Item("Model Original")) : nullptr) {
    if (transformed) original->Color = transformed->Color;
    original->PointSize = 1;
    original->RenderInvalid = 1;
  }
  if (TSysModel* reduced = Item("Model Reduced") ? doc->GetItemModel(Item("Model Reduced")) : nullptr)
    if (transformed) reduced->Color = transformed->Color;
  // A folded branch hides its models: the input is folded only when the
  // surface chain lies outside it, else unfolded, as the view must show the
  // cloud and the surface.
  if (TFeatureTreeItem* input = Item("Input Model")) input->SetExpanded(InsideBranch(Item("Model Final"), input));
  doc->Redraw();
}

void TSurfaceToolSkin::CreateToolbars() {
  // The base call comes first: the process toolbar is used below through a reference, without a
  // test for null.
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
  if (host) {
    host->SetControlVisible("PerspectiveBtn", true);
    host->SetControlVisible("FeatureDependantShadingBtn", false);
  }
  TSkinToolbar& process = *GetProcessToolbar();
  auto click = [this](TSkinButton& clicked) { ProcessButtonClick(clicked); };
  for (const TSurfaceToolButton& b : kSurfaceButtons)
    AddSmallSkinButton(process, b.Name, b.Image, LanguageText(b.HintKey, b.Hint), click);
  // The callback holds this, so the toolbar must not ask for pictures after the skin is gone.
  process.ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  if (host) host->SetToolbarPosition("ProcessToolBar", 0);
  GlobalMordanaProperty().AutoRebuild = false;
}

// Removes no toolbar itself. It forgets the last button, the steps done and the current step, so a
// following Start begins again with only FDone's defaults.
void TSurfaceToolSkin::DestroyToolbars() {
  if (TSkinToolbar* bar = GetProcessToolbar())
    for (const char* name : {"btnOpen", "btnFinal"})
      if (TSkinButton* b = bar->FindButton(name)) b->SetEnabled(false);
  FLastButton.clear();
  FDone.fill(false);
  FStep = 0;
}

// The open button is enabled for any step from 0 up. The others need a step above 0 or their FDone
// entry: step 0 leaves them off at first, while any real step turns all four on.
void TSurfaceToolSkin::EnableButtons(int32_t step) {
  TSkinToolbar* bar = GetProcessToolbar();
  if (bar)
    for (const TSurfaceToolButton& b : kSurfaceButtons)
      if (TSkinButton* button = bar->FindButton(b.Name))
        button->SetEnabled(b.Step == 1 ? step >= 0 : step > 0 || FDone[b.Step]);
  // Marked after the buttons were set, so it counts from the next call. Step 0 marks entries 0 and
  // 1, a later step 0 to 4; after that even step 0 leaves all buttons enabled until
  // DestroyToolbars clears the marks.
  const int32_t last = step == 0 ? 1 : 4;
  for (int32_t i = 0; i <= last; ++i) FDone[i] = true;
}

void TSurfaceToolSkin::ProcessButtonClick(TSkinButton& button) {
  TSkinToolbar* bar = GetProcessToolbar();
  // The buttons are made to exclude one another by hand: all are released, then the clicked one is
  // pressed.
  if (bar)
    for (const TSurfaceToolButton& b : kSurfaceButtons)
      if (TSkinButton* other = bar->FindButton(b.Name)) other->SetDown(false);
  button.SetDown(true);
  TAssyForm* doc = Document();
  IFeatureEditor* editor = doc ? doc->GetActiveFeatureForm() : nullptr;
  // A second click on the button whose editor is open changes nothing.
  if (button.Name() == FLastButton && editor) return;
  // The open editor is finished with its values accepted before the next step rebuilds items that
  // may depend on them.
  if (editor) editor->AcceptForm();
  FLastButton = button.Name();
  for (const TSurfaceToolButton& b : kSurfaceButtons)
    if (button.Name() == b.Name) {
      EnableButtons(b.Step);
      GoToStep(b.Step);
    }
}

// A text that is not in the tree is passed over silently, so a chain still runs on a tree that
// lacks one of its items.
void TSurfaceToolSkin::Rebuild(const char* text) {
  TAssyForm* doc = Document();
  if (TFeatureTreeItem* item = Item(text); doc && item) doc->RebuildItem(item);
}

void TSurfaceToolSkin::RefreshColours() {
  TAssyForm* doc = Document();
  if (!doc) return;
  TSysModel* transformed = Item("Transform Input Model") ? doc->GetItemModel(Item("Transform Input Model")) : nullptr;
  if (!transformed) return;
  for (const char* text : {"Model Original", "Model Reduced"})
    if (TSysModel* m = Item(text) ? doc->GetItemModel(Item(text)) : nullptr) {
      m->Color = transformed->Color;
      m->RenderInvalid = 1;
    }
}

void TSurfaceToolSkin::BuildSurface() {
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  // A surface already built is kept, so going on to save after the surface step does not run the
  // long chain again.
  if (!doc || doc->IsItemBuilt(Item("Model Final"))) return;
  if (host) host->SetGaugeLabel(LanguageText("SurfaceTool_CreatingSurface", "Creating Surface"));
  int32_t from = 0;
  // Each range starts at the end of the one before: "Delete" covers 0 to 5, "Triangulate" 5 to 20.
  // The start advances even when an item is missing, so later ranges stay the same. The last entry
  // runs from 100 to 100 and adds no progress.
  for (const auto& [text, to] : kSurfaceChain) {
    if (IFeatureInterface* f = SurfaceFeature(Item(text))) {
      f->SetProgressMin(from);
      f->SetProgressMax(to);
    }
    Rebuild(text);
    from = to;
  }
  if (TSysModel* original = Item("Model Original") ? doc->GetItemModel(Item("Model Original")) : nullptr) {
    original->Color = 255;
    original->PointSize = 1;
    original->RenderInvalid = 1;
  }
  if (TSysModel* final = Item("Model Final") ? doc->GetItemModel(Item("Model Final")) : nullptr) {
    final->DisplayFlags = 8;
    final->PointSize = 1;
  }
  if (host) {
    host->SetGaugeLabel("");
    host->RedrawMainWindow();
  }
}

// Catches up on skipped steps without opening their editors. From step 1 to 4 it rebuilds the
// reduction and the selection, builds the surface, then runs step 4. Going back or repeating a
// step skips the loop.
void TSurfaceToolSkin::GoToStep(int32_t step) {
  for (int32_t between = FStep + 1; between < step; ++between) {
    if (between == 2) {
      RefreshColours();
      if (GetHost()) GetHost()->SetGaugeLabel(LanguageText("SurfaceTool_RemoveSelection", "Remove Selection"));
      Rebuild("Reduce");
      Rebuild("Select Square");
    } else if (between == 3) {
      BuildSurface();
    }
  }
  FStep = step;
  RunStep(step);
}

void TSurfaceToolSkin::RunStep(int32_t step) {
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (!doc) return;
  switch (step) {
    case 1:
      // Clears the old selection so that the input item is the only one selected when its editor
      // opens.
      doc->DeselectAll();
      if (TFeatureTreeItem* input = Item("Input Model")) {
        input->SetSelected(true);
        // Replaces the tree-file preset made in ChooseTreeFile, and must come before the editor
        // opens so that its dialog offers point files.
        if (host)
          host->PresetFileDialog("OpenDialogModel", {"*.pts;*.asc", "", "Points (*.pts;*.asc)|*.pts;*.asc", ""});
        doc->EditItem(input);
      }
      break;
    case 2:
      RefreshColours();
      if (host) host->SetGaugeLabel(LanguageText("SurfaceTool_PrepareRemoveSelection", "Preparing Remove Selection"));
      Rebuild("Reduce");
      if (host) host->SetGaugeLabel("");
      // Opened for editing instead of rebuilt, since the user makes the selection here; the next
      // button click accepts it.
      if (TFeatureTreeItem* square = Item("Select Square")) doc->EditItem(square);
      break;
    case 3:
      BuildSurface();
      break;
    case 4:
      // The preset must precede the save command, which is run on the final model's form. If that
      // item is missing or has another kind of form, the cast gives null and nothing is saved.
      if (host) host->PresetFileDialog("SaveDialogModel", {"", "", "STL file (*.stl)|*.stl", ""});
      if (auto* final =
              dynamic_cast<TPFacetmodelFeatureForm*>(Item("Model Final") ? Item("Model Final")->GetData() : nullptr))
        final->PopupMenuMR_SaveAsClick(nullptr);
      break;
    default:
      break;
  }
}

void TSurfaceToolSkin::UpdateLanguage() {
  TSkin::UpdateLanguage();
  // Without a toolbar, or for a button not found, the hint is skipped, so the language may change
  // before the buttons exist.
  if (TSkinToolbar* bar = GetProcessToolbar())
    for (const TSurfaceToolButton& b : kSurfaceButtons)
      if (TSkinButton* button = bar->FindButton(b.Name)) button->SetHint(LanguageText(b.HintKey, b.Hint));
  if (ISkinHost* host = GetHost()) host->SetControlHint("btnSkinNew", LanguageText("SurfaceTool_New", "New"));
}

void TSurfaceToolSkin::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  // The fallback texts come from the same table the buttons are made from, so a hint changed there
  // is registered in its new form.
  for (const TSurfaceToolButton& b : kSurfaceButtons) document->RegisterText(b.HintKey, b.Hint, filter);
  for (const auto& [key, text] : kSurfaceTexts) document->RegisterText(key, text, filter);
}
