#pragma once
// The document: one feature tree whose models flow from item to item, the
// implicit links between neighbouring items, the feature factory and the
// inserts, and the editing and rebuilding of items. It opens no window; the
// program's document window shows its tree and view, and tests drive it
// directly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/TimeMeasureUnit.h"
#include "platform/Gauge.h"
#include "platform/MouseInput.h"
#include "platform/Timer.h"
#include "view/dovOverlayHandlerUnit.h"
#include "view/iqBackgroundUnit.h"

class TAssyForm;
class TObjectTransform;
class TSFileFeature;
class TDocumentSkin;
class TwyOpenGLWindowComponentA;

// Makes a new feature (object or form) of a registered class for Document.
using TFeatureCreator = std::function<std::unique_ptr<TObject>(TAssyForm* document)>;

// The creator registry. Each library registers its feature classes by an
// explicit call at start-up; a class name without a creator makes nothing.
void RegisterFeatureClass(const std::string& className, TFeatureCreator creator);
void UnregisterFeatureClass(const std::string& className);
bool IsFeatureClassRegistered(const std::string& className);
// The classes of this library (the model node). Safe to call again.
void RegisterDocumentFeatureClasses();

// The class a kind is made of ("TOReduceFeatureForm", "TORegisterFeature");
// empty for a kind that has no class.
std::string FeatureClassName(TAssyFeature kind);
// Whether the kind's class is a feature object (else a form that is the
// feature); false for a kind without a class.
bool IsFeatureObjectKind(TAssyFeature kind);
// The default caption of a new item of the kind; empty for some kinds.
std::string GetFeatureCaption(TAssyFeature kind);

// The edition whose skin takes the tree's keys and whose tree shows states
// as text styles and colours the links of the selected item.
constexpr uint8_t kQCPackageEdition = 16;
bool IsQCPackageEdition();

// Whether more than IntervalMs milliseconds lie between two readings of a
// counter that ticks TicksPerSecond times a second (the transparency sort's
// interval).
bool SortIntervalPassed(int64_t lastSortTime, int64_t now, int64_t ticksPerSecond, int32_t intervalMs);

// The virtual keys and mouse buttons the tree handlers distinguish.
constexpr int32_t kVKDelete = 46;
constexpr int32_t kVKF2 = 113;
enum class TTreeMouseButton { Left, Right, Middle };

// The document's gauge, which tells its window of every change.
class TDocumentGauge : public TGauge {
 public:
  std::function<void()> OnChanged;
  void Repaint() override {
    if (OnChanged) OnChanged();
  }
};

class TAssyForm : public TAssemblyForm, public IAssemblyView {
  WB_CLASS(TAssyForm, TAssemblyForm)
 public:
  // An empty tree (call InitFeatureTree for the root), no editor; the
  // modelling-time measurement starts.
  explicit TAssyForm(TComponent* owner = nullptr);
  // Closes the editor, clears every link and frees every item's feature.
  ~TAssyForm() override;

  // ---- The document contract
  TAssyFeature GetActiveFeatureFormType() const override { return FActiveFeatureFormType; }
  void SetActiveFeatureFormType(TAssyFeature value) override { FActiveFeatureFormType = value; }
  IFeatureEditor* GetActiveFeatureForm() const override { return FActiveFeatureForm; }
  void SetActiveFeatureForm(IFeatureEditor* value) override { FActiveFeatureForm = value; }
  // The program setting "AUTO REBUILD", which the "Aut" button, the settings
  // file and a tree file's header set for every document at once.
  bool GetAutoRebuild() const override;
  TGauge* GetGauge() const override { return FGauge.get(); }
  // Runs at every change of the document's gauge (in whatever thread moved
  // it): the window shows an operation's progress while the operation
  // holds the user interface thread.
  void SetGaugeChanged(std::function<void()> changed) { FGauge->OnChanged = std::move(changed); }
  void EditFeature(TObject* feature, bool flag) override;
  void EditItem(TFeatureTreeItem* item) override;
  // An editor's first show puts it at the top-left corner of the 3-D view.
  void PlaceFeatureForm(IFeatureEditor* form) override;
  TSysModel* GetItemModel(TFeatureTreeItem* item) override;
  int32_t GetFeatureIndex(TObject* feature) override;
  void GetFeatureName(TObject* feature, std::string& name) override;
  TFeatureTreeItem* GetItemByIndex(int32_t index) override { return FeatureTree.GetItem(index); }
  void RebuildItem(TFeatureTreeItem* item) override;
  void ShowOutputOf(TFeatureTreeItem* item) override;
  void HideItemsAfter(TFeatureTreeItem* item) override;
  std::unique_ptr<TFeatureLinkList> GetFeatureList(bool onlyVisible, TObject* feature) override;

