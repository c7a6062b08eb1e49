// The scanning skin's implant workflow: the scan-type prompt and the scan
// form set for each kind of implant scan, the registration of the cylinder
// CAD model on the scanned cylinders of the cast, the registration of an
// implant scan to the one before it, and the parts loaded from files.

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/FeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/ymImplantRegistrationUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// These values go into FScanObject to tell what the chosen scan is of; 0 there means that no scan
// was chosen.
constexpr uint8_t kCastCylindersObject = 8;
constexpr uint8_t kCastSuperstructureObject = 9;
constexpr uint8_t kSuperstructureObject = 10;
constexpr uint8_t kMergeObject = 11;
constexpr const char* kShowHoles = "ToolbarPelvaraVisualBtnShowHoles";
constexpr const char* kStlFilter = "Stl files (*.stl)|*.stl|All files (*.*)|*.*";
// The implant manager's second cylinder parameter, which the cylinder
// registration's rough stage takes as the cylinder's radius.
constexpr double kCylinderOffset = 1.8;

// A null model and one that has points but no facets both count as not scanned, so callers can
// pass the result of a failed lookup directly.
bool HasFacets(const TSysModel* model) { return model && model->Facets.Count > 0; }

// Null when the sub-tree is missing, has no register feature, or its feature is of another class.
// Callers test this one result for all three cases.
TORegisterFeature* RegisterFeatureOf(const TScanSubTree* sub) {
  return sub ? dynamic_cast<TORegisterFeature*>(sub->RegisterFeature) : nullptr;
}

TObject* EditorOf(TObject* feature) {
  // Also null when the feature has no form at the moment, so the editor must have been set before
  // this is asked for a form to adjust.
  auto* f = dynamic_cast<TFeature*>(feature);
  return f ? dynamic_cast<TObject*>(f->GetForm()) : nullptr;
}

// The wait cursor for the time of a computing step, back however it ends.
class TWaitCursor {
 public:
  explicit TWaitCursor(ISkinHost& host) : FHost(host) { FHost.SetWaitCursor(true); }
  ~TWaitCursor() { FHost.SetWaitCursor(false); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

 private:
  ISkinHost& FHost;
};

}  // namespace

void TekSkinScanning::SetupImplantRegistrationForm() {
  TAssyForm* document = Document();
  TORegisterFeature* feature = RegisterFeatureOf(SubTree(1));
  if (!document || !feature) return;
  ISkinForms& forms = Host().Forms();
  // The editor form must be set before EditorOf is called, or the changes below would go to
  // whatever form the feature had before. If it cannot be set, nothing else is touched.
  if (!forms.SetEditorForm(*document, feature, "TOFeatureRegistrerImpressionForm", "Align Implant Scans")) return;
  TObject* editor = EditorOf(feature);
  forms.SetControlEnabled(editor, "BtnCancel", false);
  forms.SetControlPicture(editor, "ImageInfo", "Images\\Pelvara\\PelvaraSkin_ImplantRegistration.bmp", 33);
  forms.SetControlCaption(editor, "LabelInfo3", "and the lower implant.");
}

