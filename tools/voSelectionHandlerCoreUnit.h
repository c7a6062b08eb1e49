#pragma once
// The selection handler without its widgets: two selection engines (the
// applied list of operations, and the points of a curve being entered), the
// values and states of the box's controls, the lines of its list, and what
// a click in the view or on the selection toolbar does to them. The group
// box of the forms mirrors this state in widgets; forms and workflows that
// select without a window (a scan's cut-away, a replay onto a fresh
// triangulation) drive it directly.
//
// The view is reached through the document: pick rays, the rubber-band
// circle and rectangle, the view's matrices and direction, redraws. Without
// a document a click picks nothing and the figures cannot be drawn, but the
// list, the buttons and the replay work all the same.
//
// Every operation the handler makes marks facets. The handler owns its
// engines; the models it is bound to are its host's.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/selection/voSelectionComponentA.h"
#include "platform/MouseInput.h"

class TAssemblyForm;
class TStream;
class TSysModel;
class TvoMultiLanguageSupport;

// The buttons of the selection toolbar, in the toolbar's order.
enum class TSelectionTool : uint8_t {
  Closest,
  Spline,
  Circle,
  Square,
  Invert,
  Extend,
  Undo,
  UnselectAll,
  SelectAll,
  Tube,
  Paint,
  Object,
  Rim,
  Plane,
  Reduce,
};
constexpr int32_t kSelectionToolCount = 15;

// The button's name on the toolbar ("BtnOSelectionCircle").
std::string_view SelectionToolButtonName(TSelectionTool tool);
// The tool of a button name; none for another name (and for an empty one).
std::optional<TSelectionTool> SelectionToolOfButton(std::string_view name);
// The tools that stay down until another is chosen; the others act once.
bool IsSelectionDrawingTool(TSelectionTool tool);

// Which tool is down on the toolbar the handler works with.
class ISelectionToolbarState {
 public:
  virtual bool IsToolDown(TSelectionTool tool) const = 0;

 protected:
  ~ISelectionToolbarState() = default;
};

// A toolbar without a window: at most one drawing tool down; the other
// buttons never stay down.
class TSelectionToolbarTable : public ISelectionToolbarState {
 public:
  bool IsToolDown(TSelectionTool tool) const override;
  void SetToolDown(TSelectionTool tool, bool down);

 private:
  std::array<bool, kSelectionToolCount> down_{};
};

// The list box's lines as the handler keeps them: one per applied
// operation, each selected or not.
class TSelectionLines : public ISelectionListBox {
 public:
  void AppendLine(const std::string& text) override;
  void DeleteLine(int32_t index) override;
  void ClearLines() override;
  int32_t LineCount() const override { return static_cast<int32_t>(lines_.size()); }
  std::string LineText(int32_t index) const override;
  bool IsLineSelected(int32_t index) const override;
  // Nothing outside the lines.
  void SetLineSelected(int32_t index, bool selected);
  void DeselectAll();
  // The first selected line, -1 for none.
  int32_t FirstSelected() const;
  // Called after every change of the lines or of their selection.
  std::function<void()> OnChange;

 private:
  struct TLine {
    std::string Text;
    bool Selected = false;
  };
  void Changed() const;
  std::vector<TLine> lines_;
};

// The box's controls: their values and whether they show and take input.
// A label shows and is enabled as its edit is.
struct TSelectionHandlerControls {
  float Flatness = 0.995f;
  bool FlatnessVisible = false;
  float Radius = 0;
  bool RadiusEnabled = false;
  float Length = 0;
  bool LengthEnabled = false;
  bool LengthVisible = true;
  // The effect combo: its items (empty until the box is first arranged)
  // and the chosen one, -1 for none.
  std::vector<std::string> EffectItems;
  int32_t EffectIndex = -1;
  bool EffectEnabled = false;
  bool ClearEnabled = false;
  bool ApplyEnabled = false;
};

// Where the box's controls go for a box of W x H pixels.
struct TSelectionHandlerRect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};
struct TSelectionHandlerLayout {
  // Below the minimum height the box only snaps back to it.
  bool Snapped = false;
  int32_t MinHeight = 0;
  int32_t Height = 0;
  TSelectionHandlerRect ListBox, Clear, Apply, Finish, Effect, Radius, Flatness, Length;
  // Each label is right-aligned this many pixels left of its edit, at its
  // top.
  static constexpr int32_t kLabelGap = 5;
};
constexpr int32_t kSelectionHandlerMinWidth = 160;
constexpr int32_t kSelectionHandlerMinHeight = 200;
// The layout of the box; with Finish, the scan box's Finish button too.
TSelectionHandlerLayout ArrangeSelectionHandler(int32_t width, int32_t height, bool showEffectBox, bool showLength,
                                                bool withFinish);

