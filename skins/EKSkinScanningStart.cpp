// The scanning skin's start-up: the choice of the scanning tree, its loading
// and binding, the checks of the application type and the fitting of the
// windows to it.

#include <memory>

#include "features/AssyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "hearing/orders/HollinEarOrderUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/StringList.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// Used when the definitions name no tree. It is relative to the application directory and written
// with backslashes, so GetDefaultTreeFileName passes it through NativePath before joining the two.
constexpr const char* kDefaultTree = "Trees\\ScanningTreeEarImpression.qvm";

// A lookup file of name=value lines.
std::unique_ptr<TStringList> ReadLookupFile(const std::string& fileName) {
  auto lookup = std::make_unique<TStringList>();
  lookup->LoadFromFile(fileName);
  return lookup;
}

}  // namespace

std::string TekSkinScanning::GetDefaultTreeFileName() {
  // The application definitions are loaded before the lookup, and a tree named under
  // EditTreeFileName wins over the built-in path. Either one is taken as relative to the
  // application directory.
  LoadApplicationXml();
  std::string tree = GetSkinDefinition(GetDefaults(), "EditTreeFileName");
  if (tree.empty()) tree = kDefaultTree;
  return GetApplicationDir() + NativePath(tree);
}

// Chooses FTreeFile from the first program argument: -f is a job file, -o an agent's input and -i
// a lookup file, each with its file name as second argument. With any other first argument
// FTreeFile stays empty, so the test at the end finds no extension, shows the message and refuses
// the start.
bool TekSkinScanning::GetTreeFileName() {
  ISkinHost& host = Host();
  if (GlobalMordanaProperty().UserLevel == 0) {
    TFileDialogPreset preset;
    preset.DefaultExt = "*.qvm";
    preset.FileName = "*.qvm";
    preset.Filter = "Quorin file (*.qvm)|*.qvm";
    host.PresetFileDialog("OpenDialogModel", preset);
  }
  const std::vector<std::string>& arguments = host.Arguments();
  // Copied with an empty fallback, so that the branches below can use the second argument without
  // testing the count again.
  const std::string second = arguments.size() >= 2 ? arguments[1] : std::string();
  FTreeFile.clear();
  if (!arguments.empty()) {
    const std::string& first = arguments[0];
    if (first == "-f") {
      // Both outcomes go on with the default tree: a file that is not XML costs the user a message
      // but does not end the start.
      if (UpperCaseAscii(ExtractFileExtUpper(second)) == "XML") {
        std::string scanTree;
        ReadJobFile(second, scanTree, FInputModelPath);
      } else {
        ShowMessageWide(LanguageText("Pelvara_strFormatObsolete", "This format should be obsolete") + " (" + second +
                        ")");
      }
      FTreeFile = GetDefaultTreeFileName();
    } else if (first == "-o") {
      ReadAgentInput(second);
      FTreeFile = GetDefaultTreeFileName();
    } else if (first == "-i") {
      // The two paths are kept for later in Start: ApplyInputModelPath uses the model path,
      // ReadScanSequenceLookup the scan sequence path.
      std::unique_ptr<TStringList> lookup = ReadLookupFile(second);
      FLocalScanSequencePath = lookup->Values("LOCALSCANSEQFILEPATH");
      FInputModelPath = lookup->Values("INPUTMODELPATH");
      FTreeFile = GetDefaultTreeFileName();
    }
  } else {
    // Without arguments a tree name set beforehand in TreeFileName wins over the default.
    FTreeFile = TreeFileName.empty() ? GetDefaultTreeFileName() : TreeFileName;
  }
  // Only the native tree format, its extension written as the program
  // writes it.
  const size_t dot = FTreeFile.find_last_of('.');
  // The comparison respects case: "ear.qvm" passes, while "ear.QVM" and a name without a dot are
  // refused even when the file exists.
  const bool native = dot != std::string::npos && FTreeFile.substr(dot) == ".qvm";
  if (!FileExists(FTreeFile) || !native) {
    ShowMessageWide(Format(LanguageText("Pelvara_strFileNotFound",
                                        "Failed to load scanning tree %s. Please make sure the scanning tree "
                                        "exists and the file is in qvm format. Application is terminated!"),
                           {FTreeFile}));
    host.Terminate();
    return false;
  }
  return true;
}

// User level 1 gets the value 200 and the flag true, any other level 0 and false. Without a
// document of the expected class or without a host nothing changes.
void TekSkinScanning::SetTreePanel() {
  TAssyForm* document = dynamic_cast<TAssyForm*>(Document());
  if (!document || !GetHost()) return;
  const bool administrator = GlobalMordanaProperty().UserLevel == 1;
  GetHost()->SetTreePanel(*document, administrator ? 200 : 0, administrator);
}

