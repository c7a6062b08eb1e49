// The scanning skin's scan and post-processing: preparing and starting a
// scan (step 2), turning the finished scan into the result model (step 3)
// and handing over to what follows it: the save, the other ear, the next
// scan of multiple scanning, or the agent's answer.

#include <cmath>
#include <filesystem>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "meshops/wyReduceComponentA.h"
#include "meshops/wyTriangulateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanproc/ewSubscanAlignmentComponentA.h"
#include "scanproc/features/OTriangulateContainerFeatureUnit.h"
#include "scanproc/ijReduceComponentA.h"
#include "scanproc/quality/ijPointCloudQualityComponentA.h"
#include "skins/AgentScanInformationUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/ScanInfoTextUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// Runs a scan from its settings to its follow-up: PerformScan settles which object is scanned and
// in which sub-tree, copies the processing settings into the motion planner and opens the scan
// item of the feature tree. Once the scan state is 5, PostProcess hands the calibration to the
// operations, rebuilds the tree items below the scan in order, measures the point quality and
// passes control to ContinueAfterPostProcessing. That method picks one follow-up from the
// application type, FScanObject and FEarTurn, and for the ear skins it can lead straight back into
// PerformScan. FMultipleScanning, read from the scan form at the start, changes the route at
// several points.
constexpr uint8_t kLeftEarObject = 15;
constexpr uint8_t kRightEarObject = 16;
constexpr uint8_t kEKSkinScanningWorkflowTwoSidedCastObject = 14;
constexpr uint8_t kEKSkinScanningWorkflowBiteObject = 5;
constexpr uint8_t kEKSkinScanningWorkflowDisplayCulling = 8;
constexpr uint8_t kDisplayBoundaries = 0x10;

// Sets a property by its name, ignoring case, through the run-time type data, so the caller needs
// no knowledge of the class. A null object, an unknown property or one without an ordinal setter
// is passed over silently.
void SetBooleanProperty(TObject* object, const char* name, bool value) {
  const TPropInfo* info = object && object->ClassType() ? object->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
  if (info && info->SetOrd) info->SetOrd(*object, value ? 1 : 0);
}

// Text that does not parse gives the fallback, which callers choose to suit themselves:
// ShowFinalView takes 0, a valid view, while SaveMultipleScan takes -1 to recognise that no type
// is set.
int32_t SettingInt(const std::string& text, int32_t fallback) {
  const std::optional<int64_t> value = ParseInt(text);
  return value ? static_cast<int32_t>(*value) : fallback;
}

void ShowForCulling(TSysModel* model) {
  if (!model) return;
  // Sets one bit, clears the other and keeps the rest: flags of 0x11 become 0x19 and then 0x09.
  // The two render marks below make the change take effect on a model that was already drawn.
  model->DisplayFlags =
      static_cast<uint8_t>((model->DisplayFlags | kEKSkinScanningWorkflowDisplayCulling) & ~kDisplayBoundaries);
  model->RenderInvalid = 1;
  model->RenderRefresh = 1;
}

}  // namespace

// Unreadable text counts as 0, so callers cannot tell it from a typed zero. For the quality
// setting that means no measurement, unless multiple scanning is on.
double SettingNumber(const std::string& text) {
  const std::optional<double> value = ParseFloat(text);
  return value ? *value : 0;
}

std::string TekSkinScanning::Text(const std::string& key, const std::string& defaultText) const {
  return LanguageText(key, defaultText);
}

// ---- Step 2: the scan

void TekSkinScanning::PerformScan(uint8_t presetObject) {
  ApplyScanSettingsToTree();
  const int32_t type = GetApplicationType();
  ISkinHost& host = Host();
  // These types ask what is to be scanned, the others only if the setting demands it. An
  // atEarImpressionRindel scan gets its object further down whether or not it was asked here.
  if (type == atDental || type == atImplant || type == atPontic || SettingChecked("CheckBoxPromptCylinderDiam")) {
    // Check boxes are written as "-1" for ticked. PrepareWorkFolder compares with exactly that
    // text, so this line decides whether the coming scan counts as multiple scanning.
    if (FScanForm)
      host.Forms().SetControlValue(FScanForm, "CheckBoxMultipleScanning",
                                   SettingChecked("CheckBoxMultipleDieScan") ? "-1" : "0");
    FPromptDiameter.clear();
    PromptScanObject(SettingInt(Setting("EditCylDiameterTrackBar"), 0), presetObject);
    // The flag is used up here, otherwise the next call would stop as well. Cancelling the ear
    // prompt does not come this way: it throws and leaves the whole method.
    if (FPromptCancelled) {
      FPromptCancelled = false;
      if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
      return;
    }
    // Saving and applying come after the prompt because the ear prompt moves the cylinder track
    // bar; done earlier, they would carry the old position.
    SaveScanSettingsDefaults();
    if (FScanSettingsForm) host.Forms().ApplyScanSettings(FScanSettingsForm);
    KeepPromptDiameter();
  }
  // A preset object wins, as when one ear hands over to the other. Without one the open document
  // decides: the document of ear 1 gives 16, anything else, even no document, gives 15.
  if (type == atEarImpressionRindel) {
    FCurrentSubTree = 0;
    if (presetObject != 0) {
      FScanObject = presetObject;
    } else {
      TAssyForm* document = Document();
      FScanObject = document && document == host.EarDocument(1) ? kRightEarObject : kLeftEarObject;
    }
  }
  // Has to follow the choice of object, since that can switch the sub-tree (a two-sided cast sets
  // it to 3) and the settings are read from the current sub-tree's forms.
  ApplyProcessingSettings();
  PrepareWorkFolder();
  // FMultipleScanning is fresh only after PrepareWorkFolder, so this test cannot move above it.
  // The error code keeps a folder that cannot be created from throwing here.
  if (FMultipleScanning && FScanForm) {
    std::error_code ignored;
    std::filesystem::create_directories(NativePath(FWorkFolder), ignored);
    host.Forms().SetControlValue(FScanForm, "Edit_OutputFile", FWorkFolder + "LastPointCloud.pta");
  }
  TAssyForm* document = Document();
  if (!document) return;
  // The settings went into the tree for this scan: they are the workflow's.
  SettleTree();
  // A dental scan whose die registration has begun does not open the scan item again; the rest of
  // the preparation still runs for it.
  if (!(type == atDental && FDieRegistrationBegun))
    if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm)) document->EditItem(scanItem);
  host.ActivateDocument(*document);
  DisableButtonsForScan();
  // From here the model counts as unsaved until a save sets the flag again, as
  // SaveMultipleScanBothEars does for both ears.
  FModelSaved = false;
}

