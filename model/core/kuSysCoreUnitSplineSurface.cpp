// Splines on a mesh's surface: control points projected and snapped onto it,
// and the curve sampled and moved onto it for the tube that hugs the surface.

#include <cmath>
#include <vector>

#include "model/core/PlaneCutSectionUnitLoops.h"
#include "model/core/SplineTubeService.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/search/SysSearchCubes.h"

namespace {

// Searches reach any distance with this limit.
constexpr float kAnyDistance = 1e20f;
// Lines through a sample are searched this far to either side.
constexpr float kLineReach = 100.0f;

TFacetSearchCubeAbstract* CubeOf(TSysModel* Model) {
  if (!Model || Model->Facets.Count == 0) return nullptr;
  return Model->Facets.GetSearchCube();
}

TSysFacet* ClosestFacet(TFacetSearchCubeAbstract* Cube, const TVector3f& P) {
  TSysFacet* facet = nullptr;
  TVector3f q;
  Cube->FindClosest(P, facet, q, kAnyDistance);
  return facet;
}

TVector3f Unit(const TVector3f& V) { return VectorNormalize3f(V); }

// The running normal turned half way towards the hit facet's corner normals.
TVector3f BlendNormal(const TVector3f& G, const TSysFacet* F) {
  const TVector3f corners = VectorAdd3f(VectorAdd3f(F->CornerNormals[0], F->CornerNormals[1]), F->CornerNormals[2]);
  return Unit(VectorAdd3f(G, VectorScale3f(Unit(corners), 0.5f)));
}

// G with its component along the unit tangent T removed, as a unit vector.
TVector3f OffTangent(const TVector3f& G, const TVector3f& T) {
  return Unit(VectorSub3f(G, VectorScale3f(T, VectorDot3f(G, T))));
}

TSysFacet* FacetOf(const TSysVertex* Sample) { return static_cast<TSysFacet*>(Sample->LinkTarget); }

// One pass of the closed projection, forwards (Step 1) or backwards (Step
// -1), on Positions with their facets; Original holds the samples as they
// were before the pass.
void ProjectClosedPass(TFacetSearchCubeAbstract* Cube, const std::vector<TVector3f>& Original,
                       const std::vector<bool>& Anchor, int Step, std::vector<TVector3f>& Positions,
                       std::vector<TSysFacet*>& Facets) {
  const int n = static_cast<int>(Original.size());
  Positions = Original;
  Facets.assign(n, nullptr);
  const int first = Step > 0 ? 0 : n - 1;
  TVector3f G{0, 0, 1};
  if (TSysFacet* f = ClosestFacet(Cube, Original[first])) G = f->Normal;
  for (int k = 0; k < n; ++k) {
    const int i = Step > 0 ? k : n - 1 - k;
    // The neighbour already done in this pass, and the one still to come.
    const int done = i - Step;
    const bool hasDone = done >= 0 && done < n;
    TVector3f D;
    if (Anchor[i]) {
      if (TSysFacet* f = ClosestFacet(Cube, Positions[i])) G = f->Normal;
      D = G;
    } else {
      TVector3f T;
      if (Step > 0)
        T = i < n - 1 ? Unit(VectorSub3f(Positions[i + 1], Positions[i]))
                      : Unit(VectorSub3f(Positions[i], Positions[i - 1]));
      else
        T = i > 0 ? Unit(VectorSub3f(Positions[i], Positions[i - 1])) : Unit(VectorSub3f(Positions[1], Positions[0]));
      D = std::fabs(VectorDot3f(G, T)) <= 0.01f ? G : OffTangent(G, T);
    }
    const TVector3f reference = hasDone ? Positions[done] : Positions[i];
    TSysFacet* hit = nullptr;
    TVector3f point;
    Cube->IntersectLineNearest(reference, Positions[i], D, -kLineReach, kLineReach, hit, point);
    if (!hit) continue;
    Positions[i] = point;
    Facets[i] = hit;
    if (!Anchor[i] && hasDone) {
      // A hit far from the previous sample, or one that turns the path
      // sharply, is on another part of the surface.
      const bool tooFar =
          VectorDistance3f(Positions[i], Positions[done]) > 3.0f * VectorDistance3f(Original[done], Original[i]);
      const int before = done - Step;
      const bool turns = before >= 0 && before < n &&
                         VectorDot3f(Unit(VectorSub3f(Positions[done], Positions[before])),
                                     Unit(VectorSub3f(Positions[i], Positions[done]))) < 0.5f;
      if (tooFar || turns) {
        Positions[i] = Original[i];
        Facets[i] = nullptr;
        continue;
      }
    }
    G = BlendNormal(G, hit);
  }
}

// The squared cosine of the turn that ends at position I.
double Straightness(const std::vector<TVector3f>& P, int I) {
  const float c = VectorDot3f(Unit(VectorSub3f(P[I - 1], P[I - 2])), Unit(VectorSub3f(P[I], P[I - 1])));
  return static_cast<double>(c) * c;
}

}  // namespace

