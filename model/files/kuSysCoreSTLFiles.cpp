// The binary STL file: the system's own mesh file, whose 80-byte header also
// carries the model's display attributes in a layout that other readers skip
// as header text. Text files go to the ASCII STL reader.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "foundation/util/FileUtils.h"
#include "geometry/kuMeshCleanUpUnit.h"
#include "model/core/SysWeldGrid.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Gauge.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

constexpr int64_t kHeaderSize = 84;
constexpr int64_t kRecordSize = 50;
// Only this version of the attribute header carries the display attributes.
constexpr uint16_t kAttributeVersion = 4;
constexpr float kWeldTolerance = 0.00001f;
constexpr int32_t kBatchRecords = 1024;

// The little-endian single at P; the shifts compile to one load.
inline float DecodeF32(const uint8_t* P) {
  return std::bit_cast<float>(static_cast<uint32_t>(P[0]) | static_cast<uint32_t>(P[1]) << 8 |
                              static_cast<uint32_t>(P[2]) << 16 | static_cast<uint32_t>(P[3]) << 24);
}

inline TVector3f DecodeVector3f(const uint8_t* P) { return {DecodeF32(P), DecodeF32(P + 4), DecodeF32(P + 8)}; }

// Text as an ASCII STL file is written: no control character but blanks and
// line ends in its first bytes, which for a binary file hold the header's
// padding and the first facets' records. Header text that begins like a
// text file's, as many exporters write it, does not make a binary file text.
bool LooksLikeText(TStream& Stream, int64_t Size) {
  uint8_t head[1024];
  const size_t n = static_cast<size_t>(std::min<int64_t>(Size, sizeof head));
  Stream.SetPosition(0);
  Stream.ReadBuffer(head, n);
  Stream.SetPosition(0);
  return std::none_of(head, head + n, [](uint8_t c) {
    return (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') || c == 0x7F;
  });
}

}  // namespace

void RepairLoadedMesh(TSysModel& Model) { CleanMesh(&Model); }

void FinishWeldedMesh(TSysModel& Model, bool Repair) {
  Model.BuildVertexFacetLinks(true);
  if (Repair) RepairLoadedMesh(Model);
  int32_t found = 0, removed = 0;
  RemoveFacetsWithRepeatedVertex(&Model, false, true, found, removed);
  Model.RecalcNormals(nullptr, true, true);
}

void RaiseNonFiniteCorner(const char* Format, int64_t FacetIndex) {
  throw EReadError(std::string(Format) + " file: facet " + std::to_string(FacetIndex) +
                   " has a coordinate that is not a finite number");
}

namespace {

// The facet over its welded corners, whose positions are C: the stored normal
// on its corners, the geometric one as its own normal, with corners 1 and 2
// exchanged where the stored normal contradicts their order. The arithmetic
// is CalcFacetNormal's.
void SetWeldedFacet(TSysFacet* F, const TVector3f& StoredNormal, TSysVertex* const V[3], const TVector3f C[3]) {
  F->Normal = StoredNormal;
  for (TVector3f& cn : F->CornerNormals) cn = StoredNormal;
  for (int k = 0; k < 3; ++k) F->Vertex[k] = V[k];
  TVector3f geometric;
  SetVectorNormalize3f(geometric, VectorCross3f(VectorSub3f(C[1], C[0]), VectorSub3f(C[2], C[0])));
  if (VectorDot3f(geometric, StoredNormal) < 0) {
    std::swap(F->Vertex[1], F->Vertex[2]);
    F->Normal = VectorNegate3f(geometric);
  } else {
    F->Normal = geometric;
  }
}

}  // namespace

TSysFacet* AddWeldedFacet(TSysModel& Model, TSysWeldGrid& Grid, const TVector3f& StoredNormal, const TVector3f P[3]) {
  TSysFacet* f = Model.AddEmptyFacet();
  bool created;
  TSysVertex* v[3];
  for (int k = 0; k < 3; ++k) v[k] = Grid.Weld(P[k], created);
  const TVector3f c[3] = {v[0]->Position(), v[1]->Position(), v[2]->Position()};
  SetWeldedFacet(f, StoredNormal, v, c);
  return f;
}

