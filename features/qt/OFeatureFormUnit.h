#pragma once
// The base of the operation forms of the older design, which are the
// feature. An operation reads the model node above it and writes the one
// below; while the form shows, its output starts as a copy of its input, so
// the preview never builds on itself. The second and later operations of a
// segment have no input of their own: the form then keeps a private copy of
// the output as it stood, freed when the form hides.
//
// Every operation form's Rebuild runs the one cycle below (RunRebuildCycle):
// wait for the inputs, begin, restore the output from the input, operate,
// finish; a failure restores the input again and is reported in the form's
// style.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/qt/FeatureFormUnit.h"

class ISelectionHandlerBox;
class QCheckBox;
class QGroupBox;
class TCancellableGauge;
class TGauge;
class TOperationComponent;
class TSysModel;

// How an operation form reports a failed rebuild.
enum class TRebuildReportStyle : uint8_t {
  // Text is a pattern whose one "%s" receives the failure's message.
  rsPlain,
  // The language text of the key Text (English default DefaultText), then
  // " (", the message and ")".
  rsTranslated,
  // The plain style for the administrator; for a normal user the form's
  // error slot 0, which shows nothing until a skin filled it.
  rsLevelDependent,
  // Nothing is shown; only the succeeded flag tells.
  rsSilent,
};

struct TRebuildReport {
  TRebuildReportStyle Style = TRebuildReportStyle::rsPlain;
  std::string Text;
  std::string DefaultText;
  // Level-dependent style: the slot only while the form is visible.
  bool SlotOnlyWhileVisible = false;
  // Translated style: when set, ", " and the language text of this key
  // (English default SuffixDefault) follow the closing parenthesis.
  std::string SuffixKey = {};
  std::string SuffixDefault = {};
};

// One operation form's part in the shared cycle.
struct TRebuildCycle {
  // The form's work on its output model (called only when there is one),
  // with the gauge of the cycle (nil with "Show Gauge" off). A failure
  // raises.
  std::function<void(TSysModel& output, TGauge* gauge)> Operate;
  // Runs after the finish step and the succeeded flag; what it raises is
  // handled like any failure, the finished state kept.
  std::function<void()> AfterFinish;
  // Off for a form that may run while an input still needs rebuilding.
  bool WaitForInputs = true;
  // The mode of the begin and finish steps: 3 shows this item's output, 1
  // the next item's with the items after it hidden.
  uint8_t Mode = 3;
  // Whether the output starts as a copy of the input, and whether a failure
  // puts the input back into the output (both need the two models).
  bool RestoreInput = true;
  bool RestoreOnFailure = true;
  // A hidden form without an input model works from a copy of its output
  // taken for this one rebuild (a failure puts it back).
  bool InputCopyWhenHidden = false;
  TRebuildReport Report;
};

class TOFeatureForm : public TFeatureForm, public IOperationFormModels {
  Q_OBJECT
  WB_CLASS(TOFeatureForm, TFeatureForm)

 public:
  explicit TOFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOFeatureForm() override;

  // The document's model flow; a private input copy stays until the form
  // hides.
  void AssignFormModels(TSysModel* input, TSysModel* output) override;
  TSysModel* GetInputModel() const { return FInputModel; }
  TSysModel* GetOutputModel() const { return FOutputModel; }
  bool OwnsInput() const { return FOwnsInput; }

  // Unless FKeepRebuildState, the framework's end of a rebuild; the output's
  // render data are stale in every case.
  void EndRebuild(uint8_t mode) override;

  // With a selection handler box: its models are bound again and its list
  // re-applied.
  void BeginRebuild(uint8_t mode) override;

  // View input and drawing go to the selection handler box; moves are
  // never taken from the view's navigation.
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  void AcceptForm() override { BtnOKClick(); }
  void CancelForm() override { BtnCancelClick(); }
  // With Apply enabled (or a selection handler box whose list changed since
  // it was applied), rebuilds with the user interface locked; then hides
  // and, when the rebuild succeeded, rebuilds the dependants.
  virtual void BtnOKClick();
  // A failed rebuild leaves the state rsRebuilding.
  virtual void BtnApplyClick();
  virtual void BtnCancelClick();
  // The rebuild that OK or Apply runs stops at its next report of progress
  // once Cancel is pressed; the output and every item's state are then put
  // back as they were before it, nothing is reported and the form stays.
  // Only work that reports progress to the cycle's gauge can be stopped.
  bool OperationRunning() const { return FCancelGauge != nullptr; }

  bool GetKeyFeature() const { return FKeyFeature; }
  // The operation gets (or loses) a model node of its own in the document.
  void SetKeyFeature(bool value);
  bool GetShowGauge() const { return FShowGauge; }
  void SetShowGauge(bool value);
  bool GetOnlySelected() const { return FOnlySelected; }
  void SetOnlySelected(bool value);
  void ChBoxKeyFeatureClick();

  // The cycle every Rebuild of an operation form runs: with an input in
  // rsNeedsRebuild it returns at once, nothing changed; otherwise
  // BeginRebuild, the output made a copy of the input, Operate,
  // EndRebuild (both in the cycle's mode) and the succeeded flag. A failure clears the flag,
  // restores the input into the output and is reported.
  void RunRebuildCycle(const TRebuildCycle& cycle);
  // The main window's gauge (while OK or Apply rebuild, one that Cancel
  // stops), or none with "Show Gauge" off.
  TGauge* CycleGauge() const;
  // Runs a component in place on Output with Gauge; a non-zero result
  // raises the component's own message when UseComponentMessage, else
  // "cannot rebuild " followed by Name.
  static void ExecuteComponent(TOperationComponent& component, const std::string& name, TSysModel& output,
                               TGauge* gauge, bool useComponentMessage);
  // Shows the failure Message in the report's style.
  // Every style but the silent one also writes the failure to the error log.
  void ReportRebuildFailure(const TRebuildReport& report, const std::string& message);
  // One line of the document's error log, sent by this form's class.
  void LogFailure(const std::string& text);

  static void DeclareProperties(TPropertyTable<TOFeatureForm>& p);

  QWidget* PanelGeneral = nullptr;
  QGroupBox* GroupGeneral = nullptr;
  QCheckBox* ChBoxKeyFeature = nullptr;
  QCheckBox* ChBoxShowGauge = nullptr;
  QCheckBox* ChBoxOnlySelected = nullptr;

  // Set by concrete forms that end their rebuild themselves.
  bool FKeepRebuildState = false;
  bool FSavedRendererEnabled = false;
  // After OK.
  std::function<void()> OnEditorClosed;

 protected:
  void FormShow() override;
  void FormHide() override;

  TSysModel* FInputModel = nullptr;
  TSysModel* FOutputModel = nullptr;
  bool FOwnsInput = false;

 private:
  void FreePrivateInput();
  // The handler box bound to this form's models, its list re-applied with
  // the user interface locked.
  void BindSelectionHandler(ISelectionHandlerBox& handler);
  // Runs Start and then Rebuild with the form locked but for Cancel;
  // answers false when Cancel stopped it (everything put back).
  bool RunCancellableRebuild(const std::function<void()>& start);

  std::unique_ptr<TSysModel> FPrivateInput;
  class TShownState;
  // Taken at show, put back by Cancel unless Apply ran since.
  std::unique_ptr<TShownState> FShownState;
  std::unique_ptr<TCancellableGauge> FCancelGauge;
  bool FAppliedSinceShow = false;
  bool FKeyFeature = false;
  bool FShowGauge = true;
  bool FOnlySelected = false;
};
