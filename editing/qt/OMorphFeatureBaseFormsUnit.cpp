/*
 * Two editors that blend an output mesh towards a destination and draw the vectors behind the
 * blend. In both, a track bar position from 0 to 100 becomes a factor from 0 to 1 for the
 * feature's component, which works on the output without a full rebuild, and only if its OModel is
 * the feature's present output. A click is turned into a ray for PickAlong, which stores points in
 * the feature or marks vertices of the output. OpenGLDraw reads these back in mode 0.
 */
#include "editing/qt/OMorphFeatureBaseFormsUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>
#include <string>

#include "editing/BallPickingUnit.h"
#include "editing/OMorphFeatureUnit.h"
#include "editing/OWarpFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "meshops/puMorphComponentA.h"
#include "meshops/puWarpComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Colours as $BBGGRR.
constexpr TColor kFirstMatchColour = 0x008080;
constexpr TColor kMatchColour = 0x008000;
// With blue in the high byte, 0x00FFFF is full green and full red, which is yellow.
constexpr TColor kReverseMatchColour = 0x00FFFF;
constexpr TColor kRemainingColour = 0x0000FF;
// For the same reason 0xFF0000 is blue here and 0x0000FF is red.
constexpr TColor kDestPointColour = 0xFF0000;
constexpr TColor kInputPointColour = 0x0000FF;
constexpr TColor kGuideColour = 0x008000;
constexpr float kOMorphFeatureBaseFormsHeadAngle = 35.0f;
// A bit in the Flags of a vertex: PickAlong sets it, OpenGLDraw draws the vectors of vertices that
// have it, and Button2Click clears it.
constexpr uint32_t kOMorphFeatureBaseFormsSelected = 1;

QString OMorphFeatureBaseFormsRebuildTimeText(double seconds) {
  return QString::fromStdString(Format("Rebuild time: %6.2f seconds", {seconds}));
}

// Accepts a null form, so handlers can call it without a test of their own.
void Redraw(TAssemblyForm* document) {
  if (document) document->Redraw();
}

}  // namespace

// ---- Morph

