// The loader that picks a model file's reader by its extension.

#include <cstdint>
#include <memory>
#include <string>

#include "formats/niFileFormatunit.h"
#include "formats/niFileFormatunitSketches.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "model/files/PTARecords.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

constexpr int32_t kLargePTAPoints = 1000000;

// Where the name has a folder part, everything after its last separator.
std::string BareFileName(const std::string& Name) {
  const size_t at = Name.find_last_of("\\/");
  return at == std::string::npos ? Name : Name.substr(at + 1);
}

// The name as found: itself, or the ".z3" twin of an ".STL" name that exists
// only as its twin.
bool FindAs(const std::string& Candidate, std::string& Found) {
  if (!FileOrZ3Exists(Candidate)) return false;
  Found = FileExists(Candidate) ? Candidate : Z3CompanionName(Candidate);
  return true;
}

// Files of points only: a ".z3" file holds a triangle mesh, so it is never
// their compact copy.
bool IsPointFileExtension(const std::string& Ext) {
  return Ext == "PTS" || Ext == "ASC" || Ext == "PTA" || Ext == "TBS" || Ext == "MBF";
}

// Empty when the file is found nowhere. A point file is loaded as named, also
// beside a same-named ".z3" mesh.
std::string FindModelFile(const std::string& FileName, bool LookForZ3) {
  std::string name = FileName;
  if (LookForZ3 && !IsPointFileExtension(ExtractFileExtUpper(name))) {
    const std::string z3 = ExtractFilePath(name) + ExtractFileNameNoExt(name) + ".z3";
    if (FileExists(z3)) name = z3;
  }
  std::string found;
  if (FindAs(name, found) || FindAs(GetApplicationDir() + BareFileName(name), found)) return found;
  return std::string();
}

bool IsKnownExtension(const std::string& Ext) {
  for (const char* e : {"STL", "WRL", "PLY", "DXF", "Z3",  "PTS", "ASC", "PTA", "TBS", "HPS", "DAT",
                        "MOD", "MPV", "MBF", "SEC", "ASL", "BMP", "JPG", "PNG", "TXT", "IGS"})
    if (Ext == e) return true;
  return false;
}

// The vertex-list reader empties only the vertex list: facets would keep
// corners it freed, so a model with facets is emptied first.
void LoadPointFile(TSysModel& Model, const std::string& Name, TGauge* Gauge) {
  if (Model.Facets.Count > 0) Model.Clear();
  Model.Vertices.LoadFromFile(Name, Gauge, 0, 100);
}

void LoadPTAFile(TSysModel& Model, const std::string& Name, TGauge* Gauge) {
  if (IsLargeScanDataPTA(Name) &&
      MessageDlgWide("Load pta file into compact vertex format", TMsgDlgType::mtCustom, mbYes | mbNo) != mrNo) {
    auto cloud = std::make_unique<TSysObjectPointCloudScanData>();
    cloud->LoadPTA(Name, Gauge, 0, 100);
    // The list merges it into a cloud the model already holds.
    Model.SysObjects->Add(cloud.release());
    return;
  }
  LoadPointFile(Model, Name, Gauge);
}

// The rows whose reader starts from an empty model.
void RunClearingReader(TSysModel& Model, const std::string& Name, const std::string& Ext, TGauge* Gauge) {
  Model.Clear();
  if (Ext == "MOD") {
    LoadMOD(Name, &Model);
  } else if (Ext == "MPV") {
    LoadMPV(Name, &Model);
  } else if (Ext == "MBF") {
    // The reader has shown its message; a refused file is no empty model.
    if (!LoadMBFPoints(Name, &Model, Gauge)) throw EAbort();
  } else if (Ext == "SEC") {
    LoadSEC(Name, &Model);
  } else {
    LoadASL(Name, &Model);
  }
}

void RunReader(TSysModel& Model, const std::string& Name, const std::string& Ext, bool SwapNormals, TGauge* Gauge) {
  if (Ext == "STL" || Ext == "WRL" || Ext == "PLY" || Ext == "DXF") {
    Model.LoadFromFile(Name, Gauge, 0, 100, /*Repair=*/false);
    if (SwapNormals) Model.Facets.FlipFacets();
  } else if (Ext == "Z3") {
    TwyCompressionComponentA z3;
    z3.LoadFromFile(NativePath(Name), &Model);
  } else if (Ext == "PTS" || Ext == "ASC" || Ext == "TBS") {
    LoadPointFile(Model, Name, Gauge);
  } else if (Ext == "PTA") {
    LoadPTAFile(Model, Name, Gauge);
  } else if (Ext == "DAT") {
    ImportFEMFiles(NativePath(Name), &Model, Gauge);
  } else if (Ext == "MOD" || Ext == "MPV" || Ext == "MBF" || Ext == "SEC" || Ext == "ASL") {
    RunClearingReader(Model, NativePath(Name), Ext, Gauge);
  } else if (Ext == "BMP" || Ext == "JPG" || Ext == "PNG") {
    Model.Clear();
    // The loader has shown its message; a picture that failed is no success.
    if (!LoadImageAsSketch(NativePath(Name), &Model)) throw EAbort();
  } else if (Ext == "TXT") {
    Model.Clear();
    LoadTextAsSketch(NativePath(Name), &Model);
  } else if (Ext == "IGS") {
    std::string message;
    if (LoadModelFromIGES(Name, &Model, Gauge, &message) != 0) throw EReadError(message);
  } else if (Ext == "HPS") {
    Model.Clear();
    std::string message;
    if (LoadModelFromHPS(NativePath(Name), &Model, Gauge, &message) < 0) throw EReadError(message);
  }
}

}  // namespace

bool IsLargeScanDataPTA(const std::string& FileName) {
  // The head words, the first position and its kind byte.
  uint8_t head[21];
  size_t got = 0;
  try {
    TFileStream file(NativePath(FileName), TFileMode::fmOpenRead);
    got = file.Read(head, sizeof head);
  } catch (const Exception&) {
    return false;
  }
  TByteReader r(std::span<const uint8_t>(head, got));
  if (r.Remaining() < 8) return false;
  const TPTAHead words = ReadPTAHead(r);
  // A version this system does not read is refused by the vertex-list reader
  // with its own message.
  if (!IsKnownPTAVersion(words.Version) || words.Count < kLargePTAPoints) return false;
  if (words.Version == 1) return true;
  if (words.Version < 2 || r.Remaining() < 13) return false;
  r.Skip(12);
  return r.ReadU8() == vdkScanData;
}

bool LoadModelFromFile(TSysModel* Model, const std::string& FileName, bool LookForZ3, bool SwapNormals,
                       bool BringToCenter, TGauge* Gauge, std::string* Reason) {
  if (Reason) Reason->clear();
  if (Model == nullptr) return false;
  std::string name;
  if (!FileName.empty()) {
    name = FindModelFile(FileName, LookForZ3);
    if (name.empty()) {
      if (Reason) *Reason = "File not found";
      return false;
    }
    if (!IsKnownExtension(ExtractFileExtUpper(name))) {
      if (Reason) *Reason = "File format not supported";
      return false;
    }
  }
  try {
    if (!name.empty()) RunReader(*Model, name, ExtractFileExtUpper(name), SwapNormals, Gauge);
    if (BringToCenter) Model->MoveCenterToOrigin();
    Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    Model->RenderInvalid = 1;
  } catch (const EAbort&) {
    return false;
  } catch (const Exception& e) {
    if (Reason) *Reason = e.Message();
    return false;
  }
  return true;
}
