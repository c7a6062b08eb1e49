// The mesh model's elements and its life cycle: creation, clearing,
// destruction, render data and textures.

#include "model/core/kuSysCoreUnit.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <pugixml.hpp>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/SysLinkedList.h"
#include "model/core/ibCoreRenderer.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Reflection.h"

// ---------------------------------------------------------------------------
// Vertex

WB_REGISTER_CLASS(TSysVertexAbstract);
WB_REGISTER_CLASS(TSysVertex);

namespace {

// The constant exists for its initialiser, which registers the XML hooks during static
// initialisation. The hooks receive plain TObject references and may cast statically because they
// are registered under the vertex class.
[[maybe_unused]] const bool kVertexXMLHooks = [] {
  RegisterXMLPropertyHooks(TSysVertex::StaticClassInfo(),
                           {[](const TObject& v, pugi::xml_node n) { static_cast<const TSysVertex&>(v).WriteToXML(n); },
                            [](TObject& v, pugi::xml_node n) { static_cast<TSysVertex&>(v).ReadFromXML(n); }});
  return true;
}();

TSlabAllocator& VertexSlabs() {
  static TSlabAllocator* slabs = new TSlabAllocator(sizeof(TSysVertex));  // never destroyed: vertices may go at exit
  return *slabs;
}

TSlabAllocator& FacetSlabs() {
  static TSlabAllocator* slabs = new TSlabAllocator(sizeof(TSysFacet));  // never destroyed: facets may go at exit
  return *slabs;
}

// Records of the classes derived from the element classes (edge classes
// above all) come from slabs of their own size, so that they too lie in the
// records' range; the few larger ones take whole pages there.
constexpr size_t kSlabbedRecordBytes = 1024;

// One family of allocators, one per size in steps of 8 bytes, made on first
// use.
template <bool ReleaseWhenEmpty>
TSlabAllocator& SlabFamilyOfSize(size_t Size) {
  // Each value of ReleaseWhenEmpty has its own table and mutex, so the two families share no slab.
  // Sizes are rounded up to the next 8 bytes: 20 gives slot 3, whose allocator hands out 24 bytes.
  static std::atomic<TSlabAllocator*> slabs[kSlabbedRecordBytes / 8 + 1] = {};
  static std::mutex made;
  std::atomic<TSlabAllocator*>& slot = slabs[(Size + 7) / 8];
  // The acquire pairs with the release store below: a thread that sees the pointer also sees a
  // fully constructed allocator, without taking the mutex.
  TSlabAllocator* s = slot.load(std::memory_order_acquire);
  if (s == nullptr) {
    std::lock_guard<std::mutex> lock(made);
    // Another thread may have filled the slot while this one waited. The mutex already orders the
    // two, so a relaxed load is enough.
    s = slot.load(std::memory_order_relaxed);
    if (s == nullptr) {
      s = new TSlabAllocator((Size + 7) / 8 * 8, ReleaseWhenEmpty);  // never destroyed, as above
      slot.store(s, std::memory_order_release);
    }
  }
  return *s;
}

TSlabAllocator& SlabsOfSize(size_t Size) { return SlabFamilyOfSize<false>(Size); }

void* NewRecord(size_t Size) {
  if (Size <= kSlabbedRecordBytes) return SlabsOfSize(Size).Allocate();
  // In compact mode a large record must come from the record region. There is no fall-back to the
  // heap, since DeleteRecord picks the way back from the size alone and would give a heap block to
  // the region.
  if constexpr (recordregion::kCompact) {
    if (void* p = recordregion::Take(Size, 8)) return p;
    throw std::bad_alloc();
  }
  return ::operator new(Size);
}

// Size must be the one passed to NewRecord, because it selects both the route and the slab: 1024
// bytes go back to a slab, 1025 do not.
void DeleteRecord(void* P, size_t Size) noexcept {
  if (P == nullptr) return;
  if (Size <= kSlabbedRecordBytes)
    SlabsOfSize(Size).Free(P);
  else if (recordregion::kCompact)
    recordregion::Give(P, Size);
  else
    ::operator delete(P);
}

}  // namespace

