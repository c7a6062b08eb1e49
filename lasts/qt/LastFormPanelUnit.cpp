/*
 * Shared helpers for the last forms: texts with an English fallback, panel placement, and picking
 * and dragging balls on a model. A ball is a selection entry with a ray and the point where it
 * hits the surface. RefreshLastBalls recomputes the entries on a new model, NearestLastBall finds
 * the one under a view ray, and DragLastBall moves it by casting a new ray.
 */
#include "lasts/qt/LastFormPanelUnit.h"

#include <QApplication>
#include <QWidget>

#include "features/AssemblyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "tools/qt/OSelectionFeatureFormUnit.h"

int32_t LastFormEdition() { return GlobalMordanaProperty().Edition; }

bool LastFormNormalUser() { return GlobalMordanaProperty().UserLevel == 0; }

std::string BrenmarkText(TAssemblyForm* document, const std::string& english) {
  // "Size" is looked up under "Brenmark_Size"; without a document the English text is returned.
  return document ? document->Text("Brenmark_" + english, english) : english;
}

void RegisterBrenmarkText(TAssemblyForm* document, const std::string& english, const std::string& filter) {
  if (document) document->RegisterText("Brenmark_" + english, english, filter);
}

void PlaceLastFormPanel(QWidget& form, TAssemblyForm* document) {
  if (!document) return;
  for (QWidget* top : QApplication::topLevelWidgets())
    for (auto* window : top->findChildren<TAssyFormWindow*>()) {
      if (&window->Document() != document) continue;
      // Both rectangles are in screen coordinates; a missing or hidden tree panel gives an empty
      // one.
      const QRect tree = window->TreePanel && window->TreePanel->isVisible()
                             ? QRect(window->TreePanel->mapToGlobal(QPoint(0, 0)), window->TreePanel->size())
                             : QRect();
      const QRect area(window->mapToGlobal(QPoint(0, 0)), window->size());
      form.move(SelectionPanelPlacement(tree, area, form.frameGeometry().size()));
      return;
    }
}

// Gives null when there is no selection at the index, so callers check the result.
TssaClosestSelection* LastBall(const TvoSelectionComponentA& balls, int32_t index) {
  TssaSelectionPtr* op = balls.GetSelection(index);
  return op ? op->DataAs<TssaClosestSelection>() : nullptr;
}

void RefreshLastBalls(TvoSelectionComponentA& balls, TSysModel* model) {
  balls.IModel = nullptr;
  balls.OModel = model;
  if (!model) return;
  balls.Execute();
  // Runs from the last to the first, so that a deletion does not shift the entries still to be
  // checked.
  for (int32_t i = balls.Count - 1; i >= 0; --i) {
    const TssaClosestSelection* ball = LastBall(balls, i);
    if (!ball || !ball->Found) balls.Delete(i);
  }
}

int32_t NearestLastBall(const TvoSelectionComponentA& balls, const TVector3f& origin, const TVector3f& direction,
                        float maxSqr) {
  const TVector3f d = VectorNormalize3f(direction);
  int32_t best = -1;
  // Starting from the limit makes the test strict: a ball exactly at maxSqr is not picked. With
  // maxSqr 4 and squared distances 5, 3 and 3 the result is 1, the first of the equals; with none
  // below 4 it is -1.
  float bestSqr = maxSqr;
  for (int32_t i = 0; i < balls.Count; ++i) {
    const TssaClosestSelection* ball = LastBall(balls, i);
    if (!ball) continue;
    const float sqr = PointLineSqrDistance3f(ball->HitPoint, origin, d);
    if (sqr < bestSqr) {
      bestSqr = sqr;
      best = i;
    }
  }
  return best;
}

bool LastRayHit(TSysModel* model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  if (!model || model->Facets.Count == 0) return false;
  // Stays null if the search finds no facet, which is how a miss is recognised.
  TSysFacet* facet = nullptr;
  model->Facets.GetSearchCube()->IntersectSegment(origin, direction, facet, hit);
  return facet != nullptr;
}

bool DragLastBall(TvoSelectionComponentA& balls, int32_t index, TSysModel* model, const TVector3f& origin,
                  const TVector3f& direction, const TVector3f& offset) {
  TssaClosestSelection* ball = LastBall(balls, index);
  if (!ball) return false;
  const TVector3f shifted = VectorAdd3f(origin, offset);
  TVector3f hit{};
  // The ball is written to only after a hit, so dragging past the model's edge leaves it at its
  // last place.
  if (!LastRayHit(model, shifted, direction, hit)) return false;
  ball->Point = shifted;
  ball->Direction = direction;
  ball->HitPoint = hit;
  ball->Found = true;
  return true;
}

void ShowLastDifferenceColours(TColorMapForm& map, TSysModel* output, bool show, bool autoRange, uint8_t vertexColours,
                               uint8_t plainColours) {
  if (!output) {
    map.hide();
    return;
  }
  map.Model = output;
  map.AutoRange = autoRange;
  output->RenderInvalid = 1;
  output->ColorFlags = show ? vertexColours : plainColours;
  map.Scheme = show ? 3 : 1;
  // Comes after the model, range and scheme are set, so that the colours are worked out from the
  // new settings.
  map.UpdateModelColors();
  map.setVisible(show);
}
