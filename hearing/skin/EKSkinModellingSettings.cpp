// What the hearing-shell skin keeps beside its process steps: the texts it
// registers and translates, the question before an unsaved document closes,
// the order's selection applied at start, the open dialog of the tree
// choice and the user level.

#include <algorithm>
#include <cmath>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/ModellingOrderFormUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingStart.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "tools/OFilletFeatureUnit.h"

namespace {

using TKeyList = std::vector<std::pair<std::string_view, std::string_view>>;

// The warning and information forms, each made only to give its texts.
constexpr const char* kTextForms[] = {"TMissingPlaneCutWarningForm",   "TSplineCutErrorWarning2Form",
                                      "TSplineCutErrorWarningForm",    "TCavityWarningElectronicsSplineForm",
                                      "TCavityWarningElectronicsForm", "TCavityWarningVentForm",
                                      "TEKSkinCollisionInfoForm",      "TEKSkinLoftOptimizationInfoForm",
                                      "TSaveMissingWarningForm",       "TCICVentWarningForm"};

// Ties a toolbar button to the language key and English text of its hint. UpdateLanguage walks the
// table of these rows on every language change.
struct THintKey {
  // A pointer to member, not a button, because the table is a compile-time constant shared by
  // every skin object. UpdateLanguage resolves it against its own skin with this->*, and the
  // button it finds there may be null.
  TSkinButton* TekSkinModelling::*Button;
  const char* Key;
  // Handed to LanguageText beside the key. The same wording stands in ModellingLanguageKeys under
  // the same key, so a changed text has to be changed in both tables.
  const char* Default;
};

// The order of the rows has no effect. Two buttons may share a key, as the add and the remove
// material buttons do, and then show the same hint. A new row also needs its key in
// ModellingLanguageKeys, or RegisterLanguageKeys will not register it from there.
constexpr THintKey kHintKeys[] = {
    {&TekSkinModelling::FBtnSaveTree, "Ostrava_strSaveTree", "Save tree"},
    {&TekSkinModelling::FBtnOpen, "Ostrava_strOpenScannedModel", "Open scanned model"},
    {&TekSkinModelling::FBtnOffsetSurface, "Ostrava_strOffsetSurface", "Offset surface"},
    {&TekSkinModelling::FBtnRemoveCracks, "Ostrava_strRemoveArtefacts", "Remove artefacts"},
    {&TekSkinModelling::FBtnFillet, "Ostrava_strFillet", "Fillet"},
    {&TekSkinModelling::FBtnRemoveMaterial, "Ostrava_strAddRemoveMaterial", "Add/remove material"},
    {&TekSkinModelling::FBtnAddMaterial, "Ostrava_strAddRemoveMaterial", "Add/remove material"},
    {&TekSkinModelling::FBtnStepVent1, "Ostrava_strStepVent", "Step vent"},
    {&TekSkinModelling::FBtnElectronics, "Ostrava_strInitialPlacement", "Initial electronics placement"},
    {&TekSkinModelling::FBtnIntersection, "Ostrava_strIntersectionCut", "Intersection cut"},
    {&TekSkinModelling::FBtnShell, "Ostrava_strShell", "Shell"},
    {&TekSkinModelling::FBtnVent, "Ostrava_strVent", "Vent"},
    {&TekSkinModelling::FBtnPhoneExit, "Ostrava_strTransducerExit", "Transducer exit"},
    {&TekSkinModelling::FBtnFinalPosition, "Ostrava_strFinalElectronicsPlacement", "Final electronics placement"},
    {&TekSkinModelling::FBtnFinal, "Ostrava_strFinal", "Final"},
    {&TekSkinModelling::FBtnSaveModel, "Ostrava_strSaveModel", "Save model"},
    {&TekSkinModelling::FBtnOpenElectronics, "Ostrava_strChooseElectronics", "Choose electronics"},
    {&TekSkinModelling::FBtnViewOriginalImpression, "Ostrava_strViewOriginalImpression", "View original impression"},
    {&TekSkinModelling::FBtnViewEar, "Ostrava_strViewEar", "View Ear"},
    {&TekSkinModelling::FBtnViewShell, "Ostrava_strViewShell", "View shell"},
    {&TekSkinModelling::FBtnViewElectronic, "Ostrava_strViewElectronics", "View Electronics"},
    {&TekSkinModelling::FBtnViewPhone, "Ostrava_strViewTransducer", "View Transducer"},
    {&TekSkinModelling::FBtnViewWaxTrap, "Ostrava_strViewWaxTrap", "View wax guard"},
    {&TekSkinModelling::FBtnViewFacePlate, "Ostrava_strViewFacePlate", "View face plate"},
    {&TekSkinModelling::FBtnViewSpline, "Ostrava_strViewSpline", "View spline"},
    {&TekSkinModelling::FBtnViewDifference, "Ostrava_strViewDifference", "View Difference"},
    {&TekSkinModelling::FBtnViewFacePlateTotal, "Ostrava_strViewOriginalFacePlate", "View original face plate"},
    {&TekSkinModelling::FBtnViewHead, "Ostrava_strViewHead", "View Head"},
    {&TekSkinModelling::FBtnViewOptimalAttr, "Ostrava_strViewInSkinColor", "View in skin color"},
    {&TekSkinModelling::FBtnActiveElectronic, "Ostrava_strTransformElectronics", "Transform Electronics"},
    {&TekSkinModelling::FBtnActiveExtraElectronic, "Ostrava_strTransformExtraElectronics",
     "Transform Extra Electronics"},
    {&TekSkinModelling::FBtnActiveTransducer, "Ostrava_strTransformTransducer", "Transform Transducer"},
    {&TekSkinModelling::FBtnActiveTransformVent, "Ostrava_strPlaceVent", "Place Vent"},
    {&TekSkinModelling::FBtnActiveEar, "Ostrava_strTransformEar", "Transform Ear"},
    {&TekSkinModelling::FBtnActiveShell, "Ostrava_strTransformShell", "Transform Shell"},
    {&TekSkinModelling::FBtnActiveTransformTelecoil, "Ostrava_strTransformTeleCoil", "Transform Tele Coil"},
};

}  // namespace

