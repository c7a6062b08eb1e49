#pragma once
// What a skin asks of the program around it. ISkinHost is the main window:
// its controls by the names of its command table (buttons, toolbars, menus,
// panels, the gauge), its docks for the skin's toolbars, its model dialogs,
// its document windows and the program's end. ISkinForms is the feature
// forms of the skin's tree: their controls by the names the feature-tree
// file stores, the presets store applied to them, and the editors the skin
// gives to features. The program implements both over its windows; tests
// record what a skin asks.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/MessageSink.h"

class TAssyForm;
class TFeatureTreeItem;
class TGauge;
class TObject;
struct TPonticSaveInput;
class TSkinToolbar;
class TSysModel;
class TAddMaterialPars;
class TvoSelectionComponentA;
class TXMLHandler;
class TymImplantCylinderRegistration;
class TkuCalibrationComponentA;
class TkuMotionPlanningComponentA;

// A model dialog's presets; an empty field leaves that setting as it is.
struct TFileDialogPreset {
  std::string DefaultExt;
  std::string FileName;
  std::string Filter;
  std::string InitialDir;
};

// A save form's save dialog as the scanning workflow keeps it between saves:
// the chosen name stays for the next save. FilterIndex counts from 1.
struct TSkinSaveDialog {
  std::string Title;
  std::string DefaultExt;
  std::string FileName;
  std::string Filter;
  int32_t FilterIndex = 1;
  std::string InitialDir;
};

// The object prompt of a scan ("Information"): a text above five picture
// buttons, each with its label and glyph (a file below the program folder);
// DefaultImage names the default button (none outside 0 to 4). The prompt
// answers the pressed button's modal result: Small mrOk, Medium mrYes, Large
// mrRetry, Bite mrIgnore, Impression mrYesToAll, or mrCancel when closed.
struct TObjectPromptButton {
  std::string Caption;
  std::string Glyph;
  bool Visible = true;
};
struct TObjectPrompt {
  std::string Text = "Please select the size of the object (scanning cylinder):";
  TObjectPromptButton Buttons[5] = {{"Small", "images\\Pelvara\\BBSmall_contrast.bmp"},
                                    {"Medium", "images\\Pelvara\\BBMedium_contrast.bmp"},
                                    {"Large", "images\\Pelvara\\BBLarge_contrast.bmp"},
                                    {"Bite", "images\\Pelvara\\BBLarge_contrast.bmp"},
                                    {"Impression", "images\\Pelvara\\BBLarge_contrast.bmp"}};
  int32_t DefaultImage = 0;
  // 0 keeps the form's own width; the height is fixed in any case.
  int32_t ClientWidth = 0;
};

// The main window, a document window and a toolbar as a skin places its
// own windows beside them.
struct TSkinWindowGeometry {
  int32_t MainLeft = 0;
  int32_t MainTop = 0;
  int32_t DocumentLeft = 0;
  int32_t DocumentTop = 0;
  int32_t ToolbarWidth = 0;
};

// Implant workflow: the scan-type prompt ("Scan Type"). Choice answers 0
// Cast+Cylinders, 1 Cast+Superstructure, 2 Superstructure, 3 Merge.
struct TImplantPrompt {
  bool HideCastSuperstructure = false;
  bool MergeEnabled = false;
  int32_t PreferredChoice = 0;
  int32_t Choice = 0;
};
// The files of "Load Parts From Files" and the merge chosen (0 cylinders,
// 1 casts, 2 superstructure); CylindersMerged once the cylinders were.
struct TMergeImplantParts {
  std::string CastCylinders, CastSuperstructure, Superstructure;
  int32_t Operation = 0;
  bool CylindersMerged = false;
};
// What the implant cylinders editor works on.
struct TImplantCylinderEditing {
  TSysModel* Cast = nullptr;
  TSysModel* Cylinder = nullptr;
  double Radius = 12;
  double Offset = 1.8;
};

