#include "meshops/wyReduceComponentA.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TwyReduceComponentA);

namespace {

using TCell = std::array<int64_t, 3>;

struct TCellHash {
  size_t operator()(const TCell& c) const {
    uint64_t h = uint64_t(c[0]) * 0x9E3779B97F4A7C15ull;
    h ^= uint64_t(c[1]) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
    h ^= uint64_t(c[2]) + 0x94D049BB133111EBull + (h << 6) + (h >> 2);
    return size_t(h);
  }
};

// Rounded coordinates stay this far inside the 32-bit range, so that the
// padded box and the cell arithmetic never leave it.
constexpr double kCoordinateLimit = 2147483000.0;

bool IsScanRecord(const TVeDataPermBase* D) {
  return D && (D->Kind() == vdkScanData || D->Kind() == vdkExtendedScanData) && dynamic_cast<const TScanData*>(D);
}

}  // namespace

TwyReduceComponentA::TwyReduceComponentA(TComponent* Owner) : TComponent(Owner) {}

void TwyReduceComponentA::SetProgress(double Percent) const {
  if (!Gauge) return;
  Gauge->SetProgress(int32_t(std::nearbyint(GaugeStartVal + (GaugeEndVal - GaugeStartVal) * Percent / 100)));
  Gauge->Repaint();
}

int32_t TwyReduceComponentA::Execute() {
  MessageString.clear();
  try {
    // The output reduced in place: from a copy of itself.
    std::unique_ptr<TSysVertexList> copy;
    TSysVertexList* input = IVertexList;
    if (!input || input == OVertexList) {
      copy = std::make_unique<TSysVertexList>();
      if (OVertexList) copy->Assign(*OVertexList);
      input = copy.get();
    }
    if (input->Count == 0) {
      MessageString = "No points pressent.";
      return -1;
    }
    SetProgress(10);
    if (OVertexList) Reduce(*input, *OVertexList);
    SetProgress(100);
    return 0;
  } catch (const std::exception& e) {
    MessageString = ExceptionMessage(e);
    return -1;
  }
}

