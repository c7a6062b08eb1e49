/*
 * Provides table lookup, facet normals, patch removal, smoothing and hole closing for scan meshes.
 * The patch and opposite-neighbour functions move between facets through edge data, so the edge
 * list must exist before they are called; RemoveSmallPatches sees to that itself. It counts
 * patches with one flag bit, selects the small ones with another, deletes them, and clears both
 * bits before and after.
 */
#include "meshops/ymUtilUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ijMeshPatchUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"

TymLookupTable::TymLookupTable(int32_t Count, const std::function<double(double)>& Function, double Max, double Min)
    : min_(Min) {
  if (Count < 1 || Min > Max) throw Exception("Input parameter error.");
  step_ = (Max - Min) / Count;
  // With Count 4 over [0, 1] the step is 0.25 and the table has 6 entries. Lookup(1) computes
  // index 4 and also reads entry 5, which is why the last sample is stored twice.
  table_.resize(static_cast<size_t>(Count) + 2);
  for (int32_t i = 0; i <= Count; ++i) table_[static_cast<size_t>(i)] = Function(Min + step_ * i);
  table_.back() = table_[static_cast<size_t>(Count)];
}

double TableAngle(const TymLookupTable& ArcCos, double D) {
  // Rounding can push the dot product of unit vectors just past 1, which would index outside the
  // table. Negative values use acos(-x) = pi - acos(x): for -0.5 the result is pi - 1.047 = 2.094.
  D = std::clamp(D, -1.0, 1.0);
  return D >= 0 ? ArcCos.Lookup(D) : std::numbers::pi - ArcCos.Lookup(-D);
}

void FacetNormal3d(TSysFacet* Facet) {
  const TVector3d c0 = Vector3fTo3d(Facet->Vertex[0]->Position());
  const TVector3d n = VectorCross3d(VectorSub3d(Vector3fTo3d(Facet->Vertex[1]->Position()), c0),
                                    VectorSub3d(Vector3fTo3d(Facet->Vertex[2]->Position()), c0));
  // This length is twice the facet's area, so the limit catches collapsed facets, whose direction
  // would be mostly rounding noise.
  const double len = std::sqrt(VectorDot3d(n, n));
  if (len <= 1e-8) return;
  Facet->Normal = {static_cast<float>(n.X / len), static_cast<float>(n.Y / len), static_cast<float>(n.Z / len)};
}

TSysFacet* NeighbourFacetOppositeVertex(TSysFacet* Facet, const TSysVertex* Vertex) {
  if (Facet == nullptr) return nullptr;
  // An index above 2 means that Vertex is no corner. For corner 0 the edge taken is 2, from corner
  // 1 to corner 2.
  const int32_t corner = Facet->IndexOfVertex(Vertex);
  if (corner > 2) return nullptr;
  // Edge j runs from corner j-1 to corner j: the side opposite corner c is
  // edge c+2.
  const TSysEdge* edge = Facet->GetEdge((corner + 2) % 3);
  return edge != nullptr ? edge->OtherFacet(Facet) : nullptr;
}

double VertexFoldMeasure(const TSysVertex* Vertex) {
  if (!HasFacetLinks(Vertex)) return -2;
  double sum = 0;
  int32_t count = 0;
  for (TSysFacet* f : FacetsOf(Vertex))
    if (const TSysFacet* n = NeighbourFacetOppositeVertex(f, Vertex)) {
      sum += VectorDot3d(Vector3fTo3d(f->Normal), Vector3fTo3d(n->Normal));
      ++count;
    }
  // The facet normals must be current and of unit length. Neighbours at right angles give 0, and
  // -2 lies outside the range of real results, so it can serve as the answer for no data.
  return count == 0 ? -2 : -sum / count;
}

namespace {

// Flood fill over the sides from Facet to the facets without Flag, setting
// it; answers the number of facets flagged.
int32_t FloodFlag(TSysFacet* Facet, uint32_t Flag) {
  if (Facet == nullptr || (Facet->Flags & Flag) != 0) return 0;
  std::vector<TSysFacet*> stack{Facet};
  // Facets are flagged when pushed, not when popped, so none enters the stack twice and the count
  // is exact. The explicit stack keeps a large patch from exhausting the call stack.
  Facet->Flags |= Flag;
  int32_t count = 0;
  while (!stack.empty()) {
    TSysFacet* f = stack.back();
    stack.pop_back();
    ++count;
    for (int32_t j = 0; j < 3; ++j) {
      const TSysEdge* e = f->GetEdge(j);
      TSysFacet* n = e != nullptr ? e->OtherFacet(f) : nullptr;
      if (n == nullptr || (n->Flags & Flag) != 0) continue;
      n->Flags |= Flag;
      stack.push_back(n);
    }
  }
  return count;
}

void ClearPatchFlags(TSysModel& Model) {
  for (TSysFacet* f = Model.Facets.First; f != nullptr; f = f->Next) f->Flags &= ~(kPatchMarkFlag | kPatchDeleteFlag);
}

}  // namespace