// Pairs of language key and English text that RegisterLanguageKeys hands to the document. Some
// wordings occur twice under different keys, such as "Shell" under Ostrava_strShell and
// Ostrava_Skin_strShell, so the two places can be translated apart; do not merge them.
const TKeyList& TekSkinModelling::ModellingLanguageKeys() {
  // Built once, at the first call, and kept until the program ends, so the returned reference
  // stays valid. The string views point at literals, which live as long; a view of a temporary
  // string must not be added here.
  static const TKeyList keys = {
      {"Ostrava_MainForm_LeftAlreadyLoaded", "Modelling tree for the left ear is already loaded."},
      {"Ostrava_MainForm_RightAlreadyLoaded", "Modelling tree for the right ear is already loaded."},
      {"Ostrava_strCloseNotSavedWarning1", "The file"},
      {"Ostrava_strCloseNotSavedWarning2", "is not saved. You are about to close without saving!"},
      {"Ostrava_strSaved", "saved"},
      {"Ostrava_strWarningTemporaryFile", "Unable to create temporary file"},
      {"Ostrava_strQuestionLoadPrevioslySavedFile", "Do you want to load previously saved file?"},
      {"Ostrava_strWarningNotqvmFormat", "File not in QVM format"},
      {"Ostrava_strFileDoesNotExist", "File does not exist"},
      {"Ostrava_strTemplateFile", "Ostrava template file"},
      {"Ostrava_strTemplateMissing", "ModellingTree.qvm is missing."},
      {"Ostrava_strSaveTree", "Save tree"},
      {"Ostrava_strOpenScannedModel", "Open scanned model"},
      {"Ostrava_strOffsetSurface", "Offset surface"},
      {"Ostrava_strRemoveArtefacts", "Remove artefacts"},
      {"Ostrava_strFillet", "Fillet"},
      {"Ostrava_strAddRemoveMaterial", "Add/remove material"},
      {"Ostrava_strStepVent", "Step vent"},
      {"Ostrava_strInitialPlacement", "Initial electronics placement"},
      {"Ostrava_strIntersectionCut", "Intersection cut"},
      {"Ostrava_strShell", "Shell"},
      {"Ostrava_strVent", "Vent"},
      {"Ostrava_strTransducerExit", "Transducer exit"},
      {"Ostrava_strFinalElectronicsPlacement", "Final electronics placement"},
      {"Ostrava_strFinal", "Final"},
      {"Ostrava_strSaveModel", "Save model"},
      {"Ostrava_strChooseElectronics", "Choose electronics"},
      {"Ostrava_strViewOriginalImpression", "View original impression"},
      {"Ostrava_strViewEar", "View Ear"},
      {"Ostrava_strViewShell", "View shell"},
      {"Ostrava_strViewElectronics", "View Electronics"},
      {"Ostrava_strViewTransducer", "View Transducer"},
      {"Ostrava_strViewWaxTrap", "View wax guard"},
      {"Ostrava_strViewFacePlate", "View face plate"},
      {"Ostrava_strViewSpline", "View spline"},
      {"Ostrava_strViewDifference", "View Difference"},
      {"Ostrava_strViewOriginalFacePlate", "View original face plate"},
      {"Ostrava_strViewHead", "View Head"},
      {"Ostrava_strViewInSkinColor", "View in skin color"},
      {"Ostrava_strActiveTransformBar", "ActiveTransformBar"},
      {"Ostrava_strTransformElectronics", "Transform Electronics"},
      {"Ostrava_strTransformExtraElectronics", "Transform Extra Electronics"},
      {"Ostrava_strTransformTransducer", "Transform Transducer"},
      {"Ostrava_strPlaceVent", "Place Vent"},
      {"Ostrava_strTransformEar", "Transform Ear"},
      {"Ostrava_strTransformShell", "Transform Shell"},
      {"Ostrava_Skin_strRebuilding", "Rebuilding ..."},
      {"Ostrava_Skin_strInitialElectronicsPlacement", "Initial electronics placement"},
      {"Ostrava_Skin_strBuilding", "Building..."},
      {"Ostrava_Skin_strPreparingData", "Preparing data"},
      {"Ostrava_Skin_strPreparingAddRemove", "Preparing add/remove material..."},
      {"Ostrava_Skin_strPreparingIntersectionCut", "Preparing intersection cut..."},
      {"Ostrava_Skin_strCopyShell", "Copy shell"},
      {"Ostrava_Skin_strBuildingShell", "Building Shell..."},
      {"Ostrava_Skin_strLoft", "Loft"},
      {"Ostrava_Skin_strShell", "Shell"},
      {"Ostrava_Skin_strFinalizing", "Finalizing..."},
      {"Ostrava_Skin_strPlacingComponents", "Placing components"},
      {"Ostrava_Skin_strPlaneCut", "Plane cut"},
      {"Ostrava_Skin_strOffsetSurface", "Offset surface"},
      {"Ostrava_Skin_strRemoveArtefacts", "Remove artefacts"},
      {"Ostrava_Skin_strFillet", "Fillet"},
      {"Ostrava_Skin_strStepVent", "Step vent"},
      {"Ostrava_Skin_strAddRemove", "Add/remove material"},
      {"Ostrava_Skin_strCopyShellModel", "Copy shell model"},
      {"Ostrava_Skin_strIntersectionCut", "Intersection cut"},
      {"Ostrava_Skin_strSticker", "Sticker"},
      {"Ostrava_Skin_strCopyDifferenceModel", "Copy difference model"},
      {"Ostrava_strTransformTeleCoil", "Transform Tele Coil"},
      {"Ostrava_strNone", "none"},
      {"Ostrava_strNA", "N/A"},
      {"Ostrava_strFileName", "File Name"},
      {"Ostrava_strVolume", "Volume"},
      {"Ostrava_strScale", "Scale"},
      {"Ostrava_strFree", "Free"},
  };
  return keys;
}

