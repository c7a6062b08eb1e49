/*
 * Turns clicks, drags and button presses in the view into calls on one cut operation, and keeps
 * two sets of controls, the normal one and the skin panel, in step with it. Until a curve exists,
 * left clicks place balls; afterwards the same mouse events drag its points or open a menu. A
 * rebuild of the visible form only marks the region to remove, while a hidden rebuild and hiding
 * the form delete the marked facets. The operation works on the form's current input and output
 * models, so it has to be bound again whenever these are replaced.
 */
#include "editing/qt/OSplineCutFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "editing/qt/ivRightClickTSysSplineComponentA.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/FeatureTree.h"
#include "features/HearingShellPlacementUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Color.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "view/drawing/voSelectionComponentADraw.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOSplineCutFeatureForm);

namespace {

constexpr const char* kOSplineCutFeatureFormUnableToPerform = "Unable to perform spline cut (%s), try to replace balls";
constexpr const char* kSkinImage = "images/Ostrava/SplineCut.bmp";
constexpr int kOSplineCutFeatureFormDragMaximum = 10;
// Colours as $BBGGRR.
constexpr TColor kFirstBall = 0x808000;
// With blue in the high byte, 0xFF0000 is pure blue and the 0x808000 of the first ball is teal.
constexpr TColor kOSplineCutFeatureFormBall = 0xFF0000;
constexpr TColor kHoveredBall = 0xC0C0C0;
constexpr TColor kDisplaySpline = 0xFF0000;
constexpr float kOSplineCutFeatureFormBallRadius = 0.5f;
// Compared with the global Edition setting; with another value both the skin panel and the cut
// line display are skipped.
constexpr uint8_t kOSplineCutFeatureFormSkinEdition = 1;
constexpr float kCutLineDiameter = 0.1f;

}  // namespace