// Suggests the next scan from what is already there: without a cylinder scan the cast
// superstructure choice is hidden, with only the cylinders choice 1 is preferred, and with the
// superstructure cast choice 2. The numbers are those of the switch below, so both have to change
// together.
void TekSkinScanning::PromptImplantScanType() {
  TImplantPrompt prompt;
  const bool castCylinders = HasFacets(SubTree(3) ? SavedModel(SubTree(3)->SaveForm) : nullptr);
  const bool castSuperstructure = HasFacets(SubTree(4) ? SavedModel(SubTree(4)->SaveForm) : nullptr);
  if (!castCylinders)
    prompt.HideCastSuperstructure = true;
  else if (!castSuperstructure)
    prompt.PreferredChoice = 1;
  if (castSuperstructure) prompt.PreferredChoice = 2;
  const bool current = HasFacets(SubTree(-1) ? SavedModel(SubTree(-1)->SaveForm) : nullptr);
  // Merging needs the superstructure cast and a current scan with facets in sub-tree 0 or 2, the
  // two places PrepareSuperstructureMerge can turn a scan from. It then overrides the preference
  // for another scan.
  if (castSuperstructure && (FCurrentSubTree == 0 || FCurrentSubTree == 2) && current) {
    prompt.MergeEnabled = true;
    prompt.PreferredChoice = 3;
  }
  if (Host().ShowImplantPrompt(prompt) != mrOk) {
    FScanObject = 0;
    FPromptCancelled = true;
    return;
  }
  switch (prompt.Choice) {
    case 0:
      FScanObject = kCastCylindersObject;
      PrepareCastCylindersScan();
      break;
    case 1:
      FScanObject = kCastSuperstructureObject;
      PrepareCastSuperstructureScan();
      break;
    case 2:
      FScanObject = kSuperstructureObject;
      PrepareSuperstructureScan();
      break;
    case 3:
      FScanObject = kMergeObject;
      MergeSuperstructure();
      // The merge works on the scans made: nothing is scanned.
      FPromptCancelled = true;
      break;
    default:
      FScanObject = 0;
      FPromptCancelled = true;
  }
}

namespace {

// The scan form of the two cast scans: only the better points, from the
// given speed on.
void SetCastScanForm(ISkinForms& forms, TObject* scanForm, int32_t speed, const char* sequence) {
  if (!scanForm) return;
  forms.SetControlValue(scanForm, "ChBoxRemovePtsWithLowQual", "-1");
  // The combo box takes the position of an entry, not the quality itself, so the value 20 is
  // converted to its index first.
  forms.SetControlValue(scanForm, "ComboBoxThreshRemovePtsWithLowQual", std::to_string(PointQualityValueToIndex(20)));
  forms.SetControlValue(scanForm, "EditBottom", "20");
  forms.SetControlValue(scanForm, "EditHeight", "30");
  forms.SetControlValue(scanForm, "EditLinearAxisSpeed", std::to_string(speed));
  forms.SetControlValue(scanForm, "Edit_SequenceFile", sequence);
}

}  // namespace

void TekSkinScanning::PrepareCastCylindersScan() {
  FCurrentSubTree = 3;
  SetCastScanForm(Host().Forms(), FScanForm, 250, "Server\\Teeth\\Swing\\ImplantCastCylinders PreScan.txt");
}

void TekSkinScanning::PrepareCastSuperstructureScan() {
  FCurrentSubTree = 4;
  SetCastScanForm(Host().Forms(), FScanForm, 320, "Server\\Teeth\\Swing\\ImplantCastSuperstructure PreScan.txt");
  // StartCylinderRegistration has already assigned the cylinder scan to the model in sub-tree 6.
  // MergeImplantScans works from sub-trees 4 and 6, so the models in 3 and 5 can go.
  for (int32_t index : {3, 5})
    if (TScanSubTree* sub = SubTree(index)) ClearModelsFrom(sub->SourceItem);
}

