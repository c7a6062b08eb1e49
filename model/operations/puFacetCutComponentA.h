#pragma once
// Cuts a mesh along a curve that has been traced across its facets, and
// builds the part on one side of the curve (or both) into the output model.
// Every crossed input facet carries the curve's pieces inside it as
// intersection records in a non-owning list in its TraceData. The pieces of
// each facet are joined into snake lines, the facet is split into polygons
// along them, the polygons on the kept side are triangulated, and the
// untouched facets of that side are copied, so that the output's cut edge
// runs exactly along the curve.
//
// The output is not cleared first: two runs with opposite sides into one
// output model (the first keeping the records, dpdNone) give both halves
// sharing the cut vertices. The input's vertex LinkTarget pointers and facet
// flag bit 6 are the run's work state and are clear again when it returns;
// the records' vertex references are filled with the output's cut vertices.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysVertex;
class TSysBoundaryList;
class TSysEdgeVertexPtrList;
class TpuFacetIntersect;

// Up keeps the input's orientation, Down reverses it; L and R keep opposite
// sides of one curve.
WB_ENUM(TCutMethod, uint8_t, cmLsideUp, cmLsideDown, cmRsideUp, cmRsideDown, cmSplitFacets, cmDebug);
WB_ENUM(TCutMarkMethod, uint8_t, cmmNone, cmmInside, cmmOutside);
// What becomes of the input facets' record lists after the cut: kept, freed
// with their records, or freed without them.
WB_ENUM(TDataPtrDealloc, uint8_t, dpdNone, dpdAll, dpdTList);

// A chain of cut vertices through one facet, from one side (0: corners 0-1,
// 1: 1-2, 2: 2-0; -1 for none) to another, or closed inside it.
class TSnakeLine : public TObject {
 public:
  // For each end the side whose line lies nearest and within Tol; true when
  // both ends have one.
  bool FindSides(const TSysFacet* Facet, float Tol);

  std::vector<TSysVertex*> Vertices;
  int32_t StartSide = -1;
  int32_t EndSide = -1;
  int32_t StartSlot = -1;
  int32_t EndSlot = -1;
  TVector3d StartPoint{};
  TVector3d EndPoint{};
};

// One end of a snake line in the list of the side it lies on.
struct TSnakeLinePtr {
  TSnakeLine* Line = nullptr;
  // True at creation for a start entry; the walks' visited mark after.
  bool Mark = false;
  bool IsStart = false;
  TVector3d Point{};
};

// The snake lines of one facet, sorted into closed loops, lines between
// sides and loose lines that take no part in the cut; the side lists hold
// the line ends ordered by their distance from the side's first corner.
class TFacetSnakeLines {
 public:
  TFacetSnakeLines(TSysFacet* AFacet, double MinDistSqr);

  TSysFacet* Facet;
  std::vector<std::unique_ptr<TSnakeLinePtr>> SideEntries[3];
  std::vector<std::unique_ptr<TSnakeLine>> Loops;
  std::vector<std::unique_ptr<TSnakeLine>> SideLines;
  std::vector<std::unique_ptr<TSnakeLine>> LooseLines;

 private:
  void Classify(std::unique_ptr<TSnakeLine> Line, double MinDistSqr);
  void InsertEntry(int32_t Side, TSnakeLine* Line, bool Start, const TVector3d& Point);
};

class TpuFacetCutComponentA : public TOperationComponent {
  WB_CLASS(TpuFacetCutComponentA, TOperationComponent)
  TpuFacetCutComponentA();
  ~TpuFacetCutComponentA() override;

  // 0 success; 1 success with a cut boundary met twice; 3 the debug copy;
  // -1 failure (an exception's text in MessageText; a polygon walk or a
  // triangulation that failed leaves the output incomplete).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TCutMethod CutMethod = cmLsideUp;
  TCutMarkMethod MarkMethod = cmmNone;
  // Points nearer than this become one vertex.
  double MinVertexDist = 0.0001;
  TDataPtrDealloc DeallocIModelDataPtr = dpdNone;
  // The records' ends are not matched with the neighbouring facets' records.
  bool SelfIntersect = false;
  bool CreateCutBoundaries = false;
  bool Debug = false;
  bool PerformAnalyseAndRepair = false;

  // The cut curve as loops of output vertices (with CreateCutBoundaries),
  // kept from the last run; owned.
  TSysBoundaryList* GetCutBoundaryList() const { return CutBoundaryList.get(); }

  static void DeclareProperties(TPropertyTable<TpuFacetCutComponentA>& p);

  // The walk of one method over a facet's snake lines, adding the kept
  // polygons to the output's boundary list (triangles at once as facets).
  void WalkPolygons(TFacetSnakeLines& Lines, TCutMethod Method);
  // The output vertex within MinVertexDist of P, else a new one.
  TSysVertex* FindOrAddOutputVertex(const TVector3f& P);
  // The output copy of an input vertex, kept in its LinkTarget.
  TSysVertex* OutputVertexOf(TSysVertex* Vertex);
  void ReleaseIntersectionData(TSysFacet* Facet);
  // The clean-up of a cut model on OModel (its links built): facets with a
  // repeated corner, non-manifold sides and fans, turned facets, short
  // edges (0.0015) and slivers (0.001) go, and the cut boundaries lose the
  // vertices removed. Runs at the end of Execute with
  // PerformAnalyseAndRepair; callers that cut into one output in several
  // runs call it once after the last.
  void AnalyseAndRepair();

 private:
  void PrepareIntersections();
  void AssignCutVertices(TpuFacetIntersect* Record, uint32_t Mark);
  TpuFacetIntersect* FindMatchingIntersection(TSysFacet* Facet, const TVector3d& P, int32_t End) const;
  void BuildCutBoundaries();
  bool VertexNotInCutBoundaries(const TSysVertex* Vertex) const;
  void CutFacets(uint32_t Mark);
  void AddFacetOutline(TFacetSnakeLines& Lines, TCutMethod Method);
  void AddClosedLoops(TFacetSnakeLines& Lines, TCutMethod Method);
  bool LoopsRunWithEdges(const TFacetSnakeLines& Lines) const;
  void CleanPolygons();
  // Holes: the facet holds closed loops, whose polygons only the closer fills.
  void TriangulatePolygons(TSysFacet* Facet, TCutMethod Method, bool Holes);
  void InterpolateTextureCoords(TSysFacet* NewFacet, const TSysFacet* Source) const;
  void CopyRegion(uint32_t Mark, bool Reversed);
  void CopyComplement(uint32_t Mark, bool Reversed);
  void CopyFacet(TSysFacet* Facet, uint32_t Mark, bool Reversed);
  void ReleaseAllIntersectionData();

  std::unique_ptr<TSysBoundaryList> CutBoundaryList;
  std::vector<TpuFacetIntersect*> Intersections;
  std::vector<TSysFacet*> RecordFacets;
  // The facets the curve cut into polygons, in model order.
  std::vector<TSysFacet*> CrossedFacets;
  std::vector<TSysVertex*> RegionSeeds;
  std::vector<TSysVertex*> OtherSeeds;
  int32_t CutState = 0;
  int32_t FacetState = 0;
  const TSysFacet* TextureSource = nullptr;
  // The output's vertex LinkTarget pointers were cleared in this cut.
  bool OutputLinkTargetsClear = false;
};
