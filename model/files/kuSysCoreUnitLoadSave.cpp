// The model's own file entry points: a reader or writer chosen by the file's
// extension, the exchange formats' through the readers and writers they
// register.

#include <string>

#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/files/ExchangeFormatService.h"
#include "model/files/SysModelFiles.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"

namespace {

// The extension as tested, with its dot when there is one.
[[noreturn]] void RaiseUnknownFormat(const std::string& Ext) {
  throw Exception("Unknown file format \"" + (Ext.empty() ? std::string() : "." + Ext) + "\"");
}

void RequireFile(const std::string& FileName, const std::string& Name) {
  if (!FileExists(Name)) throw EFOpenError("Cannot open file \"" + FileName + "\". The file does not exist");
}

}  // namespace

void TSysModel::LoadFromFile(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo,
                             bool Repair) {
  const std::string ext = ExtractFileExtUpper(FileName);
  const std::string name = NativePath(FileName);
  const TModelFileIO file{FileName, name, Gauge, ProgressFrom, ProgressTo, {}};
  if (ext == "IGS") {
    ReadModelFile(ext, *this, file);
    RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    RenderInvalid = 1;
    return;
  }
  if (ext == "WRL") {
    Clear();
    RequireFile(FileName, name);
    LoadFromVRML(FileName, Gauge, ProgressFrom, ProgressTo);
    BuildVertexFacetLinks(/*UsePool=*/true);
    if (Repair) CleanMesh(this);
    return;
  }
  if (ext == "DXF") {
    Clear();
    ReadModelFile(ext, *this, file);
    return;
  }
  if (ext == "PLY") {
    Clear();
    RequireFile(FileName, name);
    ReadModelFile(ext, *this, file);
    return;
  }
  // Deliberately stricter than an empty model: a PTA scan is read like the
  // other point files it is saved with, and a missing file or an extension
  // no reader knows raises, so that a lost or misnamed scan is never taken
  // for an empty one.
  if (ext == "ASC" || ext == "PTS" || ext == "PTA") {
    Clear();
    RequireFile(FileName, name);
    Vertices.LoadFromFile(name, Gauge, ProgressFrom, ProgressTo);
    return;
  }
  if (ext == "HPS") {
    Clear();
    RequireFile(FileName, name);
    ReadModelFile(ext, *this, file);
    return;
  }
  if (ext == "Z3") {
    Clear();
    RequireFile(FileName, name);
    ReadModelFile(ext, *this, file);
    return;
  }
  Clear();
  if (Gauge) Gauge->SetProgress(ProgressFrom);
  if (ext != "STL" && ext != "DFM") RaiseUnknownFormat(ext);
  RequireFile(FileName, name);
  if (ext == "STL") {
    TFileStream stream(name, TFileMode::fmOpenRead);
    // A mesh's own file is taken as it was saved.
    LoadFromSTLStream(stream, Gauge, ProgressFrom, ProgressTo, /*Repair=*/false);
  } else {
    LoadDifferenceMapFile(*this, name, Gauge, ProgressFrom, ProgressTo, Repair);
  }
}

void TSysModel::SaveToFile(const std::string& FileName, TGauge* Gauge) {
  const std::string ext = ExtractFileExtUpper(FileName);
  const TModelFileIO file{FileName, NativePath(FileName), Gauge, 0, 100, {}};
  if (ext == "ASC" || ext == "PTS" || ext == "PTA") {
    SavePointFile(FileName, Gauge, 0, 100);
  } else if (ext == "STL") {
    SaveToSTLFile(FileName, Gauge);
  } else if (ext == "Z3" || ext == "HPS") {
    WriteModelFile(ext, *this, file);
  } else if (ext == "EMF") {
    SaveToEMF(NativePath(FileName));
  } else if (ext == "WRL") {
    SaveToVRML(FileName, "Facet mmodel", 0, 100, Gauge);
  } else if (ext == "DXF") {
    // A drawing of nothing would pass for the model's export.
    if (!Splines || Splines->SplineCount == 0)
      throw EWriteError("A DXF file holds the model's splines; this model has none (its " +
                        std::to_string(Facets.Count) + " facets and " + std::to_string(Vertices.Count) +
                        " points are not written to DXF). Nothing was saved.");
    WriteModelFile(ext, *this, file);
  } else if (ext == "IGS") {
    WriteModelFile(ext, *this, file);
  } else {
    RaiseUnknownFormat(ext);
  }
}

void TSysModel::LoadFromVRML(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  Clear();
  ReadModelFile("WRL", *this, {FileName, NativePath(FileName), Gauge, ProgressFrom, ProgressTo, {}});
}

void TSysModel::SaveToVRML(const std::string& FileName, const std::string& NodeName, int32_t ProgressFrom,
                           int32_t ProgressTo, TGauge* Gauge) {
  WriteModelFile("WRL", *this, {FileName, NativePath(FileName), Gauge, ProgressFrom, ProgressTo, NodeName});
}
