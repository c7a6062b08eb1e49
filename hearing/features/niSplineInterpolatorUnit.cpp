#include "hearing/features/niSplineInterpolatorUnit.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <utility>

#include "geometry/niUtilUnit.h"
#include "geometry/qe2DGridUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

constexpr double kCoincidence = 1e-6;

const char* const kNoSplines = "No splines specified for interpolation";
const char* const kOpenAndClosed = "Cannot interpolate open and closed spline";
const char* const kInvalidList = "Invalid spline interpolation list";

// The arc length from A0 to A1 along the spline; a closed spline goes round
// when A1 does not lie after A0. On an open one A0 = A1 is an empty stretch.
double SectionLength(const TSysSpline& Spline, const TSysVertex* A0, const TSysVertex* A1) {
  double l = double{SplineLengthToVertex(Spline, A1)} - SplineLengthToVertex(Spline, A0);
  if (l <= 0 && Spline.GetClosed()) l += SplineLength(Spline);
  return l;
}

// P moved towards E by Fraction of the way; P stays where the fraction is
// not a number (a stretch of no length).
TVector3f Toward(const TVector3f& P, const TVector3f& E, double Fraction) {
  if (!std::isfinite(Fraction)) return P;
  const auto f = static_cast<float>(Fraction);
  return VectorAdd3f(P, VectorScale3f(VectorSub3f(E, P), f));
}

double Distance(const TVector3f& A, const TVector3f& B) { return VectorDistance3f(A, B); }

}  // namespace

void TniSplineInterpolator::DiscardPairs() {
  PointPairs.reset();
  PairVertices1.clear();
  PairVertices2.clear();
}

void TniSplineInterpolator::SetSpline1(TSysSpline* Spline) {
  DiscardPairs();
  Spline1 = Spline;
}

void TniSplineInterpolator::SetSpline2(TSysSpline* Spline) {
  DiscardPairs();
  Spline2 = Spline;
}

void TniSplineInterpolator::AddVertexPair(TSysVertex* VertexOfSpline1, TSysVertex* VertexOfSpline2) {
  DiscardPairs();
  if (VertexOfSpline1 == nullptr || VertexOfSpline2 == nullptr) return;
  VertexPairs.push_back(std::make_unique<TniSplineInt_VertexPair>(VertexOfSpline1, VertexOfSpline2));
}

void TniSplineInterpolator::ClearVertexPairs() {
  // Pairs walked on the old anchors would no longer fit them.
  DiscardPairs();
  VertexPairs.clear();
}

void TniSplineInterpolator::PairFirstPoints() {
  ClearVertexPairs();
  if (Spline1 == nullptr || Spline2 == nullptr || Spline1->FirstPoint == nullptr || Spline2->FirstPoint == nullptr)
    return;
  TSysVertex* start = nullptr;
  float dist = 0, length = 0;
  TVector3f q{};
  ClosestPointOnSplineEx(*Spline2, Spline1->FirstPoint->Position(), start, dist, length, q);
  AddVertexPair(Spline1->FirstPoint, start);
}

bool TniSplineInterpolator::IsClosed() const {
  return Spline1 != nullptr && Spline2 != nullptr && Spline1->GetClosed() && Spline2->GetClosed();
}

void TniSplineInterpolator::AddPair(const TVector3f& A, const TVector3f& B, TSysVertex* V1, TSysVertex* V2) {
  PointPairs->push_back(std::make_unique<TniSplineInt_PointPair>(A, B));
  PairVertices1.push_back(V1);
  PairVertices2.push_back(V2);
}

