// The two stored forms of a selection: its operations as "Selection"
// elements of an XML property file, and the binary block run that features
// and the tree file carry in their streams.
//
// Block run: one block per operation, back to back; every block starts with
// the run's total size and its own size, then a 16-bit kind code and the
// operation's attributes. An empty selection is a single 32-bit 0.

#include <cstring>
#include <vector>

#include <pugixml.hpp>

#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"

// ---------------------------------------------------------------------------
// XML

namespace {

// Values that a replay needs but that are not published ride along as
// property elements, which older readers skip by their unknown names: the
// depth of the volume figures, the tube's radius, the rim's parameters.
void WriteValue(pugi::xml_node Node, const char* Name, float Value) {
  // An element is added on each call, without a look for one of the same name, so a name may be
  // written only once per node: ReadValue stops at the first match and would ignore a second.
  pugi::xml_node p = Node.append_child("Property");
  p.append_attribute("name") = Name;
  p.append_attribute("value") = FloatToXMLStr(Value).c_str();
}

// Value changes only when a property of this name exists and its text parses. If it is missing or
// unreadable the caller's value stays, so members keep what they held before the read, which is
// how files without a newer property still load.
void ReadValue(pugi::xml_node Node, const char* Name, float& Value) {
  for (pugi::xml_node p : Node.children("Property")) {
    if (std::strcmp(p.attribute("name").value(), Name) != 0) continue;
    float value;
    if (XMLStrToSingle(p.attribute("value").value(), value)) Value = value;
    return;
  }
}

// A flag travels as the number 1 or 0, so it needs no element form of its own.
void WriteFlag(pugi::xml_node Node, const char* Name, bool Value) { WriteValue(Node, Name, Value ? 1.0f : 0.0f); }

void ReadFlag(pugi::xml_node Node, const char* Name, bool& Value) {
  // The present flag is turned into a number first so that a missing property brings back the same
  // flag. Any value other than 0 reads as true.
  float v = Value ? 1.0f : 0.0f;
  ReadValue(Node, Name, v);
  Value = v != 0;
}

void WriteDepth(pugi::xml_node Node, float Depth) { WriteValue(Node, "Depth", Depth); }
void ReadDepth(pugi::xml_node Node, float& Depth) { ReadValue(Node, "Depth", Depth); }

}  // namespace

void TssaClosestSelection::WriteToXML(pugi::xml_node Node) const {
  XMLWriteVector3f(Node, "pt", Point);
  XMLWriteVector3f(Node, "vn", Direction);
}

void TssaClosestSelection::ReadFromXML(pugi::xml_node Node) {
  XMLReadVector3f(Node, "pt", Point);
  XMLReadVector3f(Node, "vn", Direction);
}

void TssaCircleSelection::WriteToXML(pugi::xml_node Node) const {
  XMLWriteVector3f(Node, "pt", Centre);
  XMLWriteVector3f(Node, "vn", Direction);
  WriteDepth(Node, Depth);
}

void TssaCircleSelection::ReadFromXML(pugi::xml_node Node) {
  XMLReadVector3f(Node, "pt", Centre);
  XMLReadVector3f(Node, "vn", Direction);
  ReadDepth(Node, Depth);
}

void TssaSquareSelection::WriteToXML(pugi::xml_node Node) const {
  XMLWriteVector3f(Node, "pt1", Corner1);
  XMLWriteVector3f(Node, "pt2", Corner2);
  XMLWriteVector3f(Node, "pt3", Corner3);
  XMLWriteVector3f(Node, "vn", Direction);
  WriteDepth(Node, Depth);
}

void TssaSquareSelection::ReadFromXML(pugi::xml_node Node) {
  XMLReadVector3f(Node, "pt1", Corner1);
  XMLReadVector3f(Node, "pt2", Corner2);
  XMLReadVector3f(Node, "pt3", Corner3);
  XMLReadVector3f(Node, "vn", Direction);
  ReadDepth(Node, Depth);
}

void TssaPlaneSelection::WriteToXML(pugi::xml_node Node) const {
  XMLWriteVector3f(Node, "pt", Point);
  XMLWriteVector3f(Node, "vn", Direction);
}

void TssaPlaneSelection::ReadFromXML(pugi::xml_node Node) {
  XMLReadVector3f(Node, "pt", Point);
  XMLReadVector3f(Node, "vn", Direction);
}

// The order of the Point elements is the order of the curve's points; nothing else records it.
// Points go through the published property writer with their own element each, so they don't mix
// with the Property element that holds the radius.
void TssaSplineSelection::WriteToXML(pugi::xml_node Node) const {
  WriteValue(Node, "Radius", Radius);
  for (const auto& p : Points) WritePublishedProperties(p.get(), Node.append_child("Point"), /*utf8=*/true);
}

// Closed and SplineParameter are used here but not read here, so they must already be set on the
// object when this runs. Only the radius and the points come from the node itself.
void TssaSplineSelection::ReadFromXML(pugi::xml_node Node) {
  ReadValue(Node, "Radius", Radius);
  Points.clear();
  for (pugi::xml_node child : Node.children("Point")) {
    auto point = std::make_unique<TssaClosestSelection>();
    ReadPublishedProperties(*point, child, /*utf8=*/true);
    Points.push_back(std::move(point));
  }
  // The spline object is built anew, after the radius has been read, because it receives its own
  // copy of the settings. A SplineParameter of 0 or less is not passed on, and the new spline then
  // keeps the value it was created with.
  Spline = std::make_unique<TSysSpline>();
  Spline->SetClosed(Closed);
  Spline->SetRadius(Radius);
  if (SplineParameter > 0) Spline->SetSplineParameter(SplineParameter);
  EnsureParts();
}

