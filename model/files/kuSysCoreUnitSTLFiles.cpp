// The binary STL file: the system's own mesh file, whose 80-byte header also
// carries the model's display attributes in a layout that other readers skip
// as header text. Text files go to the ASCII STL reader.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "model/core/SysWeldGrid.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/files/SysModelFiles.h"
#include "model/files/niFileFormatunitSTL.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/ByteIO.h"
#include "platform/Gauge.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

constexpr int64_t kSysCoreUnitSTLFilesHeaderSize = 84;
constexpr int64_t kSysCoreUnitSTLFilesRecordSize = 50;
// Only this version of the attribute header carries the display attributes.
constexpr uint16_t kAttributeVersion = 4;
constexpr float kSysCoreUnitSTLFilesWeldTolerance = 0.00001f;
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

void FinishWeldedMesh(TSysModel& Model, bool Repair, bool FacetNormalsSet) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  if (Repair) RepairLoadedMesh(Model);
  int32_t found = 0, removed = 0;
  RemoveFacetsWithRepeatedVertex(&Model, /*CountOnly=*/false, /*ContinueAfterFirst=*/true, found, removed);
  Model.RecalcNormals(nullptr, /*FacetNormals=*/Repair || !FacetNormalsSet, /*VertexNormals=*/true);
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
  stream.SetSize(kSysCoreUnitSTLFilesHeaderSize + kSysCoreUnitSTLFilesRecordSize * Facets.Count);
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

namespace {

// Binary by size alone: header text that begins like a text file's does not
// matter. N is the header's facet count when the stream is long enough.
bool IsBinarySTL(TStream& Stream, int64_t Size, int32_t& N) {
  N = 0;
  bool binary = false;
  if (Size >= kSysCoreUnitSTLFilesHeaderSize) {
    Stream.SetPosition(80);
    TByteReader at80(Stream);
    N = at80.ReadI32();
    binary = std::llabs(Size - (kSysCoreUnitSTLFilesRecordSize * N + kSysCoreUnitSTLFilesHeaderSize)) <= 4;
  }
  Stream.SetPosition(0);
  return binary;
}

// The display attributes a header of the current attribute version carries;
// leaves the reader at the first record.
void ReadBinarySTLHeader(TByteReader& R, TSysModel& Model) {
  R.Skip(20);
  Model.AttributeVersion = R.ReadU16();
  if (Model.AttributeVersion == kAttributeVersion) {
    R.Skip(2);
    Model.Color = R.ReadU32();
    Model.ColorFlags = R.ReadU8();
    Model.SmoothAngle = R.ReadU8();
    Model.TransparencyLevel = R.ReadU8();
    Model.EdgeLineWidth = R.ReadU8();
    Model.BoundaryLineWidth = R.ReadU8();
    Model.PointSize = R.ReadU8();
    Model.DisplayFlags = R.ReadU8();
  }
  R.Skip(kSysCoreUnitSTLFilesHeaderSize - R.Position());
}

// What the first pass over the records keeps: per record its stored normal
// and its corners' grid points. Good records come before Good; the record
// there is cut short (Truncated) or has a corner that is no number.
struct TBinarySTLRecords {
  TScratchVector<uint32_t> Points;
  TScratchVector<TVector3f> Normals;
  int32_t Good = 0;
  bool Truncated = false;
};

// Every corner welded to a grid point, the vertices made in ring order so
// that the ring runs through memory front to back.
void WeldBinarySTLRecords(TByteReader& R, int32_t N, TSysWeldGrid& Grid, TBinarySTLRecords& Out) {
  Out.Good = N;
  TScratchVector<TVector3f> corners;
  corners.reserve(3 * static_cast<size_t>(N));
  Out.Normals.reserve(static_cast<size_t>(N));
  // Records are taken from the reader a batch at a time and decoded in
  // place; a batch that the data cannot fill is read record by record.
  std::vector<uint8_t> batch(static_cast<size_t>(kBatchRecords * kSysCoreUnitSTLFilesRecordSize));
  for (int32_t i = 0; i < N && Out.Good == N;) {
    int32_t count = std::min<int32_t>(kBatchRecords, N - i);
    const uint64_t bytes = static_cast<uint64_t>(count) * kSysCoreUnitSTLFilesRecordSize;
    if (R.Remaining() >= bytes) {
      R.ReadBytes(batch.data(), bytes);
    } else {
      // The size test lets the last record miss up to four bytes: its
      // unread attribute word may go, its coordinates may not.
      count = 1;
      if (R.Remaining() < 48) {
        Out.Good = i;
        Out.Truncated = true;
        break;
      }
      R.ReadBytes(batch.data(), 48);
      R.Skip(std::min<uint64_t>(2, R.Remaining()));
    }
    for (int32_t k = 0; k < count; ++k, ++i) {
      const uint8_t* record = batch.data() + static_cast<size_t>(k) * kSysCoreUnitSTLFilesRecordSize;
      TVector3f p[3] = {DecodeVector3f(record + 12), DecodeVector3f(record + 24), DecodeVector3f(record + 36)};
      if (!FiniteCorners(p)) {
        Out.Good = i;
        break;
      }
      Out.Normals.push_back(DecodeVector3f(record));
      corners.insert(corners.end(), p, p + 3);
    }
  }
  // All at once: in a file whose facets are not in scan order, corners
  // welded one by one would each read tables that are seldom in the cache.
  Out.Points.resize(corners.size());
  Grid.PlaceAll(corners.data(), corners.size(), Out.Points.data());
  TScratchVector<TVector3f>().swap(corners);
  Grid.MakeVertices();
}

// The facets in file order over the stored normals and the welded points;
// raises at the first bad record, after the facets before it, as a single
// pass would. Each facet's points are replaced by their places in the
// hand-over order, in the facet's final corner order, for the links.
void MakeBinarySTLFacets(TSysModel& Model, const TSysWeldGrid& Grid, TBinarySTLRecords& Records, int32_t N,
                         TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  // The facets come from the list's pool: a load makes a million of them.
  Model.Facets.CreatePool(N);
  TStaticMemoryScope pooled(*Model.Facets.Pool);
  const int32_t step = std::max(1, N / 33);
  const TScratchVector<uint32_t> places = Grid.HandOverPlaces();
  uint32_t* point = Records.Points.data();
  // In a file whose facets are not in scan order the corners' points lie
  // anywhere in the grid's arrays: they are asked for some facets ahead.
  constexpr int32_t kAhead = 16;
  const int32_t good = Records.Good;
  for (int32_t i = 0; i < N; ++i, point += 3) {
    if (i + kAhead < good)
      for (int k = 0; k < 3; ++k) {
        Grid.PrefetchPoint(point[3 * kAhead + k]);
        __builtin_prefetch(&places[point[3 * kAhead + k]]);
      }
    if (i == Records.Good) {
      if (Records.Truncated)
        throw EReadError("Binary STL file is truncated: facet " + std::to_string(i) + " of " + std::to_string(N) +
                         " is incomplete");
      RaiseNonFiniteCorner("Binary STL", i);
    }
    TSysVertex* const v[3] = {Grid.VertexOf(point[0]), Grid.VertexOf(point[1]), Grid.VertexOf(point[2])};
    const TVector3f c[3] = {Grid.PositionOf(point[0]), Grid.PositionOf(point[1]), Grid.PositionOf(point[2])};
    TSysFacet* f = Model.AddEmptyFacet();
    SetWeldedFacet(f, Records.Normals[static_cast<size_t>(i)], v, c);
    // The exact normal now, from the positions at hand, instead of in a later
    // pass that would read every corner's vertex again from anywhere.
    const bool swapped = f->Vertex[1] != v[1];
    f->Normal = FacetNormalPrecise(c[0], c[swapped ? 2 : 1], c[swapped ? 1 : 2]);
    const uint32_t at[3] = {places[point[0]], places[point[swapped ? 2 : 1]], places[point[swapped ? 1 : 2]]};
    std::copy(at, at + 3, point);
    if ((i + 1) % step == 0) SetGaugeDone(Gauge, ProgressFrom, ProgressTo, i + 1, N);
  }
}

}  // namespace

