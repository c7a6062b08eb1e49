// The skin of the scanner verification edition.

#include "skins/qt/EKScannerVexilUnit.h"

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "scanner/qt/PSkinScanPrefFeatureFormUnit.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TekScannerVexilSkin);

namespace {

// Name, picture index and hint of each button, in toolbar order. UpdateButtons and
// ProcessButtonClick compare these names as text, so a renamed button has to be renamed there too.
constexpr TSmallSkinButton kScannerVexilButtons[] = {
    {"btnScanProperties", 0, "Scan preferences"},
    {"btnPerformScan", 1, "Perform scan (or load existing point clouds for a prev. saved tree)"},
    {"btnShowQuality", 5, "Display quality result"},
    {"btnSaveBatch", 2, "Save batch"},
};

std::string ScannerVexilLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string ScannerVexilWithoutBlanks(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// The type word of a scanner's own text: the scan form shows the kind the
// server reported ("Turntable scanner", "Swing-axis scanner"), the settings
// keep "standard" or "swing". Empty while the scanner has told nothing.
std::string ScannerVexilTypeWord(const std::string& text) {
  const std::string lower = ScannerVexilLower(text);
  // Asked first, so a text that holds both words counts as swing.
  if (lower.find("swing") != std::string::npos) return "swing";
  if (lower.find("standard") != std::string::npos || lower.find("turntable") != std::string::npos) return "standard";
  return std::string();
}

std::string ScannerVexilToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Ten characters and the closing zero fit into the 16.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

std::string ScannerVexilPointFileName(const std::string& itemText) {
  // The blanks go before the tests, so ". ." has already become ".." when it is looked at. "Scan
  // 1" gives "Scan1".
  const std::string name = ScannerVexilWithoutBlanks(itemText);
  if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name.find("..") != std::string::npos)
    return std::string();
  return name;
}

// The timer context is an object of the skin's own: steps waiting in AfterWait are bound to it and
// are dropped when the skin is destroyed, so they do not run on a dead skin.
TekScannerVexilSkin::TekScannerVexilSkin() : FTimerContext(std::make_unique<QObject>()) {
  Today = ScannerVexilToday;
  RunScan = [this](TObject* scan) {
    TAssyForm* doc = Document();
    if (!doc || !scan) return;
    EditSkinFeature(*doc, scan);
    // The editor shown, the scan starts at once; its end calls NextScan.
    if (IFeatureInterface* f = GetFeatureInterface(scan)) f->Rebuild();
  };
}

TekScannerVexilSkin::~TekScannerVexilSkin() = default;

TAssyForm* TekScannerVexilSkin::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

// Null for a null feature or one without a feature interface. CollapseBranch relies on this and
// can be given an unbound item.
TFeatureTreeItem* TekScannerVexilSkin::ItemOf(TObject* feature) const {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  return f ? f->GetTreeItem() : nullptr;
}

TSkinButton* TekScannerVexilSkin::Button(const std::string& name) const {
  return GetProcessToolbar() ? GetProcessToolbar()->FindButton(name) : nullptr;
}

std::string TekScannerVexilSkin::ControlText(TObject* form, const std::string& control) const {
  return form && GetHost() ? GetHost()->Forms().ControlValue(form, control) : std::string();
}

bool TekScannerVexilSkin::SetControlText(TObject* form, const std::string& control, const std::string& text) {
  return form && GetHost() && GetHost()->Forms().SetControlValue(form, control, text);
}

void TekScannerVexilSkin::ShowScanStatus(const std::string& text) {
  if (ISkinHost* host = GetHost()) host->SetGaugeLabel(text);
}

// A cancelled dialog leaves both tree names as they were.
bool TekScannerVexilSkin::AskTreeFile() {
  const std::string chosen = AskExistingTreeFile(GetHost());
  if (chosen.empty()) return false;
  FTreeCaptionName = FTreeFileName = chosen;
  return true;
}

// Settles FTreeFileName and whether the run scans anew (FLoadExisting false) or loads saved points
// (true). With program arguments or a given name no dialog is shown.
bool TekScannerVexilSkin::ChooseTreeFile(const std::string& treeFile) {
  ISkinHost* host = GetHost();
  PresetTreeOpenDialog(host);
  FTreeCaptionName.clear();
  FTreeFileName.clear();
  const bool arguments = host && !host->Arguments().empty();
  if (arguments || !treeFile.empty()) {
    // A file that fails this test leaves the names empty, so the check below reports treeFile and
    // ends the program.
    if (IsExistingTreeFile(treeFile)) {
      FTreeCaptionName = FTreeFileName = treeFile;
      FLoadExisting = false;
    }
  } else if (AskTreeFile()) {
    FLoadExisting = true;
  } else {
    ShowMessageWide("Feature tree is not in QVM format: " + FTreeFileName);
    return false;
  }
  if (IsExistingTreeFile(FTreeFileName)) return true;
  // The name asked for, which the tree names did not take.
  ShowMessageWide(
      "Feature tree does not exist or is not in QVM format: " + (FTreeFileName.empty() ? treeFile : FTreeFileName) +
      ". StartDir:" + GlobalBaseProperty().ProgramFolder);
  if (host) host->Terminate();
  return false;
}

// The order matters: the scanner type decides the tree file, CreateToolbars loads that file,
// BindTree finds the items in it, and the defaults then go to the controls of those items. A false
// answer means that no tree could be settled.
bool TekScannerVexilSkin::Start() {
  PrepareMainWindow();
  if (!LoadScannerType()) return false;
  CreateToolbars();
  BindTree();
  // The self test's result is the scanner test's pass or fail, with its
  // picture: the scanning edition's quality window.
  if (dynamic_cast<TOPointQualityFeature*>(QualityItem) && GetHost() && Document())
    GetHost()->Forms().SetEditorForm(*Document(), QualityItem, "TOPointQualityFeaturePelvaraForm",
                                     "Quality evaulation");
  LoadDefaults(kScannerSelfTestSettings, "SkinDefinitions");
  UpgradeDefaults();
  UpdateButtons(0);
  return true;
}

void TekScannerVexilSkin::PrepareMainWindow() {
  ISkinHost* host = GetHost();
  if (!host) return;
  host->SetControlVisible("Dock973", false);
  for (const char* name : {"Panel4", "Gauge1"}) {
    host->SetControlEnabled(name, true);
    host->SetControlVisible(name, true);
  }
  host->SetControlEnabled("btnSkinSuperUser", true);
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
}

bool TekScannerVexilSkin::LoadScannerType() {
  // The presets store is read here already: the tree to load depends on it.
  // A missing file raises the reader's error, and the start stops there.
  LoadPresetsFile(GetDefaults(), UserProgramFileName(kScannerSelfTestSettings));
  const pugi::xml_node component = GetDefaults().FindElementByAttribute("Component", "Name", "Edit_ScannerType");
  if (component) FScannerType = component.attribute("Value").value();
  // A missing component or a text that is not a number gives no value, and PrepareQualityItem then
  // leaves the feature's own setting alone.
  auto number = [this](const char* name) -> std::optional<double> {
    const pugi::xml_node c = GetDefaults().FindElementByAttribute("Component", "Name", name);
    return c ? ParseFloat(c.attribute("Value").value()) : std::nullopt;
  };
  FReferenceDistance = number("ReferenceDistance");
  FTestThreshold = number("TestThreshold");
  // In load mode no tree is picked here, so FTreeFileName must already name the one that
  // CreateToolbars loads.
  if (FLoadExisting) return true;
  // The trees lie in the program folder, whatever the current folder is.
  const std::string folder = GlobalBaseProperty().ProgramFolder;
  const std::string type = ScannerVexilLower(FScannerType);
  if (type == "swing") return ChooseTreeFile(folder + kScannerSelfTestSwingTree);
  // An undefined type is reported, and the start goes on with the standard tree.
  if (type != "standard")
    ShowMessageWide(
        LanguageText("ScannerVexil_strScanTypeUndefinedXML", "The scanner type is not defined in the xml file."));
  return ChooseTreeFile(folder + kScannerSelfTestStandardTree);
}

// Brings a store of version 1.0 to 1.1 by saving it with the scanner type the control shows, then
// reads it again. The new version is set before the save, so the next start passes over this step.
void TekScannerVexilSkin::UpgradeDefaults() {
  pugi::xml_node first = GetDefaults().GetFirstChild();
  if (!first || std::string(first.attribute("ver").value()) != "1.0") return;
  GetDefaults().SetAttribute(first, "ver", "1.1");
  if (ScanSettingsItem) StoreControlDefault(ScanSettingsItem, "Edit_ScannerType");
  SaveControlDefaults();
  LoadDefaults(kScannerSelfTestSettings, "SkinDefinitions");
}

void TekScannerVexilSkin::CreateToolbars() {
  // The inherited method comes first, because the process toolbar is dereferenced right after it.
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  TAssyForm* doc = Document();
  TSkinToolbar& process = *GetProcessToolbar();
  auto click = [this](TSkinButton& clicked) { ProcessButtonClick(clicked); };
  for (const TSmallSkinButton& b : kScannerVexilButtons) AddSmallSkinButton(process, b.Name, b.Image, b.Hint, click);
  process.ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
  // Set before the tree is loaded: the scan and analysis steps rebuild the features themselves, in
  // their own order.
  GlobalMordanaProperty().AutoRebuild = false;
  if (!doc) return;
  SetTreePanelByUserLevel(host, *doc);
  if (host) host->SetDocumentCaption(*doc, FTreeCaptionName);
  doc->InitFeatureTree();
  doc->LoadTreeFile(NativePath(FTreeFileName));
  if (TwyOpenGLWindowComponentA* view = doc->GetView()) ResetViewMatrices(*view);
  if (host) {
    host->PlaceToolbar(process, doc, "DockLeft");
    host->RedrawMainWindow();
  }
}

// Sorts the tree's items into the members the steps work on. It starts from empty members, so it
// can run again for another tree. When several items fit the same member, the last one stays.
void TekScannerVexilSkin::BindTree() {
  ScanSettingsItem = TypeRequestItem = PointAnalysisItem = ModelQualityItem = QualityItem = nullptr;
  Scans.clear();
  FacetModels.clear();
  TAssyForm* doc = Document();
  if (!doc) return;
  // An item text counts for the analysis and quality items when it occurs
  // inside their fixed names ("1" is the point analysis).
  auto partOf = [](const std::string& text, const char* literal) {
    return !text.empty() && std::string(literal).find(text) != std::string::npos;
  };
  for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc->FeatureTree.GetItem(i);
    const std::string text = ScannerVexilLower(item->GetText());
    TObject* data = item->GetData();
    if (text == "scan preferences" || text == "scan preferences 1") {
      ScanSettingsItem = data;
    } else if (partOf(text, "point analysis 1")) {
      // The order of these tests counts. The text "point cloud quality 1" also occurs inside
      // "model point cloud quality 1", so the plain quality item has to be asked first. The longer
      // text does not occur in the shorter and falls through to the model item.
      PointAnalysisItem = data;
    } else if (partOf(text, "point cloud quality 1")) {
      QualityItem = data;
    } else if (partOf(text, "model point cloud quality 1")) {
      ModelQualityItem = data;
    } else if (dynamic_cast<TSScanFeatureForm*>(data)) {
      // The type request is a scan form as well, but it is kept out of Scans: it runs once before
      // them and adds nothing to the gauge or the batch.
      if (text.find("scan type request") != std::string::npos) {
        TypeRequestItem = data;
      } else {
        Scans.push_back(data);
        // RunScanStep and SaveBatch use one index for Scans and FacetModels, so a scan's model has
        // to be the very next item of the tree.
        TFeatureTreeItem* next = item->GetNext();
        if (auto* model = next ? dynamic_cast<TPFacetmodelFeatureForm*>(next->GetData()) : nullptr)
          FacetModels.push_back(model);
      }
    }
  }
}