void TekSkinScanning::PromptScanObject(int32_t defaultPicture, uint8_t presetObject) {
  // Zero means that no object has been chosen. The ear branch leaves it so, because its prompt
  // picks a cylinder and not an object; the dental branches set it themselves or through the
  // preset.
  FScanObject = 0;
  const int32_t type = GetApplicationType();
  if (type == atEarImpression || type == atEarImpressionRindel) {
    TObjectPrompt prompt;
    prompt.DefaultImage = defaultPicture;
    prompt.ClientWidth = 417;
    const int32_t answer = Host().ShowObjectPrompt(prompt);
    // The exception abandons PerformScan before any setting is saved or the scan item is opened.
    if (answer == mrCancel) throw Exception("Scan cancelled by the user!");
    // The scanning cylinder is the track bar's position: small its minimum,
    // medium the middle, large (and any other answer) its maximum.
    ISkinForms& forms = Host().Forms();
    // The range 0 to 2 stands in when there is no settings form to ask.
    int32_t minimum = 0, maximum = 2;
    if (FScanSettingsForm) forms.ControlRange(FScanSettingsForm, "EditCylDiameterTrackBar", minimum, maximum);
    int32_t position = maximum;
    if (answer == mrOk) position = minimum;
    // The middle is rounded to the nearest whole position, with halves going to the even one under
    // the default rounding mode: a range of 0 to 2 gives 1, 0 to 3 gives 2 and 0 to 5 also gives
    // 2.
    if (answer == mrYes) position = static_cast<int32_t>(std::nearbyint((minimum + maximum) / 2.0));
    forms.SetControlValue(FScanSettingsForm, "EditCylDiameterTrackBar", std::to_string(position));
  } else if (type == atDental) {
    FScanObject = presetObject;
    if (FScanForm) Host().Forms().SetControlValue(FScanForm, "PBSpinZoomRadius", "-1");
    switch (GetDentalApplication()) {
      case daTwoSideCast:
        PrepareTwoSideCastScan();
        break;
      case daOrthodontics:
        PromptOrthodonticCast();
        break;
      case daRestoration:
        PromptRestorationObject(defaultPicture, presetObject);
        break;
      default:
        throw Exception("Unknow dental scan application.");
    }
  } else if (type == atPontic) {
    OfferPonticRegistration();
  } else if (type == atImplant) {
    PromptImplantScanType();
  }
  // Only a chosen object ends the fresh state here. An ear scan keeps it until PostProcess clears
  // it.
  if (FScanObject != 0) FFresh = false;
}

void TekSkinScanning::PrepareTwoSideCastScan() {
  // Fixes sub-tree and object without asking, overriding a preset object. ApplyProcessingSettings
  // later reads the forms of this sub-tree, so the switch must be made before it runs.
  FCurrentSubTree = 3;
  FScanObject = kEKSkinScanningWorkflowTwoSidedCastObject;
  if (FScanForm) {
    ISkinForms& forms = Host().Forms();
    forms.SetControlValue(FScanForm, "Edit_SequenceFile", "Server\\Teeth\\Swing\\TwoSideCast.txt");
    forms.SetControlValue(FScanForm, "ChBoxUserSelection", "0");
  }
  if (FAgentInput) PostAgentMessage(kAgentTwoSideCastSetUp);
}

