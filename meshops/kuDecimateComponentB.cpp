#include "meshops/kuDecimateComponentB.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "meshops/VertexTypeDataUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TkuDecimateComponentB);

namespace {

constexpr double kPointWeight = 1e-9;
constexpr int32_t kNone = -1;

inline void AddPlane(double* q, double a, double b, double c, double d, double w) {
  q[0] += w * a * a;
  q[1] += w * a * b;
  q[2] += w * a * c;
  q[3] += w * a * d;
  q[4] += w * b * b;
  q[5] += w * b * c;
  q[6] += w * b * d;
  q[7] += w * c * c;
  q[8] += w * c * d;
  q[9] += w * d * d;
}

// Solves A x = -b for the upper-left block A and last column b of Q by
// elimination with partial pivoting; false when A is singular. Rows are
// exchanged by their pointers, and the entries below the diagonal are not
// worked out, as nothing reads them.
bool SolveOptimum(const double* q, double x[3]) {
  double r0[4] = {q[0], q[1], q[2], -q[3]}, r1[4] = {q[1], q[4], q[5], -q[6]}, r2[4] = {q[2], q[5], q[7], -q[8]};
  double* a = r0;
  double* b = r1;
  double* c = r2;
  double* p = a;
  if (std::fabs(b[0]) > std::fabs(p[0])) p = b;
  if (std::fabs(c[0]) > std::fabs(p[0])) p = c;
  if (p[0] == 0.0) return false;
  if (p == b)
    std::swap(a, b);
  else if (p == c)
    std::swap(a, c);
  const double fb = b[0] / a[0];
  b[1] -= fb * a[1];
  b[2] -= fb * a[2];
  b[3] -= fb * a[3];
  const double fc = c[0] / a[0];
  c[1] -= fc * a[1];
  c[2] -= fc * a[2];
  c[3] -= fc * a[3];
  if (std::fabs(c[1]) > std::fabs(b[1])) std::swap(b, c);
  if (b[1] == 0.0) return false;
  const double f = c[1] / b[1];
  c[2] -= f * b[2];
  c[3] -= f * b[3];
  if (c[2] == 0.0) return false;
  x[2] = c[3] / c[2];
  x[1] = (b[3] - b[2] * x[2]) / b[1];
  x[0] = (a[3] - a[1] * x[1] - a[2] * x[2]) / a[0];
  return std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
}

double QuadricCost(const double* q, const double x[3]) {
  return q[0] * x[0] * x[0] + 2 * q[1] * x[0] * x[1] + 2 * q[2] * x[0] * x[2] + 2 * q[3] * x[0] + q[4] * x[1] * x[1] +
         2 * q[5] * x[1] * x[2] + 2 * q[6] * x[1] + q[7] * x[2] * x[2] + 2 * q[8] * x[2] + q[9];
}

// A vertex's quadric: the upper triangle of the symmetric 4 x 4 matrix, row
// by row (q11 q12 q13 q14 q22 q23 q24 q33 q34 q44).
struct TQuadric {
  double Q[10];
};

// A candidate edge between V[0] and V[1]. Key is minus the contraction cost;
// HeapIndex is kNone while the pair is out of the heap. The pair is listed at
// both ends (see TPairLink). Stamp
// is the contraction that last re-evaluated it; its valid mark holds only
// while neither end has lost its marks since (see Invalid).
struct TPair {
  int32_t V[2] = {kNone, kNone};
  TVector3f Position{};
  float Key = 0;
  int32_t Stamp = 0;
  int32_t HeapIndex = kNone;
  uint8_t Valid = 0;
};

// An entry of a vertex's pair list: the pair and its other end, so that
// walks over neighbours read the list alone. A vertex's entries lie side by
// side, eight to a cache line; the newest is listed first.
struct TPairLink {
  int32_t Other;
  int32_t Pair;
};
constexpr int32_t kLinkSlots = 8;

// A binary max-heap of pairs by key, each pair knowing its position so that
// a re-evaluated pair moves in place. Keys sit beside the pair numbers, so
// that sifting reads one array. Children of position i are 2i + 1 and
// 2i + 2; equal keys are not reordered.
class TPairHeap {
 public:
  explicit TPairHeap(std::vector<TPair>& Pairs) : pairs_(Pairs) {}

  bool IsEmpty() const { return items_.empty(); }
  void Clear() { items_.clear(); }
  void Reserve(size_t n) { items_.reserve(n); }

  void Push(int32_t p) {
    items_.push_back({pairs_[p].Key, p});
    SiftUp(static_cast<int32_t>(items_.size()) - 1);
  }
  int32_t Pop() {
    const int32_t last = static_cast<int32_t>(items_.size()) - 1;
    Swap(0, last);
    const int32_t p = items_.back().Pair;
    items_.pop_back();
    if (!items_.empty()) SiftDown(0);
    return p;
  }
  void Remove(int32_t index) {
    const int32_t last = static_cast<int32_t>(items_.size()) - 1;
    Swap(index, last);
    items_.pop_back();
    // The item moved into Index may belong higher or lower.
    if (index != last) Update(index);
  }
  // Restores the order after the key of the pair at Index changed.
  void Rekey(int32_t index) {
    items_[static_cast<size_t>(index)].Key = pairs_[items_[static_cast<size_t>(index)].Pair].Key;
    Update(index);
  }

 private:
  struct TItem {
    float Key;
    int32_t Pair;
  };

  void Update(int32_t index) {
    if (index > 0 && items_[index].Key > items_[(index - 1) / 2].Key)
      SiftUp(index);
    else
      SiftDown(index);
  }
  void SiftUp(int32_t index) {
    const TItem item = items_[index];
    while (index > 0) {
      const int32_t parent = (index - 1) / 2;
      if (!(items_[parent].Key < item.Key)) break;
      Place(index, items_[parent]);
      index = parent;
    }
    Place(index, item);
  }
  void SiftDown(int32_t index) {
    const TItem item = items_[index];
    const int32_t count = static_cast<int32_t>(items_.size());
    for (;;) {
      int32_t child = 2 * index + 1;
      if (child >= count) break;
      if (child + 1 < count && items_[child + 1].Key > items_[child].Key) ++child;
      if (!(items_[child].Key > item.Key)) break;
      Place(index, items_[child]);
      index = child;
    }
    Place(index, item);
  }
  void Swap(int32_t i, int32_t j) {
    const TItem t = items_[i];
    Place(i, items_[j]);
    Place(j, t);
  }
  void Place(int32_t index, const TItem& item) {
    items_[index] = item;
    pairs_[item.Pair].HeapIndex = index;
  }

