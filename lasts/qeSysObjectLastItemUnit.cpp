#include "lasts/qeSysObjectLastItemUnit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "formats/niSysObjectMiscUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/SectionCurveUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "lasts/qeNurbsSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"

namespace {

using TLastItemPoints = std::vector<TVector3f>;

TLastItemPoints LastItemPointsOf(const TSysSpline& S) {
  TLastItemPoints p;
  p.reserve(S.PointCount);
  for (const TSysVertex* v : S.Points()) p.push_back(v->Position());
  return p;
}

TSysSpline* LastItemSplineOf(const TLastItemPoints& P, bool Closed, const std::string& Name) {
  auto* s = new TSysSpline();
  for (const TVector3f& p : P) s->AddPoint(p);
  s->SetClosed(Closed);
  s->Name = Name;
  return s;
}

// The polygon's length, a closing segment included when Closed.
float LastItemLength(const TLastItemPoints& P, bool Closed) {
  float length = 0.0f;
  for (size_t i = 1; i < P.size(); ++i) length += VectorDistance3f(P[i - 1], P[i]);
  if (Closed && P.size() > 1) length += VectorDistance3f(P.back(), P.front());
  return length;
}

// The point at fraction F of the open polygon's length.
TVector3f LastItemPointAt(const TLastItemPoints& P, float F) {
  if (P.empty()) return {0, 0, 0};
  float rest = std::clamp(F, 0.0f, 1.0f) * LastItemLength(P, false);
  for (size_t i = 1; i < P.size(); ++i) {
    const float d = VectorDistance3f(P[i - 1], P[i]);
    if (rest <= d && d > 0.0f) return VectorAdd3f(P[i - 1], VectorScale3f(VectorSub3f(P[i], P[i - 1]), rest / d));
    rest -= d;
  }
  return P.back();
}

// The part of the open polygon between the fractions F0 and F1, starting
// and ending exactly there.
TLastItemPoints LastItemPart(const TLastItemPoints& P, float F0, float F1) {
  TLastItemPoints out;
  const float total = LastItemLength(P, false);
  const float a = F0 * total, b = F1 * total;
  out.push_back(LastItemPointAt(P, F0));
  float at = 0.0f;
  for (size_t i = 0; i < P.size(); ++i) {
    if (i > 0) at += VectorDistance3f(P[i - 1], P[i]);
    if (at > a && at < b) out.push_back(P[i]);
  }
  out.push_back(LastItemPointAt(P, F1));
  return out;
}

// Count points Step apart before the first point along StartDir and after
// the last along EndDir (both unit), leading outwards.
void LastItemLengthen(TLastItemPoints& P, int32_t Count, float Step, const TVector3f& StartDir,
                      const TVector3f& EndDir) {
  if (P.empty()) return;
  const TVector3f first = P.front(), last = P.back();
  TLastItemPoints out;
  out.reserve(P.size() + 2 * size_t(Count));
  for (int32_t k = Count; k >= 1; --k) out.push_back(VectorAdd3f(first, VectorScale3f(StartDir, Step * float(k))));
  out.insert(out.end(), P.begin(), P.end());
  for (int32_t k = 1; k <= Count; ++k) out.push_back(VectorAdd3f(last, VectorScale3f(EndDir, Step * float(k))));
  P = std::move(out);
}

// Lengthened along the directions from the points at fractions F and 1 - F
// of its length to its ends.
void LastItemLengthenRow(TLastItemPoints& P, int32_t Count, float Step, float F) {
  if (P.size() < 2) return;
  const TVector3f a = VectorNormalize3f(VectorSub3f(P.front(), LastItemPointAt(P, F)));
  const TVector3f b = VectorNormalize3f(VectorSub3f(P.back(), LastItemPointAt(P, 1.0f - F)));
  LastItemLengthen(P, Count, Step, a, b);
}

// The model's section in the plane through A with normal N from A to B.
std::unique_ptr<TSysSpline> LastItemSection(TSysModel* Model, const TVector3f& A, const TVector3f& B,
                                            const TVector3f& N) {
  TSysSpline* curve = nullptr;
  if (!SectionCurveBetweenPoints(Model, A, B, N, curve, /*ByPlaneCut=*/false) || !curve) {
    delete curve;
    return nullptr;
  }
  return std::unique_ptr<TSysSpline>(curve);
}

// The point of P nearest to Mid's polygon, as a fraction of P's length.
float LastItemFractionNearest(const TLastItemPoints& P, const TSysSpline& Mid) {
  const float total = LastItemLength(P, false);
  if (P.empty() || total <= 0.0f) return 0.0f;
  float best = 1e30f, bestAt = 0.0f, at = 0.0f;
  for (size_t i = 0; i < P.size(); ++i) {
    if (i > 0) at += VectorDistance3f(P[i - 1], P[i]);
    TSysVertex* v = nullptr;
    float dist = 0.0f, length = 0.0f;
    TVector3f q{};
    ClosestPointOnSplineEx(Mid, P[i], v, dist, length, q);
    if (dist < best) {
      best = dist;
      bestAt = at;
    }
  }
  return bestAt / total;
}

size_t LastItemNearestIndex(const TLastItemPoints& P, const TVector3f& X) {
  size_t best = 0;
  for (size_t i = 1; i < P.size(); ++i)
    if (VectorSqrDistance3f(P[i], X) < VectorSqrDistance3f(P[best], X)) best = i;
  return best;
}

// The loop's points from the one nearest X1 forward (round the end) to the
// one nearest X2.
TLastItemPoints LastItemLoopPiece(const TLastItemPoints& Loop, const TVector3f& X1, const TVector3f& X2) {
  TLastItemPoints out;
  if (Loop.empty()) return out;
  const size_t a = LastItemNearestIndex(Loop, X1), b = LastItemNearestIndex(Loop, X2);
  for (size_t i = a;; i = (i + 1) % Loop.size()) {
    out.push_back(Loop[i]);
    if (i == b) break;
  }
  return out;
}

// N turned about the unit axis D by Angle.
TVector3f LastItemRotate(const TVector3f& N, const TVector3f& D, float Angle) {
  const float c = std::cos(Angle), s = std::sin(Angle);
  const TVector3f cross = VectorCross3f(D, N);
  const float along = VectorDot3f(D, N) * (1.0f - c);
  return VectorAdd3f(VectorAdd3f(VectorScale3f(N, c), VectorScale3f(cross, s)), VectorScale3f(D, along));
}

int32_t LastItemRound(double X) { return int32_t(std::nearbyint(X)); }

// The fan of planes about Centre: plane k at angle Extent k / (N - 1) has
// the normal Along cos + W sin and searches along W cos - Along sin.
template <class AddRow>
void LastItemFan(int32_t N, float Extent, const TVector3f& Along, const TVector3f& W, AddRow&& Add) {
  for (int32_t k = 0; k < N; ++k) {
    const float theta = N > 1 ? Extent * float(k) / float(N - 1) : 0.0f;
    const TVector3f normal = VectorAdd3f(VectorScale3f(Along, std::cos(theta)), VectorScale3f(W, std::sin(theta)));
    const TVector3f dir = VectorSub3f(VectorScale3f(W, std::cos(theta)), VectorScale3f(Along, std::sin(theta)));
    Add(normal, dir);
  }
}

constexpr float kLastItemPi = 3.14159265358979f;

}  // namespace

