/*
 * Lets the user define a cutting plane with three balls on a model and keeps the plane-cut feature
 * in step with the controls. A change of a control goes through GUIChange, which drops the cached
 * preview and applies the settings; dragging a ball only drops the preview, and the rebuild waits
 * for the mouse release. Drawing calls UpdatePreview first, so a dropped preview is worked out
 * again at the next frame from the balls' hit points and the controls. FPreviewSection doubles as
 * the mark that the preview is valid, and FLoadingSettings keeps values being loaded into the
 * controls from flowing back into the feature. The automatic variant adds a maximum offset and a
 * button that places the balls itself.
 */
#include "editing/qt/OPlaneCutFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/BallPickingUnit.h"
#include "editing/OPlaneCutAutoFeatureUnit.h"
#include "editing/OPlaneCutFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qeModelSizeUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Colours as $BBGGRR with the alpha byte on top.
constexpr TColor kOPlaneCutFeatureBaseFormDraggedBallColour = static_cast<TColor>(0xFF00FFFFu);
// By the byte order above, the top byte after alpha is blue, so 0xFFFF0000 is opaque blue, while
// the dragged ball's 0xFF00FFFF is opaque yellow.
constexpr TColor kOPlaneCutFeatureBaseFormBallColour = static_cast<TColor>(0xFFFF0000u);
constexpr TColor kOPlaneCutFeatureBaseFormArrowColour = static_cast<TColor>(0xFF808080u);
constexpr TColor kOPlaneCutFeatureBaseFormSectionColour = static_cast<TColor>(0xFF008000u);
// The alpha byte 0x80 is 128 of 255, about half opaque, so the disc needs blending switched on
// when it is drawn.
constexpr TColor kOPlaneCutFeatureBaseFormDiscColour = static_cast<TColor>(0x80808020u);
// In model units. OpenGLDraw negates it when the cut direction is swapped.
constexpr float kArrowLength = 2.0f;
constexpr uint8_t kOPlaneCutFeatureBaseFormModelTransparency = 120;

// The range goes in before the value, and the callers attach their change handlers only
// afterwards, so the starting value does not set off a rebuild.
TPBNumEdit* NewOffsetEdit(QWidget* parent, const char* name, long double value, long double increment) {
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetMinValue(-1e6L);
  edit->SetMaxValue(1e6L);
  edit->SetDecimals(2);
  edit->SetIncrement(increment);
  edit->SetValue(value);
  return edit;
}

}  // namespace

// ---- Plane cut

