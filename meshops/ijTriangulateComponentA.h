#pragma once
// Projection triangulation of a scan's point cloud: every point carries its
// scan direction; the mesh grows vertex by vertex, flattest regions first.
// Each vertex step projects the neighbours within a radius into the vertex's
// tangent plane, works out which sectors around it earlier facets cover and
// which neighbours it can see, drops neighbours that would give needles, and
// joins the rest to it by a fan of facets. Before the growth the least flat
// loose points are thinned out; afterwards small patches go, small holes are
// closed and edges are swapped.
//
// The component works on OModel in place (a copy of IModel when one is set);
// every vertex should carry scan data. Execute answers 0, or -1 with the
// failure's text in MessageText; the facets made until a failure stay.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "foundation/containers/BinaryHeap.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysVertex;
class TSysEdge;
class TSysFacet;
class TSysModel;

// Angles from squared sines by table: entry i is arcsin(sqrt(0.001 i)),
// i = 0 .. 1000, with entry 1001 repeating the last.
class TijSqrSinThetaToThetaTable {
 public:
  TijSqrSinThetaToThetaTable();
  // S in [0, 1]; values outside are clamped so no read leaves the table.
  double Lookup(double S) const;

  static constexpr int32_t kEntries = 1002;
  static constexpr double kStep = 0.001;

 private:
  double table_[kEntries];
};

// The polar angle of (X, Y) in [0, 2 pi), through the table.
double PolarAngle(const TijSqrSinThetaToThetaTable& Table, double X, double Y);
// I + 1, or 0 past the end; raises "Invalid parameter." when N < 0 or I >= N.
int32_t CyclicNext(int32_t I, int32_t N);
// Whether the segments P1-P2 and P3-P4 meet (parameters within a hair of
// [0, 1]); parallel segments never do.
bool SegmentsIntersect2d(const TVector2d& P1, const TVector2d& P2, const TVector2d& P3, const TVector2d& P4);
// The crossing of the line P1P2 with the line P3P4; raises "The two lines do
// not intersect." for parallel lines.
TVector2d LineIntersection2d(const TVector2d& P1, const TVector2d& P2, const TVector2d& P3, const TVector2d& P4);

class TijProjBoundary;

// A vertex projected into the tangent plane of the current centre vertex
// (the centre at the origin).
class TijProjVertex {
 public:
  TijProjVertex() { Segments.reserve(8); }
  void Set(const TijSqrSinThetaToThetaTable& Table, const TVector2d& P, TSysVertex* V);

  TVector2d Point;
  double Angle = 0;
  TSysVertex* Vertex = nullptr;
  // The boundary segments that end here.
  std::vector<TijProjBoundary*> Segments;
  bool Active = false;
  // A neighbour joined to the centre by a boundary edge: that edge.
  TSysEdge* Link = nullptr;
  // A copy made by the sliver filter: the projection it copies.
  TijProjVertex* LinkProjection = nullptr;
  int32_t Visited = 0;
  // Position in the projected neighbours after sorting, -1 for others.
  int32_t Position = -1;
  // As a covered-sector entry: 0 a sector's end, 1 its start; -1 for others.
  int32_t EntryTag = -1;
};

// A boundary edge of the mesh seen in the tangent plane.
class TijProjBoundary {
 public:
  TijProjVertex* Ends[2] = {nullptr, nullptr};
  TSysEdge* Edge = nullptr;
  bool EndsAt(const TijProjVertex* P) const { return Ends[0] == P || Ends[1] == P; }
};

// The sectors around the centre that facets made earlier already cover: the
// projections of the vertices joined to it by a boundary edge, by angle.
// Tag 0: the existing facet runs from the neighbour to the centre (a sector's
// end); 1: from the centre to the neighbour (a sector's start).
class TijInvisibleRanges {
 public:
  void Build(TSysVertex* Centre, const std::vector<TijProjVertex*>& Sorted);
  // Whether an angle lies in one of the covered sectors.
  bool Covers(double Angle) const;
  int32_t Count() const { return static_cast<int32_t>(Entries.size()); }
  int32_t TagOf(const TijProjVertex* P) const;

