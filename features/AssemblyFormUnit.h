#pragma once
// The feature kinds and the document as features and their editors see it.
// The document window implements TAssemblyForm; features never see more of
// it than what is declared here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Component.h"
#include "platform/Point.h"
#include "platform/PointerList.h"
#include "platform/Reflection.h"

class IFeatureEditor;
class TFeatureTreeItem;
class TGauge;
class TRenderer;
class TSysModel;

// The 196 feature kinds. The ordinals are stored in feature-tree files and
// never change; the third letter of a name gives the kind's family.
WB_ENUM(TAssyFeature, uint8_t, afNone, afPOrigin, afPMeasure, afPTeethSetup, afPPlane, afPHistory, afPModel,
        afPTeethMeasure, afPTeethSlice, afPScale, afPSkinScanPref, afP2DSlice, afPGenerateReport, afPModelFeature,
        afSFile, afSInputFile, afSReferenceFile, afSShape, afSScan, afSMerge, afSCopy, afSNewModel, afSFileFeature,
        afSPlaceVentFeature, afSCopyFeature, afNMeasures, afNGeometricFeatures, afNAlignOperations, afNDifferenceMaps,
        afNOperations, afNCustomized, afIDistMeasure, afIAngleMeasure, afIFlatnessMeasure, afIFreeAlign,
        afI3PointsAlign, afINPointsAlign, afIFeatureAlign, afIBestFitAlign, afIPlaneExtract, afIPointExtract,
        afILineExtract, afISplineExtract, afIHoleExtract, afICylinderExtract, afI2DSliceExtract, afIDifferenceMap,
        afIGenerateReport, afIOrigin, afI2DSlice, afIDifferenceMapB, afI3DDistance, afIAnnotations, afOReduce,
        afOCleanup, afORefine, afOCloseHoles, afOTransform, afORegister, afOTriangulate, afODecimate, afOSave,
        afOCurvature, afOPlaneCut, afOCut, afODiffMap, afOSelection, afODelete, afOShell, afOOffsetVe, afOSmooth,
        afOOffsetFa, afOCavity, afOFillet, afOShapeBool, afOVent, afOHAFittings, afOLoft, afOCalibrateLow, afOAppend,
        afOAddMaterial, afOSplineCut, afOSplineCutAndExtrudeToPlane, afOSplineCutB, afOScale, afOSplineClose,
        afOMillPreview, afOSplineMeasure, afORemoveCracks, afOStop, afOSaveModel, afORemSelfInt, afOTextLogo,
        afONoiseReduct, afOMeshOpt, afOMilling, afOExtendHoles, afOIDTag, afOGenerateReport, afOMotionPlanning,
        afOSplineExtract, afOLastSplineCut, afOLastSplineAdjust, afORemoveSelfInt, afOSetTexture, afOBRDFMaterial,
        afOLastPlaneCut, afOCompare, afOLastMeasure, afOExtractChannel, afOAutoFillTrigger, afOAutoCarving,
        afOCloseModelByPlaneCut, afOMultiplePurpose, afOLastTopCut, afOTwist, afOSimpleOperation, afOPaintTexture,
        afOPointCloudQuality, afOPaintSketch, afILogo, afOPlaneSketch, afOPlaneExtraction, afOLastSpringAdjust,
        afOExtrudeSketch, afOBestMatch, afOLastCombine, afOEdgeFillet, afOCalibrateLight, afOLastNettoBrutto,
        afOPrinterSupports, afOCalculateBRDF, afOLastCentreLine, afOLastSplineAdjust2, afOLastStandardAlignment,
        afOSplineSelect, afOSurfaceToolSquareSelection, afOSilhouetteMorph, afONurbsExtraction, afOPrepareCADModel,
        afONoOperation, afOTipFittings, afOFilletFeature, afSFileKVX, afOTavorApplyTexture, afOReduceTextureSize,
        afOExtractCenterLine, afOVentFeature, afOBoolShapes, afOAddRemoveMaterial, afOModifySilhouette, afORepairMesh,
        afOMorph, afOCurvatureFeature, afOTemplateSelection, afOPlaneCutFeature, afOEarMouldOffset, afOTransformation,
        afOPlaneCutAuto, afORepairMeshEx, afOWarp, afODeleteFeature, afOScaleFeature, afODecimateFeature,
        afOEdgeMarkFeature, afORemoveArtefacts, afOOffsetSurface, afOBooler, afOEarMouldInitialize, afOEarMouldType,
        afOAverageModel, afOHomogeniseMesh, afOSplineEditFeature, afOTestSearchCube, afOFastDecimateFeature,
        afOTemplateRegister, afOTemplatePaint, afORefineFeature, afOShapeFeature, afOTeethRegisterFeature,
        afOTeethScanRegisterFeature, afOTeethScanMergeFeature, afOAnnotations, afOShellFeature, afOSplineFit,
        afOPlaneCutAndOffset, afOStepVentFeature, afOPlaceComponentsFeature, afOInitialPlacementFeature,
        afOAutoCarveFeature, afOTriangulateContainer, afOHoleCloseContainer, afOSculpt, afOMultiPtRegister,
        afODebugFeature, afOShellAudiologistEdit);