TOMorphFeatureBaseForm::TOMorphFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Morph"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  voGroup1 = NewGroup(ClientPanel, "voGroup1", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(voGroup1);
  grid->addWidget(NewLabel(voGroup1, "TntLabel1", "Destination model"), 0, 0, 1, 2);
  ListBoxFeatureLinks = NewFeatureLinkList(voGroup1);
  grid->addWidget(ListBoxFeatureLinks, 1, 0);
  BtnAddLink = NewButton(voGroup1, "BtnAddLink", "Add", nullptr);
  grid->addWidget(BtnAddLink, 1, 1);
  TntCheckBoxPreregister = NewCheckBox(voGroup1, "TntCheckBoxPreregister", "Preregister work input model", true);
  grid->addWidget(TntCheckBoxPreregister, 2, 0, 1, 2);
  grid->addWidget(NewLabel(voGroup1, "TntLabel2", "Morph"), 3, 0, 1, 2);
  // The bar starts at 100, the full morph, which is also where BtnApplyClick puts it after a
  // rebuild.
  TntTrackBarMorph = NewTrackBar(voGroup1, "TntTrackBarMorph", 0, 100, 5, 100);
  grid->addWidget(TntTrackBarMorph, 4, 0, 1, 2);
  PBNumEditErrorAngle = NewRangeEdit<TPBNumEdit>(voGroup1, "PBNumEditErrorAngle", 0, 180, 135, 0);
  AddRow(grid, "TntLabel4", "Error  Angle", PBNumEditErrorAngle);
  TntLabel8 = NewLabel(voGroup1, "TntLabel8", "Error count");
  grid->addWidget(TntLabel8, 6, 0, 1, 2);
  TntLabel3 = NewLabel(voGroup1, "TntLabel3", "Rebuild time");
  grid->addWidget(TntLabel3, 7, 0, 1, 2);
  Button2 = NewButton(voGroup1, "Button2", "Clear Vectors", nullptr);
  grid->addWidget(Button2, 8, 0);
  chkboxShowIntersections = NewCheckBox(voGroup1, "chkboxShowIntersections", "Show intersections", true);
  grid->addWidget(chkboxShowIntersections, 8, 1);
  client->addWidget(voGroup1);
  TntButtonClear = NewButton(ClientPanel, "TntButtonClear", "Clear", nullptr);
  client->addWidget(TntButtonClear);
  FitGroups({voGroup1}, [this] { FitEditorToGroups(ClientPanel, this); });
  // The morph bar is not in this list: its handler works on the existing output at once, so it
  // needs no Apply.
  EnableApplyOnChange(this, {PBNumEditErrorAngle}, {TntCheckBoxPreregister});

  connect(TntTrackBarMorph, &QSlider::valueChanged, this, [this] { TntTrackBarMorphChange(); });
  connect(BtnAddLink, &QPushButton::clicked, this, [this] { BtnAddLinkClick(); });
  connect(TntButtonClear, &QPushButton::clicked, this, [this] { TntButtonClearClick(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(chkboxShowIntersections, &QCheckBox::clicked, this, [this] { Redraw(FAssemblyForm); });
}

// Null when there is no feature or it is of another type, so callers test the result before use.
TOMorphFeature* TOMorphFeatureBaseForm::Feature() const { return dynamic_cast<TOMorphFeature*>(GetFeature()); }

void TOMorphFeatureBaseForm::FormShow() {
  // Always beside the view at the same place.
  move(4, 500);
  // Cleared before the base call, so that the base FormShow finds a form that no longer counts as
  // shown for the first time.
  FFirstShow = false;
  TOFeatureBaseForm::FormShow();
}

void TOMorphFeatureBaseForm::CopySettingsToFeature() {
  TOMorphFeature* f = Feature();
  // While settings are being loaded the controls hold a mix of old and new values, which must not
  // be written back.
  if (!f || FLoadingSettings) return;
  f->PreRegister = TntCheckBoxPreregister->isChecked();
  f->ErrorAngle = static_cast<float>(PBNumEditErrorAngle->GetValue());
}

// The morph amount is not among the loaded settings; it lives only in the track bar.
void TOMorphFeatureBaseForm::GetSettingsFromFeature() {
  TOMorphFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  TntCheckBoxPreregister->setChecked(f->PreRegister);
  PBNumEditErrorAngle->SetValue(f->ErrorAngle);
  FLoadingSettings = false;
}

void TOMorphFeatureBaseForm::FeatureFormShown() { ShowModelLink(*ListBoxFeatureLinks, FAssemblyForm, Feature()); }

void TOMorphFeatureBaseForm::BtnApplyClick() {
  TntLabel3->setText(QStringLiteral("Rebuild time: Working....."));
  // setText only schedules a paint, and the rebuild keeps the event loop from running, so the text
  // has to be painted right now to be seen.
  TntLabel3->repaint();
  TOFeatureBaseForm::BtnApplyClick();
  // With signals blocked, setValue does not run the handler. The direct call below then runs it
  // exactly once, also when the bar already stood at 100 and would have sent no signal.
  const QSignalBlocker quiet(TntTrackBarMorph);
  TntTrackBarMorph->setValue(100);
  TntTrackBarMorphChange();
  if (TOMorphFeature* f = Feature()) TntLabel3->setText(OMorphFeatureBaseFormsRebuildTimeText(f->RebuildTime));
}

void TOMorphFeatureBaseForm::TntTrackBarMorphChange() {
  TOMorphFeature* f = Feature();
  if (!f) return;
  TpuMorphComponentA& morph = f->MorphComponent();
  // Before a rebuild the component may have no model, or one that is not the present output; the
  // blend must not be applied to either.
  if (!morph.OModel || morph.OModel != f->OutputMesh()) return;
  // Position 35 gives a factor of 0.35.
  const float t = static_cast<float>(TntTrackBarMorph->value()) / 100.0f;
  // The intersections are asked for only when the box is checked; otherwise a null pointer is
  // passed and the label shows the facet errors alone.
  if (chkboxShowIntersections->isChecked()) {
    int32_t intersections = 0;
    const int32_t folds = morph.ApplyMorph(&intersections, t);
    TntLabel8->setText(QString::fromStdString(Format("Errors in %d facets, %d intersections", {folds, intersections})));
  } else {
    TntLabel8->setText(QString::fromStdString(Format("Errors in %d facets", {morph.ApplyMorph(nullptr, t)})));
  }
  // The vertices were changed in place, so the mesh has to be marked before the redraw for the new
  // shape to appear.
  morph.OModel->RenderInvalid = 1;
  Redraw(FAssemblyForm);
}

void TOMorphFeatureBaseForm::BtnAddLinkClick() {
  TOMorphFeature* f = Feature();
  if (!f) return;
  // With no candidate, or one that is not a feature, nothing is linked; the list is refreshed
  // either way.
  if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkFeature(candidate);
  FeatureFormShown();
}

void TOMorphFeatureBaseForm::TntButtonClearClick() {
  TOMorphFeature* f = Feature();
  if (!f) return;
  // A match point at the origin means not picked yet. PickAlong fills only such points and
  // OpenGLDraw shows only the others.
  f->InputMatchPoint = f->DestMatchPoint = TVector3f{0, 0, 0};
  // Sends PickAlong back from marking vertices to picking match points.
  f->MorphDone = false;
  Redraw(FAssemblyForm);
}

void TOMorphFeatureBaseForm::Button2Click() {
  TOMorphFeature* f = Feature();
  // The mask clears the one bit on the vertices and keeps their other flags.
  if (TSysModel* output = f ? f->OutputMesh() : nullptr) output->Vertices.AndFlags(~kOMorphFeatureBaseFormsSelected);
  Redraw(FAssemblyForm);
}

void TOMorphFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (!FAssemblyForm) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  PickAlong(button, origin, direction);
}

// Has two phases, told apart by MorphDone. Before the morph, a click with any button sets the
// match points that are still missing; afterwards, a left click on the output marks a vertex whose
// vectors are to be drawn. It takes a ray instead of mouse coordinates, so it does not need a
// view.
void TOMorphFeatureBaseForm::PickAlong(TMouseButton button, const TVector3f& origin, const TVector3f& direction) {
  TOMorphFeature* f = Feature();
  if (!f) return;
  TSysModel* output = f->OutputMesh();
  TVector3f hit{};
  TSysFacet* facet = nullptr;
  if (f->MorphDone) {
    if (button == mbLeft && output && FirstFacetOnRay(*output, origin, direction, facet, hit)) {
      float d[3];
      for (int k = 0; k < 3; ++k) d[k] = VectorDistance3f(hit, facet->Vertex[k]->Position());
      const int corner = d[0] < d[1] && d[0] < d[2] ? 0 : d[1] < d[0] && d[1] < d[2] ? 1 : 2;
      facet->Vertex[corner]->Flags |= kOMorphFeatureBaseFormsSelected;
    }
  } else {
    // A point already picked is kept until TntButtonClearClick resets it. The input and the
    // destination are tested with the same ray, so one click can set both points.
    if (VectorLength3f(f->InputMatchPoint) == 0) {
      // Without an input model the point is picked on the output instead.
      TSysModel* input = f->GetInputModel() ? f->GetInputModel() : output;
      if (input && FirstFacetOnRay(*input, origin, direction, facet, hit)) f->InputMatchPoint = hit;
    }
    TSysModel* destination = f->DestinationModel();
    if (VectorLength3f(f->DestMatchPoint) == 0 && destination &&
        FirstFacetOnRay(*destination, origin, direction, facet, hit))
      f->DestMatchPoint = hit;
  }
  Redraw(FAssemblyForm);
}

void TOMorphFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOMorphFeature* f = Feature();
  if (!f || mode != 0) return;
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  const float t = static_cast<float>(TntTrackBarMorph->value()) / 100.0f;
  if (TSysModel* output = f->OutputMesh()) {
    for (TSysVertex* v : output->Vertices) {
      // Marked vertices without morph data are skipped, as there is nothing to draw for them.
      const TvdtMorphData* d = (v->Flags & kOMorphFeatureBaseFormsSelected) ? MorphDataOf(v) : nullptr;
      if (!d) continue;
      const TVector3f p = v->Position();
      // These arrows run from the vertex to its candidates, and the first candidate gets a colour
      // of its own.
      if (d->Candidates)
        for (int32_t i = 0; i < d->Candidates->Count(); ++i)
          DrawArrow3D(p, d->Candidates->Get(i)->Position(), i == 0 ? kFirstMatchColour : kMatchColour,
                      i == 0 ? kFirstMatchColour : kMatchColour, kOMorphFeatureBaseFormsHeadAngle, 0.15f, 0.05f);
      // Here the arrows run the other way, from the candidate to the vertex.
      if (d->ReverseCandidates)
        for (int32_t i = 0; i < d->ReverseCandidates->Count(); ++i)
          DrawArrow3D(d->ReverseCandidates->Get(i)->Position(), p, kReverseMatchColour, kReverseMatchColour,
                      kOMorphFeatureBaseFormsHeadAngle, 0.15f, 0.05f);
      // The part of the displacement still to go: with a length of 10 and the bar at 70, the arrow
      // is 3 long, and at 100 it shrinks to nothing.
      DrawArrow3D(p, VectorAdd3f(p, VectorScale3f(d->Displacement, 1 - t)), kRemainingColour, kRemainingColour,
                  kOMorphFeatureBaseFormsHeadAngle, 0.15f, 0.05f);
    }
  }
  TpuMorphComponentA& morph = f->MorphComponent();
  TSysModel* input = f->GetInputModel();
  // The textured copy is drawn only when the input has textures and the component holds all its
  // models. Position 40 gives 255 - 102 = 153, and position 0 gives 255, the most transparent.
  if (input && !input->Textures.empty() && morph.TextureSource && morph.OModel && morph.TexturedCopy) {
    // Opaque at full morph: the level counts transparency.
    morph.TexturedCopy->TransparencyLevel =
        static_cast<uint8_t>(255 - std::nearbyint(TntTrackBarMorph->value() * 2.55));
    TVector3f viewDirection{0, 0, -1};
    if (FAssemblyForm) FAssemblyForm->GetViewDirection(viewDirection);
    // Blending is needed for this one model only and is turned off again, so that the spheres
    // below are drawn opaque.
    glEnable(GL_BLEND);
    DrawSysModel(morph.TexturedCopy, viewDirection, 0, /*Wireframe=*/false, 1, nullptr, /*Lighting=*/true, 1.0f);
    glDisable(GL_BLEND);
  }
  if (VectorLength3f(f->DestMatchPoint) > 0) DrawSphere3D(f->DestMatchPoint, kDestPointColour, 10, 0.5f);
  if (VectorLength3f(f->InputMatchPoint) > 0) DrawSphere3D(f->InputMatchPoint, kInputPointColour, 10, 0.5f);
}

