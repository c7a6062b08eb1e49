// The core's element queries around vertices and edges, vertex normals, facet measures
// and the flag chores of the operations.

#include "model/core/kuUtilUnitCore.h"

#include <algorithm>
#include <cmath>

#include "model/core/SysCreaseAngle.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

// ---------------------------------------------------------------------------
// Operation models

namespace {

void CheckOutputModel(const TSysModel* output) {
  if (output == nullptr) throw Exception("The OModel variabe must never be NIL.");
}

}  // namespace

void PrepareOperationModels(TSysModel*& InputModel, TSysModel*& OutputModel) {
  CheckOutputModel(OutputModel);
  // Passing the same model twice falls through both branches, so a model is never assigned to
  // itself.
  if (InputModel == nullptr)
    InputModel = OutputModel;
  else if (InputModel != OutputModel)
    OutputModel->Assign(*InputModel);
}

bool PrepareInputModelCopy(TSysModel*& InputModel, TSysModel*& OutputModel) {
  CheckOutputModel(OutputModel);
  if (InputModel != nullptr) return false;
  auto copy = std::make_unique<TSysModel>();
  copy->Assign(*OutputModel);
  // Ownership passes to the caller only after Assign has succeeded. If Assign throws, the
  // unique_ptr frees the copy and InputModel is still nil.
  InputModel = copy.release();
  return true;
}

// ---------------------------------------------------------------------------
// Edge and vertex queries

uint8_t ClassifyEdge(TSysVertex* A, TSysVertex* B) {
  // Counts A's facets that also have B as a corner, so only A's links are read. A side between two
  // triangles gives 2 and is interior, while the rim of an open sheet gives 1.
  int32_t shared = 0;
  for (TSysFacet* f : FacetsOf(A)) {
    if (f->HasVertex(B)) ++shared;
  }
  switch (shared) {
    case 0:
      return ecNoFacet;
    case 1:
      return ecBoundary;
    case 2:
      return ecInterior;
    default:
      return ecNonManifold;
  }
}

bool VertexHasBoundaryEdge(TSysVertex* V) {
  for (TSysFacet* f : FacetsOf(V)) {
    int32_t k = f->IndexOfVertex(V);
    // Testing the leaving side is enough in a consistently wound fan: an open fan has one rim side
    // leaving V and one arriving. The k < 3 test skips a facet that does not list V as a corner.
    if (k < 3 && ClassifyEdge(V, f->Vertex[(k + 1) % 3]) == ecBoundary) return true;
  }
  return false;
}

bool VerticesShareFacet(TSysVertex* B, TSysVertex* A) {
  for (TSysFacet* f : FacetsOf(A))
    if (f->HasVertex(B)) return true;
  return false;
}

TNeighbourFacetRef FindCommonFacet(TSysVertex* A, TSysVertex* B) { return FindNeighbourFacet(nullptr, A, B); }

TNeighbourFacetRef FindNeighbourFacet(const TSysFacet* F, TSysVertex* A, TSysVertex* B) {
  return TSysFacetList::FindNeighbour(F, A, B);
}

void FindEdgeFacets(TSysVertex* A, TSysVertex* B, TNeighbourFacetRef& First, TNeighbourFacetRef& Second) {
  First = FindCommonFacet(A, B);
  // Passing the first facet as the one to skip yields the next shared facet in A's list. On a side
  // with three or more facets the rest are not reported.
  Second = First ? FindNeighbourFacet(First->Facet, A, B) : nullptr;
}

float EdgeFacetNormalDot(TSysVertex* A, TSysVertex* B) {
  TNeighbourFacetRef first, second;
  FindEdgeFacets(A, B, first, second);
  // A dot product of 1 means coplanar, so a rim side reads as perfectly flat to a caller that
  // looks for creases.
  if (first == nullptr || second == nullptr) return 1.0f;
  return VectorDot3f(first->Facet->Normal, second->Facet->Normal);
}

void GetNeighbourVertices(TSysVertex* V, TSysVertexPtrList& List) {
  List.Clear();
  for (TSysFacet* f : FacetsOf(V)) {
    // A neighbour across an interior side turns up in two facets, hence AddUnique: a closed fan of
    // six triangles gives twelve visits but six entries.
    for (TSysVertex* c : f->Vertex)
      if (c != V) List.AddUnique(c);
  }
}

