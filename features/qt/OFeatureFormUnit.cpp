#include "features/qt/OFeatureFormUnit.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureSharedState.h"
#include "features/OutputAndStatesSnapshotUnit.h"
#include "features/SelectionHandlerBox.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationCancelUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "view/qt/wyOpenGLWidget.h"

// What showing the form changes and Cancel puts back: the output model and
// the rebuild states of the document's items.
class TOFeatureForm::TShownState {
 public:
  TShownState(TAssyForm& document, TSysModel* output, bool newlyInserted)
      : NewlyInserted(newlyInserted), FBefore(&document, output) {}
  // The form had never been built when it was shown.
  const bool NewlyInserted;
  void Restore() { FBefore.Restore(); }

 private:
  TOutputAndStatesSnapshot FBefore;
};

WB_REGISTER_CLASS(TOFeatureForm);

TOFeatureForm::TOFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TFeatureForm(owner, creator, window) {
  PanelGeneral = BuildFormFrame({"OFeatureForm", "PanelGeneral", "General", "!Mordana_OFeatureForm", "&OK", "&Cancel"});
  auto* general = new QVBoxLayout(PanelGeneral);
  GroupGeneral = new QGroupBox(QStringLiteral("General feature settings"), PanelGeneral);
  GroupGeneral->setObjectName(QStringLiteral("GroupGeneral"));
  auto* boxes = new QVBoxLayout(GroupGeneral);
  ChBoxKeyFeature = NewCheckBox(GroupGeneral, "ChBoxKeyFeature", "Key feature", /*checked=*/false);
  ChBoxShowGauge = NewCheckBox(GroupGeneral, "ChBoxShowGauge", "Show Gauge", /*checked=*/true);
  ChBoxOnlySelected = NewCheckBox(GroupGeneral, "ChBoxOnlySelected", "Only selected", /*checked=*/false);
  for (QCheckBox* box : {ChBoxKeyFeature, ChBoxShowGauge, ChBoxOnlySelected}) boxes->addWidget(box);
  general->addWidget(GroupGeneral);
  general->addStretch(1);
  connect(ChBoxKeyFeature, &QCheckBox::toggled, this, [this] { ChBoxKeyFeatureClick(); });
  // A box the tree file sets is the value: these two have no other effect.
  connect(ChBoxShowGauge, &QCheckBox::toggled, this, [this](bool on) { SetShowGauge(on); });
  connect(ChBoxOnlySelected, &QCheckBox::toggled, this, [this](bool on) { SetOnlySelected(on); });
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] {
    // While OK or Apply rebuild, Cancel stops the rebuild, not the editing.
    if (FCancelGauge) {
      FCancelGauge->RequestCancel();
      return;
    }
    BtnCancelClick();
  });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
}

TOFeatureForm::~TOFeatureForm() = default;

void TOFeatureForm::DeclareProperties(TPropertyTable<TOFeatureForm>& p) {
  WB_PROPERTY(KeyFeature);
  WB_PROPERTY(ShowGauge);
  WB_PROPERTY(OnlySelected);
}

void TOFeatureForm::AssignFormModels(TSysModel* input, TSysModel* output) {
  // A private copy stays the form's input while it shows.
  if (!FOwnsInput) FInputModel = input;
  FOutputModel = output;
}

void TOFeatureForm::FreePrivateInput() {
  if (!FOwnsInput) return;
  FPrivateInput.reset();
  FInputModel = nullptr;
  FOwnsInput = false;
}

void TOFeatureForm::BindSelectionHandler(ISelectionHandlerBox& handler) {
  handler.SetSelectionDocument(FAssemblyForm);
  handler.SetSelectionIModel(FInputModel);
  handler.SetSelectionOModel(FOutputModel);
  handler.ClearInteractiveSelection();
  RunLockedFunc(this, [&handler] { return handler.RebuildSelection(); });
}

void TOFeatureForm::FormShow() {
  TFeatureForm::FormShow();
  BtnApply->setEnabled(true);
  FAppliedSinceShow = false;
  FShownState.reset();
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
    document->RebuildSegmentBefore(FTreeItem);
    FShownState = std::make_unique<TShownState>(*document, FOutputModel, GetState() == rsNeedsRebuild);
  }
  BeginRebuild(3);
  EndRebuild(3);
  if (FInputModel) {
    FOwnsInput = false;
  } else if (FOutputModel) {
    FPrivateInput = std::make_unique<TSysModel>();
    FPrivateInput->Assign(*FOutputModel);
    FPrivateInput->AssignAttributes(*FOutputModel);
    FInputModel = FPrivateInput.get();
    FOwnsInput = true;
  }
  if (FInputModel && FOutputModel && FInputModel != FOutputModel) {
    FOutputModel->Assign(*FInputModel);
    FOutputModel->AssignAttributes(*FInputModel);
  }
  if (ISelectionHandlerBox* handler = SelectionHandler()) {
    BindSelectionHandler(*handler);
    SuspendCachedRendering(FSavedRendererEnabled);
    SetSelectionToolbarVisible(/*visible=*/true);
  }
}