// Registers texts from three sources: the forms this skin holds, the warning forms made just for
// this, and the key table. The filter goes unchanged to each of them, and the base class registers
// its own texts first.
void TekSkinModelling::RegisterLanguageKeys(const std::string& filter) {
  TSkin::RegisterLanguageKeys(filter);
  // Texts are registered with the document, so without a TAssyForm document the work ends after
  // the base class's part.
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (!document) return;
  if (FSaveForm) document->RegisterFormTexts(FSaveForm.get(), filter);
  if (FSelectMaterialsForm) {
    document->RegisterFormTexts(FSelectMaterialsForm.get(), filter);
    // The materials form may have keys beyond its control texts. A form that does not implement
    // IModellingOrderForm just has its control texts registered.
    if (auto* form = dynamic_cast<IModellingOrderForm*>(FSelectMaterialsForm.get()))
      form->RegisterOrderFormKeys(filter);
  }
  // Each form lives for one pass of the loop: the unique_ptr declared in the condition destroys it
  // once its texts are registered. A class name for which CreateModellingForm returns null is
  // passed over.
  for (const char* formClass : kTextForms)
    if (std::unique_ptr<TObject> form = CreateModellingForm(formClass)) document->RegisterFormTexts(form.get(), filter);
  for (const auto& [key, text] : ModellingLanguageKeys())
    document->RegisterText(std::string(key), std::string(text), filter);
}