void TekSkinScanning::ApplyProcessingSettings() {
  // Adaptive scanning triangulates and reduces each pass with the
  // sub-tree's own settings; only a sub-tree with both forms has them.
  TObject* reduce = CurrentReduceForm();
  TObject* triangulate = CurrentTriangulateForm();
  // Leaving here keeps whatever settings the planner already had; nothing is reset to defaults.
  if (!reduce || !triangulate || !FScanForm) return;
  ISkinForms& forms = Host().Forms();
  TkuMotionPlanningComponentA* planner = forms.ScanPlanner(FScanForm);
  if (!planner) return;
  auto number = [&forms](TObject* form, const char* control) {
    return SettingNumber(forms.ControlValue(form, control));
  };
  // More lenient than the "-1" test used for multiple scanning: any text other than empty or "0"
  // counts as ticked.
  auto checked = [&forms](TObject* form, const char* control) {
    const std::string value = forms.ControlValue(form, control);
    return !value.empty() && value != "0";
  };
  // Rounds up, so 10.2 iterations become 11. The cluster size below goes to the nearest whole
  // number instead, where 10.2 becomes 10.
  auto ceiling = [](double value) { return static_cast<int32_t>(std::ceil(value)); };
  TObject* align = CurrentAlignForm();
  // The operation is recognised by the text of its list entry. Rewording or translating that entry
  // would switch the alignment off without an error.
  planner->UseSubscanAlignment = align && forms.ControlItemText(align, "ComboBoxOperation", -1) == "Align subscans";
  if (planner->UseSubscanAlignment && planner->SubscanAlignment) {
    TewSubscanAlignmentComponentA& a = *planner->SubscanAlignment;
    a.MaxIterations = ceiling(number(align, "PBMaxIterations"));
    a.PointsPerSubscan = ceiling(number(align, "PBPointsPerSubscan"));
    a.AllPoints = checked(align, "ChBoxAllPoints");
    a.CutOff = number(align, "PBCutOff");
    a.OnlyUseStereoPoints = checked(align, "ChBoxStereoPoints");
  }
  const float distance = static_cast<float>(number(reduce, "EditPointDistance"));
  const int32_t cluster = static_cast<int32_t>(std::nearbyint(number(reduce, "EditMinClusterSize")));
  // Both reducers get the same distance and cluster size, so the reduce type chosen below changes
  // the method but not these two limits.
  if (planner->PointReducer) {
    planner->PointReducer->PointDistance = distance;
    planner->PointReducer->MinClusterSize = cluster;
  }
  if (planner->QualityReducer) {
    planner->QualityReducer->PointDistance = distance;
    planner->QualityReducer->MinClusterSize = cluster;
  }
  // Type 0 reduces without point quality, 4 and 5 with it. Any other value, an empty one included,
  // throws and so stops PerformScan before the scan item is opened, though the planner's alignment
  // and reducers have by then taken the new values.
  const std::string type = forms.ControlValue(reduce, "ComboBoxType");
  if (type == "0")
    planner->ReduceWithQuality = false;
  else if (type == "4" || type == "5")
    planner->ReduceWithQuality = true;
  else
    throw Exception("Unsupported reduce type.");
  if (TwyTriangulateComponentA* t = planner->Triangulator.get()) {
    t->NeighbourRadius = static_cast<float>(number(triangulate, "EditNearestNaighboorMaxDist"));
    t->PenaltyDistMax = static_cast<float>(number(triangulate, "EditPenaltyDistMax"));
    t->MaxDistToVertex = static_cast<float>(number(triangulate, "EditMaxDistToVertex"));
    t->Dot1Dot2Min = static_cast<float>(number(triangulate, "EditDot1Dot2Min"));
    t->Dot3Max = static_cast<float>(number(triangulate, "EditDot3Max"));
    t->ScanNormalDotThreshold = static_cast<float>(number(triangulate, "EditScanNormalDotThreshold"));
    t->PlanarFactor = static_cast<float>(number(triangulate, "EditPlanarFactor"));
    t->StartPoint = {static_cast<float>(number(triangulate, "EditStartX")),
                     static_cast<float>(number(triangulate, "EditStartY")),
                     static_cast<float>(number(triangulate, "EditStartZ"))};
    t->UseScanNormals = checked(triangulate, "ChBoxUseScanNormals");
    t->UsePointQuality = checked(triangulate, "ChBoxUsePointQuality");
    t->UseStartPoint = false;
  }
}

void TekSkinScanning::PrepareWorkFolder() {
  // The choice is fixed here for the whole scan. Later steps read the member and not the check
  // box, so ticking the box during a scan has no effect on that scan's follow-up.
  FMultipleScanning = FScanForm && Host().Forms().ControlValue(FScanForm, "CheckBoxMultipleScanning") == "-1";
  FWorkFolder = std::string("c:\\temp\\") + "\\";
}

// ---- Step 3: post-processing