TOSplineCutFeatureForm::TOSplineCutFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Spline Cut"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSplineCut_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* grid = new QGridLayout;
  TBSplineDragParameter =
      NewTrackBar(PanelSettings, "TBSplineDragParameter", 0, kOSplineCutFeatureFormDragMaximum, 1, 5);
  AddRow(grid, "LabelSplineDragParameter", "Point Dragging", TBSplineDragParameter);
  EditDragScaleFactor = NewRangeEdit<TPBNumEdit>(PanelSettings, "EditDragScaleFactor", 0, 1000, 0.1, 2);
  AddRow(grid, "LabelDragScaleFactor", "Spline Scale factor", EditDragScaleFactor);
  settings->addLayout(grid);
  auto* buttons = new QHBoxLayout;
  BtnClear = NewButton(PanelSettings, "BtnClear", "Clear", nullptr);
  ButtonSwap = NewButton(PanelSettings, "ButtonSwap", "Swap Direction", nullptr);
  // There is no curve yet whose sides could be exchanged; closing the loop or a rebuild that finds
  // a curve turns this on.
  ButtonSwap->setEnabled(false);
  buttons->addWidget(BtnClear);
  buttons->addWidget(ButtonSwap);
  settings->addLayout(buttons);
  settings->addStretch(1);
  ChBoxOnlySelected->hide();

  // The hearing-shell edition's panel repeats the controls over the whole
  // form.
  PanelEKSkin = new QWidget(this);
  PanelEKSkin->setObjectName(QStringLiteral("PanelEKSkin"));
  // A child widget paints no background by default, so without this the normal controls would show
  // through the panel laid over them.
  PanelEKSkin->setAutoFillBackground(true);
  auto* skin = new QVBoxLayout(PanelEKSkin);
  skin->addWidget(NewLabel(PanelEKSkin, "LabelEKSkinDragParameter", "Point Dragging"));
  TBEKSkinDragParameter = NewTrackBar(PanelEKSkin, "TBEKSkinDragParameter", 0, kOSplineCutFeatureFormDragMaximum, 1, 5);
  skin->addWidget(TBEKSkinDragParameter);
  Button1 = NewButton(PanelEKSkin, "Button1", "Swap Direction", nullptr);
  Button1->setEnabled(false);
  Button2 = NewButton(PanelEKSkin, "Button2", "Clear", nullptr);
  Button3 = NewButton(PanelEKSkin, "Button3", "&Apply ", nullptr);
  for (QPushButton* b : {Button1, Button2, Button3}) skin->addWidget(b);
  PanelEKSkinImage = new QLabel(PanelEKSkin);
  PanelEKSkinImage->setObjectName(QStringLiteral("PanelEKSkinImage"));
  // The path is relative to the working directory; when the file is not found, the label simply
  // has no picture.
  if (QFileInfo::exists(QString::fromLatin1(kSkinImage)))
    PanelEKSkinImage->setPixmap(QPixmap(QString::fromLatin1(kSkinImage)));
  PanelEKSkinImage->hide();
  skin->addWidget(PanelEKSkinImage);
  skin->addStretch(1);
  PanelEKSkin->hide();

  FRightClick = std::make_unique<TivRightClickTSysSplineComponentA>(this);
  FRightClick->SetOnEdited([this] { RedrawView(); });

  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(ButtonSwap, &QPushButton::clicked, this, [this] { ButtonSwapClick(); });
  // The skin panel's buttons run the same handlers as the normal ones, so it does not matter which
  // set the user works with.
  connect(Button1, &QPushButton::clicked, this, [this] { ButtonSwapClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(Button3, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(TBSplineDragParameter, &QSlider::valueChanged, this, [this] { TBSplineDragParameterChange(); });
  connect(TBEKSkinDragParameter, &QSlider::valueChanged, this, [this] { TBEKSkinDragParameterChange(); });
  EditDragScaleFactor->OnChangeValue = [this](TObject*) { EditDragScaleFactorChange(); };
}

TOSplineCutFeatureForm::~TOSplineCutFeatureForm() = default;

// The slider's position as a fraction of its maximum: position 5 of 10 gives 0.5. The casts come
// before the division, since integer division would give 0 for every position below the maximum.
float TOSplineCutFeatureForm::DragParameter() const {
  return static_cast<float>(TBSplineDragParameter->value()) / static_cast<float>(TBSplineDragParameter->maximum());
}

// This setter and the two below switch a button together with its twin on the skin panel. Change
// the states through them, or the two panels will disagree.
void TOSplineCutFeatureForm::SetSwapEnabled(bool enabled) {
  ButtonSwap->setEnabled(enabled);
  Button1->setEnabled(enabled);
}

void TOSplineCutFeatureForm::SetClearEnabled(bool enabled) {
  BtnClear->setEnabled(enabled);
  Button2->setEnabled(enabled);
}

void TOSplineCutFeatureForm::SetApplyButtonsEnabled(bool enabled) {
  BtnApply->setEnabled(enabled);
  Button3->setEnabled(enabled);
}

void TOSplineCutFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Without a document both vectors keep the values they came in with, so the result has to be
// tested before they are used.
bool TOSplineCutFeatureForm::MouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  if (!FAssemblyForm) return false;
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  return true;
}

// Needed again after each replacement of FInputModel or FOutputModel, as when a hidden rebuild
// ends or the form hides.
void TOSplineCutFeatureForm::BindSelectionModels() { FOperation.BindSelectionModels(FInputModel, FOutputModel); }

// Turns a nonzero result into an exception with the component's message. In a rebuild this leaves
// the Operate step at once, so no facets are deleted and the Clear and Swap buttons keep their
// states.
void TOSplineCutFeatureForm::ApplySelections() {
  if (FOperation.ApplySelections(FOutputModel) != 0) throw Exception(FOperation.CutComponent().MessageText);
}

void TOSplineCutFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.RestoreInput = !isVisible();
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsPlain, kOSplineCutFeatureFormUnableToPerform, ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // This run takes in the pending changes, so Apply has nothing left to do until a mouse release
    // with a curve present enables it again.
    SetApplyButtonsEnabled(false);
    if (gauge) gauge->SetProgress(0);
    const bool hidden = !isVisible();
    // A hidden rebuild may work on copies, so the operation must point at them before the
    // selection is applied. For a visible form, FormShow has already done the binding.
    if (hidden) BindSelectionModels();
    RedrawView();
    ApplySelections();
    // Read only after applying, because a curve loaded from the tree file gets its balls back
    // during that step.
    SetClearEnabled(FOperation.BallCount() > 0);
    SetSwapEnabled(FOperation.CutSpline() != nullptr);
    // Has to follow ApplySelections, which determines the marked facets. A visible form skips it,
    // so the curve can still be moved and the sides swapped on the whole mesh.
    if (hidden) TOSplineCutOperation::DeleteMarkedFacets(output);
    output.RenderInvalid = 1;
    RedrawView();
  };
  RunRebuildCycle(cycle);
  // A copy of the output made for a hidden rebuild is gone with it.
  if (!isVisible()) {
    BindSelectionModels();
    UpdateCutLineDisplay();
  }
}