  std::vector<TPair>& pairs_;
  std::vector<TItem> items_;
};

// A facet of the flat copy, in one cache line: its corners (vertex numbers),
// for each corner the next corner in that vertex's list, its normals now and
// at the start, its area at the start and its state bits.
struct alignas(64) TFacetData {
  int32_t Corner[3];
  int32_t Next[3];
  TVector3f Normal;
  TVector3f StartNormal;
  float Area;
  uint8_t State;
};

// Vertex state bits.
constexpr uint8_t kDead = 1;       // merged away, or left without facets
constexpr uint8_t kRim = 2;        // a rim vertex, or a complex one with a one-facet side
constexpr uint8_t kMoved = 4;      // took a pair's position
constexpr uint8_t kPaired = 8;     // a corner of a facet being reduced (a selected one with Selection)
constexpr uint8_t kAppended = 16;  // took another vertex's corners after its own

// Facet state bits; bits 0 to 2 flag the sides that have a pair (side i from
// corner i to corner (i + 1) mod 3).
constexpr uint8_t kAlive = 8;
constexpr uint8_t kSelected = 16;
constexpr uint8_t kTextured = 32;
constexpr uint8_t kChanged = 64;  // corners or normal to be written back

// What the run borrows of the model's vertices, given back however it ends,
// in one walk: their scratch pointers go back to nil, and mark 0x40 comes
// back cleared.
class TVertexLoan {
 public:
  explicit TVertexLoan(TSysModel& M) : m_(M) {}
  ~TVertexLoan() {
    if (!armed_) return;
    for (TSysVertex* v : m_.Vertices) {
      v->LinkTarget = nullptr;
      v->Flags &= ~wfMark40;
    }
  }
  TVertexLoan(const TVertexLoan&) = delete;
  TVertexLoan& operator=(const TVertexLoan&) = delete;
  void Arm() { armed_ = true; }

 private:
  TSysModel& m_;
  bool armed_ = false;
};

// The contraction on a flat copy of the mesh: vertices and facets by their
// place in the model's lists, each vertex with the list of its facet corners
// (corner 4f + k is corner k of facet f) in the order the model's pooled
// links would give, and with the list of its pairs. The model is read once
// and written once, however the run ends.
class TDecimatorB {
 public:
  TDecimatorB(TkuDecimateComponentB& C, TSysModel& M) : c_(C), m_(M), loan_(M), heap_(pairs_) {}
  TDecimatorB(const TDecimatorB&) = delete;
  TDecimatorB& operator=(const TDecimatorB&) = delete;

  void Run();

 private:
  int32_t TargetCount() const;
  void Read();
  void Classify();
  void Normalise();
  void WriteBack();
  // Rewrites the model's link lists from the corner lists.
  void Relink();

  int32_t Corner(int32_t f, int k) const { return facets_[static_cast<size_t>(f)].Corner[k]; }
  // Corner c is corner c mod 4 of facet c / 4 (the numbers 4f + 3 are not
  // used): the walks along the corner lists take a shift and a mask where a
  // numbering by threes would take two divisions.
  static int32_t CornerNumber(int32_t f, int k) { return 4 * f + k; }
  static int32_t FacetOf(int32_t c) { return c >> 2; }
  static int CornerIndex(int32_t c) { return c & 3; }
  // The corners after and before corner c of its facet, by a table rather
  // than by remainders.
  int32_t CornerAfter(int32_t c) const {
    static constexpr int8_t kAfter[4] = {1, 2, 0, 0};
    return facets_[static_cast<size_t>(FacetOf(c))].Corner[kAfter[CornerIndex(c)]];
  }
  int32_t CornerBefore(int32_t c) const {
    static constexpr int8_t kBefore[4] = {2, 0, 1, 0};
    return facets_[static_cast<size_t>(FacetOf(c))].Corner[kBefore[CornerIndex(c)]];
  }
  int32_t& CornerAt(int32_t c) { return facets_[static_cast<size_t>(FacetOf(c))].Corner[CornerIndex(c)]; }
  int32_t NextCorner(int32_t c) const { return facets_[static_cast<size_t>(FacetOf(c))].Next[CornerIndex(c)]; }
  int32_t& NextCorner(int32_t c) { return facets_[static_cast<size_t>(FacetOf(c))].Next[CornerIndex(c)]; }
  bool FacetHas(int32_t f, int32_t v) const { return Corner(f, 0) == v || Corner(f, 1) == v || Corner(f, 2) == v; }
  int IndexOfVertex(int32_t f, int32_t v) const {
    return Corner(f, 0) == v ? 0 : Corner(f, 1) == v ? 1 : Corner(f, 2) == v ? 2 : 3;
  }
  bool Dead(int32_t v) const { return (marks_[v].State & kDead) != 0; }
  // A contraction takes the valid marks of the pairs of the kept vertex's
  // neighbours, except the pairs it re-evaluated; noting the contraction at
  // each neighbour does that without visiting the pairs.
  bool Invalid(const TPair& p) const {
    return !p.Valid || p.Stamp < marks_[p.V[0]].MarksLost || p.Stamp < marks_[p.V[1]].MarksLost;
  }
  bool OnRim(int32_t v) const { return (marks_[v].State & kRim) != 0; }
  // The facets at V, one per corner, in list order.
  template <class Body>
  void ForEachFacet(int32_t v, Body&& body) const {
    for (int32_t c = firstCorner_[v]; c != kNone; c = NextCorner(c)) body(FacetOf(c));
  }
  // The number of facets at A that have B as a corner, by the edge classes
  // (no facet, interior, rim, non-manifold).
  uint8_t ClassifySide(int32_t a, int32_t b) const;
  // Whether every side at V is met by exactly two facets at V: each facet a
  // proper triangle, the corners after V all different and the same set as
  // the corners before V. Mark holds a stamp per vertex, below Stamp.
  bool ClosedFan(int32_t v, std::vector<uint32_t>& mark, uint32_t stamp) const;

  static int SlotAt(const TPair& p, int32_t v) { return p.V[0] == v ? 0 : 1; }
  static int32_t OtherEnd(const TPair& p, int32_t v) { return p.V[0] == v ? p.V[1] : p.V[0]; }
  void LinkPair(int32_t p, int slot);
  void UnlinkPair(int32_t p, int slot);
  // Visits the pairs of V, newest first; the body may unlink the pair it is
  // given, and link pairs at other vertices.
  template <class Body>
  void ForEachPair(int32_t v, Body&& body) {
    for (int32_t i = linkCount_[v]; i-- > 0;) body(links_[static_cast<size_t>(linkStart_[v] + i)].Pair);
  }
  // Visits the other ends of V's pairs, in no particular order.
  template <class Body>
  void ForEachNeighbour(int32_t v, Body&& body) const {
    const TPairLink* l = &links_[static_cast<size_t>(linkStart_[v])];
    for (int32_t i = 0, n = linkCount_[v]; i < n; ++i) body(l[i].Other);
  }