// Level 0 enables the preferences and the scan, level 1 the quality display and the batch as well.
// A negative level disables all four.
void TekScannerVexilSkin::UpdateButtons(int32_t level) {
  for (const TSmallSkinButton& b : kScannerVexilButtons)
    if (TSkinButton* button = Button(b.Name)) {
      const std::string name = b.Name;
      button->SetEnabled(name == "btnScanProperties" || name == "btnPerformScan" ? level >= 0 : level > 0);
    }
  if (ISkinHost* host = GetHost()) host->RedrawMainWindow();
}

void TekScannerVexilSkin::ProcessButtonClick(TSkinButton& button) {
  for (const TSmallSkinButton& b : kScannerVexilButtons)
    if (TSkinButton* other = Button(b.Name); other && other->GetEnabled()) other->SetDown(false);
  button.SetDown(true);
  TAssyForm* doc = Document();
  // A change to another button accepts the open editor, while a second click on the same one
  // leaves it open. The comparison needs the old FLastButton, so that is set afterwards.
  if (button.Name() != FLastButton && doc)
    if (IFeatureEditor* editor = doc->GetActiveFeatureForm()) editor->AcceptForm();
  FLastButton = button.Name();
  const std::string& name = button.Name();
  if (name == "btnScanProperties") {
    RunAction(1);
  } else if (name == "btnPerformScan") {
    // Starts the sequence from the beginning: -1 stands for the type request that comes before
    // scan 0. Level 0 locks quality and batch until NextScan has seen the analysis through.
    FScanIndex = -1;
    UpdateButtons(0);
    RunAction(2);
  } else if (name == "btnShowQuality") {
    UpdateButtons(1);
    RunAction(4);
  } else if (name == "btnSaveBatch") {
    UpdateButtons(1);
    RunAction(5);
  }
}