namespace {

// A missing curve writes no element at all, which ReadRimCurve takes as a sign to leave its target
// untouched.
void WriteRimCurve(pugi::xml_node Node, const char* Name, const TssaSplineSelection* Curve) {
  if (Curve) WritePublishedProperties(Curve, Node.append_child(Name), /*utf8=*/true);
}

// The old curve is replaced only when the element exists. A new object is filled rather than the
// old one, so points and settings of an earlier curve cannot remain in it.
void ReadRimCurve(pugi::xml_node Node, const char* Name, std::unique_ptr<TssaSplineSelection>& Curve) {
  pugi::xml_node child = Node.child(Name);
  if (!child) return;
  Curve = std::make_unique<TssaSplineSelection>();
  ReadPublishedProperties(*Curve, child, /*utf8=*/true);
}

}  // namespace

void TssaRimSelection::WriteToXML(pugi::xml_node Node) const {
  XMLWriteVector3f(Node, "pt", Point);
  XMLWriteVector3f(Node, "vn", Direction);
  WriteValue(Node, "Flatness", Flatness);
  WriteValue(Node, "SplineParameter", SplineParameter);
  WriteValue(Node, "InnerDistance", InnerDistance);
  WriteValue(Node, "OuterDistance", OuterDistance);
  WriteFlag(Node, "UseInnerCurve", UseInnerCurve);
  WriteFlag(Node, "UseOuterCurve", UseOuterCurve);
  WriteFlag(Node, "CurvesFixed", CurvesFixed);
  WriteFlag(Node, "UsePlaneDistance", UsePlaneDistance);
  // The curves are stored only when they are fixed. Otherwise the file holds just the distances
  // and flags, and no InnerCurve or OuterCurve element.
  if (CurvesFixed) {
    WriteRimCurve(Node, "InnerCurve", InnerCurve.get());
    WriteRimCurve(Node, "OuterCurve", OuterCurve.get());
  }
}

void TssaRimSelection::ReadFromXML(pugi::xml_node Node) {
  XMLReadVector3f(Node, "pt", Point);
  XMLReadVector3f(Node, "vn", Direction);
  ReadValue(Node, "Flatness", Flatness);
  ReadValue(Node, "SplineParameter", SplineParameter);
  ReadValue(Node, "InnerDistance", InnerDistance);
  ReadValue(Node, "OuterDistance", OuterDistance);
  ReadFlag(Node, "UseInnerCurve", UseInnerCurve);
  ReadFlag(Node, "UseOuterCurve", UseOuterCurve);
  ReadFlag(Node, "CurvesFixed", CurvesFixed);
  ReadFlag(Node, "UsePlaneDistance", UsePlaneDistance);
  // The curves are looked for whatever CurvesFixed says; the presence of the element decides. In
  // files from WriteToXML they appear only together with that flag.
  ReadRimCurve(Node, "InnerCurve", InnerCurve);
  ReadRimCurve(Node, "OuterCurve", OuterCurve);
}

void TvoSelectionComponentA::WriteToXML(pugi::xml_node Node) const {
  for (TssaSelectionPtr* op = First; op; op = op->Next)
    WritePublishedProperties(op, Node.append_child("Selection"), /*utf8=*/true);
}

void TvoSelectionComponentA::ReadFromXML(pugi::xml_node Node) {
  // Read whole before linking, so that a bad element leaves the list as it was.
  std::vector<std::unique_ptr<TssaSelectionPtr>> read;
  // The elements are added behind the operations already in the list; nothing is cleared first. A
  // caller that wants only the file's selection must empty the list before.
  for (pugi::xml_node child : Node.children("Selection")) {
    auto op = std::make_unique<TssaSelectionPtr>();
    ReadPublishedProperties(*op, child, /*utf8=*/true);
    read.push_back(std::move(op));
  }
  // release gives up the pointer, so the list has to own the operation from here on. The elements
  // are added in document order, which is the order of the operations.
  for (auto& op : read) AddCopyOf(op.release(), /*Copy=*/false);
}

// ---------------------------------------------------------------------------
// Binary blocks