void SetGaugeDone(TGauge* Gauge, int32_t From, int32_t To, int64_t Done, int64_t Total) {
  if (Gauge == nullptr || Total <= 0) return;
  Gauge->SetProgress(From + static_cast<int32_t>(RoundHalfEven(double(To - From) * double(Done) / double(Total))));
}

// ---------------------------------------------------------------------------
// Writing

void TSysModel::SaveToSTLFile(const std::string& FileName, TGauge* Gauge) {
  AttributeVersion = kAttributeVersion;
  if (ExtractFileExtUpper(FileName) != "STL") return;
  TMemoryStream stream;
  stream.SetSize(kHeaderSize + kRecordSize * Facets.Count);
  stream.SetPosition(0);
  SaveToSTLStream(stream, Gauge);
  stream.SaveToFile(NativePath(FileName));
}

void TSysModel::SaveToSTLStream(TStream& Stream, TGauge* Gauge) {
  const int32_t n = Facets.Count;
  if (Gauge) Gauge->SetProgress(0);
  AttributeVersion = kAttributeVersion;
  TByteWriter w(Stream);
  w.WriteBytes(HeaderText.data(), HeaderText.size());
  w.WriteU16(AttributeVersion);
  w.WriteU16(static_cast<uint16_t>(Color & 0xFFFF));
  w.WriteU32(Color);
  w.WriteU8(ColorFlags);
  w.WriteU8(SmoothAngle);
  w.WriteU8(TransparencyLevel);
  w.WriteU8(EdgeLineWidth);
  // The saved model and its file carry these two display settings.
  BoundaryLineWidth = 3;
  DisplayFlags |= 0x10;
  w.WriteU8(BoundaryLineWidth);
  w.WriteU8(PointSize);
  w.WriteU8(DisplayFlags);
  w.WriteZeros(45);
  w.WriteI32(n);
  const int32_t step = n > 0 ? (n + 32) / 33 : 1;
  int32_t i = 0;
  for (TSysFacet* f : Facets) {
    w.WriteF32(f->Normal.X);
    w.WriteF32(f->Normal.Y);
    w.WriteF32(f->Normal.Z);
    for (TSysVertex* c : f->Vertex) {
      w.WriteF32(c->X);
      w.WriteF32(c->Y);
      w.WriteF32(c->Z);
    }
    w.WriteU16(0);
    ++i;
    if (Gauge && i % step == 0) Gauge->SetProgress(static_cast<int32_t>(RoundHalfEven(double(i) * 101.0 / n)));
  }
  w.Flush();
}

// ---------------------------------------------------------------------------
// Reading

