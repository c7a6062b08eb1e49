// The vent feature's tree record and its XML additions.

#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/SplineRecordUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/PlaneControl.h"

namespace {

// The spline record version that carries the name.
constexpr int32_t kVentRecordSplineVersion = 2;

// Never returns, so a reader can call it as a guard and carry on below as if the bytes were there.
// The given part name ends the message, which tells where the record broke off.
[[noreturn]] void VentRecordShort(const char* what) {
  throw EReadError(std::string("The vent feature's record ends inside its ") + what);
}

// The length is tested before the read, so a short record is reported by the name of its part and
// no bytes are taken.
uint16_t VentRecordU16(TStream& s, const char* what) {
  if (s.Remaining() < 2) VentRecordShort(what);
  uint8_t b[2];
  s.ReadBuffer(b, 2);
  // The low byte comes first: the bytes 0x34, 0x12 give 0x1234.
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t VentRecordU32(TStream& s, const char* what) {
  if (s.Remaining() < 4) VentRecordShort(what);
  uint8_t b[4];
  s.ReadBuffer(b, 4);
  // Each byte is widened to 32 unsigned bits before its shift; as a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
         (static_cast<uint32_t>(b[3]) << 24);
}

float VentRecordF32(TStream& s, const char* what) {
  const uint32_t bits = VentRecordU32(s, what);
  float v;
  // The bits are copied, not converted: 0x3F800000 becomes 1.0f. VentRecordWriteF32 does the
  // reverse, so a value survives saving and loading bit for bit.
  std::memcpy(&v, &bits, 4);
  return v;
}

void VentRecordWriteU16(TStream& s, uint16_t v) {
  const uint8_t b[2] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>(v >> 8)};
  s.WriteBuffer(b, 2);
}

void VentRecordWriteU32(TStream& s, uint32_t v) {
  const uint8_t b[4] = {static_cast<uint8_t>(v & 0xFF), static_cast<uint8_t>((v >> 8) & 0xFF),
                        static_cast<uint8_t>((v >> 16) & 0xFF), static_cast<uint8_t>(v >> 24)};
  s.WriteBuffer(b, 4);
}

void VentRecordWriteF32(TStream& s, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  VentRecordWriteU32(s, bits);
}

// The frame a plane control is stored by: normal in the third column, the
// plane point as translation.
TMatrix4x4f VentPlaneControlFrame(const TPlaneControl& c) {
  // A control with a frame of its own is stored whole. For the others the first two columns stay
  // those of the identity, so the matrix need not be a rotation; the loader uses only the third
  // column and the translation.
  if (const auto* p = dynamic_cast<const TControlPointInPlane*>(&c)) return p->GetFrame();
  TMatrix4x4f m = IdentityMatrix4x4f;
  for (int r = 0; r < 3; ++r) {
    m[r][2] = c.GetNormal()[r];
    m[r][3] = c.GetPosition()[r];
  }
  return m;
}

}  // namespace

// Index names the sketch point whose X and Y become the control's U and V. If there are fewer
// points, the control is still added and keeps the U and V it was made with.
void TOVentFeature::AddPlaneControl(const TVector3f& Point, const TVector3f& Normal, int32_t Index) {
  auto c = std::make_unique<TVentControlPointInPlane>();
  c->SetPosition(Point);
  c->SetNormal(Normal);
  int32_t i = 0;
  for (TSysVertex* v : FInternalSketchPoints->Points()) {
    // The counter moves on for skipped points too: with Index 1 the first point is passed over and
    // the second one is used.
    if (i++ != Index) continue;
    c->U = v->X;
    c->V = v->Y;
    break;
  }
  c->SetHandleFlags(GetPlaneControlsShown() ? 6 : 0);
  FPlaneControls->Add(c.release());
}

