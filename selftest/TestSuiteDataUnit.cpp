#include "selftest/TestSuiteDataUnit.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "formats/lyFileFormatUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "selftest/TestSuiteNumericData.h"

namespace {

struct TSuiteMesh {
  std::vector<std::array<float, 3>> Points;
  std::vector<std::array<int32_t, 3>> Facets;
};

// A closed latitude-longitude sphere whose radius varies with the angles by
// Bump, so that no two files hold the same shape.
TSuiteMesh SuiteSphere(int32_t rings, int32_t sectors, float radius, float bump) {
  TSuiteMesh m;
  m.Points.push_back({0, 0, radius});
  for (int32_t r = 1; r < rings; ++r) {
    const double theta = std::numbers::pi * r / rings;
    for (int32_t s = 0; s < sectors; ++s) {
      const double phi = 2 * std::numbers::pi * s / sectors;
      const double rr = radius * (1.0 + bump * std::sin(3 * theta) * std::cos(4 * phi));
      m.Points.push_back({static_cast<float>(rr * std::sin(theta) * std::cos(phi)),
                          static_cast<float>(rr * std::sin(theta) * std::sin(phi)),
                          static_cast<float>(rr * std::cos(theta))});
    }
  }
  m.Points.push_back({0, 0, -radius});
  const int32_t south = static_cast<int32_t>(m.Points.size()) - 1;
  auto at = [sectors](int32_t ring, int32_t s) { return 1 + (ring - 1) * sectors + (s % sectors); };
  for (int32_t s = 0; s < sectors; ++s) m.Facets.push_back({0, at(1, s), at(1, s + 1)});
  for (int32_t r = 1; r + 1 < rings; ++r)
    for (int32_t s = 0; s < sectors; ++s) {
      m.Facets.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
      m.Facets.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
    }
  for (int32_t s = 0; s < sectors; ++s) m.Facets.push_back({south, at(rings - 1, s + 1), at(rings - 1, s)});
  return m;
}

void WriteSuiteFile(const std::string& fileName, const std::string& bytes) {
  TSafeFileStream file(fileName);
  TByteWriter out(file);
  out.WriteString(bytes);
  out.Flush();
  file.Commit();
}

std::string SuitePlyHeader(const char* format, const TSuiteMesh& m) {
  return std::string("ply\nformat ") + format + " 1.0\ncomment made by the test suite's data maker\nelement vertex " +
         std::to_string(m.Points.size()) + "\nproperty float x\nproperty float y\nproperty float z\nelement face " +
         std::to_string(m.Facets.size()) + "\nproperty list uchar int vertex_indices\nend_header\n";
}

std::string SuiteAsciiPly(const TSuiteMesh& m) {
  std::string text = SuitePlyHeader("ascii", m);
  char buffer[96];
  for (const auto& p : m.Points) {
    std::snprintf(buffer, sizeof buffer, "%.9g %.9g %.9g\n", p[0], p[1], p[2]);
    text += buffer;
  }
  for (const auto& f : m.Facets)
    text += "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
  return text;
}

void AppendBigEndian32(std::string& bytes, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::string SuiteBigEndianPly(const TSuiteMesh& m) {
  std::string bytes = SuitePlyHeader("binary_big_endian", m);
  for (const auto& p : m.Points)
    for (float c : p) AppendBigEndian32(bytes, std::bit_cast<uint32_t>(c));
  for (const auto& f : m.Facets) {
    bytes.push_back(3);
    for (int32_t i : f) AppendBigEndian32(bytes, static_cast<uint32_t>(i));
  }
  return bytes;
}

void SaveSuiteMeshPly(const std::string& fileName, const TSuiteMesh& m) {
  TSysModel model;
  std::vector<TSysVertex*> v;
  for (const auto& p : m.Points) v.push_back(model.AddVertex(TVector3f{p[0], p[1], p[2]}));
  for (const auto& f : m.Facets) model.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
  SavePLY(fileName, &model, nullptr);
}

// The slab of the first test model: its 17 points in their list order,
// bounded by 30 facets. The binary STL is written by hand with the facets
// in an order whose corners meet the points first in list order, which is
// the order a reader that welds corners as they come gives them; the first
// facet (the three bottom points of the front edge) has no area.
std::string SuiteTestFig00Stl() {
  static constexpr int32_t kFacets[][3] = {
      {0, 1, 2},    {0, 2, 3},   {2, 4, 3},    {3, 4, 5},    {5, 4, 6},    {4, 7, 6},   {0, 1, 8},  {1, 9, 8},
      {1, 2, 10},   {1, 10, 9},  {0, 8, 11},   {0, 11, 3},   {2, 12, 10},  {2, 4, 12},  {8, 9, 13}, {3, 11, 14},
      {3, 14, 5},   {5, 14, 15}, {5, 15, 6},   {6, 15, 16},  {6, 16, 7},   {4, 16, 12}, {4, 7, 16}, {9, 10, 13},
      {10, 12, 13}, {8, 13, 11}, {11, 13, 14}, {13, 15, 14}, {13, 12, 16}, {13, 16, 15}};
  std::string bytes(80, ' ');
  bytes.replace(0, 22, "test suite slab model ");
  const uint32_t count = static_cast<uint32_t>(std::size(kFacets));
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((count >> shift) & 0xFF));
  auto put = [&bytes](float v) {
    const uint32_t u = std::bit_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((u >> shift) & 0xFF));
  };
  for (const auto& f : kFacets) {
    const float* a = kTestFig00Points[f[0]];
    const float* b = kTestFig00Points[f[1]];
    const float* c = kTestFig00Points[f[2]];
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len > 0) nx /= len, ny /= len, nz /= len;
    put(static_cast<float>(nx));
    put(static_cast<float>(ny));
    put(static_cast<float>(nz));
    for (const float* p : {a, b, c})
      for (int i = 0; i < 3; ++i) put(p[i]);
    bytes.push_back(0);
    bytes.push_back(0);
  }
  return bytes;
}

