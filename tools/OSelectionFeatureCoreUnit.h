#pragma once
// The selection feature without its widgets: the operation list that marks
// the model flowing through the feature, made with the main window's
// selection toolbar in the chosen element filter and sense, and edited
// afterwards through handles in the view (a circle's centre, rim and
// length, a box's two corners and length, the points of curves and of a
// rim's boundaries). Several lines of the list can be edited at once; the
// evaluation of the chosen lines decides what the form's controls show.
//
// The engines, the list's lines, the pending points, the figures' drawing
// and the view calls are the selection handler core's; this adds what the
// feature's form does with them. The pending engine picks on a private copy
// of the input model, so that the handles' facets outlive the rebuilds of
// the output.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/voSelectionHandlerCoreUnit.h"

class TSysModel;

// The toolbar the feature works with: which tool is down, and releasing
// every tool when the user turns to the list.
class ISelectionFeatureToolbar : public ISelectionToolbarState {
 public:
  virtual void ReleaseTools() = 0;

 protected:
  ~ISelectionFeatureToolbar() = default;
};

// A toolbar without a window.
class TSelectionFeatureToolbarTable : public ISelectionFeatureToolbar {
 public:
  bool IsToolDown(TSelectionTool tool) const override { return FTable.IsToolDown(tool); }
  void SetToolDown(TSelectionTool tool, bool down) { FTable.SetToolDown(tool, down); }
  void ReleaseTools() override { FTable = TSelectionToolbarTable(); }

 private:
  TSelectionToolbarTable FTable;
};

// What the chosen lines (or the chosen tool) are, for the group's caption.
enum class TSelectionLineClass : uint8_t {
  Closest,
  Circle,
  Box,
  Spline,
  Tube,
  Paint,
  Object,
  AllOn,
  AllOff,
  Extend,
  Invert,
  Reduce,
  Rim,
  Plane,
  Mixed,
};
// The class of one operation.
TSelectionLineClass SelectionLineClass(const TssaSelectionPtr& op);
// " Circle Selection " for one line, " Circle Selections " for several;
// " Mixed Selections " for the mixed class either way.
std::string SelectionClassCaption(TSelectionLineClass cls, bool several);

// The form's controls: their values, and whether they show and take input.
// A label shows and is enabled as its edit is.
struct TSelectionFeatureControls {
  static constexpr float kDefaultFlatness = 0.995f;
  static constexpr const char* kDesignCaption = " Radius selection  ";
  // "Triangles", "Vertices".
  int32_t Primitives = 0;
  bool PrimitivesEnabled = false;
  // "Through all", "Front face", "Volume", "Front face Volume".
  int32_t Effect = 0;
  bool EffectEnabled = false;
  // "Select On", "Select Off".
  int32_t OnOff = 0;
  bool OnOffEnabled = false;
  float Radius = 0;
  bool RadiusEnabled = false;
  float Length = 0;
  bool LengthEnabled = false;
  float Flatness = kDefaultFlatness;
  bool FlatnessVisible = false;
  bool Auto = false;
  bool AutoVisible = false;
  bool Surface = false;
  bool SurfaceVisible = false;
  int32_t TrackBar = 1;
  bool TrackBarEnabled = false;
  std::string Caption = kDesignCaption;
  bool ClearEnabled = false;
  bool ApplyEnabled = false;
};

// The brush sizes of the paint panels, and the track bar's radii.
constexpr float kSmallBrushRadius = 0.3f;
constexpr float kMediumBrushRadius = 0.8f;
constexpr float kLargeBrushRadius = 2.0f;
float TrackBarRadius(int32_t position);
int32_t TrackBarPositionOf(float radius);

class TOSelectionFeatureCore {
 public:
  TOSelectionFeatureCore();
  ~TOSelectionFeatureCore();
  TOSelectionFeatureCore(const TOSelectionFeatureCore&) = delete;
  TOSelectionFeatureCore& operator=(const TOSelectionFeatureCore&) = delete;

  // ---- Binding
  void SetDocument(TAssemblyForm* document) { FCore.SetDocument(document); }
  TAssemblyForm* GetDocument() const { return FCore.GetDocument(); }
  // Null: the feature's own table (ToolbarTable).
  void SetToolbar(ISelectionFeatureToolbar* toolbar);
  TSelectionFeatureToolbarTable& ToolbarTable() { return FOwnToolbar; }
  // The model the list is replayed from and the one it marks (neither is
  // owned); the pending engine gets a fresh copy of another input.
  void Bind(TSysModel* input, TSysModel* output);
  TSysModel* GetIModel() const { return FInput; }
  TSysModel* GetOModel() const { return FCore.GetOModel(); }
  // The edition whose paint panel the track bar follows.
  int32_t Edition = 0;

