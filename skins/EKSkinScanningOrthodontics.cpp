// The scanning skin's orthodontic flows: lower and upper casts and the
// two-sided model scanned or loaded from files, the upper cast aligned to
// the lower one, and each cast registered onto the two-sided model. Every
// scan goes into the working sub-tree 0 first; its result is then moved
// into sub-tree 1 (lower), 2 (upper) or 3 (two-sided).

#include <cmath>
#include <memory>

#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OSaveModelOperationUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// These three go into FScanObject and say which cast is being handled. The three constants after
// them are sub-tree indexes for SubTree(). The sets are not interchangeable: the lower cast is
// object 12 but lives in sub-tree 1.
constexpr uint8_t kLowerCastObject = 12;
constexpr uint8_t kUpperCastObject = 13;
constexpr uint8_t kTwoSidedCastObject = 14;
constexpr int32_t kLowerCast = 1;
constexpr int32_t kUpperCast = 2;
constexpr int32_t kTwoSidedModel = 3;
// In these flows the cast button stands for the lower cast and the die button for the upper one,
// in PressViewButton as well as in SaveOrthodonticCasts.
constexpr char kCastButton[] = "ToolbarPelvaraVisualBtnCast";
constexpr char kDieButton[] = "ToolbarPelvaraVisualBtnDie";
constexpr char kShowHolesButton[] = "ToolbarPelvaraVisualBtnShowHoles";
constexpr char kCastFilter[] = "Scanner point cloud (*.pta)|*.pta|STL file (*.stl)|*.stl|";

// Gives null for a null feature as well as for one of another class, so callers test the result
// once instead of checking the sub-tree's field first.
TORegisterFeature* AsRegister(TObject* feature) { return dynamic_cast<TORegisterFeature*>(feature); }

// A sub-tree whose model node has just taken its cast is rebuilt from that
// node on: its copy source would copy the scan over the cast again.
TFeatureTreeItem* AfterSource(const TScanSubTree* sub) {
  return sub && sub->SourceItem ? sub->SourceItem->GetNext() : nullptr;
}

// A model that holds points but no facets counts as missing here, so alignment is offered and
// started only between meshes.
bool HasFacets(const TSysModel* model) { return model && model->Facets.Count > 0; }

// The next item after Feature's, where a rebuild "from the item after"
// starts; null without one.
TFeatureTreeItem* ItemAfter(TObject* feature) {
  TFeatureTreeItem* item = ItemOfFeature(feature);
  return item ? item->GetNext() : nullptr;
}

// The cast prompts use the first three or four picture buttons.
TObjectPrompt CastPrompt(const std::string& text, int32_t clientWidth, bool withTwoSidedLoad) {
  // Captions are left to the caller. Judging by the branches in PromptOrthodonticCast and
  // LoadCasts, the first four buttons answer mrOk, mrYes, mrRetry and mrIgnore in that order, so
  // reordering the pictures means reordering those branches too.
  TObjectPrompt prompt;
  prompt.Text = text;
  prompt.DefaultImage = 2;
  prompt.ClientWidth = clientWidth;
  prompt.Buttons[0].Glyph = "images\\Pelvara\\DentalCast_BOT.bmp";
  prompt.Buttons[1].Glyph = "images\\Pelvara\\DentalCast_TOP.bmp";
  prompt.Buttons[2].Glyph = "images\\Pelvara\\DentalCast_TOPANDBOT.bmp";
  prompt.Buttons[3].Glyph = "images\\Pelvara\\DentalCast_TwoSide_medium.bmp";
  prompt.Buttons[3].Visible = withTwoSidedLoad;
  prompt.Buttons[4].Visible = false;
  return prompt;
}

// Moves every vertex of Model by the rotation (degrees about X or Y) and
// then the shift along Y.
void PlaceModel(TSysModel* model, bool aboutX, float shiftY) {
  // The model itself is changed, not a copy, so a second call moves it on from where the first
  // left it. About Y with a shift of -50, the point (10, 5, 3) becomes (-10, -45, -3); about X
  // with a shift of 50 it becomes (10, 45, -3).
  if (!model) return;
  TMatrix4x4f m = IdentityMatrix4x4f;
  // 180 degrees: the two axes other than the rotation axis turn round.
  if (aboutX) {
    m[1][1] = -1;
    m[2][2] = -1;
  } else {
    m[0][0] = -1;
    m[2][2] = -1;
  }
  m[1][3] = shiftY;
  model->TransformBy(m, /*TransformCornerNormals=*/true);
  model->RenderInvalid = 1;
}

}  // namespace

// ---- The scan prompt and the scan form's presets

