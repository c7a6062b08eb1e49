/*
 * Turns a triangle mesh into two byte streams and back by walking the border of the region coded
 * so far. Both directions keep a ring of border vertices and a current node; the edge from that
 * node to the next one is the gate across which the next facet is sought. The packer numbers
 * vertices as it first meets them and writes a code for each step, and the unpacker replays the
 * codes. Both must change the ring identically for a given code, because the streams do not carry
 * the ring itself.
 */
#include "formats/wyCompressionComponentB.h"

#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "formats/wyCompressionRecords.h"
#include "formats/wyCompressionRing.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TwyCompressionComponentB);

namespace {

// The packer does not write caStartNumberedAlt or caAbsoluteAlt; the unpacker reads them like the
// codes they double. caSkipVertex must stay the highest value, since the unpacker rejects any byte
// above it.
enum TCACode : uint8_t {
  caNewVertex = 0,
  caPrevious = 1,
  caNext = 2,
  caIgnore = 3,
  caStartNew = 4,
  caStartNumbered = 5,
  caStartNumberedAlt = 6,
  caAbsolute = 7,
  caAbsoluteAlt = 8,
  caRemove = 9,
  caSkipVertex = 10,
};

// Both names stand for the same bit, which works because one is set on facets only and the other
// on vertices only.
constexpr uint32_t kCodedB = wfMark40;
constexpr uint32_t kSentB = wfMark40;
constexpr size_t kVertexRecord = 12;

// Node states: 0 fresh, 1 every facet of its vertex coded, 2 stuck once,
// 3 stuck again.
void MarkStuck(int32_t& State) { State = (State == 0 || State == 1) ? 2 : 3; }

class TPacker {
 public:
  TPacker(TSysModel& Model, std::vector<uint8_t>& Vertices, std::vector<uint8_t>& Facets)
      : model_(Model), vertices_(Vertices), facets_(Facets) {}

  void Run() {
    for (TSysFacet* f : model_.Facets) {
      f->Flags &= ~kCodedB;
      // Facets with a repeated corner count as coded from the outset, so neither the search for a
      // start facet nor the walk takes them.
      if (f->Vertex[0] == f->Vertex[1] || f->Vertex[1] == f->Vertex[2] || f->Vertex[0] == f->Vertex[2])
        f->Flags |= kCodedB;
    }
    for (TSysVertex* v : model_.Vertices) {
      v->Flags &= ~kSentB;
      v->Tag = -1;
    }
    cursor_ = model_.Facets.First;
    // Each walk runs until its ring yields nothing more. Facets it could not reach, such as those
    // of a separate part, become later start facets.
    while (StartFacet())
      while (Step()) {
      }
  }

 private:
  bool Coded(const TSysFacet* F) const { return (F->Flags & kCodedB) != 0; }
  TSysVertex* VertexOf(int32_t Node) const { return ring_.ValueOf(Node); }

  // The number is the vertex's place in the vertex stream, so a vertex must be sent once only and
  // the count must keep step with the bytes.
  void Send(TSysVertex* V) {
    V->Tag = next_++;
    for (float c : {V->X, V->Y, V->Z}) z3records::PutF32(vertices_, c);
  }

  // Takes the next uncoded facet as a new ring. The cursor never has to go back, because a coded
  // facet stays coded for the whole run.
  bool StartFacet() {
    while (cursor_ && Coded(cursor_)) cursor_ = cursor_->Next;
    if (cursor_ == nullptr) return false;
    TSysFacet* f = cursor_;
    ring_.Clear();
    f->Flags |= kCodedB;
    bool anyNumbered = false;
    for (TSysVertex* v : f->Vertex) {
      ring_.Append(v);
      v->Flags |= kSentB;
      anyNumbered = anyNumbered || v->Tag >= 0;
    }
    current_ = ring_.First;
    // With no corner numbered yet the code alone is enough, as the unpacker takes the next three
    // vertices of the stream.
    if (!anyNumbered) {
      for (TSysVertex* v : f->Vertex) Send(v);
      facets_.push_back(caStartNew);
      return true;
    }
    int fresh = 0;
    for (TSysVertex* v : f->Vertex)
      if (v->Tag < 0) {
        Send(v);
        ++fresh;
      }
    // The numbers may name vertices that the unpacker's cursor has not reached. With corners
    // numbered 4 and 9 and a fresh one that becomes 12, this writes code 5, the numbers 4, 9 and
    // 12, then one code 10 to move the cursor past vertex 12.
    facets_.push_back(caStartNumbered);
    for (TSysVertex* v : f->Vertex) z3records::PutU32(facets_, static_cast<uint32_t>(v->Tag));
    for (int i = 0; i < fresh; ++i) facets_.push_back(caSkipVertex);
    return true;
  }

