#include "model/search/puVertexSearchCubeUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/search/puCellScanUnit.h"

TGridSetup TVertexSearchCube::Setup(const TSysVertexList& List, float ACellSize, const TpuBoundBox3f* Box) {
  TGridSetup s{Box ? *Box : EmptyListBox(), ACellSize};
  if (!Box) {
    for (TSysVertex* v : List) GrowBox(s.Box, v->Position());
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
  KeepItemKeys(3);
  if (List.Count < 1 || !Pool) return;
  std::vector<int64_t> cells;
  cells.reserve(size_t(List.Count));
  for (TSysVertex* v : List) {
    v->Flags &= ~vfSearchCubeMark;
    int32_t i, j, k;
    PointCell(v->Position(), i, j, k);
    cells.push_back(CellIndexOf(i, j, k));
  }
  // The items and their points come from a second walk of the list as the
  // grid is filled, rather than from arrays of them beside it: on a large
  // list those arrays were a third of the build's peak memory.
  auto walk = List.begin();
  TStaticMemoryScope scope(*Pool);
  BulkAdd(
      cells,
      [](void* Context, void*& Item, float* Keys) {
        auto& at = *static_cast<decltype(walk)*>(Context);
        TSysVertex* v = *at;
        ++at;
        Item = v;
        Keys[0] = v->X;
        Keys[1] = v->Y;
        Keys[2] = v->Z;
      },
      &walk);
}

void TVertexSearchCube::ItemKeys(const void* Item, float* Keys) const {
  const auto* v = static_cast<const TSysVertex*>(Item);
  Keys[0] = v->X;
  Keys[1] = v->Y;
  Keys[2] = v->Z;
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
  // The nearest vertex by growing shells of cells, P's own cell first, so a
  // vertex at P itself (the first of such in the cell's order) wins at once.
  // Distances that do not come below 1e20 are never taken.
  double bound = 1e20, best = 1e40;
  VisitNearestCells(P, bound, [&](const TSearchCubeCell* cell) {
    const float* x = cell->Key(0);
    const float* y = cell->Key(1);
    const float* z = cell->Key(2);
    const int32_t count = cell->Count;
    // A single-precision pass finds the cell's least distance, within a few
    // parts in 1e7; only slots that come that close are measured exactly.
    const float least = cellscan::LeastSqrDistance(P, x, y, z, count);
    if (!(double(least) <= best * (1 + 4e-6))) return;
    const float reach = std::sqrt(static_cast<float>(double(least) * (1 + 4e-6))) * (1 + 1e-6f) + 1e-30f;
    int32_t at = -1;
    cellscan::ForEachWithin(
        P, x, y, z, nullptr, count, [&] { return reach; },
        [&](int32_t n) {
          const double d = DistanceSqrD(P, cell->Point(n));
          // Slots come oldest first here; the newest of equal distances wins,
          // as in the cell's list order.
          if (d < best || (d == best && at >= 0 && n > at)) {
            best = d;
            at = n;
          }
        });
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
  return KeepOnly(List,
                  [&](void* item) { return !(DistanceSqrD(P, static_cast<TSysVertex*>(item)->Position()) > r2); });
}

void TVertexSearchCube::ComputeNearestStatistics(TSysVertexList& List) {
  if (List.Count < 2 || StatsValid) return;
  MinNearest = 1000000;
  MaxNearest = -1;
  double mean = 0;
  for (TSysVertex* v : List) {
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