void* TSysFacet::operator new(size_t Size) {
  static_assert(alignof(TSysFacet) <= 8, "slab places are 8-byte aligned");
  // Derived classes inherit this operator and arrive with their own size. Only records of exactly
  // the facet's size may use the facet slabs; the others go by size.
  return Size == sizeof(TSysFacet) ? FacetSlabs().Allocate() : NewRecord(Size);
}

void TSysFacet::operator delete(void* P, size_t Size) noexcept {
  if (Size == sizeof(TSysFacet))
    FacetSlabs().Free(P);
  else
    DeleteRecord(P, Size);
}

void* TSysVertex::operator new(size_t Size) {
  static_assert(alignof(TSysVertex) <= 8, "slab places are 8-byte aligned");
  // The same split as for facets; operator delete has to test the same size, or a record would
  // return to an allocator that did not make it.
  return Size == sizeof(TSysVertex) ? VertexSlabs().Allocate() : NewRecord(Size);
}

void TSysVertex::operator delete(void* P, size_t Size) noexcept {
  if (Size == sizeof(TSysVertex))
    VertexSlabs().Free(P);
  else
    DeleteRecord(P, Size);
}

void* TSysEdge::operator new(size_t Size) {
  static_assert(alignof(TSysEdge) <= 8, "slab places are 8-byte aligned");
  // Edges have no slab of their own type: edge classes differ in size, so each takes the slab of
  // its size.
  return NewRecord(Size);
}

void TSysEdge::operator delete(void* P, size_t Size) noexcept { DeleteRecord(P, Size); }

namespace {

// Vertex data objects have slabs of their own, apart from the other records
// of their sizes, so that a scan's objects share no slab with records that
// outlive it; the last object of a size gives every slab back, so a closed
// scan leaves none of its data objects' memory behind.
TSlabAllocator& DataSlabsOfSize(size_t Size) { return SlabFamilyOfSize<true>(Size); }

}  // namespace

void* TVeDataPermBase::operator new(size_t Size) {
  static_assert(alignof(TVeDataPermBase) <= 8, "slab places are 8-byte aligned");
  // Objects above the limit take the common route for large records, and operator delete tests the
  // same limit.
  return Size <= kSlabbedRecordBytes ? DataSlabsOfSize(Size).Allocate() : NewRecord(Size);
}

void TVeDataPermBase::operator delete(void* P, size_t Size) noexcept {
  if (P == nullptr) return;
  if (Size <= kSlabbedRecordBytes)
    DataSlabsOfSize(Size).Free(P);
  else
    DeleteRecord(P, Size);
}

void* TSysFacet::TColdFields::operator new(size_t Size) {
  static_assert(alignof(TColdFields) <= 8, "slab places are 8-byte aligned");
  return NewRecord(Size);
}

void TSysFacet::TColdFields::operator delete(void* P, size_t Size) noexcept { DeleteRecord(P, Size); }

TSysVertex::TSysVertex(const TVector3f& P) { SetPosition(P); }

TSysVertex::TSysVertex(float AX, float AY, float AZ) {
  X = AX;
  Y = AY;
  Z = AZ;
}

// The copy is attached to no facet, since Assign leaves the facet links out. The caller owns the
// returned vertex.
TSysVertex* TSysVertex::CreateCopy(const TSysVertex& Source) {
  auto* v = new TSysVertex();
  v->Assign(Source);
  return v;
}

TSysVertex::~TSysVertex() { FreeData(); }

void TSysVertex::Assign(const TPersistent& ASource) {
  auto* source = dynamic_cast<const TSysVertex*>(&ASource);
  if (source == nullptr) {
    TPersistent::Assign(ASource);
    return;
  }
  // Assigning a vertex to itself must stop here, because the steps below free the facet links and
  // the data object that would then be read.
  if (source == this) return;
  X = source->X;
  Y = source->Y;
  Z = source->Z;
  Flags = source->Flags;
  VertexColor = source->VertexColor;
  Value = source->Value;
  Tag = source->Tag;
  Spare1 = source->Spare1;
  Spare2 = source->Spare2;
  // Facet links describe this vertex's place in its old mesh, so they are dropped and not taken
  // from the source.
  Facets.Free();
  FreeData();
  Data = CopyVertexData(source->Data);
}

