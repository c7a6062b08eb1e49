// The ".z3" mesh coder and decoder.
//
// The decoder predicts a new vertex from the gate's end points and the
// normal of the first decoded facet on the gate edge. The coder runs the
// same decoder beside itself on every record it emits and predicts from that
// decoder's state, so that what it measures offsets against is exactly what
// a reader will rebuild them from, whatever the winding or the restarts.

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "formats/wyCompressionComponentA.h"
#include "formats/wyCompressionRecords.h"
#include "formats/wyCompressionRing.h"
#include "foundation/containers/MemoryUtils.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

using z3records::TRecord;

namespace {

constexpr uint32_t kCoded = wfMark40;   // facets coded or left out
constexpr uint32_t kSent = wfMark40;    // vertices sent as new vertices
constexpr uint32_t kPlaced = wfMark80;  // vertices whose exact position the file holds

// Halves away from zero, clamped to the 32-bit range; NaN goes to the top.
int32_t RoundAway(double X) {
  if (!(X < 2147483647.0)) return 2147483647;
  if (X <= -2147483647.0) return -2147483647;
  return static_cast<int32_t>(X > 0 ? std::trunc(X + 0.5) : std::trunc(X - 0.5));
}

// The whole thousandth nearest to Q.
float SnapToGrid(float Q) { return static_cast<float>(static_cast<double>(RoundAway(1000.0f * Q)) / 1000.0); }

bool OnGrid(float Q) {
  const float t = 1000.0f * Q;
  return std::fabs(static_cast<double>(t) - RoundAway(t)) <= 0.4999;
}

// The unit normal of the corner order, as facets get it when added.
TVector3f FacetNormal(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3) {
  const TVector3f n = VectorCross3f(VectorSub3f(P2, P1), VectorSub3f(P3, P2));
  const float len = VectorLength3f(n);
  return len < 1e-8f ? MakeVector3f(0, 0, 1) : VectorScale3f(n, 1.0f / len);
}

// The apex of an equilateral triangle on the gate A-B in the plane of the
// facet with normal N, and the axes the offsets are measured along.
struct TGatePrediction {
  TVector3f P, A0, D, N;
};

TGatePrediction PredictApex(const TVector3f& A, const TVector3f& B, const TVector3f& N) {
  TGatePrediction g;
  const TVector3f m = VectorScale3f(VectorAdd3f(A, B), 0.5f);
  const TVector3f d = VectorSub3f(B, A);
  const float len = VectorLength3f(d);
  g.D = len < 1e-8f ? MakeVector3f(1, 0, 0) : VectorScale3f(d, 1.0f / len);
  g.N = N;
  g.A0 = VectorCross3f(g.D, N);
  g.P = VectorAdd3f(m, VectorScale3f(g.A0, len * std::sqrt(3.0f) / 2.0f));
  return g;
}

// The position that offsets K rebuild, before snapping.
TVector3f RebuildApex(const TGatePrediction& G, const int32_t K[3], float Accuracy) {
  const TVector3f along = VectorAdd3f(VectorScale3f(G.D, static_cast<float>(K[1]) * Accuracy),
                                      VectorScale3f(G.N, static_cast<float>(K[2]) * Accuracy));
  return VectorAdd3f(G.P, VectorAdd3f(VectorScale3f(G.A0, static_cast<float>(K[0]) * Accuracy), along));
}

TVector3f Snapped(const TVector3f& Q) { return {SnapToGrid(Q.X), SnapToGrid(Q.Y), SnapToGrid(Q.Z)}; }

[[noreturn]] void RaiseRecord(size_t Index, const std::string& What) {
  throw EReadError("Compressed file: code record " + std::to_string(Index) + " " + What);
}

// The decoder over plain arrays; the model is made from them at the end.
class TMeshDecoder {
 public:
  explicit TMeshDecoder(TwyCompressionComponentA& Owner) : owner_(Owner) {}

