/*
 * Carries the scanning workflow: it reads the presets from the settings form, finds the sub-trees
 * of the feature tree, keeps the process buttons in step with the scan and moves a scan through
 * numbered steps. A click enters ProcessButtonClick, which starts a scan through GoToStep(2); step
 * 3 post-processes and step 4 saves. FCurrentStep, FCurrentSubTree and the scan form's state, read
 * through ScanState, steer these parts together. The rebuild helpers walk the tree forward from an
 * item and advance the gauge. UpdateDieButtons reads the scan button, so that button must be set
 * first.
 */
#include "skins/EKSkinScanningUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/OModelLinkFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/Gauge.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"
#include "scanproc/ymImplantRegistrationUnit.h"
#include "skins/AgentScanInformationUnit.h"
#include "skins/ScanInfoTextUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

WB_REGISTER_CLASS(TekSkinScanning);

// The names must match those CreateToolbars gives its buttons, because buttons are found by name.
const char* const kScanningProcessButtons[16] = {
    "btnekScanPreferences", "btnekScanPerformScan", "btnekTransform",       "btnekRemoveArtifacts",
    "btnekMergeImplant",    "btnekScanSave",        "btnekScanSaveAndExit", "btnekLoadModel",
    "btnekAnnotations",     "btnekUndoDieAlign",    "btnekRedoDieAlign",    "btnekRedoRegistration",
    "btnekCastAutoAlign",   "btnekTwoSideAlign",    "btnekScanErrorReport", "btnEvaluateQuality"};

namespace {

// The eleven buttons a running scan switches off.
const std::vector<const char*> kScanButtons = {"btnekScanPreferences", "btnekScanPerformScan", "btnekScanSave",
                                               "btnekTransform",       "btnekRemoveArtifacts", "btnekMergeImplant",
                                               "btnekScanSaveAndExit", "btnekLoadModel",       "btnekScanErrorReport",
                                               "btnekAnnotations",     "btnEvaluateQuality"};

// DisableButtonsForScan switches these four off for a dental scan; ApplyDentalButtonRules decides
// afterwards which of them come back.
const char* const kDentalViewButtons[] = {"ToolbarPelvaraVisualBtnDie", "ToolbarPelvaraVisualBtnCast",
                                          "ToolbarPelvaraVisualBtnBite", "ToolbarPelvaraVisualBtnShowHoles"};

TAssyForm* AsDocument(TAssemblyForm* document) { return dynamic_cast<TAssyForm*>(document); }

}  // namespace

// ---- TScanSubTree

bool TScanSubTree::IsEmpty() const {
  // The sub-tree is judged by the model node nearest above its save form. A missing node, document
  // or model counts as empty, just like a model without facets, so callers need no tests of their
  // own.
  TFeatureTreeItem* item = ItemOfFeature(SaveForm);
  TFeatureTreeItem* node = NearestModelNodeAbove(item);
  if (!node) return true;
  auto* document = dynamic_cast<TAssyForm*>(DocumentOfItem(node));
  TSysModel* model = document ? document->GetItemModel(node) : nullptr;
  return model == nullptr || model->Facets.Count == 0;
}

void TScanSubTree::SetModelVisible(bool visible) {
  if (TFeatureTreeItem* node = NearestModelNodeAbove(ItemOfFeature(SaveForm)))
    if (IFeatureInterface* feature = GetFeatureInterface(node->GetData())) feature->SetVisible(visible);
  // Showing a model also opens its source node; hiding it leaves the node as it is.
  if (visible) ExpandSource();
  // The dental view button follows; the main window's buttons are the skin's
  // to press (it knows the host).
}

void TScanSubTree::ExpandSource() {
  if (SourceItem && !SourceItem->GetExpanded()) SourceItem->SetExpanded(true);
}

void TScanSubTree::Collapse() {
  if (SourceItem && SourceItem->GetExpanded()) SourceItem->SetExpanded(false);
}

// ---- Construction

TekSkinScanning::TekSkinScanning()
    : FApplicationDefinitions(std::make_unique<TXMLHandler>()),
      FScanQuality(std::make_unique<TijPointCloudQualityComponentA>()),
      FRawQuality(std::make_unique<TijPointCloudQualityComponentA>()),
      FSpareModel(std::make_unique<TSysModel>()),
      FDieHistory(std::make_unique<TDieHistory>()),
      FAgentOutput(std::make_unique<TOutputScanInformation>()),
      FImplantManager(std::make_unique<TymImplantManager>()) {}

TekSkinScanning::~TekSkinScanning() {
  // What is still queued for the agent goes out before the skin does.
  FAgentMessenger.reset();
  // The method that removes the toolbars is called here, because DestroyToolbars in this class
  // only resets the buttons for a new scan.
  DestroyToolbarModels();
}

TAssyForm* TekSkinScanning::Document() const { return dynamic_cast<TAssyForm*>(GetDocument()); }

// Throws instead of returning null, so the result can be used directly. Methods that may run
// without a main window test GetHost() first.
ISkinHost& TekSkinScanning::Host() const {
  if (!GetHost()) throw Exception("The scanning workflow runs only inside the program's main window");
  return *GetHost();
}

