// The skin of the quality-control sample edition.

#include "skins/qt/QCSampleSkinUnit.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QWidget>
#include <algorithm>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/niUtilUnitLookup.h"
#include "inspection/ibWordComponentA.h"
#include "inspection/qt/IGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeQCOfficeUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "skins/QCJobFileUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/QCPackageSkinUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TQCSampleSkin);

namespace {

// The names are keys: StepOfButton and EnableButtons look for the same strings, so all three must
// change together. The number is the index that the ImageFile hook in CreateToolbars hands to the
// icon module.
const TSmallSkinButton kSampleButtons[] = {{"btnScanProperties", 0, "Scan preferences"},
                                           {"btnPerformScan", 1, "Perform scan"},
                                           {"btnRunMacro", 2, "Run macro"},
                                           {"btnViewReport", 3, "View report"}};

// No button maps to step 3, so Perform scan and Run macro lie two steps apart. A name outside
// these four gives -1, and ProcessButtonClick then stops before any step runs.
int32_t StepOfButton(const std::string& name) {
  if (name == "btnScanProperties") return 1;
  if (name == "btnPerformScan") return 2;
  if (name == "btnRunMacro") return 4;
  if (name == "btnViewReport") return 5;
  return -1;
}

// Accepts a null item, so callers can pass the result of a search straight in; they still have to
// test the answer.
IFeatureInterface* MacroFeatureOf(TFeatureTreeItem* item) {
  return item ? GetFeatureInterface(item->GetData()) : nullptr;
}

bool IsMacroModelNode(const TFeatureTreeItem* item) { return item && IsModelNodeKind(TAssyForm::KindOf(item)); }

}  // namespace

// The lookup is created here because JobValue, BatchMode and the steps read it without a null
// test, also when no job was given.
TQCSampleSkin::TQCSampleSkin() : FJob(std::make_unique<TniLookup>()) {}

// Defined here and not in the header, where TniLookup is only declared: the unique_ptr needs the
// complete type to delete it.
TQCSampleSkin::~TQCSampleSkin() = default;

TAssyForm* TQCSampleSkin::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

std::string TQCSampleSkin::JobValue(const std::string& key) const { return FJob->Lookup(key); }

// Case does not matter, so "TRUE" and "Yes" count as well. Any other value means an attended run.
bool TQCSampleSkin::BatchMode() const {
  std::string value = FJob->Lookup("BATCHMODE");
  std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
  return value == "true" || value == "1" || value == "-1" || value == "yes";
}

TFeatureTreeItem* TQCSampleSkin::FindKind(TAssyFeature kind) const {
  TAssyForm* doc = Document();
  return doc ? doc->FindItemOfKind(kind) : nullptr;
}

TFeatureTreeItem* TQCSampleSkin::ModelNodeOf(TFeatureTreeItem* source) const { return QCModelNodeOf(source); }

// ---- Choosing the macro and starting

bool TQCSampleSkin::ChooseTreeFile(const std::string& treeFile) {
  // Fills FTreeFile, FJobFile and the lookup in one call. Start relies on all three, and a
  // non-empty FJobFile is what InJob tests from then on.
  return ChooseQCMacro(GetHost(), treeFile, FTreeFile, FJobFile, *FJob);
}

void TQCSampleSkin::CreateToolbars() {
  // The base class goes first: the view and process toolbars used below are fetched after it, and
  // the process toolbar is dereferenced without a test.
  TSkin::CreateToolbars();
  ISkinHost* host = GetHost();
  if (GetViewToolbar()) GetViewToolbar()->SetVisible(false);
  if (host) {
    host->SetControlVisible("PerspectiveBtn", true);
    host->SetControlVisible("FeatureDependantShadingBtn", false);
  }
  HideMainMenusForSkin(host);
  TSkinToolbar& process = *GetProcessToolbar();
  // This callback and the ImageFile one below hold a bare pointer to the skin, so the skin has to
  // outlive its buttons.
  auto click = [this](TSkinButton& clicked) { ProcessButtonClick(clicked); };
  for (const TSmallSkinButton& b : kSampleButtons) AddSmallSkinButton(process, b.Name, b.Image, b.Hint, click);
  process.ImageFile = [this](int32_t index) { return FIconModule.ImageList1(index); };
  if (host) host->SetToolbarPosition("ProcessToolBar", 0);
  GlobalMordanaProperty().AutoRebuild = true;
}