  // ---- Model flow, links and lookups
  void AssignModels();
  void LinkTree();
  void UnlinkTree();
  void ClearAllLinks();
  // While a tree file is read into a tree that holds no more than its root,
  // every new item goes behind the last one, so the links of the items
  // before it stay as they are: each insert then links only what is new
  // since the last one, instead of unlinking and relinking the whole tree,
  // and leaves the same links. An insert elsewhere, or a delete, ends this
  // for the rest of the read. Answers whether it began.
  bool BeginAppendingItems();
  void EndAppendingItems();
  TFeatureTreeItem* FindItemOfKind(TAssyFeature kind) const;
  TFeatureTreeItem* FindNextItemOfKind(TAssyFeature kind, TFeatureTreeItem* from) const;
  TFeatureTreeItem* FindPrevItemOfKind(TAssyFeature kind, TFeatureTreeItem* from) const;
  // The last child of Parent of that kind.
  TFeatureTreeItem* FindChildOfKind(TAssyFeature kind, TFeatureTreeItem* parent) const;
  TAssyFeature GetFocusedKind() const;
  void DeselectAll() { FeatureTree.DeselectAll(); }
  void InvalidateAllRenderData();
  static TAssyFeature KindOf(const TFeatureTreeItem* item);

  // ---- Factory and inserts
  // Adds the root item "Assembly".
  void InitFeatureTree();
  TFeatureTreeItem* GetRootItem() const { return FRootItem; }
  // A new feature bound to the document, or null for a kind whose class is
  // not registered.
  std::unique_ptr<TObject> CreateFeature(TAssyFeature kind);
  std::string MakeUniqueItemName(const std::string& caption, TAssyFeature kind) const;
  // Answers the new item's feature (null for a kind without a class).
  TObject* AddFeature(TAssyFeature kind, TFeatureTreeItem* item, const std::string& name, bool asChild,
                      bool ensureOutput);
  TObject* InsertFeature(TAssyFeature kind, TFeatureTreeItem* item, const std::string& name, bool asChild,
                         bool insertBefore, bool ensureOutput);
  // A top-level item of Kind right before the top-level item Before (at the
  // end when Before is null or not top-level), whatever the kind's usual
  // place.
  TObject* InsertTopLevelFeature(TAssyFeature kind, TFeatureTreeItem* before, const std::string& name);
  // The presentation inserts; the name argument is not used.
  TObject* InsertOriginFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertMeasureFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertView2DSliceFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertTeethSetupFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertTeethMeasureFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertTeethSliceFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertScaleFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertScanPreferencesFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  TObject* InsertGenerateReportFeature(TFeatureTreeItem* item, const std::string& name = std::string());
  // A new top-level file source for a model file, with its model node,
  // expanded and loaded. An extension no reader is known for raises
  // "File format not supported" and adds nothing.
  TSFileFeature* AddFileFeature(const std::string& path);
  // The same with the form-based file source, named after the file with its
  // extension. The form gets a model node of its design as its child, since
  // it loads into the node below it.
  TObject* AddFileFeatureForm(const std::string& path);
  // Replaces a form-based model node by a model-node object with a copy of
  // its model and its state; Form becomes null. Null when the form has no
  // item.
  TObject* ConvertModelFormToFeature(TObject*& form);
  // The same under the name the tree upgrades use: the new model feature
  // keeps the node's model, visibility and display options.
  TObject* ReplaceModelNode(TObject*& form) { return ConvertModelFormToFeature(form); }
  // The source whose branch holds the selected item; null when none does.
  TObject* GetCurrentSourceFeature() override;
  // Removes Item's branch: its editor is closed, every link into it
  // dropped and all its features freed.
  void DeleteItem(TFeatureTreeItem* item);
  void EnsureModelNode(TFeatureTreeItem* item);
  // The model node a new inspection form works on: the selected item when
  // that is a model node, else the model node below a selected source, else
  // the tree's first model node; null without one.
  TFeatureTreeItem* ModelNodeForNewInspection() const;
  void CopyPreviousModelAttributes(TFeatureTreeItem* item);
  void UpdateKeyFeatureOutput(TFeatureTreeItem* item, bool on);