  void BuildQuadric(int32_t v);
  void Evaluate(int32_t p);
  bool IsValid(int32_t p);
  // IsValid for a pair with end A, whose pair neighbours carry Seen
  // (not read with Selection).
  bool IsValidMarked(int32_t p, int32_t a, int32_t seen);
  int32_t MarkNeighbours(int32_t a);
  // A1 and A2: the third corners of the first two facets of V1's list over
  // the edge to V2 (kNone for a missing or degenerate one), F1 and F2 those
  // facets; Third whether the list has another; around_ the other two
  // corners of each of V1's facets not over the edge, in list order.
  bool BreaksTopology(int32_t v1, int32_t v2, int32_t a1, int32_t a2, int32_t f1, int32_t f2, bool third);
  bool FoldTestPasses(const TPair& p);
  bool VertexTexCoord(int32_t v, TVector2f& uv) const;
  void MakePairs();
  void Contract(int32_t p);
  void DeleteFacet(int32_t f);
  void TakeOut(int32_t p);
  void DeletePair(int32_t p);

  TkuDecimateComponentB& c_;
  TSysModel& m_;
  TVertexLoan loan_;

  // Vertices.
  std::vector<TSysVertex*> vertex_;
  std::vector<int32_t> ordinal_;  // what the vertices' scratch pointers point at
  std::vector<TVector3f> position_;
  // Built for the paired vertices only.
  std::unique_ptr<TQuadric[]> quadric_;
  std::vector<int32_t> firstCorner_, lastCorner_, facetCount_;
  // Pair lists: linkCount_[v] entries of links_ from linkStart_[v], room
  // for linkRoom_[v]; a full list moves to the end of links_ with twice the
  // room.
  std::vector<TPairLink> links_;
  std::vector<int32_t> linkStart_, linkCount_, linkRoom_;
  // What walks over neighbours read of each vertex, side by side: its state
  // bits, the stamps of the common-neighbour count and the contraction that
  // last took its pairs' valid marks.
  struct TVertexMarks {
    int32_t Seen = 0;
    int32_t Counted = 0;
    int32_t MarksLost = 0;
    // The stamp of the topology guard's last ring mark.
    int32_t Ring = 0;
    uint8_t State = 0;
  };
  std::vector<TVertexMarks> marks_;
  // Facets.
  std::vector<TSysFacet*> facet_;
  std::vector<TFacetData> facets_;
  // The candidate normals of the last fold test, in the order it met the
  // facets: the order of the kept vertex's list after the contraction.
  std::vector<TVector3f> candidates_;
  std::vector<int32_t> deleted_;  // in the order they went
  int32_t liveFacets_ = 0;
  std::vector<int32_t> shared_;  // the facets over the edge being contracted
  std::vector<int32_t> judged_;  // the kept vertex's pairs, as re-evaluated
  std::vector<std::array<int32_t, 2>> around_;
  // Pairs.
  std::vector<TPair> pairs_;
  TPairHeap heap_;

  TVector3d centre_{};
  double scale_ = 1.0;
  int32_t seenStamp_ = 0;
  int32_t countStamp_ = 0;
  int32_t evalStamp_ = 0;
  int32_t ringStamp_ = 0;
  bool normalised_ = false;
  bool read_ = false;
};

int32_t TDecimatorB::TargetCount() const {
  const int32_t n = m_.Facets.Count;
  if (c_.DecimationType == dtTrianglesAfter) return std::max(4, c_.TrianglesAfter);
  if (c_.Selection) {
    int64_t s = 0;
    for (TSysFacet* f : m_.Facets) s += (f->Flags & vfSelected) != 0;
    const double cut = std::nearbyint(static_cast<double>(s) * (100.0 - c_.Percentage) / 100.0);
    return static_cast<int32_t>(std::max(4.0, n - cut));
  }
  return static_cast<int32_t>(std::max(4.0, std::nearbyint(n * static_cast<double>(c_.Percentage) / 100.0)));
}

void TDecimatorB::Run() {
  if (c_.DecimationType == dtTrianglesAfter && c_.TrianglesAfter >= m_.Facets.Count) return;
  if (c_.DecimationType == dtPercentage && c_.Percentage == 100.0f) return;
  const int32_t target = TargetCount();
  if (target >= m_.Facets.Count) return;

  // Corner numbers are four to a facet; refused before anything of the
  // model is touched.
  if (m_.Facets.Count > std::numeric_limits<int32_t>::max() / 4)
    throw EInvalidOperation("The model has too many facets to be decimated");
  // Structures filed by position or by side would go stale under the
  // changes written back.
  m_.FreeEdgeList();
  m_.Facets.FreeSearchCube();
  m_.Vertices.FreeSearchCube();
  // The read sets every vertex's scratch pointer.
  loan_.Arm();

  // Nothing of the mesh changes until the write-back; from the first
  // contraction on, every way out writes what the run reached.
  Read();
  read_ = true;
  try {
    Classify();
    Normalise();
    // Pairs join corners of selected facets, and a contraction builds the
    // kept vertex's quadric anew from its facets, which were all facets at
    // paired vertices: no other vertex's quadric or facet's area is read.
    for (size_t f = 0; f < facet_.size(); ++f) {
      const int32_t a = Corner(static_cast<int32_t>(f), 0), b = Corner(static_cast<int32_t>(f), 1),
                    d = Corner(static_cast<int32_t>(f), 2);
      if (!((marks_[a].State | marks_[b].State | marks_[d].State) & kPaired)) continue;
      const TVector3f p0 = position_[static_cast<size_t>(a)];
      const TVector3f p1 = position_[static_cast<size_t>(b)];
      const TVector3f p2 = position_[static_cast<size_t>(d)];
      facets_[f].Area = 0.5f * VectorLength3f(VectorCross3f(VectorSub3f(p2, p0), VectorSub3f(p1, p0)));
    }
    for (int32_t v = 0; v < static_cast<int32_t>(vertex_.size()); ++v)
      if (marks_[v].State & kPaired) BuildQuadric(v);
    MakePairs();

    const int32_t startCount = liveFacets_;
    const int32_t step = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint((startCount - target) / 70.0)));
    int32_t lastCount = startCount;
    int32_t percent = 30;
    while (!heap_.IsEmpty() && target < liveFacets_) {
      const int32_t p = heap_.Pop();
      TPair& pair = pairs_[p];
      pair.HeapIndex = kNone;
      if (Dead(pair.V[0]) || Dead(pair.V[1])) continue;
      if (Invalid(pair) && !IsValid(p)) continue;
      if (!FoldTestPasses(pair)) continue;
      Contract(p);
      if (c_.ProgressGauge && lastCount - liveFacets_ > step) {
        lastCount = liveFacets_;
        c_.SetProgressPercent(static_cast<float>(std::min(++percent, 99)));
      }
    }
  } catch (...) {
    WriteBack();
    throw;
  }
  WriteBack();
}