void TOSplineCutFeatureForm::UpdateCutLineDisplay() {
  if (GlobalMordanaProperty().Edition != kOSplineCutFeatureFormSkinEdition) return;
  // A failed lookup makes the ones after it null as well, so the single test below covers a
  // missing document, skin, item or model.
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  const auto* skin = document ? dynamic_cast<IHearingShellPlacement*>(document->GetSkin()) : nullptr;
  TFeatureTreeItem* copy = skin ? skin->NamedItem("Copy 5") : nullptr;
  TFeatureTreeItem* node = skin ? skin->NamedItem("Model 36") : nullptr;
  IFeatureInterface* copyFeature = copy ? GetItemFeatureInterface(copy) : nullptr;
  TSysModel* display = node && IsModelNodeKind(TAssyForm::KindOf(node)) ? document->GetItemModel(node) : nullptr;
  if (!copyFeature || !display) return;
  copyFeature->SetState(rsBuilt);
  // The tube's model is copied into the node's own model rather than put in
  // its place: the document's operations and views hold that model.
  TSysModel tubeModel;
  const TssaSplineSelection* cut = FOperation.CutSpline();
  // Without a curve, or with one that has no points, tubeModel stays empty and the assignment
  // below empties the node's model too.
  if (cut && cut->Spline && cut->Spline->PointCount > 0) {
    TqeCreateSplineCylinderComponentA tube;
    for (TSysVertex* point : cut->Spline->Points()) tube.ControlPoints.Add(point);
    tube.SplineCylinderDiameter = kCutLineDiameter;
    tube.SplineType = stCatmullRom;
    tube.CloseSplineEnd = !cut->Closed;
    tube.PerformSubdivision = false;
    tube.OModel = &tubeModel;
    // A failed run must not leave part of a tube on display.
    if (tube.Execute() != 0) tubeModel.Clear();
  }
  display->Assign(tubeModel);
  display->Color = static_cast<uint32_t>(RGBColor(0, 128, 0));
  display->TransparencyLevel = 0;
  display->RenderInvalid = 1;
}

void TOSplineCutFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin, direction;
  if (!MouseRay(x, y, origin, direction)) return;
  TssaSplineSelection* spline = FOperation.CutSpline();
  // Whether a curve exists decides what a button does: the left one adds or closes balls before
  // and starts a drag after, and another button opens the menu only once there is a curve.
  if (button == mbLeft && !spline) {
    const bool doubleClick = shift.Contains(ssDouble);
    // Worked out before Click, which can change the balls and the hover state it depends on. With
    // one ball a double click gives false, so a successful click enables Clear; with two it gives
    // true and enables Swap.
    const bool closing = (doubleClick || FOperation.Hover()) && FOperation.BallCount() >= 2;
    if (FOperation.Click(origin, direction, doubleClick, DragParameter())) {
      if (closing)
        SetSwapEnabled(true);
      else
        SetClearEnabled(true);
    }
  } else if (button == mbLeft) {
    FOperation.BeginDrag(button, shift, origin, direction, FInputModel);
  } else if (spline) {
    // The menu opens 4 pixels right of and 18 below the pointer, while the ray still goes through
    // the clicked point. FAssemblyForm is set here, as MouseRay has succeeded.
    const TPoint at = FAssemblyForm->ViewToScreen({x + 4, y + 18});
    FRightClick->Popup(at.X, at.Y, origin, direction, spline, FInputModel, /*updateLength=*/true);
  }
  RedrawView();
}