// The user level has no field of its own here. It is read from the image the host shows on the
// user button, where image 28 means super user, so code that changes that image also changes the
// level. Without a host the answer is false.
bool TekSkinModelling::IsSuperUser() const {
  ISkinHost* host = GetHost();
  return host && host->ControlImageIndex("BtnEKSkinSuperUser") == 28;
}

// Brings every text this skin shows or keeps into the current language: forms, window titles, the
// close question, button hints and the selection view. It also has to run after a change of user
// level, since the titles and the level button's hint depend on IsSuperUser.
void TekSkinModelling::UpdateLanguage() {
  TSkin::UpdateLanguage();
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  // A null document skips just the form translation here and the selection view at the end;
  // titles, stored texts and hints are still updated.
  if (document) {
    if (FSaveForm) document->TranslateForm(FSaveForm.get());
    if (FSelectMaterialsForm) document->TranslateForm(FSelectMaterialsForm.get());
  }
  if (ISkinHost* host = GetHost()) {
    if (IsSuperUser()) {
      // The global title is set in fixed English, while the window titles below go through
      // LanguageText.
      GlobalMordanaProperty().Title = "Ostrava (Super User)";
      host->SetMainWindowTitles("Ostrava (" + LanguageText("Mordana_MainForm_SuperUser", "Super User") + ")",
                                "Ostrava (" + LanguageText("Ostrava_MainForm_SuperUser", "Super User") + ")");
      // The hint names the level opposite to the one in the title: "Normal User" while the super
      // user is active, and "Super User" in the other branch.
      host->SetControlHint("BtnEKSkinSuperUser", LanguageText("Mordana_MainForm_NormalUser", "Normal User"));
    } else {
      GlobalMordanaProperty().Title = "Ostrava";
      host->SetMainWindowTitles("Ostrava", "Ostrava");
      host->SetControlHint("BtnEKSkinSuperUser", LanguageText("Ostrava_MainForm_SuperUser", "Super User"));
    }
  }
  // The close question's texts are fetched here and kept in fields, so CloseQuery shows them in
  // the language of the last UpdateLanguage call.
  FCloseWarningText1 = LanguageText("Ostrava_strCloseNotSavedWarning1", "The file");
  FCloseWarningText2 =
      LanguageText("Ostrava_strCloseNotSavedWarning2", "is not saved. You are about to close without saving!");
  FSavedText = LanguageText("Ostrava_strSaved", "saved");
  for (const THintKey& hint : kHintKeys)
    if (TSkinButton* button = this->*hint.Button) button->SetHint(LanguageText(hint.Key, hint.Default));
  // Every toolbar button's hint and the active-transform bar's caption.
  UpdateToolbarHints();
  // A dynamic_cast of a null pointer gives null, so a skin without a materials form skips this
  // step.
  if (auto* selection = dynamic_cast<IHearingShellMaterialSelection*>(FSelectMaterialsForm.get());
      selection && document)
    selection->ShowSelectionInView();
}

