// The skin of the milling edition.

#include "skins/qt/EKSkinMillingUnit.h"

#include <QCheckBox>
#include <exception>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinEarOrderUnit.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "platform/Registry.h"
#include "production/qt/FreskoChooseFaceplateSystemFormUnit.h"
#include "production/voCreateXYSlicesComponentA.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Leads an operator through opening a model, a rough and a fine milling preview, the milling form
// and the closing save, all on items of a feature tree that are found by their text.
// ChooseTreeFile has to come first, as it settles the tree file that Start loads, binds, completes
// and puts buttons to. After that a step button goes through ProcessButtonClick to GoToStep, which
// builds the previews passed over and opens the form of the step asked for. The current step, the
// step flags and the last clicked name carry the state from click to click. Auto rebuild is a
// program-wide setting that the skin switches off repeatedly, so features are rebuilt when the
// workflow asks for it.
WB_REGISTER_CLASS(TekSkinMilling);

namespace {

// The values serve twice: as positions in kMillingSkinButtons and, from 2 on, as the steps given
// to GoToStep. Renumbering one use breaks the other.
enum : int32_t {
  kMillingSkinSaveTree = 0,
  kMillingSkinOpen = 1,
  kMillingSkinRough = 2,
  kMillingSkinFine = 3,
  kMillingSkinMill = 4,
  kMillingSkinSaveModel = 5,
};

// Name is what Button() and ProcessButtonClick compare, Key and Hint are the language key and its
// fallback text.
struct TMillingSkinButton {
  const char* Name;
  const char* Key;
  const char* Hint;
  int32_t Picture;
};
// The order is fixed by EnableButtons, whose array of enabled states is matched to this table by
// position.
constexpr TMillingSkinButton kMillingSkinButtons[] = {
    {"btnEKSaveTree", "Fresko_strSaveTree", "Save tree", 1},
    {"btnEKopen", "Fresko_strOpenModelledModel", "Open modelled model", 2},
    {"btnEKMillPreviewRough", "Fresko_strMillingPreviewRough", "Milling Preview Rough", 5},
    {"btnEKMillPreview", "Fresko_strMillingPreview", "Milling Preview", 5},
    {"btnEKfinal", "Fresko_strMilling", "Milling", 3},
    {"btnEKSaveModel", "Fresko_strSaveModel", "Save model", 4},
};

// The texts the skin shows once its document is open. The command-line
// messages come before the document and stay in English.
constexpr const char* kMillingSkinAutosaveKey = "Fresko_strAutosaveFiles";
constexpr const char* kMillingSkinAutosave = "Autosave files?";
constexpr const char* kMillingSkinBuildingKey = "Fresko_strBuilding";
constexpr const char* kMillingSkinBuilding = "Building...";
constexpr const char* kMillingSkinTracksKey = "Fresko_strBuildingMillingTracks";
constexpr const char* kMillingSkinTracks = "Building milling tracks";

// TakePaths cuts this ending off the tree's name and SaveAndQuit puts it back, so both have to use
// the same text.
constexpr const char* kMillingSkinTreeSuffix = "_MillingTree.qvm";
constexpr const char* kMillingSkinTreeFilter = "Quorin file (*.qvm)|*.qvm";

// Gives null for a missing item, an item without a feature and a feature of another type, so
// callers need a single test.
template <class T>
T* MillingSkinFormOf(TFeatureTreeItem* item) {
  return item ? dynamic_cast<T*>(item->GetData()) : nullptr;
}

}  // namespace

// Always returns exactly four non-empty names, which the constructor and the shift table rely on.
// A setting with another count or an empty name is dropped as a whole: "A;B;C;D;" splits into five
// parts, the last one empty, and gives the neutral names.
std::vector<std::string> MillingFaceplateSystems() {
  std::vector<std::string> names;
  const std::string setting = ReadInstallationSetting("FaceplateSystems");
  size_t from = 0;
  while (!setting.empty() && from <= setting.size()) {
    // The minimum turns "not found" into the end of the text. For "A;B" the second round finds no
    // separator, takes "B" up to 3, and sets from to 4, which ends the loop.
    const size_t end = std::min(setting.find(';', from), setting.size());
    names.push_back(setting.substr(from, end - from));
    from = end + 1;
  }
  bool usable = names.size() == 4;
  for (const std::string& n : names) usable = usable && !n.empty();
  if (!usable) names = {"Faceplate 1", "Faceplate 2", "Faceplate 3", "Faceplate 4"};
  return names;
}

