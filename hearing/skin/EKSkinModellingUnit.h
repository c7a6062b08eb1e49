#pragma once
// The hearing-shell modelling edition's workflow: a skin that drives one
// fixed template feature tree. It never searches that tree while it works:
// each of the 265 items it drives is reached through a field that
// BindTreeItems fills once from the item texts, in the descriptive naming
// scheme ("File Impression", "Fillet Tip" ...) or the older numbered one
// ("File 1", "Fillet 1" ...). A field holds the item's data (the feature
// form of the older design or the feature object of the newer one), which
// the document owns; a field whose item is missing stays null.
//
// This part is Qt-free: the skin's forms and menus are made by the window
// side and held here only by their object root, and what the forms ask of
// the skin goes through IHearingShellSkin and IHearingShellPlacement.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/HearingShellPlacementUnit.h"
#include "features/HearingShellTransducerUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "skins/SkinUnit.h"

class TAssyForm;
class TFeatureTreeItem;
class TOAddRemoveMaterialFeature;
class TOBoolShapesFeature;
class TOPlaneCutAndOffsetFeature;
class TKVXBackgroundText;
class TPopupMenu;
class TOTipFittingsFeature;
class TOTransformationFeature;
class TOVentFeature;
class TSkinButton;
class TdovComponent;
class THearingInstrumentInitialVentComponent;
class THearingInstrumentSize;
class TSkinToolbar;
class TjaOstravaCustomization;
struct TModellingSaveChoices;
class TssaClosestSelection;
class TvoTemplatePlacementInformation;
class IEKSkinInfoForms;

// The materials file that the customization names: its control-panel
// folder (a stored path), resolved against ProgramFolder (ending in a
// separator) when relative, empty being the program folder itself, +
// "Settings/Materials.xml".
std::string ModellingMaterialsFileName(const TjaOstravaCustomization& customization, const std::string& programFolder);