  // Ready for the records of a whole file, read one at a time by
  // DecodeNextCode.
  void BeginDecode(std::span<const uint8_t> Records) {
    ring_.Clear();
    current_ = -1;
    records_ = Records;
    pos_ = 0;
    index_ = 0;
    Reserve(Records.size() / 4);
  }

  // The next record applied; false when none is left.
  bool DecodeNextCode() {
    if (pos_ >= records_.size()) {
      ring_.Clear();
      return false;
    }
    TRecord r;
    z3records::Read(records_, pos_, r);
    DecodeRecord(r, index_++);
    return true;
  }

  void Reserve(size_t Facets) { Reserve(Facets, Facets / 2 + 3); }
  void Reserve(size_t Facets, size_t Vertices) {
    corners_.reserve(Facets);
    normals_.reserve(Facets);
    nextSlot_.reserve(Facets * 3);
    positions_.reserve(Vertices);
    head_.reserve(Vertices);
    tail_.reserve(Vertices);
  }

  // Ready for records that the caller hands to DecodeRecord itself.
  void BeginDecode(size_t Facets, size_t Vertices) {
    ring_.Clear();
    current_ = -1;
    records_ = {};
    pos_ = 0;
    index_ = 0;
    Reserve(Facets, Vertices);
  }
  void EndDecode() { ring_.Clear(); }

  // One record, the Index-th of its stream.
  void DecodeRecord(const TRecord& R, size_t Index) {
    if (R.Code == z3StartRecord) {
      accuracy_ = R.Accuracy;
      return;
    }
    if (R.Code == z3StartFacet) {
      ring_.Clear();
      int32_t v[3];
      for (int k = 0; k < 3; ++k) {
        v[k] = AddVertex({R.F[3 * k], R.F[3 * k + 1], R.F[3 * k + 2]}, Index);
        ring_.Append(v[k]);
      }
      AddFacet(v[0], v[1], v[2], Index);
      current_ = ring_.First;
      ++owner_.Restarts;
      ++owner_.TotalTriangles;
      owner_.NewVertices += 3;
      return;
    }
    if (current_ < 0) RaiseRecord(Index, "moves along the walk before any start facet");
    if (ring_.Count < 3) RaiseRecord(Index, "moves along a walk of fewer than three vertices");
    const int32_t next = ring_.Next(current_);
    const int32_t a = ring_.ValueOf(current_), b = ring_.ValueOf(next);
    switch (R.Code) {
      case z3NewVertex: {
        TVector3f p;
        if (R.Width == kZ3FloatWidth) {
          p = {R.F[0], R.F[1], R.F[2]};
        } else {
          const int32_t limit = (1 << (R.Width - 1)) - 1;
          for (int32_t k : R.K)
            if (k > limit || k < -limit) RaiseRecord(Index, "holds an offset wider than its field");
          p = Snapped(RebuildApex(Predict(), R.K, accuracy_));
        }
        const int32_t x = AddVertex(p, Index);
        AddFacet(a, x, b, Index);
        ring_.InsertAfter(current_, x);
        current_ = next;
        ++owner_.TotalTriangles;
        ++owner_.NewVertices;
        break;
      }
      case z3Previous: {
        const int32_t prev = ring_.Prev(current_);
        AddFacet(a, ring_.ValueOf(prev), b, Index);
        ring_.Delete(current_);
        current_ = next;
        ++owner_.PreviousCount;
        ++owner_.TotalTriangles;
        break;
      }
      case z3Next: {
        const int32_t after = ring_.Next(next);
        AddFacet(a, ring_.ValueOf(after), b, Index);
        ring_.Delete(next);
        current_ = after;
        ++owner_.NextCount;
        ++owner_.TotalTriangles;
        break;
      }
      case z3Ignore:
        current_ = next;
        ++owner_.IgnoreCount;
        break;
      case z3Remove: {
        const int32_t prev = ring_.Prev(current_);
        if (ring_.ValueOf(prev) == b) ring_.Delete(prev);
        ring_.Delete(current_);
        current_ = next;
        ++owner_.RemoveCount;
        break;
      }
      case z3NPrevious:
      case z3NNext: {
        // The apex lies on the ring, neither at the gate's ends nor beyond a
        // full turn.
        const int32_t n = R.Count;
        int32_t node = current_;
        if (R.Code == z3NPrevious) {
          if (n < 2 || n > ring_.Count - 1) RaiseRecord(Index, "walks back further than its ring goes");
          for (int32_t i = 0; i < n - 1; ++i) node = ring_.Prev(node);
          ++owner_.NPreviousCount;
        } else {
          if (n < 1 || n > ring_.Count - 2) RaiseRecord(Index, "walks on further than its ring goes");
          for (int32_t i = 0; i < n + 1; ++i) node = ring_.Next(node);
          ++owner_.NNextCount;
        }
        AddFacet(a, ring_.ValueOf(node), b, Index);
        ring_.InsertAfter(current_, ring_.ValueOf(node));
        current_ = next;
        ++owner_.TotalTriangles;
        break;
      }
      default:
        RaiseRecord(Index, "has an unknown code");
    }
  }