TqeSysObjectBaseItem::TqeSysObjectBaseItem()
    : RequiredSplines(std::make_unique<TStringList>()),
      Curves(std::make_unique<TSysSplineList>()),
      Rows(std::make_unique<TSysSplineList>()) {}

TqeSysObjectBaseItem::~TqeSysObjectBaseItem() = default;

TqeSysObjectLastItem::TqeSysObjectLastItem() = default;
TqeSysObjectLastItem::~TqeSysObjectLastItem() = default;

void TqeSysObjectLastItem::SetProgress(int32_t Value) {
  if (Gauge) Gauge->SetProgress(Value);
}

TSysSpline* TqeSysObjectLastItem::NamedCurve(const char* Name) const { return Curves->FindByName(Name); }

void TqeSysObjectLastItem::GetRequiredSplineNames(TStringList& List) {
  List.Clear();
  if (ExtractionMethod != 4 && ExtractionMethod != 5) throw ELastItemError("extraction method not defined");
  for (const char* name :
       {"inTopCrv", "inFeathCrv", "opticalCentreCrv", "outFeathCrv", "outTopCrv", "centreCrv", "heelCrv"})
    List.Add(name);
}

void TqeSysObjectLastItem::CheckRequiredSplines() {
  if (RequiredSplines->Count() == 0) throw ELastItemError("spline name list is empty");
  for (int32_t i = 0; i < RequiredSplines->Count(); ++i) {
    const std::string& name = RequiredSplines->Get(i);
    if (!WorkModel || !WorkModel->Splines->FindByName(name))
      throw ELastItemError("specified spline (" + name + ") is not available in model");
  }
}

