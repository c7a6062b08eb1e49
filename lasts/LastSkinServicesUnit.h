#pragma once
// What the shoe-last editions' skins (skins/) need of the last forms and
// windows, which are Qt widgets (lasts/qt registers them at start): the
// last-details window, the last-measure form's values and definitions, its
// Apply, and the save form's "Save model before closing?" panel. Each entry
// is empty until registered, and answers false (or -1) for a form of
// another class.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TAssemblyForm;
class TFeatureTreeItem;
class TObject;
class TniLastMeasurementDefinitions;

// The last-details window ("Last details"): the last number, the size, the
// manufacturer's name and number, each "----" until filled.
class ILastDetailsWindow {
 public:
  virtual ~ILastDetailsWindow() = default;
  // Values in the label order; an empty one shows empty.
  virtual void SetValues(const std::array<std::string, 4>& values) = 0;
  virtual std::array<std::string, 4> Values() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual bool Visible() const = 0;
  virtual void MoveTo(int32_t left, int32_t top) = 0;
  // Re-captioned through Translate (key, English text).
  virtual void Translate(const std::function<std::string(const std::string&, const std::string&)>& translate) = 0;
  // The first label's caption and value alone, the other three hidden, and
  // the window's caption (the standard's details of the standard editions).
  virtual void ShowNumberOnly(const std::string& numberCaption, const std::string& windowCaption) = 0;
};

struct TLastSkinServices {
  std::function<std::unique_ptr<ILastDetailsWindow>()> CreateDetailsWindow;
  // The last-measure form: the value of the measure of a kind (1 to 11), -1
  // when its list has none.
  std::function<float(TObject* form, int32_t kind)> MeasureValue;
  std::function<bool(TObject* form, const TniLastMeasurementDefinitions& definitions)> ApplyMeasurementDefinitions;
  // A feature form's Apply, which rebuilds it and shows the result.
  std::function<bool(TObject* form)> PressApply;
  // Closed runs when the user closes the form's editing with OK (a file
  // source or an operation form); an empty Closed clears it.
  std::function<bool(TObject* form, std::function<void()> closed)> SetFormClosed;
  // The save form shows its "Save model before closing?" panel; Yes runs
  // after the save, No after the form is cancelled.
  std::function<bool(TObject* form, std::function<void()> yes, std::function<void()> no)> SetSaveBeforeClose;

  // ---- The last preparation edition
  // A feature form's window caption.
  std::function<bool(TObject* form, const std::string& caption)> SetFormCaption;
  // The curve names a last spline cut works on.
  std::function<bool(TObject* form, std::vector<std::string>& names)> GetSplineNames;
  std::function<bool(TObject* form, const std::vector<std::string>& names)> SetSplineNames;
  // The share of the main gauge (in percent) that a last form's rebuild
  // fills.
  std::function<bool(TObject* form, int32_t start, int32_t end)> SetProgressRange;
  // The last plane cut's placed points and its automatic placement.
  std::function<int32_t(TObject* form)> PlaneCutPointCount;
  std::function<bool(TObject* form)> AutoPlacePlanes;
  // The last alignment's placed toe and heel points and their defaults.
  std::function<int32_t(TObject* form)> AlignmentPointCount;
  std::function<bool(TObject* form)> PlaceDefaultAlignmentPoints;

  // The last-scan edition's: the remove-artefacts form's automatic
  // detection (one closing spline per boundary loop) run only while its
  // artefact list is empty (true when it ran); the transform form's type
  // chosen as its combo does; the transform form's own selection cleared.
  std::function<bool(TObject* form)> DetectArtefactsWhenEmpty;
  std::function<bool(TObject* form, int32_t type)> SelectTransformType;
  std::function<bool(TObject* form)> ClearOwnSelection;
  // Set by the running last-scan skin: whether Form is the feature of one
  // of its steps (their forms then show their compact panels).
  std::function<bool(const TObject* form)> IsScanStepForm;
  // The registration progress window moved to the main window's
  // bottom-right corner, 10 pixels in from either edge.
  std::function<void()> PlaceProgressWindow;

  // The last-combine edition's: a step form's template list set to Index
  // and its change run as the skin's call (the spline select's default
  // placement, the last combine's boundaries without new previews).
  std::function<bool(TObject* form, int32_t index)> ChooseFormTemplate;
  // The last-compare edition's: its manual and automatic alignment forms
  // (transform forms) of Document, whose compact panels they then show;
  // null forms drop the document's binding.
  std::function<void(const TAssemblyForm* document, TObject* manual, TObject* automatic)> SetCompareAlignmentForms;

  // The compare-with-standard edition's: the values of one feature form's
  // controls copied into the namesakes of another's; the standard compare
  // form's reference model (null without one), the count of its plane
  // points (-1 for another form) and its default plane; and a last spline
  // cut picking every named curve of its model.
  std::function<bool(TObject* source, TObject* target)> CopyFormControls;
  std::function<TFeatureTreeItem*(TObject* form)> StandardAlignmentReference;
  std::function<int32_t(TObject* form)> StandardPlanePointCount;
  std::function<bool(TObject* form)> PlaceDefaultStandardPlane;
  std::function<bool(TObject* form)> PickAllSplines;

  // The report form's item of entry Type of its item-type list added as its
  // Add button adds one (with EditText the text editor then opens on it),
  // and its compact Skip box unticked as a click unticks it.
  std::function<bool(TObject* form, int32_t type, bool editText)> AddReportItem;
  // A text item holding the rich text RTF appended to the report form's
  // report.
  std::function<bool(TObject* form, const std::string& rtf)> AddReportRichText;
  // A check box of Form set to Checked and its click handler run, as the
  // user's click would; false when Form has no such check box.
  std::function<bool(TObject* form, const std::string& control, bool checked)> ClickCheckBox;
  // The 2-D slice form's default profile made when its profile spline has
  // no point; true when it was made.
  std::function<bool(TObject* form)> DefaultProfileWhenEmpty;
};

// The one table of the program.
TLastSkinServices& LastSkinServices();
