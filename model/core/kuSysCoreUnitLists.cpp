// Element lists, pointer lists and boundary loops of the mesh model.

#include <cmath>
#include <limits>
#include <unordered_set>

#include "model/core/SysFacetSides.h"
#include "model/core/SysLinkedList.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetSearchCubeUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Exceptions.h"

// ---------------------------------------------------------------------------
// Pointer lists

TSysVertexPtr* TSysVertexPtrList::AddFirst(TSysVertex* Vertex) {
  auto* node = new TSysVertexPtr(Vertex);
  syslist::LinkFirst(*this, node);
  return node;
}

// The list changes only by one new node placed behind Node. Node is the entry already in the list
// and node the new one; the names differ only in case, and LinkAfter takes the new one first.
TSysVertexPtr* TSysVertexPtrList::InsertAfter(TSysVertex* Vertex, TSysVertexPtr* Node) {
  auto* node = new TSysVertexPtr(Vertex);
  syslist::LinkAfter(*this, node, Node);
  return node;
}

// Averages the listed vertices with sums in double and rounds to float once, at the end. A vertex
// listed twice counts twice. An empty list gives the zero vector instead of a division by zero.
TVector3f TSysVertexPtrList::GetCenter() const {
  double sx = 0, sy = 0, sz = 0;
  for (TSysVertex* v : *this) {
    sx += v->X;
    sy += v->Y;
    sz += v->Z;
  }
  if (Count == 0) return {};
  return MakeVector3f(static_cast<float>(sx / Count), static_cast<float>(sy / Count), static_cast<float>(sz / Count));
}

// ---------------------------------------------------------------------------
// Boundary loops

void TSysEdgeVertexPtrList::SetCircular(bool AValue) { syslist::SetCircular(*this, AValue); }

void TSysEdgeVertexPtrList::LinkAtEnd(TSysVertexPtr* Node) { syslist::LinkAtEnd(*this, Node); }

TSysVertexPtr* TSysEdgeVertexPtrList::Add(TSysVertex* Vertex) {
  auto* node = new TSysVertexPtr(Vertex);
  LinkAtEnd(node);
  return node;
}

TSysVertexPtr* TSysEdgeVertexPtrList::AddFirst(TSysVertex* Vertex) {
  auto* node = new TSysVertexPtr(Vertex);
  if (!Circular) {
    syslist::LinkFirst(*this, node);
    return node;
  }
  LinkAtEnd(node);  // in a ring the front is just after the last node
  First = node;
  return node;
}

// The cursor stays where it is, so repeated calls build up in reverse: with the cursor on C,
// inserting A and then B gives C, B, A. Without a cursor, or in an empty list, nothing is added
// and the caller is not told.
void TSysEdgeVertexPtrList::InsertAfterCursor(TSysVertex* Vertex) {
  if (Cursor == nullptr || First == nullptr) return;
  auto* node = new TSysVertexPtr(Vertex);
  if (!Circular) {
    syslist::LinkAfter(*this, node, Cursor);
    return;
  }
  node->Prev = Cursor;
  node->Next = Cursor->Next;
  Cursor->Next->Prev = node;
  Cursor->Next = node;
  ++Count;
}

void TSysEdgeVertexPtrList::Delete(TSysVertexPtr* Node) {
  // Removing the only node resets all three pointers at once, so no neighbour has to be relinked;
  // in a ring that node may be its own neighbour. Circular keeps its value for nodes added later.
  if (Count <= 1) {
    delete Node;
    First = Last = Cursor = nullptr;
    Count = 0;
    return;
  }
  // The cursor must step on while Node->Next is still readable. In an open list the step from the
  // last node gives null, after which InsertAfterCursor does nothing until the cursor is set
  // again.
  if (Cursor == Node) Cursor = Node->Next;
  syslist::UnlinkFromEither(*this, Node);
  delete Node;
}

void TSysEdgeVertexPtrList::Clear() {
  for (TSysVertexPtr* node : Nodes()) delete node;
  First = Last = Cursor = nullptr;
  Count = 0;
}