// The shift belongs to the position in the list and not to the name, so renaming a system in the
// setting keeps its shift. An unknown system comes in as -1 and gets no shift.
float MillingSystemYTranslation(int32_t index) {
  constexpr float kShift[] = {0.0f, -0.3f, 0.0f, 0.2f};
  return index >= 0 && index < 4 ? kShift[index] : 0.0f;
}

// FSystem reads FSystems.front(), so FSystems has to stay declared before FSystem in the class.
TekSkinMilling::TekSkinMilling() : FSystems(MillingFaceplateSystems()), FSystem(FSystems.front()) {}

// The forms belong to the tree and may outlive the skin, so their pointers back to it are taken
// away. A form that has meanwhile been given another skin is left alone, and a form already
// deleted reads as null through its QPointer.
TekSkinMilling::~TekSkinMilling() {
  for (TOMillingPreviewFeatureForm* p : {MillingPreview1, MillingPreviewRough})
    if (p && p->Skin == this) p->Skin = nullptr;
  if (Milling1 && Milling1->Skin == this) Milling1->Skin = nullptr;
}

TAssyForm* TekSkinMilling::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

// Returns the first item with exactly this text, or null. The search runs through the tree anew at
// each call, so the result is also right after items were added or deleted.
TFeatureTreeItem* TekSkinMilling::ItemNamed(const std::string& text) const {
  TAssyForm* doc = Document();
  if (!doc) return nullptr;
  for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i)
    if (TFeatureTreeItem* item = doc->FeatureTree.GetItem(i); item && item->GetText() == text) return item;
  return nullptr;
}

TSkinButton* TekSkinMilling::Button(const std::string& name) const {
  return GetProcessToolbar() ? GetProcessToolbar()->FindButton(name) : nullptr;
}

void TekSkinMilling::SetAutoRebuild(bool on) { GlobalMordanaProperty().AutoRebuild = on; }

// For "C:\jobs\7_MillingTree.qvm" the base path becomes "C:\jobs\7", folder included. The base
// path is empty when the name lacks the ending, and the search for it minds upper and lower case.
void TekSkinMilling::TakePaths(const std::string& file) {
  FPath = file;
  FFolder = ExtractFilePath(file);
  const size_t at = file.find(kMillingSkinTreeSuffix);
  FBasePath = at == std::string::npos ? std::string() : file.substr(0, at);
}

// Three sources are tried in order: the dialog when there is neither an argument nor a given name,
// then the given name if it is an existing tree, then "-f" with a file. False means that no tree
// was settled and Start has nothing to load.
bool TekSkinMilling::ChooseTreeFile(const std::string& treeFile) {
  ClickPerspectiveAtCreation(FPerspectiveClicked, GetHost());
  ISkinHost* host = GetHost();
  PresetTreeOpenDialog(host);
  FSystem = FSystems.front();
  // Takes the place of the arguments when there is no host, so that args can be a reference in
  // both cases.
  const std::vector<std::string> none;
  const std::vector<std::string>& args = host ? host->Arguments() : none;
  if (args.empty() && treeFile.empty()) {
    const std::string chosen = AskExistingTreeFile(host);
    if (chosen.empty()) return false;
    FFileToOpen = FTreeFile = chosen;
    return true;
  }
  if (IsExistingTreeFile(treeFile)) {
    FFileToOpen = FTreeFile = treeFile;
    return true;
  }
  // Both the switch and its file are needed; args[1] is read below without a further test.
  if (args.size() < 2 || args[0] != "-f") return false;
  std::string file = args[1];
  if (IsXMLFileName(file)) {
    file = GetMillTreeFromOrderFile(args[1], /*PatchTree=*/true);
    // The order names no faceplate system: the operator picks it.
    if (LookUpOrderElectronics(args[1]).empty()) FSystem = ChooseFaceplateSystem(FSystems);
    // Without a tree from the order, the order file itself goes on to the checks below, where its
    // extension produces the "not in QVM format" message.
    if (file.empty()) file = args[1];
  }
  if (!FileExists(NativePath(file))) {
    ShowMessageWide("File does not exist: " + file);
    return false;
  }
  if (ExtractFileExtUpper(file) != "QVM") {
    ShowMessageWide("File not in QVM format: " + file);
    return false;
  }
  // Set for a tree given with "-f" as well as for one made from an order. It enables the step
  // buttons from the start, disables "btnEKopen" and spares the autosave question.
  FStartedForOrder = true;
  FFileToOpen = FTreeFile = file;
  TakePaths(file);
  return true;
}