void TekSkinScanning::PrepareSuperstructureScan() {
  ISkinHost& host = Host();
  ISkinForms& forms = host.Forms();
  if (TScanSubTree* merged = SubTree(6)) ClearModelsFrom(merged->SourceItem);
  // Has to run before the models of sub-tree 0 are cleared at the end of this method, because it
  // takes the previous scan from there into sub-trees 1 and 2.
  OfferImplantRegistration();
  if (FScanForm) {
    // Remembered as well as written to the form, so that KeepPromptDiameter can put it back once
    // the settings have set a diameter of their own.
    FPromptDiameter = "65";
    forms.SetControlValue(FScanForm, "EditDiameter", FPromptDiameter);
    forms.SetControlValue(FScanForm, "EditBottom", "30");
    forms.SetControlValue(FScanForm, "EditHeight", "50");
    forms.SetControlValue(FScanForm, "Edit_SequenceFile", "Server\\Teeth\\Swing\\Implant prescan.txt");
  }
  FCurrentSubTree = 0;
  host.SetControlDown(kShowHoles, false);
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  // The linear speed follows the prescan speed over the bridge speed's
  // range.
  int32_t minimum = 0, maximum = 0;
  if (FScanSettingsForm && FScanForm &&
      forms.ControlRange(FScanSettingsForm, "TrackBarSpeedBridge", minimum, maximum)) {
    const auto number = [this](const char* control) { return static_cast<float>(SettingNumber(Setting(control))); };
    const float speed = TwoSegmentLinearMap(number("PBSuperSpinTS1LinearSpeedMax"),
                                            number("PBSuperSpinTS1LinearSpeedMin"), static_cast<float>(maximum),
                                            static_cast<float>(minimum), number("EditRotationSpeedTrackBar"));
    // Rounded to the nearest whole number: 319.6 becomes 320, where a plain cast would give 319.
    forms.SetControlValue(FScanForm, "EditLinearAxisSpeed", std::to_string(static_cast<int32_t>(std::lround(speed))));
  }
  if (TScanSubTree* work = SubTree(0)) ClearModelsFrom(work->SourceItem);
}

void TekSkinScanning::KeepPromptDiameter() {
  // Taken and cleared at once, so a prompt's diameter is used for one scan only, even when there
  // is no scan form to write it to.
  const std::string diameter = FPromptDiameter;
  FPromptDiameter.clear();
  if (diameter.empty() || !FScanForm) return;
  ISkinForms& forms = Host().Forms();
  // The applied diameter and speed must be read before the diameter is overwritten. With 50
  // applied at speed 10 and 65 wanted, the speed becomes 10 * 50 / 65, about 7.69. If either
  // diameter is not positive, the speed stays as it was.
  const double applied = SettingNumber(forms.ControlValue(FScanForm, "EditDiameter"));
  const double speed = SettingNumber(forms.ControlValue(FScanForm, "EditRotationSpeed"));
  const double wanted = SettingNumber(diameter);
  forms.SetControlValue(FScanForm, "EditDiameter", diameter);
  // The settings give the rotation speed in inverse proportion to the
  // diameter they set.
  if (applied > 0 && wanted > 0)
    forms.SetControlValue(FScanForm, "EditRotationSpeed", FormatGeneral(speed * applied / wanted));
}

// Asks whether the next scan is to be registered to the one now in sub-tree 0, and if so hands
// that scan's mesh to sub-tree 1 and its points to sub-tree 2. The answer stays in
// FImplantRegistrationPending, which CompleteImplantPostProcessing reads after the scan.
void TekSkinScanning::OfferImplantRegistration() {
  TScanSubTree* work = SubTree(0);
  const TSysModel* points = nullptr;
  const TSysModel* mesh = nullptr;
  if (work) {
    points = work->AlignForm ? ModelBelow(ItemOfFeature(work->AlignForm)) : nullptr;
    mesh = work->TransformForm ? ModelBelow(ItemOfFeature(work->TransformForm)) : nullptr;
  }
  // Both parts are needed, the points for the later rebuild and the mesh for the registration.
  // Without either there is no previous scan, and a flag left from before is dropped.
  if (!points || points->Vertices.Count == 0 || !HasFacets(mesh)) {
    FImplantRegistrationPending = false;
    return;
  }
  // A registered scan is followed by one that is not asked about.
  if (FImplantRegistrationPending) {
    // The flag alternates: after a yes, the next call clears it without asking, and the call after
    // that asks again.
    FImplantRegistrationPending = false;
    return;
  }
  if (MessageDlgWide("Register to previous implant?", TMsgDlgType::mtConfirmation, mbYes | mbNo) != mrYes) return;
  // A half turn about the z axis with a shift of 80 along y: the point (10, 30, 5) goes to (-10,
  // 50, 5). Mesh and points get the same matrix, so they stay aligned with each other.
  TMatrix4x4f turn = IdentityMatrix4x4f;
  turn[0].X = -1;
  turn[1].Y = -1;
  turn[1].W = 80;
  const std::pair<int32_t, const TSysModel*> copies[] = {{1, mesh}, {2, points}};
  for (const auto& [index, source] : copies) {
    TScanSubTree* sub = SubTree(index);
    TSysModel* target = sub ? ModelBelow(sub->SourceItem) : nullptr;
    // A sub-tree without a model to fill is passed over, and the registration still becomes
    // pending; StartImplantRegistration checks the tree again and throws if it cannot go on.
    if (!target) continue;
    target->Assign(*const_cast<TSysModel*>(source));
    target->TransformBy(turn, /*TransformCornerNormals=*/true);
    target->RenderInvalid = 1;
    if (TAssyForm* document = Document()) document->RebuildItem(sub->SourceItem);
  }
  FImplantRegistrationPending = true;
}

