// Cylindrical grid files: radial tool-centre values on a helix, turned into
// the surface that the toroidal tool leaves.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"

namespace {

constexpr int32_t kGridColumns = 720;
constexpr float kPitch = 1.95f;
constexpr float kGridPi = static_cast<float>(M_PI);
// The tool: its offset, the radius of its centre circle and of its tube.
constexpr float kToolOffset = 0, kCentreRadius = 26, kTubeRadius = 16;
constexpr float kUnreached = 10000;
// Any cosine is at most 1: marks the column pairs a quarter turn or more
// apart.
constexpr float kOutOfReach = 2;

float GridRowHeight(int32_t Row, int32_t Column) {
  return (static_cast<float>(Row) + static_cast<float>(Column) / static_cast<float>(kGridColumns)) * kPitch;
}

float GridAngle(int32_t Column) { return static_cast<float>(Column) / static_cast<float>(kGridColumns) * 2 * kGridPi; }

TVector3f GridPoint(float R, float A, float H) { return {H, R * std::sin(A), R * std::cos(A)}; }

// The roots of A x^2 + B x + C = 0; false when they are not real.
bool SolveQuadraticRoots(float& X1, float& X2, float C, float B, float A) {
  const float d = B * B - 4 * A * C;
  if (d < 0 || std::isnan(d)) return false;
  const float root = std::sqrt(d);
  X1 = (root - B) / (2 * A);
  X2 = (-B - root) / (2 * A);
  return true;
}

// The cosine of the angle between the columns of each pair (tool column
// first), or kOutOfReach.
std::vector<float> ColumnCosines() {
  std::vector<float> cosines(static_cast<size_t>(kGridColumns) * kGridColumns);
  for (int32_t s = 0; s < kGridColumns; ++s)
    for (int32_t j = 0; j < kGridColumns; ++j) {
      float g = std::fabs(GridAngle(j) - GridAngle(s));
      if (g > kGridPi) g = std::fabs(g - 2 * kGridPi);
      cosines[static_cast<size_t>(s) * kGridColumns + j] = g >= kGridPi / 2 ? kOutOfReach : std::cos(g);
    }
  return cosines;
}

// One tool position against one node: the node's radius becomes the nearer
// point where the tool meets the node's direction, when that is nearer.
inline void TouchNode(float M, float H0, float NodeHeight, float Cosine, float& Radius) {
  const float dh = std::fabs(NodeHeight - H0);
  if (dh >= kTubeRadius || Cosine == kOutOfReach) return;
  const float t = std::sqrt(kTubeRadius * kTubeRadius - dh * dh) + kCentreRadius;
  float x1, x2;
  if (!SolveQuadraticRoots(x1, x2, M * M - t * t, Cosine * (M * -2), 1)) return;
  const float nearer = std::min(x1, x2);
  if (nearer < Radius) Radius = nearer;
}

// The columns on either side of the tool's that row Row can be touched in:
// a quarter turn (180 columns) at most, and only where the node's direction
// passes within the tool's radius t of its centre (m sin g <= t, with t at
// most its value at the row's nearest height). The bound is widened by half
// a unit and one column, far beyond the rounding of the roots; for a tool
// centre that is not a sensible distance the quarter turn is kept.
int32_t ColumnReach(float M, float H0, int32_t Row) {
  constexpr int32_t kQuarterTurn = 181;
  const float low = static_cast<float>(Row) * kPitch, high = static_cast<float>(Row + 1) * kPitch;
  const float dh = std::max({0.0f, low - H0, H0 - high});
  if (dh >= kTubeRadius + 0.1f) return -1;
  if (!(M > 0 && M < 10000)) return kQuarterTurn;
  const float t = std::sqrt(std::max(0.0f, kTubeRadius * kTubeRadius - dh * dh)) + kCentreRadius + 0.5f;
  if (t >= M) return kQuarterTurn;
  const double g = std::asin(static_cast<double>(t) / M);
  return std::min(kQuarterTurn, static_cast<int32_t>(g / (2 * M_PI) * kGridColumns) + 2);
}

void LoadGrid(const std::string& FileName, TSysModel* Model, size_t Offset, int32_t Rows, const char* Format_) {
  Model->Clear();
  const std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  const size_t count = static_cast<size_t>(Rows) * kGridColumns;
  if (bytes.size() < Offset + count * 4)
    throw EReadError(Format(
        "%s file: %d bytes, shorter than its grid of %d values from byte %d",
        {Format_, static_cast<int64_t>(bytes.size()), static_cast<int64_t>(count), static_cast<int64_t>(Offset)}));
  TByteReader r(std::span<const uint8_t>(bytes).subspan(Offset));
  std::vector<float> values(count);
  for (float& v : values) v = r.ReadF32();
  const std::vector<float> radii = CylindricalGridRadii(values, Rows, /*FullLoop=*/false);
  for (int32_t i = 0; i < Rows; ++i)
    for (int32_t j = 0; j < kGridColumns; ++j)
      Model->Vertices.Add(
          GridPoint(radii[static_cast<size_t>(i) * kGridColumns + j], GridAngle(j), GridRowHeight(i, j)));
}

}  // namespace