// The order matters: auto rebuild goes off before the tree is loaded, BindItems runs before
// PrepareTree, which works on the bound forms, and the toolbars exist before EnableButtons looks
// for their buttons.
bool TekSkinMilling::Start() {
  ClickPerspectiveAtCreation(FPerspectiveClicked, GetHost());
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (!doc) return false;
  doc->InitFeatureTree();
  SetTreePanelByUserLevel(host, *doc);
  if (host) host->SetDocumentCaption(*doc, FFileToOpen);
  SetAutoRebuild(false);
  doc->LoadTreeFile(NativePath(FTreeFile));
  TurnPerspectiveOnAtStart(host, *doc);
  BindItems();
  PrepareTree();
  CreateToolbars();
  EnableButtons(1);
  // "File 1" is rebuilt here only if the file it names still exists, since a tree can carry the
  // path of a model that is gone.
  if (TFeatureTreeItem* item = ItemNamed("File 1")) {
    TObject* feature = item->GetData();
    std::string name;
    if (auto* form = dynamic_cast<TSFileFeatureForm*>(feature)) name = form->GetFileName();
    if (!name.empty() && FileExists(NativePath(name))) doc->RebuildItem(item);
  }
  SetTreePanelByUserLevel(host, *doc);
  FCurrentStep = 1;
  return true;
}

// Needs a loaded tree. Missing items leave null members, and the other methods test for that
// before use. The preview and milling forms get this skin as their Skin here; the destructor takes
// it back.
void TekSkinMilling::BindItems() {
  File1 = ItemNamed("File 1") ? ItemNamed("File 1")->GetData() : nullptr;
  MillingPreview1 = MillingSkinFormOf<TOMillingPreviewFeatureForm>(ItemNamed("Milling Preview 1"));
  Milling1 = MillingSkinFormOf<TOMillingFeatureForm>(ItemNamed("Milling 1"));
  MillingPreview2 = MillingSkinFormOf<TOMillingPreviewFeatureForm>(ItemNamed("Milling Preview 2"));
  Model3 = ItemNamed("Model 3") ? ItemNamed("Model 3")->GetData() : nullptr;
  Model1 = ItemNamed("Model 1") ? ItemNamed("Model 1")->GetData() : nullptr;
  MillingPreviewRough = MillingSkinFormOf<TOMillingPreviewFeatureForm>(ItemNamed("Milling Preview Rough"));
  TransformCorrection = MillingSkinFormOf<TOTransformFeatureForm>(ItemNamed("Transform Correction"));
  for (TOMillingPreviewFeatureForm* p : {MillingPreview1, MillingPreviewRough})
    if (p) p->Skin = this;
  if (Milling1) Milling1->Skin = this;
}