  // ---- Editing and rebuilding
  bool IsItemBuilt(TFeatureTreeItem* item) const;
  void RebuildSegmentBefore(TFeatureTreeItem* item);

  // ---- The tree's events; the view hands over the item under the pointer.
  void FeatureTreeMouseDown(TTreeMouseButton button, TFeatureTreeItem* itemAtPoint, TPoint screenPoint);
  void FeatureTreeDblClick();
  // In the QC package edition every key goes to the skin.
  void FeatureTreeKeyDown(int32_t key, TShiftState shift = {});
  void FeatureTreeItemExpand();
  void FeatureTreeItemCollapse();
  void FeatureTreeItemSelectedChange();

  // ---- The skin and the window's life cycle
  // Attaches the edition's skin, which the document owns from now on.
  void SetSkin(std::unique_ptr<TDocumentSkin> skin);
  TDocumentSkin* GetSkin() const { return FSkin.get(); }
  // The window's close query: OnCloseQuery, which lets the skin decide
  // unless an editor holds it. Without a skin a tree changed since it was
  // opened or saved asks Save / Discard / Cancel; Save goes to OnSaveAsked.
  void TntFormCloseQuery(bool& canClose);
  // Saves the document for the close query (the main window asks for the
  // file name); answers whether the tree was written.
  std::function<bool(TAssyForm& document)> OnSaveAsked;
  // The tree as it stands now counts as saved: the close query asks only
  // once it differs from this state.
  void MarkTreeSaved();
  bool IsTreeChanged();
  // The window closes: the open editor is hidden and OnDocumentClosed told.
  void FormClose();
  // The window became active: OnDocumentActivated is told, then the view
  // redrawn.
  void FormActivate();
  // Set by the main window, which keeps the list of open documents.
  std::function<void(TAssyForm& document)> OnDocumentActivated;
  std::function<void(TAssyForm& document)> OnDocumentClosed;
  // Re-sorts transparent models while the view turns: 200 ms, off until the
  // drawing starts it.
  std::unique_ptr<TTimer> TimerSortTriangles;

  // ---- The 3-D view: drawing, picking, fitting and input
  // The view the document draws into (not owned; it outlives the document).
  // Creates the renderer and binds it to the view, loads the background's
  // logo and corner picture and makes the overlay handler. Null detaches.
  void SetView(TwyOpenGLWindowComponentA* view);
  TwyOpenGLWindowComponentA* GetView() const { return FView; }
  // One frame: the sort decision, both passes of the tree's models and
  // overlays, the background and overlays, the frame-rate text.
  void Redraw() override;
  void GetViewDirection(TVector3f& direction) override;
  void DrawFeatures(int32_t pass);
  void DrawActiveOverlays(int32_t pass);
  // One frame of the tree into another view (the program's separate view
  // window), without swapping its buffers: while it draws, the document's
  // view and view direction are that view's; the open editor's overlay is
  // drawn only for the transform and plane-cut editors.
  void DrawIntoOtherView(TwyOpenGLWindowComponentA& view);
  // While the separate 3-D window draws: editors leave out their handles.
  bool DrawingIntoOtherView() const { return FDrawingOtherView; }
  // Depth-sorts every visible transparent model along the view direction
  // turned into the model's own coordinates.
  void SortTransparentModels();
  // The 200 ms after the last frame: arms a sort for the next frame.
  void TimerSortTrianglesTimer();
  // The tree item drawn at window pixel (X, Y), Y down; null for none.
  TFeatureTreeItem* PickItemAt(int32_t x, int32_t y);
  // An origin item's axes (pass 0 only); Origin is the item's feature.
  void DrawOriginAxes(TObject* origin, int32_t pass);
  void DrawBackgroundTexts();
  // The triangulation editor's result mesh, its edges and its front points
  // (pass 0 only); Form is the item's feature.
  void DrawTriangulateOverlay(TObject* form, int32_t pass);
  // False (and zeros) when no model is visible.
  bool GetVisibleModelsBounds(TVector3f& min, TVector3f& max);
  // The visible models' window rectangle with a margin of 0.16 a side, Y
  // down; zeros when nothing is visible.
  void GetModelsScreenRect(int32_t& x1, int32_t& y1, int32_t& x2, int32_t& y2);
  // The view transform that fits every visible model, from Start's rotation
  // (the view's own when null); the view's transform when nothing is seen.
  void GetZoomAllTransform(TObjectTransform& result, const TObjectTransform* start);
  void ZoomAll();
  // Turns the view to look straight at the surface under the last mouse
  // point, then fits.
  void ViewNormalToSurface();
  void ZoomToRectangleSelection();
  // The view's input: the open editor first, then the other visible
  // editors, then the view's own navigation.
  void GLWinMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  void GLWinMouseMove(TShiftState shift, int32_t x, int32_t y);
  void GLWinMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  // Always handled.
  bool FormMouseWheel(int32_t delta);
  void SpaceBall1Motion(float tx, float ty, float tz, float rx, float ry, float rz, float period);
  void BeginViewDragA(TPoint point, std::function<void()> callback, TObject* callbackOwner) override;
  void BeginViewDragB(TPoint point, std::function<void()> callback, TObject* callbackOwner) override;
  void GetGLMatrices(TGLMatrices& buffer) override;
  float GetPixelSize() override;
  void GetViewportSize(TPoint& point) override;
  void GetViewCorners(TVector3f& p1, TVector3f& p2, TVector3f& p3, TSysModel* model) override;