void TekSkinScanning::LoadCylinderModel() {
  ISkinHost& host = Host();
  std::string file = Setting("EditCylinderPathName");
  // The dialog appears when no path is set or the file is gone. The file chosen is written back to
  // the settings form, so the next call can find it without asking.
  if (file.empty() || !FileExists(NativePath(file))) {
    file = host.RunOpenDialog("Load Cylinder CAD Model", "Stl files (*.stl)|*.stl|All files (*.*)|*.*");
    if (FScanSettingsForm && !file.empty())
      host.Forms().SetControlValue(FScanSettingsForm, "EditCylinderPathName", file);
  }
  TSysModel& cylinder = *FImplantManager->CylinderModel;
  // Emptied first so that a cylinder from an earlier call cannot pass for the new one. A cancelled
  // dialog, a failed load and a file without facets then all end in the same exception below.
  cylinder.Clear();
  try {
    if (!file.empty()) cylinder.LoadFromFile(NativePath(file), nullptr, 0, 100, /*Repair=*/false);
  } catch (const std::exception&) {
    cylinder.Clear();
  }
  if (cylinder.Facets.Count == 0) throw Exception("Cylinder CAD model cannot be loaded.");
  TScanSubTree* sub = SubTree(5);
  // Without sub-tree 5 the cylinder is still loaded into the manager; only its display and the
  // registration editor are left out.
  if (!sub) return;
  if (TSysModel* node = ModelBelow(sub->SourceItem)) {
    node->Assign(cylinder);
    // A registration of marked facets alone takes the whole cylinder.
    node->Facets.OrFlags(1u);
    node->RenderInvalid = 1;
    if (TAssyForm* document = Document()) document->RebuildItem(sub->SourceItem);
  }
  if (TORegisterFeature* feature = RegisterFeatureOf(sub)) {
    // The same constant goes to the editor in StartCylinderRegistration; both need to keep the
    // same value.
    feature->CylinderOffset = kCylinderOffset;
    if (TAssyForm* document = Document())
      host.Forms().SetEditorForm(*document, feature, "TOImplantCylindersRegistrationFeatureForm", "Implant cylinders");
  }
}