// Runs the start in an order the steps depend on and returns false when the tree is refused, when
// no scan form is bound or when the application type does not fit. Toolbars, editors and window
// changes come after these tests, so a refused start does not reach them.
bool TekSkinScanning::Start() {
  ISkinHost& host = Host();
  // A refused tree ends the start at once: the program is closing.
  if (!GetTreeFileName()) return false;
  auto* document = dynamic_cast<TAssyForm*>(Document());
  if (document && host.ActiveDocument()) {
    // A document without a root item gets its basic tree first, because the file is loaded into
    // that tree.
    if (!document->GetRootItem()) document->InitFeatureTree();
    SetTreePanel();
    document->LoadTreeFile(FTreeFile);
  }
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalBaseProperty().UseAcceleration = false;
  BindTree();
  // The steps that follow work on the scan form, so the start ends here when binding the tree has
  // not produced one.
  if (!FScanForm) return false;
  LoadApplicationXml();
  UpgradeSkinDefinitions();
  if (!CheckApplicationType()) return false;
  // The buttons must exist before the next two calls. Both find them by name and pass over a
  // missing one, so in another order their visibility changes would be lost without an error.
  CreateToolbars();
  GiveEditorForms();
  AdaptToApplicationType();
  for (const char* toolbar :
       {"ToolbarQuorin2", "ToolbarPanZoom", "ToolbarPreferences", "ToolbarView", "ToolbarPelvaraVisual"})
    host.SetToolbarPosition(toolbar, 0);
  HideViewToolbar();
  ApplyInputModelPath();
  // The sequence path is filled from the -i lookup file, so the second lookup is read for that
  // argument alone. It throws when the path does not lead to exactly one file.
  if (!host.Arguments().empty() && host.Arguments()[0] == "-i") ReadScanSequenceLookup();
  if (GetApplicationType() == atDental) InsertDentalAnnotations();
  UpdateButtonStates();
  SetTreePanel();
  // Step 1 is the state before a scan. GoToStep(2) called from here has no step to catch up on and
  // goes straight to the scan.
  FCurrentStep = 1;
  const int32_t edition = GlobalMordanaProperty().Edition;
  // For editions 16 and 17 the preset is not read and FShowScanPoints keeps its value.
  if (edition != 16 && edition != 17) FShowScanPoints = SettingChecked("CheckBoxTS0ShPoints");
  if (FScanForm && FScanSettingsForm)
    host.Forms().SetControlValue(FScanForm, "EditBottom", Setting("PBSuperSpinTS0BBBottom"));
  SettleTree();
  // The automatic start goes through the same click handler as the user's button. It comes last
  // because the scan needs the forms, the buttons and the step set above.
  if (SettingChecked("CheckBoxAutoStart"))
    if (TSkinButton* scan = Button("btnekScanPerformScan")) ProcessButtonClick(*scan);
  return true;
}

// Compares the type with the presets and ends the program on a mismatch. Without a settings form
// there is nothing to compare and the check passes.
bool TekSkinScanning::CheckApplicationType() {
  if (!FScanSettingsForm) return true;
  // The item text of the chosen type ("EarImpression") must be part of
  // both file names the presets give.
  const std::string type =
      Host().Forms().ControlItemText(FScanSettingsForm, "ComboBoxTS0ApplicationType", GetApplicationType());
  const char* message = nullptr;
  // A plain search that respects case: "EarImpression" is found in a name such as
  // "ScanningTreeEarImpression.qvm", but "earimpression" would not be. The tree is tested first,
  // so with two mismatches the tree's message is the one shown.
  if (Setting("EditTreeFileName").find(type) == std::string::npos)
    message = "Illegal scanning tree for this application type. Application is terminated!";
  else if (Setting("EditApplicationXmlFile").find(type) == std::string::npos)
    message = "Illegal application xml file for this application type. Application is terminated!";
  if (!message) return true;
  ShowMessageWide(message);
  Host().Terminate();
  return false;
}

void TekSkinScanning::GiveEditorForms() {
  TAssyForm* document = dynamic_cast<TAssyForm*>(Document());
  if (!document) return;
  ISkinForms& forms = Host().Forms();
  if (FDieRegisterFeature)
    forms.SetEditorForm(*document, FDieRegisterFeature, "TOTeethScanRegisterFeaturePelvaraForm", "Select Die");
  // The editor is requested only when the feature exists and the preset is checked. If any of the
  // three conditions fails the button is hidden, though AdaptToApplicationType, which runs next in
  // Start, shows it again for atEarImpressionRindel.
  const bool annotations =
      FAnnotationsFeature && SettingChecked("ChBoxAnnotations") &&
      forms.SetEditorForm(*document, FAnnotationsFeature, "TOAnnotationsFeaturePelvaraBaseForm", "Annotation");
  if (!annotations)
    if (TSkinButton* b = Button("btnekAnnotations")) b->SetVisible(false);
  if (FPointQualityFeature)
    forms.SetEditorForm(*document, FPointQualityFeature, "TOPointQualityFeaturePelvaraForm", "Quality evaulation");
}

