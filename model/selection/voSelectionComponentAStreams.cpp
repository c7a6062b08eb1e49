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
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"

// ---------------------------------------------------------------------------
// XML

namespace {

// The depth of the volume figures rides along as a property element that
// older readers skip by its unknown name.
void WriteDepth(pugi::xml_node Node, float Depth) {
  pugi::xml_node p = Node.append_child("Property");
  p.append_attribute("name") = "Depth";
  p.append_attribute("value") = FloatToXMLStr(Depth).c_str();
}

void ReadDepth(pugi::xml_node Node, float& Depth) {
  for (pugi::xml_node p : Node.children("Property")) {
    if (std::strcmp(p.attribute("name").value(), "Depth") != 0) continue;
    float value;
    if (XMLStrToSingle(p.attribute("value").value(), value)) Depth = value;
    return;
  }
}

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

void TvoSelectionComponentA::WriteToXML(pugi::xml_node Node) const {
  for (TssaSelectionPtr* op = First; op; op = op->Next)
    WritePublishedProperties(op, Node.append_child("Selection"), /*utf8=*/true);
}

void TvoSelectionComponentA::ReadFromXML(pugi::xml_node Node) {
  // Read whole before linking, so that a bad element leaves the list as it was.
  std::vector<std::unique_ptr<TssaSelectionPtr>> read;
  for (pugi::xml_node child : Node.children("Selection")) {
    auto op = std::make_unique<TssaSelectionPtr>();
    ReadPublishedProperties(*op, child, /*utf8=*/true);
    read.push_back(std::move(op));
  }
  for (auto& op : read) AddCopyOf(op.release(), /*Copy=*/false);
}

// ---------------------------------------------------------------------------
// Binary blocks

namespace {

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

constexpr int32_t kHeaderSize = 16;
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
    case ssast_Rim:
      break;
  }
  // The curve kinds have no block in this build.
  return 0;
}

int32_t StrokeCount(const TssaSelectionPtr& Op) {
  const auto* paint = Op.DataAs<TssaPaintSelection>();
  return paint && paint->ClosestSelections ? paint->ClosestSelections->Count : 0;
}

int32_t BlockSizeOf(const TssaSelectionPtr& Op) {
  switch (CodeOf(Op)) {
    case bcClosest:
    case bcObject:
      return 40;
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
      return kHeaderSize;
    case bcPlane:
      return 44;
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

// One block as read, before it is appended.
struct TBlock {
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
};

[[noreturn]] void Corrupt(const std::string& Why) { throw EReadError("The selection data is corrupt: " + Why); }

}  // namespace

int32_t TvoSelectionComponentA::SaveToStream(TStream& Stream) const {
  int64_t total = 0;
  for (TssaSelectionPtr* op = First; op; op = op->Next) total += BlockSizeOf(*op);
  if (total > INT32_MAX) throw EWriteError("The selection is too large to be saved");
  TByteWriter out(Stream);
  if (total == 0) {
    out.WriteI32(0);
    out.Flush();
    return 4;
  }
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
      case bcPaint: {
        const auto* d = op->DataAs<TssaPaintSelection>();
        out.WriteF32(d ? d->PaintRadius : 0.0f);
        out.WriteI32(StrokeCount(*op));
        if (d && d->ClosestSelections)
          for (TssaSelectionPtr* s = d->ClosestSelections->First; s; s = s->Next) {
            const auto* p = s->DataAs<TssaClosestSelection>();
            if (!p) p = &kNoPoint;
            WriteVector(out, p->Point);
            WriteVector(out, p->Direction);
          }
        break;
      }
      case bcAll:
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

int32_t TvoSelectionComponentA::LoadFromStream(TStream& Stream) {
  const int64_t start = Stream.GetPosition();
  const int64_t available = Stream.GetSize() - start;
  if (available < 4) throw EReadError("The selection data is cut off: no run size");
  uint8_t head[4];
  Stream.ReadBuffer(head, 4);
  const int32_t total = static_cast<int32_t>(uint32_t(head[0]) | uint32_t(head[1]) << 8 | uint32_t(head[2]) << 16 |
                                             uint32_t(head[3]) << 24);
  if (total == 0) return 0;
  if (total < kShortHeaderSize) Corrupt(Format("run size %d", {total}));
  if (total > available)
    throw EReadError(Format("The selection data is cut off: %d of %d bytes", {available, int64_t{total}}));
  std::vector<uint8_t> run(static_cast<size_t>(total));
  std::memcpy(run.data(), head, 4);
  Stream.ReadBuffer(run.data() + 4, run.size() - 4);

  std::vector<TBlock> blocks;
  int32_t at = 0;
  while (at < total) {
    const int32_t left = total - at;
    if (left < 10) Corrupt(Format("%d bytes left over at offset %d", {left, at}));
    TByteReader in(std::span<const uint8_t>(run.data() + at, static_cast<size_t>(left)));
    const int32_t blockTotal = in.ReadI32();
    const int32_t size = in.ReadI32();
    if (blockTotal != total)
      Corrupt(Format("block at offset %d gives the run size %d, not %d", {at, blockTotal, total}));
    if (size < 10 || size > left)
      Corrupt(Format("block at offset %d has size %d with %d bytes left", {at, size, left}));
    TBlock b;
    b.Code = in.ReadU16();
    const bool known = b.Code == bcClosest || b.Code == bcCircle || b.Code == bcSquare || b.Code == bcPaint ||
                       b.Code == bcObject || b.Code == bcAll || b.Code == bcExtend || b.Code == bcInvert ||
                       b.Code == bcReduce || b.Code == bcPlane;
    if (known) {
      const bool shortHeader = b.Code == bcExtend || b.Code == bcInvert;
      const int32_t needed = shortHeader ? kShortHeaderSize : kHeaderSize;
      if (size < needed) Corrupt(Format("block at offset %d has size %d", {at, size}));
      const uint8_t filter = in.ReadU8();
      in.ReadU8();  // the kind, which the code gives
      const uint8_t effect = in.ReadU8();
      if (filter > ssaef_Facets || effect > ssase_FrontFaceVolume)
        Corrupt(Format("block at offset %d has filter %d and effect %d", {at, int32_t{filter}, int32_t{effect}}));
      b.Filter = static_cast<TssaElementFilter>(filter);
      b.Effect = static_cast<TssaSelectionEffect>(effect);
      b.Unselect = in.ReadU8() != 0;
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
          default:
            break;
        }
      } catch (const EReadError&) {
        Corrupt(Format("block at offset %d of kind %d is shorter than its content (%d bytes)",
                       {at, int32_t{b.Code}, size}));
      }
      // A paint without strokes has nothing to replay.
      if (b.Code != bcPaint || !b.Strokes.empty()) blocks.push_back(std::move(b));
    }
    at += size;
  }

  for (const TBlock& b : blocks) {
    const TVector3f& p = b.Points[0];
    switch (b.Code) {
      case bcClosest:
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
      default:
        break;
    }
  }
  return total;
}
