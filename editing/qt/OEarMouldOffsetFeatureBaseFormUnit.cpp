/*
 * Edits an ear-mould offset feature through two offsets, a linked feature and balls that the user
 * places with the mouse to define a plane. Control handlers write straight into the feature and
 * redraw, so a change shows before it is applied. FDragged carries a drag from mouse down through
 * mouse move to mouse up and is -1 when no ball is held. FLoadingSettings keeps the offset
 * handlers quiet while the controls are filled from the feature. The mouse handlers change the
 * balls and have the feature recompute its plane, and OpenGLDraw shows the result in two passes.
 */
#include "editing/qt/OEarMouldOffsetFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "editing/BallPickingUnit.h"
#include "editing/OEarMouldOffsetFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qeModelSizeUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Colours as $AABBGGRR. The balls are opaque: they are drawn with blending
// on, where a zero alpha byte would hide them.
constexpr TColor kDraggedBallColour = 0xFF00FFFF;
// With alpha and blue at FF and the rest zero, a resting ball is opaque blue; the dragged one,
// with green and red at FF, is yellow.
constexpr TColor kBallColour = 0xFFFF0000;
// The alpha byte is 0x80, 128 of 255, so with blending the model stays visible through the disc.
constexpr TColor kDiscColour = 0x80808020;

}  // namespace

