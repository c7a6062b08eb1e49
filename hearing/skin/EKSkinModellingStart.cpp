// The hearing-shell skin from creation to a started document: the parts it
// makes, the choice of the tree and the order before the window exists
// (a tree with its order beside it, an order that names its tree, the
// template, or the command line's orders), and the start that loads,
// binds, upgrades and prepares the tree.
//
// The order is always worked on through a temporary copy of its own, so a
// cancelled selection never touches the order file itself.
//
// The placement features report a moved electronics placement and a
// changed initial vent: every step after the electronics placement is no
// longer reached, so the next process click builds them again from there,
// and FElectronicsMoved records the move.

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>
#include <system_error>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ImageHelpersUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinEarOrderUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/ModellingOrderFormUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/placement/wyCustomBoolShapesXMLComponentA.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingSave.h"
#include "hearing/skin/EKSkinModellingStart.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/PopupMenu.h"
#include "platform/Registry.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "view/iqBackgroundUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The two suffixes tell a working tree from its output tree: "12_ModellingTree.qvm" is saved as
// "12_ModellingTreeOut.qvm", and both give the base "12". Neither suffix occurs inside the other,
// so a name ending in one of them can't be taken for the other.
constexpr const char* kTreeSuffix = "_ModellingTree.qvm";
constexpr const char* kOutTreeSuffix = "_ModellingTreeOut.qvm";
constexpr const char* kTemplateName = "ModellingTree.qvm";
constexpr const char* kDefaultOrder = "OstravaDefaultOrder.xml";

// The cast to unsigned char is needed because toupper is undefined for negative values, which a
// plain char can hold for bytes above 127. The length stays the same, which PartBefore relies on.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The part of Name before Suffix: found ignoring case, or exactly.
std::optional<std::string> PartBefore(const std::string& name, const std::string& suffix, bool ignoreCase) {
  // The position found in the upper-case copy is valid in the original name too, as both have the
  // same length. The search takes the first occurrence and isn't tied to the end, so whatever
  // follows the suffix is dropped.
  const size_t at = ignoreCase ? Upper(name).find(Upper(suffix)) : name.find(suffix);
  if (at == std::string::npos) return std::nullopt;
  return name.substr(0, at);
}

// The output-file prefix of a tree file: before "_ModellingTree.qvm", else
// before "_ModellingTreeOut.qvm" (exact case), else empty.
std::string OutputBaseOf(const std::string& tree) {
  // The folder stays in the result: "/o/12_ModellingTree.qvm" gives "/o/12", so output names can
  // be formed by appending to it.
  if (auto base = PartBefore(tree, kTreeSuffix, false)) return *base;
  if (auto base = PartBefore(tree, kOutTreeSuffix, false)) return *base;
  return {};
}

// The extension must be passed in capitals and without its dot, since only the file's side is
// converted.
bool HasExtension(const std::string& name, const char* upperExt) { return ExtractFileExtUpper(name) == upperExt; }

bool IsExistingFile(const std::string& name) { return !name.empty() && FileExists(NativePath(name)); }

std::string ProgramFolder() { return GlobalBaseProperty().ProgramFolder; }

IModellingOrderForm* OrderForm(TObject* form) { return dynamic_cast<IModellingOrderForm*>(form); }

// The error_code overload turns a failed copy into false instead of an exception. Overwriting must
// be allowed, because the working order file already exists, empty, when the order is copied onto
// it.
bool CopyOver(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::copy_file(NativePath(from), NativePath(to), std::filesystem::copy_options::overwrite_existing,
                             error);
  return !error;
}

TFeature* FeatureObject(TObject* field) { return dynamic_cast<TFeature*>(field); }

// An order that is no order file is reported, and the document not opened.
bool ReadOrderInto(IModellingOrderForm* form) {
  // Without a selection form there is nothing to read, and that counts as success, so the skin can
  // still open the tree.
  if (!form) return true;
  try {
    form->ReadWorkingOrder();
    return true;
  } catch (const std::exception& error) {
    ShowMessageWide(error.what());
    return false;
  }
}

}  // namespace

