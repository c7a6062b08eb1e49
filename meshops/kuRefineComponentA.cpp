#include "meshops/kuRefineComponentA.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/TextureCoordUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TkuRefineComponentA);

namespace {

constexpr uint32_t kSplit = wfMark40;      // facet: split into four
constexpr uint32_t kProcessed = wfMark40;  // vertex: end of a handled side
constexpr uint32_t kFixed = wfMark80;      // vertex: end of a crease or border side
constexpr uint32_t kKeptFacetBits = wfMark80 | vfSelected;
constexpr float kNoLimit = -10.0f;

TRefineAndTextureVertexData& RefineComponentAData(const TSysVertex* v) {
  return *static_cast<TRefineAndTextureVertexData*>(static_cast<TObject*>(v->LinkTarget));
}

// The side of G between A and B, 3 when G has no such side.
int SideOf(const TSysFacet* g, const TSysVertex* a, const TSysVertex* b) {
  for (int j = 0; j < 3; ++j) {
    const TSysVertex* p = g->Vertex[j];
    const TSysVertex* q = g->Vertex[(j + 1) % 3];
    if ((p == a && q == b) || (p == b && q == a)) return j;
  }
  return 3;
}

// Work objects that never move once made (the mesh's slots point at them
// while more are made), a thousand to an allocation.
template <class T>
class TStableStore {
 public:
  TStableStore() = default;
  TStableStore(const TStableStore&) = delete;
  TStableStore& operator=(const TStableStore&) = delete;
  ~TStableStore() {
    for (size_t k = 0; k < size_; ++k) std::destroy_at(&(*this)[k]);
    for (T* chunk : chunks_) std::allocator<T>().deallocate(chunk, kChunk);
  }
  T& emplace_back() {
    if (size_ == chunks_.size() * kChunk) {
      chunks_.reserve(chunks_.size() + 1);
      chunks_.push_back(std::allocator<T>().allocate(kChunk));
    }
    T* slot = chunks_[size_ / kChunk] + size_ % kChunk;
    std::construct_at(slot);
    ++size_;
    return *slot;
  }
  size_t size() const { return size_; }
  T& operator[](size_t k) { return chunks_[k / kChunk][k % kChunk]; }

 private:
  static constexpr size_t kChunk = 1024;
  std::vector<T*> chunks_;
  size_t size_ = 0;
};

int32_t Every(int32_t count, double parts) {
  return std::max<int32_t>(1, static_cast<int32_t>(std::nearbyint(count / parts)));
}

class TRefiner {
 public:
  TRefiner(const TkuRefineComponentA& C, TSysModel& Out) : c_(C), m_(Out), scratch_(&Out) {}

  void Run();

 private:
  void Undo();
  void Attach();
  void EdgePass();
  void VertexPass();
  void FacetPass();
  TSysVertex* AddMidpoint(const TVector3f& p);
  TSysFacet* AddPiece(const TSysFacet* from, TSysVertex* a, TSysVertex* b, TSysVertex* c);
  // A piece of a facet split into four, its corners' ring positions noted
  // for the links' layout.
  void AddQuarter(const TSysFacet* from, TSysVertex* a, TSysVertex* b, TSysVertex* c, uint32_t ra, uint32_t rb,
                  uint32_t rc);
  TVector2f TexCoordOf(TSysVertex* v, const TSysFacet* on);
  TVector3f VertexRule(TSysVertex* v);
  // A facet's work data: its Index names it (k + 1 for facetData_[k]), so
  // that no facet needs a side record for the run; nil for a piece without.
  TRefineFacetData* FacetData(const TSysFacet* f) {
    return f->Index > 0 ? &facetData_[static_cast<size_t>(f->Index) - 1] : nullptr;
  }
  // Gives F the work data just made.
  void AttachData(TSysFacet* f) { f->Index = static_cast<int32_t>(facetData_.size()); }
  // Whether the facet pass replaces every facet the model held: then the
  // links go for the pass and come back in one bulk build at its end, in
  // the order the pass would have left them.
  bool ReplacesAll();

