// The rim operation: from one picked facet the smooth region around it, and
// the band around the region's border between a level contour inside the
// region and one outside it. The contours become two closed curves; once
// the panel has fixed them (SimplifyCurves) every evaluation projects them
// and cuts the band out along both.

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niGeometryHelpersUnitCore.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/puUtilUnit.h"
#include "model/selection/voSelectionComponentA.h"

WB_REGISTER_CLASS(TssaRimSelection);

namespace {

float ValueOf(const TSysVertex* V) { return static_cast<const TssaSingle*>(V->LinkTarget)->Value; }

// Where the level L crosses the facet, as the middle of its crossings of two
// sides; false when no corner lies at or below L with the next one above.
bool LevelPoint(const TSysFacet* F, float L, TVector3f& P) {
  float v[3];
  for (int k = 0; k < 3; ++k) v[k] = ValueOf(F->Vertex[k]);
  int i = -1;
  for (int k = 0; k < 3 && i < 0; ++k)
    if (v[k] <= L && v[(k + 1) % 3] > L) i = k;
  if (i < 0) return false;
  const int j = (i + 1) % 3, k = (i + 2) % 3;
  // A corner pair of (nearly) one value is crossed at the plain difference.
  auto fraction = [L](float from, float to) {
    const float d = to - from;
    return d <= 1e-6f ? L - from : (L - from) / d;
  };
  auto on = [F](int a, int b, float t) {
    const TVector3f A = F->Vertex[a]->Position(), B = F->Vertex[b]->Position();
    return VectorAdd3f(A, VectorScale3f(VectorSub3f(B, A), t));
  };
  const TVector3f first = on(i, j, fraction(v[i], v[j]));
  const TVector3f second = v[k] > L ? on(i, k, fraction(v[i], v[k])) : on(k, j, fraction(v[k], v[j]));
  P = VectorScale3f(VectorAdd3f(first, second), 0.5f);
  return true;
}

bool Straddles(const TSysFacet* F, float L, bool Strict) {
  float lo = ValueOf(F->Vertex[0]), hi = lo;
  for (int k = 1; k < 3; ++k) {
    lo = std::min(lo, ValueOf(F->Vertex[k]));
    hi = std::max(hi, ValueOf(F->Vertex[k]));
  }
  return Strict ? lo < L && hi > L : lo <= L && hi >= L;
}

// The level contour at L over the facets of one side of the region (those
// with bit 0x80, or those without), into the curve's points.
class TLevelContour {
 public:
  TLevelContour(TSysModel& Model, float L, bool Region) : model_(Model), level_(L), region_(Region) {}

  void Into(TssaSplineSelection& Curve) {
    Curve.Points.clear();
    // A walk from every straddling facet in turn, each starting afresh,
    // keeps the last one's points, or none once a walk cannot take its first
    // step. Whether it can depends only on the start facet's neighbours, so
    // only the walk whose points stay is made.
    TSysFacet* start = nullptr;
    model_.Facets.AndFlags(~wfMark40);
    for (TSysFacet* f : model_.Facets) {
      if (!OnSide(f) || !Straddles(f, level_, /*Strict=*/true)) continue;
      // A first step sees the start facet marked and nothing else.
      f->Flags |= wfMark40;
      TVector3f p;
      const bool goesOn = NextFacet(f, {}, p) != nullptr;
      f->Flags &= ~wfMark40;
      if (!goesOn) return;
      start = f;
    }
    if (start) Walk(start, Curve);
  }

 private:
  TSysModel& model_;
  float level_;
  bool region_;

  bool OnSide(const TSysFacet* F) const { return ((F->Flags & wfMark80) != 0) == region_; }

