#pragma once
// The program's main window: the frame around the document windows with the
// menus and toolbars, the table of at most ten open documents, the edition
// switch that decides which workflow skin each new document gets, and the
// start-up and shutdown steps (settings file, window placement, error log).

#include <QPointer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/MordanaEditionUnit.h"
#include "app/MordanaInsertRules.h"
#include "app/WindowPlacementUnit.h"
#include "features/DocumentViewHooks.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "view/qt/voSelectionHandlerForm.h"

class QAction;
class QFileDialog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QTimer;
class QToolButton;
class TAssyForm;
class TAssyFormWindow;
class TGauge;
class TMordanaLanguageSupportForm;
class TMordanaSkinHost;
class TekSkinModelling;
class TObject;
class TFeatureTreeItem;
class TQCPackageSkin;
class TSkin;
class TSysModel;
class TekSkinScanning;
class TvoMultiLanguageSupport;
class TvoThemeManager;
class TvoToolbar97;
class TvoToolbarButton97;

// Document slots: 0 to 9 hold the open documents, 11 and 12 the left-ear
// and right-ear documents of a two-sided scan, 14 the active document.
inline constexpr int32_t kMaxDocuments = 10;
inline constexpr int32_t kLeftEarSlot = 11;
inline constexpr int32_t kRightEarSlot = 12;
inline constexpr int32_t kActiveSlot = 14;

// Editor windows of inactive documents are parked this far to the left.
inline constexpr int32_t kParkOffset = 5000;

class TMordanaMainForm : public TvoSelectionHandlerForm, public IDocumentShell {
  Q_OBJECT
 public:
  // Arguments are those behind the program name. Reads the settings file;
  // SettingsRead tells whether the program may go on.
  explicit TMordanaMainForm(std::vector<std::string> arguments, QWidget* parent = nullptr);
  // Frees every document window.
  ~TMordanaMainForm() override;

  // ---- The document table
  // Opens a new document window in the first free slot with the edition's
  // skin; ten open documents give the maximum message instead.
  void OpenDocument(bool loadDefaultTree);
  // A document window became the active one: the other documents' open
  // editors are parked out of sight, the activated one's brought back.
  void DocumentActivated(TAssyForm& document);
  // The quick-shell edition: view toolbars, scale bars and the colour mode
  // follow the active ear's window.
  void QuickShellDocumentActivated(TAssyFormWindow& activated);
  // A document window closed: its slot is cleared.
  void DocumentClosed(TAssyForm& document);
  void RedrawActiveView();
  // Slot 14; null when no document is active.
  TAssyFormWindow* ActiveDocument() const { return Documents[kActiveSlot]; }
  // The hearing-shell skin of the active document; null for another.
  TekSkinModelling* ActiveModellingSkin() const;
  // The hearing-shell skin of an ear's document (0 left, 1 right); null
  // when that ear is not open or holds another skin.
  TekSkinModelling* EarModellingSkin(int32_t ear) const;
  // The copy buttons: the target ear takes the other ear's current step.
  void EarCopyClick(int32_t targetEar);
  // The copy buttons work only while both ear skins exist; without them
  // Lock Zoom is released and disabled too.
  void UpdateEarCopyButtons();
  // Lock Zoom: the other ear's view follows the active ear's scale and
  // mirrored orientation; only while both ear skins exist.
  void btnEKSkinFixScaleClick();
  // The progress gauge operations report to.
  TGauge* Gauge() const { return FGauge; }
  // The document windows in slots 0 to 9 that are open.
  std::vector<TAssyFormWindow*> OpenDocuments() const;
  void SetUserLevel(int32_t level);