void TniSplineInterpolator::WalkSection(TSysVertex* A0, TSysVertex* B0, TSysVertex* A1, TSysVertex* B1,
                                        bool Inclusive) {
  if (A0 == nullptr || B0 == nullptr || A1 == nullptr || B1 == nullptr) return;
  // An open spline whose section starts where it ends stays on that point
  // while the other side walks. A section that stays on both (an anchor on
  // the first or the last points) holds no pair but its end.
  const bool stay1 = A0 == A1 && !Spline1->GetClosed();
  const bool stay2 = B0 == B1 && !Spline2->GetClosed();
  if (stay1 && stay2) {
    if (Inclusive) AddPair(A1->Position(), B1->Position(), A1, B1);
    return;
  }
  const double l1 = SectionLength(*Spline1, A0, A1);
  const double l2 = SectionLength(*Spline2, B0, B1);
  const double r = l1 / l2;
  AddPair(A0->Position(), B0->Position(), A0, B0);
  TVector3f p = A0->Position(), q = B0->Position();
  TSysVertex* e = stay1 ? A1 : Spline1->NextPoint(A0);
  TSysVertex* f = stay2 ? B1 : Spline2->NextPoint(B0);
  double s = e ? Distance(e->Position(), p) : 0;
  double u = f ? Distance(f->Position(), q) : 0;
  // Every step moves E or F on towards its end, so a walk takes at most one
  // step per control point of each curve; the bound is a guard.
  int64_t steps = int64_t{Spline1->PointCount} + Spline2->PointCount + 2;
  while (e != nullptr && f != nullptr && steps-- > 0) {
    const double w2 = u * r;
    const double w1 = s / r;
    if (e == A1 && f == B1) {
      if (Inclusive) AddPair(e->Position(), f->Position(), e, f);
      return;
    }
    if ((w2 - kCoincidence <= s && f != B1) || e == A1) {
      if ((w1 - kCoincidence <= u && e != A1) || f == B1) {
        p = e->Position();
        q = f->Position();
        AddPair(p, q, e, f);
        e = Spline1->NextPoint(e);
        f = Spline2->NextPoint(f);
        s = e ? Distance(e->Position(), p) : 0;
      } else {
        p = Toward(p, e->Position(), w2 / s);
        s -= w2;
        q = f->Position();
        AddPair(p, q, nullptr, f);
        f = Spline2->NextPoint(f);
      }
      u = f ? Distance(f->Position(), q) : 0;
    } else {
      q = Toward(q, f->Position(), w1 / u);
      u -= w1;
      p = e->Position();
      AddPair(p, q, e, nullptr);
      e = Spline1->NextPoint(e);
      s = e ? Distance(e->Position(), p) : 0;
    }
  }
}

void TniSplineInterpolator::WalkClosedWithoutAnchors() {
  if (Spline1->PointCount < 2 || Spline2->PointCount < 1) return;
  // Opened with a copy of the first point at the end, each closed curve is
  // walked once round as an open one; the guard puts both back however the
  // walk ends.
  struct TRestore {
    TSysSpline* S1;
    TSysSpline* S2;
    TSysVertex* E1 = nullptr;
    TSysVertex* E2 = nullptr;
    ~TRestore() {
      for (auto [s, e] : {std::pair{S1, E1}, std::pair{S2, E2}})
        if (e != nullptr) {
          s->RemoveVertex(e);
          delete e;
        }
      S1->SetClosed(true);
      S2->SetClosed(true);
    }
  } restore{Spline1, Spline2};
  restore.E1 = Spline1->AddPoint(Spline1->FirstPoint->Position());
  restore.E2 = Spline2->AddPoint(Spline2->FirstPoint->Position());
  Spline1->SetClosed(false);
  Spline2->SetClosed(false);
  WalkSection(Spline1->FirstPoint, Spline2->FirstPoint, restore.E1, restore.E2, /*Inclusive=*/false);
}

void TniSplineInterpolator::BuildPairs() {
  if (PointPairs) return;
  if (AutoPairFirst) PairFirstPoints();
  if (Spline1 == nullptr || Spline2 == nullptr) throw Exception(kNoSplines);
  if (Spline1->GetClosed() != Spline2->GetClosed()) throw Exception(kOpenAndClosed);
  PointPairs = std::make_unique<TPointPairList>();
  PairVertices1.clear();
  PairVertices2.clear();
  // An anchor on a point that is not a control point of its curve would
  // send the walk along another chain: it is passed over.
  std::vector<const TniSplineInt_VertexPair*> anchors;
  for (const auto& a : VertexPairs)
    if (Spline1->Contains(a->Vertex1) && Spline2->Contains(a->Vertex2)) anchors.push_back(a.get());
  try {
    const bool closed = IsClosed();
    if (!anchors.empty()) {
      const TniSplineInt_VertexPair& first = *anchors.front();
      const TniSplineInt_VertexPair& last = *anchors.back();
      if (!closed) WalkSection(Spline1->FirstPoint, Spline2->FirstPoint, first.Vertex1, first.Vertex2, false);
      for (size_t i = 0; i + 1 < anchors.size(); ++i)
        WalkSection(anchors[i]->Vertex1, anchors[i]->Vertex2, anchors[i + 1]->Vertex1, anchors[i + 1]->Vertex2, false);
      if (closed)
        WalkSection(last.Vertex1, last.Vertex2, first.Vertex1, first.Vertex2, false);
      else
        WalkSection(last.Vertex1, last.Vertex2, Spline1->LastPoint, Spline2->LastPoint, true);
    } else if (closed) {
      WalkClosedWithoutAnchors();
    } else {
      WalkSection(Spline1->FirstPoint, Spline2->FirstPoint, Spline1->LastPoint, Spline2->LastPoint, true);
    }
  } catch (...) {
    DiscardPairs();
    throw;
  }
}