void TDecimatorB::Read() {
  const size_t nv = static_cast<size_t>(m_.Vertices.Count);
  const size_t nf = static_cast<size_t>(m_.Facets.Count);
  vertex_.reserve(nv);
  ordinal_.resize(nv);
  position_.reserve(nv);
  for (TSysVertex* v : m_.Vertices) {
    const size_t i = vertex_.size();
    ordinal_[i] = static_cast<int32_t>(i);
    v->LinkTarget = &ordinal_[i];
    vertex_.push_back(v);
    position_.push_back(v->Position());
  }
  marks_.assign(nv, TVertexMarks{});
  facetCount_.assign(nv, 0);
  firstCorner_.assign(nv, kNone);
  lastCorner_.assign(nv, kNone);
  facet_.reserve(nf);
  facets_.reserve(nf);
  // A facet taken out of its lists is recorded without allocating, so that
  // the write-back after a throw deletes it from the model too.
  deleted_.reserve(nf);
  size_t paired = 0, reduced = 0;
  for (TSysFacet* f : m_.Facets) {
    const int32_t index = static_cast<int32_t>(facets_.size());
    TFacetData& d = facets_.emplace_back();
    for (int k = 0; k < 3; ++k) {
      const TSysVertex* c = f->Vertex[k];
      if (!c || !c->LinkTarget) throw EInvalidOperation("A facet has a corner that is not a vertex of the model");
      d.Corner[k] = *static_cast<const int32_t*>(c->LinkTarget);
      d.Next[k] = kNone;
    }
    d.Normal = d.StartNormal = f->Normal;
    d.Area = 0;
    d.State =
        static_cast<uint8_t>(kAlive | ((f->Flags & vfSelected) ? kSelected : 0) | (f->GetTexCoords() ? kTextured : 0));
    const bool reduce = !c_.Selection || (d.State & kSelected);
    reduced += reduce;
    // Facet by facet, corner by corner: the order of the model's own links.
    for (int k = 0; k < 3; ++k) {
      const int32_t c = CornerNumber(index, k);
      const int32_t v = d.Corner[k];
      if (lastCorner_[v] == kNone)
        firstCorner_[v] = c;
      else
        NextCorner(lastCorner_[v]) = c;
      lastCorner_[v] = c;
      ++facetCount_[v];
      uint8_t& state = marks_[static_cast<size_t>(v)].State;
      if (reduce && !(state & kPaired)) {
        ++paired;
        state |= kPaired;
      }
    }
    facet_.push_back(f);
  }
  liveFacets_ = static_cast<int32_t>(nf);
  quadric_.reset(new TQuadric[nv]);
  // Only paired vertices have pairs. The lists start on cache lines, and
  // links_ is not reallocated while the lists stay within the room reserved
  // for moving them.
  links_.reserve(static_cast<size_t>(kLinkSlots) * (paired + paired / 2) + kLinkSlots);
  links_.resize(static_cast<size_t>(kLinkSlots) * paired + kLinkSlots);
  const size_t offset = (64 - reinterpret_cast<uintptr_t>(links_.data()) % 64) % 64 / sizeof(TPairLink);
  linkStart_.assign(nv, 0);
  linkRoom_.assign(nv, 0);
  for (size_t v = 0, next = offset; v < nv; ++v)
    if (marks_[v].State & kPaired) {
      linkStart_[v] = static_cast<int32_t>(next);
      linkRoom_[v] = kLinkSlots;
      next += kLinkSlots;
    }
  linkCount_.assign(nv, 0);
  around_.reserve(32);
  // Pairs are sides of the facets reduced, most of them shared by two.
  pairs_.reserve(3 * reduced / 2 + paired);
  heap_.Reserve(3 * reduced / 2 + paired);
}

uint8_t TDecimatorB::ClassifySide(int32_t a, int32_t b) const {
  int32_t shared = 0;
  ForEachFacet(a, [&](int32_t f) { shared += FacetHas(f, b); });
  return shared == 0 ? ecNoFacet : shared == 1 ? ecBoundary : shared == 2 ? ecInterior : ecNonManifold;
}

bool TDecimatorB::ClosedFan(int32_t v, std::vector<uint32_t>& mark, uint32_t stamp) const {
  constexpr int32_t kMaxFan = 16;
  if (facetCount_[v] > kMaxFan) return false;
  int32_t before[kMaxFan];
  int32_t n = 0;
  // The corners after V take Stamp, each once.
  for (int32_t c = firstCorner_[v]; c != kNone; c = NextCorner(c)) {
    const int32_t f = FacetOf(c);
    const int32_t a = Corner(f, 0), b = Corner(f, 1), d = Corner(f, 2);
    if (a == b || b == d || a == d) return false;
    uint32_t& after = mark[static_cast<size_t>(CornerAfter(c))];
    if (after == stamp) return false;
    after = stamp;
    before[n++] = CornerBefore(c);
  }
  // As many corners before V, each one of those after V and none twice (it
  // takes Stamp + 1): the same set.
  for (int32_t i = 0; i < n; ++i) {
    uint32_t& m = mark[static_cast<size_t>(before[i])];
    if (m != stamp) return false;
    m = stamp + 1;
  }
  return true;
}

void TDecimatorB::Classify() {
  // A vertex's type is the highest class of the sides at it (rim over
  // interior, non-manifold over both). The counts of shared facets come
  // from one walk over the vertex's facets, counted at the corners (and
  // cleared again by a second walk).
  const int32_t nv = static_cast<int32_t>(vertex_.size());
  std::vector<uint8_t> type(static_cast<size_t>(nv), vtIsolated);
  std::vector<uint8_t> outgoingRim(static_cast<size_t>(nv), 0);
  std::vector<int32_t> shared(static_cast<size_t>(nv), 0);
  std::vector<uint32_t> mark(static_cast<size_t>(nv), 0);
  for (int32_t v = 0; v < nv; ++v) {
    if (facetCount_[v] == 0) continue;
    // Every side of a closed fan is an interior one, and none leaves V on a
    // rim; the count of shared facets would say the same at more cost.
    if (ClosedFan(v, mark, 2 * static_cast<uint32_t>(v) + 1)) {
      type[v] = std::max(vtInterior, ecInterior);
      continue;
    }
    ForEachFacet(v, [&](int32_t f) {
      for (int k = 0; k < 3; ++k) {
        const int32_t u = Corner(f, k);
        if ((k > 0 && u == Corner(f, 0)) || (k > 1 && u == Corner(f, 1))) continue;
        ++shared[static_cast<size_t>(u)];
      }
    });
    auto classOf = [&](int32_t u) {
      const int32_t n = shared[static_cast<size_t>(u)];
      return n == 1 ? ecBoundary : n == 2 ? ecInterior : ecNonManifold;
    };
    uint8_t t = vtInterior;
    for (int32_t c = firstCorner_[v]; c != kNone; c = NextCorner(c)) {
      const int32_t f = FacetOf(c);
      t = std::max({t, classOf(CornerAfter(c)), classOf(CornerBefore(c))});
      if (classOf(Corner(f, (IndexOfVertex(f, v) + 1) % 3)) == ecBoundary) outgoingRim[v] = 1;
    }
    type[v] = t;
    ForEachFacet(v, [&](int32_t f) {
      for (int k = 0; k < 3; ++k) shared[static_cast<size_t>(Corner(f, k))] = 0;
    });
  }
  // A vertex whose facets all have both other corners on a rim is complex;
  // the vertices are taken in order, each seeing the types before it. Only
  // a corner of a rim vertex's facets has a rim corner at all (the walk
  // turns vertices complex but makes no new rim vertex).
  std::vector<uint8_t> nearRim(static_cast<size_t>(nv), 0);
  for (int32_t v = 0; v < nv; ++v)
    if (type[v] == vtBoundary)
      ForEachFacet(v, [&](int32_t f) {
        for (int k = 0; k < 3; ++k) nearRim[static_cast<size_t>(Corner(f, k))] = 1;
      });
  for (int32_t v = 0; v < nv; ++v) {
    if (!nearRim[v] || facetCount_[v] == 0) continue;
    int32_t rimCorners = 0;
    ForEachFacet(v, [&](int32_t f) {
      for (int k = 0; k < 3; ++k) rimCorners += Corner(f, k) != v && type[Corner(f, k)] == vtBoundary;
    });
    if (rimCorners > 2 && rimCorners == 2 * facetCount_[v]) {
      type[v] = vtComplex;
      vertex_[v]->VertexColor = kVertexColourComplex;
    }
  }
  // On a rim: a rim vertex, or a complex one with a one-facet side (the
  // corners of a one-facet-wide strip classify as complex).
  for (int32_t v = 0; v < nv; ++v)
    if (type[v] == vtBoundary || (type[v] == vtComplex && outgoingRim[v])) marks_[v].State |= kRim;
}

