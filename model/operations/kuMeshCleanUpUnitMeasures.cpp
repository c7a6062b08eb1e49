// Facet measures, whole-mesh statistics, vertex lookups and the local facet
// edits (flip test, splits) of the sliver, swap and optimise operations.

#include <algorithm>
#include <cmath>

#include "foundation/math/wyLineUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "platform/PointerList.h"

using namespace cleanup;

namespace {

constexpr double kDegreesPerRadian = 57.295779513082320877;

// Rounding can carry a dot product of unit vectors just past 1.
double ArcCosDegrees(double c) { return std::acos(std::clamp(c, -1.0, 1.0)) * kDegreesPerRadian; }

// Min, max, mean and spread over samples fed one by one; Min starts at 1000
// and Max at 0, each replaced only by a strictly better sample.
class TSampleStatistics {
 public:
  void Add(double x) {
    if (x < min_) min_ = static_cast<float>(x);
    if (x > max_) max_ = static_cast<float>(x);
    sum_ += x;
    sumSqr_ += x * x;
    ++n_;
  }
  // With no samples the four outputs stay as the caller set them. The spread divides by n - 1:
  // samples 1, 2, 3 give n = 3, sum 6 and sum of squares 14, so (3 * 14 - 36) / (3 * 2) = 1.
  void Write(float& Min, float& Max, float& Mean, float& StdDev) const {
    if (n_ == 0) return;
    const double n = static_cast<double>(n_);
    Min = min_;
    Max = max_;
    Mean = static_cast<float>(sum_ / n);
    // One sample has no spread; rounding must not make a variance negative.
    const double variance = n_ > 1 ? (n * sumSqr_ - sum_ * sum_) / (n * (n - 1)) : 0.0;
    StdDev = static_cast<float>(std::sqrt(std::max(0.0, variance)));
  }

 private:
  float min_ = 1000;
  float max_ = 0;
  double sum_ = 0;
  double sumSqr_ = 0;
  int64_t n_ = 0;
};

// Replaces the corner and moves the facet link with it. Normal, edges and search cube entry are
// left to the caller, as both splits below do.
void RelinkCorner(TSysFacet* F, TSysVertex* From, TSysVertex* To) {
  for (auto& c : F->Vertex)
    if (c == From) c = To;
  RemoveFacetLink(From, F);
  // A link is added only where To keeps links.
  if (HasFacetLinks(To)) AddFacetLink(To, F);
}

}  // namespace

// The winding sets the direction: (0,0,0), (1,0,0), (0,1,0) gives +Z, and swapping two of the
// points gives -Z.
void TriangleNormal(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2, TVector3f& N) {
  SetVectorNormalize3f(N, VectorCross3f(VectorSub3f(P1, P0), VectorSub3f(P2, P0)));
}

// Area over the sum of squared sides, scaled so that an equilateral triangle scores 1. Sides 1, 1,
// √2 have area 0.5 and sum 4, which gives about 0.87; collinear points give 0.
float TriangleQuality(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2) {
  TVector3f e0 = VectorSub3f(P0, P1), e1 = VectorSub3f(P1, P2), e2 = VectorSub3f(P2, P0);
  float sides = VectorSqrLength3f(e0) + VectorSqrLength3f(e1) + VectorSqrLength3f(e2);
  // Three coincident points would otherwise divide zero by zero.
  if (sides <= 0) return 0;
  return 0.5f * VectorLength3f(VectorCross3f(e0, e1)) * 6.92820323f / sides;
}

float FacetQuality(const TSysFacet* Facet) {
  return TriangleQuality(Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(), Facet->Vertex[2]->Position());
}

float MaxCornerCosine(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2) {
  const TVector3f p[3] = {P0, P1, P2};
  float best = -1;
  for (int i = 0; i < 3; ++i) {
    float c = VectorDot3f(DirectionFromTo3f(p[i], p[(i + 1) % 3]), DirectionFromTo3f(p[i], p[(i + 2) % 3]));
    best = std::max(best, c);
  }
  return best;
}

