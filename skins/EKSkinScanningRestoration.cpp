// The scanning skin's dental restoration: the object prompt and the scan
// form presets of each dental object (die, bridge, cast, bite, impression),
// the scans that follow one another, the registration of scanned dies into
// the cast scan with its alignment history, the registration of an
// impression to the previous one, and the die files the save writes.

#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// These are the values of FScanObject and of the presetObject argument of PromptRestorationObject.
// As an argument 0 means that nothing is preset and the user is asked; 1 stands for a prompt left
// without a choice and ends in the default case that throws.
constexpr uint8_t kDieObject = 2;
constexpr uint8_t kBridgeObject = 3;
constexpr uint8_t kCastObject = 4;
constexpr uint8_t kBiteObject = 5;
constexpr uint8_t kBridgeAfterImpressionObject = 6;
constexpr uint8_t kImpressionObject = 7;
// The cast's own points keep this vertex flag through the die merges.
constexpr uint32_t kCastPointFlag = 0x40;
constexpr uint8_t kDisplayCulling = 8;

constexpr char kDiePreScan[] = "Server\\Teeth\\Swing\\Die PreScan.txt";
constexpr char kMoreDiesPreScan[] = "Server\\Teeth\\Swing\\More dies PreScan.txt";
constexpr char kCastPreScan[] = "Server\\Teeth\\Swing\\PreCastScan.txt";

TMatrix4x4f RotationAboutY(float cosine, float sine) {
  return {{{cosine, 0, sine, 0}, {0, 1, 0, 0}, {-sine, 0, cosine, 0}, {0, 0, 0, 1}}};
}

// The turn about Y that brings a principal axis into the Y-Z plane.
TMatrix4x4f AxisTurn(const TVector3f& axis) {
  // With the matrix applied to a column vector the new X is cosine * X + sine * Z, which these
  // values make 0, while Z becomes r. For the axis (3, 0, 4), r is 5, cosine 0.8 and sine -0.6: X
  // gives 2.4 - 2.4 = 0 and Z gives 1.8 + 3.2 = 5. Y is untouched, so the axis need not be of unit
  // length.
  const float r = std::sqrt(axis.X * axis.X + axis.Z * axis.Z);
  // An axis along Y has no part in the X-Z plane. It already lies in the Y-Z plane, and dividing
  // by r would give no usable angle.
  if (r == 0) return IdentityMatrix4x4f;
  return RotationAboutY(axis.Z / r, -axis.X / r);
}

// Accepts null: the casts then yield null, so callers can pass a sub-tree member without testing
// it first. Null also comes back for a feature of another class or one whose output is not a
// TSysModel.
TSysModel* OutputOf(TObject* feature) {
  auto* f = dynamic_cast<TOFeature*>(feature);
  return f ? dynamic_cast<TSysModel*>(f->GetOutputModel()) : nullptr;
}

TSysModel* InputOf(TObject* feature) {
  auto* f = dynamic_cast<TOFeature*>(feature);
  return f ? f->GetInputModel() : nullptr;
}

// The centre and first principal axis of a model's vertices.
void PrincipalAxisOf(TSysModel& model, TVector3f& centre, TVector3f& axis) {
  TSysVertexCoreList list;
  for (TSysVertex* v : model.Vertices) list.Add(v);
  PrincipalAxisOfVertices(list, centre, axis);
}

// The die scans rebuild the scan's model, which marks every copy of it out
// of date, the cast's sub-tree among them. The cast stands as it was
// scanned (rebuilding it would copy the die scan into it), and the die
// register and the merge refuse inputs that are out of date.
void KeepSubTreeBuilt(TFeatureTreeItem* source) {
  // The walk covers the source and the items after it, up to the next copy or new-model node,
  // where another sub-tree begins. The source may be such a node itself, so it is left out of that
  // test; otherwise the loop would end before doing anything.
  for (TFeatureTreeItem* at = source; at; at = at->GetNext()) {
    TObject* o = at->GetData();
    if (at != source &&
        (IsOfClass(o, "TSCopyFeatureForm") || IsOfClass(o, "TSCopyFeature") || IsOfClass(o, "TSNewModelFeatureForm")))
      break;
    // Just the out-of-date state is overwritten. A feature in any other state keeps it, so a
    // failure is not turned into a built feature here.
    if (IFeatureInterface* feature = GetFeatureInterface(o); feature && feature->GetState() == rsNeedsRebuild)
      feature->SetState(rsBuilt);
  }
}

void SavePointsOf(const TSysModel& model, const std::string& fileName) {
  TSysModel points;
  // The vertices alone go into a temporary model, so the point file is written from a model
  // without the source's facets.
  points.Vertices.Assign(model.Vertices);
  points.SavePointFile(NativePath(fileName), nullptr, 0, 100);
}

}  // namespace

TDieHistory::TDieHistory()
    : Models(std::make_unique<TSysModelCoreListOwner>()), Scans(std::make_unique<TSysModelCoreListOwner>()) {
  // A slot that no die has used holds the identity, so taking its transform back out of a scan
  // changes nothing.
  Transforms.fill(IdentityMatrix4x4f);
}

TDieHistory::~TDieHistory() = default;

// ---- Scan form presets

void TekSkinScanning::PresetScanForm(const std::vector<std::pair<const char*, std::string>>& values) {
  // Does nothing while there is no scan form, so the Prepare methods can list their presets
  // without testing for it. The values are control texts: a check box is "-1" when checked, as the
  // tests of CheckBoxMultipleScanning rely on, and "0" when not.
  if (!FScanForm) return;
  ISkinForms& forms = Host().Forms();
  for (const auto& [control, value] : values) forms.SetControlValue(FScanForm, control, value);
}

// The combo box is set by index and not by the quality itself, so the value goes through
// PointQualityValueToIndex first.
void TekSkinScanning::SetScanPointQuality(const std::string& control, int32_t quality) {
  const int32_t index = PointQualityValueToIndex(quality);
  if (FScanForm) Host().Forms().SetControlValue(FScanForm, control, std::to_string(index));
}

// Turns a track bar setting into the speed of the scan form. The position is counted from the low
// end of the bar: with a range of 10 to 60 and a setting of 35 the map gets position 25 on a span
// of 0 to 50, together with the configured minimum and maximum speed. The result is rounded to a
// whole number.
void TekSkinScanning::SetLinearAxisSpeed(const std::string& trackBar) {
  if (!FScanForm || !FScanSettingsForm) return;
  ISkinForms& forms = Host().Forms();
  int32_t low = 0, high = 0;
  // Without the range of the bar the setting cannot be placed on it, so the scan form keeps the
  // speed it has.
  if (!forms.ControlRange(FScanSettingsForm, trackBar, low, high)) return;
  const float position = static_cast<float>(SettingNumber(Setting(trackBar)) - low);
  const float speed = TwoSegmentLinearMap(static_cast<float>(SettingNumber(Setting("PBSuperSpinTS1LinearSpeedMin"))),
                                          static_cast<float>(SettingNumber(Setting("PBSuperSpinTS1LinearSpeedMax"))), 0,
                                          static_cast<float>(high - low), position);
  forms.SetControlValue(FScanForm, "EditLinearAxisSpeed", std::to_string(std::lround(speed)));
}

// ---- The object prompt

