// The item list of the crack remover: adding, deleting, the list box, the
// curve settings handed to the items, copying and the item files.

#include <pugixml.hpp>
#include <vector>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "meshops/voRemoveCracksComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TRemoveCrackPlaneCut);
WB_REGISTER_CLASS(TRemoveCrackPtr);
WB_REGISTER_CLASS(TvoRemoveCracksComponentA);

namespace {

// English is shown from construction until UpdateLanguage runs, and is then handed to Translate
// along with the key.
struct TCaptionKey {
  const char* Key;
  const char* English;
};

// In the order of TvoRemoveCracksComponentA::TCaption.
constexpr TCaptionKey kCaptions[TvoRemoveCracksComponentA::CaptionCount] = {
    {"Mordana_RemoveArtefactsComponent_strSpline", "Spline"},
    {"Mordana_RemoveArtefactsComponent_strTube", "Tube"},
    {"Mordana_RemoveArtefactsComponent_strPaint", "Paint"},
    {"Mordana_RemoveArtefactsComponent_strPlane", "Plane"},
};

// Points first, then directions. WriteToXML and ReadFromXML both index their arrays by this order,
// so the three must change together. The stream format uses a different, interleaved order.
constexpr const char* kVectorNames[6] = {"pt1", "pt2", "pt3", "vn1", "vn2", "vn3"};

// The element is found by its name and must also be a "Vector". V is assigned only after all three
// numbers have been parsed, so a throw leaves it untouched.
void ReadCheckedVector(pugi::xml_node Node, const char* Name, TVector3f& V) {
  const pugi::xml_node element = XMLFindNamedChild(Node, Name);
  if (!element || std::string(element.name()) != "Vector")
    throw EReadError(std::string("The plane item lacks its vector \"") + Name + "\"");
  float c[3];
  const char* axes[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i)
    if (!XMLStrToSingle(element.attribute(axes[i]).value(), c[i]))
      throw EReadError(std::string("The plane item's vector \"") + Name + "\" is not three numbers");
  V = {c[0], c[1], c[2]};
}

void WriteVector(TByteWriter& W, const TVector3f& V) {
  W.WriteF32(V.X);
  W.WriteF32(V.Y);
  W.WriteF32(V.Z);
}

// One statement per component fixes the order X, Y, Z to match WriteVector; as arguments of a
// single call the reads could run in any order.
TVector3f ReadVector(TByteReader& R) {
  TVector3f v;
  v.X = R.ReadF32();
  v.Y = R.ReadF32();
  v.Z = R.ReadF32();
  return v;
}

}  // namespace

// ---------------------------------------------------------------------------
// The plane picks

void TRemoveCrackPlaneCut::WriteToXML(pugi::xml_node Node) const {
  const TVector3f* v[6] = {&pt1, &pt2, &pt3, &vn1, &vn2, &vn3};
  for (int i = 0; i < 6; ++i) XMLWriteVector3f(Node, kVectorNames[i], *v[i]);
}

// Reads all six vectors into locals first. An error in the last one, vn3, therefore leaves the
// five before it unassigned as well.
void TRemoveCrackPlaneCut::ReadFromXML(pugi::xml_node Node) {
  TVector3f read[6];
  for (int i = 0; i < 6; ++i) ReadCheckedVector(Node, kVectorNames[i], read[i]);
  pt1 = read[0];
  pt2 = read[1];
  pt3 = read[2];
  vn1 = read[3];
  vn2 = read[4];
  vn3 = read[5];
}

// Six vectors of three 4-byte singles make the 72 bytes answered here and demanded by
// ReadFromStream. Each point is followed directly by its direction, unlike in the XML.
int32_t TRemoveCrackPlaneCut::WriteToStream(TStream& Stream) const {
  TByteWriter w(Stream);
  for (const TVector3f* v : {&pt1, &vn1, &pt2, &vn2, &pt3, &vn3}) WriteVector(w, *v);
  w.Flush();
  return 72;
}

void TRemoveCrackPlaneCut::ReadFromStream(TStream& Stream) {
  TByteReader r(Stream);
  // Checked before the first read, so that a short stream raises while the picks still hold their
  // old values.
  r.Require(72);
  // The declarators of one declaration are initialised from left to right, so the reads follow the
  // order in which WriteToStream wrote.
  const TVector3f p1 = ReadVector(r), n1 = ReadVector(r), p2 = ReadVector(r), n2 = ReadVector(r), p3 = ReadVector(r),
                  n3 = ReadVector(r);
  pt1 = p1;
  vn1 = n1;
  pt2 = p2;
  vn2 = n2;
  pt3 = p3;
  vn3 = n3;
}