// Makes new nodes that point at the same vertices as Source; the vertices themselves are not
// copied. The cursor is not taken over: Clear leaves it null.
void TSysEdgeVertexPtrList::AssignList(const TSysEdgeVertexPtrList& Source) {
  // Clear would delete the very nodes that are about to be read.
  if (&Source == this) return;
  Clear();
  // Set before the first Add, because linking at the end goes by the list's current Circular
  // value.
  Circular = Source.Circular;
  for (TSysVertex* v : Source) Add(v);
}

// Compares squared distances, which order the nodes just as the distances would and need no root.
// On a tie the earlier node stays, since only a strictly smaller distance replaces it. Only an
// empty list returns null.
TSysVertexPtr* TSysEdgeVertexPtrList::FindNearest(const TVector3f& P) const {
  TSysVertexPtr* best = nullptr;
  double bestDist = std::numeric_limits<double>::infinity();
  for (TSysVertexPtr* node : Nodes()) {
    double dx = double(node->Vertex->X) - P.X, dy = double(node->Vertex->Y) - P.Y, dz = double(node->Vertex->Z) - P.Z;
    double d = dx * dx + dy * dy + dz * dz;
    // The null test accepts the first node whatever its distance, even an infinite one, so a list
    // with nodes gives a result.
    if (best == nullptr || d < bestDist) {
      best = node;
      bestDist = d;
    }
  }
  return best;
}

// The new loop is empty and belongs to this list, which deletes it in Delete or Clear. PrevLoop
// and NextLoop chain the loops to each other and are separate from the nodes inside a loop.
TSysEdgeVertexPtrList* TSysBoundaryList::AddLoop() {
  auto* loop = new TSysEdgeVertexPtrList();
  loop->NextLoop = nullptr;
  loop->PrevLoop = Last;
  if (Last)
    Last->NextLoop = loop;
  else
    First = loop;
  Last = loop;
  ++Count;
  return loop;
}

TSysEdgeVertexPtrList* TSysBoundaryList::AddLoopCopy(const TSysEdgeVertexPtrList& Loop) {
  TSysEdgeVertexPtrList* loop = AddLoop();
  loop->AssignList(Loop);
  return loop;
}

// Closes the gap on both sides before the loop is deleted. A missing neighbour means the loop was
// at that end, so First or Last moves instead; for a single loop both become null.
void TSysBoundaryList::Delete(TSysEdgeVertexPtrList* Loop) {
  if (Loop->PrevLoop)
    Loop->PrevLoop->NextLoop = Loop->NextLoop;
  else
    First = Loop->NextLoop;
  if (Loop->NextLoop)
    Loop->NextLoop->PrevLoop = Loop->PrevLoop;
  else
    Last = Loop->PrevLoop;
  --Count;
  delete Loop;
}

void TSysBoundaryList::Clear() {
  for (TSysEdgeVertexPtrList* loop : *this) delete loop;
  First = Last = nullptr;
  Count = 0;
}

void TSysBoundaryList::Assign(const TSysBoundaryList& Other) {
  // Assigning a list to itself must leave it as it is; Clear would delete the loops before they
  // could be copied.
  if (&Other == this) return;
  Clear();
  AddList(Other);
}

void TSysBoundaryList::AddList(const TSysBoundaryList& Other) {
  for (TSysEdgeVertexPtrList* loop : Other) AddLoopCopy(*loop);
}

// ---------------------------------------------------------------------------
// Vertex list

TSysVertexList::~TSysVertexList() { Clear(); }

// Out of line: the cube's class is complete only here.
TSysVertexList::TSysVertexList() = default;

void TSysVertexList::FreeSearchCube() { SearchCube.reset(); }

// Does nothing until a cube exists; the first GetSearchCube files all vertices at once. Vertex
// must already have its final position, as the cube files it by that.
void TSysVertexList::SearchCubeInsert(TSysVertex* Vertex) {
  if (SearchCube) SearchCube->Insert(Vertex);
}