std::function<std::unique_ptr<TObject>(std::string_view className)>& ModellingFormFactory() {
  // The local static is built at first use, so the factory can be set from any place in the
  // program without depending on the order in which globals are initialised.
  static std::function<std::unique_ptr<TObject>(std::string_view)> factory;
  return factory;
}

std::unique_ptr<TObject> CreateModellingForm(std::string_view className) {
  auto& factory = ModellingFormFactory();
  return factory ? factory(className) : nullptr;
}

std::string GetOutputTreeFileName(const std::string& treeFileName) {
  // The output name is built the same way from either kind of tree: "12_modellingtree.QVM" and
  // "12_ModellingTreeOut.qvm" both give "12_ModellingTreeOut.qvm", so applying it twice changes
  // nothing.
  std::optional<std::string> base = PartBefore(treeFileName, kTreeSuffix, true);
  if (!base) base = PartBefore(treeFileName, kOutTreeSuffix, true);
  return base.value_or(std::string()) + kOutTreeSuffix;
}

std::string CreateWorkingOrderFile() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string name = (folder / "QVMXXXXXX").string();
  // mkstemp writes the unique letters over the six X's in place, which is why it needs the
  // string's own buffer. It also creates the file, so the name is taken from then on; the
  // descriptor is closed because later steps work by name.
  const int fd = mkstemp(name.data());
  if (fd < 0) return {};
  close(fd);
  return name;
}

// Makes what the skin needs before a tree is chosen. Both XML files are optional: without them the
// placement information stays as constructed and the customization gets its default step list. The
// customization must be complete before the materials file is looked up, as the name of that file
// depends on it.
void TekSkinModelling::CreateParts() {
  FSaveForm = CreateModellingForm("TEKSkinModellingSaveForm");
  FIntersectionCutOpened = false;
  FPlaneCutValid = true;
  FPlacementMatrix = IdentityMatrix4x4f;
  FTemplatePlacement = std::make_unique<TvoTemplatePlacementInformation>();
  if (const std::string placement = ProgramFolder() + "TemplatePlacement.xml"; FileExists(placement))
    FTemplatePlacement->LoadFromFile(placement);
  auto customization = std::make_unique<TjaOstravaCustomization>();
  if (const std::string file = ProgramFolder() + "OstravaCustomization.xml"; FileExists(file))
    customization->LoadFromFile(file);
  customization->EnsureDefaultStepList();
  FSelectMaterialsForm = CreateModellingForm("TEKSkinModellingSelectMaterialsForm");
  if (IModellingOrderForm* form = OrderForm(FSelectMaterialsForm.get())) {
    form->ClearCallerForm();
    const std::string materials = ModellingMaterialsFileName(*customization, ProgramFolder());
    if (FileExists(materials)) form->LoadMaterialsFile(materials);
  }
  // The customization moves into its member before the next call, because ConnectMaterialSelection
  // hands the selection form the pointer held by FCustomization.
  FCustomization = std::move(customization);
  ConnectMaterialSelection();
  FPopupMenu = std::make_unique<TPopupMenu>();
  FNotAvailableText = "N/A";
  FInfoPhase = 0;
}

// Turns false only when TakeTreeWithItsOrder found no order beside the tree and fell back on the
// default one, whose ear says nothing about this tree.
bool TekSkinModelling::OrderNamesTheEar() const { return !FDefaultOrderUsed; }

bool TekSkinModelling::OrderIsRightEar() const {
  // The ear read by the selection form goes first, as its side may have been changed since the
  // file was read.
  if (const THNItem_Ear* ear = GetOrderEar()) return ear->Side == esRight;
  // Without the selection form the working copy tells the side.
  return FileExists(FWorkingOrderFileName) && GetFileSize64(FWorkingOrderFileName) > 0 &&
         IsRightEarOrderFile(FWorkingOrderFileName);
}

