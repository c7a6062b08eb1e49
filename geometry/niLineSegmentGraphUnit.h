#pragma once
// A planar graph of line segments in the xy-plane: drawn curves are split
// where they cross or touch, so every crossing is a shared vertex. The loop
// around a clicked point (traced by the sharpest turn) becomes an outline,
// and an even-odd test tells whether a point lies inside the drawn lines.

#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TSysVertex;
class TSysVertexList;
class TSysSpline;
class TSysSplineList;
class TSysSketchList;

// A segment between two graph vertices; the graph owns the vertices.
class TniEdge : public TObject {
 public:
  TniEdge(TSysVertex* AV1, TSysVertex* AV2) : V1(AV1), V2(AV2) {}
  TSysVertex* V1;
  TSysVertex* V2;
};

// The graph's edges in insertion order; owns them.
class TniEdgeList : public TObject {
 public:
  TniEdgeList() = default;
  ~TniEdgeList() override;
  TniEdgeList(const TniEdgeList&) = delete;
  TniEdgeList& operator=(const TniEdgeList&) = delete;

  void Add(TniEdge* Edge);
  TniEdge* AddEdge(TSysVertex* V1, TSysVertex* V2);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  TniEdge* Get(int32_t Index) const { return items_[static_cast<size_t>(Index)].get(); }
  void Clear();

 private:
  std::vector<std::unique_ptr<TniEdge>> items_;
};

class TniLineSegmentGraph : public TObject {
 public:
  TniLineSegmentGraph();
  ~TniLineSegmentGraph() override;
  TniLineSegmentGraph(const TniLineSegmentGraph&) = delete;
  TniLineSegmentGraph& operator=(const TniLineSegmentGraph&) = delete;

  void Clear();
  // The distance from P to the nearest edge (Q the nearest point on it) and,
  // in VertexDist, to the nearest edge end; 10000000 squared stands for
  // "none" (Q the origin, both pointers nil) on an empty graph.
  float FindNearest(const TVector3f& P, TVector3f& Q, TniEdge*& NearestEdge, TSysVertex*& NearestVertex,
                    float& VertexDist) const;
  // The vertex within 1e-5 of P; an edge passing within 1e-5 is split at the
  // foot; otherwise a new vertex at P.
  TSysVertex* FindOrAddVertex(const TVector3f& P);
  // Adds A-B split at every crossing; nothing for ends closer than 1e-5.
  void AddSegment(const TVector3f& A, const TVector3f& B);
  void AddSpline(const TSysSpline& Spline);
  void AddSplineList(const TSysSplineList& List);
  // The sketches' polylines of three or more points, in sketch coordinates.
  void AddSketchList(const TSysSketchList& List);
  // A copy of Source's vertices and edges in Source's order (each Source
  // vertex's LinkTarget is left pointing at its copy).
  void Assign(const TniLineSegmentGraph& Source);

  void BuildVertexEdgeLinks();
  void FreeVertexEdgeLinks();
  // The edges ending at V while the links are built (nil otherwise).
  const std::vector<TniEdge*>* VertexEdges(const TSysVertex* V) const;

  // The closed walk that starts along Start (from V1 to V2, or back with
  // Reverse) and always takes the sharpest turn, turning back at dead ends;
  // nil when it does not come back to Start within 10000 steps.
  std::unique_ptr<TSysSpline> TraceLoop(TniEdge* Start, bool Reverse);
  // The clockwise outline of the face holding P with its area; nil for a
  // point on the graph, outside every face (unless SkipInsideTest) or in a
  // face of no area.
  std::unique_ptr<TSysSpline> EnclosingLoop(const TVector3f& P, float& Area, bool SkipInsideTest);
  // Even-odd test of (P.x, P.y) against all edges.
  bool ContainsPoint(const TVector3f& P) const;

  std::unique_ptr<TSysVertexList> Vertices;
  std::unique_ptr<TniEdgeList> Edges;
  bool LinksBuilt = false;

 private:
  void AddEdgeSplitting(TSysVertex* V1, TSysVertex* V2, int32_t Start);

  std::unordered_map<const TSysVertex*, std::vector<TniEdge*>> links_;
};