void TDecimatorB::Normalise() {
  const double n = static_cast<double>(vertex_.size());
  if (n == 0) return;
  TVector3d sum{};
  double squares = 0;
  for (const TVector3f& p : position_) {
    sum.X += p.X, sum.Y += p.Y, sum.Z += p.Z;
    squares += double{p.X} * p.X + double{p.Y} * p.Y + double{p.Z} * p.Z;
  }
  centre_ = {sum.X / n, sum.Y / n, sum.Z / n};
  const double h = (centre_.X + centre_.Y + centre_.Z) / 3;
  const double meanSquare = squares / (3 * n);
  const double spread = meanSquare - h * h;
  // Coincident vertices leave only rounding noise in the spread; scaling by
  // it would blow the mesh up to no purpose.
  scale_ = spread > 1e-12 * meanSquare && spread > 0 ? 1.0 / std::sqrt(spread) : 1.0;
  for (TVector3f& p : position_)
    p = {static_cast<float>((p.X - centre_.X) * scale_), static_cast<float>((p.Y - centre_.Y) * scale_),
         static_cast<float>((p.Z - centre_.Z) * scale_)};
  normalised_ = true;
}

void TDecimatorB::WriteBack() {
  if (!read_) return;
  read_ = false;
  // Links that exist are rewritten in place as a rebuild would give them;
  // without links, they are built at the end. Either way the links go
  // before the facets do: they list facets that are about to go and
  // corners that are about to change.
  const bool relink = m_.LinksBuilt;
  if (!relink) m_.FreeVertexFacetLinks();
  for (size_t f = 0; f < facet_.size(); ++f) {
    if ((facets_[f].State & (kAlive | kChanged)) != (kAlive | kChanged)) continue;
    TSysFacet* facet = facet_[f];
    for (int k = 0; k < 3; ++k) facet->Vertex[k] = vertex_[static_cast<size_t>(Corner(static_cast<int32_t>(f), k))];
    facet->Normal = facets_[f].Normal;
  }
  if (relink) {
    try {
      Relink();
    } catch (...) {
      // Half-rewritten lists are no links: the rebuild starts afresh.
      m_.FreeVertexFacetLinks();
      throw;
    }
  }
  {
    // The facets that go are in no vertex's list any more: without anyone
    // listening, their removal need not look for them there.
    std::optional<TRestoreOnExit<bool>> quiet;
    if (relink && !m_.OnFacetRemoving) quiet.emplace(m_.LinksBuilt, false);
    for (int32_t f : deleted_) m_.DeleteFacet(facet_[static_cast<size_t>(f)], /*DeleteIsolatedVertices=*/false);
  }
  for (size_t v = 0; v < vertex_.size(); ++v) {
    if (marks_[v].State & kDead) {
      m_.DeleteVertex(vertex_[v], /*DeleteIsolated=*/false);
    } else if (normalised_ && (marks_[v].State & kMoved)) {
      const TVector3f& p = position_[v];
      vertex_[v]->SetPosition({static_cast<float>(p.X / scale_ + centre_.X),
                               static_cast<float>(p.Y / scale_ + centre_.Y),
                               static_cast<float>(p.Z / scale_ + centre_.Z)});
    }
  }
  m_.BuildVertexFacetLinks(/*UsePool=*/true);
}

void TDecimatorB::Relink() {
  // A rebuild lists a vertex's facets in list order, a facet once for each
  // corner the vertex holds: its corners by number. A vertex's corners are
  // in that order unless a contraction appended another vertex's.
  std::vector<int32_t> corners;
  std::vector<const TSysFacet*> facets;
  for (size_t v = 0; v < vertex_.size(); ++v) {
    facets.clear();
    const auto put = [&](int32_t c) { facets.push_back(facet_[static_cast<size_t>(FacetOf(c))]); };
    if (marks_[v].State & kAppended) {
      corners.clear();
      bool ordered = true;
      for (int32_t c = firstCorner_[v]; c != kNone; c = NextCorner(c)) {
        ordered = ordered && (corners.empty() || corners.back() < c);
        corners.push_back(c);
      }
      if (!ordered) std::sort(corners.begin(), corners.end());
      for (const int32_t c : corners) put(c);
    } else {
      for (int32_t c = firstCorner_[v]; c != kNone; c = NextCorner(c)) put(c);
    }
    SetFacetLinks(vertex_[v], facets.data(), facets.size());
  }
}

void TDecimatorB::LinkPair(int32_t p, int slot) {
  const int32_t v = pairs_[p].V[slot];
  if (linkCount_[v] == linkRoom_[v]) {
    const size_t from = static_cast<size_t>(linkStart_[v]);
    const size_t to = links_.size();
    const int32_t room = std::max(2 * linkRoom_[v], kLinkSlots);
    links_.resize(to + static_cast<size_t>(room));
    std::copy_n(links_.begin() + static_cast<ptrdiff_t>(from), linkCount_[v],
                links_.begin() + static_cast<ptrdiff_t>(to));
    linkStart_[v] = static_cast<int32_t>(to);
    linkRoom_[v] = room;
  }
  links_[static_cast<size_t>(linkStart_[v] + linkCount_[v]++)] = {pairs_[p].V[1 - slot], p};
}