// Each addition is made only when its item text is absent, so a tree that was saved after this and
// loaded again is not extended twice. Both additions hang below "Model 1" and are left out without
// it.
void TekSkinMilling::PrepareTree() {
  TAssyForm* doc = Document();
  if (!doc) return;
  if (TFeatureTreeItem* second = ItemNamed("Milling Preview 2"); second && ItemNamed("Model 3")) {
    doc->DeleteItem(ItemNamed("Model 3"));
    doc->DeleteItem(second);
    MillingPreview2 = nullptr;
    // Model3 is a plain pointer and would not turn null by itself after the deletion.
    Model3 = nullptr;
  }
  if (!ItemNamed("Milling Preview Rough") && ItemNamed("Model 1")) {
    TObject* added = doc->AddFeature(afOMillPreview, ItemNamed("Model 1"), "Milling Preview Rough", false, false);
    if (auto* rough = dynamic_cast<TOMillingPreviewFeatureForm*>(added)) {
      if (TFeatureTreeItem* item = rough->GetTreeItem()) {
        // This text is what ItemNamed finds at the next load; without it the tree would get
        // another rough preview.
        item->SetText("Milling Preview Rough");
        if (TObject* node = doc->AddFeature(afPModel, item, "Model", false, false))
          if (IFeatureInterface* f = GetFeatureInterface(node)) f->GetTreeItem()->SetText("Model 5");
      }
      // The values go into the component first and are then copied to the form's controls, so that
      // the form shows what the component holds.
      TvoCreateXYSlicesComponentA& c = rough->Component();
      c.SetHeadRadius(1.7f);
      c.SetAttackAngle(135);
      c.SetSmoothDistance(0.2f);
      c.SetSliceDistance(0.5f);
      c.MaxHeight = 3.5f;
      rough->CopyComponentToControls();
      rough->CheckBoxShowMilling->setChecked(false);
      rough->CheckBoxShowSlices->setChecked(true);
      // BindItems has already run and could not see this form, so the skin and the member are set
      // here.
      rough->Skin = this;
      MillingPreviewRough = rough;
    }
    // The fine preview is adjusted only in a tree that had no rough preview yet. A tree that
    // brings one keeps its own settings.
    if (MillingPreview1) {
      MillingPreview1->CheckBoxShowMilling->setChecked(false);
      MillingPreview1->CheckBoxShowSlices->setChecked(true);
      MillingPreview1->Component().SetSmoothDistance(0.2f);
      MillingPreview1->CopyComponentToControls();
    }
  }
  // A milling form that already has a rough preview keeps its links as they are.
  if (Milling1 && MillingPreviewRough && !Milling1->RoughPreview()) {
    // The rough list takes the item once the fine one holds its preview.
    if (!Milling1->FinePreview() && MillingPreview1) Milling1->AddFeatureLink(MillingPreview1->GetTreeItem());
    Milling1->AddFeatureLink(MillingPreviewRough->GetTreeItem());
  }
  // The item is created here and gets its matrix later, from SetTransformCorrection, once the
  // faceplate system counts.
  if (!ItemNamed("Transform Correction") && ItemNamed("Model 1")) {
    TObject* added = doc->AddFeature(afOTransform, ItemNamed("Model 1"), "Transform Correction", false, false);
    if (auto* transform = dynamic_cast<TOTransformFeatureForm*>(added)) {
      if (TFeatureTreeItem* item = transform->GetTreeItem()) {
        item->SetText("Transform Correction");
        if (TObject* node = doc->AddFeature(afPModel, item, "Model", false, false))
          if (IFeatureInterface* f = GetFeatureInterface(node)) f->GetTreeItem()->SetText("Model 6");
      }
      transform->SelectTransformType(0);
      TransformCorrection = transform;
    }
  }
  // Comes last, when the deletions and additions above are done, and also runs when the tree
  // needed no change.
  doc->AssignModels();
}

// The base has to run first, since it creates the process toolbar that is dereferenced below.
void TekSkinMilling::CreateToolbars() {
  TSkin::CreateToolbars();
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
  HideMainMenusForSkin(GetHost());
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TMillingSkinButton& b : kMillingSkinButtons) {
    if (std::string(b.Name) == "btnEKSaveModel") process.AddSeparator(40);
    AddSmallSkinButton(process, b.Name, b.Picture, LanguageText(b.Key, b.Hint),
                       [this](TSkinButton& clicked) { ProcessButtonClick(clicked); });
  }
  process.ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  if (ISkinHost* host = GetHost()) {
    host->PlaceToolbar(process, Document(), "DockLeft");
    host->SetToolbarPosition(process.Name(), 0);
  }
  SetAutoRebuild(false);
}

// The flags and the last name are cleared with the buttons, so that a later start does not find
// buttons enabled by old flags or take its first click for a repeated one.
void TekSkinMilling::DestroyToolbars() {
  for (const TMillingSkinButton& b : kMillingSkinButtons)
    if (TSkinButton* button = Button(b.Name)) button->SetEnabled(false);
  FLastClicked.clear();
  FStepFlags.fill(false);
  FCurrentStep = 0;
  TSkin::DestroyToolbars();
}

