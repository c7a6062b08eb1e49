#pragma once
// Closing boundary loops by cutting ears: each loop is walked and a facet is
// added over a vertex whose two loop edges turn inward by a small enough
// angle, until three vertices remain and become the last facet. With
// LinkToOthers, a loop on which no ear can be cut is bridged to a facing
// part of itself (splitting it) or of another loop (merging them) and the
// walk goes on. No vertex is added, so long thin holes can end with slivers.
//
// The loops are the model's boundary list (built from the mesh when the
// list is empty), running in the winding of the facets along them. With
// Selection only the loops marked Highlighted are closed. New facets carry
// the selection bit.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TwyCloseHolesComponentA : public TOperationComponent {
  WB_CLASS(TwyCloseHolesComponentA, TOperationComponent)
  TwyCloseHolesComponentA() = default;

  // 0 when every loop it was to close is closed (loops of one or two nodes
  // enclose nothing and never count as open). 1 when some stayed open:
  // a loop that can be closed neither by ears nor by bridges is left partly
  // closed, its remaining nodes still a loop in the boundary list, and the
  // facets made elsewhere stay; MessageText says how many loops stayed open
  // and their sizes. -1 with "OModel = nil" without a model, and -1 with
  // the reason when the loops cannot be found (a side of three facets), the
  // model left as it was.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Bridge when no ear can be cut; then every loop is closed and
  // MaxBoundarySize only decides which loop records are removed afterwards.
  bool LinkToOthers = true;
  // An ear needs its inward test above Dot1Min and the dot product of its
  // two edge directions below Dot2Max.
  float Dot1Min = 0.001f;
  float Dot2Max = 0.2f;
  // Without LinkToOthers only loops with fewer vertices are closed.
  int32_t MaxBoundarySize = 0;

  static void DeclareProperties(TPropertyTable<TwyCloseHolesComponentA>& p) {
    WB_FIELD(LinkToOthers);
    WB_FIELD(Dot1Min);
    WB_FIELD(Dot2Max);
    WB_FIELD(MaxBoundarySize);
  }

  // Closes one loop of OModel's boundary list outside a run (the list
  // built by the caller), and the parts that bridges split off it; true
  // when none of them has a vertex left. Within a run, the run's step.
  bool CloseLoop(TSysEdgeVertexPtrList* Loop);
  // The steps of a run, public for the tests.
  void JoinLoops(TSysVertexPtr* A, TSysVertexPtr* B);
  void BuildCube();
  void FreeCube();
  void RemoveFromCube(TSysVertexPtr* Node);
  // The loop nodes in whole shells of cells around P, out to Radius cells
  // or until MaxCount are listed (a shell is never cut short).
  void FindNearby(const TVector3f& P, int32_t MaxCount, std::vector<TSysVertexPtr*>& List, int32_t Radius) const;

 private:
  // The closing; the sizes of the loops it left open go to Open.
  void Run(std::vector<int32_t>& Open);
  // Numbers the loops and their nodes for the bridges and clears the
  // vertices' selection; then the cube of loop nodes.
  void PrepareBridges();
  void CloseLoopIn(TSysEdgeVertexPtrList* Loop);
  struct TCell {
    int64_t X, Y, Z;
    bool operator==(const TCell&) const = default;
  };
  struct TCellHash {
    size_t operator()(const TCell& c) const {
      const auto u = [](int64_t v) { return static_cast<uint64_t>(v); };
      return static_cast<size_t>(u(c.X) * 73856093u ^ u(c.Y) * 19349663u ^ u(c.Z) * 83492791u);
    }
  };
  static TCell CellOf(const TVector3f& P);
  bool InBounds(const TCell& c) const;
  void AddFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C);
  // Takes a node out of the cube and its loop.
  void DropNode(TSysEdgeVertexPtrList* Loop, TSysVertexPtr* Node);
  // Unlinks and frees a loop record; its remaining nodes leave the cube.
  void FreeLoopRecord(TSysEdgeVertexPtrList* Loop);

  TSysModel* model_ = nullptr;
  // Only cells that hold a node exist, keyed by their integer coordinates,
  // so the bounds cost nothing however large the model.
  std::unordered_map<TCell, std::vector<TSysVertexPtr*>, TCellHash> cube_;
  bool cubeBuilt_ = false;
  int32_t nextIndex_ = 0;
  TCell min_{}, max_{};
};
