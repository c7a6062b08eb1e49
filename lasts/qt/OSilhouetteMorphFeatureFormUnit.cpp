/*
 * Keeps two sketches of the output model's outline, the source as extracted and a target the user
 * drags, and on Apply bends the model from the one towards the other. The first showing fills
 * both; mouse events then reach the target as rays through the pixel, and each accepted edit
 * re-smooths it, enables Apply and redraws. Rebuild passes the model and both sketches to the
 * morph and disables Apply again. Re-smoothing enables Apply as a side effect, so code that wants
 * it off must disable it afterwards. Hiding the form releases the view's rotation lock, and
 * showing it applies the button's state again.
 */
#include "lasts/qt/OSilhouetteMorphFeatureFormUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <initializer_list>

#include "features/AssyFormUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/SilhouetteMorphUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "view/ViewTransformForSketch.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/niSketchPopupQt.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOSilhouetteMorphFeatureForm);

namespace {

// The fine spacing is for a sketch at rest. A drag re-smooths on each accepted move, so it uses a
// spacing ten times coarser until the button is released.
constexpr float kSilhouetteFineSpacing = 0.5f;
constexpr float kSilhouetteDragSpacing = 5.0f;

TPBNumEdit* SilhouetteDirectionEdit(QWidget* parent, const char* name, double value) {
  return NewRangeEdit<TPBNumEdit>(parent, name, -1e6, 1e6, value, -1);
}

}  // namespace

TOSilhouetteMorphFeatureForm::TOSilhouetteMorphFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FSourceSketch(std::make_unique<TSysSketch>()),
      FPopup(std::make_unique<TniSketchPopup>(this)) {
  setWindowTitle(QStringLiteral("OSilhouetteMorphFeatureForm"));
  TSysSketch& s = *FSourceSketch;
  s.PlaneOrigin = {0, 0, 20};
  s.AxisU = {1, 0, 0};
  s.AxisV = {0, 1, 0};
  s.SetHeight(90);
  s.SetWidth(90);
  s.BorderWidth = 0;
  s.ShowGrid = false;
  s.SketchVisible = false;
  // Copied only after the plane, size and flags are set, so that the target starts out in the same
  // plane as the source.
  FTargetSketch.reset(TSysSketch::CreateCopy(s));
  // A point removed through the popup menu does not pass through the mouse handlers, so the
  // smoothing and the redraw are started from here.
  FPopup->OnPointRemoved = [this] { PopupChanged(); };

  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  settings->addWidget(NewLabel(p, "Label1", "Silhouette direction", nullptr));
  auto* grid = new QGridLayout;
  editDirectionX = SilhouetteDirectionEdit(p, "editDirectionX", 0);
  editDirectionY = SilhouetteDirectionEdit(p, "editDirectionY", 0);
  editDirectionZ = SilhouetteDirectionEdit(p, "editDirectionZ", -1);
  AddRow(grid, "Label2", "X", editDirectionX);
  AddRow(grid, "Label3", "Y", editDirectionY);
  AddRow(grid, "Label4", "Z", editDirectionZ);
  settings->addLayout(grid);
  btnReset = NewButton(p, "btnReset", "Reset", nullptr);
  settings->addWidget(btnReset, 0, Qt::AlignLeft);
  settings->addStretch(1);

  // Built in every edition but left hidden; ShowEditionPanel decides whether it appears. Its Reset
  // and Apply run the same handlers as the standard buttons.
  QWidget* e = panelOsmarSkin = new QWidget(this);
  e->setObjectName(QStringLiteral("panelOsmarSkin"));
  auto* panel = new QHBoxLayout(e);
  btnLockToPlane = new QToolButton(e);
  btnLockToPlane->setObjectName(QStringLiteral("btnLockToPlane"));
  btnLockToPlane->setText(QStringLiteral("Lock to plane"));
  btnLockToPlane->setCheckable(true);
  btnOsmarReset = NewButton(e, "btnOsmarReset", "Reset", nullptr);
  btnOsmarApply = NewButton(e, "btnOsmarApply", "&Apply ", "!Mordana_OFeatureForm_BtnApply");
  for (QWidget* w : std::initializer_list<QWidget*>{btnLockToPlane, btnOsmarReset, btnOsmarApply}) panel->addWidget(w);
  if (QLayout* frame = layout()) frame->addWidget(e);
  e->hide();

  connect(btnReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnOsmarReset, &QPushButton::clicked, this, [this] { btnResetClick(); });
  connect(btnOsmarApply, &QPushButton::clicked, this, [this] { BtnApplyClick(); });
  connect(btnLockToPlane, &QToolButton::clicked, this, [this] { btnLockToPlaneClick(); });
}