TAgentMessenger& TekSkinScanning::AgentMessenger() {
  // Created on first use, so a run without an agent has no messenger to shut down.
  if (!FAgentMessenger) {
    FAgentMessenger = std::make_unique<TAgentMessenger>();
    // Told on the messenger's thread: the line goes to the error log from
    // the main thread, while the skin still exists.
    std::weak_ptr<int> alive = FAlive;
    TAssemblyForm* document = Document();
    FAgentMessenger->OnUndelivered = [alive, document](const std::string& line) {
      TMainThreadDispatcher::Instance().Queue([alive, document, line] {
        // The lock is tried when the queued call runs, not when it is queued. A skin destroyed in
        // between has released FAlive, and the line is dropped.
        if (alive.lock() && document) document->LogError(line, "TekSkinScanning");
      });
    };
  }
  return *FAgentMessenger;
}

// ---- Scan settings

std::string TekSkinScanning::Setting(const std::string& control) const {
  // Without a settings form or a host each preset reads as empty. SettingChecked then gives false
  // and the two type readers below give atUnknown and daNone.
  if (!FScanSettingsForm || !GetHost()) return std::string();
  return GetHost()->Forms().ControlValue(FScanSettingsForm, control);
}

bool TekSkinScanning::SettingChecked(const std::string& control) const {
  const std::string value = Setting(control);
  // Both "-1" and "1" count as checked; "0" and an empty value do not.
  return !value.empty() && value != "0";
}

int32_t TekSkinScanning::GetApplicationType() const {
  const std::optional<int64_t> index = ParseInt(Setting("ComboBoxTS0ApplicationType"));
  // Text that is no number, a negative index such as -1 for no choice, and an index past the last
  // type all give atUnknown. atEarImpressionRindel is the upper bound, so a type with a higher
  // value needs this test changed.
  return index && *index >= 0 && *index <= atEarImpressionRindel ? static_cast<int32_t>(*index) : atUnknown;
}

int32_t TekSkinScanning::GetDentalApplication() const {
  const std::optional<int64_t> index = ParseInt(Setting("ComboBoxDentalApplication"));
  // The list index is moved up by one: index 0 gives 1 and index 2 gives 3, while anything outside
  // 0 to 2 gives daNone.
  return index && *index >= 0 && *index <= 2 ? static_cast<int32_t>(*index) + 1 : daNone;
}

bool TekSkinScanning::ScanSettingsApplied() const {
  return FScanSettingsForm && GetHost() && GetHost()->Forms().ScanSettingsApplied(FScanSettingsForm);
}

void TekSkinScanning::ApplyScanSettingsToTree() {
  // Settings already applied are not applied again, but the link below is renewed on each call.
  if (FScanSettingsForm && !ScanSettingsApplied()) Host().Forms().ApplyScanSettings(FScanSettingsForm);
  // The scan form reads the application type the presets chose, which came
  // after the tree was bound.
  if (FScanForm && FScanSettingsForm) Host().Forms().LinkScanSettings(FScanForm, FScanSettingsForm);
}

// ---- Sub-trees

TScanSubTree* TekSkinScanning::SubTree(int32_t index) const {
  if (FSubTrees.empty()) return nullptr;
  // -1 stands for the current sub-tree. If none is current the index is still negative and the
  // range test returns null. The skin keeps ownership of what is returned.
  if (index == -1) index = FCurrentSubTree;
  if (index < 0 || index >= SubTreeCount()) return nullptr;
  return FSubTrees[static_cast<size_t>(index)].get();
}

TObject* TekSkinScanning::CurrentSaveForm() const { return SubTree(-1) ? SubTree(-1)->SaveForm : nullptr; }
TObject* TekSkinScanning::CurrentReduceForm() const { return SubTree(-1) ? SubTree(-1)->ReduceForm : nullptr; }
TObject* TekSkinScanning::CurrentTriangulateForm() const {
  return SubTree(-1) ? SubTree(-1)->TriangulateForm : nullptr;
}
TObject* TekSkinScanning::CurrentAlignForm() const { return SubTree(-1) ? SubTree(-1)->AlignForm : nullptr; }
TObject* TekSkinScanning::CurrentSplineCloseForm() const {
  return SubTree(-1) ? SubTree(-1)->SplineCloseForm : nullptr;
}
TFeatureTreeItem* TekSkinScanning::CurrentScanModelNode() const {
  return SubTree(-1) ? SubTree(-1)->ScanModelItem : nullptr;
}

TSysModel* TekSkinScanning::CurrentScanModel() const {
  TScanSubTree* sub = SubTree(-1);
  TAssyForm* document = AsDocument(Document());
  if (!sub || !document) return nullptr;
  // The saved model wins. Otherwise the walk goes back from the save form to the nearest model
  // node, which holds the last result before saving. Null means that there is no such node.
  if (sub->SavedModelItem) return document->GetItemModel(sub->SavedModelItem);
  for (TFeatureTreeItem* item = ItemOfFeature(sub->SaveForm); item; item = item->GetPrev())
    if (TAssyForm::KindOf(item) == afPModel) return document->GetItemModel(item);
  return nullptr;
}

void TekSkinScanning::ExpandSubTree(int32_t index) {
  TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm);
  // -1 also closes the scan node, so that the current sub-tree is the one left open.
  if (index == -1) {
    if (scanItem && scanItem->GetExpanded()) scanItem->SetExpanded(false);
    index = FCurrentSubTree;
  }
  // When no sub-tree has a source node the scan node is opened instead, even if -1 has just closed
  // it.
  if (FSubTreeSources == 0) {
    if (scanItem && !scanItem->GetExpanded()) scanItem->SetExpanded(true);
    return;
  }
  if (TScanSubTree* sub = SubTree(index)) sub->ExpandSource();
}