// Puts the scanned cast into sub-tree 6, gives the editor the cast and the CAD cylinder, and opens
// it. The work continues in FinishCylinderRegistration when the edit is accepted, which also
// enables the buttons disabled here.
void TekSkinScanning::StartCylinderRegistration() {
  TAssyForm* document = Document();
  TScanSubTree* cylinders = SubTree(5);
  TScanSubTree* merged = SubTree(6);
  TScanSubTree* cast = SubTree(3);
  TORegisterFeature* feature = RegisterFeatureOf(cylinders);
  // A tree without the implant sub-trees cannot register: said rather than
  // leaving the buttons waiting for an editor that never opens.
  if (!document || !cylinders || !merged || !cast || !feature)
    throw Exception("The scanning tree has no cylinder registration.");
  ExpandSubTree(5);
  TFeatureTreeItem* castItem = merged->SourceItem ? merged->SourceItem->GetNext() : nullptr;
  TSysModel* castModel = ModelBelow(merged->SourceItem);
  if (TSysModel* scanned = SavedModel(cast->SaveForm); scanned && castModel) {
    castModel->Assign(*scanned);
    castModel->RenderInvalid = 1;
  }
  ExpandSubTree(6);
  cast->Collapse();
  document->RebuildItem(merged->SourceItem);
  // Looked up again after the rebuild, so the editor gets the model that is in the tree now and
  // not a pointer taken before it.
  castModel = ModelBelow(merged->SourceItem);
  TImplantCylinderEditing editing;
  editing.Cast = castModel;
  editing.Cylinder = FImplantManager->CylinderModel.get();
  editing.Radius = FImplantManager->Diameter;
  editing.Offset = kCylinderOffset;
  ISkinForms& forms = Host().Forms();
  forms.SetImplantCylinderEditing(EditorOf(feature), editing);
  if (auto* node = castItem ? dynamic_cast<TPModelFeature*>(castItem->GetData()) : nullptr)
    feature->SetDestinationFeature(node);
  // The callback holds a plain pointer to this skin and is kept by the feature, which may outlast
  // it. The weak pointer expires with FAlive, and the call then does nothing; the other
  // registrations in this class use the same guard.
  std::weak_ptr<int> alive = FAlive;
  // Set before the editor is opened, so that an accept cannot arrive without a callback to
  // continue the workflow.
  feature->FOnEditAccepted = [this, alive] {
    if (!alive.expired()) FinishCylinderRegistration();
  };
  if (TFeatureTreeItem* item = ItemOfFeature(feature)) document->EditItem(item);
  DisableButtonsForScan();
}

void TekSkinScanning::FinishCylinderRegistration() {
  ISkinHost& host = Host();
  TScanSubTree* cylinders = SubTree(5);
  if (TORegisterFeature* feature = RegisterFeatureOf(cylinders)) {
    // Dropped so that a later edit of the same feature does not run this final step again.
    feature->FOnEditAccepted = nullptr;
    FImplantRegistrations = host.Forms().ImplantCylinderRegistrations(EditorOf(feature));
  }
  // FImplantRegistrations owns the registrations and this list only points into it, in the same
  // order. The manager receives the address of the list, so the two members must be refilled
  // together whenever the registrations change.
  FImplantRegistrationList.clear();
  for (const auto& r : FImplantRegistrations) FImplantRegistrationList.push_back(r.get());
  FImplantManager->SetRegistrations(&FImplantRegistrationList);
  if (SettingChecked("CheckBoxShowScanInfo")) {
    host.MessageAtMainWindow(BuildScanInfoText(), TMsgDlgType::mtInformation, mbOK);
    host.BringToFront();
  }
  if (cylinders) cylinders->Collapse();
  // The CAD cylinders were merged only to be seen in place: the merged cast
  // keeps the scan with the cylinders cut out.
  if (TScanSubTree* merged = SubTree(6))
    if (TSysModel* cast = ModelBelow(merged->SourceItem)) {
      DeleteFacetsWithFlags(cast, 1u, /*DeleteIsolatedVertices=*/true);
      cast->RenderInvalid = 1;
    }
  EnableButtonsAfterScan();
  if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
}