  bool AllFacetsCoded(const TSysVertex* V) const {
    for (const TSysFacet* f : FacetsOf(V))
      if (!Coded(f)) return false;
    return true;
  }

  // Codes one move at the gate and returns false, writing nothing, when the walk is over.
  bool Step() {
    if (ring_.Count < 3) return false;
    // A node stuck twice ends the walk only if all other nodes are finished or stuck twice too;
    // otherwise the walk goes on round the ring.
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
    uint8_t code = caIgnore;
    int32_t number = -1;
    int32_t nextCurrent = next;
    // Nothing is left to code on this edge. It need not be an edge of the mesh at all, since
    // removing a node joins its two neighbours.
    if (f1 == nullptr || (Coded(f1) && (f2 == nullptr || Coded(f2)))) {
      if (AllFacetsCoded(a)) {
        ring_[current_].State = 1;
        const int32_t prev = ring_.Prev(current_);
        // The ring runs b, a, b here, a dead end that is folded away by dropping a and one b. The
        // unpacker compares the same two vertices, so a single code serves both kinds of removal.
        if (VertexOf(prev) == b) {
          ring_.Delete(prev);
          ring_.Delete(current_);
          code = caRemove;
        } else if (ring_[prev].State == 1) {
          // Neither this node nor the one before has a facet left, so dropping it loses no useful
          // gate.
          ring_.Delete(current_);
          code = caRemove;
        }
      } else {
        MarkStuck(ring_[current_].State);
      }
    } else if (f2 == nullptr) {
      // The one facet on the gate is not reachable across it either.
      MarkStuck(ring_[current_].State);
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
        ring_.Delete(current_);
        // The facet filled the corner at a, so the node before gets a new edge to b and must be
        // tried afresh.
        ring_[prev].State = 0;
        code = caPrevious;
      } else if (x == VertexOf(after)) {
        nextCurrent = after;
        ring_.Delete(next);
        code = caNext;
      } else if (x->Flags & kSentB) {
        // The apex is numbered already but is not beside the gate, so it enters the ring by
        // number. One vertex can therefore stand in the ring at several nodes.
        ring_.InsertAfter(current_, x);
        code = caAbsolute;
        number = x->Tag;
      } else {
        // A ring a, b, c becomes a, x, b, c with b as the current node, so the edges a to x and x
        // to b wait for a later round.
        ring_.InsertAfter(current_, x);
        x->Flags |= kSentB;
        Send(x);
        code = caNewVertex;
      }
      e->Flags |= kCodedB;
    }
    facets_.push_back(code);
    if (code == caAbsolute) z3records::PutU32(facets_, static_cast<uint32_t>(number));
    current_ = nextCurrent;
    return true;
  }

  TSysModel& model_;
  std::vector<uint8_t>& vertices_;
  std::vector<uint8_t>& facets_;
  TCodingRing<TSysVertex*> ring_;
  int32_t current_ = -1;
  int32_t next_ = 0;
  TSysFacet* cursor_ = nullptr;
};