void TDecimatorB::UnlinkPair(int32_t p, int slot) {
  const int32_t v = pairs_[p].V[slot];
  TPairLink* l = &links_[static_cast<size_t>(linkStart_[v])];
  TPairLink* end = l + linkCount_[v];
  TPairLink* at = std::find_if(l, end, [p](const TPairLink& e) { return e.Pair == p; });
  if (at == end) return;
  std::copy(at + 1, end, at);
  --linkCount_[v];
}

void TDecimatorB::BuildQuadric(int32_t v) {
  double* q = quadric_[v].Q;
  const TVector3f& at = position_[v];
  const double px = at.X, py = at.Y, pz = at.Z;
  std::fill(q, q + 10, 0.0);
  q[0] = q[4] = q[7] = kPointWeight;
  q[3] = -kPointWeight * px;
  q[6] = -kPointWeight * py;
  q[8] = -kPointWeight * pz;
  q[9] = kPointWeight * (px * px + py * py + pz * pz);
  ForEachFacet(v, [&](int32_t f) {
    const TVector3f& n = facets_[f].Normal;
    AddPlane(q, n.X, n.Y, n.Z, -(n.X * px + n.Y * py + n.Z * pz), facets_[f].Area);
  });
  if (!OnRim(v) || !c_.DecimateBoundary) return;
  // Planes upright on the rim keep rim vertices on their rim.
  ForEachFacet(v, [&](int32_t f) {
    for (int k = 0; k < 3; ++k) {
      const int32_t w = Corner(f, k);
      if (w == v || !OnRim(w)) continue;
      const TVector3f& pw = position_[w];
      const double ex = px - pw.X, ey = py - pw.Y, ez = pz - pw.Z;
      const TVector3f& n = facets_[f].Normal;
      double a = ey * n.Z - ez * n.Y, b = ez * n.X - ex * n.Z, c = ex * n.Y - ey * n.X;
      const double len = std::sqrt(a * a + b * b + c * c);
      if (len == 0) continue;
      a /= len, b /= len, c /= len;
      AddPlane(q, a, b, c, -(a * px + b * py + c * pz), ex * ex + ey * ey + ez * ez);
    }
  });
}

void TDecimatorB::Evaluate(int32_t p) {
  TPair& pair = pairs_[p];
  double q[10];
  const double* q1 = quadric_[pair.V[0]].Q;
  const double* q2 = quadric_[pair.V[1]].Q;
  for (int i = 0; i < 10; ++i) q[i] = q1[i] + q2[i];
  double x[3];
  if (!SolveOptimum(q, x)) {
    const TVector3f& a = position_[pair.V[0]];
    const TVector3f& b = position_[pair.V[1]];
    x[0] = (double{a.X} + b.X) / 2;
    x[1] = (double{a.Y} + b.Y) / 2;
    x[2] = (double{a.Z} + b.Z) / 2;
  }
  pair.Position = {static_cast<float>(x[0]), static_cast<float>(x[1]), static_cast<float>(x[2])};
  pair.Key = static_cast<float>(-QuadricCost(q, x));
}

bool TDecimatorB::IsValid(int32_t p) {
  const int32_t a = pairs_[p].V[0];
  return IsValidMarked(p, a, c_.Selection ? 0 : MarkNeighbours(a));
}

int32_t TDecimatorB::MarkNeighbours(int32_t a) {
  const int32_t seen = ++seenStamp_;
  ForEachNeighbour(a, [&](int32_t o) { marks_[o].Seen = seen; });
  return seen;
}

bool TDecimatorB::IsValidMarked(int32_t p, int32_t a, int32_t seen) {
  const int32_t b = OtherEnd(pairs_[p], a);
  const bool bothOnRim = OnRim(a) && OnRim(b);
  // An inner edge between two rim vertices would pinch the surface into a
  // bow-tie at the merged vertex.
  if (c_.Selection) {
    // One walk over the first end's facets finds those over the edge, for
    // the rim test, the selection test and the topology guard, and keeps
    // the other corners of the rest for the guard.
    const int32_t v1 = pairs_[p].V[0], v2 = pairs_[p].V[1];
    int32_t shared = 0, f1 = kNone, f2 = kNone, a1 = kNone, a2 = kNone;
    bool outside = false, third = false;
    around_.clear();
    for (int32_t c = firstCorner_[v1]; c != kNone; c = NextCorner(c)) {
      // The facet's corner c is v1: it is over the edge when another one is
      // v2, and its third corner is the one left (none when that is v1 or
      // v2 again).
      const int32_t after = CornerAfter(c), before = CornerBefore(c);
      if (after != v2 && before != v2) {
        around_.push_back({after, before});
        continue;
      }
      const int32_t f = FacetOf(c);
      ++shared;
      // Facets outside the selection are never taken away.
      outside = outside || !(facets_[f].State & kSelected);
      const int32_t apex = after == v2 ? before : after;
      if (f1 == kNone) {
        f1 = f;
        a1 = apex == v1 || apex == v2 ? kNone : apex;
      } else if (f2 == kNone) {
        f2 = f;
        a2 = apex == v1 || apex == v2 ? kNone : apex;
      } else {
        third = third || (f != f1 && f != f2);
      }
    }
    if (bothOnRim && shared != 1) return false;
    return !outside && !BreaksTopology(v1, v2, a1, a2, f1, f2, third);
  }
  if (bothOnRim && ClassifySide(pairs_[p].V[0], pairs_[p].V[1]) != ecBoundary) return false;
  // The live vertices that are pair neighbours of both ends (the count is
  // the same from either end).
  const int32_t counted = ++countStamp_;
  int32_t common = 0;
  ForEachNeighbour(b, [&](int32_t o) {
    TVertexMarks& m = marks_[o];
    if (m.Seen == seen && m.Counted != counted && !(m.State & kDead)) {
      ++common;
      m.Counted = counted;
    }
  });
  return bothOnRim ? common < 2 : common < 3;
}