void TekSkinScanning::PromptRestorationObject(int32_t defaultPicture, uint8_t presetObject) {
  ISkinHost& host = Host();
  // Multiple scanning takes precedence over both the preset and the prompt: the object is then a
  // die whatever the caller asked for.
  const bool multipleScanning = FScanForm && host.Forms().ControlValue(FScanForm, "CheckBoxMultipleScanning") == "-1";
  const bool preset = presetObject != 0;
  uint8_t object = presetObject;
  if (multipleScanning) {
    object = kDieObject;
  } else if (!preset) {
    TObjectPrompt prompt;
    prompt.Text = "Please insert the object into the scanner and select the scan type:";
    prompt.DefaultImage = defaultPicture;
    const bool impressions = SettingChecked("ChBoxImpScan");
    prompt.Buttons[0] = {SettingChecked("CheckBoxInlay") ? "Inlay" : "Die", "images\\Pelvara\\DentalDie.bmp"};
    prompt.Buttons[1] = {"Bridge", "images\\Pelvara\\DentalBridge.bmp"};
    prompt.Buttons[2] = {"Cast", "images\\Pelvara\\DentalCast.bmp"};
    prompt.Buttons[3] = {"Bite", "images\\Pelvara\\DentalBite.bmp"};
    prompt.Buttons[4] = impressions ? TObjectPromptButton{"Impression", "images\\Pelvara\\DentalImpression.bmp"}
                                    : TObjectPromptButton{"Wax-up", "images\\Pelvara\\DentalWaxup.bmp"};
    if (!impressions) prompt.ClientWidth = 552;
    // The answers stand for the five buttons in their order. The fifth gives the impression object
    // even when it is labelled Wax-up, and the check of ChBoxImpScan further down then refuses it.
    switch (host.ShowObjectPrompt(prompt)) {
      case mrOk:
        object = kDieObject;
        break;
      case mrYes:
        object = kBridgeObject;
        break;
      case mrRetry:
        object = kCastObject;
        break;
      case mrIgnore:
        object = kBiteObject;
        break;
      case mrYesToAll:
        object = kImpressionObject;
        break;
      default:
        object = 1;
        break;
    }
  }
  // Cleared before the switch because PrepareDieScan may set it again through RegisterDiesToCast.
  // Left over from an earlier die, it would make ContinueRestorationAfterScan treat a plain die
  // scan as one to be merged.
  FDieRegistrationBegun = false;
  // The casts' registrations belong to the orthodontic flow, which may have
  // turned them on in this session: a restoration's cast passes them
  // unregistered, or its saved cast would be moved onto a two-sided model.
  for (int32_t index : {1, 2})
    if (TScanSubTree* sub = SubTree(index))
      for (TObject* registration : {sub->TwoSideRegister, sub->CastAutoRegister})
        if (auto* reg = dynamic_cast<TORegisterFeature*>(registration)) reg->SkipRegistration = true;
  // The impression's answer is for the bridge scanned on it next.
  if (object != kBridgeAfterImpressionObject) FRegisterToPreviousImpression = false;
  // Must be set before the Prepare methods run: PrepareImpressionScan serves two objects and reads
  // FScanObject to tell them apart.
  FScanObject = object;
  switch (object) {
    case kDieObject:
      PrepareDieScan(preset);
      break;
    case kBridgeObject:
      PrepareBridgeScan();
      break;
    case kCastObject:
      PrepareCastScan();
      // PrepareCastScan leaves the sequence file and the user selection open, and this answer
      // settles them. Just an explicit No gives the full cast sequence; every other answer gives
      // the selection scan.
      if (MessageDlgWide("Perform a selection scan?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo)
        PresetScanForm(
            {{"Edit_SequenceFile", "Server\\Teeth\\Swing\\Full Cast PreScan.txt"}, {"ChBoxUserSelection", "0"}});
      else
        PresetScanForm({{"Edit_SequenceFile", kCastPreScan}, {"ChBoxUserSelection", "-1"}});
      break;
    case kBiteObject:
      PrepareBiteScan();
      break;
    case kBridgeAfterImpressionObject:
    case kImpressionObject:
      if (!SettingChecked("ChBoxImpScan")) throw Exception("This function is not fully implemented yet!");
      PrepareImpressionScan();
      break;
    default:
      // The object is reset before the throw, so the methods that test FScanObject later do not
      // act on a scan that was cancelled.
      FScanObject = 0;
      throw Exception("Scan cancelled by the user!");
  }
}

// ---- Each object's preparation

void TekSkinScanning::PrepareDieScan(bool preset) {
  FCurrentSubTree = 0;
  // Drops a scan of two dies left from an earlier round, whose second half RegisterSecondDie would
  // otherwise still be able to use.
  FDieWorkModel.reset();
  // FMultipleDies is used as the last round left it. During a registration PromptNextDie decides
  // it anew for each insertion and sets the sequence file again.
  PresetScanForm({{"Edit_SequenceFile", FMultipleDies ? kMoreDiesPreScan : kDiePreScan},
                  {"CheckBoxSelection", "0"},
                  {"EditDiameter", "20"},
                  {"ChBoxVisualHQPts", "-1"},
                  {"PBSpinZoomRadius", "20"},
                  {"ChBoxRemovePtsWithLowQual", "-1"},
                  {"ChBoxUserSelection", "0"}});
  SetScanPointQuality("ComboBoxVisualPtQuality", 30);
  SetScanPointQuality("ComboBoxThreshRemovePtsWithLowQual", 20);
  ISkinForms& forms = Host().Forms();
  if (FScanForm) forms.SetControlCaption(FScanForm, "LabelDentalObj", "Die");
  if (FScanSettingsForm) forms.SetControlValue(FScanSettingsForm, "ComboBoxFinalView", "1");
  SetLinearAxisSpeed("TrackBarSpeedDie");
  if (TScanSubTree* sub = SubTree(0)) {
    sub->ViewButton = "ToolbarPelvaraVisualBtnDie";
    if (sub->DecimateForm)
      forms.SetControlValue(sub->DecimateForm, "EditPercentageOfOriginal", Setting("PBSpinDecDie"));
  }
  // A new die cuts off the history behind the die now shown, as an edit after an undo does. With
  // three dies kept and AlignmentIndex at 1, the third is dropped and the index stays 1.
  TrimDieModels(FDieHistory->AlignmentIndex);
  if (SettingChecked("CheckBoxInlay"))
    PresetScanForm({{"CheckBoxMotionPlanning", "-1"}, {"ChBoxStereo", "-1"}, {"SpinLinearSpeed", "75"}});
  else
    PresetScanForm({{"CheckBoxMotionPlanning", "0"}});
  // Dies scanned in multiple scanning mode are not merged into a cast; RegisterDiesToCast throws
  // in that mode, so the method must end before it.
  if (FScanForm && forms.ControlValue(FScanForm, "CheckBoxMultipleScanning") == "-1") return;
  // The clearing has to come before the merged model is looked up below: a cast that has been
  // saved is finished with, and the new die is not meant for it.
  if (FModelSaved)
    if (TScanSubTree* cast = SubTree(1)) ClearModelsFrom(cast->SourceItem);
  TScanSubTree* cast = SubTree(1);
  TSysModel* merged = cast ? OutputOf(cast->TeethScanMerge) : nullptr;
  // Without a cast mesh there is nothing to merge into, and the die is scanned on its own.
  if (!merged || merged->Facets.Count == 0) return;
  // A caller that named the die object, as ContinueRestorationAfterScan does after a bridge, has
  // already decided on the merge, so the question is skipped.
  if (preset || MessageDlgWide("Merge die into cast", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
    FDieRegistrationRetry = false;
    RegisterDiesToCast();
  }
}

// A bridge goes into sub-tree 1, the one the dies are later merged into, so it replaces the cast
// there and all that was registered to it. The selection is on because the dental object is
// scanned in chosen areas after the pre-scan.
void TekSkinScanning::PrepareBridgeScan() {
  FCurrentSubTree = 1;
  PresetScanForm({{"Edit_SequenceFile", kCastPreScan},
                  {"CheckBoxSelection", "-1"},
                  {"EditDiameter", "70"},
                  {"ChBoxVisualHQPts", "-1"},
                  {"ChBoxRemovePtsWithLowQual", "-1"},
                  {"CheckBoxMotionPlanning", "0"},
                  {"ChBoxUserSelection", "-1"}});
  SetScanPointQuality("ComboBoxVisualPtQuality", 20);
  SetScanPointQuality("ComboBoxThreshRemovePtsWithLowQual", 10);
  ISkinForms& forms = Host().Forms();
  if (FScanForm) forms.SetControlCaption(FScanForm, "LabelDentalObj", "Bridge");
  if (FScanSettingsForm) forms.SetControlValue(FScanSettingsForm, "ComboBoxFinalView", "1");
  SetLinearAxisSpeed("TrackBarSpeedBridge");
  if (TScanSubTree* dies = SubTree(0)) ClearModelsFrom(dies->SourceItem);
  if (TScanSubTree* sub = SubTree(1)) sub->ViewButton = "ToolbarPelvaraVisualBtnCast";
  if (TObject* triangulate = CurrentTriangulateForm()) {
    forms.SetControlValue(triangulate, "ChBoxMaxCurvature", "-1");
    forms.SetControlValue(triangulate, "ChBoxTriangulateIslands", "-1");
  }
  // The history, the marked positions and FDieIndex count the same dies and must be reset
  // together. A leftover index would make MergeDieIntoCast take the first new die for one it had
  // merged before.
  TrimDieModels(-1);
  ClearAnnotations();
  FDieIndex = 0;
  if (TScanSubTree* sub = SubTree(1); sub && sub->DecimateForm)
    forms.SetControlValue(sub->DecimateForm, "EditPercentageOfOriginal", Setting("PBSpinDecBridge"));
}

// Sets what the two kinds of cast scan share. The sequence file and ChBoxUserSelection are left to
// PromptRestorationObject, which asks for them after this method returns.
void TekSkinScanning::PrepareCastScan() {
  FCurrentSubTree = 1;
  PresetScanForm({{"CheckBoxSelection", "-1"},
                  {"EditDiameter", "70"},
                  {"ChBoxVisualHQPts", "-1"},
                  {"ChBoxRemovePtsWithLowQual", "-1"},
                  {"ChBoxRemoveSelectedVertices", "0"},
                  {"CheckBoxMotionPlanning", "0"}});
  SetScanPointQuality("ComboBoxVisualPtQuality", 20);
  SetScanPointQuality("ComboBoxThreshRemovePtsWithLowQual", 10);
  ISkinForms& forms = Host().Forms();
  if (FScanForm) forms.SetControlCaption(FScanForm, "LabelDentalObj", "Cast");
  if (FScanSettingsForm) forms.SetControlValue(FScanSettingsForm, "ComboBoxFinalView", "1");
  SetLinearAxisSpeed("TrackBarSpeedCast");
  // The dies and the bite belong to the cast that is being replaced, so both sub-trees are emptied
  // along with it.
  for (int32_t index : {0, 4})
    if (TScanSubTree* sub = SubTree(index)) ClearModelsFrom(sub->SourceItem);
  if (TScanSubTree* sub = SubTree(1)) sub->ViewButton = "ToolbarPelvaraVisualBtnCast";
  if (TObject* triangulate = CurrentTriangulateForm()) forms.SetControlValue(triangulate, "ChBoxMaxCurvature", "0");
  TrimDieModels(-1);
  ClearAnnotations();
  FDieIndex = 0;
  if (TScanSubTree* sub = SubTree(1); sub && sub->DecimateForm)
    forms.SetControlValue(sub->DecimateForm, "EditPercentageOfOriginal", Setting("PBSpinDecCast"));
}

// The bite has sub-tree 4 to itself and leaves the cast in sub-tree 1 alone, but the dies are
// cleared. It has no settings of its own for speed and decimation and uses those of the bridge.
void TekSkinScanning::PrepareBiteScan() {
  FCurrentSubTree = 4;
  PresetScanForm({{"EditDiameter", "70"},
                  {"ChBoxVisualHQPts", "-1"},
                  {"ChBoxRemovePtsWithLowQual", "-1"},
                  {"CheckBoxMotionPlanning", "0"}});
  SetScanPointQuality("ComboBoxVisualPtQuality", 20);
  SetScanPointQuality("ComboBoxThreshRemovePtsWithLowQual", 20);
  ISkinForms& forms = Host().Forms();
  if (FScanForm) forms.SetControlCaption(FScanForm, "LabelDentalObj", "Bite");
  if (FScanSettingsForm) forms.SetControlValue(FScanSettingsForm, "ComboBoxFinalView", "1");
  SetLinearAxisSpeed("TrackBarSpeedBridge");
  if (TScanSubTree* dies = SubTree(0)) ClearModelsFrom(dies->SourceItem);
  if (TScanSubTree* sub = SubTree(4)) {
    sub->ViewButton = "ToolbarPelvaraVisualBtnBite";
    // The property is looked up by name at run time, since the form is held without its concrete
    // class. A missing form, class or property, or a property without a setter, skips the step
    // without an error.
    if (const TPropInfo* info = sub->TransformForm && sub->TransformForm->ClassType()
                                    ? sub->TransformForm->ClassType()->FindPropertyIgnoreCase("IgnoreRebuildState")
                                    : nullptr;
        info && info->SetOrd)
      info->SetOrd(*sub->TransformForm, 1);
    if (sub->DecimateForm)
      forms.SetControlValue(sub->DecimateForm, "EditPercentageOfOriginal", Setting("PBSpinDecBridge"));
  }
  // A selection left by the bridge scan can serve the bite as well, which saves the user from
  // selecting again. Without one the bite gets its own pre-scan and a user selection.
  const TSysModel* bridge = FScanForm ? forms.ScanSelection(FScanForm, /*bridge=*/true) : nullptr;
  if (bridge && bridge->Vertices.Count > 0) {
    if (MessageDlgWide("Do you want to use the same selection as the bridge scan?", TMsgDlgType::mtConfirmation,
                       mbYes | mbNo) != mrNo)
      PresetScanForm(
          {{"Edit_SequenceFile", "server\\teeth\\swing\\Second bite prescan.txt"}, {"ChBoxUserSelection", "0"}});
  } else {
    PresetScanForm({{"Edit_SequenceFile", "Server\\Teeth\\Swing\\PreBiteScan.txt"}, {"ChBoxUserSelection", "-1"}});
  }
}

void TekSkinScanning::PrepareImpressionScan() {
  PresetScanForm({{"CheckBoxSelection", "-1"},
                  {"EditDiameter", "70"},
                  {"ChBoxVisualHQPts", "0"},
                  {"CheckBoxMotionPlanning", "0"},
                  {"ChBoxRemovePtsWithLowQual", "0"}});
  ISkinForms& forms = Host().Forms();
  if (FScanForm) forms.SetControlCaption(FScanForm, "LabelDentalObj", "Impression");
  if (FScanSettingsForm) forms.SetControlValue(FScanSettingsForm, "ComboBoxFinalView", "2");
  // The impression itself goes into sub-tree 2 and the bridge scanned on it into sub-tree 3. Each
  // run clears just its own sub-tree, so the impression survives the bridge scan that follows it.
  if (FScanObject == kBridgeAfterImpressionObject) {
    if (TScanSubTree* sub = SubTree(3)) ClearModelsFrom(sub->SourceItem);
    FCurrentSubTree = 3;
    SetLinearAxisSpeed("TrackBarSpeedBridge");
    // No user selection here: ContinueRestorationAfterScan goes on to this scan when the
    // impression scan has left a selection to work with.
    PresetScanForm({{"ChBoxUserSelection", "0"}});
  } else {
    PresetScanForm({{"Edit_SequenceFile", "Server\\Teeth\\Swing\\PreImpressionScan.txt"}});
    if (TScanSubTree* sub = SubTree(2)) ClearModelsFrom(sub->SourceItem);
    FCurrentSubTree = 2;
    SetLinearAxisSpeed("TrackBarSpeedDie");
    PresetScanForm({{"ChBoxUserSelection", "-1"}});
  }
  // Sub-tree 3 still holds the result of the round before while a new impression is being
  // prepared, so this is the moment to ask about registering to it.
  TScanSubTree* previous = SubTree(3);
  TSysModel* transformed = previous ? ModelBelow(ItemOfFeature(previous->TransformForm)) : nullptr;
  if (!transformed || transformed->Facets.Count == 0) return;
  if (MessageDlgWide("Register to previous impression?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrNo) return;
  // The answer has to last through the next scan. PromptRestorationObject keeps it for
  // kBridgeAfterImpressionObject alone, and ContinueRestorationAfterScan reads it once that scan
  // is done.
  FRegisterToPreviousImpression = true;
  TScanSubTree* target = SubTree(5);
  TAssyForm* document = Document();
  // The node after the source of sub-tree 5 receives the previous result. It is filled now because
  // the bridge scan that follows clears sub-tree 3.
  TFeatureTreeItem* node = target && target->SourceItem ? target->SourceItem->GetNext() : nullptr;
  TSysModel* saved = document && previous->SavedModelItem ? document->GetItemModel(previous->SavedModelItem) : nullptr;
  if (!node || !saved) return;
  if (TSysModel* model = document->GetItemModel(node)) {
    model->Assign(*saved);
    document->RebuildItem(node);
  }
}

// ---- What follows a restoration scan

bool TekSkinScanning::ContinueRestorationAfterScan() {
  // True means that the next step has been started here, be it a scan, a registration or the end
  // of an impression; false leaves the follow-up to the caller. The chains are impression, then
  // bridge on it, then registration to the previous one; and bridge, then die, then merge.
  if (GetApplicationType() != atDental) return false;
  ISkinHost& host = Host();
  // The object label the die scan set is this scan's object.
  if (FScanObject == kDieObject && FDieRegistrationBegun) {
    if (FMultipleDies) {
      // The register's input holds both dies of the scan. RegisterSecondDie overwrites that input
      // with one die at a time, so the full scan is put aside first.
      if (TSysModel* die = InputOf(FDieRegisterFeature)) {
        FDieWorkModel = std::make_unique<TSysModel>();
        FDieWorkModel->Assign(*die);
      }
      RegisterSecondDie();
    } else {
      MergeDieIntoCast();
    }
    host.Beep();
    return true;
  }
  if (FScanObject == kBridgeAfterImpressionObject && FRegisterToPreviousImpression) {
    host.Beep();
    StartImpressionRegistration();
    return true;
  }
  // The two cases above depend on flags that are set during a registration and hold for every
  // dental application. What follows is for the restoration application.
  if (GetDentalApplication() != daRestoration) return false;
  if (FScanObject == kImpressionObject) {
    // Without a selected area on the impression there is nothing for the bridge scan to cover, so
    // the flow stops here and gives the buttons back.
    const TSysModel* selection = FScanForm ? host.Forms().ScanSelection(FScanForm, /*bridge=*/false) : nullptr;
    if (selection && selection->Vertices.Count > 0) {
      CollapseSubTrees(-1);
      PerformScan(kBridgeAfterImpressionObject);
      ShowScanNode();
    } else {
      host.Beep();
      ExpandSubTree(-1);
      EnableButtonsAfterScan();
    }
    return true;
  }
  if (FScanObject == kBridgeObject) {
    host.Beep();
    // The object is passed on, so PrepareDieScan does not ask whether the die should be merged
    // into the bridge just scanned.
    PerformScan(kDieObject);
    return true;
  }
  return false;
}

// Has an effect just while a die registration is running. In any other scan the out-of-date marks
// on the cast are meant and must stay.
void TekSkinScanning::KeepCastForDieScan() {
  if (GetApplicationType() != atDental || FScanObject != kDieObject || !FDieRegistrationBegun) return;
  if (TScanSubTree* cast = SubTree(1)) KeepSubTreeBuilt(cast->SourceItem);
}

bool TekSkinScanning::IsRestorationCastScan() const {
  return GetApplicationType() == atDental && GetDentalApplication() == daRestoration && FScanObject == kCastObject;
}

// Returns false, with nothing changed, when the scan is not a restoration cast or a needed node is
// missing, so the caller can fall back on its normal path.
bool TekSkinScanning::MeshRestorationCast() {
  if (!IsRestorationCastScan()) return false;
  TScanSubTree* work = SubTree(0);
  TScanSubTree* cast = SubTree(1);
  TFeatureTreeItem* triangulate = work ? ItemOfFeature(work->TriangulateContainer) : nullptr;
  TSysModel* mesh = triangulate ? ModelBelow(triangulate) : nullptr;
  if (!mesh || !cast || !cast->SourceItem || !work->SourceItem) return false;
  // The cast's points are sub-scans like a die's: the work sub-tree aligns
  // and triangulates them, and the cast's own sub-tree starts from the mesh
  // (as the orthodontic casts do), so the merge gets the dies standing on it.
  RebuildRange(work->SourceItem, triangulate);
  // The mesh lives in the work sub-tree and is held by reference, so it has to be placed in the
  // cast before the next line clears that sub-tree.
  PlaceModelInto(1, *mesh);
  ClearModelsFrom(work->SourceItem);
  // The rebuild starts after the source item, which now holds the placed mesh as the starting
  // point for the rest of the sub-tree.
  RebuildRange(cast->SourceItem->GetNext());
  return true;
}

// ---- The die registration

TObject* TekSkinScanning::DieSelectionEditor() const {
  auto* feature = dynamic_cast<TFeature*>(FAnnotationsInspection);
  return feature ? feature->GetForm() : nullptr;
}

TqeAnnotation* TekSkinScanning::MarkedDie(int32_t index) const {
  auto* inspection = dynamic_cast<TIAnnotationsFeature*>(FAnnotationsInspection);
  return inspection ? inspection->GetAnnotation(index) : nullptr;
}

// Without an annotations feature the count is 0, which callers handle in the same way as no dies
// marked.
int32_t TekSkinScanning::MarkedDieCount() const {
  auto* inspection = dynamic_cast<TIAnnotationsFeature*>(FAnnotationsInspection);
  return inspection ? inspection->Count() : 0;
}

namespace {

// An editor's done callback that calls Operation on the skin while the
// skin exists; its failures are shown, since no caller is there to take
// them.
std::function<void()> SkinCallback(TekSkinScanning* skin, const std::shared_ptr<int>& alive,
                                   void (TekSkinScanning::*operation)()) {
  // No operation gives an empty function, which is how a callback is switched off.
  if (!operation) return nullptr;
  // A weak pointer is kept so that the callback does not prolong the life of the token. The raw
  // skin pointer next to it must not be used before the token has been tested.
  std::weak_ptr<int> watch = alive;
  return [skin, watch, operation] {
    if (watch.expired()) return;
    try {
      (skin->*operation)();
    } catch (const std::exception& e) {
      ShowMessageWide(ExceptionMessage(e));
    }
  };
}

}  // namespace

void TekSkinScanning::SetDieRegisterCallback(void (TekSkinScanning::*operation)()) {
  if (auto* feature = dynamic_cast<TFeature*>(FDieRegisterFeature))
    feature->FOnEditAccepted = SkinCallback(this, FAlive, operation);
}

void TekSkinScanning::SetAnnotationsCallback(void (TekSkinScanning::*operation)()) {
  if (auto* feature = dynamic_cast<TFeature*>(FAnnotationsInspection))
    feature->FOnEditAccepted = SkinCallback(this, FAlive, operation);
}

// Starts the registration round: it marks the points of the cast, opens the editor for the die
// positions and returns. The round goes on in ContinueDieRegistration when the editor is accepted,
// then through PromptNextDie, StartNextDieScan, the scan and MergeDieIntoCast, once per insertion.
void TekSkinScanning::RegisterDiesToCast() {
  auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature);
  TScanSubTree* cast = SubTree(1);
  auto* merge = cast ? dynamic_cast<TOTeethScanMergeFeature*>(cast->TeethScanMerge) : nullptr;
  const bool multipleScanning = FScanForm && Host().Forms().ControlValue(FScanForm, "CheckBoxMultipleScanning") == "-1";
  if (!reg || !merge || multipleScanning) throw Exception("Not able to register scan. No register component assigned.");
  reg->SelectionDepth = static_cast<float>(SettingNumber(Setting("PBSpinTopRegistration")));
  if (TScanSubTree* dies = SubTree(0)) ClearModelsFrom(dies->SourceItem);
  ShowCast();
  // Flagged while the input holds the cast alone, so that SaveCastWithDies can later tell its
  // points from those the dies bring. KeepCastPoints must follow at once, as it records the flags
  // by vertex order.
  if (TSysModel* castModel = merge->GetInputModel())
    for (TSysVertex* v : castModel->Vertices) v->Flags |= kCastPointFlag;
  KeepCastPoints();
  SetAnnotationsCallback(&TekSkinScanning::ContinueDieRegistration);
  // Reset before editing, so that ContinueDieRegistration sees whether the user cleared the
  // positions in this edit and not in an earlier one.
  if (auto* inspection = dynamic_cast<TIAnnotationsFeature*>(FAnnotationsInspection)) inspection->Cleared = false;
  if (TObject* editor = DieSelectionEditor()) {
    ISkinForms& forms = Host().Forms();
    forms.SetControlVisible(editor, "GroupSelectDie", true);
    forms.SetControlVisible(editor, "GroupInsertDie", false);
  }
  if (TAssyForm* document = Document())
    if (TFeatureTreeItem* item = ItemOfFeature(FAnnotationsInspection)) document->EditItem(item);
  // Set last. On the way from PromptRestorationObject, which has cleared it, an exception in the
  // steps above leaves it false and the next die scan is not taken for one to be merged.
  FDieRegistrationBegun = true;
}

// Serves two editors. In a retry the register's editor was accepted with new match points, so the
// items behind it are rebuilt and the merge is tried again; otherwise the die positions were
// accepted and the first die is asked for.
void TekSkinScanning::ContinueDieRegistration() {
  if (FDieRegistrationRetry) {
    if (TFeatureTreeItem* item = ItemOfFeature(FDieRegisterFeature); item && item->GetNext())
      RebuildRange(item->GetNext());
    MergeDieIntoCast();
    return;
  }
  if (auto* inspection = dynamic_cast<TIAnnotationsFeature*>(FAnnotationsInspection);
      inspection && inspection->Cleared) {
    inspection->Cleared = false;
    // The old positions are gone, so the counting of dies starts over with the first of the new
    // ones.
    FDieIndex = 0;
  }
  // Each die keeps its register transform in one of the slots: more dies
  // than slots go back to the selection.
  if (MarkedDieCount() > TDieHistory::kSlots) {
    ShowMessageWide(Format("At most %d dies can be registered to one cast. Please remove the extra positions.",
                           {TDieHistory::kSlots}));
    RegisterDiesToCast();
    return;
  }
  PromptNextDie();
}

// Asks for the die at FDieIndex, or for two at once when pairs are switched on and another
// position follows. Accepting the editor then leads to StartNextDieScan.
void TekSkinScanning::PromptNextDie() {
  // A retry that failed again leaves the depth at 3, so each new die starts from the setting once
  // more.
  if (auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature))
    reg->SelectionDepth = static_cast<float>(SettingNumber(Setting("PBSpinTopRegistration")));
  FDieRegistrationRetry = false;
  SetAnnotationsCallback(&TekSkinScanning::StartNextDieScan);
  const int32_t d = FDieIndex;
  const bool pairs = SettingChecked("ChBoxMultipleDiesScanning");
  std::string first, second;
  // With three marked dies and pairs on, index 0 gives 1 < 3, so dies 1 and 2 go in at A and C.
  // After both are merged the index is 2, 3 < 3 fails, and die 3 goes in alone at B.
  FMultipleDies = d + 1 < MarkedDieCount() && pairs;
  if (FMultipleDies) {
    first = Format("Please insert die %d at position A", {d + 1});
    second = Format("and die %d at position C.", {d + 2});
  } else if (pairs) {
    first = Format("Please insert die %d at position B.", {d + 1});
  } else {
    first = Format("Please insert die %d into the scanner.", {d + 1});
  }
  ISkinForms& forms = Host().Forms();
  if (TObject* editor = DieSelectionEditor()) {
    forms.SetControlVisible(editor, "GroupSelectDie", false);
    forms.SetControlVisible(editor, "GroupInsertDie", true);
    forms.SetControlCaption(editor, "LabelInsert1", first);
    forms.SetControlCaption(editor, "LabelInsert2", second);
  }
  // The pre-scan has to match the number of dies inserted, so it is chosen again each time
  // FMultipleDies is decided.
  PresetScanForm({{"Edit_SequenceFile", FMultipleDies ? kMoreDiesPreScan : kDiePreScan}});
  if (TAssyForm* document = Document())
    if (TFeatureTreeItem* item = ItemOfFeature(FAnnotationsInspection)) document->EditItem(item);
}

// Runs when the user confirms that the die is inserted. It gives the register its match points
// before the scan starts, because the registration uses them as soon as the scan is through.
void TekSkinScanning::StartNextDieScan() {
  if (TSkinButton* again = Button("btnekRedoRegistration")) again->SetEnabled(false);
  TqeAnnotation* marked = MarkedDie(FDieIndex);
  if (MarkedDieCount() == 0 || !marked || !marked->Point) {
    // The buttons are given back before the throw, so the user is not left with a locked toolbar
    // when no die position is marked.
    EnableButtonsAfterScan();
    throw Exception("Failed to start scan. No dies selected.");
  }
  if (auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature)) {
    // The marked position on the cast is matched with the origin of the scan, where a single die
    // is expected to stand.
    reg->DestMatchPoint = marked->Point->Position;
    reg->InputMatchPoint = TVector3f{0, 0, 0};
  }
  CollapseSubTrees(-1);
  FCurrentSubTree = 0;
  if (TAssyForm* document = Document())
    if (TFeatureTreeItem* scanItem = ItemOfFeature(FScanForm)) document->EditItem(scanItem);
  ShowScanNode();
}

// Handles either die of a pair, chosen by FDieIndex, in spite of its name. The first call has an
// even index; MergeDieIntoCast raises it and calls back for the other die. The second call clears
// FMultipleDies, which ends this exchange.
void TekSkinScanning::RegisterSecondDie() {
  auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature);
  if (!reg || !FDieWorkModel) throw Exception("Not able to register scan. No register component assigned.");
  // The two dies stand apart on the holder: the first at +15 along X, the
  // second at -15.
  const bool second = FDieIndex % 2 == 1;
  // The selection works on a copy, because the scan of both dies is needed again for the second
  // one.
  TSysModel part;
  part.Assign(*FDieWorkModel);
  TibSubModelSelectionComponentA select;
  select.OModel = &part;
  select.Mode = 1;
  select.ReferencePoint = TVector3f{second ? -15.0f : 15.0f, 0, 0};
  select.Execute();
  if (second) {
    // Both dies are taken care of now. With the flag cleared, MergeDieIntoCast asks for a new
    // insertion next and does not return here; the stored scan is no longer needed, as the part is
    // a copy.
    FMultipleDies = false;
    FDieWorkModel.reset();
  }
  // A register without an input gets the spare model, so the assignment below has something to
  // write into.
  if (!reg->GetInputModel()) reg->SetInputModel(FSpareModel.get());
  reg->GetInputModel()->Assign(part);
  // Each die of the pair has its own mark. The point StartNextDieScan set belongs to the first, so
  // it is set again here for the die at hand.
  if (TqeAnnotation* marked = MarkedDie(FDieIndex); marked && marked->Point)
    reg->DestMatchPoint = marked->Point->Position;
  reg->InputMatchPoint = TVector3f{0, 0, 0};
  TAssyForm* document = Document();
  TFeatureTreeItem* item = ItemOfFeature(reg);
  if (document && item) {
    // The register is rebuilt first and the items behind it after it, so the merge works on the
    // newly placed die.
    document->RebuildItem(item);
    if (item->GetNext()) RebuildRange(item->GetNext());
  }
  MergeDieIntoCast();
}

// Adds the die just merged to the history, as the registered mesh and as its scan points moved
// onto the cast. MergeDieIntoCast raises FDieIndex before the call, so the first die comes in with
// index 1 and goes into slot 0; a call with index 0 would fall outside the slots.
void TekSkinScanning::KeepMergedDie() {
  auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature);
  TScanSubTree* dies = SubTree(0);
  TAssyForm* document = Document();
  if (!reg || !dies || !document) return;
  TSysModel* points = nullptr;
  // The points are taken from before triangulation: those below the align step if there is one,
  // else the nearest model above the triangulation.
  if (dies->AlignForm) {
    points = ModelBelow(ItemOfFeature(dies->AlignForm));
  } else if (TFeatureTreeItem* container = ItemOfFeature(dies->TriangulateContainer)) {
    TFeatureTreeItem* node = NearestModelNodeAbove(container->GetPrev());
    points = node ? document->GetItemModel(node) : nullptr;
  } else {
    // A die sub-tree without either step: the die's scan as it came in.
    points = ModelBelow(dies->SourceItem);
  }
  TSysModel scan;
  if (points) scan.Assign(*points);
  if (dies->TransformForm) {
    ISkinForms& forms = Host().Forms();
    const auto axis = [&forms, &dies](const char* control) {
      return static_cast<float>(SettingNumber(forms.ControlValue(dies->TransformForm, control)));
    };
    // The points come from ahead of the transform step, so its translation is applied here first
    // and the registration second. In the other order the die would not land where its registered
    // mesh lies.
    scan.TransformBy(TranslationMatrix4x4f(axis("EditXTrans"), axis("EditYTrans"), axis("EditZTrans")), true);
  }
  scan.TransformBy(reg->LastTransform, true);
  TSysModel registered;
  if (TSysModel* output = reg->OutputMesh()) registered.Assign(*output);
  AddDieModels(registered, scan);
  FDieHistory->Transforms[static_cast<size_t>(FDieIndex - 1)] = reg->LastTransform;
  FDieHistory->AlignmentIndex = FDieIndex - 1;
}

