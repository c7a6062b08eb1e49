#include "model/search/wySearchUnit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/operations/zeVarOdiUnit.h"
#include "model/search/TriangleCellsUnit.h"
#include "model/search/puCubeSearch3DUnit.h"
#include "model/search/puCubeSearchUtilUnit.h"
#include "platform/Gauge.h"

namespace {

constexpr int64_t kMaxCells = 2000000;

double Ceil(float Lo, float Hi) { return std::ceil(double(Hi) - double(Lo)); }

// However far apart the items lie (a stray point, a damaged file), the grid
// stays within this many cells.
constexpr double kMaxGridCells = 4.0 * kMaxCells;

// Where few items span a wide box, cells of 10 would still fill the grid's
// whole allowance: a handful of points a hundred metres apart made eight
// million empty cells, each pass over them seconds in a checked build. The
// grid keeps within a multiple of the cells asked for, and never below
// this many.
constexpr double kFewItemsGridCells = 1 << 18;

// The cell size that gives about Target cells over the box, kept to
// [0.1, 10] world units so that flat or tiny sets still get a usable grid,
// and grown past 10 where a box that wide would need too many cells.
float ClampedCellSize(const TpuBoundBox3f& B, double Target) {
  const double most = std::min(kMaxGridCells, std::max(kFewItemsGridCells, 8 * Target));
  const double extent[3] = {Ceil(B.MinX, B.MaxX), Ceil(B.MinY, B.MaxY), Ceil(B.MinZ, B.MaxZ)};
  const double volume = extent[0] * extent[1] * extent[2];
  float size = static_cast<float>(std::cbrt(volume / std::max(1.0, Target)));
  if (!(size >= 0.1f)) size = 0.1f;
  if (size > 10) size = 10;
  for (int round = 0; round < 64; ++round) {
    // Cells per axis, with the partial cells at both ends.
    double cells = 1;
    for (double e : extent) cells *= std::max(0.0, e) / size + 2;
    if (cells <= most) break;
    size = static_cast<float>(size * std::cbrt(cells / most) * 1.01);
  }
  return size;
}

// The next float above X, as std::nextafter(X, +infinity) gives it, by a
// step on the representation: the queries take it per measured facet, where
// the library call costs more than the measure's own arithmetic.
inline float NextUp(float X) {
  if (!(X < std::numeric_limits<float>::infinity())) return X;  // NaN or +infinity
  if (X == 0) return std::numeric_limits<float>::denorm_min();
  const uint32_t bits = std::bit_cast<uint32_t>(X);
  return std::bit_cast<float>(X > 0 ? bits + 1 : bits - 1);
}

TVector3f Scaled(const TVector3f& P, float CellSize) { return {P.X / CellSize, P.Y / CellSize, P.Z / CellSize}; }

void SetGauge(TGauge* Gauge, int32_t Value) {
  if (Gauge) Gauge->SetProgress(Value);
}

// A world box around a facet entry that the facet's measured distance
// (PointTriangleSqrDistance3f) never undercuts, so a query farther from the
// box than the best distance found need not measure the facet.
struct TEntryBox {
  float Lo[3], Hi[3];
};

// A facet's normal and corners as the build found them, side by side, so a
// query reads one record instead of the facet and its three vertices; one
// cache line each.
struct alignas(64) TFacetRecord {
  TVector3f Normal;
  TVector3f V[3];
  TSysFacet* Facet;
  // The longest edge, endless where the facet's box is (see FacetEntryBox).
  float Longest;
  // The closest-facet query that measured the facet last (see
  // TCellTable::QueryStamp).
  uint32_t Stamp = 0;
};

// Entry boxes are kept in steps of 3/253 cell edges over the span from one
// cell edge below the cell to one edge above it, rounded outward by a step
// more: code c stands for Base + (c - 1) Step, code 0 for a box without lower
// end and 255 for one without upper end. Three bytes per end instead of
// twelve, so a cell's entries fill fewer cache lines.
struct TEntryCode {
  static constexpr double kSteps = 253;
  double Base[3], Step;
  TEntryCode(int32_t I, int32_t J, int32_t K, float CellSize)
      : Base{(I - 1.5) * CellSize, (J - 1.5) * CellSize, (K - 1.5) * CellSize}, Step(3.0 * CellSize / kSteps) {}
  uint8_t Lo(int Axis, float Value) const {
    const double c = std::floor((double(Value) - Base[Axis]) / Step);  // one step below the end
    return c >= 254 ? 254 : c >= 1 ? static_cast<uint8_t>(c) : 0;
  }
  uint8_t Hi(int Axis, float Value) const {
    const double c = std::ceil((double(Value) - Base[Axis]) / Step) + 2;  // one step above the end
    return c <= 1 ? 1 : c <= 254 ? static_cast<uint8_t>(c) : 255;
  }
};

// The measure takes the plane distance along the stored normal whenever the
// foot falls inside the triangle; that is no less than the distance to the
// box only while the normal is the triangle's own. The box is therefore
// widened by a little more than the error that a single-precision normal
// allows, and made endless where the stored normal is not the triangle's
// (degenerate, stale or scaled normals), so such a facet is always measured.
TEntryBox FacetEntryBox(TFacetRecord& F) {
  constexpr float kEndless = std::numeric_limits<float>::infinity();
  F.Longest = kEndless;
  const TEntryBox endless{{-kEndless, -kEndless, -kEndless}, {kEndless, kEndless, kEndless}};
  const TVector3d v[3] = {Vector3fTo3d(F.V[0]), Vector3fTo3d(F.V[1]), Vector3fTo3d(F.V[2])};
  const TVector3d n = Vector3fTo3d(F.Normal);
  if (!(std::fabs(VectorSqrLength3d(n) - 1) <= 1e-4)) return endless;
  double longest = 0, extent = 0;
  for (int k = 0; k < 3; ++k) {
    const TVector3d e = VectorSub3d(v[(k + 1) % 3], v[k]);
    const double length = std::sqrt(VectorSqrLength3d(e));
    if (!(std::fabs(VectorDot3d(e, n)) <= 1e-4 * length)) return endless;
    longest = std::max(longest, length);
    for (int a = 0; a < 3; ++a) extent = std::max(extent, std::fabs(v[k][a]));
  }
  const double widen = 1e-3 * longest + 1e-6 * extent;
  TEntryBox b;
  for (int a = 0; a < 3; ++a) {
    const double lo = std::min({v[0][a], v[1][a], v[2][a]}) - widen;
    const double hi = std::max({v[0][a], v[1][a], v[2][a]}) + widen;
    b.Lo[a] = std::nextafter(static_cast<float>(lo), -kEndless);
    b.Hi[a] = std::nextafter(static_cast<float>(hi), kEndless);
    if (!(b.Lo[a] <= b.Hi[a])) return endless;
  }
  F.Longest = std::nextafter(static_cast<float>(longest), kEndless);
  return b;
}

// The squared distance from a point to the coded boxes of one cell, a lower
// bound of the distance to the facet: the point in the cell's steps (clamped
// to the coded span, which only shortens it), the sum scaled down by more
// than its rounding error.
struct TEntryReach {
  float T[3], Scale;
  TEntryReach(const TVector3f& P, const TEntryCode& Code) {
    for (int a = 0; a < 3; ++a)
      T[a] = std::clamp(static_cast<float>((double(P[a]) - Code.Base[a]) / Code.Step) + 1, 0.0f, 255.0f);
    Scale = static_cast<float>(Code.Step * Code.Step) * (1 - 1e-4f);
  }
  // The bounds of the Count entries of a cell whose codes Codes holds
  // axis by axis (see TCellTable::Codes), into Below[0, Count); Below has
  // room for three more, which the four-wide loop may fill with garbage.
  // The entries whose bound lies below Limit go to Near, in entry order;
  // answers their count.
  uint32_t SqrDistancesBelow(const uint8_t* Codes, uint32_t Count, float Limit, float* Below, uint32_t* Near) const {
    uint32_t e = 0, n = 0;
#if defined(__SSE2__)
    // The same operations, in the same order, as the scalar loop below.
    const __m128i zero = _mm_setzero_si128();
    auto load = [&](const uint8_t* At) {
      int32_t four;
      std::memcpy(&four, At, 4);
      const __m128i b = _mm_cvtsi32_si128(four);
      return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(b, zero), zero));
    };
    const __m128 scale = _mm_set1_ps(Scale), limit = _mm_set1_ps(Limit);
    for (; e < Count; e += 4) {
      __m128 s = _mm_setzero_ps();
      for (int a = 0; a < 3; ++a) {
        const __m128 t = _mm_set1_ps(T[a]);
        const __m128 lo = load(Codes + size_t(a) * Count + e), hi = load(Codes + size_t(3 + a) * Count + e);
        const __m128 d = _mm_max_ps(_mm_max_ps(_mm_sub_ps(lo, t), _mm_sub_ps(t, hi)), _mm_setzero_ps());
        s = a == 0 ? _mm_mul_ps(d, d) : _mm_add_ps(s, _mm_mul_ps(d, d));
      }
      const __m128 below = _mm_mul_ps(s, scale);
      _mm_storeu_ps(Below + e, below);
      auto lanes = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(below, limit)));
      if (Count - e < 4) lanes &= (1u << (Count - e)) - 1;
      for (; lanes; lanes &= lanes - 1) Near[n++] = e + static_cast<uint32_t>(std::countr_zero(lanes));
    }
