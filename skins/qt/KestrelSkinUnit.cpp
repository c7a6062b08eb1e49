// The skin of the quick-shell edition.

#include "skins/qt/KestrelSkinUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ImageHelpersUnit.h"
#include "hearing/orders/HollinEarOrderUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/KestrelSaveFormUnit.h"
#include "skins/qt/KestrelSkinOptionsFormUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TKestrelSkin);

namespace {

// One toolbar button as a table row. For the view buttons Image also serves as the group index,
// and their Step is not used.
struct TKestrelButton {
  const char* Name;
  int32_t Image;
  const char* Hint;
  int32_t Step;  // 0: the options
};
// The steps run in the order of their numbers, and GoToStep builds the ones skipped over. A new
// step needs a case in both GoToStep and RunStep, and KestrelReachedLimit has to cover its number.
constexpr TKestrelButton kProcessButtons[] = {
    {"btnOpen", 0, "Open Scanned Model", 1},
    {"btnOffset", 1, "Offset Surface", 2},
    {"btnRemoveArtefacts", 2, "Remove Artefacts", 3},
    {"btnFillet", 3, "Fillet Tip", 4},
    {"btnAddRemove", 10, "Add/Remove Material", 5},
    {"btnVent", 4, "Vent", 6},
    {"btnPlaneCut", 5, "Plane Cut", 7},
    {"btnTransducerExit", 6, "Transducer Exit", 8},
    {"btnIDTag", 9, "ID-Tag", 9},
    {"btnSave", 7, "Save", 10},
    {"btnOptions", 8, "Options", 0},
};
constexpr TKestrelButton kViewButtons[] = {
    {"btnViewOriginalImpression", 11, "View original impression", 0},
    {"btnViewOptimalAttr", 12, "View in skin color", 0},
    {"btnScaleBar", 13, "Show Scale Bar", 0},
};

constexpr const char* kTreeFilter = "Quorin file (*.qvm)|*.qvm";
constexpr const char* kStlFilter = "STL file (*.stl)|*.stl";
constexpr const char* kTreeSuffix = "_ModellingTree.qvm";
// A command-line run writes its tree under this second suffix, so the tree it started from stays
// as it was; ChooseTreeFile looks for this file and offers it on the next run.
constexpr const char* kOutTreeSuffix = "_ModellingTreeOut.qvm";
// The hearing-shell modelling edition ships a template of the same name in
// the program folder; one build serves both editions, so the quick-shell
// template lives in a folder of its own beside it.
constexpr const char* kTemplate = "QuickShell/ModellingTree.qvm";
constexpr TColor kSkinColour = 0x7392B5;
constexpr TColor kOriginalColour = 0xB0A468;
constexpr uint8_t kDisplayCulling = 8;

// Writes at most four decimals and drops trailing zeros: 2.7 gives "2.7000" and then "2.7", 2
// gives "2.0000", "2." and then "2". A tiny negative value would end as "-0" and is given as "0".
// to_chars writes a decimal point whatever the locale, which ParseValue relies on when it reads
// the text back.
std::string FormatValue(double value) {
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 4);
  std::string s(text, result.ptr);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// Reads the number at the start of the text and ignores what follows, so "1.5 mm" gives 1.5.
// Leading blanks, a plus sign or an empty text give no value, and ShowOptions then keeps the
// dialog's preset entry.
std::optional<double> ParseValue(const std::string& text) {
  double value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  if (result.ec != std::errc() || text.empty()) return std::nullopt;
  return value;
}

TObject* FeatureOf(TFeatureTreeItem* item) { return item ? item->GetData() : nullptr; }

// The facets carry colours of their own, so setting the model's colour alone would not recolour
// them.
void PaintSkinColourOfModel(TSysModel* model, TColor colour, uint8_t transparency) {
  if (!model) return;
  model->TransparencyLevel = transparency;
  model->Color = colour;
  for (TSysFacet* f : model->Facets) f->SetColor(colour);
}

}  // namespace

// The limits lie midway between the list's sizes, so a value off the list goes to the nearest
// entry: 1.2 gives index 1 (1.0 mm), 1.3 gives index 2 (1.5 mm).
int32_t KestrelVentSizeIndex(double d) { return d < 0.75 ? 0 : d < 1.25 ? 1 : d >= 1.75 ? 3 : 2; }

// Nearest entry again, with limits halfway between the steps of 0.1: 0.66 gives index 2, which
// KestrelWallThickness turns back into 0.7.
int32_t KestrelShellThicknessIndex(double w) { return w < 0.55 ? 0 : w < 0.65 ? 1 : w < 0.75 ? 2 : w < 0.85 ? 3 : 4; }

// Derives the other vent sizes from the inner diameter. Index 2 gives d = 1.5, an outer diameter
// of 2.7, an inner offset of -0.5 - 0.75 = -1.25 and an outer offset of -1.05. The clamp makes the
// -1 of a combo box without a selection count as entry 0.
TKestrelVentValues KestrelVentValues(int32_t index) {
  const double d = 0.5 * (std::clamp(index, 0, 3) + 1);
  TKestrelVentValues v;
  v.InnerDiameter = d;
  v.OuterDiameter = d + 1.2;
  v.InnerOffset = -0.5 - d / 2;
  v.OuterOffset = v.InnerOffset + 0.2;
  return v;
}