// Start calls this once the sources are reloaded, and BuildInputBranches calls it again after
// rebuilding their children, so the colours are set on the models as they then stand. A source
// that is absent or has no model is passed over.
void TQCSampleSkin::ColourModelNodes() {
  TAssyForm* doc = Document();
  if (!doc) return;
  const std::pair<TAssyFeature, uint32_t> colours[] = {
      {afSInputFile, 0x8C8C8C}, {afSScan, 0x8C8C8C}, {afSReferenceFile, 0xC88000}};
  for (const auto& [kind, colour] : colours) {
    TFeatureTreeItem* node = ModelNodeOf(FindKind(kind));
    TSysModel* model = node ? doc->GetItemModel(node) : nullptr;
    if (!model) continue;
    model->Color = colour;
    // The model keeps its own colour instead of its faces'.
    model->ColorFlags |= 8;
    model->RenderInvalid = 1;
  }
}

// The order matters: the tree is loaded first, then its items are looked up, the models reloaded,
// the folders remembered, the toolbars made and the first step set. The item pointers kept in the
// fields are used by the later steps without a new search.
bool TQCSampleSkin::Start() {
  TAssyForm* doc = Document();
  if (!doc) return false;
  ISkinHost* host = GetHost();
  if (!doc->GetRootItem()) doc->InitFeatureTree();
  if (host) {
    SetTreePanelByUserLevel(host, *doc);
    host->SetDocumentCaption(*doc, FTreeFile);
    host->PlaceProgressWindow(100, 100);
    host->ShowProgressSidePanel(false);
    host->ShowProgressWindow("Loading and initializing macro", "", 0);
  }
  // AutoRebuild is a global switch, held off while the tree is read and turned on again straight
  // after.
  GlobalMordanaProperty().AutoRebuild = false;
  doc->LoadTreeFile(NativePath(FTreeFile));
  GlobalMordanaProperty().AutoRebuild = true;
  if (host && host->ControlDown("PerspectiveBtn")) host->ClickControlDown("PerspectiveBtn", false);
  TFeatureTreeItem* input = FindKind(afSInputFile);
  TFeatureTreeItem* scan = FindKind(afSScan);
  TFeatureTreeItem* reference = FindKind(afSReferenceFile);
  if (input && scan) {
    if (host) host->HideProgressWindow();
    throw Exception("Input model and scan-feature can not be in the macro simultaneously.");
  }
  // Set before the reloads, since it decides whether the job's input model is opened or its paths
  // go to the scan. EnableButtons and batch mode read it later.
  FHasScan = scan != nullptr;
  // With a key, the job's path replaces the file name stored in the macro before the reload. With
  // a null key, the name already in the form is loaded again and the progress window is not
  // stepped. A null item or another kind of form is skipped.
  auto reload = [&](TFeatureTreeItem* item, const char* key) {
    auto* form = item ? dynamic_cast<TSFileFeatureForm*>(item->GetData()) : nullptr;
    if (!form) return;
    if (key) form->SetFileName(FindQCModelFile(FJob->Lookup(key)));
    form->PopupMenuMR_ReloadFileClick(nullptr);
    if (host && key) host->StepProgressWindow();
  };
  {
    GlobalMordanaProperty().AutoRebuild = false;
    if (!InJob()) {
      reload(input, nullptr);
      reload(reference, nullptr);
    } else {
      if (host) {
        for (const char* name : {"btnSkinOpenTree", "ToolbarSkin"}) host->SetControlVisible(name, false);
        host->SetControlEnabled("btnSkinOpenTree", false);
        // The maximum matches the reloads that follow: 1 + 1 = 2 for an input and a reference
        // file, 0 + 1 = 1 with a scan, where only the reference is opened.
        host->ShowProgressWindow("Loading and initializing macro", "", (FHasScan ? 0 : 1) + 1);
      }
      try {
        if (!FHasScan) reload(input, "INPUTMODELPATH");
        if (FHasScan && host) {
          // With a scan there is no input model to open yet. The job's sequence file and the
          // output name go into the scan's own edits, so "C:\s1" as INPUTMODELPATH makes the scan
          // write "C:\s1.pta".
          host->Forms().SetControlValue(scan->GetData(), "Edit_SequenceFile", FJob->Lookup("LOCALSCANSEQFILEPATH"));
          host->Forms().SetControlValue(scan->GetData(), "Edit_OutputFile", FJob->Lookup("INPUTMODELPATH") + ".pta");
          if (FileExists(UserProgramFileName("Pelvara_QC.xml"))) LoadDefaults("Pelvara_QC.xml", "SkinDefinitions");
        }
        reload(reference, "REFERENCEMODELPATH");
      } catch (...) {
        // The global switch and the progress window are put back before the exception travels on;
        // otherwise AutoRebuild would stay off for the rest of the program.
        GlobalMordanaProperty().AutoRebuild = true;
        if (host) host->HideProgressWindow();
        throw;
      }
    }
    GlobalMordanaProperty().AutoRebuild = true;
  }
  ColourModelNodes();
  FReport = FindKind(afIGenerateReport);
  FMeasures = FindKind(afNMeasures);
  FGeometricFeatures = FindKind(afNGeometricFeatures);
  FAlignOperations = FindKind(afNAlignOperations);
  FDifferenceMaps = FindKind(afNDifferenceMaps);
  FFirstFolder = nullptr;
  // The first item of family 'N' in tree order, whichever folder that is. BuildRemainingMacro
  // starts its walk there and builds nothing when there is none.
  for (int32_t i = 0; i < doc->FeatureTree.Count() && !FFirstFolder; ++i)
    if (AssyFeatureFamily(TAssyForm::KindOf(doc->FeatureTree.GetItem(i))) == 'N')
      FFirstFolder = doc->FeatureTree.GetItem(i);
  for (TFeatureTreeItem* item :
       {input, reference, scan, FMeasures, FGeometricFeatures, FAlignOperations, FDifferenceMaps})
    if (item) item->SetExpanded(true);
  // The buttons have to exist before EnableButtons below looks them up by name.
  CreateToolbars();
  if (host) host->HideProgressWindow();
  // With a scan the operator starts at the preferences, and Run macro stays disabled. Without one,
  // steps 1 to 3 have nothing to work on, so the run starts at 4 with Run macro enabled.
  if (FHasScan) {
    FStep = 1;
    EnableButtons(0);
  } else {
    FStep = 4;
    EnableButtons(4);
  }
  // Step 2 is taken only with a scan; 4 and 5 always follow. Terminate comes last, after the
  // reports of step 4 and the Word report of step 5 have had their turn.
  if (InJob() && BatchMode()) {
    for (int32_t step : {2, 4, 5})
      if (step != 2 || FHasScan) GoToStep(step);
    if (host) host->Terminate();
  }
  return true;
}