  // The edge neighbour of F that the contour goes on into, and its point;
  // Points are the walk's so far (the later candidate that keeps the
  // direction best wins once there is a segment).
  TSysFacet* NextFacet(TSysFacet* F, const std::vector<TVector3f>& Points, TVector3f& P) const {
    TSysFacet* best = nullptr;
    double bestCos = -2;
    for (int k = 0; k < 3; ++k) {
      auto across = FindNeighbourFacet(F, F->Vertex[k], F->Vertex[(k + 1) % 3]);
      TSysFacet* g = across ? across->Facet : nullptr;
      if (!g || (g->Flags & wfMark40) || !OnSide(g) || !Straddles(g, level_, /*Strict=*/false)) continue;
      TVector3f q;
      if (!LevelPoint(g, level_, q)) continue;
      if (!best) {
        best = g;
        P = q;
        if (Points.size() > 1) bestCos = CosTurn(Points, q);
        continue;
      }
      if (Points.size() > 1) {
        const double c = CosTurn(Points, q);
        if (c > bestCos) {
          bestCos = c;
          best = g;
          P = q;
        }
      }
    }
    return best;
  }

  static double CosTurn(const std::vector<TVector3f>& Points, const TVector3f& Q) {
    const TVector3f& last = Points.back();
    const TVector3f& before = Points[Points.size() - 2];
    return VectorDot3f(VectorNormalize3f(VectorSub3f(Q, last)), VectorNormalize3f(VectorSub3f(last, before)));
  }

  void Walk(TSysFacet* Start, TssaSplineSelection& Curve) {
    std::vector<TVector3f> points;
    TSysFacet* current = Start;
    for (;;) {
      current->Flags |= wfMark40;
      TVector3f p;
      TSysFacet* next = NextFacet(current, points, p);
      if (!next) break;
      auto point = std::make_unique<TssaClosestSelection>();
      point->Point = p;
      // The point lies on its facet already: it is its own hit, which the
      // thinning of the curve measures.
      point->HitPoint = p;
      point->Direction = next->Normal;
      point->HitFacet = next;
      Curve.Points.push_back(std::move(point));
      points.push_back(p);
      current = next;
    }
  }
};

// The curve's points turned so that the higher values lie on its right:
// the band, towards the region's border, is then on the left of both
// contours.
void Orient(TssaSplineSelection& Curve, float Level) {
  if (Curve.Points.size() < 2) return;
  const TVector3f P0 = Curve.Points[0]->Point, P1 = Curve.Points[1]->Point;
  const TSysFacet* f = Curve.Points[1]->HitFacet;
  if (!f) return;
  for (const TSysVertex* v : f->Vertex) {
    if (!(ValueOf(v) > Level)) continue;
    const TVector3f c = VectorCross3f(VectorSub3f(P1, P0), VectorSub3f(v->Position(), P0));
    if (VectorDot3f(c, f->Normal) > 0) std::reverse(Curve.Points.begin(), Curve.Points.end());
    return;
  }
}

// The distance from a point to the region's border loop (to its vertices
// and sides), exact up to Cap and Cap * 2 + 1 beyond. The contours need
// only the values of facets that the levels cross, and a corner of such a
// facet lies at most one side's length beyond the highest level: with Cap
// that far, a grid of cells of size Cap answers each vertex from the 27
// cells around it instead of from the whole loop.
class TLoopDistance {
 public:
  TLoopDistance(const TSysEdgeVertexPtrList& Loop, float ACap) : cap_(std::max(ACap, 1e-6f)) {
    for (TSysVertexPtr* node : Loop.Nodes()) {
      if (!node->Next) continue;
      const TVector3f a = node->Vertex->Position(), b = node->Next->Vertex->Position();
      const int32_t index = static_cast<int32_t>(segments_.size());
      segments_.push_back({a, b});
      int32_t lo[3], hi[3];
      CellOf({std::min(a.X, b.X), std::min(a.Y, b.Y), std::min(a.Z, b.Z)}, lo);
      CellOf({std::max(a.X, b.X), std::max(a.Y, b.Y), std::max(a.Z, b.Z)}, hi);
      for (int32_t x = lo[0]; x <= hi[0]; ++x)
        for (int32_t y = lo[1]; y <= hi[1]; ++y)
          for (int32_t z = lo[2]; z <= hi[2]; ++z) cells_[Key(x, y, z)].push_back(index);
    }
  }