// A source of another class goes to the inherited Assign, and none of the picks are touched here.
void TRemoveCrackPlaneCut::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TRemoveCrackPlaneCut*>(&Source);
  if (!s) {
    TVirtualPersistent::Assign(Source);
    return;
  }
  pt1 = s->pt1;
  pt2 = s->pt2;
  pt3 = s->pt3;
  vn1 = s->vn1;
  vn2 = s->vn2;
  vn3 = s->vn3;
}

// ---------------------------------------------------------------------------
// One item

TRemoveCrackPtr::TRemoveCrackPtr() = default;
// Defined here because the header only forward-declares TSysModel, and the unique_ptr holding
// Cache needs the complete type to delete it.
TRemoveCrackPtr::~TRemoveCrackPtr() = default;

// The members are listed by hand, so a new setting has to be added here as well as in
// DeclareProperties. Next, Prev and Cache of the target keep their values, which lets an item be
// assigned while it is linked in a list.
void TRemoveCrackPtr::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TRemoveCrackPtr*>(&Source);
  if (!s) {
    TVirtualPersistent::Assign(Source);
    return;
  }
  // Without this test the resets below would free the very selections that are about to be copied.
  if (s == this) return;
  // All three kinds go first, so that a former curve item assigned from a paint item does not end
  // up holding both.
  SplineSel.reset();
  PaintSel.reset();
  PlaneCut.reset();
  if (s->SplineSel) {
    SplineSel = std::make_unique<TssaSplineSelection>();
    SplineSel->Assign(*s->SplineSel);
  }
  if (s->PaintSel) {
    PaintSel = std::make_unique<TssaPaintSelection>();
    PaintSel->Assign(*s->PaintSel);
  }
  if (s->PlaneCut) {
    PlaneCut = std::make_unique<TRemoveCrackPlaneCut>();
    PlaneCut->Assign(*s->PlaneCut);
  }
  Reverse = s->Reverse;
  SmoothGrid = s->SmoothGrid;
  WindowSize = s->WindowSize;
  EdgeLength = s->EdgeLength;
  RefineClosure = s->RefineClosure;
  DecimateClosure = s->DecimateClosure;
  Percentage = s->Percentage;
  Extends = s->Extends;
  DecimateFirst = s->DecimateFirst;
}

// Reverse is not among the closing settings; the adders that know a direction set it themselves.
void TRemoveCrackPtr::SetClosing(const TRemoveCrackClosing& Closing) {
  SmoothGrid = Closing.SmoothGrid;
  WindowSize = Closing.WindowSize;
  DecimateFirst = Closing.DecimateFirst;
  Extends = Closing.Extends;
  Percentage = Closing.Percentage;
  DecimateClosure = Closing.DecimateClosure;
  RefineClosure = Closing.RefineClosure;
  EdgeLength = Closing.EdgeLength;
}

// ---------------------------------------------------------------------------
// The list

TvoRemoveCracksComponentA::TvoRemoveCracksComponentA() {
  for (int i = 0; i < CaptionCount; ++i) Captions[i] = kCaptions[i].English;
}

TvoRemoveCracksComponentA::~TvoRemoveCracksComponentA() {
  // The list box may already be gone with its form; the items go alone.
  ListBox = nullptr;
  ClearItems();
}

// The one place where items are linked. The list owns the item from here on as a raw pointer, and
// DeleteItem or ClearItems deletes it. No list line is added, which is left to the caller.
TRemoveCrackPtr* TvoRemoveCracksComponentA::Append(std::unique_ptr<TRemoveCrackPtr> Item) {
  TRemoveCrackPtr* item = Item.release();
  item->Prev = Last;
  item->Next = nullptr;
  if (Last)
    Last->Next = item;
  else
    First = item;
  Last = item;
  ++Count;
  return item;
}

TRemoveCrackPtr* TvoRemoveCracksComponentA::AddItem() { return Append(std::make_unique<TRemoveCrackPtr>()); }

TRemoveCrackPtr* TvoRemoveCracksComponentA::AddItemWithClosing(bool SmoothGrid, int32_t WindowSize, bool DecimateFirst,
                                                               int32_t Extends, int32_t Percentage,
                                                               bool DecimateClosure, bool RefineClosure,
                                                               float EdgeLength) {
  TRemoveCrackPtr* item = AddItem();
  // The values are matched by position with the fields of TRemoveCrackClosing. Several neighbours
  // share a type, so a reordered field would compile and silently swap settings.
  item->SetClosing(
      {SmoothGrid, WindowSize, DecimateFirst, Extends, Percentage, DecimateClosure, RefineClosure, EdgeLength});
  return item;
}