// ---- Buttons and steps

void TQCSampleSkin::EnableButtons(int32_t step) {
  TSkinToolbar* bar = GetProcessToolbar();
  if (!bar) return;
  auto set = [bar](const char* name, bool enabled) {
    if (TSkinButton* b = bar->FindButton(name)) b->SetEnabled(enabled);
  };
  set("btnScanProperties", FHasScan && step >= 0);
  set("btnPerformScan", FHasScan && step >= 0);
  set("btnRunMacro", step > 3 || FDone[3]);
  set("btnViewReport", step > 4 || FDone[4]);
  // The flags count once the buttons are set: a step's own flag enables
  // the next button only after the step has run.
  if (step <= 1)
    for (int32_t i = 0; i <= 2; ++i) FDone[i] = true;
  else if (step <= 3)
    for (int32_t i = 0; i <= 4; ++i) FDone[i] = true;
  else if (step == 4)
    for (int32_t i = 0; i <= 5; ++i) FDone[i] = true;
}

void TQCSampleSkin::ProcessButtonClick(TSkinButton& button) {
  TSkinToolbar* bar = GetProcessToolbar();
  if (bar)
    for (const TSmallSkinButton& b : kSampleButtons)
      if (TSkinButton* other = bar->FindButton(b.Name); other && other->GetEnabled()) other->SetDown(false);
  button.SetDown(true);
  TAssyForm* doc = Document();
  // Moving to another button accepts the editor still open, so its values are taken over before
  // the next step runs. Clicking the same button again leaves that editor alone.
  if (button.Name() != FLastButton && doc)
    if (IFeatureEditor* editor = doc->GetActiveFeatureForm()) editor->AcceptForm();
  FLastButton = button.Name();
  const int32_t step = StepOfButton(button.Name());
  if (step < 0) return;
  EnableButtons(step);
  GoToStep(step);
}

void TQCSampleSkin::RebuildItem(TFeatureTreeItem* item) {
  if (TAssyForm* doc = Document(); doc && item) doc->RebuildItem(item);
}