// Hides the motion planning and size rows, moves the stop button up to 150 and shrinks the panel
// and the form around it.
void TekSkinScanning::CompactScanForm() {
  if (!FScanForm) return;
  ISkinForms& forms = Host().Forms();
  forms.SetControlCaption(FScanForm, "LabelMotionPlanning", std::string());
  for (const char* name : {"ChBoxMotionPlanningRes", "LabelDetailLevel", "LabelDetailLevelRes", "LabelBoundingBoxSize",
                           "LabelBoundingBoxSizeRes", "LabelRotationSpeed", "LabelRotationSpeedRes"})
    forms.SetControlVisible(FScanForm, name, false);
  forms.SetControlTop(FScanForm, "BtnSkinStop", 150);
  const int32_t bottom = forms.ControlBottom(FScanForm, "BtnSkinStop");
  // With the button's bottom at 175 the panel becomes 185 high and the form 230. A negative
  // bottom, or a panel that cannot be resized, leaves the form height alone.
  if (bottom < 0 || !forms.SetControlHeight(FScanForm, "PanelEKScanSkin", bottom + 10)) return;
  forms.SetFormHeight(FScanForm, bottom + 10 + 45);
}

// Starts from the visibility CreateToolbars left, so each case lists just its differences. A type
// without a case of its own keeps the toolbar as it was created.
void TekSkinScanning::AdaptToApplicationType() {
  ISkinHost& host = Host();
  auto show = [this](const char* name, bool visible) {
    if (TSkinButton* b = Button(name)) b->SetVisible(visible);
  };
  switch (GetApplicationType()) {
    case atImplant:
      host.SetControlVisible("ToolbarPelvaraVisual", true);
      for (const char* name : {"ToolbarPelvaraVisualBtnDie", "ToolbarPelvaraVisualBtnCast",
                               "ToolbarPelvaraVisualBtnBite", "ToolbarPelvaraVisualBtnShowDifference"})
        host.SetControlVisible(name, false);
      host.SetControlVisible("ToolbarPelvaraVisualBtnShowHoles", true);
      show("btnekScanSaveAndExit", false);
      show("btnekMergeImplant", true);
      // Called before the registration form is set up. The pontic case shares this compact layout.
      CompactScanForm();
      SetupImplantRegistrationForm();
      break;
    case atPontic:
      show("btnekTransform", true);
      show("btnekRemoveArtifacts", true);
      show("btnekScanSaveAndExit", false);
      for (const char* name : {"ToolbarPelvaraVisual", "ToolbarPelvaraVisualBtnDie", "ToolbarPelvaraVisualBtnCast",
                               "ToolbarPelvaraVisualBtnBite", "ToolbarPelvaraVisualBtnShowHoles"})
        host.SetControlVisible(name, false);
      CompactScanForm();
      SetupPonticRegistrationForm();
      break;
    case atEarImpressionRindel:
      show("btnekScanPreferences", false);
      show("btnekScanPerformScan", false);
      show("btnekAnnotations", true);
      show("btnEvaluateQuality", false);
      show("btnekScanSaveAndExit", false);
      // The order commands of the main window take the place of the
      // skin's own settings and scan buttons.
      for (const char* name : {"ToolbarQuorin3", "BtnSScanSettings", "BtnSScan", "BtnSaveScan", "BtnSSend",
                               "BtnSScanLog", "ScanSettings1"})
        host.SetControlVisible(name, true);
      break;
    case atDental: {
      const bool orthodontics = GetDentalApplication() == daOrthodontics;
      if (orthodontics) {
        // The cast editors belong to orthodontics; the other dental applications keep the die
        // workflow and do not show the three cast buttons.
        GiveCastEditors();
        show("btnekTwoSideAlign", true);
        show("btnekCastAutoAlign", true);
        show("btnekLoadModel", true);
      }
      host.SetControlHint("ToolbarPelvaraVisualBtnShowHoles",
                          SettingChecked("ChBoxColorMapAlign") ? "Show Distance Field" : "Show Occlusal Contacts");
      for (const char* name : {"ToolbarPelvaraVisualBtnDie", "ToolbarPelvaraVisualBtnCast",
                               "ToolbarPelvaraVisualBtnBite", "ToolbarPelvaraVisual"})
        host.SetControlVisible(name, true);
      host.SetToolbarPosition("ToolbarPelvaraVisual", 4);
      // Shown here for each dental application. For orthodontics UpdateButtonStates, later in
      // Start, hides these three again through ApplyDentalButtonRules.
      show("btnekUndoDieAlign", true);
      show("btnekRedoDieAlign", true);
      show("btnekRedoRegistration", true);
      if (orthodontics)
        for (const char* name : {"WireframeBtn", "ShadedBtn"}) {
          host.SetControlVisible(name, true);
          host.SetControlEnabled(name, true);
        }
      break;
    }
    default:
      break;
  }
}