constexpr int32_t kAssyFeatureCount = 196;

// The kind's name in feature-tree files: the value name without its "af"
// ("OPlaneCut", "None"); empty for an ordinal that is no kind.
std::string AssyFeatureName(TAssyFeature kind);
// The kind a stored name stands for, letters compared without regard to
// case; afNone for a name that is no kind.
TAssyFeature AssyFeatureFromName(std::string_view name);
// The full value name ("afOPlaneCut"), which also names the kind's icon.
std::string AssyFeatureValueName(TAssyFeature kind);
// The family letter: 'P' part and presentation, 'S' source, 'N' folder,
// 'I' inspection, 'O' operation; 0 for afNone and ordinals that are no kind.
char AssyFeatureFamily(TAssyFeature kind);
// The two kinds that hold a mesh model (afPModel and afPModelFeature).
bool IsModelNodeKind(TAssyFeature kind);

// The list of entries a feature depends on or that depend on it: tree items,
// and feature objects linked directly.
using TFeatureLinkList = TPointerList<TObject>;

// The button of a document that cancels a background rebuild.
// Asked whether a window may close; CanClose starts true.
using TCloseQueryEvent = std::function<void(TObject* sender, bool& canClose)>;

class IAbortButton {
 public:
  virtual bool GetEnabled() const = 0;
  virtual void SetEnabled(bool value) = 0;
  virtual TNotifyEvent GetOnClick() const = 0;
  virtual void SetOnClick(TNotifyEvent handler) = 0;

 protected:
  ~IAbortButton() = default;
};

// The view's matrices as OpenGL keeps them.
struct TGLMatrices {
  double ModelView[16] = {};
  double Projection[16] = {};
  int32_t Viewport[4] = {};
};

// What the document's base operations ask of the 3-D view its renderer draws
// for. Window points are pixels with Y from the top.
class IAssemblyView {
 public:
  virtual TVector3f GetRotationCenter() const = 0;
  virtual void SetRotationCenter(const TVector3f& center) = 0;
  // The pick ray through a window point in world coordinates.
  virtual void GetMouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) = 0;
  // The same ray in the own coordinates of Model.
  virtual void GetMouseRayInModel(int32_t x, int32_t y, TSysModel* model, TVector3f& origin, TVector3f& direction) = 0;
  // A window point in screen coordinates.
  virtual TPoint ClientToScreen(TPoint point) = 0;

 protected:
  ~IAssemblyView() = default;
};

// The document that features and editors talk to. The base answers neutrally
// where a document may leave an operation alone; the abstract operations are
// the ones every document has to fill.
class TAssemblyForm : public TComponent {
  WB_CLASS(TAssemblyForm, TComponent)
 public:
  // No editor open, no renderer, change counter 0.
  explicit TAssemblyForm(TComponent* owner = nullptr);
  // Frees the renderer.
  ~TAssemblyForm() override;