void TekSkinScanning::ConnectCastRegistrations() {
  // The editors' OK runs on the skin only while it is there.
  const std::weak_ptr<int> alive = FAlive;
  TScanSubTree* lower = SubTree(kLowerCast);
  TScanSubTree* upper = SubTree(kUpperCast);
  // Accepting the automatic alignment in its editor changes the upper cast, so the items behind
  // that registration are rebuilt from its new output.
  if (TORegisterFeature* castAuto = upper ? AsRegister(upper->CastAutoRegister) : nullptr)
    castAuto->FOnEditAccepted = [this, alive, castAuto] {
      if (!alive.expired()) RebuildRange(ItemAfter(castAuto));
    };
  // Accepting the lower cast's registration onto the two-sided model leads straight to the upper
  // cast's. The upper cast's own two-sided registration gets no handler here, so the chain ends
  // there.
  if (TORegisterFeature* twoSide = lower ? AsRegister(lower->TwoSideRegister) : nullptr)
    twoSide->FOnEditAccepted = [this, alive] {
      if (!alive.expired()) RegisterTwoSidedCast(kUpperCast);
    };
}

// Settles what the next scan is for: the answer sets FScanObject, FAlignCasts and FCurrentSubTree,
// which CompleteOrthodonticScan and the scan itself rely on, and then the forms get the presets
// for that cast. Cancelling throws, with FScanObject left at 0 so that no earlier choice remains.
void TekSkinScanning::PromptOrthodonticCast() {
  FScanObject = 0;
  ISkinHost& host = Host();
  ISkinForms& forms = host.Forms();
  TObjectPrompt prompt =
      CastPrompt("Please insert the cast into the scanner\nand select the cast type to be scanned:", 415,
                 /*withTwoSidedLoad=*/false);
  prompt.Buttons[0].Caption = "Lower";
  prompt.Buttons[1].Caption = "Upper";
  prompt.Buttons[2].Caption = "Two-sided";
  // The form's check boxes hold "-1" when ticked and "0" when not. With multiple scanning ticked
  // nobody is asked, and the scan counts as a lower cast because mrOk is taken as the answer.
  const bool multiple = FScanForm && forms.ControlValue(FScanForm, "CheckBoxMultipleScanning") == "-1";
  const int32_t answer = multiple ? mrOk : host.ShowObjectPrompt(prompt);
  if (answer == mrOk)
    FScanObject = kLowerCastObject;
  else if (answer == mrYes)
    FScanObject = kUpperCastObject;
  else if (answer == mrRetry)
    FScanObject = kTwoSidedCastObject;
  else
    throw Exception("Scan cancelled by user.");

  // The answer for an earlier cast must not carry over, as AskAlignCasts can only switch the flag
  // on. Both two-sided registrations are set to be skipped too, so that ordinary rebuilds pass
  // them by until RegisterTwoSidedCast switches one on.
  FAlignCasts = false;
  for (int32_t index : {kLowerCast, kUpperCast})
    if (TScanSubTree* sub = SubTree(index))
      if (TORegisterFeature* twoSide = AsRegister(sub->TwoSideRegister)) twoSide->SkipRegistration = true;
  ConnectCastRegistrations();
  TScanSubTree* lower = SubTree(kLowerCast);
  TScanSubTree* upper = SubTree(kUpperCast);
  // The cast about to be scanned loses its old models first. Alignment is then offered only if the
  // opposite cast already has facets; the answer is kept in FAlignCasts and acted on when the scan
  // is complete.
  if (FScanObject == kUpperCastObject && upper) {
    ClearModelsFrom(upper->SourceItem);
    if (lower && HasFacets(ModelBelow(lower->SourceItem))) AskAlignCasts();
  } else if (FScanObject == kLowerCastObject && lower) {
    ClearModelsFrom(lower->SourceItem);
    TORegisterFeature* castAuto = upper ? AsRegister(upper->CastAutoRegister) : nullptr;
    if (castAuto && HasFacets(castAuto->GetInputModel())) AskAlignCasts();
  }

  // The two-sided model makes sub-tree 3 the current one and returns here, so the quality,
  // diameter and decimation presets below apply to single casts alone.
  if (FScanObject == kTwoSidedCastObject) {
    FCurrentSubTree = kTwoSidedModel;
    if (FScanForm) {
      forms.SetControlValue(FScanForm, "Edit_SequenceFile", "Server\\Teeth\\Swing\\TwoSideCast.txt");
      forms.SetControlValue(FScanForm, "ChBoxUserSelection", "0");
    }
    FTwoSidedCastReady = true;
    return;
  }
  FCurrentSubTree = 0;
  if (FScanForm) {
    // The combo boxes take a list index, not the quality itself, so the value 20 is converted once
    // and the same index serves both the display and the removal threshold.
    const std::string quality = std::to_string(PointQualityValueToIndex(20));
    const std::pair<const char*, std::string> settings[] = {
        {"Edit_SequenceFile", "Server\\Teeth\\Swing\\Full Cast PreScan.txt"},
        {"ChBoxUserSelection", "0"},
        {"CheckBoxSelection", "-1"},
        {"EditDiameter", "70"},
        {"ChBoxVisualHQPts", "-1"},
        {"ComboBoxVisualPtQuality", quality},
        {"ChBoxRemovePtsWithLowQual", "-1"},
        {"ComboBoxThreshRemovePtsWithLowQual", quality},
        {"ChBoxRemoveSelectedVertices", "0"},
        {"CheckBoxMotionPlanning", "0"},
    };
    for (const auto& [control, value] : settings) forms.SetControlValue(FScanForm, control, value);
    // A label takes a caption, not a value.
    forms.SetControlCaption(FScanForm, "LabelDentalObj", "Cast");
    SetLinearAxisSpeed("TrackBarSpeedCast");
  }
  if (FScanSettingsForm) forms.SetControlValue(FScanSettingsForm, "ComboBoxFinalView", "1");
  if (TScanSubTree* work = SubTree(0)) {
    work->ViewButton = kCastButton;
    // The work sub-tree is shared by different kinds of scan, so the share of the original to keep
    // is set again from the cast setting each time. ApplyOrthodonticSettings sets the same
    // percentage but turns the release of the input copy off.
    if (work->DecimateForm) {
      forms.SetControlValue(work->DecimateForm, "EditPercentageOfOriginal", Setting("PBSpinDecCast"));
      forms.SetReleaseInputCopy(work->DecimateForm, true);
    }
  }
  if (TObject* triangulate = CurrentTriangulateForm()) forms.SetControlValue(triangulate, "ChBoxMaxCurvature", "0");
  // A cast scan keeps no die models.
  TrimDieModels(-1);
}

