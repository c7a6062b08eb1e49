// The owning chain of splines: whole-list operations, splitting and the XML
// form.

#include <cmath>
#include <memory>
#include <pugixml.hpp>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysNamedChain.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"

// Manages an owning, doubly linked chain of splines: copying, merging, reordering, measuring,
// splitting and storing it as XML. Splines enter through Add, which hands them to the shared chain
// helpers, and are freed by Clear or by the destructor. Many operations simply pass a call on to
// each spline in order. Code that relinks or removes splines while walking reads the successor
// first, because the links live in the splines themselves.
WB_REGISTER_CLASS(TSysSplineListAbstract);
WB_REGISTER_CLASS(TSysSplineList);

namespace {

// Names the head, tail, count, next and previous members for the chain helpers, which keep all
// five in step.
constexpr syschain::TChain<TSysSplineList, TSysSpline> kSysCoreUnitSplineListChain{
    &TSysSplineList::FirstSpline, &TSysSplineList::LastSpline, &TSysSplineList::SplineCount, &TSysSpline::NextSpline,
    &TSysSpline::PrevSpline};

}  // namespace

// The step reads the current spline's link, so a range loop over the list must not remove or free
// the spline it stands on.
TSysSplineList::iterator& TSysSplineList::iterator::operator++() {
  S = S->NextSpline;
  return *this;
}

TSysSplineList::~TSysSplineList() { Clear(); }

void TSysSplineList::Clear() {
  while (FirstSpline) {
    TSysSpline* s = FirstSpline;
    // The head moves on before the delete, so it does not point at a freed spline while the
    // destructor runs.
    FirstSpline = s->NextSpline;
    // The neighbours are going too: nothing to relink.
    s->PrevSpline = s->NextSpline = nullptr;
    delete s;
  }
  LastSpline = nullptr;
  SplineCount = 0;
}

// A spline list is copied without its models; any other source is left to the base class.
void TSysSplineList::Assign(const TPersistent& Source) {
  if (auto* l = dynamic_cast<const TSysSplineList*>(&Source)) {
    Assign(*l, /*CopyModels=*/false);
    return;
  }
  TSysSplineListAbstract::Assign(Source);
}

void TSysSplineList::Assign(const TSysSplineList& Source, bool CopyModels) {
  // Clear would otherwise destroy the source before it is copied.
  if (&Source == this) return;
  Clear();
  for (TSysSpline* s : Source) Add(TSysSpline::CreateCopy(*s, CopyModels));
  Visible = Source.Visible;
}

void TSysSplineList::Add(TSysSpline* Spline) { syschain::LinkLast(*this, Spline, kSysCoreUnitSplineListChain); }

void TSysSplineList::AddList(TSysSplineList& Other) {
  if (&Other == this) return;
  // Other gives its splines away whole; left holding them it would free
  // them a second time.
  TSysSpline* s = Other.FirstSpline;
  Other.FirstSpline = Other.LastSpline = nullptr;
  Other.SplineCount = 0;
  while (s) {
    // Add gives s new links in this list, so the rest of the old chain must be remembered first.
    TSysSpline* next = s->NextSpline;
    Add(s);
    s = next;
  }
}

bool TSysSplineList::Contains(const TSysSpline* Spline) const {
  return syschain::Contains(*this, Spline, kSysCoreUnitSplineListChain);
}

// Nothing is freed here: a removed spline passes to the caller. One that is not in the list is
// left untouched.
void TSysSplineList::Remove(TSysSpline* Spline) {
  // Stale links would let the spline's destructor write into this list;
  // Unlink clears them.
  if (Contains(Spline)) syschain::Unlink(*this, Spline, kSysCoreUnitSplineListChain);
}

void TSysSplineList::RemoveByName(const std::string& AName) {
  for (TSysSpline* s = FirstSpline; s;) {
    // Remove clears the links of s, so the loop could not go on from it afterwards.
    TSysSpline* next = s->NextSpline;
    if (s->Name == AName) Remove(s);
    s = next;
  }
}