double KestrelWallThickness(int32_t index) { return 0.5 + 0.1 * std::clamp(index, 0, 4); }

// Gives the highest step flag that UpdateButtons sets for step s: any of steps 1 to 3 opens the
// way up to 4, from 4 on it is the next step (6 gives 7), and step 10 gives -1, which sets no
// flag.
int32_t KestrelReachedLimit(int32_t s) {
  if (s <= 0) return 1;
  if (s <= 3) return 4;
  if (s <= 9) return s + 1;
  return -1;
}

// Builds a right-handed set of axes with the plane's normal as the third one and returns the
// inverse matrix made from them. A normal of (0, 0, 1) gives y = (0, 1, 0) and x = (1, 0, 0),
// which are the world axes.
TMatrix4x4f KestrelShellOrientation(const TVector3f& normal) {
  const float length = std::sqrt(normal.X * normal.X + normal.Y * normal.Y + normal.Z * normal.Z);
  // Written as a negation so that a NaN length is caught along with zero; neither has a direction,
  // so the shell is left unturned.
  if (!(length > 0)) return IdentityMatrix4x4f;
  const TVector3f n = VectorNormalize3f(normal);
  TVector3f x, y;
  // The helper axis must not be parallel to the normal, or the cross product would vanish. With
  // |n.X| at 0.5 or more the normal cannot lie along Y; below 0.5 it cannot lie along X.
  if (std::fabs(n.X) >= 0.5f) {
    x = VectorNormalize3f(VectorCross3f(n, TVector3f{0, 1, 0}));
    y = VectorCross3f(n, x);
  } else {
    y = VectorNormalize3f(VectorCross3f(n, TVector3f{1, 0, 0}));
    x = VectorCross3f(y, n);
  }
  TMatrix4x4f inverse = IdentityMatrix4x4f;
  InverseMatrixFromAxes(x, y, n, inverse, TVector3f{0, 0, 0});
  return inverse;
}

// Cuts the name at the suffix: "jobs/7/7_ModellingTree.qvm" gives "jobs/7/7", folder included.
// Neither suffix is contained in the other, so the order of the two does not matter. A name with
// neither suffix comes back whole, extension and all.
std::string KestrelBaseName(const std::string& treeName) {
  for (const char* suffix : {kTreeSuffix, kOutTreeSuffix})
    if (const size_t at = treeName.find(suffix); at != std::string::npos) return treeName.substr(0, at);
  return treeName;
}

// Any ".." is refused, even inside a name: "a.b" passes, "a..b" does not. The colon is refused
// because it separates a drive from a path on Windows.
bool IsSafeKestrelID(const std::string& id) {
  if (id.empty() || id == "." || id.find("..") != std::string::npos) return false;
  return id.find_first_of("/\\:") == std::string::npos;
}

// The dialogs run through replaceable functions that return 1 for OK and 2 otherwise. SaveOutputs
// goes on only with 1; ShowOptions ignores the result.
TKestrelSkin::TKestrelSkin() {
  RunOptionsDialog = [](TKestrelSkinOptionsForm& form) { return form.exec() == QDialog::Accepted ? 1 : 2; };
  RunSaveDialog = [](TKestrelSaveForm& form) { return form.exec() == QDialog::Accepted ? 1 : 2; };
}

// Only a callback that belongs to this skin is taken off; one that another skin has set on the
// same file source stays.
TKestrelSkin::~TKestrelSkin() {
  // The file source must not call back into a skin that is gone.
  if (TAssyForm* doc = Document())
    if (auto* file = dynamic_cast<TSFileFeatureForm*>(FeatureOf(LastItemWithText(*doc, "File Impression"))))
      if (file->GetAfterLoadSkin() == this) file->SetAfterLoad(nullptr, {});
}

// Null when there is no document or it is not an assembly form; the callers test for it.
TAssyForm* TKestrelSkin::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

// Searches the tree on each call, so no item pointer is kept that a reload or a deletion could
// leave dangling. The price is that an item whose text is changed is no longer found.
TFeatureTreeItem* TKestrelSkin::Bound(const std::string& text) const { return SkinItemWithText(*this, text); }

TSkinButton* TKestrelSkin::Button(const std::string& name) const { return SkinButtonNamed(*this, name); }

// This is a program-wide property, not one of this document alone.
void TKestrelSkin::SetAutoRebuild(bool on) { GlobalMordanaProperty().AutoRebuild = on; }

bool TKestrelSkin::AskTreeFile() {
  const std::string chosen = AskExistingTreeFile(GetHost());
  if (chosen.empty()) return false;
  FTreeName = FTreeToLoad = chosen;
  return true;
}