void TekSkinScanning::CollapseSubTrees(int32_t keepOpen) {
  if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm); scanItem && scanItem->GetExpanded())
    scanItem->SetExpanded(false);
  if (FSubTreeSources == 0) return;
  // No index equals -1, so passing -1 for keepOpen closes all sub-trees.
  for (int32_t i = 0; i < SubTreeCount(); ++i)
    if (i != keepOpen) FSubTrees[static_cast<size_t>(i)]->Collapse();
}

void TekSkinScanning::ShowScanNode() {
  TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm);
  if (!scanItem) return;
  // The node is opened for users of level 1 whatever the scan point preset says; for others it
  // follows the preset.
  scanItem->SetExpanded(FShowScanPoints || GlobalMordanaProperty().UserLevel == 1);
}

void TekSkinScanning::AdjustScanNodeExpansion() {
  if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm)) scanItem->SetExpanded(true);
}

void TekSkinScanning::ShowScanStatus(const std::string& text) {
  const int32_t state = ScanState();
  ISkinHost* host = GetHost();
  // Post-processing has a label and a gauge of its own.
  if (!host || state == 0 || state == 5) return;
  host->SetGaugeLabel(text);
  // The gauge shows for states 1 to 4. States past 5 still get their text but hide the gauge.
  if (TGauge* gauge = host->MainGauge()) gauge->SetVisible(state >= 1 && state <= 4);
}

void TekSkinScanning::CollapseScanNode() {
  if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm); scanItem && scanItem->GetExpanded())
    scanItem->SetExpanded(false);
}

namespace {

// These nodes mark where a branch of operations ends. The range walks test it from their second
// item on, so a range may itself begin at such a node.
bool EndsRange(TFeatureTreeItem* item) {
  TObject* o = item->GetData();
  return IsOfClass(o, "TOSaveModelFeatureForm") || IsOfClass(o, "TSCopyFeatureForm") ||
         IsOfClass(o, "TSNewModelFeatureForm");
}

bool IsRebuilt(TObject* o) {
  return IsOfClass(o, "TOFeatureForm") || IsOfClass(o, "TSFeatureForm") || IsOfClass(o, "TOFeature");
}

// An operation waits for its model nodes: the one it starts from and the
// one it registers onto. A node the flows filled themselves (a cast placed
// after its source) or one no scan has reached yet (the two-sided model)
// holds what the operation is to work on as it is: it counts as built.
void BringInputsUpToDate(TAssyForm& document, TFeatureTreeItem* at) {
  auto update = [&document](TFeatureTreeItem* node) {
    IFeatureInterface* feature = node ? GetItemFeatureInterface(node) : nullptr;
    if (!feature || feature->GetState() != rsNeedsRebuild || !IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(node))))
      return;
    document.RebuildItem(node);
    // A node that still asks for a rebuild after having had one is marked as built, or the
    // operation using it would keep waiting.
    if (feature->GetState() == rsNeedsRebuild) feature->SetState(rsBuilt);
  };
  // The starting model is taken to be the item directly before the operation. A link feature also
  // has a destination model, which is brought up to date as well.
  update(at->GetPrev());
  if (auto* link = dynamic_cast<TOModelLinkFeature*>(at->GetData()))
    if (TPModelFeature* destination = link->GetDestinationFeature()) update(destination->GetTreeItem());
}

}  // namespace

// Rebuilds the operations from item up to and including last. With last null the walk runs to the
// next end node or the end of the tree. The current save form is stepped over.
void TekSkinScanning::RebuildRange(TFeatureTreeItem* item, TFeatureTreeItem* last) {
  TAssyForm* document = AsDocument(Document());
  if (!document || !item) return;
  TObject* saveForm = CurrentSaveForm();
  for (TFeatureTreeItem* at = item; at; at = at->GetNext()) {
    if (at != item && EndsRange(at)) break;
    TObject* o = at->GetData();
    if (o != saveForm && IsRebuilt(o)) {
      // The inputs must be current before the operation itself is rebuilt, since it works on what
      // they hold.
      BringInputsUpToDate(*document, at);
      document->RebuildItem(at);
      AdvanceGauge();
    }
    if (at == last) break;
  }
}

// Works like an open-ended RebuildRange, but empties each intermediate model once the operation
// after it has used it, so that a long chain does not hold all its stages in memory.
void TekSkinScanning::RebuildRangeClearing(TFeatureTreeItem* item) {
  TAssyForm* document = AsDocument(Document());
  if (!document || !item) return;
  TObject* saveForm = CurrentSaveForm();
  TScanSubTree* sub = SubTree(-1);
  // The model directly after the source node is the sub-tree's own input and must survive, so that
  // the chain can be run again.
  TFeatureTreeItem* keep = sub && sub->SourceItem ? sub->SourceItem->GetNext() : nullptr;
  // The placed scan is what the flow takes into its cast afterwards, even
  // when a registration of another flow follows the transform.
  TFeatureTreeItem* placed = nullptr;
  if (TFeatureTreeItem* transform = sub ? ItemOfFeature(sub->TransformForm) : nullptr)
    for (placed = transform->GetNext(); placed && !IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(placed)));)
      placed = placed->GetNext();
  TFeatureTreeItem* passedNode = nullptr;
  for (TFeatureTreeItem* at = item; at; at = at->GetNext()) {
    if (at != item && EndsRange(at)) break;
    // Remembers the latest model node passed, which is the input of the next operation.
    if (IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(at)))) passedNode = at;
    TObject* o = at->GetData();
    if (o == saveForm || !IsRebuilt(o)) continue;
    BringInputsUpToDate(*document, at);
    document->RebuildItem(at);
    AdvanceGauge();
    // Clearing must follow the rebuild, because the operation reads this model. Take the kept node
    // M1, operation A, M2, operation B, M3: after A nothing is cleared, after B M2 is emptied, and
    // M3 keeps the result because no operation follows it.
    if (passedNode && passedNode != keep && passedNode != placed)
      if (TSysModel* model = document->GetItemModel(passedNode)) model->Clear();
  }
}