TOPlaneCutFeatureBaseForm::TOPlaneCutFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Plane Cut"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OPlaneFBF_Caption"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  // Each finished change is applied at once, so the button has nothing to offer the user; its
  // click handler still does the work for GUIChange and UserMouseUp.
  BtnApply->hide();
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  TntLabel1 = NewLabel(GroupSettings, "TntLabel1", "Offset", "!Mordana_OPlaneCutFBF_Offset");
  EditOffset = NewOffsetEdit(GroupSettings, "EditOffset", 0, 1);
  TntLabel2 = NewLabel(GroupSettings, "TntLabel2", "mm.", "!Mordana_OPlaneCutFBF_mm");
  grid->addWidget(TntLabel1, 0, 0);
  grid->addWidget(EditOffset, 0, 1);
  grid->addWidget(TntLabel2, 0, 2);
  ChBoxCloseCut = NewCheckBox(GroupSettings, "ChBoxCloseCut", "Close cut", true, "!Mordana_OPlaneCutFBF_CloseCut");
  ChBoxLocal =
      NewCheckBox(GroupSettings, "ChBoxLocal", "Local plane cut", false, "!Mordana_OPlaneCutFBF_LocalPlaneCut");
  ChBoxSwapCutDirection = NewCheckBox(GroupSettings, "ChBoxSwapCutDirection", "Swap cut direction", false,
                                      "!Mordana_OPlaneCutFBF_SwapCutDirection");
  grid->addWidget(ChBoxCloseCut, 1, 0, 1, 3);
  grid->addWidget(ChBoxLocal, 2, 0, 1, 3);
  grid->addWidget(ChBoxSwapCutDirection, 3, 0, 1, 3);
  BtnClear = NewButton(GroupSettings, "BtnClear", "Clear", "!Mordana_Common_FBFClear");
  grid->addWidget(BtnClear, 4, 0);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  // A value part-way typed ("-" on the way to "-3") is no offset yet: a
  // rebuild then would put the old value back into the box.
  EditOffset->OnChangeValue = [this](TObject*) { OffsetChange(EditOffset); };
  connect(EditOffset, &QLineEdit::editingFinished, this, [this] { OffsetTyped(EditOffset); });
  // toggled also fires when code calls setChecked, which is why GUIChange has to test
  // FLoadingSettings.
  for (QCheckBox* box : {ChBoxCloseCut, ChBoxLocal, ChBoxSwapCutDirection})
    connect(box, &QCheckBox::toggled, this, [this] { GUIChange(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
}

// Defined here and not in the header because the unique_ptr members need the complete TSysModel
// and TvoSliceLayer types to delete them.
TOPlaneCutFeatureBaseForm::~TOPlaneCutFeatureBaseForm() = default;

// Null both when there is no feature and when it is of another type, so callers test the result
// before using it.
TOPlaneCutFeature* TOPlaneCutFeatureBaseForm::Feature() const { return dynamic_cast<TOPlaneCutFeature*>(GetFeature()); }

TSysModel* TOPlaneCutFeatureBaseForm::PickModel() const {
  TOPlaneCutFeature* f = Feature();
  if (!f) return nullptr;
  return f->GetInputModel() ? f->GetInputModel() : f->OutputMesh();
}

// Does nothing while GetSettingsFromFeature is filling the controls; a half-loaded set would
// otherwise overwrite settings not yet read.
void TOPlaneCutFeatureBaseForm::CopySettingsToFeature() {
  TOPlaneCutFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->Local = ChBoxLocal->isChecked();
  f->Offset = static_cast<float>(EditOffset->GetValue());
  f->CloseCut = ChBoxCloseCut->isChecked();
  f->SwapCutDirection = ChBoxSwapCutDirection->isChecked();
}

void TOPlaneCutFeatureBaseForm::GetSettingsFromFeature() {
  TOPlaneCutFeature* f = Feature();
  if (!f) return;
  // Each setter below may raise a change signal. With the flag up, GUIChange returns at once and
  // loading causes no rebuild.
  FLoadingSettings = true;
  ChBoxLocal->setChecked(f->Local);
  EditOffset->SetValue(f->Offset);
  ChBoxCloseCut->setChecked(f->CloseCut);
  ChBoxSwapCutDirection->setChecked(f->SwapCutDirection);
  FLoadingSettings = false;
}

// Only the section is released. Normal, centre and radius keep their old values, so they mean
// something only while FPreviewSection is set.
void TOPlaneCutFeatureBaseForm::DropPreview() { FPreviewSection.reset(); }

std::function<void()> TOPlaneCutFeatureBaseForm::KeepForCancel() {
  TOPlaneCutFeature* f = Feature();
  if (!f) return {};
  std::function<void()> balls = KeepBallHits(f->BallCount(), [f](int32_t i) { return f->Ball(i); });
  // The restored hits may differ from those the preview was made from, so it is dropped after
  // them. The function holds the feature and this form by plain pointer and must run while both
  // exist.
  return [this, balls] {
    balls();
    DropPreview();
  };
}

void TOPlaneCutFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOPlaneCutFeatureBaseForm::GUIChange() {
  if (FLoadingSettings) return;
  // The preview depends on the offset and the local setting, and UpdatePreview leaves an existing
  // one alone, so without this the old plane would stay in view.
  DropPreview();
  BtnApplyClick();
  SetApplyEnabled(false);
  Redraw();
}

void TOPlaneCutFeatureBaseForm::OffsetChange(TPBNumEdit* edit) {
  // A value part-way typed ("-" on the way to "-3") is no offset yet, and a
  // rebuild at each key would lock the window and take the box's focus
  // from the user typing on: typed values count once the typing ends
  // (Return or leaving the box); spin steps and values set by code at once.
  if (!edit->TextValid() || (edit->hasFocus() && edit->isModified())) return;
  GUIChange();
}

void TOPlaneCutFeatureBaseForm::OffsetTyped(TPBNumEdit* edit) {
  if (!edit->isModified()) return;
  // Cleared before the rebuild: Return and the later loss of focus both emit editingFinished, and
  // the second one must find nothing left to do. Typing "-3" and pressing Return therefore
  // rebuilds once.
  edit->setModified(false);
  if (edit->TextValid()) GUIChange();
}

void TOPlaneCutFeatureBaseForm::BtnClearClick() {
  if (TOPlaneCutFeature* f = Feature()) f->ClearBalls();
  // The index would otherwise point at a ball that has just been removed.
  FDragged = -1;
  GUIChange();
}

void TOPlaneCutFeatureBaseForm::GroupSettingsCollapse() { FitEditorToGroups(ClientPanel, this); }

// Used both for drawing the spheres and for grabbing them in UserMouseDown, so the two have to
// stay the same value.
float TOPlaneCutFeatureBaseForm::BallRadius() const {
  TOPlaneCutFeature* f = Feature();
  return f && f->FixedControlPointRadius ? f->ControlPointRadius : FDefaultBallRadius;
}

void TOPlaneCutFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
  FDragged = -1;
  FDisplayModel.reset();
  TOPlaneCutFeature* f = Feature();
  if (f && f->GetInputModel()) {
    // A copy of its own, because drawing reorders the facets by depth and sets a transparency,
    // neither of which may touch the feature's input.
    FDisplayModel = std::make_unique<TSysModel>();
    FDisplayModel->Assign(*f->GetInputModel());
    FDisplayModel->TransparencyLevel = kOPlaneCutFeatureBaseFormModelTransparency;
  }
  if (TSysModel* model = PickModel()) FDefaultBallRadius = ModelSizeOnePercent(*model);
  // Written as a negated test so that NaN, as well as zero or a negative size, falls back to 1.
  if (!(FDefaultBallRadius > 0)) FDefaultBallRadius = 1;
  // What GUIChange does, without Apply's lock of the window: locking
  // suspends the stay-on-top state, which would hide the window that is
  // being shown.
  DropPreview();
  // The controls must reach the feature before the rebuild below, which would otherwise run on its
  // earlier settings.
  CopySettingsToFeature();
  if (f) RebuildFeature();
  SetApplyEnabled(false);
  // The result shows in the model node after the feature.
  if (FTreeItem)
    if (TFeatureTreeItem* next = FTreeItem->GetNext(); next && IsModelNodeKind(TAssyForm::KindOf(next)))
      if (IFeatureInterface* node = GetFeatureInterface(next->GetData())) node->SetVisible(true);
  Redraw();
}

// The display copy is made again by the next FormShow, so a hidden editor does not hold a second
// model in memory.
void TOPlaneCutFeatureBaseForm::FormHide() {
  TOFeatureBaseForm::FormHide();
  FPreviewSection.reset();
  FDisplayModel.reset();
}

// ---- Mouse

void TOPlaneCutFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  TOPlaneCutFeature* f = Feature();
  if (button != mbLeft || !FAssemblyForm || !f) return;
  // With three balls the plane is fixed: a click can only grab a ball, and one that misses them
  // all does nothing. With fewer, a click tries to add a ball, even close to an existing one.
  if (f->BallCount() >= 3) {
    TSysModel* model = PickModel();
    if (!model) return;
    TVector3f origin, direction;
    FAssemblyForm->ModelPointAt(origin, direction, model, x, y);
    direction = VectorNormalize3f(direction);
    const int32_t found = BallNearRay(
        f->BallCount(), [f](int32_t i) { return f->Ball(i); }, origin, direction, BallRadius());
    if (found >= 0) {
      FDragged = found;
      Redraw();
    }
    return;
  }
  // A new ball is shot at the model of the last rebuild.
  TSysModel* bound = f->OutputMesh() ? f->OutputMesh() : PickModel();
  if (!bound) return;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, bound, x, y);
  TssaClosestSelection* b = f->AddBall(*bound, origin, direction);
  if (b && b->Found) {
    // The new ball counts as dragged straight away, so it follows the mouse while the button is
    // held and its release rebuilds the feature. As the third ball it gets index 2.
    FDragged = f->BallCount() - 1;
    DropPreview();
    Redraw();
  } else if (b) {
    // A ball that missed the model is taken out again, so it does not use up one of the three
    // places.
    f->DeleteBall(f->BallCount() - 1);
  }
}