  // ---- Commands
  // File > New: a new document with its feature tree and origin.
  void New1Click();
  // File > Open...: the open dialog, then each chosen file. From the Insert
  // menu's plain file source item (named "afSFile") model files become
  // plain file sources.
  void BtnSInsert(const QObject* sender = nullptr);
  // One file: a feature-tree file in a new document, a model file as a file
  // source (in a new document unless the user keeps the active one).
  void OpenModelFile(const std::string& fileName);
  // The same with a model file as a plain file source.
  void OpenModelFileAsSource(const std::string& fileName);
  // The model dialogs' close checks: the start folders follow the file
  // just chosen.
  void OpenDialogModelCanClose(const std::string& fileName);
  void SaveDialogModelCanClose(const std::string& fileName);
  // File > Save feature tree: the active document's tree into the file the
  // save dialog gives.
  void BtnSave();
  // Saves the active document's tree to FileName; false when nothing was
  // written (no document, or the user kept an existing file).
  bool SaveFeatureTree(const std::string& fileName);
  // The save dialog for one document, then its tree into the chosen file;
  // false when the dialog was cancelled or nothing was written.
  bool SaveDocumentAs(TAssyFormWindow* window);
  bool SaveDocumentTree(TAssyFormWindow* window, const std::string& fileName);
  // Closes a document that holds none of the user's work, without asking.
  void DiscardDocument(TAssyFormWindow* window);
  // Frees a document window at once, without asking and without waiting
  // for the event loop, and clears its slot (and the active document when
  // it was that one). The test suite frees the documents it opened so.
  void FreeDocument(TAssyFormWindow* window);
  void Exit1Click();
  void ZoomAllBtnClick();
  void ZoomWindowBtnClick();
  // The six standard views, fitted and animated.
  enum class TStandardView { svFront, svRear, svLeft, svRight, svTop, svBottom };
  void StandardViewClick(TStandardView view);
  // Writes the user's settings file with the window's place as it is now.
  void WriteSettingsNow();
  // The two-sided ear impression: the right ear's document beside the left
  // one's, opened at the first activation.
  void OpenSecondEarDocument();
  // The Scan button of the two-sided ear impression: the order dialog, then
  // the scan of the first ear it names.
  void StartTwoSidedScan();
  // The order commands of the two-sided ear impression: the scan settings
  // behind their password, saving the ears with the order's status, sending
  // the order and reopening an order of the scan log.
  void BtnSScanSettingsClick();
  void BtnSaveScanClick();
  void BtnSSendClick();
  void BtnSScanLogClick();
  // A Dental toolbar button, after its click changed its state.
  void DentalToolbarClick(TvoToolbarButton97* button);
  // The active document's scanning skin when it runs the two-sided ear
  // impression in the scanning edition; null otherwise.
  TekSkinScanning* TwoSidedSkin() const;
  // The drag mode of every view from the Pan, Rotate and Zoom buttons.
  void ViewBtnClick();
  // 1 pan, 2 rotate, 3 zoom, 0 none.
  uint8_t DragMode() const;
  void PerspectiveBtnClick();

  // ---- Insert menu and insertion buttons
  // Fills the Insert menu once per run, with one item for each kind whose
  // class this build has, sorted by kind name in its family's submenu; only
  // while a document is active and the menu is visible.
  void BuildInsertMenu();
  // The Insert menu's operation and source commands: Sender's name is the
  // kind's value name.
  void InsertOFeature(const QObject* sender);
  void InsertSFeature(const QObject* sender);
  // The command of a kind's Insert menu item, as a click on it runs it.
  void RunInsertCommand(TAssyFeature kind, const QObject* sender);
  // Runs Command for Kind; Sender is the menu item or button clicked.
  void RunInsertionCommand(TAssyFeature kind, TInsertCommand command, const QObject* sender);
  // An operation behind the selected item (the last one when none is):
  // Delete is rebuilt at once, the others opened unless AlwaysEdit is off
  // and nothing was made.
  void InsertOperation(TAssyFeature kind, bool alwaysEdit);
  // A model node behind the selected item, with the models reassigned.
  void InsertModelNode(TAssyFeature kind);
  // A presentation item before the first source.
  void InsertPrimitive(TAssyFeature kind);
  // Shape, scan, copy or new model: a branch under the root with its model
  // node, in a new document when none is active.
  void InsertSourceBranch(TAssyFeature kind);
  // Any other source under the root, collapsed and opened.
  void InsertSource(TAssyFeature kind);
  // Shows each insertion button whose kind this build can make, and each
  // insertion toolbar that has one.
  void UpdateInsertionButtons();
  // The insertion buttons with the kinds they insert.
  struct TInsertionButton {
    TvoToolbarButton97* Button;
    TAssyFeature Kind;
    TInsertCommand Command;
  };
  const std::vector<TInsertionButton>& InsertionButtons() const { return FInsertionButtons; }

