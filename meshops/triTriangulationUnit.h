#pragma once
// The advancing-front triangulation of a point set: a surface grows from one
// seed triangle outward. A closed loop of directed edges, the front,
// separates the triangulated part from the rest; each step takes one front
// edge, picks a vertex among the neighbours of its two ends, adds the
// triangle and updates the front. When a loop gets stuck, facing front edges
// are bridged and the loop splits; split-off loops wait on a stack. A loop
// that can go no further is joined with another open loop facing it, so
// that a surface round a handle closes too, and no facet is laid over the
// surface made already.
//
// The point list with its neighbour graph is built once (the radius search
// keeps at most 13 neighbours), so each step scores only the neighbour
// arrays of the edge's two ends. Elements live in pools owned by their list
// or structure: a vertex removed from the list stays readable until the list
// is cleared, and edges and facets live until the structure is cleared.
//
// The remembered seed lives in the vertex list, so two triangulations on two
// lists may run side by side.

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysVertex;
class TSysVertexList;
class TSysModel;
class TBorrowedVertexFacetLinks;
class TtriVertex;
class TtriEdge;
class TtriFacet;

// The facets that use one vertex; order kept. A few live inside the list
// itself, more go to the heap.
class TtriFacetPtrList {
 public:
  TtriFacetPtrList() = default;
  ~TtriFacetPtrList() { Clear(); }
  TtriFacetPtrList(const TtriFacetPtrList&) = delete;
  TtriFacetPtrList& operator=(const TtriFacetPtrList&) = delete;

  void Append(TtriFacet* Facet);
  // Appends unless listed already; true when appended.
  bool AddUnique(TtriFacet* Facet);
  // Removes the first entry of the facet; nothing when absent.
  void Remove(const TtriFacet* Facet);
  void Clear();
  int32_t Count() const { return count_; }
  TtriFacet* const* begin() const { return data_; }
  TtriFacet* const* end() const { return data_ + count_; }

 private:
  static constexpr int32_t kInline = 6;
  TtriFacet** data_ = inline_;
  int32_t count_ = 0;
  int32_t capacity_ = kInline;
  TtriFacet* inline_[kInline] = {};
};

class TtriVertex {
 public:
  TtriVertex() = default;
  TtriVertex(const TtriVertex&) = delete;
  TtriVertex& operator=(const TtriVertex&) = delete;

  std::span<TtriVertex* const> Neighbours() const { return {neighbours_, size_t(neighbourCount_)}; }
  int32_t NeighbourCount() const { return neighbourCount_; }
  // Deletes the first entry of V, keeping the order of the others.
  bool DeleteNeighbour(const TtriVertex* V);

  TSysVertex* Source = nullptr;
  TtriEdge* InEdge = nullptr;
  TtriEdge* OutEdge = nullptr;
  TtriFacetPtrList Facets;
  TVector3f Normal{};
  TVector3f Position{};
  int32_t Quality = 0;
  int32_t Tag = 0;
  bool Closed = false;
  bool Removed = false;
  TtriVertex* Next = nullptr;
  TtriVertex* Prev = nullptr;
  // The output vertex made from this one (set while an output is built).
  TSysVertex* Output = nullptr;

 private:
  friend class TtriVertexList;
  TtriVertex** neighbours_ = nullptr;
  int32_t neighbourCount_ = 0;
  // Creation number within the list.
  int32_t ordinal_ = 0;
  // Whether the vertex is linked in its list.
  bool linked_ = false;
};

// A directed front or inner edge, made by Facet (which it runs along in the
// facet's own corner order).
class TtriEdge {
 public:
  TtriVertex* V0 = nullptr;
  TtriVertex* V1 = nullptr;
  TtriFacet* Facet = nullptr;
  TtriFacet* OtherFacet = nullptr;
  int32_t Attempts = 0;
  bool Closed = false;
};

class TtriFacet {
 public:
  TtriFacet* Next = nullptr;
  TtriFacet* Prev = nullptr;
  TtriVertex* V[3] = {nullptr, nullptr, nullptr};
  // E[j] runs from V[j] to V[(j + 1) mod 3] when this facet made it.
  TtriEdge* E[3] = {nullptr, nullptr, nullptr};
  TVector3f Normal{};
  int32_t Index = 0;
};