// The base class handles the move first, and its result is returned on every path, whether or not
// a ball moves.
bool TOPlaneCutFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  const bool result = TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TOPlaneCutFeature* f = Feature();
  if (!shift.Contains(ssLeft) || !f || !FAssemblyForm || FDragged < 0) return result;
  TssaClosestSelection* b = f->Ball(FDragged);
  TSysModel* model = PickModel();
  if (!b || !model || model->Facets.Count == 0) return result;
  TVector3f origin, direction;
  FAssemblyForm->ModelPointAt(origin, direction, model, x, y);
  direction = VectorNormalize3f(direction);
  // Off the model the ball stays where it last hit.
  if (!MoveBallAlongRay(*b, *model, origin, direction)) return result;
  // Only the preview follows the drag; the feature itself is rebuilt once, in UserMouseUp.
  DropPreview();
  Redraw();
  return result;
}

void TOPlaneCutFeatureBaseForm::UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                            int32_t /*y*/) {
  // A release with no ball in hand costs no rebuild.
  if (FDragged < 0) return;
  // Reset before applying, so the ball is drawn in its resting colour again. The preview needs no
  // dropping here: placing or moving the ball has already done it, and a ball grabbed but not
  // moved changes nothing.
  FDragged = -1;
  BtnApplyClick();
  SetApplyEnabled(false);
  Redraw();
}