// Expects FOrderFileName and FWorkingOrderFileName to be set, which ChooseTreeFile and
// TakeOrderFile do. It fills the working copy, reads the selection from it and finds the tree the
// order names. Each refusal is reported to the user before false is returned, so callers just
// stop.
bool TekSkinModelling::LoadOrder() {
  if (!CopyOver(FOrderFileName, FWorkingOrderFileName)) {
    ShowMessageWide(LanguageText("Ostrava_strFileDoesNotExist", "File does not exist") + ": " + FOrderFileName);
    return false;
  }
  if (!ReadOrderInto(OrderForm(FSelectMaterialsForm.get()))) return false;
  // Start reads this flag when it sets AutoLoad: an order that names its tree allows it, a tree
  // with its order beside it doesn't.
  FWorkingOrderIsCopy = false;
  // The tree's name comes from the original order file, not from the working copy.
  FTreeFileName = GetModelTreeFromOrderFile(NativePath(FOrderFileName));
  // A tree named relative to the order's folder.
  if (const std::string beside = ExtractFilePath(FOrderFileName) + FTreeFileName;
      !FTreeFileName.empty() && IsExistingFile(beside))
    FTreeFileName = beside;
  // The answer is only noted here; ChooseTreeFile turns it into FLoadFileName. FTreeFileName keeps
  // naming the working tree.
  FLoadOutputTree = false;
  if (IsExistingFile(GetOutputTreeFileName(FTreeFileName))) {
    // The splash window has to be gone before the question is shown.
    if (ISkinHost* host = GetHost()) host->WaitUntilSplashClosed();
    FLoadOutputTree = MessageDlgWide(LanguageText("Ostrava_strQuestionLoadPrevioslySavedFile",
                                                  "Do you want to load previously saved file?"),
                                     TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes;
  }
  // The working tree must exist even if the user has just chosen its output tree, because the save
  // folder and the output prefix are derived from it.
  if (!IsExistingFile(FTreeFileName)) {
    ShowMessageWide(LanguageText("Ostrava_strFileDoesNotExist", "File does not exist") + ": " + FTreeFileName);
    return false;
  }
  if (!HasExtension(FTreeFileName, "QVM")) {
    ShowMessageWide(LanguageText("Ostrava_strWarningNotqvmFormat", "File not in QVM format") + ": " + FTreeFileName);
    return false;
  }
  return true;
}

// Used when the tree is known first and the order has to be found: "12_ModellingTree.qvm" looks
// for "12_ModellingTree.xml" in the same folder, then for the default order in the program folder.
// Returns false only if an order was copied but could not be read.
bool TekSkinModelling::TakeTreeWithItsOrder(const std::string& tree, bool clearAttributes) {
  std::string order = ChangeFileExt(tree, ".xml");
  if (!IsExistingFile(order)) {
    FDefaultOrderUsed = true;
    order = ProgramFolder() + kDefaultOrder;
  }
  FOrderFileName = order;
  FWorkingOrderIsCopy = true;
  IModellingOrderForm* form = OrderForm(FSelectMaterialsForm.get());
  // The form must know the working file before ReadOrderInto asks it to read, further down.
  if (form) {
    form->SetOrderWriteBack(true);
    form->SetWorkingOrderFile(FWorkingOrderFileName);
  }
  // Without the default order the tree opens with an empty order.
  const bool copied = CopyOver(FOrderFileName, FWorkingOrderFileName);
  // A copy of a read-only order must still take the selection's changes.
  if (clearAttributes) chmod(FWorkingOrderFileName.c_str(), S_IRUSR | S_IWUSR);
  const bool read = !copied || ReadOrderInto(form);
  // A later save writes the order beside the tree, also when the default
  // order was the one copied.
  FOrderFileName = ChangeFileExt(tree, ".xml");
  return read;
}

// Only records the names and tells the form where its working file is; copying and reading are
// left to LoadOrder, which has to follow. The working file must have been created already.
void TekSkinModelling::TakeOrderFile(const std::string& order) {
  if (IModellingOrderForm* form = OrderForm(FSelectMaterialsForm.get())) {
    form->SetWorkingOrderFile(FWorkingOrderFileName);
    form->SetOrderWriteBack(true);
  }
  FOrderFileName = order;
}

// Takes one of three routes: a tree given by name, an order given after "-s", or the user's choice
// in the dialog, which may be a tree or an order. A given name goes before the arguments. False
// means that nothing should be opened; Start relies on the file names set here.
bool TekSkinModelling::ChooseTreeFile(const std::string& fileName) {
  FDefaultOrderUsed = false;
  ISkinHost* host = GetHost();
  if (host)
    host->PresetFileDialog("OpenDialogModel",
                           {"*.qvm", "*.qvm;*.xml", "Quorin file (*.qvm)|*.qvm|Quorin Hollin file (*.xml)|*.xml", ""});
  // The new working file is made before the old one is removed, so if none can be made the skin
  // still has the file it was using.
  const std::string working = CreateWorkingOrderFile();
  if (working.empty()) {
    ShowMessageWide(LanguageText("Ostrava_strWarningTemporaryFile", "Unable to create temporary file"));
    return false;
  }
  RemoveWorkingOrderFile();
  FWorkingOrderFileName = working;
  FCommandLineMode = false;
  // Static, so that the reference below stays valid when there is no host to supply arguments.
  static const std::vector<std::string> kNone;
  const std::vector<std::string>& args = host ? host->Arguments() : kNone;

  if (!args.empty() || !fileName.empty()) {
    // Only an existing .qvm file is accepted by name. Any other name given here falls through to
    // the next test and is refused there, an order file included.
    if (IsExistingFile(fileName) && HasExtension(fileName, "QVM")) {
      FTreeFileName = FLoadFileName = FTreeFileCopy = fileName;
      FSaveFolder = ModellingSaveDirectory(FCustomization.get(), ProgramFolder());
      return TakeTreeWithItsOrder(fileName, /*clearAttributes=*/true);
    }
    if (args.empty() || args[0] != "-s" || !fileName.empty() || args.size() < 2) return false;
    // The second ear's order once the other ear has its document.
    const bool otherEarOpen = host && (host->EarDocument(0) || host->EarDocument(1));
    // With the arguments "-s a.xml b.xml" the first ear takes a.xml, and once either ear has a
    // document the next start takes b.xml. With only one order given, a.xml is used both times.
    const std::string& order = args.size() > 2 && otherEarOpen ? args[2] : args[1];
    if (!HasExtension(order, "XML")) return false;
    TakeOrderFile(order);
    if (!LoadOrder()) return false;
    if (host) {
      host->SetControlVisible("BtnEKOpenLeftTree", false);
      host->SetControlVisible("BtnEKOpenRightTree", false);
    }
    // Set only after the order has loaded, so a refused order leaves the skin in its ordinary
    // mode.
    FCommandLineMode = true;
    // Folder and prefix come from the working tree, whichever of the two trees is loaded: for
    // "/o/12_ModellingTree.qvm" they are "/o/" and "/o/12".
    FTreeFileCopy = FTreeFileName;
    FSaveFolder = ExtractFilePath(FTreeFileCopy);
    FOutputBase = OutputBaseOf(FTreeFileCopy);
    FLoadFileName = FLoadOutputTree ? GetOutputTreeFileName(FTreeFileName) : FTreeFileName;
    if (host) host->RedrawMainWindow();
    return true;
  }

  if (!AskTreeFile()) return false;
  if (HasExtension(FTreeFileName, "XML")) {
    // At this point FTreeFileName holds the name of the picked order. TakeOrderFile copies it to
    // FOrderFileName before LoadOrder overwrites FTreeFileName with the tree that the order names,
    // so these two calls can't be swapped.
    TakeOrderFile(FTreeFileName);
    if (!LoadOrder()) return false;
    FTreeFileCopy = FTreeFileName;
    // The template lies in the program folder and serves many orders, so its outputs go to the
    // save directory instead of beside it. The prefix is then the folder alone. The comparison is
    // by exact text.
    if (FTreeFileCopy != ProgramFolder() + kTemplateName) {
      FSaveFolder = ExtractFilePath(FTreeFileCopy);
      FOutputBase = OutputBaseOf(FTreeFileCopy);
    } else {
      FSaveFolder = ModellingSaveDirectory(FCustomization.get(), ProgramFolder());
      FOutputBase = FSaveFolder;
    }
    FLoadFileName = FLoadOutputTree ? GetOutputTreeFileName(FTreeFileName) : FTreeFileName;
    if (host) host->RedrawMainWindow();
    return true;
  }
  // A tree picked in the dialog saves its outputs beside itself, as a tree
  // named by its order does.
  if (!TakeTreeWithItsOrder(FTreeFileName, /*clearAttributes=*/false)) return false;
  // The remaining route is a picked tree, which has no output tree question: the folder and prefix
  // come from the tree itself.
  FTreeFileCopy = FTreeFileName;
  FSaveFolder = ExtractFilePath(FTreeFileCopy);
  FOutputBase = OutputBaseOf(FTreeFileCopy);
  return true;
}

// Runs after ChooseTreeFile has set the file names. The tree is loaded and its items bound first,
// since everything after works on the bound fields; then come order data, editors, event hooks and
// toolbars, and last the visibility of the parts. Returns false if there is no document, or if the
// template is needed and missing.
bool TekSkinModelling::Start() {
  auto* doc = dynamic_cast<TAssyForm*>(GetDocument());
  ISkinHost* host = GetHost();
  if (!doc) return false;
  // The window has given the document its root already. A second root
  // would shift every item's index in the saved tree, and with it each link
  // the placement features store by index.
  if (!doc->GetRootItem()) doc->InitFeatureTree();
  // In command-line mode the caption is set further down, from the order's batch, once the order
  // has been handed on.
  if (host && !IsCommandLineMode()) host->SetDocumentCaption(*doc, FTreeFileName);
  TGlobalMordanaProperty& settings = GlobalMordanaProperty();
  // These settings are global, not kept per document, so they are set again at each start and
  // before the tree is loaded.
  settings.AutoRebuild = false;
  settings.AllowFileReset = false;
  // An order picked in the dialog gives true; a tree with its order copied beside it, or any
  // command-line start, gives false.
  settings.AutoLoad = !IsCommandLineMode() && !FWorkingOrderIsCopy;

  // A tree of the quick-shell edition is replaced by this edition's template.
  if (IsKestrelTreeFile(NativePath(FLoadFileName))) {
    const std::string folder = ProgramFolder();
    if (!FileExists(folder + kTemplateName)) {
      ShowMessageWide(LanguageText("Ostrava_strTemplateFile", "Ostrava template file") + " " + folder +
                      LanguageText("Ostrava_strTemplateMissing", "ModellingTree.qvm is missing."));
      if (host) host->Terminate();
      return false;
    }
    doc->LoadTreeFile(folder + kTemplateName);
  } else {
    doc->LoadTreeFile(NativePath(FLoadFileName));
  }

  if (TKVXBackground* background = doc->GetBackground()) {
    auto topLeft = std::make_unique<TKVXBackgroundText>();
    topLeft->AlignLeft = true;
    topLeft->AlignBottom = false;
    background->AddText(std::move(topLeft));
    auto bottomRight = std::make_unique<TKVXBackgroundText>();
    bottomRight->AlignLeft = false;
    bottomRight->AlignBottom = true;
    // The background takes ownership of the text. The member keeps what AddText returns, so the
    // text can be filled in later.
    FExtraInfoVolumeText = background->AddText(std::move(bottomRight));
    auto raised = std::make_unique<TKVXBackgroundText>();
    raised->AlignLeft = false;
    raised->AlignBottom = true;
    // This text has the same corner as the volume text; the offset of 15 keeps the two from being
    // drawn over each other.
    raised->SetYOffset(15);
    FExtraInfoFileText = background->AddText(std::move(raised));
  }
  if (host) {
    // Clicked only while it is up, so a button that is already down isn't operated again.
    if (!host->ControlDown("PerspectiveBtn")) host->ClickControlDown("PerspectiveBtn", true);
    if (TwyOpenGLWindowComponentA* view = doc->GetView()) view->AnimatePerspective(true, 0.0f);
  }

  BindTreeItems();
  // Judged on the tree as it was loaded, before UpgradeTree gets to work on it.
  FPlaneCutValid = !PlaneCutIncomplete();
  UpgradeTree();
  HandOrderToFeatures();
  HandOrderToCutForm();
  // The features keep their own settings below the edition's registry key.
  if (auto* stepVent = dynamic_cast<TOStepVentFeature*>(FStepVent1)) stepVent->EditionKey = "Ostrava";
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents)) place->EditionKey = "Ostrava";
  NameInitialPlacementEdition();
  if (host && FFileImpression) host->Forms().SetControlEnabled(FFileImpression, "ChBoxBringToCenter", false);
  AttachEditors(*doc);
  GiveHeadItsReferenceSpline();
  // From here on, a move reported by a placement feature clears the steps reached after the
  // placement.
  HookPlacementEvents();
  CreateToolbars();
  ApplyOrderSelection();
  SetInitialVentPicture();
  if (THNItem_Ear* ear = GetOrderEar(); ear && IsCommandLineMode() && host)
    host->SetDocumentCaption(*doc, ear->BatchID + " / " + ear->BatchLabel);
  FNotAvailableText = LanguageText("Ostrava_strNA", "N/A");
  {
    // Without the key or the value, FShowExtraInfo keeps the state it had, and the button isn't
    // touched.
    TRegistry registry;
    if (registry.OpenKeyReadOnly("SOFTWARE\\Quorin\\Ostrava") && registry.ValueExists("ShowExtraInfo")) {
      FShowExtraInfo = registry.ReadBool("ShowExtraInfo");
      if (FShowExtraInfo && host) host->ClickControlDown("BtnShowExtraInfo", true);
    }
  }
  // Gives an empty name for a missing form as well as for one that isn't a file source, so the
  // tests below need no null check of their own.
  auto fileNameOf = [](TObject* form) {
    auto* file = dynamic_cast<IFileSourceForm*>(form);
    return file ? file->GetSourceFileName() : std::string();
  };
  if (FBtnViewWaxTrap) FBtnViewWaxTrap->SetVisible(!fileNameOf(FFileWaxTrap).empty());
  HideDifference();
  // A tree saved with work in it continues with its steps marked as reached; a fresh one starts
  // with none marked here.
  if (HasWorkInTree()) MarkStepsReached();
  UpdateProcessButtons(1);
  for (TSkinButton* button : {FBtnViewEar, FBtnViewElectronic, FBtnViewShell, FBtnViewDifference, FBtnViewPhone,
                              FBtnViewFacePlate, FBtnViewOptimalAttr, FBtnViewSpline, FBtnViewFacePlateTotal,
                              FBtnViewWaxTrap, FBtnViewOriginalImpression, FBtnViewHead})
    if (button) button->SetEnabled(false);
  // The two faceplate buttons are shown only while the lock has no source file.
  const bool noLock = fileNameOf(FFileLock).empty();
  if (FBtnViewFacePlate) FBtnViewFacePlate->SetVisible(noLock);
  if (FBtnViewFacePlateTotal) FBtnViewFacePlateTotal->SetVisible(noLock);

  // Everything is hidden first, so that what is visible doesn't depend on the state saved in the
  // tree; the branch below then decides about the ear alone.
  HideAllComponents();
  HideTop();
  HideShell();
  HideTransducer();
  HideFaceplate();
  HideWaxTrap();
  if (TFeatureTreeItem* copy = TreeFieldItem("FCopyInnerShell"); copy && copy->GetExpanded()) copy->SetExpanded(false);
  HideSpline();
  ViewInModelColour();
  // A command-line start shows the ear and runs the completion of the impression directly.
  // Otherwise the ear stays hidden for now.
  if (host && !host->Arguments().empty() && host->Arguments()[0] == "-s") {
    ShowEar();
    ImpressionLoaded();
  } else {
    HideEar();
  }
  FCurrentStep = 0;
  UpdateLanguage();
  if (TSkinToolbar* process = GetProcessToolbar()) process->SetVisible(true);
  if (TSkinToolbar* view = GetViewToolbar()) view->SetVisible(true);
  if (host) {
    host->SetControlVisible("BtnShowExtraInfo", true);
    host->SetControlVisible("BtnOverlays", true);
    host->SetControlEnabled("BtnOverlays", true);
  }
  BuildPopupMenu();
  ApplyStepListSettings();
  return true;
}