void TqeSysObjectLastItem::CopyRequiredSplines(const TVector3f& Reference) {
  Curves->Clear();
  for (int32_t i = 0; i < RequiredSplines->Count(); ++i) {
    TSysSpline* s = WorkModel->Splines->FindByName(RequiredSplines->Get(i));
    if (!s) continue;
    OrientSplineFromPoint(Reference, s);
    Curves->Add(TSysSpline::CreateCopy(*s, /*CopyModel=*/false));
  }
}

void TqeSysObjectLastItem::ConfigureSurface() {
  if (!Surface) Surface = std::make_unique<TqeNurbsSurface>();
  Surface->DegreeU = DegreeU;
  Surface->DegreeV = DegreeV;
  Surface->SpansU = PatchesU;
  Surface->SpansV = PatchesV;
  Surface->Gauge = Gauge;
}

int32_t TqeSysObjectLastItem::Execute() {
  try {
    SetProgress(0);
    if (InputModel && WorkModel && InputModel != WorkModel) WorkModel->Assign(*InputModel);
    if (!WorkModel) throw ELastItemError("input model is empty");
    ConfigureSurface();
    SetProgress(5);
    GetRequiredSplineNames(*RequiredSplines);
    CheckRequiredSplines();
    if (ExtractionMethod == 4) {
      BuildFourPatches();
    } else {
      throw ELastItemError("the nine-patch extraction is not available in this build");
    }
    SetProgress(100);
    ErrorText.clear();
    return 0;
  } catch (const std::exception& e) {
    ErrorText = e.what();
    return -1;
  }
}

void TqeSysObjectLastItem::CommonStart() {
  TVector3f featherFar{}, featherNear{}, topFar{}, topNear{};
  const TSysSpline* inFeath = WorkModel->Splines->FindByName("inFeathCrv");
  const TSysSpline* inTop = WorkModel->Splines->FindByName("inTopCrv");
  if (!inFeath || !inTop || inFeath->PointCount < 2 || inTop->PointCount < 2 ||
      !GetFeatherAndTopEnds(WorkModel, featherFar, featherNear, topFar, topNear))
    throw ELastItemError("toe and heel points not found");
  HeelPoint = featherNear;
  ToePoint = featherFar;
  TopBackPoint = topNear;
  TopFrontPoint = topFar;
  Up = {0, 1, 0};
  Along = {1, 0, 0};
  CopyRequiredSplines(HeelPoint);
  PrepareCurves();
  SetProgress(15);
}

void TqeSysObjectLastItem::PrepareCurves() {
  const TSysSpline* inTop = NamedCurve("inTopCrv");
  if (!inTop || inTop->PointCount < 2) throw ELastItemError("spline not found (inTopCrv)");
  const TVector3f first = inTop->FirstPoint->Position(), last = inTop->LastPoint->Position();
  const TVector3f normal = VectorNormalize3f(VectorCross3f(VectorNormalize3f(VectorSub3f(first, last)), Up));
  std::unique_ptr<TSysSpline> centreTop = LastItemSection(WorkModel, first, last, normal);
  if (!centreTop) throw ELastItemError("spline not found");
  centreTop->Name = "centreTopCrv";
  const TLastItemPoints ct = LastItemPointsOf(*centreTop);
  CentreTop10 = LastItemPointAt(ct, 0.1f);
  CentreTop90 = LastItemPointAt(ct, 0.9f);
  Curves->Add(centreTop.release());
  const TLastItemPoints oc = LastItemPointsOf(*NamedCurve("opticalCentreCrv"));
  Optical10 = LastItemPointAt(oc, 0.1f);
  Optical90 = LastItemPointAt(oc, 0.9f);
  Optical66 = LastItemPointAt(oc, 0.66f);
  Optical70 = LastItemPointAt(oc, 0.7f);
  Optical80 = LastItemPointAt(oc, 0.8f);
  auto combine = [this](const char* In, const char* Out, const char* Name) {
    TLastItemPoints p = LastItemPointsOf(*NamedCurve(In));
    const TLastItemPoints o = LastItemPointsOf(*NamedCurve(Out));
    p.insert(p.end(), o.rbegin(), o.rend());
    Curves->Add(LastItemSplineOf(p, true, Name));
  };
  combine("inTopCrv", "outTopCrv", "combTopCrv");
  combine("inFeathCrv", "outFeathCrv", "combFeathCrv");
}