class TtriVertexList {
 public:
  TtriVertexList() = default;
  ~TtriVertexList();
  TtriVertexList(const TtriVertexList&) = delete;
  TtriVertexList& operator=(const TtriVertexList&) = delete;

  // One vertex per usable input vertex (scan data with two links or fewer
  // makes a vertex unusable) with its neighbour array: the scan links when
  // there are more than two, else the 13 nearest within Radius. Remembers
  // the seed candidate and prunes every vertex left with fewer than 2
  // neighbours (a neighbour that goes leaves every array that names it).
  // Clears the list first.
  void Build(TSysVertexList& SysVertexList, const TVector3f& StartPoint);
  // A new last vertex without neighbours.
  TtriVertex* Add(const TVector3f& Position);
  // Unlinks the vertex; Vertex moves to the previous one (the next one when
  // there is none, nil when the list is empty). RemoveForward prefers the
  // next one.
  void Remove(TtriVertex*& Vertex);
  void RemoveForward(TtriVertex*& Vertex);
  // Removes the vertex and, at once, every neighbour that is then left with
  // fewer than 2; Vertex moves as for Remove.
  void Prune(TtriVertex*& Vertex);
  void Clear();

  // The list's vertices in order: for (TtriVertex* V : List).
  class TIterator {
   public:
    explicit TIterator(TtriVertex* V) : v_(V) {}
    TtriVertex* operator*() const { return v_; }
    TIterator& operator++() {
      v_ = v_->Next;
      return *this;
    }
    bool operator!=(const TIterator& Other) const { return v_ != Other.v_; }

   private:
    TtriVertex* v_;
  };
  TIterator begin() const { return TIterator(First); }
  TIterator end() const { return TIterator(nullptr); }

  float Radius = 3.0f;
  bool UseStartPoint = false;
  bool StartAtDensestPoint = false;
  // The seed found while building; nil when none (or pruned).
  TtriVertex* SeedCandidate = nullptr;
  int32_t Count = 0;
  TtriVertex* First = nullptr;
  TtriVertex* Last = nullptr;

 private:
  void Link(TtriVertex* V);
  void Unlink(TtriVertex* V);
  void PruneCascade(TtriVertex* V);

  std::deque<TtriVertex> pool_;
  std::vector<TtriVertex*> neighbourStore_;
};

enum class TtriMode : uint8_t { Expanding, Bridging };

class TtriTriangulation {
 public:
  TtriTriangulation();
  ~TtriTriangulation();
  TtriTriangulation(const TtriTriangulation&) = delete;
  TtriTriangulation& operator=(const TtriTriangulation&) = delete;

  // Picks the seed (the remembered one, or the vertex farthest along
  // -StartDirection with more than 2 neighbours), makes the first facet
  // facing against StartDirection and its front. StartPoint is the seed's
  // position, (0, 0, 0) without a seed, which leaves the structure finished.
  void Start(TtriVertexList& Points, const TVector3f& StartDirection, TSysModel* AReferenceModel,
             bool UseRememberedSeed, TVector3f& StartPoint);
  // One step of the front; nothing once finished. Never raises.
  void Step();
  // Frees every facet and edge; the vertices they touched are off the front
  // again.
  void Clear();
  // Shows one message per fault of the facet-vertex and facet-edge
  // references; repairs nothing.
  void CheckConsistency() const;

  // The facet ring in creation order.
  TtriFacet* FirstFacet() const { return facets_.empty() ? nullptr : &facets_.front(); }
  TtriFacet* LastFacet() const { return facets_.empty() ? nullptr : &facets_.back(); }
  int32_t FacetCount() const { return int32_t(facets_.size()); }
  bool Finished() const { return finished_; }
  TtriMode Mode() const { return mode_; }
  TtriEdge* CurrentEdge() const { return current_; }
  TtriEdge* MarkerEdge() const { return marker_; }
  int32_t StackedLoops() const { return int32_t(stack_.size()); }