void TekSkinScanning::ClearModelsFrom(TFeatureTreeItem* item) {
  TAssyForm* document = AsDocument(Document());
  if (!document || !item) return;
  for (TFeatureTreeItem* at = item; at; at = at->GetNext()) {
    TObject* o = at->GetData();
    // Unlike the rebuild ranges this walk does not stop at a save form, so models behind it are
    // emptied too. A copy or new-model node ends it unless it is the starting item.
    if (at != item && (IsOfClass(o, "TSCopyFeatureForm") || IsOfClass(o, "TSNewModelFeatureForm"))) break;
    if (IsOfClass(o, "TPModelFeature") || IsOfClass(o, "TPFacetmodelFeatureForm"))
      if (TSysModel* model = document->GetItemModel(at)) model->Clear();
  }
}

void TekSkinScanning::ShowNearestModel(TFeatureTreeItem* item) {
  if (TFeatureTreeItem* node = NearestModelNodeAbove(item))
    if (IFeatureInterface* feature = GetFeatureInterface(node->GetData())) feature->SetVisible(true);
}

void TekSkinScanning::HideNearestModel(TFeatureTreeItem* item) {
  if (TFeatureTreeItem* node = NearestModelNodeAbove(item))
    if (IFeatureInterface* feature = GetFeatureInterface(node->GetData())) feature->SetVisible(false);
}

void TekSkinScanning::AdvanceGauge() {
  ++FProgressCounter;
  TGauge* gauge = GetHost() ? GetHost()->MainGauge() : nullptr;
  if (!gauge)
    if (TAssemblyForm* document = Document()) gauge = document->GetGauge();
  // Capped at 100, since more operations may run than the step was worked out for. With a step of
  // 4 the 25th operation reaches 100 and the 26th stays there.
  if (gauge) gauge->SetProgress(std::min(100, static_cast<int32_t>(FProgressCounter * FProgressStep)));
}

// ---- What the scan form asks

void TekSkinScanning::ResetScanTimers() {
  FScanWatch.ResetTotal();
  FScanWatch.Start();
  FTotalWatch.ResetTotal();
  FTotalWatch.Start();
}

void TekSkinScanning::ClearScanModels() {
  // Two walks are needed because the first stops at the next copy or new-model node and may not
  // reach the current sub-tree. A sub-tree without a source item clears nothing.
  ClearModelsFrom(ItemOfFeature(FScanForm));
  if (TScanSubTree* sub = SubTree(-1)) ClearModelsFrom(sub->SourceItem);
}

void TekSkinScanning::SetImpressionObject() {
  if (!FScanForm || !GetHost()) return;
  ISkinForms& forms = Host().Forms();
  const std::pair<const char*, const char*> settings[] = {
      {"CheckBoxSelection", "-1"},        {"EditDiameter", "70"},
      {"ChBoxVisualHQPts", "0"},          {"CheckBoxMotionPlanning", "0"},
      {"ChBoxRemovePtsWithLowQual", "0"},
  };
  // Check boxes take "-1" for checked and "0" for unchecked.
  for (const auto& [control, value] : settings) forms.SetControlValue(FScanForm, control, value);
  if (FScanObject == 6) {
    if (TScanSubTree* sub = SubTree(3)) ClearModelsFrom(sub->SourceItem);
    forms.SetControlValue(FScanForm, "ChBoxUserSelection", "0");
  }
}

// ---- Process buttons

TSkinButton* TekSkinScanning::Button(const std::string& name) const {
  // Gives null before the toolbar exists or for an unknown name, which is why callers test the
  // result. CreateToolbars can skip the test because it has just added the button.
  return GetProcessToolbar() ? GetProcessToolbar()->FindButton(name) : nullptr;
}

void TekSkinScanning::SetButtonsEnabled(const std::vector<const char*>& names, bool enabled) {
  for (const char* name : names)
    if (TSkinButton* b = Button(name)) b->SetEnabled(enabled);
}

void TekSkinScanning::AddProcessButton(const std::string& name, int32_t image, const std::string& hint) {
  TSkinButton& button = GetProcessToolbar()->AddButton(name);
  button.SetCaption(std::string());
  button.SetHint(hint);
  // All process buttons share one handler, which tells them apart by name. A new button therefore
  // also needs its branch in ProcessButtonClick.
  button.OnClick = [this](TSkinButton& clicked) { ProcessButtonClick(clicked); };
  button.SetSize(36, 36);
  button.SetImageIndex(image);
  button.SetAllowAllUp(true);
  button.SetShowHint(true);
  // Buttons start disabled; CreateToolbars enables the few that work at once and
  // UpdateButtonStates sets the rest.
  button.SetEnabled(false);
}