  // The kind of the feature whose editor is open, afNone when none.
  virtual TAssyFeature GetActiveFeatureFormType() const = 0;
  virtual void SetActiveFeatureFormType(TAssyFeature value) = 0;
  // The open editor (at most one per document), null when none.
  virtual IFeatureEditor* GetActiveFeatureForm() const = 0;
  virtual void SetActiveFeatureForm(IFeatureEditor* value) = 0;
  // The feature the open editor edits; null without an open editor.
  virtual TObject* GetActiveFeature() const;
  virtual void SetActiveFeature(TObject* value);
  // The unit direction the 3-D view looks in; (1, 0, 0) in the base.
  virtual void GetViewDirection(TVector3f& direction);
  // Whether features rebuild all their dependants after a change; false in
  // the base.
  virtual bool GetAutoRebuild() const;
  // The document's progress gauge; null in the base.
  virtual TGauge* GetGauge() const;
  // The rotation centre of the renderer's view.
  virtual void GetViewParameters(TVector3f& center);
  virtual void SetViewParameters(const TVector3f& center);
  // The pick ray through window point (X, Y) in Model's own coordinates, and
  // in world coordinates. Left unchanged without a renderer with a view.
  virtual void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* model, int32_t x, int32_t y);
  virtual void WindowToWorld(TVector3f& origin, TVector3f& direction, int32_t x, int32_t y);
  // Translates a form or control (a window object) through the language
  // store; nothing in the base.
  virtual void TranslateForm(TObject* control);
  // The translation of Key, or Default when there is none.
  virtual void GetText(const std::string& key, const std::string& defaultText, std::string& text);
  // Registers the control texts of a form as the English texts of their keys
  // while a language file is being made; nothing in the base.
  virtual void RegisterFormTexts(TObject* form, const std::string& filter);
  // Registers one key with its English text when Filter is empty or Key
  // contains it; nothing in the base.
  virtual void RegisterText(const std::string& key, const std::string& defaultText, const std::string& filter);
  // Appends a line to the program's error log; nothing in the base.
  virtual void LogError(const std::string& /*line*/, const std::string& /*senderClass*/) {}
  // Redraws the 3-D view. The base drops a pending deferred redraw, so an
  // override calls the base first.
  virtual void Redraw();
  // Places an editor at its first show; nothing in the base.
  virtual void PlaceFeatureForm(IFeatureEditor* form);
  // Opens the editor of a feature object; nothing in the base.
  virtual void EditFeature(TObject* feature, bool flag);
  // Opens the editor of a tree item's feature; nothing in the base.
  virtual void EditItem(TFeatureTreeItem* item);
  // Start the view's rectangle or circle selection with Point as its first
  // corner or centre; Callback runs when the selection is complete. Nothing
  // in the base.
  virtual void BeginViewDragA(TPoint point, std::function<void()> callback, TObject* callbackOwner);
  virtual void BeginViewDragB(TPoint point, std::function<void()> callback, TObject* callbackOwner);
  // The view's matrices and viewport; nothing in the base.
  virtual void GetGLMatrices(TGLMatrices& buffer);
  // The world length of the last circle selection's radius; 0 in the base.
  virtual float GetPixelSize();
  // The centre of the last circle selection; nothing in the base.
  virtual void GetViewportSize(TPoint& point);
  // Three corners of the last rectangle selection in world coordinates, or
  // in Model's when a model is given; nothing in the base.
  virtual void GetViewCorners(TVector3f& p1, TVector3f& p2, TVector3f& p3, TSysModel* model);
  // The change stamp of what the tree shows; 64-bit.
  virtual void IncTreeStateCounter();
  // The mesh model of a model-node item; null for any other item (and in the
  // base).
  virtual TSysModel* GetItemModel(TFeatureTreeItem* item);
  // The absolute tree index of a feature object's item; -1 when Feature is
  // null, no feature object or has no item.
  virtual int32_t GetFeatureIndex(TObject* feature);
  // The feature object on the item at an absolute index; null for an item
  // without one and outside the tree.
  virtual TObject* GetFeatureByIndex(int32_t index);
  // The item at an absolute tree index; null in the base.
  virtual TFeatureTreeItem* GetItemByIndex(int32_t index);
  // The text of a feature object's tree item; empty for anything else.
  virtual void GetFeatureName(TObject* feature, std::string& name);
  // The source feature the user works in, for features that take a model
  // from it; null in the base.
  virtual TObject* GetCurrentSourceFeature() { return nullptr; }
  // Rebuilds the feature of Item through its feature interface.
  virtual void RebuildItem(TFeatureTreeItem* item) = 0;
  // During a rebuild, shows only the output of Item's feature; nothing in
  // the base.
  virtual void ShowOutputOf(TFeatureTreeItem* item);
  // Hides every item after Item in its branch.
  virtual void HideItemsAfter(TFeatureTreeItem* item) = 0;
  // A new list of the features below Feature's item (or of the whole tree);
  // with OnlyVisible only the visible ones. Empty in the base.
  virtual std::unique_ptr<TFeatureLinkList> GetFeatureList(bool onlyVisible, TObject* feature);
  // Themes a control like the rest of the program; nothing in the base.
  virtual void ApplyTheme(TObject* control);
  // The button that cancels a background rebuild; null in the base.
  virtual IAbortButton* GetAbortButton();
  // Called when a background rebuild has ended; nothing in the base.
  virtual void RebuildFinished();
  // Whether the document's window takes input; an editor locks it while it
  // rebuilds in the background. OnEnabledChange lets the window follow.
  bool GetEnabled() const { return FEnabled; }
  virtual void SetEnabled(bool value);
  std::function<void(bool enabled)> OnEnabledChange;
  // Asked before the document's window closes; an editor that must not be
  // left alone replaces it for a while. Empty: closing is allowed.
  TCloseQueryEvent OnCloseQuery;

  // Asks for one redraw at the next paint; any number of calls before that
  // paint give one Redraw.
  void InvalidateView();
  // The paint of the document's window: runs the redraw that InvalidateView
  // asked for, once.
  void Paint();
  bool RedrawPending() const { return FRedrawPending; }
  // A point of the 3-D view in screen coordinates; (0, 0) without a
  // renderer with a view.
  TPoint ViewToScreen(TPoint point);

  TRenderer* GetRenderer() const { return FmyRenderer.get(); }
  int64_t GetTreeStateCounter() const { return FTreeStateCounter; }
  // The text of Key through GetText.
  std::string Text(const std::string& key, const std::string& defaultText);

  static void DeclareProperties(TPropertyTable<TAssemblyForm>& p);

 protected:
  // Asks the window that shows the document to paint; nothing in the base.
  virtual void Invalidate() {}
  // The view the renderer draws for; null in the base (no view).
  virtual IAssemblyView* GetRendererView() const { return nullptr; }
  // The renderer and its view, when both exist.
  IAssemblyView* ViewOfRenderer() const;

  std::unique_ptr<TRenderer> FmyRenderer;
  int64_t FTreeStateCounter = 0;

 private:
  bool FRedrawPending = false;
  bool FEnabled = true;
};