int32_t TSysVertex::CompareValue(const TSysVertex& Other) const {
  if (Value < Other.Value) return -1;
  if (Value > Other.Value) return 1;
  return 0;
}

void TSysVertex::DeclareProperties(TPropertyTable<TSysVertex>& p) { WB_FIELD(VertexColor); }

void TSysVertex::WriteToXML(pugi::xml_node Node) const { XMLWriteVector3f(Node, "p", Position()); }

void TSysVertex::ReadFromXML(pugi::xml_node Node) {
  // Starting from the current position means that whatever the read leaves untouched keeps its
  // value.
  TVector3f p = Position();
  XMLReadVector3f(Node, "p", p);
  SetPosition(p);
}

void TSysVertex::FreeData() {
  if (Data == nullptr) return;
  // Scan links are kept on both sides: leave every neighbour's list first.
  if (auto* scan = dynamic_cast<TScanData*>(Data.Get()); scan && scan->LinkedVertices) {
    // The vertex itself is skipped because removing a link from its own list would change the list
    // during the loop. The neighbours are dereferenced, so they must still exist; each one leaves
    // the lists of its partners in the same way when its data goes.
    for (TSysVertex* n : *scan->LinkedVertices)
      if (n && n != this)
        if (auto* other = dynamic_cast<TScanData*>(n->Data.Get())) other->RemoveLink(this);
  }
  SysFreeAndNil(Data);
}

void TSysVertex::SetData(TVeDataPermBase* AData) {
  // Without this test, setting the object already held would free it and then keep the dead
  // pointer. Any other object passes into the vertex's ownership.
  if (AData == Data) return;
  FreeData();
  Data = AData;
}

void TSysVertex::SetScanData(const TVector3f& Direction, float AValue) {
  // A plain scan record is made anew each time, so links to neighbours held by the old one are
  // dissolved. The setters below reuse a record of the right kind instead.
  FreeData();
  auto* scan = new TScanData();
  scan->ScanQuality = AValue;
  scan->ScanDirection = Direction;
  Data = scan;
}

namespace {

// The vertex's data object when it is exactly of kind T, else a new one in
// its place (the old one freed).
template <class T>
T* ReuseOrCreate(TSysVertex& v, uint8_t kind) {
  // The kind is compared first because the cast alone would also accept a class derived from T. A
  // reused object keeps the old values of those fields that the caller does not set.
  if (v.Data && v.Data->Kind() == kind)
    if (auto* same = dynamic_cast<T*>(v.Data.Get())) return same;
  auto* fresh = new T();
  v.SetData(fresh);
  return fresh;
}

}  // namespace

void TSysVertex::SetExtendedScanData(const TVector3f& Direction, const TVector3f& AuxVector, uint8_t AuxByte,
                                     uint8_t AuxByte2, int16_t AuxWord1, int16_t AuxWord2, float AValue) {
  auto* d = ReuseOrCreate<TExtendedScanData>(*this, vdkExtendedScanData);
  d->ScanDirection = Direction;
  d->ScanQuality = AValue;
  d->AuxVector = AuxVector;
  d->AuxByte = AuxByte;
  d->AuxByte2 = AuxByte2;
  d->AuxWord1 = AuxWord1;
  d->AuxWord2 = AuxWord2;
}

void TSysVertex::SetCalibData(int32_t CalibInt1, int32_t CalibInt2, int16_t CalibWord, uint8_t CalibByte1,
                              uint8_t CalibByte2, uint8_t CalibByte3, const TVector3f& AuxVector, uint8_t AuxByte,
                              int32_t CalibIndex, float CalibValue, const TVector3f& CalibPosition) {
  auto* d = ReuseOrCreate<TCalibData>(*this, vdkCalibData);
  d->CalibInt1 = CalibInt1;
  d->CalibInt2 = CalibInt2;
  d->CalibWord = CalibWord;
  d->CalibByte1 = CalibByte1;
  d->CalibByte2 = CalibByte2;
  d->CalibByte3 = CalibByte3;
  d->AuxVector = AuxVector;
  d->AuxByte = AuxByte;
  d->CalibIndex = CalibIndex;
  d->CalibValue = CalibValue;
  d->CalibPosition = CalibPosition;
}