  // ---- The quality-control package (edition 16)
  // Its menu in place of the usual one (Shown), or the usual one back.
  void ShowQCPackageMenu(bool shown);
  bool QCPackageMenuShown() const { return FQCPackageMenuShown; }
  // The active document's quality-control package skin; null outside
  // edition 16 or without one.
  TQCPackageSkin* QCPackageSkin() const;
  // Rule 4: the kind handed to the skin's insertion.
  void QCPackageInsert(TAssyFeature kind);

  // ---- Rendering, Pan and Zoom, SpaceBall and selection toolbars
  // Every model node of the active tree transparent (level 100, mode 2)
  // while Transparent is down, opaque when it is up.
  void TransparentBtnClick();
  void btnEnableCrosshairClick();
  void btnAnnotationsClick();
  // The Rendering buttons act on the selected model node, and pop up again
  // for any other selection.
  void BtnSmoothShadingClick();
  void BtnTransparentClick();
  void BtnShowBackFaceClick();
  void btnUseAcceleratedVisualizationClick(bool down);
  // The view change animations' length: 0.5 s while smooth motion is on.
  float ViewAnimationSeconds() const;
  // Sets every axis of the 3-D mouse to Scale.
  void SpaceBallLevelClick(float scale);
  void SpaceBall1Motion(float tx, float ty, float tz, float rx, float ry, float rz, float period);
  // The selection toolbar's click goes to the open editor's selection
  // handler.
  void BtnOSelectionToolbarClick(TvoToolbarButton97* button);
  // Help > Help on this item.
  void Helponthisitem1Click();
  // Help > Test suite... (Administrator level): the developer test suite's
  // runner window, made on the first request and kept until the program
  // ends.
  void ToolbarButtonTestSuiteClick();
  // The memory panel's Update: the heap status lines.
  void MemoryUpdateClick();
  // The ten heap status lines from the C library's allocator.
  static std::vector<std::string> HeapStatusLines();
  // Shows an editor for Item of the active document.
  void EditActiveItem(TFeatureTreeItem* item);

  // Shows the about window with its corner at the window's centre.
  void About1Click();
  // Shows the preferences window (not modal) and the language-support
  // window (modal).
  void Preferences1Click();
  void LanguageSupport1Click();

  // ---- Language
  // The text of a language key; the built-in default while no language
  // store is loaded or the key has no text in the display language.
  std::string GetLanguageText(const std::string& key, const std::string& defaultText) const;
  // Translates Control and its children; false without a store.
  bool TranslateControl(QWidget* control);
  // The "!" controls' texts of Form (keys containing Filter) as English
  // texts, existing ones kept; nothing without a store.
  void RegisterFormTexts(QWidget* form, const std::string& filter);
  // With a store and a Filter that is empty or in Key: Key is added when
  // missing and its English text becomes Text.
  void RegisterLanguageKey(const std::string& key, const std::string& text, const std::string& filter);
  // Writes the store to FileName; EFCreateError when that fails.
  void SaveLanguageFile(const std::string& fileName);
  void SetDisplayLanguage(TvoLanguage language);
  void SetInputLanguage(TvoLanguage language);
  // Translates every window that is no feature form, the menus, every
  // document, and refills the language-support window's lists.
  void UpdateLanguage();
  // Every document registers its keys (Filter) with their English texts.
  void RegisterDocumentKeys(const std::string& filter);
  // Only while there is no store: each loads FileName into a store of its
  // own, registers keys (the documents', Form's controls overwriting their
  // English texts, or the one key), writes the file back and frees the
  // store again, also when a step fails.
  void ExtractDocumentKeys(const std::string& fileName, const std::string& filter);
  void ExtractFormKeys(const std::string& fileName, QWidget* form, const std::string& filter);
  void ExtractKey(const std::string& fileName, const std::string& key, const std::string& text);
  // The keys RegisterKeys registers written into FileName: through a store of
  // its own as above, or, when a store is loaded, into that store, which is
  // then written to the file.
  void ExtractKeys(const std::string& fileName, const std::function<void()>& registerKeys);
  // True without a store: the background texts are drawn in the plain
  // character set.
  bool LanguageModeFlag() const { return LanguageStore == nullptr; }
  // The edition's language file below the program folder, when it exists,
  // in the display and input languages last chosen for the edition. A file
  // that cannot be read leaves the program without a store (and a line in
  // the error log).
  void LoadLanguageFile(const std::string& fileName);
  // The language file at Path in place of the store, shown and typed in
  // Language; false (the texts as they were) when it cannot be read.
  bool LoadLanguageFileAs(const std::string& path, TvoLanguage language);
  // The windows a translation and an extraction walk: every top-level
  // window of the program that is no feature form.
  std::vector<QWidget*> LanguageWindows() const;
  // The menu items' keys with their current captions.
  std::vector<std::pair<std::string, std::string>> MenuLanguageTexts() const;
  // The message keys with their default texts.
  static std::vector<std::pair<std::string, std::string>> MessageLanguageTexts();

