#include "meshops/wyReduceComponentA.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"

WB_REGISTER_CLASS(TwyReduceComponentA);

namespace {

using TUnitCell = std::array<int32_t, 3>;

// Rounded coordinates stay this far inside the 32-bit range, so that the
// padded box and the cell arithmetic never leave it.
constexpr double kCoordinateLimit = 2147483000.0;

// Both scan kinds are TScanData by their classes.
bool IsScanRecord(const TVeDataPermBase* D) {
  return D && (D->Kind() == vdkScanData || D->Kind() == vdkExtendedScanData);
}

// Cells compared component by component, x first.
template <class C>
bool Before(const C& a, const C& b) {
  return a[0] != b[0] ? a[0] < b[0] : a[1] != b[1] ? a[1] < b[1] : a[2] < b[2];
}
template <class C>
bool Same(const C& a, const C& b) {
  return a[0] == b[0] && a[1] == b[1] && a[2] == b[2];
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
  std::vector<TUnitCell> unitOf;
  std::vector<TVector3f> pos;
  points.reserve(size_t(Input.Count));
  unitOf.reserve(size_t(Input.Count));
  pos.reserve(size_t(Input.Count));
  std::vector<std::array<float, 4>> scan;
  std::vector<uint8_t> hasScan;
  scan.reserve(size_t(Input.Count));
  hasScan.reserve(size_t(Input.Count));
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (TSysVertex* v : Input) {
    if (Selection && !(v->Flags & 1)) continue;
    TUnitCell c;
    const float p[3] = {v->X, v->Y, v->Z};
    for (size_t a = 0; a < 3; ++a) {
      const double r = std::nearbyint(double(p[a]));
      if (!(std::fabs(r) <= kCoordinateLimit))
        throw EInvalidArgument("Point coordinates must be finite numbers within the integer range");
      c[a] = int32_t(r);
    }
    for (size_t a = 0; a < 3; ++a) {
      lo[a] = points.empty() ? p[a] : std::min(lo[a], double(p[a]));
      hi[a] = points.empty() ? p[a] : std::max(hi[a], double(p[a]));
    }
    points.push_back(v);
    unitOf.push_back(c);
    pos.push_back(v->Position());
    // Direction and quality beside the points.
    if (IsScanRecord(v->Data)) {
      const auto* d = static_cast<const TScanData*>(v->Data.Get());
      scan.push_back({d->ScanDirection.X, d->ScanDirection.Y, d->ScanDirection.Z, d->ScanQuality});
      hasScan.push_back(1);
    } else {
      scan.push_back({0, 0, 0, 0});
      hasScan.push_back(0);
    }
  }
  SetProgress(20);
  // Every point within PointDistance of a seed lies in the block of unit
  // cells the seed searches (its own cell when the sphere fits in it), so a
  // cluster is the points within that distance, met cell by cell (in the
  // order of the cells' positions, x first) and in list order within a
  // cell. They are found here in a grid of cells at least as wide as the
  // distance, which visits a few points where the unit cells would visit
  // hundreds, and put in that order afterwards. A negative distance keeps
  // to the seed's own unit cell.
  const size_t n = points.size();
  const double radius = std::fabs(double(PointDistance)), d2Limit = radius * radius;
  const double extent = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
  // At most 2^20 cells along an axis, so that a cell's number (x, then y,
  // then z) fits 64 bits.
  const double cellSize = std::max({radius, 1e-9, extent / double(1 << 20)});
  // Positions are never below the box's corner, so truncation floors.
  auto cellOf = [&](uint32_t t, size_t a) { return uint64_t((double(pos[t][int(a)]) - lo[a]) / cellSize); };
  const uint64_t cellsY = uint64_t((hi[1] - lo[1]) / cellSize) + 1, cellsZ = uint64_t((hi[2] - lo[2]) / cellSize) + 1;
  const uint64_t cellsX = uint64_t((hi[0] - lo[0]) / cellSize) + 1;
  auto keyOf = [&](uint32_t t) { return (cellOf(t, 0) * cellsY + cellOf(t, 1)) * cellsZ + cellOf(t, 2); };
  // The points sorted by cell (a stable radix sort keeps list order within
  // a cell), with their positions beside them so that a search reads them
  // in one sweep.
  std::vector<std::pair<uint64_t, uint32_t>> sorted(n), swap(radius > 0 ? n : 0);
  for (uint32_t t = 0; t < n; ++t) sorted[t] = {keyOf(t), t};
  const uint64_t largest = cellsX * cellsY * cellsZ - 1;
  constexpr int kDigit = 14;
  for (int shift = 0; radius > 0 && shift < 64 && (largest >> shift) != 0; shift += kDigit) {
    std::vector<uint32_t> start((size_t(1) << kDigit) + 1, 0);
    for (const auto& e : sorted) ++start[((e.first >> shift) & ((1u << kDigit) - 1)) + 1];
    for (size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (const auto& e : sorted) swap[start[(e.first >> shift) & ((1u << kDigit) - 1)]++] = e;
    sorted.swap(swap);
  }
  swap = {};
  std::vector<uint32_t> order(n);
  std::vector<TVector3f> at(n);
  for (size_t k = 0; k < n; ++k) {
    order[k] = sorted[k].second;
    at[k] = pos[order[k]];
  }
  struct TRun {
    uint64_t Key;
    uint32_t From, Count;
    uint64_t Z;
  };
  std::vector<TRun> runs;
  for (size_t i = 0; radius > 0 && i < n; ++i) {
    if (runs.empty() || runs.back().Key != sorted[i].first)
      runs.push_back({sorted[i].first, uint32_t(i), 1, sorted[i].first % cellsZ});
    else
      ++runs.back().Count;
  }
  sorted = {};
  // The runs of one column (x and y fixed) lie side by side, z ascending;
  // a column's runs are found in a table over the x-y range when that is
  // not much larger than the points, else through a hash.
  const bool dense = double(cellsX) * double(cellsY) <= 4.0 * double(n) + 4096;
  std::vector<std::pair<uint32_t, uint32_t>> table(dense ? size_t(cellsX * cellsY) : 0, {0, 0});
  std::unordered_map<uint64_t, std::pair<uint32_t, uint32_t>> hashed;
  if (!dense) hashed.reserve(runs.size());
  for (uint32_t i = 0; i < runs.size(); ++i) {
    auto& slot = dense ? table[size_t(runs[i].Key / cellsZ)] : hashed[runs[i].Key / cellsZ];
    if (slot.second == 0) slot.first = i;
    slot.second = i + 1;
  }
  auto column = [&](uint64_t x, uint64_t y) -> std::pair<uint32_t, uint32_t> {
    if (x >= cellsX || y >= cellsY) return {0, 0};
    if (dense) return table[size_t(x * cellsY + y)];
    const auto it = hashed.find(x * cellsY + y);
    return it == hashed.end() ? std::pair<uint32_t, uint32_t>{} : it->second;
  };
  SetProgress(25);

  std::vector<uint8_t> clustered(n, 0);
  Output.Clear();
  SetProgress(30);
  const int32_t every = Input.Count / 1000;
  std::vector<uint32_t> members;
  // The unit cells as single numbers (x, then y, then z) where their range
  // lets them, which orders a cluster's members faster.
  const double unitLo[3] = {std::nearbyint(lo[0]), std::nearbyint(lo[1]), std::nearbyint(lo[2])};
  const double unitRange[3] = {std::nearbyint(hi[0]) - unitLo[0] + 1, std::nearbyint(hi[1]) - unitLo[1] + 1,
                               std::nearbyint(hi[2]) - unitLo[2] + 1};
  std::vector<uint64_t> unitKey;
  if (unitRange[0] * unitRange[1] * unitRange[2] < 1.8e19) {
    unitKey.resize(n);
    for (size_t t = 0; t < n; ++t)
      unitKey[t] = (uint64_t(unitOf[t][0] - unitLo[0]) * uint64_t(unitRange[1]) + uint64_t(unitOf[t][1] - unitLo[1])) *
                       uint64_t(unitRange[2]) +
                   uint64_t(unitOf[t][2] - unitLo[2]);
  }
  std::vector<std::pair<uint64_t, uint32_t>> ordered;
  int32_t seeds = 0;
  for (uint32_t s = 0; s < n; ++s) {
    if (clustered[s]) continue;
    const TSysVertex* seed = points[s];
    members.clear();
    const double p[3] = {pos[s].X, pos[s].Y, pos[s].Z};
    const uint64_t home[3] = {cellOf(s, 0), cellOf(s, 1), cellOf(s, 2)};
    for (uint64_t x = home[0] == 0 ? 0 : home[0] - 1; radius > 0 && x <= home[0] + 1; ++x)
      for (uint64_t y = home[1] == 0 ? 0 : home[1] - 1; y <= home[1] + 1; ++y) {
        const auto [from, to] = column(x, y);
        // The column's runs from z = home - 1 to home + 1.
        const uint64_t below = home[2] == 0 ? 0 : home[2] - 1;
        const auto first =
            std::partition_point(runs.begin() + from, runs.begin() + to, [&](const TRun& r) { return r.Z < below; });
        for (auto run = first; run != runs.begin() + to && run->Z <= home[2] + 1; ++run) {
          for (uint32_t k = run->From; k < run->From + run->Count; ++k) {
            const double dx = double(at[k].X) - p[0], dy = double(at[k].Y) - p[1], dz = double(at[k].Z) - p[2];
            if (dx * dx + dy * dy + dz * dz < d2Limit && (PointDistance > 0 || Same(unitOf[order[k]], unitOf[s])))
              members.push_back(order[k]);
          }
        }
      }
    if (!unitKey.empty()) {
      ordered.clear();
      for (uint32_t t : members) ordered.emplace_back(unitKey[t], t);
      std::sort(ordered.begin(), ordered.end());
      for (size_t m = 0; m < ordered.size(); ++m) members[m] = ordered[m].second;
    } else {
      std::sort(members.begin(), members.end(), [&](uint32_t a, uint32_t b) {
        return Before(unitOf[a], unitOf[b]) || (Same(unitOf[a], unitOf[b]) && a < b);
      });
    }
    for (uint32_t t : members) clustered[t] = 1;
    // The seed first, then the members, among which it finds itself.
    const size_t count = members.size() + 1;
    if (int64_t(count) >= MinClusterSize) {
      auto index = [&](size_t e) { return e == 0 ? s : members[e - 1]; };
      double sum[3] = {0, 0, 0};
      for (size_t e = 0; e < count; ++e) {
        sum[0] += pos[index(e)].X;
        sum[1] += pos[index(e)].Y;
        sum[2] += pos[index(e)].Z;
      }
      double dir[3] = {0, 0, 0}, quality = 0;
      if (hasScan[s])
        for (size_t e = 0; e < count; ++e) {
          // A member without a scan record ends the sums.
          if (!hasScan[index(e)]) break;
          const std::array<float, 4>& d = scan[index(e)];
          dir[0] += d[0] / double(count);
          dir[1] += d[1] / double(count);
          dir[2] += d[2] / double(count);
          quality += d[3] / double(count);
        }
      const double c = double(count);
      TSysVertex* o = Output.AddXYZ(seed->Tag, float(sum[0] / c), float(sum[1] / c), float(sum[2] / c));
      o->SetScanData({float(dir[0]), float(dir[1]), float(dir[2])}, float(quality));
    }
    ++seeds;
    if (Gauge && Input.Count > 1000 && every > 0 && seeds % every == 0) SetProgress(30 + 60.0 * seeds / Input.Count);
  }
  SetProgress(95);
}