namespace {

// These numbers stand in saved streams, so an existing one must not change or be used again for
// another kind. They are independent of the SelType values; CodeOf translates between the two.
enum TBlockCode : uint16_t {
  bcClosest = 1,
  bcCircle = 2,
  bcSquare = 3,
  bcSpline = 4,
  bcPaint = 5,
  bcObject = 6,
  bcAll = 7,
  bcExtend = 8,
  bcInvert = 9,
  // Older readers skip this code by its size.
  bcReduce = 10,
  bcPlane = 16,
  bcRim = 17,
};

// Both headers begin with total size, own size, code, filter, kind, effect and unselect, which
// take 4 + 4 + 2 + 1 + 1 + 1 + 1 = 14 bytes. The short one adds the mark flag and ends at 15; the
// full one adds unselect a second time and then the mark flag, giving 16.
constexpr int32_t kSelectionComponentAStreamsHeaderSize = 16;
constexpr int32_t kShortHeaderSize = 15;

uint16_t CodeOf(const TssaSelectionPtr& Op) {
  switch (Op.SelType) {
    case ssast_Closest:
      return bcClosest;
    case ssast_Circle:
      return bcCircle;
    case ssast_Square:
      return bcSquare;
    case ssast_Paint:
      return bcPaint;
    case ssast_Object:
      return bcObject;
    case ssast_All:
      return bcAll;
    case ssast_Extend:
      return bcExtend;
    case ssast_Invert:
      return bcInvert;
    case ssast_Reduce:
      return bcReduce;
    case ssast_Plane:
      return bcPlane;
    case ssast_Spline:
      return bcSpline;
    case ssast_Rim:
      return bcRim;
  }
  // 0 marks an operation without a stored form. BlockSizeOf gives it size 0 and SaveToStream
  // passes over it, so the run's total still matches the bytes written. A new SelType needs a code
  // here, a size in BlockSizeOf and cases in both the save and the load.
  return 0;
}

// The spline head is the 16 header bytes, the radius (4), three flags (3), the spline parameter
// (4) and the point count (4), 31 in all. The tail is four floats and a flag, 17. The rim head is
// 16 + 24 for point and direction + 16 for four floats + 4 flags = 60.
constexpr int32_t kSplineHead = 31;
constexpr int32_t kSplineTail = 17;
constexpr int32_t kRimHead = 60;

int32_t CurvePoints(const TssaSplineSelection* Curve) { return Curve ? Curve->PointCount() : 0; }

// Each point costs 24 bytes, two vectors of three floats. A curve of 2 points takes 31 + 48 = 79
// bytes, and a null curve counts as one without points, 31. The tail of an extended block is not
// included.
int32_t SplineBlockSize(const TssaSplineSelection* Curve) { return kSplineHead + 24 * CurvePoints(Curve); }

// Fixed curves follow the head as two whole spline blocks, and both are counted even when one is
// null. With 2 inner points and no outer curve the block is 60 + 79 + 31 = 170 bytes. The size for
// a rim without data assumes that a default TssaRimSelection has CurvesFixed off, since
// SaveToStream writes such a default in its place.
int32_t RimBlockSize(const TssaRimSelection* Rim) {
  if (!Rim || !Rim->CurvesFixed) return kRimHead;
  return kRimHead + SplineBlockSize(Rim->InnerCurve.get()) + SplineBlockSize(Rim->OuterCurve.get());
}

// Count must agree with the length of the list that starts at First: the size is worked out from
// Count, while PutPaintBody writes by walking the list.
int32_t StrokeCount(const TssaSelectionPtr& Op) {
  const auto* paint = Op.DataAs<TssaPaintSelection>();
  return paint && paint->ClosestSelections ? paint->ClosestSelections->Count : 0;
}

// The result must equal to the byte what SaveToStream writes for the operation, because readers
// step from block to block by it. Change a body there and the number here has to follow.
int32_t BlockSizeOf(const TssaSelectionPtr& Op) {
  switch (CodeOf(Op)) {
    case bcClosest:
    case bcObject:
      return 40;
    // The circle's fields before the view take 16 + 24 + 8 = 48 bytes and the square's take 16 +
    // 48 + 4 = 68. Both sizes therefore leave 272 bytes for View, and they hold only while View
    // has that size.
    case bcCircle:
      return 320;
    case bcSquare:
      return 340;
    case bcPaint:
      return 24 + 24 * StrokeCount(Op);
    case bcAll:
      return 26;
    case bcExtend:
    case bcInvert:
      return kShortHeaderSize;
    case bcReduce:
      return kSelectionComponentAStreamsHeaderSize;
    case bcPlane:
      return 44;
    case bcSpline:
      return SplineBlockSize(Op.DataAs<TssaSplineSelection>());
    case bcRim:
      return RimBlockSize(Op.DataAs<TssaRimSelection>());
    default:
      return 0;
  }
}

void WriteVector(TByteWriter& Out, const TVector3f& V) {
  Out.WriteF32(V.X);
  Out.WriteF32(V.Y);
  Out.WriteF32(V.Z);
}

TVector3f ReadVector(TByteReader& In) {
  TVector3f v;
  v.X = In.ReadF32();
  v.Y = In.ReadF32();
  v.Z = In.ReadF32();
  return v;
}

// A Spline block or sub-block from offset 4 on; offsets 10 to 13 belong to
// the enclosing header (zeros in a sub-block).
void PutSplineBlock(TByteWriter& Out, bool Unselect, bool MarkSelection, const TssaSplineSelection& Curve,
                    bool Extended) {
  // The size counts from offset 0 of the block although writing starts at offset 4. The caller
  // supplies the first four bytes, so this function puts out four bytes fewer than the size it
  // states.
  Out.WriteI32(SplineBlockSize(&Curve) + (Extended ? kSplineTail : 0));
  Out.WriteU16(bcSpline);
  Out.WriteZeros(4);
  Out.WriteU8(Unselect ? 1 : 0);
  Out.WriteU8(MarkSelection ? 1 : 0);
  Out.WriteF32(Curve.Radius);
  Out.WriteU8(Curve.SelectSmallest ? 1 : 0);
  Out.WriteU8(Curve.CutFacets ? 1 : 0);
  Out.WriteU8(Curve.Closed ? 1 : 0);
  Out.WriteF32(Curve.SplineParameter);
  Out.WriteI32(Curve.PointCount());
  // The points are stored as rays, point and direction, not as the places where they hit the
  // model. CurveOf relies on this when it rebuilds the curve.
  for (const auto& p : Curve.Points) {
    WriteVector(Out, p->Point);
    WriteVector(Out, p->Direction);
  }
  if (!Extended) return;
  Out.WriteF32(Curve.PointSize);
  Out.WriteU8(Curve.RoundEnds ? 1 : 0);
  // A live spline holds the current drag settings, so it goes before the curve's own fields, which
  // serve only while no spline exists.
  Out.WriteF32(Curve.Spline ? Curve.Spline->GetDragParameter() : Curve.DragParameter);
  Out.WriteF32(Curve.Spline ? Curve.Spline->DragScaleFactor : Curve.DragScaleFactor);
  Out.WriteF32(Curve.Precision);
}

// The Paint block's content from offset 16.
void PutPaintBody(TByteWriter& Out, const TssaPaintSelection* Paint) {
  static const TssaClosestSelection kNoPoint;
  Out.WriteF32(Paint ? Paint->PaintRadius : 0.0f);
  Out.WriteI32(Paint && Paint->ClosestSelections ? Paint->ClosestSelections->Count : 0);
  if (Paint && Paint->ClosestSelections)
    for (TssaSelectionPtr* s = Paint->ClosestSelections->First; s; s = s->Next) {
      const auto* p = s->DataAs<TssaClosestSelection>();
      // A stroke without ray data is still written, as a default ray. Leaving it out would make
      // the body shorter than the count and the block size already written.
      if (!p) p = &kNoPoint;
      WriteVector(Out, p->Point);
      WriteVector(Out, p->Direction);
    }
}

// A curve as a block holds it, before it is appended.
struct TCurveBlock {
  bool Unselect = false;
  bool Mark = false;
  float Radius = 0;
  bool SelectSmallest = false, CutFacets = false, Closed = false;
  float SplineParameter = 0;
  std::vector<std::pair<TVector3f, TVector3f>> Rays;
  // The extended block's tail, else the values every reader gives.
  float PointSize = 0.5f;
  // Plain blocks carry none of the tail values, so a curve that goes through SaveToStream and
  // LoadFromStream comes back with these defaults, whatever it had before.
  bool RoundEnds = false;
  float DragParameter = 0;
  float DragScaleFactor = 0.1f;
  float Precision = 0.01f;
};

// A Spline block from offset 4 on, In holding exactly the block's Size - 4
// bytes after the size; with Extended the tail is read too.
TCurveBlock ParseSplineBlock(TByteReader& In, int32_t Size, bool Extended) {
  TCurveBlock c;
  // In starts at the code, offset 8, while Size still counts the whole block. The four bytes
  // skipped next are offsets 10 to 13, which puts unselect at 14 and mark at 15, the same places
  // as in the full header.
  if (In.ReadU16() != bcSpline) throw EReadError("The selection data is corrupt: a curve block of another kind");
  In.Skip(4);
  c.Unselect = In.ReadU8() != 0;
  c.Mark = In.ReadU8() != 0;
  c.Radius = In.ReadF32();
  c.SelectSmallest = In.ReadU8() != 0;
  c.CutFacets = In.ReadU8() != 0;
  c.Closed = In.ReadU8() != 0;
  c.SplineParameter = In.ReadF32();
  const int32_t n = In.ReadI32();
  if (n < 0) throw EReadError(Format("The selection data is corrupt: a curve of %d points", {n}));
  In.RequireItems(static_cast<uint64_t>(n), 24);
  // The sum is done in 64 bits because 24 times a large count would overflow 32. For 3 points a
  // plain block needs 31 + 72 = 103 bytes and an extended one 120. A larger Size is accepted here;
  // callers that need an exact fit check it themselves.
  const int64_t needed = kSplineHead + 24 * int64_t{n} + (Extended ? kSplineTail : 0);
  if (Size < needed)
    throw EReadError(Format("The selection data is corrupt: a curve block of %d bytes holds %d points", {Size, n}));
  c.Rays.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    // The point is read in a statement of its own so that it surely comes before the direction. As
    // two arguments of one call the reads could happen in either order.
    const TVector3f p = ReadVector(In);
    c.Rays.emplace_back(p, ReadVector(In));
  }
  if (Extended) {
    c.PointSize = In.ReadF32();
    c.RoundEnds = In.ReadU8() != 0;
    c.DragParameter = In.ReadF32();
    c.DragScaleFactor = In.ReadF32();
    c.Precision = In.ReadF32();
  }
  return c;
}