TOSilhouetteMorphFeatureForm::~TOSilhouetteMorphFeatureForm() = default;

void TOSilhouetteMorphFeatureForm::RedrawView() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Keeps the standard and the edition's Apply button in step. With either argument it also marks
// the rebuild as succeeded, which clears the mark of an earlier failure.
void TOSilhouetteMorphFeatureForm::SetApplyEnabled(bool enabled) {
  BtnApply->setEnabled(enabled);
  btnOsmarApply->setEnabled(enabled);
  SetRebuildSucceeded(true);
}

// Counts as an edit: Apply is enabled whichever sketch is re-smoothed.
void TOSilhouetteMorphFeatureForm::SetSmoothingSpacing(TSysSketch& sketch, float spacing) {
  SetApplyEnabled(true);
  SetSilhouetteSmoothing(sketch, spacing);
}

// Without an output model the source sketch keeps what it had, and ResetSketches then copies that
// into the target.
void TOSilhouetteMorphFeatureForm::ExtractSilhouette() {
  if (!FOutputModel) return;
  const TVector3f direction{static_cast<float>(editDirectionX->GetValue()),
                            static_cast<float>(editDirectionY->GetValue()),
                            static_cast<float>(editDirectionZ->GetValue())};
  ExtractSilhouetteInto(*FOutputModel, direction, *FSourceSketch, CycleGauge(), GetProgressMin(), GetProgressMax());
}

void TOSilhouetteMorphFeatureForm::ResetSketches() {
  ExtractSilhouette();
  FTargetSketch->SketchPrimitives->Assign(*FSourceSketch->SketchPrimitives);
  // The curves alone are not enough: the target must also lie in the source's plane, or the two
  // outlines could not be compared.
  CopySilhouettePlane(*FSourceSketch, *FTargetSketch);
  SetSmoothingSpacing(*FSourceSketch, kSilhouetteFineSpacing);
  SetSmoothingSpacing(*FTargetSketch, kSilhouetteFineSpacing);
  // Must come last, because both spacing calls above have enabled Apply. Right after a reset the
  // sketches are equal and there is nothing to morph.
  SetApplyEnabled(false);
}

void TOSilhouetteMorphFeatureForm::btnResetClick() {
  ResetSketches();
  RedrawView();
}

void TOSilhouetteMorphFeatureForm::PopupChanged() {
  SetSmoothingSpacing(*FTargetSketch, kSilhouetteFineSpacing);
  RedrawView();
}

void TOSilhouetteMorphFeatureForm::btnLockToPlaneClick() {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  // The button has already toggled when its click arrives, so this is the new state. FormShow
  // calls the handler without a click to apply the state that the button still has.
  if (!btnLockToPlane->isChecked()) {
    view->RotationLocked = false;
    return;
  }
  TSysSketch& s = *FSourceSketch;
  // The view looks along the plane's normal with world Y upwards as far as the plane allows. For
  // the constructor's axes U (1,0,0) and V (0,1,0) this gives n = (0,0,-1), u = (0,1,0) and r =
  // (1,0,0), so the view is built with U = (-1,0,0) and V = (0,1,0).
  const TVector3f n = VectorNormalize3f(VectorCross3f(s.AxisV, s.AxisU));
  auto inPlane = [&n](const TVector3f& v) { return VectorSub3f(v, VectorScale3f(n, VectorDot3f(v, n))); };
  TVector3f u = inPlane({0, 1, 0});
  // When the normal is parallel to Y, the projection of Y vanishes and cannot be normalised, so Z
  // serves as the upward direction.
  if (VectorLength3f(u) <= 1e-6f) u = inPlane({0, 0, 1});
  u = VectorNormalize3f(u);
  const TVector3f r = VectorNormalize3f(VectorCross3f(n, u));
  // The sketch lends its axes to the view calculation and gets its own back below; left changed,
  // they would turn the outline within its plane.
  const TVector3f axisU = s.AxisU, axisV = s.AxisV;
  s.AxisU = VectorScale3f(r, -1);
  s.AxisV = u;
  TObjectTransform target;
  ViewTransformForSketch(*view, target, s);
  s.AxisU = axisU;
  s.AxisV = axisV;
  view->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
  view->RotationLocked = true;
}

void TOSilhouetteMorphFeatureForm::MorphToSketch() {
  if (FOutputModel) MorphModelToSilhouette(*FOutputModel, *FSourceSketch, *FTargetSketch);
}