  // The prediction at the current gate.
  TGatePrediction Predict() const {
    const int32_t a = ring_.ValueOf(current_), b = ring_.ValueOf(ring_.Next(current_));
    const int32_t f = FirstFacetOnEdge(a, b);
    const TVector3f n = f < 0 ? MakeVector3f(0, 0, 0) : normals_[static_cast<size_t>(f)];
    return PredictApex(positions_[static_cast<size_t>(a)], positions_[static_cast<size_t>(b)], n);
  }

  // The decoded mesh into the (cleared) model.
  void MakeModel(TSysModel& Model) const {
    std::vector<TSysVertex*> vertices;
    vertices.reserve(positions_.size());
    for (const TVector3f& p : positions_) vertices.push_back(Model.AddVertex(p));
    Model.Facets.CreatePool(static_cast<int32_t>(corners_.size()));
    TStaticMemoryScope pooled(*Model.Facets.Pool);
    for (size_t i = 0; i < corners_.size(); ++i) {
      TSysFacet* f = Model.AddEmptyFacet();
      for (int k = 0; k < 3; ++k) f->Vertex[k] = vertices[static_cast<size_t>(corners_[i][k])];
      f->Normal = normals_[i];
    }
  }

  size_t FacetCount() const { return corners_.size(); }

 private:
  int32_t AddVertex(const TVector3f& P, size_t Index) {
    if (!std::isfinite(P.X) || !std::isfinite(P.Y) || !std::isfinite(P.Z))
      RaiseRecord(Index, "gives a vertex a coordinate that is not a finite number");
    if (positions_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
      RaiseRecord(Index, "makes more vertices than a model holds");
    positions_.push_back(P);
    head_.push_back(-1);
    tail_.push_back(-1);
    return static_cast<int32_t>(positions_.size() - 1);
  }

  void AddFacet(int32_t A, int32_t B, int32_t C, size_t Index) {
    if (A == B || B == C || A == C) RaiseRecord(Index, "makes a facet with a repeated corner");
    if (corners_.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max() / 4))
      RaiseRecord(Index, "makes more facets than a model holds");
    corners_.push_back({A, B, C});
    normals_.push_back(FacetNormal(positions_[static_cast<size_t>(A)], positions_[static_cast<size_t>(B)],
                                   positions_[static_cast<size_t>(C)]));
    for (int32_t v : {A, B, C}) {
      const int32_t slot = static_cast<int32_t>(nextSlot_.size());
      nextSlot_.push_back(-1);
      int32_t& tail = tail_[static_cast<size_t>(v)];
      if (tail < 0)
        head_[static_cast<size_t>(v)] = slot;
      else
        nextSlot_[static_cast<size_t>(tail)] = slot;
      tail = slot;
    }
  }

  // The first facet of A's facets, in the order they were made, that has B.
  int32_t FirstFacetOnEdge(int32_t A, int32_t B) const {
    for (int32_t s = head_[static_cast<size_t>(A)]; s >= 0; s = nextSlot_[static_cast<size_t>(s)]) {
      const auto& c = corners_[static_cast<size_t>(s / 3)];
      if (c[0] == B || c[1] == B || c[2] == B) return s / 3;
    }
    return -1;
  }