// ---- Preview and drawing

void TOPlaneCutFeatureBaseForm::UpdatePreview() {
  TOPlaneCutFeature* f = Feature();
  TSysModel* model = PickModel();
  // Runs at every draw, so an existing preview ends it at once. Whoever changes a ball, the offset
  // or the local setting must call DropPreview first.
  if (FPreviewSection || !f || !model || f->BallCount() < 3) return;
  const TssaClosestSelection *b0 = f->Ball(0), *b1 = f->Ball(1), *b2 = f->Ball(2);
  if (!b0->Found || !b1->Found || !b2->Found) return;
  // Offset and local setting come from the controls, not from the feature, so the preview does not
  // depend on a finished rebuild.
  std::unique_ptr<TBallPlanePreview> preview =
      MakeBallPlanePreview(*model, b0->HitPoint, b1->HitPoint, b2->HitPoint, static_cast<float>(EditOffset->GetValue()),
                           ChBoxLocal->isChecked());
  FPreviewNormal = preview->Normal;
  FPreviewCentre = preview->Centre;
  FPreviewRadius = preview->Radius;
  FPreviewSection = std::move(preview->Section);
}

void TOPlaneCutFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOPlaneCutFeature* f = Feature();
  if (!f) return;
  UpdatePreview();
  const bool preview = FPreviewSection != nullptr;
  // Mode 0 draws the solid parts, the balls and arrows; any other mode draws the see-through
  // parts.
  if (mode == 0) {
    glEnable(GL_LIGHTING);
    const float radius = BallRadius();
    for (int32_t i = 0; i < f->BallCount(); ++i) {
      const TssaClosestSelection* b = f->Ball(i);
      if (!b || !b->Found) continue;
      DrawSphere3D(b->HitPoint,
                   i == FDragged ? kOPlaneCutFeatureBaseFormDraggedBallColour : kOPlaneCutFeatureBaseFormBallColour, 10,
                   radius);
      if (!preview) continue;
      // Each arrow starts on the preview circle in the direction of its ball. With centre (0,0,0),
      // radius 10 and a ball at (3,4,0), it starts at (6,8,0); for the normal (0,0,1) it ends at
      // (6,8,2), or at (6,8,-2) when swapped.
      const TVector3f toBall = VectorNormalize3f(VectorSub3f(b->HitPoint, FPreviewCentre));
      const TVector3f from = VectorAdd3f(FPreviewCentre, VectorScale3f(toBall, FPreviewRadius));
      const float along = f->SwapCutDirection ? -kArrowLength : kArrowLength;
      DrawArrow3D(from, VectorAdd3f(from, VectorScale3f(FPreviewNormal, along)), kOPlaneCutFeatureBaseFormArrowColour,
                  kOPlaneCutFeatureBaseFormArrowColour, 30, 0.8f, 0.2f);
    }
    return;
  }
  // DrawTransparent dereferences the section without a test, so this check has to come first.
  if (!preview) return;
  TVector3f viewDirection{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
  DrawTransparent(viewDirection);
}