void TOFeatureForm::FormHide() {
  TFeatureForm::FormHide();
  BtnApply->setEnabled(true);
  FreePrivateInput();
  if (ISelectionHandlerBox* handler = SelectionHandler()) {
    // The private input is gone: the handler keeps no pointer to it.
    if (handler->GetSelectionIModel() != FInputModel) handler->SetSelectionIModel(FInputModel);
    RestoreCachedRendering(FSavedRendererEnabled);
    SetSelectionToolbarVisible(/*visible=*/false);
  }
}

void TOFeatureForm::BeginRebuild(uint8_t mode) {
  TFeatureForm::BeginRebuild(mode);
  if (ISelectionHandlerBox* handler = SelectionHandler()) BindSelectionHandler(*handler);
}

void TOFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TFeatureForm::MouseDown(button, shift, x, y);
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->SelectionMouseDown(button, shift, x, y);
}

void TOFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TFeatureForm::MouseUp(button, shift, x, y);
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->SelectionMouseUp(button, shift, x, y);
}

bool TOFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->SelectionMouseMove(shift, x, y);
  return false;
}

void TOFeatureForm::OpenGLDraw(int32_t mode) {
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->DrawSelection(mode != 0);
}

void TOFeatureForm::EndRebuild(uint8_t mode) {
  if (!FKeepRebuildState) TFeatureForm::EndRebuild(mode);
  if (FOutputModel) FOutputModel->RenderInvalid = 1;
}

void TOFeatureForm::BtnOKClick() {
  ISelectionHandlerBox* handler = SelectionHandler();
  if (BtnApply->isEnabled() || (handler && handler->SelectionOutDated()))
    if (!RunCancellableRebuild(nullptr)) return;
  FShownState.reset();
  hide();
  if (GetRebuildSucceeded()) RebuildDependants();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  if (OnEditorClosed) OnEditorClosed();
}

void TOFeatureForm::BtnApplyClick() {
  const bool applied = FAppliedSinceShow;
  if (!RunCancellableRebuild([this] {
        FAppliedSinceShow = true;
        SetState(rsRebuilding);
      })) {
    FAppliedSinceShow = applied;
    return;
  }
  if (GetRebuildSucceeded()) SetState(rsBuilt);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

bool TOFeatureForm::RunCancellableRebuild(const std::function<void()>& start) {
  if (FCancelGauge) return false;
  // What a cancel puts back: the output as the views show it and every
  // item's state, this form's among them.
  std::unique_ptr<TShownState> before;
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm))
    before = std::make_unique<TShownState>(*document, FOutputModel, /*newlyInserted=*/false);
  const bool succeeded = GetRebuildSucceeded();
  const TRebuildState state = GetState();
  TGauge* real = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
  const int32_t progress = real ? real->GetProgress() : 0;
  FCancelGauge = std::make_unique<TCancellableGauge>(real, BtnCancel);
  struct TEnd {
    std::unique_ptr<TCancellableGauge>& gauge;
    ~TEnd() { gauge.reset(); }
  } end{FCancelGauge};
  {
    const TScenePaintHold hold;
    if (start) start();
    RunLockedProc(this, BtnCancel, [this] { Rebuild(); });
  }
  if (!FCancelGauge->CancelRequested()) return true;
  if (before) before->Restore();
  if (GetState() != state) SetState(state);
  SetRebuildSucceeded(succeeded);
  if (real) real->SetProgress(progress);
  if (FAssemblyForm) FAssemblyForm->Redraw();
  return false;
}