// A ball of a plane cut as it was picked: the ray's start and direction.
struct TFormRay {
  TVector3f Point{};
  TVector3f Direction{};
};

class ISkinForms {
 public:
  virtual bool HasControl(TObject* form, const std::string& control) const = 0;
  // The value of a control of Form (a tree item's feature form) in the form
  // the presets file writes it: "-1" or "0" for check boxes, the item index
  // of combo boxes and radio groups, the position of track bars, the number
  // of numeric edits, the text of edits. Empty when Form has no such control.
  virtual std::string ControlValue(TObject* form, const std::string& control) const = 0;
  // Sets a control from such a text; false when there is no such control or
  // the text does not convert.
  virtual bool SetControlValue(TObject* form, const std::string& control, const std::string& value) = 0;
  // The range of a track bar or numeric control; false when there is none.
  virtual bool ControlRange(TObject* form, const std::string& control, int32_t& minimum, int32_t& maximum) const = 0;
  // The text of item Index of a combo box; empty when there is none.
  virtual std::string ControlItemText(TObject* form, const std::string& control, int32_t index) const = 0;
  virtual bool SetControlVisible(TObject* form, const std::string& control, bool visible) = 0;
  // The entries of a list box or combo box; -1 when Form has no such
  // control. Forms without lists answer -1 throughout.
  virtual int32_t ControlItemCount(TObject* /*form*/, const std::string& /*control*/) const { return -1; }
  // The text of entry Index of a list box; empty when there is none.
  virtual std::string ControlListText(TObject* /*form*/, const std::string& /*control*/, int32_t /*index*/) const {
    return std::string();
  }
  // Shows page Page of a tab control; false when there is no such page.
  virtual bool SetControlPage(TObject* /*form*/, const std::string& /*control*/, int32_t /*page*/) { return false; }
  // Runs one of a form's own operations by its name: "UnlinkAllCavityModels"
  // and "UnlinkTopModelTransform" of a cavity, "BtnClearClick" of a loft,
  // "IgnoreRebuildState" of a transform (sets the flag) and its
  // "ClearPlaneCutReference", "ClearDummyModel" and
  // "ClearSimplifiedDummyModel" of a plane cut, "UnlinkTransform" of a
  // close-by-plane-cut, "ReleaseKeepAreaTransform" of an intersection cut,
  // "BtnClearRefModelsClick" of the fittings form, "BtnOKClick" of a
  // load-file source (loads its file), "ShowColorScale" and
  // "HideColorScale" of a difference map (its colour-scale window). False
  // when Form has no such operation.
  virtual bool RunFormOperation(TObject* /*form*/, const std::string& /*operation*/) { return false; }
  // A flag of a form by its name ("IgnoreRebuildState" of a transform);
  // false when Form has no such flag.
  virtual bool FormFlag(TObject* /*form*/, const std::string& /*flag*/) const { return false; }
  // The rays of a plane-cut form's balls; empty when Form is no plane cut.
  virtual std::vector<TFormRay> PlaneCutRays(TObject* /*form*/) const { return {}; }
  // A plane-cut form's balls made anew from Rays, picked on Model; false
  // when Form is no plane cut.
  virtual bool SetPlaneCutRays(TObject* /*form*/, TSysModel& /*model*/, const std::vector<TFormRay>& /*rays*/) {
    return false;
  }
  // The picks a form keeps as a selection component: the fillet's points,
  // the shape boolean's control point, the vent's path, the add-material
  // form's strokes. Nil for a form without one.
  virtual TvoSelectionComponentA* FormSelection(TObject* /*form*/) { return nullptr; }
  // The add-material form's parameters, one per stroke of its selection;
  // false for other forms.
  virtual bool StrokeParameters(TObject* /*form*/, std::vector<TAddMaterialPars>& /*params*/) const { return false; }
  // A list box's background in a colour as the tree file stores it (red in
  // the low byte); false when Form has no such list.
  virtual bool SetControlColor(TObject* /*form*/, const std::string& /*control*/, uint32_t /*color*/) { return false; }
  // The plane a form keeps for itself (the close-by-plane-cut form's, used
  // while it has no transform link); false for other forms.
  virtual bool SetFormPlane(TObject* /*form*/, const TVector3f& /*point*/, const TVector3f& /*normal*/) {
    return false;
  }
  // The placement a form is given from outside (the intersection cut's);
  // false for other forms.
  virtual bool SetFormPlacement(TObject* /*form*/, const TMatrix4x4f& /*placement*/) { return false; }
  // An empty Control names the form itself (its window caption).
  virtual bool SetControlCaption(TObject* form, const std::string& control, const std::string& caption) = 0;
  // Positions in the form's pixels; ControlBottom answers -1 for a missing
  // control.
  virtual bool SetControlTop(TObject* form, const std::string& control, int32_t top) = 0;
  virtual int32_t ControlBottom(TObject* form, const std::string& control) const = 0;
  virtual bool SetControlHeight(TObject* form, const std::string& control, int32_t height) = 0;
  virtual void SetFormHeight(TObject* form, int32_t height) = 0;