// With duplicate names the first in list order wins; null means there is no match.
TSysSpline* TSysSplineList::FindByName(const std::string& AName) const {
  for (TSysSpline* s : *this)
    if (s->Name == AName) return s;
  return nullptr;
}

void TSysSplineList::Transform(const TMatrix4x4f& M, bool TransformCornerNormals, bool TransformModels) {
  for (TSysSpline* s : *this) s->Transform(M, TransformCornerNormals, TransformModels);
}

void TSysSplineList::Draw(const TVector3f& V, uint8_t Pass, bool Wireframe, int32_t LineWidth, uint8_t Transparency,
                          TCoreRenderer* Renderer) {
  if (!Visible) return;
  for (TSysSpline* s : *this) s->Draw(V, Pass, Wireframe, LineWidth, Transparency, Renderer);
}

// Unlike Draw and DrawLines, this does not look at Visible.
void TSysSplineList::DrawPoints() const {
  for (TSysSpline* s : *this) s->DrawPoints();
}

void TSysSplineList::DrawLines(int32_t LineWidth) const {
  if (!Visible) return;
  for (TSysSpline* s : *this) s->DrawLine(LineWidth);
}

void TSysSplineList::BuildModels() {
  for (TSysSpline* s : *this) s->BuildModel();
}

void TSysSplineList::Simplify(float MaxSegmentLength, float Tolerance) {
  for (TSysSpline* s : *this) s->Simplify(MaxSegmentLength, Tolerance);
}

// Turns each spline around in place, while ReverseOrder changes only the sequence of the splines.
void TSysSplineList::ReverseAll() {
  for (TSysSpline* s : *this) s->Reverse();
}

void TSysSplineList::ReverseOrder() {
  for (TSysSpline* s = FirstSpline; s;) {
    // After the swap NextSpline leads backwards, so the way forward is saved first. A, B, C
    // becomes C, B, A once head and tail are exchanged as well.
    TSysSpline* next = s->NextSpline;
    std::swap(s->NextSpline, s->PrevSpline);
    s = next;
  }
  std::swap(FirstSpline, LastSpline);
}

void TSysSplineList::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  // The limits start inside out so that the first point can replace both. A list without points
  // returns them that way, with each minimum above its maximum, which a caller can test for.
  MinX = MinY = MinZ = 100000.0f;
  MaxX = MaxY = MaxZ = -100000.0f;
  for (TSysSpline* s : *this)
    for (TSysVertex* v : s->Points()) {
      MinX = std::min(MinX, v->X);
      MaxX = std::max(MaxX, v->X);
      MinY = std::min(MinY, v->Y);
      MaxY = std::max(MaxY, v->Y);
      MinZ = std::min(MinZ, v->Z);
      MaxZ = std::max(MaxZ, v->Z);
    }
}

// Weighs each segment's midpoint by its share of the total length, so densely placed points do not
// pull the centre. For an open spline (0, 0, 0), (2, 0, 0), (2, 6, 0) the total is 8, the weights
// are 0.25 and 0.75, and the centre is (1.75, 2.25, 0).
void TSysSplineList::GetCenter(TVector3f& Q) const {
  Q = {0, 0, 0};
  double total = 0;
  for (TSysSpline* s : *this) total += SplineLength(*s);
  // Written as a negation so that a NaN total takes this path too. With no points at all Q stays
  // at zero.
  if (!(total > 0)) {
    // No length to weigh by: the plain mean of the points.
    int64_t n = 0;
    double sx = 0, sy = 0, sz = 0;
    for (TSysSpline* s : *this)
      for (TSysVertex* v : s->Points()) {
        sx += v->X;
        sy += v->Y;
        sz += v->Z;
        ++n;
      }
    if (n > 0) Q = {static_cast<float>(sx / n), static_cast<float>(sy / n), static_cast<float>(sz / n)};
    return;
  }
  double qx = 0, qy = 0, qz = 0;
  for (TSysSpline* s : *this)
    for (TSysVertex* v : s->Points()) {
      TSysVertex* w = v->Next ? v->Next.Get() : s->FirstPoint;
      // The last point starts a segment only in a closed spline, where it leads back to the first.
      if (v->Next == nullptr && !s->GetClosed()) continue;
      const double weight = VectorDistance3f(v->Position(), w->Position()) / total;
      qx += weight * (v->X + w->X) / 2;
      qy += weight * (v->Y + w->Y) / 2;
      qz += weight * (v->Z + w->Z) / 2;
    }
  Q = {static_cast<float>(qx), static_cast<float>(qy), static_cast<float>(qz)};
}

