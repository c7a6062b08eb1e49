#pragma once
// What the material selection of the hearing-shell modelling edition asks of
// the skin that owns it: the document and its named features, the reached
// process step and the move to another step, the loft method the top-plate
// file gives, the template position of a floating part, the step list of
// the order, the process and view buttons, showing all components, the
// zoom lock, the other ear's skin and the completion handler of the
// impression's file form. The skin of that edition implements it; the form
// reaches the skin only through it, so each ear's form works on its own
// document.

#include <cstdint>
#include <string>
#include <string_view>

class TAssemblyForm;
class IFeatureEditor;
class TdovComponent;
class THNItem_Ear;
class THNItemList_EarOptionalComponent;
class THearingInstrumentMaterialsFile;
class TFeatureTreeItem;
class TjaOstravaCustomizationStepList;

// The tree-node names of the skin's features that the material selection
// sets.
namespace materialhost {
inline constexpr const char* kFileImpression = "File Impression";
inline constexpr const char* kFileTop = "File Top";
inline constexpr const char* kFileFaceplate = "File Faceplate";
inline constexpr const char* kFileViewFaceplate = "File View Faceplate";
inline constexpr const char* kFileLock = "File Lock";
inline constexpr const char* kFileMegaFaceplate = "File Mega Faceplate";
inline constexpr const char* kFileWaxTrap = "File Wax Trap";
inline constexpr const char* kShellFeature = "Shell Feature";
inline constexpr const char* kShellInnerSurface = "Shell Inner Surface";
inline constexpr const char* kKeepLargest = "Keep Largest";
inline constexpr const char* kSplineCutFull = "Spline Cut Full";
inline constexpr const char* kTopTransformation = "Top Transformation";
inline constexpr const char* kFaceplateTransformation = "Faceplate Transformation";
inline constexpr const char* kWaxTrapTransformation = "Wax Trap Transformation";
inline constexpr const char* kViewFaceplateTransformation = "View Faceplate Transformation";
inline constexpr const char* kMegaFaceplateTransformation = "Mega Faceplate Transformation";
inline constexpr const char* kLockTransformation = "Lock Transformation";
inline constexpr const char* kVentFeature = "Vent Feature";
// The template's tip fitting; "Transducer Exit" is the older form of it.
inline constexpr const char* kTransducerExit = "transducer Exit";
inline constexpr const char* kPlaceComponents = "Place Components";
inline constexpr const char* kInitialPlacement = "Initial Placement";

// The process buttons whose visibility follows the order's step list, and
// the view buttons the selection shows or hides.
inline constexpr const char* kBtnRemoveCracks = "btnEKRemoveCracks";
inline constexpr const char* kBtnStepVent = "btnEKStepVent1";
inline constexpr const char* kBtnRemoveMaterial = "btnEKRemoveMaterial";
inline constexpr const char* kBtnElectronics = "btnEKelectronics";
inline constexpr const char* kBtnAddMaterial = "btnEKaddmaterial";
inline constexpr const char* kBtnIntersection = "btnEKintersection";
inline constexpr const char* kBtnShell = "btnEKshell";
inline constexpr const char* kBtnVent = "btnEKvent";
inline constexpr const char* kBtnPhoneExit = "btnEKphoneexit";
inline constexpr const char* kBtnOpenPhone = "btnEKopenphone";
inline constexpr const char* kBtnViewFacePlate = "btnEKViewFacePlate";
inline constexpr const char* kBtnViewFacePlateTotal = "btnEKViewFacePlateTotal";
inline constexpr const char* kBtnViewWaxTrap = "btnEKViewWaxTrap";
inline constexpr const char* kBtnViewElectronic = "btnEKViewElectronic";
}  // namespace materialhost

// The operations of one ear's material selection that the other ear's
// selection calls when its OK carries the order comment over.
class IHearingShellMaterialSelection {
 public:
  virtual void SetOrderComments(const std::string& comments) = 0;
  // Writes the order file (the records as they stand).
  virtual void WriteOrder() = 0;
  virtual void ShowSelectionInView() = 0;

 protected:
  ~IHearingShellMaterialSelection() = default;
};

// What the hearing-shell skin reads of its material selection: the order's
// ear record and the materials file the selection holds (null before they
// are read).
class IHearingShellOrderSelection {
 public:
  virtual THNItem_Ear* GetSelectionEar() const = 0;
  virtual THearingInstrumentMaterialsFile* GetSelectionMaterialsFile() const = 0;
  // The order's optional components; null when the selection keeps none.
  virtual THNItemList_EarOptionalComponent* GetSelectionOptionalComponents() const { return nullptr; }

 protected:
  ~IHearingShellOrderSelection() = default;
};

// The window side's material-selection form, as far as the dispatch uses it:
// whether it shows, the editor it was opened over, and its modal show. A
// form that does not offer this counts as hidden.
class IModellingMaterialSelection {
 public:
  virtual bool SelectionVisible() const = 0;
  virtual void SetSelectionEditor(IFeatureEditor* editor) = 0;
  virtual void ShowSelectionModal() = 0;
  // The order file the selection works on; empty when none.
  virtual std::string WorkingOrderFile() const = 0;

 protected:
  ~IModellingMaterialSelection() = default;
};

class IHearingShellMaterialHost {
 public:
  virtual ~IHearingShellMaterialHost() = default;

  // The ear's document; the selection's text goes into its view background.
  virtual TAssemblyForm* GetDocument() const = 0;
  // The item bound under one of the names above; null when the tree has
  // none.
  virtual TFeatureTreeItem* NamedItem(std::string_view nodeName) const = 0;

  // The last process step built (1 open ... 17 save model).
  virtual uint8_t GetReachedStep() const = 0;
  virtual void SetReachedStep(uint8_t step) = 0;
  // Builds the steps between and enters Step.
  virtual void GoToProcessStep(uint8_t step) = 0;
  // The loft method that the "File Top" model file gives: 2 for a name
  // ending in "FULL.STL" (any case), 1 for "HALF.STL", 0 for another name,
  // 3 for none.
  virtual int32_t GetShellStyleModelFile() const = 0;
  // Puts a floating component at its template position for the placement
  // style of the order's size; nothing without a template item.
  virtual void SetShellStyle(TdovComponent* component) = 0;
  // The customization's step list for the order; null without one.
  virtual TjaOstravaCustomizationStepList* GetCustomizationStepList() const = 0;

  // The thickness of the "Shell Inner Surface" step.
  virtual void SetInnerSurfaceThickness(float thickness) = 0;
  // The full-top flag of "Spline Cut Full"; its model's search structures
  // are dropped with it.
  virtual void SetSplineCutFullTop(bool fullTop) = 0;

  // The buttons by their names above.
  virtual void SetButtonVisible(std::string_view name, bool visible) = 0;
  // Gives a button the face colour of an untouched button.
  virtual void SetButtonFaceColour(std::string_view name) = 0;
  // "View Electronics" pressed and enabled.
  virtual bool GetViewElectronicsDown() const = 0;
  virtual bool GetViewElectronicsEnabled() const = 0;
  virtual void ShowAllComponents() = 0;
  virtual void HideAllComponents() = 0;
  // The main window's zoom lock follows both ears' documents.
  virtual void UpdateFixScaleButton() = 0;

  // The other ear's skin and its selection; null when that ear has no
  // document.
  virtual IHearingShellMaterialHost* OtherEarHost() const = 0;
  virtual IHearingShellMaterialSelection* GetMaterialSelection() const = 0;
  // Gives the "File Impression" form the skin's completion handler again.
  virtual void RestoreImpressionCompletion() = 0;
};