  // A presets file of the "TreeDefaults" kind applied to every item from
  // FirstItem on: each "Form" element whose "name" is an item's text sets
  // that item's form's controls and its feature's help and error slots.
  virtual void ApplyPresets(const TXMLHandler& store, TFeatureTreeItem* firstItem) = 0;
  // The current value of one control of Form into Store (below its root
  // RootName): the Form element of Form's tree item, the Component element
  // of the control, its attribute "Value". The file is not saved.
  virtual void StorePreset(TXMLHandler& store, const std::string& rootName, TObject* form,
                           const std::string& control) = 0;

  // Gives Feature (a feature object of Document's tree) a new editor form of
  // the class FormClass with Caption; false when this build has no such form.
  virtual bool SetEditorForm(TAssyForm& document, TObject* feature, const std::string& formClass,
                             const std::string& caption) = 0;

  // The scan settings form: shown as a modal dialog (the answer is a modal
  // result, mrOk for OK); whether its values were applied to the scan tree
  // and applying them; the names of the pages that were applied ("General",
  // "Modes", "IP-adr.", "Dental", "Speed", "Ortho", "Ftp", "Pontic",
  // "Implant"); and handing it to the scan form that reads its settings.
  virtual int32_t ShowModal(TObject* form) = 0;
  virtual bool ScanSettingsApplied(TObject* scanSettings) const = 0;
  virtual void ApplyScanSettings(TObject* scanSettings) = 0;
  virtual std::vector<std::string> AppliedScanSettingsPages(TObject* scanSettings) const = 0;
  virtual void LinkScanSettings(TObject* scanForm, TObject* scanSettings) = 0;
  // The scan form's scan state (0 idle, 1 to 4 running, 5 finished, 6
  // stopped, 7 error).
  virtual int32_t ScanState(TObject* scanForm) const = 0;
  virtual void SetScanState(TObject* scanForm, int32_t state) = 0;
  // The scanner type the scan server reported (0 before it did).
  virtual int32_t ScannerType(TObject* scanForm) const = 0;
  // The scan form's motion planner, which holds the scan's calibration; null
  // without a scan form.
  virtual TkuMotionPlanningComponentA* ScanPlanner(TObject* scanForm) = 0;
  // The scan's points of every quality while the form shows only the better
  // ones; null when the scan's model holds them all.
  virtual TSysModel* RawPointModel(TObject* scanForm) = 0;
  // Hands the scan's calibration to the component of a processing form (the
  // subscan alignment and occlusion operations, a neighbourhood
  // triangulation); false for a form without one.
  virtual bool AssignCalibration(TObject* form, TkuCalibrationComponentA* calibration) = 0;
  // A spline close form closes the holes that the scan form's selection
  // handler marks; false when either form is of another class.
  virtual bool UseScanSelectionHandler(TObject* scanForm, TObject* splineCloseForm) = 0;
  // Dental restoration: the scan form's stored selection of the detailed
  // scan, or with Bridge the one kept from the bridge scan; null when none.
  virtual const TSysModel* ScanSelection(TObject* scanForm, bool bridge) = 0;