// Records one mark per vertex, in the order of the merge's input. The list fits that input alone
// and has to be taken anew whenever the input changes, as MergeDieIntoCast does after each merge.
// Without an input it stays empty.
void TekSkinScanning::KeepCastPoints() {
  TScanSubTree* cast = SubTree(1);
  TSysModel* input = cast ? InputOf(cast->TeethScanMerge) : nullptr;
  std::vector<bool>& marks = FDieHistory->CastPoints;
  marks.clear();
  if (!input) return;
  marks.reserve(static_cast<size_t>(input->Vertices.Count));
  for (TSysVertex* v : input->Vertices) marks.push_back((v->Flags & kCastPointFlag) != 0);
}

// Puts the marks back by position in the list, clearing the flag on unmarked vertices as well as
// setting it on marked ones.
void TekSkinScanning::RestoreCastPoints() {
  TScanSubTree* cast = SubTree(1);
  TSysModel* input = cast ? InputOf(cast->TeethScanMerge) : nullptr;
  const std::vector<bool>& marks = FDieHistory->CastPoints;
  // A cast scanned anew since has other points: its flags stand.
  if (!input || marks.size() != static_cast<size_t>(input->Vertices.Count)) return;
  size_t i = 0;
  for (TSysVertex* v : input->Vertices)
    v->Flags = marks[i++] ? (v->Flags | kCastPointFlag) : (v->Flags & ~kCastPointFlag);
}