// The features receive plain pointers to the ear and the materials, so both must outlive their use
// there. Without an order ear the plane cut keeps the ear it has, while the others are given null.
void TekSkinModelling::HandOrderToFeatures() {
  THNItem_Ear* ear = GetOrderEar();
  THearingInstrumentMaterialsFile* materials = GetMaterialsFile();
  if (FPlaneCutAndOffset) {
    FPlaneCutAndOffset->MaterialsFile = materials;
    if (ear) FPlaneCutAndOffset->SetEar(ear);
    FPlaneCutAndOffset->SetBackgroundRebuild(false);
    FPlaneCutAndOffset->CanalModel = ProgramFolder() + "CanalTemplate.wrl";
    FPlaneCutAndOffset->ReferenceModel = ProgramFolder() + "TemplateOffsetTemplate.wrl";
  }
  if (FBoolShapes) {
    FBoolShapes->GetComponent().SetMaterialsFile(materials);
    FBoolShapes->Ear = ear;
  }
  // The cast covers two cases at once: a field that is null and one that holds another type are
  // both skipped.
  if (auto* fillet = dynamic_cast<TOFilletFeature*>(FNewFilletTip)) {
    fillet->TipFittings = materials;
    fillet->InstrumentContext = ear;
  }
  if (auto* stepVent = dynamic_cast<TOStepVentFeature*>(FStepVent1)) {
    stepVent->MaterialsFile = materials;
    stepVent->Ear = ear;
  }
  if (FVentFeature) {
    FVentFeature->MaterialsFile = materials;
    FVentFeature->Ear = ear;
  }
}