  float Of(const TVector3f& P) const {
    int32_t c[3];
    CellOf(P, c);
    float best = 2 * cap_ + 1;
    for (int32_t x = c[0] - 1; x <= c[0] + 1; ++x)
      for (int32_t y = c[1] - 1; y <= c[1] + 1; ++y)
        for (int32_t z = c[2] - 1; z <= c[2] + 1; ++z) {
          auto it = cells_.find(Key(x, y, z));
          if (it == cells_.end()) continue;
          for (int32_t i : it->second)
            best = std::min(best, PointSegmentDistance(P, segments_[static_cast<size_t>(i)].first,
                                                       segments_[static_cast<size_t>(i)].second));
        }
    return best <= cap_ ? best : 2 * cap_ + 1;
  }

 private:
  float cap_;
  std::vector<std::pair<TVector3f, TVector3f>> segments_;
  std::unordered_map<uint64_t, std::vector<int32_t>> cells_;

  void CellOf(const TVector3f& P, int32_t* C) const {
    C[0] = static_cast<int32_t>(std::floor(P.X / cap_));
    C[1] = static_cast<int32_t>(std::floor(P.Y / cap_));
    C[2] = static_cast<int32_t>(std::floor(P.Z / cap_));
  }
  static uint64_t Key(int32_t X, int32_t Y, int32_t Z) {
    auto part = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v) & 0x1FFFFF); };
    return part(X) | part(Y) << 21 | part(Z) << 42;
  }
};

// The longest side of the model's facets.
float LongestSide(const TSysModel& Model) {
  float longest = 0;
  for (const TSysFacet* f : Model.Facets)
    for (int k = 0; k < 3; ++k)
      longest = std::max(longest, VectorDistance3f(f->Vertex[k]->Position(), f->Vertex[(k + 1) % 3]->Position()));
  return longest;
}

// A fresh or emptied contour curve with the rim's settings.
void ResetCurve(std::unique_ptr<TssaSplineSelection>& Curve, float SplineParameter) {
  if (!Curve) Curve = TssaSplineSelection::Create();
  Curve->Points.clear();
  if (Curve->Samples) Curve->Samples->Clear();
  Curve->Valid = false;
  Curve->CutFacets = true;
  Curve->Closed = true;
  Curve->Built = false;
  Curve->SplineParameter = SplineParameter;
  if (Curve->Spline) {
    // A curve of earlier contours would otherwise be cut along.
    Curve->Spline->Clear();
    Curve->Spline->SetClosed(true);
    Curve->Spline->SetSplineParameter(SplineParameter);
  }
}

std::unique_ptr<TssaRimSelection> NewRim(const TVector3f& P, const TVector3f& Dir, float Flatness, float InnerDistance,
                                         float OuterDistance, float SplineParameter) {
  auto data = std::make_unique<TssaRimSelection>();
  data->Point = P;
  data->Direction = Dir;
  data->Flatness = Flatness;
  data->InnerDistance = InnerDistance;
  data->OuterDistance = OuterDistance;
  data->SplineParameter = SplineParameter;
  return data;
}

}  // namespace

// ---------------------------------------------------------------------------
// The rim data

TssaRimSelection::TssaRimSelection() = default;
TssaRimSelection::~TssaRimSelection() = default;

std::unique_ptr<TssaSelectionData> TssaRimSelection::NewCopy() const {
  auto copy = std::make_unique<TssaRimSelection>();
  copy->Assign(*this);
  return copy;
}

