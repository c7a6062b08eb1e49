/*
 * Keeps two sets of outlines: one for hovering, found for the current view, and one taken at the
 * press that stays the same for the whole drag. A mouse move without a drag looks for the nearest
 * outline point. A press on that point creates a drag item and a snapshot of the output, further
 * moves feed both to the preview, and the release hands the item to the feature. A set FDragItem
 * is what marks a drag, and the drag outlines and the snapshot are dropped together with it.
 */
#include "editing/qt/OModifySilhouetteFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

#include "editing/OModifySilhouetteFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/FormatText.h"
#include "view/ibRenderer.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// How near, in pixels, the mouse must come to the outline to grab it.
constexpr float kGrabPixels = 8.0f;

// The comparison is exact, with no tolerance. ViewDir is a copy of the direction at the press, so
// any turn of the view, however small, counts as a change.
bool SameDirection(const TVector3f& a, const TVector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

}  // namespace

TOModifySilhouetteFeatureBaseForm::TOModifySilhouetteFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Modify silhouette"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  lblRadius = NewLabel(GroupSettings, "lblRadius", "Radius: 0.00");
  grid->addWidget(lblRadius, 0, 0);
  // The range 0 to 10 belongs with the divisor in TrackRadius and the factor in
  // GetSettingsFromFeature; the three must change together.
  TrackBarRadius = NewTrackBar(GroupSettings, "TrackBarRadius", 0, 10, 1, 0);
  grid->addWidget(TrackBarRadius, 1, 0);
  btnClear = NewButton(GroupSettings, "btnClear", "C&lear", nullptr);
  grid->addWidget(btnClear, 2, 0, Qt::AlignLeft);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  connect(TrackBarRadius, &QSlider::valueChanged, this, [this] {
    TrackBarRadiusChange();
    // Loading the settings moves the bar too, and that must not count as an edit.
    if (!FLoadingSettings) SetApplyEnabled(true);
  });
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
}

// Defined here because the header only forward declares the types held by unique_ptr, and
// destroying them needs their full definitions.
TOModifySilhouetteFeatureBaseForm::~TOModifySilhouetteFeatureBaseForm() = default;

TOModifySilhouetteFeature* TOModifySilhouetteFeatureBaseForm::Feature() const {
  return dynamic_cast<TOModifySilhouetteFeature*>(GetFeature());
}

void TOModifySilhouetteFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

TVector3f TOModifySilhouetteFeatureBaseForm::ViewDirection() const {
  TVector3f direction{0, 0, -1};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(direction);
  return direction;
}

void TOModifySilhouetteFeatureBaseForm::SetCursor(bool sizeAll) {
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  if (renderer && renderer->View) renderer->View->SetCursor(sizeAll ? TViewCursor::SizeAll : TViewCursor::Default);
}

float TOModifySilhouetteFeatureBaseForm::ScreenDistance(const TVector3f& a, const TVector3f& b) const {
  TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
  TVector3f sa = a, sb = b;
  if (renderer && renderer->View) {
    renderer->View->ConvertPointF(0, a, /*SkipSetup=*/false, sa);
    renderer->View->ConvertPointF(0, b, /*SkipSetup=*/false, sb);
  }
  // Depth is left out. Points shown at (100, 50) and (103, 54) are 5 apart, near enough for a
  // grab. Without a view the plain X and Y of the points are compared.
  return std::hypot(sa.X - sb.X, sa.Y - sb.Y);
}

// ---- Settings

float TOModifySilhouetteFeatureBaseForm::TrackRadius() const {
  TOModifySilhouetteFeature* f = Feature();
  if (!f) return 0;
  // Ten equal steps between the limits: with 1 and 11, position 3 gives 1 + 10 * 3 / 10 = 4.
  return f->MinRadius + (f->MaxRadius - f->MinRadius) * static_cast<float>(TrackBarRadius->value()) / 10.0f;
}

void TOModifySilhouetteFeatureBaseForm::TrackBarRadiusChange() {
  lblRadius->setText(QString::fromStdString(Format("Radius: %4.2f mm", {TrackRadius()})));
}

void TOModifySilhouetteFeatureBaseForm::CopySettingsToFeature() {
  TOModifySilhouetteFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->Radius = TrackRadius();
}