  TwyCompressionComponentA& owner_;
  std::span<const uint8_t> records_;
  size_t pos_ = 0;
  size_t index_ = 0;
  TCodingRing<int32_t> ring_;
  int32_t current_ = -1;
  float accuracy_ = 0.01f;
  std::vector<TVector3f> positions_;
  std::vector<std::array<int32_t, 3>> corners_;
  std::vector<TVector3f> normals_;
  // Each vertex's facets as a chain through the corner slots (3 per facet).
  std::vector<int32_t> head_, tail_, nextSlot_;
};

// The coder's walk over the model.
class TMeshCoder {
 public:
  TMeshCoder(TwyCompressionComponentA& Owner, TSysModel& Model, std::vector<uint8_t>& Records)
      : owner_(Owner), model_(Model), records_(Records), shadow_(shadowCounts_) {
    shadow_.Reserve(static_cast<size_t>(Model.Facets.Count));
    quantise_ = !Owner.LossLess && std::isfinite(Owner.Accuracy) && Owner.Accuracy > 0;
  }

  // Clears the working marks, leaving out the facets that cannot be coded,
  // and emits the start record.
  void BeginEncode() {
    ring_.Clear();
    // Facets with a repeated corner have no third vertex to code.
    for (TSysFacet* f : model_.Facets) {
      f->Flags &= ~kCoded;
      if (f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[0] == f->Vertex[2]) {
        f->Flags |= kCoded;
        ++owner_.BadTriangles;
      }
    }
    for (TSysVertex* v : model_.Vertices) v->Flags &= ~(kSent | kPlaced);
    TRecord start;
    start.Code = z3StartRecord;
    start.Accuracy = owner_.Accuracy;
    Emit(start);
    cursor_ = model_.Facets.First;
  }

  // Begins a walk at the first facet not coded yet; false when there is none.
  bool EncodeStartFacet() {
    while (cursor_ && Coded(cursor_)) cursor_ = cursor_->Next;
    if (cursor_ == nullptr) {
      ring_.Clear();
      return false;
    }
    TSysFacet* f = cursor_;
    ring_.Clear();
    f->Flags |= kCoded;
    TRecord r;
    r.Code = z3StartFacet;
    for (int k = 0; k < 3; ++k) {
      ring_.Append(f->Vertex[k]);
      f->Vertex[k]->Flags |= kPlaced;
      r.F[3 * k] = f->Vertex[k]->X;
      r.F[3 * k + 1] = f->Vertex[k]->Y;
      r.F[3 * k + 2] = f->Vertex[k]->Z;
    }
    current_ = ring_.First;
    ++owner_.Restarts;
    ++owner_.TotalTriangles;
    owner_.NewVertices += 3;
    Emit(r);
    return true;
  }

