#include "hearing/features/qeSplineCutAndExtrudeToPlaneComponentA.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/Exceptions.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TqeSplineCutAndExtrudeToPlaneComponentA);

namespace {

// The outline's samples on every span of its curve.
constexpr int32_t kPrismSamplesPerSpan = 10;
// A rim vertex takes the prism point this near to it.
constexpr float kRimOnPrism = 0.001f;

// The half circle that replaces the segment Q-R of the outline, bulging
// along the mean of the directions into the segment from its neighbours A
// (before Q) and B (after R): the points at 45, 90 and 135 degrees.
void PrismCapPoints(const TVector3f& A, const TVector3f& Q, const TVector3f& R, const TVector3f& B,
                    std::vector<TVector3f>& Out) {
  const TVector3f m = VectorScale3f(VectorAdd3f(Q, R), 0.5f);
  const float radius = VectorLength3f(VectorSub3f(Q, m));
  const TVector3f u = VectorNormalize3f(VectorSub3f(Q, m));
  const TVector3f w =
      VectorNormalize3f(VectorAdd3f(VectorNormalize3f(VectorSub3f(Q, A)), VectorNormalize3f(VectorSub3f(R, B))));
  for (const double degrees : {45.0, 90.0, 135.0}) {
    const double beta = degrees * M_PI / 180.0;
    const auto c = static_cast<float>(std::cos(beta));
    const auto s = static_cast<float>(std::sin(beta));
    Out.push_back(VectorAdd3f(m, VectorScale3f(VectorAdd3f(VectorScale3f(u, c), VectorScale3f(w, s)), radius)));
  }
}

// The vertices of a boundary loop in the order its facets run along it:
// each step v[k] -> v[k + 1] is the own edge of a facet. Links built.
std::vector<TSysVertex*> PrismCutLoopInFacetOrder(const TSysEdgeVertexPtrList& Loop) {
  std::vector<TSysVertex*> v;
  for (TSysVertex* p : Loop) v.push_back(p);
  if (v.size() < 3) return v;
  for (TSysFacet* f : FacetsOf(v[0]))
    for (int k = 0; k < 3; ++k) {
      if (f->Vertex[k] != v[0]) continue;
      if (f->Vertex[(k + 2) % 3] == v[1]) std::reverse(v.begin(), v.end());
      if (f->Vertex[(k + 1) % 3] == v[1] || f->Vertex[(k + 2) % 3] == v[1]) return v;
    }
  return v;
}

// The turn of a closed polygon about Normal: positive when it runs
// anticlockwise seen from the normal's tip.
double PrismCutLoopTurn(const std::vector<TVector3f>& P, const TVector3f& Normal) {
  TVector3d c{0, 0, 0};
  for (const TVector3f& p : P) c = VectorAdd3d(c, Vector3fTo3d(p));
  c = VectorScale3d(c, 1.0 / static_cast<double>(std::max<size_t>(1, P.size())));
  double turn = 0;
  for (size_t k = 0; k < P.size(); ++k) {
    const TVector3d a = VectorSub3d(Vector3fTo3d(P[k]), c);
    const TVector3d b = VectorSub3d(Vector3fTo3d(P[(k + 1) % P.size()]), c);
    turn += VectorDot3d3f(VectorCross3d(a, b), Normal);
  }
  return turn;
}

float PrismCutDistance(const TSysVertex* A, const TSysVertex* B) {
  return VectorLength3f(VectorSub3f(A->Position(), B->Position()));
}

}  // namespace

TqeSplineCutAndExtrudeToPlaneComponentA::TqeSplineCutAndExtrudeToPlaneComponentA()
    : PrismModel(std::make_unique<TSysModel>()),
      ExtrudeModel(std::make_unique<TSysModel>()),
      Outline(std::make_unique<TqeCatmullRomSpline>()) {
  PrismModel->Color = 0x808020;
  PrismModel->TransparencyLevel = 127;
}

TqeSplineCutAndExtrudeToPlaneComponentA::~TqeSplineCutAndExtrudeToPlaneComponentA() = default;

int32_t TqeSplineCutAndExtrudeToPlaneComponentA::Execute() {
  return RunGuarded([this] {
    if (!OModel) throw Exception("input model is empty");
    if (IModel && IModel != OModel) OModel->Assign(*IModel);
    MessageText.clear();
    FRandom.seed(JitterSeed);
    Prepare();
    Cut();
    Extrude();
    OModel->Boundaries.Clear();
  });
}

void TqeSplineCutAndExtrudeToPlaneComponentA::Prepare() {
  Reset();
  FitPlane();
  BuildOutline();
  BuildPrism();
}