// Accepts or refuses the registration in hand. On success the die is merged and the round moves on
// to the next die, the other half of a pair or the end; on failure the user picks matching points
// and ContinueDieRegistration calls this method again.
void TekSkinScanning::MergeDieIntoCast() {
  TScanSubTree* cast = SubTree(1);
  auto* merge = cast ? dynamic_cast<TOTeethScanMergeFeature*>(cast->TeethScanMerge) : nullptr;
  if (!merge) throw Exception("Failed to merge scan. No merge component assigned.");
  auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature);
  if (!reg) throw Exception("Not able to register scan. No register component assigned.");
  ISkinHost& host = Host();
  TAssyForm* document = Document();
  // A registration that failed has no error figure: it is too large, never
  // good enough to merge.
  const bool registered = reg->GetRebuildSucceeded() && std::isfinite(reg->RegisterError);
  const double error = registered ? reg->RegisterError : std::numeric_limits<double>::infinity();
  // An error equal to the threshold is still accepted: with a setting of 0.1, an error of 0.1
  // merges and 0.11 goes to the retry.
  if (registered && SettingNumber(Setting("PBSpinThreshRegError")) >= error) {
    FDieRegistrationRetry = false;
    // The retry is over, so a later edit of the register must not start another merge by itself.
    SetDieRegisterCallback(nullptr);
    host.SetGaugeLabel("Merging the die into the cast.");
    // The flags have to be back on the input before the rebuild, since the merge works from it and
    // the points of the cast must stay recognisable afterwards.
    RestoreCastPoints();
    if (document)
      if (TFeatureTreeItem* item = ItemOfFeature(merge)) document->RebuildItem(item);
    ShowCast();
    UpdateButtonStates();
    // FDieIndex is the number of dies merged so far. Below the count of marks this die is new and
    // gets a history entry; at the count all are merged, so this was a repeat from
    // RedoDieRegistration.
    if (FDieIndex < MarkedDieCount()) {
      // Checked before the index is raised, because KeepMergedDie writes its transform to the slot
      // at the old index.
      if (FDieIndex >= TDieHistory::kSlots)
        throw Exception(Format("At most %d dies can be registered to one cast.", {TDieHistory::kSlots}));
      ++FDieIndex;
      KeepMergedDie();
    } else {
      // A die merged before was registered again: its kept points follow.
      const int32_t at = FDieHistory->AlignmentIndex;
      if (at >= 0 && at < FDieHistory->Scans->Count() && at < TDieHistory::kSlots) {
        // The kept scan already carries its former transform, so that one is undone before the new
        // one is applied. If the old one moved the die by 5 along X and the new one by 7, the scan
        // goes back 5 and on 7, and does not end at 12.
        TMatrix4x4f back = FDieHistory->Transforms[static_cast<size_t>(at)];
        MatrixInvert4x4f(back);
        TSysModel* kept = FDieHistory->Scans->GetModel(at);
        kept->TransformBy(back, true);
        kept->TransformBy(reg->LastTransform, true);
        FDieHistory->Transforms[static_cast<size_t>(at)] = reg->LastTransform;
      }
    }
    // The merged mesh becomes the input for the next die, so the dies add up on the cast. Input
    // and output may be the same model, which must not be assigned to itself.
    if (TSysModel* input = merge->GetInputModel(); input && merge->OutputMesh() && input != merge->OutputMesh())
      input->Assign(*merge->OutputMesh());
    // The input has new vertices now, so the marks are recorded again; the old list would no
    // longer match in length.
    KeepCastPoints();
    host.SetGaugeLabel(std::string());
    if (FDieIndex >= MarkedDieCount()) {
      FCurrentSubTree = 1;
      EnableButtonsAfterScan();
    } else if (FMultipleDies) {
      // The second die was in the same scan, so it is registered without asking for another
      // insertion.
      RegisterSecondDie();
    } else {
      PromptNextDie();
    }
    return;
  }
  // This is a further failure in a row, so the depth from the settings is replaced by 3 for the
  // next try. PromptNextDie puts the setting back for the next die.
  if (FDieRegistrationRetry) reg->SelectionDepth = 3;
  FDieRegistrationRetry = true;
  // Accepting the picked points leads to ContinueDieRegistration, which sees the retry flag set
  // above and comes back here.
  SetDieRegisterCallback(&TekSkinScanning::ContinueDieRegistration);
  const std::string failed = registered ? Format("Failed to register (%f). ", {error}) : "Failed to register. ";
  ShowMessageWide(failed +
                  "Please select one corresponding point on the cast and the die. Make sure to select the "
                  "corresponding die.");
  ExpandSubTree(0);
  if (cast) cast->SetModelVisible(true);
  if (document) document->ZoomAll();
  OpenDieRegisterForPicking();
  host.SetControlEnabled("ToolbarPelvaraVisualBtnDie", false);
}