// Asks before a document with unsaved work is closed and returns the answer in canClose.
void TekSkinModelling::CloseQuery(bool& canClose) {
  // The base class decides first, and its answer stands when the method returns early below.
  TSkin::CloseQuery(canClose);
  // Saved since the last process click: nothing to lose.
  if (FCaptionChanged) return;
  // Stays empty when there is no host or no TAssyForm document; the question is asked all the
  // same, with a blank line where the file's caption would be.
  std::string caption;
  ISkinHost* host = GetHost();
  if (auto* document = dynamic_cast<TAssyForm*>(GetDocument()); host && document)
    caption = host->DocumentCaption(*document);
  const std::string text = FCloseWarningText1 + "\n\r" + caption + "\n\r" + FCloseWarningText2;
  // Ignore is the one answer that lets the document close. Cancel, or any other result of the
  // dialog, sets canClose to false.
  canClose = MessageDlgWide(text, TMsgDlgType::mtWarning, mbCancel | mbIgnore) == mrIgnore;
}

// Lets the user pick a modelling tree or an order file. True means that both file name fields hold
// an existing file with an accepted extension; on false they keep their former values, so a
// cancelled dialog changes nothing.
bool TekSkinModelling::AskTreeFile() {
  ISkinHost* host = GetHost();
  if (!host) return false;
  std::vector<std::string> files;
  const TFileDialogPreset preset{"*.qvm", "*.qvm;*.xml", "Quorin file (*.qvm)|*.qvm|Quorin Hollin file (*.xml)|*.xml",
                                 ""};
  if (!host->RunModelOpenDialog("", preset, files) || files.empty()) return false;
  // One tree is opened at a time, so further names in the list are ignored.
  const std::string& chosen = files.front();
  // The dialog's filter is no guarantee, since a name can also be typed, so the extension is
  // tested again. It is compared in upper case and without the dot: "left.Qvm" gives "QVM" and
  // passes, "left.stl" gives "STL" and is refused.
  const std::string ext = ExtractFileExtUpper(chosen);
  if (!FileExists(NativePath(chosen)) || (ext != "QVM" && ext != "XML")) return false;
  // The name is stored as the dialog gave it; NativePath is applied just for the existence test
  // above. Both fields are set together so that they name the same file.
  FTreeFileName = FLoadFileName = chosen;
  return true;
}

// True for a leading slash or backslash, or a colon in second place: "/scans/a.stl",
// "\\server\a.stl" and "C:\a.stl" are absolute, "scans\a.stl" is not. Both separators count on
// every platform, because an order may have been written on another one. An empty name is
// relative, and the size test keeps name[1] within a one-letter name.
bool TekSkinModelling::IsAbsoluteFileName(const std::string& name) {
  return name.starts_with('/') || name.starts_with('\\') || (name.size() > 1 && name[1] == ':');
}

// An order's file reference: relative to the order's folder, or, when the
// save left it absolute because it lies elsewhere, the path as it stands.
std::string TekSkinModelling::OrderReferencePath(const std::string& orderFile, const std::string& reference) {
  // No separator is added, because ExtractFilePath keeps the trailing one: order "D:\orders\7.xml"
  // with reference "a.stl" gives "D:\orders\a.stl". An empty reference would give the bare folder,
  // so callers test for that first, as ApplyOrderSelection does with ScanModel.
  return IsAbsoluteFileName(reference) ? reference : ExtractFilePath(orderFile) + reference;
}