// Facet normals are summed without area weights, so a tiny facet pulls as hard as a large one.
void VertexMeanNormal(TSysVertex* V, TVector3f& N) {
  TVector3f sum{};
  for (TSysFacet* f : FacetsOf(V)) sum = VectorAdd3f(sum, f->Normal);
  N = VectorNormalize3f(sum);
}

// Largest angle in degrees between the mean normal and a facet normal. The smallest cosine is
// tracked so that one arc cosine at the end is enough; a vertex without facets gives 0.
float VertexNormalSpread(TSysVertex* V) {
  TVector3f mean;
  VertexMeanNormal(V, mean);
  float smallest = 1;
  for (TSysFacet* f : FacetsOf(V)) smallest = std::min(smallest, VectorDot3f(mean, f->Normal));
  return static_cast<float>(ArcCosDegrees(smallest));
}

// Largest turn in degrees that a facet normal around V would make if V moved to P. Nothing is
// moved; the comparison is with the stored facet normals, so these must be current.
float VertexMoveNormalTurn(TSysVertex* V, const TVector3f& P) {
  float smallest = 1;
  for (TSysFacet* f : FacetsOf(V)) {
    int k = f->IndexOfVertex(V);
    // An index above 2 means V is not a corner of this facet.
    if (k > 2) continue;
    TVector3f n;
    // Starting at corner k and going round keeps the winding, so an unmoved vertex gives no turn.
    TriangleNormal(P, f->Vertex[(k + 1) % 3]->Position(), f->Vertex[(k + 2) % 3]->Position(), n);
    smallest = std::min(smallest, VectorDot3f(n, f->Normal));
  }
  return static_cast<float>(ArcCosDegrees(smallest));
}

bool SegmentsNearlyCross(const TVector3f& P0, const TVector3f& P1, const TVector3f& P2, const TVector3f& P3,
                         float MaxGap, float Tol) {
  TVector3f d1 = DirectionFromTo3f(P0, P1);
  TVector3f d2 = DirectionFromTo3f(P2, P3);
  if (VectorDot3f(d1, d2) >= 0.99f) return false;
  TVector3f n = VectorNormalize3f(VectorCross3f(d1, d2));
  // The plane through P0 with normal m holds the first line and the common perpendicular n, so the
  // second line meets it at its closest point to the first.
  TVector3f m = VectorNormalize3f(VectorCross3f(n, d1));
  float t;
  if (!LinePlaneIntersectParam3f(P2, d2, P0, m, t)) return false;
  TVector3f x = VectorAdd3f(P2, VectorScale3f(d2, t));
  // For (0,0,0)-(2,0,0) and (1,-1,0.1)-(1,1,0.1), t is 1, x is (1,0,0.1), gap is 0.1 and along is
  // 1: a crossing if MaxGap exceeds 0.1. Tol lengthens both segments at each end.
  float gap = VectorDot3f(n, VectorSub3f(x, P0));
  float along = VectorDot3f(d1, VectorSub3f(x, P0));
  return t > -Tol && t < Tol + VectorDistance3f(P2, P3) && std::fabs(gap) < MaxGap && along > -Tol &&
         along < Tol + VectorDistance3f(P0, P1);
}

void ScaleModelXYZ(TSysModel* Model, float SX, float SY, float SZ) {
  Model->VerticesMoved();
  for (TSysVertex* v : Model->Vertices) {
    v->X *= SX;
    v->Y *= SY;
    v->Z *= SZ;
  }
}

void FacetAreaStatistics(TSysModel* Model, float& Min, float& Max, float& Mean, float& StdDev) {
  TSampleStatistics s;
  for (TSysFacet* f : Model->Facets) s.Add(FacetArea(f));
  s.Write(Min, Max, Mean, StdDev);
}

