// The circular tube: rings swept along the samples, strips between them, the
// closing join of a closed curve and the hemispherical caps of an open one;
// and the implicit tube polygonised by marching tetrahedra.

#include "meshops/qeCreateSplineCylinderComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuMarchingTetrahedraComponentA.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TqeCreateSplineCylinderComponentA);

namespace {

using TRing = std::vector<TSysVertex*>;

constexpr double kPi = std::numbers::pi;

TVector3f Local(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// The rotation of B against A (B[(j + d) mod N] beside A[j]) with the
// smallest summed distance; the first minimum wins.
int32_t BestOffset(const TRing& A, const TRing& B) {
  const int32_t n = static_cast<int32_t>(A.size());
  double best = 1e12;
  int32_t bestD = 0;
  for (int32_t d = 0; d < n; ++d) {
    double sum = 0;
    for (int32_t j = 0; j < n; ++j) sum += VectorDistance3f(A[j]->Position(), B[(j + d) % n]->Position());
    if (sum < best) {
      best = sum;
      bestD = d;
    }
  }
  return bestD;
}

// Joins ring A to the ring B that follows it along the tangent; both run
// counter-clockwise seen along the tangent, so the facets face outwards.
void JoinRings(TSysModel& Model, const TRing& A, const TRing& B, int32_t D, bool UseFlags) {
  const int32_t n = static_cast<int32_t>(A.size());
  for (int32_t j = 0; j < n; ++j) {
    const int32_t j1 = (j + 1) % n;
    TSysFacet* f1 = Model.AddFacet(A[j], A[j1], B[(j + D) % n]);
    TSysFacet* f2 = Model.AddFacet(A[j1], B[(j1 + D) % n], B[(j + D) % n]);
    if (UseFlags) {
      f1->Flags = A[j]->Flags;
      f2->Flags = A[j]->Flags;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The implicit tube

TqeImplicitFuncCylinderSpline::TqeImplicitFuncCylinderSpline() {
  // Positive inside: facets must face away from the positive samples.
  FlipOrientation = true;
}

TqeImplicitFuncCylinderSpline::~TqeImplicitFuncCylinderSpline() = default;

void TqeImplicitFuncCylinderSpline::SetPoints(const TObjectListOf<TSysVertex>* Points) {
  Points_ = Points;
  Search_.reset();
  Index_.clear();
  UpdateBox();
  if (!Points_ || Points_->Count() == 0) return;
  const int32_t n = Points_->Count();
  Index_.reserve(size_t(n));
  for (int32_t i = 0; i < n; ++i) Index_.emplace(Points_->Get(i), i);
  Search_ = std::make_unique<TSearch3D>();
  // As a vertex build sizes its grid: about 50 cells an item.
  const double cells = std::min(double(n) * Search_->CellsPerItem, 4.0e6);
  Search_->InitPointGrid(static_cast<uint32_t>(cells), BoxMin.X, BoxMax.X, BoxMin.Y, BoxMax.Y, BoxMin.Z, BoxMax.Z);
  for (int32_t i = 0; i < n; ++i) Search_->AddVertex(Points_->Get(i));
}

void TqeImplicitFuncCylinderSpline::SetRadius(double R) {
  Radius_ = R;
  UpdateBox();
}

void TqeImplicitFuncCylinderSpline::UpdateBox() {
  BoxMin = {1e20f, 1e20f, 1e20f};
  BoxMax = {-1e20f, -1e20f, -1e20f};
  if (!Points_) return;
  for (int32_t i = 0; i < Points_->Count(); ++i) {
    const TSysVertex* v = Points_->Get(i);
    BoxMin = {std::min(BoxMin.X, v->X), std::min(BoxMin.Y, v->Y), std::min(BoxMin.Z, v->Z)};
    BoxMax = {std::max(BoxMax.X, v->X), std::max(BoxMax.Y, v->Y), std::max(BoxMax.Z, v->Z)};
  }
}

double TqeImplicitFuncCylinderSpline::SegmentDistance(const TVector3f& P, int32_t I) const {
  const int32_t n = Points_->Count();
  const TVector3f a = Points_->Get(I)->Position();
  const TVector3f b = Points_->Get((I + 1) % n)->Position();
  TVector3f q;
  FootPointOnSegment(a, b, P, q);
  return VectorDistance3f(P, q);
}

double TqeImplicitFuncCylinderSpline::Value(const TVector3f& p) {
  constexpr double kFar = -1e20;
  if (!Points_ || !Search_ || Points_->Count() == 0) return kFar;
  TSysVertex* nearest = nullptr;
  const float reach = Search_->FindClosestVertex(p, 1000, nearest);
  if (!nearest || reach > 1000) return kFar;
  const int32_t n = Points_->Count();
  double d = std::numeric_limits<double>::infinity();
  const auto it = Index_.find(nearest);
  if (it != Index_.end()) {
    // The polyline is nearest near its nearest sample: only the segments
    // that meet there are measured.
    const int32_t i = it->second;
    if (i > 0) d = std::min(d, SegmentDistance(p, i - 1));
    if (i < n - 1) d = std::min(d, SegmentDistance(p, i));
    if (Closed && n > 1 && (i == 0 || i == n - 1)) d = std::min(d, SegmentDistance(p, n - 1));
  } else {
    for (int32_t i = 0; i + 1 < n; ++i) d = std::min(d, SegmentDistance(p, i));
    if (Closed && n > 1) d = std::min(d, SegmentDistance(p, n - 1));
  }
  // A lone sample is a ball.
  if (!std::isfinite(d)) d = reach;
  return Radius_ - d;
}

void TqeImplicitFuncCylinderSpline::ValueAndGradient(const TVector3f&, float&, TVector3f&) {}

// ---------------------------------------------------------------------------
// The component

TqeCreateSplineCylinderComponentA::TqeCreateSplineCylinderComponentA()
    : Contour(std::make_unique<T2DPrimitivePolyLine>()) {
  Contour->SetLineWidth(0);
}

TqeCreateSplineCylinderComponentA::~TqeCreateSplineCylinderComponentA() = default;

int32_t TqeCreateSplineCylinderComponentA::RingVertexCount(double R, double P) {
  // The chord of a polygon with N sides keeps within P of the circle when
  // its half angle is at most arctan(half chord / R).
  const double halfChord = 2.0 * std::sqrt(P * (2.0 * R - P));
  auto n = static_cast<int32_t>(std::trunc(2.0 * kPi / std::atan(halfChord / R) + 1.0));
  if (n % 2 != 0) ++n;
  return n;
}

int32_t TqeCreateSplineCylinderComponentA::Execute() {
  if (OModel == nullptr) return 0;
  return RunGuarded([&] {
    MessageText.clear();
    ImplicitPasses = 0;
    Crossings.clear();
    RingMoves.clear();
    SetProgressPercent(0);
    OModel->Clear();
    switch (SplineSurfaceMethod) {
      case scmStandardCircular:
        BuildCircularTube();
        break;
      case scmImplicitCircular:
      case scmImplicitContour:
        BuildImplicitTube();
        break;
      case scmStandardContour:
        BuildContourSweep();
        break;
      default:
        throw Exception("spline cylinder method not implemented");
    }
    if (!KeepSplinePointList) SplinePoints.Clear();
  });
}

void TqeCreateSplineCylinderComponentA::Sample() {
  SplinePoints.Clear();
  SplineLength = 0;
  if (!PerformSubdivision) {
    for (int32_t i = 0; i < ControlPoints.Count(); ++i) {
      const TSysVertex* c = ControlPoints.Get(i);
      auto* v = new TSysVertex(c->Position());
      v->Flags = c->Flags;
      SplinePoints.Add(v);
      if (i > 0) SplineLength += VectorDistance3f(ControlPoints.Get(i - 1)->Position(), c->Position());
    }
    return;
  }
  std::unique_ptr<TqeSpline> curve;
  if (SplineType == stUNB)
    curve = std::make_unique<TqeUNBSpline>();
  else if (SplineType == stKochanek)
    curve = std::make_unique<TqeKochanekSpline>();
  else
    curve = std::make_unique<TqeCatmullRomSpline>();
  curve->AddControlPoints(ControlPoints);
  curve->SetClosed(/*Value=*/false);
  curve->SetAutoEndPoints(/*Value=*/true);
  curve->Evaluate(SplineLength, SplinePoints, SplinePointDistance);
}

void TqeCreateSplineCylinderComponentA::CloseFlatEnd(const std::vector<TSysVertex*>& Ring, const TVector3f& Outward,
                                                     bool AtEnd) {
  const int32_t n = static_cast<int32_t>(Ring.size());
  TVector3d sum{};
  for (TSysVertex* x : Ring) sum = VectorAdd3d(sum, Vector3fTo3d(x->Position()));
  TVector3f normal = Outward;
  // The closer's plane frame is undefined for a normal in the x-y plane.
  if (normal.Z == 0) normal = VectorNormalize3f({normal.X, normal.Y, 1e-8f});
  TkuClosePlanarHoleComponentA closer;
  closer.OModel = OModel;
  closer.PlanePoint = Vector3dTo3f(VectorScale3d(sum, 1.0 / n));
  closer.PlaneNormal = normal;
  closer.CreateBoundaryList = false;
  closer.SplitLongEdges = false;
  // The ring as a loop in the winding of the strip facets along it: the end
  // ring runs backwards there, the start ring forwards.
  OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  OModel->Boundaries.Clear();
  TSysEdgeVertexPtrList* loop = OModel->Boundaries.AddLoop();
  for (int32_t j = 0; j < n; ++j) loop->Add(Ring[AtEnd ? n - 1 - j : j]);
  loop->SetCircular(true);
  if (closer.Execute() != 0) throw Exception(closer.MessageText);
  OModel->Boundaries.Clear();
}

void TqeCreateSplineCylinderComponentA::ReduceSelfIntersections(std::vector<std::vector<TSysVertex*>>& V,
                                                                std::vector<TqeSplineDiscInfo>& Discs, double R) {
  const int32_t rings = static_cast<int32_t>(V.size());
  const int32_t n = rings > 0 ? static_cast<int32_t>(V[0].size()) : 0;
  const bool all = ReduceSelfIntersectionLevel == stCylSelfIntersectAll;
  // How far along the tube a ring can fold back onto a disc: the chord of a
  // bend through the search angle at the tube's diameter.
  double reach = 0;
  if (!all) {
    MinimumSearchAngle = std::clamp(MinimumSearchAngle, 1.0f, 89.0f);
    const double a = MinimumSearchAngle * kPi / 180;
    reach = std::sin(a) * SplineCylinderDiameter / (1 - std::cos(a));
  }
  auto pos = [&](int32_t j, int32_t k) { return V[k][j]->Position(); };
  // Whether an edge of the quads between rings M and M2 crosses disc K
  // within the tube's radius.
  auto crosses = [&](int32_t K, int32_t M, int32_t M2) {
    TqeSplineDiscInfo& d = Discs[K];
    for (int32_t i = 0; i + 1 < n; ++i) {
      const TVector3f ends[3][2] = {{pos(i, M), pos(i + 1, M)}, {pos(i, M), pos(i, M2)}, {pos(i + 1, M), pos(i, M2)}};
      for (const auto& e : ends) {
        TVector3f hit;
        if (!SegmentPlaneIntersect3f(e[0], e[1], d.Point, d.Tangent, hit)) continue;
        const TVector3f local = PointTransform4x4f(hit, d.WorldToLocal);
        if (std::hypot(double{local.X}, double{local.Y}) >= R) continue;
        d.Hit = true;
        d.LastHit = hit;
        Crossings.push_back({hit, d.Point, d.Tangent});
        TqeSplineDiscInfo& o = Discs[M];
        o.Hit = true;
        o.First = std::min(o.First, K);
        o.Last = std::max(o.Last, M);
        return true;
      }
    }
    return false;
  };
  bool any = false;
  for (int32_t k = 0; k < rings - 3; ++k) {
    double walked = 0;
    for (int32_t m = k + 1;; ++m) {
      if (crosses(k, m, m + 1)) {
        any = true;
        break;
      }
      if (m >= rings - 3) break;
      walked += VectorDistance3f(Discs[m - 1].Point, Discs[m].Point);
      if (!all && walked > reach) break;
    }
    walked = 0;
    for (int32_t m = k - 1; m >= 2; --m) {
      if (crosses(k, m, m - 1)) {
        any = true;
        break;
      }
      walked += VectorDistance3f(Discs[m + 1].Point, Discs[m].Point);
      if (!all && walked > reach) break;
    }
  }
  if (!any) return;
  // Each run of flagged discs, widened by two rings on both sides, is
  // replaced ring position by ring position by a Bezier curve that leaves
  // the unchanged rings in their own directions and bends through the
  // run's mid plane.
  for (int32_t k1 = 0; k1 < rings; ++k1) {
    if (!Discs[k1].Hit) continue;
    int32_t k2 = k1;
    while (k2 + 1 < rings && Discs[k2 + 1].Hit) ++k2;
    const int32_t a = std::max(1, k1 - 2), e = std::min(rings - 2, k2 + 2);
    k1 = k2;
    if (e - a < 2) continue;
    const TVector3f midPoint = VectorScale3f(VectorAdd3f(Discs[a].Point, Discs[e].Point), 0.5f);
    const TVector3f midNormal = VectorNormalize3f(VectorAdd3f(Discs[a].Tangent, Discs[e].Tangent));
    auto centre = [&](int32_t k) {
      TVector3f c{0, 0, 0};
      for (int32_t i = 0; i < n; ++i) c = VectorAdd3f(c, pos(i, k));
      return VectorScale3f(c, 1.0f / static_cast<float>(std::max(n, 1)));
    };
    std::vector<TVector3f> before;
    for (int32_t k = a + 1; k < e; ++k) before.push_back(centre(k));
    auto aim = [&](const TVector3f& End, const TVector3f& Before) {
      const TVector3f step = VectorSub3f(End, Before);
      const TVector3f dir = VectorScale3f(VectorNormalize3f(step), 100000.0f);
      TVector3f x;
      if (SegmentPlaneIntersect3f(VectorSub3f(End, dir), VectorAdd3f(End, dir), midPoint, midNormal, x)) return x;
      return VectorAdd3f(End, step);
    };
    for (int32_t i = 0; i < n; ++i) {
      const TVector3f A = pos(i, a), B = pos(i, e);
      const TVector3f X = aim(A, pos(i, a - 1)), Y = aim(B, pos(i, e - 1));
      TqeBezierSpline curve;
      curve.SetEquidistant(false);
      curve.SetAutoEndPoints(false);
      curve.AddControlPoint(A);
      curve.AddControlPoint(VectorAdd3f(A, VectorScale3f(VectorSub3f(X, A), 0.4f)));
      curve.AddControlPoint(VectorAdd3f(B, VectorScale3f(VectorSub3f(Y, B), 0.4f)));
      curve.AddControlPoint(B);
      TObjectListOf<TSysVertex> points(true);
      float length = 0;
      // e - a steps from A to B: the points between are the new rings.
      curve.Evaluate(length, points, static_cast<float>(e - a));
      if (points.Count() != e - a + 1) continue;
      for (int32_t k = a + 1; k < e; ++k) V[k][i]->SetPosition(points.Get(k - a)->Position());
    }
    for (int32_t k = a + 1; k < e; ++k)
      RingMoves.push_back({before[size_t(k - a - 1)], VectorSub3f(centre(k), before[size_t(k - a - 1)])});
  }
}

void TqeCreateSplineCylinderComponentA::BuildCircularTube() {
  if ((SplineType != stCatmullRom && SplineType != stUNB && SplineType != stKochanek) ||
      !(SplineCylinderDiameter > 0) || !(SplinePointDistance > 0) || !(Precision > 0) || ControlPoints.Count() < 2)
    return;
  if (Closed) {
    CloseSplineEnd = false;
    CloseSplineEndSphere = false;
  } else if (CloseSplineEnd && CloseSplineEndSphere) {
    CloseSplineEndSphere = false;
  }
  if (SplineType == stKochanek) SplineType = stCatmullRom;
  // A cap needs at least its pole layer.
  const int32_t capLayers = std::max(1, FilletLayer);

  const double r = SplineCylinderDiameter / 2.0;
  // A ring finer than this adds nothing visible and, with a radius and a
  // precision read from a file, could ask for millions of vertices a ring.
  constexpr int32_t kMaxRingVertices = 4096;
  const int32_t n = std::min(RingVertexCount(r, Precision), kMaxRingVertices);
  Sample();
  const int32_t s = SplinePoints.Count();
  if (s < 2) return;
  std::vector<TVector3f> p(s), t(s);
  for (int32_t k = 0; k < s; ++k) p[k] = SplinePoints.Get(k)->Position();
  if (s == 2) {
    t[0] = t[1] = VectorNormalize3f(VectorSub3f(p[1], p[0]));
  } else {
    for (int32_t k = 1; k <= s - 2; ++k) t[k] = VectorNormalize3f(VectorSub3f(p[k + 1], p[k - 1]));
    t[0] = t[1];
    t[s - 1] = t[s - 2];
  }
  // A closed curve repeats its first sample at the end; that ring would only
  // be joined and taken away again.
  const int32_t rings = (Closed && s > 2) ? s - 1 : s;
  std::vector<TRing> v(rings, TRing(n));
  const bool reduce = ReduceSelfIntersectionLevel != stCylSelfIntersectNone;
  std::vector<TqeSplineDiscInfo> discs;
  if (reduce) {
    discs.resize(size_t(rings));
    for (int32_t k = 0; k < rings; ++k) {
      discs[k].Point = p[k];
      discs[k].Tangent = t[k];
    }
  }
  TVector3f upPoint{}, prevT{};
  for (int32_t k = 0; k < rings; ++k) {
    TVector3f up;
    if (k == 0) {
      up = VectorPerpendicular3f(t[0]);
      upPoint = VectorAdd3f(p[0], VectorScale3f(up, 2.0f));
    } else {
      const double j = VectorDot3f(VectorSub3f(p[k], upPoint), t[k]);
      const double kk = VectorDot3f(t[k], prevT);
      const double sc = std::fabs(kk) > 1e-9 ? j / kk : j;
      up = VectorNormalize3f(VectorSub3f(VectorAdd3f(upPoint, VectorScale3f(prevT, static_cast<float>(sc))), p[k]));
      upPoint = VectorAdd3f(p[k], up);
    }
    prevT = t[k];
    const TVector3f side = VectorNormalize3f(VectorCross3f(t[k], up));
    TMatrix4x4f m, inv;
    FrameMatricesFromNormalizedAxes(up, side, t[k], p[k], m, inv);
    if (reduce) discs[k].WorldToLocal = inv;
    const uint32_t flags = SplinePoints.Get(k)->Flags;
    for (int32_t i = 0; i < n; ++i) {
      const double a = 2.0 * kPi * i / n;
      TSysVertex* vx = OModel->AddVertex(PointTransform4x4f(Local(r * std::cos(a), r * std::sin(a), 0), m));
      vx->Flags = flags;
      v[k][i] = vx;
    }
  }
  for (int32_t k = 0; k + 1 < rings; ++k) JoinRings(*OModel, v[k], v[k + 1], 0, /*UseFlags=*/true);
  SetProgressPercent(50);
  if (reduce) ReduceSelfIntersections(v, discs, r);
  SetProgressPercent(60);

  if (Closed && s > 2) {
    const TRing& last = v[rings - 1];
    const int32_t d = BestOffset(v[0], last);
    // The last ring runs into the first: ring rings-1 rotated by d is the
    // lower ring of the join.
    for (int32_t j = 0; j < n; ++j) {
      const int32_t f = d + j;
      TSysFacet* f1 = OModel->AddFacet(last[f % n], last[(f + 1) % n], v[0][j]);
      TSysFacet* f2 = OModel->AddFacet(last[(f + 1) % n], v[0][(j + 1) % n], v[0][j]);
      f1->Flags = last[f % n]->Flags;
      f2->Flags = last[f % n]->Flags;
    }
  } else if (CloseSplineEnd) {
    CloseFlatEnd(v[rings - 1], t[s - 1], /*AtEnd=*/true);
    CloseFlatEnd(v[0], VectorNegate3f(t[0]), /*AtEnd=*/false);
  } else if (CloseSplineEndSphere) {
    auto cap = [&](const TRing& endRing, const TVector3f& axisIn, bool atEnd) {
      const TVector3f a = VectorNormalize3f(axisIn);
      TVector3f c{};
      for (TSysVertex* x : endRing) c = VectorAdd3f(c, x->Position());
      c = VectorScale3f(c, 1.0f / static_cast<float>(n));
      const TVector3f e1 = VectorNormalize3f({-a.Y, a.X, 0});
      const TVector3f e2 = VectorNormalize3f(VectorCross3f(a, e1));
      TMatrix4x4f m;
      MatrixFromNormalizedAxes(e1, e2, a, c, m);
      // Layers run outward from the tube; at the start the angle runs
      // backwards so that every ring turns the tube's way round the tangent.
      const double dir = atEnd ? 1.0 : -1.0;
      std::vector<TRing> layers;
      for (int32_t i = 0; i + 1 < capLayers; ++i) {
        const double phi = (i + 1) * (kPi / 2) / capLayers;
        TRing layer(n);
        for (int32_t j = 0; j < n; ++j) {
          const double ang = dir * 2.0 * kPi * j / n;
          layer[j] = OModel->AddVertex(PointTransform4x4f(
              Local(r * std::cos(phi) * std::cos(ang), r * std::cos(phi) * std::sin(ang), r * std::sin(phi)), m));
        }
        layers.push_back(std::move(layer));
      }
      TSysVertex* pole = OModel->AddVertex(PointTransform4x4f(Local(0, 0, r), m));
      const TRing* prev = &endRing;
      for (const TRing& layer : layers) {
        if (atEnd)
          JoinRings(*OModel, *prev, layer, BestOffset(*prev, layer), /*UseFlags=*/false);
        else {
          const int32_t d = BestOffset(layer, *prev);
          JoinRings(*OModel, layer, *prev, d, /*UseFlags=*/false);
        }
        prev = &layer;
      }
      for (int32_t j = 0; j < n; ++j) {
        const int32_t j1 = (j + 1) % n;
        if (atEnd)
          OModel->AddFacet((*prev)[j], (*prev)[j1], pole);
        else
          OModel->AddFacet(pole, (*prev)[j1], (*prev)[j]);
      }
    };
    cap(v[rings - 1], t[s - 1], true);
    cap(v[0], VectorNegate3f(t[0]), false);
  }
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  SetProgressPercent(100);
}

void TqeCreateSplineCylinderComponentA::BuildImplicitTube() {
  if ((SplineType != stCatmullRom && SplineType != stUNB && SplineType != stKochanek) ||
      !(SplineCylinderDiameter > 0) || !(SplinePointDistance > 0) || ControlPoints.Count() < 2)
    return;
  Sample();
  // The contour variant has no surface of its own: the samples are all.
  if (SplineSurfaceMethod == scmImplicitContour || SplinePoints.Count() == 0) return;
  const double r = SplineCylinderDiameter / 2.0;
  TqeImplicitFuncCylinderSpline f;
  f.Closed = Closed;
  f.SetPoints(&SplinePoints);
  f.SetRadius(r);
  f.SamplingDistance = 0.45 * r;
  TkuMarchingTetrahedraComponentA mt;
  mt.OModel = OModel;
  mt.ImplicitFunction = &f;
  mt.UseNarrowBand = true;
  const auto margin = static_cast<float>(1.1 * r);
  // A radius far below the curve's size (read from a file, say) would ask
  // for a lattice that takes hours; the second pass's box is the larger.
  double samples = 1;
  for (const double extent :
       {double{f.BoxMax.X} - f.BoxMin.X, double{f.BoxMax.Y} - f.BoxMin.Y, double{f.BoxMax.Z} - f.BoxMin.Z})
    samples *= (extent + 4 * margin) / f.SamplingDistance + 3;
  constexpr double kMaxLatticeSamples = 1e8;
  if (!(samples <= kMaxLatticeSamples)) throw Exception("The tube's diameter is too small for the length of its curve");
  // A pass whose box cuts the tube leaves it open; the second, with the box
  // grown again, is the last.
  for (int32_t pass = 0; pass < 2; ++pass) {
    f.BoxMin = VectorSub3f(f.BoxMin, {margin, margin, margin});
    f.BoxMax = VectorAdd3f(f.BoxMax, {margin, margin, margin});
    OModel->Clear();
    ShareGauge(mt, 0.45f * static_cast<float>(pass), 0.45f * static_cast<float>(pass + 1));
    if (mt.Execute() != 0) throw Exception(mt.MessageText);
    CheckComplexFacets(OModel, /*Remove=*/true, /*Colour=*/false);
    CheckDuplicateFacets(OModel, /*Remove=*/true, /*Colour=*/false);
    ++ImplicitPasses;
    if (IsModelClosed(OModel)) break;
  }
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  SetProgressPercent(100);
}

namespace {

// One sample of the contour sweep and the frame of its cross-section.
struct TSweepSample {
  TVector3f P{};
  bool Flag = false;
  TVector3f T{0, 0, 1};
  TVector3f Up{1, 0, 0};
  TMatrix4x4f M{};
};

// The first up vector for tangent T: level, at right angles to T.
TVector3f FirstUp(const TVector3f& T) {
  const TVector3f level{-T.Y, T.X, 0};
  // A tangent along z either way has no level normal; x serves.
  if (level.X == 0 && level.Y == 0) return {1, 0, 0};
  return VectorNormalize3f(level);
}

// The up vector of S that points towards UpPoint, projected into S's plane;
// a point straight along the tangent is nudged along x until it is not (a
// few nudges: along a tangent that runs along x they never help).
TVector3f UpTowards(const TSweepSample& S, const TVector3f& UpPoint) {
  TVector3f v{0, 0, 0};
  for (int32_t step = 0; step < 16; ++step) {
    const TVector3f q = VectorProjectOnPlane3f(VectorSub3f(UpPoint, VectorAdd3f(S.P, v)), S.T);
    if (q.X != 0 || q.Y != 0 || q.Z != 0) return VectorNormalize3f(q);
    v.X += 0.0001f;
  }
  return FirstUp(S.T);
}

void SetFrame(TSweepSample& S) {
  const TVector3f side = VectorNormalize3f(VectorCross3f(S.T, S.Up));
  TMatrix4x4f inv;
  MatrixFromAxes(S.Up, side, S.T, S.M, inv, S.P);
}

// The guide point nearest to P at a distance other than 0; P itself when
// there is none.
TVector3f NearestGuide(const TObjectListOf<TSysVertex>& Guides, const TVector3f& P) {
  double best = std::numeric_limits<double>::infinity();
  TVector3f at = P;
  for (int32_t i = 0; i < Guides.Count(); ++i) {
    const TVector3f g = Guides.Get(i)->Position();
    const double d = VectorDistance3f(g, P);
    if (d > 0 && d < best) {
      best = d;
      at = g;
    }
  }
  return at;
}

}  // namespace

void TqeCreateSplineCylinderComponentA::BuildContourSweep() {
  if ((SplineType != stCatmullRom && SplineType != stUNB && SplineType != stKochanek) ||
      !(SplineCylinderDiameter > 0) || !(SplinePointDistance > 0) || !(Precision > 0) || ControlPoints.Count() < 2 ||
      Contour->PointCount() <= 2)
    return;
  Sample();
  const int32_t s = SplinePoints.Count();
  if (s == 0) return;
  std::vector<TSweepSample> smp(s);
  for (int32_t k = 0; k < s; ++k) {
    smp[k].P = SplinePoints.Get(k)->Position();
    smp[k].Flag = s > 1 && (SplinePoints.Get(k)->Flags & 1) != 0;
  }
  if (s > 1) {
    for (int32_t k = 0; k < s; ++k) {
      if (Closed)
        smp[k].T = VectorNormalize3f(VectorSub3f(smp[(k + 1) % s].P, smp[(k - 1 + s) % s].P));
      else if (k == 0)
        smp[k].T = VectorNormalize3f(VectorSub3f(smp[1].P, smp[0].P));
      else if (k < s - 1)
        smp[k].T = VectorNormalize3f(VectorSub3f(smp[k + 1].P, smp[k - 1].P));
      else
        smp[k].T = smp[k - 1].T;
    }
  }
  // Rotation-minimising frames: each up vector is the previous up point
  // seen in the next sample's plane.
  smp[0].Up = FirstUp(smp[0].T);
  SetFrame(smp[0]);
  for (int32_t k = 1; k < s; ++k) {
    smp[k].Up = UpTowards(smp[k], VectorAdd3f(smp[k - 1].P, smp[k - 1].Up));
    SetFrame(smp[k]);
  }
  if (GuidePoints.Count() > 0) {
    // At flagged samples the profile turns towards the guide points near
    // them; the other samples follow the nearest flagged one before them
    // (or the first, before it).
    int32_t firstFlagged = -1;
    for (int32_t k = 0; k < s; ++k) {
      if (!smp[k].Flag) continue;
      if (firstFlagged < 0) firstFlagged = k;
      TVector3f sum{0, 0, 0};
      for (int32_t m = k - 1; m <= k + 1; ++m) {
        if (m < 0 || m >= s || !smp[m].Flag) continue;
        sum = VectorAdd3f(sum, VectorSub3f(NearestGuide(GuidePoints, smp[m].P), smp[m].P));
      }
      const TVector3f q = VectorProjectOnPlane3f(sum, smp[k].T);
      smp[k].Up = (q.X != 0 || q.Y != 0 || q.Z != 0) ? VectorNormalize3f(q) : FirstUp(smp[k].T);
      SetFrame(smp[k]);
    }
    if (firstFlagged >= 0) {
      int32_t from = firstFlagged;
      for (int32_t k = 0; k < s; ++k) {
        if (smp[k].Flag) {
          from = k;
          continue;
        }
        smp[k].Up = UpTowards(smp[k], VectorAdd3f(smp[from].P, smp[from].Up));
        SetFrame(smp[k]);
      }
    }
  }
  SetProgressPercent(30);

  // The profile placed at every sample, each point a vertex.
  std::vector<std::vector<TSysVertex*>> rings;
  for (int32_t k = 0; k < s; ++k) {
    const std::unique_ptr<T3DCountourList> placed = Contour->ToContours(smp[k].M);
    for (T3DCountour* c : *placed) {
      std::vector<TSysVertex*> ring;
      for (T3DCountourVertex* cv : *c) ring.push_back(OModel->AddVertex(cv->Position));
      rings.push_back(std::move(ring));
    }
  }
  for (size_t k = 0; k + 1 < rings.size(); ++k) {
    const std::vector<TSysVertex*>& a = rings[k];
    const std::vector<TSysVertex*>& b = rings[k + 1];
    if (a.size() < 2 || b.size() < 2) continue;
    const size_t na = a.size(), nb = b.size();
    for (size_t i = 0; i < na; ++i) {
      OModel->AddFacet(a[i], a[(i + 1) % na], b[i % nb]);
      OModel->AddFacet(a[(i + 1) % na], b[(i + 1) % nb], b[i % nb]);
    }
  }
  SetProgressPercent(60);

  if (!Closed && (CloseSplineEnd || CloseSplineEndSphere) && rings.size() > 1 && rings.front().size() > 2 &&
      rings.back().size() > 2) {
    // Flat caps in the end profiles' planes. The ear clipper judges its ears
    // against the facets along the rim, which here stand at right angles to
    // the hole: it would read rounding noise. A clockwise profile gives an
    // inward-facing sweep, whose caps face inward as well.
    const bool outward = Contour->Area() >= 0;
    const float side = outward ? 1.0f : -1.0f;
    CloseFlatEnd(rings.back(), VectorScale3f(smp[s - 1].T, side), /*AtEnd=*/true);
    CloseFlatEnd(rings.front(), VectorScale3f(smp[0].T, -side), /*AtEnd=*/false);
  }
  SetProgressPercent(80);
  OModel->BuildVertexFacetLinks(/*UsePool=*/true);
  CleanUpModel(OModel);
  OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  SetProgressPercent(100);
}