class TvoSelectionHandlerCore {
 public:
  TvoSelectionHandlerCore();
  ~TvoSelectionHandlerCore();
  TvoSelectionHandlerCore(const TvoSelectionHandlerCore&) = delete;
  TvoSelectionHandlerCore& operator=(const TvoSelectionHandlerCore&) = delete;

  // ---- Binding
  void SetDocument(TAssemblyForm* document) { FDocument = document; }
  TAssemblyForm* GetDocument() const { return FDocument; }
  // The toolbar whose down buttons choose the tool; null: the handler's own
  // table (ToolbarTable).
  void SetToolbar(const ISelectionToolbarState* toolbar) { FToolbar = toolbar; }
  TSelectionToolbarTable& ToolbarTable() { return FOwnToolbar; }
  // The models of both engines. Setting either enables Apply and marks the
  // list out of date.
  TSysModel* GetIModel() const;
  void SetIModel(TSysModel* model);
  TSysModel* GetOModel() const;
  void SetOModel(TSysModel* model);
  void SetSelectBothVerticesAndFacets(bool value);
  // Hiding the effect combo or the Length row leaves circles and squares
  // "Through all" with length 0.
  bool GetShowEffectBox() const { return FShowEffectBox; }
  void SetShowEffectBox(bool value);
  bool GetShowLength() const { return FShowLength; }
  void SetShowLength(bool value);

  // ---- The toolbar and the view
  // None resets the controls only. A drawing tool acts only while its
  // button is down; the others act at once.
  void ToolbarButtonClick(std::optional<TSelectionTool> tool);
  void ToolbarButtonClick(std::string_view buttonName);
  void HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void HandleMouseMove(TShiftState shift, int32_t x, int32_t y);
  void HandleMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // The view finished the circle or rectangle a click armed: the figure
  // becomes an operation (an unselecting one with Unselect).
  void CircleDone(bool unselect);
  void SquareDone(bool unselect);

  // ---- The box's own controls
  // The user chose lines of the list: the controls show the first one's
  // operation.
  void ListBoxClick();
  // Key 46 (Delete) removes the selected lines' operations.
  void ListBoxKeyDown(int32_t key);
  // A control changed to Value: while it is enabled and a line is chosen,
  // the value goes into that operation.
  void FlatnessChange(float value);
  void RadiusChange(float value);
  void LengthChange(float value);
  void EffectChange(int32_t index);
  void ApplyClick();
  void ClearClick();
  void Clear() { ClearClick(); }
  // The combo receives the effect texts when it has none yet.
  void FillEffectItems();

  // ---- Replay
  // 0, or non-zero with the reason in MessageString; -1 with "Failed to
  // rebuild selection: Models are empty." when neither model has a vertex
  // or facet (the list is kept). Apply is off and the list up to date
  // afterwards.
  int32_t RebuildSelection();
  void ClearInteractiveSelection();

  // ---- Drawing into the current OpenGL context
  void Draw(bool transparent);
  // The tube a curve operation is drawn with, built once and kept by the
  // operation until its radius changes or the list is replayed; null for a
  // curve without a radius or two points, and when the tube cannot be made.
  TSysModel* CurveTube(TssaSplineSelection& curve);