void TekSkinScanning::BeginProgress() {
  ISkinHost& host = Host();
  host.SetGaugeLabel(
      Text("Pelvara_strPostProcessing", "Post-processing. The object may now be removed from the scanner."));
  if (TGauge* gauge = host.MainGauge()) {
    gauge->SetMinValue(0);
    gauge->SetMaxValue(100);
    gauge->SetProgress(0);
    gauge->SetVisible(/*value=*/true);
  }
  FProgressCounter = 0;
  const TScanSubTree* sub = SubTree(-1);
  // One share more than there are operations: with 4 operations each step is 20, and the last 20
  // are left for PostProcess, which sets the gauge to 100 itself. The lower bound of 1 protects
  // the division, and without a sub-tree the step is 100.
  FProgressStep = 100.0 / std::max(1, (sub ? sub->OperationCount : 0) + 1);
  host.RepaintNow();
}

void TekSkinScanning::HandOverCalibration() {
  HandOverCalibrationTo(SubTree(-1));
  // A restoration cast is aligned and triangulated in the work sub-tree.
  if (IsRestorationCastScan() && SubTree(-1) != SubTree(0)) HandOverCalibrationTo(SubTree(0));
}

void TekSkinScanning::HandOverCalibrationTo(TScanSubTree* sub) {
  if (!sub) return;
  TkuMotionPlanningComponentA* planner = FScanForm ? Host().Forms().ScanPlanner(FScanForm) : nullptr;
  HandOverCalibrationTo(sub, planner ? &planner->Calibration() : nullptr);
}

void TekSkinScanning::HandOverCalibrationTo(TScanSubTree* sub, TkuCalibrationComponentA* calibration) {
  if (!sub) return;
  ISkinForms& forms = Host().Forms();
  // Validity matters only if something in the sub-tree uses the calibration: with all four users
  // absent, a missing or invalid one passes. Otherwise the first user found throws with its own
  // message, which ends the post-processing.
  const bool valid = calibration && calibration->IsValid();
  const std::pair<TObject*, const char*> users[] = {
      {sub->AlignForm, "Invalid calibration file for assignment into subscan alignment!"},
      {sub->OcclusionCheckForm, "Invalid calibration file for assignment into Check Occlusion!"},
      {sub->NeighbourhoodTriangulateForm, "Invalid calibration file for assignment into Neighbourhoud triangulation!"},
      {sub->TriangulateContainer, "Invalid calibration file for assignment into triangulation container!"},
  };
  for (const auto& [user, message] : users) {
    if (!user) continue;
    if (!valid) throw Exception(message);
    // The triangulation container is a feature and not a form, so it takes the calibration
    // directly; the others are reached through the form service.
    if (auto* container = dynamic_cast<TOTriangulateContainerFeature*>(user))
      container->Calibration = calibration;
    else
      forms.AssignCalibration(user, calibration);
  }
  if (sub->AlignForm && SettingChecked("ChBoxColorMapAlign"))
    forms.SetControlValue(sub->AlignForm, "ChBoxColorMap", "-1");
  if (sub->OcclusionCheckForm)
    forms.SetControlValue(sub->OcclusionCheckForm, "EditCalibFileOcclusion", "Retrived gravik");
}

void TekSkinScanning::RebuildPostProcessingItems() {
  TAssyForm* document = Document();
  TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm);
  if (!document || !scanItem) return;
  // The walk goes down the tree from the scan, so an operation runs after those that produce its
  // input. It ends at the first save, copy or new-model item; saving is left to the follow-up,
  // which first has to set a file name.
  for (TFeatureTreeItem* item = scanItem->GetNext(); item; item = item->GetNext()) {
    TObject* o = item->GetData();
    if (IsOfClass(o, "TOSaveModelFeatureForm") || IsOfClass(o, "TSCopyFeatureForm") || IsOfClass(o, "TSCopyFeature") ||
        IsOfClass(o, "TSNewModelFeatureForm"))
      break;
    IFeatureInterface* feature = GetFeatureInterface(o);
    if (!feature) continue;
    // The operations wait for their inputs: each model node passed is
    // brought up to date (its counts) on the way.
    if (IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(item)))) {
      document->RebuildItem(item);
      continue;
    }
    if (!IsOfClass(o, "TOFeatureForm") && !IsOfClass(o, "TOFeature")) continue;
    // Cleared before the rebuild so that a success left from an earlier scan cannot pass for this
    // one. The check after the rebuild relies on it.
    feature->SetRebuildSucceeded(/*value=*/false);
    document->RebuildItem(item);
    // Operations move the gauge, model nodes do not. This has to agree with the step worked out in
    // BeginProgress from the operation count.
    AdvanceGauge();
    Host().RepaintNow();
    // A step that failed has told why; what follows it would build on a
    // model that is not there.
    if (!feature->GetRebuildSucceeded()) throw Exception("\"" + item->GetText() + "\" failed.");
  }
}

void TekSkinScanning::ShowFinalView() {
  TAssyForm* document = Document();
  // An unreadable setting shows view 0. A number outside 0 to 3 throws, and since PostProcess
  // calls this inside its try block, the run then ends as failed.
  const int32_t view = SettingInt(Setting("ComboBoxFinalView"), 0);
  if (view < 0 || view > 3) throw Exception("Failed to zoom after processing. Unknown zoom type");
  if (document) Host().ShowStandardView(*document, view);
}