void TwyReduceComponentA::Reduce(TSysVertexList& Input, TSysVertexList& Output) {
  SetProgress(2);
  if (!std::isfinite(PointDistance)) throw EInvalidArgument("PointDistance must be a finite number");
  std::vector<TSysVertex*> points;
  std::vector<TCell> cellOf;
  points.reserve(size_t(Input.Count));
  cellOf.reserve(size_t(Input.Count));
  TCell lo{100000, 100000, 100000}, hi{-100000, -100000, -100000};
  for (TSysVertex* v : Input) {
    if (Selection && !(v->Flags & 1)) continue;
    TCell c;
    const float p[3] = {v->X, v->Y, v->Z};
    for (int a = 0; a < 3; ++a) {
      const double r = std::nearbyint(double(p[a]));
      if (!(std::fabs(r) <= kCoordinateLimit))
        throw EInvalidArgument("Point coordinates must be finite numbers within the integer range");
      c[size_t(a)] = int64_t(r);
      lo[size_t(a)] = std::min(lo[size_t(a)], c[size_t(a)] - 1);
      hi[size_t(a)] = std::max(hi[size_t(a)], c[size_t(a)] + 1);
    }
    points.push_back(v);
    cellOf.push_back(c);
  }
  SetProgress(20);
  // Each cell's points in list order, the cells in the order of their
  // positions (x, then y, then z), as a nested walk over a full grid meets
  // them.
  const size_t n = points.size();
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return cellOf[a] < cellOf[b]; });
  struct TRun {
    TCell Cell;
    uint32_t From, Count;
  };
  std::vector<TRun> runs;
  for (size_t i = 0; i < n; ++i)
    if (runs.empty() || runs.back().Cell != cellOf[order[i]])
      runs.push_back({cellOf[order[i]], uint32_t(i), 1});
    else
      ++runs.back().Count;
  std::unordered_map<TCell, uint32_t, TCellHash> cells;
  cells.reserve(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) cells.emplace(runs[i].Cell, uint32_t(i));
  SetProgress(25);

  std::vector<uint8_t> clustered(n, 0);
  Output.Clear();
  SetProgress(30);
  const int64_t reach = int64_t(std::trunc(std::min(double(PointDistance), kCoordinateLimit))) + 1;
  const double d2Limit = double(PointDistance) * PointDistance;
  const int32_t every = Input.Count / 1000;
  std::vector<uint32_t> cluster;
  int32_t seeds = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (clustered[s]) continue;
    const TSysVertex* seed = points[s];
    cluster.assign(1, s);
    const float p[3] = {seed->X, seed->Y, seed->Z};
    double off = 0;
    for (int a = 0; a < 3; ++a) off = std::max(off, std::fabs(double(p[a]) - double(cellOf[s][size_t(a)])));
    const int64_t w = 0.5 - off > PointDistance ? 0 : reach;
    TCell from, to;
    double blockCells = 1;
    for (size_t a = 0; a < 3; ++a) {
      from[a] = std::max(cellOf[s][a] - w, lo[a] + 1);
      to[a] = std::min(cellOf[s][a] + w, hi[a] - 1);
      blockCells *= double(std::max<int64_t>(to[a] - from[a] + 1, 0));
    }
    auto take = [&](const TRun& run) {
      for (uint32_t k = run.From; k < run.From + run.Count; ++k) {
        const uint32_t t = order[k];
        const TSysVertex* v = points[t];
        const double dx = double(v->X) - p[0], dy = double(v->Y) - p[1], dz = double(v->Z) - p[2];
        if (dx * dx + dy * dy + dz * dz < d2Limit) {
          cluster.push_back(t);
          clustered[t] = 1;
        }
      }
    };
    if (blockCells <= double(runs.size())) {
      for (int64_t i = from[0]; i <= to[0]; ++i)
        for (int64_t j = from[1]; j <= to[1]; ++j)
          for (int64_t k = from[2]; k <= to[2]; ++k)
            if (auto at = cells.find({i, j, k}); at != cells.end()) take(runs[at->second]);
    } else {
      // A block larger than the occupied cells: those cells, in the same order.
      auto first =
          std::lower_bound(runs.begin(), runs.end(), from, [](const TRun& r, const TCell& c) { return r.Cell < c; });
      for (auto it = first; it != runs.end() && it->Cell[0] <= to[0]; ++it)
        if (it->Cell[1] >= from[1] && it->Cell[1] <= to[1] && it->Cell[2] >= from[2] && it->Cell[2] <= to[2]) take(*it);
    }
    if (int32_t(cluster.size()) >= MinClusterSize) {
      const double count = double(cluster.size());
      double sum[3] = {0, 0, 0};
      for (uint32_t t : cluster) {
        sum[0] += points[t]->X;
        sum[1] += points[t]->Y;
        sum[2] += points[t]->Z;
      }
      double dir[3] = {0, 0, 0}, quality = 0;
      if (IsScanRecord(seed->Data))
        for (uint32_t t : cluster) {
          // A member without a scan record ends the sums.
          if (!IsScanRecord(points[t]->Data)) break;
          const auto* d = static_cast<const TScanData*>(points[t]->Data);
          dir[0] += d->ScanDirection.X / count;
          dir[1] += d->ScanDirection.Y / count;
          dir[2] += d->ScanDirection.Z / count;
          quality += d->ScanQuality / count;
        }
      TSysVertex* o = Output.AddXYZ(seed->Tag, float(sum[0] / count), float(sum[1] / count), float(sum[2] / count));
      o->SetScanData({float(dir[0]), float(dir[1]), float(dir[2])}, float(quality));
    }
    ++seeds;
    if (Gauge && Input.Count > 1000 && every > 0 && seeds % every == 0) SetProgress(30 + 60.0 * seeds / Input.Count);
  }
  SetProgress(95);
}