// Sides are taken facet by facet, so one shared by two facets counts twice and an open one once.
void EdgeLengthStatistics(TSysModel* Model, float& Min, float& Max, float& Mean, float& StdDev) {
  TSampleStatistics s;
  for (TSysFacet* f : Model->Facets)
    for (int k = 0; k < 3; ++k) s.Add(VectorDistance3f(f->Vertex[k]->Position(), f->Vertex[(k + 1) % 3]->Position()));
  s.Write(Min, Max, Mean, StdDev);
}

// The corners of a proper triangle sum to 180 degrees, so the mean stays near 60; Min, Max and
// StdDev carry the information.
void FacetAngleStatistics(TSysModel* Model, float& Min, float& Max, float& Mean, float& StdDev) {
  TSampleStatistics s;
  for (TSysFacet* f : Model->Facets)
    for (int k = 0; k < 3; ++k) {
      TVector3f c = f->Vertex[k]->Position();
      float dot = VectorDot3f(DirectionFromTo3f(c, f->Vertex[(k + 1) % 3]->Position()),
                              DirectionFromTo3f(c, f->Vertex[(k + 2) % 3]->Position()));
      s.Add(ArcCosDegrees(dot));
    }
  s.Write(Min, Max, Mean, StdDev);
}

// The distance to the line only filters; among the vertices that pass, the one nearest to the
// point L wins. Returns null when none passes.
TSysVertex* NearestVertexNearLine(TSysModel* Model, const TVector3f& L, const TVector3f& D, float Radius) {
  const float radiusSqr = Radius * Radius;
  // A squared distance, so vertices 10000 units or more from L are not found.
  float best = 1e8f;
  TSysVertex* found = nullptr;
  for (TSysVertex* v : Model->Vertices) {
    if (PointLineSqrDistance3f(v->Position(), L, D) >= radiusSqr) continue;
    float d = VectorSqrDistance3f(v->Position(), L);
    if (d < best) {
      best = d;
      found = v;
    }
  }
  return found;
}

// When nothing lies strictly inside, V is null and the result is Radius itself, so test V rather
// than the distance. The cube must hold vertices, since its items are cast unchecked.
float NearestVertexInRadius(const TVector3f& P, TpuSearchCube3D* Cube, TSysVertex*& V, float Radius) {
  V = nullptr;
  TList items;
  Cube->CollectInRadius(P, items, Radius);
  double best = static_cast<double>(Radius) * Radius;
  for (int32_t i = 0; i < items.Count(); ++i) {
    auto* v = static_cast<TSysVertex*>(items.Get(i));
    double d = VectorSqrDistance3d(Vector3fTo3d(P), Vector3fTo3d(v->Position()));
    if (d < best) {
      best = d;
      V = v;
    }
  }
  return static_cast<float>(std::sqrt(best));
}

