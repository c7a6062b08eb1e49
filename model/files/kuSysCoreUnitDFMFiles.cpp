// Difference maps: the shape of a binary STL file with a value per corner
// (the deviation from a reference surface) and no attribute word.

#include <vector>

#include "model/core/SysWeldGrid.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

namespace {

constexpr size_t kRecordSize = 60;
// Ten times finer than the STL readers' tolerance.
constexpr float kSysCoreUnitDFMFilesWeldTolerance = 0.000001f;

}  // namespace

void LoadDifferenceMapFile(TSysModel& Model, const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom,
                           int32_t ProgressTo, bool Repair) {
  std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  TByteReader r(bytes);
  r.Skip(80);
  const int32_t n = r.ReadI32();
  if (n < 0) throw EReadError("Difference map \"" + FileName + "\" announces " + std::to_string(n) + " facets");
  r.RequireItems(static_cast<uint64_t>(n), kRecordSize);

  TSysWeldGrid grid(kSysCoreUnitDFMFilesWeldTolerance, static_cast<size_t>(n) * 3);
  try {
    Model.Facets.CreatePool(n);
    TStaticMemoryScope pooled(*Model.Facets.Pool);
    const int32_t step = std::max(1, n / 33);
    for (int32_t i = 0; i < n; ++i) {
      TVector3f normal = ReadVector3f(r);
      TVector3f p[3] = {ReadVector3f(r), ReadVector3f(r), ReadVector3f(r)};
      float values[3] = {r.ReadF32(), r.ReadF32(), r.ReadF32()};
      if (!FiniteCorners(p)) RaiseNonFiniteCorner("Difference map", i);
      TSysFacet* f = Model.AddEmptyFacet();
      f->Normal = normal;
      for (TVector3f& cn : f->CornerNormals) cn = normal;
      for (int k = 0; k < 3; ++k) {
        bool created;
        f->Vertex[k] = grid.Weld(p[k], created);
        // A shared vertex keeps the value of the record that made it.
        if (created) f->Vertex[k]->Value = values[k];
      }
      TVector3f c0 = f->Vertex[0]->Position(), c1 = f->Vertex[1]->Position(), c2 = f->Vertex[2]->Position();
      if (VectorDot3f(VectorCross3f(VectorSub3f(c1, c0), VectorSub3f(c2, c1)), normal) < 0)
        std::swap(f->Vertex[1], f->Vertex[2]);
      if ((i + 1) % step == 0) SetGaugeDone(Gauge, ProgressFrom, ProgressTo, i + 1, n);
    }
  } catch (...) {
    Model.ClearMesh();
    throw;
  }
  if (Gauge) Gauge->SetProgress(ProgressTo);
  grid.MoveInto(Model.Vertices);
  FinishWeldedMesh(Model, Repair);
}