  // ---- Pieces for the forms that build their own handling on the engines
  // The pick ray through (X, Y) in the input model's coordinates; false
  // without a document or ray.
  bool PickRay(int32_t x, int32_t y, TVector3f& p, TVector3f& d) const;
  // The view direction in the input model's coordinates.
  TVector3f ViewDirectionInModel() const;
  // The pending points and the edit handles they carry.
  void ClearPendingPoints();
  // A pending point where the ray meets the model; none beside it.
  void StorePendingPoint(const TVector3f& p, const TVector3f& d);
  // One pending point, with an edit handle, per point of the curve that
  // meets the model; AtCurveHits: per point, at the hit the curve keeps (for
  // curves whose points are not rays from the viewer, a rim's contours).
  void AddCurveHandles(TssaSplineSelection& curve, bool atCurveHits = false);
  // An edit handle the pending points refer to, owned until they are freed.
  TObject* KeepControlRef(std::unique_ptr<TObject> ref);
  // The pending points as a closed curve or an open tube of Radius.
  void MakeCurve(bool closed, bool unselect, float radius, TssaElementFilter filter);
  // The view starts a rubber-band circle (or rectangle) at (X, Y); Done runs
  // when it is complete, unless the handler has gone meanwhile.
  void ArmFigure(bool circle, int32_t x, int32_t y, std::function<void()> done);
  // The circle or rectangle the view completed becomes an operation; an
  // effect outside the combo's adds nothing.
  void MarkViewCircle(bool unselect, int32_t effect, float length, TssaElementFilter filter);
  void MarkViewSquare(bool unselect, int32_t effect, float length, TssaElementFilter filter);
  // A stroke point of the newest operation when it is a paint; false when
  // there was none to add.
  bool AddPaintStroke(int32_t x, int32_t y, float radius);
  // Whether the pointer rests on the first of two or more pending points;
  // true when that changed.
  bool UpdateClosing(int32_t x, int32_t y);
  void SetClosing(bool value) { FClosing = value; }
  // Draws Ops' figures and the pending points in the output model's frame;
  // InFrame draws more in that frame after them.
  void DrawFigures(const std::vector<TssaSelectionPtr*>& ops, bool transparent,
                   const std::function<void()>& inFrame = {});
  void DrawOperation(TssaSelectionPtr& op, bool transparent);

  // ---- Persistence: the applied engine's selection stream
  int32_t SaveToStream(TStream& stream) const;
  // Replaces the list by the one read; Clear follows the lines.
  void LoadFromStream(TStream& stream);

  // ---- Language
  // Both engines and the effect texts; the combo keeps the effect it had.
  void UpdateLanguage(TvoMultiLanguageSupport& support);
  void RegisterLanguageKeys(TvoMultiLanguageSupport& support, const std::string& filter);

  // ---- State
  TvoSelectionComponentA& SelectionComponent() { return *FApplied; }
  const TvoSelectionComponentA& SelectionComponent() const { return *FApplied; }
  // The points of a curve being entered, as stored Closest operations.
  TvoSelectionComponentA& InteractiveSelection() { return *FInteractive; }
  TSelectionLines& Lines() { return FLines; }
  const TSelectionHandlerControls& Controls() const { return FControls; }
  bool Closing() const { return FClosing; }
  bool OutDated = false;
  std::string MessageString;
  // Called after anything the widgets show may have changed.
  std::function<void()> OnChange;

  // The effect texts' keys and English texts, in combo order.
  static constexpr std::array<std::pair<const char*, const char*>, 4> kEffectTexts{{
      {"Mordana_SelectionHandlerComponent_strThroughAll", "Through all"},
      {"Mordana_SelectionHandlerComponent_strFrontFace", "Front face"},
      {"Mordana_SelectionHandlerComponent_strVolume", "Volume"},
      {"Mordana_SelectionHandlerComponent_strFrontFaceVolume", "Front face Volume"},
  }};

 private:
  bool ToolDown(TSelectionTool tool) const;
  void Redraw() const;
  void Changed() const;
  void ResetControls();
  void FollowClearToLines();
  void MarkOutDated();
  TssaSelectionPtr* SelectedOperation() const;
  // The view's matrices in the form the figures keep.
  TssaViewState ViewMatrices() const;
  void DrawCurve(TssaSplineSelection& curve, bool transparent, bool closedOnly);

  std::unique_ptr<TvoSelectionComponentA> FApplied;
  std::unique_ptr<TvoSelectionComponentA> FInteractive;
  TSelectionLines FLines;
  TSelectionHandlerControls FControls;
  TSelectionToolbarTable FOwnToolbar;
  const ISelectionToolbarState* FToolbar = nullptr;
  TAssemblyForm* FDocument = nullptr;
  bool FShowEffectBox = true;
  bool FShowLength = true;
  bool FClosing = false;
  std::array<std::string, 4> FEffectTexts;
  // The edit handles the points of a listed curve carry while they are
  // pending; owned here, gone with the points.
  std::vector<std::unique_ptr<TObject>> FControlRefs;
  // A figure the view completes after the handler has gone does nothing.
  std::shared_ptr<TvoSelectionHandlerCore*> FAlive;
};