void TekSkinScanning::CreateToolbars() {
  // The base call comes first, because the process toolbar is used below without a test for null.
  TSkin::CreateToolbars();
  ISkinHost& host = Host();
  for (const char* name : {"PerspectiveBtn", "FeatureDependantShadingBtn", "Insert1", "ToolbarPreferences"})
    host.SetControlVisible(name, false);
  host.SetToolbarPosition("ToolbarPanZoom", 2);
  host.SetToolbarPosition("ToolbarPreferences", 3);
  host.SetShowHints(true);
  host.SetControlEnabled("Panel4", true);
  host.SetControlVisible("Panel4", true);
  host.SetControlVisible("Gauge1", false);
  // It shows again while a scan or its post-processing runs.
  if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
  // The button images ship as one picture per image index.
  GetProcessToolbar()->ImageFile = [](int32_t index) {
    const std::string number = std::to_string(index);
    // Indexes below ten get a leading zero: 5 gives Image05.png and 12 gives Image12.png.
    return GetApplicationDir() + "Images/Pelvara/Buttons/Image" + (index < 10 ? "0" : "") + number + ".png";
  };
  host.PlaceToolbar(*GetProcessToolbar(), host.ActiveDocument() ? host.ActiveDocument() : Document(), "DockLeft");

  // The type decides images, captions and sizes while the buttons are being made, so the presets
  // must be loaded before this method runs.
  const bool rindel = GetApplicationType() == atEarImpressionRindel;
  TSkinToolbar& bar = *GetProcessToolbar();
  AddProcessButton("btnekScanPreferences", 5, "Scan settings");
  Button("btnekScanPreferences")->SetEnabled(true);
  bar.AddSeparator(440);
  AddProcessButton("btnekScanPerformScan", 6, "Scan model");
  bar.AddSeparator(440);
  AddProcessButton("btnekTransform", 22, "Transform model");
  // Buttons for particular types are created hidden; AdaptToApplicationType shows those the type
  // uses.
  Button("btnekTransform")->SetVisible(false);
  AddProcessButton("btnekRemoveArtifacts", 23, "Remove artifacts");
  Button("btnekRemoveArtifacts")->SetVisible(false);
  AddProcessButton("btnekMergeImplant", 24, "Merge implant");
  Button("btnekMergeImplant")->SetVisible(false);
  AddProcessButton("btnekScanSave", rindel ? 18 : 7, "Save model");
  if (rindel) {
    Button("btnekScanSave")->SetSize(40, 50);
    Button("btnekScanSave")->SetCaption("Save");
  }
  AddProcessButton("btnekScanSaveAndExit", 8, "Save model and exit");
  AddProcessButton("btnekLoadModel", 14, "Load model");
  Button("btnekLoadModel")->SetVisible(false);
  Button("btnekLoadModel")->SetEnabled(true);
  bar.AddSeparator(440);
  AddProcessButton("btnekAnnotations", rindel ? 16 : 9, "Annotations");
  if (rindel) {
    Button("btnekAnnotations")->SetSize(40, 50);
    Button("btnekAnnotations")->SetCaption("Text");
  }
  AddProcessButton("btnekUndoDieAlign", 10, "Undo die alignment");
  Button("btnekUndoDieAlign")->SetVisible(false);
  AddProcessButton("btnekRedoDieAlign", 11, "Redo die alignment");
  Button("btnekRedoDieAlign")->SetVisible(false);
  AddProcessButton("btnekRedoRegistration", 12, "Redo die registration");
  Button("btnekRedoRegistration")->SetVisible(false);
  AddProcessButton("btnekCastAutoAlign", 13, "Automatic cast alignment");
  Button("btnekCastAutoAlign")->SetVisible(false);
  AddProcessButton("btnekTwoSideAlign", 15, "Two-sided cast registration");
  Button("btnekTwoSideAlign")->SetVisible(false);
  AddProcessButton("btnekScanErrorReport", 1, "Error Report");
  Button("btnekScanErrorReport")->SetVisible(GetApplicationType() == atDental);
  bar.AddSeparator(440);
  AddProcessButton("btnEvaluateQuality", 21, "Test");
  Button("btnEvaluateQuality")->SetEnabled(true);
  Button("btnEvaluateQuality")->SetVisible(false);
  Button("btnEvaluateQuality")->SetSize(40, 50);
  Button("btnEvaluateQuality")->SetCaption("Test");
}

void TekSkinScanning::DestroyToolbars() {
  // The scanning skin keeps its toolbars: this is its reset for a new scan.
  SetButtonsEnabled({"btnekScanPreferences", "btnekScanPerformScan", "btnekLoadModel"}, true);
  SetButtonsEnabled({"btnEvaluateQuality", "btnekScanSave", "btnekTransform", "btnekMergeImplant",
                     "btnekRemoveArtifacts", "btnekScanSaveAndExit", "btnekScanErrorReport", "btnekAnnotations"},
                    false);
  UpdateDieButtons();
  // Back to 0, so the GoToStep(2) that follows a scan click passes through step 1, for which
  // RunStep has no work, and then starts the scan.
  FCurrentStep = 0;
  FMultipleScanCounter = 0;
}