bool TDecimatorB::BreaksTopology(int32_t v1, int32_t v2, int32_t a1, int32_t a2, int32_t f1, int32_t f2, bool third) {
  // A vertex other than the apexes that is a neighbour of both ends would
  // be met twice by the merged vertex: v2 itself is one when a third facet
  // lies over the edge.
  if (third) return true;
  // With no facet of v1 beside the edge, neither a neighbour nor a facet
  // over the apexes (below) can be met.
  if (around_.empty()) return false;
  // The corners of v2's facets are marked once, rather than each neighbour
  // of v1 searching its own facets for v2 (v2 itself is never among the
  // corners looked up); v1 and the apexes lose the mark again, so that a
  // mark alone tells.
  const int32_t ring = ++ringStamp_;
  for (int32_t c = firstCorner_[v2]; c != kNone; c = NextCorner(c)) {
    marks_[CornerAfter(c)].Ring = ring;
    marks_[CornerBefore(c)].Ring = ring;
  }
  marks_[v1].Ring = 0;
  if (a1 != kNone) marks_[a1].Ring = 0;
  if (a2 != kNone) marks_[a2].Ring = 0;
  // A neighbour of both ends other than the apexes: the collapse would
  // pinch the surface there.
  for (const std::array<int32_t, 2>& s : around_)
    if (marks_[s[0]].Ring == ring || marks_[s[1]].Ring == ring) return true;
  // Both ends with a further facet over the two apexes (the sides of a
  // tetrahedron): the collapse would leave two facets on one vertex triple.
  if (a1 == kNone || a2 == kNone) return false;
  bool over1 = false;
  for (const std::array<int32_t, 2>& s : around_)
    over1 = over1 || ((s[0] == a1 || s[1] == a1) && (s[0] == a2 || s[1] == a2));
  if (!over1) return false;
  for (int32_t c = firstCorner_[v2]; c != kNone; c = NextCorner(c)) {
    const int32_t r = FacetOf(c);
    if (r != f1 && r != f2 && FacetHas(r, a1) && FacetHas(r, a2)) return true;
  }
  return false;
}

// A facet squeezed flat has no normal to compare; it is a fold too. Flat
// means a height over the longest side within a millionth of that side:
// corners that meet, or lie on one line but for rounding, whose normal
// would be noise.
bool SqueezedFlat(const TVector3f (&c)[3]) {
  constexpr double kFlat = 1e-6;
  const TVector3d e1{double{c[1].X} - c[0].X, double{c[1].Y} - c[0].Y, double{c[1].Z} - c[0].Z};
  const TVector3d e2{double{c[2].X} - c[0].X, double{c[2].Y} - c[0].Y, double{c[2].Z} - c[0].Z};
  const TVector3d e3{double{c[2].X} - c[1].X, double{c[2].Y} - c[1].Y, double{c[2].Z} - c[1].Z};
  const double nx = e1.Y * e2.Z - e1.Z * e2.Y, ny = e1.Z * e2.X - e1.X * e2.Z, nz = e1.X * e2.Y - e1.Y * e2.X;
  const double longest = std::max({e1.X * e1.X + e1.Y * e1.Y + e1.Z * e1.Z, e2.X * e2.X + e2.Y * e2.Y + e2.Z * e2.Z,
                                   e3.X * e3.X + e3.Y * e3.Y + e3.Z * e3.Z});
  // |n| is the longest side times the height over it; corners that all
  // meet leave both zero.
  return nx * nx + ny * ny + nz * nz <= kFlat * kFlat * longest * longest;
}

bool TDecimatorB::FoldTestPasses(const TPair& p) {
  candidates_.clear();
  for (int k = 0; k < 2; ++k) {
    const int32_t end = p.V[k];
    const int32_t partner = p.V[1 - k];
    for (int32_t cn = firstCorner_[end]; cn != kNone; cn = NextCorner(cn)) {
      const int32_t f = FacetOf(cn);
      if (FacetHas(f, partner)) continue;
      TVector3f c[3] = {position_[Corner(f, 0)], position_[Corner(f, 1)], position_[Corner(f, 2)]};
      c[IndexOfVertex(f, end)] = p.Position;
      if (SqueezedFlat(c)) return false;
      TVector3f& candidate = candidates_.emplace_back();
      TriangleNormal(c[0], c[1], c[2], candidate);
      if (VectorDot3f(candidate, facets_[f].Normal) < 0) return false;
      // Small turns add up: a facet never comes to face against where it
      // faced at the start.
      if (VectorDot3f(candidate, facets_[f].StartNormal) < 0) return false;
    }
  }
  return true;
}

// The (u, v) of V in the first facet of its list that carries texture
// coordinates; false when there is none.
bool TDecimatorB::VertexTexCoord(int32_t v, TVector2f& uv) const {
  for (int32_t c = firstCorner_[v]; c != kNone; c = NextCorner(c)) {
    const int32_t f = FacetOf(c);
    if (!(facets_[f].State & kTextured)) continue;
    for (int k = 2; k >= 0; --k)
      if (Corner(f, k) == v) {
        uv = facet_[f]->GetTexCoords()->UV[k];
        return true;
      }
    return false;
  }
  return false;
}

void TDecimatorB::MakePairs() {
  const int32_t nv = static_cast<int32_t>(vertex_.size());
  const int32_t every = std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(nv / 30.0)));
  for (int32_t v = 0; v < nv; ++v) {
    if ((v + 1) % every == 0) c_.SetProgressPercent(30.0f * static_cast<float>(v + 1) / static_cast<float>(nv));
    // An unpaired vertex is no corner of a facet being reduced.
    if (!(marks_[v].State & kPaired) || (OnRim(v) && !c_.DecimateBoundary)) continue;
    for (int32_t cn = firstCorner_[v]; cn != kNone; cn = NextCorner(cn)) {
      const int32_t f = FacetOf(cn);
      if (c_.Selection && !(facets_[f].State & kSelected)) continue;
      const int k = IndexOfVertex(f, v);
      // The side leaving v and the side arriving at it.
      for (int side : {k, (k + 2) % 3}) {
        if (facets_[f].State & (1u << side)) continue;
        const int32_t a = Corner(f, side);
        const int32_t b = Corner(f, (side + 1) % 3);
        const int32_t w = a == v ? b : a;
        if (w == v || (OnRim(w) && !c_.DecimateBoundary)) continue;
        facets_[f].State |= static_cast<uint8_t>(1u << side);
        // The side's flag in the facet across it, the first other facet of
        // a's list with b.
        for (int32_t d = firstCorner_[a]; d != kNone; d = NextCorner(d)) {
          const int32_t g = FacetOf(d);
          if (g == f || !FacetHas(g, b)) continue;
          const int j = IndexOfVertex(g, b);
          if (Corner(g, (j + 1) % 3) == a)
            facets_[g].State |= static_cast<uint8_t>(1u << j);
          else if (Corner(g, (j + 2) % 3) == a)
            facets_[g].State |= static_cast<uint8_t>(1u << ((j + 2) % 3));
          break;
        }
        const int32_t p = static_cast<int32_t>(pairs_.size());
        TPair& pair = pairs_.emplace_back();
        pair.V[0] = v;
        pair.V[1] = w;
        LinkPair(p, 0);
        LinkPair(p, 1);
      }
    }
  }
  // Validity counts neighbours through pairs, so it is judged once all
  // pairs exist, in the order they were made; the pairs of one vertex were
  // made one after the other, so its neighbours are marked once for them.
  int32_t marked = kNone, seen = 0;
  for (int32_t p = 0; p < static_cast<int32_t>(pairs_.size()); ++p) {
    const int32_t a = pairs_[p].V[0];
    if (a != marked) {
      marked = a;
      seen = c_.Selection ? 0 : MarkNeighbours(a);
    }
    if (!IsValidMarked(p, a, seen)) continue;
    Evaluate(p);
    pairs_[p].Valid = 1;
    heap_.Push(p);
  }
}