// Takes a percentage from 0 to 100 and rounds it to a whole step. Without a host or a gauge
// nothing happens.
void TekScannerVexilSkin::SetGauge(double percent) {
  ISkinHost* host = GetHost();
  TGauge* gauge = host ? host->MainGauge() : nullptr;
  if (!gauge) return;
  gauge->SetMaxValue(100);
  gauge->SetProgress(static_cast<int32_t>(std::nearbyint(percent)));
}

void TekScannerVexilSkin::CollapseBranch(TObject* feature) {
  TFeatureTreeItem* item = ItemOf(feature);
  if (!item) return;
  item->SetExpanded(false);
  // Walks the items in tree order, where a branch follows its head directly, and stops at the
  // first item outside it.
  for (TFeatureTreeItem* next = item->GetNext(); next && next->IsUnder(item); next = next->GetNext())
    next->SetExpanded(false);
}

// The step runs from the event loop after StepWaitMs. The caller returns first, so the window can
// repaint and a chain of scans does not nest one call inside the other.
void TekScannerVexilSkin::AfterWait(std::function<void()> step) {
  QTimer::singleShot(StepWaitMs, FTimerContext.get(), std::move(step));
}

// The one entry for all steps: 1 preferences, 2 one scan step, 3 analysis, 4 quality window, 5
// batch. Step 3 has no button and is started by NextScan. Settings not yet applied are applied
// first and linked to the scans, so whatever step follows works with them.
void TekScannerVexilSkin::RunAction(int32_t action) {
  ISkinHost* host = GetHost();
  if (host) {
    host->PlaceProgressWindow(100, 100);
    host->SetProgressInfo("");
  }
  if (ScanSettingsItem && host && !host->Forms().ScanSettingsApplied(ScanSettingsItem))
    host->Forms().ApplyScanSettings(ScanSettingsItem);
  // The scans take the application type (the verification's) and the
  // camera of the settings.
  if (ScanSettingsItem && host) {
    if (TypeRequestItem) host->Forms().LinkScanSettings(TypeRequestItem, ScanSettingsItem);
    for (TObject* scan : Scans) host->Forms().LinkScanSettings(scan, ScanSettingsItem);
  }
  FCurrentAction = action;
  TAssyForm* doc = Document();
  if (!doc) return;
  switch (action) {
    case 1:
      for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i)
        if (TAssyForm::KindOf(doc->FeatureTree.GetItem(i)) == afPSkinScanPref) {
          if (host) host->Forms().ShowModal(doc->FeatureTree.GetItem(i)->GetData());
          // The first preferences item is the one shown, and further ones are passed over.
          break;
        }
      break;
    case 2:
      RunScanStep();
      break;
    case 3:
      RunAnalysis();
      break;
    case 4:
      ShowQuality();
      break;
    case 5:
      SaveBatch();
      break;
    default:
      break;
  }
}