void TssaRimSelection::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TssaRimSelection*>(&Source);
  if (!s || s == this) return;
  Point = s->Point;
  Direction = s->Direction;
  HitFacet = s->HitFacet;
  HitPoint = s->HitPoint;
  Found = s->Found;
  SplineParameter = s->SplineParameter;
  Flatness = s->Flatness;
  InnerDistance = s->InnerDistance;
  OuterDistance = s->OuterDistance;
  Spare = s->Spare;
  UseInnerCurve = s->UseInnerCurve;
  UseOuterCurve = s->UseOuterCurve;
  CurvesFixed = s->CurvesFixed;
  UsePlaneDistance = s->UsePlaneDistance;
  auto copyCurve = [](std::unique_ptr<TssaSplineSelection>& Own, const std::unique_ptr<TssaSplineSelection>& Other) {
    if (!Other) return;
    if (!Own) Own = std::make_unique<TssaSplineSelection>();
    Own->Assign(*Other);
  };
  copyCurve(InnerCurve, s->InnerCurve);
  copyCurve(OuterCurve, s->OuterCurve);
}

void TssaRimSelection::SimplifyCurves(float Tolerance) {
  if (CurvesFixed) return;
  if (InnerCurve) InnerCurve->SimplifyClosed(Tolerance);
  if (OuterCurve) OuterCurve->SimplifyClosed(Tolerance);
  CurvesFixed = true;
}

// ---------------------------------------------------------------------------
// Adding and applying

TssaSelectionPtr* TvoSelectionComponentA::MarkRim(bool Unselect, const TVector3f& P, float Flatness,
                                                  float InnerDistance, float OuterDistance, float SplineParameter,
                                                  const TVector3f& Dir, bool InnerCurve, bool OuterCurve,
                                                  bool UsePlaneDistance, TssaElementFilter Filter) {
  auto data = NewRim(P, Dir, Flatness, InnerDistance, OuterDistance, SplineParameter);
  data->UseInnerCurve = InnerCurve;
  data->UseOuterCurve = OuterCurve;
  data->UsePlaneDistance = UsePlaneDistance;
  TssaSelectionPtr* op =
      Append(ssast_Rim, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true, std::move(data), /*Apply=*/true);
  if (OModel) OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return op;
}

TssaSelectionPtr* TvoSelectionComponentA::StoreRim(const TVector3f& P, const TVector3f& Dir, float Flatness,
                                                   float InnerDistance, float OuterDistance, float SplineParameter) {
  auto data = NewRim(P, Dir, Flatness, InnerDistance, OuterDistance, SplineParameter);
  data->UseInnerCurve = true;
  data->UseOuterCurve = true;
  return Append(ssast_Rim, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false, std::move(data),
                /*Apply=*/true);
}