void TSysVertex::SetSplineVertexData(const TVector3f& Origin, const TVector3f& Direction) {
  auto* d = ReuseOrCreate<TSplineVertexData>(*this, vdkSplineVertexData);
  d->RayOrigin = Origin;
  d->RayDirection = Direction;
}

void TSysVertex::CopySplineVertexData(const TSysVertex& Source) {
  // If the source carries no spline data nothing happens, and this vertex keeps the data it has.
  if (auto* d = dynamic_cast<const TSplineVertexData*>(Source.Data.Get()))
    SetSplineVertexData(d->RayOrigin, d->RayDirection);
}

TSysEdgeLinks& TSysVertex::GetEdgeList() {
  Edges.Create();
  return Edges;
}

void TSysVertex::AddEdgePooled(TSysEdge* Edge) {
  // Room for the six edges of a vertex inside a regular mesh.
  Edges.Add(Edge);
}

// ---------------------------------------------------------------------------
// Facet

TSysFacet::~TSysFacet() {
  // The facet owns the object and the texture chain in its cold record, so both go before the
  // record itself. TraceData is not deleted here.
  if (cold_) {
    delete cold_->OwnedObject;
    TSysTexture::FreeChain(cold_->TexCoords);
    delete cold_.Get();
  }
}

namespace {

// Bit for bit, so that a negative zero or a NaN is kept as given.
bool IsZeroVector(const TVector3f& V) {
  static constexpr TVector3f kZero{};
  return std::memcmp(&V, &kZero, sizeof V) == 0;
}

}  // namespace

void TSysFacet::SetCentroid(const TVector3f& C) {
  // Zero is the default and is expressed by having no cold record. Only a centroid that differs
  // from it creates one; storing zero in an existing record may make that record superfluous.
  if (!IsZeroVector(C)) {
    Cold().Centroid = C;
  } else if (cold_) {
    cold_->Centroid = C;
    DropColdIfDefault();
  }
}

// Needs an existing cold record. The record is given up only when all five fields have their
// defaults: a facet with a colour of its own keeps the record even if its centroid returns to
// zero.
void TSysFacet::DropColdIfDefault() {
  const TColdFields& c = *cold_;
  if (c.TexCoords || c.OwnedObject || c.TraceData || c.Color != kDefaultColor || !IsZeroVector(c.Centroid)) return;
  delete cold_.Get();
  // The destructor tests this pointer, so it must not keep the freed address.
  cold_ = nullptr;
}

void TSysFacet::Flip() {
  Normal = VectorNegate3f(Normal);
  for (TVector3f& n : CornerNormals) n = VectorNegate3f(n);
  // Swapping two corners reverses the winding, (a, b, c) becoming (b, a, c), which matches the
  // negated normals. Corner normals and texture coordinates change places too, so that they stay
  // with their vertices.
  std::swap(Vertex[0], Vertex[1]);
  std::swap(CornerNormals[0], CornerNormals[1]);
  if (TSysTexture* t = GetTexCoords()) std::swap(t->UV[0], t->UV[1]);
}

// ---------------------------------------------------------------------------
// Edge

namespace {

// The user data of the edges that carry one, by the address of their
// UserData member. Edges of several models may live on several threads.
struct TEdgeUserDataTable {
  std::mutex Lock;
  // The key is an address, so an entry must be gone before its edge is freed; otherwise a later
  // edge at the same place would find the old object.
  std::unordered_map<const TSysEdgeUserData*, TObject*> Data;
  // Read without the lock, so that the edges of a model without user data
  // (nearly every model) never take it.
  std::atomic<size_t> Count{0};
};

TEdgeUserDataTable& EdgeUserData() {
  static TEdgeUserDataTable* table = new TEdgeUserDataTable();  // never destroyed: edges may go at exit
  return *table;
}

}  // namespace

TObject* TSysEdgeUserData::Get() const {
  TEdgeUserDataTable& table = EdgeUserData();
  // An edge with an entry implies a count of at least one, so zero proves that there is nothing to
  // find.
  if (table.Count.load(std::memory_order_acquire) == 0) return nullptr;
  std::lock_guard<std::mutex> lock(table.Lock);
  auto it = table.Data.find(this);
  return it == table.Data.end() ? nullptr : it->second;
}