// The curve data of a block: its settings and its rays as they were
// written (a replay projects them).
std::unique_ptr<TssaSplineSelection> CurveOf(const TCurveBlock& C, bool Stored) {
  const TvoSelectionComponentA none;
  // A curve that is only stored, not marked, gets SelectSmallest and CutFacets switched off
  // whatever the block says. The empty component stands in for the selection CreateWith asks for.
  auto d = TssaSplineSelection::CreateWith(C.Closed, Stored ? false : C.SelectSmallest, Stored ? false : C.CutFacets,
                                           C.Radius, C.SplineParameter, none, C.PointSize, C.RoundEnds, C.DragParameter,
                                           C.DragScaleFactor, C.Precision);
  for (const auto& [point, direction] : C.Rays) {
    auto p = std::make_unique<TssaClosestSelection>();
    p->Point = point;
    p->Direction = direction;
    // The spline receives one point per ray, in the same order as Points. HitPoint has not been
    // computed at this stage; only Point and Direction were set.
    d->Spline->AddPoint(p->HitPoint);
    d->Points.push_back(std::move(p));
  }
  // A curve without rays is returned as an object, not as null, but is marked invalid. A rim's
  // null curve, saved as an empty sub-block, comes back this way.
  d->Valid = !d->Points.empty();
  return d;
}

// One block as read, before it is appended.
struct TBlock {
  // One struct serves every kind, and each kind fills only the fields it has. Value is the radius
  // for a circle or paint and the flatness for a plane or rim.
  uint16_t Code = 0;
  TssaElementFilter Filter = ssaef_Facets;
  TssaSelectionEffect Effect = ssase_ThroughAll;
  bool Unselect = false;
  bool Mark = false;
  TVector3f Points[3] = {};
  TVector3f Direction{};
  float Value = 0;  // radius, flatness
  float Depth = 0;
  TssaViewState View{};
  std::vector<std::pair<TVector3f, TVector3f>> Strokes;
  TCurveBlock Curve;
  // The rim's distances and flags; its curves when they were fixed.
  float Inner = 0, Outer = 0, SplineParameter = 0;
  bool Flags[4] = {};
  TCurveBlock Curves[2];
};

[[noreturn]] void Corrupt(const std::string& Why) { throw EReadError("The selection data is corrupt: " + Why); }

}  // namespace