void TSysSpline::ProjectPoints(TSysModel* Model, bool UseRays, bool StoreFacets) {
  TFacetSearchCubeAbstract* cube = CubeOf(Model);
  if (!cube || !FirstPoint) return;
  auto store = [&](TSysVertex* v, TSysFacet* f) {
    if (!StoreFacets || !f) return;
    v->Facets.Add(f);
  };
  for (TSysVertex* v : Points()) {
    if (UseRays) {
      if (const auto* ray = dynamic_cast<const TSplineVertexData*>(v->Data.Get())) {
        TSysFacet* hit = nullptr;
        TVector3f point;
        cube->IntersectSegment(ray->RayOrigin, ray->RayDirection, hit, point);
        if (hit) {
          v->SetPosition(point);
          store(v, hit);
        } else {
          // A missed ray still brings the point to the surface, but names
          // no facet for it.
          TSysFacet* closest = nullptr;
          cube->FindClosest(v->Position(), closest, point, kAnyDistance);
          if (closest) v->SetPosition(point);
        }
        continue;
      }
    }
    TSysFacet* closest = nullptr;
    TVector3f point;
    cube->FindClosest(v->Position(), closest, point, kAnyDistance);
    if (!closest) continue;
    v->SetPosition(point);
    store(v, closest);
  }
  Invalidate();
}

void TSysSpline::SnapToModel(TSysModel* Model, float MaxDist) {
  TFacetSearchCubeAbstract* cube = CubeOf(Model);
  if (!cube) return;
  for (TSysVertex* v : Points()) {
    TSysFacet* facet = nullptr;
    TVector3f point;
    cube->FindClosest(v->Position(), facet, point, MaxDist);
    if (!facet) return;
  }
  ProjectPoints(Model, /*UseRays=*/false, /*StoreFacets=*/false);
  UpdateLength(Model);
}

void TSysSpline::UpdateLength(TSysModel* Model) {
  TSysVertexObjectList samples(true);
  CurveLength = BuildOnSurface(Model, samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/false);
}

TSysSpline* TSysSpline::SampledOnSurface(TSysModel* Model, bool OnSurface) {
  TSysVertexObjectList samples(true);
  if (OnSurface) {
    BuildOnSurface(Model, samples, true, true, true);
  } else if (FirstPoint) {
    const float spacing = SplineType == 3 ? 0.0f : SampleSpacing();
    if (spacing > 0)
      SampleCurve(samples, spacing);
    else
      for (TSysVertex* v : Points()) samples.Add(new TSysVertex(v->Position()));
  }
  auto* out = new TSysSpline();
  out->AssignProperties(*this);
  out->SetSplineType(3);
  for (int32_t i = 0; i < samples.Count(); ++i) out->AddPoint(samples.Get(i)->Position());
  return out;
}

float TSysSpline::BuildOnSurface(TSysModel* Model, TSysVertexObjectList& Samples, bool SnapFirst, bool SnapLast,
                                 bool PointsOnly) {
  if (!FirstPoint) return 0;
  float length = 0;
  if (SplineType == 3) {
    for (TSysVertex* v : Points()) {
      Samples.Add(new TSysVertex(v->Position()));
      if (v->Next) length += VectorDistance3f(v->Position(), v->Next->Position());
    }
    if (Closed && LastPoint != FirstPoint) length += VectorDistance3f(LastPoint->Position(), FirstPoint->Position());
  } else {
    CurveModel = std::make_unique<TSysModel>();
    // The tube just dropped is rebuilt when next asked for, unless it is
    // rebuilt along the surface below.
    ModelValid = false;
    const float spacing = SampleSpacing();
    if (spacing > 0) length = SampleCurve(Samples, spacing);
  }
  if (Closed)
    ProjectSamplesClosed(Model, Samples, SnapFirst, SnapLast);
  else
    ProjectSamplesOpen(Model, Samples, SnapFirst, SnapLast);
  if (PointsOnly) return length;
  if (CurveModel)
    CurveModel->Clear();
  else
    CurveModel = std::make_unique<TSysModel>();
  if (PointCount < 2) {
    CurveLength = 0;
  } else if (!DrawPixels && Samples.Count() >= 2) {
    // Fewer than two samples make no tube.
    TSplineTube tube;
    SetUpTube(tube);
    for (int32_t i = 0; i < Samples.Count(); ++i) tube.ControlPoints.Add(Samples.Get(i));
    tube.Execute();
    // The samples stay the caller's.
    tube.ControlPoints.Clear();
  }
  ModelValid = true;
  return length;
}

