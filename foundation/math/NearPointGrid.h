#pragma once
// Points entered one by one, asked whether any of them lies nearer than a
// spacing to a given point: the thinning of point sets (the first of close
// points stays). Hashed cells of edge twice the spacing, so that a query
// looks into at most two cells along each axis. Nearer means a squared
// distance, in double, below Spacing squared: nothing is nearer than a
// spacing of 0 or less, and a point that is not a number is near nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TNearPointGrid {
 public:
  // Room for about Expected points without growing.
  explicit TNearPointGrid(float Spacing, size_t Expected = 0);

  bool AnyNearer(const TVector3f& P) const;
  void Enter(const TVector3f& P);

 private:
  static uint64_t CellKey(int64_t I, int64_t J, int64_t K);
  size_t Slot(uint64_t Key) const;
  void Grow();

  double spacing_, cell_, limit_;
  // Open addressing: each used slot holds a cell's key and its last entered
  // point; points chain to the earlier ones of their cell.
  std::vector<uint64_t> keys_;
  std::vector<uint32_t> heads_;
  std::vector<uint32_t> next_;
  std::vector<TVector3f> points_;
  size_t used_ = 0;
  // The point that answered the last query that found one.
  mutable uint32_t lastNear_ = 0xFFFFFFFFu;
};