// Carries the order's choices into the skin: the ear side, the materials form's selection, the
// impression in command-line mode and the vent. The steps before the null test on the ear also run
// when there is no order ear.
void TekSkinModelling::ApplyOrderSelection() {
  TakeMainWindowEarSide();
  if (auto* form = dynamic_cast<IModellingOrderForm*>(FSelectMaterialsForm.get())) form->ApplyOrderSelectionHidden();
  THNItem_Ear* ear = GetOrderEar();
  if (!ear) return;
  // The whole path: a name cut short could name another file.
  if (IsCommandLineMode())
    if (auto* file = dynamic_cast<IFileSourceForm*>(FFileImpression); file && !ear->ScanModel.empty()) {
      // The order of these steps matters: the file name is set first, the tree item is then
      // rebuilt from that file, and ImpressionLoaded comes last so that it follows the rebuild.
      file->SetFileName(OrderReferencePath(FOrderFileName, ear->ScanModel));
      if (TFeatureTreeItem* item = TreeFieldItem("FFileImpression"))
        if (auto* document = dynamic_cast<TAssyForm*>(GetDocument())) document->RebuildItem(item);
      ImpressionLoaded();
    }
  // The vent ID is taken from the order in both modes, unlike the scan file, which is loaded here
  // in command-line mode alone.
  if (FVentFeature) FVentFeature->SetSelectedVentID(ear->VentID);
  if (auto* selection = dynamic_cast<IHearingShellMaterialSelection*>(FSelectMaterialsForm.get()))
    selection->ShowSelectionInView();
}

namespace {

// Shared by both add/remove material steps. The caller passes its lookups unchecked, so a null
// feature or a null step leaves things as they are.
void ApplyAddRemove(TOAddRemoveMaterialFeature* feature, const TjaAddRemoveMaterialSettings* step) {
  if (!feature || !step) return;
  // Turns the setting's position into a radius in steps of a half: 0 gives 0.5, 1 gives 1.0 and 3
  // gives 2.0. The cast comes before the division, so halves are not lost.
  feature->Radius = (static_cast<float>(step->GetRadius()) + 1.0f) * 0.5f;
  // The stored sign is dropped, so AddMaterial alone decides the direction: a setting of -0.4
  // becomes 0.4 when AddMaterial is 1, and -0.4 for any other value.
  const float amplitude = std::fabs(step->GetAmplitude());
  feature->Amplitude = step->AddMaterial == 1 ? amplitude : -amplitude;
}

}  // namespace