class TekSkinModelling : public TSkin,
                         public IHearingShellSkin,
                         public IHearingShellPlacement,
                         public IHearingShellTransducerExit,
                         public IHearingShellMaterialHost {
  WB_CLASS(TekSkinModelling, TSkin)
 public:
  static constexpr int32_t kTreeFieldCount = 265;
  static constexpr int32_t kProcessStepCount = 18;

  TekSkinModelling();
  ~TekSkinModelling() override;

  // Fills the tree fields from the items of the skin's document in tree
  // order: an item whose text is one of a field's names (compared exactly,
  // case included) gives the field its data; of two items with one name the
  // later is kept. "Shape boolean 1" and "Shape boolean 2" bind by the text
  // of the item after them ("Model 81" or another; a last item counts as
  // another). The "File Impression" form is told to run ImpressionLoaded
  // after it has loaded a model. The fields are cleared first, so that a
  // second binding keeps nothing of a tree that is gone. Without a document
  // nothing changes.
  void BindTreeItems();

  // Brings a tree saved by an earlier version to the current layout in
  // place; Start runs it once, right after BindTreeItems. A second run
  // changes nothing (EKSkinModellingUpgrade.cpp).
  void UpgradeTree();
  // The first (descriptive) name of the field that Name binds; empty when
  // Name binds none.
  static std::string_view DescriptiveName(std::string_view name);
  // While the tree changes: the field that Item's text names takes Item,
  // and every field bound to an item of Branch becomes null.
  void BindItem(TFeatureTreeItem* item);
  void ForgetBranch(const TFeatureTreeItem* branch);
  // The placement feature's hook before it works out its components'
  // cavities: the vent's subtraction ("Substract Vent") is rebuilt.
  void RebuildSubtractVent();

  // Run by the "File Impression" form after it has loaded the impression:
  // the ear-copy and lock-zoom buttons go off until the steps allow them,
  // then the views take their state after a load.
  void ImpressionLoaded();

  // The field names in the order of the binding's table, and a field's value
  // by its name (null for a name that is no field).
  static const std::vector<std::string_view>& TreeFieldNames();
  TObject* TreeField(std::string_view fieldName) const;
  // The tree item whose data a field holds; null when unbound.
  TFeatureTreeItem* TreeFieldItem(std::string_view fieldName) const;

  // IHearingShellSkin and IHearingShellPlacement. NamedItem accepts every
  // name that binds a field, in either scheme.
  TFeatureTreeItem* NamedItem(std::string_view nodeName) const override;
  TjaOstravaCustomizationStepList* GetCustomizationStepList() const override;
  TLoftParameters* GetLoftParameters() const override;
  THNItem_Ear* GetOrderEar() const override;
  THearingInstrumentMaterialsFile* GetMaterialsFile() const override;
  bool GetCommandLineMode() const override { return FCommandLineMode; }
  // The placement of the main electronics, which the top plane follows: the
  // matrix of "Top Transformation", else the skin's placement matrix.
  TMatrix4x4f GetTopPlaneMatrix() const override;
  void GoToProcessStep(uint8_t step) override;
  bool GetSimplifiedMode() const override { return FElectronicsTransformMode; }
  void SetPlacementChanged(bool value) override { FPlacementChanged = value; }
  void SetGlobalChanged(bool value) override { FGlobalChanged = value; }
  // The placement toolbar has no view mode in this edition.
  void PressViewButton() override {}
  bool GetViewMode() const override { return false; }
  // IHearingShellTransducerExit: the "transducer Exit" fitting
  // (EKSkinModellingTransducer.cpp).
  bool GetTransducerExit(TTipFittingExitInput& exit) const override;
  // The placement toolbar's part buttons and the forms they stand for
  // (EKSkinModellingPlacementButtons.cpp). GoToProcessStep above answers
  // IHearingShellPlacement too.
  void PressPlacementButton(TPlacementPart part) override;
  // The button and the form's tree item of Part; null when not made or
  // not bound.
  TSkinButton* PlacementButton(TPlacementPart part) const;
  TFeatureTreeItem* PlacementFormItem(TPlacementPart part) const;

  bool IsCommandLineMode() const { return FCommandLineMode; }
  bool GetPlacementChanged() const { return FPlacementChanged; }
  bool GetGlobalChanged() const { return FGlobalChanged; }
  // The material selection the window side made; the skin owns it.
  void SetSelectMaterialsForm(std::unique_ptr<TObject> form);
  TObject* GetSelectMaterialsForm() const { return FSelectMaterialsForm.get(); }
  void SetCustomization(std::unique_ptr<TjaOstravaCustomization> customization);
  TjaOstravaCustomization* GetCustomization() const { return FCustomization.get(); }

  // ---- Toolbars and their dispatch (EKSkinModellingToolbars.cpp)
  // The process toolbar on the document's left dock, the view toolbar and
  // the hidden "ActiveTransformBar" on the document window.
  void CreateToolbars() override;
  // A step button: the open editor is accepted (same or later step) or
  // cancelled (an earlier one) before the step is entered; the view buttons
  // follow the step.
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;
  // The view's show routine when the button is down, else its hide routine.
  void HandleViewButton(TSkinButton& button);
  // Models without a colour of their own drawn in the skin colour, and back.
  void ViewInSkinColour();
  void ViewInModelColour();
  // Enabling of the process buttons for Step; every step counts as reached.
  void UpdateProcessButtons(uint8_t step);
  void MarkStepsReached();
  // Step rules.
  // The shell style from the name of the top file: 2 full concha ("FULL.STL"),
  // 1 half concha ("HALF.STL"), 0 another file, 3 no file.
  uint8_t GetShellStyle() const;
  static uint8_t ShellStyleOfFileName(std::string_view fileName);
  // The name of the template placement item for the chosen size: "Canal"
  // without a size.
  std::string TemplateShellStyleName() const;
  static std::string TemplateShellStyleNameOf(const THearingInstrumentSize* size);
  // Whether this skin works on the right ear (its plane cut says so).
  bool IsRightEarSkin() const;
  // The component placement of a template item matrix for this ear.
  void TemplateComponentMatrix(const TMatrix4x4f& templateTransform, const TMatrix4x4f& itemMatrix, TMatrix4x4f& result,
                               int32_t mode) const;
  static TMatrix4x4f TemplateComponentMatrixFor(bool rightEar, const TMatrix4x4f& templateTransform,
                                                const TMatrix4x4f& itemMatrix, int32_t mode);
  // Puts a floating component at its template position (and makes it its
  // original position); false when no template item or matrix applies.
  bool PlaceComponentAtTemplate(TdovComponent* component);
  // Whether the main electronics' model is one that is drawn turned round.
  bool ElectronicsNeedsTurn() const;
  struct TElectronicsTurnCode {
    std::string Firm;
    std::string Code;
  };
  static bool ElectronicsFileNeedsTurn(std::string_view visualModelFile,
                                       const std::vector<TElectronicsTurnCode>& codes);
  // The list shipped in the program folder; empty when it is missing.
  static std::vector<TElectronicsTurnCode> ReadElectronicsTurnCodes(const std::string& fileName);
  static std::vector<TElectronicsTurnCode> ParseElectronicsTurnCodes(std::string_view text);
  // The list as the program folder ships it ("ElectronicsTurnCodes.txt").
  static std::string_view ShippedElectronicsTurnCodes();
  // Transparencies are kept per step in units of 15 levels.
  void SwapStepTransparency(uint8_t leftStep, uint8_t enteredStep);
  static int32_t TransparencySettingOf(int32_t level) { return level / 15; }
  static int32_t TransparencyLevelOf(int32_t setting) { return setting * 15; }
  // Whether a spline selection changed: another number of points, or a
  // point moved by more than 2.5.
  static bool SplineSelectionsMoved(const std::vector<std::vector<TVector3f>>& before,
                                    const std::vector<std::vector<TVector3f>>& after);
  // Whether the fillet turns to the transducer for the fillet normal N and
  // the transducer axis V (both unit).
  static bool FilletAlignmentActs(const TVector3f& n, const TVector3f& v);
  static bool FilletAlignmentActsForAlpha(double alpha) { return alpha > 3.0 && alpha < 35.0; }
  // Whether the loft optimises for the signed distance of the electronics
  // origin from the cut plane.
  static bool LoftNeedsOptimise(float signedDistance) { return signedDistance < -1.75f; }
  // The main electronics' placement handed to the transformations that follow it.
  void UpdatePlacementMatrix();
  // The view buttons' enabling for a step (the head button is left alone).
  void SetViewButtonsForStep(uint8_t step);
  // The two process buttons that also run while their own editor is open:
  // the impression's open dialog and editor, and the tree's save dialog.
  void OpenImpression();
  void SaveTree();
  // Every toolbar button's hint and the active-transform bar's caption
  // again from the language store, for the skin's language update.
  void UpdateToolbarHints();

  // ---- Views (EKSkinModellingViews.cpp)
  void ShowEar();
  void HideEar();
  void ShowOriginalImpression();
  void HideOriginalImpression();
  void ShowAllComponents();
  void HideAllComponents();
  void ShowTop();
  void HideTop();
  void ShowShell();
  void HideShell();
  void ShowTransducer();
  void HideTransducer();
  void ShowWaxTrap();
  void HideWaxTrap();
  void ShowInitialVentComponents();
  void HideInitialVentComponents();
  void ShowFaceplate();
  void HideFaceplate();
  void ShowOriginalFaceplate();
  void HideOriginalFaceplate();
  void ShowSpline();
  void HideSpline();
  void ShowHead();
  void HideHead();
  // The difference map takes over the nine other views and gives them back
  // as they were (FSavedViewState).
  void ShowDifference();
  void HideDifference();
  // The state after the impression file was loaded.
  void AfterImpressionLoaded();
  // The edition's two inspection tools: "Cross Section" and "Distance"
  // opened for editing (the other one closed first), and closed by
  // accepting their editor and releasing their toolbar button. The main
  // window places the opened editor under the tool's button.
  void OpenCrossSectionTool();
  void CloseCrossSectionTool();
  void OpenDistanceTool();
  void CloseDistanceTool();
  // The head template of the ear side into "File Head", in the skin colour.
  void LoadHeadTemplate();
  // After the document's models: the placement components, while the
  // impression and the shell are hidden and no initial placement is edited.
  void OpenGLDraw(int32_t pass) override;
  // The main window's Lock Zoom works only for two ears with their template
  // transforms set.
  void UpdateFixScaleButton();

  // ---- The other ear (EKSkinModellingCopyEar.cpp)
  // The skin of the other ear's document: the left-ear one for the
  // right-ear skin, else the right-ear one; null when it is not open.
  TekSkinModelling* OtherEarSkin() const;
  // The settings of the step this skin is at taken over from the other
  // ear's skin, mirrored into this ear; nothing without it.
  void CopyStepFromOtherEar();
  void CopyStepFrom(const TekSkinModelling& other);
  // Points of the other ear into this one: through the other's template
  // space, mirrored in X, and out of this one's.
  TMatrix4x4f EarMappingFrom(const TekSkinModelling& other) const;
  bool IsRightEar() const;
  // The index, in the other ear's component lists, of the component this
  // ear's initial placement works on; -1 when the other ear has none like it.
  int32_t OtherEarComponentIndex(const TekSkinModelling& other) const;
  // That component's placement taken over from the other ear through K.
  void CopyInitialPlacementFrom(const TekSkinModelling& other, const TMatrix4x4f& k);
  void CopyFinalPlacementFrom(const TekSkinModelling& other, const TMatrix4x4f& k);
  // The electronics mapping of the intersection cut: the other ear's
  // electronics frame mirrored in its Z axis into this one's.
  TMatrix4x4f ElectronicsMappingFrom(const TekSkinModelling& other) const;
  // The intersection cut is a form of the window side, whose library sets
  // this at start (hearing/skin/qt); unset, that step copies nothing.
  using TIntersectionCutCopy = std::function<void(TekSkinModelling& target, const TekSkinModelling& other,
                                                  const TMatrix4x4f& j, const TMatrix4x4f& k)>;
  static TIntersectionCutCopy& CopyIntersectionCutFrom();
  // The editor of Feature closed without taking its values, when it is open.
  void CancelEditorOf(TObject* feature);
  // The open editor of Feature fills its controls from the feature again.
  void RefreshEditorOf(TObject* feature);
  // Lock Zoom: the other ear's view takes this view's scale and its
  // orientation mirrored into the other ear, so that the two shells are seen
  // side by side as mirror images; its translation stays.
  void LockViewOf(TekSkinModelling& other) const;

  // ---- Process steps (EKSkinModellingSteps.cpp)
  // Builds one step without opening its editor; a failure shows its
  // warning and sets FStopStep to the step to go back to.
  void BuildStep(uint8_t step);
  // What entering a step does after the steps before it are built.
  void EnterStep(uint8_t step);
  // Shows or hides each view; Spare is ignored.
  void SetViews(bool ear, bool components, bool top, bool shell, bool transducer, bool faceplate, bool spare,
                bool difference, bool spline, bool originalFaceplate, bool waxTrap, bool initialVentComponents);
  // The plane-cut-and-offset failure dialog.
  void ShowPlaneCutAndOffsetFailed();
  // A warning form of the steps by its class name ("TMissingPlaneCutWarningForm"
  // ...), modally; answers its modal result. The window side sets
  // ShowWarningForm; unset, the warning goes to the message sink.
  int32_t ShowStepWarning(const std::string& form);
  std::function<int32_t(const std::string& form)> ShowWarningForm;
  // A feature's rebuild, with the wait cursor when Busy; a rebuild that
  // raises leaves the feature unbuilt.
  void RebuildFeature(TObject* feature, bool busy);
  // Hides the progress window and enters Step through its process button.
  void GoBackToStep(uint8_t step);
  // The document opens the feature's editor.
  void EditField(TObject* feature);

  // ---- Shell steps: cavities, vent, collision test, final shell
  // (EKSkinModellingStepsShell.cpp)
  void BuildStep11();
  void BuildStep12();
  void EnterStep12();
  void BuildStep15();
  void BuildStep16();
  void EnterStep16();
  // The custom shapes' tag, frame and faceplate folder for the final shell.
  void PrepareCustomShapes();
  // The loft optimises against the ear when the electronics' origin lies
  // more than 1.75 below the cut plane.
  void UpdateLoftOptimise();
  // Turns the fillet's cut square to the transducer's axis when its fitting
  // asks for it and the two are a little apart, then builds the fillet and
  // the steps after it again; whether it did.
  bool AlignFilletToTransducer();
  // The integrated faceplate's copy (an invisible sys-object model of
  // "model 83") follows the order ear's shell type.
  void UpdateFaceplateIntegration();
  void DropIntegratedFaceplateCopy();
  // The main electronics with their mandrel when they have one and it is
  // asked for.
  void SetElectronicsMandrel(bool withMandrel);
  // The transducer exit's errors are neither shown nor reported.
  void IgnoreFittingEvent(TObject* /*sender*/, const std::string& /*text*/) {}
  // A form's linked models emptied; the item of a tree field linked.
  void ClearFormLinks(TObject* form);
  void LinkField(TObject* feature, const char* fieldName);
  // The steps' information forms; the window side sets them (not owned).
  // Unset, they go to the message sink by their class names.
  IEKSkinInfoForms* InfoForms = nullptr;

  // ---- Process steps 7 to 10 (EKSkinModellingStepsPlacement.cpp)
  // An entry answers false when it sent the user back to another step.
  void BuildStep7();
  bool EnterStep7();
  void BuildStep8();
  bool EnterStep8();
  void BuildStep9();
  bool EnterStep9();
  void BuildStep10();
  bool EnterStep10();
  // The inner shell, the initial vent and, on the first visit, the
  // components at the template's positions; the progress bar only on entry.
  void PrepareInitialPlacement(uint8_t shellTransparency, bool entry);
  // The components' display models, the electronics' placement and the
  // fillet turned to the transducer.
  void PrepareAddRemoveMaterial2();
  // The closed ear and its top the cut works on; false after the warning.
  bool PrepareIntersectionCut(bool entry);
  // Everything before the shell's rebuild; answers the step to go back to
  // after its warning, or 0.
  uint8_t PrepareShell(bool entry);
  // Whether the intersection cut no longer fits the model it was placed on.
  // The first check after opening the cut only records that it was placed.
  bool SplineCutOutdated();
  // The initial vent component follows the vent feature's spline (or the
  // points of an older tree) and its vent.
  void UpdateInitialVentComponent();
  // The vent points of an older tree into the vent feature's spline (then
  // dropped) or into the initial vent component's.
  void ApplyLegacyVentPoints();
  void ApplyLegacyVentPointsToComponent(THearingInstrumentInitialVentComponent& vent);

  // ---- The final save (EKSkinModellingSave.cpp)
  // Step 17: when the order's vent or the transducer exit was not placed,
  // asks whether to save anyway; then SaveOutput. False when stopped.
  bool SaveModel();
  // Every output of the final save (the save form chooses, command-line
  // mode writes all); false when the form was cancelled, the typed ID is
  // refused or a tree write failed.
  bool SaveOutput();
  // The save folder kept between sessions, ending in a separator, and
  // storing it.
  void GetSaveDirectory(std::string& folder) const;
  void SetSaveDirectory(const std::string& folder);
  // The main window's "Save Current Model": the shown shell when the shell
  // view is on, else the shown ear model.
  void SaveShownModel();
  void SaveFacetModelAs(TFeatureTreeItem* modelNode);
  void SaveModelFeatureAs(TFeatureTreeItem* modelNode);
  // Run before a tree is saved under TreeFileName: when that is the
  // program's own template, the template's work is cleared so that it
  // stays a template. True when it was.
  bool ResetTemplateAfterSaveAs(const std::string& treeFileName);
  // The window side's save form: shown with Choices.ID, true on OK with the
  // choices filled. Unset, the save cannot ask and does not start.
  std::function<bool(TModellingSaveChoices& choices)> RunSaveForm;
  // The save-missing question with the list; true for Ignore. Unset, the
  // message sink asks.
  std::function<bool(const std::string& list)> ShowSaveMissing;
  // An operation of one of the window side's feature forms by name
  // ("BtnEKSkinClearClick" ...); false when the form offers none. Unset,
  // the host's forms are asked.
  std::function<bool(TObject* form, const std::string& operation)> RunFormOperation;

  // ---- Creation, tree choice and start (EKSkinModellingStart.cpp)
  // The parts made at creation: template placement, customization (with a
  // "DEFAULT" step list), the forms the window side makes, the popup menu.
  void CreateParts();
  // Chooses the tree and the order before the window exists; false opens
  // no window. TreeFile names a tree to open, empty to ask or to take the
  // command line's order.
  bool ChooseTreeFile(const std::string& treeFile) override;
  // Loads, binds and prepares the chosen tree in the new document window.
  bool Start() override;
  // Resets the workflow: buttons off, no step reached, no current step.
  void DestroyToolbars() override;
  // Run by the main window as the document of an ear slot closes: the
  // buttons that need both ears or this ear go off.
  void LeaveEarSlot();
  // The working copy of the order goes with the skin.
  void RemoveWorkingOrderFile();
  // The order that the opener reads to choose the ear slot: whether the
  // order's ear is the right one (false without an order).
  bool OrderIsRightEar() const;
  // Whether the order is the document's own: the default order of a tree
  // without one says nothing of the ear.
  bool OrderNamesTheEar() const;
  // The working copy of the order (a temporary file of its own).
  std::string FWorkingOrderFileName;
  // The user chose to load the previously saved output tree.
  bool FLoadOutputTree = false;
  // The order load of both order paths: the order into the working copy
  // and the form, its tree found (relative to the order's folder first),
  // the output tree offered; false with its message when the tree is
  // missing or no tree file.
  bool LoadOrder();
  // The order beside Tree (else the default order) worked on as a copy;
  // false, with the reader's message, for an order that is no order file.
  bool TakeTreeWithItsOrder(const std::string& tree, bool clearAttributes);
  void TakeOrderFile(const std::string& order);
  void HandOrderToFeatures();
  void AttachEditors(TAssyForm& document);
  void HookPlacementEvents();
  // Steps after Step are built again by the next process click.
  void PlacementChangedFrom(uint8_t step);
  // The tree holds work beyond the template (a reopened tree).
  bool HasWorkInTree() const;
  // The impression's plane cut lacks its three points.
  bool PlaneCutIncomplete() const;

  // ---- Settings, language and close query (EKSkinModellingSettings.cpp)
  void RegisterLanguageKeys(const std::string& filter) override;
  void UpdateLanguage() override;
  void CloseQuery(bool& canClose) override;
  void ApplyOrderSelection();
  // The path an order's file reference names: below the order's folder
  // when relative, as it stands when absolute.
  static std::string OrderReferencePath(const std::string& orderFile, const std::string& reference);
  // A name that starts at a root or a drive, which no folder goes before.
  static bool IsAbsoluteFileName(const std::string& name);
  bool AskTreeFile();
  void ApplyStepListSettings();
  bool IsSuperUser() const;
  // The keys RegisterLanguageKeys registers after the base skin's, in order,
  // with their English texts.
  static const std::vector<std::pair<std::string_view, std::string_view>>& ModellingLanguageKeys();

  // ---- The start's forms and the material selection's host
  // (EKSkinModellingStartForms.cpp)
  // The intersection cut takes the order and the catalogue; the initial
  // placement the edition's registry key; the head fit the cut's bottom
  // spline; the initial vent component its picture.
  void HandOrderToCutForm();
  void NameInitialPlacementEdition();
  void GiveHeadItsReferenceSpline();
  void SetInitialVentPicture();
  // The main window's ear side, when it has one, becomes the order's.
  void TakeMainWindowEarSide();
  // The advanced groups of the step forms (collapsed where the step hides
  // its advanced settings) and the artefact removal's add buttons; and the
  // intersection cut's settings of a tree not yet worked on.
  void ApplyStepListGroups(const TjaOstravaCustomizationStepList& steps);
  void ApplyStepListSplineCut(const TjaOstravaCustomizationStepList& steps);
  // The material selection's OK works on this skin's document.
  void ConnectMaterialSelection();
  // A process, view or active-transform button by its name; null for none.
  TSkinButton* ButtonNamed(std::string_view name) const;
  // IHearingShellMaterialHost. NamedItem, GoToProcessStep, the step list,
  // the components' views and the zoom lock are the skin's own above. The
  // reached step is the last step marked reached; setting it only lowers it.
  TAssemblyForm* GetDocument() const override { return TSkin::GetDocument(); }
  uint8_t GetReachedStep() const override;
  void SetReachedStep(uint8_t step) override;
  int32_t GetShellStyleModelFile() const override { return GetShellStyle(); }
  void SetShellStyle(TdovComponent* component) override;
  void SetInnerSurfaceThickness(float thickness) override;
  void SetSplineCutFullTop(bool fullTop) override;
  void SetButtonVisible(std::string_view name, bool visible) override;
  void SetButtonFaceColour(std::string_view name) override;
  bool GetViewElectronicsDown() const override;
  bool GetViewElectronicsEnabled() const override;
  IHearingShellMaterialHost* OtherEarHost() const override;
  IHearingShellMaterialSelection* GetMaterialSelection() const override;
  void RestoreImpressionCompletion() override;

  // ---- Overlays, zoom layers and extra information
  // (EKSkinModellingOverlays.cpp)
  // The main window's Overlays menu: "none", one item per overlay of the
  // materials file whose picture exists, a separator, and "Scale" with
  // Free, 1x, 2x and 4x. The document's overlay layers follow it: one per
  // listed overlay, then the three scale arrows. The stored
  // "FixedScaleLayer" (clamped to 0 .. 3) is the checked scale.
  void BuildPopupMenu();
  // Run by the main window's Overlays button: the menu at the mouse.
  virtual void ShowPopupMenu(int32_t screenX, int32_t screenY);
  // Menu item Index (0 "none"), and scale sub-item Index (0 free).
  void OverlayItemClick(int32_t index);
  void ScaleItemClick(int32_t index);
  // Run by the main window's "Show extra information" button with its
  // state.
  virtual void ShowExtraInfoClick(bool down);
  // The volume text by the phase of the current step: none up to step 5,
  // then the inner volume of the shell (steps 6 to 9 the inner-shell model,
  // from step 10 the shell's inner surface) on the side of the electronics
  // plane away from the electronics' Y axis; then the information lines.
  void UpdateExtraInfo();
  // The two information lines of the view: the impression's file name and
  // the volume text.
  void UpdateExtraInfoText();
  // The view background's two text blocks of the extra information (the
  // document's background owns them); null until first shown.
  TKVXBackgroundText* FExtraInfoFileText = nullptr;
  TKVXBackgroundText* FExtraInfoVolumeText = nullptr;

  // The picture file of an image index of the icon module, which the three
  // toolbars show; the window side sets it before the toolbars are made.
  // Unset: the pictures below the program folder's Images/Ostrava/Buttons.
  std::function<std::string(int32_t index)> IconFile;

  // Own state, zeroed at creation except where said.
  std::unique_ptr<TPopupMenu> FPopupMenu;
  bool FDefaultOrderUsed = false;
  std::unique_ptr<std::vector<std::unique_ptr<TssaClosestSelection>>> FLegacyVentPoints;
  std::string FCurrentStepButton;
  std::array<bool, kProcessStepCount> FStepReached{};
  std::array<bool, kProcessStepCount> FSavedViewState{};
  bool FDifferenceShown = false;
  bool FWorkingOrderIsCopy = false;
  bool FDifferenceMapPending = false;
  uint8_t FStopStep = 0;
  bool FIntersectionCutOpened = false;
  std::unique_ptr<TObject> FSaveForm;
  // The impression's plane cut has its three points. A tree without them
  // starts with it false, and the placement step then puts the floating
  // components at their template positions, once.
  bool FPlaneCutValid = true;
  std::string FCloseWarningText1;
  std::string FCloseWarningText2;
  std::string FSavedText;
  bool FCaptionChanged = false;
  std::string FSavedCaption;
  bool FShowExtraInfo = false;
  std::string FNotAvailableText = "N/A";
  uint8_t FInfoPhase = 0;
  std::unique_ptr<TSkinToolbar> FActiveTransformBar;
  std::unique_ptr<TObject> FIconModule;
  std::string FTreeFileName;
  std::string FLoadFileName;
  std::string FSaveFolder;
  std::string FTreeFileCopy;
  std::string FOutputBase;
  std::string FOrderFileName;
  bool FCommandLineMode = false;
  uint8_t FCurrentStep = 0;
  // The simplified mode that the placement forms ask for; no step sets it.
  bool FElectronicsTransformMode = false;
  bool FElectronicsMoved = false;
  std::unique_ptr<TvoTemplatePlacementInformation> FTemplatePlacement;
  TMatrix4x4f FPlacementMatrix = IdentityMatrix4x4f;

  // The toolbar buttons (the toolbars own them).
  TSkinButton* FBtnSaveTree = nullptr;
  TSkinButton* FBtnOpen = nullptr;
  TSkinButton* FBtnOffsetSurface = nullptr;
  TSkinButton* FBtnFillet = nullptr;
  TSkinButton* FBtnRemoveCracks = nullptr;
  TSkinButton* FBtnRemoveMaterial = nullptr;
  TSkinButton* FBtnElectronics = nullptr;
  TSkinButton* FBtnIntersection = nullptr;
  TSkinButton* FBtnVent = nullptr;
  TSkinButton* FBtnPhoneExit = nullptr;
  TSkinButton* FBtnFinalPosition = nullptr;
  TSkinButton* FBtnFinal = nullptr;
  TSkinButton* FBtnSaveModel = nullptr;
  TSkinButton* FBtnOpenElectronics = nullptr;
  TSkinButton* FBtnOpenPhone = nullptr;
  TSkinButton* FBtnAddMaterial = nullptr;
  TSkinButton* FBtnShell = nullptr;
  TSkinButton* FBtnStepVent1 = nullptr;
  TSkinButton* FBtnViewEar = nullptr;
  TSkinButton* FBtnViewElectronic = nullptr;
  TSkinButton* FBtnViewShell = nullptr;
  TSkinButton* FBtnViewDifference = nullptr;
  TSkinButton* FBtnViewPhone = nullptr;
  TSkinButton* FBtnViewFacePlate = nullptr;
  TSkinButton* FBtnViewOptimalAttr = nullptr;
  TSkinButton* FBtnViewSpline = nullptr;
  TSkinButton* FBtnViewFacePlateTotal = nullptr;
  TSkinButton* FBtnViewWaxTrap = nullptr;
  TSkinButton* FBtnViewOriginalImpression = nullptr;
  TSkinButton* FBtnViewHead = nullptr;
  TSkinButton* FBtnActiveElectronic = nullptr;
  TSkinButton* FBtnActiveExtraElectronic = nullptr;
  TSkinButton* FBtnActiveEar = nullptr;
  TSkinButton* FBtnActiveTransducer = nullptr;
  TSkinButton* FBtnActiveShell = nullptr;
  TSkinButton* FBtnActiveTransformVent = nullptr;
  TSkinButton* FBtnActiveTransformTelecoil = nullptr;
  TSkinButton* FSepProcess1 = nullptr;
  TSkinButton* FSepProcess2 = nullptr;
  TSkinButton* FSepProcess3 = nullptr;
  TSkinButton* FSepView = nullptr;

  // The tree fields, in the order of the binding's table. "Loft" is a
  // feature form of the window side, so FLoft is held by its object root.
  TObject* FFileImpression = nullptr;
  TObject* FFileElectronics = nullptr;
  TObject* FFileTop = nullptr;
  TObject* FFileTransducer = nullptr;
  TObject* FFileFaceplate = nullptr;
  TObject* FFileSimpleElectronics = nullptr;
  TObject* FFileExtraElectronics = nullptr;
  TObject* FFileViewElectronics = nullptr;
  TObject* FFileFaceplateTop = nullptr;
  TObject* FCopyShell = nullptr;
  TObject* FCopyMilling = nullptr;
  TObject* FCopyDifferenceMap = nullptr;
  TObject* FCopyInnerShell = nullptr;
  TObject* FCopySpline = nullptr;
  TObject* FTransformElectronics = nullptr;
  TObject* FTransformTop = nullptr;
  TObject* FTransformTransducer = nullptr;
  TObject* FTransformFaceplate = nullptr;
  TObject* FTransformMilling1 = nullptr;
  TObject* FTransformMilling2 = nullptr;
  TObject* FTransformExtraElectronics = nullptr;
  TObject* FTransformSimpleElectronics = nullptr;
  TObject* FTransformViewElectronics = nullptr;
  TObject* FTransformFaceplateTop = nullptr;
  TObject* FOffsetImpression = nullptr;
  TObject* FOffsetInnerShell = nullptr;
  TObject* FFilletTip = nullptr;
  TObject* FRemoveArtefacts = nullptr;
  TObject* FRemoveMaterial = nullptr;
  TObject* FAddMaterial = nullptr;
  TObject* FPlaneCutImpression = nullptr;
  TObject* FPlaneCutFaceplate = nullptr;
  TObject* FSplineCut = nullptr;
  TObject* FAppendTop = nullptr;
  TObject* FLoft = nullptr;
  TObject* FShell = nullptr;
  TObject* FVent = nullptr;
  TObject* FIDTag = nullptr;
  TObject* FSubtractGuidelines = nullptr;
  TObject* FCutFaceplate = nullptr;
  TObject* FDifferenceMap = nullptr;
  TObject* FDecimateInnerShell = nullptr;
  TObject* FModel94 = nullptr;
  TObject* FCrossSection = nullptr;
  TObject* FDistance = nullptr;
  TObject* FFileFaceplateFixture = nullptr;
  TObject* FFileViewFaceplate = nullptr;
  TObject* FFileVolumeControl = nullptr;
  TObject* FFileSimpleVolumeControl = nullptr;
  TObject* FFileWaxTrap = nullptr;
  TObject* FFileLock = nullptr;
  TObject* FFileIDTag = nullptr;
  TObject* FFileTeleCoil = nullptr;
  TObject* FFileMegaFaceplate = nullptr;
  TObject* FFileHead = nullptr;
  TObject* FCopyVent = nullptr;
  TObject* FCopyOuterShell = nullptr;
  TObject* FCopyPrinterModels = nullptr;
  TObject* FCopyFaceplate = nullptr;
  TObject* FCopyLoftModel = nullptr;
  TObject* FCopyOriginalImpression = nullptr;
  TObject* FCopyOuterShell1 = nullptr;
  TObject* FCopyOuterShell2 = nullptr;
  TObject* FTransformTeleCoil = nullptr;
  TObject* FTransformVolumeControl = nullptr;
  TObject* FTransformSimpleVolumeControl = nullptr;
  TObject* FTransformPrinterModels1 = nullptr;
  TObject* FTransformPrinterModels2 = nullptr;
  TObject* FTransformWaxTrap = nullptr;
  TObject* FTransformFaceplateCopy = nullptr;
  TObject* FTransformViewFaceplate = nullptr;
  TObject* FTransformMegaFaceplate = nullptr;
  TObject* FTransformLock = nullptr;
  TObject* FTransformFaceplateFixture = nullptr;
  TObject* FTransformOriginalEar = nullptr;
  TObject* FTransformHead = nullptr;
  TOTransformationFeature* FTopTransformation = nullptr;
  TOTransformationFeature* FFaceplateTransformation = nullptr;
  TObject* FVolumeControlTransformation = nullptr;
  TObject* FSimpleVolumeControlTransformation = nullptr;
  TObject* FWaxTrapTransformation = nullptr;
  TObject* FFaceplateFixtureTransformation = nullptr;
  TOTransformationFeature* FViewFaceplateTransformation = nullptr;
  TOTransformationFeature* FMegaFaceplateTransformation = nullptr;
  TObject* FLockTransformation = nullptr;
  TObject* FTeleCoilTransformation = nullptr;
  TObject* FSplineCutFull = nullptr;
  TObject* FShellInnerSurface = nullptr;
  TObject* FShellFeature = nullptr;
  TOVentFeature* FVentFeature = nullptr;
  TOTipFittingsFeature* FNewTransducerExit = nullptr;
  TObject* FNewFilletTip = nullptr;
  TOBoolShapesFeature* FBoolShapes = nullptr;
  TObject* FVolumeControl = nullptr;
  TObject* FVolumeControlShell = nullptr;
  TObject* FCavityTopFullConcha = nullptr;
  TObject* FSubtractVent = nullptr;
  TObject* FCavityFaceplate = nullptr;
  TObject* FCavityLock = nullptr;
  TObject* FCavityInsideFaceplate = nullptr;
  TObject* FCavityInnerVent = nullptr;
  TObject* FCavityLoftModel = nullptr;
  TObject* FCavityFaceplateFixture = nullptr;
  TObject* FOffsetInside = nullptr;
  TObject* FOffsetInnerVent = nullptr;
  TObject* FOffsetOutward = nullptr;
  TObject* FOffsetInward = nullptr;
  TObject* FAutoCarving = nullptr;
  TObject* FCloseByPlaneCut = nullptr;
  TObject* FKeepLargest = nullptr;
  TObject* FRemoveLegs1 = nullptr;
  TObject* FRemoveLegs2 = nullptr;
  TObject* FExtractChannel = nullptr;
  TObject* FTextLogo = nullptr;
  TObject* FCanalFittings = nullptr;
  TObject* FNoOperationTemp1 = nullptr;
  TObject* FNoOperationTemp2 = nullptr;
  TObject* FFitHead = nullptr;
  TOPlaneCutAndOffsetFeature* FPlaneCutAndOffset = nullptr;
  TOAddRemoveMaterialFeature* FAddRemoveMaterial1 = nullptr;
  TOAddRemoveMaterialFeature* FAddRemoveMaterial2 = nullptr;
  TObject* FStepVent1 = nullptr;
  TObject* FInitialPlacement = nullptr;
  TObject* FPlaceComponents = nullptr;
  TObject* FAutoCarve = nullptr;
  TObject* FModifiedOuterShell = nullptr;
  TObject* FModifiedInnerShell = nullptr;
  TObject* FPlaceVent = nullptr;
  TObject* FInitialVent = nullptr;
  TObject* FInnerVent = nullptr;
  TObject* FInnerVentFeature1 = nullptr;
  TObject* FTeleCoil = nullptr;
  TObject* FOriginalImpression = nullptr;
  TObject* FModel1 = nullptr;
  TObject* FModel2 = nullptr;
  TObject* FModel3 = nullptr;
  TObject* FModel4 = nullptr;
  TObject* FModel5 = nullptr;
  TObject* FModel7 = nullptr;
  TObject* FModel8 = nullptr;
  TObject* FModel9 = nullptr;
  TObject* FModel10 = nullptr;
  TObject* FModel11 = nullptr;
  TObject* FModel12 = nullptr;
  TObject* FModel13 = nullptr;
  TObject* FModel14 = nullptr;
  TObject* FModel15 = nullptr;
  TObject* FModel16 = nullptr;
  TObject* FModel17 = nullptr;
  TObject* FModel18 = nullptr;
  TObject* FModel19 = nullptr;
  TObject* FModel20 = nullptr;
  TObject* FModel21 = nullptr;
  TObject* FModel22 = nullptr;
  TObject* FModel23 = nullptr;
  TObject* FModel24 = nullptr;
  TObject* FModel25 = nullptr;
  TObject* FModel26 = nullptr;
  TObject* FModel27 = nullptr;
  TObject* FModel28 = nullptr;
  TObject* FModel29 = nullptr;
  TObject* FModel30 = nullptr;
  TObject* FModel31 = nullptr;
  TObject* FModel32 = nullptr;
  TObject* FModel33 = nullptr;
  TObject* FModel34 = nullptr;
  TObject* FModel35 = nullptr;
  TObject* FModel36 = nullptr;
  TObject* FModel37 = nullptr;
  TObject* FModel38 = nullptr;
  TObject* FModel39 = nullptr;
  TObject* FModel40 = nullptr;
  TObject* FModel41 = nullptr;
  TObject* FModel42 = nullptr;
  TObject* FModel43 = nullptr;
  TObject* FModel44 = nullptr;
  TObject* FModel45 = nullptr;
  TObject* FModel46 = nullptr;
  TObject* FModel47 = nullptr;
  TObject* FModel48 = nullptr;
  TObject* FModel49 = nullptr;
  TObject* FModel50 = nullptr;
  TObject* FModel51 = nullptr;
  TObject* FModel52 = nullptr;
  TObject* FModel53 = nullptr;
  TObject* FModel54 = nullptr;
  TObject* FModel55 = nullptr;
  TObject* FModel56 = nullptr;
  TObject* FModel57 = nullptr;
  TObject* FModel58 = nullptr;
  TObject* FModel59 = nullptr;
  TObject* FModel60 = nullptr;
  TObject* FModel61 = nullptr;
  TObject* FModel62 = nullptr;
  TObject* FModel63 = nullptr;
  TObject* FModel64 = nullptr;
  TObject* FModel65 = nullptr;
  TObject* FModel66 = nullptr;
  TObject* FModel67 = nullptr;
  TObject* FModel68 = nullptr;
  TObject* FModel69 = nullptr;
  TObject* FModel70 = nullptr;
  TObject* FModel73 = nullptr;
  TObject* FModel74 = nullptr;
  TObject* FModel75 = nullptr;
  TObject* FModel76 = nullptr;
  TObject* FModel77 = nullptr;
  TObject* FModel78 = nullptr;
  TObject* FModel79 = nullptr;
  TObject* FModel80 = nullptr;
  TObject* FModel81 = nullptr;
  TObject* FModel82 = nullptr;
  TObject* FModel83 = nullptr;
  TObject* FModel84 = nullptr;
  TObject* FModel85 = nullptr;
  TObject* FModel86 = nullptr;
  TObject* FModel87 = nullptr;
  TObject* FModel88 = nullptr;
  TObject* FModel89 = nullptr;
  TObject* FModelAutoCarve = nullptr;
  TObject* FNewModel2 = nullptr;
  TObject* FNewModel4 = nullptr;
  TObject* FNewModel12 = nullptr;
  TObject* FNewModel16 = nullptr;
  TObject* FNewModel17 = nullptr;
  TObject* FNewModel19 = nullptr;
  TObject* FNewModel21 = nullptr;
  TObject* FNewModel22 = nullptr;
  TObject* FNewModel24 = nullptr;
  TObject* FNewModel26 = nullptr;
  TObject* FNewModel27 = nullptr;
  TObject* FNewModel37 = nullptr;
  TObject* FNewModel40 = nullptr;
  TObject* FNewModel42 = nullptr;
  TObject* FNewModel43 = nullptr;
  TObject* FNewModel45 = nullptr;
  TObject* FNewModel46 = nullptr;
  TObject* FNewModel47 = nullptr;
  TObject* FNewModel48 = nullptr;
  TObject* FNewModel49 = nullptr;
  TObject* FNewModel50 = nullptr;
  TObject* FNewModel52 = nullptr;
  TObject* FNewModel53 = nullptr;
  TObject* FNewModel54 = nullptr;
  TObject* FNewModel55 = nullptr;
  TObject* FNewModel57 = nullptr;
  TObject* FNewModel63 = nullptr;
  TObject* FNewModel64 = nullptr;
  TObject* FNewModel66 = nullptr;
  TObject* FNewModel67 = nullptr;
  TObject* FNewModel76 = nullptr;
  TObject* FNewModel77 = nullptr;
  TObject* FNewModel79 = nullptr;
  TObject* FNewModel81 = nullptr;
  TObject* FNewModel82 = nullptr;
  TObject* FNewModel83 = nullptr;
  TObject* FNewModel84 = nullptr;
  TObject* FNewModel86 = nullptr;
  TObject* FNewModel90 = nullptr;
  TObject* FNewModel91 = nullptr;
  TObject* FNewModel92 = nullptr;
  TObject* FNewModel93 = nullptr;
  TObject* FVolumeControlShell2 = nullptr;
  TObject* FTransducerExit = nullptr;
  TObject* FStickerIndent = nullptr;

 private:
  std::unique_ptr<TObject> FSelectMaterialsForm;
  std::unique_ptr<TjaOstravaCustomization> FCustomization;
  // The item of each bound field, by the field's row in the table.
  std::array<TFeatureTreeItem*, kTreeFieldCount> FBoundItems{};
  bool FPlacementChanged = false;
  bool FGlobalChanged = false;
  // Guards the impression form's callback, which may outlive the skin: the
  // form may also be freed first, so the skin never reaches back to it.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
  void SetEarOnlyViews();
  void SetHearingAidSide();
  // The impression back from the template's frame ("Transform Head"), and
  // the cut output in its input's colour without textures.
  void PrepareRemoveArtefacts();
  // The step a vent failure goes back to: the vent when the ear has one,
  // else the intersection cut.
  uint8_t VentStopStep() const;
};
