// The model's own file entry points: a reader or writer chosen by the file's
// extension.

#include <string>

#include "formats/lyFileFormatUnit.h"
#include "formats/niFileFormatunit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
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
  if (ext == "IGS") {
    std::string message;
    if (LoadModelFromIGES(FileName, this, Gauge, &message) != 0) throw EReadError(message);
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
    // The reader has shown its message already; a failed drawing must not
    // pass for an empty one.
    std::string message;
    if (!LoadDXF(name, Splines.get(), Gauge, ProgressFrom, ProgressTo, &message)) throw EAbort(message);
    return;
  }
  if (ext == "PLY") {
    Clear();
    RequireFile(FileName, name);
    LoadPLY(name, this, Gauge);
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
    std::string message;
    if (LoadModelFromHPS(name, this, Gauge, &message) < 0) throw EReadError(message);
    return;
  }
  if (ext == "Z3") {
    Clear();
    RequireFile(FileName, name);
    TwyCompressionComponentA z3;
    z3.LoadFromFile(name, this);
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
  if (ext == "ASC" || ext == "PTS" || ext == "PTA") {
    SavePointFile(FileName, Gauge, 0, 100);
  } else if (ext == "STL") {
    SaveToSTLFile(FileName, Gauge);
  } else if (ext == "Z3") {
    // As the save commands write it: every position exact.
    TwyCompressionComponentA z3;
    z3.Accuracy = 0.0001f;
    z3.LossLess = true;
    z3.Gauge = Gauge;
    z3.SaveToFile(this, NativePath(FileName));
  } else if (ext == "HPS") {
    std::string message;
    if (SaveModelToHPS(NativePath(FileName), this, Gauge, &message) < 0) throw EWriteError(message);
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
    SaveSplineListToDXF(NativePath(FileName), Splines.get());
  } else if (ext == "IGS") {
    SaveModelToIGES(FileName, this);
  } else {
    RaiseUnknownFormat(ext);
  }
}

void TSysModel::LoadFromVRML(const std::string& FileName, TGauge* Gauge, int32_t ProgressFrom, int32_t ProgressTo) {
  Clear();
  TniVRMLfile file;
  file.LoadFromFile(FileName, Gauge, ProgressFrom, ProgressTo);
  file.ToModel(*this);
}

void TSysModel::SaveToVRML(const std::string& FileName, const std::string& NodeName, int32_t ProgressFrom,
                           int32_t ProgressTo, TGauge* Gauge) {
  SaveModelToVRML(FileName, *this, NodeName, Gauge, ProgressFrom, ProgressTo, /*PerCornerTexCoords=*/false,
                  /*CropTexture=*/false);
}