// Only the table changes here; the object that was registered before is not deleted. That is left
// to the callers, which fetch it first.
void TSysEdgeUserData::Set(TObject* Obj) {
  TEdgeUserDataTable& table = EdgeUserData();
  if (Obj == nullptr && table.Count.load(std::memory_order_acquire) == 0) return;
  std::lock_guard<std::mutex> lock(table.Lock);
  if (Obj)
    table.Data[this] = Obj;
  else
    table.Data.erase(this);
  // Stored while the lock is still held, so that counts from two threads cannot be published in
  // the wrong order.
  table.Count.store(table.Data.size(), std::memory_order_release);
}

TSysEdge::~TSysEdge() {
  if (TObject* data = UserData.Get()) {
    // The entry goes before the object, so the table never holds a pointer to a deleted one.
    UserData.Set(nullptr);
    delete data;
  }
}

TSysEdge* TSysEdge::CreateBetween(TSysEdgeClass Class, TSysVertex* V0, TSysVertex* V1) {
  // Two different vertices are required because SetFacet tells the two sides of the edge apart by
  // vertex. The check comes before construction, so a refused edge leaves nothing to free.
  if (V0 == nullptr || V1 == nullptr || V0 == V1) throw Exception("Edge vertices are not valid");
  TSysEdge* e = (Class ? Class : SysEdgeClassOf<TSysEdge>())->Construct();
  e->Vertex[0] = V0;
  e->Vertex[1] = V1;
  return e;
}

void TSysEdge::SetFacet(TSysFacet* AFacet, TSysVertex* EndVertex) {
  // The slot has the index of the end vertex: a facet given with Vertex[1] goes to Facet[1]. An
  // occupied slot is never overwritten, so a facet must be removed before another takes its side.
  if (EndVertex == Vertex[0]) {
    if (Facet[0]) throw Exception("Edge facet 0 is not nil");
    Facet[0] = AFacet;
  } else if (EndVertex == Vertex[1]) {
    if (Facet[1]) throw Exception("Edge facet 1 is not nil");
    Facet[1] = AFacet;
  } else {
    throw Exception("Wrong edge vertex");
  }
}

void TSysEdge::RemoveFacet(TSysFacet* AFacet) {
  if (Facet[0] == AFacet)
    Facet[0] = nullptr;
  else if (Facet[1] == AFacet)
    Facet[1] = nullptr;
  else
    throw Exception("Facet not part of edge");
}

TSysEdge* TSysEdge::VertexMoved(TSysVertex*) { return this; }

void TSysEdge::Assign(const TSysEdge& Source) {
  if (&Source == this) return;
  Facet[0] = Source.Facet[0];
  Facet[1] = Source.Facet[1];
  Next = Source.Next;
  Prev = Source.Prev;
  Vertex[0] = Source.Vertex[0];
  Vertex[1] = Source.Vertex[1];
  Flags = Source.Flags;
  Color = Source.Color;
  // User data has a single owner, so the source's object is not taken over; the one this edge held
  // is deleted.
  if (TObject* data = UserData.Get()) {
    UserData.Set(nullptr);
    delete data;
  }
}

int32_t TSysEdge::Compare(const TSysEdge& Other) const {
  // This edge's user data decides. Without a comparable object here the edges count as equal; with
  // one here but none in the other edge the call throws.
  auto* mine = dynamic_cast<const TSysBaseCompare*>(UserData.Get());
  if (mine == nullptr) return 0;
  auto* theirs = dynamic_cast<const TSysBaseCompare*>(Other.UserData.Get());
  if (theirs == nullptr) throw EConvertError("Invalid class typecast");
  return mine->Compare(*theirs);
}

void TSysEdge::SetUserData(TObject* Obj) {
  TObject* old = UserData.Get();
  // The new object is registered before the old one is deleted. Setting the same object again
  // deletes nothing, and null just removes the old one.
  UserData.Set(Obj);
  if (old != Obj) delete old;
}

TSysFacet* TSysEdge::GetFacet(int32_t AIndex) const {
  // The index counts the facets present, not the slots: with only Facet[1] set, index 0 returns it
  // and index 1 returns null.
  if (AIndex == 0) return Facet[0] ? Facet[0] : Facet[1];
  if (AIndex == 1) return Facet[0] ? Facet[1] : nullptr;
  return nullptr;
}