TOEarMouldOffsetFeatureBaseForm::TOEarMouldOffsetFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("EarMould offset"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  PageControl1 = new QTabWidget(ClientPanel);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  client->addWidget(PageControl1);

  auto* settings = new QWidget(PageControl1);
  settings->setObjectName(QStringLiteral("TabSettings"));
  settings->setWhatsThis(QStringLiteral("!Mordana_OVentFeature_Settings"));
  auto* settingsColumn = new QVBoxLayout(settings);
  GroupOffset = NewGroup(settings, "GroupOffset", "Offset settings", nullptr);
  auto* grid = new QGridLayout(GroupOffset);
  SpinEditSurfaceOffset = NewRangeEdit<TPBNumEdit>(GroupOffset, "SpinEditSurfaceOffset", -100, 100, 1.5, 2, 0.1);
  AddRow(grid, "LabelSurfaceOffset", "Surface offset", SpinEditSurfaceOffset,
         NewLabel(GroupOffset, "LabelSurfaceOffsetUnit", "mm."));
  SpinEditPlaneOffset = NewRangeEdit<TPBNumEdit>(GroupOffset, "SpinEditPlaneOffset", -100, 100, 0, 2, 0.05);
  AddRow(grid, "LabelPlaneOffset", "Plane offset", SpinEditPlaneOffset,
         NewLabel(GroupOffset, "LabelPlaneOffsetUnit", "mm."));
  BntAuto = NewButton(GroupOffset, "BntAuto", "Auto", nullptr);
  BtnClear = NewButton(GroupOffset, "BtnClear", "Clear", nullptr);
  // Read after the AddRow calls, because rowCount() then gives the first row below the edits and
  // the two buttons land beneath them.
  const int buttons = grid->rowCount();
  grid->addWidget(BntAuto, buttons, 0);
  grid->addWidget(BtnClear, buttons, 1);
  settingsColumn->addWidget(GroupOffset);
  GroupGUI = NewGroup(settings, "GroupGUI", "General GUI settings", nullptr);
  auto* gui = new QGridLayout(GroupGUI);
  gui->addWidget(NewLabel(GroupGUI, "LabelTransparency", "Transparency"), 0, 0, 1, 2);
  TBTransparency = NewTrackBar(GroupGUI, "TBTransparency", 0, 10, 1, 5);
  gui->addWidget(TBTransparency, 1, 0, 1, 2);
  gui->addWidget(NewLabel(GroupGUI, "LabelMin", "Min"), 2, 0);
  gui->addWidget(NewLabel(GroupGUI, "LabelMax", "Max"), 2, 1, Qt::AlignRight);
  settingsColumn->addWidget(GroupGUI);
  CheckBoxDebug = NewCheckBox(settings, "CheckBoxDebug", "Debug", false);
  settingsColumn->addWidget(CheckBoxDebug);
  settingsColumn->addStretch();
  PageControl1->addTab(settings, QStringLiteral("Settings"));
  FitGroups({GroupOffset, GroupGUI}, [this] { adjustSize(); });

  auto* links = new QWidget(PageControl1);
  links->setObjectName(QStringLiteral("TabLinks"));
  links->setWhatsThis(QStringLiteral("!Mordana_OVentFeature_Links"));
  auto* linkGrid = new QGridLayout(links);
  linkGrid->addWidget(NewLabel(links, "LabelFilletRef", "Fillet ref."), 0, 0);
  BtnClearLinks = NewButton(links, "BtnClearLinks", "Clear", nullptr);
  BtnAddLink = NewButton(links, "BtnAddLink", "Add", nullptr);
  linkGrid->addWidget(BtnClearLinks, 0, 1);
  linkGrid->addWidget(BtnAddLink, 0, 2);
  ListBoxFeatureLinks = new QListWidget(links);
  ListBoxFeatureLinks->setObjectName(QStringLiteral("ListBoxFeatureLinks"));
  ListBoxFeatureLinks->setMaximumHeight(60);
  linkGrid->addWidget(ListBoxFeatureLinks, 1, 0, 1, 3);
  linkGrid->setRowStretch(2, 1);
  PageControl1->addTab(links, QStringLiteral("Links"));

  // The handlers are attached at the end, once each control exists and has its initial value, so
  // building the form triggers none of them.
  SpinEditSurfaceOffset->OnChangeValue = [this](TObject*) { SpinEditSurfaceOffsetChange(); };
  SpinEditPlaneOffset->OnChangeValue = [this](TObject*) { SpinEditPlaneOffsetChange(); };
  connect(TBTransparency, &QSlider::valueChanged, this, [this] { TBTransparencyChange(); });
  // QCheckBox emits clicked for user actions but not for setChecked, so loading the settings does
  // not run this handler. The slider's valueChanged differs: it also fires when code sets the
  // value.
  connect(CheckBoxDebug, &QCheckBox::clicked, this, [this] { CheckBoxDebugClick(); });
  connect(BntAuto, &QPushButton::clicked, this, [this] { BntAutoClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnAddLink, &QPushButton::clicked, this, [this] { BtnAddLinkClick(); });
  connect(BtnClearLinks, &QPushButton::clicked, this, [this] { BtnClearLinksClick(); });
}

// Gives null both when the form has no feature and when the feature is of another type, so callers
// test the result before using it.
TOEarMouldOffsetFeature* TOEarMouldOffsetFeatureBaseForm::Feature() const {
  return dynamic_cast<TOEarMouldOffsetFeature*>(GetFeature());
}

void TOEarMouldOffsetFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// ---- Settings

void TOEarMouldOffsetFeatureBaseForm::CopySettingsToFeature() {
  TOEarMouldOffsetFeature* f = Feature();
  // During GetSettingsFromFeature the controls hold a mix of new and old values; copying them back
  // then would overwrite settings that have not been read yet.
  if (!f || FLoadingSettings) return;
  f->SetSurfaceOffset(static_cast<float>(SpinEditSurfaceOffset->GetValue()));
  f->SetPlaneOffset(static_cast<float>(SpinEditPlaneOffset->GetValue()));
  f->Debug = CheckBoxDebug->isChecked();
}

void TOEarMouldOffsetFeatureBaseForm::GetSettingsFromFeature() {
  TOEarMouldOffsetFeature* f = Feature();
  if (!f) return;
  // Raised around the assignments so that a change reported by SetValue neither writes back to the
  // feature nor enables Apply: loading is not an edit.
  FLoadingSettings = true;
  SpinEditSurfaceOffset->SetValue(f->GetSurfaceOffset());
  SpinEditPlaneOffset->SetValue(f->GetPlaneOffset());
  CheckBoxDebug->setChecked(f->Debug);
  FLoadingSettings = false;
}

void TOEarMouldOffsetFeatureBaseForm::SpinEditSurfaceOffsetChange() {
  TOEarMouldOffsetFeature* f = Feature();
  // The same guard as in CopySettingsToFeature: a value set by code while loading must not count
  // as the user's change.
  if (!f || FLoadingSettings) return;
  f->SetSurfaceOffset(static_cast<float>(SpinEditSurfaceOffset->GetValue()));
  SetApplyEnabled(true);
  Redraw();
}

void TOEarMouldOffsetFeatureBaseForm::SpinEditPlaneOffsetChange() {
  TOEarMouldOffsetFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->SetPlaneOffset(static_cast<float>(SpinEditPlaneOffset->GetValue()));
  SetApplyEnabled(true);
  Redraw();
}

void TOEarMouldOffsetFeatureBaseForm::TBTransparencyChange() {
  TOEarMouldOffsetFeature* f = Feature();
  if (!f) return;
  // The slider runs from 0 to 10, so position 5 gives 50 and the top position 100, which fits in
  // the byte.
  const auto level = static_cast<uint8_t>(TBTransparency->value() * 10);
  // Input and output get the same level, and either may be absent. Setting RenderInvalid marks
  // each changed model for the renderer. Apply is left as it was, since the offsets and the plane
  // do not change.
  for (TSysModel* model : {f->OutputMesh(), f->GetInputModel()}) {
    if (!model) continue;
    model->TransparencyLevel = level;
    model->RenderInvalid = 1;
  }
  Redraw();
}

void TOEarMouldOffsetFeatureBaseForm::CheckBoxDebugClick() {
  if (TOEarMouldOffsetFeature* f = Feature()) f->Debug = CheckBoxDebug->isChecked();
  SetApplyEnabled(true);
}

// ---- Links

void TOEarMouldOffsetFeatureBaseForm::FeatureFormShown() {
  // The list is rebuilt from the feature on each call, so it holds at most the one link and stays
  // empty without a link or a document. Both link buttons end here for that reason.
  ListBoxFeatureLinks->clear();
  TOEarMouldOffsetFeature* f = Feature();
  if (!f || !f->GetLink() || !FAssemblyForm) return;
  std::string name;
  FAssemblyForm->GetFeatureName(f->GetLink(), name);
  ListBoxFeatureLinks->addItem(QString::fromStdString(name));
}

void TOEarMouldOffsetFeatureBaseForm::BtnAddLinkClick() {
  TOEarMouldOffsetFeature* f = Feature();
  if (!f) return;
  // The link is a fillet operation, not a model node.
  if (auto* candidate = dynamic_cast<TFeature*>(GetFeatureLinkCandidate(FAssemblyForm))) f->LinkFeature(candidate);
  // If the candidate was missing or not a feature, the former link is kept and the list shows it
  // again.
  FeatureFormShown();
}

void TOEarMouldOffsetFeatureBaseForm::BtnClearLinksClick() {
  if (TOEarMouldOffsetFeature* f = Feature()) f->ClearLink();
  FeatureFormShown();
}

// ---- Plane and balls

void TOEarMouldOffsetFeatureBaseForm::BntAutoClick() {
  if (TOEarMouldOffsetFeature* f = Feature()) f->ComputePlane(/*automatic=*/true);
  Redraw();
}

void TOEarMouldOffsetFeatureBaseForm::BtnClearClick() {
  if (TOEarMouldOffsetFeature* f = Feature()) f->ClearBalls();
  // The index referred to a ball that has just been removed; left in place, it could pick up a
  // ball added later under the same number.
  FDragged = -1;
  SetApplyEnabled(true);
  Redraw();
}

// Picking and drawing both take the radius from here, so the size of a ball on screen is also the
// size that can be grabbed. The feature's own radius wins when it is marked as fixed; otherwise
// the default measured in FormShow applies.
float TOEarMouldOffsetFeatureBaseForm::BallRadius() const {
  TOEarMouldOffsetFeature* f = Feature();
  return f && f->FixedControlPointRadius ? f->ControlPointRadius : FDefaultBallRadius;
}

void TOEarMouldOffsetFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  FDragged = -1;
  TOEarMouldOffsetFeature* f = Feature();
  // The input model sets the scale, with the output as a substitute when there is no input. With
  // neither, the radius falls back to 1.
  TSysModel* input = f ? (f->GetInputModel() ? f->GetInputModel() : f->OutputMesh()) : nullptr;
  FDefaultBallRadius = input ? ModelSizeOnePercent(*input) : 1.0f;
  // Written as a negated comparison so that NaN is replaced as well as zero and negative sizes; a
  // plain "<= 0" would let NaN through.
  if (!(FDefaultBallRadius > 0)) FDefaultBallRadius = 1.0f;
  Redraw();
}

void TOEarMouldOffsetFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  TOEarMouldOffsetFeature* f = Feature();
  if (button != mbLeft || !f || !FAssemblyForm) return;
  // AddBall below dereferences WorkModel, so it has to exist before a ball can be placed.
  if (!f->WorkModel) f->PrepareWorkModel();
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  direction = VectorNormalize3f(direction);
  // From three balls on, a click can grab a ball but not add one. A negative index means the ray
  // passed no ball, and FDragged then stays as it was.
  if (f->BallCount() > 2) {
    const int32_t found = BallNearRay(
        f->BallCount(), [f](int32_t i) { return f->Ball(i); }, origin, direction, BallRadius());
    if (found >= 0) {
      FDragged = found;
      Redraw();
    }
    return;
  }
  // The new ball goes to the end of the list: with two balls present it gets index 2, which is
  // BallCount() - 1 after the call. It becomes the dragged ball at once, so the same press can go
  // on to move it.
  TssaClosestSelection* b = f->AddBall(*f->WorkModel, origin, direction);
  if (b && b->Found) {
    FDragged = f->BallCount() - 1;
    Redraw();
  } else if (b) {
    // A ray that misses the model still leaves an entry in the list. It is taken out again, or it
    // would count towards the three balls.
    f->DeleteBall(f->BallCount() - 1);
  }
}