// The enabled states are worked out from the old flags, and the flags are extended afterwards. By
// hand with clear flags, t = 1 enables the first two buttons and sets flags 0 to 4; a following t
// = 2 then enables "btnEKfinal" through flag 4. "btnEKSaveModel" depends on t alone and needs at
// least 4.
void TekSkinMilling::EnableButtons(int32_t t) {
  const bool s = FStartedForOrder;
  const auto& f = FStepFlags;
  const bool enabled[] = {t > 0, (t > 0 || f[1]) && !s, t > 1 || s || f[2], t > 1 || s || f[3], t > 2 || s || f[4],
                          t > 3};
  for (size_t i = 0; i < std::size(kMillingSkinButtons); ++i)
    if (TSkinButton* button = Button(kMillingSkinButtons[i].Name)) button->SetEnabled(enabled[i]);
  const int32_t last = t == 0 ? 1 : t <= 3 ? 4 : t == 4 ? 5 : -1;
  for (int32_t i = 0; i <= last; ++i) FStepFlags[static_cast<size_t>(i)] = true;
}

// Does nothing for a null feature or one without a tree item, so steps can pass their bound form
// unchecked.
void TekSkinMilling::OpenForEditing(TObject* feature) {
  TAssyForm* doc = Document();
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  if (doc && f && f->GetTreeItem()) doc->EditItem(f->GetTreeItem());
}

// Looks up the chosen system's position: with the neutral names, "Faceplate 2" is at 1 and gives
// -0.3. The transform is rebuilt here explicitly, because auto rebuild is off. It is called again
// at each rough step, as the system can change through SetFaceplateSystem.
void TekSkinMilling::SetTransformCorrection() {
  TOTransformFeatureForm* transform = TransformCorrection;
  if (!transform) return;
  int32_t index = -1;
  for (size_t i = 0; i < FSystems.size(); ++i)
    if (FSystems[i] == FSystem) index = static_cast<int32_t>(i);
  transform->SetCurrentMatrix(TranslationMatrixY4x4f(MillingSystemYTranslation(index)));
  transform->Rebuild();
}

// Covers the two previews; for other steps nothing is built. The correction goes before the rough
// preview so that the preview is built after the shift is set.
void TekSkinMilling::BuildStep(int32_t step) {
  ISkinHost* host = GetHost();
  if (step == kMillingSkinRough) {
    if (host) host->SetGaugeLabel(LanguageText(kMillingSkinTracksKey, kMillingSkinTracks));
    SetTransformCorrection();
    if (MillingPreviewRough) MillingPreviewRough->Rebuild();
  } else if (step == kMillingSkinFine) {
    if (host) host->SetGaugeLabel(LanguageText(kMillingSkinTracksKey, kMillingSkinTracks));
    if (MillingPreview1) MillingPreview1->Rebuild();
  }
}

void TekSkinMilling::GoToStep(int32_t step) {
  ISkinHost* host = GetHost();
  // Only a jump over at least one step builds anything. From 1 to 4 the loop builds 2 and 3, and
  // the switch then opens the milling form; going back or to the next step skips this block.
  if (FCurrentStep < step - 1) {
    TGauge* gauge = host ? host->MainGauge() : nullptr;
    if (host) host->SetGaugeLabel(LanguageText(kMillingSkinBuildingKey, kMillingSkinBuilding));
    if (gauge) gauge->SetMaxValue(step - FCurrentStep - 2);
    int32_t done = 0;
    for (int32_t s = FCurrentStep + 1; s <= step - 1; ++s) {
      BuildStep(s);
      if (gauge) gauge->SetProgress(++done);
    }
    if (host) host->SetGaugeLabel("");
  }
  // Set before the switch, so the step already counts while its form is being opened.
  FCurrentStep = step;
  switch (step) {
    case kMillingSkinRough:
      SetTransformCorrection();
      OpenForEditing(MillingPreviewRough);
      break;
    case kMillingSkinFine:
      OpenForEditing(MillingPreview1);
      break;
    case kMillingSkinMill:
      // Reaching the milling step offers the last one, "Save model".
      EnableButtons(kMillingSkinMill);
      OpenForEditing(Milling1);
      break;
    case kMillingSkinSaveModel:
      SaveAndQuit();
      break;
    default:
      break;
  }
}