void GetFacetNeighbourhoodVertices(const TSysFacet* F, TSysVertexPtrList& List) {
  for (TSysVertex* corner : F->Vertex)
    for (TSysFacet* f : FacetsOf(corner)) {
      // Only the corner being walked is left out, so F's own corners enter the list as neighbours
      // of one another.
      for (TSysVertex* c : f->Vertex)
        if (c != corner) List.AddUnique(c);
    }
}

// ---------------------------------------------------------------------------
// Vertex normals and facet measures

void EstimateVertexNormalWeighted(TSysVertex* V, uint8_t Weighting, TVector3f& N) {
  if (!HasFacetLinks(V)) throw Exception("Failed to estimate vertex normal. No triangles associated to vertex");
  TVector3d sum{};
  for (TSysFacet* f : FacetsOf(V)) {
    double w;
    switch (Weighting) {
      case vnwPlain:
        w = 1.0;
        break;
      case vnwArea:
        w = FacetArea(f);
        break;
      case vnwAngle:
        // The angle weight does not depend on how a flat face is triangulated: a 90 degree corner
        // split into two of 45 adds the same total, whereas plain weighting would count that face
        // twice.
        w = FacetCornerAngle(f, V);
        break;
      default:
        // This continues the facet loop, not the switch, so w is never read unset.
        continue;
    }
    sum = VectorAdd3d(sum, VectorScale3d(Vector3fTo3d(f->Normal), w));
  }
  N = VectorNormalize3f(Vector3dTo3f(sum));
}

void EstimateVertexNormal(TSysVertex* V, bool AreaWeighted, TVector3f& N) {
  EstimateVertexNormalWeighted(V, AreaWeighted ? vnwArea : vnwPlain, N);
}

float FacetArea(const TSysFacet* F) {
  TVector3f p0 = F->Vertex[0]->Position();
  return 0.5f * VectorLength3f(VectorCross3f(VectorSub3f(F->Vertex[2]->Position(), p0),
                                             VectorSub3f(F->Vertex[1]->Position(), p0)));
}

float FacetCornerAngle(const TSysFacet* F, const TSysVertex* V) {
  int32_t i = F->IndexOfVertex(V);
  if (i > 2) return 0.0f;
  TVector3f p = V->Position();
  TVector3f u = VectorNormalize3f(VectorSub3f(F->Vertex[(i + 1) % 3]->Position(), p));
  TVector3f w = VectorNormalize3f(VectorSub3f(F->Vertex[(i + 2) % 3]->Position(), p));
  float x = VectorDot3f(u, w);
  // Rounding can push the dot product of two unit vectors just past 1 or -1, where acos returns
  // NaN, so both ends are answered directly.
  if (x >= 1.0f) return 0.0f;
  if (x <= -1.0f) return 3.1415927f;
  return std::acos(x);
}

float VertexDistance(const TSysVertex* A, const TSysVertex* B) {
  return VectorDistance3f(A->Position(), B->Position());
}

void VertexMidPoint(const TSysVertex* A, const TSysVertex* B, TVector3f& P) {
  P = VectorMidpoint3f(A->Position(), B->Position());
}

void OffsetVertexPosition(TSysVertex* V, TVector3f& P, float MaxFactor, float Distance) {
  TVector3f n;
  EstimateVertexNormalWeighted(V, vnwAngle, n);
  // Distance is the starting value, and facets can only lengthen the move. A facet whose normal
  // makes dot with n needs a travel of Distance / dot for its plane to shift by Distance.
  double d = Distance;
  const double limit = static_cast<double>(MaxFactor) * Distance;
  for (TSysFacet* f : FacetsOf(V)) {
    double dot = VectorDot3f(n, f->Normal);
    // A facet standing on edge to the normal cannot be moved by moving V.
    if (std::fabs(dot) < 1e-12) continue;
    double e = Distance / dot;
    if (Distance > 0) {
      // A travel at or over the limit is dropped, not cut down to it. With Distance 1 and
      // MaxFactor 2, a dot of 0.8 needs 1.25 and raises d to that, while 0.4 needs 2.5 and leaves
      // d alone. A negative Distance mirrors this with min.
      if (e < limit) d = std::max(d, e);
    } else if (e > limit) {
      d = std::min(d, e);
    }
  }
  P = VectorAdd3f(V->Position(), VectorScale3f(n, static_cast<float>(d)));
}

