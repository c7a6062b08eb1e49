#include "editing/qt/ivRightClickTSysSplineComponentA.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QWidget>

#include "editing/BallPickingUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"

namespace {

constexpr const char* kAddKey = "Mordana_ivRightClickTSysSplineComponent_Add";
constexpr const char* kRemoveKey = "Mordana_ivRightClickTSysSplineComponent_Remove";
constexpr const char* kCannotRemove = "First and last point cannot be removed";

bool HitSurface(TSysModel* model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  TSysFacet* facet = nullptr;
  return model && model->Facets.Count > 0 && FirstFacetOnRay(*model, origin, direction, facet, hit);
}

// The built curve model, when it has facets.
TSysModel* CurveModelOf(const TSysSpline& spline) {
  return spline.ModelValid && spline.CurveModel && spline.CurveModel->Facets.Count > 0 ? spline.CurveModel.get()
                                                                                       : nullptr;
}

}  // namespace

TivRightClickTSysSplineComponentA::TivRightClickTSysSplineComponentA(QWidget* owner) : QObject(owner) {
  FMenu = new QMenu(owner);
  FAdd = FMenu->addAction(QStringLiteral("Add"));
  FRemove = FMenu->addAction(QStringLiteral("Remove"));
  connect(FAdd, &QAction::triggered, this, [this] { AddPointClick(); });
  connect(FRemove, &QAction::triggered, this, [this] { RemovePointClick(); });
}

TivRightClickTSysSplineComponentA::~TivRightClickTSysSplineComponentA() {
  // Without an owner widget the menu is this object's.
  if (!FMenu->parent()) delete FMenu;
}

void TivRightClickTSysSplineComponentA::Popup(int32_t x, int32_t y, const TVector3f& origin, const TVector3f& direction,
                                              TssaSplineSelection* selection, TSysModel* model, bool updateLength) {
  FSelection = selection;
  if (selection) PopupForSpline(x, y, origin, direction, selection->Spline.get(), model, updateLength);
}

bool TivRightClickTSysSplineComponentA::PopupForSpline(int32_t x, int32_t y, const TVector3f& origin,
                                                       const TVector3f& direction, TSysSpline* spline, TSysModel* model,
                                                       bool updateLength) {
  // Items an owner appended to an earlier menu go.
  const QList<QAction*> actions = FMenu->actions();
  for (qsizetype i = 2; i < actions.size(); ++i) {
    FMenu->removeAction(actions[i]);
    if (actions[i]->parent() == FMenu) delete actions[i];
  }
  FOrigin = origin;
  FDirection = direction;
  FSpline = spline;
  FModel = model;
  FUpdateLength = updateLength;
  FAdd->setEnabled(false);
  FRemove->setEnabled(false);
  if (!spline) return false;

  bool hasHit = false;
  TVector3f hit{};
  if (TSysVertex* point = spline->FindPointNearRay(origin, direction, model);
      point && HitSurface(model, origin, direction, hit)) {
    hasHit = true;
    // A point hidden behind the surface cannot be removed.
    TVector3f front;
    RaySphereNearestHit(origin, direction, point->Position(), spline->PointSize, front);
    FRemove->setEnabled(VectorSqrDistance3f(front, origin) < VectorSqrDistance3f(hit, origin));
  }
  if (TSysModel* curve = CurveModelOf(*spline)) hasHit = HitSurface(curve, origin, direction, hit);
  if (hasHit && !FRemove->isEnabled()) {
    TVector3f front;
    RaySphereNearestHit(origin, direction, hit, kAddSphereRadius, front);
    FAdd->setEnabled(VectorSqrDistance3f(front, origin) < VectorSqrDistance3f(hit, origin));
  }
  if (!FAdd->isEnabled() && !FRemove->isEnabled()) return false;
  FMenu->popup(QPoint(x, y));
  return true;
}

void TivRightClickTSysSplineComponentA::PopupForSplineList(int32_t x, int32_t y, const TVector3f& origin,
                                                           const TVector3f& direction, TSysSplineList* splines,
                                                           TSysModel* model, bool updateLength) {
  FSelection = nullptr;
  if (!splines) return;
  for (TSysSpline* s : *splines) {
    bool near = s->FindPointNearRay(origin, direction, model) != nullptr;
    TVector3f hit;
    if (!near)
      if (TSysModel* curve = CurveModelOf(*s)) near = HitSurface(curve, origin, direction, hit);
    if (!near) continue;
    PopupForSpline(x, y, origin, direction, s, model, updateLength);
    return;
  }
}

bool TivRightClickTSysSplineComponentA::MayRemove(const TSysSpline& spline, const TSysVertex* point) {
  if (!point) return false;
  if (point != spline.FirstPoint && point != spline.LastPoint) return true;
  return spline.GetClosed() && spline.PointCount > 3;
}

void TivRightClickTSysSplineComponentA::AddPointClick() {
  if (!FSpline) return;
  FSpline->InsertPointAtRay(FOrigin, FDirection, FModel);
  Edited();
}

void TivRightClickTSysSplineComponentA::RemovePointClick() {
  if (!FSpline) return;
  TSysVertex* point = FSpline->FindPointNearRay(FOrigin, FDirection, FModel);
  if (!point) return;
  if (!MayRemove(*FSpline, point)) {
    ShowMessageWide(kCannotRemove);
    return;
  }
  FSpline->DeleteVertex(point);
  FSpline->Invalidate();
  Edited();
}

void TivRightClickTSysSplineComponentA::Edited() {
  if (FSelection && FSelection->Spline.get() == FSpline) FSelection->RebuildPointsFromSpline(FModel);
  if (FUpdateLength && FModel) FSpline->UpdateLength(FModel);
  if (FOnEdited) FOnEdited();
}

void TivRightClickTSysSplineComponentA::RegisterLanguageKeys(TvoMultiLanguageSupport& store,
                                                             const std::string& filter) {
  store.RegisterText(kAddKey, "Add", filter, /*overwrite=*/false);
  store.RegisterText(kRemoveKey, "Remove", filter, /*overwrite=*/false);
}

void TivRightClickTSysSplineComponentA::UpdateLanguage(const TvoMultiLanguageSupport& store) {
  FAdd->setText(QString::fromStdString(store.Translate(kAddKey, "Add")));
  FRemove->setText(QString::fromStdString(store.Translate(kRemoveKey, "Remove")));
}