TSysVertex* TSysEdge::GetBoundaryVertex() const {
  if (FacetCount() != 1) return nullptr;
  // The answer is the end vertex under which SetFacet stored the edge's single facet. Edges with
  // no facet or with two give null.
  return Facet[0] ? Vertex[0] : Vertex[1];
}

TSysEdgeList::TSysEdgeList() : EdgeClass(SysEdgeClassOf<TSysEdge>()) {}

TSysEdgeList::~TSysEdgeList() { Clear(); }

void TSysEdgeList::SetEdgeClass(TSysEdgeClass NewClass) {
  // Null selects the plain edge class. Only edges added later are affected; those in the list keep
  // their class.
  EdgeClass = NewClass ? NewClass : SysEdgeClassOf<TSysEdge>();
}

TSysEdge* TSysEdgeList::AddEdge(TSysVertex* V0, TSysVertex* V1) {
  TSysEdge* e = TSysEdge::CreateBetween(EdgeClass, V0, V1);
  Append(e);
  return e;
}

void TSysEdgeList::Append(TSysEdge* Edge) { syslist::LinkLast(*this, Edge); }

void TSysEdgeList::Delete(TSysEdge* Edge) {
  // Unlinking comes first, while the edge's neighbour pointers can still be read.
  syslist::Unlink(*this, Edge);
  delete Edge;
}

void TSysEdgeList::Clear() {
  syslist::DeleteAll(*this);
  Pool.reset();
}

void TSysEdgeList::AndFlags(uint32_t Mask) {
  // Bits missing from Mask are cleared: flags 7 with a mask of 0xFFFFFFFB become 3.
  for (TSysEdge* e : *this) e->Flags &= Mask;
}

// ---------------------------------------------------------------------------
// Model life cycle

TSysModel::TSysModel()
    : Transform(std::make_unique<TObjectTransform>()),
      Splines(std::make_unique<TSysSplineList>()),
      Sketches(std::make_unique<TSysSketchList>()),
      SysObjects(std::make_unique<TSysObjectList>()) {
  static const char kHeader[] = "QUORINTREEFILE";
  // Fourteen characters are copied, without the terminating zero.
  std::memcpy(HeaderText.data(), kHeader, sizeof(kHeader) - 1);
  Vertices.SetCircular(/*Value=*/true);
  // The vertex list keeps the address of this model's own facet list, so the pointer is valid only
  // while the model stays where it is.
  Vertices.FacetsOver = &Facets;
}

TSysModel::~TSysModel() {
  TSysModel::Clear();
  Transform.reset();
  // Clear only marks the drawing data as outdated; the renderer registration and the render
  // objects end here.
  FreeRenderData();
}

void TSysModel::Clear() {
  // This must come before Facets.Clear, because it walks the facets to free their texture
  // coordinates.
  ClearTextures(/*KeepFacetTexCoords=*/false);
  // Reflectance entries are set by facet pointer, so they must not outlive the facets.
  reflectance_.reset();
  // Elements first: their pooled link lists and edge data must go before
  // the pools that hold them. The link lists go in bulk with their pool.
  DropLinkLists();
  Facets.Clear();
  Vertices.Clear();
  EdgeList.reset();
  LinkPool.reset();
  LinksBuilt = false;
  Boundaries.Clear();
  Splines->Clear();
  Sketches->Clear();
  SysObjects->Clear();
  // A drawing cache of the old mesh must not be drawn for the new one.
  RenderInvalid = 1;
}

void TSysModel::ClearMesh() {
  // Unlike Clear, this keeps the reflectance store and drops only its facet part. Textures,
  // splines, sketches and objects stay as well.
  if (reflectance_) reflectance_->ClearFacets();
  FreeVertexFacetLinks();
  Facets.Clear();
  Vertices.Clear();
  Boundaries.Clear();
  RenderInvalid = 1;
}

void TSysModel::SetFacetBRDF(const TSysFacet* Facet, std::unique_ptr<TSysBRDF> BRDF) {
  if (!reflectance_) {
    // Removing a BRDF from a model that has no store needs no work, so none is created for it.
    if (!BRDF) return;
    reflectance_ = std::make_unique<TSysReflectanceData>();
  }
  reflectance_->Set(Facet, std::move(BRDF));
}

