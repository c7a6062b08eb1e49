#pragma once
// Hole filling without new vertices: a boundary loop is closed as a front of
// boundary edges that shrinks by one or two edges per step, two consecutive
// edges replaced by one (a new triangle) or three by one (two triangles),
// always the best-rated candidate of four heaps first, until three edges are
// left for the last triangle. New facets are selected and marked 0x40.
//
// The routines read the model's vertex-facet links (FillHole builds them when
// they are missing). Loops run in the winding direction of the facets along
// them, as BuildBoundaryLoops gives them.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/containers/BinaryHeap.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

// The mesh-optimisation unit has an edge record of the same name; this one
// lives in a scope of its own.
namespace ijMeshPatchUnit {

class TijMeshPatch;

// One side of the front, from V0 to V1 in loop order.
class TijEdge : public TObject {
 public:
  TijEdge(TSysVertex* AV0, TSysVertex* AV1);
  // The facets that hold both vertices, walked from the vertex with the
  // shorter facet list (the second one on equal lengths).
  void CollectFacets();

  TSysVertex* V0;
  TSysVertex* V1;
  TSysFacetPtrList Facets;
  // The candidates that use this edge (not owned).
  std::vector<TijMeshPatch*> Patches;
  // The filler's place for the edge while it is on the front; -1 off it.
  int32_t FrontSlot = -1;
};

using TijEdgeList = std::vector<TijEdge*>;

// A candidate patch over two or three consecutive front edges.
class TijMeshPatch : public THeapObject {
 public:
  virtual bool IsValid() = 0;
  // Adds the patch's facets; NewEdge is the front edge that replaces the
  // consumed ones, nil when the new side does not have exactly one facet
  // (the front is then emptied, which ends the run).
  virtual void Apply(TSysModel* Model, TijEdge*& NewEdge, std::vector<std::unique_ptr<TijEdge>>& AllEdges,
                     TijEdgeList& Front) = 0;
  // Clears every candidate of the consumed edges, this one included.
  virtual void Detach() = 0;

  bool Valid = true;
  TijEdge* FirstEdge = nullptr;
  TijEdge* SecondEdge = nullptr;
  double Quality = 0;
  double Score = 0;

 protected:
  static void DetachEdge(TijEdge* Edge);
};

// E1 = (A, B), E2 = (B, C): the triangle A, B, C, new edge A to C.
class TijThreeEdgesPatch : public TijMeshPatch {
 public:
  bool IsValid() override;
  void Apply(TSysModel* Model, TijEdge*& NewEdge, std::vector<std::unique_ptr<TijEdge>>& AllEdges,
             TijEdgeList& Front) override;
  void Detach() override;
};

// E1 = (V0, V1), E2 = (V1, V2), E3 = (V2, V3): two triangles over V0 .. V3
// sharing the diagonal V1-V3 (variant 0) or V0-V2 (variant 1), new edge V0
// to V3.
class TijFourEdgesPatch : public TijMeshPatch {
 public:
  bool IsValid() override;
  void Apply(TSysModel* Model, TijEdge*& NewEdge, std::vector<std::unique_ptr<TijEdge>>& AllEdges,
             TijEdgeList& Front) override;
  void Detach() override;

  TijEdge* MiddleEdge = nullptr;
  int32_t Variant = 0;
  // Triangle T1, then T2, in loop order.
  TSysVertex* Corners[6] = {};
  // Unit normals of T1 and T2 as the new facets will face.
  TVector3d U{}, V{};
};

// Closes one boundary loop. 0 when it was closed or the filling stopped (step
// limit, or a patch that could not be continued); -1 when a loop edge is not
// an open boundary edge or no valid candidate is left while more than three
// front edges remain. MaxSteps below 0: no limit.
int32_t FillHole(TSysModel* Model, TSysEdgeVertexPtrList* Loop, int32_t MaxSteps, float AngleDeg, float MaxEdgeLength);
// Rebuilds the model's boundary list and fills every loop of at most
// MaxVertices vertices, in list order.
void FillHolesUpToSize(TSysModel* Model, int32_t MaxVertices, float AngleDeg);
// Adds the facet P, Q, R turned to agree with a facet already on one of its
// sides, with its unit normal, selected and marked 0x40.
TSysFacet* AddOrientedFacet(TSysModel* Model, TSysVertex* P, TSysVertex* Q, TSysVertex* R);
// P strictly inside the three side planes of A, B, C (each through a side,
// facing along the side crossed with Normal) and nearer than Tolerance to
// the triangle's plane.
bool PointInTriangle(const TVector3f& P, const TVector3f& A, const TVector3f& B, const TVector3f& C,
                     const TVector3d& Normal, float Tolerance);

}  // namespace ijMeshPatchUnit