// The loop over the steps between only updates the progress window, apart from the rebuild for
// step 1; RunStep is called for the requested step alone. Going from FStep 1 to step 4 passes 2
// and 3, so the window counts 4 - 1 - 1 = 2.
void TQCSampleSkin::GoToStep(int32_t step) {
  ISkinHost* host = GetHost();
  // Steps run forward only: each one between runs first.
  if (step - FStep > 1) {
    if (host) host->ShowProgressWindow("Building...", "", step - FStep - 1);
    for (int32_t between = FStep + 1; between < step; ++between) {
      if (between == 1) {
        if (host) host->SetProgressInfo("Run Macro");
        RebuildItem(FGeometricFeatures);
      } else if (between == 2) {
        if (host) host->SetProgressInfo("Save");
      }
      if (host) host->StepProgressWindow();
    }
    if (host) host->HideProgressWindow();
  }
  // FStep keeps the furthest step reached. Returning to step 1 after step 4 leaves it at 4, so a
  // later step 5 has nothing in between.
  FStep = std::max(FStep, step);
  RunStep(step);
}

void TQCSampleSkin::RunStep(int32_t step) {
  TAssyForm* doc = Document();
  if (!doc) return;
  ISkinHost* host = GetHost();
  switch (step) {
    case 1:
      if (TFeatureTreeItem* prefs = FindKind(afPSkinScanPref)) doc->EditItem(prefs);
      break;
    case 2: {
      TFeatureTreeItem* prefs = FindKind(afPSkinScanPref);
      TFeatureTreeItem* scan = FindKind(afSScan);
      // The preferences are rebuilt before the host is asked whether their settings were applied.
      // If not, or without a host or a preferences item, the scan is marked for rebuilding. In
      // batch mode no editor is opened, as nobody is there to confirm it.
      RebuildItem(prefs);
      const bool accepted = prefs && host && host->Forms().ScanSettingsApplied(prefs->GetData());
      if (!accepted)
        if (IFeatureInterface* f = MacroFeatureOf(scan)) f->SetState(rsNeedsRebuild);
      if (scan && !BatchMode()) doc->EditItem(scan);
      break;
    }
    case 3: {
      GlobalMordanaProperty().AutoRebuild = false;
      if (TFeatureTreeItem* scan = FindKind(afSScan))
        for (TFeatureTreeItem* c = scan->GetFirstChild(); c; c = c->GetNextSibling())
          if (!IsMacroModelNode(c)) RebuildItem(c);
      GlobalMordanaProperty().AutoRebuild = true;
      EnableButtons(4);
      break;
    }
    case 4:
      // The order counts: the sources' children are built before the inspections, and the job is
      // answered and the reports written only after both.
      BuildInputBranches();
      BuildRemainingMacro();
      if (InJob()) AnswerQCJob(FJobFile, /*scanKey=*/false, FHasScan);
      WriteReports();
      if (auto* report = FReport ? dynamic_cast<TIGenerateReportFeatureForm*>(FReport->GetData()) : nullptr)
        if (report->ListBoxReportItems->count() > 0) report->RestoreScreenCapture(0);
      // The flag has to be set before the call: EnableButtons(4) finds 4 > 4 false, so FDone[4] is
      // what turns View report on.
      FDone[4] = true;
      EnableButtons(4);
      break;
    case 5: {
      if (!FReport) {
        ShowMessageWide("Report not included in Macro.");
        break;
      }
      // MakeWordReport sets the flag on entry, so it is tried once, even if it returns early. The
      // editor opened below is for viewing: its item types, delete and clear controls are disabled
      // and its contents group is hidden.
      if (!FWordReportMade) MakeWordReport();
      if (BatchMode()) break;
      if (auto* report = dynamic_cast<TIGenerateReportFeatureForm*>(FReport->GetData())) {
        report->GroupBoxReportItemTypes->setEnabled(false);
        report->BtnDelete->setEnabled(false);
        report->BtnClear->setEnabled(false);
        report->GroupBoxReportContents->setVisible(false);
      }
      doc->EditItem(FReport);
      break;
    }
    default:
      break;
  }
}

void TQCSampleSkin::BuildInputBranches() {
  ISkinHost* host = GetHost();
  GlobalMordanaProperty().AutoRebuild = false;
  const std::pair<TAssyFeature, const char*> branches[] = {{afSInputFile, "Building input file branch"},
                                                           {afSReferenceFile, "Building reference file branch"},
                                                           {afSScan, "Building scan file branch"}};
  for (const auto& [kind, caption] : branches) {
    TFeatureTreeItem* source = FindKind(kind);
    if (!source || !source->HasChildren()) continue;
    int32_t count = 0;
    // Model nodes are left out of both the count and the rebuild, so the progress maximum equals
    // the number of steps taken below.
    for (TFeatureTreeItem* c = source->GetFirstChild(); c; c = c->GetNextSibling()) count += !IsMacroModelNode(c);
    if (host) host->ShowProgressWindow(caption, "", count);
    for (TFeatureTreeItem* c = source->GetFirstChild(); c; c = c->GetNextSibling())
      if (!IsMacroModelNode(c)) {
        RebuildItem(c);
        if (host) host->StepProgressWindow();
      }
  }
  ColourModelNodes();
  GlobalMordanaProperty().AutoRebuild = true;
  if (host) host->HideProgressWindow();
}