// ---- Warp

TOWarpFeatureBaseForm::TOWarpFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Warp"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  grid->addWidget(NewLabel(GroupSettings, "TntLabel1", "Destination shape"), 0, 0);
  ListBoxFeatureLinks = NewFeatureLinkList(GroupSettings);
  grid->addWidget(ListBoxFeatureLinks, 1, 0);
  grid->addWidget(NewLabel(GroupSettings, "TntLabel2", "Warp"), 2, 0);
  TntTrackBarWarp = NewTrackBar(GroupSettings, "TntTrackBarWarp", 0, 100, 5, 100);
  grid->addWidget(TntTrackBarWarp, 3, 0);
  TntLabel7 = NewLabel(GroupSettings, "TntLabel7", "Local quality");
  grid->addWidget(TntLabel7, 4, 0);
  Button2 = NewButton(GroupSettings, "Button2", "Clear Vectors", nullptr);
  grid->addWidget(Button2, 5, 0);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  connect(TntTrackBarWarp, &QSlider::valueChanged, this, [this] { TntTrackBarWarpChange(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
}

// Null when there is no feature or it is not a warp, which the handlers below test for.
TOWarpFeature* TOWarpFeatureBaseForm::Feature() const { return dynamic_cast<TOWarpFeature*>(GetFeature()); }

void TOWarpFeatureBaseForm::FormShow() {
  move(4, 500);
  FFirstShow = false;
  TOFeatureBaseForm::FormShow();
}

void TOWarpFeatureBaseForm::CopySettingsToFeature() {
  TOWarpFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  // Unlike the morph amount, the warp amount is a setting of the feature and is stored with it.
  f->fWarpValue = static_cast<float>(TntTrackBarWarp->value()) / 100.0f;
}

void TOWarpFeatureBaseForm::GetSettingsFromFeature() {
  TOWarpFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  // Rounded, because a cast alone cuts off the fraction: 0.348 gives 34.8 and so position 35, not
  // 34.
  TntTrackBarWarp->setValue(static_cast<int>(std::nearbyint(f->fWarpValue * 100)));
  FLoadingSettings = false;
}

void TOWarpFeatureBaseForm::FeatureFormShown() { ShowModelLink(*ListBoxFeatureLinks, FAssemblyForm, Feature()); }

void TOWarpFeatureBaseForm::TntTrackBarWarpChange() {
  TOWarpFeature* f = Feature();
  if (!f) return;
  // Stored before the model is tested, so a position chosen while there is no result yet is kept
  // in the feature.
  f->fWarpValue = static_cast<float>(TntTrackBarWarp->value()) / 100.0f;
  TpuWarpComponentA& warp = f->WarpComponent();
  if (!warp.OModel || warp.OModel != f->OutputMesh()) return;
  TntLabel7->setText(QString::fromStdString(Format("Errors in %d facets", {warp.ApplyMorph(nullptr, f->fWarpValue)})));
  warp.OModel->RenderInvalid = 1;
  Redraw(FAssemblyForm);
}

void TOWarpFeatureBaseForm::Button2Click() {
  // Only iGuide is reset here; the stored guide points are left alone and the warp is not applied
  // again.
  if (TOWarpFeature* f = Feature()) f->iGuide = 0;
  Redraw(FAssemblyForm);
}

void TOWarpFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (!FAssemblyForm) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, nullptr, x, y);
  PickAlong(button, origin, direction);
}

