#include "selftest/TestSuiteNumericData.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "platform/ByteIO.h"
#include "platform/Streams.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/TestSuiteNumericRefs.h"

namespace {

// A fixed 64-bit congruential sequence, so every build writes the same
// inputs as the ones the references were computed from.
class TNumericDataRandom {
 public:
  double Next(double low, double high) {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return low + (high - low) * static_cast<double>(state_ >> 11) * 0x1.0p-53;
  }

 private:
  uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

struct TNumericDataMesh {
  std::vector<std::array<float, 3>> Points;
  std::vector<std::array<int32_t, 3>> Facets;
};

// A closed latitude-longitude body with the semi-axes Scale whose radius
// varies with the angles (Bump, with Lobes waves around) and rises by the
// share Nose in a knob on one side, turned by the angles Turn about X, then
// Y, then Z and moved to Centre.
TNumericDataMesh NumericDataBody(int32_t rings, int32_t sectors, const double (&scale)[3], double bump, int32_t lobes,
                                 double nose, const double (&turn)[3], const double (&centre)[3]) {
  TNumericDataMesh m;
  auto add = [&](double theta, double phi) {
    const double knob = (theta - 1.1) * (theta - 1.1) + (phi - 0.8) * (phi - 0.8);
    const double rr =
        (1.0 + bump * std::sin(2 * theta + 0.5) * std::cos(lobes * phi + 0.3)) * (1.0 + nose * std::exp(-knob / 0.25));
    double p[3] = {scale[0] * rr * std::sin(theta) * std::cos(phi), scale[1] * rr * std::sin(theta) * std::sin(phi),
                   scale[2] * rr * std::cos(theta)};
    for (int axis = 0; axis < 3; ++axis) {
      const int i = (axis + 1) % 3, j = (axis + 2) % 3;
      const double c = std::cos(turn[axis]), s = std::sin(turn[axis]);
      const double a = p[i], b = p[j];
      p[i] = c * a - s * b;
      p[j] = s * a + c * b;
    }
    m.Points.push_back({static_cast<float>(p[0] + centre[0]), static_cast<float>(p[1] + centre[1]),
                        static_cast<float>(p[2] + centre[2])});
  };
  add(0, 0);
  for (int32_t r = 1; r < rings; ++r)
    for (int32_t s = 0; s < sectors; ++s) add(std::numbers::pi * r / rings, 2 * std::numbers::pi * s / sectors);
  add(std::numbers::pi, 0);
  // Ring 0 is the north pole and ring Rings the south pole; a band's
  // triangle that would meet a pole twice has no area and is left out.
  const int32_t south = static_cast<int32_t>(m.Points.size()) - 1;
  auto index = [rings, sectors, south](int32_t ring, int32_t s) {
    if (ring == 0) return 0;
    if (ring == rings) return south;
    return 1 + (ring - 1) * sectors + (s % sectors);
  };
  for (int32_t r = 0; r < rings; ++r)
    for (int32_t s = 0; s < sectors; ++s) {
      const int32_t a = index(r, s), b = index(r + 1, s), c = index(r + 1, s + 1), d = index(r, s + 1);
      if (r + 1 < rings) m.Facets.push_back({a, b, c});
      if (r > 0) m.Facets.push_back({a, c, d});
    }
  return m;
}

void PutNumericDataU32(std::string& bytes, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void WriteNumericDataFile(const std::string& fileName, const std::string& bytes) {
  TSafeFileStream file(fileName);
  TByteWriter out(file);
  out.WriteString(bytes);
  out.Flush();
  file.Commit();
}

void WriteNumericDataStl(const std::string& fileName, const TNumericDataMesh& m) {
  std::string bytes(80, ' ');
  bytes.replace(0, 27, "test suite numeric model   ");
  PutNumericDataU32(bytes, static_cast<uint32_t>(m.Facets.size()));
  auto put = [&bytes](float v) { PutNumericDataU32(bytes, std::bit_cast<uint32_t>(v)); };
  for (const auto& f : m.Facets) {
    const auto& a = m.Points[f[0]];
    const auto& b = m.Points[f[1]];
    const auto& c = m.Points[f[2]];
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& x : n) put(static_cast<float>(len > 0 ? x / len : 0));
    for (const auto* p : {&a, &b, &c})
      for (float x : *p) put(x);
    bytes.push_back(0);
    bytes.push_back(0);
  }
  WriteNumericDataFile(fileName, bytes);
}

// 3 x n, one point per column, in list order.
void WriteNumericDataPoints(const std::string& fileName, const std::vector<std::array<float, 3>>& points) {
  TMatrix m(3, static_cast<int32_t>(points.size()));
  for (int32_t i = 0; i < m.Cols(); ++i)
    for (int32_t r = 0; r < 3; ++r) m.SetValue(r, i, points[i][r]);
  m.SaveToFile(fileName, true);
}

template <size_t R, size_t C>
void WriteNumericDataMatrix(const std::string& fileName, const double (&values)[R][C]) {
  TMatrix m(static_cast<int32_t>(R), static_cast<int32_t>(C));
  for (size_t r = 0; r < R; ++r)
    for (size_t c = 0; c < C; ++c) m.SetValue(static_cast<int32_t>(r), static_cast<int32_t>(c), values[r][c]);
  m.SaveToFile(fileName, true);
}

void WriteNumericDataRandom(const std::string& fileName, TNumericDataRandom& random, int32_t rows, int32_t cols,
                            double low, double high, bool correlated) {
  TMatrix m(rows, cols);
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < cols; ++c) {
      double v = random.Next(low, high);
      // Later columns lean on the first, so the covariance is not diagonal.
      if (correlated && c > 0) v += 0.5 * c * m.GetValue(r, 0);
      m.SetValue(r, c, v);
    }
  m.SaveToFile(fileName, true);
}

}  // namespace

