/*
 * Hosts a selection box limited to the square tool and replays its list of selections on the
 * output at each rebuild. FormShow narrows the shared toolbar to that tool and switches the view
 * to parallel projection; FormHide puts both back from FHiddenButtons and FPerspectiveWasDown. The
 * toolbar and view serve other forms too, so showing and hiding must come in pairs. Rebuild leaves
 * the order of steps to RunRebuildCycle and supplies the replay, the error texts and the final
 * redraw.
 */
#include "tools/qt/OSurfaceToolSquareSelectionFeatureFormUnit.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOSurfaceToolSquareSelectionFeatureForm);

namespace {

const TTextKey kOSurfaceToolSquareSelectionFeatureFormUnableToPerform{"Mordana_ORemoveSelection_UnableToPerform",
                                                                      "Unable to perform square selection"};
const TTextKey kReplaceObjects{"Mordana_Common_ReplaceObjects", "try to replace objects"};
constexpr float kProjectionSeconds = 0.5f;

}  // namespace

TOSurfaceToolSquareSelectionFeatureForm::TOSurfaceToolSquareSelectionFeatureForm(TComponent* owner, TComponent* creator,
                                                                                 QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Remove Selection"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_ORemoveSelection_Caption"));
  // The form is its selection box alone; OK, Cancel and Apply stay below
  // what it shows.
  PanelSkin = new QWidget(this);
  PanelSkin->setObjectName(QStringLiteral("PanelSkin"));
  PanelSkin->setFixedSize(202, 217);
  voSelectionHandlerComponentA1 = new TvoSelectionHandlerComponentA(PanelSkin);
  voSelectionHandlerComponentA1->setObjectName(QStringLiteral("voSelectionHandlerComponentA1"));
  voSelectionHandlerComponentA1->setGeometry(8, 7, 187, 201);
  // The effect choice and the length are switched off in the shared selection component, as this
  // form does not offer them.
  voSelectionHandlerComponentA1->SetShowEffectBox(false);
  voSelectionHandlerComponentA1->SetShowLength(false);
  // The base form creates these controls; they are hidden rather than deleted, so base code that
  // uses them still finds them.
  for (QWidget* hidden : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) hidden->hide();
  // If the base form's layout is not a box layout, the cast gives null and the panel simply stays
  // a child outside any layout.
  if (auto* frame = qobject_cast<QBoxLayout*>(layout())) {
    // The client area is the panel alone.
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    frame->insertWidget(0, PanelSkin);
    frame->activate();
  }
  adjustSize();
}

TOSurfaceToolSquareSelectionFeatureForm::~TOSurfaceToolSquareSelectionFeatureForm() = default;

// Moves the view to the given projection over half a second; does nothing without a document or a
// view. The matrices are recomputed only if the OpenGL context can be made current, and the
// context is released again straight afterwards.
void TOSurfaceToolSquareSelectionFeatureForm::AnimateToButton(bool perspective) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  view->Perspective = perspective;
  view->AnimatePerspective(perspective, kProjectionSeconds);
  if (view->MakeCurrent()) {
    view->SetupViewMatrices();
    view->ReleaseCurrent();
  }
}

void TOSurfaceToolSquareSelectionFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  if (layout()) layout()->activate();
  adjustSize();
  TvoSelectionHandlerForm* bar = voSelectionHandlerComponentA1->ToolbarForm();
  if (bar) {
    // Starts a fresh record of what was visible. A second show without a hide between them would
    // record the buttons as already hidden, and the next hide would leave them so.
    FHiddenButtons.clear();
    for (QToolButton* button : std::initializer_list<QToolButton*>{
             bar->BtnOSelectionReduce, bar->BtnOSelectionExtend, bar->BtnOSelectionClosest, bar->BtnOSelectionSpline,
             bar->BtnOSelectionTupe, bar->BtnOSelectionPaint, bar->BtnOSelectionObject, bar->BtnOSelectionRim,
             bar->BtnOSelectionPlane}) {
      // What showed is given back on hide, for the forms that follow.
      FHiddenButtons.emplace_back(button, ToolbarButtonVisible(button));
      // Must come after the state has been recorded in the line above, or hiding would be what
      // gets restored.
      SetToolbarButtonVisible(button, false);
    }
    // Skipped when the square button is already down, since clicking a checkable button can
    // release it. Otherwise the click sets the toolbar and the second call tells this form's own
    // component which tool is active.
    if (!bar->BtnOSelectionSquare->isChecked()) {
      bar->BtnOSelectionSquare->click();
      voSelectionHandlerComponentA1->ToolbarButtonClick(TSelectionTool::Square);
    }
  }
  QAbstractButton* perspective = bar ? bar->PerspectiveButton() : nullptr;
  if (perspective) {
    // The state is saved before the click changes it. If the button was down, true is stored, the
    // click releases it and the view goes to parallel projection. Disabling it then holds that
    // projection while the form shows.
    FPerspectiveWasDown = perspective->isChecked();
    if (FPerspectiveWasDown) perspective->click();
    AnimateToButton(perspective->isChecked());
    perspective->setEnabled(false);
  } else {
    // Without the main window's button the view's own projection is kept.
    auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
    TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
    // Read before AnimateToButton changes the projection, so that FormHide can return to it.
    FPerspectiveWasDown = view && view->Camera->Perspective;
    AnimateToButton(/*perspective=*/false);
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOSurfaceToolSquareSelectionFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  // A button that was already hidden before this form showed stays hidden, because the recorded
  // state is restored rather than plain visibility.
  for (auto& [button, visible] : FHiddenButtons)
    if (button) SetToolbarButtonVisible(button, visible);
  FHiddenButtons.clear();
  TvoSelectionHandlerForm* bar = voSelectionHandlerComponentA1->ToolbarForm();
  QAbstractButton* perspective = bar ? bar->PerspectiveButton() : nullptr;
  if (perspective) {
    // Enabling comes first, because Qt ignores click() on a disabled button and the old projection
    // would not return. The click is made only if the button was down before and is up now.
    perspective->setEnabled(true);
    if (!perspective->isChecked() && FPerspectiveWasDown) perspective->click();
    AnimateToButton(perspective->isChecked());
  } else {
    AnimateToButton(FPerspectiveWasDown);
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOSurfaceToolSquareSelectionFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The report joins the failure text with the advice to replace objects; both go by translation
  // key, with the English text beside it.
  cycle.Report = {TRebuildReportStyle::rsTranslated,
                  kOSurfaceToolSquareSelectionFeatureFormUnableToPerform.Key,
                  kOSurfaceToolSquareSelectionFeatureFormUnableToPerform.Text,
                  /*SlotOnlyWhileVisible=*/false,
                  kReplaceObjects.Key,
                  kReplaceObjects.Text};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // A nonzero result from the replay counts as failure only if the output has vertices or
    // facets. An empty output offers nothing to select, so it passes without an error; otherwise
    // the handler's message is thrown.
    TvoSelectionHandlerComponentA& handler = *voSelectionHandlerComponentA1;
    // A failed replay would leave a selection that is not the list's.
    if (handler.RebuildSelection() != 0 && (output.Vertices.Count > 0 || output.Facets.Count > 0))
      throw Exception(handler.GetMessageString());
  };
  cycle.AfterFinish = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

// Registers the same two constants that Rebuild reports with, so key and text cannot drift apart.
// Without a document there is nowhere to register them.
void TOSurfaceToolSquareSelectionFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& key : {kOSurfaceToolSquareSelectionFeatureFormUnableToPerform, kReplaceObjects})
    FAssemblyForm->RegisterText(key.Key, key.Text, filter);
}

// Makes the form creatable by class name and gives its kind a record for the tree file. The name
// string must match the class name used elsewhere to ask for the form.
void RegisterSurfaceToolSquareSelectionForm() {
  RegisterFeatureClass("TOSurfaceToolSquareSelectionFeatureForm", [](TAssyForm* document) {
    return std::make_unique<TOSurfaceToolSquareSelectionFeatureForm>(document);
  });
  RegisterTreeFileKind(afOSurfaceToolSquareSelection, ComponentStateRecord(afOSurfaceToolSquareSelection, 1));
}

namespace {
// Runs the registration during static initialisation, so no explicit call is needed for the form
// to be known.
const bool kOSurfaceToolSquareSelectionFeatureFormRegistered = (RegisterSurfaceToolSquareSelectionForm(), true);
}  // namespace