void TqeSysObjectLastItem::SideRows(int32_t Side, const TSysSpline& GuideA, const TSysSpline& Mid,
                                    const TSysSpline& GuideB) {
  const int32_t n = DataPointsV;
  TVector3f w = VectorNormalize3f(VectorCross3f(Up, Along));
  if (Side != 0) w = VectorNegate3f(w);
  std::vector<std::unique_ptr<TSysSpline>> rows;
  auto addBetween = [&](const TVector3f& PlanePoint, const TVector3f& Normal, const TVector3f& Dir) {
    TVector3f xa{}, xb{};
    if (!NextSplinePlaneIntersection(GuideA, PlanePoint, Normal, Dir, xa) ||
        !NextSplinePlaneIntersection(GuideB, PlanePoint, Normal, Dir, xb))
      return;
    if (std::unique_ptr<TSysSpline> row = LastItemSection(WorkModel, xa, xb, Normal)) rows.push_back(std::move(row));
  };
  SideFanPlanes = SideMiddlePlanes = SideToePlanes = 0;
  LastItemFan(LastItemRound(n / 4.0), kLastItemPi, Along, w, [&](const TVector3f& Normal, const TVector3f& Dir) {
    ++SideFanPlanes;
    addBetween(CentreTop10, Normal, Dir);
  });
  const int32_t q = LastItemRound(n / 4.0) - 1;
  for (int32_t i = 1; i <= q - 1; ++i) {
    ++SideMiddlePlanes;
    const TVector3f p =
        VectorAdd3f(CentreTop10, VectorScale3f(VectorSub3f(CentreTop90, CentreTop10), float(i) / float(q)));
    addBetween(p, Along, VectorNegate3f(w));
  }
  // Toe: the pieces of both guides round the front between their crossings
  // on either side of the plane through CentreTop90; the second side walks
  // the guides the other way.
  auto piece = [&](const TSysSpline& Guide, TLastItemPoints& Out) {
    TVector3f x1{}, x2{};
    if (!NextSplinePlaneIntersection(Guide, CentreTop90, Along, VectorNegate3f(w), x1) ||
        !NextSplinePlaneIntersection(Guide, CentreTop90, Along, w, x2))
      return false;
    TLastItemPoints loop = LastItemPointsOf(Guide);
    if (Side != 0) std::reverse(loop.begin(), loop.end());
    Out = LastItemLoopPiece(loop, x1, x2);
    return Out.size() >= 2;
  };
  TLastItemPoints pa, pb;
  if (piece(GuideA, pa) && piece(GuideB, pb)) {
    const float fa = LastItemFractionNearest(pa, Mid), fb = LastItemFractionNearest(pb, Mid);
    const float m = std::min(1.2f * std::max(fa, fb), 1.0f);
    const int32_t o = LastItemRound(n / 2.0);
    for (int32_t k = 0; k < o; ++k) {
      ++SideToePlanes;
      const float f = o > 1 ? m * float(k) / float(o - 1) : 0.0f;
      const TVector3f xa = LastItemPointAt(pa, f), xb = LastItemPointAt(pb, f);
      const TVector3f d = VectorNormalize3f(VectorSub3f(xb, xa));
      TVector3f normal = VectorNormalize3f(VectorCross3f(d, VectorSub3f(xb, CentreTop90)));
      const float y = VectorDot3f(normal, Up);
      if (std::fabs(y) < 1.0f) {
        // Turned about D until the plane stands vertical; the sense of the
        // turn that gets there depends on the sides.
        const float angle = -std::asin(y);
        const TVector3f a = LastItemRotate(normal, d, angle), b = LastItemRotate(normal, d, -angle);
        normal = std::fabs(VectorDot3f(a, Up)) <= std::fabs(VectorDot3f(b, Up)) ? a : b;
      }
      if (std::unique_ptr<TSysSpline> row = LastItemSection(WorkModel, xa, xb, normal)) rows.push_back(std::move(row));
    }
  }
  if (Side != 0) std::reverse(rows.begin(), rows.end());
  for (auto& row : rows) Rows->Add(row.release());
}