// The cube is asked to look at the vertex's present position, so this has to run before the vertex
// is moved. TSysModel::MoveVertex therefore removes, sets the position and inserts again, in that
// order.
void TSysVertexList::SearchCubeRemove(TSysVertex* Vertex) {
  if (SearchCube) SearchCube->RemovePoint(Vertex->Position(), Vertex);
}

// Builds the cube on first use. The list keeps ownership, and the pointer is good only until the
// cube is freed, which Clear, Translate, MoveCenterToOrigin and the removal of the last vertex all
// do.
TVertexSearchCubeAbstract* TSysVertexList::GetSearchCube() {
  if (!SearchCube) CreateSearchCube(nullptr, 0);
  return SearchCube.get();
}

void TSysVertexList::CreateSearchCube(const TpuBoundBox3f* Box, float CellSize) {
  FreeSearchCube();
  SearchCube = std::make_unique<TVertexSearchCube>(*this, CellSize, Box);
}

void TSysVertexList::Clear() {
  FreeSearchCube();
  for (TSysVertex* v : *this) delete v;
  First = Last = nullptr;
  Count = 0;
}

void TSysVertexList::SetCircular(bool AValue) { syslist::SetCircular(*this, AValue); }

void TSysVertexList::Link(TSysVertex* Vertex) {
  syslist::LinkAtEnd(*this, Vertex);
  SearchCubeInsert(Vertex);
}

TSysVertex* TSysVertexList::Add(const TVector3f& P) { return Append(new TSysVertex(P)); }

TSysVertex* TSysVertexList::AddXYZ(int32_t ATag, float AX, float AY, float AZ) {
  auto* v = new TSysVertex(AX, AY, AZ);
  v->Tag = ATag;
  return Append(v);
}

TSysVertex* TSysVertexList::AddCopy(const TSysVertex& Vertex) { return Append(TSysVertex::CreateCopy(Vertex)); }

// The list takes ownership: Delete and Clear call delete on the vertex, so it must come from new
// and must not be in another owning list.
TSysVertex* TSysVertexList::Append(TSysVertex* Vertex) {
  Link(Vertex);
  return Vertex;
}

void TSysVertexList::AddListCopy(const TSysVertexList& Source) {
  for (TSysVertex* v : Source) AddCopy(*v);
}

// Takes the vertex out of the list and the cube without deleting it; from here on the caller owns
// it.
void TSysVertexList::Unlink(TSysVertex* Vertex) {
  if (Count <= 1) {
    // With the only vertex going, the whole cube is dropped instead of having one point removed;
    // the next GetSearchCube builds a new one.
    FreeSearchCube();
    First = Last = nullptr;
    Count = 0;
    Vertex->Next = nullptr;
    Vertex->Prev = nullptr;
  } else {
    SearchCubeRemove(Vertex);
    syslist::UnlinkFromEither(*this, Vertex);
  }
}

// Facets are not looked at here, so none may still use the vertex. When the vertex-facet links are
// built, TSysModel::DeleteVertex deletes those facets before it calls this.
void TSysVertexList::Delete(TSysVertex* Vertex) {
  Unlink(Vertex);
  delete Vertex;
}

// Returns the first match in list order, which need not be the nearest. The test is a box, not a
// sphere: with Tolerance 1 an offset of (0.9, 0.9, 0.9) matches although its length is about 1.56.
// The comparisons are strict, so Tolerance 0 finds nothing, not even an equal point.
TSysVertex* TSysVertexList::FindNear(const TVector3f& P, float Tolerance) const {
  for (TSysVertex* v : *this)
    if (std::fabs(v->X - P.X) < Tolerance && std::fabs(v->Y - P.Y) < Tolerance && std::fabs(v->Z - P.Z) < Tolerance)
      return v;
  return nullptr;
}

// Bits outside Mask are cleared: flags 7 with mask 5 become 5. To clear one bit, pass its
// complement.
void TSysVertexList::AndFlags(uint32_t Mask) {
  for (TSysVertex* v : *this) v->Flags &= Mask;
}

void TSysVertexList::OrFlags(uint32_t Mask) {
  for (TSysVertex* v : *this) v->Flags |= Mask;
}