void TekSkinScanning::MeasurePointQuality(TSysModel* cloud, TSysModel* reference,
                                          TijPointCloudQualityComponentA& component) {
  // With an empty cloud or a reference without facets the component is left untouched.
  // MeasureQualities has put -1 into Std beforehand, and that value then remains as the sign of no
  // measurement.
  if (!cloud || cloud->Vertices.Count == 0 || !reference || reference->Facets.Count == 0) return;
  component.MaxDistance = 0.5;
  component.Selection = false;
  component.OModel = nullptr;
  component.IModel = nullptr;
  component.Distances.clear();
  component.PointCloudReference = reference;
  component.OModel = cloud;
  component.Execute();
  // The component outlives this call, so it lets go of both models here and cannot keep pointing
  // at one that a later rebuild replaces.
  component.OModel = nullptr;
  component.PointCloudReference = nullptr;
}

void TekSkinScanning::MeasureQualities() {
  // The deviations keep their old values in this case. BuildScanInfoText makes the same test
  // before it shows them, so the two conditions must be changed together.
  if (SettingNumber(Setting("PBSuperSpinTS0ShPtQC")) == 0 && !FMultipleScanning) return;
  if (FScanObject == kEKSkinScanningWorkflowTwoSidedCastObject) {
    FScanQuality->Std = -1;
    FRawQuality->Std = -1;
    return;
  }
  TAssyForm* document = Document();
  // Finds the model before or after an operation. For the input it climbs from the item above the
  // form to the nearest model node; for the output it takes the first model node below. A missing
  // form, document or node gives null, which MeasurePointQuality accepts.
  auto modelOf = [document](TObject* form, bool input) -> TSysModel* {
    TFeatureTreeItem* item = ItemOfFeature(form);
    if (!document || !item) return nullptr;
    if (input) {
      TFeatureTreeItem* node = NearestModelNodeAbove(item->GetPrev());
      return node ? document->GetItemModel(node) : nullptr;
    }
    for (TFeatureTreeItem* at = item->GetNext(); at; at = at->GetNext())
      if (IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(at)))) return document->GetItemModel(at);
    return nullptr;
  };
  TSysModel* result = modelOf(CurrentTriangulateForm(), /*input=*/false);
  TSysModel* points = modelOf(CurrentReduceForm(), /*input=*/true);
  FScanQuality->Std = -1;
  FRawQuality->Std = -1;
  // Both measurements use the triangulated surface as reference: first the points that went into
  // the reduction, then the raw points of the scan form. The two deviations can therefore be
  // compared.
  MeasurePointQuality(points, result, *FScanQuality);
  if (FScanForm) MeasurePointQuality(Host().Forms().RawPointModel(FScanForm), result, *FRawQuality);
}

void TekSkinScanning::PostProcess() {
  // Only state 5 is processed, and the flag turns away a second call that arrives while the first
  // is still running, for instance from a repaint.
  if (ScanState() != 5 || FPostProcessing) return;
  FPostProcessing = true;
  // The scan is new and not saved: the next Scan asks first.
  FFresh = false;
  ISkinHost& host = Host();
  try {
    // Comes first because the rebuild needs the calibration, and a missing one then fails before
    // the gauge appears or an item is touched.
    HandOverCalibration();
    const bool orthodontics = GetApplicationType() == atDental && GetDentalApplication() == daOrthodontics;
    if (orthodontics) {
      ApplyOrthodonticSettings();
      GlobalBaseProperty().MarkedBoundaryColour = 0x808080;
    }
    BeginProgress();
    // The spline close closes the holes the scan form's selection marks.
    if (TObject* close = CurrentSplineCloseForm()) host.Forms().UseScanSelectionHandler(FScanForm, close);
    // The automatic plane cuts below the scan cut the whole new scan.
    for (TFeatureTreeItem* item = ItemOfFeature(FScanForm); item; item = item->GetNext())
      if (IsOfClass(item->GetData(), "TOPlaneCutAutoFeature")) {
        SetBooleanProperty(item->GetData(), "Local", false);
        SetBooleanProperty(item->GetData(), "DeleteSubModels", true);
      }
    if (GlobalMordanaProperty().UserLevel == 0) CollapseScanNode();
    // Stops the scan time before the operations run, while the total time goes on and so includes
    // them. Both figures go to the scan information and to the agent.
    if (FScanWatch.Running) FScanWatch.Pause();
    RebuildPostProcessingItems();
    FNoPostProcessing = SettingChecked("ChBoxNoPostProcess");
    if (orthodontics && FNoPostProcessing) {
      // The raw cast scan is all that is wanted: it can be saved as it is.
      FPostProcessing = false;
      EnableButtonsAfterScan();
      if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm)) scanItem->SetExpanded(true);
      if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
      host.SetGaugeLabel(std::string());
      return;
    }
    // Restoration: the cast stands while its dies are scanned.
    KeepCastForDieScan();
    if (FSubTreeSources > 0)
      if (TScanSubTree* sub = SubTree(-1); sub && sub->SourceItem) {
        if (orthodontics)
          RebuildRangeClearing(sub->SourceItem);
        else if (!MeshRestorationCast())
          RebuildRange(sub->SourceItem);
      }
    if (TGauge* gauge = host.MainGauge()) gauge->SetProgress(100);
    host.RepaintNow();
    TSysModel* saveModel = nullptr;
    if (TAssyForm* document = Document())
      if (TFeatureTreeItem* saveItem = ItemOfFeature(CurrentSaveForm())) {
        // The model to save is the first model node below the save item. Without one it stays
        // null, and the steps below cope with that.
        TFeatureTreeItem* node = saveItem->GetNext();
        while (node && !IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(node)))) node = node->GetNext();
        saveModel = node ? document->GetItemModel(node) : nullptr;
      }
    if (GetApplicationType() == atDental && FScanObject == kEKSkinScanningWorkflowBiteObject && saveModel) {
      saveModel->Color = 0x0080FF;
      saveModel->KeepOwnColor = true;
    }
    ShowForCulling(CurrentScanModel());
    ShowForCulling(saveModel);
    if (!(GetApplicationType() == atDental && FScanObject == 7)) ExpandSubTree(-1);
    if (GetApplicationType() != atPontic) ShowFinalView();
    // In multiple scanning the total time keeps running, and the saving methods pause it just
    // before they write.
    if (!FMultipleScanning && FTotalWatch.Running) FTotalWatch.Pause();
    MeasureQualities();
    host.BringToFront();
    // The follow-up runs inside the try block with the flag still set. An error in saving or in
    // starting the next scan is therefore reported as failed post-processing too.
    ContinueAfterPostProcessing();
  } catch (const std::exception& e) {
    FPostProcessing = false;
    EndFailedPostProcessing(ExceptionMessage(e));
    return;
  }
  FPostProcessing = false;
  // The follow-up can end the application, as the agent's answer does, so the host is asked for
  // again before its gauge is touched.
  if (GetHost()) {
    if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
    host.SetGaugeLabel(std::string());
  }
}