void TqeSplineCutAndExtrudeToPlaneComponentA::Reset() {
  PlanePoint = {0, 0, 0};
  if (AutoNormal) PlaneNormal = {0, 0, 0};
  Outline->ClearControlPoints();
  PrismModel->ClearMesh();
  ExtrudeModel->ClearMesh();
  if (ExtraOutput) ExtraOutput->ClearMesh();
}

void TqeSplineCutAndExtrudeToPlaneComponentA::FitPlane() {
  if (!CutSpline || CutSpline->PointCount <= 2) return;
  TList points;
  std::vector<TVector3f> v;
  for (TSysVertex* p : CutSpline->Points()) {
    points.Add(p);
    v.push_back(p->Position());
  }
  TVector3f centre, normal;
  FitPlaneToVertices(points, centre, normal);
  PlanePoint = centre;
  const bool zero = PlaneNormal.X == 0 && PlaneNormal.Y == 0 && PlaneNormal.Z == 0;
  if (AutoNormal || zero) PlaneNormal = normal;
  if (!AutoNormal) return;
  // Turned so that the curve runs clockwise seen from the normal's tip.
  double sum = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const TVector3f e = VectorSub3f(v[(i + 1) % v.size()], v[i]);
    const TVector3f toCentre = VectorNormalize3f(VectorSub3f(PlanePoint, v[i]));
    const float length = VectorLength3f(e);
    sum += VectorDot3f(VectorCross3f(toCentre, e), PlaneNormal) >= 0 ? length : -length;
  }
  if (sum < 0) PlaneNormal = VectorNegate3f(PlaneNormal);
}

void TqeSplineCutAndExtrudeToPlaneComponentA::BuildOutline() {
  if (!CutSpline || CutSpline->PointCount <= 2) return;
  std::vector<TVector3f> p;
  for (TSysVertex* v : CutSpline->Points()) p.push_back(PointProjectOnPlane3f(v->Position(), PlaneNormal, PlanePoint));
  const auto n = static_cast<int32_t>(p.size());
  const auto at = [&](int32_t i) { return p[static_cast<size_t>(((i % n) + n) % n)]; };
  std::vector<TVector3f> outline;
  const bool caps = EndCaps == 1 && n > 3;
  // The first cap halfway round, a tie of the half going to the even index.
  const auto first = static_cast<int32_t>(std::nearbyint(n / 2.0)) - 1;
  for (int32_t i = 0; i < n; ++i) {
    outline.push_back(p[static_cast<size_t>(i)]);
    if (caps && (i == first || i == n - 1)) PrismCapPoints(at(i - 1), at(i), at(i + 1), at(i + 2), outline);
  }
  for (const TVector3f& q : outline) Outline->AddControlPoint(q);
  // The Catmull-Rom loop closes over the first two points again.
  Outline->AddControlPoint(outline[0]);
  Outline->AddControlPoint(outline[1]);
}

void TqeSplineCutAndExtrudeToPlaneComponentA::BuildPrism() {
  const int32_t count = Outline->ControlPointCount();
  if (count < 3) return;
  const TVector3f up = VectorScale3f(PlaneNormal, PrismHalfHeight);
  std::vector<TSysVertex*> top, bottom;
  for (int32_t k = 0; k <= count - 3; ++k)
    for (int32_t i = 0; i < kPrismSamplesPerSpan; ++i) {
      TVector3f s;
      Outline->PointAt(s, static_cast<float>(k) + static_cast<float>(i) / kPrismSamplesPerSpan);
      top.push_back(PrismModel->AddVertex(VectorAdd3f(s, up)));
      bottom.push_back(PrismModel->AddVertex(VectorSub3f(s, up)));
    }
  const size_t n = top.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    PrismModel->AddFacet(top[i], top[j], bottom[i]);
    PrismModel->AddFacet(top[j], bottom[j], bottom[i]);
  }
  PrismModel->BuildVertexFacetLinks(true);
  ClosePlanarHole(*PrismModel, top[0]->Position(), PlaneNormal);
  ClosePlanarHole(*PrismModel, bottom[0]->Position(), VectorNegate3f(PlaneNormal));
  PrismModel->BuildVertexFacetLinks(true);
  PrismModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

bool TqeSplineCutAndExtrudeToPlaneComponentA::ClosePlanarHole(TSysModel& Model, const TVector3f& APlanePoint,
                                                              const TVector3f& APlaneNormal) {
  if (Model.Facets.Count == 0) return false;
  TkuClosePlanarHoleComponentA close;
  close.OModel = &Model;
  close.PlanePoint = APlanePoint;
  close.PlaneNormal = APlaneNormal;
  close.CreateBoundaryList = true;
  close.SplitLongEdges = false;
  close.CreateNewVertices = true;
  close.MaxEgdeLength = 10.0f;
  ShareGauge(close, 0, 1);
  // A closing that failed is not reported as done: the extrusion puts its
  // piece back then.
  return close.Execute() == 0;
}