void TSysVertexList::XorFlags(uint32_t Mask) {
  for (TSysVertex* v : *this) v->Flags ^= Mask;
}

// Also stores the result in Center. The field is not kept current by Add or Delete, so it holds
// the value of the last call.
TVector3f TSysVertexList::GetCenter() {
  if (Count == 0) {
    Center = {};
    return Center;
  }
  // Single-precision sums, as the stored centres have always been computed.
  float sx = 0, sy = 0, sz = 0;
  for (TSysVertex* v : *this) {
    sx += v->X;
    sy += v->Y;
    sz += v->Z;
  }
  Center = MakeVector3f(sx / static_cast<float>(Count), sy / static_cast<float>(Count), sz / static_cast<float>(Count));
  return Center;
}

namespace {

template <class Accept>
void VertexBounds(const TSysVertexList& list, Accept accept, float& MinX, float& MaxX, float& MinY, float& MaxY,
                  float& MinZ, float& MaxZ) {
  // An empty list leaves the caller's six values untouched, so they should be set beforehand if
  // the list may be empty.
  if (list.Count == 0) return;
  const float inf = std::numeric_limits<float>::infinity();
  // Starting from the infinities lets the first accepted vertex replace all six values. A NaN
  // coordinate loses each comparison and so never becomes a bound.
  MinX = MinY = MinZ = inf;
  MaxX = MaxY = MaxZ = -inf;
  for (TSysVertex* v : list) {
    if (!accept(v)) continue;
    MinX = std::min(MinX, v->X);
    MaxX = std::max(MaxX, v->X);
    MinY = std::min(MinY, v->Y);
    MaxY = std::max(MaxY, v->Y);
    MinZ = std::min(MinZ, v->Z);
    MaxZ = std::max(MaxZ, v->Z);
  }
}

}  // namespace

