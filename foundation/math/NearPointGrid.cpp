#include "foundation/math/NearPointGrid.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint64_t kEmpty = ~uint64_t(0);

// Cells of points far out or not finite are clamped into range; such
// points only share cells.
int64_t CellOf(double V, double Cell) {
  const double c = std::floor(V / Cell);
  return int64_t(c > -1e15 ? (c < 1e15 ? c : 1e15) : -1e15);
}

}  // namespace

TNearPointGrid::TNearPointGrid(float Spacing, size_t Expected)
    : spacing_(Spacing), cell_(Spacing > 0 ? 2.0 * Spacing : 1.0), limit_(double(Spacing) * Spacing) {
  size_t slots = 64;
  while (slots < 2 * Expected) slots *= 2;
  keys_.assign(slots, kEmpty);
  heads_.assign(slots, kNone);
  next_.reserve(Expected);
  points_.reserve(Expected);
}

uint64_t TNearPointGrid::CellKey(int64_t I, int64_t J, int64_t K) {
  // 21 bits a coordinate: cells that wrap onto one key only add candidates.
  return (uint64_t(I) & 0x1FFFFF) | ((uint64_t(J) & 0x1FFFFF) << 21) | ((uint64_t(K) & 0x1FFFFF) << 42);
}

size_t TNearPointGrid::Slot(uint64_t Key) const {
  const size_t mask = keys_.size() - 1;
  size_t s = size_t((Key * 0x9E3779B97F4A7C15ull) >> 20) & mask;
  while (keys_[s] != kEmpty && keys_[s] != Key) s = (s + 1) & mask;
  return s;
}

bool TNearPointGrid::AnyNearer(const TVector3f& P) const {
  if (!(spacing_ > 0)) return false;
  // The cells that the spacing around P reaches, widened a little for the
  // rounding of the bounds: two along each axis, seldom three.
  const double reach = double(spacing_) * 1.001;
  const double p[3] = {P.X, P.Y, P.Z};
  auto near = [&](uint32_t n) {
    const TVector3f& q = points_[n];
    const double dx = p[0] - q.X, dy = p[1] - q.Y, dz = p[2] - q.Z;
    return dx * dx + dy * dy + dz * dz < limit_;
  };
  // Points asked about one after another mostly lie side by side, so the
  // point that was near last time is tried first; where the cells hold many
  // points that saves walking them.
  if (lastNear_ != kNone && near(lastNear_)) return true;
  int64_t lo[3], hi[3];
  for (int a = 0; a < 3; ++a) {
    lo[a] = CellOf(p[a] - reach, cell_);
    hi[a] = std::min(CellOf(p[a] + reach, cell_), lo[a] + 2);
  }
  for (int64_t i = lo[0]; i <= hi[0]; ++i)
    for (int64_t j = lo[1]; j <= hi[1]; ++j)
      for (int64_t k = lo[2]; k <= hi[2]; ++k) {
        const size_t s = Slot(CellKey(i, j, k));
        for (uint32_t n = heads_[s]; n != kNone; n = next_[n])
          if (near(n)) {
            lastNear_ = n;
            return true;
          }
      }
  return false;
}

void TNearPointGrid::Enter(const TVector3f& P) {
  if (2 * (used_ + 1) > keys_.size()) Grow();
  const uint64_t key = CellKey(CellOf(P.X, cell_), CellOf(P.Y, cell_), CellOf(P.Z, cell_));
  const size_t s = Slot(key);
  if (keys_[s] == kEmpty) {
    keys_[s] = key;
    ++used_;
  }
  next_.push_back(heads_[s]);
  heads_[s] = uint32_t(points_.size());
  points_.push_back(P);
}

void TNearPointGrid::Grow() {
  std::vector<uint64_t> keys(2 * keys_.size(), kEmpty);
  std::vector<uint32_t> heads(keys.size(), kNone);
  keys.swap(keys_);
  heads.swap(heads_);
  for (size_t s = 0; s < keys.size(); ++s) {
    if (keys[s] == kEmpty) continue;
    const size_t t = Slot(keys[s]);
    keys_[t] = keys[s];
    heads_[t] = heads[s];
  }
}