// Creates all vertices before it reads the first code, so that a code can name any vertex by
// number, even one ahead of the cursor.
class TUnpacker {
 public:
  TUnpacker(TSysModel& Model, std::span<const uint8_t> Vertices, std::span<const uint8_t> Facets)
      : model_(Model), facets_(Facets) {
    if (Vertices.size() % kVertexRecord != 0)
      throw EReadError("Packed geometry: the vertex stream of " + std::to_string(Vertices.size()) +
                       " bytes is no whole number of vertices");
    vertices_.reserve(Vertices.size() / kVertexRecord);
    for (size_t at = 0; at < Vertices.size(); at += kVertexRecord) {
      const TVector3f p = {z3records::GetF32(&Vertices[at]), z3records::GetF32(&Vertices[at + 4]),
                           z3records::GetF32(&Vertices[at + 8])};
      // Four arbitrary bytes can spell an infinity or a NaN, so the check comes before the model
      // gets the vertex.
      if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z))
        throw EReadError("Packed geometry: vertex " + std::to_string(vertices_.size()) +
                         " has a coordinate that is not a finite number");
      TSysVertex* v = Model.AddVertex(p);
      v->Tag = static_cast<int32_t>(vertices_.size());
      vertices_.push_back(v);
    }
  }

  void Run() {
    while (pos_ < facets_.size()) {
      // Kept for error texts, which name the byte of the code even when the fault is in the
      // numbers after it.
      at_ = pos_;
      const uint8_t code = facets_[pos_++];
      if (code > caSkipVertex) Raise("has the unknown code " + std::to_string(code));
      switch (code) {
        case caStartNew: {
          TSysVertex* v[3];
          for (TSysVertex*& c : v) c = FromCursor();
          Start(v);
          continue;
        }
        case caStartNumbered:
        case caStartNumberedAlt: {
          TSysVertex* v[3];
          for (TSysVertex*& c : v) c = Numbered();
          Start(v);
          continue;
        }
        case caSkipVertex:
          FromCursor();
          continue;
        default:
          break;
      }
      // The start and skip codes are dealt with above. The others need a gate and a further
      // vertex, hence a ring of at least three nodes.
      if (current_ < 0) Raise("moves along the walk before any start facet");
      if (ring_.Count < 3) Raise("moves along a walk of fewer than three vertices");
      const int32_t next = ring_.Next(current_);
      TSysVertex* a = ring_.ValueOf(current_);
      TSysVertex* b = ring_.ValueOf(next);
      switch (code) {
        case caNewVertex:
        case caAbsolute:
        case caAbsoluteAlt: {
          TSysVertex* x = code == caNewVertex ? FromCursor() : Numbered();
          // The new facet runs along the gate from b to a, against the ring, so its winding agrees
          // with the facet on the other side. The cases for previous and next keep the same order.
          AddFacet(x, b, a);
          ring_.InsertAfter(current_, x);
          current_ = next;
          break;
        }
        case caPrevious: {
          AddFacet(a, ring_.ValueOf(ring_.Prev(current_)), b);
          ring_.Delete(current_);
          current_ = next;
          break;
        }
        case caNext: {
          const int32_t after = ring_.Next(next);
          AddFacet(a, ring_.ValueOf(after), b);
          ring_.Delete(next);
          current_ = after;
          break;
        }
        case caIgnore:
          current_ = next;
          break;
        case caRemove: {
          const int32_t prev = ring_.Prev(current_);
          // This mirrors the packer's test. The node next survives it, because in a ring of three
          // or more the neighbours are different nodes.
          if (ring_.ValueOf(prev) == b) ring_.Delete(prev);
          ring_.Delete(current_);
          current_ = next;
          break;
        }
        default:
          break;
      }
    }
  }

 private:
  [[noreturn]] void Raise(const std::string& What) const {
    throw EReadError("Packed geometry: the facet code at byte " + std::to_string(at_) + " " + What);
  }

  TSysVertex* FromCursor() {
    if (cursor_ >= vertices_.size()) Raise("reads beyond the vertex stream");
    return vertices_[cursor_++];
  }

  TSysVertex* Numbered() {
    // pos_ is never beyond the end, so the subtraction cannot wrap below zero.
    if (facets_.size() - pos_ < 4) Raise("is cut short");
    const uint32_t n = z3records::GetU32(&facets_[pos_]);
    pos_ += 4;
    if (n >= vertices_.size())
      Raise("names vertex " + std::to_string(n) + " of a vertex stream of " + std::to_string(vertices_.size()));
    return vertices_[n];
  }

  void Start(TSysVertex* const V[3]) {
    ring_.Clear();
    for (int k = 0; k < 3; ++k) ring_.Append(V[k]);
    AddFacet(V[0], V[1], V[2]);
    current_ = ring_.First;
  }

  void AddFacet(TSysVertex* A, TSysVertex* B, TSysVertex* C) {
    if (A == B || B == C || A == C) Raise("makes a facet with a repeated corner");
    model_.AddFacet(A, B, C);
  }

  TSysModel& model_;
  std::span<const uint8_t> facets_;
  std::vector<TSysVertex*> vertices_;
  TCodingRing<TSysVertex*> ring_;
  int32_t current_ = -1;
  size_t cursor_ = 0;
  size_t pos_ = 0;
  size_t at_ = 0;
};

}  // namespace

void TwyCompressionComponentB::PackModel(TSysModel* Model, TMemoryStream& VertexStream, TMemoryStream& FacetStream) {
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  TClearMarksOnExit clearFacets(Model->Facets, kCodedB);
  TClearMarksOnExit clearVertices(Model->Vertices, kSentB);
  std::vector<uint8_t> vertices, facets;
  vertices.reserve(static_cast<size_t>(Model->Vertices.Count) * kVertexRecord);
  facets.reserve(static_cast<size_t>(Model->Facets.Count) + 16);
  // The walk fills local buffers, so neither stream is written to until all codes are known.
  TPacker(*Model, vertices, facets).Run();
  VertexStream.WriteBuffer(vertices.data(), vertices.size());
  FacetStream.WriteBuffer(facets.data(), facets.size());
}

void TwyCompressionComponentB::UnpackModel(TMemoryStream& VertexStream, TMemoryStream& FacetStream, TSysModel* Model) {
  Model->Clear();
  try {
    // Made inside the try block because the constructor already adds vertices and can raise; the
    // handler then empties the half-built model.
    TUnpacker unpacker(*Model, VertexStream.Bytes(), FacetStream.Bytes());
    unpacker.Run();
  } catch (...) {
    Model->Clear();
    throw;
  }
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  // The streams carry positions only, so the vertex normals have to be worked out anew.
  Model->RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/true);
}