// Does one step of the scan sequence and returns, with FScanIndex telling which. In a new run with
// a type request, -1 runs that request. NextScan then raises the index to 0 and comes back here
// through RunAction(2), and so on for each scan.
void TekScannerVexilSkin::RunScanStep() {
  TAssyForm* doc = Document();
  CollapseBranch(PointAnalysisItem);
  // Hidden while scanning, because its result belongs to the previous run. RunAnalysis shows it
  // again.
  if (IFeatureInterface* quality = ModelQualityItem ? GetFeatureInterface(ModelQualityItem) : nullptr)
    quality->SetVisible(false);
  for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc->FeatureTree.GetItem(i);
    if (TAssyForm::KindOf(item) != afPSkinScanPref) continue;
    if (IFeatureInterface* settings = GetFeatureInterface(item->GetData())) settings->Rebuild();
    // Any text other than "-1", the empty one of an absent control included, leaves the points
    // hidden.
    FShowPoints = ControlText(item->GetData(), "CheckBoxTS0ShPoints") == "-1";
    break;
  }
  if (FScanIndex < 0 && TypeRequestItem) {
    if (FLoadExisting) {
      const std::string type = ScannerVexilLower(FScannerType);
      // Loaded points come without a scanner to ask, so the type from the presets is given to the
      // first scan, the one FirstScanTypeCode asks.
      auto* first = Scans.empty() ? nullptr : dynamic_cast<TSScanFeatureForm*>(Scans.front());
      if (first && type == "standard") first->Session().SetScannerType(0);
      if (first && type == "swing") first->Session().SetScannerType(1);
      NextScan();
    } else {
      CollapseBranch(TypeRequestItem);
      AfterWait([this] { RunScan(TypeRequestItem); });
    }
    return;
  }
  // True means that the program is about to end, so no further scan is started.
  if (CheckScannerType()) return;
  AfterWait([this] {
    const auto n = static_cast<int32_t>(Scans.size());
    // Tested here and not before the wait, since the scans or the index may have changed by the
    // time the timer fires.
    if (n == 0 || FScanIndex < 0 || FScanIndex >= n) return;
    TAssyForm* document = Document();
    if (!document) return;
    // The run counts as n scans plus two shares for the analysis. With three scans the second one
    // starts at 1 * 100 / 5 = 20 percent.
    SetGauge(FScanIndex * 100.0 / (n + 2));
    TObject* scan = Scans[static_cast<size_t>(FScanIndex)];
    // Closes the branch of the scan before, so that one scan's points are open at a time.
    if (FShowPoints && FScanIndex > 0) CollapseBranch(Scans[static_cast<size_t>(FScanIndex - 1)]);
    if (FShowPoints) {
      if (TFeatureTreeItem* item = ItemOf(scan)) item->SetExpanded(true);
    } else {
      CollapseBranch(scan);
    }
    if (FLoadExisting) {
      // A scan without a model node behind it has nothing to load into.
      if (FScanIndex < static_cast<int32_t>(FacetModels.size())) {
        TObject* model = FacetModels[static_cast<size_t>(FScanIndex)];
        std::string file = ControlText(scan, "Edit_OutputFile");
        // Saved batches name their point files without a folder: they lie
        // beside the tree.
        if (!file.empty() && ExtractFilePath(file).empty()) file = ExtractFilePath(FTreeFileName) + file;
        TSysModel* points = document->GetItemModel(ItemOf(model));
        if (points && !file.empty() && FileExists(NativePath(file))) {
          // Emptied first, so the file's points replace those of an earlier load. This comes after
          // the file test, and an unreadable file therefore leaves the old points in place.
          points->Clear();
          points->Vertices.LoadFromFile(NativePath(file), nullptr, 0, 100);
        } else if (!file.empty()) {
          ShowMessageWide("The point file " + file + " of \"" + ItemOf(scan)->GetText() + "\" cannot be read.");
        }
        // Rebuilt whether or not points were loaded, so the sequence goes on after a bad file.
        if (IFeatureInterface* f = GetFeatureInterface(model)) f->Rebuild();
      }
      // No scanner calls back in load mode, so the next step is started directly. It passes
      // through AfterWait again and does not recurse.
      NextScan();
    } else {
      AfterWait([this, scan] { RunScan(scan); });
    }
  });
}