void TqeSysObjectLastItem::ExtendRows(int32_t Count, float Step) {
  std::vector<TLastItemPoints> rows;
  for (const TSysSpline* s : *Rows) rows.push_back(LastItemPointsOf(*s));
  Rows->Clear();
  for (TLastItemPoints& p : rows) {
    LastItemLengthenRow(p, Count, Step, 0.025f);
    Rows->Add(LastItemSplineOf(p, false, ""));
  }
}

void TqeSysObjectLastItem::LadderRows(const TSysSpline& A, const TSysSpline& B, const TSysSpline& Mid) {
  const int32_t n = DataPointsV;
  const TLastItemPoints mid = LastItemPointsOf(Mid);
  const TLastItemPoints midPart = LastItemPart(mid, 0.01f, 0.99f);
  const TVector3f p1 = midPart.front(), p99 = midPart.back();
  const TVector3f d = VectorNormalize3f(VectorSub3f(p99, p1));
  const TLastItemPoints a = LastItemPointsOf(A), b = LastItemPointsOf(B);
  struct TCrossing {
    TVector3f X{};
    int32_t Index = 0;  // of the segment's end point
  };
  auto firstCrossing = [&](const TSysSpline& S, const TVector3f& P, TCrossing& C) {
    float length = 0.0f;
    TSysVertex* v = nullptr;
    if (!FirstSplinePlaneCrossing(S, P, d, C.X, length, v) || !v) return false;
    C.Index = SplineVertexIndex(S, v);
    return true;
  };
  auto cap = [&](const TVector3f& P, bool Start) {
    TCrossing ca, cb;
    if (!firstCrossing(A, P, ca) || !firstCrossing(B, P, cb)) return;
    TLastItemPoints row{ca.X};
    if (Start) {
      for (int32_t i = ca.Index - 1; i >= 0; --i) row.push_back(a[i]);
      for (int32_t i = 1; i < cb.Index; ++i) row.push_back(b[i]);
    } else {
      for (int32_t i = ca.Index; i < int32_t(a.size()); ++i) row.push_back(a[i]);
      for (int32_t i = int32_t(b.size()) - 2; i >= cb.Index; --i) row.push_back(b[i]);
    }
    row.push_back(cb.X);
    const TVector3f s = VectorNormalize3f(VectorSub3f(row.front(), P));
    const TVector3f e = VectorNormalize3f(VectorSub3f(row.back(), P));
    LastItemLengthen(row, 5, 0.1f, s, e);
    Rows->Add(LastItemSplineOf(row, false, ""));
  };
  cap(p1, true);
  for (int32_t m = 1; m <= n - 2; ++m) {
    const TVector3f p = LastItemPointAt(midPart, float(m) / float(n - 1));
    TCrossing ca, cb;
    if (!firstCrossing(A, p, ca) || !firstCrossing(B, p, cb)) continue;
    std::unique_ptr<TSysSpline> section = LastItemSection(WorkModel, ca.X, cb.X, d);
    if (!section) continue;
    TLastItemPoints row = LastItemPointsOf(*section);
    LastItemLengthenRow(row, 5, 0.1f, 0.05f);
    Rows->Add(LastItemSplineOf(row, false, ""));
  }
  cap(p99, false);
}

void TqeSysObjectLastItem::AddEndRows(const TSysSpline& Mid, int32_t Count, float Step) {
  if (Rows->SplineCount == 0 || Mid.PointCount < 2) return;
  const TLastItemPoints mid = LastItemPointsOf(Mid);
  const TVector3f d1 = VectorScale3f(VectorNormalize3f(VectorSub3f(mid.front(), LastItemPointAt(mid, 0.01f))), Step);
  const TVector3f d2 = VectorScale3f(VectorNormalize3f(VectorSub3f(mid.back(), LastItemPointAt(mid, 0.99f))), Step);
  auto moved = [](const TLastItemPoints& P, const TVector3f& By) {
    TLastItemPoints out = P;
    for (TVector3f& p : out) p = VectorAdd3f(p, By);
    return out;
  };
  const TLastItemPoints first = LastItemPointsOf(*Rows->FirstSpline);
  const TLastItemPoints last = LastItemPointsOf(*Rows->LastSpline);
  TSysSplineList before;
  for (int32_t k = Count; k >= 1; --k)
    before.Add(LastItemSplineOf(moved(first, VectorScale3f(d1, float(k))), false, ""));
  before.AddList(*Rows);
  Rows->AddList(before);
  for (int32_t k = 1; k <= Count; ++k) Rows->Add(LastItemSplineOf(moved(last, VectorScale3f(d2, float(k))), false, ""));
}