void TekSkinModelling::AttachEditors(TAssyForm& doc) {
  const std::pair<TObject*, const char*> editors[] = {
      {FNewFilletTip, "TOFilletFeatureOstravaForm"},
      {FNewTransducerExit, "TOTipFittingsOstravaForm"},
      {FStepVent1, "TOStepVentFeatureBaseForm"},
      {FBoolShapes, "TOBoolShapesFeatureOstravaForm"},
      {FVentFeature, "TOVentFeatureOstravaForm"},
      {FCrossSection, "TI2DSliceFeatureOstravaForm"},
      {FDistance, "TI3DDistanceFeatureOstravaForm"},
      {FShellFeature, "TOShellFeatureOstravaForm"},
      {FPlaneCutAndOffset, "TOPlaneCutAndOffsetFeatureBaseForm"},
      {FAddRemoveMaterial1, "TOAddRemoveMaterialOstravaForm"},
      {FAddRemoveMaterial2, "TOAddRemoveMaterialOstravaForm"},
      {FInitialPlacement, "TOInitialPlacementOstravaForm"},
      {FPlaceComponents, "TOPlaceComponentsOstravaForm"},
  };
  // A tree need not contain all of these features: an empty field is passed over, and a form class
  // for which no editor is made leaves its feature as it was. The two material features share a
  // form class, but each gets an editor of its own.
  for (const auto& [field, formClass] : editors) {
    TFeature* feature = FeatureObject(field);
    if (!feature) continue;
    std::unique_ptr<IFeatureEditor> editor = CreateFeatureEditor(formClass, &doc);
    if (editor) feature->SetForm(editor);
  }
}