void TOVentFeature::SaveToStream(TStream& stream) {
  TOFeature::SaveToStream(stream);
  // The order of the writes is the format: ReadClassData takes the parts in this same sequence,
  // and nothing but the version tells it which of them are there. A new part needs a higher
  // version and a branch in the reader.
  SavePropertyBlock(stream, kRecordVersion, [this](TStream& data) {
    WriteSplineToStream(*FSpline, data, kVentRecordSplineVersion);
    // Stands in for a missing start or end spline, so that both places in the record are always
    // filled. Of each list only the first spline is saved.
    TSysSpline empty;
    const TSysSpline* start = FStartSplines3D->FirstSpline ? FStartSplines3D->FirstSpline : &empty;
    const TSysSpline* end = FEndSplines3D->FirstSpline ? FEndSplines3D->FirstSpline : &empty;
    WriteSplineToStream(*start, data, kVentRecordSplineVersion);
    WriteSplineToStream(*end, data, kVentRecordSplineVersion);
    // The count is stored in 16 bits; 65536 points would be written as 0 and the pairs after it
    // misread.
    if (FSpline->PointCount > 0xFFFF) throw EWriteError("The vent spline has too many control points to be saved");
    VentRecordWriteU16(data, static_cast<uint16_t>(FSpline->PointCount));
    for (TSysVertex* v : FSpline->Points()) {
      // A point without information writes the neutral pair, scaling 1 and rotation 0, so the
      // number of pairs equals the number of points and they can be matched by order alone.
      const TqeVentSplineCPInfo* info = VentSplineCPInfoOf(v);
      VentRecordWriteF32(data, info ? info->Scaling : 1.0f);
      VentRecordWriteF32(data, info ? info->Rotation : 0.0f);
    }
    // Written by the numeric value of TVentLink, while the reader assigns them through its kAll
    // table; the two orders have to agree.
    for (size_t i = 0; i < 4; ++i) VentRecordWriteU16(data, LinkIndex(static_cast<TVentLink>(i)));
    VentRecordWriteU32(data, static_cast<uint32_t>(FPlaneControls->Count()));
    for (int32_t ci = 0; ci < FPlaneControls->Count(); ++ci) {
      TPlaneControl* c = FPlaneControls->Get(ci);
      std::string text;
      MatrixToString(VentPlaneControlFrame(*c), text);
      WriteSplineName(text, data);
    }
  });
}

void TOVentFeature::LoadFromStream(TStream& stream) {
  TOFeature::LoadFromStream(stream);
  LoadPropertyBlock(stream, [this](uint16_t version, TStream& data) { ReadClassData(version, data); });
}

void TOVentFeature::ReadClassData(uint16_t Version, TStream& Data) {
  while (FSpline->PointCount > 0) FSpline->DeleteVertex(FSpline->FirstPoint);
  FPendingLinks = {};
  // An empty block is accepted and leaves a feature without path points or pending links.
  if (Data.Remaining() == 0) return;
  ReadSplineFromStream(*FSpline, Data, kVentRecordSplineVersion);
  // The indices go into FPendingLinks and not into FLinks; ResolveReferences turns them into links
  // once the nodes can be looked up in the document.
  const auto readLinks = [&](int count, const TVentLink* order) {
    for (int i = 0; i < count; ++i) FPendingLinks[static_cast<size_t>(order[i])] = VentRecordU16(Data, "links");
  };
  static constexpr TVentLink kAll[] = {vlOuter, vlOffsetInner, vlOffsetOuter, vlVentModelInner};
  // Versions 1 to 3 end with their links right after the spline: one, two or four of them. From
  // version 4 on, the control-point pairs come in between.
  if (Version == 1) {
    static constexpr TVentLink kOne[] = {vlOffsetInner};
    readLinks(1, kOne);
    return;
  }
  if (Version == 2) {
    readLinks(2, kAll);
    return;
  }
  if (Version == 3) {
    readLinks(4, kAll);
    return;
  }
  if (Version >= 5) {
    auto start = std::make_unique<TSysSpline>();
    ReadSplineFromStream(*start, Data, kVentRecordSplineVersion);
    FStartSplines3D->Add(start.release());
    auto end = std::make_unique<TSysSpline>();
    ReadSplineFromStream(*end, Data, kVentRecordSplineVersion);
    FEndSplines3D->Add(end.release());
  }
  const uint16_t count = VentRecordU16(Data, "control-point count");
  // Each pair takes 8 bytes; a count beyond the record reads the pairs
  // there are, and the record is reported short.
  const bool countFits = Data.Remaining() >= static_cast<int64_t>(count) * 8;
  // With a count of 10 and 50 bytes left, 80 would be needed; 50 / 8 gives 6 pairs, which are
  // still attached to their points before the error is raised.
  const int64_t pairs = countFits ? count : Data.Remaining() / 8;
  TSysVertex* v = FSpline->FirstPoint;
  for (int64_t i = 0; i < pairs; ++i) {
    const float scaling = VentRecordF32(Data, "control-point information");
    const float rotation = VentRecordF32(Data, "control-point information");
    // Pairs beyond the points are read and dropped.
    if (!v || i >= FSpline->PointCount) continue;
    TqeVentSplineCPInfo& info = AttachVentSplineCPInfo(*v);
    info.Scaling = scaling;
    info.Rotation = rotation;
    v = v->Next;
  }
  if (!countFits) VentRecordShort("control-point information");
  readLinks(4, kAll);
  // Versions 4 and 5 end here, and the plane controls the feature already has are left alone.
  if (Version < 6) return;
  FPlaneControls->Clear();
  const uint32_t controls = VentRecordU32(Data, "plane-control count");
  for (uint32_t i = 0; i < controls; ++i) {
    // Every control's text takes at least its terminator.
    if (Data.Remaining() < 1) VentRecordShort("plane controls");
    const std::string text = ReadSplineName(Data);
    TMatrix4x4f m = IdentityMatrix4x4f;
    if (!StringToMatrix(text, m)) throw EReadError("The vent feature's record holds a malformed plane control");
    // Point and normal are taken back from the columns VentPlaneControlFrame filled. The sketch
    // points are not part of this sequence, so U and V are set only where the feature already
    // holds a point at that index.
    AddPlaneControl({m[0][3], m[1][3], m[2][3]}, {m[0][2], m[1][2], m[2][2]}, static_cast<int32_t>(i));
  }
}