  // One step of the walk; true while the walk goes on. A walk ends when its
  // ring falls below three nodes or when every node is done or stuck, so
  // that facets it cannot reach wait for a start facet of their own instead
  // of being lost.
  bool EncodeNextFacet() {
    if (ring_.Count < 3) return false;
    if (ring_[current_].State == 3) {
      int32_t node = ring_.Next(current_);
      while (node != current_ && (ring_[node].State == 1 || ring_[node].State == 3)) node = ring_.Next(node);
      if (node == current_) return false;
    }
    const int32_t next = ring_.Next(current_);
    TSysVertex* a = VertexOf(current_);
    TSysVertex* b = VertexOf(next);
    TSysFacet *f1, *f2;
    model_.Facets.GetEdgeFacets(a, b, f1, f2);
    TRecord r;
    r.Code = z3Ignore;
    int32_t nextCurrent = next;
    if (f1 == nullptr || (Coded(f1) && (f2 == nullptr || Coded(f2)))) {
      if (AllFacetsCoded(a)) {
        ring_[current_].State = 1;
        const int32_t prev = ring_.Prev(current_);
        if (VertexOf(prev) == b) {
          r.Code = z3Remove;
          ring_.Delete(prev);
          ring_.Delete(current_);
        } else if (ring_[prev].State == 1) {
          r.Code = z3Remove;
          ring_.Delete(current_);
        }
      } else {
        MarkStuck(current_);
      }
    } else if (f2 == nullptr) {
      MarkStuck(current_);
    } else {
      TSysFacet* e = Coded(f1) ? f2 : f1;
      TSysVertex* x = nullptr;
      for (TSysVertex* c : e->Vertex)
        if (c != a && c != b) {
          x = c;
          break;
        }
      const int32_t prev = ring_.Prev(current_);
      const int32_t after = ring_.Next(next);
      if (x == VertexOf(prev)) {
        r.Code = z3Previous;
        ring_.Delete(current_);
        ring_[prev].State = 0;
      } else if (x == VertexOf(after)) {
        r.Code = z3Next;
        nextCurrent = after;
        ring_.Delete(next);
      } else if (x->Flags & kSent) {
        int32_t u = 1;
        int32_t node = ring_.Next(next);
        while (node != current_ && VertexOf(node) != x) {
          node = ring_.Next(node);
          ++u;
        }
        if (node == current_) {
          MarkStuck(current_);
        } else {
          const int32_t n = ring_.Count - u;
          r.Code = n < u ? z3NPrevious : z3NNext;
          r.Count = n < u ? n : u;
          ring_.InsertAfter(current_, x);
        }
      } else {
        r.Code = z3NewVertex;
        CodeNewVertex(x, r);
        ring_.InsertAfter(current_, x);
        x->Flags |= kSent;
      }
      if (r.Code != z3Ignore) {
        e->Normal = FacetNormal(e->Vertex[0]->Position(), e->Vertex[1]->Position(), e->Vertex[2]->Position());
        e->Flags |= kCoded;
        ++owner_.TotalTriangles;
      }
    }
    Count(r.Code);
    Emit(r);
    current_ = nextCurrent;
    return true;
  }

 private:
  bool Coded(const TSysFacet* F) const { return (F->Flags & kCoded) != 0; }
  TSysVertex* VertexOf(int32_t Node) const { return ring_.ValueOf(Node); }

  void Emit(const TRecord& R) {
    z3records::Write(records_, R);
    shadow_.DecodeRecord(R, index_++);
  }

  bool AllFacetsCoded(const TSysVertex* V) const {
    for (const TSysFacet* f : FacetsOf(V))
      if (!Coded(f)) return false;
    return true;
  }

  // A gate that cannot be crossed now though its vertex has facets left:
  // seen twice in a row, the node counts as stuck.
  void MarkStuck(int32_t Node) {
    int32_t& s = ring_[Node].State;
    s = (s == 0 || s == 1) ? 2 : 3;
  }

  void CodeNewVertex(TSysVertex* X, TRecord& R) {
    ++owner_.NewVertices;
    if (!quantise_) {
      // Three singles; the width statistics still say how wide the offset
      // would have been.
      R.Width = kZ3FloatWidth;
      R.F[0] = X->X;
      R.F[1] = X->Y;
      R.F[2] = X->Z;
      if (owner_.LossLess && std::isfinite(owner_.Accuracy) && owner_.Accuracy > 0)
        ++owner_.WidthCount[WidthIndex(Offsets(X, shadow_.Predict(), R.K))];
      else
        ++owner_.WidthCount[7];
      return;
    }
    const TGatePrediction g = shadow_.Predict();
    const int32_t m = Offsets(X, g, R.K);
    const int index = WidthIndex(m);
    ++owner_.WidthCount[index];
    // A start corner met again keeps the position the file already holds
    // for it, so that its copies meet.
    if (index < 7) {
      const TVector3f q = RebuildApex(g, R.K, owner_.Accuracy);
      if ((X->Flags & kPlaced) == 0 && OnGrid(q.X) && OnGrid(q.Y) && OnGrid(q.Z)) {
        R.Width = kWidths[index];
        model_.MoveVertex(X, Snapped(q));
        return;
      }
      ++owner_.WidthCount[7];
    }
    R.Width = kZ3FloatWidth;
    R.F[0] = X->X;
    R.F[1] = X->Y;
    R.F[2] = X->Z;
  }