// Called once per added item, before or after linking it, so that line i of the list box stands
// for item i. DeleteSelectedItems and PickSplineItem count on that match.
void TvoRemoveCracksComponentA::AddCaption(TCaption Caption) {
  if (ListBox) ListBox->AppendLine(Captions[Caption]);
}

// Shared by the spline and tube adders. Caption and Closed have to agree, since RefreshListBox
// later derives the caption from the curve's Closed flag and would otherwise change the line.
TRemoveCrackPtr* TvoRemoveCracksComponentA::AddCurveItem(TCaption Caption, bool Closed, bool RoundEnds,
                                                         bool SelectSmallest, bool CutFacets, float Radius,
                                                         float SplineParameter, const TvoSelectionComponentA& Points,
                                                         float PointSize, float DragParameter, float DragScaleFactor,
                                                         float Precision, const TRemoveCrackClosing& Closing) {
  AddCaption(Caption);
  TRemoveCrackPtr* item = AddItem();
  item->SetClosing(Closing);
  item->SplineSel = TssaSplineSelection::CreateWith(Closed, SelectSmallest, CutFacets, Radius, SplineParameter, Points,
                                                    PointSize, RoundEnds, DragParameter, DragScaleFactor, Precision);
  return item;
}

TRemoveCrackPtr* TvoRemoveCracksComponentA::AddSplineItem(bool Reverse, bool SelectSmallest, bool CutFacets,
                                                          float Radius, float SplineParameter,
                                                          const TvoSelectionComponentA& Points, float PointSize,
                                                          float DragParameter, float DragScaleFactor, float Precision,
                                                          const TRemoveCrackClosing& Closing) {
  TRemoveCrackPtr* item =
      AddCurveItem(CaptionSpline, /*Closed=*/true, /*RoundEnds=*/false, SelectSmallest, CutFacets, Radius,
                   SplineParameter, Points, PointSize, DragParameter, DragScaleFactor, Precision, Closing);
  // Stored for Execute, which then walks the control points from last to first.
  item->Reverse = Reverse;
  return item;
}

TRemoveCrackPtr* TvoRemoveCracksComponentA::AddTubeItem(bool SelectSmallest, bool CutFacets, float Radius,
                                                        float SplineParameter, const TvoSelectionComponentA& Points,
                                                        float PointSize, float DragParameter, float DragScaleFactor,
                                                        float Precision, const TRemoveCrackClosing& Closing) {
  return AddCurveItem(CaptionTube, /*Closed=*/false, /*RoundEnds=*/true, SelectSmallest, CutFacets, Radius,
                      SplineParameter, Points, PointSize, DragParameter, DragScaleFactor, Precision, Closing);
}

// Starts the paint item with one stroke; more can be added to its PaintSel. A run does not reuse
// this marking but replays the strokes' points, directions and the paint radius on the model as
// the items before it have left it.
TRemoveCrackPtr* TvoRemoveCracksComponentA::AddPaintItem(const TVector3f& P, const TVector3f& Dir, float PaintRadius,
                                                         const TRemoveCrackClosing& Closing) {
  AddCaption(CaptionPaint);
  TRemoveCrackPtr* item = AddItem();
  item->SetClosing(Closing);
  item->PaintSel = std::make_unique<TssaPaintSelection>(OModel, DynamicCubeGridSize);
  item->PaintSel->AddStroke(/*Unselect=*/false, P, Dir, PaintRadius, ssaef_Facets);
  return item;
}

TRemoveCrackPtr* TvoRemoveCracksComponentA::AddPlaneItem(bool Reverse, const TvoSelectionComponentA& Picks,
                                                         const TRemoveCrackClosing& Closing) {
  // The tests come before AddCaption, so a refusal leaves neither a line nor an item behind.
  if (Picks.Count != 3) return nullptr;
  TssaClosestSelection* pick[3] = {};
  int32_t i = 0;
  for (TssaSelectionPtr* op = Picks.First; op && i < 3; op = op->Next) pick[i++] = op->DataAs<TssaClosestSelection>();
  // Three operations that are not all picks carry no points.
  if (i != 3 || !pick[0] || !pick[1] || !pick[2]) return nullptr;
  AddCaption(CaptionPlane);
  TRemoveCrackPtr* item = AddItem();
  item->SetClosing(Closing);
  item->Reverse = Reverse;
  item->PlaneCut = std::make_unique<TRemoveCrackPlaneCut>();
  TRemoveCrackPlaneCut& c = *item->PlaneCut;
  // The rays are kept, not the points they hit: Execute shoots them again, because earlier items
  // may have changed the surface.
  c.pt1 = pick[0]->Point;
  c.vn1 = pick[0]->Direction;
  c.pt2 = pick[1]->Point;
  c.vn2 = pick[1]->Direction;
  c.pt3 = pick[2]->Point;
  c.vn3 = pick[2]->Direction;
  return item;
}