// Two passes are needed because every block begins with the total of all blocks. A Closest
// followed by an Invert gives 40 + 15 = 55: both blocks start with 55, the second begins at offset
// 40, and 55 is returned.
int32_t TvoSelectionComponentA::SaveToStream(TStream& Stream) const {
  int64_t total = 0;
  for (TssaSelectionPtr* op = First; op; op = op->Next) total += BlockSizeOf(*op);
  // The sum is kept in 64 bits so that the limit can be tested before it is narrowed. The test
  // comes before the writer is made, so a selection that is too large writes nothing.
  if (total > INT32_MAX) throw EWriteError("The selection is too large to be saved");
  TByteWriter out(Stream);
  // This covers an empty list and also a list in which no operation has a stored form.
  if (total == 0) {
    out.WriteI32(0);
    out.Flush();
    return 4;
  }
  // Operations whose data is missing or of another type are written with default data, here and in
  // the cases below. The block keeps the length that BlockSizeOf promised.
  static const TssaClosestSelection kNoPoint;
  for (TssaSelectionPtr* op = First; op; op = op->Next) {
    const uint16_t code = CodeOf(*op);
    if (code == 0) continue;
    const int32_t size = BlockSizeOf(*op);
    out.WriteI32(static_cast<int32_t>(total));
    out.WriteI32(size);
    out.WriteU16(code);
    out.WriteU8(op->SelFilter);
    out.WriteU8(op->SelType);
    out.WriteU8(op->SelEffect);
    out.WriteU8(op->SelUnselect ? 1 : 0);
    // The short header ends here, with the mark flag at offset 14, where the full header repeats
    // unselect. Neither kind has a body. Reduce has none either but uses the full header, so it
    // goes on and falls to the default case.
    if (code == bcExtend || code == bcInvert) {
      out.WriteU8(op->SelMarkSelection ? 1 : 0);
      continue;
    }
    out.WriteU8(op->SelUnselect ? 1 : 0);
    out.WriteU8(op->SelMarkSelection ? 1 : 0);
    switch (code) {
      case bcClosest:
      case bcObject: {
        const auto* d = op->DataAs<TssaClosestSelection>();
        if (!d) d = &kNoPoint;
        WriteVector(out, d->Point);
        WriteVector(out, d->Direction);
        break;
      }
      case bcCircle: {
        static const TssaCircleSelection kNone;
        const auto* d = op->DataAs<TssaCircleSelection>();
        if (!d) d = &kNone;
        WriteVector(out, d->Centre);
        WriteVector(out, d->Direction);
        out.WriteF32(d->Radius);
        out.WriteF32(d->Depth);
        out.WriteBytes(d->View.data(), d->View.size());
        break;
      }
      case bcSquare: {
        static const TssaSquareSelection kNone;
        const auto* d = op->DataAs<TssaSquareSelection>();
        if (!d) d = &kNone;
        WriteVector(out, d->Corner1);
        WriteVector(out, d->Corner2);
        WriteVector(out, d->Corner3);
        WriteVector(out, d->Direction);
        out.WriteF32(d->Depth);
        out.WriteBytes(d->View.data(), d->View.size());
        break;
      }
      case bcPaint:
        PutPaintBody(out, op->DataAs<TssaPaintSelection>());
        break;
      case bcSpline: {
        static const TssaSplineSelection kNone;
        const auto* d = op->DataAs<TssaSplineSelection>();
        if (!d) d = &kNone;
        // The curve's content from offset 16: the header is this block's.
        std::vector<uint8_t> block;
        TByteWriter curve(block);
        PutSplineBlock(curve, op->SelUnselect, op->SelMarkSelection, *d, /*Extended=*/false);
        curve.Flush();
        // The curve's bytes begin at block offset 4, so index 12 is offset 16. The 12 bytes
        // dropped are the size, the code, four zeros and two flags, which this block's header has
        // already written in the same places.
        out.WriteBytes(block.data() + 12, block.size() - 12);
        break;
      }
      case bcRim: {
        static const TssaRimSelection kNone;
        const auto* d = op->DataAs<TssaRimSelection>();
        if (!d) d = &kNone;
        WriteVector(out, d->Point);
        WriteVector(out, d->Direction);
        out.WriteF32(d->Flatness);
        out.WriteF32(d->SplineParameter);
        out.WriteF32(d->InnerDistance);
        out.WriteF32(d->OuterDistance);
        out.WriteU8(d->UseInnerCurve ? 1 : 0);
        out.WriteU8(d->UseOuterCurve ? 1 : 0);
        out.WriteU8(d->CurvesFixed ? 1 : 0);
        out.WriteU8(d->UsePlaneDistance ? 1 : 0);
        if (d->CurvesFixed) {
          static const TssaSplineSelection kNoCurve;
          // Both curves are written, inner before outer, and a null one becomes an empty block of
          // 31 bytes. The reader expects two whenever CurvesFixed is set, and RimBlockSize counts
          // two.
          for (const TssaSplineSelection* c : {d->InnerCurve.get(), d->OuterCurve.get()}) {
            // A sub-block has no run total, so zeros fill its first four bytes. They are part of
            // the size it states.
            out.WriteZeros(4);
            PutSplineBlock(out, op->SelUnselect, op->SelMarkSelection, c ? *c : kNoCurve, /*Extended=*/false);
          }
        }
        break;
      }
      case bcAll:
        // Ten bytes of zeros bring the block to 16 + 10 = 26. The loader does not look at them.
        out.WriteZeros(10);
        break;
      case bcPlane: {
        static const TssaPlaneSelection kNone;
        const auto* d = op->DataAs<TssaPlaneSelection>();
        if (!d) d = &kNone;
        WriteVector(out, d->Point);
        WriteVector(out, d->Direction);
        out.WriteF32(d->FlatnessParameter);
        break;
      }
      default:
        break;
    }
  }
  out.Flush();
  return static_cast<int32_t>(total);
}