void TekSkinScanning::DestroyToolbarModels() { TSkin::DestroyToolbars(); }

bool TekSkinScanning::SubTreeHoldsModel(int32_t index) const {
  TScanSubTree* sub = SubTree(index);
  // A negative index is refused, because SubTree would take -1 as the current sub-tree and answer
  // for the wrong one.
  return sub && index >= 0 && !sub->IsEmpty();
}

void TekSkinScanning::UpdateDieButtons() {
  TSkinButton* undo = Button("btnekUndoDieAlign");
  TSkinButton* redo = Button("btnekRedoDieAlign");
  TSkinButton* again = Button("btnekRedoRegistration");
  TSkinButton* scan = Button("btnekScanPerformScan");
  const int32_t history = FDieHistory->Models->Count();
  // An enabled scan button is taken as the sign that no scan is running. Callers must therefore
  // set that button before calling this method.
  if (history > 0 && scan && scan->GetEnabled()) {
    if (undo) undo->SetEnabled(undo->GetVisible() && FDieHistory->AlignmentIndex > 0);
    // With three alignments in the history, index 0 allows redo, index 1 both and index 2 undo. A
    // hidden button is not enabled.
    if (redo) redo->SetEnabled(redo->GetVisible() && FDieHistory->AlignmentIndex < history - 1);
    // Repeating the registration needs one that has begun and as many marked dies as FDieIndex has
    // counted.
    if (again) again->SetEnabled(again->GetVisible() && MarkedDieCount() == FDieIndex && FDieRegistrationBegun);
  } else {
    for (TSkinButton* b : {undo, redo, again})
      if (b) b->SetEnabled(false);
  }
}

// Sets the dental view and cast buttons from the sub-trees that hold a model. afterScan chooses,
// for orthodontics, between showing the models and hiding the die buttons. Other application types
// are left alone.
void TekSkinScanning::ApplyDentalButtonRules(bool afterScan) {
  if (GetApplicationType() != atDental || !GetHost()) return;
  ISkinHost& host = Host();
  const bool has0 = SubTreeHoldsModel(0), has1 = SubTreeHoldsModel(1), has2 = SubTreeHoldsModel(2),
             has3 = SubTreeHoldsModel(3), has4 = SubTreeHoldsModel(4);
  if (GetDentalApplication() == daOrthodontics) {
    // Orthodontics reuses the die, cast and bite buttons for the upper cast (sub-tree 2), the
    // lower cast (1) and the two-sided model (3), so pictures and hints are replaced too.
    const std::string folder = GetApplicationDir();
    host.SetControlPicture("ToolbarPelvaraVisualBtnCast", folder + "images\\Pelvara\\DentalCast_BOT_small.bmp");
    host.SetControlPicture("ToolbarPelvaraVisualBtnDie", folder + "images\\Pelvara\\DentalCast_TOP_small.bmp");
    host.SetControlPicture("ToolbarPelvaraVisualBtnBite", folder + "images\\Pelvara\\DentalCast_TwoSide_small.bmp");
    host.SetControlHint("ToolbarPelvaraVisualBtnCast", "Show lower cast");
    host.SetControlHint("ToolbarPelvaraVisualBtnDie", "Show upper cast");
    host.SetControlHint("ToolbarPelvaraVisualBtnBite", "Show two-sided model");
    host.SetControlHint("ToolbarPelvaraVisualBtnShowHoles", "Show hole-closed areas");
    host.SetControlEnabled("ToolbarPelvaraVisualBtnDie", has2);
    host.SetControlEnabled("ToolbarPelvaraVisualBtnCast", has1);
    host.SetControlEnabled("ToolbarPelvaraVisualBtnBite", has3);
    host.SetControlEnabled("ToolbarPelvaraVisualBtnShowHoles", has2 || has1);
    if (TSkinButton* b = Button("btnekCastAutoAlign")) {
      // Automatic alignment needs both casts; the two-sided registration below also needs the
      // two-sided model.
      b->SetEnabled(has1 && has2);
      b->SetVisible(true);
    }
    if (TSkinButton* b = Button("btnekTwoSideAlign")) {
      b->SetEnabled(has1 && has2 && has3);
      b->SetVisible(true);
    }
    if (TSkinButton* b = Button("btnekLoadModel")) b->SetVisible(true);
    if (afterScan) {
      // Each view button follows its sub-tree's source node, and the model
      // follows the button.
      const std::pair<const char*, int32_t> views[] = {
          {"ToolbarPelvaraVisualBtnDie", 2}, {"ToolbarPelvaraVisualBtnCast", 1}, {"ToolbarPelvaraVisualBtnBite", 3}};
      for (const auto& [name, index] : views) {
        TScanSubTree* sub = SubTree(index);
        const bool expanded = sub && sub->SourceItem && sub->SourceItem->GetExpanded();
        host.SetControlDown(name, expanded);
        if (sub) sub->SetModelVisible(expanded);
      }
    } else {
      for (const char* name : {"btnekUndoDieAlign", "btnekRedoDieAlign", "btnekRedoRegistration"})
        if (TSkinButton* b = Button(name)) {
          b->SetEnabled(false);
          b->SetVisible(false);
        }
    }
    return;
  }
  host.SetControlEnabled("ToolbarPelvaraVisualBtnDie", has0);
  host.SetControlEnabled("ToolbarPelvaraVisualBtnCast", has1);
  host.SetControlEnabled("ToolbarPelvaraVisualBtnBite", has4);
  // Sub-tree 1 is always required. With sub-tree 4 filled that is enough; without it, sub-tree 0
  // must hold a model and the colour map preset must be checked.
  const bool holes = has1 && ((!has0 && has4) || (has0 && (SettingChecked("ChBoxColorMapAlign") || has4)));
  host.SetControlEnabled("ToolbarPelvaraVisualBtnShowHoles", holes);
}