  // Runs a command of a menu or button: an error it raises goes to the
  // application's handler (log line and message) instead of through Qt.
  static void RunCommand(const std::function<void()>& command);
  template <class F>
  auto Command(F command) {
    return [command] { RunCommand(command); };
  }

  // Runs a file dialog and answers the chosen files (none when cancelled);
  // tests replace it.
  std::function<std::vector<std::string>(QFileDialog& dialog)> RunFileDialog;
  // Makes the skin of an edition; the skin registry unless replaced.
  std::function<std::unique_ptr<TSkin>(const TEditionInfo& edition)> CreateEditionSkin;
  // The window as the skins reach it.
  TMordanaSkinHost& SkinHost() { return *FSkinHost; }

  // ---- IDocumentShell
  bool IsActiveDocument(const TAssyForm& document) const override;
  bool HasActiveDocument() const override { return DocumentActive; }
  bool ShadedDown() const override;
  bool SuperUserDown() const override { return SuperUser; }
  void RestoreNavigationModes() override { ViewBtnClick(); }
  bool LockZoomDown() const override;
  void SyncLockedZoom(TAssyForm& document) override;
  void RepaintSeparateView() override;
  void LogError(const std::string& line, const std::string& senderClass) override;
  bool LanguageStoreMissing() const override { return LanguageModeFlag(); }
  std::string LanguageText(const std::string& key, const std::string& defaultText) const override {
    return GetLanguageText(key, defaultText);
  }
  void TranslateDocumentControl(TAssyForm& document, TObject* control) override;
  void RegisterDocumentFormTexts(TAssyForm& document, TObject* form, const std::string& filter) override;
  void RegisterLanguageText(const std::string& key, const std::string& text, const std::string& filter) override {
    RegisterLanguageKey(key, text, filter);
  }
  void ApplyTheme(TObject* control) override;
  int32_t ActiveDocumentIndex() const override { return ActiveIndex; }
  TAssyForm* DocumentAt(int32_t index) const override;
  void ActivateDocument(int32_t index) override;
  void SetSelectionToolbarVisible(bool visible) override;
  QAbstractButton* PerspectiveButton() const override;

  // ---- State
  bool FirstActivationDone = false;
  // 0 left, 1 right, 2 none. Nothing chooses a side here, so an order's
  // own side stands.
  uint8_t EarSide = 2;
  bool DocumentActive = false;
  int32_t ActiveIndex = -1;
  std::array<TAssyFormWindow*, 15> Documents{};
  bool SettingsRead = false;
  bool SuperUser = false;
  std::unique_ptr<TvoMultiLanguageSupport> LanguageStore;
  std::unique_ptr<TvoThemeManager> ThemeManager;
  // Owned: a child window of this one.
  TMordanaLanguageSupportForm* LanguageSupportForm = nullptr;
  const std::vector<std::string>& Arguments() const { return FArguments; }
  // How long the splash stays, from the command line.
  int32_t SplashCloseDelay() const;
  TWindowPlacementStore& Placement() { return FPlacement; }