void TekSkinScanning::EndFailedPostProcessing(const std::string& message) {
  ISkinHost& host = Host();
  if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
  host.SetGaugeLabel(std::string());
  // Nothing of this scan may be saved as if it had worked: the buttons are
  // those of a workflow without a new scan, and a new scan can begin.
  UpdateButtonStates();
  if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
  ShowMessageWide("Post-processing could not complete: " + message);
  // An agent waits for its answer: a scan that could not be processed is a
  // failed scan.
  if (AnswersAgent() && !FAgentAnswered) FinishAgentRun(/*processed=*/false);
}

bool TekSkinScanning::AnswersAgent() const {
  return FAgentInput && GetApplicationType() == atDental && GetDentalApplication() == daTwoSideCast;
}

void TekSkinScanning::ContinueAfterPostProcessing() {
  const int32_t type = GetApplicationType();
  // The order of the tests matters: the agent's two-sided cast must be answered before the general
  // dental branches can take the scan. What no branch claims ends in PlainCompletion.
  if (AnswersAgent()) {
    FinishAgentRun(/*processed=*/true);
    return;
  }
  if (type == atDental && GetDentalApplication() == daOrthodontics) {
    CompleteOrthodonticScan();
    return;
  }
  if (ContinueRestorationAfterScan()) return;
  // With multiple scanning the pair is saved once the right ear is done. A right ear without it
  // falls through to PlainCompletion, which ends its turn, while a left ear holding the turn hands
  // over below.
  if (type == atEarImpressionRindel && FScanObject == kRightEarObject && FEarTurn && FMultipleScanning) {
    SaveMultipleScanBothEars();
    return;
  }
  if (type == atEarImpressionRindel && FScanObject == kLeftEarObject && FEarTurn) {
    HandOverToRightEar();
    return;
  }
  if (type == atPontic) {
    ContinuePonticAfterScan();
    return;
  }
  if (type == atImplant) {
    CompleteImplantPostProcessing();
    return;
  }
  PlainCompletion();
}

void TekSkinScanning::HandOverToRightEar() {
  ISkinHost& host = Host();
  if (FScanForm && host.Forms().ScannerType(FScanForm) == 1)
    ShowMessageWide(Text("Pelvara_strInsertRightEar", "Please insert right ear impression"));
  if (TSkinButton* load = Button("btnekLoadModel")) load->SetEnabled(false);
  // The turn passes from one skin to the other, so that only one of them continues the sequence.
  // It is given up even if there is no other skin to take it.
  FEarTurn = false;
  TekSkinScanning* right = EarSkin(host, 1);
  // Handing over to itself would start the same ear again, so the sequence stops here.
  if (!right || right == this) return;
  right->SetEarTurn(true);
  right->FScanObject = kRightEarObject;
  if (TAssyForm* document = right->Document()) host.ActivateDocument(*document);
  // The right ear's scan is its step 2: its end goes on from there, without
  // the intermediate steps that would scan again.
  right->FCurrentStep = 2;
  right->PerformScan(kRightEarObject);
  right->ShowScanNode();
}