void TvoSelectionComponentA::ApplyRim(TssaSelectionPtr& Operation) {
  auto* d = Operation.DataAs<TssaRimSelection>();
  ErrorStage = 0;
  if (!d) return;
  d->Found = false;
  if (OModel->Facets.Count == 0) return;
  TVector3f point;
  TSysFacet* hit = HitAlongRay(d->Point, d->Direction, point);
  d->HitFacet = hit;
  if (hit) d->HitPoint = point;
  // A ray that misses changes nothing, and finds nothing.
  if (!hit && !d->CurvesFixed) return;
  EnsureLinks();

  if (d->CurvesFixed) {
    if (d->InnerCurve) d->InnerCurve->ProjectPoints(OModel);
    if (d->OuterCurve) d->OuterCurve->ProjectPoints(OModel);
  } else {
    MarkRegionFromFacet(*OModel, hit, wfMark80, d->Flatness, /*CompareWithStart=*/true);
    // The region alone, as a model of its own: its facets and their corners.
    TSysModel region;
    std::unordered_map<const TSysVertex*, TSysVertex*> copyOf;
    for (TSysFacet* f : OModel->Facets) {
      if (!(f->Flags & wfMark80)) continue;
      TSysVertex* c[3];
      for (int k = 0; k < 3; ++k) {
        TSysVertex*& copy = copyOf[f->Vertex[k]];
        if (!copy) copy = region.AddVertex(f->Vertex[k]->Position());
        c[k] = copy;
      }
      region.AddFacet(c[0], c[1], c[2]);
    }
    region.BuildVertexFacetLinks(/*UsePool=*/true);
    region.FindBoundaries();
    if (region.Boundaries.Count == 1) {
      ResetCurve(d->InnerCurve, d->SplineParameter);
      ResetCurve(d->OuterCurve, d->SplineParameter);
      std::vector<TssaSingle> values(static_cast<size_t>(OModel->Vertices.Count));
      struct TFreeValues {
        TSysModel& M;
        ~TFreeValues() {
          for (TSysVertex* v : M.Vertices) v->LinkTarget = nullptr;
        }
      } freeValues{*OModel};
      const TVector3f planeNormal = hit->Normal;
      const float highest =
          std::max(d->UseInnerCurve ? d->InnerDistance : 0.0f, d->UseOuterCurve ? d->OuterDistance : 0.0f);
      const TLoopDistance toBorder(*region.Boundaries.First, (highest + LongestSide(*OModel)) * 1.01f + 1e-5f);
      size_t i = 0;
      for (TSysVertex* v : OModel->Vertices) {
        TssaSingle& value = values[i++];
        v->LinkTarget = &value;
        if (d->UsePlaneDistance && !(v->Flags & wfMark80))
          value.Value = std::fabs(VectorDot3f(planeNormal, VectorSub3f(v->Position(), d->HitPoint)));
        else
          value.Value = toBorder.Of(v->Position());
      }
      if (d->UsePlaneDistance) {
        // Only what the surface reaches from the picked facet within the
        // outer distance counts: parts of the model that pass near the plane
        // elsewhere are pushed beyond the contour.
        OModel->Facets.AndFlags(~wfMark40);
        std::vector<TSysFacet*> stack = {hit};
        hit->Flags |= wfMark40;
        while (!stack.empty()) {
          TSysFacet* f = stack.back();
          stack.pop_back();
          bool goOn = (f->Flags & wfMark80) != 0;
          for (const TSysVertex* c : f->Vertex) goOn = goOn || ValueOf(c) <= d->OuterDistance;
          if (!goOn) continue;
          for (TSysVertex* c : f->Vertex)
            for (TSysFacet* g : FacetsOf(c))
              if (!(g->Flags & wfMark40)) {
                g->Flags |= wfMark40;
                stack.push_back(g);
              }
        }
        for (TSysFacet* f : OModel->Facets)
          if (!(f->Flags & wfMark40))
            for (TSysVertex* c : f->Vertex) static_cast<TssaSingle*>(c->LinkTarget)->Value = d->OuterDistance + 100;
      }
      if (d->UseInnerCurve) {
        TLevelContour(*OModel, d->InnerDistance, /*Region=*/true).Into(*d->InnerCurve);
        Orient(*d->InnerCurve, d->InnerDistance);
      }
      if (d->UseOuterCurve) {
        TLevelContour(*OModel, d->OuterDistance, /*Region=*/false).Into(*d->OuterCurve);
        Orient(*d->OuterCurve, d->OuterDistance);
      }
    }
  }

  // Lists left by an earlier trace would join this one's.
  FreeFacetIntersectLists(*OModel);
  TList path;
  bool traced = false;
  if (d->UseInnerCurve && d->InnerCurve) traced = d->InnerCurve->TraceOnModel(OModel, path);
  if (d->UseOuterCurve && d->OuterCurve && (traced || !d->UseInnerCurve))
    traced = d->OuterCurve->TraceOnModel(OModel, path);
  if (traced) CutAlongTrace(Operation.SelUnselect);
  FreeFacetIntersectLists(*OModel);
  UpdateGridSize();
  d->Found = ErrorStage != 1;
}