#endif
    for (; e < Count; ++e) {
      float s = 0;
      for (int a = 0; a < 3; ++a) {
        const float d = std::max(
            {float(Codes[size_t(a) * Count + e]) - T[a], T[a] - float(Codes[size_t(3 + a) * Count + e]), 0.0f});
        s += d * d;
      }
      Below[e] = s * Scale;
      if (Below[e] < Limit) Near[n++] = e;
    }
    return n;
  }
};

// Whether a measure of the facet that answered its cap Cap shows the facet
// no nearer than Cap. It does unless the plane distance stopped it; then
// the plane distance must show it: inside the triangle the measure is the
// plane distance, and beside it the distance to a corner or an edge is at
// least the plane distance less what a normal of a bounded box allows (off
// unit length by 5e-5, off perpendicular by 1e-4 per edge length).
inline bool CapShowsBeyond(const TVector3f& P, const TFacetRecord& F, float Cap) {
  const double h = VectorDot3d(VectorSub3d(Vector3fTo3d(P), Vector3fTo3d(F.V[0])), Vector3fTo3d(F.Normal));
  if (h * h < double(Cap)) return true;
  const double g = std::fabs(h) * (1 - 1e-4) - 2e-4 * double(F.Longest);
  return g > 0 && g * g * (1 - 1e-5) >= double(Cap);
}

}  // namespace

struct TSearch3D::TCellTable {
  uint64_t Serial = 0, Changes = 0;
  bool Facets = false;
  size_t StaleQueries = 0;
  // The entries of grid cell n are [Start[n], Start[n + 1]): Items for
  // vertex and point grids; for facet grids EntryRecords (indexes into
  // Records) and their boxes in Codes.
  std::vector<uint32_t> Start;
  // An item with its entered position, read together.
  struct TPointEntry {
    TVector3f Position;
    void* Item;
  };
  std::vector<TPointEntry> Items;
  // A cell's boxes as six rows of its entry count, from byte 6 Start[n]:
  // every entry's Lo[0], then Lo[1], Lo[2], Hi[0], Hi[1], Hi[2], so that the
  // bounds of four entries are taken at once. Three bytes of slack at the
  // end for the four-wide reads.
  std::vector<uint8_t> Codes;
  std::vector<uint32_t> EntryRecords;
  std::vector<TFacetRecord> Records;
  // Raised per closest-facet query, which stamps the records it measures;
  // all stamps start afresh before it wraps.
  uint32_t QueryStamp = 0;
};

TSearch3D::TSearch3D() : Bounds(std::make_unique<TpuBoundBox3f>()) {}

TSearch3D::~TSearch3D() = default;

// ---------------------------------------------------------------------------
// Builds

void TSearch3D::ChooseEngine() {
  UsingNativeLibrary = false;
  if (!UseNativeLibrary) return;
  LoadNativeMeshLibrary();
  UsingNativeLibrary = true;
}

bool TSearch3D::SizeGrid(int64_t N) {
  if (N < 1) return false;
  const double target = std::min<double>(std::nearbyint(double(N) * CellsPerItem), double(kMaxCells));
  CellSize = ClampedCellSize(*Bounds, target);
  return true;
}

void TSearch3D::MakeGrid() {
  const TpuBoundBox3f& b = *Bounds;
  Grid = std::make_unique<TpuSearchCube3D>(b.MinX / CellSize, b.MinY / CellSize, b.MinZ / CellSize, b.MaxX / CellSize,
                                           b.MaxY / CellSize, b.MaxZ / CellSize, 1.0f);
}