// Runs at the end of the type request and of each scan. With three scans the index goes from -1
// through 0, 1 and 2 to 3, and at 3 the analysis starts.
void TekScannerVexilSkin::NextScan() {
  // Done after every step, so the quality item has its scanner type and limits before the analysis
  // rebuilds anything.
  if (QualityItem && !Scans.empty()) PrepareQualityItem();
  ++FScanIndex;
  if (FScanIndex < static_cast<int32_t>(Scans.size())) {
    RunAction(2);
    return;
  }
  if (FShowPoints && !Scans.empty()) CollapseBranch(Scans.back());
  RunAction(3);
  // After the analysis, so the quality display and the batch open up when there is a result to
  // show or save.
  UpdateButtons(1);
}

// The code -1 stands for no scan or no host, and PrepareQualityItem then changes nothing.
int32_t TekScannerVexilSkin::FirstScanTypeCode() const {
  return Scans.empty() || !GetHost() ? -1 : GetHost()->Forms().ScannerType(Scans.front());
}

int32_t TekScannerVexilSkin::QualityTypeCode() const {
  const auto* quality = dynamic_cast<const TOPointQualityFeature*>(QualityItem);
  return quality ? quality->ScannerType : -1;
}

void TekScannerVexilSkin::PrepareQualityItem() {
  auto* quality = dynamic_cast<TOPointQualityFeature*>(QualityItem);
  const int32_t code = FirstScanTypeCode();
  // A negative code must not reach the cast below, where -1 would become 255.
  if (!quality || code < 0) return;
  quality->ScannerType = static_cast<uint8_t>(code);
  // The test object's distance: without it the scanner test cannot pass.
  if (FReferenceDistance) quality->ReferenceDistance = static_cast<float>(*FReferenceDistance);
  if (FTestThreshold) quality->TestThreshold = static_cast<float>(*FTestThreshold);
}