void TSysModel::LoadFromSTLStream(TStream& Stream, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo,
                                  bool Repair) {
  const int64_t size = Stream.GetSize();
  int32_t n = 0;
  if (!IsBinarySTL(Stream, size, n)) {
    if (!LooksLikeText(Stream, size)) {
      if (size < kSysCoreUnitSTLFilesHeaderSize)
        throw EReadError("Binary STL file of " + std::to_string(size) + " bytes is shorter than its header");
      // The file's count is unsigned: 0xFFFFFFF0 reads as such, not as -16.
      throw EReadError("binary STL size does not match its facet count " + std::to_string(static_cast<uint32_t>(n)));
    }
    LoadASCIISTL(Stream, this, Gauge);
    FinishWeldedMesh(*this, Repair);
    return;
  }

  // The records are read through a buffer, not from a copy of the file.
  TByteReader r(Stream);
  ReadBinarySTLHeader(r, *this);
  if (n == 0) {
    if (Gauge) Gauge->SetProgress(ProgressTo);
    FinishWeldedMesh(*this, Repair);
    return;
  }
  // Links built before would take no notice of the facets added below (they
  // are made without linking): they go, and are built again over the whole
  // mesh at the end, the edges with them when the model had edges.
  const bool hadEdges = EdgeList != nullptr;
  FreeVertexFacetLinks();
  // Into an empty model the vertices come in hand-over order from the first
  // place on, so the links can be laid out from the corners' places.
  const bool empty = Vertices.Count == 0 && Facets.Count == 0;
  TSysWeldGrid grid(kSysCoreUnitSTLFilesWeldTolerance, static_cast<size_t>(n) * 3);
  TBinarySTLRecords records;
  WeldBinarySTLRecords(r, n, grid, records);
  try {
    MakeBinarySTLFacets(*this, grid, records, n, Gauge, ProgressFrom, ProgressTo);
  } catch (...) {
    // No facet may keep a corner that the grid is about to free.
    ClearMesh();
    throw;
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
  grid.MoveInto(Vertices);
  if (empty) BuildLinksFromRingPlaces(*this, reinterpret_cast<const int32_t*>(records.Points.data()));
  // Facets the model held before keep the recompute they always had.
  FinishWeldedMesh(*this, Repair, /*FacetNormalsSet=*/empty);
  if (hadEdges) BuildEdgeList();
}