// G, A and B are filled in before the tests, so they may be set even when the result is false.
// Nothing is changed here.
bool CanFlipLongestEdge(TSysFacet* F, TSysFacet*& G, TSysVertex*& A, TSysVertex*& B, float MaxDist, float MaxAngle) {
  LongestEdge(F, A, B);
  const auto* node = FindNeighbourFacet(F, A, B);
  G = node ? node->Facet : nullptr;
  if (G == nullptr) return false;
  // F runs A, B, t and G runs B, A, u, so each far corner follows the shared side. This relies on
  // both facets having consistent winding.
  TSysVertex* t = F->Vertex[(F->IndexOfVertex(B) + 1) % 3];
  TSysVertex* u = G->Vertex[(G->IndexOfVertex(A) + 1) % 3];
  const TVector3f a = A->Position(), b = B->Position(), pt = t->Position(), pu = u->Position();
  const float worstNow = std::max(MaxCornerCosine(a, b, pt), MaxCornerCosine(a, pu, b));
  const float worstAfter = std::max(MaxCornerCosine(a, pu, pt), MaxCornerCosine(pu, b, pt));
  // The smallest angle of the pair must strictly grow. On a square both diagonals give 45 degrees,
  // so the flip is refused rather than done back and forth. The negated form also refuses NaN.
  if (!(worstAfter < worstNow)) return false;
  const float cosLimit = static_cast<float>(std::cos(MaxAngle * 3.14159265358979323846 / 180.0));
  if (!(VectorDot3f(F->Normal, G->Normal) > cosLimit)) return false;
  TVector3f n1, n2;
  TriangleNormal(a, pu, pt, n1);
  TriangleNormal(pu, b, pt, n2);
  // In a quad that is not convex, one new triangle folds over and its normal points the other way,
  // which fails here.
  if (!(VectorDot3f(n1, F->Normal) > cosLimit) || !(VectorDot3f(n2, G->Normal) > cosLimit)) return false;
  // The (signed) gap between the old and the new diagonal.
  TVector3f k = VectorCross3f(VectorSub3f(b, a), VectorSub3f(pu, pt));
  float len = VectorLength3f(k);
  float gap = len <= 1e-6f ? VectorDistance3f(pt, a) : VectorDot3f(k, VectorSub3f(pt, a)) / len;
  return gap < MaxDist;
}

// F is reused as (c0, c1, v), and (c1, c2, v) and (c2, c0, v) are added, all in the old winding. P
// is not checked to lie within the facet.
TSysVertex* SplitFacetAtPoint(TSysModel* Model, TSysFacet* F, const TVector3f& P) {
  TSysVertex* c0 = F->Vertex[0];
  TSysVertex* c1 = F->Vertex[1];
  TSysVertex* c2 = F->Vertex[2];
  TSysVertex* v = Model->AddVertex(P);
  // Edges and cube entry are taken out while F still has its old corners, and put back once the
  // new corner and normal are in place.
  Model->RemoveFacetEdges(F);
  Model->Facets.SearchCubeRemove(F);
  RelinkCorner(F, c2, v);
  RecalcFacetNormal(F);
  Model->Facets.SearchCubeInsert(F);
  Model->AddFacetEdges(F);
  Model->AddFacet(c1, c2, v);
  Model->AddFacet(c2, c0, v);
  return v;
}

TSysVertex* SplitSharedEdge(TSysModel* Model, TSysFacet* F, TSysFacet* G, const TVector3f& P) {
  TSysVertex *a = nullptr, *b = nullptr;
  for (int k = 0; k < 3 && a == nullptr; ++k)
    if (RunsSameWay(G, F->Vertex[(k + 1) % 3], F->Vertex[k])) {
      a = F->Vertex[k];
      b = F->Vertex[(k + 1) % 3];
    }
  for (int k = 0; k < 3 && a == nullptr; ++k)
    if (RunsSameWay(F, G->Vertex[(k + 1) % 3], G->Vertex[k])) {
      a = G->Vertex[(k + 1) % 3];
      b = G->Vertex[k];
    }
  // No side runs opposite ways in the two facets; the model is still untouched at this point.
  if (a == nullptr) return nullptr;
  // Both far corners are read before relinking, because afterwards b is no longer a corner of F or
  // G.
  TSysVertex* t = ThirdCorner(F, a, b);
  TSysVertex* u = ThirdCorner(G, a, b);
  TSysVertex* v = Model->AddVertex(P);
  for (TSysFacet* f : {F, G}) {
    Model->RemoveFacetEdges(f);
    Model->Facets.SearchCubeRemove(f);
    RelinkCorner(f, b, v);
    RecalcFacetNormal(f);
    Model->Facets.SearchCubeInsert(f);
    Model->AddFacetEdges(f);
  }
  // F has gone from (a, b, t) to (a, v, t) and G from (b, a, u) to (v, a, u); these two facets
  // fill the halves at b with the same winding.
  Model->AddFacet(b, t, v);
  Model->AddFacet(b, v, u);
  return v;
}