  TSysVertex* Centre = nullptr;
  std::vector<TijProjVertex*> Entries;
  std::vector<uint8_t> Tags;
};

class TijTriangulateComponentA;

// The needle filter of one vertex step: walks the fans between the covered
// sectors and drops the neighbours that a chord of the fan passes too near.
class TijSliverTriangles {
 public:
  TijSliverTriangles();
  // Copies anew with room for Capacity projections.
  void Reserve(int32_t Capacity);
  // Filters the fan (sorted by angle) of the centre, given its sectors.
  void Run(const TijSqrSinThetaToThetaTable& Table, std::vector<TijProjVertex*>& Fan, const TijInvisibleRanges& Ranges);

  TSysVertex* Centre = nullptr;

 private:
  void FilterFan(const TijSqrSinThetaToThetaTable& Table, std::vector<TijProjVertex*>& Fan, int32_t A,
                 const TijProjVertex* E);

  std::vector<TijProjVertex> pool_;
  std::vector<TijProjVertex*> ordered_;
  std::vector<TijProjVertex*> visible_;
};

// The per-vertex record of one run, in the vertex's scratch pointer.
class TymVertexData : public TObject {
 public:
  TijProjVertex* ProjVertex = nullptr;
  double Flatness = -1.0;
  bool InNeighbourhood = false;
  // 0 untouched, 1 queued, 2 front, 3 done or removed, 4 excluded.
  uint8_t State = 0;
  // The scan direction, unit length (zero when the vertex has none).
  TVector3f Direction{};
};

class TymHeapObject : public THeapObject {
 public:
  TSysVertex* Vertex = nullptr;
};

class TijTriangulateComponentA : public TOperationComponent {
  WB_CLASS(TijTriangulateComponentA, TOperationComponent)
  TijTriangulateComponentA();
  ~TijTriangulateComponentA() override;

  int32_t Execute() override;

  double Mu = 2.0;
  // -1: the full run; N >= 0: only N vertex steps (stepping mode).
  int32_t TriangulateIterations = -1;
  double MaxTriangulateRadius = 0.5;
  bool ExtendExistingMesh = false;
  bool UseNearbyFacetEdges = false;
  double DuplicateSqrDistance = 1e-10;
  double FacetTestTolerance = 1e-6;
  double LayerTestDistance = 0.5;
  double BadFlatessVerticesPercent = 0.2;
  double FoldThreshold = -0.9;
  int32_t MinPatchFacets = 30;
  double MinNeighbourVeDotProd = 0.2;
  double HoleCloseMaxBoundaryLength = 15.0;
  bool DeleteDuplicates = true;
  // A stepping-mode hook without effect.
  bool IsColorSelectedNeighbours = false;
  bool IsCloseSmallHoles = true;
  double RadiusForFlatness = 0.4;
  int32_t StepsForFlatness = 5;

  // The vertex steps of the last run, and those that were refused.
  int32_t StepsRun() const { return stepsRun_; }
  int32_t SkippedCount() const { return static_cast<int32_t>(SkippedVertices.size()); }
  double GetAverageSpacing() const { return AverageSpacing; }

 private:
  friend class TijTriangulateRun;

  double AverageSpacing = -1.0;
  int32_t StepCounter = 0;
  double SearchRadius = 0;
  double FlatnessMin = 1.0;
  double FlatnessMax = -1.0;
  double FlatnessThreshold = 0;
  int32_t stepsRun_ = 0;
  std::vector<TSysVertex*> SkippedVertices;
  THeap Heap;
  std::unique_ptr<TijSqrSinThetaToThetaTable> AngleTable;
  // The pools of the vertex step, taken from the front at every step.
  int32_t PoolCapacity = 5000;
  // Deques, so that growing a pool never moves what a step holds.
  std::deque<TijProjVertex> MainPool;
  std::deque<TijProjVertex> ExtraPool;
  std::deque<TijProjBoundary> SegmentPool;
  std::vector<TijProjVertex*> ProjectedNeighbours;
  std::vector<TijProjVertex*> ExtraProjections;
  std::vector<TijProjBoundary*> BoundarySegments;
  TijSliverTriangles Slivers;
};