void RecalcNormalsOfFlaggedFacets(TSysModel* Model, uint32_t Mask) {
  for (TSysFacet* f : Model->Facets) {
    if ((f->Flags & Mask) == 0) continue;
    TVector3f p0 = f->Vertex[0]->Position(), p1 = f->Vertex[1]->Position();
    // Taking the second side from p1 instead of p0 gives the same cross product, since the two
    // differ by a multiple of the first side.
    f->Normal = VectorNormalize3f(VectorCross3f(VectorSub3f(p1, p0), VectorSub3f(f->Vertex[2]->Position(), p1)));
  }
  const float c = CreaseCosine(*Model);
  // Runs after the facet loop so that corner normals are worked out from the new facet normals.
  // Vertices are chosen by vfSelected, whatever Mask is.
  for (TSysVertex* v : Model->Vertices) {
    if (v->Flags & vfSelected) Model->CalcVertexCornerNormals(v, c);
  }
}

// ---------------------------------------------------------------------------
// Flags and scratch pointers

void SelectVerticesOfSelectedFacets(TSysModel* Model, bool ClearFirst) {
  // 254 clears bit 0, the selection, and keeps bits 1 to 7. Without this step the new selection
  // adds to the old one.
  if (ClearFirst) Model->Vertices.AndFlags(254);
  for (TSysFacet* f : Model->Facets)
    if (f->Flags & 1)
      for (TSysVertex* c : f->Vertex) c->Flags |= 1;
}

int32_t CountVerticesWithFlags(TSysModel* Model, uint32_t Mask) {
  int32_t n = 0;
  for (TSysVertex* v : Model->Vertices) {
    if (v->Flags & Mask) ++n;
  }
  return n;
}

void MarkVerticesOfUnselectedFacets(TSysModel* Model, uint32_t Bits) {
  if (Model->Facets.Count == 0) return;
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Model->Vertices) {
    for (TSysFacet* f : FacetsOf(v)) {
      // One unselected facet is enough, so vertices on the border of the selection are marked too.
      // A vertex without facets is not.
      if ((f->Flags & 1) == 0) v->Flags |= Bits;
    }
  }
}

void DeleteFacetsWithFlags(TSysModel* Model, uint32_t Mask, bool DeleteIsolatedVertices) {
  // Facets are deleted while the list is walked, so the loop depends on the successor being taken
  // before each deletion, as in DeleteSelectedVertices.
  for (TSysFacet* f : Model->Facets)
    if (f->Flags & Mask) Model->DeleteFacet(f, DeleteIsolatedVertices);
}

void DeleteSelectedModelFacets(TSysModel* Model, bool DeleteIsolatedVertices) {
  DeleteFacetsWithFlags(Model, 1, DeleteIsolatedVertices);
}

void DeleteSelectedVertices(TSysModel* Model) {
  if (Model->Facets.Count > 0) Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // Deleting without isolated neighbours removes no other vertex, so the
  // successor taken before each deletion stays valid.
  for (TSysVertex* v : Model->Vertices) {
    if (v->Flags & vfSelected) Model->DeleteVertex(v, /*DeleteIsolated=*/false);
  }
}

void RemoveSelectedVertices(TSysModel& Model) {
  // Passing false keeps unselected vertices that lose their last facet here. The links are rebuilt
  // in the next call, after these facets are gone.
  if (Model.Facets.Count > 0) DeleteSelectedModelFacets(&Model, /*DeleteIsolatedVertices=*/false);
  DeleteSelectedVertices(&Model);
}

void SetColourOfSelectedFacets(TSysModel* Model, uint32_t Colour) {
  for (TSysFacet* f : Model->Facets)
    if (f->Flags & 1) f->SetColor(Colour);
}

void ClearFacetTempPointers(TSysModel* Model) {
  for (TSysFacet* f : Model->Facets) f->SetTraceData(nullptr);
}

void ClearVertexTempPointers(TSysModel* Model) {
  for (TSysVertex* v : Model->Vertices) {
    v->LinkTarget = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Planar polygons

float PolygonSignedArea2D(std::span<const TVector2f> Points, int32_t Count) {
  // Clamping in 64 bits avoids narrowing the array size first, and a negative Count becomes 0.
  // With n at 0 the loop body never runs, so the modulo below never divides by zero.
  const int32_t n = std::clamp<int64_t>(Count, 0, int64_t(Points.size()));
  double s = 0;
  for (int32_t i = 0; i < n; ++i) {
    const TVector2f& a = Points[size_t(i)];
    const TVector2f& b = Points[size_t((i + 1) % n)];
    // Each term is twice the signed area of the triangle from the origin to side a-b. The square
    // (0,0), (1,0), (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2, halved to 1; reversing the order gives
    // -1.
    s += double(a.X) * b.Y - double(a.Y) * b.X;
  }
  return static_cast<float>(s / 2);
}
