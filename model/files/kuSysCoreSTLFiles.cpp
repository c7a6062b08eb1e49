// The binary STL file: the system's own mesh file, whose 80-byte header also
// carries the model's display attributes in a layout that other readers skip
// as header text. Text files go to the ASCII STL reader.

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

TSysFacet* AddWeldedFacet(TSysModel& Model, TSysWeldGrid& Grid, const TVector3f& StoredNormal, const TVector3f P[3]) {
  TSysFacet* f = Model.AddEmptyFacet();
  f->Normal = StoredNormal;
  for (TVector3f& cn : f->CornerNormals) cn = StoredNormal;
  bool created;
  for (int k = 0; k < 3; ++k) f->Vertex[k] = Grid.Weld(P[k], created);
  TVector3f geometric;
  CalcFacetNormal(f, geometric);
  if (VectorDot3f(geometric, StoredNormal) < 0) {
    std::swap(f->Vertex[1], f->Vertex[2]);
    f->Normal = VectorNegate3f(geometric);
  } else {
    f->Normal = geometric;
  }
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
  for (TSysFacet* f = Facets.First; f && i < n; f = f->Next) {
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
    LoadASCIISTL(Stream, this, Gauge);
    BuildVertexFacetLinks(true);
    if (Repair) RepairLoadedMesh(*this);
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

  TSysWeldGrid grid(kWeldTolerance, static_cast<size_t>(n) * 3);
  try {
    // The facets come from the list's pool: a load makes a million of them.
    Facets.CreatePool(n);
    TStaticMemoryScope pooled(*Facets.Pool);
    const int32_t step = std::max(1, n / 33);
    for (int32_t i = 0; i < n; ++i) {
      // The size test lets the last record miss up to four bytes: its unread
      // attribute word may go, its coordinates may not.
      if (r.Remaining() < 48)
        throw EReadError("Binary STL file is truncated: facet " + std::to_string(i) + " of " + std::to_string(n) +
                         " is incomplete");
      TVector3f normal = ReadVector3f(r);
      TVector3f p[3] = {ReadVector3f(r), ReadVector3f(r), ReadVector3f(r)};
      r.Skip(std::min<uint64_t>(2, r.Remaining()));
      if (!FiniteCorners(p)) RaiseNonFiniteCorner("Binary STL", i);

      AddWeldedFacet(*this, grid, normal, p);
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