void TQCSampleSkin::BuildRemainingMacro() {
  ISkinHost* host = GetHost();
  TAssyForm* doc = Document();
  // The folders themselves are marked as built; only the family 'I' items gathered below are
  // rebuilt.
  for (TFeatureTreeItem* folder : {FMeasures, FGeometricFeatures, FAlignOperations, FDifferenceMaps})
    if (IFeatureInterface* f = MacroFeatureOf(folder)) f->SetState(rsBuilt);
  if (!FFirstFolder || !doc) return;
  // Every item from the first folder on that is no folder builds afresh,
  // in tree order, so that each folder's inspections find their inputs
  // built.
  std::vector<TFeatureTreeItem*> items;
  for (TFeatureTreeItem* c = FFirstFolder; c; c = c->GetNext())
    if (AssyFeatureFamily(TAssyForm::KindOf(c)) == 'I') items.push_back(c);
  if (host) host->ShowProgressWindow("Building the remaining macro", "", static_cast<int32_t>(items.size()));
  // Everything is marked before anything is built. An item that an earlier rebuild has already
  // brought to rsBuilt is then skipped in the second loop instead of being built twice, but still
  // counts as a progress step.
  for (TFeatureTreeItem* c : items)
    if (IFeatureInterface* f = MacroFeatureOf(c)) f->SetState(rsNeedsRebuild);
  for (TFeatureTreeItem* c : items) {
    if (IFeatureInterface* f = MacroFeatureOf(c); f && f->GetState() != rsBuilt) RebuildItem(c);
    if (host) host->StepProgressWindow();
  }
  if (host) {
    host->HideProgressWindow();
    host->RedrawMainWindow();
  }
}

void TQCSampleSkin::WriteReports() {
  TAssyForm* doc = Document();
  if (!doc) return;
  WriteQCReports(doc->FeatureTree.GetFirst(), FJob->Lookup("XMLINSTANT"), FJob->Lookup("XMLTREND"),
                 FJob->Lookup("SAMPLEID"));
}

void TQCSampleSkin::MakeWordReport() {
  FWordReportMade = true;
  TAssyForm* doc = Document();
  const std::string source = FJob->Lookup("INPUTWORDINSTANT");
  const std::string target = FJob->Lookup("OUTPUTWORDINSTANT");
  if (!doc || source.empty() || target.empty() || !FileExists(NativePath(source))) return;
  TqeQCWord word;
  if (!word.OpenReportDocument(NativePath(source), /*ShowProgress=*/false)) return;
  // Saved under the target name before anything is inserted, so that the pictures go into the
  // target document and the source stays as a template.
  word.SaveReportDocument(NativePath(target));
  TibWordComponentA* w = word.Word();
  auto* report = FReport ? dynamic_cast<TIGenerateReportFeatureForm*>(FReport->GetData()) : nullptr;
  TwyOpenGLWindowComponentA* view = doc->GetView();
  if (w && report && view && doc->GetRenderer() && w->BookmarkExists("BM_Misc_ScreenCaptures")) {
    for (int32_t i = 0; i < report->ListBoxReportItems->count(); ++i) {
      report->RestoreScreenCapture(i);
      // The view's own picture, not the screen's pixels: those show
      // whatever window lies on top, or nothing when the view is off
      // screen. The picture leaves out the view's three-pixel frame.
      const int32_t width = view->GetViewWidth(), height = view->GetViewHeight();
      // The capture is 6 pixels narrower and 3 lower than the view, so a smaller view would give
      // an empty or negative size.
      if (width <= 6 || height <= 3) continue;
      TPicture whole(width, height, 24);
      RenderViewToBitmap(whole, *doc->GetRenderer(), /*SuspendDisplaySwitch=*/false, [doc] { doc->Redraw(); });
      // At 24 bits a pixel takes 3 bytes, so + 9 skips the three frame pixels at the left; width -
      // 6 leaves out both sides. A 640 by 480 view gives a 634 by 477 picture.
      TPicture capture = TPicture::FromRGB(width - 6, height - 3, [&](int32_t row) { return whole.ScanLine(row) + 9; });
      w->GoToBookmark("BM_Misc_ScreenCaptures");
      w->AddParagraphs(1);
      w->InsertBitmap(capture, "", 0.75f);
    }
  }
  word.SaveReportDocument(NativePath(target));
  word.CloseReportDocument();
}