// ---- XML

void TOVentFeature::WriteToXML(pugi::xml_node node) const {
  const int32_t count = FSpline ? FSpline->PointCount : 0;
  XMLWriteWideString(node, "CPInfoCount", std::to_string(count), true);
  int32_t i = 0;
  for (TSysVertex* v : FSpline->Points()) {
    // A point without information is written with the default values, so the numbered elements run
    // without gaps from 0 to CPInfoCount - 1.
    TqeVentSplineCPInfo fallback;
    const TqeVentSplineCPInfo* info = VentSplineCPInfoOf(v);
    XMLWriteObject(node, "VentSplineCPInfo_" + std::to_string(i++), info ? info : &fallback, true);
  }
  XMLWriteWideString(node, "PlaneControlListCount", std::to_string(FPlaneControls->Count()), true);
  i = 0;
  for (int32_t ci = 0; ci < FPlaneControls->Count(); ++ci) {
    TPlaneControl* c = FPlaneControls->Get(ci);
    // Only the plane's point and normal are written; how the frame is turned about the normal is
    // not kept in the XML.
    const TMatrix4x4f m = VentPlaneControlFrame(*c);
    XMLWriteVector3f(node, "PlanePoint_" + std::to_string(i), {m[0][3], m[1][3], m[2][3]});
    XMLWriteVector3f(node, "PlaneNormal_" + std::to_string(i), {m[0][2], m[1][2], m[2][2]});
    ++i;
  }
}

namespace {

// A count text; -1 for empty, missing or malformed.
int64_t VentXMLCount(pugi::xml_node node, const char* name) {
  std::string text;
  try {
    XMLReadWideString(node, name, text, true);
  } catch (const std::exception&) {
    return -1;
  }
  if (text.empty()) return -1;
  int64_t v = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return -1;
    v = v * 10 + (ch - '0');
    // Tested at every digit, so the value cannot overflow however long the text is: 1000000 is
    // accepted, 1000001 gives -1. It also bounds the loops that run up to the count.
    if (v > 1000000) return -1;
  }
  return v;
}

}  // namespace

void TOVentFeature::ReadFromXML(pugi::xml_node node) {
  // A count of -1 makes the loop below run zero times. The path points are not created here: the
  // information is laid on the points the spline already has, in order, and any surplus is
  // dropped.
  const int64_t infos = VentXMLCount(node, "CPInfoCount");
  TSysVertex* v = FSpline->FirstPoint;
  for (int64_t i = 0; i < infos; ++i) {
    TqeVentSplineCPInfo read;
    XMLReadObjectInto(node, "VentSplineCPInfo_" + std::to_string(i), &read, TqeVentSplineCPInfo::StaticClassInfo(),
                      true);
    if (!v || i >= FSpline->PointCount) continue;
    AttachVentSplineCPInfo(*v).Assign(read);
    v = v->Next;
  }
  // The controls are replaced, not added to; an unreadable count therefore leaves the feature with
  // none.
  FPlaneControls->Clear();
  const int64_t controls = VentXMLCount(node, "PlaneControlListCount");
  for (int64_t i = 0; i < controls; ++i) {
    TVector3f p{0, 0, 0};
    TVector3f n{0, 0, 1};
    XMLReadVector3f(node, "PlanePoint_" + std::to_string(i), p);
    XMLReadVector3f(node, "PlaneNormal_" + std::to_string(i), n);
    AddPlaneControl(p, n, static_cast<int32_t>(i));
  }
}
