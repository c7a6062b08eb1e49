// Joining, orienting and removing the last's named curves.

#include "lasts/LastCurveUnit.h"

#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// Finds a last's curves by name in the model's spline list and joins, turns or removes them there.
// A null model or one without a list simply yields no curve, so callers test the curve they get
// back. The joins remove and free the half curves they replace, so pointers to the halves do not
// outlive them. Turning the curves needs the separate halves and therefore has to come before the
// joins.
TSysSpline* Named(TSysModel* Model, const char* Name) {
  return Model && Model->Splines ? Model->Splines->FindByName(Name) : nullptr;
}

// A null Spline is a no-op, so a lookup result can be passed straight in; otherwise Model and its
// list must exist. The curve leaves the list before it is freed, or the list would hold a dangling
// pointer.
void RemoveAndFree(TSysModel* Model, TSysSpline* Spline) {
  if (!Spline) return;
  Model->Splines->Remove(Spline);
  TSysSpline::FreeSpline(Spline);
}

}  // namespace

TSysSpline* FindTopCurve(TSysModel* Model) {
  for (const char* name : {"topCrv", "inTopCrv", "outTopCrv", "planecut"})
    if (TSysSpline* s = Named(Model, name)) return s;
  return nullptr;
}

bool EnsureTopCurve(TSysModel* Model) {
  if (Named(Model, "topCrv")) return true;
  if (TSysSpline* cut = Named(Model, "planecut")) {
    cut->Name = "topCrv";
    return true;
  }
  TSysSpline* in = Named(Model, "inTopCrv");
  TSysSpline* out = Named(Model, "outTopCrv");
  if (!in || !out || !in->FirstPoint || !out->FirstPoint) return false;
  const TVector3f inLast = in->LastPoint->Position();
  // The start of outTopCrv has to follow the end of inTopCrv. With inTopCrv ending at X = 10 and
  // outTopCrv running from X = -10 to 10, the squared distances are 0 and 400, so outTopCrv is
  // turned.
  if (VectorSqrDistance3f(out->LastPoint->Position(), inLast) <
      VectorSqrDistance3f(out->FirstPoint->Position(), inLast))
    out->Reverse();
  // The points move over rather than being copied: outTopCrv goes anyway.
  while (TSysVertex* v = out->FirstPoint) {
    out->RemoveVertex(v);
    in->AddVertex(v);
  }
  RemoveAndFree(Model, out);
  in->Name = "topCrv";
  in->SetClosed(true);
  in->Invalidate();
  return true;
}

TSysSpline* JoinFeatherCurves(const TSysSpline& InCurve, const TSysSpline& OutCurve) {
  TSysSpline* s = TSysSpline::CreateCopy(InCurve, false);
  if (InCurve.FirstPoint && OutCurve.FirstPoint) {
    const TVector3f o = OutCurve.FirstPoint->Position();
    if (VectorSqrDistance3f(InCurve.LastPoint->Position(), o) > VectorSqrDistance3f(InCurve.FirstPoint->Position(), o))
      s->Reverse();
  }
  for (TSysVertex* v : OutCurve.Points()) s->AddPoint(v->Position());
  s->Name = "feathCrv";
  s->SetClosed(true);
  s->Invalidate();
  return s;
}

bool EnsureFeatherCurve(TSysModel* Model) {
  if (Named(Model, "feathCrv")) return true;
  TSysSpline* in = Named(Model, "inFeathCrv");
  TSysSpline* out = Named(Model, "outFeathCrv");
  if (!in || !out) return false;
  // The join reads points from both halves, so it is made before they are freed.
  TSysSpline* joined = JoinFeatherCurves(*in, *out);
  RemoveAndFree(Model, in);
  RemoveAndFree(Model, out);
  Model->Splines->Add(joined);
  return true;
}

void OrientLastCurves(TSysModel* Model) {
  // Each row holds a curve, the curve its start should be near and the one its start should be
  // farther from. The in halves thus start at centreCrv and the out halves at heelCrv, so that one
  // continues the other.
  static const char* const kPairs[6][3] = {
      {"inFeathCrv", "centreCrv", "heelCrv"},  {"outFeathCrv", "heelCrv", "centreCrv"},
      {"inTopCrv", "centreCrv", "heelCrv"},    {"outTopCrv", "heelCrv", "centreCrv"},
      {"centreCrv", "inFeathCrv", "inTopCrv"}, {"heelCrv", "inTopCrv", "inFeathCrv"}};
  for (const char* name : {"inFeathCrv", "outFeathCrv", "inTopCrv", "outTopCrv", "centreCrv", "heelCrv"}) {
    const TSysSpline* s = Named(Model, name);
    if (!s || !s->FirstPoint) return;
  }
  for (const auto& pair : kPairs) {
    TSysSpline* s = Named(Model, pair[0]);
    const TVector3f first = s->FirstPoint->Position();
    if (NearestSplineVertexSqrDistance(*Named(Model, pair[1]), first) >
        NearestSplineVertexSqrDistance(*Named(Model, pair[2]), first))
      s->Reverse();
  }
}

void RemoveCentreAndHeelCurves(TSysModel* Model) {
  if (!Model || !Model->Splines) return;
  RemoveAndFree(Model, Named(Model, "centreCrv"));
  RemoveAndFree(Model, Named(Model, "heelCrv"));
}