void TSysModel::LoadFromSTLStream(TStream& Stream, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo,
                                  bool Repair) {
  const int64_t size = Stream.GetSize();

  // Binary by size alone: header text that begins like a text file's does
  // not matter.
  int32_t n = 0;
  bool binary = false;
  if (size >= kHeaderSize) {
    Stream.SetPosition(80);
    TByteReader at80(Stream);
    n = at80.ReadI32();
    binary = std::llabs(size - (kRecordSize * n + kHeaderSize)) <= 4;
  }
  Stream.SetPosition(0);
  if (!binary) {
    if (!LooksLikeText(Stream, size)) {
      if (size < kHeaderSize)
        throw EReadError("Binary STL file of " + std::to_string(size) + " bytes is shorter than its header");
      throw EReadError("binary STL size does not match its facet count " + std::to_string(n));
    }
    LoadASCIISTL(Stream, this, Gauge);
    FinishWeldedMesh(*this, Repair);
    return;
  }

  // The records are read through a buffer, not from a copy of the file.
  TByteReader r(Stream);
  r.Skip(20);
  AttributeVersion = r.ReadU16();
  if (AttributeVersion == kAttributeVersion) {
    r.Skip(2);
    Color = r.ReadU32();
    ColorFlags = r.ReadU8();
    SmoothAngle = r.ReadU8();
    TransparencyLevel = r.ReadU8();
    EdgeLineWidth = r.ReadU8();
    BoundaryLineWidth = r.ReadU8();
    PointSize = r.ReadU8();
    DisplayFlags = r.ReadU8();
  }
  r.Skip(kHeaderSize - r.Position());
  if (n == 0) {
    if (Gauge) Gauge->SetProgress(ProgressTo);
    FinishWeldedMesh(*this, Repair);
    return;
  }

  // First pass: every corner is welded to a point and the vertices are made
  // in ring order, so that the ring runs through memory front to back.
  // Second pass: the facets, in file order, over the stored normals and the
  // points kept from the first. A record that is cut short or has a corner
  // that is no number ends the first pass; the second raises when it gets
  // there, after the facets before it, as a single pass would.
  TSysWeldGrid grid(kWeldTolerance, static_cast<size_t>(n) * 3);
  TScratchVector<uint32_t> points;
  TScratchVector<TVector3f> normals;
  int32_t good = n;
  bool truncated = false;
  {
    points.reserve(3 * static_cast<size_t>(n));
    normals.reserve(static_cast<size_t>(n));
    // Records are taken from the reader a batch at a time and decoded in
    // place; a batch that the data cannot fill is read record by record.
    std::vector<uint8_t> batch(static_cast<size_t>(kBatchRecords * kRecordSize));
    for (int32_t i = 0; i < n && good == n;) {
      int32_t count = std::min<int32_t>(kBatchRecords, n - i);
      const uint64_t bytes = static_cast<uint64_t>(count) * kRecordSize;
      if (r.Remaining() >= bytes) {
        r.ReadBytes(batch.data(), bytes);
      } else {
        // The size test lets the last record miss up to four bytes: its
        // unread attribute word may go, its coordinates may not.
        count = 1;
        if (r.Remaining() < 48) {
          good = i;
          truncated = true;
          break;
        }
        r.ReadBytes(batch.data(), 48);
        r.Skip(std::min<uint64_t>(2, r.Remaining()));
      }
      for (int32_t k = 0; k < count; ++k, ++i) {
        const uint8_t* record = batch.data() + static_cast<size_t>(k) * kRecordSize;
        TVector3f p[3] = {DecodeVector3f(record + 12), DecodeVector3f(record + 24), DecodeVector3f(record + 36)};
        if (!FiniteCorners(p)) {
          good = i;
          break;
        }
        normals.push_back(DecodeVector3f(record));
        for (const TVector3f& corner : p) points.push_back(grid.Place(corner));
      }
    }
    grid.MakeVertices();
  }
  try {
    // The facets come from the list's pool: a load makes a million of them.
    Facets.CreatePool(n);
    TStaticMemoryScope pooled(*Facets.Pool);
    const int32_t step = std::max(1, n / 33);
    const uint32_t* point = points.data();
    for (int32_t i = 0; i < n; ++i, point += 3) {
      if (i == good) {
        if (truncated)
          throw EReadError("Binary STL file is truncated: facet " + std::to_string(i) + " of " + std::to_string(n) +
                           " is incomplete");
        RaiseNonFiniteCorner("Binary STL", i);
      }
      TSysVertex* const v[3] = {grid.VertexOf(point[0]), grid.VertexOf(point[1]), grid.VertexOf(point[2])};
      const TVector3f c[3] = {grid.PositionOf(point[0]), grid.PositionOf(point[1]), grid.PositionOf(point[2])};
      SetWeldedFacet(AddEmptyFacet(), normals[static_cast<size_t>(i)], v, c);
      if ((i + 1) % step == 0) SetGaugeDone(Gauge, ProgressFrom, ProgressTo, i + 1, n);
    }
  } catch (...) {
    // No facet may keep a corner that the grid is about to free.
    ClearMesh();
    throw;
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
  grid.MoveInto(Vertices);
  FinishWeldedMesh(*this, Repair);
}