void TqeSysObjectLastItem::AddPatch(const TLoopCurve* Loop, int32_t Count, const TVector3f& FirstFrom,
                                    const char* Missing, int32_t Patches) {
  for (int32_t i = 0; i < Count; ++i)
    if (!NamedCurve(Loop[i].Name)) throw ELastItemError(Missing);
  OrientSplineFromPoint(FirstFrom, NamedCurve(Loop[0].Name));
  Surface->ClearTrimCurves();
  for (int32_t i = 0; i < Count; ++i)
    Surface->AddTrimCurve(*NamedCurve(Loop[i].Name), Loop[i].U0, Loop[i].U1, Loop[i].V0, Loop[i].V1);
  Surface->SamplesV = Rows->SplineCount;
  const int32_t start = Gauge ? Gauge->GetProgress() : 0;
  const int32_t end = start + LastItemRound(85.0 / Patches);
  if (TSysObjectTrimmedSurface* trimmed = Surface->CreateTrimmedSurface(*Rows, false, end))
    WorkModel->SysObjects->Add(trimmed);
  SetProgress(end);
  Rows->Clear();
  Surface->ClearTrimCurves();
}

void TqeSysObjectLastItem::BuildFourPatches() {
  CommonStart();
  Surface->SamplesU = DataPointsU + 10;
  Surface->SpansU = PatchesU;
  Surface->SpansV = PatchesV;
  const TSysSpline* combTop = NamedCurve("combTopCrv");
  const TSysSpline* combFeath = NamedCurve("combFeathCrv");
  const TSysSpline* centre = NamedCurve("centreCrv");
  constexpr const char* kMissing = "trim curves not found";
  static constexpr TLoopCurve kPatch0[] = {{"heelCrv", 0.1f, 0.9f, 0.1f, 0.1f},
                                           {"inFeathCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"centreCrv", 0.9f, 0.1f, 0.9f, 0.9f},
                                           {"inTopCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch1[] = {{"centreCrv", 0.1f, 0.9f, 0.1f, 0.1f},
                                           {"outFeathCrv", 0.9f, 0.9f, 0.1f, 0.9f},
                                           {"heelCrv", 0.9f, 0.1f, 0.9f, 0.9f},
                                           {"outTopCrv", 0.1f, 0.1f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch2[] = {{"outFeathCrv", 0.1f, 0.1f, 0.1f, 0.9f},
                                           {"inFeathCrv", 0.9f, 0.9f, 0.9f, 0.1f}};
  static constexpr TLoopCurve kPatch3[] = {{"inTopCrv", 0.9f, 0.9f, 0.1f, 0.9f}, {"outTopCrv", 0.0f, 0.0f, 0.9f, 0.1f}};
  for (int32_t side = 0; side < 2; ++side) {
    SideRows(side, *combTop, *centre, *combFeath);
    ExtendRows(5, 0.1f);
    AddPatch(side == 0 ? kPatch0 : kPatch1, 4, TopBackPoint, kMissing, 4);
  }
  LadderRows(*NamedCurve("inFeathCrv"), *NamedCurve("outFeathCrv"), *NamedCurve("opticalCentreCrv"));
  AddEndRows(*NamedCurve("opticalCentreCrv"), 5, 0.1f);
  AddPatch(kPatch2, 2, TopBackPoint, kMissing, 4);
  LadderRows(*NamedCurve("outTopCrv"), *NamedCurve("inTopCrv"), *NamedCurve("centreTopCrv"));
  AddEndRows(*NamedCurve("centreTopCrv"), 5, 0.1f);
  AddPatch(kPatch3, 2, TopBackPoint, kMissing, 4);
  WorkModel->ClearMesh();
  WorkModel->Splines->Clear();
}