// Rebuilds the analysis item first and then the features under it in tree order, moving the gauge
// over the last two shares, and ends with the quality window.
void TekScannerVexilSkin::RunAnalysis() {
  const auto n = static_cast<double>(Scans.size());
  TFeatureTreeItem* analysis = ItemOf(PointAnalysisItem);
  std::vector<TFeatureTreeItem*> counted;
  if (analysis) {
    std::vector<TFeatureTreeItem*> branch;
    for (TFeatureTreeItem* next = analysis->GetNext(); next && next->IsUnder(analysis); next = next->GetNext())
      branch.push_back(next);
    // The last item of the branch is left out before the model nodes are filtered, so it is not
    // rebuilt here whatever its kind.
    if (!branch.empty()) branch.pop_back();
    for (TFeatureTreeItem* item : branch)
      if (!IsModelNodeKind(TAssyForm::KindOf(item))) counted.push_back(item);
    if (FShowPoints)
      analysis->SetExpanded(true);
    else
      CollapseBranch(PointAnalysisItem);
  }
  // With three scans the analysis starts at 3 * 100 / 5 = 60 percent.
  SetGauge(n * 100.0 / (n + 2));
  if (IFeatureInterface* f = PointAnalysisItem ? GetFeatureInterface(PointAnalysisItem) : nullptr) f->Rebuild();
  const auto c = static_cast<double>(counted.size());
  for (size_t k = 1; k <= counted.size(); ++k) {
    // With three scans and four items the first one gives (3 + 0.5) * 100 / 5 = 70 and the fourth
    // 100. Without items the loop does not run, so c is not a divisor of zero.
    SetGauge(std::min(100.0, (n + 2.0 * static_cast<double>(k) / c) * 100.0 / (n + 2)));
    if (IFeatureInterface* f = GetItemFeatureInterface(counted[k - 1])) f->Rebuild();
  }
  if (analysis) analysis->SetExpanded(true);
  if (IFeatureInterface* quality = ModelQualityItem ? GetFeatureInterface(ModelQualityItem) : nullptr)
    quality->SetVisible(true);
  SetGauge(100);
  ShowQuality();
}

// Compares the type in the settings with the one the type request reported. On a difference the
// reported type is saved and the program ends, because the loaded tree belongs to the other type.
// The next start picks the fitting tree in LoadScannerType.
bool TekScannerVexilSkin::CheckScannerType() {
  if (!ScanSettingsItem || !TypeRequestItem) return false;
  const std::string wanted = ScannerVexilLower(ControlText(ScanSettingsItem, "Edit_ScannerType"));
  const std::string reported = ScannerVexilTypeWord(ControlText(TypeRequestItem, "Edit_ScannerType"));
  // Both sides are reduced to the type word: settings of "standard" agree with a "Turntable
  // scanner" and differ from a "Swing-axis scanner". A scanner that told nothing changes nothing.
  if (reported.empty() || reported == ScannerVexilTypeWord(wanted)) return false;
  SetControlText(ScanSettingsItem, "Edit_ScannerType", reported);
  StoreControlDefault(ScanSettingsItem, "Edit_ScannerType");
  SaveControlDefaults();
  ShowMessageWide(LanguageText("ScannerVexil_strScanTypeChanged",
                               "The scanner type has been changed. The application is terminated, please restart."));
  if (ISkinHost* host = GetHost()) host->Terminate();
  return true;
}

