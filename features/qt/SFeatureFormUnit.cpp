/*
 * Binds a source form to an optional selection handler box and runs its buttons. While the form
 * shows, the handler reads a private copy of the output model and works on the output model
 * itself; BeginRebuild rebinds it with no copy. OK and Apply go through Rebuild, which the
 * concrete source supplies, and then judge the outcome by GetRebuildSucceeded.
 */
#include "features/qt/SFeatureFormUnit.h"

#include <QPushButton>

#include "features/SelectionHandlerBox.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TSFeatureForm);

TSFeatureForm::TSFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TFeatureForm(owner, creator, window) {
  PanelAdvanced =
      BuildFormFrame({"Source feature", "PanelAdvanced", "Advanced", "!Mordana_SFeatureForm", "OK", "Cancel"});
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
}

TSFeatureForm::~TSFeatureForm() = default;

// The handler gets the new input before the assignment to FSelectionInput destroys the previous
// copy, so it is not left holding a freed model. A null input unbinds the copy.
void TSFeatureForm::BindSelectionHandler(ISelectionHandlerBox& handler, std::unique_ptr<TSysModel> input) {
  handler.SetSelectionIModel(input.get());
  FSelectionInput = std::move(input);
  handler.SetSelectionDocument(FAssemblyForm);
  handler.SetSelectionOModel(FOutputModel);
  handler.ClearInteractiveSelection();
  handler.RebuildSelection();
}

void TSFeatureForm::FormShow() {
  TFeatureForm::FormShow();
  ISelectionHandlerBox* handler = SelectionHandler();
  if (!handler) return;
  std::unique_ptr<TSysModel> input;
  if (FOutputModel) {
    // Bit 0 is cleared on the output model before the copy is taken, so the copy starts without it
    // too.
    FOutputModel->Facets.AndFlags(~1u);
    FOutputModel->Vertices.AndFlags(~1u);
    input = std::make_unique<TSysModel>();
    input->Assign(*FOutputModel);
  }
  BindSelectionHandler(*handler, std::move(input));
  // FSavedRendererEnabled is passed here and again to RestoreCachedRendering in FormHide; the two
  // calls belong together.
  SuspendCachedRendering(FSavedRendererEnabled);
  // Source forms keep the selection toolbar hidden.
  SetSelectionToolbarVisible(/*visible=*/false);
}

void TSFeatureForm::FormHide() {
  TFeatureForm::FormHide();
  if (!SelectionHandler()) return;
  RestoreCachedRendering(FSavedRendererEnabled);
  SetSelectionToolbarVisible(/*visible=*/false);
}

void TSFeatureForm::BeginRebuild(uint8_t mode) {
  TFeatureForm::BeginRebuild(mode);
  if (ISelectionHandlerBox* handler = SelectionHandler()) BindSelectionHandler(*handler, nullptr);
}

void TSFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TFeatureForm::MouseDown(button, shift, x, y);
  ISelectionHandlerBox* handler = SelectionHandler();
  // A handler whose box is hidden gets no mouse input, although OpenGLDraw still lets it draw.
  if (handler && handler->SelectionBoxVisible()) handler->SelectionMouseDown(button, shift, x, y);
}

void TSFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TFeatureForm::MouseUp(button, shift, x, y);
  ISelectionHandlerBox* handler = SelectionHandler();
  if (handler && handler->SelectionBoxVisible()) handler->SelectionMouseUp(button, shift, x, y);
}

bool TSFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  ISelectionHandlerBox* handler = SelectionHandler();
  if (handler && handler->SelectionBoxVisible()) handler->SelectionMouseMove(shift, x, y);
  return false;
}

void TSFeatureForm::OpenGLDraw(int32_t mode) {
  if (ISelectionHandlerBox* handler = SelectionHandler()) handler->DrawSelection(mode != 0);
}

void TSFeatureForm::BtnOKClick() {
  Rebuild();
  if (ISelectionHandlerBox* handler = SelectionHandler(); handler && handler->SelectionOutDated()) Rebuild();
  hide();
  // The answer is that of the last Rebuild, so a failing second run also keeps the dependants from
  // being rebuilt.
  if (GetRebuildSucceeded()) RebuildDependants();
  if (FAssemblyForm) FAssemblyForm->Redraw();
  if (OnEditorClosed) OnEditorClosed();
}

void TSFeatureForm::BtnApplyClick() {
  SetState(rsRebuilding);
  Rebuild();
  if (GetRebuildSucceeded()) SetState(rsBuilt);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TSFeatureForm::BtnCancelClick() { hide(); }