void TekSkinScanning::UpdateButtonStates() {
  SetButtonsEnabled({"btnekScanPreferences", "btnekScanPerformScan", "btnekMergeImplant", "btnekLoadModel"}, true);
  SetButtonsEnabled({"btnekScanSave", "btnekTransform", "btnekRemoveArtifacts", "btnekScanSaveAndExit",
                     "btnekScanErrorReport", "btnEvaluateQuality", "btnekAnnotations"},
                    false);
  // Follows the enabling of the scan button above, whose state it reads.
  UpdateDieButtons();
  ApplyDentalButtonRules(/*afterScan=*/false);
  // A scan that stopped or failed ends an agent's run with its answer.
  const int32_t state = ScanState();
  // Limited to step 2, where a scan was really started. FAgentAnswered prevents a second answer
  // when the buttons are updated again.
  if ((state == 6 || state == 7) && FCurrentStep == 2 && AnswersAgent() && !FAgentAnswered)
    FinishAgentRun(/*processed=*/false);
}

void TekSkinScanning::EnableButtonsAfterScan() {
  SetButtonsEnabled(kScanButtons, true);
  UpdateDieButtons();
  if (TScanSubTree* sub = SubTree(-1); sub && !sub->ViewButton.empty() && GetHost())
    GetHost()->SetControlDown(sub->ViewButton, true);
  // Runs last: for orthodontics it sets the view buttons again from the expanded source nodes and
  // so may release the one just pressed.
  ApplyDentalButtonRules(/*afterScan=*/true);
}

void TekSkinScanning::DisableButtonsForScan() {
  SetButtonsEnabled(kScanButtons, false);
  // With the scan button now off, this call disables the die buttons as well.
  UpdateDieButtons();
  if (!GetHost()) return;
  const int32_t type = GetApplicationType();
  if (type == atDental) {
    for (const char* name : kDentalViewButtons) GetHost()->SetControlEnabled(name, false);
    SetButtonsEnabled({"btnekCastAutoAlign", "btnekTwoSideAlign"}, false);
    if (GetDentalApplication() == daOrthodontics)
      for (const char* name :
           {"ToolbarPelvaraVisualBtnDie", "ToolbarPelvaraVisualBtnCast", "ToolbarPelvaraVisualBtnBite"})
        GetHost()->SetControlDown(name, false);
  } else if (type == atImplant) {
    GetHost()->SetControlEnabled("ToolbarPelvaraVisualBtnShowHoles", false);
  }
}

void TekSkinScanning::ProcessButtonClick(TSkinButton& button) {
  // The clicked button turns white and the others go back to the face colour. Branches that finish
  // their work at once reset it themselves.
  if (TSkinToolbar* bar = GetProcessToolbar())
    for (const TSkinToolbarEntry& entry : bar->Entries())
      if (entry.Button) entry.Button->SetColour(entry.Button.get() == &button ? kSkinButtonWhite : kSkinButtonFace);
  // Read on each click, so that a change in the scan form counts from the next scan on.
  if (FScanForm)
    FMultipleScanning = GetHost() && GetHost()->Forms().ControlValue(FScanForm, "CheckBoxMultipleScanning") == "-1";
  const std::string& name = button.Name();
  if (name == "btnekScanPreferences") {
    const int32_t state = ScanState();
    // The settings stay closed while a scan is in states 1 to 4, since it is running on them.
    if ((state >= 1 && state <= 4) || !FScanSettingsForm) return;
    // Remembered before the dialog, so that a change of type can be told afterwards.
    const int32_t type = GetApplicationType();
    if (Host().Forms().ShowModal(FScanSettingsForm) == mrOk) {
      SaveScanSettingsDefaults();
      // The document holds the tree of the type it started with.
      if (GetApplicationType() != type)
        ShowMessageWide(Text("Pelvara_strApplicationTypeOnRestart",
                             "The new application type takes effect when the program is started again."));
    } else {
      LoadApplicationXml();
    }
    // The settings live in the skin definitions, not in the tree.
    SettleTree();
    button.SetColour(kSkinButtonFace);
  } else if (name == "btnekScanPerformScan") {
    // The question is skipped while FFresh is set; otherwise any answer but yes leaves the last
    // scan as it is.
    if (!FFresh &&
        MessageDlgWide(
            "You are about to start a scan. Any previous unsaved scans will be lost. Do you want to continue?",
            TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes)
      return;
    TAssyForm* document = AsDocument(Document());
    if (!document || (GetHost() && !GetHost()->ActiveDocument())) {
      ShowMessageWide("Pelvara: current assyform is nil");
      Host().Terminate();
      return;
    }
    ResetScanTimers();
    GlobalMordanaProperty().AutoRebuild = false;
    document->DeselectAll();
    CollapseSubTrees(-1);
    if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm)) scanItem->SetSelected(true);
    // Resets the buttons and the step count, and must come before GoToStep, which counts on from
    // FCurrentStep.
    DestroyToolbars();
    GoToStep(2);
  } else if (name == "btnekScanSave" || name == "btnekScanSaveAndExit") {
    if (ScanState() != 5) return;
    const std::vector<std::string>& arguments = Host().Arguments();
    // Runs started with -f or -i save without a dialog.
    const bool silent = !arguments.empty() && (arguments[0] == "-f" || arguments[0] == "-i");
    // For a pontic the plain save adds to the library; saving with exit takes the ordinary way.
    if (name == "btnekScanSave" && GetApplicationType() == atPontic)
      AddPonticToLibrary();
    else if (name == "btnekScanSave")
      SaveModel(silent ? smSilent : smDialog);
    else
      SaveModel(silent ? smSilentAndExit : smDialogAndExit);
    button.SetColour(kSkinButtonFace);
  } else if (name == "btnekLoadModel" && GetApplicationType() == atDental && GetDentalApplication() == daOrthodontics) {
    LoadCasts();
  } else if (name == "btnekCastAutoAlign") {
    CastAutoAlign();
  } else if (name == "btnekTwoSideAlign") {
    if (!FTwoSidedCastReady) return;
    ExpandSubTree(3);
    RegisterTwoSidedCast(1);
  } else if (name == "btnekTransform") {
    // The button stays white while its editor is open.
    StartPonticTransform(FCurrentSubTree);
  } else if (name == "btnekRemoveArtifacts") {
    StartRemoveArtefacts(FCurrentSubTree);
  } else if (name == "btnekScanErrorReport") {
    if (ScanState() != 5) return;
    WriteErrorReport();
    button.SetColour(kSkinButtonFace);
  } else if (name == "btnekMergeImplant") {
    MergeImplantByLoadingFiles();
  } else if (name == "btnekUndoDieAlign") {
    UndoDieAlign();
  } else if (name == "btnekRedoDieAlign") {
    RedoDieAlign();
  } else if (name == "btnekRedoRegistration") {
    RedoDieRegistration();
  }
}