void TqeSplineCutAndExtrudeToPlaneComponentA::Cut() {
  if (PrismModel->Facets.Count == 0) return;
  TSysModel work;
  work.Assign(IModel ? *IModel : *OModel);
  if (FlipInput) work.Facets.FlipFacets();
  work.BuildVertexFacetLinks(true);
  CleanMesh(&work);
  OModel->ClearMesh();
  TpuCavityComponentB cavity;
  cavity.IModel = &work;
  cavity.ProbeModel = PrismModel.get();
  cavity.OModel = OModel;
  cavity.CavityMethod = cmInside;
  ShareGauge(cavity, 0, 0.6f);
  cavity.Execute();
  TibSubModelSelectionComponentA largest;
  largest.OModel = OModel;
  largest.Mode = 0;
  if (largest.Execute() != 0 || OModel->Facets.Count == 0) throw Exception("Unable to create the boundary model");
  if (!OrientByResult) return;
  TVector3d sum{0, 0, 0};
  for (TSysFacet* f : OModel->Facets) {
    const TVector3f a = f->Vertex[0]->Position();
    const TVector3f c =
        VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), a), VectorSub3f(f->Vertex[2]->Position(), a));
    sum = VectorAdd3d(sum, Vector3fTo3d(c));
  }
  if (VectorDot3d3f(sum, PlaneNormal) < 0) PlaneNormal = VectorNegate3f(PlaneNormal);
}

bool TqeSplineCutAndExtrudeToPlaneComponentA::StitchToRim(TSysModel& Piece, const std::vector<TVector3f>& Rim,
                                                          float Reach) {
  if (Rim.size() < 3) return false;
  Piece.BuildVertexFacetLinks(true);
  Piece.FindBoundaries();
  // The top edge: the open loop highest along the normal (the floor's, when
  // its closing failed, lies below).
  const TSysEdgeVertexPtrList* top = nullptr;
  double highest = -1e300;
  for (const TSysEdgeVertexPtrList* loop : Piece.Boundaries) {
    double height = 0;
    int32_t n = 0;
    for (const TSysVertex* v : *loop) height += VectorDot3d3f(Vector3fTo3d(v->Position()), PlaneNormal), ++n;
    if (n > 2 && height / n > highest) highest = height / n, top = loop;
  }
  if (!top) return false;
  std::vector<TSysVertex*> t = PrismCutLoopInFacetOrder(*top);
  std::vector<TVector3f> tp;
  for (const TSysVertex* v : t) tp.push_back(v->Position());
  // A top edge that does not run along the rim (the rim cut kept another
  // part of the prism) is left as it is.
  for (const TVector3f& p : tp) {
    float nearest = 1e30f;
    for (const TVector3f& q : Rim) nearest = std::min(nearest, VectorLength3f(VectorSub3f(p, q)));
    if (nearest > Reach) return false;
  }
  // The rim against the cap's own direction, which a piece wound like the
  // cap runs along its top edge in the same sense; a piece wound the other
  // way is turned.
  std::vector<TVector3f> r(Rim.rbegin(), Rim.rend());
  if ((PrismCutLoopTurn(tp, PlaneNormal) < 0) != (PrismCutLoopTurn(r, PlaneNormal) < 0)) {
    Piece.Facets.FlipFacets();
    std::reverse(t.begin(), t.end());
  }
  Piece.Boundaries.Clear();
  std::vector<TSysVertex*> rv;
  for (const TVector3f& p : r) rv.push_back(Piece.AddVertex(p));
  // A band from the top edge up to the rim, zipped along both by the
  // shorter diagonal; the top edge's steps run backwards in it, the rim's
  // forwards, as the piece and the cap need them.
  const size_t n = t.size(), m = rv.size();
  size_t j = 0;
  for (size_t k = 1; k < m; ++k)
    if (PrismCutDistance(rv[k], t[0]) < PrismCutDistance(rv[j], t[0])) j = k;
  size_t i = 0, doneT = 0, doneR = 0;
  while (doneT < n || doneR < m) {
    TSysVertex* ti = t[i % n];
    TSysVertex* ti1 = t[(i + 1) % n];
    TSysVertex* rj = rv[j % m];
    TSysVertex* rj1 = rv[(j + 1) % m];
    const bool alongTop = doneR == m || (doneT < n && PrismCutDistance(ti1, rj) <= PrismCutDistance(ti, rj1));
    if (alongTop) {
      Piece.AddFacet(ti1, ti, rj);
      ++i, ++doneT;
    } else {
      Piece.AddFacet(rj, rj1, ti);
      ++j, ++doneR;
    }
  }
  Piece.BuildVertexFacetLinks(true);
  return true;
}

