// The skin of the identify edition.

#include "skins/qt/EKSkinIdentifyUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"

// Runs a three-stage session over a feature tree: open a model, identify, then save and end the
// program. Start loads a tree from the command line or a dialog, binds two features of it by their
// text and builds the toolbar; from then on button clicks drive everything. FStep holds the stage
// reached and GoToStep brings it forward, while UpdateButtons decides from a level and the
// remembered FStepFlags which buttons are usable. Binding has to follow loading, and the buttons
// must exist before their states are set.
WB_REGISTER_CLASS(TekSkinIdentify);

namespace {

// The order matters: UpdateButtons pairs its enabled[] entries with this table by index, so a new
// button needs its condition at the same position there.
constexpr TSmallSkinButton kIdentifySkinButtons[] = {
    {"btnEKSaveTree", 1, "Save tree"},
    {"btnEKopen", 2, "Open model"},
    {"btnEKfinal", 2, "Identify"},
    {"btnEKSaveModel", 3, "Save model"},
};

constexpr const char* kIdentifyTreeSuffix = "_IdentifyTree.qvm";
constexpr const char* kIdentifyTreeFilter = "Quorin file (*.qvm)|*.qvm";

}  // namespace

TekSkinIdentify::TekSkinIdentify() { RestoreSkinPreferences(); }

TekSkinIdentify::~TekSkinIdentify() = default;

TAssyForm* TekSkinIdentify::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

TSkinButton* TekSkinIdentify::Button(const std::string& name) const {
  return GetProcessToolbar() ? GetProcessToolbar()->FindButton(name) : nullptr;
}

// Sets the folder and base name that the saves use. "D:/a/case7_IdentifyTree.qvm" gives the base
// "D:/a/case7", so autosave writes "D:/a/case7_IdentifyTreeOut.qvm". The search is case-sensitive:
// a name ending in "_IdentifyTree.QVM" loses just its extension.
void TekSkinIdentify::TakeTreePath(const std::string& file) {
  FTreePath = file;
  FTreeFolder = ExtractFilePath(file);
  const size_t at = file.rfind(kIdentifyTreeSuffix);
  // A tree of another name keeps its own name as the base, so that the
  // saved outputs go beside it rather than into the current folder.
  FBaseName = at != std::string::npos ? file.substr(0, at) : ChangeFileExt(file, "");
}

// Both checks come before InitFeatureTree, so a refused file leaves the document's tree and
// FFileName as they were. Start ignores the result and goes on to build the toolbar either way.
bool TekSkinIdentify::LoadCommandLineTree(const std::string& file, bool integration) {
  TAssyForm* doc = Document();
  if (!FileExists(NativePath(file))) {
    ShowMessageWide("File does not exist: " + file);
    return false;
  }
  if (ExtractFileExtUpper(file) != "QVM" || !doc) {
    ShowMessageWide("File not in QVM format: " + file);
    return false;
  }
  doc->InitFeatureTree();
  FFileName = file;
  if (integration) {
    SetTreePanelByUserLevel(GetHost(), *doc);
    if (ISkinHost* host = GetHost()) host->SetDocumentCaption(*doc, file);
    FIntegrationMode = true;
    // In integration mode btnEKopen stays disabled, and that click is where the other modes take
    // the path; without this call Finish would have no base name.
    TakeTreePath(file);
  }
  doc->LoadTreeFile(NativePath(file));
  return true;
}

bool TekSkinIdentify::Start() {
  ISkinHost* host = GetHost();
  FLastButton.clear();
  // Must be cleared before UpdateButtons(1) below, which reads the flags: a leftover flag 3 would
  // enable Identify before a model was opened.
  FStepFlags.fill(false);
  FStep = 0;
  FIntegrationMode = false;
  PresetTreeOpenDialog(host);
  const std::vector<std::string> none;
  const std::vector<std::string>& args = host ? host->Arguments() : none;
  // No arguments or "-d" asks for a file; "-s2" and "-i" load the one named next, "-i" in
  // integration mode. With any other arguments no tree is loaded here.
  if (args.empty() || args[0] == "-d") {
    AskAndOpen();
  } else if (args.size() >= 2 && (args[0] == "-s2" || args[0] == "-i")) {
    LoadCommandLineTree(args[1], args[0] == "-i");
  }
  GlobalMordanaProperty().AutoRebuild = false;
  BindTree();
  CreateToolbars();
  UpdateButtons(1);
  if (TAssyForm* doc = Document()) SetTreePanelByUserLevel(host, *doc);
  FStep = 1;
  return true;
}