  // ---- Orthodontic casts
  // Whether the decimate form empties its input model once copied (to save
  // memory); false for a form without that choice.
  virtual bool SetReleaseInputCopy(TObject* decimateForm, bool release) = 0;
  // ---- The pontic flow and the virtual shell
  // Feature's scan registration editor (the impression register editor) set
  // up for a workflow: its help picture (below the program folder) PictureLeft
  // pixels from the left, the last line of its help text, Cancel off. False
  // when Feature has no such editor.
  virtual bool SetRegistrationEditorHelp(TObject* feature, const std::string& picture, int32_t pictureLeft,
                                         const std::string& lastLine) = 0;
  // Done runs when the operator closes Form's editing with OK: the editor of
  // a feature object, or an operation form of the tree. An empty Done clears
  // it. False for a form that has neither.
  virtual bool SetEditorDone(TObject* form, std::function<void()> done) = 0;
  // ---- The hearing-shell workflow's step settings
  // A collapsible group of Form collapsed or expanded; false when Form has
  // no such group.
  virtual bool SetControlCollapsed(TObject* /*form*/, const std::string& /*control*/, bool /*collapsed*/) {
    return false;
  }
  // A toggle button of Form pressed or released without running its click;
  // false when Form has no such toggle.
  virtual bool SetControlDown(TObject* /*form*/, const std::string& /*control*/, bool /*down*/) { return false; }
  // ---- Implant workflow
  virtual bool SetControlEnabled(TObject* form, const std::string& control, bool enabled) = 0;
  // A picture control shows File (below the program folder) at Left.
  virtual bool SetControlPicture(TObject* form, const std::string& control, const std::string& file, int32_t left) = 0;
  // Hands the implant cylinders editor (a feature's editor) its models;
  // false for another editor.
  virtual bool SetImplantCylinderEditing(TObject* editor, const TImplantCylinderEditing& editing) = 0;
  // The cylinders the editor registered, as copies.
  virtual std::vector<std::unique_ptr<TymImplantCylinderRegistration>> ImplantCylinderRegistrations(
      TObject* editor) const = 0;
  // Shows (range, tolerance) or hides the implant cylinders editor's
  // colour-map window; false for another editor.
  virtual bool ShowImplantColorMap(TObject* editor, bool show, double range, double tolerance) = 0;

 protected:
  ~ISkinForms() = default;
};

class ISkinHost {
 public:
  // ---- The main window's controls by name; false when it has none so named.
  virtual bool SetControlVisible(const std::string& name, bool visible) = 0;
  virtual bool SetControlEnabled(const std::string& name, bool enabled) = 0;
  virtual bool SetControlHint(const std::string& name, const std::string& hint) = 0;
  // Presses or releases a toggle button.
  virtual bool SetControlDown(const std::string& name, bool down) = 0;
  // A button's glyph from a picture file.
  virtual bool SetControlPicture(const std::string& name, const std::string& fileName) = 0;
  // The image index a button shows; -1 when there is no such button.
  virtual int32_t ControlImageIndex(const std::string& name) const = 0;
  // A toolbar's place in its dock, 0 first.
  virtual bool SetToolbarPosition(const std::string& toolbar, int32_t position) = 0;
  virtual void SetShowHints(bool show) = 0;
  // Shows one of the skin's toolbars in a dock: "Dock973" is the main
  // window's top dock, "DockLeft" the left dock of Document's window,
  // "Floating" a small window of its own above the main window (captioned
  // with the toolbar's caption, without a close button, near the main
  // window's top right corner), "Document" a toolbar of its own on
  // Document's window where its model's PlaceOnDocument puts it. A toolbar
  // placed again moves; it goes when its model goes.
  virtual void PlaceToolbar(TSkinToolbar& toolbar, TAssyForm* document, const std::string& dock) = 0;
  // Where the windows stand, in screen pixels: the main window's top-left
  // corner, Document's window's corner within the main window's client
  // area, and the width Toolbar takes on screen (0 when it is not shown).
  virtual TSkinWindowGeometry WindowGeometry(TAssyForm* document, const TSkinToolbar* toolbar) const = 0;
  // Presets of the main window's model dialogs ("OpenDialogModel",
  // "SaveDialogModel", "SaveDialogFeatureTree").
  virtual void PresetFileDialog(const std::string& dialog, const TFileDialogPreset& preset) = 0;