void TqeSplineCutAndExtrudeToPlaneComponentA::Extrude() {
  if (PrismModel->Facets.Count == 0 || ExtrudeSize <= 0 || !CutSpline) return;
  try {
    OModel->BuildVertexFacetLinks(true);
    OModel->FindBoundaries();
    OModel->Facets.GetMeanEdgeLength(MeanEdgeLength);
    float distance = 0;
    const TSysEdgeVertexPtrList* loop = NearestBoundaryToSpline(OModel->Boundaries, *CutSpline, distance);
    if (!loop) return;
    // The cap's rim as its facets run along it: the piece's top edge is
    // made of these very points, so that the two weld.
    std::vector<TVector3f> capRim;
    for (const TSysVertex* v : PrismCutLoopInFacetOrder(*loop)) capRim.push_back(v->Position());
    // The prism is cut a little below the rim, towards the floor along its
    // upright walls, so that the cut (simplified and jittered, within half
    // a mean edge length) never crosses the rim; the band up to the rim
    // closes the gap.
    const float below = std::min(MeanEdgeLength, ExtrudeSize / 2);
    const TVector3f down = VectorScale3f(PlaneNormal, -below);
    TSysSpline rim;
    rim.SetClosed(true);
    rim.SetSplineParameter(MeanEdgeLength / 4);
    for (TSysVertex* v : *loop) {
      TVector3f q;
      ClosestPointOnModel(v->Position(), *PrismModel, q);
      if (VectorLength3f(VectorSub3f(q, v->Position())) <= kRimOnPrism) rim.AddPoint(VectorAdd3f(q, down));
    }
    if (rim.PointCount > 2) rim.SimplifyTolerance(MeanEdgeLength / 2);
    ExtrudeModel->Assign(*PrismModel);
    ExtrudeModel->BuildVertexFacetLinks(true);
    bool cut = false;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const std::function<float()> random = [&] { return unit(FRandom); };
    if (rim.PointCount > 2)
      for (int32_t attempt = 0; attempt <= Retries && !cut; ++attempt) {
        if (attempt > 0) {
          float mean = 0;
          ExtrudeModel->Facets.GetMeanEdgeLength(mean);
          SplitLongEdges(ExtrudeModel.get(), mean);
          rim.SimplifyTolerance(MeanEdgeLength / 4);
          JitterSplineOnModel(rim, *ExtrudeModel, random, MeanEdgeLength / 4);
        }
        cut = CutModelAlongSpline(&rim, /*Reverse=*/false, cmRsideUp, ExtrudeModel.get(), /*Jitter=*/0,
                                  /*CheckBoundaries=*/false, /*UpdateLength=*/false);
      }
    if (!cut || ExtrudeModel->Facets.Count == 0) throw Exception("Unable to create the extrude model");
    const TVector3f floorPoint = VectorSub3f(PlanePoint, VectorScale3f(PlaneNormal, ExtrudeSize));
    TwyPlaneCutComponentA planeCut;
    planeCut.OModel = ExtrudeModel.get();
    planeCut.PlanePoint = floorPoint;
    planeCut.PlaneNormal = VectorNegate3f(PlaneNormal);
    if (planeCut.Execute() != 0) throw Exception(planeCut.MessageText);
    TSysModel beforeClosing;
    beforeClosing.Assign(*ExtrudeModel);
    ExtrudeModel->BuildVertexFacetLinks(true);
    if (!ClosePlanarHole(*ExtrudeModel, floorPoint, VectorNegate3f(PlaneNormal))) ExtrudeModel->Assign(beforeClosing);
    const bool stitched = StitchToRim(*ExtrudeModel, capRim, below + 2 * MeanEdgeLength);
    if (ExtraOutput) {
      ExtraOutput->ClearMesh();
      ExtraOutput->AppendModel(*ExtrudeModel, false);
      ExtraOutput->BuildVertexFacetLinks(true);
      ExtraOutput->RecalcNormals(nullptr, true, true);
    } else if (stitched) {
      // The cap, the wall and the floor become one closed body.
      WeldBoundaryVertices(OModel, ExtrudeModel.get());
      OModel->RecalcNormals(nullptr, true, true);
    } else {
      OModel->AppendModel(*ExtrudeModel, false);
      OModel->BuildVertexFacetLinks(true);
      OModel->RecalcNormals(nullptr, true, true);
    }
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception&) {
    // The cut stays without its wall.
  }
}