std::vector<float> CylindricalGridRadii(const std::vector<float>& Values, int32_t Rows, bool FullLoop) {
  const size_t count = static_cast<size_t>(std::max(Rows, 0)) * kGridColumns;
  std::vector<float> radii(count, kUnreached);
  if (Values.size() < count) throw EInvalidArgument("CylindricalGridRadii: fewer values than the grid has nodes");
  std::vector<float> heights(count);
  for (size_t k = 0; k < count; ++k)
    heights[k] = GridRowHeight(static_cast<int32_t>(k / kGridColumns), static_cast<int32_t>(k % kGridColumns));
  // The same for every grid: made once.
  static const std::vector<float> cosines = ColumnCosines();
  for (size_t k0 = 0; k0 < count; ++k0) {
    const int32_t s = static_cast<int32_t>(k0 % kGridColumns);
    const float m = Values[k0] + kToolOffset + kCentreRadius + kTubeRadius;
    const float h0 = heights[k0];
    const float* cosine = &cosines[static_cast<size_t>(s) * kGridColumns];
    if (FullLoop) {
      for (size_t k = 0; k < count; ++k) TouchNode(m, h0, heights[k], cosine[k % kGridColumns], radii[k]);
      continue;
    }
    // The tube reaches 16 in height: less than 5912 nodes along the helix.
    // Just beyond the bounds below, the tests decide node by node.
    constexpr int64_t kHeightReach = 5912;
    const int64_t kLo = std::max<int64_t>(0, static_cast<int64_t>(k0) - kHeightReach);
    const int64_t kHi = std::min<int64_t>(static_cast<int64_t>(count) - 1, static_cast<int64_t>(k0) + kHeightReach);
    for (int64_t i = kLo / kGridColumns; i <= kHi / kGridColumns; ++i) {
      const int32_t reach = ColumnReach(m, h0, static_cast<int32_t>(i));
      for (int32_t d = -reach; d <= reach; ++d) {
        const int32_t j = (s + d + kGridColumns) % kGridColumns;
        const int64_t k = i * kGridColumns + j;
        if (k >= kLo && k <= kHi)
          TouchNode(m, h0, heights[static_cast<size_t>(k)], cosine[j], radii[static_cast<size_t>(k)]);
      }
    }
  }
  return radii;
}

void LoadMPV(const std::string& FileName, TSysModel* Model) { LoadGrid(FileName, Model, 61760, 211, "MPV"); }

void LoadMOD(const std::string& FileName, TSysModel* Model) { LoadGrid(FileName, Model, 320, 148, "MOD"); }