int32_t TekSkinScanning::ScanState() const {
  // Gives 0 without a scan form or host. In this code 1 to 4 mean a running scan, 5 a finished
  // one, and 6 and 7 one that stopped or failed.
  return FScanForm && GetHost() ? GetHost()->Forms().ScanState(FScanForm) : 0;
}

// ---- Steps

void TekSkinScanning::GoToStep(int32_t step) {
  // Catches up on the steps in between: from step 1, GoToStep(4) calls RunStep(2) and RunStep(3)
  // and then FinishScan. From step 2, GoToStep(3) goes straight to PostProcess.
  while (FCurrentStep < step - 1) {
    ++FCurrentStep;
    RunStep(FCurrentStep);
  }
  // Set before the work begins, because UpdateButtonStates reads step 2 to recognise a scan that
  // broke off.
  FCurrentStep = step;
  if (step == 2) {
    PerformScan(0);
  } else if (step == 3) {
    // The post-processing and the finish of a scan run on the applied
    // settings.
    ApplyScanSettingsToTree();
    PostProcess();
  } else if (step == 4) {
    ApplyScanSettingsToTree();
    FinishScan();
  }
}

// Does the plain form of a step that GoToStep passes over on its way to a later one; the step
// aimed at has its own method.
void TekSkinScanning::RunStep(int32_t step) {
  TAssyForm* document = AsDocument(Document());
  TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm);
  if (step == 2) {
    // The settings go in before the rebuild, so that the rebuild uses them.
    ApplyProcessingSettings();
    if (document && scanItem) document->RebuildItem(scanItem);
  } else if (step == 3) {
    // With multiple scanning the watch runs on, so its time covers the whole series.
    if (!FMultipleScanning && FScanWatch.Running) FScanWatch.Pause();
    if (ScanState() != 5 || !document || !scanItem) return;
    if (scanItem->GetExpanded()) scanItem->SetExpanded(false);
    // Up to, not including, the last item of the scan's level.
    TFeatureTreeItem* last = scanItem;
    while (last->GetNextSibling()) last = last->GetNextSibling();
    TObject* saveForm = CurrentSaveForm();
    // The model nodes are rebuilt too (their counts): the operations wait
    // for them.
    for (TFeatureTreeItem* item = scanItem->GetNext(); item && item != last; item = item->GetNext())
      if (item->GetData() != saveForm) document->RebuildItem(item);
    ExpandSubTree(-1);
  } else if (step == 4) {
    if (ScanState() == 5) SaveModel(smDialog);
  }
}

// Saves a finished scan according to how the program was started. A job file run saves silently
// and exits when the automatic exit is checked, and otherwise saves nothing here. Other runs save
// through the dialog.
void TekSkinScanning::FinishScan() {
  if (ScanState() != 5) return;
  ISkinHost& host = Host();
  host.RedrawMainWindow();
  const std::vector<std::string>& arguments = host.Arguments();
  const bool jobFile = !arguments.empty() && arguments[0] == "-f";
  const bool autoExit = SettingChecked("CheckBoxAutoExit");
  if (!jobFile)
    SaveModel(autoExit && FScanSettingsForm ? smDialogAndExit : smDialog);
  else if (autoExit)
    SaveModel(smSilentAndExit);
}