void TDecimatorB::TakeOut(int32_t p) {
  if (pairs_[p].HeapIndex != kNone) heap_.Remove(pairs_[p].HeapIndex);
  pairs_[p].HeapIndex = kNone;
}

void TDecimatorB::DeletePair(int32_t p) {
  UnlinkPair(p, 0);
  UnlinkPair(p, 1);
  TakeOut(p);
  pairs_[p].Valid = 0;
}

void TDecimatorB::DeleteFacet(int32_t f) {
  facets_[f].State &= static_cast<uint8_t>(~kAlive);
  for (int k = 0; k < 3; ++k) {
    const int32_t c = CornerNumber(f, k);
    const int32_t v = CornerAt(c);
    // The lists are short: the corner before c is found by walking.
    int32_t before = kNone;
    for (int32_t d = firstCorner_[v]; d != c; d = NextCorner(d)) before = d;
    if (before != kNone)
      NextCorner(before) = NextCorner(c);
    else
      firstCorner_[v] = NextCorner(c);
    if (lastCorner_[v] == c) lastCorner_[v] = before;
    NextCorner(c) = kNone;
    --facetCount_[v];
  }
  --liveFacets_;
  deleted_.push_back(f);
}

void TDecimatorB::Contract(int32_t p) {
  const int32_t v1 = pairs_[p].V[0];
  const int32_t v2 = pairs_[p].V[1];
  const TVector3f target = pairs_[p].Position;
  TVector2f t1{}, t2{};
  const bool textured = VertexTexCoord(v1, t1) && VertexTexCoord(v2, t2);
  TVector2f merged = t1;
  if (textured) {
    const double d1 = VectorDistance3f(position_[v1], target);
    const double d2 = VectorDistance3f(position_[v2], target);
    if (d1 + d2 > 1e-6)
      merged = {static_cast<float>((d1 * t2.X + d2 * t1.X) / (d1 + d2)),
                static_cast<float>((d1 * t2.Y + d2 * t1.Y) / (d1 + d2))};
  }

  position_[v1] = target;
  marks_[v1].State |= static_cast<uint8_t>(kMoved | (marks_[v2].State & kRim));
  DeletePair(p);

  // The facets over the edge go, with the pair of v2 to their third corner.
  // A facet that holds v1 twice is listed twice, and goes once.
  std::vector<int32_t>& shared = shared_;
  shared.clear();
  for (int32_t c = firstCorner_[v1]; c != kNone; c = NextCorner(c))
    if (FacetHas(FacetOf(c), v2) && std::find(shared.begin(), shared.end(), FacetOf(c)) == shared.end())
      shared.push_back(FacetOf(c));
  for (const int32_t f : shared) {
    int32_t w = kNone;
    for (int k = 0; k < 3; ++k)
      if (Corner(f, k) != v1 && Corner(f, k) != v2) w = Corner(f, k);
    DeleteFacet(f);
    if (w == kNone) continue;
    ForEachPair(v2, [&](int32_t q) {
      if (OtherEnd(pairs_[q], v2) == w) DeletePair(q);
    });
    if (facetCount_[w] == 0) {
      marks_[w].State |= kDead;
      ForEachPair(v1, [&](int32_t q) {
        if (OtherEnd(pairs_[q], v1) == w) DeletePair(q);
      });
    }
  }

  // v2's facets and pairs move over to v1.
  if (firstCorner_[v2] != kNone) {
    // Marked as they are renamed: a throw before the marking below (a pair
    // list that grows) still writes them back with the model's links.
    for (int32_t c = firstCorner_[v2]; c != kNone; c = NextCorner(c)) {
      CornerAt(c) = v1;
      facets_[FacetOf(c)].State |= kChanged;
    }
    if (lastCorner_[v1] == kNone) {
      firstCorner_[v1] = firstCorner_[v2];
      marks_[v1].State |= static_cast<uint8_t>(marks_[v2].State & kAppended);
    } else {
      NextCorner(lastCorner_[v1]) = firstCorner_[v2];
      marks_[v1].State |= kAppended;
    }
    lastCorner_[v1] = lastCorner_[v2];
    facetCount_[v1] += facetCount_[v2];
    firstCorner_[v2] = lastCorner_[v2] = kNone;
    facetCount_[v2] = 0;
  }
  ForEachPair(v2, [&](int32_t q) {
    TPair& pair = pairs_[q];
    const int slot = SlotAt(pair, v2);
    UnlinkPair(q, slot);
    pair.V[slot] = v1;
    if (pair.V[0] == pair.V[1]) {
      // A second pair over the contracted edge.
      UnlinkPair(q, 1 - slot);
      TakeOut(q);
      pair.Valid = 0;
      return;
    }
    const int32_t x = pair.V[1 - slot];
    TPairLink* l = &links_[static_cast<size_t>(linkStart_[x])];
    std::find_if(l, l + linkCount_[x], [q](const TPairLink& e) { return e.Pair == q; })->Other = v1;
    LinkPair(q, slot);
  });
  marks_[v2].State |= kDead;

  // v1's list is now its own facets that were not over the edge, then v2's:
  // the facets the fold test turned, in the order it turned them.
  size_t turned = 0;
  for (int32_t c = firstCorner_[v1]; c != kNone; c = NextCorner(c)) {
    const int32_t f = FacetOf(c);
    facets_[f].State |= kChanged;
    if (turned < candidates_.size()) facets_[f].Normal = candidates_[turned++];
    if (textured && (facets_[f].State & kTextured)) {
      const int k = IndexOfVertex(f, v1);
      if (k < 3) facet_[f]->GetTexCoords()->UV[k] = merged;
    }
  }

  BuildQuadric(v1);
  const int32_t now = ++evalStamp_;
  const int32_t seen = c_.Selection ? 0 : MarkNeighbours(v1);
  // Judging and evaluating read no heap, so all pairs are judged first (their
  // neighbourhoods load side by side), then moved in the heap in list order.
  std::vector<int32_t>& judged = judged_;
  judged.clear();
  ForEachPair(v1, [&](int32_t q) {
    pairs_[q].Stamp = now;
    pairs_[q].Valid = IsValidMarked(q, v1, seen);
    if (pairs_[q].Valid) Evaluate(q);
    judged.push_back(q);
  });
  for (const int32_t q : judged) {
    if (!pairs_[q].Valid)
      TakeOut(q);
    else if (pairs_[q].HeapIndex != kNone)
      heap_.Rekey(pairs_[q].HeapIndex);
    else
      heap_.Push(q);
  }
  ForEachNeighbour(v1, [&](int32_t o) { marks_[o].MarksLost = now; });
}

}  // namespace

int32_t TkuDecimateComponentB::Execute() {
  return RunGuarded([&] {
    SetProgressPercent(0);
    TSysModel& model = PrepareOutputModel();
    TDecimatorB(*this, model).Run();
    SetProgressPercent(100);
  });
}