void TekSkinScanning::UpdateEarButtons() {
  // Judges each ear by its own sub-tree: an empty or absent one gets the buttons for no scan, the
  // other those for a finished scan.
  for (int32_t ear : {0, 1})
    if (TekSkinScanning* skin = EarSkin(Host(), ear)) {
      const TScanSubTree* sub = skin->SubTree(-1);
      if (!sub || sub->IsEmpty())
        skin->UpdateButtonStates();
      else
        skin->EnableButtonsAfterScan();
    }
}

void TekSkinScanning::MarkOrderScanned() {
  ISkinHost& host = Host();
  const std::string statusFile = ScanInfoFileName();
  if (FileExists(statusFile)) {
    TScanInfoPars order;
    order.LoadFromFile(statusFile);
    order.ScanOrderStatus = kScanOrderScanned;
    // The new status is stored before the order is saved and uploaded, so that the order is
    // already marked as scanned when it goes out. Without a status file only the buttons are
    // refreshed.
    order.SaveToBothPlaces();
    if (order.SendAfterScan) {
      SaveScanOrder(host);
      UploadOrder();
    }
  }
  UpdateScanOrderButtons(host);
}

void TekSkinScanning::PlainCompletion() {
  ISkinHost& host = Host();
  const int32_t type = GetApplicationType();
  host.Beep();
  if (type == atEarImpressionRindel) {
    UpdateEarButtons();
    MarkOrderScanned();
  }
  // The message would hold up a series of scans, so it is left out for multiple scanning and while
  // a die registration is retried.
  if (!FMultipleScanning && SettingChecked("CheckBoxShowScanInfo") && !FDieRegistrationRetry) {
    host.MessageAtMainWindow(BuildScanInfoText(), TMsgDlgType::mtInformation, mbOK);
    host.BringToFront();
  }
  // Leaves before the buttons and step 4, because SaveMultipleScan goes back to step 2 for the
  // next scan.
  if (FMultipleScanning) {
    SaveMultipleScan();
    return;
  }
  if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
  if (!FDieRegistrationRetry) EnableButtonsAfterScan();
  if (type == atDental && FScanObject == kEKSkinScanningWorkflowBiteObject)
    if (TScanSubTree* cast = SubTree(1)) cast->SetModelVisible(true);
  // Dental and atEarImpressionRindel scans stay at their step; for the latter UpdateEarButtons has
  // already set the buttons of both skins.
  if (!FDieRegistrationRetry && type != atDental && type != atEarImpressionRindel) GoToStep(4);
  if (type == atEarImpressionRindel && FScanObject == kRightEarObject) FEarTurn = false;
}

// ---- Multiple scanning

void TekSkinScanning::SaveMultipleScan() {
  // Raised before the name is built, so that successive scans of a series get different file
  // names.
  ++FMultipleScanCounter;
  const std::string folder = MultipleScanFolder(FWorkFolder, DateStamp());
  std::error_code ignored;
  std::filesystem::create_directories(NativePath(folder), ignored);
  ISkinForms& forms = Host().Forms();
  std::string extension;
  // Without a usable type the extension stays empty and is passed on like that to
  // MultipleScanFileName.
  const int32_t type = SettingInt(Setting("ComboBoxDefaultSaveType"), -1);
  if (type >= 0) extension = forms.ControlItemText(FScanSettingsForm, "ComboBoxDefaultSaveType", type);
  const std::string file = MultipleScanFileName(folder, FMultipleScanCounter, extension);
  if (TObject* save = CurrentSaveForm()) {
    // The name goes into the form and into its dialog so that both agree, and overwriting is
    // ticked because the silent save that follows has nobody to ask.
    forms.SetControlValue(save, "EditFileName", file);
    SaveDialogOf(save).FileName = file;
    forms.SetControlValue(save, "ChBoxOverWrite", "-1");
  }
  if (FTotalWatch.Running) FTotalWatch.Pause();
  if (ScanState() == 5) SaveModel(smSilent);
  ResetScanTimers();
  if (TAssyForm* document = Document()) document->DeselectAll();
  CollapseSubTrees(-1);
  if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm)) scanItem->SetSelected(true);
  // Closes the loop: the model is written and the timers are reset, so the next scan starts with
  // times of its own.
  GoToStep(2);
}