void TekSkinMilling::ProcessButtonClick(TSkinButton& button) {
  for (const TMillingSkinButton& b : kMillingSkinButtons)
    if (TSkinButton* other = Button(b.Name)) other->SetColour(kSkinButtonFace);
  button.SetColour(kSkinButtonWhite);
  TAssyForm* doc = Document();
  const bool change = button.Name() != FLastClicked;
  // Leaving for another button accepts the open form, so its entries are in place before the next
  // step builds on them. A second click on the same button leaves the form open as it is.
  if (change && doc)
    if (IFeatureEditor* editor = doc->GetActiveFeatureForm()) editor->AcceptForm();
  FLastClicked = button.Name();
  ISkinHost* host = GetHost();
  const std::string& name = button.Name();
  if (name == "btnEKSaveTree") {
    SetAutoRebuild(false);
    if (doc) SaveTreeThroughDialog(host, *doc, "", "Quorin file|*.qvm", FFolder);
    return;
  }
  if (name == "btnEKopen") {
    if (doc) doc->DeselectAll();
    SetAutoRebuild(false);
    // Enables the preview buttons as soon as opening is asked for, before a model has been loaded.
    EnableButtons(kMillingSkinRough);
    if (host) host->PresetFileDialog("OpenDialogModel", {"*.stl", "*.stl", "STL binary file (*.stl)|*.stl", ""});
    if (TFeatureTreeItem* item = ItemNamed("File 1")) {
      item->SetSelected(true);
      if (auto* form = dynamic_cast<TSFileFeatureForm*>(item->GetData())) {
        // The model loaded, the tree is rebuilt only by the workflow.
        form->OnEditorClosed = [] { GlobalMordanaProperty().AutoRebuild = false; };
        // With a tree given by "-f" the form is confirmed at once; otherwise the operator gets it
        // to choose the file.
        if (FStartedForOrder)
          form->BtnOKClick();
        else
          OpenForEditing(form);
      }
    }
    // The paths come from the tree's name and not from the model's, so the result is saved beside
    // the tree. For a tree chosen by hand this is where they are first set.
    TakePaths(FFileToOpen);
    // Puts the workflow back to the first step, so that a jump forward builds the previews again
    // for the new model.
    FCurrentStep = 1;
    return;
  }
  // Stands after saving and opening, which may be repeated; a repeated click on a step button ends
  // here.
  if (!change) return;
  if (name == "btnEKMillPreviewRough") {
    // Going back to the rough preview disables "btnEKSaveModel" again until the milling step is
    // reached.
    EnableButtons(kMillingSkinRough);
    GoToStep(kMillingSkinRough);
  } else if (name == "btnEKMillPreview") {
    GoToStep(kMillingSkinFine);
  } else if (name == "btnEKfinal") {
    GoToStep(kMillingSkinMill);
  } else if (name == "btnEKSaveModel") {
    GoToStep(kMillingSkinSaveModel);
  }
}

// With the base path "C:\jobs\7", saving without the dialog writes "C:\jobs\7_MillingTreeOut.qvm"
// and leaves the loaded tree as it was. The dialog proposes the loaded tree's own name instead.
// Both ways end the program.
void TekSkinMilling::SaveAndQuit() {
  SetAutoRebuild(false);
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (FStartedForOrder || MessageDlgWide(LanguageText(kMillingSkinAutosaveKey, kMillingSkinAutosave),
                                         TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
    if (doc) doc->SaveTreeFile(NativePath(FBasePath + "_MillingTreeOut.qvm"));
  } else if (doc) {
    SaveTreeThroughDialog(host, *doc, FBasePath + kMillingSkinTreeSuffix, kMillingSkinTreeFilter, FFolder);
  }
  for (const char* name : {"btnEKSaveTree", "btnEKopen"})
    if (TSkinButton* button = Button(name)) button->SetEnabled(false);
  if (host) host->Terminate();
}

// Only the hints are stored in the buttons and need renewing; the progress texts are looked up
// each time they are shown.
void TekSkinMilling::UpdateLanguage() {
  TSkin::UpdateLanguage();
  for (const TMillingSkinButton& b : kMillingSkinButtons)
    if (TSkinButton* button = Button(b.Name)) button->SetHint(LanguageText(b.Key, b.Hint));
}

// Registers the same keys and fallback texts that LanguageText is called with, so a new text of
// the skin has to be added here too.
void TekSkinMilling::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  for (const TMillingSkinButton& b : kMillingSkinButtons) document->RegisterText(b.Key, b.Hint, filter);
  document->RegisterText(kMillingSkinAutosaveKey, kMillingSkinAutosave, filter);
  document->RegisterText(kMillingSkinBuildingKey, kMillingSkinBuilding, filter);
  document->RegisterText(kMillingSkinTracksKey, kMillingSkinTracks, filter);
}
