#pragma once
// Closing the holes of a mesh whose rims lie in one plane, typically the
// open rim a plane cut leaves: every boundary loop in the plane (outer rims
// and islands alike) is triangulated at once by an advancing front that
// joins front vertices and, where none fits, inserts new vertices, so that
// the new facets are close to equilateral with sides near MaxEgdeLength.
//
// Set the output model (and the input model to keep an untouched copy that a
// failure restores), PlanePoint and PlaneNormal, the edge length and the
// switches, then Execute. The loops must run in the winding of the facets
// along them (as BuildBoundaryLoops gives them): the new facets then face
// along PlaneNormal, or, with CloseReversedLoops, against it where rims
// wind the other way about it (a model inside out, a fold), so that the cap
// is wound as the facets along it.
// While it runs the component keeps its work data in the vertices'
// LinkTarget pointers and the model's boundary list; the pointers are nil
// again when it returns, and a successful run empties the list.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

template <class T>
class TClosePlanarGrid;

WB_ENUM(TEdgeLengthStatistics, uint8_t, elsConstantValues, elsCalculatedValues);
using TFacetAppendedEvent = std::function<void(TSysFacet* fa)>;

WB_DECLARE_EXCEPTION(EImproperBoundaryProperties, Exception);
WB_DECLARE_EXCEPTION(ENoClosedBoundaryLoop, Exception);

// One edge of the front; edges stay in the edge grid for the whole run, so
// that no new connection crosses an edge made earlier. The grid keeps the
// ends' plane points, which is all the crossing tests read.
class TClosePlanarEdge : public TObject {
 public:
  TClosePlanarEdge(TSysVertex* A0, TSysVertex* A1) : V0(A0), V1(A1) {}
  TSysVertex* V0;
  TSysVertex* V1;
};
struct TClosePlanarSide {
  TVector2f P0, P1;
};

// A vertex's work data while a run lasts: its point in the plane and the
// front loops it lies on, once per node it has there (a vertex that a merge
// put into a loop twice is listed twice).
class TClosePlanarAVeData : public TObject {
 public:
  TVector2f P{};
  std::vector<TSysEdgeVertexPtrList*> Loops;
  bool Done = false;
};

class TkuClosePlanarHoleComponentA : public TOperationComponent {
  WB_CLASS(TkuClosePlanarHoleComponentA, TOperationComponent)
  TkuClosePlanarHoleComponentA();
  ~TkuClosePlanarHoleComponentA() override;

  // 0 on success; -1 with the reason in MessageText (with DontRaiseException
  // and a front that cannot be closed: -1 and no text). On failure the
  // output model is restored from the input model when one is given; worked
  // in place, the facets made so far stay, and the model's boundaries are
  // switched on for display.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TEdgeLengthStatistics EdgeLengthStatistics = elsConstantValues;
  // Must be positive and finite (else the run fails): the front's steps
  // and the splitting of long rim edges are measured by it.
  float MaxEgdeLength = 1.0f;
  bool CreateBoundaryList = true;
  bool SplitLongEdges = true;
  bool CreateNewVertices = true;
  int32_t VertexMark = 0;
  int32_t FacetMark = 0;
  bool DontRaiseException = false;
  // Set by a caller that leaves no LinkTarget on the output's vertices and
  // gives no input model: the run then clears only the pointers it set, not
  // every vertex's before and after, a walk over the whole model that a
  // caller closing many small polygons in a large model pays every time.
  bool LinkTargetsClear = false;
  // A loop that lies in no other and winds against PlaneNormal (as an
  // island does) bounds no cap on the normal's side: the front would grow
  // outwards from it and fail. Set, such a loop with the islands inside it
  // gets a cap of its own facing against PlaneNormal, which closes a cut
  // through a part of the model whose facets face the other way (a fold
  // where the surface passes through itself).
  bool CloseReversedLoops = false;
  TFacetAppendedEvent OnFacetAppended;
  // Normalised at the start of each run.
  TVector3f PlaneNormal{6, 7, 8};
  TVector3f PlanePoint{};

  static void DeclareProperties(TPropertyTable<TkuClosePlanarHoleComponentA>& p) {
    WB_FIELD(EdgeLengthStatistics);
    WB_FIELD(MaxEgdeLength);
    WB_FIELD(CreateBoundaryList);
    WB_FIELD(SplitLongEdges);
    WB_FIELD(CreateNewVertices);
    WB_FIELD(VertexMark);
    WB_FIELD(FacetMark);
    WB_FIELD(DontRaiseException);
  }