  TKVXBackground* GetBackground() const { return FBackground.get(); }
  TdovOverlayHandler* GetOverlayHandler() const { return FOverlayHandler.get(); }
  // The frame-rate panel: its text after the last frame ("    60.0 fps ")
  // and whether it shows; OnRefreshRate repaints the window's panel.
  const std::string& GetRefreshRateText() const { return FRefreshRateText; }
  bool GetRefreshRateVisible() const { return FRefreshRateVisible; }
  std::function<void()> OnRefreshRate;
  // The "View Point" button is released after ViewNormalToSurface.
  std::function<void()> OnViewPointReleased;
  // A picked item is scrolled into the tree's view.
  std::function<void(TFeatureTreeItem* item)> OnScrollIntoView;
  // How often the transparent models were sorted.
  int32_t GetSortCount() const { return FSortCount; }
  // The main window; null stands for a program with this one document.
  IDocumentShell* Shell = nullptr;
  // The performance counter and its ticks per second; tests set a clock.
  std::function<int64_t()> PerformanceCounter;
  int64_t PerformanceFrequency = 1000000000;
  // A view point in screen coordinates, from the window that shows the view.
  std::function<TPoint(TPoint)> ViewClientToScreen;

  // The view as the document's base operations and features see it.
  TVector3f GetRotationCenter() const override;
  void SetRotationCenter(const TVector3f& center) override;
  void GetMouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) override;
  void GetMouseRayInModel(int32_t x, int32_t y, TSysModel* model, TVector3f& origin, TVector3f& direction) override;
  TPoint ClientToScreen(TPoint point) override;

  // ---- Language, saving and loading
  void UpdateLanguage();
  void RegisterLanguageKeys(const std::string& filter);
  // Answered by the program's language store through the shell.
  void TranslateForm(TObject* control) override;
  void GetText(const std::string& key, const std::string& defaultText, std::string& text) override;
  void RegisterFormTexts(TObject* form, const std::string& filter) override;
  void RegisterText(const std::string& key, const std::string& defaultText, const std::string& filter) override;
  void LogError(const std::string& line, const std::string& senderClass) override {
    ShellOrDefault().LogError(line, senderClass);
  }
  // The main window's theme manager themes the control.
  void ApplyTheme(TObject* control) override { ShellOrDefault().ApplyTheme(control); }
  // Asks before overwriting, writes the modelling-time report beside the
  // file, then hands over to TreeFileWriter. Answers whether it was written.
  bool SaveTreeFile(const std::string& fileName);
  // Hands an existing file to TreeFileReader, then redraws.
  void LoadTreeFile(const std::string& fileName);
  std::function<void(const std::string& fileName, TAssyForm& document)> TreeFileWriter;
  std::function<void(const std::string& fileName, TAssyForm& document)> TreeFileReader;

  TFeatureTree FeatureTree;
  // The models of the visible model nodes (and model features) whose
  // ancestors are all expanded, in tree order.
  std::vector<TSysModel*> VisibleModels() const;
  // How many items the link, unlink and model-flow passes have visited;
  // tests read it to see that a load grows with its items, not faster.
  int64_t GetTreePassCount() const { return FTreePassCount; }
  TTimeMeasure& GetTimeMeasure() { return FTimeMeasure; }

 protected:
  IAssemblyView* GetRendererView() const override { return FView ? const_cast<TAssyForm*>(this) : nullptr; }

 private:
  // The frame itself, between making the context current and releasing it.
  void DrawFrame(IDocumentShell& shell);
  void DrawEye(float cameraShift, float eyeOffset);
  void DrawStereoStencil(int32_t width, int32_t height);
  void PartitionGLWin();
  IDocumentShell& ShellOrDefault() const;
  int64_t CounterNow() const;
  // Items whose ancestors are all expanded.
  static bool FullyVisible(const TFeatureTreeItem* item);
  // The view direction in Model's own coordinates.
  TVector3f ViewDirectionIn(const TSysModel& model) const;

  TObject* NewFeatureItem(TAssyFeature kind, TFeatureTreeItem* item, const std::string& name, bool asChild,
                          bool insertBefore, bool ensureOutput, bool insert);
  TObject* PlaceNewItem(TAssyFeature kind, TFeatureTreeItem* newItem, bool ensureOutput, bool insert);
  void LinkToPrevious(TFeatureTreeItem* item);
  // Ends BeginAppendingItems unless the change about to be made appends.
  void KeepAppending(bool appends);
  void RelinkAfterInsert();
  TObject* InsertPartForm(TAssyFeature kind, const std::string& className, TFeatureTreeItem* item,
                          const std::string& baseName, bool topLevel);
  TFeatureTreeItem* BranchItems(TFeatureTreeItem* branch, std::vector<TFeatureTreeItem*>& items) const;
  void CloseEditorOfBranch(TFeatureTreeItem* branch);
  void UnlinkBranch(TFeatureTreeItem* branch);
  void FreeFeature(TFeatureTreeItem* item);

  int64_t FTreePassCount = 0;
  bool FAppendingItems = false;
  // The items in tree order before this index are linked while appending.
  int32_t FLinkedCount = 0;
  TAssyFeature FActiveFeatureFormType = afNone;
  IFeatureEditor* FActiveFeatureForm = nullptr;
  TFeatureTreeItem* FRootItem = nullptr;
  std::unique_ptr<TDocumentGauge> FGauge = std::make_unique<TDocumentGauge>();
  TTimeMeasure FTimeMeasure;
  // The tree file's bytes when the tree was last opened or saved.
  std::vector<uint8_t> FSavedTree;
  bool FSavedTreeKnown = false;
  // A tree read with its branches collapsed showed no model to fit to: the
  // view is fitted when an expanded branch first shows one, as a fresh load
  // fits to its model.
  bool FFitWhenModelsShow = false;
  std::unique_ptr<TDocumentSkin> FSkin;
  // The view's state, in the order the drawing uses it.
  int64_t FLastSortTime = 0;
  int64_t FPrevFrameTime = 0;
  bool FSortArmed = false;
  std::unique_ptr<TKVXBackground> FBackground;
  TwyOpenGLWindowComponentA* FView = nullptr;
  bool FDrawingOtherView = false;
  // Set while a frame draws (own view or the separate one).
  bool FDrawingFrame = false;
  bool FSortNow = false;
  TVector3f FViewDirection{0, 0, -1};
  std::unique_ptr<TdovOverlayHandler> FOverlayHandler;
  std::string FRefreshRateText = "-";
  bool FRefreshRateVisible = false;
  int32_t FSortCount = 0;
  // The stereo columns' stencil mask, kept for the view size it was built for.
  std::vector<uint8_t> FStencilPattern;
  int32_t FStencilWidth = 0;
  int32_t FStencilHeight = 0;
};
