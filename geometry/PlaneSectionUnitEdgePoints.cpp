// Edge points of scanned point clouds, for the spline extractor.

#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "foundation/util/GaugeUtils.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

namespace {

constexpr uint32_t kEdge = wfMark80;
constexpr uint32_t kDone = wfMark40;
const float kCosLimit = static_cast<float>(std::cos(std::numbers::pi / 4));

TSysVertex* At(const TList& list, int32_t i) { return static_cast<TSysVertex*>(list.Get(i)); }

// A cube of cells of size 1 over the list's bounds.
std::unique_ptr<TVertexSearchCube> UnitCube(TSysVertexList& list) {
  TpuBoundBox3f box;
  list.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  auto cube = std::make_unique<TVertexSearchCube>(list, 1.0f, &box);
  if (!cube->HasCells()) throw Exception("The point cloud spans too large a box for the edge search grid");
  return cube;
}

void ShowProgress(TGauge* gauge, int32_t from, int32_t to, int32_t done, int32_t count) {
  if (gauge && done % 2000 == 0) SetGaugeFraction(from, to, gauge, float(done) / float(count));
}

// Neighbour H (index h of the neighbourhood, positions Pos) is inside the
// cloud when in each of the three directions some other neighbour K lies so
// that R . unit(H - K) > cos 45 degrees; otherwise it is an edge point.
void MarkNeighbour(const TList& near, const std::vector<TVector3f>& pos, int32_t h,
                   const std::array<TVector3f, 3>& directions) {
  for (const TVector3f& r : directions) {
    bool covered = false;
    for (int32_t k = 0; k < near.Count() && !covered; ++k)
      if (k != h) covered = VectorDot3f(r, VectorNormalize3f(VectorSub3f(pos[size_t(h)], pos[size_t(k)]))) > kCosLimit;
    if (!covered) {
      At(near, h)->Flags |= kEdge;
      return;
    }
  }
  At(near, h)->Flags = (At(near, h)->Flags | kDone) & ~kEdge;
}

// The neighbour that a neighbour's directions are taken from.
int32_t Partner(int32_t i, int32_t n) { return (i + 1) % (n - 1); }

}  // namespace

void MarkEdgePointsView(TSysVertexList& List, const TVector3f& ViewDir, TGauge* Gauge, int32_t ProgressEnd,
                        int32_t ProgressStart, float Radius) {
  if (List.Count == 0) return;
  const auto cube = UnitCube(List);
  TClearMarksOnExit done(List, kDone);
  int32_t index = 0;
  for (TSysVertex* v : List) {
    ShowProgress(Gauge, ProgressStart, ProgressEnd, index++, List.Count);
    if (v->Flags & kDone) continue;
    TList near;
    FindVerticesInSphere(v->Position(), near, *cube, Radius);
    const int32_t n = near.Count();
    if (n <= 4) {
      for (void* item : near) static_cast<TSysVertex*>(item)->Flags |= kDone | kEdge;
      continue;
    }
    std::vector<TVector3f> pos;
    for (void* item : near) pos.push_back(static_cast<TSysVertex*>(item)->Position());
    for (int32_t i = 0; i < n; ++i) {
      if (At(near, i)->Flags & kDone) continue;
      const TVector3f d = VectorNormalize3f(VectorSub3f(pos[size_t(i)], pos[size_t(Partner(i, n))]));
      const TVector3f r1 = VectorNormalize3f(VectorCross3f(d, ViewDir));
      MarkNeighbour(near, pos, i, {r1, VectorScale3f(d, -1), VectorScale3f(r1, -1)});
    }
    v->Flags |= kDone;
  }
  for (TSysVertex* v : List)
    if (v->Flags & kEdge) v->VertexColor = 0x008000;
  if (Gauge) Gauge->SetProgress(ProgressEnd);
}