void TekSkinScanning::MergeImplantByLoadingFiles() {
  ISkinHost& host = Host();
  if (!host.RunMergeImplantForm(FMergeImplantParts)) return;
  const std::string file = FMergeImplantParts.CastCylinders;
  // Only operation 0 with an existing cast file goes on; any other choice leaves the models as
  // they are, without a message.
  if (FMergeImplantParts.Operation != 0 || file.empty() || !FileExists(NativePath(file))) return;
  // A merge that fails says why: the operator chose it and would otherwise
  // see nothing happen.
  try {
    // Comes before the cast is loaded: if the cylinder model cannot be had, the exception leaves
    // the cast in sub-tree 3 unchanged.
    LoadCylinderModel();
    TScanSubTree* cast = SubTree(3);
    TSysModel* model = cast ? SavedModel(cast->SaveForm) : nullptr;
    if (!model) throw Exception("The tree has no cast with cylinders.");
    model->LoadFromFile(NativePath(file), nullptr, 0, 100, /*Repair=*/false);
    model->RenderInvalid = 1;
    StartCylinderRegistration();
    // Reached only if none of the steps above threw.
    FMergeImplantParts.CylindersMerged = true;
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
  }
}

// Opens the editor that aligns the new scan in sub-tree 0 with the previous one, whose mesh
// OfferImplantRegistration placed in sub-tree 1. Accepting the edit leads to
// FinishImplantRegistration.
void TekSkinScanning::StartImplantRegistration() {
  TAssyForm* document = Document();
  TScanSubTree* previous = SubTree(1);
  TScanSubTree* work = SubTree(0);
  TORegisterFeature* feature = RegisterFeatureOf(previous);
  if (!document || !feature || !work) throw Exception("The scanning tree has no registration of implant scans.");
  std::weak_ptr<int> alive = FAlive;
  feature->FOnEditAccepted = [this, alive] {
    if (!alive.expired()) FinishImplantRegistration();
  };
  previous->ExpandSource();
  ShowNearestModel(ItemOfFeature(work->SaveForm));
  if (TFeatureTreeItem* first = work->SourceItem ? work->SourceItem->GetNext() : nullptr) HideNearestModel(first);
  Host().ShowStandardView(*document, 0);
  if (TFeatureTreeItem* item = ItemOfFeature(feature)) document->EditItem(item);
}

void TekSkinScanning::FinishImplantRegistration() {
  ISkinHost& host = Host();
  if (TORegisterFeature* feature = RegisterFeatureOf(SubTree(1))) feature->FOnEditAccepted = nullptr;
  // Sub-tree 2 becomes the current one, so the scan prompt can offer the merge from it and
  // PrepareSuperstructureMerge turns the scan by the angles for 2.
  FCurrentSubTree = 2;
  CollapseSubTrees(2);
  ExpandSubTree(2);
  BeginProgress();
  if (TScanSubTree* points = SubTree(2)) {
    // The source was filled with the previous scan's turned points by OfferImplantRegistration;
    // the rebuild carries them through the operations of the sub-tree.
    if (points->SourceItem) RebuildRange(points->SourceItem);
    points->SetModelVisible(true);
    points->ExpandSource();
  }
  if (SettingChecked("CheckBoxShowScanInfo")) {
    host.MessageAtMainWindow(BuildScanInfoText(), TMsgDlgType::mtInformation, mbOK);
    host.BringToFront();
  }
  host.Beep();
  host.SetControlEnabled(kShowHoles, true);
  host.SetControlDown(kShowHoles, false);
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  EnableButtonsAfterScan();
  if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
  host.SetGaugeLabel(std::string());
}