void TSysVertexList::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  VertexBounds(
      *this, [](const TSysVertex*) { return true; }, MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

// If the list has vertices but none is selected, the bounds come back inverted, each minimum
// +infinity and each maximum -infinity. A caller can detect that by MinX > MaxX.
void TSysVertexList::GetMarkedBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ,
                                     float& MaxZ) const {
  VertexBounds(
      *this, [](const TSysVertex* v) { return (v->Flags & vfSelected) != 0; }, MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

void TSysVertexList::MoveCenterToOrigin() {
  if (Count == 0) return;
  FreeSearchCube();
  if (FacetsOver) FacetsOver->MarkSearchCubeStale();
  TVector3f c = GetCenter();
  for (TSysVertex* v : *this) v->SetPosition(VectorSub3f(v->Position(), c));
}

void TSysVertexList::TranslateXYZ(float DX, float DY, float DZ) { Translate(MakeVector3f(DX, DY, DZ)); }

void TSysVertexList::Translate(const TVector3f& V) {
  if (Count == 0) return;
  // Every position changes, so the vertex cube is dropped and the facet cube marked for a rebuild,
  // rather than each element being refiled one by one.
  FreeSearchCube();
  if (FacetsOver) FacetsOver->MarkSearchCubeStale();
  for (TSysVertex* v : *this) v->SetPosition(VectorAdd3f(v->Position(), V));
}

void TSysVertexList::FreeVertexData() {
  for (TSysVertex* v : *this) v->FreeData();
}

// Replaces the contents with copies of the source's vertices and carries over the links between
// them held in TScanData. The source vertices' LinkTarget serves as the map from original to copy,
// so nothing else may use that field until the last loop has put it back.
void TSysVertexList::Assign(const TSysVertexListAbstract& ASource) {
  auto* source = dynamic_cast<const TSysVertexList*>(&ASource);
  // Thrown before Clear, so a source of the wrong type leaves this list unchanged.
  if (source == nullptr) throw EConvertError("Cannot assign " + ASource.ClassName() + " to " + ClassName());
  if (source == this) return;
  Clear();
  if (source->Count == 0) return;
  SetCircular(source->Circular);

  // Each source vertex points at its copy for the moment; the copy keeps the
  // source's old scratch pointer, which goes back at the end.
  bool anyLinks = false;
  for (TSysVertex* s : *source) {
    TSysVertex* copy = AddCopy(*s);
    copy->LinkTarget = s->LinkTarget;
    s->LinkTarget = copy;
    auto* scan = dynamic_cast<const TScanData*>(s->Data.Get());
    if (scan && scan->LinkedVertices && scan->LinkedVertices->Count > 0) anyLinks = true;
  }

  // A second pass is needed because a neighbour may stand later in the list than the vertex that
  // links to it: all copies must exist first. Without any links the set is not built at all.
  if (anyLinks) {
    // Only neighbours inside the source list have a copy to link to.
    std::unordered_set<const TSysVertex*> members;
    members.reserve(static_cast<size_t>(source->Count));
    for (TSysVertex* s : *source) members.insert(s);
    for (TSysVertex* s : *source) {
      auto* scan = dynamic_cast<const TScanData*>(s->Data.Get());
      if (!scan || !scan->LinkedVertices) continue;
      auto* copy = static_cast<TSysVertex*>(s->LinkTarget);
      auto* copyScan = dynamic_cast<TScanData*>(copy->Data.Get());
      if (!copyScan) continue;
      for (TSysVertex* n : *scan->LinkedVertices)
        if (members.count(n)) copyScan->AddLink(static_cast<TSysVertex*>(n->LinkTarget));
    }
  }

  // Gives each source vertex its old pointer back. If s held X, the first loop left s pointing at
  // copy and copy holding X; now s holds X again, and the copy keeps X as well.
  for (TSysVertex* s : *source) {
    auto* copy = static_cast<TSysVertex*>(s->LinkTarget);
    s->LinkTarget = copy->LinkTarget;
  }
}

// ---------------------------------------------------------------------------
// Facet list

TSysFacetList::TSysFacetList() = default;

TSysFacetList::~TSysFacetList() { Clear(); }

// The box and cell size describe the cube and go with it, so a cube built later by GetSearchCube
// starts from no box and cell size 0.
void TSysFacetList::FreeSearchCube() {
  SearchCube.reset();
  SearchCubeStale = false;
  SearchCubeBox.reset();
  SearchCubeCellSize = 0;
}

// A stale cube takes no single changes, because it will be rebuilt from the whole list.
void TSysFacetList::SearchCubeInsert(TSysFacet* Facet) {
  if (SearchCube && !SearchCubeStale) SearchCube->Insert(Facet);
}

void TSysFacetList::SearchCubeRemove(TSysFacet* Facet) {
  if (SearchCube && !SearchCubeStale) SearchCube->Remove(Facet);
}

TFacetSearchCubeAbstract* TSysFacetList::GetSearchCube() {
  if (!SearchCube) {
    CreateSearchCube(nullptr, 0);
  } else if (SearchCubeStale) {
    // A box given for the old positions may no longer hold the facets.
    std::unique_ptr<TpuBoundBox3f> box = std::move(SearchCubeBox);
    if (box)
      for (TSysFacet* f : *this)
        for (TSysVertex* v : f->Vertex)
          if (!(v->X >= box->MinX && v->X <= box->MaxX && v->Y >= box->MinY && v->Y <= box->MaxY && v->Z >= box->MinZ &&
                v->Z <= box->MaxZ)) {
            box.reset();
            break;
          }
    CreateSearchCube(box.get(), SearchCubeCellSize);
  }
  return SearchCube.get();
}

void TSysFacetList::CreateSearchCube(const TpuBoundBox3f* Box, float CellSize) {
  // Box may be the one kept from the last build.
  std::unique_ptr<TpuBoundBox3f> kept = Box ? std::make_unique<TpuBoundBox3f>(*Box) : nullptr;
  // This also frees SearchCubeBox, which Box may point to, so the copy above has to be made first.
  FreeSearchCube();
  SearchCube = std::make_unique<TFacetSearchCube>(*this, CellSize, kept.get());
  // Only the ownership moves; the box stays at the same address, so a pointer the cube was given
  // remains good.
  SearchCubeBox = std::move(kept);
  SearchCubeCellSize = CellSize;
}

void TSysFacetList::Clear() {
  FreeSearchCube();
  // Pooled facets live in the pool's memory, so they must be destroyed before the pool is
  // released.
  syslist::DeleteAll(*this);
  Pool.reset();
}

void TSysFacetList::CreatePool(int32_t ExpectedCount) {
  // An existing pool is kept and the new count ignored; only Clear removes it. For a first pool,
  // small counts are raised to 1024 facets, so 10 asks for room for 1024. The product is formed in
  // 64 bits so that large counts do not overflow.
  if (Pool) return;
  int64_t initial = ExpectedCount == 0 ? kSysPoolGrowBlock
                                       : syslist::FirstPoolBlock(std::max<int64_t>(ExpectedCount, 1024) *
                                                                 static_cast<int64_t>(sizeof(TStaticSysFacet)));
  Pool = std::make_unique<TStaticMemoryManager>(initial, kSysPoolGrowBlock, false);
}

namespace {

// The place of a pooled facet. Every field of a facet has its initial value
// in the class, so the zeroing that pooled pieces get would be written over
// at once: a load makes a million of them, and the two passes over each
// record were a fifth of its time. Checked builds keep the pool's own count
// of its objects and take the usual way.
void* PooledFacetPlace(TStaticMemoryManager& Pool) {
  constexpr size_t size = sizeof(TStaticSysFacet);
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
  // The direct way is taken only if a whole facet fits in what is left and the current address is
  // aligned for it. The mask test works because an alignment is a power of two: for 8, the low
  // three bits must be zero.
  if (Pool.Remaining() >= size && (reinterpret_cast<uintptr_t>(Pool.Current()) & (alignof(TStaticSysFacet) - 1)) == 0)
    return Pool.Alloc(size);
#else
  (void)Pool;
#endif
  return StaticPoolNew(size, alignof(TStaticSysFacet));
}

}  // namespace

// The facet comes from the pool only while that pool is also the thread of control's current
// memory manager, since the fallback in PooledFacetPlace names no pool; otherwise it comes from
// the heap. It is not put into the search cube, as it has no corners yet.
TSysFacet* TSysFacetList::AddEmpty() {
  TStaticMemoryManager* pool = Pool.get();
  TSysFacet* f = (pool && CurrentStaticMemoryManager() == pool) ? ::new (PooledFacetPlace(*pool)) TStaticSysFacet
                                                                : new TSysFacet();
  syslist::LinkLast(*this, f);
  return f;
}

// All three corners must be non-null, as their positions are read here. Links, edges and events
// are left to TSysModel::AddFacet.
TSysFacet* TSysFacetList::Add(TSysVertex* V1, TSysVertex* V2, TSysVertex* V3) {
  TSysFacet* f = AddEmpty();
  f->Vertex[0] = V1;
  f->Vertex[1] = V2;
  f->Vertex[2] = V3;
  TVector3f p1 = V1->Position(), p2 = V2->Position(), p3 = V3->Position();
  TVector3f n = VectorCross3f(VectorSub3f(p2, p1), VectorSub3f(p3, p2));
  float len = VectorLength3f(n);
  // The length of n is twice the facet's area. Corners (0,0,0), (1,0,0), (0,1,0) give (1,0,0) x
  // (-1,1,0) = (0,0,1), length 1. Below 1e-8 the direction is unreliable, so a fixed unit normal
  // stands in; legs of 1e-5 at a right angle give 1e-10 and fall under this.
  f->Normal = len < 1e-8f ? MakeVector3f(0, 0, 1) : VectorScale3f(n, 1.0f / len);
  // Comes after the corners and the normal are set, since the cube files a facet by its geometry.
  SearchCubeInsert(f);
  return f;
}

// The corners are not copied, because the source's vertices may belong to another model; the
// caller has to set them. For the same reason the new facet is not in the search cube. Texture
// coordinates are duplicated, so each facet has its own.
TSysFacet* TSysFacetList::AddCopy(const TSysFacet& Facet) {
  TSysFacet* f = AddEmpty();
  f->Normal = Facet.Normal;
  f->Flags = Facet.Flags;
  f->SetSpare1(Facet.GetSpare1());
  for (int i = 0; i < 3; ++i) f->CornerNormals[i] = Facet.CornerNormals[i];
  f->SetColor(Facet.GetColor());
  if (Facet.GetTexCoords()) f->SetTexCoords(TSysTexture::CreateCopy(*Facet.GetTexCoords()));
  return f;
}

// Only the list's own chain changes. The search cube, the vertex links and the facet's memory are
// left to the caller, as in TSysModel::DeleteFacet.
void TSysFacetList::Unlink(TSysFacet* Facet) { syslist::Unlink(*this, Facet); }

void TSysFacetList::SetFlags(uint32_t AValue) {
  for (TSysFacet* f : *this) f->Flags = AValue;
}
void TSysFacetList::AndFlags(uint32_t Mask) {
  for (TSysFacet* f : *this) f->Flags &= Mask;
}
void TSysFacetList::OrFlags(uint32_t Mask) {
  for (TSysFacet* f : *this) f->Flags |= Mask;
}
void TSysFacetList::XorFlags(uint32_t Mask) {
  for (TSysFacet* f : *this) f->Flags ^= Mask;
}
void TSysFacetList::SetColor(uint32_t AColor) {
  for (TSysFacet* f : *this) f->SetColor(AColor);
}
void TSysFacetList::FlipFacets() {
  for (TSysFacet* f : *this) f->Flip();
}
void TSysFacetList::ClearTraceData() {
  for (TSysFacet* f : *this) f->SetTraceData(nullptr);
}

// Averages over facet sides, not over distinct edges: a side shared by two facets counts twice, a
// border side once.
void TSysFacetList::GetMeanEdgeLength(float& Mean) const {
  Mean = 0;
  if (Count == 0) return;
  double sum = 0;
  for (TSysFacet* f : *this) sum += FacetSideSum(f);
  Mean = static_cast<float>(sum / (3.0 * Count));
}

void TSysFacetList::GetEdgeLengthStats(float& Mean, float& StdDev) const {
  Mean = 0;
  StdDev = 0;
  if (Count == 0) return;
  GetMeanEdgeLength(Mean);
  double sum = 0;
  float len[3];
  for (TSysFacet* f : *this) {
    FacetSideLengths(f, len);
    for (float l : len) sum += (double(Mean) - l) * (double(Mean) - l);
  }
  // Divides by the full number of sides, not by one less. A single facet with sides 3, 4, 5 has
  // mean 4 and squared deviations 1, 0, 1, so the result is sqrt(2 / 3), about 0.816.
  StdDev = static_cast<float>(std::sqrt(sum / (3.0 * Count)));
}

void TSysFacetList::GetMeanMaxEdgeLength(float& Mean, float& Max) const {
  Mean = 0;
  Max = 0;
  if (Count == 0) return;
  GetMeanEdgeLength(Mean);
  float len[3];
  for (TSysFacet* f : *this) {
    FacetSideLengths(f, len);
    for (float l : len) Max = std::max(Max, l);
  }
}

namespace {

inline float FacetAreaOf(const TSysFacet* f) {
  TVector3f c0 = f->Vertex[0]->Position();
  return VectorLength3f(
             VectorCross3f(VectorSub3f(f->Vertex[1]->Position(), c0), VectorSub3f(f->Vertex[2]->Position(), c0))) *
         0.5f;
}

}  // namespace

// One facet with a NaN corner makes the whole sum NaN; GetCenter below skips such facets instead.
float TSysFacetList::GetArea() const {
  double sum = 0;
  for (TSysFacet* f : *this) sum += FacetAreaOf(f);
  return static_cast<float>(sum);
}

// Weights each facet's centroid by its area, so a finely divided region does not pull the centre
// towards it. Areas 1 and 3 with centroids at x = 0 and x = 4 give (0 + 12) / 4 = 3. If the total
// area is zero the centre is the origin.
TVector3f TSysFacetList::GetCenter() {
  double total = 0, sx = 0, sy = 0, sz = 0;
  for (TSysFacet* f : *this) {
    float a = FacetAreaOf(f);
    if (std::isnan(a)) continue;
    sx += a * ((double(f->Vertex[0]->X) + f->Vertex[1]->X + f->Vertex[2]->X) / 3.0);
    sy += a * ((double(f->Vertex[0]->Y) + f->Vertex[1]->Y + f->Vertex[2]->Y) / 3.0);
    sz += a * ((double(f->Vertex[0]->Z) + f->Vertex[1]->Z + f->Vertex[2]->Z) / 3.0);
    total += a;
  }
  Center = total > 0 ? MakeVector3f(static_cast<float>(sx / total), static_cast<float>(sy / total),
                                    static_cast<float>(sz / total))
                     : TVector3f{};
  return Center;
}

void TSysFacetList::MoveCenterToOrigin() {
  if (First == nullptr || First->Vertex[0] == nullptr) return;
  MarkSearchCubeStale();
  TVector3f c = GetCenter();
  TSysVertex* start = First->Vertex[0];
  TSysVertex* v = start;
  do {
    v->SetPosition(VectorSub3f(v->Position(), c));
    v = v->Next;
  } while (v && v != start);
}

TSysFacet* TSysFacetList::PickFacet(const TVector3f& Origin, const TVector3f& Direction, uint8_t MarkFlags,
                                    bool ForwardOnly) {
  TSysFacet* best = nullptr;
  // Also the reach of the pick: a hit at this distance or beyond is not taken. Of equally near
  // facets the first in the list wins.
  float bestDistance = 1000000.0f;
  for (TSysFacet* f : *this) {
    TVector3f hit;
    if (!LineTriangleIntersect3f(Origin, Direction, f->Vertex[0]->Position(), f->Vertex[1]->Position(),
                                 f->Vertex[2]->Position(), hit))
      continue;
    // A hit behind Origin gives a negative product and one exactly at Origin gives zero; both are
    // dropped.
    if (ForwardOnly && VectorDot3f(Direction, VectorSub3f(hit, Origin)) <= 0) continue;
    float d = VectorDistance3f(hit, Origin);
    if (d < bestDistance) {
      best = f;
      bestDistance = d;
    }
  }
  if (best) best->Flags |= MarkFlags;
  return best;
}

// Finds the facets on the side V1-V2 through the vertex links. A border side gives F1 and a null
// F2. With a third distinct facet the result is false, yet F1 and F2 still hold the first two,
// which ContractEdge relies on. False therefore does not mean that both are null.
bool TSysFacetList::GetEdgeFacets(TSysVertex* V1, TSysVertex* V2, TSysFacet*& F1, TSysFacet*& F2) const {
  F1 = nullptr;
  F2 = nullptr;
  if (V1->Facets == nullptr || V2->Facets == nullptr) return false;
  // A facet of V1's list that has V2 as a corner is in V2's list too.
  for (TSysFacet* f : V1->Facets) {
    // A facet can be listed twice at a vertex; comparing with F1 and F2 keeps the repeat from
    // counting as another facet.
    if (!f->HasVertex(V2) || f == F1 || f == F2) continue;
    if (F1 == nullptr)
      F1 = f;
    else if (F2 == nullptr)
      F2 = f;
    else
      return false;
  }
  return F1 != nullptr;
}

// Returns the neighbour's node in V2's list, not in V1's, so a caller can go on walking round V2
// from there. If several other facets share the side, the first in V1's list is taken; on a border
// side the result is null.
TSysFacetLink* TSysFacetList::FindNeighbour(const TSysFacet* Facet, TSysVertex* V1, TSysVertex* V2) {
  if (V1->Facets == nullptr || V2->Facets == nullptr) return nullptr;
  for (TSysFacet* f : V1->Facets) {
    if (f == Facet || !f->HasVertex(V2)) continue;
    if (TSysFacetLink* n = V2->Facets.NodeOf(f)) return n;
  }
  return nullptr;
}