// Answering No leaves FAlignCasts as it was, so callers clear it beforehand, as
// PromptOrthodonticCast and LoadCasts do.
void TekSkinScanning::AskAlignCasts() {
  if (MessageDlgWide("Align the upper and lower casts?", TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes)
    FAlignCasts = true;
}

// Carries the skin's settings into the features that will use them: plane cut and decimation in
// the work sub-tree, automatic alignment in the upper one. It rebuilds nothing itself, so it has
// to run before the rebuild that should obey the settings, as in ProcessLoadedCast.
void TekSkinScanning::ApplyOrthodonticSettings() {
  TScanSubTree* work = SubTree(0);
  if (!work || !GetHost()) return;
  ISkinForms& forms = Host().Forms();
  if (auto* cut = dynamic_cast<TOPlaneCutAutoFeature*>(work->PlaneCutAuto)) {
    // A cast stands on its base: the cut plane starts at the rim's deepest
    // point and moves at most the settings' offset from there.
    cut->OffsetFromRim = true;
    // With the "no plane cut" setting ticked the feature stays in the tree but is told not to
    // rebuild; the remaining values are still filled in.
    cut->DontRebuild = SettingChecked("ChBoxNoPlaneCut");
    cut->MaxAutoOffset = static_cast<float>(SettingNumber(Setting("PBMaxOffset")));
    cut->CutIfCloseFails = SettingChecked("ChBoxCutIfCloseFails");
    cut->CloseCutLarge = true;
    cut->MaxEdgeLengthLargeCut = 15;
    cut->RestoreSelectedFacets = true;
    cut->RepeatTryClose = true;
    if (TvoSelectionComponentA* balls = cut->GetControlPoints()) balls->ClearSelections();
    cut->Local = false;
    cut->DeleteSubModels = true;
  }
  if (work->DecimateForm) {
    forms.SetControlValue(work->DecimateForm, "EditPercentageOfOriginal", Setting("PBSpinDecCast"));
    forms.SetReleaseInputCopy(work->DecimateForm, false);
  }
  // CastAutoAlign reads these three limits again before it opens the editor, so settings changed
  // after this point still reach a manual alignment.
  if (TScanSubTree* upper = SubTree(kUpperCast))
    if (TORegisterFeature* castAuto = AsRegister(upper->CastAutoRegister)) {
      castAuto->MaxPtPlaneDist = static_cast<float>(SettingNumber(Setting("PBMaxPtPlaneDist")));
      castAuto->MinZValue = static_cast<float>(SettingNumber(Setting("PBMinZValue")));
      castAuto->DotProdThresh = static_cast<float>(SettingNumber(Setting("PBDotProdThresh")));
    }
}

// ---- After the post-processing of a cast scan

void TekSkinScanning::TakePlaneCutMessage() {
  // Overwrites FLoadMessage either way: a failed closing leaves its error text, anything else
  // leaves it empty. A caller that wants to keep an earlier message has to test for one first.
  TScanSubTree* work = SubTree(0);
  auto* cut = work ? dynamic_cast<TOPlaneCutAutoFeature*>(work->PlaneCutAuto) : nullptr;
  FLoadMessage = cut && cut->CloseFailed ? cut->ErrorMsg : std::string();
}

// Copies what the transform step of the work sub-tree produced into the given sub-tree. It has to
// run before the work models are cleared, and without a result the target is left untouched.
void TekSkinScanning::CopyTransformResultInto(int32_t index) {
  TScanSubTree* work = SubTree(0);
  if (TSysModel* result = work ? ModelBelow(ItemOfFeature(work->TransformForm)) : nullptr)
    PlaceModelInto(index, *result);
}

// Fills a sub-tree with a cast that did not come from its own copy source. The items behind the
// source are not rebuilt here; callers follow with a rebuild from AfterSource, since one starting
// at the source itself would undo the placing.
void TekSkinScanning::PlaceModelInto(int32_t index, TSysModel& model) {
  TScanSubTree* sub = SubTree(index);
  TAssyForm* document = Document();
  if (!sub || !document) return;
  // The source is brought up to date first (the items below wait for it),
  // then its model node takes the cast in place of what it copied.
  if (sub->SourceItem) document->RebuildItem(sub->SourceItem);
  // The address check keeps a model from being assigned to itself when the caller passes the very
  // node that is to be filled.
  if (TSysModel* node = ModelBelow(sub->SourceItem); node && node != &model) {
    node->Assign(model);
    node->RenderInvalid = 1;
  }
}

// Skipping also withdraws CastAligned, so a later CastAutoAlign starts a new registration instead
// of opening an outdated alignment. Switching registration on leaves CastAligned as it is.
void TekSkinScanning::SkipCastAutoRegistration(bool skip) {
  TScanSubTree* upper = SubTree(kUpperCast);
  TORegisterFeature* castAuto = upper ? AsRegister(upper->CastAutoRegister) : nullptr;
  if (!castAuto) return;
  castAuto->SkipRegistration = skip;
  if (skip) castAuto->CastAligned = false;
}

// Any index other than the lower cast's presses the die button, so this is meant for sub-trees 1
// and 2; the two-sided model has a different button.
void TekSkinScanning::PressViewButton(int32_t index, bool down) {
  if (GetHost()) Host().SetControlDown(index == kLowerCast ? kCastButton : kDieButton, down);
}

// Takes over once a cast scan has been post-processed: the result leaves the work sub-tree for its
// own one, the steps there are rebuilt, and the view buttons are set to match what is shown. A
// two-sided scan moves on to registration instead.
void TekSkinScanning::CompleteOrthodonticScan() {
  ISkinHost& host = Host();
  host.Beep();
  if (FMultipleScanning) {
    // The next scan starts at once; this one is saved and done.
    SaveMultipleScan();
    return;
  }
  host.SetControlDown(kShowHolesButton, false);
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  TakePlaneCutMessage();
  TScanSubTree* work = SubTree(0);
  TScanSubTree* lower = SubTree(kLowerCast);
  TScanSubTree* upper = SubTree(kUpperCast);
  TFeatureTreeItem* align = work ? ItemOfFeature(work->AlignForm) : nullptr;
  if (FScanObject == kLowerCastObject && lower) {
    // The order matters: the result is copied out first, then the work models from the alignment
    // on are dropped, and only then are the lower cast's own steps rebuilt from the copy.
    CopyTransformResultInto(kLowerCast);
    ClearModelsFrom(align);
    RebuildRange(AfterSource(lower));
    ExpandSubTree(kLowerCast);
    PressViewButton(kLowerCast, true);
    if (work) work->Collapse();
    SkipCastAutoRegistration(!FAlignCasts);
    // The automatic alignment sits in the upper sub-tree, so a new lower cast takes effect there
    // only when the upper steps are rebuilt as well.
    if (FAlignCasts && upper) {
      RebuildRange(AfterSource(upper));
      ExpandSubTree(kUpperCast);
      PressViewButton(kUpperCast, true);
    }
    FCastsAligned = FAlignCasts;
  } else if (FScanObject == kUpperCastObject && upper) {
    CopyTransformResultInto(kUpperCast);
    ClearModelsFrom(align);
    // Unlike in the lower branch, the flag has to be set before this rebuild, because the rebuild
    // itself runs through the upper cast's automatic registration.
    SkipCastAutoRegistration(!FAlignCasts);
    RebuildRange(AfterSource(upper));
    ExpandSubTree(kUpperCast);
    PressViewButton(kUpperCast, true);
    if (work) work->Collapse();
    if (FAlignCasts) {
      ExpandSubTree(kLowerCast);
      PressViewButton(kLowerCast, true);
    }
    FCastsAligned = FAlignCasts;
  } else if (FScanObject == kTwoSidedCastObject && SubTreeHoldsModel(kLowerCast) && SubTreeHoldsModel(kUpperCast)) {
    // Registration needs both casts and begins with the lower one; accepting it in the editor
    // starts the upper one. If either cast is missing, the scan ends without it.
    RegisterTwoSidedCast(kLowerCast);
  }
  EnableButtonsAfterScan();
  if (!FLoadMessage.empty()) ShowMessageWide(FLoadMessage);
}

// ---- Loading casts

bool TekSkinScanning::OpenCastFile(const std::string& title, std::string& fileName, std::string& extension) {
  // Lets the user pick a file and readies it for ProcessLoadedCast, returning its path and its
  // kind as "PTA" or "STL" without a dot. Cancelling, a missing or unreadable calibration and a
  // wrong format all give false; problems with the file are shown to the user here, not thrown.
  ISkinHost& host = Host();
  TGlobalBaseProperty& base = GlobalBaseProperty();
  TFileDialogPreset preset;
  preset.InitialDir = base.BrowseDirOpenModel;
  preset.DefaultExt = "*.pta";
  preset.Filter = kCastFilter;
  std::vector<std::string> files;
  if (!host.RunModelOpenDialog(title, preset, files) || files.empty()) return false;
  base.BrowseDirOpenModel = ExtractFilePath(files.front());
  // Trailing separators are dropped from the remembered folder, but one character is always kept:
  // "/scans/casts/" becomes "/scans/casts", while "/" stays as it is.
  while (base.BrowseDirOpenModel.size() > 1 && IsPathSeparator(base.BrowseDirOpenModel.back()))
    base.BrowseDirOpenModel.pop_back();
  for (const std::string& file : files) {
    // The first selected file that exists decides the outcome. Missing ones are passed over, but
    // an existing one of the wrong kind ends the call and later files are not tried.
    if (!FileExists(file)) continue;
    const std::string kind = ExtractFileExtUpper(file);
    if (kind == "PTA") {
      // A point cloud is processed with the calibration of the scanner
      // that took it; without one its processing would be meaningless.
      const std::string calibrationFile = RemoveFileExt(file) + ".xml";
      // The calibration is looked for beside the cloud under the same base name: "upper.pta" needs
      // "upper.xml".
      if (!FileExists(calibrationFile)) {
        ShowMessageWide("No calibration file is assigned to this PTA model.");
        return false;
      }
      // One calibration object is created on first need and loaded anew for each point cloud. The
      // skin keeps ownership and the work sub-tree receives a plain pointer, so the object has to
      // outlive the steps that use it.
      if (!FCastCalibration) FCastCalibration = std::make_unique<TkuCalibrationComponentA>();
      try {
        FCastCalibration->LoadFromFile(NativePath(calibrationFile));
      } catch (const std::exception& e) {
        ShowMessageWide(ExceptionMessage(e));
        return false;
      }
      // The points go through the work sub-tree as a scan does: every step
      // that maps them through the scanner takes this calibration, not only
      // the alignment (the triangulation refused the points without one).
      try {
        HandOverCalibrationTo(SubTree(0), FCastCalibration.get());
      } catch (const Exception& e) {
        ShowMessageWide(ExceptionMessage(e));
        return false;
      }
    } else if (kind != "STL") {
      ShowMessageWide("The model must be in PTA or STL format");
      return false;
    }
    // Success requires an active document, so the skin's own is activated if there is none. If
    // that leaves none active, the result is false although the file was fine.
    if (!host.ActiveDocument())
      if (TAssyForm* document = Document()) host.ActivateDocument(*document);
    fileName = file;
    extension = kind;
    return host.ActiveDocument() != nullptr;
  }
  return false;
}

void TekSkinScanning::PostProcessLoadedModel() {
  FFresh = false;
  BeginProgress();
  Host().SetGaugeLabel("Post-processing the loaded model. Please wait...");
  RebuildPostProcessingItems();
}

// Moves a loaded file's model into a sub-tree: after the copy the file feature's own model is
// emptied, so the cast is not held twice. A feature of another class, or one without output,
// changes nothing.
void TekSkinScanning::PlaceLoadedFile(int32_t index, TObject* fileFeature) {
  auto* file = dynamic_cast<TSFileFeature*>(fileFeature);
  TSysModel* loaded = file ? file->GetOutputModel() : nullptr;
  if (!loaded) return;
  PlaceModelInto(index, *loaded);
  loaded->Clear();
}

// Chooses the route by file kind. A point cloud of a single cast goes through the work sub-tree
// like a scan, while a mesh skips that processing and goes directly to its target. Two-sided
// models go straight to sub-tree 3 in both formats, though into different nodes.
void TekSkinScanning::ProcessLoadedCast(int32_t index, TObject* fileFeature, const std::string& extension) {
  ISkinHost& host = Host();
  TScanSubTree* work = SubTree(0);
  TScanSubTree* target = SubTree(index);
  auto* file = dynamic_cast<TSFileFeature*>(fileFeature);
  if (!work || !target || !file) return;
  if (extension == "PTA" && (index == kLowerCast || index == kUpperCast)) {
    PostProcessLoadedModel();
    GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
    // Old models are cleared before the file is placed; done afterwards, clearing the work source
    // would remove the points just loaded. The settings likewise have to be in place before the
    // work steps are rebuilt.
    ClearModelsFrom(ItemOfFeature(FScanForm));
    ClearModelsFrom(work->SourceItem);
    ClearModelsFrom(target->SourceItem);
    ApplyOrthodonticSettings();
    PlaceLoadedFile(0, file);
    FCurrentSubTree = 0;
    RebuildRangeClearing(AfterSource(work));
    ExpandSubTree(0);
    // When two casts are loaded in one go, a message from the first is kept; taking the second
    // one's state without this test could erase it.
    if (FLoadMessage.empty()) TakePlaneCutMessage();
    SkipCastAutoRegistration(!FAlignCasts);
    FCastsAligned = FAlignCasts;
    CopyTransformResultInto(index);
    ClearModelsFrom(ItemOfFeature(work->AlignForm));
    RebuildRange(AfterSource(target));
    ExpandSubTree(index);
    work->Collapse();
    // A new lower cast requires the existing upper one to be rebuilt, since the alignment happens
    // there. A new upper cast was already aligned by its own rebuild above, so the lower one just
    // needs to be shown.
    if (FAlignCasts && index == kLowerCast && SubTreeHoldsModel(kUpperCast)) {
      TScanSubTree* upper = SubTree(kUpperCast);
      RebuildRange(AfterSource(upper));
      ExpandSubTree(kUpperCast);
      PressViewButton(kUpperCast, true);
    } else if (FAlignCasts && index == kUpperCast) {
      ExpandSubTree(kLowerCast);
      PressViewButton(kLowerCast, true);
    }
  } else if (extension == "PTA" && index == kTwoSidedModel) {
    PostProcessLoadedModel();
    FTwoSidedCastReady = true;
    PlaceLoadedFile(kTwoSidedModel, file);
    RebuildRange(AfterSource(target));
    ExpandSubTree(kTwoSidedModel);
  } else if (extension == "STL" && index == kTwoSidedModel) {
    // A two-sided mesh goes into the saved-model node, not the source node. The sub-tree is
    // therefore rebuilt from its source first and the mesh assigned last, so that the rebuild
    // cannot replace it.
    RebuildPostProcessingItems();
    RebuildRange(target->SourceItem);
    TSysModel* loaded = file->GetOutputModel();
    TAssyForm* document = Document();
    if (TSysModel* saved =
            document && target->SavedModelItem ? document->GetItemModel(target->SavedModelItem) : nullptr;
        saved && loaded) {
      saved->Assign(*loaded);
      saved->RenderInvalid = 1;
    }
    if (loaded) loaded->Clear();
    ExpandSubTree(kTwoSidedModel);
    FTwoSidedCastReady = true;
  } else if (extension == "STL") {
    // A mesh cast is taken as it stands: automatic registration is skipped and the casts count as
    // not aligned, whatever FAlignCasts says. CastAutoAlign can still be used on it later.
    TSysModel* loaded = file->GetOutputModel();
    if (loaded) PlaceModelInto(index, *loaded);
    SkipCastAutoRegistration(/*skip=*/true);
    FCastsAligned = false;
    RebuildRange(AfterSource(target));
    ExpandSubTree(index);
    if (loaded) loaded->Clear();
  } else {
    throw Exception("The model must be a PTA or STL.");
  }
  if (index == kUpperCast) PressViewButton(kUpperCast, true);
  if (index == kLowerCast) PressViewButton(kLowerCast, true);
  if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
}

// Asks which casts to load, opens the files and passes each to ProcessLoadedCast. An answer that
// matches no branch loads nothing and merely brings the registration buttons up to date.
void TekSkinScanning::LoadCasts() {
  ISkinHost& host = Host();
  FLoadMessage.clear();
  FCurrentSubTree = 0;
  TObjectPrompt prompt = CastPrompt("What type of cast do you want to load?", 550, /*withTwoSidedLoad=*/true);
  prompt.Buttons[0].Caption = "Only Lower";
  prompt.Buttons[1].Caption = "Only Upper";
  prompt.Buttons[2].Caption = "Both at Once";
  prompt.Buttons[3].Caption = "Two-sided";
  const int32_t answer = host.ShowObjectPrompt(prompt);
  FAlignCasts = false;
  for (int32_t index : {kLowerCast, kUpperCast})
    if (TScanSubTree* sub = SubTree(index))
      if (TORegisterFeature* twoSide = AsRegister(sub->TwoSideRegister)) twoSide->SkipRegistration = true;
  // Loaded casts are registered as scanned ones are: without this a session
  // that only loaded never went on from the lower cast's two-sided
  // registration to the upper one's.
  ConnectCastRegistrations();
  TAssyForm* document = Document();
  if (!document) return;
  // Prefers the input of the automatic registration, which is the model an alignment would really
  // use, and falls back on the sub-tree's contents when there is no such feature.
  auto upperCastThere = [this] {
    TScanSubTree* upper = SubTree(kUpperCast);
    TORegisterFeature* castAuto = upper ? AsRegister(upper->CastAutoRegister) : nullptr;
    return castAuto ? HasFacets(castAuto->GetInputModel()) : SubTreeHoldsModel(kUpperCast);
  };
  try {
    std::string file, extension;
    if (answer == mrYes) {
      if (!OpenCastFile("Open", file, extension)) return;
      // The question is put for point clouds only, because ProcessLoadedCast skips the automatic
      // registration for meshes in any case.
      if (extension == "PTA" && SubTreeHoldsModel(kLowerCast)) AskAlignCasts();
      ProcessLoadedCast(kUpperCast, document->AddFileFeature(file), extension);
      if (extension == "STL") host.SetControlEnabled(kShowHolesButton, false);
      FScanObject = kUpperCastObject;
    } else if (answer == mrIgnore) {
      if (!OpenCastFile("Please select a TWO-SIDED model to load", file, extension)) return;
      ProcessLoadedCast(kTwoSidedModel, document->AddFileFeature(file), extension);
      FScanObject = kTwoSidedCastObject;
    } else if (answer == mrOk || answer == mrRetry) {
      // "Only Lower" and "Both at Once" both begin with the lower file. Its feature is already in
      // the document when the upper file is asked for, so if none is chosen, the lower model is
      // emptied again.
      if (!OpenCastFile("Please select a LOWER model to load", file, extension)) return;
      TSFileFeature* lowerFile = document->AddFileFeature(file);
      if (answer == mrOk) {
        if (extension == "PTA" && upperCastThere()) AskAlignCasts();
        ProcessLoadedCast(kLowerCast, lowerFile, extension);
        if (extension == "STL") host.SetControlEnabled(kShowHolesButton, false);
        FScanObject = kLowerCastObject;
      } else {
        std::string upperFile, upperExtension;
        if (!OpenCastFile("Please select an UPPER model to load", upperFile, upperExtension)) {
          ShowMessageWide("No corresponding upper model was selected. Please start over.");
          if (TSysModel* model = lowerFile ? lowerFile->GetOutputModel() : nullptr) model->Clear();
          return;
        }
        if (extension == "PTA" && upperExtension == "PTA") AskAlignCasts();
        DisableButtonsForScan();
        CollapseSubTrees(-1);
        // The lower cast is processed first so that it is in place when the upper cast's rebuild
        // runs the alignment. FScanObject ends on the upper cast, the last one handled.
        ProcessLoadedCast(kLowerCast, lowerFile, extension);
        FScanObject = kLowerCastObject;
        ProcessLoadedCast(kUpperCast, document->AddFileFeature(upperFile), upperExtension);
        FScanObject = kUpperCastObject;
        if (FScanForm) host.Forms().SetScanState(FScanForm, 5);
        EnableButtonsAfterScan();
        if (extension == "STL" && upperExtension == "STL") host.SetControlEnabled(kShowHolesButton, false);
      }
    }
    // The registrations between the casts follow what the sub-trees now
    // hold: after a load of one cast or of the two-sided model their
    // buttons stayed as the last scan left them, so the two-sided
    // registration could not be started after loads.
    const bool lowerThere = SubTreeHoldsModel(kLowerCast), upperThere = SubTreeHoldsModel(kUpperCast);
    if (TSkinButton* b = Button("btnekCastAutoAlign")) b->SetEnabled(lowerThere && upperThere);
    if (TSkinButton* b = Button("btnekTwoSideAlign"))
      b->SetEnabled(lowerThere && upperThere && SubTreeHoldsModel(kTwoSidedModel));
    if (!FLoadMessage.empty()) ShowMessageWide(FLoadMessage);
  } catch (const std::exception& e) {
    // Failures from any step above are passed on as one exception type with the original message
    // in front, so the caller still learns the cause.
    throw Exception(ExceptionMessage(e) + ". You cannot save the model (however, you have the PTA already).");
  }
}

// ---- Aligning the casts and registering them onto the two-sided model

void TekSkinScanning::CastAutoAlign() {
  // Opens the editor for aligning the upper cast to the lower one. Both must have facets,
  // otherwise it throws before any view or setting is changed.
  TScanSubTree* lower = SubTree(kLowerCast);
  TScanSubTree* upper = SubTree(kUpperCast);
  TORegisterFeature* castAuto = upper ? AsRegister(upper->CastAutoRegister) : nullptr;
  TORegisterFeature* lowerRegister = lower ? AsRegister(lower->RegisterFeature) : nullptr;
  if (!castAuto || !lowerRegister || !HasFacets(castAuto->GetInputModel()) ||
      !HasFacets(lowerRegister->GetInputModel()))
    throw Exception("Either the top or bottom cast (or both) is missing");
  ISkinHost& host = Host();
  TAssyForm* document = Document();
  ExpandSubTree(kLowerCast);
  PressViewButton(kLowerCast, true);
  lower->SetModelVisible(true);
  FCastsAligned = castAuto->CastAligned;
  castAuto->MaxPtPlaneDist = static_cast<float>(SettingNumber(Setting("PBMaxPtPlaneDist")));
  castAuto->MinZValue = static_cast<float>(SettingNumber(Setting("PBMinZValue")));
  castAuto->DotProdThresh = static_cast<float>(SettingNumber(Setting("PBDotProdThresh")));
  TFeatureTreeItem* item = ItemOfFeature(castAuto);
  // An earlier alignment is reopened rather than computed again: registration is skipped and the
  // aligned output stands in as the input while the item is opened. Without an output the normal
  // input stays.
  if (FCastsAligned) {
    // The aligned cast opens as it is: the editor works on the output, and
    // the input is given back once it is open.
    TSysModel* kept = castAuto->GetInputModel();
    auto* output = dynamic_cast<TSysModel*>(castAuto->GetOutputModel());
    if (output) castAuto->SetInputModel(output);
    castAuto->SkipRegistration = true;
    if (document && item) document->EditItem(item);
    castAuto->SetInputModel(kept);
  } else {
    // With no alignment yet, registration is switched on, so it runs on the original input with
    // the limits read above.
    castAuto->SkipRegistration = false;
    castAuto->CastAligned = false;
    if (document && item) document->EditItem(item);
  }
  ExpandSubTree(kUpperCast);
  PressViewButton(kUpperCast, true);
  upper->SetModelVisible(true);
  host.RedrawMainWindow();
}

void TekSkinScanning::PlaceLowerCast() {
  TScanSubTree* lower = SubTree(kLowerCast);
  TORegisterFeature* twoSide = lower ? AsRegister(lower->TwoSideRegister) : nullptr;
  if (twoSide) PlaceModel(twoSide->GetInputModel(), /*aboutX=*/false, -50);
}

// The starting position depends on whether the automatic alignment is in use. Without it the cast
// turns about Y and moves up 20, so (10, 5, 3) becomes (-10, 25, -3); with it the cast turns about
// X and moves up 50, giving (10, 45, -3). SkipRegistration is what tells the two apart, so it must
// still be current here.
void TekSkinScanning::PlaceUpperCast() {
  TScanSubTree* upper = SubTree(kUpperCast);
  TORegisterFeature* twoSide = upper ? AsRegister(upper->TwoSideRegister) : nullptr;
  TORegisterFeature* castAuto = upper ? AsRegister(upper->CastAutoRegister) : nullptr;
  if (!twoSide) return;
  if (!castAuto || castAuto->SkipRegistration)
    PlaceModel(twoSide->GetInputModel(), /*aboutX=*/false, 20);
  else
    PlaceModel(twoSide->GetInputModel(), /*aboutX=*/true, 50);
}

// Prepares one cast and opens the editor that registers it onto the two-sided model. An index
// other than 1 or 2, or a sub-tree without a model, is passed over silently, which also ends the
// chain from the lower cast when there is no upper one.
void TekSkinScanning::RegisterTwoSidedCast(int32_t index) {
  if (index != kLowerCast && index != kUpperCast) return;
  TScanSubTree* sub = SubTree(index);
  if (!sub || !SubTreeHoldsModel(index)) return;
  ISkinHost& host = Host();
  // Each cast is placed near its side of the two-sided model, so that the
  // registration starts close to its result.
  if (index == kLowerCast) {
    // The upper cast is hidden and its button released while the lower one is being registered;
    // its own turn shows it again.
    host.SetControlDown(kDieButton, false);
    if (TScanSubTree* upper = SubTree(kUpperCast)) upper->SetModelVisible(false);
    PlaceLowerCast();
  } else {
    PlaceUpperCast();
  }
  RebuildRange(ItemAfter(index == kUpperCast ? sub->CastAutoRegister : sub->TwoSideRegister));
  PressViewButton(index, true);
  sub->SetModelVisible(true);
  TORegisterFeature* twoSide = AsRegister(sub->TwoSideRegister);
  // Switched on after the rebuild above, so that registration waits for the editor opened at the
  // end instead of running during the rebuild.
  if (twoSide) twoSide->SkipRegistration = false;
  ExpandSubTree(index);
  TAssyForm* document = Document();
  if (!document) return;
  host.ShowStandardView(*document, 0);
  host.ActivateDocument(*document);
  if (TFeatureTreeItem* item = ItemOfFeature(twoSide)) document->EditItem(item);
}

// ---- Saving the casts

void TekSkinScanning::SaveOrthodonticCasts(const std::string& fileName) {
  ISkinHost& host = Host();
  TAssyForm* document = Document();
  // A button that is down but disabled does not count as showing its cast.
  auto shown = [&host](const char* button) { return host.ControlEnabled(button) && host.ControlDown(button); };
  // Looks upward from the sub-tree's save form to the nearest model node, so what is written is
  // the result of the steps before saving, not the raw cast in the source node.
  auto modelOf = [this, document](int32_t index) -> TSysModel* {
    TScanSubTree* sub = SubTree(index);
    TFeatureTreeItem* node = sub ? NearestModelNodeAbove(ItemOfFeature(sub->SaveForm)) : nullptr;
    return document && node ? document->GetItemModel(node) : nullptr;
  };
  auto write = [&fileName](TSysModel& model) {
    TOSaveModelOperation save;
    save.Settings.FileName = fileName;
    // An existing file of that name is replaced without a question here. An extension the save
    // operation does not know is turned into an exception that names the file.
    save.Settings.OverWrite = true;
    if (save.Save(model, {}, nullptr, 0, 0, 100) == TSaveModelResult::smUnknownExtension)
      throw Exception("Unknown file extension: " + fileName);
  };
  TSysModel* lower = modelOf(kLowerCast);
  TSysModel* upper = modelOf(kUpperCast);
  // Both casts are joined in a temporary model, so the lower cast in the tree does not gain the
  // upper one's facets. If either model is missing, the single views below decide.
  if (shown(kCastButton) && shown(kDieButton) && lower && upper) {
    TSysModel both;
    both.Assign(*lower);
    both.AppendModel(*upper, /*SelectedOnly=*/false);
    write(both);
    return;
  }
  const std::pair<const char*, int32_t> views[] = {
      {kCastButton, kLowerCast}, {kDieButton, kUpperCast}, {"ToolbarPelvaraVisualBtnBite", kTwoSidedModel}};
  // The first view shown wins, in the order lower, upper, two-sided. With the lower cast and the
  // two-sided model both shown, the lower cast alone is written.
  for (const auto& [button, index] : views)
    if (shown(button)) {
      if (TSysModel* model = modelOf(index)) write(*model);
      return;
    }
  // Reached when no view button is both enabled and down. After a two-sided scan or load the hint
  // about choosing a cast is left out.
  if (FScanObject != kTwoSidedCastObject)
    ShowMessageWide(
        "Please visualize the cast(s) you want to save. If no visualization button is enabled, you may only save as "
        "pta.");
}