  // Settings.
  int32_t CriterionMode = 2;
  float PenaltyDistMax = 8.0f;
  float MaxDistToVertex = 3.0f;
  float Dot1Dot2Min = 0.1f;
  float Dot3Max = 0.99f;
  float PlanarFactor = 100.0f;
  bool UseScanNormals = true;
  float ScanNormalDotThreshold = 0.0f;
  bool UsePointQuality = false;
  TSysModel* ReferenceModel = nullptr;
  bool UseReference = false;

  // Diagnostics: the last rule that decided a step, facets made and steps
  // without one since the counters were last reset.
  int32_t Rule = 0;
  int32_t ExpCount = 0;
  int32_t NoExpCount = 0;

  // The steps' parts, public for the tests that drive them one by one.
  TtriVertex* FindBestVertex(TtriEdge* E);
  float RateCandidate(const TtriVertex* P, const TtriEdge* E, const TVector3f& N, float MinDot, float MaxDist) const;
  float RateCandidateWithCorners(const TtriVertex* P, const TtriEdge* E, const TVector3f& N, float MinDot,
                                 float MaxDist) const;
  // Adds the facet (E.V1, E.V0, P) and updates the front; answers the edge
  // to go on with.
  TtriEdge* AddFacet(TtriEdge* E, TtriVertex* P);
  // Bridges E with a facing edge of its own loop, which splits the loop in
  // two.
  bool Bridge(TtriEdge* E, float DirectionLimit, float MaxDist);
  // Bridges an edge of the current loop, from From on round it, with a
  // facing edge of another open loop (by Bridge's rules, within
  // MaxDistToVertex), which joins the two loops into one: the step a loop
  // is given up without, so that a surface round a handle can close.
  // BridgeEdgeB is the new edge from the far loop to this one, BridgeEdgeA
  // the one back.
  bool Join(TtriEdge* From, float DirectionLimit);
  TtriVertex* FollowReference(TtriEdge* E);
  // The outward direction of the front at E.
  static TVector3f Outward(const TtriEdge* E);
  // The edges Bridge made last: on loop A (nil when that side closed) and
  // on loop B (nil when that side closed).
  TtriEdge* BridgeEdgeA = nullptr;
  TtriEdge* BridgeEdgeB = nullptr;

 private:
  float Score(const TtriVertex* P, const TtriEdge* E, const TVector3f& N) const;
  // The bridge's two facets between E and F, which face each other, and
  // the front's new edges round them.
  void BridgeAcross(TtriEdge* E, TtriEdge* F);
  void JoinEdges(TtriEdge* E, TtriEdge* F);
  // Whether the facet (A, B, C), with A on the front, would lie over a
  // facet made already, seen along its normal: a facet of a corner, or of
  // a vertex near one where another part of the front meets this one.
  bool CoversFacetsAround(const TtriVertex* A, const TtriVertex* B, const TtriVertex* C) const;
  void LoopCheck();
  void SetMarker(TtriEdge* X);
  void PushEdge(TtriEdge* E);
  TtriEdge* PopEdge();
  TtriFacet* NewFirstFacet(TtriVertex* Seed, const TVector3f& StartDirection);
  TtriFacet* NewFacet(TtriVertex* A, TtriVertex* B, TtriVertex* C);
  TtriEdge* NewEdge(TtriVertex* A, TtriVertex* B, TtriFacet* Facet);
  void DropReference();

  TtriVertexList* points_ = nullptr;
  mutable std::deque<TtriFacet> facets_;
  std::deque<TtriEdge> edges_;
  std::vector<TtriEdge*> stack_;
  TtriEdge* current_ = nullptr;
  TtriEdge* marker_ = nullptr;
  TtriMode mode_ = TtriMode::Expanding;
  int32_t maxAttempts_ = 10;
  bool stepBack_ = false;
  bool finished_ = true;
  std::unique_ptr<TBorrowedVertexFacetLinks> referenceLinks_;
  // The facets CoversFacetsAround has looked at; kept between calls so
  // that it allocates nothing once warm.
  mutable std::vector<const TtriFacet*> coverScratch_;
};