void TekSkinModelling::HookPlacementEvents() {
  // Rebuild errors of the tip fitting are neither shown nor reported.
  if (FNewTransducerExit) FNewTransducerExit->FOnError = [](TObject*, const std::string&) {};
  // The handlers stay with the features and hold a plain pointer to the skin. They test this
  // shared flag before touching any member, so a report that arrives after the skin has gone does
  // nothing.
  std::weak_ptr<bool> alive = FAlive;
  auto moved = [this, alive] {
    if (alive.expired() || !*alive.lock()) return;
    FElectronicsMoved = true;
    // Step 7 itself stays reached; 8 and everything above it is cleared.
    PlacementChangedFrom(7);
  };
  if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement)) {
    initial->OnPlacementChanged = [moved](TOInitialPlacementFeature*) { moved(); };
    initial->OnInitialVentChanged = [moved](TObject*) { moved(); };
  }
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents)) {
    place->OnMainElectronicsMoved = [moved](TOPlaceComponentsFeature*) { moved(); };
    place->OnMainElectronicsChanged = [moved](TOPlaceComponentsFeature*) { moved(); };
  }
}

// A plane needs three points, so fewer than three rays or balls count as incomplete. The model
// flags decide which of the two is counted. Without a host the rays can't be asked for, and only
// the ball test remains.
bool TekSkinModelling::PlaneCutIncomplete() const {
  ISkinHost* host = GetHost();
  if ((FModel82 || FNewModel82) && FPlaneCutImpression && host &&
      host->Forms().PlaneCutRays(FPlaneCutImpression).size() < 3)
    return true;
  return FNewModel27 && FPlaneCutAndOffset && FPlaneCutAndOffset->BallCount() < 3;
}