int32_t MarkPatch(TSysFacet* Facet) { return FloodFlag(Facet, kPatchMarkFlag); }

// A flag of its own lets this fill cross a patch that MarkPatch has already marked.
void FlagPatch(TSysFacet* Facet) { FloodFlag(Facet, kPatchDeleteFlag); }

void DeleteFlaggedFacets(TSysModel& Model) {
  for (TSysFacet* f = Model.Facets.First; f != nullptr;) {
    // The link is read first because the facet may be gone after the call.
    TSysFacet* next = f->Next;
    if ((f->Flags & kPatchDeleteFlag) != 0) Model.DeleteFacet(f, true);
    f = next;
  }
}

void RemoveSmallPatches(TSysModel& Model, int32_t MinSize) {
  if (!Model.LinksBuilt) Model.BuildVertexFacetLinks(true);
  if (!Model.HasEdgeList()) Model.BuildEdgeList();
  // Marks left from earlier use would stop the fill and make a patch look smaller than it is.
  ClearPatchFlags(Model);
  // The mark test makes each patch counted once, at its first facet. With MinSize 10 a patch of 9
  // is flagged and one of 10 stays; deletion waits until this walk is over.
  for (TSysFacet* f = Model.Facets.First; f != nullptr; f = f->Next)
    if ((f->Flags & kPatchMarkFlag) == 0 && MarkPatch(f) < MinSize) FlagPatch(f);
  DeleteFlaggedFacets(Model);
  ClearPatchFlags(Model);
}

void SmoothVertexToNeighbours(TSysVertex* Vertex) {
  if (EdgeCountOf(Vertex) == 0) return;
  TVector3d sum{0, 0, 0};
  int32_t count = 0;
  for (TSysEdge* e : EdgesOf(Vertex)) {
    sum = VectorAdd3d(sum, Vector3fTo3d(e->OtherVertex(Vertex)->Position()));
    ++count;
  }
  if (count == 0) return;
  // The vertex moves at once, so a later call for a neighbour averages the new position.
  Vertex->SetPosition(
      {static_cast<float>(sum.X / count), static_cast<float>(sum.Y / count), static_cast<float>(sum.Z / count)});
  for (TSysFacet* f : FacetsOf(Vertex)) FacetNormal3d(f);
}

void NormalizeScanDirections(TSysModel& Model) {
  TSysVertex* v = Model.Vertices.First;
  for (int32_t k = 0; k < Model.Vertices.Count; ++k, v = v->Next) {
    auto* d = dynamic_cast<TScanData*>(v->Data.Get());
    if (d == nullptr) continue;
    const TVector3d s = Vector3fTo3d(d->ScanDirection);
    const double len = std::sqrt(VectorDot3d(s, s));
    if (len <= 1e-8) continue;
    d->ScanDirection = {static_cast<float>(s.X / len), static_cast<float>(s.Y / len), static_cast<float>(s.Z / len)};
  }
}

void CloseSmallHoles(TSysModel& Model, float MaxLength) {
  Model.BuildVertexFacetLinks(true);
  // The loops are all collected before the first hole is filled, and cleared afterwards because
  // filled ones no longer describe a boundary.
  BuildBoundaryLoops(&Model, Model.Boundaries);
  for (TSysEdgeVertexPtrList* loop : Model.Boundaries)
    if (BoundaryLoopLength(*loop) <= MaxLength) ijMeshPatchUnit::FillHole(&Model, loop, -1, 172, 3.4e38f);
  Model.Boundaries.Clear();
}

// The inverse of p -> Rp + t is the transposed rotation with translation -(transposed R)t, which
// holds only while the rotation part is orthonormal. With no rotation and translation (1, 2, 3)
// the last column becomes (-1, -2, -3).
TMatrix4x4f RigidInverseToMatrix4x4f(const float (&R)[12]) {
  TMatrix4x4f m{};
  for (int32_t i = 0; i < 3; ++i) {
    double t = 0;
    for (int32_t j = 0; j < 3; ++j) {
      m[i][j] = R[4 * j + i];
      t -= double(R[4 * j + i]) * R[4 * j + 3];
    }
    m[i][3] = static_cast<float>(t);
  }
  m[3] = {0, 0, 0, 1};
  return m;
}
