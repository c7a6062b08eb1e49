#pragma once
// One run of the printer-support component: the strands placed on the
// working model, their links, and the meshing of strands, links, foundation
// walls and braces into the output model. Lives only during Execute; the
// component's settings are read through its getters.

#include <cstdint>
#include <memory>
#include <vector>

#include "meshops/voGeneratePrinterSupportsComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puCubeSearch2DUnit.h"

// The strands' vertices in a planar grid over the model's XY extent, so that
// the clearance and nearest-strand queries read a few cells instead of every
// strand.
class TvoStrandGrid {
 public:
  TvoStrandGrid(float MinX, float MinY, float MaxX, float MaxY, float CellSize);
  void Add(TvoStrand* S);
  // Calls Visit(strand) for every strand in the cells that the square of
  // half-width Reach around (X, Y) touches.
  template <class Visit>
  void ForEachNear(float X, float Y, float Reach, Visit&& visit) const {
    int32_t i0, i1, j0, j1;
    if (!grid_.RectCells({X - Reach, Y - Reach}, {X + Reach, Y + Reach}, i0, i1, j0, j1)) return;
    for (int32_t j = j0; j <= j1; ++j)
      for (int32_t i = i0; i <= i1; ++i) VisitCell(i, j, visit);
  }
  // The cell of (X, Y) and the cells' size and index range, for ring walks.
  void CellOf(float X, float Y, int32_t& I, int32_t& J) const { grid_.CellOf({X, Y}, I, J); }
  float CellSize() const { return cellSize_; }
  bool RingOutside(int32_t I, int32_t J, int32_t Ring) const;
  template <class Visit>
  void VisitCell(int32_t I, int32_t J, Visit&& visit) const {
    const int32_t k = grid_.CellIndex(I, J);
    if (k < 0) return;
    if (const TCubeRefList* cell = grid_.Cells[static_cast<size_t>(k)])
      for (void* item : *cell) visit(static_cast<TvoStrand*>(item));
  }

 private:
  mutable TpuSearchCube2D grid_;
  float cellSize_;
};

// A strand link by the strands' places in the strand list.
struct TvoLinkEnds {
  int32_t A = -1, B = -1;
};

// Joins the foundation parts into one: Parts holds each part's links in
// order, XY the strands' positions by place (only x and y count). Part 0
// grows by the shortest bridge from any strand of its links to strand A of
// a link of another part (the earliest part, then the earliest pair on
// ties) until every part is in. Answers the bridges (A on the grown part,
// B on the part it takes in) in the order they are made.
std::vector<TvoLinkEnds> BridgeFoundationParts(const std::vector<TVector3f>& XY,
                                               const std::vector<std::vector<TvoLinkEnds>>& Parts);

class TvoSupportRun {
 public:
  TvoSupportRun(const TvoGeneratePrinterSupportsComponentA& Owner, TSysModel& Work, TSysModel& Out);
  ~TvoSupportRun();
  TvoSupportRun(const TvoSupportRun&) = delete;
  TvoSupportRun& operator=(const TvoSupportRun&) = delete;

  // Placement (voGeneratePrinterSupportsComponentA.cpp).
  void MarkOverhangFacets();
  // Answers the number of regions made.
  int32_t BuildOverhangRegions();
  void KeepOnlyLowestArea();
  void PlaceLowestPointStrands();
  void PlaceRegionBorderStrands();
  void PlaceBoundaryStrands();
  void PlaceAreaStrands();

  // Geometry (voGeneratePrinterSupportsGeometry.cpp).
  void BuildStrandGeometry();
  void BuildLinksAndBraces();

  // Vertex predicates.
  bool IsLowestPoint(const TSysVertex* V) const;
  bool IsFragile(const TSysVertex* V) const;
  bool TouchesExcluded(const TSysVertex* V) const;
  bool IsExcludedBorder(const TSysVertex* V) const;
  bool IsExcludedUnderside(const TSysVertex* V) const;
  bool CanCarryStrand(const TSysVertex* V) const;
  bool LandsOnSteepFacet(const TSysVertex* V) const;
  bool IsRegionInterior(const TSysVertex* V) const;
  static bool HasStrand(const TSysVertex* V) { return V->LinkTarget != nullptr; }
  // The smallest XY distance from V to the vertex of another strand that
  // overlaps V's strand in height, looked for within Reach only: -1 when V
  // cannot get a strand or no such strand lies within Reach. Every test of
  // the placement passes asks whether it lies in 0 .. Reach.
  float StrandClearance(const TSysVertex* V, float Reach) const;
  bool IsTooCloseToObject(const TSysVertex* V) const;

  // The strand V has, or a new one (its scratch pointer set); nil when the
  // strand would be too short or too long.
  TvoStrand* MakeStrand(TSysVertex* V);
  // MakeStrand, and a new strand goes into the list and the grid.
  TvoStrand* AddStrand(TSysVertex* V, int32_t Pass);

  // The tip offsets and the facet search cube queries of the geometry.
  float TopTipOffset(const TSysVertex* V) const;
  float BottomTipOffset(const TSysFacet* F) const;
  float TipOffsetForSlope(float Alpha, float L) const;
  bool IsSegmentTooClose(const TVector3f& P, const TVector3f& Q) const;
  void FindTwoNearestStrands(const TvoStrand* S, TvoStrand*& Nearest, TvoStrand*& Second) const;

  std::vector<std::unique_ptr<TvoStrand>> Strands;
  std::vector<std::vector<TSysVertex*>> Chains;
  std::vector<std::unique_ptr<TvoStrandLinks>> Links;
  int32_t RegionCount = 0;
  int32_t BraceCount = 0;

 private:
  // The strand of V for a test: its own, or Scratch filled in without
  // touching V; nil when V cannot get one.
  const TvoStrand* TestStrandOf(const TSysVertex* V, TvoStrand& Scratch) const;
  bool ComputeStrand(const TSysVertex* V, TvoStrand& S) const;
  bool PassesLowestPointRules(const TSysVertex* V) const;
  bool IsRegionBorderVertex(const TSysVertex* V, int32_t Region) const;
  bool IsRegionBorderEdge(TSysVertex* A, TSysVertex* B, int32_t Region) const;
  bool CollidesWithObject(const TVector3f& Top, const TVector3f& End, float BoxTop, float BoxBottom, float Lo,
                          float Hi) const;
  void AddStrandMesh(const TvoStrand& S);
  void GatherFoundationParts();
  void AddFoundationWall(const TvoStrandLinks& L);
  void AddBraces(const TvoStrandLinks& L);
  void AddBraceStrip(const TVector3f& P, const TVector3f& Q, float U);

  const TvoGeneratePrinterSupportsComponentA& C;
  TSysModel& Work;
  TSysModel& Out;
  std::unique_ptr<TvoStrandGrid> Grid;
  float CosFragile, CosSteep, ESA;
};