void TSysSplineList::MoveCenterToOrigin() {
  TVector3f c;
  // The centre is fixed before any point moves, and all splines shift by the same amount, so their
  // arrangement is kept.
  GetCenter(c);
  for (TSysSpline* s : *this)
    for (TSysVertex* v : s->Points()) v->SetPosition(VectorSub3f(v->Position(), c));
}

// A closed spline is opened at Vertex and stays one spline; an open one is cut in two, with the
// second part added at the end of the list. Both ways the split position ends up in two vertices.
// Closed A B C D split at C becomes C D A B C; open A B C D split at B becomes A B and B C D.
void TSysSplineList::SplitAt(TSysSpline* Spline, TSysVertex* Vertex) {
  if (Spline == nullptr || !Spline->Contains(Vertex)) return;
  if (Spline->GetClosed()) {
    Spline->SetClosed(/*Value=*/false);
    if (Vertex != Spline->FirstPoint) {
      // Vertex .. old last, then old first .. the point before Vertex.
      TSysVertex* oldFirst = Spline->FirstPoint;
      TSysVertex* oldLast = Spline->LastPoint;
      // Vertex is not the first point here, so it has a predecessor, which becomes the new last
      // point.
      TSysVertex* before = Vertex->Prev;
      before->Next = nullptr;
      Vertex->Prev = nullptr;
      oldLast->Next = oldFirst;
      oldFirst->Prev = oldLast;
      Spline->FirstPoint = Vertex;
      Spline->LastPoint = before;
    }
    // Repeating the start position at the end keeps the segment that closed the loop there.
    Spline->AddPoint(Vertex->Position());
    return;
  }
  // Held by a unique_ptr until Add takes it over, so an exception during copying does not leak it.
  auto tail = std::make_unique<TSysSpline>();
  tail->Name = Spline->Name;
  tail->AddPoint(Vertex->Position());
  while (Vertex->Next) {
    TSysVertex* v = Vertex->Next;
    TSysVertex* c = tail->AddPoint(v->Position());
    c->VertexColor = v->VertexColor;
    c->Flags = v->Flags;
    // Deleting the copied vertex brings the following one up to Vertex->Next, which is what moves
    // the loop on. Its colour and flags must be read before this.
    Spline->DeleteVertex(v);
  }
  Spline->Invalidate();
  Add(tail.release());
}

void TSysSplineList::WriteToXML(pugi::xml_node Node) const {
  pugi::xml_node splines = Node.append_child("Splines");
  for (TSysSpline* s : *this) XMLWriteObject(splines, std::string(), s, /*utf8=*/false);
}

// Replaces the whole content: the old splines go first, and a node without a Splines child leaves
// the list empty.
void TSysSplineList::ReadFromXML(pugi::xml_node Node) {
  Clear();
  pugi::xml_node splines = Node.child("Splines");
  if (!splines) return;
  for (pugi::xml_node child : splines.children()) {
    // Text and comment nodes also count as children in pugixml; only elements describe splines.
    if (child.type() != pugi::node_element) continue;
    auto s = std::make_unique<TSysSpline>();
    XMLReadExistingObject(child, s.get(), TSysSpline::StaticClassInfo(), /*utf8=*/false);
    // Ownership passes to the list only after the spline has been read, so an exception while
    // reading frees it.
    Add(s.release());
  }
}