// Returns true when the move served a drag or the hover test, and false when this form had no use
// for it.
bool TOSplineCutFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!FAssemblyForm) return false;
  if (shift.Contains(ssLeft) && FOperation.CutSpline()) {
    // The operation gets view coordinates and a function that turns them into rays, so it needs no
    // knowledge of the document window.
    FOperation.Drag(shift, x, y, FInputModel, [this](int32_t px, int32_t py, TVector3f& o, TVector3f& d) {
      FAssemblyForm->ModelPointAt(o, d, nullptr, px, py);
    });
    RedrawView();
    return true;
  }
  // Hovering matters only where a click could close the loop, hence the same minimum of two balls
  // as in MouseDown.
  if (!shift.Contains(ssLeft) && FOperation.BallCount() >= 2 && !FOperation.CutSpline()) {
    TVector3f origin, direction;
    // The result can be ignored, because FAssemblyForm was tested at the top.
    MouseRay(x, y, origin, direction);
    FOperation.UpdateHover(origin, direction);
    RedrawView();
    return true;
  }
  return false;
}

void TOSplineCutFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // The release after the click that closed the loop comes here too, since the curve exists by
  // then, and so makes Apply available for a new curve.
  if (FOperation.CutSpline()) {
    FOperation.EndDrag(button, shift, x, y, FInputModel);
    // The cut follows the drag only after Apply or OK.
    SetApplyButtonsEnabled(true);
  }
  RedrawView();
}

void TOSplineCutFeatureForm::ButtonSwapClick() {
  // Swapping changes the output directly, without a rebuild, and needs both models for it.
  if (!FInputModel || !FOutputModel) return;
  FOperation.Swap(*FInputModel, *FOutputModel);
  FOutputModel->RenderInvalid = 1;
  RedrawView();
}

void TOSplineCutFeatureForm::BtnClearClick() {
  SetApplyButtonsEnabled(false);
  SetClearEnabled(false);
  SetSwapEnabled(false);
  if (FInputModel && FOutputModel) {
    FOperation.Clear(*FInputModel, *FOutputModel);
    FOutputModel->RenderInvalid = 1;
  } else {
    // The full clear needs both models; if either is absent, only the balls are dropped.
    FOperation.ClearBalls();
  }
  RedrawView();
}

void TOSplineCutFeatureForm::TBSplineDragParameterChange() { FOperation.SetDragParameter(DragParameter()); }

void TOSplineCutFeatureForm::EditDragScaleFactorChange() {
  FOperation.SetDragScaleFactor(static_cast<float>(EditDragScaleFactor->GetValue()));
}

void TOSplineCutFeatureForm::TBEKSkinDragParameterChange() {
  // Moving the normal slider sends its valueChanged signal, which passes the parameter on. The
  // link is one way: moving the normal slider leaves this one where it is.
  TBSplineDragParameter->setValue(TBEKSkinDragParameter->value());
}

void TOSplineCutFeatureForm::FormShow() {
  FShowing = true;
  TOFeatureForm::FormShow();
  if (GlobalMordanaProperty().Edition == kOSplineCutFeatureFormSkinEdition) {
    // The skin's panel for the normal user; the administrator sees the form.
    const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
    // Taken afresh at each show, so that the panel covers the form at its present size.
    PanelEKSkin->setGeometry(rect());
    PanelEKSkin->setVisible(normalUser);
    PanelEKSkinImage->setVisible(normalUser);
    PanelEKSkin->raise();
  }
  // Must precede Rebuild, which binds the models beforehand only for a hidden form.
  BindSelectionModels();
  Rebuild();
  // Cleared before the last redraw, or OpenGLDraw would still leave out the curve and the balls.
  FShowing = false;
  // The slider sends no signal for a position that has not changed, so its value is handed over
  // here once.
  TBSplineDragParameterChange();
  RedrawView();
}