  // The steps of a run, in order.
  void Run();
  void BuildPlaneFrame();
  void CollectPlaneLoops();
  void ResolveSharedVertices();
  void UpdateMaxEdgeLength();
  void SplitLongLoopEdges();
  void Triangulate();
  void FreeWorkData();
  // The loops in groups that close on their own: one group unless a loop
  // lies inside another with the same winding (shells through each other),
  // then each outer rim with the islands inside it, loops that share a
  // vertex kept together.
  std::vector<std::vector<TSysEdgeVertexPtrList*>> PlaneRegions() const;
  // A region whose largest loop winds as an island does.
  bool IsReversedRegion(const std::vector<TSysEdgeVertexPtrList*>& Region) const;

  // Plane coordinates of a world point, and back (height 0).
  TVector2f ToPlane(const TVector3f& P) const;
  TVector3f ToWorld(const TVector2f& Q) const;
  float PlaneHeight(const TVector3f& P) const;

 private:
  // Front operations.
  void AddEdge(TSysVertex* V0, TSysVertex* V1);
  void InsertEdges();
  void InsertVertices();
  void RemoveNode(TSysVertexPtr* Node, TSysEdgeVertexPtrList* Loop);
  TSysEdgeVertexPtrList* CommonLoop(TSysVertex* V1, TSysVertex* V2) const;
  void SplitLoop(TSysVertex* C);
  void MergeLoops(TSysVertexPtr* R, TSysVertex* C, TSysEdgeVertexPtrList* L, TSysEdgeVertexPtrList* M);
  void MergeLoopsFromFront(TSysVertex* C);
  void DropLoop(TSysEdgeVertexPtrList* Loop);
  void UpdateFront(TSysVertex* C, bool NewVertex);

  // Geometric tests.
  TVector2f InwardNormal(const TSysVertexPtr* Node) const;
  void SetAngleLimits();
  bool InSector(const TVector2f& C) const;
  void SearchWindow(TVector2f& Min, TVector2f& Max) const;
  double CandidateScore(const TVector2f& C) const;
  bool SegmentIsFree(TSysVertex* V, const TVector2f& P) const;
  bool TriangleIsEmpty(TSysVertex* V0, TSysVertex* V1, const TVector2f& P) const;
  bool CanConnect(TSysVertex* V0, TSysVertex* V1, bool CheckTriangle, const TVector2f& P) const;
  bool ClosesEar(TSysVertex* C, TSysVertex* Prev, TSysVertex* Second) const;
  bool IsConvexStart(const TSysEdgeVertexPtrList* Loop) const;
  TSysVertex* CreateInnerVertex();
  void RemoveOffPlaneNodes(TSysEdgeVertexPtrList* Loop);
  bool CheckGaps(TSysEdgeVertexPtrList* Loop) const;
  bool NextSingleInside(TSysVertexPtr* Node, const TSysEdgeVertexPtrList* Other) const;

  TClosePlanarAVeData* WorkData(const TSysVertex* V) const;
  TClosePlanarAVeData* GiveWorkData(TSysVertex* V);
  TVector2f PointOf(const TSysVertex* V) const { return WorkData(V)->P; }
  void AddFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C);
  void FinishLoop(TSysEdgeVertexPtrList* L);
  // Mirrors the plane frame and every plane point, so that the front sees
  // the plane from its other side and the new facets face the other way.
  void TurnPlaneOver();
  double LoopArea(const TSysEdgeVertexPtrList* Loop) const;

  TSysModel* model_ = nullptr;
  // Plane frame (unit X, Y, N) and the bounds of the loop vertices in it.
  TVector3d axisX_{}, axisY_{}, normal_{}, origin_{};
  TVector2f boundsMin_{}, boundsMax_{};
  std::unique_ptr<TClosePlanarGrid<TSysVertex*>> vertexGrid_;
  std::unique_ptr<TClosePlanarGrid<TClosePlanarSide>> edgeGrid_;
  TVector2f gridMin_{}, gridMax_{};
  std::deque<TClosePlanarEdge> front_;
  std::vector<TSysVertex*> candidates_;
  // Scratch of the candidates' dedupe: each with its place, and first-met flags.
  std::vector<std::pair<TSysVertex*, size_t>> candidateOrder_;
  std::vector<bool> candidateFirst_;
  std::vector<std::unique_ptr<TClosePlanarAVeData>> workData_;
  // The vertices whose LinkTarget holds work data, to be cleared at the end.
  std::vector<TSysVertex*> workVertices_;
  // The current front node and the geometry of its edge.
  TSysVertexPtr* r_ = nullptr;
  TVector2f p0_{}, p1_{}, d_{}, n_{}, q_{}, s_{};
  double leftLimit_ = -1, rightLimit_ = 1;
  bool relaxed_ = false;
  bool failed_ = false;
};
