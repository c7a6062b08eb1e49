/*
 * Keeps a list of text labels, each tied by a leader line to a marker on the models, and draws
 * them over the scene. The feature owns the annotations and each annotation owns its marker; the
 * base class reaches the markers through Markers, in list order. In the opaque pass the feature
 * draws each marker and then hands its position to the annotation as the anchor. Gathering
 * refreshes the list of shown models and leaves the annotations alone.
 */
#include "inspection/IAnnotationsFeatureUnit.h"

#include <GL/gl.h>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/IFeatureSharedUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qeModelSizeUnit.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TIAnnotationsFeature);

// The marker has to exist before Reset, which writes to it.
TqeAnnotation::TqeAnnotation() : Point(std::make_unique<TniUserControlledPoint>()) { Reset(); }

TqeAnnotation::~TqeAnnotation() = default;

void TqeAnnotation::Reset() {
  Point->HasBeenSet = false;
  Point->Dragging = false;
  LabelOffsetX = 10;
  LabelOffsetY = 10;
  LastMouseX = 0;
  LastMouseY = 0;
  Dragging = false;
  Visible = true;
  Lines.clear();
  Selected = false;
  ListId = 0;
}

namespace {

void GLVertex(const TVector3f& p) { glVertex3f(p.X, p.Y, p.Z); }

}  // namespace

void TqeAnnotation::Draw(const TVector3f& Anchor, bool EditorVisible, TAssemblyForm* Document) {
  if (!Visible || Document == nullptr || Document->GetRenderer() == nullptr) return;
  TwyOpenGLWindowComponentA* view = Document->GetRenderer()->View;
  if (view == nullptr) return;
  // The box depends on the current view, so its display list is compiled afresh on each draw and
  // the old one deleted first. This needs a current OpenGL context.
  if (ListId != 0) glDeleteLists(ListId, 1);
  ListId = glGenLists(1);

  TVector3f textOrigin = Anchor;
  // textOrigin goes in as the anchor and is used afterwards as the base of the text; the corners
  // k1 to k4 run around the box.
  TVector3f k1, k2, k3, k4, right, up;
  ComputeLabelBoxW(*view, Lines, textOrigin, k1, k2, k3, k4, right, up, LabelOffsetX, LabelOffsetY);

  glDisable(GL_LIGHTING);
  glColor4ub(255, 255, 255, 255);
  // Squeezing the depth range to the front puts the box over the model. The outline's range is
  // narrower still, which keeps it in front of the fill.
  glDepthRange(0, 0.01);
  // glGenLists answers 0 on failure; the fill is then left out, while outline, text and leader are
  // still drawn.
  if (ListId != 0) {
    glNewList(ListId, GL_COMPILE);
    glBegin(GL_TRIANGLES);
    for (const TVector3f* p : {&k1, &k3, &k4, &k1, &k2, &k3}) GLVertex(*p);
    glEnd();
    glEndList();
    glCallList(ListId);
  }

  // A selected label is outlined in grey only while the editor is shown.
  const bool highlighted = EditorVisible && Selected;
  const auto outline = [highlighted] {
    if (highlighted)
      glColor4ub(192, 192, 192, 255);
    else
      glColor4ub(0, 0, 0, 255);
  };
  outline();
  glDepthRange(0, 0.0001);
  glDisable(GL_LINE_STIPPLE);
  glLineWidth(1);
  glBegin(GL_LINE_LOOP);
  for (const TVector3f* p : {&k1, &k2, &k3, &k4}) GLVertex(*p);
  glEnd();

  // The first line is the top one.
  glColor4ub(0, 0, 0, 0);
  const auto n = static_cast<float>(Lines.size());
  // Of three lines, the first sits at 2/3 of up, the second at 1/3 and the last at 0. Without
  // lines the loop does not run, so there is no division by zero.
  for (size_t k = 0; k < Lines.size(); ++k)
    DrawText3D(VectorAdd3f(textOrigin, VectorScale3f(up, (n - 1 - static_cast<float>(k)) / n)), Lines[k]);
  glDepthRange(0, 1);

  // The leader goes to the middle of the box edge nearest to the anchor; a
  // later edge wins only when strictly nearer.
  const TVector3f mids[4] = {VectorMidpoint3f(k1, k4), VectorMidpoint3f(k4, k3), VectorMidpoint3f(k3, k2),
                             VectorMidpoint3f(k2, k1)};
  TVector3f nearest = mids[0];
  float best = VectorDistance3f(mids[0], Anchor);
  for (int i = 1; i < 4; ++i)
    if (const float d = VectorDistance3f(mids[i], Anchor); d < best) {
      best = d;
      nearest = mids[i];
    }
  // Dashed through the model, solid where it is not hidden.
  outline();
  glEnable(GL_LINE_STIPPLE);
  // The pattern's bits alternate and are stretched by 3, giving three pixels on and three off. The
  // front depth range makes these dashes visible through the model.
  glLineStipple(3, 0xAAAA);
  glDepthRange(0, 0.0001);
  glBegin(GL_LINES);
  GLVertex(Anchor);
  GLVertex(nearest);
  glEnd();
  glDisable(GL_LINE_STIPPLE);
  // Nearly the full depth range lets the depth test hide this solid line behind the model, where
  // only the dashes remain.
  glDepthRange(0.0001, 1);
  glBegin(GL_LINES);
  GLVertex(Anchor);
  GLVertex(nearest);
  glEnd();
  // Depth range and lighting are put back for whatever is drawn next.
  glDepthRange(0, 1);
  glEnable(GL_LIGHTING);
}