void TSysSpline::ProjectSamplesOpen(TSysModel* Model, TSysVertexObjectList& Samples, bool SnapFirst, bool SnapLast) {
  TFacetSearchCubeAbstract* cube = CubeOf(Model);
  const int32_t n = Samples.Count();
  if (!cube || n == 0) return;
  TSysFacet* start = ClosestFacet(cube, Samples.Get(0)->Position());
  if (!start) return;
  TVector3f G = start->Normal;
  for (int32_t i = 0; i < n; ++i) {
    TSysVertex* s = Samples.Get(i);
    if (!Closed && ((i == 0 && SnapFirst) || (i == n - 1 && SnapLast))) {
      TVector3f q;
      ClosestPointOnBoundaries(Model, s->Position(), q);
      s->SetPosition(q);
      s->LinkTarget = ClosestFacet(cube, q);
      continue;
    }
    const TVector3f T = i < n - 1 ? Unit(VectorSub3f(Samples.Get(i + 1)->Position(), s->Position()))
                        : n > 1   ? Unit(VectorSub3f(s->Position(), Samples.Get(i - 1)->Position()))
                                  : TVector3f{0, 0, 0};
    TSysFacet* hit = nullptr;
    TVector3f point;
    cube->IntersectLine(s->Position(), OffTangent(G, T), -kLineReach, kLineReach, hit, point);
    if (!hit) continue;
    s->SetPosition(point);
    s->LinkTarget = hit;
    G = BlendNormal(G, hit);
  }
}

void TSysSpline::ProjectSamplesClosed(TSysModel* Model, TSysVertexObjectList& Samples, bool /*SnapFirst*/,
                                      bool /*SnapLast*/) {
  TFacetSearchCubeAbstract* cube = CubeOf(Model);
  const int32_t n = Samples.Count();
  if (!cube || n <= 3 || !FirstPoint) return;
  for (TSysFacet* f : Model->Facets) f->Flags &= ~0x40u;

  // Samples on control points, met in order from the second control point.
  std::vector<bool> anchor(n, false);
  std::vector<TVector3f> original(n);
  TSysVertex* cursor = FirstPoint->Next ? FirstPoint->Next.Get() : FirstPoint;
  for (int32_t i = 0; i < n; ++i) {
    original[i] = Samples.Get(i)->Position();
    if (VectorSqrDistance3f(original[i], cursor->Position()) < 1e-5f) {
      anchor[i] = true;
      cursor = cursor->Next ? cursor->Next.Get() : FirstPoint;
    }
  }
  std::vector<TVector3f> forward, backward;
  std::vector<TSysFacet*> forwardFacets, backwardFacets;
  ProjectClosedPass(cube, original, anchor, 1, forward, forwardFacets);
  ProjectClosedPass(cube, original, anchor, -1, backward, backwardFacets);

  // Stretch by stretch between anchors: the complete pass, the straighter
  // one when both are.
  auto take = [&](int32_t i, const std::vector<TVector3f>& p, const std::vector<TSysFacet*>& f) {
    Samples.Get(i)->SetPosition(p[i]);
    Samples.Get(i)->LinkTarget = f[i];
  };
  int32_t t = 0;
  double sf = 0, sb = 0;
  bool forwardComplete = true, backwardComplete = true;
  for (int32_t i = 1; i < n; ++i) {
    if (!forwardFacets[i]) forwardComplete = false;
    if (!backwardFacets[i]) backwardComplete = false;
    if (i > t + 1) {
      sf += Straightness(forward, i);
      sb += Straightness(backward, i);
    }
    if (!anchor[i]) continue;
    const int32_t u = i;
    take(t, forward, forwardFacets);
    take(u, forward, forwardFacets);
    if ((sf > sb && forwardComplete) || (forwardComplete && !backwardComplete)) {
      for (int32_t k = t; k <= u; ++k) take(k, forward, forwardFacets);
    } else if (backwardComplete) {
      for (int32_t k = t; k <= u; ++k) take(k, backward, backwardFacets);
    } else {
      for (int32_t k = t + 1; k < u; ++k) Samples.Get(k)->LinkTarget = nullptr;
    }
    sf = sb = 0;
    forwardComplete = backwardComplete = true;
    t = u;
  }
  // A sample that reached no facet cannot lie on the surface.
  for (int32_t i = n - 2; i >= 0; --i) {
    TSysVertex* sample = Samples.Get(i);
    if (FacetOf(sample)) continue;
    Samples.Delete(i);
    if (!Samples.OwnsObjects) delete sample;
  }
}

void TSysSplineList::SnapToModel(TSysModel* Model, float MaxDist) {
  for (TSysSpline* s : *this) s->SnapToModel(Model, MaxDist);
}

void TSysSplineList::UpdateLengths(TSysModel* Model) {
  for (TSysSpline* s : *this) s->UpdateLength(Model);
}