void TOFeatureForm::BtnCancelClick() {
  // Showing a newly inserted form built its preview into the output that
  // the items after it work on, and set them to be rebuilt. Unless Apply
  // took the preview, the output and the items' states go back to what they
  // were before the form opened, so the view is as it was; the form stays
  // in the tree, unbuilt. A form built before keeps what its own hide makes
  // of the preview (the spline cut cuts on Cancel too).
  if (FShownState && !FAppliedSinceShow && FShownState->NewlyInserted) FShownState->Restore();
  FShownState.reset();
  hide();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOFeatureForm::SetKeyFeature(bool value) {
  if (value == FKeyFeature) return;
  FKeyFeature = value;
  ChBoxKeyFeature->setChecked(value);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (isVisible()) {
    FormHide();
    if (document) document->UpdateKeyFeatureOutput(FTreeItem, value);
    FormShow();
  } else if (document) {
    document->UpdateKeyFeatureOutput(FTreeItem, value);
  }
}

void TOFeatureForm::ChBoxKeyFeatureClick() {
  // While the tree file sets the box, the model node comes from the file
  // itself: only the value is taken.
  if (FLoading) {
    FKeyFeature = ChBoxKeyFeature->isChecked();
    return;
  }
  SetKeyFeature(ChBoxKeyFeature->isChecked());
}

void TOFeatureForm::SetShowGauge(bool value) {
  if (value == FShowGauge) return;
  FShowGauge = value;
  ChBoxShowGauge->setChecked(value);
}

void TOFeatureForm::SetOnlySelected(bool value) {
  if (value == FOnlySelected) return;
  FOnlySelected = value;
  ChBoxOnlySelected->setChecked(value);
}

// ---- The shared rebuild cycle

TGauge* TOFeatureForm::CycleGauge() const {
  if (!FShowGauge || !FAssemblyForm) return nullptr;
  if (FCancelGauge) return FCancelGauge.get();
  return FAssemblyForm->GetGauge();
}

void TOFeatureForm::ExecuteComponent(TOperationComponent& component, const std::string& name, TSysModel& output,
                                     TGauge* gauge, bool useComponentMessage) {
  component.IModel = nullptr;
  component.OModel = &output;
  component.ProgressGauge = gauge;
  const int32_t result = component.Execute();
  if (result == 0) return;
  throw Exception(useComponentMessage ? component.MessageText : "cannot rebuild " + name);
}

void TOFeatureForm::RunRebuildCycle(const TRebuildCycle& cycle) {
  TGauge* gauge = CycleGauge();
  if (cycle.WaitForInputs && AnInputNeedsRebuild()) return;
  // A copy kept past this rebuild would go stale once the operations before
  // this one change the output.
  std::unique_ptr<TSysModel> scratchInput;
  if (cycle.InputCopyWhenHidden && !isVisible() && !FInputModel && FOutputModel) {
    scratchInput = std::make_unique<TSysModel>();
    scratchInput->Assign(*FOutputModel);
    scratchInput->AssignAttributes(*FOutputModel);
    FInputModel = scratchInput.get();
  }
  struct TScratchInputGuard {
    TSysModel*& input;
    const TSysModel* scratch;
    ~TScratchInputGuard() {
      if (scratch && input == scratch) input = nullptr;
    }
  } guard{FInputModel, scratchInput.get()};
  std::string dependantFailure;
  try {
    BeginRebuild(cycle.Mode);
    if (cycle.RestoreInput && FInputModel && FOutputModel && FInputModel != FOutputModel)
      FOutputModel->Assign(*FInputModel);
    if (FOutputModel && cycle.Operate) cycle.Operate(*FOutputModel, gauge);
    try {
      EndRebuild(cycle.Mode);
    } catch (const EDependantRebuild& e) {
      // This operation built and keeps its output; what failed is a
      // dependant, whose message is shown as it came.
      dependantFailure = e.Message();
    }
    SetRebuildSucceeded(/*value=*/true);
    if (cycle.AfterFinish) cycle.AfterFinish();
  } catch (const std::exception& e) {
    // The view shows the unchanged input rather than a half-built output.
    SetRebuildSucceeded(/*value=*/false);
    if (cycle.RestoreOnFailure && FInputModel && FOutputModel && FInputModel != FOutputModel) {
      FOutputModel->Assign(*FInputModel);
      FOutputModel->RenderInvalid = 1;
    }
    // The user stopped it: the caller puts back what was there before.
    if (FCancelGauge && FCancelGauge->CancelRequested()) return;
    ReportRebuildFailure(cycle.Report, e.what());
    return;
  }
  if (!dependantFailure.empty()) {
    LogFailure(dependantFailure);
    MessageDlgWide(dependantFailure, TMsgDlgType::mtError, mbOK);
  }
}

void TOFeatureForm::LogFailure(const std::string& text) {
  if (FAssemblyForm) FAssemblyForm->LogError(text, ClassName());
}

void TOFeatureForm::ReportRebuildFailure(const TRebuildReport& report, const std::string& message) {
  if (report.Style == TRebuildReportStyle::rsSilent) return;
  std::string text;
  if (report.Style == TRebuildReportStyle::rsTranslated) {
    text = FAssemblyForm ? FAssemblyForm->Text(report.Text, report.DefaultText) : report.DefaultText;
    text += " (" + message + ")";
    if (!report.SuffixKey.empty())
      text +=
          ", " + (FAssemblyForm ? FAssemblyForm->Text(report.SuffixKey, report.SuffixDefault) : report.SuffixDefault);
  } else {
    text = Format(report.Text, {message});
  }
  // The error log keeps the failure's own text also where a normal user's
  // warning slot shows less.
  LogFailure(text);
  if (report.Style != TRebuildReportStyle::rsLevelDependent || GlobalMordanaProperty().UserLevel != 0) {
    ShowMessageWide(text);
    return;
  }
  if (report.SlotOnlyWhileVisible && !isVisible()) return;
  // Without a skin that filled the slot, a normal user would see nothing
  // at all of a failed operation: the box then says what failed.
  const TFeatureSharedState::TErrorSlot* slot = Shared().ErrorSlot(0);
  if (slot && !slot->Key.empty())
    ShowError(0);
  else
    ShowMessageWide(text);
}
