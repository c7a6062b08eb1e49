// The geometric helpers of the mesh checks: parameters, positions, flatness
// and the feature rule that keeps contractions off rim corners and creases.

#include "meshops/MeshCheckUnit.h"

#include <algorithm>
#include <cmath>

#include "geometry/kuUtilUnit.h"
#include "meshops/MeshCheckRun.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/MeshCleanUpSupport.h"
#include "model/operations/kuMeshCleanUpUnit.h"

namespace meshcheck {

// Works out facet directions in double precision and decides from them whether a vertex may move.
// The cross products stay unnormalised, so their length serves both as a facet's weight in
// VertexFlatness and as the test for a facet too thin to have a direction.
// CanMoveVertexAlongFeatures builds on the other helpers: it judges the rim first, then walks the
// fan and compares neighbouring normals.
TVector3d FacetCross(const TSysFacet* F) {
  const TVector3d p0 = Vector3fTo3d(F->Vertex[0]->Position());
  return VectorCross3d(VectorSub3d(Vector3fTo3d(F->Vertex[1]->Position()), p0),
                       VectorSub3d(Vector3fTo3d(F->Vertex[2]->Position()), p0));
}

double UnitDot(const TVector3d& A, const TVector3d& B) {
  return VectorDot3d(VectorNormalize3d(A), VectorNormalize3d(B));
}

double DirectionDot(const TSysVertex* From1, const TSysVertex* To1, const TSysVertex* From2, const TSysVertex* To2) {
  return UnitDot(VectorSub3d(Vector3fTo3d(To1->Position()), Vector3fTo3d(From1->Position())),
                 VectorSub3d(Vector3fTo3d(To2->Position()), Vector3fTo3d(From2->Position())));
}

// Rim must come in holding null pointers, because it is read to skip neighbours already found. The
// result can exceed 2 where several rims meet at V; Rim then holds just the first two.
int32_t RimNeighbours(TSysVertex* V, TSysVertex* (&Rim)[2]) {
  int32_t n = 0;
  for (TSysFacet* f : FacetsOf(V))
    for (TSysVertex* w : f->Vertex) {
      if (w == V || w == Rim[0] || w == Rim[1] || ClassifyEdge(V, w) != ecBoundary) continue;
      if (n < 2) Rim[n] = w;
      ++n;
    }
  return n;
}

bool SameVertexPosition(const TSysVertex* A, const TSysVertex* B) { return SamePosition(A->Position(), B->Position()); }

bool HasCoincidentCorners(const TSysFacet* F) {
  const TSysRef<TSysVertex>* c = F->Vertex;
  return SameVertexPosition(c[0], c[1]) || SameVertexPosition(c[1], c[2]) || SameVertexPosition(c[2], c[0]);
}

}  // namespace meshcheck

using namespace meshcheck;

float ClampUnitParam(float Value, float Default) {
  // Exactly -1 picks Default, which is returned unclamped; -0.5 gives 0 and 1.7 gives 1.
  if (Value == -1) return Default;
  return std::clamp(Value, 0.0f, 1.0f);
}

bool SamePosition(const TVector3f& A, const TVector3f& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }

float VertexFlatness(const TSysVertex* V) {
  TVector3d sum{};
  double area = 0;
  for (TSysFacet* f : FacetsOf(V)) {
    const TVector3d c = FacetCross(f);
    sum = VectorAdd3d(sum, c);
    area += VectorLength3d(c);
  }
  // Two facets with crosses (0,0,2) and (2,0,0) sum to length 2.83 against 4, which gives 0.29.
  // Without the guard a fan of zero-area facets would divide by zero.
  return area > 0 ? static_cast<float>(1 - VectorLength3d(sum) / area) : 0.0f;
}

TSysFacet* FindOtherEdgeFacet(const TSysVertex* V, const TSysVertex* P, const TSysVertex* Q) {
  for (TSysFacet* f : FacetsOf(V))
    if (f->HasVertex(P) && !f->HasVertex(Q)) return f;
  return nullptr;
}

bool CanMoveVertexAlongFeatures(TSysVertex* V, TSysVertex* Target, float LineCos, float CreaseCos) {
  TSysVertex* rim[2] = {nullptr, nullptr};
  if (RimNeighbours(V, rim) == 2) {
    // The rim is followed through V, so a straight rim gives 1 and a right-angled corner gives 0.
    const double e = DirectionDot(V, rim[0], rim[1], V);
    if (e < LineCos) return false;
    if (e > LineCos && !SameVertexPosition(Target, rim[0]) && !SameVertexPosition(Target, rim[1])) return false;
  }

  // Around V from the facet (V, Target, X), across V-X and on; a crease met
  // on the way must run along the move.
  TSysFacet* prev = nullptr;
  for (TSysFacet* f : FacetsOf(V))
    if (f->HasVertex(Target)) {
      prev = f;
      break;
    }
  if (prev == nullptr) return true;
  TSysVertex* x = cleanup::ThirdCorner(prev, V, Target);
  TVector3d prevCross = FacetCross(prev);
  // The step limit ends the walk where the fan does not close. A facet with almost no area has no
  // usable normal, so the walk stops there too.
  for (int32_t step = 0; x && step < FacetCountOf(V) && VectorLength3d(prevCross) >= 1e-4; ++step) {
    auto* node = FindNeighbourFacet(prev, V, x);
    if (node == nullptr) break;
    TSysFacet* next = node->Facet;
    const TVector3d nextCross = FacetCross(next);
    if (VectorLength3d(nextCross) < 1e-4) break;
    // The second dot is 1 when the crease X-V runs straight on towards Target. The side V-Target
    // itself is not crossed, so a crease along it does not forbid the move.
    if (UnitDot(prevCross, nextCross) < CreaseCos && DirectionDot(x, V, V, Target) < LineCos) return false;
    if (next->HasVertex(Target)) break;
    x = cleanup::ThirdCorner(next, V, x);
    prev = next;
    prevCross = nextCross;
  }
  return true;
}