// The work is done in two stages: the whole run is first read and checked into blocks, and only
// then are operations appended. A corrupt run therefore throws before the list is touched. The
// loaded operations are added to those already present.
int32_t TvoSelectionComponentA::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.GetPosition();
  const int64_t available = Stream.GetSize() - start;
  if (available < 4) throw EReadError("The selection data is cut off: no run size");
  uint8_t head[4];
  Stream.ReadBuffer(head, 4);
  // The bytes are put together by hand, lowest first, so the result does not depend on the
  // machine's byte order: 40, 0, 0, 0 gives 40.
  const int32_t total = static_cast<int32_t>(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                                             uint32_t(head[3]) << 24);
  // The four bytes of an empty run have been consumed at this point, though 0 is returned.
  if (total == 0) return 0;
  if (total < kShortHeaderSize) Corrupt(Format("run size %d", {total}));
  if (total > available)
    throw EReadError(Format("The selection data is cut off: %d of %d bytes", {available, int64_t{total}}));
  std::vector<uint8_t> run(static_cast<size_t>(total));
  // The size already read is put back at the front so that offsets in run equal offsets in the
  // stored data, and the first block can be parsed like the others.
  std::memcpy(run.data(), head, 4);
  Stream.ReadBuffer(run.data() + 4, run.size() - 4);

  std::vector<TBlock> blocks;
  int32_t at = 0;
  while (at < total) {
    const int32_t left = total - at;
    // Ten bytes are the two sizes and the code, the least needed to step over a block of any kind.
    if (left < 10) Corrupt(Format("%d bytes left over at offset %d", {left, at}));
    TByteReader in(std::span<const uint8_t>(run.data() + at, static_cast<size_t>(left)));
    const int32_t blockTotal = in.ReadI32();
    const int32_t size = in.ReadI32();
    if (blockTotal != total)
      Corrupt(Format("block at offset %d gives the run size %d, not %d", {at, blockTotal, total}));
    // The lower limit also keeps the loop moving, since at grows by size. The upper limit keeps
    // the spans made below inside run.
    if (size < 10 || size > left)
      Corrupt(Format("block at offset %d has size %d with %d bytes left", {at, size, left}));
    TBlock b;
    b.Code = in.ReadU16();
    const bool known = b.Code == bcClosest || b.Code == bcCircle || b.Code == bcSquare || b.Code == bcPaint ||
                       b.Code == bcObject || b.Code == bcAll || b.Code == bcExtend || b.Code == bcInvert ||
                       b.Code == bcReduce || b.Code == bcPlane || b.Code == bcSpline || b.Code == bcRim;
    // A block with an unknown code is passed over by its size alone, and nothing but its first ten
    // bytes is examined. This lets runs with kinds added later still load.
    if (known) {
      const bool shortHeader = b.Code == bcExtend || b.Code == bcInvert;
      const int32_t needed = shortHeader ? kShortHeaderSize : kSelectionComponentAStreamsHeaderSize;
      if (size < needed) Corrupt(Format("block at offset %d has size %d", {at, size}));
      const uint8_t filter = in.ReadU8();
      in.ReadU8();  // the kind, which the code gives
      const uint8_t effect = in.ReadU8();
      // The bytes are checked as plain numbers before they are cast, so that a value above the
      // highest accepted one never becomes an enum value.
      if (filter > ssaef_Facets || effect > ssase_FrontFaceVolume)
        Corrupt(Format("block at offset %d has filter %d and effect %d", {at, int32_t{filter}, int32_t{effect}}));
      b.Filter = static_cast<TssaElementFilter>(filter);
      b.Effect = static_cast<TssaSelectionEffect>(effect);
      b.Unselect = in.ReadU8() != 0;
      // Offset 14 is the mark flag in a short header. In a full one it repeats unselect, which is
      // dropped, and the mark flag is read from offset 15.
      const uint8_t byte14 = in.ReadU8();
      b.Mark = shortHeader ? byte14 != 0 : in.ReadU8() != 0;
      // Every content read below stays inside the block.
      TByteReader body(std::span<const uint8_t>(run.data() + at + needed, static_cast<size_t>(size - needed)));
      try {
        switch (b.Code) {
          case bcClosest:
          case bcObject:
            b.Points[0] = ReadVector(body);
            b.Direction = ReadVector(body);
            break;
          case bcCircle:
            b.Points[0] = ReadVector(body);
            b.Direction = ReadVector(body);
            b.Value = body.ReadF32();
            b.Depth = body.ReadF32();
            body.ReadBytes(b.View.data(), b.View.size());
            break;
          case bcSquare:
            for (TVector3f& p : b.Points) p = ReadVector(body);
            b.Direction = ReadVector(body);
            b.Depth = body.ReadF32();
            body.ReadBytes(b.View.data(), b.View.size());
            break;
          case bcPaint: {
            b.Value = body.ReadF32();
            const int32_t n = body.ReadI32();
            if (n < 0) Corrupt(Format("paint block at offset %d has %d strokes", {at, n}));
            // The count is checked against the bytes left in the block before memory is reserved
            // for it, so a damaged count fails here and not as a huge allocation.
            body.RequireItems(static_cast<uint64_t>(n), 24);
            b.Strokes.reserve(static_cast<size_t>(n));
            for (int32_t i = 0; i < n; ++i) {
              const TVector3f p = ReadVector(body);
              b.Strokes.emplace_back(p, ReadVector(body));
            }
            break;
          }
          case bcPlane:
            b.Points[0] = ReadVector(body);
            b.Direction = ReadVector(body);
            b.Value = body.ReadF32();
            break;
          case bcSpline: {
            // The curve is read again from its code on, as a curve block.
            TByteReader curve(std::span<const uint8_t>(run.data() + at + 8, static_cast<size_t>(size - 8)));
            b.Curve = ParseSplineBlock(curve, size, /*Extended=*/false);
            break;
          }
          case bcRim: {
            b.Points[0] = ReadVector(body);
            b.Direction = ReadVector(body);
            b.Value = body.ReadF32();
            b.SplineParameter = body.ReadF32();
            b.Inner = body.ReadF32();
            b.Outer = body.ReadF32();
            for (bool& f : b.Flags) f = body.ReadU8() != 0;
            // Flags keeps the order in which they were written: inner, outer, fixed, plane
            // distance. Index 2 is CurvesFixed, which says whether two curve blocks follow.
            if (b.Flags[2]) {
              for (TCurveBlock& c : b.Curves) {
                body.Skip(4);
                const int32_t curveSize = body.ReadI32();
                // The lower limit is tested first, so the subtraction cannot go negative. Of the
                // curve's size, 8 bytes have been consumed at this point: the four zeros and the
                // size itself. A curve of 79 bytes needs 71 more.
                if (curveSize < kSplineHead || static_cast<uint64_t>(curveSize - 8) > body.Remaining())
                  Corrupt(Format("rim block at offset %d holds a curve of %d bytes", {at, curveSize}));
                std::vector<uint8_t> bytes = body.ReadBytes(static_cast<size_t>(curveSize - 8));
                TByteReader curve(bytes);
                c = ParseSplineBlock(curve, curveSize, /*Extended=*/false);
                // A curve inside a rim must fit its points exactly, while ParseSplineBlock alone
                // would accept spare bytes at the end.
                if (curveSize != kSplineHead + 24 * static_cast<int32_t>(c.Rays.size()))
                  Corrupt(Format("rim block at offset %d holds a curve of %d bytes", {at, curveSize}));
              }
            }
            break;
          }
          default:
            break;
        }
      } catch (const EReadError&) {
        // Read errors from the switch are turned into one that names the block's offset, kind and
        // size, which the readers themselves don't know.
        Corrupt(Format("block at offset %d of kind %d is shorter than its content (%d bytes)",
                       {at, int32_t{b.Code}, size}));
      }
      // A paint without strokes has nothing to replay.
      if (b.Code != bcPaint || !b.Strokes.empty()) blocks.push_back(std::move(b));
    }
    // The step uses the stated size, not the bytes parsed, so spare bytes at the end of a block
    // are passed over.
    at += size;
  }

  for (const TBlock& b : blocks) {
    const TVector3f& p = b.Points[0];
    switch (b.Code) {
      case bcClosest:
        // Here and for the other geometric kinds, the mark flag chooses the call. Marked
        // operations receive unselect and filter; stored ones are given the geometry alone, and
        // the header's other values are dropped.
        if (b.Mark)
          MarkClosest(b.Unselect, p, b.Direction, b.Filter);
        else
          StoreClosest(p, b.Direction);
        break;
      case bcObject:
        if (b.Mark)
          MarkObject(b.Unselect, p, b.Direction, b.Filter);
        else
          StoreClosest(p, b.Direction);
        break;
      case bcCircle:
        if (b.Mark)
          MarkCircle(b.Unselect, p, b.Direction, b.Value, b.Depth, b.View, b.Effect, b.Filter);
        else
          StoreCircle(p, b.Direction, b.Value, b.Depth, b.View);
        break;
      case bcSquare:
        if (b.Mark)
          MarkSquare(b.Unselect, p, b.Points[1], b.Points[2], b.Direction, b.Depth, b.View, b.Effect, b.Filter);
        else
          StoreSquare(p, b.Points[1], b.Points[2], b.Direction, b.Depth, b.View);
        break;
      case bcPaint: {
        // Paint, All, Extend, Invert and Reduce exist only as marked
        // operations; a block saying otherwise is read as marked.
        TssaSelectionPtr* op = MarkPaint(b.Unselect, b.Strokes[0].first, b.Strokes[0].second, b.Value, b.Filter);
        auto* paint = op->DataAs<TssaPaintSelection>();
        for (size_t i = 1; i < b.Strokes.size(); ++i)
          paint->AddStroke(b.Unselect, b.Strokes[i].first, b.Strokes[i].second, b.Value, b.Filter);
        break;
      }
      case bcAll:
        AddAll(b.Unselect, b.Filter);
        break;
      case bcExtend:
        AddExtend(b.Filter);
        break;
      case bcInvert:
        AddInvert(b.Filter);
        break;
      case bcReduce:
        AddReduce(b.Filter);
        break;
      case bcPlane:
        if (b.Mark)
          MarkPlane(b.Unselect, p, b.Value, b.Direction, b.Filter);
        else
          StorePlane(p, b.Direction, b.Value);
        break;
      case bcSpline:
        // An unmarked curve is built as a stored one. The mark and unselect flags come from the
        // curve's own parse, which read them from offsets 14 and 15 of this same block.
        AppendCurve(CurveOf(b.Curve, !b.Curve.Mark), b.Curve.Mark, b.Curve.Unselect, b.Filter);
        break;
      case bcRim: {
        // A rim is appended through StoreRim whether marked or not, and the header's filter and
        // flags are then set on the new operation. They have to be set afterwards because StoreRim
        // does not take them.
        TssaSelectionPtr* op = StoreRim(p, b.Direction, b.Value, b.Inner, b.Outer, b.SplineParameter);
        op->SelFilter = b.Filter;
        op->SelUnselect = b.Unselect;
        op->SelMarkSelection = b.Mark;
        auto* rim = op->DataAs<TssaRimSelection>();
        rim->UseInnerCurve = b.Flags[0];
        rim->UseOuterCurve = b.Flags[1];
        rim->CurvesFixed = b.Flags[2];
        rim->UsePlaneDistance = b.Flags[3];
        if (rim->CurvesFixed) {
          // Both curves are built with Stored off, so they keep the SelectSmallest and CutFacets
          // values from their blocks.
          rim->InnerCurve = CurveOf(b.Curves[0], /*Stored=*/false);
          rim->OuterCurve = CurveOf(b.Curves[1], /*Stored=*/false);
        }
        break;
      }
      default:
        break;
    }
  }
  return total;
}