// Applies the customization's workflow settings in two parts. The first part, down to the shell
// thickness, is applied to every tree; the second, after the test for balls in the plane cut,
// would overwrite a user's work and so is kept for trees without such balls. Put a new setting in
// the part that fits it.
void TekSkinModelling::ApplyStepListSettings() {
  TjaOstravaCustomizationStepList* steps = GetCustomizationStepList();
  if (!steps) return;
  ApplyAddRemove(FAddRemoveMaterial1, steps->GetAddRemoveMaterialStep());
  ApplyAddRemove(FAddRemoveMaterial2, steps->GetAddRemoveMaterial2Step());
  ApplyStepListGroups(*steps);
  // Null when the feature is absent or of another type; each later use, in both parts, tests it
  // again.
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  auto* electronics = steps->GetElectronicsPlacementStep();
  if (place && electronics)
    for (int32_t i = 0; i < place->Components().Count(); ++i)
      if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(place->Components().GetComponent(i))) {
        // The tilt limit never falls below 5: a setting of 0 or 3 gives 5, a setting of 12 stays
        // 12. Both axes get the same limit, and the loop runs on to the end, so every main
        // electronics component receives it.
        const int32_t limit = std::max(5, electronics->GetMaxTilt());
        main->SetTiltLimitZ(limit);
        main->SetTiltLimitX(limit);
      }
  // The setting counts tenths: 15 becomes a point drag of 1.5. The cast to float before the
  // division keeps the fraction.
  if (FVentFeature && steps->GetVentStep())
    FVentFeature->SetPointDrag(static_cast<float>(steps->GetVentStep()->GetPointDragging()) / 10.0f);
  ISkinHost* host = GetHost();
  // Editor controls are set through the host by name, so a renamed control is not noticed by the
  // compiler. A null host or form makes the call do nothing, which is why the calls below pass
  // their forms without a test.
  auto setControl = [host](TObject* form, const char* control, const std::string& value) {
    if (host && form) host->Forms().SetControlValue(form, control, value);
  };
  // Check boxes take their state as text, "1" for on and "0" for off.
  auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
  if (auto* step = steps->GetShellThicknessStep()) {
    auto* shell = dynamic_cast<TFeature*>(FShellFeature);
    // The editor belongs to the shell feature. Without the feature, or when its form is not a
    // TObject, this is null and the three calls below have no effect.
    TObject* editor = shell ? dynamic_cast<TObject*>(shell->GetForm()) : nullptr;
    setControl(editor, "ChBoxOstravaRelativeAmplitude", flag(step->RelativeAmplitude));
    setControl(editor, "TrackBarOstravaAmplitude", std::to_string(step->GetAmplitude()));
    setControl(editor, "TrackBarOstravaRadius", std::to_string(step->GetRadius()));
  }

  // A tree already worked on keeps its own impression, cut and offset.
  if (FPlaneCutAndOffset && FPlaneCutAndOffset->BallCount() > 0) return;
  // From here on the tree has no ball in its plane cut, or no plane cut feature at all, so the
  // defaults can be set without replacing work already done.
  ApplyStepListSplineCut(*steps);
  // In command-line mode the impression's name is left alone, since there ApplyOrderSelection
  // takes it from the order. Otherwise a configured file that does not exist clears the name, so
  // the feature does not point at a file that cannot be opened.
  if (auto* step = steps->GetFileFeatureStep(); step && !IsCommandLineMode())
    if (auto* file = dynamic_cast<IFileSourceForm*>(FFileImpression))
      file->SetFileName(FileExists(NativePath(step->FileName)) ? step->FileName : std::string());
  // The step is fetched a second time because these three boxes are set in command-line mode too,
  // unlike the file name above.
  if (auto* step = steps->GetFileFeatureStep()) {
    setControl(FFileImpression, "ChBoxRepairModel", flag(step->RepairModel));
    setControl(FFileImpression, "ChBoxSwapNormals", flag(step->SwapNormals));
    setControl(FFileImpression, "ChBoxLookForZ3", flag(step->LookForZ3File));
  }
  if (auto* step = steps->GetRemoveArtefactsStep()) {
    setControl(FRemoveArtefacts, "ChBoxReverseDirection", flag(step->ReverseDirection));
    // The setting is an index into these texts: 1 selects "1.4". An index outside 0 to 2 leaves
    // the control as it is, and the bounds in the test must follow the length of the table.
    static constexpr const char* kRadii[] = {"0.8", "1.4", "2.0"};
    if (step->GetSelectionRadius() >= 0 && step->GetSelectionRadius() <= 2)
      setControl(FRemoveArtefacts, "PBSpinEditRadius", kRadii[step->GetSelectionRadius()]);
    // Passed on as the raw number, without the division by ten that the vent's point drag gets.
    setControl(FRemoveArtefacts, "TBEKSkinSplineDragParameter", std::to_string(step->GetPointDragging()));
  }
  if (auto* step = steps->GetPlaneCutEarOffsetSurfaceStep(); step && FPlaneCutAndOffset) {
    FPlaneCutAndOffset->SwapCutDirection = step->SwapCuttingDirection;
    FPlaneCutAndOffset->PlaneOffset = step->Offset;
    FPlaneCutAndOffset->OffsetValue = step->GetOffsetDistance();
    FPlaneCutAndOffset->TemplateID = step->Template;
    // ReduceTriangles is an index into this table: 3 gives 10000 and 6 gives 25000. Any index
    // outside 0 to 6 leaves ReduceValue unchanged, so a longer table also needs a higher bound in
    // the test.
    static constexpr int32_t kReduceValues[] = {0, 5000, 7500, 10000, 15000, 20000, 25000};
    if (step->ReduceTriangles >= 0 && step->ReduceTriangles <= 6)
      FPlaneCutAndOffset->ReduceValue = kReduceValues[step->ReduceTriangles];
  }
  if (auto* stepVent = dynamic_cast<TOStepVentFeature*>(FStepVent1); stepVent && steps->GetStepVentStep())
    stepVent->SetStepVentID(steps->GetStepVentStep()->StepVentID);
  // A second pass over the same components, kept apart from the tilt limits because those also
  // apply to a tree already worked on, while these two placement rules do not.
  if (place && electronics)
    for (int32_t i = 0; i < place->Components().Count(); ++i)
      if (auto* main = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(place->Components().GetComponent(i))) {
        main->LockToInitialPlane = electronics->LockToInitialPlaneCut;
        main->CenterInPlane = electronics->CenterElectronicsInPlane;
      }
  // Both the feature and its step must exist; otherwise the fillet keeps all its present values,
  // as no part of the step is applied alone.
  if (auto* fillet = dynamic_cast<TOFilletFeature*>(FNewFilletTip); fillet && steps->GetFilletStep()) {
    const TjaOstravaCustomizationStepFillet& step = *steps->GetFilletStep();
    fillet->SetTipFitting_ID(step.TipFitting);
    fillet->SlideDist = step.GetSlideDist();
    fillet->Extend = step.GetExtend();
    fillet->SetFilletSize(step.GetSize());
    fillet->Morph = step.Morph;
    fillet->AutomaticScaling = step.AutoScale;
    fillet->ScaleAlong = step.ScaleAlong;
    fillet->ScaleAcross = step.ScaleAcross;
  }
  if (FVentFeature && steps->GetVentStep()) {
    // The vent's choice runs opposite to the flag: FilletStart true gives 0 and false gives 1.
    // With a present choice of 1 and the flag true it becomes 0, while a present choice of 3 stays
    // 3.
    const TjaOstravaCustomizationStepVent& step = *steps->GetVentStep();
    // 2 and above are the vent's own choices, which the workflow keeps.
    if (FVentFeature->GetApplyFilletStart() < 2) FVentFeature->SetApplyFilletStart(step.FilletStart ? 0 : 1);
    // The end is tested on its own, so one end can keep its own choice while the other follows the
    // workflow.
    if (FVentFeature->GetApplyFilletEnd() < 2) FVentFeature->SetApplyFilletEnd(step.FilletEnd ? 0 : 1);
    // The spline settings have no such exception and are overwritten each time this part runs.
    FVentFeature->SetApplyStartSplines(step.Start3D);
    FVentFeature->SetApplyEndSplines(step.End3D);
  }
  // Every transducer among the placed components gets the same optimal tube length; components of
  // other types are skipped by the cast.
  if (place && steps->GetElectronicsPlacement2Step())
    for (int32_t i = 0; i < place->Components().Count(); ++i)
      if (auto* transducer = dynamic_cast<THearingInstrumentTransducerComponent*>(place->Components().GetComponent(i)))
        transducer->OptimalTubeLength = steps->GetElectronicsPlacement2Step()->GetOptimalTubeLength();
  // Hands over just the ID of the shape sequence, and without a custom shapes step the feature
  // keeps the one it has.
  if (FBoolShapes && steps->GetCustomShapesStep()) FBoolShapes->SetSequenceID(steps->GetCustomShapesStep()->Sequence);
}