// Chooses what follows a finished implant scan. In the first two branches the buttons are not
// enabled here, because an editor is opened and its Finish method enables them once the edit is
// accepted.
void TekSkinScanning::CompleteImplantPostProcessing() {
  ISkinHost& host = Host();
  host.Beep();
  host.SetControlDown(kShowHoles, false);
  host.SetControlEnabled(kShowHoles, false);
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  // Tested before the sub-tree numbers: PrepareSuperstructureScan sets the current sub-tree to 0,
  // so a scan waiting for registration would otherwise end in the last branch as a plain finished
  // scan.
  if (FImplantRegistrationPending) {
    StartImplantRegistration();
  } else if (FCurrentSubTree == 3) {
    LoadCylinderModel();
    StartCylinderRegistration();
  } else if (FCurrentSubTree == 4) {
    MergeImplantScans();
    // The merged casts are a finished scan: the workflow goes on from it.
    EnableButtonsAfterScan();
  } else {
    if (SettingChecked("CheckBoxShowScanInfo")) {
      host.MessageAtMainWindow(BuildScanInfoText(), TMsgDlgType::mtInformation, mbOK);
      host.BringToFront();
    }
    EnableButtonsAfterScan();
    host.SetControlEnabled(kShowHoles, true);
  }
}

// ---- Merging the scans of an implant case

void TekSkinScanning::MergeImplantScans() {
  ISkinHost& host = Host();
  host.SetGaugeLabel("Two implant scans are being merged. Please wait...                    ");
  TWaitCursor wait(host);
  // The merge below blocks the window, so the label has to be painted before it starts.
  host.RepaintNow();
  TScanSubTree* superstructureCast = SubTree(4);
  TScanSubTree* merged = SubTree(6);
  TAssyForm* document = Document();
  try {
    // The cylinders' surroundings differ between the two casts (cylinders
    // on one, the superstructure on the other): they are left out.
    if (TSysModel* cast = superstructureCast ? SavedModel(superstructureCast->SaveForm) : nullptr) {
      // The reach is one and a half times the cylinder radius: a diameter of 4 gives 4 / 2 * 1.5 =
      // 3. The facets marked this way are the ones deleted next.
      FImplantManager->SelectNearBases(*cast, static_cast<float>(FImplantManager->Diameter / 2 * 1.5));
      DeleteFacetsWithFlags(cast, 1u, /*DeleteIsolatedVertices=*/true);
      cast->RenderInvalid = 1;
    }
    TORegisterFeature* feature = RegisterFeatureOf(merged);
    TFeatureTreeItem* item = ItemOfFeature(feature);
    if (document && feature && item) {
      // Reset first, so that a success left from an earlier rebuild is not taken for this one.
      feature->SetRebuildSucceeded(/*value=*/false);
      bool registered = false;
      try {
        document->RebuildItem(item);
        registered = feature->GetRebuildSucceeded();
      } catch (const std::exception&) {
        // An exception from the rebuild counts as a failed registration and not as a failed merge:
        // the input mesh is used in its place and the method goes on.
        registered = false;
      }
      if (registered) {
        FImplantManager->CastCylindersToCastSuperstructure = feature->LastTransform;
      } else if (TSysModel* output = feature->OutputMesh(); output && feature->GetInputModel()) {
        // A failed registration leaves the cast where it was scanned.
        output->Assign(*feature->GetInputModel());
        output->RenderInvalid = 1;
      }
    }
  } catch (...) {
    // The same clean-up as on the normal path, so the waiting text does not stay on screen when
    // the error goes on to the caller.
    ExpandSubTree(6);
    host.SetGaugeLabel(std::string());
    throw;
  }
  ExpandSubTree(6);
  host.SetGaugeLabel(std::string());
}