  // ---- The toolbar and the view
  // None resets the controls only.
  void ToolbarButtonClick(std::optional<TSelectionTool> tool);
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // Whether the move was used (a paint stroke, a drag, the curve's closing).
  bool MouseMove(TShiftState shift, int32_t x, int32_t y);
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

  // ---- The form's controls
  // The user chose lines: the toolbar's tools come up, the chosen lines get
  // their handles and the controls show what the lines have in common.
  void ListBoxClick();
  // Key 46 (Delete) removes the chosen lines' operations.
  void ListBoxKeyDown(int32_t key);
  void PrimitivesChange(int32_t index);
  void RadiusChange(float value);
  void LengthChange(float value);
  void FlatnessChange(float value);
  void EffectClick(int32_t index);
  void OnOffChange(int32_t index);
  void AutoClick(bool checked);
  void SurfaceClick(bool checked);
  void TrackBarChange(int32_t position);
  void ClearClick();
  void SetApplyEnabled(bool value);
  // The rim and plane controls hidden, as when the form hides.
  void HideRimControls();
  // After the form's Apply rebuilt the feature.
  void AfterApply();

  // ---- Rebuild
  // What a rebuild of a shown form does first: the cached tubes and the
  // pending points go, the pending engine picks on a fresh copy of the input.
  void PrepareRebuild();
  // The applied engine set to replay in place on Output; Execute follows.
  TvoSelectionComponentA& EngineForRun(TSysModel& output, TGauge* gauge);
  // The engine bound to the input again once the run is over.
  void AfterRun();
  void FreePendingPoints();
  // The pending engine picks on a fresh copy of the input.
  void RebindPending();
  // Every curve's (and rim boundary's) cached tube model.
  void FreeCurveTubes();

  // ---- Drawing into the current OpenGL context
  void Draw(bool transparent);

  // ---- Persistence and language
  int32_t SaveToStream(TStream& stream) const { return FCore.SaveToStream(stream); }
  void LoadFromStream(TStream& stream);
  void UpdateLanguage(TvoMultiLanguageSupport& support) { FCore.UpdateLanguage(support); }
  void RegisterLanguageKeys(TvoMultiLanguageSupport& support, const std::string& filter) {
    FCore.RegisterLanguageKeys(support, filter);
  }

  // ---- State
  TvoSelectionHandlerCore& Core() { return FCore; }
  TvoSelectionComponentA& Engine() { return FCore.SelectionComponent(); }
  const TvoSelectionComponentA& Engine() const { return FCore.SelectionComponent(); }
  TvoSelectionComponentA& Pending() { return FCore.InteractiveSelection(); }
  TSelectionLines& Lines() { return FCore.Lines(); }
  const TSelectionFeatureControls& Controls() const { return FControls; }
  bool Closing() const { return FCore.Closing(); }
  // The element filter and the sense of new operations (Ctrl inverts it).
  TssaElementFilter Filter() const;
  bool Unselect(TShiftState shift) const;
  // The chosen lines' operations, in list order.
  std::vector<TssaSelectionPtr*> SelectedOperations() const;

  // Called after anything the widgets show may have changed.
  std::function<void()> OnChange;
  // The feature is to be rebuilt (Undo, Clear, the filter and effect combos).
  std::function<void()> OnRebuildFeature;
  // The view's armed circle or rectangle is to be dropped.
  std::function<void()> OnCancelAreaSelection;

 private:
  bool ToolDown(TSelectionTool tool) const;
  void Changed() const;
  void Redraw() const;
  void FollowClearToLines();
  void EnableApply();
  void RebuildFeature();
  // The pending points made handles of the operation.
  void AddFigureHandles(TssaSelectionPtr& op);
  TssaClosestSelection* AddHandle(int32_t kind, TssaSelectionData* owner, int32_t handle, const TVector3f& at,
                                  const TVector3f& direction);
  void Grab(const TVector3f& p, const TVector3f& d);
  void Drag(TssaClosestSelection& point, const TVector3f& p, const TVector3f& d);
  void DragCircle(TssaClosestSelection& point, TssaCircleSelection& circle, int32_t handle, const TVector3f& p,
                  const TVector3f& d);
  void DragSquare(TssaClosestSelection& point, TssaSquareSelection& square, int32_t handle, const TVector3f& p,
                  const TVector3f& d);
  void DragCurvePoint(TssaClosestSelection& point, TssaSplineSelection& curve, int32_t index, const TVector3f& p,
                      const TVector3f& d);
  // The rims' curves after their editable switch or distance changed.
  void RefreshAfterRimChange();
  void DrawHandleLines();

  TvoSelectionHandlerCore FCore;
  TSelectionFeatureControls FControls;
  TSelectionFeatureToolbarTable FOwnToolbar;
  ISelectionFeatureToolbar* FToolbar = nullptr;
  TSysModel* FInput = nullptr;
  std::unique_ptr<TSysModel> FPendingModel;
};