  // ---- Menus, toolbars and dialogs (named as the command table names them)
  QMdiArea* MdiArea = nullptr;
  QMenu* File1 = nullptr;
  QAction* New1 = nullptr;
  QAction* Open1 = nullptr;
  QAction* SaveFeatureTree1 = nullptr;
  QAction* Preferences1 = nullptr;
  // "Scan Settings..." of the two-sided ear impression.
  QAction* ScanSettings1 = nullptr;
  QAction* LanguageSupport1 = nullptr;
  QAction* Exit1 = nullptr;
  QMenu* Help1 = nullptr;
  QAction* About1 = nullptr;
  QAction* Helponthisitem1 = nullptr;
  QAction* Profiler1 = nullptr;
  // Shown while the user level is Administrator.
  QAction* TestSuite1 = nullptr;
  QMenu* Insert1 = nullptr;
  QMenu* Primitive1 = nullptr;
  QMenu* Source1 = nullptr;
  QMenu* Operation1 = nullptr;
  QMenu* Node1 = nullptr;
  QMenu* Information1 = nullptr;
  TvoToolbar97* ToolbarQuorin1 = nullptr;
  TvoToolbar97* ToolbarQuorin3 = nullptr;
  TvoToolbar97* ToolbarQuorin4 = nullptr;
  TvoToolbar97* ToolbarQuorin5 = nullptr;
  TvoToolbar97* ToolbarQuorin8 = nullptr;
  TvoToolbar97* ToolbarQuorin9 = nullptr;
  TvoToolbar97* ToolbarSketch = nullptr;
  TvoToolbar97* ToolbarScanner = nullptr;
  TvoToolbar97* ToolbarPrimitives = nullptr;
  TvoToolbar97* ToolbarPreferences = nullptr;
  TvoToolbar97* ToolbarSkin = nullptr;
  // The quality-control package's folders, alignment and file toolbars;
  // shown by its skin.
  TvoToolbar97* ToolbarNFeatures = nullptr;
  TvoToolbar97* ToolBarQCPackageTools1 = nullptr;
  TvoToolbar97* ToolbarQCPackageFile = nullptr;
  TvoToolbarButton97* btnQCPackageSave = nullptr;  // NOLINT(readability-identifier-naming)
  // The dental views of the scanning edition; shown by its skin.
  TvoToolbar97* ToolbarPelvaraVisual = nullptr;
  TvoToolbarButton97* BtnPModelFeature = nullptr;
  TvoToolbarButton97* BtnOPointCloudQuality = nullptr;
  TvoToolbarButton97* BtnSFile = nullptr;
  // The button named "BtnSave" (BtnSave is its command).
  TvoToolbarButton97* BtnSaveButton = nullptr;
  TvoToolbarButton97* BtnSCopy = nullptr;
  TvoToolbarButton97* BtnSShape = nullptr;
  TvoToolbarButton97* BtnSNewModel = nullptr;
  TvoToolbarButton97* BtnSScan = nullptr;
  // The order buttons of the two-sided ear impression.
  TvoToolbarButton97* BtnSScanSettings = nullptr;
  TvoToolbarButton97* BtnSaveScan = nullptr;
  TvoToolbarButton97* BtnSSend = nullptr;
  TvoToolbarButton97* BtnSScanLog = nullptr;
  TvoToolbarButton97* TransparentBtn = nullptr;
  TvoToolbarButton97* btnEnableCrosshair = nullptr;
  TvoToolbarButton97* BtnOverlays = nullptr;
  TvoToolbarButton97* btnAnnotations = nullptr;
  TvoToolbarButton97* BtnShowExtraInfo = nullptr;
  TvoToolbarButton97* BtnSmoothShading = nullptr;
  TvoToolbarButton97* BtnTransparent = nullptr;
  TvoToolbarButton97* BtnShowBackFace = nullptr;
  TvoToolbarButton97* btnUseAcceleratedVisualization = nullptr;
  TvoToolbarButton97* ToolbarButton971 = nullptr;
  TvoToolbarButton97* btnSmoothMotionEnabled = nullptr;
  TvoToolbarButton97* btnSpaceBallLvl1 = nullptr;
  TvoToolbarButton97* btnSpaceBallLvl2 = nullptr;
  TvoToolbarButton97* btnSpaceBallLvl3 = nullptr;
  TvoToolbarButton97* btnSkinOpenTree = nullptr;
  TvoToolbarButton97* btnSkinNew = nullptr;
  // Edition 25: toggles the super-user mode, in which the self test's
  // quality window shows modeless.
  TvoToolbarButton97* btnSkinSuperUser = nullptr;
  void BtnSkinSuperUserClick();
  // The two-ear modelling toolbar ("Ostrava", editions 1 and 15).
  TvoToolbar97* ToolbarEKModellingSkin = nullptr;
  TvoToolbarButton97* BtnEKOpenRightTree = nullptr;
  TvoToolbarButton97* BtnEKOpenLeftTree = nullptr;
  TvoToolbarButton97* BtnEKViewRight = nullptr;
  TvoToolbarButton97* BtnEKViewDouble = nullptr;
  TvoToolbarButton97* BtnEKViewLeft = nullptr;
  TvoToolbarButton97* BtnEKSkinNewLeft = nullptr;
  TvoToolbarButton97* BtnEKSkinNewRight = nullptr;
  TvoToolbarButton97* BtnEKCopyToRight = nullptr;
  TvoToolbarButton97* BtnEKCopyToLeft = nullptr;
  TvoToolbarButton97* BtnEKSkinSuperUser = nullptr;
  TvoToolbarButton97* btnEKSkinSaveModel = nullptr;
  TvoToolbarButton97* btnEKSkinFixScale = nullptr;
  TvoToolbarButton97* BtnOstravaCrossSection = nullptr;
  TvoToolbarButton97* BtnOstravaMeasureDistance = nullptr;
  // Edition 1: the super user's picture and titles, and back.
  void BtnEKSkinSuperUserClick();
  // Edition 1: the skin's cross-section or distance tool on (down) or off.
  void OstravaToolClick(TvoToolbarButton97& tool);
  QWidget* Panel1 = nullptr;
  QPlainTextEdit* Memo1 = nullptr;
  TvoToolbar97* ToolbarView = nullptr;
  TvoToolbar97* ToolbarPanZoom = nullptr;
  TvoToolbar97* ToolbarQuorin2 = nullptr;
  TvoToolbarButton97* btnFrontView = nullptr;
  TvoToolbarButton97* btnRearView = nullptr;
  TvoToolbarButton97* btnLeftView = nullptr;
  TvoToolbarButton97* btnRightView = nullptr;
  TvoToolbarButton97* btnTopView = nullptr;
  TvoToolbarButton97* btnBottomView = nullptr;
  TvoToolbarButton97* ZoomWindowBtn = nullptr;
  TvoToolbarButton97* ZoomAllBtn = nullptr;
  TvoToolbarButton97* RotateViewBtn = nullptr;
  TvoToolbarButton97* ZoomInOutBtn = nullptr;
  TvoToolbarButton97* PanViewBtn = nullptr;
  TvoToolbarButton97* FeatureDependantShadingBtn = nullptr;
  TvoToolbarButton97* WireframeBtn = nullptr;
  TvoToolbarButton97* ShadedBtn = nullptr;
  TvoToolbarButton97* PerspectiveBtn = nullptr;
  TvoToolbarButton97* BtnAutoRebuild = nullptr;
  TvoToolbarButton97* BtnPreferences = nullptr;
  QProgressBar* Gauge1 = nullptr;
  QLabel* GaugeLabel = nullptr;
  QLabel* LabelLeftBottom = nullptr;
  // Over the empty document area of an edition this build lacks.
  QLabel* LabelEditionMissing = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateToolbars();
  // The insertion, file, SpaceBall and skin toolbars, the Rendering and Pan
  // and Zoom additions, and the selection toolbar's routing.
  void CreateCommandToolbars();
  void CreateMemoryPanel();
  // The quality-control package's menu and toolbars, hidden until its skin
  // shows them.
  void CreateQCPackageControls();
  // The show step's toolbar changes of each edition: the skin toolbar, the
  // Grid, Transparent and shading buttons.
  void ApplyEditionToolbars(int32_t edition);
  TvoToolbar97* AddToolbar(const char* name, const char* caption, Qt::ToolBarArea area = Qt::TopToolBarArea);
  // The kind's caption as hint and text, its picture when it has one.
  static void ShowKindOnButton(TvoToolbarButton97* button, TAssyFeature kind);
  // Before: the toolbar action it goes in front of; null for the end.
  TvoToolbarButton97* AddButton(TvoToolbar97* bar, const char* name, const char* hint, bool toggle,
                                QAction* before = nullptr);
  // The selected item of the active document, the last one selected first
  // when nothing is.
  TFeatureTreeItem* SelectedOrLastItem();
  // A new document with its feature tree and origin; false when none could
  // be opened.
  bool OpenPreparedDocument();
  // Each model node of the active tree with its form (null for a feature
  // object) and model.
  void ForEachModelNode(const std::function<void(TFeatureTreeItem* item, QObject* form, TSysModel& model)>& action);
  void CreateStatusPanel();
  void ApplyEdition();
  void ShowStep();
  // The maker's logo on the splash and the address panel of the about
  // window, as the edition shows them.
  void ApplyLogoSettings(int32_t edition);
  // An edition whose workflow this build lacks says so in the window and
  // the error log.
  void ReportMissingEdition();
  void Activation();
  // A new document window in Slot, made active and shown.
  TAssyFormWindow* PlaceDocument(int32_t slot);
  void CloseDocumentWindow(TAssyFormWindow* window);
  // The document of a new window gets its feature tree root and an origin.
  void PrepareNewDocument(TAssyFormWindow* window);
  // A file named on the command line.
  void OpenArgumentFile(const std::string& fileName);
  // Fits the view to the models now, or once the new view has drawn.
  void FitWhenShown(TAssyFormWindow* window);
  static void ClearGauge(TAssyFormWindow* window);
  // Adds a model file as a file source of Window's document.
  // AsSource: a plain file source instead of a file feature.
  void AddModelFile(TAssyFormWindow* window, const std::string& fileName, bool newWindow, bool asSource = false);
  void OpenModel(const std::string& fileName, bool asSource);
  int32_t SlotOf(const TAssyFormWindow* window) const;
  int32_t SlotOf(const TAssyForm& document) const;
  QMdiSubWindow* SubWindowOf(const TAssyFormWindow* window) const;
  void SubWindowActivated(QMdiSubWindow* window);
  // Moves the open editor of Window's document by DX pixels.
  static void MoveActiveEditor(TAssyFormWindow* window, int32_t dx, bool onlyWhenShown);
  std::vector<std::string> DefaultFileDialog(QFileDialog& dialog);
  // Runs Register on a store of its own loaded from FileName, then writes
  // the file; nothing while a store exists.
  void ExtractWith(const std::string& fileName, const std::function<void()>& registerKeys);
  // The window a document's control stands for: the document's own window
  // for the document, the control itself for a form.
  QWidget* LanguageWidget(TAssyForm& document, TObject* control) const;
  void UpdateStatusGauge();

  std::vector<std::string> FArguments;
  std::vector<TInsertionButton> FInsertionButtons;
  bool FInsertMenuBuilt = false;
  std::vector<QMenu*> FQCPackageMenus;
  std::vector<QAction*> FUsualMenus;
  bool FQCPackageMenuShown = false;
  TWindowPlacementStore FPlacement;
  std::unique_ptr<TMordanaSkinHost> FSkinHost;
  TGauge* FGauge = nullptr;
  std::unique_ptr<TGauge> FStatusGauge;
  QTimer* FGaugeTimer = nullptr;
  bool FShown = false;
  bool FClosing = false;
};