// A closed box from Lo to Hi, each face a grid of N x N squares split into
// two triangles, wound outwards.
TSuiteMesh SuiteBox(const std::array<float, 3>& lo, const std::array<float, 3>& hi, int32_t n) {
  TSuiteMesh m;
  // Face: fixed axis, its side (0 low, 1 high), and the two axes that span it.
  const int32_t faces[6][4] = {{0, 0, 2, 1}, {0, 1, 1, 2}, {1, 0, 0, 2}, {1, 1, 2, 0}, {2, 0, 1, 0}, {2, 1, 0, 1}};
  for (const auto& f : faces) {
    const int32_t base = static_cast<int32_t>(m.Points.size());
    for (int32_t j = 0; j <= n; ++j)
      for (int32_t i = 0; i <= n; ++i) {
        std::array<float, 3> p{};
        p[f[0]] = f[1] ? hi[f[0]] : lo[f[0]];
        p[f[2]] = lo[f[2]] + (hi[f[2]] - lo[f[2]]) * static_cast<float>(i) / static_cast<float>(n);
        p[f[3]] = lo[f[3]] + (hi[f[3]] - lo[f[3]]) * static_cast<float>(j) / static_cast<float>(n);
        m.Points.push_back(p);
      }
    auto at = [base, n](int32_t i, int32_t j) { return base + j * (n + 1) + i; };
    for (int32_t j = 0; j < n; ++j)
      for (int32_t i = 0; i < n; ++i) {
        m.Facets.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
        m.Facets.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
      }
  }
  return m;
}

// The corners of a mesh are welded by the STL reader, so a box written
// face by face comes back closed. Offset moves the mesh off the origin, so
// that no two vertices lie equally far from the points the units query.
void SaveSuiteMeshStl(const std::string& fileName, const TSuiteMesh& m, const std::array<float, 3>& offset) {
  TSysModel model;
  std::vector<TSysVertex*> v;
  for (const auto& p : m.Points)
    v.push_back(model.AddVertex(TVector3f{p[0] + offset[0], p[1] + offset[1], p[2] + offset[2]}));
  for (const auto& f : m.Facets) model.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
  model.RecalcNormals(nullptr, true, false);
  model.SaveToSTLFile(fileName, nullptr);
}

// A scan of the top of the square plate: points on a jittered grid with
// noise along the normal, from a fixed seed so that every build writes the
// same file.
void SaveSuiteSquareScan(const std::string& fileName) {
  TSysVertexList points;
  uint32_t state = 12345u;
  auto noise = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0 - 0.5;
  };
  for (int32_t j = 0; j < 36; ++j)
    for (int32_t i = 0; i < 36; ++i) {
      const double x = -20.0 + (i + 0.5 + 0.3 * noise()) * 40.0 / 36.0;
      const double z = -20.0 + (j + 0.5 + 0.3 * noise()) * 40.0 / 36.0;
      points.AddXYZ(0, static_cast<float>(x), static_cast<float>(4.0 + 0.05 * noise()), static_cast<float>(z));
    }
  points.SaveToPTA(fileName, nullptr, 0, 100);
}

}  // namespace

void WriteTestSuiteData(const std::string& dataRoot) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(dataRoot) / "UnitTest";
  const fs::path ply = root / "TestData" / "ply";
  const fs::path models = root / "TestModels";
  for (const fs::path& folder : {ply, models, root / "CavityTrees"}) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) throw EFCreateError("Cannot create the folder " + folder.string() + ": " + ec.message());
  }
  // The three PLY body variants the reader knows, one file each.
  WriteSuiteFile((ply / "test.ply").string(), SuiteAsciiPly(SuiteSphere(6, 8, 1.0f, 0.0f)));
  SaveSuiteMeshPly((ply / "skin0.ply").string(), SuiteSphere(16, 24, 12.5f, 0.08f));
  WriteSuiteFile((ply / "bun_zipper_res3.ply").string(), SuiteBigEndianPly(SuiteSphere(24, 40, 0.08f, 0.15f)));
  WriteSuiteFile((models / "test_fig00.stl").string(), SuiteTestFig00Stl());
  WriteNumericTestSuiteData((root / "TestData").string() + "/", models.string() + "/");
  // The further models of the collision and native-library units: closed,
  // of different sizes and facet counts (test_fig01 and test_fig06 are the
  // numeric units' models above, whose stored references belong to them).
  SaveSuiteMeshStl((models / "test_fig05.stl").string(), SuiteSphere(12, 18, 4.0f, 0.2f), {1.25f, -0.5f, 0.75f});
  SaveSuiteMeshStl((models / "test_fig07.stl").string(), SuiteBox({-3, -2, -1}, {3, 2, 1}, 4), {0.5f, 0.25f, 0.125f});
  SaveSuiteMeshStl((models / "efter.stl").string(), SuiteSphere(32, 48, 15.0f, 0.12f), {-0.43f, 0.29f, 0.37f});
  // The known-problem pair: a square plate and a noisy scan of its top.
  const fs::path problems = models / "KnownProblems";
  std::error_code ec;
  fs::create_directories(problems, ec);
  if (ec) throw EFCreateError("Cannot create the folder " + problems.string() + ": " + ec.message());
  SaveSuiteMeshStl((problems / "cadsquarereg.stl").string(), SuiteBox({-20, 0, -20}, {20, 4, 20}, 8), {0, 0, 0});
  SaveSuiteSquareScan((problems / "scannedsquare.pta").string());
}