void TekSkinScanning::SaveMultipleScanBothEars() {
  ISkinHost& host = Host();
  ++FMultipleScanCounter;
  const std::string folder = MultipleScanFolder(FWorkFolder, DateStamp());
  std::error_code ignored;
  std::filesystem::create_directories(NativePath(folder), ignored);
  // Both files share one number and differ in the suffix: a counter of 3 gives
  // MultipleScanNo3_L.stl and MultipleScanNo3_R.stl.
  const std::string base = folder + "MultipleScanNo" + std::to_string(FMultipleScanCounter);
  TekSkinScanning* left = EarSkin(host, 0);
  TekSkinScanning* right = EarSkin(host, 1);
  if (!left || !right) return;
  ISkinForms& forms = host.Forms();
  const std::pair<TekSkinScanning*, std::string> ears[] = {{left, base + "_L.stl"}, {right, base + "_R.stl"}};
  for (const auto& [skin, file] : ears)
    if (TObject* save = skin->CurrentSaveForm()) {
      forms.SetControlValue(save, "EditFileName", file);
      skin->SaveDialogOf(save).FileName = file;
      forms.SetControlValue(save, "ChBoxOverWrite", "-1");
    }
  if (FTotalWatch.Running) FTotalWatch.Pause();
  if (ScanState() == 5) {
    for (TekSkinScanning* skin : {right, left}) {
      TAssyForm* document = skin->Document();
      TFeatureTreeItem* item = ItemOfFeature(skin->CurrentSaveForm());
      if (!document || !item) continue;
      if (TSysModel* model = document->GetItemModel(NearestModelNodeAbove(item))) {
        // The links between vertices and facets are built before the cleaning, and both before the
        // save form is rebuilt, so that the file holds the cleaned mesh.
        model->BuildVertexFacetLinks(/*UsePool=*/true);
        CleanMesh(model);
      }
      skin->RebuildSaveForm(skin->CurrentSaveForm(), /*ignoreRebuildState=*/true);
      skin->FModelSaved = true;
      skin->AppendScanInfo();
    }
  }
  // Waits until both ears are saved and their scan information is appended, because a reset would
  // wipe the times of the finished pair.
  left->ResetScanTimers();
  right->ResetScanTimers();
  if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
  EnableButtonsAfterScan();
  // Gives the turn back to the left ear, so that the scan started below leads through
  // HandOverToRightEar to the right ear and from there back here, pair after pair.
  left->SetEarTurn(true);
  right->SetEarTurn(false);
  left->FScanObject = kLeftEarObject;
  if (TAssyForm* document = left->Document()) host.ActivateDocument(*document);
  left->FCurrentStep = 2;
  left->PerformScan(kLeftEarObject);
}

// ---- The scan information

std::string TekSkinScanning::BuildScanInfoText() const {
  // A figure whose model or node is missing keeps the default of the structure; nothing here
  // throws for it.
  TScanInfoFigures figures;
  figures.ScanSeconds = FScanWatch.TotalSeconds();
  figures.TotalSeconds = FTotalWatch.TotalSeconds();
  TAssyForm* document = Document();
  if (TFeatureTreeItem* scanItem = CurrentScanModelNode(); scanItem && document)
    if (TSysModel* points = document->GetItemModel(scanItem)) figures.ScanPoints = points->Vertices.Count;
  if (TSysModel* model = CurrentScanModel()) figures.FinalTriangles = model->Facets.Count;
  figures.Date = DateStamp();
  const double q = SettingNumber(Setting("PBSuperSpinTS0ShPtQC"));
  if (q != 0 || FMultipleScanning) {
    figures.ShowPointQuality = true;
    figures.QualityFactor = q;
    figures.ScanDeviation = FScanQuality->Std;
    // The raw deviation is filled in only if the scan form holds raw points, since there is
    // nothing to measure without them.
    if (FScanForm && GetHost() && GetHost()->Forms().RawPointModel(FScanForm)) figures.RawDeviation = FRawQuality->Std;
  }
  return BuildScanInfoLines(
      figures, [this](const std::string& key, const std::string& text) { return LanguageText(key, text); });
}

// ---- The agent

void TekSkinScanning::FinishAgentRun(bool processed) {
  ISkinHost& host = Host();
  // Set before the steps that can throw, so that EndFailedPostProcessing does not answer again.
  // The method reads FAgentInput unchecked; its callers test AnswersAgent first.
  FAgentAnswered = true;
  TSysModel* model = CurrentScanModel();
  // The count the agent reads is that of the model as the save writes it:
  // the save cleans it first.
  if (model && model->Facets.Count > 0) {
    model->BuildVertexFacetLinks(/*UsePool=*/true);
    CleanMesh(model);
  }
  // Success only for a scan that was processed into a model the save can
  // write: the agent must not hear "Success" for an empty file.
  const bool finished = processed && ScanState() == 5 && Savable(model, FAgentInput->FilePath);
  FAgentOutput->Version = 1;
  FAgentOutput->ResultCode = finished ? 0 : 1;
  FAgentOutput->ResultText = finished ? "Success" : "Failure";
  PostAgentMessage(finished ? kAgentScanSucceeded : kAgentScanFailed);
  FAgentOutput->ScanTime = static_cast<int32_t>(FScanWatch.TotalSeconds());
  FAgentOutput->TotalTime = static_cast<int32_t>(FTotalWatch.TotalSeconds());
  FAgentOutput->PointCount = model ? model->Vertices.Count : 0;
  // The answer must be on disk before the last lines, because both of them end the program: the
  // save exits when done and a failure terminates at once.
  WriteAgentOutput(FAgentInput->OutputFilePath, *FAgentOutput);
  if (TObject* save = CurrentSaveForm()) {
    host.Forms().SetControlValue(save, "ChBoxOverWrite", "-1");
    SaveDialogOf(save).FileName = FAgentInput->FilePath;
  }
  if (finished)
    SaveModel(smSilentAndExit);
  else
    host.Terminate();
}