std::unique_ptr<TSysSpline> TniSplineInterpolator::Interpolate(float t) {
  BuildPairs();
  if (PointPairs->empty()) return nullptr;
  auto spline = std::make_unique<TSysSpline>();
  for (const auto& pair : *PointPairs)
    spline->AddPoint(VectorAdd3f(pair->A, VectorScale3f(VectorSub3f(pair->B, pair->A), t)));
  spline->SetClosed(IsClosed());
  return spline;
}

// ---------------------------------------------------------------------------
// Loft meshes

namespace {

// The entries of a loft list after the checks that come before any model is
// made.
std::vector<TniSplineInterpolator*> CheckedChain(const TPointerList<TObject>* Interpolators, bool SameClosedness) {
  if (Interpolators == nullptr) throw Exception(kInvalidList);
  std::vector<TniSplineInterpolator*> chain;
  for (TObject* item : *Interpolators) {
    auto* interpolator = dynamic_cast<TniSplineInterpolator*>(item);
    if (interpolator == nullptr) throw Exception(kInvalidList);
    TSysSpline* s1 = interpolator->GetSpline1();
    TSysSpline* s2 = interpolator->GetSpline2();
    if (s1 == nullptr || s2 == nullptr) throw Exception(kNoSplines);
    // A curve without points leaves a ring of nothing that the next could
    // join.
    if (s1->PointCount == 0 || s2->PointCount == 0) throw Exception(kInvalidList);
    if (SameClosedness && s1->GetClosed() != s2->GetClosed()) throw Exception(kInvalidList);
    if (!chain.empty() && chain.back()->GetSpline2() != s1) throw Exception(kInvalidList);
    chain.push_back(interpolator);
  }
  return chain;
}

// The model vertex made for each control point. The loft keeps them here
// rather than on the control points, so nothing a caller attached to a
// control point is touched.
using TVertexMap = std::unordered_map<const TSysVertex*, TSysVertex*>;

}  // namespace

std::unique_ptr<TSysModel> BuildLoftMeshResampled(const TPointerList<TObject>* Interpolators, float Step) {
  const std::vector<TniSplineInterpolator*> chain = CheckedChain(Interpolators, /*SameClosedness=*/false);
  if (!(Step > 0)) throw EInvalidArgument("The loft step must be positive");
  for (TniSplineInterpolator* interpolator : chain) interpolator->BuildPairs();
  auto model = std::make_unique<TSysModel>();
  TVertexMap made;
  for (TniSplineInterpolator* interpolator : chain) {
    TVector3f c1{}, c2{};
    interpolator->GetSpline1()->GetCenter(c1);
    interpolator->GetSpline2()->GetCenter(c2);
    const double rows = std::trunc(double{VectorDistance3f(c2, c1)} / Step);
    // A row count the grid's 32-bit sizes cannot hold asks for more memory
    // than there is anyway.
    if (!(rows < double{std::numeric_limits<int32_t>::max() - 2}))
      throw EInvalidArgument("The loft step is too small for the distance of its curves");
    const auto n = static_cast<int32_t>(rows);
    const int32_t cols = interpolator->PointPairCount();
    T2DBaseGrid grid(model.get(), n + 2, cols, /*CreateVertices=*/false);
    grid.Closed = interpolator->IsClosed();
    int32_t err = 0;
    TSysVertex* previous = nullptr;
    for (int32_t j = 0; j < cols; ++j) {
      TSysVertex* cp = interpolator->PairVertex1(j);
      TSysVertex* v = previous;
      if (cp != nullptr) {
        TSysVertex*& slot = made[cp];
        if (slot == nullptr) slot = model->AddVertex(cp->Position());
        v = slot;
      } else if (v == nullptr) {
        v = model->AddVertex(interpolator->PointPair(j).A);
      }
      grid.SetNode(0, j, err, v);
      previous = v;
    }
    previous = nullptr;
    for (int32_t j = 0; j < cols; ++j) {
      TSysVertex* cp = interpolator->PairVertex2(j);
      TSysVertex* v = previous;
      if (cp != nullptr) {
        v = model->AddVertex(cp->Position());
        made[cp] = v;
      } else if (v == nullptr) {
        v = model->AddVertex(interpolator->PointPair(j).B);
      }
      grid.SetNode(n + 1, j, err, v);
      previous = v;
    }
    for (int32_t i = 1; i <= n; ++i) {
      const auto t = static_cast<float>(double(i) / (n + 1));
      for (int32_t j = 0; j < cols; ++j) {
        const TniSplineInt_PointPair& pair = interpolator->PointPair(j);
        grid.SetNode(i, j, err, model->AddVertex(VectorAdd3f(pair.A, VectorScale3f(VectorSub3f(pair.B, pair.A), t))));
      }
    }
    grid.Triangulate(model.get());
  }
  return model;
}