// Walks the links from First, so the cost grows with Index; loops over the whole list follow Next
// instead.
TRemoveCrackPtr* TvoRemoveCracksComponentA::ItemAt(int32_t Index) const {
  if (Index < 0 || Index >= Count) return nullptr;
  TRemoveCrackPtr* item = First;
  for (int32_t i = 0; i < Index && item; ++i) item = item->Next;
  return item;
}

// Unlinks the item, moving First or Last when it stood at an end, and deletes it together with its
// cache. The list box is not told: use DeleteItemAndRefresh, or refresh after the last of several
// deletions.
void TvoRemoveCracksComponentA::DeleteItem(int32_t Index) {
  TRemoveCrackPtr* item = ItemAt(Index);
  if (!item) return;
  if (item->Prev)
    item->Prev->Next = item->Next;
  else
    First = item->Next;
  if (item->Next)
    item->Next->Prev = item->Prev;
  else
    Last = item->Prev;
  --Count;
  delete item;
}

void TvoRemoveCracksComponentA::DeleteItemAndRefresh(int32_t Index) {
  DeleteItem(Index);
  RefreshListBox();
}

void TvoRemoveCracksComponentA::DeleteSelectedItems() {
  if (ListBox) {
    const int32_t lines = ListBox->LineCount();
    int32_t deleted = 0;
    for (int32_t line = 0; line < lines; ++line)
      if (ListBox->IsLineSelected(line)) {
        DeleteItem(line - deleted);
        ++deleted;
      }
  }
  RefreshListBox();
}

void TvoRemoveCracksComponentA::ClearItems() {
  while (First) {
    // Taken before the delete, as the link goes with the item.
    TRemoveCrackPtr* next = First->Next;
    delete First;
    First = next;
  }
  Last = nullptr;
  Count = 0;
  if (ListBox) ListBox->ClearLines();
}

// The curve is tested first, and its Closed flag tells a spline from a tube.
std::string TvoRemoveCracksComponentA::CaptionOf(const TRemoveCrackPtr& Item) const {
  if (Item.SplineSel) return Captions[Item.SplineSel->Closed ? CaptionSpline : CaptionTube];
  if (Item.PaintSel) return Captions[CaptionPaint];
  if (Item.PlaneCut) return Captions[CaptionPlane];
  return "???";
}

void TvoRemoveCracksComponentA::RefreshListBox() {
  if (!ListBox) return;
  ListBox->ClearLines();
  for (const TRemoveCrackPtr* item = First; item; item = item->Next) ListBox->AppendLine(CaptionOf(*item));
}

// With no cache left, the next Execute begins at the first item whatever the start index, and
// works on the model it is given.
void TvoRemoveCracksComponentA::FreeItemCaches() {
  for (TRemoveCrackPtr* item = First; item; item = item->Next) item->Cache.reset();
}

// Negative values become 0. There is no upper limit here; Execute treats an index of Count or more
// as 0.
void TvoRemoveCracksComponentA::SetStartItem(int32_t Index) { StartItem = Index > 0 ? Index : 0; }

// The model is hit-tested only to make sure the line meets it. The choice then goes by the
// distance of the control points from the line, so a point's depth along the line plays no part.
TssaSplineSelection* TvoRemoveCracksComponentA::PickSplineItem(const TVector3f& P, const TVector3f& Dir) const {
  if (!ListBox || !OModel || OModel->Facets.Count == 0) return nullptr;
  TSysFacet* hit = nullptr;
  TVector3f at;
  OModel->Facets.GetSearchCube()->IntersectSegment(P, Dir, hit, at);
  if (!hit) return nullptr;
  // Unit length makes the cross product below a distance in model units.
  const TVector3f dir = VectorNormalize3f(Dir);
  TssaSplineSelection* best = nullptr;
  // Also the upper limit: a point this far away or farther is never chosen.
  double bestDistance = 1000000.0;
  const int32_t lines = ListBox->LineCount();
  int32_t index = 0;
  // index counts list lines alongside the items, so the walk ends at whichever of the two runs out
  // first.
  for (TRemoveCrackPtr* item = First; item && index < lines; item = item->Next, ++index) {
    if (!item->SplineSel || !ListBox->IsLineSelected(index)) continue;
    for (const auto& point : item->SplineSel->Points) {
      // Distance from a point to a line: with P at the origin and dir (0,0,1), the hit (3,4,10)
      // gives the cross product (-4,3,0) and the distance 5.
      const double d = VectorLength3f(VectorCross3f(dir, VectorSub3f(point->HitPoint, P)));
      // Strictly less, so of two equally near curves the one earlier in the list wins.
      if (d < bestDistance) {
        bestDistance = d;
        best = item->SplineSel.get();
      }
    }
  }
  return best;
}