void TekSkinScanning::OpenDieRegisterForPicking() {
  auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(FDieRegisterFeature);
  if (!reg) return;
  // Both points are picked anew: the die's first, then the cast's.
  reg->InputMatchPoint = TVector3f{0, 0, 0};
  reg->DestMatchPoint = TVector3f{0, 0, 0};
  if (TAssyForm* document = Document())
    if (TFeatureTreeItem* item = ItemOfFeature(reg)) document->EditItem(item);
}

void TekSkinScanning::ShowCast() {
  TScanSubTree* cast = SubTree(1);
  auto* merge = cast ? dynamic_cast<TOTeethScanMergeFeature*>(cast->TeethScanMerge) : nullptr;
  if (!merge) throw Exception("Failed to make cast visible. No merge component assigned.");
  cast->SetModelVisible(true);
  if (TSysModel* output = merge->OutputMesh()) {
    // The culling bit is added to the display flags and the others are kept. RenderInvalid is set
    // along with it because the stored rendering does not have the change yet.
    output->DisplayFlags = static_cast<uint8_t>(output->DisplayFlags | kDisplayCulling);
    output->RenderInvalid = 1;
  }
  if (TAssyForm* document = Document()) document->ZoomAll();
  CollapseSubTrees(1);
}

// ---- The die alignment history