  // ---- Document windows
  // Null when no document window is active.
  virtual TAssyForm* ActiveDocument() const = 0;
  // A new document window of the running edition, made as the main window's
  // New makes one (its skin started); true when it opened, and it is then
  // the active document.
  virtual bool OpenNewDocument() = 0;
  // The feature tree's panel of a document window.
  virtual void SetTreePanel(TAssyForm& document, int32_t width, bool visible) = 0;
  virtual void SetDocumentCaption(TAssyForm& document, const std::string& caption) = 0;
  // The caption the document window shows; empty without a window.
  virtual std::string DocumentCaption(TAssyForm& /*document*/) const { return std::string(); }
  // The main window's caption and the application's window text.
  virtual void SetMainWindowTitles(const std::string& /*caption*/, const std::string& /*windowText*/) {}

  // ---- The main window and the program
  virtual void SetMainWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
  // The command line behind the program's name.
  virtual const std::vector<std::string>& Arguments() const = 0;
  // Asks the program to end once the event now handled is done.
  virtual void Terminate() = 0;
  virtual bool Terminating() const = 0;

  virtual ISkinForms& Forms() = 0;

  // ---- The two-ear order of the scanning edition
  // The document of an ear (0 left, 1 right: the main window's first two
  // document slots); null when that slot is empty.
  virtual TAssyForm* EarDocument(int32_t ear) const = 0;
  // The main window's progress gauge and the text beside it; the gauge is
  // null when the window has none.
  virtual TGauge* MainGauge() = 0;
  virtual void SetGaugeLabel(const std::string& text) = 0;