// A cancelled dialog or a missing file changes nothing. A tree replaces the one in this document,
// while a file of another type is added as a model to the active document, which may belong to a
// new window.
void TekSkinIdentify::AskAndOpen() {
  ISkinHost* host = GetHost();
  TAssyForm* doc = Document();
  const std::string chosen = host ? host->RunOpenDialog("", kIdentifyTreeFilter) : std::string();
  if (chosen.empty() || !FileExists(NativePath(chosen)) || !host) return;
  if (ExtractFileExtUpper(chosen) != "QVM") {
    FFileName = chosen;
    // The new window's skin has started as this one did, and its document
    // is the active one now.
    if (!host->ActiveDocument() ||
        MessageDlgWide("Load in a new window?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
      host->OpenNewDocument();
    TAssyForm* target = host->ActiveDocument();
    if (!target) return;
    // A window without a tree gets one with its origin; a tree that the
    // new window's skin opened meanwhile stays and takes the model.
    if (!target->GetRootItem()) {
      target->InitFeatureTree();
      target->InsertOriginFeature(target->GetRootItem());
    }
    target->AddFileFeature(NativePath(chosen));
    return;
  }
  if (!doc) return;
  doc->InitFeatureTree();
  SetTreePanelByUserLevel(host, *doc);
  FFileName = chosen;
  doc->LoadTreeFile(NativePath(chosen));
}

void TekSkinIdentify::BindTree() {
  // Cleared first, so that without a document no pointer into an earlier tree remains. Either
  // feature may be null afterwards, also when "File 1" is of another class, and users of File1
  // test for that.
  File1 = nullptr;
  Identify = nullptr;
  TAssyForm* doc = Document();
  if (!doc) return;
  File1 = dynamic_cast<TSFileFeatureForm*>(FeatureOfText(*doc, "File 1"));
  // Closing the editor turns automatic rebuilding off again. The handler captures nothing, so it
  // does not depend on this skin's lifetime.
  if (File1) File1->OnEditorClosed = [] { GlobalMordanaProperty().AutoRebuild = false; };
  Identify = FeatureOfText(*doc, "Identify");
}

void TekSkinIdentify::CreateToolbars() {
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  if (host)
    for (const char* bar : {"ToolbarQuorin1", "ToolbarQuorin2", "ToolbarQuorin3", "ToolbarQuorin4"})
      host->SetControlVisible(bar, false);
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
  HideMainMenusForSkin(host);
  TSkinToolbar& process = *GetProcessToolbar();
  auto click = [this](TSkinButton& clicked) { ProcessButtonClick(clicked); };
  for (const TSmallSkinButton& b : kIdentifySkinButtons) {
    if (std::string(b.Name) == "btnEKSaveModel") process.AddSeparator(40);
    AddSmallSkinButton(process, b.Name, b.Image, b.Hint, click);
  }
  UseSmallSkinGlyphs(process, "Identify");
  if (host) host->PlaceToolbar(process, Document(), "DockLeft");
}

void TekSkinIdentify::Reset() {
  for (const TSmallSkinButton& b : kIdentifySkinButtons)
    if (TSkinButton* button = Button(b.Name)) button->SetEnabled(false);
  FLastButton.clear();
  FStepFlags.fill(false);
  FStep = 0;
}

// Reset looks the buttons up in the process toolbar, so it runs before the base class takes the
// toolbars down.
void TekSkinIdentify::DestroyToolbars() {
  Reset();
  TSkin::DestroyToolbars();
}

// With fresh flags, level 1 enables Save tree and Open; in integration mode it enables Save tree
// and Identify instead. Level 2 adds Identify and sets flag 3, which keeps Identify enabled if the
// level later drops to 1 or 0.
void TekSkinIdentify::UpdateButtons(int32_t s) {
  const auto& f = FStepFlags;
  const bool enabled[] = {
      s > 0,
      (s > 0 || f[1]) && !FIntegrationMode,
      s > 1 || (s == 1 && (FIntegrationMode || f[3])) || (s <= 0 && f[3]),
      s > 2,
  };
  for (size_t i = 0; i < std::size(kIdentifySkinButtons); ++i)
    if (TSkinButton* button = Button(kIdentifySkinButtons[i].Name)) button->SetEnabled(enabled[i]);
  // Level 3 sets indices 0 to 4, so FStepFlags needs at least five entries. Level 4, passed by
  // Save model, is left out because it would reach index 5. The flags change after the states are
  // computed and so affect the next call.
  if (s >= 0 && s <= 3)
    for (int32_t i = 0; i <= s + 1; ++i) FStepFlags[static_cast<size_t>(i)] = true;
}

void TekSkinIdentify::ProcessButtonClick(TSkinButton& button) {
  for (const TSmallSkinButton& b : kIdentifySkinButtons)
    if (TSkinButton* other = Button(b.Name)) other->SetColour(kSkinButtonFace);
  button.SetColour(kSkinButtonWhite);
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  const std::string name = button.Name();
  // Identify and Save model do nothing when clicked twice in a row; Save tree and Open run again.
  const bool change = name != FLastButton;
  if (change && doc)
    FinishOpenEditorOfKinds(*doc, {afSFile, afSCopy, afOTransform, afOPlaneCut, afODiffMap, afOVent, afOAddMaterial,
                                   afOSplineCut, afORemoveCracks, afOSelection, afODelete, afOShell, afOOffsetFa,
                                   afOFillet, afOShapeBool, afOLoft, afOIDTag});
  FLastButton = name;
  if (name == "btnEKSaveTree") {
    GlobalMordanaProperty().AutoRebuild = false;
    if (host) host->PresetFileDialog("SaveDialogModel", {"", "", "", FTreeFolder});
    if (doc) SaveTreeThroughDialog(host, *doc, "", kIdentifyTreeFilter, FTreeFolder);
  } else if (name == "btnEKopen") {
    if (doc) doc->DeselectAll();
    GlobalMordanaProperty().AutoRebuild = false;
    // Going back to level 2 disables Save model, so a newly opened model has to pass through
    // Identify before it can be saved.
    UpdateButtons(2);
    if (host) host->PresetFileDialog("OpenDialogModel", {"*.stl", "*.stl", "STL binary file (*.stl)|*.stl", ""});
    if (File1 && doc) {
      if (TFeatureTreeItem* item = File1->GetTreeItem()) item->SetSelected(true);
      File1->OnEditorClosed = [] { GlobalMordanaProperty().AutoRebuild = false; };
      if (FIntegrationMode)
        File1->BtnOKClick();
      else
        EditSkinFeature(*doc, File1);
    }
    // FFileName is the file chosen at start, not the STL picked in the editor, so outputs are
    // named after the former.
    TakeTreePath(FFileName);
    FStep = 2;
  } else if (name == "btnEKfinal" && change) {
    UpdateButtons(3);
    GoToStep(3);
  } else if (name == "btnEKSaveModel" && change) {
    UpdateButtons(4);
    GoToStep(4);
  }
}

void TekSkinIdentify::RunStep() {
  if (FStep != 3) return;
  if (ISkinHost* host = GetHost()) host->SetProgressInfo("Identifying");
  if (IFeatureInterface* f = Identify ? GetFeatureInterface(Identify) : nullptr) f->Rebuild();
}

// Runs the steps skipped on the way to t, then enters t itself. From step 1 to 3 the loop passes
// step 2, where RunStep does nothing, and the Identify editor opens. From 2 to 4 it would pass
// step 3 and rebuild Identify without its editor; from 3 to 4 the loop is skipped.
void TekSkinIdentify::GoToStep(int32_t t) {
  ISkinHost* host = GetHost();
  if (FStep < t - 1) {
    if (host) host->ShowProgressWindow("Building...", "", t - FStep - 2);
    while (FStep < t - 1) {
      ++FStep;
      RunStep();
      if (host) host->StepProgressWindow();
    }
    if (host) host->HideProgressWindow();
  }
  FStep = t;
  if (t == 3) {
    if (TAssyForm* doc = Document()) EditSkinFeature(*doc, Identify);
  } else if (t == 4) {
    Finish();
  }
}

// Ends the program whichever answer is given, and also without a document, when nothing is saved.
// Autosave writes to the "Out" name; otherwise a dialog proposes the base name with the usual
// suffix.
void TekSkinIdentify::Finish() {
  GlobalMordanaProperty().AutoRebuild = false;
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  const bool autosave = MessageDlgWide("Autosave files?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
  if (doc && autosave) {
    doc->SaveTreeFile(NativePath(FBaseName + "_IdentifyTreeOut.qvm"));
  } else if (doc) {
    SaveTreeThroughDialog(host, *doc, FBaseName + kIdentifyTreeSuffix, kIdentifyTreeFilter, FTreeFolder);
  }
  for (const char* b : {"btnEKSaveTree", "btnEKopen"})
    if (TSkinButton* button = Button(b)) button->SetEnabled(false);
  if (host) host->Terminate();
}