bool TOEarMouldOffsetFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  const bool result = TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TOEarMouldOffsetFeature* f = Feature();
  // The base class has already seen the move, and its result is returned on every path. Dragging
  // needs the left button held and a ball taken by UserMouseDown.
  if (!shift.Contains(ssLeft) || !f || !FAssemblyForm || FDragged < 0) return result;
  TssaClosestSelection* b = f->Ball(FDragged);
  TSysModel* input = f->GetInputModel() ? f->GetInputModel() : f->WorkModel.get();
  if (!b || !input) return result;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  // The plane depends on the ball positions, so it is recomputed after each successful move and
  // left alone when the ball did not move.
  if (MoveBallAlongRay(*b, *input, origin, VectorNormalize3f(direction))) {
    f->ComputePlane(/*automatic=*/false);
    Redraw();
  }
  return result;
}

void TOEarMouldOffsetFeatureBaseForm::UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                                  int32_t /*y*/) {
  // A release that ends no drag must not enable Apply or recompute the plane.
  if (FDragged < 0) return;
  // Cleared before the redraw, so the released ball returns to its resting colour.
  FDragged = -1;
  // A ball placed by a click without a move still gives the plane.
  if (TOEarMouldOffsetFeature* f = Feature()) f->ComputePlane(/*automatic=*/false);
  SetApplyEnabled(true);
  Redraw();
}

void TOEarMouldOffsetFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOEarMouldOffsetFeature* f = Feature();
  if (!f) return;
  // Mode 0 draws the preview patch and the balls; any other mode draws the translucent disc.
  if (mode == 0) {
    TVector3f viewDirection{0, 0, -1};
    if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
    if (f->OffsetPatch)
      DrawSysModel(f->OffsetPatch.get(), viewDirection, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
    // With lighting on, the balls would be shaded instead of showing their plain colours. It is
    // switched back on before returning.
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    const float radius = BallRadius();
    for (int32_t i = 0; i < f->BallCount(); ++i)
      if (const TssaClosestSelection* b = f->Ball(i))
        DrawSphere3D(b->HitPoint, i == FDragged ? kDraggedBallColour : kBallColour, 10, radius);
    glEnable(GL_LIGHTING);
    return;
  }
  // Three points are needed to fix a plane, so there is no disc before the third ball.
  if (f->BallCount() <= 2) return;
  glDisable(GL_LIGHTING);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // The centre is moved 0.01 against the normal: for a plane point (0, 0, 5) and normal (0, 0, 1)
  // the disc lies at z = 4.99, just off the plane itself.
  DrawDisc3D(VectorSub3f(f->PlanePoint, VectorScale3f(f->PlaneNormal, 0.01f)), f->PlaneNormal, kDiscColour,
             f->BoundaryRadius);
  glEnable(GL_LIGHTING);
}

void RegisterEarMouldOffsetFeatureEditor() {
  RegisterEditingEditor<TOEarMouldOffsetFeatureBaseForm>("TOEarMouldOffsetFeatureBaseForm");
}

namespace {
// The comma expression runs the registration during static initialisation and yields true; the
// constant exists for that side effect.
const bool kOEarMouldOffsetFeatureBaseFormRegistered = (RegisterEarMouldOffsetFeatureEditor(), true);
}  // namespace
