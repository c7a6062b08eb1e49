/*
 * Gives the material editors their common steps: turning a window point into a point on the output
 * mesh, painting the facets around that point, toggling model nodes among a feature's links, and
 * keeping the undo and redo buttons in step with the strokes. Nothing is stored here; the mesh and
 * the strokes stay with the feature that is passed in. The target found by the pick is what the
 * drawing function takes as the centre of its sphere.
 */
#include "hearing/shell/qt/OAddRemoveMaterialFormSupport.h"

#include <GL/gl.h>

#include <QLayout>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <chrono>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureSharedState.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "view/niColorMapUnit.h"

double AddRemoveMaterialSteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool AddRemoveMaterialTarget(TOAddRemoveMaterialFeature& feature, int32_t x, int32_t y, TVector3f& target) {
  TAssemblyForm* document = feature.GetAssemblyForm();
  TSysModel* output = feature.OutputMesh();
  if (!document || !output || output->Facets.Count == 0) return false;
  TVector3f origin{0, 0, 0}, direction{0, 0, 0};
  document->ModelPointAt(origin, direction, output, x, y);
  // The direction starts at zero, so a pick that left it untouched stops here, before the vector
  // is normalised by its length.
  if (VectorSqrLength3f(direction) == 0) return false;
  // The sculpting moves facets under any search structure built before, so
  // the ray is met on the mesh as it is now.
  return IntersectRayWithModel(*output, origin, VectorNormalize3f(direction), target);
}

void DrawAddRemoveMaterialTargetArea(TOAddRemoveMaterialFeature& feature, const TVector3f& target, float radius) {
  TSysModel* output = feature.OutputMesh();
  if (!output) return;
  glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glColor4ub(0, 0, 128, 48);
  // In front of the surface it covers.
  glDepthRange(0, 0.9998);
  glBegin(GL_TRIANGLES);
  // The callback runs between glBegin and glEnd, where OpenGL accepts little more than vertex
  // data, so state changes must stay outside it.
  ForEachFacetInSphere(
      target, *output, radius,
      [](const TVector3f& a, const TVector3f& b, const TVector3f& c) {
        glVertex3f(a.X, a.Y, a.Z);
        glVertex3f(b.X, b.Y, b.Z);
        glVertex3f(c.X, c.Y, c.Z);
      },
      nullptr);
  glEnd();
  // The depth range belongs to the viewport attributes, which the push above does not save, so it
  // is set by hand. At depth 0.5 the overlay gets 0.4999, and a surface drawn with this range gets
  // 0.50005, just behind it.
  glDepthRange(0.0001, 1.0);
  glPopAttrib();
}

void ShowAddRemoveMaterialModelNodes(TOAddRemoveMaterialFeature& feature, bool inputs, bool visible, bool olderNodes) {
  TFeatureLinkList* list = inputs ? feature.GetInputs() : feature.GetDependants();
  if (!list) return;
  for (int32_t i = 0; i < list->Count(); ++i) {
    TObject* node = TFeatureSharedState::FeatureOfEntry(list->Get(i));
    const bool model = dynamic_cast<TPModelFeature*>(node) != nullptr;
    const bool older = olderNodes && dynamic_cast<TPFacetmodelFeatureForm*>(node) != nullptr;
    if (!model && !older) continue;
    if (IFeatureInterface* f = GetFeatureInterface(node)) f->SetVisible(visible);
  }
}

void AddRemoveMaterialStrokeButton(TOAddRemoveMaterialFeature& feature, bool undo, QPushButton* undoButton,
                                   QPushButton* redoButton) {
  (undo ? redoButton : undoButton)->setEnabled(true);
  const bool left = undo ? feature.UndoStroke() : feature.RedoStroke();
  if (!left) (undo ? undoButton : redoButton)->setEnabled(false);
}

void AddRemoveMaterialClearButton(TOAddRemoveMaterialFeature& feature, QPushButton* undoButton,
                                  QPushButton* redoButton) {
  feature.ClearStrokes();
  undoButton->setEnabled(false);
  redoButton->setEnabled(false);
}

void FitAddRemoveMaterialForm(QWidget& form, QWidget& client) {
  // The inner layout is brought up to date first, because adjustSize works from size hints that
  // would otherwise still hold the old group heights.
  client.layout()->activate();
  client.updateGeometry();
  if (QLayout* own = form.layout()) own->activate();
  form.adjustSize();
}

bool AddRemoveMaterialColorMapMouseUp(TOAddRemoveMaterialFeature& feature, TMouseButton button, TShiftState shift,
                                      int32_t x, int32_t y) {
  TniColorMap& c = *feature.GetColorMap();
  if (!c.MouseUp(button, shift, x, y)) return false;
  // Capped after the map has handled the release and before the event, so listeners read the final
  // value: with MaxValueMax at 2, a maximum of 2.5 reaches them as 2.
  c.ColorScale_Max = std::min(c.ColorScale_Max, feature.MaxValueMax);
  if (c.OnColorScaleChange) c.OnColorScaleChange();
  return true;
}