// The order matters: an open loop is closed before the marked facets are deleted, and the base
// runs only when the output is finished, because it can drop the input.
void TOSplineCutFeatureForm::FormHide() {
  // OK and Cancel alike leave the output as a rebuild of the hidden form
  // makes it: the region is cut away.
  if (!FOperation.CutSpline() && FOperation.BallCount() > 0 && FOperation.CloseLoop(/*dragParameter=*/0))
    SetSwapEnabled(true);
  if (FOutputModel) {
    TOSplineCutOperation::DeleteMarkedFacets(*FOutputModel);
    FOutputModel->RenderInvalid = 1;
  }
  RedrawView();
  SetApplyButtonsEnabled(false);
  SetState(rsBuilt);
  UpdateCutLineDisplay();
  TOFeatureForm::FormHide();
  // The base dropped a private input; the components keep no pointer to it.
  BindSelectionModels();
}

void TOSplineCutFeatureForm::BtnApplyClick() {
  TOFeatureForm::BtnApplyClick();
  SetApplyButtonsEnabled(false);
  RedrawView();
}

void TOSplineCutFeatureForm::BtnOKClick() {
  // The form is still visible, so this rebuild only marks the region. Hiding then cuts it away,
  // and the dependants are rebuilt last so that they receive the cut mesh.
  RunLockedProc(this, [this] { Rebuild(); });
  hide();
  RebuildDependants();
  RedrawView();
  if (OnEditorClosed) OnEditorClosed();
}

void TOSplineCutFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  // FShowing keeps out redraws made by the first rebuild while the curve and the balls are being
  // set up.
  if (mode != 0 || FShowing || !FAssemblyForm) return;
  TVector3f view{0, 0, -1};
  FAssemblyForm->GetViewDirection(view);
  if (TssaSplineSelection* spline = FOperation.CutSpline()) {
    spline->SetRadius(0.05f);
    spline->SetPointSize(0.2f);
    spline->DrawCurve(view, 0, false, 1, 0, nullptr);
  }
  if (TSysSpline* display = FOperation.DisplaySpline()) {
    display->SetSplineType(0);
    display->SetRadius(0.07f);
    display->Color = kDisplaySpline;
    display->SetSplineParameter(0.5f);
    display->Invalidate();
    display->Draw(view, 0, false, 1, 0, nullptr);
  }
  if (!FOperation.CutSpline() && FOperation.BallCount() > 0) {
    // Makes the balls opaque and shaded whatever state the earlier drawing left behind.
    glDisable(GL_BLEND);
    glEnable(GL_LIGHTING);
    const bool hover = FOperation.Hover() && FOperation.BallCount() >= 2;
    DrawStoredPoints(FOperation.BallComponent(), hover, false, kFirstBall, kOSplineCutFeatureFormBall,
                     kOSplineCutFeatureFormBall, kHoveredBall, kOSplineCutFeatureFormBallRadius);
  }
}

// ---- The tree-file record

namespace {

// Serves as both the size of the fixed block and the position of the curve's stream, so the stream
// begins right where the block ends.
constexpr int32_t kOSplineCutFeatureFormStreamAt = 480;

TOSplineCutFeatureForm* OSplineCutFeatureFormFormOf(TFeatureTreeItem& item) {
  // Null when the item's data is not this form; the record's callback below passes the null on.
  return dynamic_cast<TOSplineCutFeatureForm*>(item.GetData());
}

}  // namespace

void RegisterSplineCutForm() {
  RegisterFeatureClass("TOSplineCutFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSplineCutFeatureForm>(document); });
  TFixedRecordLayout layout;
  layout.Kind = afOSplineCut;
  // One version is written and read, which is why the offset callback can ignore its argument. A
  // second version with another block size would need that callback to tell them apart.
  layout.WriteVersion = 1;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 1;
  layout.BlockSize = kOSplineCutFeatureFormStreamAt;
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge")};
  // Only the curve is kept; the balls are made again from its control
  // points by the next rebuild.
  RegisterTreeFileKind(afOSplineCut, FixedRecordWithSelectionStream(
                                         layout, [](uint16_t) { return kOSplineCutFeatureFormStreamAt; },
                                         [](TFeatureTreeItem& item) -> TvoSelectionComponentA* {
                                           TOSplineCutFeatureForm* form = OSplineCutFeatureFormFormOf(item);
                                           return form ? &form->Operation().CutComponent() : nullptr;
                                         }));
}

namespace {
// Registers the form during static initialisation; the comma expression supplies the value for the
// constant.
const bool kOSplineCutFeatureFormRegistered = (RegisterSplineCutForm(), true);
}  // namespace