int32_t TSearch3D::BuildForFacets(TSysModel& Model, bool SelectedOnly, TGauge* Gauge, int32_t ProgressFrom,
                                  int32_t ProgressTo) {
  SetGauge(Gauge, ProgressFrom);
  SearchType = 1;
  Grid.reset();
  Table_.reset();
  ChooseEngine();
  ItemKind_ = TItemKind::Facets;
  // The extent of the indexed facets' corners; for a selection taken from
  // the selected facets directly, so the vertices' own selection stays.
  int64_t n = 0;
  TpuBoundBox3f box;
  if (SelectedOnly) {
    box = TpuBoundBox3f(3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f, 3.4e38f, -3.4e38f);
    for (TSysFacet* f : Model.Facets) {
      if (!(f->Flags & 1)) continue;
      ++n;
      for (const TSysVertex* v : f->Vertex) {
        box.MinX = std::min(box.MinX, v->X), box.MaxX = std::max(box.MaxX, v->X);
        box.MinY = std::min(box.MinY, v->Y), box.MaxY = std::max(box.MaxY, v->Y);
        box.MinZ = std::min(box.MinZ, v->Z), box.MaxZ = std::max(box.MaxZ, v->Z);
      }
    }
  } else {
    n = Model.Facets.Count;
    Model.Vertices.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  }
  *Bounds = box;
  if (!SizeGrid(n)) {
    SetGauge(Gauge, ProgressTo);
    return -1;
  }
  if (UsingNativeLibrary) {
    NativeMeshLibrary().zeVarOdi_SearchCube_Create_FacetCube_(Model.Facets.First, CellSize, SelectedOnly);
    return 0;
  }
  MakeGrid();
  // The cells as flat arrays for the queries: (cell, record) pairs in entry
  // order, sorted by cell below so that each cell lists its facets newest
  // first; the grid's cell lists are then filled from them in one pass.
  if (!Table_) Table_ = std::make_unique<TCellTable>();
  TCellTable& t = *Table_;
  t.Facets = true;
  t.Records.reserve(size_t(n));
  std::vector<std::pair<uint32_t, uint32_t>> refs;
  refs.reserve(size_t(n) * 3);
  TpuSearchCube3D& g = *Grid;
  const TpuBoundBox3i cells{g.MinX, g.MaxX, g.MinY, g.MaxY, g.MinZ, g.MaxZ};
  auto enter = [&](int32_t i, int32_t j, int32_t k) {
    const int64_t cell = g.CellIndex(i, j, k);
    if (cell < 0) return;
    refs.emplace_back(uint32_t(cell), uint32_t(t.Records.size() - 1));
  };
  const int64_t total = n;
  int64_t done = 0;
  for (TSysFacet* f : Model.Facets) {
    if (SelectedOnly && !(f->Flags & 1)) continue;
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    t.Records.push_back({f->Normal, {a, b, c}, f, 0});
    if (SearchMode == sm_Fast) {
      f->SetCentroid({static_cast<float>((double(a.X) + b.X + c.X) / 3),
                      static_cast<float>((double(a.Y) + b.Y + c.Y) / 3),
                      static_cast<float>((double(a.Z) + b.Z + c.Z) / 3)});
      const TVector3f s = Scaled(f->GetCentroid(), CellSize);
      enter(RoundToIntClamped(s.X), RoundToIntClamped(s.Y), RoundToIntClamped(s.Z));
    } else {
      if (!g.Cells.empty())
        ForEachOverlappedCell(cells, Scaled(a, CellSize), Scaled(b, CellSize), Scaled(c, CellSize),
                              [&](int32_t i, int32_t j, int32_t k) { enter(i, j, k); });
      if (++done % 1000 == 0 && Gauge)
        SetGauge(Gauge, ProgressFrom + static_cast<int32_t>(std::nearbyint(double(done) / double(total) *
                                                                           double(ProgressTo - ProgressFrom))));
    }
  }
  if (refs.size() > std::numeric_limits<uint32_t>::max())
    throw EInvalidOperation("The search grid holds too many entries");
  t.Start.assign(g.Cells.size() + 1, 0);
  for (const auto& r : refs) ++t.Start[r.first + 1];
  for (size_t cell = 1; cell < t.Start.size(); ++cell) t.Start[cell] += t.Start[cell - 1];
  std::vector<uint32_t> at(t.Start.begin() + 1, t.Start.end());
  std::vector<TEntryBox> boxes;
  boxes.reserve(t.Records.size());
  for (TFacetRecord& r : t.Records) boxes.push_back(FacetEntryBox(r));
  // Each entry's coded box and record straight into its cell's place.
  t.Codes.assign(refs.size() * 6 + 3, 0);
  t.EntryRecords.resize(refs.size());
  for (const auto& r : refs) {
    const uint64_t n = r.first, nx = uint64_t(g.NX), ny = uint64_t(g.NY);
    const TEntryCode code(g.MinX + int32_t(n % nx), g.MinY + int32_t(n / nx % ny), g.MinZ + int32_t(n / nx / ny),
                          CellSize);
    const TEntryBox& b = boxes[r.second];
    const uint32_t place = --at[r.first], first = t.Start[r.first], count = t.Start[r.first + 1] - first;
    uint8_t* codes = t.Codes.data() + size_t(first) * 6 + (place - first);
    for (int a = 0; a < 3; ++a)
      codes[size_t(a) * count] = code.Lo(a, b.Lo[a]), codes[size_t(3 + a) * count] = code.Hi(a, b.Hi[a]);
    t.EntryRecords[place] = r.second;
  }
  // Records renumbered in the order the cells first list them, so the
  // facets of a cell lie side by side; moved in place (a copy of them all
  // would write as much fresh memory again), those no cell lists dropped.
  constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> renumbered(t.Records.size(), kNone);
  uint32_t listed = 0;
  for (uint32_t& record : t.EntryRecords) {
    uint32_t& to = renumbered[record];
    if (to == kNone) to = listed++;
    record = to;
  }
  uint32_t unlisted = listed;
  for (uint32_t& to : renumbered)
    if (to == kNone) to = unlisted++;
  for (uint32_t i = 0; i < renumbered.size(); ++i)
    while (renumbered[i] != i) {
      const uint32_t j = renumbered[i];
      std::swap(t.Records[i], t.Records[j]);
      std::swap(renumbered[i], renumbered[j]);
    }
  t.Records.resize(listed);
  // Each cell list as entering the facets one by one makes it, newest
  // first, without its per-entry heap reference and its walk for repeats:
  // a triangle reaches each cell once, so a cell lists each facet once.
  g.ReserveReferences(t.EntryRecords.size());
  for (size_t cell = 0; cell + 1 < t.Start.size(); ++cell)
    g.FillCell(cell, t.Start[cell + 1] - t.Start[cell],
               [&](uint32_t e) { return t.Records[t.EntryRecords[t.Start[cell + 1] - 1 - e]].Facet; });
  t.Serial = g.Serial();
  t.Changes = g.Changes();
  t.StaleQueries = 0;
  SetGauge(Gauge, ProgressTo);
  return 0;
}