// Decides which tree Start will load. Without a name or arguments the operator is asked; the name
// of an existing tree file is taken as it is; otherwise the arguments must be "-s" and a path,
// with the name empty. It has to succeed before Start, which uses FTreeToLoad, FTreeName,
// FCommandLineMode and FOrderFile.
bool TKestrelSkin::ChooseTreeFile(const std::string& name) {
  ClickPerspectiveAtCreation(FPerspectiveClicked, GetHost());
  ISkinHost* host = GetHost();
  PresetTreeOpenDialog(host);
  FCommandLineMode = false;
  // An empty list for the case without a host; args refers to it, so it has to live as long as
  // args does.
  const std::vector<std::string> none;
  const std::vector<std::string>& args = host ? host->Arguments() : none;
  if (args.empty() && name.empty()) return AskTreeFile();
  if (IsExistingTreeFile(name)) {
    FTreeName = FTreeToLoad = name;
    return true;
  }
  if (args.size() < 2 || args[0] != "-s" || !name.empty()) return false;
  // With three arguments there are two paths: the second is taken when the host already has a
  // document at index 0.
  const std::string& p = args.size() > 2 && host && host->EarDocument(0) ? args[2] : args[1];
  std::string tree = p;
  // The path may name an order file instead of a tree; the tree's name is then read from the
  // order.
  if (IsXMLFileName(p)) tree = GetModelTreeFromOrderFile(p);
  FBaseName = KestrelBaseName(tree);
  const std::string outTree = FBaseName + kOutTreeSuffix;
  bool loadOut = false;
  if (FileExists(NativePath(outTree)))
    loadOut = MessageDlgWide("Do you want to load previously saved file?", TMsgDlgType::mtConfirmation, mbYes | mbNo) ==
              mrYes;
  // The original tree has to exist even when the operator has chosen to load the saved one.
  if (tree.empty() || !FileExists(NativePath(tree))) {
    ShowMessageWide("File does not exist: " + tree);
    return false;
  }
  if (ExtractFileExtUpper(tree) != "QVM") {
    ShowMessageWide("File not in QVM format: " + tree);
    return false;
  }
  if (host) {
    host->SetControlVisible("BtnEKOpenLeftTree", false);
    host->SetControlVisible("BtnEKOpenRightTree", false);
  }
  // Set only after the checks have passed, so a refused path leaves the skin in interactive mode.
  FCommandLineMode = true;
  FTreeName = tree;
  // The order file stands one folder above the tree's; the stored form
  // keeps the separator the tree's name uses.
  const std::string folder = ExtractFilePath(FBaseName);
  const std::string up = FBaseName.find('\\') != std::string::npos ? "..\\" : "../";
  // For a base name "jobs/7/7" with the folder "jobs/7/" this gives "jobs/7/../7.xml".
  FOrderFile = folder + up + FBaseName.substr(folder.size()) + ".xml";
  FTreeToLoad = loadOut ? outTree : tree;
  if (host) host->RedrawMainWindow();
  return true;
}

// Loads the tree chosen by ChooseTreeFile, or the template when that is not a Kestrel tree, then
// completes and binds it. The order matters: items can be added only to a loaded tree, and the
// toolbars must exist before AfterLoad and UpdateButtons look up their buttons. False means the
// skin is not usable.
bool TKestrelSkin::Start() {
  ClickPerspectiveAtCreation(FPerspectiveClicked, GetHost());
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (!doc) return false;
  doc->InitFeatureTree();
  SetTreePanelByUserLevel(host, *doc);
  if (host) host->SetDocumentCaption(*doc, FTreeName);
  SetAutoRebuild(false);
  // In command-line mode automatic loading is off; the impression named by the order file is
  // loaded further down instead.
  GlobalMordanaProperty().AutoLoad = !FCommandLineMode;
  if (IsKestrelTreeFile(NativePath(FTreeToLoad))) {
    doc->LoadTreeFile(NativePath(FTreeToLoad));
  } else {
    const std::string folder = GlobalBaseProperty().ProgramFolder;
    if (!FileExists(NativePath(folder + kTemplate))) {
      ShowMessageWide("Kestrel template file " + folder + kTemplate + " is missing.");
      if (host) host->Terminate();
      return false;
    }
    doc->LoadTreeFile(NativePath(folder + kTemplate));
  }
  // Switched off once more, so that the steps below do not depend on what loading the tree did to
  // the property.
  SetAutoRebuild(false);
  TurnPerspectiveOnAtStart(host, *doc);
  BindTree();
  CreateIDTagItems();
  if (IFeatureInterface* scale = GetItemFeatureInterface(Bound("Scale"))) scale->SetVisible(false);
  CreateToolbars();
  LoadDefaults("Kestrel.xml", "TreeDefaults");
  SetTreePanelByUserLevel(host, *doc);
  if (FCommandLineMode) {
    const std::string impression = GetScanModelFromOrderFile(FOrderFile);
    if (auto* file = dynamic_cast<TSFileFeatureForm*>(FeatureOf(Bound("File Impression")))) {
      // The file source holds at most 255 characters: a longer name would
      // be cut and could name another file, so it is refused.
      if (impression.size() > kMaxImpressionName) {
        ShowMessageWide("The impression file name is longer than " + std::to_string(kMaxImpressionName) +
                        " characters and is not loaded: " + impression);
      } else if (!impression.empty()) {
        file->SetFileName(impression);
        file->BtnOKClick();
        // BindTree has removed the file source's callback, so AfterLoad is called by hand here.
        AfterLoad();
      }
    }
  }
  // Step 1 counts as done from the start, so a click on a later step does not load the impression
  // again.
  FCurrentStep = 1;
  // The 0 leaves the later steps disabled unless their flag is already set or this is a
  // command-line run.
  UpdateButtons(0);
  return true;
}

