#include "meshops/kuMarchingTetrahedraComponentA.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TkuMarchingTetrahedraComponentA);

namespace {

// A function answers this where it has no value; such samples take part in
// nothing.
constexpr double kNoValue = 1e9;
constexpr uint16_t kAnyMark = 0x8000;
constexpr uint32_t kClusterColour = 0xFFFF;

struct TOffset {
  int32_t Row, Layer, Column;
};

// Forward directions: to the same layer (earlier in row-major order) or the
// previous one, so that every lattice edge is held by exactly one of its ends.
constexpr TOffset kForward[kuLatticeDirections] = {{-1, 0, 1}, {-1, 0, -1}, {0, 0, -2}, {1, -1, 0},
                                                   {0, -1, 1}, {-1, -1, 0}, {0, -1, -1}};

TOffset OffsetOf(int32_t k) {
  if (k < kuLatticeDirections) return kForward[k];
  const TOffset& f = kForward[k - kuLatticeDirections];
  return {-f.Row, -f.Layer, -f.Column};
}

// The other three corners of the six tetrahedra of a sample, as directions.
constexpr int32_t kTetrahedra[6][3] = {{2, 1, 6}, {3, 4, 6}, {0, 1, 5}, {0, 4, 5}, {4, 6, 5}, {6, 1, 5}};

// An edge of a tetrahedron: the slot Direction of corner Corner, ending at
// corner Other.
struct TEdgeSlot {
  int32_t Corner, Direction, Other;
};
using TTetrahedronSlots = std::array<TEdgeSlot, 6>;

// For each kind of tetrahedron its six edges, corner by corner and slot by
// slot: the order in which a search over the corners' slots finds them.
const std::array<TTetrahedronSlots, 6>& EdgeSlots() {
  static const std::array<TTetrahedronSlots, 6> slots = [] {
    std::array<TTetrahedronSlots, 6> all{};
    for (size_t type = 0; type < 6; ++type) {
      TOffset at[4] = {{0, 0, 0}};
      for (int32_t k = 0; k < 3; ++k) at[k + 1] = kForward[kTetrahedra[type][k]];
      size_t n = 0;
      for (int32_t c = 0; c < 4; ++c)
        for (int32_t d = 0; d < kuLatticeDirections; ++d)
          for (int32_t o = 0; o < 4; ++o) {
            const TOffset& f = kForward[d];
            if (o != c && at[c].Row + f.Row == at[o].Row && at[c].Layer + f.Layer == at[o].Layer &&
                at[c].Column + f.Column == at[o].Column && n < 6)
              all[type][n++] = {c, d, o};
          }
    }
    return all;
  }();
  return slots;
}

int32_t Sign(double v) { return (v > 0) - (v < 0); }

TVector3d ToD(const TVector3f& v) { return {v.X, v.Y, v.Z}; }
TVector3d Sub(const TVector3d& a, const TVector3d& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }
double Dot(const TVector3d& a, const TVector3d& b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
TVector3d Cross(const TVector3d& a, const TVector3d& b) {
  return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

void ClearEdges(TkuSamplePoint& p) {
  for (TkuTetrahedraEdge& e : p.Edges) e = TkuTetrahedraEdge{};
}

// A lattice count from an extent: trunc(extent / step + 0.25) + Extra, or a
// refusal when it is no count at all.
int32_t LatticeCount(double extent, double step, int32_t extra) {
  const double n = std::trunc(extent / step + 0.25) + extra;
  if (!std::isfinite(n) || n > 2147483647.0 - 1)
    throw Exception("Sampling lattice too large for the implicit function");
  if (n < extra) throw Exception("Bounding box of the implicit function is reversed");
  return static_cast<int32_t>(n);
}

}  // namespace

uint32_t TkuSamplePoint::DisplayColor() const { return Kind == 1 ? 0xFF0000u : Kind == 2 ? 0xFFu : 0x8000u; }

TkuSamplingPlane::TkuSamplingPlane(int32_t Rows, int32_t Columns, int32_t AParity)
    : RowCount(Rows),
      ColumnCount(Columns),
      Parity(AParity),
      Samples(std::make_unique<TkuSamplePoint[]>(size_t(Rows) * size_t(Columns))) {
  for (int32_t i = 0; i < Rows; ++i)
    for (int32_t j = 0; j < Columns; ++j) {
      TkuSamplePoint& s = At(i, j);
      s.Row = i;
      s.Column = j;
      const bool iOdd = (i & 1) != 0, jOdd = (j & 1) != 0;
      if (Parity == 0)
        s.Kind = iOdd && !jOdd ? 1 : !iOdd && jOdd ? 2 : 0;
      else
        s.Kind = !iOdd && !jOdd ? 1 : iOdd && jOdd ? 2 : 0;
    }
}

struct TkuMarchingTetrahedraComponentA::TLattice {
  double Dx = 0, Dy = 0, Dz = 0;
  double X0 = 0, Y0 = 0, Z0 = 0;
  int32_t Nx = 0, Ny = 0, Nz = 0;
  // The first row, column and layer held, all even so that the samples'
  // kinds and the layers' parities are those of the whole lattice.
  int32_t I0 = 0, J0 = 0, K0 = 0;
};

class TkuMarchingTetrahedraComponentA::TWorker {
 public:
  TWorker(TkuMarchingTetrahedraComponentA& C, TSysModel& M, TkuImplicitFuncBase& F, const TLattice& L)
      : c_(C), m_(M), f_(F), l_(L), narrow_(C.UseNarrowBand) {
    inLayer_ = std::sqrt(l_.Dx * l_.Dx + l_.Dy * l_.Dy);
    diagonal_ = std::sqrt(l_.Dx * l_.Dx + l_.Dy * l_.Dy + l_.Dz * l_.Dz);
  }

  void Run();

 private:
  TkuSamplingPlane& Plane(int32_t index) { return *c_.Planes[order_[index]]; }
  // The neighbour of S (in plane Index) in direction K; nil outside the
  // lattice, in a layer not held, or inactive. Called for every direction
  // of every sample, several times a layer: kept inline.
  TkuSamplePoint* Neighbour(int32_t index, const TkuSamplePoint& s, int32_t k) {
    const TOffset o = OffsetOf(k);
    // An older layer sits in a higher plane index.
    const int32_t target = index - o.Layer;
    if (target < 0 || target > 3) return nullptr;
    TkuSamplingPlane& plane = Plane(target);
    if (plane.Layer < 0 || plane.Layer != s.Layer + o.Layer) return nullptr;
    const int32_t i = s.Row + o.Row, j = s.Column + o.Column;
    if (i < 0 || j < 0 || i >= plane.RowCount || j >= plane.ColumnCount) return nullptr;
    TkuSamplePoint& q = plane.At(i, j);
    return q.Kind == 0 ? nullptr : &q;
  }
  // The neighbours of one plane's samples for one pass, direction by
  // direction: the samples of the plane holding the direction's layer (nil
  // when that layer is not held) and the step to the neighbour there. A
  // sample at least one row and two columns inside the lattice finds each
  // neighbour by that step alone; one nearer the sides asks Neighbour.
  struct TNeighbours {
    int32_t Index = 0;
    int32_t Rows = 0, Columns = 0;
    TkuSamplePoint* Base[2 * kuLatticeDirections] = {};
    ptrdiff_t Step[2 * kuLatticeDirections] = {};
  };
  TNeighbours NeighboursOf(int32_t index) {
    TNeighbours t;
    TkuSamplingPlane& own = Plane(index);
    t.Index = index;
    t.Rows = own.RowCount;
    t.Columns = own.ColumnCount;
    for (int32_t k = 0; k < 2 * kuLatticeDirections; ++k) {
      const TOffset o = OffsetOf(k);
      const int32_t target = index - o.Layer;
      if (target < 0 || target > 3) continue;
      TkuSamplingPlane& plane = Plane(target);
      if (plane.Layer < 0 || own.Layer < 0 || plane.Layer != own.Layer + o.Layer) continue;
      t.Base[k] = plane.Samples.get();
      t.Step[k] = ptrdiff_t(o.Row) * own.ColumnCount + o.Column;
    }
    return t;
  }
  static bool Inside(const TNeighbours& t, const TkuSamplePoint& s) {
    return s.Row >= 1 && s.Row < t.Rows - 1 && s.Column >= 2 && s.Column < t.Columns - 2;
  }
  // Neighbour(t.Index, S, K) for sample S at place At of its plane.
  TkuSamplePoint* NeighbourAt(const TNeighbours& t, const TkuSamplePoint& s, size_t at, bool inside, int32_t k) {
    if (!inside) return Neighbour(t.Index, s, k);
    TkuSamplePoint* base = t.Base[k];
    if (!base) return nullptr;
    TkuSamplePoint& q = base[ptrdiff_t(at) + t.Step[k]];
    return q.Kind == 0 ? nullptr : &q;
  }
  void PrepareLayer(TkuSamplingPlane& plane, TkuSamplingPlane* previous);
  void EvaluateLayer(int32_t layer);
  void PropagateInLayer(TkuSamplingPlane& plane, const TkuSamplePoint& p);
  void FindCrossings();
  void ClusterCrossings();
  void TriangulateLayer();
  void Triangulate(int32_t type, TkuSamplePoint* const corners[4]);
  bool InBand(const TkuSamplePoint& s) const { return !narrow_ || std::fabs(s.Value) <= diagonal_; }

  TkuMarchingTetrahedraComponentA& c_;
  TSysModel& m_;
  TkuImplicitFuncBase& f_;
  const TLattice& l_;
  bool narrow_;
  double inLayer_ = 0;
  double diagonal_ = 0;
  // Which of the component's planes is plane 0 (newest) to 3.
  int32_t order_[4] = {0, 1, 2, 3};
};

void TkuMarchingTetrahedraComponentA::TWorker::PrepareLayer(TkuSamplingPlane& plane, TkuSamplingPlane* previous) {
  if (!narrow_) return;
  const size_t n = size_t(plane.RowCount) * size_t(plane.ColumnCount);
  for (size_t s = 0; s < n; ++s)
    if (plane.Samples[s].Kind != 0) plane.Samples[s].Value = 0;
  if (!previous) return;
  // The distance to each of the nine samples below depends only on whether
  // its row and column differ.
  double reach[2][2];
  for (int32_t a = 0; a < 2; ++a)
    for (int32_t b = 0; b < 2; ++b) {
      const double di = a * l_.Dx, dj = b * l_.Dy;
      reach[a][b] = std::sqrt(di * di + dj * dj + l_.Dz * l_.Dz);
    }
  for (size_t s = 0; s < n; ++s) {
    const TkuSamplePoint& r = previous->Samples[s];
    const double g = std::fabs(r.Value);
    if (r.Kind == 0 || g <= 2 * diagonal_) continue;
    for (int32_t i = std::max(r.Row - 1, 0); i <= std::min(r.Row + 1, plane.RowCount - 1); ++i)
      for (int32_t j = std::max(r.Column - 1, 0); j <= std::min(r.Column + 1, plane.ColumnCount - 1); ++j) {
        TkuSamplePoint& q = plane.At(i, j);
        if (q.Kind == 0) continue;
        const double v = reach[i != r.Row][j != r.Column];
        if (g <= diagonal_ + v) continue;
        const double bound = Sign(r.Value) * (g - v);
        if (std::fabs(bound) > std::fabs(q.Value)) q.Value = bound;
      }
  }
}

void TkuMarchingTetrahedraComponentA::TWorker::PropagateInLayer(TkuSamplingPlane& plane, const TkuSamplePoint& p) {
  const double g = std::fabs(p.Value);
  if (g <= 2 * l_.Dy) return;
  const int32_t back = static_cast<int32_t>(std::min(g / l_.Dy, 2147483647.0 / 4));
  const int32_t ahead = static_cast<int32_t>(std::min(g / l_.Dx, 2147483647.0 / 4));
  for (int32_t i = std::max(p.Row - back, 0); i <= std::min(p.Row + ahead, plane.RowCount - 1); ++i)
    for (int32_t j = std::max(p.Column - back, 0); j <= std::min(p.Column + back, plane.ColumnCount - 1); ++j) {
      TkuSamplePoint& q = plane.At(i, j);
      if (q.Kind == 0 || &q == &p) continue;
      const double di = (i - p.Row) * l_.Dx, dj = (j - p.Column) * l_.Dy;
      const double m = std::sqrt(di * di + dj * dj);
      if (inLayer_ + m >= g) continue;
      const double bound = Sign(p.Value) * (g - m);
      if (std::fabs(bound) > std::fabs(q.Value)) q.Value = bound;
    }
}

void TkuMarchingTetrahedraComponentA::TWorker::EvaluateLayer(int32_t layer) {
  TkuSamplingPlane& plane = Plane(0);
  plane.Layer = layer;
  const float z = static_cast<float>(l_.Z0 + (l_.K0 + layer) * l_.Dz);
  // One pass: the propagation below changes other samples' values only,
  // never their layer or position.
  for (int32_t i = 0; i < plane.RowCount; ++i)
    for (int32_t j = 0; j < plane.ColumnCount; ++j) {
      TkuSamplePoint& s = plane.At(i, j);
      s.Layer = layer;
      s.Position.Z = z;
      if (s.Kind == 0) continue;
      if (narrow_ && std::fabs(s.Value) > inLayer_) continue;
      s.Value = f_.Value(s.Position);
      if (narrow_) PropagateInLayer(plane, s);
    }
}

void TkuMarchingTetrahedraComponentA::TWorker::FindCrossings() {
  TkuSamplingPlane& plane = Plane(0);
  const size_t n = size_t(plane.RowCount) * size_t(plane.ColumnCount);
  const TNeighbours near = NeighboursOf(0);
  for (size_t s = 0; s < n; ++s) {
    TkuSamplePoint& p = plane.Samples[s];
    // Marks go only to the sample itself and to earlier ones (forward
    // directions), so clearing each in its turn clears it before any mark.
    p.Mark = 0;
    // An inactive sample's edges are never filled, so they stay clear.
    if (p.Kind == 0) continue;
    if (p.Value == kNoValue || (narrow_ && std::fabs(p.Value) > diagonal_)) {
      ClearEdges(p);
      continue;
    }
    const bool inside = Inside(near, p);
    for (int32_t k = 0; k < kuLatticeDirections; ++k) {
      TkuTetrahedraEdge& e = p.Edges[k];
      TkuSamplePoint* q = NeighbourAt(near, p, s, inside, k);
      if (!q || q->Value == kNoValue) {
        e = TkuTetrahedraEdge{};
        continue;
      }
      e.Start = &p;
      e.End = q;
      e.Vertex = nullptr;
      const double a = p.Value, b = q->Value;
      if (!((a <= 0 && b >= 0) || (a >= 0 && b <= 0))) continue;
      // Two zero ends put the crossing at the start, where 0/0 would give no
      // position at all.
      const double span = std::fabs(b - a);
      const double t = span > 0 ? std::fabs(a) / span : 0.0;
      const TVector3d ps = ToD(p.Position), qs = ToD(q->Position);
      e.Vertex =
          m_.AddVertex({static_cast<float>(ps.X + (qs.X - ps.X) * t), static_cast<float>(ps.Y + (qs.Y - ps.Y) * t),
                        static_cast<float>(ps.Z + (qs.Z - ps.Z) * t)});
      if (std::fabs(a) >= std::fabs(b))
        q->Mark |= static_cast<uint16_t>((1u << (k + kuLatticeDirections)) | kAnyMark);
      else
        p.Mark |= static_cast<uint16_t>((1u << k) | kAnyMark);
    }
  }
}

void TkuMarchingTetrahedraComponentA::TWorker::ClusterCrossings() {
  TkuSamplingPlane& plane = Plane(1);
  const size_t n = size_t(plane.RowCount) * size_t(plane.ColumnCount);
  std::vector<TkuTetrahedraEdge*> found;
  const TNeighbours near = NeighboursOf(1);
  for (size_t s = 0; s < n; ++s) {
    TkuSamplePoint& p = plane.Samples[s];
    if (p.Kind == 0 || !(p.Mark & kAnyMark) || !InBand(p)) continue;
    found.clear();
    const bool inside = Inside(near, p);
    for (int32_t k = 0; k < 2 * kuLatticeDirections; ++k) {
      if (!(p.Mark & (1u << k))) continue;
      TkuTetrahedraEdge* e = nullptr;
      if (k < kuLatticeDirections) {
        e = &p.Edges[k];
      } else if (TkuSamplePoint* q = NeighbourAt(near, p, s, inside, k)) {
        e = &q->Edges[k - kuLatticeDirections];
        if (e->End != &p) e = nullptr;
      }
      if (e && e->Start && e->Vertex) found.push_back(e);
    }
    if (found.size() < 2) continue;
    double x = 0, y = 0, z = 0;
    for (const TkuTetrahedraEdge* e : found) x += e->Vertex->X, y += e->Vertex->Y, z += e->Vertex->Z;
    const double k = static_cast<double>(found.size());
    TSysVertex* merged =
        m_.AddVertex({static_cast<float>(x / k), static_cast<float>(y / k), static_cast<float>(z / k)});
    merged->VertexColor = kClusterColour;
    for (TkuTetrahedraEdge* e : found) {
      m_.DeleteVertex(e->Vertex, /*DeleteIsolated=*/false);
      e->Vertex = merged;
    }
  }
}

void TkuMarchingTetrahedraComponentA::TWorker::TriangulateLayer() {
  TkuSamplingPlane& plane = Plane(1);
  // Every sample, the outer rows and columns included: a tetrahedron is met
  // from one of its corners only, and near the box's upper sides that corner
  // can be an outer sample, whose tetrahedra would otherwise leave a hole in
  // the mesh. Corners outside the lattice are nil.
  const TNeighbours near = NeighboursOf(1);
  for (int32_t i = 0; i < plane.RowCount; ++i)
    for (int32_t j = 0; j < plane.ColumnCount; ++j) {
      TkuSamplePoint& p = plane.At(i, j);
      if (p.Kind == 0 || !InBand(p)) continue;
      const size_t at = size_t(i) * size_t(plane.ColumnCount) + size_t(j);
      const bool inside = Inside(near, p);
      // The corners of the six tetrahedra are the sample and its forward
      // neighbours; where all lie on one side the surface passes none of
      // them (most of the lattice), whatever the edges.
      TkuSamplePoint* ahead[kuLatticeDirections];
      const int32_t sign = Sign(p.Value);
      bool crossed = sign == 0;
      for (int32_t k = 0; k < kuLatticeDirections; ++k) {
        ahead[k] = NeighbourAt(near, p, at, inside, k);
        crossed = crossed || (ahead[k] && Sign(ahead[k]->Value) != sign);
      }
      if (!crossed) continue;
      for (int32_t type = 0; type < 6; ++type) {
        const int32_t* dirs = kTetrahedra[type];
        TkuSamplePoint* corners[4] = {&p, ahead[dirs[0]], ahead[dirs[1]], ahead[dirs[2]]};
        if (corners[1] && corners[2] && corners[3]) Triangulate(type, corners);
      }
    }
}

void TkuMarchingTetrahedraComponentA::TWorker::Triangulate(int32_t type, TkuSamplePoint* const corners[4]) {
  TkuTetrahedra t;
  int32_t count = 0;
  // Each pair of corners is one lattice offset, so its edge can sit in one
  // slot only: the six slots are known for each kind of tetrahedron.
  for (const TEdgeSlot& slot : EdgeSlots()[size_t(type)]) {
    TkuTetrahedraEdge& e = corners[slot.Corner]->Edges[slot.Direction];
    if (!e.Start || e.End != corners[slot.Other]) return;
    t.Edges[count++] = &e;
  }
  for (int32_t c = 0; c < 4; ++c) t.Corners[c] = corners[c];
  // Clustering can give several edges one vertex.
  TSysVertex* v[6];
  const TkuTetrahedraEdge* first = nullptr;
  int32_t nv = 0;
  for (const TkuTetrahedraEdge* e : t.Edges) {
    if (!e->Vertex) continue;
    bool seen = false;
    for (int32_t k = 0; k < nv; ++k) seen = seen || v[k] == e->Vertex;
    if (seen) continue;
    if (!first) first = e;
    v[nv++] = e->Vertex;
  }
  if (nv != 3 && nv != 4) return;
  const TVector3d a0 = ToD(v[0]->Position()), a1 = ToD(v[1]->Position()), a2 = ToD(v[2]->Position());
  TVector3d n = Cross(Sub(a1, a0), Sub(a2, a0));
  const double len = std::sqrt(Dot(n, n));
  if (len > 0) n = {n.X / len, n.Y / len, n.Z / len};
  const double tS = Dot(Sub(a0, ToD(first->Start->Position)), n);
  const double tE = Dot(Sub(a0, ToD(first->End->Position)), n);
  const bool flag = f_.FlipOrientation;
  const bool g = (Sign(tS) != Sign(tE) || std::fabs(tS) >= std::fabs(tE)) ? flag : !flag;
  const bool f = Sign(tS) == Sign(first->Start->Value);
  TSysVertex* c[3] = {v[0], g == f ? v[1] : v[2], g == f ? v[2] : v[1]};
  m_.AddFacet(c[0], c[1], c[2]);
  if (nv == 3) return;
  // The fourth vertex closes the quadrilateral across the side of the first
  // facet that separates it from that facet's remaining corner.
  const TVector3d p[3] = {ToD(c[0]->Position()), ToD(c[1]->Position()), ToD(c[2]->Position())};
  const TVector3d p4 = ToD(v[3]->Position());
  const TVector3d nf = Cross(Sub(p[1], p[0]), Sub(p[2], p[0]));
  for (int32_t s = 0; s < 3; ++s) {
    const TVector3d& from = p[s];
    const TVector3d m = Cross(Sub(p[(s + 1) % 3], from), nf);
    const double side4 = Dot(Sub(p4, from), m), sideRest = Dot(Sub(p[(s + 2) % 3], from), m);
    if ((side4 > 0 && sideRest < 0) || (side4 < 0 && sideRest > 0)) {
      m_.AddFacet(c[s], v[3], c[(s + 1) % 3]);
      return;
    }
  }
}

void TkuMarchingTetrahedraComponentA::TWorker::Run() {
  for (int32_t p = 0; p < 4; ++p) {
    c_.Planes[p] = std::make_unique<TkuSamplingPlane>(l_.Nx, l_.Ny, p % 2);
    TkuSamplingPlane& plane = *c_.Planes[p];
    for (int32_t i = 0; i < l_.Nx; ++i)
      for (int32_t j = 0; j < l_.Ny; ++j) {
        TkuSamplePoint& s = plane.At(i, j);
        s.Position.X = static_cast<float>(l_.X0 + (l_.I0 + i) * l_.Dx);
        s.Position.Y = static_cast<float>(l_.Y0 + (l_.J0 + j) * l_.Dy);
      }
  }
  PrepareLayer(Plane(0), nullptr);
  for (int32_t i = 0; i <= l_.Nz; ++i) {
    if (i < l_.Nz) {
      EvaluateLayer(i);
      if (i > 0) FindCrossings();
    } else {
      // No layer follows the last one.
      Plane(0).Layer = -1;
    }
    if (i > 0 && c_.ApplyVertexClustering) ClusterCrossings();
    if (i > 1) TriangulateLayer();
    const int32_t last = order_[3];
    order_[3] = order_[2];
    order_[2] = order_[1];
    order_[1] = order_[0];
    order_[0] = last;
    Plane(0).Layer = -1;
    PrepareLayer(Plane(0), &Plane(1));
    c_.SetProgressPercent(100.0f * static_cast<float>(i + 1) / static_cast<float>(l_.Nz + 1));
  }
}

TkuMarchingTetrahedraComponentA::TkuMarchingTetrahedraComponentA() = default;
TkuMarchingTetrahedraComponentA::~TkuMarchingTetrahedraComponentA() = default;

int32_t TkuMarchingTetrahedraComponentA::Execute() {
  SetProgressPercent(0);
  return RunGuarded([&] { Polygonise(); });
}

void TkuMarchingTetrahedraComponentA::Polygonise() {
  if (!OModel) throw Exception("OModel = nil");
  if (!ImplicitFunction) throw Exception("No implicit function to polygonise");
  TSysModel& model = *OModel;
  TkuImplicitFuncBase& f = *ImplicitFunction;
  // A model without links gets them in one pooled build once its facets are
  // all there: the same links as linking each new facet, without a list per
  // crossing vertex made and freed again as clustering merges them.
  const double d = f.SamplingDistance;
  if (d == 0) throw Exception("Sampling distance equal to zero");
  // A negative or non-finite distance gives no lattice, and a tiny one a
  // lattice no memory holds: both are refused before anything is allocated.
  if (!std::isfinite(d) || d < 0) throw Exception("Sampling distance must be a positive number");
  const TVector3f lo = f.BoxMin, hi = f.BoxMax;
  for (float v : {lo.X, lo.Y, lo.Z, hi.X, hi.Y, hi.Z})
    if (!std::isfinite(v)) throw Exception("Bounding box of the implicit function is not finite");
  TLattice l;
  const double s = d * 0.94 * 7.656854249492380195 / 6;
  l.Dx = s / std::sqrt(2.0);
  l.Dy = s / 2;
  l.Dz = s / std::sqrt(2.0);
  l.X0 = lo.X - 1.1 * l.Dx;
  l.Y0 = lo.Y - 1.1 * l.Dy;
  l.Z0 = lo.Z - 1.2 * l.Dz;
  l.Nx = LatticeCount(double{hi.X} - lo.X, l.Dx, 3);
  l.Ny = LatticeCount(double{hi.Y} - lo.Y, l.Dy, 4);
  l.Nz = LatticeCount(double{hi.Z} - lo.Z, l.Dz, 3);
  if (UseSurfaceBox) {
    for (float v :
         {SurfaceBoxMin.X, SurfaceBoxMin.Y, SurfaceBoxMin.Z, SurfaceBoxMax.X, SurfaceBoxMax.Y, SurfaceBoxMax.Z})
      if (!std::isfinite(v)) throw Exception("Surface box of the implicit function is not finite");
    // Every tetrahedron the surface passes has its corners within two lattice
    // edges of it, and the narrow band reaches one diagonal: four diagonals
    // leave the samples at the window's sides far outside both.
    const double reach = 4 * std::sqrt(l.Dx * l.Dx + l.Dy * l.Dy + l.Dz * l.Dz);
    const auto window = [reach](double from, double to, double origin, double step, int32_t& first, int32_t& count) {
      const double a = std::max(std::floor((from - reach - origin) / step), 0.0);
      const double b = std::min(std::ceil((to + reach - origin) / step), double(count) - 1);
      if (!(b >= a)) {
        first = 0;
        count = 0;
        return;
      }
      first = static_cast<int32_t>(a);
      first -= first & 1;
      count = static_cast<int32_t>(b) - first + 1;
    };
    window(SurfaceBoxMin.X, SurfaceBoxMax.X, l.X0, l.Dx, l.I0, l.Nx);
    window(SurfaceBoxMin.Y, SurfaceBoxMax.Y, l.Y0, l.Dy, l.J0, l.Ny);
    window(SurfaceBoxMin.Z, SurfaceBoxMax.Z, l.Z0, l.Dz, l.K0, l.Nz);
  }
  if (int64_t{l.Nx} * l.Ny > MaxSamplesPerLayer)
    throw Exception("Sampling lattice too large: " + std::to_string(l.Nx) + " x " + std::to_string(l.Ny) +
                    " samples a layer, at most " + std::to_string(MaxSamplesPerLayer));
  struct TFreePlanes {
    std::unique_ptr<TkuSamplingPlane>* Planes;
    ~TFreePlanes() {
      for (int32_t p = 0; p < 4; ++p) Planes[p].reset();
    }
  } freePlanes{Planes};
  // A surface box apart from the lattice leaves nothing to sample.
  if (l.Nx > 0 && l.Ny > 0 && l.Nz > 0) TWorker(*this, model, f, l).Run();
  model.BuildVertexFacetLinks(/*UsePool=*/true);
  CheckDuplicateFacets(&model, /*Remove=*/true, /*Colour=*/false);
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