// ---- Showing

void TOSilhouetteMorphFeatureForm::ShowEditionPanel() {
  // Hidden first, so that any edition other than this one leaves with the standard tabs and
  // buttons untouched.
  panelOsmarSkin->hide();
  if (GlobalMordanaProperty().Edition != kSilhouetteMorphEdition) return;
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
  panelOsmarSkin->raise();
  panelOsmarSkin->move(0, 0);
  panelOsmarSkin->show();
  adjustSize();
}

void TOSilhouetteMorphFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  ShowEditionPanel();
  // Only an empty source is extracted, so hiding and showing the form keeps the points the user
  // has dragged.
  if (FSourceSketch->SketchPrimitives->Count == 0) ResetSketches();
  RedrawView();
  btnLockToPlaneClick();
}

void TOSilhouetteMorphFeatureForm::FormHide() {
  TOFeatureForm::FormHide();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  // The lock sits on the shared view and would outlast the form. The button stays checked, so the
  // next FormShow locks again.
  if (TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr) view->RotationLocked = false;
}

// ---- Rebuild

void TOSilhouetteMorphFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to morph silhouette (%s)", ""};
  cycle.Operate = [this](TSysModel&, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    MorphToSketch();
    SetApplyEnabled(false);
    if (gauge) gauge->SetProgress(100);
  };
  RunRebuildCycle(cycle);
  // With neither model there was nothing to morph, so a cycle that still counts as succeeded is
  // turned into a failure, with this text as the detail of the message.
  if (!FInputModel && !FOutputModel && GetRebuildSucceeded()) {
    SetRebuildSucceeded(false);
    ReportRebuildFailure(cycle.Report, "IL and OL is nil");
  }
}

// ---- The view

bool TOSilhouetteMorphFeatureForm::PixelRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) const {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !document->GetView()) return false;
  document->GetMouseRay(x, y, origin, direction);
  // A ray of zero length counts as no ray, and the callers then leave the sketch alone.
  return VectorLength3f(direction) > 0;
}

void TOSilhouetteMorphFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (!PixelRay(x, y, origin, direction)) return;
  if (FTargetSketch->MouseDown(button, shift, origin, direction)) {
    SetSmoothingSpacing(*FTargetSketch, kSilhouetteDragSpacing);
    RedrawView();
  }
  // Tested separately from the sketch's own handling, so the popup opens whether or not the press
  // was accepted there.
  if (shift.Contains(ssRight)) {
    const QPoint at = mapToGlobal(QPoint(x, y));
    FPopup->ShowAt(at.x(), at.y(), origin, direction, *FTargetSketch);
  }
}

bool TOSilhouetteMorphFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::FreeMouseMove(shift, x, y);
  TVector3f origin{}, direction{};
  if (PixelRay(x, y, origin, direction) && FTargetSketch->MouseMove(shift, origin, direction)) {
    SetSmoothingSpacing(*FTargetSketch, kSilhouetteDragSpacing);
    RedrawView();
  }
  return false;
}

void TOSilhouetteMorphFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  TVector3f origin{}, direction{};
  if (PixelRay(x, y, origin, direction) && FTargetSketch->MouseUp(button, shift, origin, direction)) {
    // The end of a drag brings back the fine spacing that the moves had replaced.
    SetSmoothingSpacing(*FTargetSketch, kSilhouetteFineSpacing);
    RedrawView();
  }
}

void TOSilhouetteMorphFeatureForm::OpenGLDraw(int32_t mode) {
  TOFeatureForm::OpenGLDraw(mode);
  const TVector3f none{0, 0, 0};
  FSourceSketch->Draw(none, mode != 0, true, 0);
  FTargetSketch->Draw(none, mode != 0, true, 0);
  // The handles are drawn only in mode 0 and only for the target, the one sketch that can be
  // edited.
  if (mode == 0) FTargetSketch->DrawHandles(none, 0, true, false);
}

// ---- Registration

void RegisterSilhouetteMorphForm() {
  RegisterFeatureClass("TOSilhouetteMorphFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSilhouetteMorphFeatureForm>(document); });
  RegisterTreeFileKind(afOSilhouetteMorph, ComponentStateRecord(afOSilhouetteMorph, 1));
}

namespace {
// The comma expression exists for its side effect: initialising this constant registers the form
// at program start, with no call from elsewhere.
const bool kOSilhouetteMorphFeatureFormRegistered = (RegisterSilhouetteMorphForm(), true);
}  // namespace