void TKestrelSkin::BindTree() {
  // The items are looked up by their texts whenever they are used (Bound);
  // binding makes sure the file source reports back to this skin only.
  if (auto* file = dynamic_cast<TSFileFeatureForm*>(FeatureOf(Bound("File Impression"))))
    file->SetAfterLoad(nullptr, {});
}

// Adds the items a loaded tree lacks. Each group is recognised by the text of one item, so a tree
// that has it is not extended twice: "Transform Shell" stands for the text, material and transform
// items together. AssignModels comes last, when the items and links are in place.
void TKestrelSkin::CreateIDTagItems() {
  TAssyForm* doc = Document();
  if (!doc) return;
  // Adds an item behind another and names it. A null predecessor gives null, so a chain of calls
  // stops quietly at the first item that could not be made.
  auto add = [doc](TAssyFeature kind, TFeatureTreeItem* after, const std::string& text) -> TFeatureTreeItem* {
    if (!after) return nullptr;
    TObject* made = doc->AddFeature(kind, after, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
    IFeatureInterface* f = GetFeatureInterface(made);
    TFeatureTreeItem* item = f ? f->GetTreeItem() : nullptr;
    if (item) item->SetText(text);
    return item;
  };
  ISkinHost* host = GetHost();
  if (!Bound("Transform Shell")) {
    TFeatureTreeItem* text = add(afOTextLogo, Bound("Model 9"), "Text");
    if (text && host) {
      ISkinForms& forms = host->Forms();
      forms.SetControlValue(text->GetData(), "RadioBtnText", "-1");
      forms.SetControlValue(text->GetData(), "RadioBtnNegativeStamp", "-1");
      for (const char* control : {"SpinEditTextDepth", "PBNumEditTextMaxHeight", "PBNumEditTextMaxWidth"})
        forms.SetControlValue(text->GetData(), control, "5");
    }
    TFeatureTreeItem* model10 = add(afPModel, text, "Model 10");
    TFeatureTreeItem* transform = add(afOTransform, model10, "Transform Shell");
    add(afPModel, transform, "Model 11");
    if (TFeatureTreeItem* material = add(afOAddMaterial, Bound("Model 4"), "Add/Remove Material"))
      add(afPModel, material, "Model 12");
  }
  if (!Bound("Copy Original Impression")) {
    TObject* made = doc->AddFeature(afSCopy, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
    if (IFeatureInterface* copy = GetFeatureInterface(made)) {
      copy->GetTreeItem()->SetText("Copy Original Impression");
      if (TFeatureTreeItem* model1 = Bound("Model 1")) copy->AddFeatureLink(model1);
      add(afPModel, copy->GetTreeItem(), "Original Impression");
    }
  }
  if (!Bound("Scale")) {
    TFeatureTreeItem* file = Bound("File Impression");
    const int32_t at = file ? file->AbsoluteIndex() : -1;
    // The scale goes in behind the item just above the file source; when the source is the first
    // item or is not found, null is passed instead.
    TFeatureTreeItem* before = at > 0 ? doc->FeatureTree.GetItem(at - 1) : nullptr;
    if (IFeatureInterface* scale = GetFeatureInterface(doc->InsertScaleFeature(before)))
      scale->GetTreeItem()->SetText("Scale");
  }
  // The links are set again: a tree edited by hand may have lost them.
  if (IFeatureInterface* copy = GetItemFeatureInterface(Bound("Copy Original Impression")))
    if (TFeatureTreeItem* model1 = Bound("Model 1")) copy->AddFeatureLink(model1);
  // Links the vent to the model that comes out of the added material.
  if (IFeatureInterface* vent = GetItemFeatureInterface(Bound("Vent")))
    if (TFeatureTreeItem* model12 = Bound("Model 12")) vent->AddFeatureLink(model12);
  doc->AssignModels();
}

// The base class has to run first, because the process toolbar is used below without a null test.
void TKestrelSkin::CreateToolbars() {
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(true);
  HideMainMenusForSkin(host);
  TSkinToolbar& process = *GetProcessToolbar();
  for (const TKestrelButton& b : kProcessButtons)
    AddSmallSkinButton(process, b.Name, b.Image, b.Hint, [this](TSkinButton& clicked) { ProcessButtonClick(clicked); });
  process.ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  // UpdateButtons passes over the options, whose step is 0, so the button is enabled here once.
  if (TSkinButton* options = Button("btnOptions")) options->SetEnabled(true);
  if (TSkinToolbar* view = GetViewToolbar()) {
    for (const TKestrelButton& b : kViewButtons) {
      TSkinButton& button = AddSmallSkinButton(*view, b.Name, b.Image, b.Hint,
                                               [this](TSkinButton& clicked) { ViewButtonClick(clicked); });
      // The image numbers differ, so no two view buttons share a group and each can be switched
      // without releasing another.
      button.SetGroupIndex(b.Image);
      // There is no original impression to show until AfterLoad has run, which enables this
      // button.
      button.SetEnabled(std::string(b.Name) != "btnViewOriginalImpression");
    }
    view->ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  }
  if (host) {
    host->PlaceToolbar(process, Document(), "DockLeft");
    host->SetToolbarPosition(process.Name(), 0);
    // The view toolbar stands near the document's top right corner.
    if (GetViewToolbar()) host->PlaceToolbar(*GetViewToolbar(), Document(), "Floating");
  }
}

// Enables the step buttons for step s. Any s above 0 opens all the later steps, while Open stays
// closed in a command-line run, whose impression comes from the order. The flags are set after the
// buttons, so they first count at the next call.
void TKestrelSkin::UpdateButtons(int32_t s) {
  for (const TKestrelButton& b : kProcessButtons) {
    TSkinButton* button = Button(b.Name);
    if (!button || b.Step == 0) continue;
    if (b.Step == 1)
      button->SetEnabled(!FCommandLineMode);
    else
      button->SetEnabled(s > 0 || FStepFlags[static_cast<size_t>(b.Step)] || FCommandLineMode);
  }
  for (int32_t i = 0; i <= KestrelReachedLimit(s) && i < kStepFlagCount; ++i) FStepFlags[static_cast<size_t>(i)] = true;
}

// Common handler of the process buttons: it marks the clicked one, accepts an editor left open by
// another step and then goes to the step. A second click on the same button does not accept the
// editor first.
void TKestrelSkin::ProcessButtonClick(TSkinButton& button) {
  for (const TKestrelButton& b : kProcessButtons)
    if (TSkinButton* other = Button(b.Name); other && other->GetEnabled()) other->SetColour(kSkinButtonFace);
  button.SetColour(kSkinButtonWhite);
  TAssyForm* doc = Document();
  if (button.Name() != FLastButton && doc)
    if (IFeatureEditor* editor = doc->GetActiveFeatureForm()) editor->AcceptForm();
  // Set before the step runs, because GoToStep may itself click Plane Cut; set afterwards, it
  // would overwrite the name that click leaves here.
  FLastButton = button.Name();
  for (const TKestrelButton& b : kProcessButtons) {
    if (button.Name() != b.Name) continue;
    if (b.Step == 0)
      ShowOptions();
    else
      GoToStep(b.Step);
    return;
  }
}

// An item missing from the tree is passed over without a message, as in RebuildBound.
void TKestrelSkin::EditBound(const std::string& text) {
  TAssyForm* doc = Document();
  if (TFeatureTreeItem* item = Bound(text); doc && item) doc->EditItem(item);
}

void TKestrelSkin::RebuildBound(const std::string& text) {
  TAssyForm* doc = Document();
  if (TFeatureTreeItem* item = Bound(text); doc && item) doc->RebuildItem(item);
}

// A missing cut counts as 0 control points, so the callers treat it like an unfinished one.
int32_t TKestrelSkin::PlaneCutBallCount() const {
  auto* cut = dynamic_cast<TOPlaneCutFeatureForm*>(FeatureOf(Bound("Plane Cut Impression")));
  return cut ? cut->Operation().BallCount() : 0;
}

void TKestrelSkin::ShowMissingPlaneCut() {
  MessageDlgWide("No plane cut was specified. Please place three control points to define the plane cut.",
                 TMsgDlgType::mtWarning, mbOK);
}

// Builds the steps between the current one and t, then opens t itself for editing. From step 1, a
// click on step 5 rebuilds 2, 3 and 4 and edits 5. Going back rebuilds nothing but lowers
// FCurrentStep, so that the later steps are built again on the way forward.
void TKestrelSkin::GoToStep(int32_t t) {
  ISkinHost* host = GetHost();
  UpdateButtons(t);
  FFailedStep = -1;
  if (FCurrentStep < t - 1) {
    // The number of steps to build: from step 1 to step 5 it is 5 - 1 - 1 = 3.
    if (host) host->ShowProgressWindow("Building...", "", t - FCurrentStep - 1);
    while (FCurrentStep < t - 1 && FFailedStep < 0) {
      ++FCurrentStep;
      RunStep(FCurrentStep);
      if (host) host->StepProgressWindow();
    }
    if (host) host->HideProgressWindow();
  }
  // Step 8 could not be built for lack of a plane cut, so the operator is sent to step 7 instead
  // of the step asked for.
  if (FFailedStep == 7) {
    if (TSkinButton* cut = Button("btnPlaneCut")) cut->Click();
    return;
  }
  FCurrentStep = t;
  switch (t) {
    case 1:
      if (auto* file = dynamic_cast<TSFileFeatureForm*>(FeatureOf(Bound("File Impression")))) {
        if (TAssyForm* doc = Document()) {
          doc->DeselectAll();
          // The cast above has succeeded, so the item is known to exist here.
          Bound("File Impression")->SetSelected(true);
        }
        // The callback is set for this one edit; AfterLoad takes it off again.
        file->SetAfterLoad(this, [this] { AfterLoad(); });
        if (host) host->PresetFileDialog("OpenDialogModel", {"*.stl", "", "STL binary file (*.stl)|*.stl", ""});
        EditBound("File Impression");
      }
      break;
    case 2:
      EditBound("Offset Impression");
      break;
    case 3:
      EditBound("Remove Artefacts");
      break;
    case 4:
      EditBound("Fillet Tip");
      break;
    case 5:
      EditBound("Add/Remove Material");
      break;
    case 6:
      if (host) host->ShowProgressWindow("Preparing Vent...", "Shell", 1);
      // The vent is edited on the shell, so the shell is brought up to date first.
      RebuildBound("Shell Impression");
      if (host) host->StepProgressWindow();
      EditBound("Vent");
      if (host) host->HideProgressWindow();
      break;
    case 7:
      EditBound("Plane Cut Impression");
      break;
    case 8:
      // The loop above stops at step 7 when t is 8, so the control points have to be checked here
      // as well as in RunStep.
      if (PlaneCutBallCount() < 3) {
        if (host) host->HideProgressWindow();
        ShowMissingPlaneCut();
        if (TSkinButton* cut = Button("btnPlaneCut")) cut->Click();
        break;
      }
      if (host) host->ShowProgressWindow("Preparing Transducer Exit...", "Preparing Data", 1);
      RebuildBound("Keep Largest");
      if (host) host->StepProgressWindow();
      EditBound("Transducer Exit");
      if (host) host->HideProgressWindow();
      break;
    case 9:
      EditBound("Text");
      break;
    case 10:
      // The matrix has to be set before the rebuild that applies it, and both must come before the
      // outputs are saved.
      PrepareShellTransform();
      RebuildBound("Transform Shell");
      SaveOutputs();
      break;
    default:
      break;
  }
}

// Builds one step without opening its editor, for the steps GoToStep passes over. FFailedStep
// tells GoToStep to stop, and which step the operator has to return to.
void TKestrelSkin::RunStep(int32_t k) {
  ISkinHost* host = GetHost();
  auto info = [host](const char* text) {
    if (!host) return;
    host->SetProgressInfo(text);
    host->RepaintNow();
  };
  switch (k) {
    case 1:
      info("Load impression");
      if (host) host->PresetFileDialog("OpenDialogModel", {"*.stl", "", "STL binary file (*.stl)|*.stl", ""});
      if (auto* file = dynamic_cast<TSFileFeatureForm*>(FeatureOf(Bound("File Impression")))) {
        // With the callback off, AfterLoad runs once, from the call below.
        file->SetAfterLoad(nullptr, {});
        file->BtnOKClick();
      }
      AfterLoad();
      break;
    case 2:
      info("Offset surface");
      RebuildBound("Offset Impression");
      break;
    case 3:
      info("Remove artefacts");
      RebuildBound("Remove Artefacts");
      break;
    case 4:
      info("Fillet tip");
      RebuildBound("Fillet Tip");
      break;
    case 5:
      info("Add/Remove Material");
      RebuildBound("Add/Remove Material");
      break;
    case 6:
      info("Shell");
      RebuildBound("Shell Impression");
      info("Vent");
      RebuildBound("Vent");
      break;
    case 7:
      info("Plane cut");
      RebuildBound("Plane Cut Impression");
      break;
    case 8:
      info("Preparing data");
      // Three points are needed to define a plane; with fewer, the steps behind the cut are not
      // built.
      if (PlaneCutBallCount() < 3) {
        ShowMissingPlaneCut();
        FFailedStep = 7;
        break;
      }
      RebuildBound("Keep Largest");
      info("Transducer exit");
      RebuildBound("Transducer Exit");
      break;
    case 9:
      info("ID-Tag");
      RebuildBound("Text");
      break;
    default:
      break;
  }
}

// Brings the view in line with a newly loaded impression. It runs as the file source's callback
// after an edit, and is called directly by Start and RunStep.
void TKestrelSkin::AfterLoad() {
  TAssyForm* doc = Document();
  if (!doc) return;
  FSkinColour = false;
  if (TSysModel* model = doc->GetItemModel(Bound("Model 1"))) {
    PaintSkinColourOfModel(model, kSkinColour, 0);
    model->KeepOwnColor = true;
    model->DisplayFlags = static_cast<uint8_t>(model->DisplayFlags | kDisplayCulling);
    model->RenderInvalid = 1;
    model->RenderRefresh = 1;
  }
  doc->Redraw();
  if (TFeatureTreeItem* fileItem = Bound("File Impression")) {
    // Taken off so that a later rebuild of the file source does not come back here.
    if (auto* file = dynamic_cast<TSFileFeatureForm*>(fileItem->GetData())) file->SetAfterLoad(nullptr, {});
    fileItem->SetExpanded(true);
  }
  // The copy is linked to "Model 1", so it is rebuilt only now that the new impression is there,
  // and painted after that.
  RebuildBound("Copy Original Impression");
  PaintSkinColourOfModel(doc->GetItemModel(Bound("Original Impression")), kOriginalColour, 90);
  if (TSkinButton* view = Button("btnViewOriginalImpression")) {
    view->SetEnabled(true);
    // The copy is shown or hidden as the button stands, so loading another impression keeps the
    // operator's choice.
    if (TFeatureTreeItem* copy = Bound("Copy Original Impression")) copy->SetExpanded(view->GetDown());
  }
}

// Turns the shell by the normal of the plane cut. Without three control points the matrix is reset
// to identity, so one from an earlier cut does not linger.
void TKestrelSkin::PrepareShellTransform() {
  auto* transform = dynamic_cast<TOTransformFeatureForm*>(FeatureOf(Bound("Transform Shell")));
  if (!transform) return;
  auto* cut = dynamic_cast<TOPlaneCutFeatureForm*>(FeatureOf(Bound("Plane Cut Impression")));
  if (!cut || cut->Operation().BallCount() < 3) {
    transform->SetCurrentMatrix(IdentityMatrix4x4f);
    return;
  }
  transform->SetCurrentMatrix(KestrelShellOrientation(cut->Operation().PlaneNormal));
}

// Reads the vent and shell values from the tree, lets the operator choose and writes the choice
// back. A value off the lists is replaced by the nearest entry even if nothing is touched: an
// inner diameter of 1.6 comes back as 1.5.
void TKestrelSkin::ShowOptions() {
  TKestrelSkinOptionsForm form;
  TObject* vent = FeatureOf(Bound("Vent"));
  TObject* shell = FeatureOf(Bound("Shell Impression"));
  ISkinForms* forms = GetHost() ? &GetHost()->Forms() : nullptr;
  if (forms && vent)
    if (const auto d = ParseValue(forms->ControlValue(vent, "EditVentInnerDiameter")))
      form.ComboBoxVentSize->setCurrentIndex(KestrelVentSizeIndex(*d));
  if (forms && shell)
    if (const auto w = ParseValue(forms->ControlValue(shell, "EditWallThickness")))
      form.ComboBoxShellThickness->setCurrentIndex(KestrelShellThicknessIndex(*w));
  // However the dialog is closed, what it shows is applied.
  if (RunOptionsDialog) RunOptionsDialog(form);
  if (forms && vent) {
    const TKestrelVentValues v = KestrelVentValues(form.ComboBoxVentSize->currentIndex());
    forms->SetControlValue(vent, "EditVentInnerDiameter", FormatValue(v.InnerDiameter));
    forms->SetControlValue(vent, "EditVentOuterDiameter", FormatValue(v.OuterDiameter));
    forms->SetControlValue(vent, "EditVentInnerOffsetFromSurface", FormatValue(v.InnerOffset));
    forms->SetControlValue(vent, "EditVentOuterOffsetFromSurface", FormatValue(v.OuterOffset));
  }
  if (forms && shell)
    forms->SetControlValue(shell, "EditWallThickness",
                           FormatValue(KestrelWallThickness(form.ComboBoxShellThickness->currentIndex())));
  // Going back to step 4 at most makes the next later step rebuild the shell and vent with the new
  // sizes: a click on step 7 then builds 5 and 6 first. A skin at an earlier step stays there.
  FCurrentStep = std::min(FCurrentStep, 4);
}

// Saves "Model 11", the output of the shell transform, and returns whether a file was written.
// folder goes in as the dialog's start folder and comes out as the folder used, so the next dialog
// opens there; after a cancel or an error it is unchanged.
bool TKestrelSkin::SaveShellModel(const std::string& fileName, std::string& folder) {
  TAssyForm* doc = Document();
  TSysModel* model = doc ? doc->GetItemModel(Bound("Model 11")) : nullptr;
  ISkinHost* host = GetHost();
  if (!model) return false;
  if (host) host->PresetFileDialog("SaveDialogModel", {"*.stl", fileName, kStlFilter, folder});
  std::string target = fileName;
  // A command-line run asks nothing and writes straight to fileName.
  if (!FCommandLineMode) {
    if (!host) return false;
    TSkinSaveDialog dialog;
    dialog.DefaultExt = "*.stl";
    dialog.FileName = fileName;
    dialog.Filter = kStlFilter;
    dialog.InitialDir = folder;
    if (!host->RunSaveDialog(dialog)) return false;
    target = dialog.FileName;
  }
  model->AttributeVersion = 4;
  try {
    model->SaveToSTLFile(NativePath(target), nullptr);
  } catch (const std::exception& e) {
    ShowMessageWide(e.what());
    return false;
  }
  folder = ExtractFilePath(target);
  return true;
}

// Writes the shell up to three times from the same model, under different names, and then the
// tree. In a command-line run the base name brings its folder along, as in
// "jobs/7/7_OutputModel_SLS.stl"; otherwise the base is the ID and the dialogs supply the folder.
void TKestrelSkin::SaveOutputs() {
  TAssyForm* doc = Document();
  if (!doc) return;
  std::string base = FBaseName;
  bool shell = true, sls = true, sla = true, tree = true;
  if (!FCommandLineMode) {
    TKestrelSaveForm form;
    if (GetHost())
      if (TObject* text = FeatureOf(Bound("Text")))
        form.EditID->setText(QString::fromStdString(GetHost()->Forms().ControlValue(text, "EditText")));
    if (!RunSaveDialog || RunSaveDialog(form) != 1) return;
    base = form.EditID->text().toStdString();
    // The ID becomes the start of file names in the folder the dialogs
    // choose: one that reaches into another folder is refused.
    if (!IsSafeKestrelID(base)) {
      ShowMessageWide("The ID \"" + base +
                      "\" cannot be used as the start of a file name: it must not be empty or hold \"/\", \"\\\", "
                      "\":\" or \"..\".");
      return;
    }
    shell = form.ChBoxOutputModel->isChecked();
    sls = form.ChBoxSLS->isChecked();
    sla = form.ChBoxSLA->isChecked();
    tree = form.ChBoxModelingTree->isChecked();
  }
  std::string folder;
  // The results are not looked at, so cancelling one file does not hold back the next.
  if (shell) SaveShellModel(base + "_OutputModel.stl", folder);
  if (sls) SaveShellModel(base + "_OutputModel_SLS.stl", folder);
  if (sla) SaveShellModel(base + "_OutputModel_SLA.stl", folder);
  if (FCommandLineMode)
    doc->SaveTreeFile(NativePath(base + kOutTreeSuffix));
  else if (tree)
    SaveTreeThroughDialog(GetHost(), *doc, base + kTreeSuffix, kTreeFilter, folder);
}

// Saves the model the operator currently sees furthest down the tree: it walks up from "Model 11"
// to the first visible model item and stops there, whether or not the dialog is accepted.
void TKestrelSkin::SaveCurrentModel() {
  TAssyForm* doc = Document();
  TFeatureTreeItem* from = Bound("Model 11");
  if (!doc || !from) return;
  for (int32_t i = from->AbsoluteIndex(); i >= 0; --i) {
    TFeatureTreeItem* item = doc->FeatureTree.GetItem(i);
    IFeatureInterface* f = GetItemFeatureInterface(item);
    if (TAssyForm::KindOf(item) != afPModel || !f || !f->GetVisible()) continue;
    TSysModel* model = doc->GetItemModel(item);
    ISkinHost* host = GetHost();
    if (!model || !host) return;
    TSkinSaveDialog dialog;
    dialog.DefaultExt = "*.stl";
    dialog.FileName = "Model.stl";
    dialog.Filter = kStlFilter;
    if (host->RunSaveDialog(dialog)) model->SaveToSTLFile(NativePath(dialog.FileName), nullptr);
    return;
  }
}

// Both marks are set on each model before the single redraw, so the new colouring shows in one go.
void TKestrelSkin::MarkModelsChanged() {
  TAssyForm* doc = Document();
  if (!doc) return;
  for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc->FeatureTree.GetItem(i);
    if (TAssyForm::KindOf(item) != afPModel) continue;
    if (TSysModel* model = doc->GetItemModel(item)) {
      model->RenderInvalid = 1;
      model->RenderRefresh = 1;
    }
  }
  doc->Redraw();
}

void TKestrelSkin::SkinColourOn() {
  FSkinColour = true;
  // Sets the button too, so that it agrees with FSkinColour when the call does not come from a
  // click.
  if (TSkinButton* button = Button("btnViewOptimalAttr")) button->SetDown(true);
  MarkModelsChanged();
}

void TKestrelSkin::SkinColourOff() {
  FSkinColour = false;
  if (TSkinButton* button = Button("btnViewOptimalAttr")) button->SetDown(false);
  MarkModelsChanged();
}

void TKestrelSkin::ShowScaleBar() {
  ISkinHost* host = GetHost();
  // Remembered so that HideScaleBar can restore the projection the operator had.
  FPerspectiveWasOn = host && host->ControlDown("PerspectiveBtn");
  TSkinButton* bar = Button("btnScaleBar");
  if (FPerspectiveWasOn) {
    // The scale bar measures only in parallel projection.
    if (bar) bar->SetDown(false);
    // host needs no test here, because FPerspectiveWasOn is true only when there is one.
    host->ClickControlDown("PerspectiveBtn", false);
    if (bar) bar->SetDown(true);
  }
  if (IFeatureInterface* scale = GetItemFeatureInterface(Bound("Scale"))) scale->SetVisible(true);
  if (TAssyForm* doc = Document()) doc->Redraw();
}

// Hides the item alone, without a redraw and without touching the projection.
void TKestrelSkin::HideScaleItem() {
  if (IFeatureInterface* scale = GetItemFeatureInterface(Bound("Scale"))) scale->SetVisible(false);
}

void TKestrelSkin::HideScaleBar() {
  HideScaleItem();
  // Perspective comes back only if ShowScaleBar found it on.
  if (FPerspectiveWasOn && GetHost()) GetHost()->ClickControlDown("PerspectiveBtn", true);
  if (TAssyForm* doc = Document()) doc->Redraw();
}

// The button's state is read as the new one: down switches the view option on, up switches it off.
void TKestrelSkin::ViewButtonClick(TSkinButton& button) {
  const std::string& name = button.Name();
  if (name == "btnViewOriginalImpression") {
    if (TFeatureTreeItem* copy = Bound("Copy Original Impression")) copy->SetExpanded(button.GetDown());
    if (TAssyForm* doc = Document()) doc->Redraw();
  } else if (name == "btnViewOptimalAttr") {
    button.GetDown() ? SkinColourOn() : SkinColourOff();
  } else if (name == "btnScaleBar") {
    button.GetDown() ? ShowScaleBar() : HideScaleBar();
  }
}