void TOPlaneCutFeatureBaseForm::DrawTransparent(const TVector3f& viewDirection) {
  TOPlaneCutFeature* f = Feature();
  DrawSliceLayer3D(*FPreviewSection, kOPlaneCutFeatureBaseFormSectionColour, 2);
  const auto disc = [this] {
    glEnable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    // Set back 0.01 against the normal so that it does not lie in the same plane as the section
    // line, and made 0.2 wider than the preview radius so that its rim shows. Culling is off
    // because the disc is seen from both sides.
    DrawDisc3D(VectorSub3f(FPreviewCentre, VectorScale3f(FPreviewNormal, 0.01f)), FPreviewNormal,
               kOPlaneCutFeatureBaseFormDiscColour, FPreviewRadius + 0.2f);
    glEnable(GL_LIGHTING);
  };
  const auto model = [this, &viewDirection] {
    if (!FDisplayModel) return;
    // Blended facets depend on drawing order, so they are sorted for the current view direction at
    // every draw.
    FDisplayModel->SortFacetsByDepth(viewDirection);
    DrawSysModel(FDisplayModel.get(), viewDirection, 1, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
  };
  // Whatever lies behind the other as seen from the viewer goes first.
  if ((VectorDot3f(viewDirection, FPreviewNormal) >= 0) == f->SwapCutDirection) {
    // Looking along (0,0,-1) at the normal (0,0,1) gives -1, so an unswapped cut draws the model
    // first and the disc over it. Swapping the cut or looking from the other side reverses the
    // order; doing both restores it.
    model();
    disc();
  } else {
    disc();
    model();
  }
}

// ---- Automatic plane cut

TOPlaneCutAutoFeatureBaseForm::TOPlaneCutAutoFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOPlaneCutFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Auto plane cut"));
  // Relies on the base constructor having given the group a grid layout. That grid uses rows 0 to
  // 4, so the maximum offset takes row 5 and Auto sits beside Clear in row 4.
  auto* grid = static_cast<QGridLayout*>(GroupSettings->layout());
  TntLabel3 = NewLabel(GroupSettings, "TntLabel3", "Max Offset", "!Mordana_OPlaneCutFBF_Offset");
  EditMaxOffset = NewOffsetEdit(GroupSettings, "EditMaxOffset", -1, 0.5L);
  TntLabel4 = NewLabel(GroupSettings, "TntLabel4", "mm.", "!Mordana_OPlaneCutFBF_mm");
  grid->addWidget(TntLabel3, 5, 0);
  grid->addWidget(EditMaxOffset, 5, 1);
  grid->addWidget(TntLabel4, 5, 2);
  BtnAuto = NewButton(GroupSettings, "BtnAuto", "Auto", "!Mordana_Common_FBFAuto");
  grid->addWidget(BtnAuto, 4, 1);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  EditMaxOffset->OnChangeValue = [this](TObject*) { OffsetChange(EditMaxOffset); };
  connect(EditMaxOffset, &QLineEdit::editingFinished, this, [this] { OffsetTyped(EditMaxOffset); });
  connect(BtnAuto, &QPushButton::clicked, this, [this] { BtnAutoClick(); });
}

TOPlaneCutAutoFeature* TOPlaneCutAutoFeatureBaseForm::AutoFeature() const {
  return dynamic_cast<TOPlaneCutAutoFeature*>(GetFeature());
}

void TOPlaneCutAutoFeatureBaseForm::CopySettingsToFeature() {
  TOPlaneCutFeatureBaseForm::CopySettingsToFeature();
  TOPlaneCutAutoFeature* f = AutoFeature();
  if (FLoadingSettings || !f) return;
  f->MaxAutoOffset = static_cast<float>(EditMaxOffset->GetValue());
}

void TOPlaneCutAutoFeatureBaseForm::GetSettingsFromFeature() {
  TOPlaneCutFeatureBaseForm::GetSettingsFromFeature();
  TOPlaneCutAutoFeature* f = AutoFeature();
  if (!f) return;
  // The base method has already lowered the flag, so it is raised again; otherwise setting this
  // box would start a rebuild.
  FLoadingSettings = true;
  EditMaxOffset->SetValue(f->MaxAutoOffset);
  FLoadingSettings = false;
}

void TOPlaneCutAutoFeatureBaseForm::BtnAutoClick() {
  // The balls are placed first, so that GUIChange drops the old preview and rebuilds with the new
  // ones.
  if (TOPlaneCutAutoFeature* f = AutoFeature()) f->AutoPlaceControlPoints();
  GUIChange();
}

void TOPlaneCutAutoFeatureBaseForm::FormShow() {
  TOPlaneCutFeatureBaseForm::FormShow();
  TOPlaneCutAutoFeature* f = AutoFeature();
  // Asked after the base class has copied the settings and rebuilt the feature, so the search for
  // an opening sees its current state.
  BtnAuto->setEnabled(f && f->FindAutoPlane());
}

void RegisterPlaneCutEditors() {
  RegisterEditingEditor<TOPlaneCutFeatureBaseForm>("TOPlaneCutFeatureBaseForm");
  RegisterEditingEditor<TOPlaneCutAutoFeatureBaseForm>("TOPlaneCutAutoFeatureBaseForm");
}

namespace {
// Initialising this constant runs the registration as the program loads; the comma operator
// discards the call's void result and yields true.
const bool kOPlaneCutFeatureBaseFormRegistered = (RegisterPlaneCutEditors(), true);
}  // namespace