// Puts the input path into the save form's field, its dialog and the document caption, so that a
// later save proposes it. Without a save form the caption is still set.
void TekSkinScanning::ApplyInputModelPath() {
  if (FInputModelPath.empty()) return;
  if (TObject* save = CurrentSaveForm()) {
    Host().Forms().SetControlValue(save, "EditFileName", FInputModelPath);
    SaveDialogOf(save).FileName = FInputModelPath;
  }
  if (auto* document = dynamic_cast<TAssyForm*>(Document())) Host().SetDocumentCaption(*document, FInputModelPath);
}

// Follows two files to the scan sequence: the stored path has no extension, the one file matching
// it is itself a lookup file, and its GRAVIKSCANSEQFILEPATH value goes into the scan item. Without
// a scan item the method returns before looking at the disk.
void TekSkinScanning::ReadScanSequenceLookup() {
  auto* document = dynamic_cast<TAssyForm*>(Document());
  TFeatureTreeItem* scanItem = document ? document->FindItemOfKind(afSScan) : nullptr;
  if (!scanItem) return;
  const std::string& path = FLocalScanSequencePath;
  std::unique_ptr<TStringList> files = ListFilesA(path + ".*", faReadOnly | faArchive, /*withPath=*/true);
  // The match must be unique because nothing here could choose between two. For the path
  // "jobs/ear", the files ear.txt and ear.ini give a count of 2 and an exception.
  if (files->Count() == 0) throw Exception("File " + path + ".* does not exist");
  if (files->Count() > 1) throw Exception("Multiple files " + path + ".* having different extensions");
  std::unique_ptr<TStringList> lookup = ReadLookupFile(files->Get(0));
  Host().Forms().SetControlValue(scanItem->GetData(), "Edit_SequenceFile", lookup->Values("GRAVIKSCANSEQFILEPATH"));
}

void TekSkinScanning::InsertDentalAnnotations() {
  auto* document = dynamic_cast<TAssyForm*>(Document());
  if (!document) return;
  // Without the inspection's class in this build nothing is added.
  FAnnotationsInspection =
      document->AddFeature(afIAnnotations, nullptr, "Annotations", /*asChild=*/false, /*ensureOutput=*/false);
  if (FAnnotationsInspection)
    Host().Forms().SetEditorForm(*document, FAnnotationsInspection, "TIAnnotationsPelvaraFeatureBaseForm",
                                 "Annotation");
}

void TekSkinScanning::GiveCastEditors() {
  TAssyForm* document = Document();
  if (!document) return;
  ISkinForms& forms = Host().Forms();
  // Sub-tree 1 holds the lower cast and sub-tree 2 the upper one. The automatic alignment editor
  // is attached to the upper cast's feature.
  TScanSubTree* lower = SubTree(1);
  TScanSubTree* upper = SubTree(2);
  if (upper && upper->CastAutoRegister)
    forms.SetEditorForm(*document, upper->CastAutoRegister, "TOCastAutoRegisterForm", "Automatic Cast Alignment");
  // Each two-sided registration shows which side of the model its cast
  // belongs to.
  const std::pair<TScanSubTree*, const char*> sides[] = {{lower, "DentalCast TwoSideAlign Bot.bmp"},
                                                         {upper, "DentalCast TwoSideAlign Top.bmp"}};
  for (const auto& [sub, picture] : sides)
    if (auto* twoSide = sub ? dynamic_cast<TORegisterFeature*>(sub->TwoSideRegister) : nullptr) {
      forms.SetEditorForm(*document, twoSide, "TOCastTwoSideRegisterForm", "Two-sided Cast Registration");
      // The picture is set on the feature, not on the form. A missing sub-tree, or a registration
      // of another class, is passed over by the cast above.
      twoSide->InfoImageFileName = GetApplicationDir() + "Images/Pelvara/" + picture;
    }
}
