// Section curves between two points.

#include "geometry/SectionCurveUnit.h"

#include <cmath>
#include <memory>

#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// The length that marks a way that runs off an open contour.
constexpr double kNoWay = 100000;

enum class TChoice { Shorter, Longer, ShorterOrBackward };

double Distance(const TVector3f& a, const TVector3f& b) { return std::sqrt(double(VectorSqrDistance3f(a, b))); }

// The points of one way from QA to QB and its length; kNoWay when the way
// runs off the end of an open contour before it reaches VB.
struct TWay {
  std::unique_ptr<TSysSpline> Curve = std::make_unique<TSysSpline>();
  double Length = 0;
  void Add(const TVector3f& p) {
    if (Curve->LastPoint) Length += Distance(Curve->LastPoint->Position(), p);
    Curve->AddPoint(p);
  }
};

// QA, the control points after VA up to VB, QB.
TWay Forward(const TSysSpline& contour, TSysVertex* va, const TVector3f& qa, TSysVertex* vb, const TVector3f& qb) {
  TWay way;
  way.Add(qa);
  TSysVertex* v = va->Next ? va->Next : (contour.GetClosed() ? contour.FirstPoint : va);
  for (int32_t steps = 0;; ++steps) {
    if (v == nullptr || steps > contour.PointCount) {
      way.Length = kNoWay;
      return way;
    }
    way.Add(v->Position());
    if (v == vb) break;
    v = v->Next ? v->Next : (contour.GetClosed() ? contour.FirstPoint : nullptr);
  }
  way.Add(qb);
  return way;
}

// QA, VA and the control points before it down to VB, whose place QB takes:
// QB lies on the segment that VB starts.
TWay Backward(const TSysSpline& contour, TSysVertex* va, const TVector3f& qa, TSysVertex* vb, const TVector3f& qb) {
  TWay way;
  way.Add(qa);
  TSysVertex* v = va;
  for (int32_t steps = 0;; ++steps) {
    if (v == nullptr || steps > contour.PointCount) {
      way.Length = kNoWay;
      return way;
    }
    if (v == vb) break;
    way.Add(v->Position());
    v = v->Prev ? v->Prev : (contour.GetClosed() ? contour.LastPoint : nullptr);
  }
  // The step to VB and back to QB, which lies on the segment VB starts.
  way.Length += Distance(way.Curve->LastPoint->Position(), vb->Position()) - Distance(vb->Position(), qb);
  way.Curve->AddPoint(qb);
  return way;
}

bool SectionCurve(TSysModel* model, const TVector3f& start, const TVector3f& end, const TVector3f& normal,
                  bool byPlaneCut, TChoice choice, TSysSpline*& curve) {
  curve = nullptr;
  std::unique_ptr<TvoSliceLayer> layer(byPlaneCut ? SliceModelByPlaneCut(model, start, normal)
                                                  : SliceModelByPlane(model, start, normal));
  if (layer->Count == 0) return false;
  const std::unique_ptr<TSysSplineList> contours(SliceLayerToSplineList(*layer));
  layer.reset();
  TSysSpline* sa = nullptr;
  TSysSpline* sb = nullptr;
  TSysVertex* va = nullptr;
  TSysVertex* vb = nullptr;
  float da = 0, db = 0;
  TVector3f qa, qb;
  ClosestPointOnSplineList(*contours, start, sa, va, da, qa);
  ClosestPointOnSplineList(*contours, end, sb, vb, db, qb);
  if (sa == nullptr || sa != sb || sa->PointCount < 2) return false;
  if (va == vb) {
    curve = new TSysSpline();
    curve->AddPoint(qa);
    curve->AddPoint(qb);
    return true;
  }
  TWay forward = Forward(*sa, va, qa, vb, qb), backward = Backward(*sa, va, qa, vb, qb);
  if (forward.Length > 99999 && backward.Length > 99999) return false;
  bool takeBackward = false;
  switch (choice) {
    case TChoice::ShorterOrBackward:
      takeBackward = forward.Length >= backward.Length;
      break;
    case TChoice::Shorter:
      takeBackward = forward.Length > backward.Length;
      break;
    case TChoice::Longer:
      takeBackward = forward.Length <= backward.Length;
      break;
  }
  curve = (takeBackward ? backward : forward).Curve.release();
  return true;
}

}  // namespace

bool SectionCurveBetweenPoints(TSysModel* Model, const TVector3f& StartPoint, const TVector3f& EndPoint,
                               const TVector3f& PlaneNormal, TSysSpline*& Curve, bool ByPlaneCut) {
  return SectionCurve(Model, StartPoint, EndPoint, PlaneNormal, ByPlaneCut, TChoice::ShorterOrBackward, Curve);
}

bool SectionCurveBetweenPointsByFacets(TSysModel* Model, const TVector3f& StartPoint, const TVector3f& EndPoint,
                                       const TVector3f& PlaneNormal, bool Shorter, TSysSpline*& Curve) {
  return SectionCurve(Model, StartPoint, EndPoint, PlaneNormal, /*byPlaneCut=*/false,
                      Shorter ? TChoice::Shorter : TChoice::Longer, Curve);
}