// Every item's curve gets the settings, list box or not: a rebuild from a
// tree file has no list box and must give the result the edit gave.
void TvoRemoveCracksComponentA::SetSplineDragParameter(float Value) {
  SplineDragParameter = Value;
  for (TRemoveCrackPtr* item = First; item; item = item->Next)
    if (item->SplineSel) item->SplineSel->SetDragParameter(Value);
}

void TvoRemoveCracksComponentA::SetSplineScaleFactor(float Value) {
  if (Value == SplineScaleFactor) return;
  SplineScaleFactor = Value;
  for (TRemoveCrackPtr* item = First; item; item = item->Next)
    if (item->SplineSel) item->SplineSel->SetDragScaleFactor(Value);
}

// ---------------------------------------------------------------------------
// Copying, files and texts

void TvoRemoveCracksComponentA::Assign(const TPersistent& Source) {
  const auto* s = dynamic_cast<const TvoRemoveCracksComponentA*>(&Source);
  if (!s) {
    TOperationComponent::Assign(Source);
    return;
  }
  // Must come before ClearItems, which would otherwise empty the source too.
  if (s == this) return;
  StartItem = s->StartItem;
  SplineDragParameter = s->SplineDragParameter;
  SplineScaleFactor = s->SplineScaleFactor;
  DynamicCubeGridSize = s->DynamicCubeGridSize;
  ClearItems();
  // The new items carry no caches, so the first run of the copy starts at its first item even
  // though StartItem was taken over. AddItem writes no list lines; a list box needs RefreshListBox
  // afterwards.
  for (const TRemoveCrackPtr* item = s->First; item; item = item->Next) AddItem()->Assign(*item);
}

// Writes the items alone, from First to Last, so that their order survives reading. An empty list
// still gets its "Property" element.
void TvoRemoveCracksComponentA::WriteToXML(pugi::xml_node Node) const {
  pugi::xml_node list = Node.append_child("Property");
  list.append_attribute("name") = "RemoveCracksItems";
  for (const TRemoveCrackPtr* item = First; item; item = item->Next)
    XMLWriteObject(list, "RemoveCracksItem", item, /*utf8=*/true);
}

void TvoRemoveCracksComponentA::ReadFromXML(pugi::xml_node Node) {
  // The old items go before anything is parsed, so an element that raises leaves the list empty
  // rather than as it was.
  ClearItems();
  const pugi::xml_node list = XMLFindNamedChild(Node, "RemoveCracksItems");
  if (!list) return;
  // Read whole before linking: a bad element leaves no half-read item.
  std::vector<std::unique_ptr<TRemoveCrackPtr>> read;
  for (pugi::xml_node child : list.children()) {
    // Comments and text between the elements are not items.
    if (child.type() != pugi::node_element) continue;
    auto item = std::make_unique<TRemoveCrackPtr>();
    XMLReadExistingObject(child, item.get(), TRemoveCrackPtr::StaticClassInfo(), /*utf8=*/true);
    read.push_back(std::move(item));
  }
  // Reached only when every element was read. Appending in file order gives the items their old
  // indices; the list box is not filled here.
  for (auto& item : read) Append(std::move(item));
}

// List lines are plain copies of the captions, so they are written again once the texts have
// changed.
void TvoRemoveCracksComponentA::UpdateLanguage(TvoMultiLanguageSupport& Support) {
  for (int i = 0; i < CaptionCount; ++i) Captions[i] = Support.Translate(kCaptions[i].Key, kCaptions[i].English);
  RefreshListBox();
}

void TvoRemoveCracksComponentA::RegisterLanguageKeys(TvoMultiLanguageSupport& Support, const std::string& Filter) {
  TOperationComponent::RegisterLanguageKeys(Support, Filter);
  // Registers the same key and English text that UpdateLanguage looks up, both taken from
  // kCaptions, so a new kind of item needs just one more row there and its TCaption value.
  for (const TCaptionKey& c : kCaptions) Support.RegisterText(c.Key, c.English, Filter, /*overwrite=*/true);
}