void WriteNumericTestSuiteData(const std::string& testDataFolder, const std::string& testModelFolder) {
  TNumericDataRandom random;
  // Inputs of the matrix and decomposition units.
  WriteNumericDataRandom(testDataFolder + "test_matrix_covariance_x_1.m", random, 20, 3, 0, 10, false);
  WriteNumericDataRandom(testDataFolder + "test_matrix_covariance_x_2.m", random, 50, 4, -5, 5, true);
  WriteNumericDataRandom(testDataFolder + "test_lapack_svd_x_5.m", random, 6, 4, -1, 1, false);

  // The models: a body standing along Z, a turned body, and two
  // tessellations of one more shape, slightly apart in size.
  const TNumericDataMesh fig01 = NumericDataBody(12, 16, {2.5, 3.2, 7}, 0.1, 3, 0, {0, 0, 0}, {0, 0, 4});
  const TNumericDataMesh fig06 =
      NumericDataBody(16, 24, {9, 7, 5.5}, 0.15, 2, 0.4, {0.5, -0.35, 0.7}, {-0.25, -2.9, 0.07});
  const TNumericDataMesh qmodel1 = NumericDataBody(18, 28, {10, 6, 4}, 0.12, 3, 0.3, {0.1, 0.2, -0.3}, {1, 2, 3});
  const TNumericDataMesh qmodel2 =
      NumericDataBody(17, 27, {10.1, 6.05, 4.04}, 0.12, 3, 0.3, {0.1, 0.2, -0.3}, {1, 2, 3});
  WriteNumericDataStl(testModelFolder + "test_fig01.stl", fig01);
  WriteNumericDataStl(testModelFolder + "test_fig06.stl", fig06);
  WriteNumericDataStl(testModelFolder + "test_qmodel1.stl", qmodel1);
  WriteNumericDataStl(testModelFolder + "test_qmodel2.stl", qmodel2);

  std::vector<std::array<float, 3>> fig00;
  for (const auto& p : kTestFig00Points) fig00.push_back({p[0], p[1], p[2]});
  WriteNumericDataPoints(testModelFolder + "test_fig00.m", fig00);
  WriteNumericDataPoints(testModelFolder + "test_fig01.m", fig01.Points);
  std::vector<std::array<float, 3>> fig02;
  for (int32_t i = 0; i < 40; ++i)
    fig02.push_back({static_cast<float>(random.Next(-3, 2.5)), static_cast<float>(random.Next(-3, 2.5)),
                     static_cast<float>(random.Next(-3, 2.5))});
  WriteNumericDataPoints(testModelFolder + "test_fig02.m", fig02);

  // The stored results.
  WriteNumericDataMatrix(testDataFolder + "test_matrix_covariance_c_1.m", kTestMatrixCovariance1);
  WriteNumericDataMatrix(testDataFolder + "test_matrix_covariance_c_2.m", kTestMatrixCovariance2);
  WriteNumericDataMatrix(testDataFolder + "test_matrix_covariance_test_fig00_c.m", kTestFigCovariance[0]);
  WriteNumericDataMatrix(testDataFolder + "test_matrix_covariance_test_fig01_c.m", kTestFigCovariance[1]);
  WriteNumericDataMatrix(testDataFolder + "test_matrix_covariance_test_fig02_c.m", kTestFigCovariance[2]);
  WriteNumericDataMatrix(testDataFolder + "test_lapack_svd_u_5.m", kTestLapackSvdU5);
  WriteNumericDataMatrix(testDataFolder + "test_lapack_svd_s_5.m", kTestLapackSvdS5);
  WriteNumericDataMatrix(testDataFolder + "test_lapack_svd_v_5.m", kTestLapackSvdV5);
  for (int32_t run = 0; run < 4; ++run)
    for (int32_t step = 0; step < 2; ++step) {
      const std::string name = "test_icp_0" + std::to_string(run + 1) + "_0" + std::to_string(step) + "_tref.m";
      WriteNumericDataMatrix(testDataFolder + name, kICPTestTransforms[run][step]);
    }
}