namespace {

// The step after the last control point is the first, also on an open
// spline.
TSysVertex* Cyclic(const TSysSpline& Spline, const TSysVertex* V) { return V->Next ? V->Next : Spline.FirstPoint; }

void StitchSplines(TSysModel& Model, TSysSpline* S1, TSysSpline* S2, const TVertexMap& Made) {
  if (S1 == nullptr || S2 == nullptr) throw Exception(kNoSplines);
  if (S1->GetClosed() != S2->GetClosed()) throw Exception(kOpenAndClosed);
  const bool reversed = S2->PointCount > S1->PointCount;
  const TSysSpline& p = reversed ? *S2 : *S1;
  const TSysSpline& q = reversed ? *S1 : *S2;
  TSysVertex* p0 = p.FirstPoint;
  TSysVertex* q0 = q.FirstPoint;
  float best = VectorSqrDistance3f(q0->Position(), p0->Position());
  for (TSysVertex* v : q.Points()) {
    const float d = VectorSqrDistance3f(v->Position(), p0->Position());
    if (d < best) best = d, q0 = v;
  }
  const int64_t k = static_cast<int64_t>(std::nearbyint(double(p.PointCount) / q.PointCount)) * 3;
  const auto facet = [&](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    TSysVertex* ma = Made.at(a);
    TSysVertex* mb = Made.at(b);
    TSysVertex* mc = Made.at(c);
    // A ring of one point meets itself.
    if (ma == mb || mb == mc || ma == mc) return;
    if (reversed)
      Model.AddFacet(ma, mc, mb);
    else
      Model.AddFacet(ma, mb, mc);
  };
  TSysVertex* u = p0;
  TSysVertex* w = q0;
  bool uBack = false, wBack = false;
  int64_t runP = 0, runQ = 0;
  const auto stepP = [&] {
    TSysVertex* next = Cyclic(p, u);
    facet(u, next, w);
    u = next;
    ++runP;
    runQ = 0;
    uBack = u == p0;
  };
  const auto stepQ = [&] {
    TSysVertex* next = Cyclic(q, w);
    facet(u, next, w);
    w = next;
    ++runQ;
    runP = 0;
    wBack = w == q0;
  };
  while (!(uBack && wBack)) {
    if (uBack) {
      stepQ();
    } else if (wBack) {
      stepP();
    } else if (runQ >= k) {
      stepP();
    } else if (runP >= k) {
      stepQ();
    } else {
      const float g = VectorDistance3f(u->Position(), Cyclic(q, w)->Position());
      const float h = VectorDistance3f(w->Position(), Cyclic(p, u)->Position());
      if (g > h)
        stepP();
      else
        stepQ();
    }
  }
}

}  // namespace

std::unique_ptr<TSysModel> BuildLoftMeshDirect(const TPointerList<TObject>* Interpolators) {
  const std::vector<TniSplineInterpolator*> chain = CheckedChain(Interpolators, /*SameClosedness=*/true);
  auto model = std::make_unique<TSysModel>();
  TVertexMap made;
  const auto addRing = [&](const TSysSpline& s) {
    for (TSysVertex* v : s.Points())
      if (made.find(v) == made.end()) made.emplace(v, model->AddVertex(v->Position()));
  };
  for (TniSplineInterpolator* interpolator : chain) addRing(*interpolator->GetSpline1());
  if (!chain.empty()) addRing(*chain.back()->GetSpline2());
  for (TniSplineInterpolator* interpolator : chain)
    StitchSplines(*model, interpolator->GetSpline1(), interpolator->GetSpline2(), made);
  return model;
}
