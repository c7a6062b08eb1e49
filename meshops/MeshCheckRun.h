#pragma once
// The state of one run of a mesh check: the facet cursor of its passes, the
// changed flag, the counter and the thresholds. Every entry makes its own,
// so runs on different models never share anything.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysMeshWalk.h"

namespace meshcheck {

// Twice the facet's area along its normal.
TVector3d FacetCross(const TSysFacet* F);
// The dot product of the unit vectors along A and B.
double UnitDot(const TVector3d& A, const TVector3d& B);
// The dot product of the unit directions From1 -> To1 and From2 -> To2.
double DirectionDot(const TSysVertex* From1, const TSysVertex* To1, const TSysVertex* From2, const TSysVertex* To2);
// The distinct neighbours of V across open sides; the first two in Rim.
int32_t RimNeighbours(TSysVertex* V, TSysVertex* (&Rim)[2]);
bool SameVertexPosition(const TSysVertex* A, const TSysVertex* B);
// Two of the facet's corners at one position.
bool HasCoincidentCorners(const TSysFacet* F);

struct TCheckRun {
  TCheckRun(TSysModel* AModel, bool ARemove, bool AColour);

  // Deletes F with the vertices it leaves without facets, moving the cursor
  // off it first.
  void DeleteFacet(TSysFacet* F);
  // TSysModel::ContractEdge, not forced, deleting vertices left without
  // facets; the cursor moves off the edge's facets when they go. True when
  // the edge was contracted.
  bool Contract(TSysVertex* Keep, TSysVertex* Remove, const TVector3f& P);
  // The facets reached from F across two-facet sides, F first; the walk
  // stops once it has counted Limit such sides (then Complete is false).
  void CollectPatch(TSysFacet* F, int32_t Limit, std::vector<TSysFacet*>& Patch, bool& Complete);
  void DeletePatch(TSysFacet* F);

  // The passes over the facet list that the facet checks share (see the
  // unit header); Check runs on each facet that the filter lets through.
  void FacetPasses(void (TCheckRun::*Check)(TSysFacet*));

  // The checks on one facet.
  void CheckComplex(TSysFacet* F);
  void CheckHanging(TSysFacet* F);
  void CheckSliver(TSysFacet* F);
  void CheckSmall(TSysFacet* F);
  void CheckPlanarSliver(TSysFacet* F);

  bool ContractVertexPair(TSysVertex* Keep, TSysVertex* Remove);
  bool ContractFacet(TSysVertex* V0, TSysVertex* V1, TSysVertex* V2);

  void SetSliverThresholds(float ARatio, float LineParam, float CreaseParam);
  // Moves chain nodes off the vertices that the last contraction removed:
  // onto the vertex it kept, or out of the chain when that went too.
  void RepairChain();

  TSysModel* Model;
  // Hears the vertices the run deletes, to keep walks and the chain off
  // them.
  TMeshWorkScratch Scratch;
  bool Remove;
  bool Colour;
  // The walk of the facet passes, and its successor, which the run moves
  // off the facets that go.
  TSysListWalk<TSysFacetList> FacetWalk;
  TSysFacet*& Cursor;
  bool Changed = false;
  int32_t Counter = 0;
  uint8_t Filter = 0;
  float Ratio = 0.3f;
  float LineCos = 0.98f;
  float CreaseCos = 0.98f;
  float SmallArea = 0;
  float LongSide = 0;
  float AngleLimit = 0.1f;
  // The successor variable of a vertex walk, moved off a vertex that goes.
  TSysVertex** VertexWalkNext = nullptr;
  // The chain whose vertices the run keeps valid, the node its walk is on,
  // and the vertices the last contraction removed.
  TSysEdgeVertexPtrList* Chain = nullptr;
  TSysVertexPtr* ChainNode = nullptr;
  std::vector<TSysVertex*> RemovedVertices;
  TSysVertex* LastKeep = nullptr;
};

}  // namespace meshcheck