TssaSelectionPtr* TvoSelectionComponentA::AppendCurve(std::unique_ptr<TssaSplineSelection> Curve, bool Mark,
                                                      bool Unselect, TssaElementFilter Filter) {
  // The rays are taken as written, not rebuilt from the curve as a panel's
  // new curve is: a loaded curve saves to the same bytes again.
  if (!Mark)
    return Append(ssast_Spline, ssaef_Facets, ssase_ThroughAll, /*Unselect=*/true, /*MarkSelection=*/false,
                  std::move(Curve), /*Apply=*/true);
  // The flag is copied before the call because Curve is empty once it has been moved into Append.
  const bool cut = Curve->CutFacets;
  TssaSelectionPtr* op = Append(ssast_Spline, Filter, ssase_ThroughAll, Unselect, /*MarkSelection=*/true,
                                std::move(Curve), /*Apply=*/true);
  // Cutting facets changes the mesh, so its normals are computed again, after Append has applied
  // the curve. Unmarked curves leave earlier, and CurveOf has switched cutting off for them.
  if (cut && OModel) OModel->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  return op;
}

namespace {

// The block of a curve or paint reader from offset 4, whole: its size at
// the stream's position, checked against what the stream holds.
std::vector<uint8_t> ReadSizedBlock(TStream& Stream, int32_t Smallest, int32_t& Size) {
  // The stream must stand at offset 4 of the block, its first four bytes already consumed by the
  // caller. The result begins at the code, offset 8, and Size is set to the whole block's size.
  const int64_t available = Stream.GetSize() - Stream.GetPosition();
  if (available < 4) throw EReadError("The selection data is cut off: no block size");
  uint8_t head[4];
  Stream.ReadBuffer(head, 4);
  Size = static_cast<int32_t>(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                              uint32_t(head[3]) << 24);
  if (Size < Smallest) throw EReadError(Format("The selection data is corrupt: a block of %d bytes", {Size}));
  // Size less the 8 bytes before the code is compared with what is left after the size field. For
  // a block of 79 bytes, 71 must remain, so available has to be at least 75. Smallest is above 8
  // for each caller, which keeps the vector's length positive.
  if (Size - 8 > available - 4) throw EReadError(Format("The selection data is cut off: a block of %d bytes", {Size}));
  std::vector<uint8_t> bytes(static_cast<size_t>(Size - 8));
  Stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

int32_t WriteCurve(bool Unselect, bool MarkSelection, const TssaSplineSelection& Curve, TStream& Stream,
                   bool Extended) {
  // The stream receives four bytes fewer than the number returned, because the block's first four
  // bytes are the caller's to write.
  TByteWriter out(Stream);
  PutSplineBlock(out, Unselect, MarkSelection, Curve, Extended);
  out.Flush();
  return SplineBlockSize(&Curve) + (Extended ? kSplineTail : 0);
}

}  // namespace

int32_t TvoSelectionComponentA::WriteSplineBlock(bool Unselect, bool MarkSelection, const TssaSplineSelection& Curve,
                                                 TStream& Stream) {
  return WriteCurve(Unselect, MarkSelection, Curve, Stream, /*Extended=*/false);
}

int32_t TvoSelectionComponentA::WriteSplineBlockExt(bool Unselect, bool MarkSelection, const TssaSplineSelection& Curve,
                                                    TStream& Stream) {
  return WriteCurve(Unselect, MarkSelection, Curve, Stream, /*Extended=*/true);
}

int32_t TvoSelectionComponentA::ReadSplineBlock(TssaElementFilter Filter, TStream& Stream) {
  int32_t size = 0;
  const std::vector<uint8_t> bytes = ReadSizedBlock(Stream, kSplineHead, size);
  TByteReader in(bytes);
  const TCurveBlock curve = ParseSplineBlock(in, size, /*Extended=*/false);
  // The block is fully parsed before the list is touched, so one that fails to parse appends
  // nothing. Filter comes from the caller because this form of block has none, and AppendCurve
  // uses it only for marked curves.
  AppendCurve(CurveOf(curve, !curve.Mark), curve.Mark, curve.Unselect, Filter);
  return kSplineHead + 24 * static_cast<int32_t>(curve.Rays.size());
}

int32_t TvoSelectionComponentA::ReadSplineBlockExt(TssaElementFilter Filter, TStream& Stream) {
  int32_t size = 0;
  // The smallest extended block has no points and takes 31 + 17 = 48 bytes. A plain block of the
  // same code can be long enough to pass this test, so the caller must know which form was
  // written.
  const std::vector<uint8_t> bytes = ReadSizedBlock(Stream, kSplineHead + kSplineTail, size);
  TByteReader in(bytes);
  const TCurveBlock curve = ParseSplineBlock(in, size, /*Extended=*/true);
  AppendCurve(CurveOf(curve, !curve.Mark), curve.Mark, curve.Unselect, Filter);
  return kSplineHead + kSplineTail + 24 * static_cast<int32_t>(curve.Rays.size());
}

int32_t TvoSelectionComponentA::WritePaintBlock(bool Unselect, bool MarkSelection, const TssaPaintSelection& Paint,
                                                TStream& Stream) {
  // The layout matches a Paint block of the run except that offsets 10 to 13 are zero. As with the
  // curve writers, the caller writes the first four bytes, and they are counted in the returned
  // size.
  TByteWriter out(Stream);
  const int32_t size = 24 + 24 * (Paint.ClosestSelections ? Paint.ClosestSelections->Count : 0);
  out.WriteI32(size);
  out.WriteU16(bcPaint);
  out.WriteZeros(4);
  out.WriteU8(Unselect ? 1 : 0);
  out.WriteU8(MarkSelection ? 1 : 0);
  PutPaintBody(out, &Paint);
  out.Flush();
  return size;
}

int64_t TvoSelectionComponentA::ReadPaintBlock(TssaElementFilter Filter, TStream& Stream) {
  // The block began four bytes before the current position. The function returns a position in the
  // stream, start plus the block's length, where the curve readers return a length: a block that
  // began at 100 with 2 strokes gives 100 + 72 = 172.
  const int64_t start = Stream.GetPosition() - 4;
  int32_t size = 0;
  const std::vector<uint8_t> bytes = ReadSizedBlock(Stream, 24, size);
  TByteReader in(bytes);
  if (in.ReadU16() != bcPaint) throw EReadError("The selection data is corrupt: a paint block of another kind");
  in.Skip(4);
  const bool unselect = in.ReadU8() != 0;
  // The stored mark flag is not used: a paint is always appended as a marked operation.
  in.Skip(1);
  const float radius = in.ReadF32();
  const int32_t n = in.ReadI32();
  // At least one stroke is required because strokes[0] is used below; LoadFromStream passes over
  // an empty paint instead. The size test, done in 64 bits, shows that the bytes for all strokes
  // are present before any is read.
  if (n < 1 || static_cast<int64_t>(size) < 24 + 24 * int64_t{n})
    throw EReadError(Format("The selection data is corrupt: a paint block of %d bytes with %d strokes", {size, n}));
  std::vector<std::pair<TVector3f, TVector3f>> strokes;
  for (int32_t i = 0; i < n; ++i) {
    const TVector3f p = ReadVector(in);
    strokes.emplace_back(p, ReadVector(in));
  }
  // The operation is created only after all strokes have been read, so a read error above leaves
  // the list unchanged.
  TssaSelectionPtr* op = MarkPaint(unselect, strokes[0].first, strokes[0].second, radius, Filter);
  auto* paint = op->DataAs<TssaPaintSelection>();
  for (size_t i = 1; i < strokes.size(); ++i)
    paint->AddStroke(unselect, strokes[i].first, strokes[i].second, radius, Filter);
  return start + 24 + 24 * int64_t{n};
}