  const TkuRefineComponentA& c_;
  TSysModel& m_;
  // The work objects live here; the guards below, which go first, clear the
  // pointers into them.
  TStableStore<TRefineAndTextureVertexData> vertexData_;
  TStableStore<TRefineFacetData> facetData_;
  TMeshWorkScratch scratch_;
  // One walk over the facets at the end gives back both the facet mark and
  // the facets' own Index values.
  struct TFacetWork {
    TSysModel& Model;
    TStableStore<TRefineFacetData>& Store;
    bool Armed = false;
    ~TFacetWork() {
      if (Armed)
        for (TSysFacet* f : Model.Facets) {
          if (f->Index > 0) f->Index = Store[static_cast<size_t>(f->Index) - 1].Index;
          f->Flags &= ~kSplit;
        }
    }
  } facetWork_{m_, facetData_};
  std::vector<TSysVertex*> ring_;
  // Whether any facet carries texture coordinates: only then do the
  // midpoints need work data (for their own coordinates).
  bool textured_ = false;
  // What the model held before the run: the pieces and midpoints follow.
  int32_t oldFacets_ = 0, oldVertices_ = 0;
  // The facets that pieces replace; they go once every piece is made, so
  // that a failure before can still give the model back.
  std::vector<TSysFacet*> replaced_;
  bool replacesAll_ = false, bulkLinks_ = false;
  // The old facets split into four, and those split into fans.
  size_t split_ = 0, fans_ = 0;
  // The midpoints made so far.
  uint32_t midpoints_ = 0;
  // When every old facet goes into four pieces and the links wait for the
  // end: the ring positions of the pieces' corners in list order, from
  // which the links are laid out without a look at each corner.
  bool layOut_ = false;
  TScratchVector<uint32_t> pieceCorners_;
};

bool TRefiner::ReplacesAll() {
  // Without a selection the edge pass splits every facet.
  if (!c_.Selection) {
    split_ = static_cast<size_t>(oldFacets_);
    return true;
  }
  int32_t i = 0;
  bool all = true;
  for (TSysFacet* f : m_.Facets) {
    if (i++ >= oldFacets_) break;
    const TRefineFacetData* d = FacetData(f);
    if (f->Flags & kSplit)
      ++split_;
    else if (d->SideFlags != 0 && c_.Selection)
      ++fans_;
    else
      all = false;
  }
  return all;
}

void TRefiner::Run() {
  m_.BuildVertexFacetLinks(/*UsePool=*/true);
  oldFacets_ = m_.Facets.Count;
  oldVertices_ = m_.Vertices.Count;
  try {
    c_.SetProgressPercent(0);
    Attach();
    EdgePass();
    VertexPass();
    replacesAll_ = ReplacesAll();
    bulkLinks_ = replacesAll_ && !m_.HasEdgeList();
    if (bulkLinks_) m_.FreeVertexFacetLinks();
    FacetPass();
    c_.SetProgressPercent(100);
  } catch (...) {
    // Half a refinement leaves stray vertices and mixed facets.
    Undo();
    if (bulkLinks_) m_.BuildVertexFacetLinks(/*UsePool=*/true);
    throw;
  }
  for (TSysFacet* f : replaced_) m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
  if (layOut_)
    m_.LayOutVertexFacetLinks(pieceCorners_.data(), pieceCorners_.size() / 3);
  else if (bulkLinks_)
    m_.BuildVertexFacetLinks(/*UsePool=*/true);
  // The facets left are unmarked; only facets the model held before the run
  // are left with work data, and they need their Index back.
  facetWork_.Armed = !replacesAll_;
}

// Until the replaced facets go, the model holds its old facets and vertices
// first, then the run's pieces and midpoints: those go, and the old
// vertices go back to their places.
void TRefiner::Undo() {
  std::vector<TSysFacet*> pieces;
  int32_t i = 0;
  for (TSysFacet* f : m_.Facets)
    if (i++ >= oldFacets_) pieces.push_back(f);
  for (TSysFacet* f : pieces) m_.DeleteFacet(f, /*DeleteIsolatedVertices=*/false);
  // The old vertices got their data first, in ring order.
  std::vector<TSysVertex*> midpoints;
  size_t k = 0;
  for (TSysVertex* v : m_.Vertices) {
    if (k >= static_cast<size_t>(oldVertices_))
      midpoints.push_back(v);
    else if (k < vertexData_.size())
      v->SetPosition(vertexData_[k].Original);
    ++k;
  }
  for (TSysVertex* v : midpoints) m_.DeleteVertex(v, /*DeleteIsolated=*/false);
}

void TRefiner::Attach() {
  scratch_.BorrowVertexPointers();
  scratch_.BorrowVertexMarks(kProcessed | kFixed);
  facetWork_.Armed = true;
  for (TSysFacet* f : m_.Facets) {
    // The slot is the run's now: an object left in it goes first.
    f->FreeOwnedObject();
    f->Flags &= ~kSplit;
    TRefineFacetData& d = facetData_.emplace_back();
    d.Index = f->Index;
    AttachData(f);
    d.Old = 1;
    textured_ = textured_ || f->GetTexCoords();
  }
  // Without a textured facet no vertex has a coordinate: its facets need
  // not be searched for one.
  for (TSysVertex* v : m_.Vertices) {
    v->Flags &= ~(kProcessed | kFixed);
    TRefineAndTextureVertexData& d = vertexData_.emplace_back();
    d.Ring = static_cast<uint32_t>(vertexData_.size() - 1);
    v->LinkTarget = static_cast<TObject*>(&d);
    d.Original = v->Position();
    d.TexCoordKnown = textured_ && GetVertexTexCoord(v, d.TexCoord) ? 1 : 0;
  }
}

TSysVertex* TRefiner::AddMidpoint(const TVector3f& p) {
  // The link list comes with the first piece linked to the vertex: until
  // the facet pass only the old vertices' lists are read. Only texture
  // lookups read a midpoint's work data.
  TSysVertex* v = m_.Vertices.Add(p);
  if (textured_) v->LinkTarget = static_cast<TObject*>(&vertexData_.emplace_back());
  return v;
}

void TRefiner::EdgePass() {
  const int32_t n = m_.Facets.Count, every = Every(n, 40);
  const float limit = c_.GetMaxEdgeCosine();
  // Only the types of the selected facets' corners are read (by the rules
  // of their sides and by the vertex rule, which moves only those): an
  // unselected facet without such a corner raises no type that counts.
  const auto onSelection = [](const TSysVertex* v) { return v && RefineComponentAData(v).OnSelection; };
  if (c_.Selection)
    for (TSysFacet* f : m_.Facets)
      if (f->Flags & vfSelected)
        for (TSysVertex* c : f->Vertex)
          if (c) RefineComponentAData(c).OnSelection = 1;
  // The corners that selected and unselected facets share stay where they
  // are; a Loop edge point on a side from such a corner leans towards the
  // far corners as if the corner moved too, and where the border turns
  // inward it leans across the border side and folds the corner's piece.
  // Those sides get their midpoint.
  if (c_.Selection)
    for (TSysFacet* f : m_.Facets)
      if (!(f->Flags & vfSelected))
        for (TSysVertex* c : f->Vertex)
          if (c && RefineComponentAData(c).OnSelection) RefineComponentAData(c).OnSelection = kOnSelectionBorder;
  const auto onBorder = [](const TSysVertex* v) { return RefineComponentAData(v).OnSelection == kOnSelectionBorder; };
  int32_t i = 0;
  for (TSysFacet* f : m_.Facets) {
    if (++i % every == 0) c_.SetProgressPercent(40.0f * static_cast<float>(i) / static_cast<float>(n));
    if (c_.Selection && !(f->Flags & vfSelected)) {
      if (onSelection(f->Vertex[0]) || onSelection(f->Vertex[1]) || onSelection(f->Vertex[2])) ClassifyFacetVertices(f);
      continue;
    }
    f->Flags |= kSplit;
    TRefineFacetData& fd = *FacetData(f);
    for (int side = 0; side < 3; ++side) {
      if (fd.SideFlags & (1u << side)) continue;
      TSysVertex* v1 = f->Vertex[side];
      TSysVertex* v2 = f->Vertex[(side + 1) % 3];
      auto* across = FindNeighbourFacet(f, v1, v2);
      TSysFacet* g = across ? across->Facet : nullptr;
      if (!g) RefineComponentAData(v1).VertexType = RefineComponentAData(v2).VertexType = vtBoundary;
      v1->Flags |= kProcessed;
      v2->Flags |= kProcessed;
      const float d = g ? VectorDot3f(f->Normal, g->Normal) : 1.0f;
      const bool smooth = d >= limit && (!g || !c_.Selection || (g->Flags & vfSelected));
      TVector3f p;
      const TVector3f a = v1->Position(), b = v2->Position();
      if (smooth &&
          !(RefineComponentAData(v1).VertexType == vtBoundary && RefineComponentAData(v2).VertexType == vtBoundary) &&
          g && !onBorder(v1) && !onBorder(v2)) {
        const int gs = SideOf(g, v1, v2);
        const TVector3f pf = f->Vertex[(side + 2) % 3]->Position();
        const TVector3f pg = g->Vertex[(gs + 2) % 3]->Position();
        auto rule = [](double x, double y, double u, double w) {
          return static_cast<float>(0.375 * (x + y) + 0.125 * u + 0.125 * w);
        };
        p = {rule(a.X, b.X, pf.X, pg.X), rule(a.Y, b.Y, pf.Y, pg.Y), rule(a.Z, b.Z, pf.Z, pg.Z)};
      } else {
        if (!smooth) {
          v1->Flags |= kFixed;
          v2->Flags |= kFixed;
        }
        p = {static_cast<float>((double{a.X} + b.X) / 2), static_cast<float>((double{a.Y} + b.Y) / 2),
             static_cast<float>((double{a.Z} + b.Z) / 2)};
      }
      TSysVertex* mid = AddMidpoint(p);
      const uint32_t ring = static_cast<uint32_t>(oldVertices_) + midpoints_++;
      fd.Midpoint[side] = mid;
      fd.MidpointRing[side] = ring;
      fd.SideFlags |= static_cast<uint8_t>(1u << side);
      if (g) {
        const int gs = SideOf(g, v1, v2);
        if (gs < 3) {
          TRefineFacetData& gd = *FacetData(g);
          gd.Midpoint[gs] = mid;
          gd.MidpointRing[gs] = ring;
          gd.SideFlags |= static_cast<uint8_t>(1u << gs);
        }
      }
    }
  }
}

// Every position read is the one before the run: the pass moves vertices
// as it goes, and the old facets are all there still.
TVector3f TRefiner::VertexRule(TSysVertex* v) {
  TRefineAndTextureVertexData& d = RefineComponentAData(v);
  const TVector3f x = d.Original;
  if (d.VertexType == vtBoundary) {
    // The rule follows the rim: its neighbours are the far ends of the
    // one-facet sides at the vertex (any other rim vertex sharing a facet
    // would drag it off the rim).
    TVector3f r[2];
    int found = 0;
    for (TSysFacet* f : FacetsOf(v)) {
      const int k = f->IndexOfVertex(v);
      if (k > 2) continue;
      for (int other : {(k + 1) % 3, (k + 2) % 3})
        if (found < 2 && !FindNeighbourFacet(f, v, f->Vertex[other]))
          r[found++] = RefineComponentAData(f->Vertex[other]).Original;
      if (found == 2) break;
    }
    if (found < 2)
      throw Exception(
          "Illegal boundary with only one boundary edge at a vertex. This error is usually related to non-manifold "
          "surfaces.");
    auto rule = [](double p, double q, double w) { return static_cast<float>(0.75 * p + 0.125 * (q + w)); };
    return {rule(x.X, r[0].X, r[1].X), rule(x.Y, r[0].Y, r[1].Y), rule(x.Z, r[0].Z, r[1].Z)};
  }
  ring_.clear();
  for (TSysFacet* f : FacetsOf(v))
    for (TSysVertex* w : f->Vertex)
      if (w != v && std::find(ring_.begin(), ring_.end(), w) == ring_.end()) ring_.push_back(w);
  const double n = static_cast<double>(ring_.size());
  if (ring_.empty()) return x;
  const double beta = ring_.size() == 3 ? 3.0 / 16 : 3.0 / (8 * n);
  double sx = 0, sy = 0, sz = 0;
  for (TSysVertex* w : ring_) {
    const TVector3f& p = RefineComponentAData(w).Original;
    sx += p.X, sy += p.Y, sz += p.Z;
  }
  const double keep = 1 - n * beta;
  return {static_cast<float>(keep * x.X + beta * sx), static_cast<float>(keep * x.Y + beta * sy),
          static_cast<float>(keep * x.Z + beta * sz)};
}

void TRefiner::VertexPass() {
  // Only old vertices end a handled side; the midpoints after them in the
  // list stay where the edge pass put them.
  const int32_t n = oldVertices_, every = Every(n, 30);
  int32_t i = 0;
  for (TSysVertex* v : m_.Vertices) {
    if (i == n) break;
    if (++i % every == 0) c_.SetProgressPercent(40.0f + 30.0f * static_cast<float>(i) / static_cast<float>(n));
    if ((v->Flags & kProcessed) && !(v->Flags & kFixed)) v->SetPosition(VertexRule(v));
  }
}

TVector2f TRefiner::TexCoordOf(TSysVertex* v, const TSysFacet* on) {
  TRefineAndTextureVertexData& d = RefineComponentAData(v);
  if (!d.TexCoordKnown) {
    // Read in an old facet as it was: its corners have moved, and go
    // back to their places for the lookup.
    const TRefineFacetData* fd = FacetData(on);
    const bool old = fd && fd->Old;
    TVector3f moved[3];
    for (int k = 0; old && k < 3; ++k) {
      moved[k] = on->Vertex[k]->Position();
      on->Vertex[k]->SetPosition(RefineComponentAData(on->Vertex[k]).Original);
    }
    TextureCoordAtPoint(on, v->Position(), d.TexCoord);
    for (int k = 2; old && k >= 0; --k) on->Vertex[k]->SetPosition(moved[k]);
    d.TexCoordKnown = 1;
  }
  return d.TexCoord;
}

TSysFacet* TRefiner::AddPiece(const TSysFacet* from, TSysVertex* a, TSysVertex* b, TSysVertex* c) {
  TSysFacet* f = m_.AddFacet(a, b, c);
  f->SetColor(from->GetColor());
  f->Flags = (f->Flags & ~kKeptFacetBits) | (from->Flags & kKeptFacetBits);
  if (from->GetTexCoords())
    f->SetTexCoords(new TSysTexture(from->GetTexCoords()->TextureIndex, TexCoordOf(a, from), TexCoordOf(b, from),
                                    TexCoordOf(c, from)));
  return f;
}

void TRefiner::AddQuarter(const TSysFacet* from, TSysVertex* a, TSysVertex* b, TSysVertex* c, uint32_t ra, uint32_t rb,
                          uint32_t rc) {
  AddPiece(from, a, b, c);
  if (layOut_) pieceCorners_.insert(pieceCorners_.end(), {ra, rb, rc});
}

void TRefiner::FacetPass() {
  const int32_t n = m_.Facets.Count, every = Every(n, 30);
  // The pieces come from one block of the list's pool, sized for them
  // once, rather than from an allocation each (a fan's second split makes
  // a few more, which the pool's next block takes).
  const size_t pieces = 4 * split_ + 3 * fans_;
  if (pieces == 0) return;
  const size_t bytes = pieces * sizeof(TStaticSysFacet);
  if (m_.Facets.Pool)
    m_.Facets.Pool->AllocBlock(bytes, 0);
  else
    m_.Facets.CreatePool(static_cast<int32_t>(std::min<size_t>(pieces, INT32_MAX)));
  TStaticMemoryScope pooled(*m_.Facets.Pool);
  layOut_ = bulkLinks_ && fans_ == 0;
  if (layOut_) pieceCorners_.reserve(3 * pieces);
  int32_t i = 0;
  // Pieces go after the old facets; only a fan's pieces carry work data,
  // so without fans the walk ends with the old facets.
  const int32_t last = fans_ == 0 ? n : INT32_MAX;
  TSysListWalk walk(m_.Facets);
  for (TSysFacet* f : walk) {
    if (i == last) break;
    if (++i % every == 0) c_.SetProgressPercent(70.0f + 30.0f * std::min(1.0f, static_cast<float>(i) / n));
    const TRefineFacetData* d = FacetData(f);
    if (!d || d->SideFlags == 0) continue;
    const TSysRef<TSysVertex>* v = f->Vertex;
    TSysVertex* const* mid = d->Midpoint;
    if (f->Flags & kSplit) {
      const uint32_t* ring = d->MidpointRing;
      for (int k = 0; k < 3; ++k)
        AddQuarter(f, v[k], mid[k], mid[(k + 2) % 3], RefineComponentAData(v[k]).Ring, ring[k], ring[(k + 2) % 3]);
      AddQuarter(f, mid[0], mid[1], mid[2], ring[0], ring[1], ring[2]);
    } else if (c_.Selection) {
      int side = 0;
      while (!(d->SideFlags & (1u << side))) ++side;
      const int j = (side + 1) % 3, k = (side + 2) % 3;
      TSysFacet* first = AddPiece(f, mid[side], v[j], v[k]);
      TSysFacet* second = AddPiece(f, mid[side], v[k], v[side]);
      // A second split side goes on with the piece that holds it, which
      // the walk reaches later.
      if (d->SideFlags & (1u << j)) {
        TRefineFacetData& fd = facetData_.emplace_back();
        fd.Midpoint[1] = mid[j];
        fd.SideFlags = 2;
        AttachData(first);
      }
      if (d->SideFlags & (1u << k)) {
        TRefineFacetData& fd = facetData_.emplace_back();
        fd.Midpoint[1] = mid[k];
        fd.SideFlags = 2;
        AttachData(second);
      }
    } else {
      continue;
    }
    replaced_.push_back(f);
  }
}

}  // namespace

void TkuRefineComponentA::SetMaxEdgeAngle(float Degrees) {
  MaxEdgeCosine = Degrees >= 180 ? kNoLimit : static_cast<float>(std::cos(Degrees * std::numbers::pi / 180));
}

float TkuRefineComponentA::GetMaxEdgeAngle() const {
  if (MaxEdgeCosine < -1) return 180.0f;
  return static_cast<float>(std::acos(std::min(1.0, double{MaxEdgeCosine})) * 180 / std::numbers::pi);
}

void TkuRefineComponentA::SetCurvatureAngle(float Degrees) {
  CurvatureCosine = static_cast<float>(std::cos(Degrees * std::numbers::pi / 180));
}

int32_t TkuRefineComponentA::Execute() {
  return RunGuarded([&] {
    // The run works on the output alone (a copy of the input when there is
    // one) and gives it back as it found it when it fails.
    TSysModel* input = IModel;
    TSysModel* output = OModel;
    PrepareOperationModels(input, output);
    TRefiner(*this, *OModel).Run();
  });
}
