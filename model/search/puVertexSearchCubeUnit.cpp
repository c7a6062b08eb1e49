#include "model/search/puVertexSearchCubeUnit.h"

#include <algorithm>
#include <cmath>

namespace {

inline double SqrDistance(const TVector3f& a, const TVector3f& b) {
  const double dx = double(a.X) - b.X, dy = double(a.Y) - b.Y, dz = double(a.Z) - b.Z;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

TGridSetup TVertexSearchCube::Setup(const TSysVertexList& List, float ACellSize,
                                                   const TpuBoundBox3f* Box) {
  TGridSetup s{Box ? *Box : EmptyListBox(), ACellSize};
  if (!Box) {
    TSysVertex* v = List.First;
    for (int32_t n = 0; n < List.Count && v; ++n, v = v->Next) GrowBox(s.Box, v->Position());
  }
  if (List.Count < 20)
    s.CellSize = 1;
  else if (s.CellSize == 0)
    s.CellSize = AutoCellSize(s.Box, List.Count);
  return s;
}

TVertexSearchCube::TVertexSearchCube(TSysVertexList& List, float ACellSize, const TpuBoundBox3f* Box)
    : TVertexSearchCube(List, Setup(List, ACellSize, Box)) {}

TVertexSearchCube::TVertexSearchCube(TSysVertexList& List, const TGridSetup& S)
    : TVertexSearchCubeAbstract(S.Box, S.CellSize) {
  KeepItemPoints();
  if (List.Count < 1 || !Pool) return;
  std::vector<int64_t> cells;
  std::vector<void*> items;
  std::vector<TVector3f> points;
  cells.reserve(size_t(List.Count));
  items.reserve(size_t(List.Count));
  points.reserve(size_t(List.Count));
  TSysVertex* v = List.First;
  for (int32_t n = 0; n < List.Count && v; ++n, v = v->Next) {
    v->Flags &= ~vfSearchCubeMark;
    int32_t i, j, k;
    const TVector3f p = v->Position();
    PointCell(p, i, j, k);
    cells.push_back(CellIndexOf(i, j, k));
    items.push_back(v);
    points.push_back(p);
  }
  TStaticMemoryScope scope(*Pool);
  BulkAdd(cells, items, &points);
}

TVector3f TVertexSearchCube::ItemPoint(const void* Item) const {
  return static_cast<const TSysVertex*>(Item)->Position();
}

void TVertexSearchCube::Insert(TSysVertex* Vertex) {
  Vertex->Flags &= ~vfSearchCubeMark;
  AddPoint(Vertex->Position(), Vertex);
}

bool TVertexSearchCube::CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) {
  return CollectUnmarked(IX, IY, IZ, List, &TSysVertex::Flags, vfSearchCubeMark);
}

void TVertexSearchCube::UnmarkList(TList& List) { ClearMarks(List, &TSysVertex::Flags, vfSearchCubeMark); }

float TVertexSearchCube::FindClosest(const TVector3f& P, TSysVertex*& Vertex, float /*MaxDist*/) {
  Vertex = nullptr;
  if (RefCount() == 0) throw Exception("Failed to find closest point in vertex search cube - cube is empty");
  int32_t i, j, k;
  PointCell(P, i, j, k);
  if (const TSearchCubeCell* cell = CellAt(i, j, k)) {
    const TVector3f* points = cell->Points();
    for (int32_t n = cell->Count - 1; n >= 0; --n)
      if (points[n].X == P.X && points[n].Y == P.Y && points[n].Z == P.Z) {
        Vertex = static_cast<TSysVertex*>(cell->Items()[n]);
        return 0;
      }
  }
  // The nearest vertex by growing shells of cells; distances that do not
  // come below 1e20 are never taken.
  double bound = 1e20, best = 1e40;
  VisitNearestCells(P, bound, [&](const TSearchCubeCell* cell) {
    const TVector3f* points = cell->Points();
    int32_t at = -1;
    for (int32_t n = cell->Count - 1; n >= 0; --n) {
      const double d = SqrDistance(P, points[n]);
      if (d < best) {
        best = d;
        at = n;
      }
    }
    if (at >= 0) {
      Vertex = static_cast<TSysVertex*>(cell->Items()[at]);
      bound = std::sqrt(best);
    }
  });
  if (!Vertex) throw Exception("Failed to find closest point in vertex search cube - ve = NIL");
  return static_cast<float>(std::sqrt(best));
}

int32_t TVertexSearchCube::FindInRadius(const TVector3f& P, TList& List, float Radius) {
  CollectInRadius(P, List, Radius);
  const double r2 = double(Radius) * Radius;
  void** items = List.List();
  int32_t count = List.Count();
  for (int32_t n = count - 1; n >= 0; --n)
    if (SqrDistance(P, static_cast<TSysVertex*>(items[n])->Position()) > r2) {
      items[n] = items[count - 1];
      items[--count] = nullptr;
    }
  // The dropped tail holds nil, so shortening the list notifies nothing.
  List.SetCount(count);
  return count;
}

void TVertexSearchCube::ComputeNearestStatistics(TSysVertexList& List) {
  if (List.Count < 2 || StatsValid) return;
  MinNearest = 1000000;
  MaxNearest = -1;
  double mean = 0;
  TSysVertex* v = List.First;
  for (int32_t n = 0; n < List.Count && v; ++n, v = v->Next) {
    const TVector3f p = v->Position();
    RemovePoint(p, v);
    float d;
    try {
      TSysVertex* nearest;
      d = FindClosest(p, nearest, 1e20f);
    } catch (...) {
      AddPoint(p, v);
      throw;
    }
    AddPoint(p, v);
    MinNearest = std::min(MinNearest, d);
    MaxNearest = std::max(MaxNearest, d);
    mean += d;
  }
  MeanNearest = static_cast<float>(mean / List.Count);
  StatsValid = true;
}