  // ---- What the scanning workflow shows and asks
  virtual void Beep() = 0;
  // A message 100 pixels right of and below the main window's top-left
  // corner (where the program's own dialogs show; elsewhere as the message
  // sink shows it); the button pressed.
  virtual int32_t MessageAtMainWindow(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  // Lets the windows repaint (the gauge and its label during long work)
  // without taking the user's input.
  virtual void RepaintNow() = 0;
  // Returns once the start-up splash has closed (at once without one).
  virtual void WaitUntilSplashClosed() {}
  // The ear side the main window works on: 0 left, 1 right, 2 none.
  virtual int32_t CurrentEarSide() const { return 2; }
  // Runs a save form's save dialog modally; true with Dialog.FileName set
  // when a file was chosen.
  virtual bool RunSaveDialog(TSkinSaveDialog& dialog) = 0;
  // The simple order save form of save type 1 to 3, modally; true with the
  // scan's file name when the operator saved. WriteOrderInfo then writes the
  // order information beside the scan, once the scan is written.
  virtual bool RunOrderSaveForm(int32_t saveType, std::string& fileName, std::function<void()>& writeOrderInfo) = 0;
  // The pontic library's "Add to Library" dialog, modally; true on OK with
  // Input's folder (ending in a separator), mirror choice and universal
  // tooth numbers set (skins/ymToothNumberingUnit.h).
  virtual bool RunPonticSaveForm(TPonticSaveInput& input) = 0;
  // The object prompt, modally; its modal result.
  virtual int32_t ShowObjectPrompt(const TObjectPrompt& prompt) = 0;
  // The keys of the object prompt's controls registered through Document
  // with Filter while a language file is being made: the prompt is made for
  // the moment, never shown, and freed.
  virtual void RegisterObjectPromptKeys(TAssyForm& document, const std::string& filter) = 0;
  // Makes the language file FileName (its keys read first when it is
  // there): RegisterKeys runs while the main window's store takes keys, then
  // every document window registers its keys under each of DocumentFilters,
  // and the store is written to the file. Raises when the file cannot be
  // read or written.
  virtual void WriteLanguageFile(const std::string& fileName, const std::function<void()>& registerKeys,
                                 const std::vector<std::string>& documentFilters) = 0;
  // Reads the language file FileName into the main window's store in place
  // of the one it holds and shows its texts in Language (an ordinal of the
  // language list), which becomes the input language too. A file that
  // cannot be read leaves the texts as they are; false then.
  virtual bool LoadLanguageFile(const std::string& fileName, int32_t language) = 0;
  // The error report ("Error Report"): a text the user writes; true on OK
  // with Report holding it.
  virtual bool ShowErrorReport(std::string& report) = 0;
  // A document's view from one of the main window's standard directions: 0
  // front, 1 rear, 2 top, 3 bottom.
  virtual void ShowStandardView(TAssyForm& document, int32_t view) = 0;
  // The main window takes the focus and comes to the front.
  virtual void BringToFront() = 0;
  // Makes Document the active document window (and gives it the focus).
  virtual void ActivateDocument(TAssyForm& document) = 0;
  // Repaints the main window and its documents.
  virtual void RedrawMainWindow() = 0;
  // Writes the program's settings file (the save folder changed).
  virtual void WriteSettings() = 0;

  // ---- Orthodontic casts
  // The main window's model open dialog ("OpenDialogModel") under Title with
  // Preset, modally; true with the chosen files on OK.
  virtual bool RunModelOpenDialog(const std::string& title, const TFileDialogPreset& preset,
                                  std::vector<std::string>& files) = 0;
  // Whether a main window's toggle button is pressed, and whether a control
  // is enabled; false when there is none so named.
  virtual bool ControlDown(const std::string& name) const = 0;
  virtual bool ControlEnabled(const std::string& name) const = 0;
  // ---- The pontic flow and the virtual shell
  // Presses or releases a toggle button of the main window and runs its
  // command, as the operator's click does; false without such a button.
  virtual bool ClickControlDown(const std::string& name, bool down) = 0;
  // ---- Implant workflow
  // The scan-type prompt, modally: mrOk with Prompt.Choice, or mrCancel.
  virtual int32_t ShowImplantPrompt(TImplantPrompt& prompt) = 0;
  // "Load Parts From Files", modally; true on OK with Parts filled.
  virtual bool RunMergeImplantForm(TMergeImplantParts& parts) = 0;
  // An open dialog; the chosen file, empty when cancelled.
  virtual std::string RunOpenDialog(const std::string& title, const std::string& filter) = 0;
  // The wait cursor over the program's windows from On to Off; the calls
  // nest.
  virtual void SetWaitCursor(bool on) = 0;
  // ---- The progress window of step-by-step building
  // Its top-left corner Left and Top pixels right of and below the main
  // window's.
  virtual void PlaceProgressWindow(int32_t left, int32_t top) = 0;
  // Its bottom-right corner Inset pixels inside the main window's.
  virtual void PlaceProgressWindowInCorner(int32_t inset) = 0;
  // Shown with Caption and the info line, its bar at 0 of Maximum and its
  // animation playing.
  virtual void ShowProgressWindow(const std::string& caption, const std::string& info, int32_t maximum) = 0;
  virtual void SetProgressInfo(const std::string& info) = 0;
  // Its side panel (the animation) shown or hidden; hidden, the texts, bar
  // and picture take its place and the window narrows by its width.
  virtual void ShowProgressSidePanel(bool /*visible*/) {}
  // The bar one step on, and the window repainted.
  virtual void StepProgressWindow() = 0;
  virtual void HideProgressWindow() = 0;

 protected:
  ~ISkinHost() = default;
};