void TOWarpFeatureBaseForm::PickAlong(TMouseButton button, const TVector3f& origin, const TVector3f& direction) {
  TOWarpFeature* f = Feature();
  if (!f) return;
  // Comes first because the ray is tested against the component's TargetModel or OModel, both read
  // just below.
  f->AttachModels();
  TpuWarpComponentA& warp = f->WarpComponent();
  // A left click goes to the target only while iSelect is 1; otherwise, and for the right button
  // in any case, the click is looked up on OModel.
  TSysModel* model = f->iSelect == 1 && button == mbLeft ? warp.TargetModel : warp.OModel;
  TVector3f hit{};
  TSysFacet* facet = nullptr;
  if (!model || !FirstFacetOnRay(*model, origin, direction, facet, hit)) return;
  if (button == mbLeft) {
    // A false answer is reported as the limit of guide pairs being reached, and the message takes
    // its number from kMaxGuides.
    if (!f->AddGuidePoint(hit))
      ShowWarning(Format("No more than %d guide pairs can be placed. Remove a pair with the right button first.",
                         {TOWarpFeature::kMaxGuides}));
  } else if (button == mbRight) {
    // Removal goes by the point hit on the surface, so a right click that misses the model changes
    // nothing.
    f->RemoveGuideNear(hit);
  }
  Redraw(FAssemblyForm);
}

void TOWarpFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOWarpFeature* f = Feature();
  if (!f || mode != 0) return;
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  // One arrow per guide pair, from the source point to the target point with the same index; both
  // arrays must hold at least GuideCount entries.
  for (int32_t i = 0; i < f->GuideCount(); ++i)
    DrawArrow3D(f->SourceGuides[static_cast<size_t>(i)], f->TargetGuides[static_cast<size_t>(i)], kGuideColour,
                kGuideColour, kOMorphFeatureBaseFormsHeadAngle, 0.3f, 0.1f);
}

void RegisterMorphFeatureEditors() {
  RegisterEditingEditor<TOMorphFeatureBaseForm>("TOMorphFeatureBaseForm");
  RegisterEditingEditor<TOWarpFeatureBaseForm>("TOWarpFeatureBaseForm");
}

namespace {
// Initializing this constant registers both editors during static initialization; its value only
// gives the call a place to run.
const bool kOMorphFeatureBaseFormsRegistered = (RegisterMorphFeatureEditors(), true);
}  // namespace