void TekSkinModelling::PlacementChangedFrom(uint8_t step) {
  // The sum is computed as an unsigned int, so even step 255 gives 256 and ends the loop at once
  // instead of wrapping round to 0. The given step is left untouched.
  for (size_t i = step + 1u; i < FStepReached.size(); ++i) FStepReached[i] = false;
}

// Looks for traces that only the later steps leave: a fitting direction, a vent spline with
// points, or a selection in the second material step. One of them is enough.
bool TekSkinModelling::HasWorkInTree() const {
  if (FNewTransducerExit) {
    // Starts at zero, so a direction that isn't filled in has length 0 and counts as no work,
    // while (0, 0, 1) has length 1 and does count.
    TVector3f direction{0, 0, 0};
    FNewTransducerExit->GetFittingDirection(direction);
    if (std::sqrt(direction.X * direction.X + direction.Y * direction.Y + direction.Z * direction.Z) > 0.0001f)
      return true;
  }
  if (FVentFeature && FVentFeature->GetSpline() && FVentFeature->GetSpline()->PointCount > 0) return true;
  if (FAddRemoveMaterial2 && FAddRemoveMaterial2->GetSelection() && FAddRemoveMaterial2->GetSelection()->Count > 0)
    return true;
  return false;
}

// The buttons are disabled rather than removed, and the step state goes back to the beginning.
// Opening the electronics is the exception: it stays available in command-line mode.
void TekSkinModelling::DestroyToolbars() {
  for (TSkinButton* button : {FBtnSaveTree,       FBtnOpen,
                              FBtnOffsetSurface,  FBtnFillet,
                              FBtnRemoveCracks,   FBtnRemoveMaterial,
                              FBtnElectronics,    FBtnIntersection,
                              FBtnVent,           FBtnPhoneExit,
                              FBtnFinalPosition,  FBtnFinal,
                              FBtnSaveModel,      FBtnOpenPhone,
                              FBtnAddMaterial,    FBtnShell,
                              FBtnStepVent1,      FBtnViewEar,
                              FBtnViewElectronic, FBtnViewShell,
                              FBtnViewDifference, FBtnViewPhone,
                              FBtnViewFacePlate,  FBtnViewOptimalAttr,
                              FBtnViewSpline,     FBtnViewFacePlateTotal,
                              FBtnViewWaxTrap,    FBtnViewOriginalImpression,
                              FBtnViewHead})
    if (button) button->SetEnabled(false);
  if (FBtnOpenElectronics) FBtnOpenElectronics->SetEnabled(FCommandLineMode);
  FCurrentStepButton.clear();
  FStepReached.fill(false);
  FCurrentStep = 0;
  FWorkingOrderIsCopy = false;
}

// Clearing the name makes a second call harmless. A failed removal is ignored, as nothing later
// depends on the file being gone.
void TekSkinModelling::RemoveWorkingOrderFile() {
  if (FWorkingOrderFileName.empty()) return;
  std::error_code error;
  std::filesystem::remove(FWorkingOrderFileName, error);
  FWorkingOrderFileName.clear();
}

// Disables the buttons that copy or view this document's ear. Slot 0 is the left ear and slot 1
// the right, so a document in slot 1 disables "BtnEKViewRight". The slot itself isn't emptied
// here, and a document in neither slot changes nothing.
void TekSkinModelling::LeaveEarSlot() {
  ISkinHost* host = GetHost();
  if (!host || !GetDocument()) return;
  for (int32_t ear = 0; ear < 2; ++ear) {
    if (host->EarDocument(ear) != GetDocument()) continue;
    for (const char* button :
         {"BtnEKCopyToLeft", "BtnEKCopyToRight", ear ? "BtnEKViewRight" : "BtnEKViewLeft", "BtnEKViewDouble"})
      host->SetControlEnabled(button, false);
  }
}
