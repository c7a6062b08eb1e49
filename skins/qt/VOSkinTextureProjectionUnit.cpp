// The skins of the texture editions.

#include "skins/qt/VOSkinTextureProjectionUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"

WB_REGISTER_CLASS(TTextureEditionSkin);
WB_REGISTER_CLASS(TVOSkinTextureProjection);

namespace {

constexpr const char* kTextureSkinOpen = "btnOpen";
constexpr const char* kTextureSkinProject = "btnProject";

}  // namespace

// TKeptSkinPreferences stands before TSkin in the base list and is therefore constructed first.
// This body runs after both, the point at which the preferences that TSkin resets can be put back.
TTextureEditionSkin::TTextureEditionSkin(std::string glyphFolder) : FGlyphFolder(std::move(glyphFolder)) {
  RestoreSkinPreferences();
}

TAssyForm* TTextureEditionSkin::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

TSkinButton* TTextureEditionSkin::Button(const std::string& name) const {
  return GetProcessToolbar() ? GetProcessToolbar()->FindButton(name) : nullptr;
}

bool TTextureEditionSkin::OpenTree() {
  ISkinHost* host = GetHost();
  TAssyForm* doc = Document();
  if (!host || !doc) return false;
  const std::string chosen = host->RunOpenDialog("", "Quorin file (*.qvm)|*.qvm");
  // Checked before InitFeatureTree, so a rejected choice leaves the document's tree and
  // FTreeFileName as they were.
  if (!IsExistingTreeFile(chosen)) return false;
  doc->InitFeatureTree();
  SetTreePanelByUserLevel(host, *doc);
  FTreeFileName = chosen;
  doc->LoadTreeFile(NativePath(chosen));
  return true;
}

// The order matters: BindTree looks items up in the loaded tree, PrepareAfterBinding builds on
// them, and UpdateButtons needs the toolbar, since Button returns null before it exists.
bool TTextureEditionSkin::Start() {
  // The perspective click that the skin's creation makes, once it knows the
  // main window.
  ClickPerspectiveOnce(GetHost());
  PresetTreeOpenDialog(GetHost());
  if (!OpenTree()) return false;
  GlobalMordanaProperty().AutoRebuild = false;
  BindTree();
  PrepareAfterBinding();
  CreateToolbars();
  if (TAssyForm* doc = Document()) SetTreePanelByUserLevel(GetHost(), *doc);
  FStep = 1;
  UpdateButtons(0);
  return true;
}

void TTextureEditionSkin::CreateToolbars() {
  TSkin::CreateToolbars();
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
  ISkinHost* host = GetHost();
  HideMainMenusForSkin(host);
  // The base call above has to come first, as the process toolbar is used from here on.
  TSkinToolbar& process = *GetProcessToolbar();
  auto click = [this](TSkinButton& clicked) { ProcessButtonClick(clicked); };
  AddSmallSkinButton(process, kTextureSkinOpen, 0, "Open Scanned Model", click);
  AddSmallSkinButton(process, kTextureSkinProject, 1, "Texture Projection", click);
  UseSmallSkinGlyphs(process, FGlyphFolder);
  if (host) {
    host->PlaceToolbar(process, Document(), "DockLeft");
    host->SetToolbarPosition(process.Name(), 0);
  }
  GlobalMordanaProperty().AutoRebuild = false;
}

// Enables the buttons from the flags as they stand, then sets flags for the next call. On a new
// skin UpdateButtons(0) enables only the open button, because flag 1 is still false, and then sets
// flags 0 and 1; a later UpdateButtons(1) enables both and sets flags 0 to 2. For other values of
// s last is -1 and no flag is set.
void TTextureEditionSkin::UpdateButtons(int32_t s) {
  if (TSkinButton* open = Button(kTextureSkinOpen)) open->SetEnabled(s >= 0 || FStepFlags[0]);
  if (TSkinButton* project = Button(kTextureSkinProject)) project->SetEnabled(s > 0 || FStepFlags[1]);
  const int32_t last = s == 0 ? 1 : s == 1 ? 2 : -1;
  for (int32_t i = 0; i <= last; ++i) FStepFlags[static_cast<size_t>(i)] = true;
}

void TTextureEditionSkin::ProcessButtonClick(TSkinButton& button) {
  TAssyForm* doc = Document();
  if (!doc) return;
  if (!doc->GetActiveFeatureForm()) {
    for (const char* name : {kTextureSkinOpen, kTextureSkinProject})
      if (TSkinButton* other = Button(name); other && other->GetEnabled()) other->SetDown(false);
    // Comes after the loop, which may have raised the clicked button along with the other.
    button.SetDown(true);
  }
  // Only a change of button finishes open editors. A repeated click on the open button starts step
  // 0 again, while a repeated click on the projection button starts nothing, so an editor already
  // open stays.
  bool newClick = false;
  if (button.Name() != FLastButton) {
    FinishOpenEditorOfKinds(
        *doc, {afSFile,      afSCopy,        afOTransform,    afOPlaneCut, afODiffMap,   afOVent,      afOAddMaterial,
               afOSplineCut, afOMillPreview, afORemoveCracks, afOMilling,  afOSelection, afODelete,    afOShell,
               afOOffsetFa,  afOFillet,      afOShapeBool,    afOLoft,     afOIDTag,     afOSetTexture});
    newClick = true;
  }
  FLastButton = button.Name();
  if (button.Name() == kTextureSkinOpen)
    GoToStep(0);
  else if (button.Name() == kTextureSkinProject && newClick)
    GoToStep(1);
}

void TTextureEditionSkin::GoToStep(int32_t t) {
  TAssyForm* doc = Document();
  // Passes 1 whatever t is, so choosing the scanned file already enables the projection button.
  UpdateButtons(1);
  FStep = t;
  if (!doc) return;
  if (t == 0) {
    doc->DeselectAll();
    GlobalMordanaProperty().AutoRebuild = false;
    IFeatureInterface* scanned = ScannedFile ? GetFeatureInterface(ScannedFile) : nullptr;
    // Stays null when the tree has no "Scanned File"; selecting and expanding are then skipped.
    TFeatureTreeItem* item = scanned ? scanned->GetTreeItem() : nullptr;
    if (item) item->SetSelected(true);
    if (ISkinHost* host = GetHost())
      host->PresetFileDialog("OpenDialogModel", {"*.stl", "*.stl", "STL binary file (*.stl)|*.stl", ""});
    EditSkinFeature(*doc, ScannedFile);
    if (item && ExpandsScannedFile()) item->SetExpanded(true);
  } else if (t == 1) {
    EditSkinFeature(*doc, ProjectionItem());
  }
}

TVOSkinTextureProjection::TVOSkinTextureProjection() : TTextureEditionSkin("TextureProjection") {}

void TVOSkinTextureProjection::BindTree() {
  ScannedFile = TextureProjection = nullptr;
  if (TAssyForm* doc = Document()) {
    ScannedFile = FeatureOfText(*doc, "Scanned File");
    TextureProjection = FeatureOfText(*doc, "Texture Projection");
  }
}

void TVOSkinTextureProjection::PrepareAfterBinding() {
  if (TAssyForm* doc = Document()) doc->AssignModels();
}