void TekSkinScanning::AddDieModels(TSysModel& dieModel, TSysModel& dieScan) {
  // Copies are kept, since the models passed in are temporaries of KeepMergedDie and the
  // register's mesh changes with the next die.
  FDieHistory->Models->AddNew()->Assign(dieModel);
  FDieHistory->Scans->AddNew()->Assign(dieScan);
}

void TekSkinScanning::TrimDieModels(int32_t index) {
  // The scans and the models stay pairs: the saved die files must belong
  // to the dies shown.
  const int32_t keep = std::max(0, index + 1);
  TDieHistory& history = *FDieHistory;
  while (history.Models->Count() > keep) history.Models->Delete(history.Models->Count() - 1);
  while (history.Scans->Count() > keep) history.Scans->Delete(history.Scans->Count() - 1);
  // An index of -1 empties both lists but leaves AlignmentIndex at 0, so 0 does not prove that a
  // die exists. MergeDieIntoCast therefore tests it against the number of scans too.
  history.AlignmentIndex = std::max(0, index);
}

namespace {

void ShowDieModel(TekSkinScanning& skin, TObject* registerFeature, TSysModel& model) {
  auto* reg = dynamic_cast<TOTeethScanRegisterFeature*>(registerFeature);
  if (!reg) return;
  // The kept model is written straight into the register's input and output with no rebuild, which
  // would register it again. When both are one model, a single assignment is enough.
  if (TSysModel* input = reg->GetInputModel()) input->Assign(model);
  if (TSysModel* output = reg->OutputMesh(); output && output != reg->GetInputModel()) output->Assign(model);
  if (TScanSubTree* dies = skin.SubTree(0)) dies->SetModelVisible(false);
  skin.ExpandSubTree(0);
  skin.ShowNearestModel(ItemOfFeature(reg));
}

}  // namespace

