// The native mesh library: one model and one search cube for the whole
// process, fed with the program's own vertex and facet records.
//
// The cubes are uniform grids in compressed form: one offset per cell into a
// single array of entries, so a query walks contiguous memory. Facets keep
// their corners in double precision beside the entry arrays; a facet enters
// every cell that its bounding box and its plane both reach.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#ifdef ZEVARODI_TEST_FAULTS
#include <cstdlib>
#include <string>
#endif

#include "model/core/kuSysCoreUnit.h"
#include "model/operations/zeVarOdiHandshake.h"

// The module is built with hidden visibility; only the entry points show.
#pragma GCC visibility push(default)
#include "native/zeVarOdi.h"
#pragma GCC visibility pop

namespace {

struct TLibraryFacet {
  int32_t V[3];
  TSysFacet* Record;
};

struct TModel {
  std::vector<TVector3f> Vertices;
  std::vector<TLibraryFacet> Facets;
};

TModel& Model() {
  static TModel model;
  return model;
}

// ---------------------------------------------------------------------------
// Grid

constexpr int64_t kMaxCells = 1 << 25;

struct TGrid {
  double Min[3] = {0, 0, 0};
  double Cell = 1;
  int32_t N[3] = {0, 0, 0};
  std::vector<uint32_t> Start;  // per cell, plus one
  std::vector<uint32_t> Entries;

  // Fits the grid over the box; the cell grows when the count of cells
  // would pass kMaxCells.
  void Setup(const double* lo, const double* hi, double cell) {
    Cell = cell > 1e-6 && std::isfinite(cell) ? cell : 1;
    for (;;) {
      int64_t total = 1;
      for (int a = 0; a < 3; ++a) {
        Min[a] = lo[a];
        const double span = std::max(0.0, hi[a] - lo[a]);
        N[a] = static_cast<int32_t>(std::min(1e9, std::floor(span / Cell))) + 1;
        total *= N[a];
      }
      if (total <= kMaxCells) break;
      Cell *= std::cbrt(double(total) / double(kMaxCells)) * 1.01;
    }
  }
  int64_t CellCount() const { return int64_t(N[0]) * N[1] * N[2]; }
  int32_t Coord(int a, double v) const {
    const double c = std::floor((v - Min[a]) / Cell);
    return static_cast<int32_t>(std::clamp(c, 0.0, double(N[a] - 1)));
  }
  int64_t Index(int32_t i, int32_t j, int32_t k) const { return (int64_t(k) * N[1] + j) * N[0] + i; }
  double Lower(int a, int32_t c) const { return Min[a] + c * Cell; }
  double BoxSqrDistance(const double* p, int32_t i, int32_t j, int32_t k) const {
    const int32_t c[3] = {i, j, k};
    double s = 0;
    for (int a = 0; a < 3; ++a) {
      const double lo = Lower(a, c[a]), hi = lo + Cell;
      const double d = p[a] < lo ? lo - p[a] : p[a] > hi ? p[a] - hi : 0;
      s += d * d;
    }
    return s;
  }

  // Fills Start and Entries from (cell, item) pairs.
  void Fill(const std::vector<std::pair<int64_t, uint32_t>>& refs) {
    Start.assign(static_cast<size_t>(CellCount()) + 1, 0);
    for (const auto& r : refs) ++Start[static_cast<size_t>(r.first) + 1];
    for (size_t c = 1; c < Start.size(); ++c) Start[c] += Start[c - 1];
    Entries.resize(refs.size());
    std::vector<uint32_t> at(Start.begin(), Start.end() - 1);
    for (const auto& r : refs) Entries[at[static_cast<size_t>(r.first)]++] = r.second;
  }