TIAnnotationsFeature::TIAnnotationsFeature(TAssemblyForm* document)
    : TIMarkerFeature(document), FGathered(std::make_unique<TFeatureLinkList>()) {}

TIAnnotationsFeature::~TIAnnotationsFeature() = default;

TqeAnnotation* TIAnnotationsFeature::GetAnnotation(int32_t index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return FAnnotations[static_cast<size_t>(index)].get();
}

// An index outside the list, such as -1, deselects all annotations but is still stored in
// SelectedIndex.
void TIAnnotationsFeature::SelectAnnotation(int32_t index) {
  SelectedIndex = index;
  for (const auto& a : FAnnotations) a->Selected = false;
  if (TqeAnnotation* a = GetAnnotation(index)) a->Selected = true;
}

// Destroys the annotation and its marker, so pointers obtained earlier from GetAnnotation or
// Markers must not be used afterwards.
void TIAnnotationsFeature::DeleteAnnotation(int32_t index) {
  if (GetAnnotation(index) == nullptr) return;
  FAnnotations.erase(FAnnotations.begin() + index);
}

void TIAnnotationsFeature::ClearAnnotations() {
  FAnnotations.clear();
  // Replaced by an empty list, not by null, so that readers always find a list.
  FGathered = std::make_unique<TFeatureLinkList>();
  Cleared = true;
}

// The list holds owning pointers, so the returned address stays valid when later additions make
// the list grow.
TqeAnnotation* TIAnnotationsFeature::AddAnnotation() {
  auto a = std::make_unique<TqeAnnotation>();
  // Sized like the markers the last gathering sized, so that a new marker
  // is hit as easily as the others.
  if (const float r = ModelSizeOnePercent(*FWorkModel); r > 0) a->Point->Radius = r;
  FAnnotations.push_back(std::move(a));
  return FAnnotations.back().get();
}

TIFeatureMarkers TIAnnotationsFeature::Markers() const {
  TIFeatureMarkers markers;
  markers.reserve(FAnnotations.size());
  for (const auto& a : FAnnotations) markers.push_back(a->Point.get());
  return markers;
}

void TIAnnotationsFeature::GatherModels() {
  // The previous list goes only when a new one comes, as the scanning
  // workflow reads it between gatherings.
  if (std::unique_ptr<TFeatureLinkList> list = GatherShownModels()) FGathered = std::move(list);
}

void TIAnnotationsFeature::Rebuild() {
  RunRebuild(4, "IAnnotations_str_Error1", "Unable to build Annotations", [this] {
    if (GetAssemblyForm() != nullptr) GatherModels();
  });
}

void TIAnnotationsFeature::OpenGLDraw(int32_t mode) {
  TIMarkerFeature::OpenGLDraw(mode);
  const bool editorVisible = EditorVisible();
  // Labels also appear with the editor closed, as long as the feature is visible.
  if (mode != 0 || !(editorVisible || GetVisible())) return;
  for (const auto& a : FAnnotations) {
    a->Point->Draw();
    a->Draw(a->Point->Position, editorVisible, GetAssemblyForm());
  }
}

void RegisterInspectionAnnotationsFeature() {
  RegisterFeatureClass("TIAnnotationsFeature", [](TAssyForm* d) { return std::make_unique<TIAnnotationsFeature>(d); });
}

namespace {
// Registers the class during static initialisation, before a document can ask for it by name.
const bool kIAnnotationsFeatureRegistered = (RegisterInspectionAnnotationsFeature(), true);
}  // namespace