void TekSkinScanning::PrepareSuperstructureMerge() {
  TWaitCursor wait(Host());
  TScanSubTree* current = SubTree(-1);
  TScanSubTree* registration = SubTree(7);
  TScanSubTree* superstructureCast = SubTree(4);
  TSysModel* scanned = current ? SavedModel(current->SaveForm) : nullptr;
  // The current scan must be assigned to sub-tree 7 before the end of this method, where sub-trees
  // 0 and 2, from which it may come, are cleared.
  if (HasFacets(scanned) && registration) {
    if (TSysModel* model = ModelBelow(registration->SourceItem)) {
      model->Assign(*scanned);
      model->Facets.OrFlags(1u);
      // The superstructure lies in the scanner the other way up from the
      // cast.
      constexpr long double kPi = 3.14159265358979323846L;
      // The angles depend on where the scan comes from: the points in sub-tree 2 have already had
      // the half turn of OfferImplantRegistration, those in 0 have not. A scan from another
      // sub-tree is not turned.
      if (FCurrentSubTree == 0) model->TransformBy(EulerToMatrix4x4f(kPi, 0, -kPi / 2), true);
      if (FCurrentSubTree == 2) model->TransformBy(EulerToMatrix4x4f(0, 0, kPi / 2), true);
      model->RenderInvalid = 1;
      if (TAssyForm* document = Document()) document->RebuildItem(registration->SourceItem);
    }
  }
  if (TSysModel* cast = superstructureCast ? SavedModel(superstructureCast->SaveForm) : nullptr) {
    // Reaches further than MergeImplantScans does: a diameter of 4 gives 4 / 2 * 1.8 = 3.6. Here
    // the facets are only marked, not deleted.
    FImplantManager->SelectNearBases(*cast, static_cast<float>(FImplantManager->Diameter / 2 * 1.8));
    // Needs the centre of the first base, so it is skipped when the manager has none.
    if (FImplantManager->Count > 0) TymImplantManager::SelectAbove(*cast, FImplantManager->GetBaseCentre(0));
    cast->RenderInvalid = 1;
  }
  for (int32_t index : {0, 2})
    if (TScanSubTree* sub = SubTree(index)) ClearModelsFrom(sub->SourceItem);
}

void TekSkinScanning::StartSuperstructureRegistration() {
  TAssyForm* document = Document();
  TScanSubTree* registration = SubTree(7);
  auto* feature = registration ? dynamic_cast<TOMultiPtRegisterFeature*>(registration->MultiPtRegister) : nullptr;
  if (!document || !feature) throw Exception("The scanning tree has no superstructure registration.");
  ExpandSubTree(7);
  ExpandSubTree(4);
  if (TScanSubTree* cast = SubTree(4)) ShowNearestModel(ItemOfFeature(cast->SaveForm));
  document->ZoomAll();
  std::weak_ptr<int> alive = FAlive;
  feature->FOnEditAccepted = [this, alive] {
    if (!alive.expired()) SaveTransformInformation();
  };
  feature->InfoImageFileName =
      GetApplicationDir() + NativePath("images\\Pelvara\\PelvaraSkin_Cast_superstructure_Reg.bmp");
  if (TFeatureTreeItem* item = ItemOfFeature(feature)) document->EditItem(item);
  DisableButtonsForScan();
}

// The preparation fills sub-tree 7 and marks the cast, which the registration editor opened next
// works on. The transform found is picked up in SaveTransformInformation when the edit is
// accepted.
void TekSkinScanning::MergeSuperstructure() {
  PrepareSuperstructureMerge();
  StartSuperstructureRegistration();
}

void TekSkinScanning::SaveTransformInformation() {
  TScanSubTree* registration = SubTree(7);
  if (auto* feature = registration ? dynamic_cast<TOMultiPtRegisterFeature*>(registration->MultiPtRegister) : nullptr) {
    feature->FOnEditAccepted = nullptr;
    // The superstructure's place on its cast is what this registration
    // found.
    FImplantManager->SuperstructureToCastSuperstructure = feature->LastTransform;
  }
  TSkinSaveDialog dialog;
  dialog.Title = "Save Transfor Information";
  dialog.Filter = "Text files (*.txt)|*.TXT";
  dialog.DefaultExt = "txt";
  // The manager has its new transform before the report is saved. Cancelling the dialog only
  // leaves out the file: the transform is kept and the buttons are enabled in either case.
  if (Host().RunSaveDialog(dialog)) FImplantManager->SaveReport(dialog.FileName);
  EnableButtonsAfterScan();
}