  // Visits the cells around p in growing shells while a cell can still lie
  // nearer than Best (squared); Visit(cellIndex) may lower Best.
  template <class Visit>
  void Nearest(const double* p, const double& Best, Visit&& visit) const {
    if (Entries.empty()) return;
    const int32_t c[3] = {Coord(0, p[0]), Coord(1, p[1]), Coord(2, p[2])};
    for (int32_t m = 0;; ++m) {
      if (m > 0) {
        // Every cell of this shell lies beyond a face of the block of the
        // inner shells, on a side where the grid goes on.
        double lower = std::numeric_limits<double>::infinity();
        for (int a = 0; a < 3; ++a) {
          if (c[a] - m >= 0) lower = std::min(lower, std::max(0.0, p[a] - Lower(a, c[a] - m + 1)));
          if (c[a] + m < N[a]) lower = std::min(lower, std::max(0.0, Lower(a, c[a] + m) - p[a]));
        }
        if (!(lower * lower < Best)) return;
      }
      const int32_t lo[3] = {std::max(c[0] - m, 0), std::max(c[1] - m, 0), std::max(c[2] - m, 0)};
      const int32_t hi[3] = {std::min(c[0] + m, N[0] - 1), std::min(c[1] + m, N[1] - 1), std::min(c[2] + m, N[2] - 1)};
      for (int32_t k = lo[2]; k <= hi[2]; ++k) {
        const bool kFace = k == c[2] - m || k == c[2] + m;
        for (int32_t j = lo[1]; j <= hi[1]; ++j) {
          const bool jkFace = kFace || j == c[1] - m || j == c[1] + m;
          for (int32_t i = lo[0]; i <= hi[0]; ++i) {
            if (!jkFace && i != c[0] - m && i != c[0] + m) {
              if (c[0] + m > hi[0]) break;
              i = c[0] + m;
            }
            const int64_t n = Index(i, j, k);
            if (Start[size_t(n)] == Start[size_t(n) + 1] || BoxSqrDistance(p, i, j, k) >= Best) continue;
            visit(n);
          }
        }
      }
    }
  }
};

// ---------------------------------------------------------------------------
// Vertex cube

struct TVertexCube {
  TGrid Grid;
  std::vector<TVector3f> Points;
  std::vector<TSysVertex*> Records;
  bool Built = false;
};

// ---------------------------------------------------------------------------
// Facet cube

struct TCubeFacet {
  double A[3], AB[3], AC[3];
  TSysFacet* Record;
};

// A facet's box, beside its entry in the grid's entry order, so that a
// query passes over facets farther than the best without reading them.
struct TEntryBox {
  double Lo[3], Hi[3];
};

struct TFacetCube {
  TGrid Grid;
  std::vector<TCubeFacet> Facets;
  std::vector<TEntryBox> Boxes;  // per entry
  std::vector<double> Below;     // scratch of a query
  std::vector<uint32_t> Stamp;
  uint32_t Visit = 0;
  bool Built = false;
};

struct TCubes {
  TVertexCube Vertices;
  TFacetCube Facets;
  void Clear() {
    Vertices = TVertexCube();
    Facets = TFacetCube();
  }
};

TCubes& Cubes() {
  static TCubes cubes;
  return cubes;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The point of the triangle nearest to P, by the triangle's Voronoi regions.
void ClosestOnTriangle(const TCubeFacet& f, const double* p, double* q) {
  const double ap[3] = {p[0] - f.A[0], p[1] - f.A[1], p[2] - f.A[2]};
  const double d1 = Dot(f.AB, ap), d2 = Dot(f.AC, ap);
  auto set = [&](double s, double t) {
    for (int a = 0; a < 3; ++a) q[a] = f.A[a] + s * f.AB[a] + t * f.AC[a];
  };
  if (d1 <= 0 && d2 <= 0) return set(0, 0);
  const double bp[3] = {ap[0] - f.AB[0], ap[1] - f.AB[1], ap[2] - f.AB[2]};
  const double d3 = Dot(f.AB, bp), d4 = Dot(f.AC, bp);
  if (d3 >= 0 && d4 <= d3) return set(1, 0);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return set(d1 / (d1 - d3), 0);
  const double cp[3] = {ap[0] - f.AC[0], ap[1] - f.AC[1], ap[2] - f.AC[2]};
  const double d5 = Dot(f.AB, cp), d6 = Dot(f.AC, cp);
  if (d6 >= 0 && d5 <= d6) return set(0, 1);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return set(0, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) {
    const double w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
    return set(1 - w, w);
  }
  const double sum = va + vb + vc;
  if (!(std::fabs(sum) > 0)) return set(0, 0);
  set(vb / sum, vc / sum);
}

double SqrDistance(const double* a, const double* b) {
  const double d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
  return Dot(d, d);
}

// Whether the plane of the facet passes through the cell's box.
bool PlaneMeetsCell(const TCubeFacet& f, const TGrid& g, int32_t i, int32_t j, int32_t k) {
  const double n[3] = {f.AB[1] * f.AC[2] - f.AB[2] * f.AC[1], f.AB[2] * f.AC[0] - f.AB[0] * f.AC[2],
                       f.AB[0] * f.AC[1] - f.AB[1] * f.AC[0]};
  const int32_t c[3] = {i, j, k};
  double centre = 0, reach = 0;
  for (int a = 0; a < 3; ++a) {
    centre += n[a] * (g.Lower(a, c[a]) + g.Cell / 2 - f.A[a]);
    reach += std::fabs(n[a]) * g.Cell / 2;
  }
  return std::fabs(centre) <= reach * (1 + 1e-9) + 1e-12;
}

}  // namespace

// ---------------------------------------------------------------------------
// Model

void zeVarOdi_Syscore_ReadVertices_(TSysVertex* First) {
  TModel& m = Model();
  for (TSysVertex* v = First; v; v = v->Next) {
    m.Vertices.push_back(v->Position());
    if (v->Next == First) break;
  }
}

int32_t zeVarOdi_Syscore_Handshake_(TSysVertex* Vertex, TSysFacet* Facet, int32_t Version, int32_t IntegerSize,
                                    int32_t SingleSize, int32_t DoubleSize, int32_t PointerSize) {
  using namespace zevarodi;
#ifdef ZEVARODI_TEST_FAULTS
  // The test build answers what the test asks for: a result number, or
  // "answer" for a wrong answer value.
  if (const char* fault = std::getenv("ZEVARODI_TEST_HANDSHAKE")) {
    if (std::string(fault) != "answer") return std::atoi(fault);
    WriteHandshakeValues(*Vertex, *Facet, kAnswer);
    Vertex->Tag = kAnswer.Tag + 1;
    return 0;
  }
#endif
  if (IntegerSize != int32_t(sizeof(int32_t))) return kIntegerSizeDiffers;
  if (SingleSize != int32_t(sizeof(float))) return kSingleSizeDiffers;
  if (DoubleSize != int32_t(sizeof(double))) return kDoubleSizeDiffers;
  if (PointerSize != int32_t(sizeof(void*))) return kPointerSizeDiffers;
  if (Version != kHandshakeVersion) return kVersionDiffers;
  if (!Vertex || !Facet) return 1;
  if (const int32_t field = FirstDifferentField(*Vertex, *Facet, kTest)) return field;
  WriteHandshakeValues(*Vertex, *Facet, kAnswer);
  return 0;
}

void zeVarOdi_Syscore_PushBackFacet_(int32_t I1, int32_t I2, int32_t I3, TSysFacet* Facet) {
  TModel& m = Model();
  const int64_t n = int64_t(m.Vertices.size());
  for (int32_t i : {I1, I2, I3})
    if (i < 0 || i >= n) return;
  m.Facets.push_back({{I1, I2, I3}, Facet});
}

void zeVarOdi_Syscore_Clear_() { Model() = TModel(); }

int32_t zeVarOdi_Syscore_GetSizeFacets_() { return int32_t(Model().Facets.size()); }

int32_t zeVarOdi_Syscore_GetSizeVertices_() { return int32_t(Model().Vertices.size()); }

void zeVarOdi_Syscore_GetVertex_(int32_t Index, float* X, float* Y, float* Z) {
  const TModel& m = Model();
  const bool in = Index >= 0 && size_t(Index) < m.Vertices.size();
  const TVector3f p = in ? m.Vertices[size_t(Index)] : TVector3f{0, 0, 0};
  *X = p.X;
  *Y = p.Y;
  *Z = p.Z;
}

void zeVarOdi_Syscore_GetFacet_(int32_t Index, int32_t* I1, int32_t* I2, int32_t* I3) {
  const TModel& m = Model();
  const bool in = Index >= 0 && size_t(Index) < m.Facets.size();
  *I1 = in ? m.Facets[size_t(Index)].V[0] : 0;
  *I2 = in ? m.Facets[size_t(Index)].V[1] : 0;
  *I3 = in ? m.Facets[size_t(Index)].V[2] : 0;
#ifdef ZEVARODI_TEST_FAULTS
  // The test build can name a third corner that is no vertex of the model.
  if (const char* corner = std::getenv("ZEVARODI_TEST_FACET_CORNER")) *I3 = std::atoi(corner);
#endif
}

int32_t zeVarOdi_Syscore_Save_() { return 0; }

int32_t zeVarOdi_Syscore_Load_() { return 0; }

bool zeVarOdi_isReleaseMode_() { return true; }

bool zeVarOdi_Test_(int32_t* Count, float* Value) {
  TModel& m = Model();
  const int32_t count = *Count;
  if (*Value == 1.0f) {
    // Count moves by (1, 2, 3), one single-precision addition each, as the
    // program moves a vertex list.
    for (int32_t n = 0; n < count; ++n)
      for (TVector3f& v : m.Vertices) v = {v.X + 1.0f, v.Y + 2.0f, v.Z + 3.0f};
  } else if (*Value == -1.0f) {
    // Count turns by 0.1 about x with the move (-1, -2, -3), in doubles
    // rounded once a step.
    const double c = std::cos(0.1), s = std::sin(0.1);
    for (int32_t n = 0; n < count; ++n)
      for (TVector3f& v : m.Vertices) {
        const double x = v.X, y = v.Y, z = v.Z;
        v = {static_cast<float>(x - 1.0), static_cast<float>(c * y - s * z - 2.0),
             static_cast<float>(s * y + c * z - 3.0)};
      }
  }
  if (*Value == 1.0f || *Value == -1.0f) {
    if (!m.Vertices.empty()) *Value = m.Vertices.front().X;
  } else {
    *Value = static_cast<float>(count) + (m.Vertices.empty() ? 0.0f : m.Vertices.front().X);
  }
  return !m.Vertices.empty();
}

// ---------------------------------------------------------------------------
// Search cube

void zeVarOdi_SearchCube_Clear_() { Cubes().Clear(); }

void zeVarOdi_SearchCube_Create_VertexCube_(TSysVertex* First, float CellSize, bool SelectedOnly) {
  TCubes& cubes = Cubes();
  // The facet cube stays: a caller compares both kinds over one model.
  cubes.Vertices = TVertexCube();
  TVertexCube& cube = cubes.Vertices;
  cube.Built = true;
  std::vector<TSysVertex*> records;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (TSysVertex* v = First; v; v = v->Next) {
    if (!SelectedOnly || (v->Flags & 1)) {
      records.push_back(v);
      const double p[3] = {v->X, v->Y, v->Z};
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    if (v->Next == First) break;
  }
  if (records.empty()) return;
  cube.Grid.Setup(lo, hi, CellSize);
  std::vector<std::pair<int64_t, uint32_t>> refs;
  refs.reserve(records.size());
  for (uint32_t n = 0; n < records.size(); ++n) {
    const TSysVertex* v = records[n];
    refs.emplace_back(cube.Grid.Index(cube.Grid.Coord(0, v->X), cube.Grid.Coord(1, v->Y), cube.Grid.Coord(2, v->Z)), n);
  }
  cube.Grid.Fill(refs);
  // Entries in cell order, with their points beside them.
  cube.Points.reserve(records.size());
  cube.Records.reserve(records.size());
  for (uint32_t& e : cube.Grid.Entries) {
    cube.Points.push_back(records[e]->Position());
    cube.Records.push_back(records[e]);
    e = uint32_t(cube.Points.size() - 1);
  }
}

void zeVarOdi_SearchCube_Create_FacetCube_(TSysFacet* First, float CellSize, bool SelectedOnly) {
  TCubes& cubes = Cubes();
  cubes.Facets = TFacetCube();
  TFacetCube& cube = cubes.Facets;
  cube.Built = true;
  double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
  for (TSysFacet* f = First; f; f = f->Next) {
    if (SelectedOnly && !(f->Flags & 1)) continue;
    TCubeFacet c;
    c.Record = f;
    const TVector3f p0 = f->Vertex[0]->Position(), p1 = f->Vertex[1]->Position(), p2 = f->Vertex[2]->Position();
    for (int a = 0; a < 3; ++a) {
      c.A[a] = p0[a];
      c.AB[a] = double(p1[a]) - p0[a];
      c.AC[a] = double(p2[a]) - p0[a];
      lo[a] = std::min({lo[a], double(p0[a]), double(p1[a]), double(p2[a])});
      hi[a] = std::max({hi[a], double(p0[a]), double(p1[a]), double(p2[a])});
    }
    cube.Facets.push_back(c);
  }
  if (cube.Facets.empty()) return;
  TGrid& g = cube.Grid;
  g.Setup(lo, hi, CellSize);
  std::vector<std::pair<int64_t, uint32_t>> refs;
  refs.reserve(cube.Facets.size() * 3);
  for (uint32_t n = 0; n < cube.Facets.size(); ++n) {
    const TCubeFacet& f = cube.Facets[n];
    int32_t a0[3], a1[3];
    for (int a = 0; a < 3; ++a) {
      const double v[3] = {f.A[a], f.A[a] + f.AB[a], f.A[a] + f.AC[a]};
      a0[a] = g.Coord(a, std::min({v[0], v[1], v[2]}));
      a1[a] = g.Coord(a, std::max({v[0], v[1], v[2]}));
    }
    const bool single = a0[0] == a1[0] && a0[1] == a1[1] && a0[2] == a1[2];
    for (int32_t k = a0[2]; k <= a1[2]; ++k)
      for (int32_t j = a0[1]; j <= a1[1]; ++j)
        for (int32_t i = a0[0]; i <= a1[0]; ++i)
          if (single || PlaneMeetsCell(f, g, i, j, k)) refs.emplace_back(g.Index(i, j, k), n);
  }
  g.Fill(refs);
  cube.Boxes.resize(g.Entries.size());
  for (size_t e = 0; e < g.Entries.size(); ++e) {
    const TCubeFacet& f = cube.Facets[g.Entries[e]];
    for (int a = 0; a < 3; ++a) {
      const double v[3] = {f.A[a], f.A[a] + f.AB[a], f.A[a] + f.AC[a]};
      cube.Boxes[e].Lo[a] = std::min({v[0], v[1], v[2]});
      cube.Boxes[e].Hi[a] = std::max({v[0], v[1], v[2]});
    }
  }
  cube.Stamp.assign(cube.Facets.size(), 0);
}

int32_t zeVarOdi_SearchCube_Create_() { return 0; }

TSysVertex* zeVarOdi_SearchCube_FindClosestPoint_(const TVector3f* P, TVector3f* /*Scratch*/) {
  const TVertexCube& cube = Cubes().Vertices;
  if (cube.Points.empty()) return nullptr;
  const double p[3] = {P->X, P->Y, P->Z};
  double best = std::numeric_limits<double>::infinity();
  int64_t nearest = -1;
  cube.Grid.Nearest(p, best, [&](int64_t cell) {
    for (uint32_t e = cube.Grid.Start[size_t(cell)]; e < cube.Grid.Start[size_t(cell) + 1]; ++e) {
      const TVector3f& q = cube.Points[e];
      const double d[3] = {double(q.X) - p[0], double(q.Y) - p[1], double(q.Z) - p[2]};
      const double s = Dot(d, d);
      if (s < best) best = s, nearest = e;
    }
  });
  return nearest < 0 ? nullptr : cube.Records[size_t(nearest)];
}

TSysFacet* zeVarOdi_SearchCube_FindClosestFacet_(const TVector3f* P, TVector3f* Q, float* Distance) {
  TFacetCube& cube = Cubes().Facets;
  *Q = *P;
  *Distance = 0;
  if (cube.Facets.empty()) return nullptr;
  if (++cube.Visit == 0) {
    // The stamps wrapped: start them afresh.
    std::fill(cube.Stamp.begin(), cube.Stamp.end(), 0);
    cube.Visit = 1;
  }
  const double p[3] = {P->X, P->Y, P->Z};
  double best = std::numeric_limits<double>::infinity(), point[3] = {p[0], p[1], p[2]};
  int64_t nearest = -1;
  cube.Grid.Nearest(p, best, [&](int64_t cell) {
    const uint32_t first = cube.Grid.Start[size_t(cell)], end = cube.Grid.Start[size_t(cell) + 1];
    // The corners are the facet's own, so a facet's box is a true bound:
    // a facet whose box lies beyond the best (or beyond the facet of the
    // nearest box, measured first) cannot replace the best, which goes to
    // the first met of equal distances. Margins cover the rounding.
    std::vector<double>& below = cube.Below;
    below.resize(end - first);
    uint32_t probe = first;
    for (uint32_t e = first; e < end; ++e) {
      const TEntryBox& b = cube.Boxes[e];
      double s = 0;
      for (int a = 0; a < 3; ++a) {
        const double d = std::max({b.Lo[a] - p[a], p[a] - b.Hi[a], 0.0});
        s += d * d;
      }
      below[e - first] = s;
      if (s < below[probe - first]) probe = e;
    }
    double limit = std::numeric_limits<double>::infinity();
    if (end - first > 2) {
      double q[3];
      ClosestOnTriangle(cube.Facets[cube.Grid.Entries[probe]], p, q);
      limit = SqrDistance(p, q) * (1 + 1e-9);
    }
    for (uint32_t e = first; e < end; ++e) {
      const double least = below[e - first];
      if (least > best * (1 + 1e-9) || (e != probe && least > limit)) continue;
      const uint32_t n = cube.Grid.Entries[e];
      if (cube.Stamp[n] == cube.Visit) continue;
      cube.Stamp[n] = cube.Visit;
      double q[3];
      ClosestOnTriangle(cube.Facets[n], p, q);
      const double s = SqrDistance(p, q);
      if (s < best) {
        best = s;
        nearest = n;
        std::copy(q, q + 3, point);
      }
    }
  });
  if (nearest < 0) return nullptr;
  const TCubeFacet& f = cube.Facets[size_t(nearest)];
  const double n[3] = {f.AB[1] * f.AC[2] - f.AB[2] * f.AC[1], f.AB[2] * f.AC[0] - f.AB[0] * f.AC[2],
                       f.AB[0] * f.AC[1] - f.AB[1] * f.AC[0]};
  const double side[3] = {p[0] - point[0], p[1] - point[1], p[2] - point[2]};
  *Q = {float(point[0]), float(point[1]), float(point[2])};
  *Distance = static_cast<float>(Dot(side, n) < 0 ? -std::sqrt(best) : std::sqrt(best));
  return f.Record;
}

#ifndef ZEVARODI_TEST_MISSING_ENTRY
int32_t zeVarOdi_SearchCube_Count_() { return 0; }
#endif

namespace {
void GridSize(const TGrid& g, bool built, int32_t* NX, int32_t* NY, int32_t* NZ) {
  *NX = built ? g.N[0] : 0;
  *NY = built ? g.N[1] : 0;
  *NZ = built ? g.N[2] : 0;
}
}  // namespace

void zeVarOdi_SearchCube_VerticesGrids_(int32_t* NX, int32_t* NY, int32_t* NZ) {
  GridSize(Cubes().Vertices.Grid, Cubes().Vertices.Built, NX, NY, NZ);
}

void zeVarOdi_SearchCube_FacetsGrids_(int32_t* NX, int32_t* NY, int32_t* NZ) {
  GridSize(Cubes().Facets.Grid, Cubes().Facets.Built, NX, NY, NZ);
}