int32_t TSearch3D::BuildForVertices(TSysModel& Model, bool SelectedOnly) {
  SearchType = 2;
  Grid.reset();
  Table_.reset();
  ChooseEngine();
  ItemKind_ = TItemKind::Vertices;
  TSysVertexList& list = Model.Vertices;
  const int64_t n = TakeVertexBounds(list, SelectedOnly);
  if (!SizeGrid(n)) return -1;
  if (UsingNativeLibrary) {
    NativeMeshLibrary().zeVarOdi_SearchCube_Create_VertexCube_(list.First, CellSize, SelectedOnly);
    return 0;
  }
  MakeGrid();
  Grid->ReserveReferences(size_t(n));
  // A list holds each vertex once: no cell needs searching for it.
  for (TSysVertex* v : list)
    if (!SelectedOnly || (v->Flags & 1)) Grid->AddPoint(Scaled(v->Position(), CellSize), v, true);
  RebuildTable();
  return 0;
}

int64_t TSearch3D::TakeVertexBounds(TSysVertexList& List, bool SelectedOnly) {
  int64_t n = 0;
  for (TSysVertex* v : List)
    if (!SelectedOnly || (v->Flags & 1)) ++n;
  TpuBoundBox3f box;
  if (SelectedOnly)
    List.GetMarkedBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  else
    List.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  *Bounds = box;
  return n;
}

int32_t TSearch3D::SizeForVertices(TSysModel& Model, bool SelectedOnly) {
  SearchType = 2;
  Grid.reset();
  Table_.reset();
  UsingNativeLibrary = false;
  ItemKind_ = TItemKind::Vertices;
  if (!SizeGrid(TakeVertexBounds(Model.Vertices, SelectedOnly))) return -1;
  MakeGrid();
  return 0;
}

size_t TSearch3D::CellCount() const { return Grid ? Grid->Cells.size() : 0; }

int64_t TSearch3D::CellOfPoint(const TVector3f& P) const {
  if (!Grid) return -1;
  // As TpuSearchCube3D::AddPoint places an entry (the grid's cells are of edge 1).
  const TVector3f g = Scaled(P, CellSize);
  return Grid->CellIndex(RoundToIntClamped(g.X), RoundToIntClamped(g.Y), RoundToIntClamped(g.Z));
}

void TSearch3D::CandidateCells(const TVector3f& P, float Radius, std::vector<uint32_t>& Cells) const {
  Cells.clear();
  if (!Grid) return;
  const TpuSearchCube3D& g = *Grid;
  const TVector3f pg = Scaled(P, CellSize);
  const double p[3] = {pg.X, pg.Y, pg.Z};
  const TpuBoundBox3i box{g.MinX, g.MaxX, g.MinY, g.MaxY, g.MinZ, g.MaxZ};
  ForEachCellInRadius(box, p, double(Radius / CellSize), [&](int32_t i, int32_t j, int32_t k) {
    const int64_t n = g.CellIndex(i, j, k);
    if (n >= 0) Cells.push_back(uint32_t(n));
  });
}