std::vector<std::unique_ptr<TBRDFDefinition>>& TSysModel::BRDFDefinitions() {
  // Asking for the list creates the store. The reference is valid until Clear discards the store.
  if (!reflectance_) reflectance_ = std::make_unique<TSysReflectanceData>();
  return reflectance_->Definitions;
}

TBRDFDefinition* TSysModel::FirstBRDFDefinition() const {
  return reflectance_ && !reflectance_->Definitions.empty() ? reflectance_->Definitions.front().get() : nullptr;
}

void TSysModel::FreeRenderData() {
  if (Renderer) {
    // The renderer is told before the render objects are freed, and the pointer is reset so that a
    // second call does not unregister again.
    Renderer->UnregisterModel(this);
    Renderer = nullptr;
  }
  for (TObject*& o : RenderObjects) SysFreeAndNil(o);
}

uint8_t TSysModel::GetTransparencyLevel() const {
  // Clamping comes before the narrowing to a byte: a setting of 300 counts as 255 and does not
  // wrap to 44. The model's own level wins when it is higher, so 40 with a minimum of 100 gives
  // 100.
  const int32_t minimum = std::clamp(GlobalBaseProperty().MinimumTransparency, 0, 255);
  return static_cast<uint8_t>(std::max<int32_t>(TransparencyLevel, minimum));
}

uint8_t TSysModel::GetDisplayFlags() const {
  // Global flags can only add to the model's own, and only their low 8 bits take part.
  return static_cast<uint8_t>(DisplayFlags | (GlobalBaseProperty().GlobalDisplayFlags & 0xFF));
}

void TSysModel::ClearTextures(bool KeepFacetTexCoords) {
  if (TextureHandler && !Textures.empty()) {
    if (!KeepFacetTexCoords)
      for (TSysFacet* f : Facets) {
        TSysTexture::FreeChain(f->GetTexCoords());
        // The facet's destructor frees the same chain, so the pointer must be reset once the chain
        // is gone.
        f->SetTexCoords(nullptr);
      }
    for (TTextureImage* image : Textures) TextureHandler->ReleaseImage(image);
  }
  Textures.clear();
  TextureFlags = 0;
}

TTextureImage* TSysModel::SetTexture(const void* AData, int32_t Size, bool KeepFacetTexCoords, TTextureHandler* Handler,
                                     int32_t Width, int32_t Height) {
  if (Handler == nullptr) throw EInvalidArgument("No texture handler given for the model's texture");
  // The old images must go back to the handler they came from, so this runs before TextureHandler
  // is replaced.
  ClearTextures(KeepFacetTexCoords);
  TextureHandler = Handler;
  // The image owns its pixels; never let it read beyond what was given.
  int64_t needed = static_cast<int64_t>(std::max(Width, 0)) * std::max(Height, 0) * 4;
  int64_t given = std::max<int64_t>(Size, 0);
  // The buffer takes the larger of both sizes and starts zeroed. A 2 x 2 image needs 16 bytes; if
  // only 10 are given, the last 6 stay zero.
  auto* pixels = new uint8_t[static_cast<size_t>(std::max(needed, given))]();
  if (AData && given > 0) std::memcpy(pixels, AData, static_cast<size_t>(given));
  TTextureImage* image = Handler->CreateImage2D(pixels, Width, Height, GL_RGBA_VALUE);
  Textures.push_back(image);
  TextureFlags = 1;
  return image;
}

bool GetVertexTexCoord(const TSysVertex* Vertex, TVector2f& UV) {
  if (Vertex->Facets == nullptr) return false;
  for (TSysFacet* f : Vertex->Facets) {
    // The first facet with texture coordinates decides. Where facets meet with different
    // coordinates at this vertex, the order of its facet list settles which pair is returned.
    if (f->GetTexCoords() == nullptr) continue;
    for (int corner = 2; corner >= 0; --corner)
      if (f->Vertex[corner] == Vertex) {
        UV = f->GetTexCoords()->UV[corner];
        return true;
      }
    // Reached when the linked facet does not have the vertex at any corner; later facets are not
    // consulted.
    return false;
  }
  return false;
}