void TekScannerVexilSkin::ShowQuality() {
  TAssyForm* doc = Document();
  if (!QualityItem || !doc) return;
  // For a super user the window does not block the program, so the tree stays within reach beside
  // it.
  const bool superUser = doc->Shell && doc->Shell->SuperUserDown();
  // A form is its own window.
  if (!superUser && GetHost() && dynamic_cast<IFeatureEditor*>(QualityItem)) {
    GetHost()->Forms().ShowModal(QualityItem);
    return;
  }
  // A feature object's window is its editor, which the document opens; for
  // a normal user it holds the program until it is closed. Qt takes a
  // window's modality when it is shown, so it is set before.
  auto* feature = dynamic_cast<TFeature*>(QualityItem);
  auto* window = feature ? dynamic_cast<QWidget*>(feature->GetForm()) : nullptr;
  if (window && !window->isVisible())
    window->setWindowModality(superUser || !GetHost() ? Qt::NonModal : Qt::ApplicationModal);
  EditSkinFeature(*doc, QualityItem);
}

// Writes one point file for each model that has points, then the tree and a copy of the settings,
// all into the chosen folder. All names are checked before the dialog opens, so a refused one
// leaves no half-written batch.
void TekScannerVexilSkin::SaveBatch() {
  TAssyForm* doc = Document();
  ISkinHost* host = GetHost();
  if (FacetModels.empty() || !doc || !host) return;
  SetGauge(0);
  std::vector<std::string> names;
  for (TObject* model : FacetModels) {
    const std::string text = ItemOf(model) ? ItemOf(model)->GetText() : std::string();
    const std::string name = ScannerVexilPointFileName(text);
    if (name.empty()) {
      // Item texts come from tree files: one that names another folder
      // would write outside the chosen one.
      ShowMessageWide("The model \"" + text +
                      "\" cannot name a point file in the chosen folder; rename it. The batch was not saved.");
      return;
    }
    names.push_back(name);
  }
  TSkinSaveDialog dialog;
  dialog.Title = "Save point clouds and feature tree (all files saved in same directory)";
  dialog.Filter = "All files|*.*|Model files|*.qvm;*.stl;*.pta";
  dialog.FileName = names.front() + ".pta";
  if (!host->RunSaveDialog(dialog)) return;
  // Just the folder of the answer is used. The point files are named after their items, whatever
  // name was typed.
  const std::string folder = ExtractFilePath(dialog.FileName);
  const auto m = static_cast<double>(FacetModels.size());
  for (size_t i = 0; i < FacetModels.size(); ++i) {
    TSysModel* points = doc->GetItemModel(ItemOf(FacetModels[i]));
    if (points && points->Vertices.Count > 0)
      points->Vertices.SaveToFile(NativePath(folder + names[i] + ".pta"), nullptr, 0, 100);
    SetGauge(100.0 / m * static_cast<double>(i + 1));
  }
  // With unequal counts names[i] need not belong to Scans[i], so the controls keep their texts.
  // The names are stored without a folder, and RunScanStep looks for them beside the tree, so a
  // batch can be moved as a whole.
  if (Scans.size() == FacetModels.size())
    for (size_t i = 0; i < Scans.size(); ++i) SetControlText(Scans[i], "Edit_OutputFile", names[i] + ".pta");
  std::string base = ExtractFileNameNoExt(FTreeFileName) + "_" + Today();
  // A tree "Test" saved on day yyyy-mm-dd becomes "Test_yyyymmdd". Hyphens in the tree's own name
  // go as well.
  std::erase_if(base, [](char c) { return c == '/' || c == '\\' || c == '-'; });
  // Saved after the output names are set, as the tree file is what carries them to a later load.
  doc->SaveTreeFile(NativePath(folder + base + ".qvm"));
  std::error_code copyError;
  std::filesystem::copy_file(NativePath(UserProgramFileName(kScannerSelfTestSettings)),
                             NativePath(folder + base + ".xml"), std::filesystem::copy_options::overwrite_existing,
                             copyError);
  // A failed copy is reported and no more: the points and the tree have been dealt with by then.
  if (copyError) ShowMessageWide("The self-test settings could not be copied to " + folder + base + ".xml");
  // After a new scan the names were meant for the saved tree and are taken out of the controls
  // again. In load mode they stay, because the next run reads its files from them.
  if (!FLoadExisting)
    for (TObject* scan : Scans) SetControlText(scan, "Edit_OutputFile", "");
}
