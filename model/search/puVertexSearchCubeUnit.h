#pragma once
// The vertex search cube: the vertices of one list in a uniform grid, each at
// its position. It answers the nearest vertex to a point, the vertices within
// a radius and the nearest-neighbour statistics of the whole list. The vertex
// list builds and owns one on demand; other code builds its own over a list
// with a chosen box and cell size.
//
// The cube keeps each vertex's point beside its reference, as it was when
// entered: a vertex that moves must be removed at its old position and
// inserted again.

#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"

class TVertexSearchCube : public TVertexSearchCubeAbstract {
 public:
  // Box nil: the bounds of the list's vertices. Fewer than 20 vertices get
  // cells of size 1; a cell size of 0 cuts the longest side of the box into
  // Max(30, 15 ln(count) - 100) cells.
  TVertexSearchCube(TSysVertexList& List, float ACellSize, const TpuBoundBox3f* Box);

  bool CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) override;
  void UnmarkList(TList& List) override;

  float MaxNearestDistance() override { return StatsValid ? MaxNearest : -1; }
  float MinNearestDistance() override { return StatsValid ? MinNearest : -1; }
  float MeanNearestDistance() override { return StatsValid ? MeanNearest : -1; }
  // Clears the vertex's mark and enters it at its position.
  void Insert(TSysVertex* Vertex) override;
  // The nearest vertex and its distance; a vertex at P itself is answered at
  // once with 0. MaxDist does not limit the answer: the nearest vertex of the
  // grid is always found. Raises when the grid holds no vertex.
  float FindClosest(const TVector3f& P, TSysVertex*& Vertex, float MaxDist) override;
  // Collects the cells within Radius and keeps the vertices at most Radius
  // from P (entries already in the list are filtered too); the order of the
  // list is not kept. Answers the list's count.
  int32_t FindInRadius(const TVector3f& P, TList& List, float Radius) override;
  // Smallest, largest and mean distance from a vertex of List (the indexed
  // list) to its nearest other vertex. Nothing for fewer than 2 vertices or
  // when the statistics are still valid.
  void ComputeNearestStatistics(TSysVertexList& List) override;

  float MaxNearest = -1;
  float MinNearest = 1000000;
  float MeanNearest = -1;

 protected:
  void ItemKeys(const void* Item, float* Keys) const override;

 private:
  static TGridSetup Setup(const TSysVertexList& List, float ACellSize, const TpuBoundBox3f* Box);
  TVertexSearchCube(TSysVertexList& List, const TGridSetup& S);
};