// Steps back to the die before and shows its kept model; the merged cast is not rebuilt. At index
// 0 there is nothing earlier. An index equal to the count is accepted because it is lowered before
// the model is read.
void TekSkinScanning::UndoDieAlign() {
  TDieHistory& history = *FDieHistory;
  if (history.AlignmentIndex <= 0 || history.AlignmentIndex > history.Models->Count()) return;
  --history.AlignmentIndex;
  ShowDieModel(*this, FDieRegisterFeature, *history.Models->GetModel(history.AlignmentIndex));
  UpdateDieButtons();
  Host().RedrawMainWindow();
}

// The counterpart of UndoDieAlign: with three models it moves from 1 to 2 and then stops. Models
// that TrimDieModels has cut off cannot be reached again.
void TekSkinScanning::RedoDieAlign() {
  TDieHistory& history = *FDieHistory;
  if (history.AlignmentIndex < 0 || history.AlignmentIndex >= history.Models->Count() - 1) return;
  ++history.AlignmentIndex;
  ShowDieModel(*this, FDieRegisterFeature, *history.Models->GetModel(history.AlignmentIndex));
  UpdateDieButtons();
  Host().RedrawMainWindow();
}

// Lets the user pick the match points of a die again. With the retry flag set, accepting them goes
// straight to the merge and not to the prompt for another die.
void TekSkinScanning::RedoDieRegistration() {
  if (FDieHistory->AlignmentIndex < 0) return;
  // The editor for the die positions is closed first, since the register's own editor is opened at
  // the end of this method.
  if (auto* editor = dynamic_cast<IFeatureEditor*>(DieSelectionEditor()); editor && editor->GetVisible())
    editor->Hide();
  FDieRegistrationRetry = true;
  SetDieRegisterCallback(&TekSkinScanning::ContinueDieRegistration);
  ExpandSubTree(0);
  if (TScanSubTree* cast = SubTree(1)) cast->SetModelVisible(true);
  if (TAssyForm* document = Document()) document->ZoomAll();
  OpenDieRegisterForPicking();
}