  // The offsets of X from the prediction in steps of Accuracy; answers the
  // largest magnitude.
  int32_t Offsets(const TSysVertex* X, const TGatePrediction& G, int32_t K[3]) const {
    const TVector3f r = VectorSub3f(X->Position(), G.P);
    const float acc = owner_.Accuracy;
    K[0] = RoundAway(VectorDot3f(r, G.A0) / acc);
    K[1] = RoundAway(VectorDot3f(r, G.D) / acc);
    K[2] = RoundAway(VectorDot3f(r, G.N) / acc);
    int32_t m = 0;
    for (int i = 0; i < 3; ++i) m = std::max(m, K[i] < 0 ? -K[i] : K[i]);
    return m;
  }

  static int WidthIndex(int32_t M) {
    for (int i = 0; i < 7; ++i)
      if (M < (1 << (kWidths[i] - 1))) return i;
    return 7;
  }

  void Count(uint8_t Code) {
    switch (Code) {
      case z3Previous:
        ++owner_.PreviousCount;
        break;
      case z3Next:
        ++owner_.NextCount;
        break;
      case z3Ignore:
        ++owner_.IgnoreCount;
        break;
      case z3Remove:
        ++owner_.RemoveCount;
        break;
      case z3NPrevious:
        ++owner_.NPreviousCount;
        break;
      case z3NNext:
        ++owner_.NNextCount;
        break;
      default:
        break;
    }
  }

  static constexpr uint8_t kWidths[7] = {3, 4, 5, 6, 8, 10, 12};

  TwyCompressionComponentA& owner_;
  TSysModel& model_;
  std::vector<uint8_t>& records_;
  // The reader's view, whose counters are not the coder's.
  TwyCompressionComponentA shadowCounts_;
  TMeshDecoder shadow_;
  TCodingRing<TSysVertex*> ring_;
  int32_t current_ = -1;
  TSysFacet* cursor_ = nullptr;
  size_t index_ = 0;
  bool quantise_ = false;
};

}  // namespace

void TwyCompressionComponentA::EncodeMesh(TSysModel* Model, std::vector<uint8_t>& Records) {
  ZeroCounters();
  for (TSysVertex* v : Model->Vertices)
    if (!std::isfinite(v->X) || !std::isfinite(v->Y) || !std::isfinite(v->Z))
      throw EWriteError("Compressed file: the model has a vertex with a coordinate that is not a finite number");
  TClearMarksOnExit clearFacets(Model->Facets, kCoded);
  TClearMarksOnExit clearVertices(Model->Vertices, kSent | kPlaced);
  TMeshCoder coder(*this, *Model, Records);
  coder.BeginEncode();
  while (coder.EncodeStartFacet())
    while (coder.EncodeNextFacet()) {
    }
}

void TwyCompressionComponentA::DecodeMesh(TSysModel* Model, std::span<const uint8_t> Records) {
  Model->Clear();
  ZeroCounters();
  TMeshDecoder decoder(*this);
  decoder.BeginDecode(Records);
  while (decoder.DecodeNextCode()) {
  }
  decoder.MakeModel(*Model);
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
}

void TwyCompressionComponentA::DecodeMesh(TSysModel* Model, const std::function<bool(TRecord&)>& Next, size_t Facets,
                                          size_t Vertices) {
  Model->Clear();
  ZeroCounters();
  TMeshDecoder decoder(*this);
  decoder.BeginDecode(Facets, Vertices);
  TRecord r;
  for (size_t index = 0; Next(r); ++index) decoder.DecodeRecord(r, index);
  decoder.EndDecode();
  decoder.MakeModel(*Model);
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
}
