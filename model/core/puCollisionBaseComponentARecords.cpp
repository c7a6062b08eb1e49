// The facet-facet intersection records and their exact test.

#include "model/core/puCollisionBaseComponentARecords.h"

#include <unordered_set>
#include <utility>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"

TVector3f TpuFacetIntersect::GetEndPoint(int32_t Index) const {
  return Vector3dTo3f(Index == 0 ? StartPoint : EndPoint);
}

void TpuFacetIntersect::Reverse() {
  std::swap(StartPoint, EndPoint);
  std::swap(StartEdge, EndEdge);
  std::swap(StartVertex, EndVertex);
}

TpuFacetIntersect* TpuFacetIntersect::Clone() const { return new TpuFacetIntersect(*this); }

float TpuFacetIntersect::GetLength() const {
  return static_cast<float>(VectorLength3d(VectorSub3d(EndPoint, StartPoint)));
}

TSysFacet* TpuFacetIntersect::NeighbourFacet(int32_t Which) const {
  const int32_t code = Which == 0 ? StartEdge : EndEdge;
  if (code < 0 || code > 5) return nullptr;
  TSysFacet* f = code < 3 ? FacetA : FacetB;
  if (!f) return nullptr;
  const int32_t k = code % 3;
  auto* across = FindNeighbourFacet(f, f->Vertex[k], f->Vertex[(k + 1) % 3]);
  return across ? across->Facet : nullptr;
}

TpuFacetIntersectList* FacetIntersections(const TSysFacet* Facet) {
  return static_cast<TpuFacetIntersectList*>(Facet->GetTraceData());
}

void FreeFacetIntersectLists(TSysModel& Model) {
  std::unordered_set<TpuFacetIntersect*> records;
  for (TSysFacet* f : Model.Facets) {
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    f->SetTraceData(nullptr);
    for (int32_t i = 0; i < list->Count(); ++i) records.insert(list->GetItem(i));
    list->OwnsObjects = false;
    delete list;
  }
  for (TpuFacetIntersect* r : records) delete r;
}

namespace {

bool MayIntersectCorners(const TCollisionFacet& A, const TCollisionFacet& B) {
  if (!CornersOnOneSide(A.C, B.C[0], B.Test.N)) return true;
  return !CornersOnOneSide(B.C, A.C[0], A.Test.N);
}

// The one corner of F whose position is a corner of Other; -1 when none or
// more than one is.
int32_t OnlySharedCorner(const TCollisionFacet& F, const TCollisionFacet& Other) {
  int32_t shared = -1;
  for (int32_t k = 0; k < 3; ++k)
    if (Other.HasCorner(F.C[k])) {
      if (shared >= 0) return -1;
      shared = k;
    }
  return shared;
}

// False when facets meeting at exactly one corner can give no segment but
// that corner: a side out of the shared corner that crosses the other plane
// is taken to cross at the corner (see Compute), so a longer segment needs
// the far side of one facet to cross the other, or a side lying in the
// other's plane. The cheap answer for the commonest pair of a mesh's
// search, two facets round one vertex.
bool MayLeaveSharedCorner(TCollisionFacet& A, TCollisionFacet& B) {
  const int32_t sharedA = OnlySharedCorner(A, B), sharedB = OnlySharedCorner(B, A);
  if (sharedA < 0 || sharedB < 0) return true;
  for (int32_t e = 0; e < 6; ++e) {
    const TCollisionFacet& own = e < 3 ? A : B;
    TCollisionFacet& other = e < 3 ? B : A;
    const int32_t k = e % 3;
    const TVector3f& p = own.C[k];
    const TVector3f& q = own.C[(k + 1) % 3];
    if (k == ((e < 3 ? sharedA : sharedB) + 1) % 3) {
      TVector3d x;
      if (SegmentFacetIntersection(p, q, other.Test, 1e-7, x) != 0) return true;
    } else if (SegmentParallelAcrossFacetPlane(p, q, other.Test)) {
      return true;
    }
  }
  return false;
}

// Start and end codes of the overlap of a coplanar edge (0..5).
constexpr int32_t kCoplanarCodes[6][2] = {{2, 1}, {0, 2}, {1, 0}, {5, 4}, {3, 5}, {4, 3}};

}  // namespace

bool TpuFacetIntersect::MayIntersect() const {
  return MayIntersectCorners(TCollisionFacet(FacetA), TCollisionFacet(FacetB));
}

bool TpuFacetIntersect::Compute() {
  TCollisionFacet a(FacetA), b(FacetB);
  return Compute(a, b);
}

bool TpuFacetIntersect::Compute(TCollisionFacet& A, TCollisionFacet& B) {
  if (!MayIntersectCorners(A, B) || !MayLeaveSharedCorner(A, B)) return false;
  TVector3d cross[6];
  bool crosses[6] = {};
  int32_t coplanar = 0;
  for (int32_t e = 0; e < 6; ++e) {
    const TCollisionFacet& own = e < 3 ? A : B;
    TCollisionFacet& other = e < 3 ? B : A;
    const TVector3f& p = own.C[e % 3];
    const TVector3f& q = own.C[(e + 1) % 3];
    const int32_t r = SegmentFacetIntersection(p, q, other.Test, 1e-7, cross[e]);
    if (r == 1) {
      crosses[e] = true;
      // A side out of a corner of the other facet meets that facet's plane
      // at the corner alone. A crossing found further along is the plane's
      // rounding: taken through the facet's first corner, it can pass a far
      // corner of a long facet at 1e-7, which a side at a small angle to the
      // plane carries 1e-4 along.
      if (other.HasCorner(p))
        cross[e] = Vector3fTo3d(p);
      else if (other.HasCorner(q))
        cross[e] = Vector3fTo3d(q);
    } else if (r == -1) {
      TVector3d p1, p2;
      if (ClipCoplanarSegmentToFacet(p, q, other.C, p1, p2)) {
        StartPoint = p1;
        EndPoint = p2;
        StartEdge = kCoplanarCodes[e][0];
        EndEdge = kCoplanarCodes[e][1];
        ++coplanar;
      }
    }
  }
  if (coplanar > 1) return false;
  if (coplanar == 0) {
    double best = 1e-12;
    bool found = false;
    for (int32_t k = 0; k < 6; ++k) {
      if (!crosses[k]) continue;
      for (int32_t m = k + 1; m < 6; ++m) {
        if (!crosses[m]) continue;
        const double d = VectorDistance3d(cross[k], cross[m]);
        if (d > best) {
          best = d;
          found = true;
          StartPoint = cross[k];
          EndPoint = cross[m];
          StartEdge = k;
          EndEdge = m;
        }
      }
    }
    if (!found) return false;
  }
  const TVector3d nBxA = VectorCross3d(Vector3fTo3d(B.Test.N), Vector3fTo3d(A.Test.N));
  if (VectorDot3d(nBxA, VectorSub3d(StartPoint, EndPoint)) < 0) Reverse();
  return true;
}

bool TpuFacetIntersect::SharesVertex() const {
  for (int32_t k = 0; k < 3; ++k)
    if (IsLinkedFacet(FacetA->Vertex[k], FacetB)) return true;
  return false;
}

bool TpuFacetIntersect::SharesEdge() const {
  for (int32_t k = 0; k < 3; ++k)
    if (IsLinkedFacet(FacetA->Vertex[k], FacetB) && IsLinkedFacet(FacetA->Vertex[(k + 1) % 3], FacetB)) return true;
  return false;
}