int32_t TSearch3D::InitPointGrid(uint32_t Count, float MinX, float MaxX, float MinY, float MaxY, float MinZ,
                                 float MaxZ) {
  SearchType = 2;
  Grid.reset();
  Table_.reset();
  ItemKind_ = TItemKind::None;
  *Bounds = TpuBoundBox3f(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
  // Clamped like the builds: a flat box would give cells of size 0, a count
  // of 0 a division by zero.
  CellSize = ClampedCellSize(*Bounds, double(Count));
  MakeGrid();
  return 0;
}

void TSearch3D::SetItemKind(TItemKind Kind) {
  if (ItemKind_ == TItemKind::None) ItemKind_ = Kind;
  if (ItemKind_ != Kind) throw EInvalidOperation("A search grid holds either vertices or point items, not both");
}

void TSearch3D::AddPoint(const TVector3f& P, TSearchPoint* Item) {
  SetItemKind(TItemKind::Points);
  if (Grid) Grid->AddPoint(Scaled(P, CellSize), Item);
}

void TSearch3D::AddVertex(TSysVertex* Vertex) {
  SetItemKind(TItemKind::Vertices);
  if (Grid) Grid->AddPoint(Scaled(Vertex->Position(), CellSize), Vertex);
}

// ---------------------------------------------------------------------------
// Closest element

void TSearch3D::RebuildTable() {
  if (!Table_) Table_ = std::make_unique<TCellTable>();
  TCellTable& t = *Table_;
  const TpuSearchCube3D& g = *Grid;
  t.Serial = g.Serial();
  t.Changes = g.Changes();
  t.Facets = false;
  t.StaleQueries = 0;
  t.Codes.clear();
  t.EntryRecords.clear();
  t.Records.clear();
  size_t total = 0;
  for (const TCubeRefList* list : g.Cells)
    if (list) total += size_t(list->Count);
  if (total > std::numeric_limits<uint32_t>::max()) throw EInvalidOperation("The search grid holds too many entries");
  t.Start.resize(g.Cells.size() + 1);
  t.Items.clear();
  t.Items.reserve(total);
  for (size_t c = 0; c < g.Cells.size(); ++c) {
    t.Start[c] = static_cast<uint32_t>(t.Items.size());
    if (const TCubeRefList* list = g.Cells[c])
      for (void* item : *list) {
        TVector3f p{0, 0, 0};
        ItemPosition(item, p);
        t.Items.push_back({p, item});
      }
  }
  t.Start[g.Cells.size()] = static_cast<uint32_t>(t.Items.size());
}

const TSearch3D::TCellTable* TSearch3D::CurrentTable() {
  TCellTable* t = Table_.get();
  const TpuSearchCube3D& g = *Grid;
  if (t && t->Serial == g.Serial() && t->Changes == g.Changes() && t->Facets == (ItemKind_ == TItemKind::Facets))
    return t;
  // Entries since the last copy: the queries walk the cell lists until they
  // have cost about as much as a new copy, so that entries interleaved with
  // queries stay cheap.
  // A facet grid changed from outside is walked as it stands.
  if (ItemKind_ == TItemKind::Facets) return nullptr;
  const size_t cost = g.Cells.size() + (t ? t->Items.size() : 0);
  if (t && t->Serial == g.Serial() && ++t->StaleQueries * 16 < cost) return nullptr;
  RebuildTable();
  return Table_.get();
}

template <class Visit>
void TSearch3D::ForEachInCell(const TCellTable* Table, size_t Cell, Visit&& visit) {
  if (Table) {
    for (uint32_t e = Table->Start[Cell], end = Table->Start[Cell + 1]; e < end; ++e)
      visit(Table->Items[e].Item, Table->Items[e].Position);
  } else if (const TCubeRefList* list = Grid->Cells[Cell]) {
    for (void* item : *list) {
      TVector3f p{0, 0, 0};
      ItemPosition(item, p);
      visit(item, p);
    }
  }
}

template <class Scan, class Ahead>
void* TSearch3D::ShellSearch(const TVector3f& P, int32_t MaxDist, double& Best, Scan&& scan, Ahead&& ahead) {
  TpuSearchCube3D& g = *Grid;
  const int64_t reach = static_cast<int64_t>(std::ceil(double(MaxDist) / CellSize));
  const TVector3f pf = Scaled(P, CellSize);
  const double p[3] = {pf.X, pf.Y, pf.Z};
  const int32_t c[3] = {RoundToIntClamped(pf.X), RoundToIntClamped(pf.Y), RoundToIntClamped(pf.Z)};
  const int32_t lo[3] = {g.MinX, g.MinY, g.MinZ}, hi[3] = {g.MaxX, g.MaxY, g.MaxZ};
  const double f = 0.5 - std::max({std::fabs(p[0] - c[0]), std::fabs(p[1] - c[1]), std::fabs(p[2] - c[2])});
  Best = double(reach + 1) * double(reach + 1);
  void* nearest = nullptr;
  // The shares of CellBoxSqrDistance for the indices of the running shell
  // that lie in the grid, from Base on.
  std::vector<double>* share = ShellShares_;
  int64_t base[3] = {0, 0, 0};
  auto visitCell = [&](int32_t i, int32_t j, int32_t k) {
    // A cell whose box lies no nearer than the best cannot hold a nearer
    // element (the test on the cell centre alone misses some).
    if (nearest &&
        (share[0][size_t(i - base[0])] + share[1][size_t(j - base[1])]) + share[2][size_t(k - base[2])] >= Best)
      return;
    const int64_t n = g.CellIndex(i, j, k);
    if (n >= 0) scan(size_t(n), i, j, k, Best, nearest);
  };
  // Shell m: the cells at Chebyshev distance m from c, clipped to the grid.
  auto clip = [&](int a, int64_t from, int64_t to, int32_t& a0, int32_t& a1) {
    a0 = static_cast<int32_t>(std::max<int64_t>(from, lo[a]));
    a1 = static_cast<int32_t>(std::min<int64_t>(to, hi[a]));
    return a0 <= a1;
  };
  for (int64_t m = 0;; ++m) {
    if (m > reach + 1) break;
    const double near = double(m) - 1 + f;
    if (m > 0 && near * near - 1e-6 > Best) break;
    bool inside = false;  // does the shell's cube still reach into the grid?
    for (int a = 0; a < 3; ++a)
      if (int64_t(c[a]) - m > lo[a] || int64_t(c[a]) + m < hi[a]) inside = true;
    ahead(m, c);
    if (m == 0) {
      // No element is known yet, so no box distance is asked for.
      visitCell(c[0], c[1], c[2]);
      continue;
    }
    for (int a = 0; a < 3; ++a) {
      base[a] = std::max<int64_t>(int64_t(c[a]) - m, lo[a]);
      const int64_t to = std::min<int64_t>(int64_t(c[a]) + m, hi[a]);
      share[a].clear();
      for (int64_t at = base[a]; at <= to; ++at) share[a].push_back(CellBoxAxisShare(p[a], int32_t(at)));
    }
    for (int side = -1; side <= 1; side += 2) {
      int32_t x0, x1, y0, y1, z0, z1;
      const int64_t x = int64_t(c[0]) + side * m, y = int64_t(c[1]) + side * m, z = int64_t(c[2]) + side * m;
      if (x >= lo[0] && x <= hi[0] && clip(1, c[1] - m, c[1] + m, y0, y1) && clip(2, c[2] - m, c[2] + m, z0, z1))
        for (int32_t j = y0; j <= y1; ++j)
          for (int32_t k = z0; k <= z1; ++k) visitCell(int32_t(x), j, k);
      if (y >= lo[1] && y <= hi[1] && clip(0, c[0] - m + 1, c[0] + m - 1, x0, x1) &&
          clip(2, c[2] - m, c[2] + m, z0, z1))
        for (int32_t i = x0; i <= x1; ++i)
          for (int32_t k = z0; k <= z1; ++k) visitCell(i, int32_t(y), k);
      if (z >= lo[2] && z <= hi[2] && clip(0, c[0] - m + 1, c[0] + m - 1, x0, x1) &&
          clip(1, c[1] - m + 1, c[1] + m - 1, y0, y1))
        for (int32_t i = x0; i <= x1; ++i)
          for (int32_t j = y0; j <= y1; ++j) visitCell(i, j, int32_t(z));
    }
    if (!inside) break;
  }
  return nearest;
}

float TSearch3D::FindClosestFacet(const TVector3f& P, int32_t MaxDist, TSysFacet*& Facet) {
  Facet = nullptr;
  if (UsingNativeLibrary && SearchType == 1) {
    if (!NativeMeshLibraryLoaded()) return 0;
    TVector3f q;
    float distance = 0;
    Facet = NativeMeshLibrary().zeVarOdi_SearchCube_FindClosestFacet_(&P, &q, &distance);
    return Facet ? distance : 0;
  }
  if (!Grid || ItemKind_ != TItemKind::Facets) return 0;
  const TCellTable* table = CurrentTable();
  // A facet table is the search's own (CurrentTable answers nothing else
  // for facets); its records carry the stamps.
  TFacetRecord* records = nullptr;
  uint32_t stamp = 0;
  if (table) {
    TCellTable& t = *Table_;
    if (++t.QueryStamp == 0) {
      for (TFacetRecord& r : t.Records) r.Stamp = 0;
      t.QueryStamp = 1;
    }
    stamp = t.QueryStamp;
    records = t.Records.data();
  }
  const TFacetRecord* nearestRecord = nullptr;
  const double q = double(CellSize) * CellSize;
  double best;
  void* found = ShellSearch(
      P, MaxDist, best,
      [&](size_t Cell, int32_t I, int32_t J, int32_t K, double& Best, void*& Nearest) {
        // Every facet is measured with the best so far as its cap, in the cells'
        // order, and replaces it only when strictly nearer: equal distances go
        // to the first met. A facet whose box lies beyond the best could only
        // answer the cap, which replaces nothing, so it is passed over. Once the
        // best comes from a facet, the cap is exactly that facet's distance.
        float cap = static_cast<float>(q * Best);
        auto measure = [&](const TVector3f& N, const TVector3f& A, const TVector3f& B, const TVector3f& C, TSysFacet* F,
                           const TFacetRecord* R) {
          const double d = double(PointTriangleSqrDistance3f(P, N, A, cap, B, C)) / q;
          if (d < Best) {
            Best = d;
            Nearest = F;
            nearestRecord = R;
            cap = static_cast<float>(q * Best);
          }
        };
        if (table) {
          const uint32_t first = table->Start[Cell], count = table->Start[Cell + 1] - first;
          const uint32_t* entries = table->EntryRecords.data() + first;
          // Only the entries whose box lies below the limit can be nearer
          // than the facet found before; without one yet, any can.
          const float limit = Nearest ? cap : std::numeric_limits<float>::infinity();
          // Scratch that only grows, so no cell pays for clearing it.
          std::vector<float>& below = BoxDistances_;
          if (below.size() < size_t(count) + 3) below.resize(size_t(count) + 3);
          std::vector<uint32_t>& near = NearEntries_;
          if (near.size() < count) near.resize(count);
          const TEntryReach reach(P, TEntryCode(I, J, K, CellSize));
          const uint32_t nearCount =
              reach.SqrDistancesBelow(table->Codes.data() + size_t(first) * 6, count, limit, below.data(), near.data());
          // Every facet in the cell's order, as the cell list gives them; a
          // facet whose box lies beyond the cap could only answer the cap.
          auto walkInOrder = [&] {
            for (uint32_t e = 0; e < count; ++e) {
              if (Nearest && below[e] > cap) continue;
              const TFacetRecord& r = table->Records[entries[e]];
              measure(r.Normal, r.V[0], r.V[1], r.V[2], r.Facet, &r);
            }
          };
          // That walk keeps the first met of the cell's nearest facets
          // (the lowest entry of the smallest distance) as long as that facet
          // passes the cap it meets there. Found here directly: the nearest-box
          // facet first, then only the facets whose box is no farther than the
          // nearest so far; once a facet is the best, a facet no nearer than it
          // cannot replace it.
          uint32_t at = count;
          float atD = std::numeric_limits<float>::infinity();
          auto consider = [&](uint32_t e) {
            // A facet measured in an earlier cell of this query can no longer
            // replace the best (nor could it then), wherever it is met again.
            TFacetRecord& r = records[entries[e]];
            if (r.Stamp == stamp) return;
            r.Stamp = stamp;
            const float bound = std::min(limit, NextUp(atD));
            const float c = std::min(bound, std::numeric_limits<float>::max());
            float d = PointTriangleSqrDistance3f(P, r.Normal, r.V[0], c, r.V[1], r.V[2]);
            // Below its cap the measure is exact; a facet the cap leaves in doubt
            // is measured in full.
            if (d == c && !CapShowsBeyond(P, r, c))
              d = PointTriangleSqrDistance3f(P, r.Normal, r.V[0], std::numeric_limits<float>::max(), r.V[1], r.V[2]);
            if (d < atD || (d == atD && e < at)) atD = d, at = e;
          };
          if (nearCount) {
            // The first entry of the least box, which lies below the limit.
            uint32_t probe = near[0];
            for (uint32_t k = 1; k < nearCount; ++k)
              if (below[near[k]] < below[probe]) probe = near[k];
            // The records that may be measured are asked for at once, the
            // nearest box's first, so their misses overlap rather than come
            // one after the other.
            __builtin_prefetch(&table->Records[entries[probe]]);
            for (uint32_t k = 0; k < nearCount; ++k)
              if (near[k] != probe) __builtin_prefetch(&table->Records[entries[near[k]]]);
            consider(probe);
            for (uint32_t k = 0; k < nearCount; ++k) {
              const uint32_t e = near[k];
              if (e != probe && (below[e] < atD || (below[e] == atD && e < at))) consider(e);
            }
          }
          if (at == count || !(atD < limit)) {
            // Nothing here is nearer than the facet found before; without one
            // yet, the cap may still admit a farther facet at its own value.
            if (!Nearest) walkInOrder();
            return;
          }
          // The walk admits the facet at its distance when the cap it meets,
          // the distance of an earlier and farther facet or the first cap, lies
          // above both that distance and the facet's plane distance.
          const TFacetRecord& r = table->Records[entries[at]];
          const double h = VectorDot3d(VectorSub3d(Vector3fTo3d(P), Vector3fTo3d(r.V[0])), Vector3fTo3d(r.Normal));
          if (atD < cap && h * h < double(NextUp(atD)) && double(atD) / q < Best) {
            Best = double(atD) / q;
            Nearest = r.Facet;
            nearestRecord = &r;
          } else {
            walkInOrder();
          }
        } else if (const TCubeRefList* list = Grid->Cells[Cell]) {
          for (void* item : *list) {
            auto* f = static_cast<TSysFacet*>(item);
            measure(f->Normal, f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(), f,
                    nullptr);
          }
        }
      },
      [&](int64_t M, const int32_t* C) {
        // The cells next to P are read one after another, each at the end of a
        // chain of misses (offset, entries, records): their offsets are asked
        // for before the first cell, their entries before the first shell.
        if (!table || M > 1) return;
        const TpuSearchCube3D& g = *Grid;
        const int32_t x0 = std::max(C[0] - 1, g.MinX), x1 = std::min(C[0] + 1, g.MaxX);
        for (int32_t k = std::max(C[2] - 1, g.MinZ); k <= std::min(C[2] + 1, g.MaxZ); ++k)
          for (int32_t j = std::max(C[1] - 1, g.MinY); j <= std::min(C[1] + 1, g.MaxY); ++j) {
            if (x0 > x1) return;
            const size_t n = size_t(g.CellIndex(x0, j, k));
            if (M == 0) {
              __builtin_prefetch(&table->Start[n]);
              __builtin_prefetch(&table->Start[n + size_t(x1 - x0) + 1]);
              continue;
            }
            for (size_t cell = n; cell <= n + size_t(x1 - x0); ++cell) {
              const uint32_t first = table->Start[cell], end = table->Start[cell + 1];
              if (first == end) continue;
              __builtin_prefetch(&table->Codes[size_t(first) * 6]);
              if (end - first > 10) __builtin_prefetch(&table->Codes[size_t(first) * 6 + 64]);
              __builtin_prefetch(&table->EntryRecords[first]);
            }
          }
      });
  if (!found) return 0;
  Facet = static_cast<TSysFacet*>(found);
  // The record the facet was measured from holds the same normal and
  // corners as the facet.
  if (nearestRecord && nearestRecord->Facet == Facet)
    return DistanceToFacetFrom(P, Facet, nearestRecord->Normal, nearestRecord->V, float(MaxDist));
  return DistanceToFacet(P, Facet, float(MaxDist));
}

float TSearch3D::FindClosestVertex(const TVector3f& P, int32_t MaxDist, TSysVertex*& Vertex) {
  Vertex = nullptr;
  if (UsingNativeLibrary && SearchType == 2 && !Grid) {
    if (!NativeMeshLibraryLoaded()) return 0;
    TVector3f scratch = P;
    Vertex = NativeMeshLibrary().zeVarOdi_SearchCube_FindClosestPoint_(&P, &scratch);
    return Vertex ? static_cast<float>(std::sqrt(DistanceSqrD(P, Vertex->Position()))) : 0;
  }
  if (!Grid || ItemKind_ != TItemKind::Vertices) return 0;
  const TCellTable* table = CurrentTable();
  const double q = double(CellSize) * CellSize;
  double best;
  TVector3f at{0, 0, 0};
  void* found = ShellSearch(
      P, MaxDist, best,
      [&](size_t Cell, int32_t, int32_t, int32_t, double& Best, void*& Nearest) {
        ForEachInCell(table, Cell, [&](void* Item, const TVector3f& Position) {
          const double d = DistanceSqrD(P, Position) / q;
          if (d < Best) {
            Best = d;
            Nearest = Item;
            at = Position;
          }
        });
      },
      [](int64_t, const int32_t*) {});
  if (!found) return 0;
  Vertex = static_cast<TSysVertex*>(found);
  return static_cast<float>(std::sqrt(DistanceSqrD(P, at)));
}

float TSearch3D::DistanceToFacet(const TVector3f& P, const TSysFacet* Facet, float MaxDist) {
  const TVector3f corners[3] = {Facet->Vertex[0]->Position(), Facet->Vertex[1]->Position(),
                                Facet->Vertex[2]->Position()};
  return DistanceToFacetFrom(P, Facet, Facet->Normal, corners, MaxDist);
}

float TSearch3D::DistanceToFacetFrom(const TVector3f& P, const TSysFacet* Facet, const TVector3f& Normal,
                                     const TVector3f* Corners, float MaxDist) {
  LastRegion = 0;
  const TVector3d p = Vector3fTo3d(P), n = Vector3fTo3d(Normal);
  const TVector3d v[3] = {Vector3fTo3d(Corners[0]), Vector3fTo3d(Corners[1]), Vector3fTo3d(Corners[2])};
  const double h = VectorDot3d(VectorSub3d(p, v[0]), n);
  if (std::fabs(h) >= MaxDist) return MaxDist + 1;
  double distance;
  if (TriangleContainsFoot3d(v[0], v[1], v[2], VectorSub3d(p, VectorScale3d(n, h)))) {
    distance = std::fabs(h);
  } else {
    // Corners first, then the edges whose foot falls strictly inside them;
    // a later feature wins only when strictly nearer.
    double best = VectorSqrDistance3d(p, v[0]);
    LastRegion = 1;
    for (int k = 1; k < 3; ++k) {
      const double d = VectorSqrDistance3d(p, v[k]);
      if (d < best) best = d, LastRegion = k + 1;
    }
    static constexpr int kEdges[3][3] = {{0, 1, 4}, {0, 2, 6}, {1, 2, 5}};
    for (const auto& e : kEdges) {
      const TVector3d dir = VectorSub3d(v[e[1]], v[e[0]]), rel = VectorSub3d(p, v[e[0]]);
      const double ee = VectorSqrLength3d(dir);
      if (!(ee > 0)) continue;
      const double t = VectorDot3d(rel, dir) / ee;
      if (!(t > 0 && t < 1)) continue;
      const double d = VectorSqrLength3d(VectorCross3d(dir, rel)) / ee;
      if (d < best) best = d, LastRegion = e[2];
    }
    if (!(double(MaxDist) * MaxDist > best)) return MaxDist + 1;
    distance = std::sqrt(best);
  }
  double sign = h < 0 ? -1 : 1;
  // Inside the facet the plane decides; only a corner or an edge reads the
  // links, which lie far from the search's own tables.
  if (LastRegion != 0 && distance <= double(MaxDist) - 1e-4 && distance > 1e-4 && HasFacetLinks(Facet->Vertex[0])) {
    if (LastRegion >= 1 && LastRegion <= 3) {
      const TSysVertex* corner = Facet->Vertex[LastRegion - 1];
      TVector3d sum{0, 0, 0};
      for (const TSysFacet* g : FacetsOf(corner)) sum = VectorAdd3d(sum, Vector3fTo3d(g->Normal));
      sign = VectorDot3d(VectorSub3d(p, v[LastRegion - 1]), sum) < 0 ? -1 : 1;
    } else if (LastRegion >= 4) {
      const int a = LastRegion == 4 ? 0 : LastRegion == 5 ? 1 : 2, b = (a + 1) % 3;
      if (const auto* across = FindNeighbourFacet(Facet, Facet->Vertex[a], Facet->Vertex[b])) {
        const TVector3d mid = VectorScale3d(VectorAdd3d(v[a], v[b]), 0.5);
        const TVector3d normals = VectorAdd3d(n, Vector3fTo3d(across->Facet->Normal));
        sign = VectorDot3d(VectorSub3d(p, mid), normals) < 0 ? -1 : 1;
      }
    }
  }
  return static_cast<float>(sign * distance);
}

// ---------------------------------------------------------------------------
// Radius queries

bool TSearch3D::ItemPosition(const void* Item, TVector3f& P) const {
  switch (ItemKind_) {
    case TItemKind::Vertices:
      P = static_cast<const TSysVertex*>(Item)->Position();
      return true;
    case TItemKind::Points:
      P = static_cast<const TSearchPoint*>(Item)->Position;
      return true;
    default:
      return false;
  }
}

bool TSearch3D::FindCandidates(const TVector3f& P, TList& List, float Radius) {
  List.SetCount(0);
  if (!Grid) return false;
  const TCellTable* table =
      ItemKind_ == TItemKind::Vertices || ItemKind_ == TItemKind::Points ? CurrentTable() : nullptr;
  if (!table) return Grid->CollectInRadius(Scaled(P, CellSize), List, Radius / CellSize);
  // The same cells and so the same items as the cell lists give, read from
  // the contiguous copy: the lists' nodes cost a cache miss each.
  const TpuSearchCube3D& g = *Grid;
  const TVector3f pg = Scaled(P, CellSize);
  const double p[3] = {pg.X, pg.Y, pg.Z};
  const TpuBoundBox3i box{g.MinX, g.MaxX, g.MinY, g.MaxY, g.MinZ, g.MaxZ};
  bool any = false;
  std::vector<uint32_t>& cells = CellScratch_;
  cells.clear();
  ForEachCellInRadius(box, p, double(Radius / CellSize), [&](int32_t i, int32_t j, int32_t k) {
    const int64_t n = g.CellIndex(i, j, k);
    if (n < 0 || !g.Cells[size_t(n)]) return;
    any = true;
    cells.push_back(uint32_t(n));
    __builtin_prefetch(&table->Start[size_t(n)]);
  });
  for (uint32_t n : cells)
    for (uint32_t e = table->Start[n], end = table->Start[n + 1]; e < end; ++e) List.Add(table->Items[e].Item);
  SortUniquePointers(List);
  return any;
}

void TSearch3D::CollectWithin(const TVector3f& P, TList& List, float Radius) {
  List.SetCount(0);
  if (!Grid || (ItemKind_ != TItemKind::Vertices && ItemKind_ != TItemKind::Points)) return;
  // The cells of FindCandidates, but each item is tested as it is met, so
  // only the few that lie within the radius are sorted.
  const TCellTable* table = CurrentTable();
  const TpuSearchCube3D& g = *Grid;
  const TVector3f pg = Scaled(P, CellSize);
  const double p[3] = {pg.X, pg.Y, pg.Z};
  const float r2 = Radius * Radius;
  const TpuBoundBox3i box{g.MinX, g.MaxX, g.MinY, g.MaxY, g.MinZ, g.MaxZ};
  const double r = double(Radius / CellSize);
  auto collect = [&](void* Item, const TVector3f& Position) {
    if (!(static_cast<float>(DistanceSqrD(P, Position)) > r2)) List.Add(Item);
  };
  if (!table) {
    ForEachCellInRadius(box, p, r, [&](int32_t i, int32_t j, int32_t k) {
      const int64_t n = g.CellIndex(i, j, k);
      if (n >= 0) ForEachInCell(nullptr, size_t(n), collect);
    });
  } else {
    // The cells do not depend on each other: their offsets, then their
    // entries, are asked for all at once, so the misses overlap.
    std::vector<uint32_t>& cells = CellScratch_;
    cells.clear();
    ForEachCellInRadius(box, p, r, [&](int32_t i, int32_t j, int32_t k) {
      const int64_t n = g.CellIndex(i, j, k);
      if (n < 0) return;
      cells.push_back(uint32_t(n));
      __builtin_prefetch(&table->Start[size_t(n)]);
    });
    for (uint32_t n : cells)
      if (table->Start[n] != table->Start[n + 1]) __builtin_prefetch(&table->Items[table->Start[n]]);
    for (uint32_t n : cells) ForEachInCell(table, n, collect);
  }
  SortUniquePointers(List);
}

void TSearch3D::FindWithinRadius(const TVector3f& P, TList& List, float Radius) { CollectWithin(P, List, Radius); }

void TSearch3D::FindNeighbours(const TVector3f& P, float Radius, TList& List, const void* Exclude, bool FilterByAngle,
                               float AngleDeg) {
  CollectWithin(P, List, Radius);
  // Distances are kept here, not in the elements: their Value fields hold
  // the callers' per-vertex results.
  std::vector<std::pair<float, void*>>& entries = Scratch_;
  entries.clear();
  for (void* item : List) {
    TVector3f q;
    if (item == Exclude || !ItemPosition(item, q)) continue;
    entries.emplace_back(static_cast<float>(DistanceSqrD(P, q)), item);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (FilterByAngle && entries.size() > 1) {
    const double c = std::cos(double(AngleDeg) * std::numbers::pi / 180);
    std::vector<TVector3f>& pos = ScratchPositions_;
    pos.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) ItemPosition(entries[i].second, pos[i]);
    for (int64_t i = int64_t(entries.size()) - 2; i >= 0; --i) {
      const TVector3d toI = VectorNormalize3d(VectorSub3d(Vector3fTo3d(pos[size_t(i)]), Vector3fTo3d(P)));
      for (int64_t k = int64_t(entries.size()) - 1; k > i; --k) {
        const TVector3d iToK =
            VectorNormalize3d(VectorSub3d(Vector3fTo3d(pos[size_t(k)]), Vector3fTo3d(pos[size_t(i)])));
        if (c < VectorDot3d(toI, iToK)) {
          entries.erase(entries.begin() + k);
          pos.erase(pos.begin() + k);
        }
      }
    }
  }
  List.SetCount(0);
  for (const auto& e : entries) List.Add(e.second);
}

// ---------------------------------------------------------------------------

void TSearch3D::GetGridSize(int32_t& NX, int32_t& NY, int32_t& NZ) const {
  NX = NY = NZ = 0;
  if (UsingNativeLibrary && !Grid) {
    if (!NativeMeshLibraryLoaded()) return;
    if (SearchType == 1) NativeMeshLibrary().zeVarOdi_SearchCube_FacetsGrids_(&NX, &NY, &NZ);
    if (SearchType == 2) NativeMeshLibrary().zeVarOdi_SearchCube_VerticesGrids_(&NX, &NY, &NZ);
  } else if (Grid) {
    NX = Grid->NX;
    NY = Grid->NY;
    NZ = Grid->NZ;
  }
}

int32_t TSearch3D::GetGridSizeX() const {
  int32_t x, y, z;
  GetGridSize(x, y, z);
  return x;
}

int32_t TSearch3D::GetGridSizeY() const {
  int32_t x, y, z;
  GetGridSize(x, y, z);
  return y;
}

int32_t TSearch3D::GetGridSizeZ() const {
  int32_t x, y, z;
  GetGridSize(x, y, z);
  return z;
}