void TOModifySilhouetteFeatureBaseForm::GetSettingsFromFeature() {
  TOModifySilhouetteFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  const float span = f->MaxRadius - f->MinRadius;
  // The inverse of TrackRadius, rounded to the nearest step: with limits 1 and 11 a radius of 4.4
  // gives position 3, shown as 4.00. Equal limits would divide by zero, so the bar goes to 0.
  const int position = span != 0 ? static_cast<int>(std::lround((f->Radius - f->MinRadius) / span * 10)) : 0;
  TrackBarRadius->setValue(position);
  // Called directly because setValue sends no signal when the position stays the same, while the
  // limits, and so the text, may differ.
  TrackBarRadiusChange();
  FLoadingSettings = false;
  SetApplyEnabled(false);
}

// ---- Show, hide and the view

void TOModifySilhouetteFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
  RefreshSilhouettes();
}

void TOModifySilhouetteFeatureBaseForm::FormHide() {
  DropAll();
  TOFeatureBaseForm::FormHide();
}

void TOModifySilhouetteFeatureBaseForm::RefreshSilhouettes() {
  // The old outlines go first, since they belong to the output as it was before the rebuild.
  ViewReset();
  RebuildFeature();
  ViewChanged();
}

void TOModifySilhouetteFeatureBaseForm::ViewChanged() {
  TOModifySilhouetteFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  FSilhouettes = output ? f->GetSilhouettes(*output, ViewDirection()) : nullptr;
  // The hover point lay on the outlines just replaced, so it is void until the next mouse move
  // finds a new one.
  FHover = false;
  Redraw();
}

void TOModifySilhouetteFeatureBaseForm::ViewReset() {
  FSilhouettes.reset();
  FHover = false;
}

// Ends a drag but leaves the output as it is. To get the undeformed model back, assign FSnapshot
// to the output before calling this.
void TOModifySilhouetteFeatureBaseForm::DropDrag() {
  FDragItem.reset();
  FDragSilhouettes.reset();
  FDisplaySilhouettes.reset();
  FSnapshot.reset();
}

void TOModifySilhouetteFeatureBaseForm::DropAll() {
  DropDrag();
  FSilhouettes.reset();
  FHover = false;
  SetCursor(false);
}

void TOModifySilhouetteFeatureBaseForm::btnClearClick() {
  if (TOModifySilhouetteFeature* f = Feature()) f->ClearItems();
  ViewReset();
  RebuildFeature();
  ViewChanged();
}

// ---- Mouse

bool TOModifySilhouetteFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseMove(shift, x, y);
  TOModifySilhouetteFeature* f = Feature();
  if (!f || !FAssemblyForm) return false;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  if (!FDragItem) {
    FHover = false;
    // The search may fill FHoverPoint even when the outline is too far from the mouse, so the
    // point counts only while FHover is true.
    if (FSilhouettes && NearestSplinePointToRay(*FSilhouettes, origin, direction, FHoverPoint) < 1e6f)
      FHover = ScreenDistance(FHoverPoint, origin) <= kGrabPixels;
    Redraw();
    SetCursor(FHover);
    return false;
  }
  if (!SameDirection(ViewDirection(), FDragItem->ViewDir)) {
    // The view turned: the outline grabbed no longer faces the viewer.
    if (TSysModel* output = f->OutputMesh(); output && FSnapshot) {
      // Must come before DropDrag, which destroys the snapshot.
      output->Assign(*FSnapshot);
      output->RenderInvalid = 1;
    }
    DropDrag();
    Redraw();
    return false;
  }
  FDragItem->ptMouseEnd = origin;
  FDragItem->vMouseEnd = direction;
  // Both previews are given the state at the press, not the result of the last move, so the
  // deformation does not pile up while the mouse travels.
  f->PreviewModel(*FDragItem, *FSnapshot, FGrabbed);
  f->PreviewSplines(*FDragItem, *FDragSilhouettes, FGrabbed, *FDisplaySilhouettes);
  SetCursor(true);
  Redraw();
  return false;
}

void TOModifySilhouetteFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x,
                                                      int32_t y) {
  TOModifySilhouetteFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (button != mbLeft || !output || !FAssemblyForm) return;
  DropDrag();
  const TVector3f view = ViewDirection();
  FDragSilhouettes = f->GetSilhouettes(*output, view);
  if (!FDragSilhouettes) return;
  FDisplaySilhouettes = std::make_unique<TSysSplineList>();
  FDisplaySilhouettes->Assign(*FDragSilhouettes, /*CopyModels=*/false);
  FSnapshot = std::make_unique<TSysModel>();
  // Copied before any preview changes the output; a cancelled drag is undone from this copy.
  FSnapshot->Assign(*output);
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  FDragItem = std::make_unique<TModifySilhouetteItem>();
  FDragItem->ViewDir = view;
  FDragItem->ptMouseStart = FDragItem->ptMouseEnd = origin;
  FDragItem->vMouseStart = FDragItem->vMouseEnd = direction;
  // Fixed for the whole drag: moving the track bar afterwards does not change this item.
  FDragItem->Radius = TrackRadius();
  // Only a press on the outline the mouse hovers over starts a drag.
  if (!FHover || NearestSplinePointToRay(*FDragSilhouettes, origin, direction, FGrabbed) >= 1e6f ||
      ScreenDistance(FGrabbed, FHoverPoint) > kGrabPixels)
    DropDrag();
  Redraw();
}

void TOModifySilhouetteFeatureBaseForm::UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                                    int32_t /*y*/) {
  TOModifySilhouetteFeature* f = Feature();
  if (!f || !FDragItem) return;
  // The feature takes ownership of the item, so this must come before DropDrag, which would
  // destroy it. The release of any button ends the drag.
  f->AddItem(std::move(FDragItem));
  DropDrag();
  SetApplyEnabled(true);
  ViewChanged();
}

// ---- Drawing

void TOModifySilhouetteFeatureBaseForm::DrawRadiusSphere(const TVector3f& centre, float radius) const {
  TOModifySilhouetteFeature* f = Feature();
  TSysModel* output = f ? f->OutputMesh() : nullptr;
  if (!output) return;
  glDisable(GL_LIGHTING);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The transparent facets are tested against the depth buffer but not written to it, so they do
  // not hide what is drawn later.
  glDepthMask(GL_FALSE);
  // Drawn a hair nearer than the surface it lies on, so it is not hidden.
  glDepthRange(0, 0.9999);
  // An alpha of 0x30 is 48 of 255, about 19 percent opaque.
  glColor4ub(0, 0, 255, 0x30);
  glBegin(GL_TRIANGLES);
  // OpenGL accepts little more than vertex data between glBegin and glEnd, so the callback must do
  // nothing but emit corners.
  ForEachFacetInSphere(
      centre, *output, radius,
      [](const TVector3f& a, const TVector3f& b, const TVector3f& c) {
        glVertex3f(a.X, a.Y, a.Z);
        glVertex3f(b.X, b.Y, b.Z);
        glVertex3f(c.X, c.Y, c.Z);
      },
      nullptr);
  glEnd();
  glDepthRange(0.0001, 1);
  glDepthMask(GL_TRUE);
  glEnable(GL_LIGHTING);
}

void TOModifySilhouetteFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  // A drag draws the previewed outline and the item's own radius; hovering draws the current
  // outline and the track bar's radius. In both cases the lines belong to mode 0 and the sphere to
  // the other modes.
  if (FDragItem) {
    if (mode == 0 && FDisplaySilhouettes) {
      glDisable(GL_LIGHTING);
      FDisplaySilhouettes->DrawLines(4);
      glEnable(GL_LIGHTING);
    } else if (mode != 0) {
      DrawRadiusSphere(FGrabbed, FDragItem->Radius);
    }
    return;
  }
  if (mode == 0) {
    if (FSilhouettes) {
      glDisable(GL_LIGHTING);
      FSilhouettes->DrawLines(4);
      glEnable(GL_LIGHTING);
    }
  } else if (FHover) {
    DrawRadiusSphere(FHoverPoint, TrackRadius());
  }
}

void RegisterModifySilhouetteFeatureEditor() {
  RegisterEditingEditor<TOModifySilhouetteFeatureBaseForm>("TOModifySilhouetteFeatureBaseForm");
}

namespace {
// The comma expression registers the editor and then yields true, so the registration runs during
// static initialization, without an explicit call.
const bool kOModifySilhouetteFeatureBaseFormRegistered = (RegisterModifySilhouetteFeatureEditor(), true);
}  // namespace