void TekSkinScanning::ClearAnnotations() {
  if (auto* inspection = dynamic_cast<TIAnnotationsFeature*>(FAnnotationsInspection)) inspection->ClearAnnotations();
}

// ---- Impression registration

void TekSkinScanning::StartImpressionRegistration() {
  TScanSubTree* target = SubTree(5);
  TScanSubTree* previous = SubTree(3);
  auto* reg = dynamic_cast<TFeature*>(target ? target->RegisterFeature : nullptr);
  TAssyForm* document = Document();
  if (!reg || !previous || !document) throw Exception("Not able to register scan. No register component assigned.");
  reg->FOnEditAccepted = SkinCallback(this, FAlive, &TekSkinScanning::FinishImpressionRegistration);
  target->ExpandSource();
  TSysModel* saved = previous->SavedModelItem ? document->GetItemModel(previous->SavedModelItem) : nullptr;
  // These defaults apply when there is no saved impression: for the axis (0, 0, 1) the turn is the
  // identity, so the new impression is just centred and set below the origin.
  TVector3f centre{}, axis{0, 0, 1};
  if (saved && saved->Vertices.Count > 0) PrincipalAxisOf(*saved, centre, axis);
  // The turn of the previous axis into the Y-Z plane, inverted. Applied after the new impression's
  // own turn into that plane, it gives the new axis the previous one's heading about Y.
  TMatrix4x4f back = AxisTurn(axis);
  MatrixInvert4x4f(back);
  // The new impression faces the previous one: turned over, its own axis
  // brought into the previous one's, and set 25 below it.
  const TMatrix4x4f flip = {{{1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, 1}}};
  TSysModel* input = InputOf(reg);
  if (input) {
    // Input and output are moved in the same way, so the mesh the user sees and the one to be
    // registered start from the same place.
    for (TSysModel* model : {input, OutputOf(reg)}) {
      if (!model || model->Vertices.Count == 0) continue;
      model->TransformBy(flip, true);
      TVector3f c{}, a{0, 0, 1};
      PrincipalAxisOf(*model, c, a);
      // The turns are about the origin, so the centre is moved there first and to its final place
      // after them. The centre and axis are measured after the flip, as it changes both.
      model->TransformBy(TranslationMatrix4x4f(-c.X, -c.Y, -c.Z), true);
      model->TransformBy(AxisTurn(a), true);
      model->TransformBy(back, true);
      model->TransformBy(TranslationMatrix4x4f(centre.X, centre.Y - 25, centre.Z), true);
      // When input and output are one model, a second pass would flip it back and move it again.
      if (model == OutputOf(reg) && model == input) break;
    }
  }
  Host().ShowStandardView(*document, 0);
  if (TFeatureTreeItem* item = ItemOfFeature(reg)) document->EditItem(item);
}

// Runs when the register's editor is accepted: the items behind the register are rebuilt from the
// accepted position, and sub-tree 5 becomes the one shown and current.
void TekSkinScanning::FinishImpressionRegistration() {
  TScanSubTree* target = SubTree(5);
  if (!target) return;
  if (TFeatureTreeItem* item = ItemOfFeature(target->RegisterFeature); item && item->GetNext())
    RebuildRange(item->GetNext());
  if (TScanSubTree* current = SubTree(-1)) current->Collapse();
  FCurrentSubTree = 5;
  target->SetModelVisible(true);
  target->ExpandSource();
  if (TAssyForm* document = Document()) document->ZoomAll();
  EnableButtonsAfterScan();
}

// ---- The die files of the save

void TekSkinScanning::SaveDieRegistrationFiles(const std::string& fileName) {
  // Writes nothing outside a die registration, so saving any other scan leaves no extra folder
  // behind.
  if (FScanObject != kDieObject || !FDieRegistrationBegun) return;
  const std::string folder = RemoveFileExt(fileName);
  std::error_code ignored;
  // The overload with an error code does not throw when the folder cannot be made, and a folder
  // that is already there is no error. The files go into a folder named after the saved file:
  // case.stl gives case.
  std::filesystem::create_directories(NativePath(folder), ignored);
  const std::string in = IncludeTrailingSlashW(folder);
  if (TScanSubTree* cast = SubTree(1); cast && cast->AlignForm)
    if (TSysModel* bridge = ModelBelow(ItemOfFeature(cast->AlignForm)); bridge && bridge->Vertices.Count > 0)
      SavePointsOf(*bridge, in + "Bridge.pta");
  const TSysModelCoreListOwner& scans = *FDieHistory->Scans;
  // The number in the name is the place in the history. A die without points is skipped and its
  // number stays unused, so the files may run Die0, Die2.
  for (int32_t i = 0; i < scans.Count(); ++i)
    if (TSysModel* die = scans.GetModel(i); die && die->Vertices.Count > 0)
      SavePointsOf(*die, in + Format("Die%d.pta", {i}));
  // The marked positions on the cast are collected as the vertices of a model, in the order of the
  // marks, so they can be written as a point file too. Marks without a point are left out.
  TSysModel positions;
  for (int32_t i = 0; i < MarkedDieCount(); ++i)
    if (TqeAnnotation* marked = MarkedDie(i); marked && marked->Point) positions.AddVertex(marked->Point->Position);
  if (positions.Vertices.Count > 0) positions.SavePointFile(NativePath(in + "RegPoints.pts"), nullptr, 0, 100);
}

// Writes the points of the cast to the given file and each die's scan to a file beside it. The
// merge's input is used because MergeDieIntoCast copies each merged result back into it.
void TekSkinScanning::SaveCastWithDies(const std::string& fileName) {
  TScanSubTree* cast = SubTree(1);
  auto* merge = cast ? dynamic_cast<TOTeethScanMergeFeature*>(cast->TeethScanMerge) : nullptr;
  TSysModel* merged = merge ? merge->GetInputModel() : nullptr;
  if (!merged) throw Exception("Failed to merge scan. No merge component assigned.");
  RestoreCastPoints();
  const TSysModelCoreListOwner& scans = *FDieHistory->Scans;
  // With no die in the history all points belong to the cast, so they are written whether or not
  // they carry the flag; a cast that never went through RegisterDiesToCast may have none.
  const bool anyDie = FDieHistory->Models->Count() > 0;
  TSysModel points;
  for (TSysVertex* v : merged->Vertices)
    if (!anyDie || (v->Flags & kCastPointFlag) != 0) points.AddVertex(v->Position());
  const std::string base = RemoveFileExt(fileName);
  for (int32_t i = 0; i < scans.Count(); ++i) {
    TSysModel good;
    // Low-quality points are removed from a copy, so the kept scan stays complete for later
    // registrations and saves.
    good.Assign(*scans.GetModel(i));
    RemoveLowQualityPoints(good, 30);
    // The name is appended to the base without a separator: case.pts gives caseDie0.pts in the
    // same folder. A die with no points left after the removal gets no file.
    if (good.Vertices.Count > 0) SavePointsOf(good, base + Format("Die%d.pts", {i}));
  }
  points.SavePointFile(NativePath(fileName), nullptr, 0, 100);
}
