// MBF point files, and the node and element file pairs of finite-element
// programs.

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "formats/niFileFormatunitNumbers.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

// ---------------------------------------------------------------------------
// MBF

// The position after the marker "#<"; 0 when there is none. The byte after
// every "#" is taken by the test, so "##<" holds no marker.
size_t FindMBFPointCount(const std::vector<uint8_t>& Bytes) {
  for (size_t i = 0; i < Bytes.size(); ++i)
    if (Bytes[i] == '#') {
      ++i;
      if (i < Bytes.size() && Bytes[i] == '<') return i + 1;
    }
  return 0;
}

void ReadMBFPoints(const std::vector<uint8_t>& Bytes, TSysModel& Model, TGauge* Gauge) {
  const size_t start = FindMBFPointCount(Bytes);
  if (start == 0) return;
  TByteReader r(std::span<const uint8_t>(Bytes).subspan(start));
  const int32_t count = r.ReadI32();
  if (count < 0 || static_cast<uint64_t>(count) * 12 > r.Remaining())
    throw EReadError(Format("the file holds fewer points than its count of %d", {count}));
  for (int32_t i = 0; i < count; ++i) {
    const TVector3f p = ReadVector3f(r);
    if (!FinitePoint(p)) RaiseNonFinitePoint("MBF", i);
    Model.Vertices.Add(p);
    if (Gauge && (i + 1) % 1000 == 0) Gauge->SetProgress(static_cast<int32_t>(RoundHalfEven((i + 1) * 100.0 / count)));
  }
}

// ---------------------------------------------------------------------------
// FEM

constexpr int32_t kMaxFEMNumber = 999999;

// Whether the name is that of an element file: the extension DAT and ELEM
// in the file's own name (in any case).
bool IsFEMElementFile(const std::string& FileName) {
  const std::string bare = FileName.substr(ExtractFilePath(FileName).size());
  return ExtractFileExtUpper(FileName) == "DAT" && UpperCaseAscii(bare).find("ELEM") != std::string::npos;
}

// The node file of an element file: its name in upper case without the
// first ELEM and with NODE before the first ".DAT" (model_elem.dat gives
// MODEL_NODE.DAT), in the same folder.
std::string FEMNodeFileName(const std::string& ElementFile) {
  const std::string folder = ExtractFilePath(ElementFile);
  std::string bare = UpperCaseAscii(ElementFile.substr(folder.size()));
  bare.erase(bare.find("ELEM"), 4);
  const size_t dat = bare.find(".DAT");
  bare.insert(dat == std::string::npos ? bare.size() : dat, "NODE");
  return folder + bare;
}

// The node file as written, or one whose name differs from it only in case
// (a file system that tells cases apart keeps what another program wrote).
std::string FindFEMNodeFile(const std::string& ElementFile) {
  const std::string name = FEMNodeFileName(ElementFile);
  if (FileExists(name)) return name;
  const std::string folder = ExtractFilePath(name);
  const std::string wanted = name.substr(folder.size());
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, ec)) {
    const std::string found = entry.path().filename().string();
    if (UpperCaseAscii(found) == wanted && entry.is_regular_file(ec)) return folder + found;
  }
  return name;
}

std::pair<const TSysVertex*, const TSysVertex*> EdgeKey(const TSysVertex* A, const TSysVertex* B) {
  return A < B ? std::pair{A, B} : std::pair{B, A};
}

// Numbered nodes: the model's vertices, then per facet the midpoints of its
// sides not met before and its centroid.
struct TFEMNodes {
  std::vector<TVector3f> Positions;
  std::unordered_map<const TSysVertex*, int32_t> Corner;
  std::map<std::pair<const TSysVertex*, const TSysVertex*>, int32_t> Midpoint;
  std::vector<int32_t> Centroid;  // per facet in list order

  int32_t Add(const TVector3f& P) {
    Positions.push_back(P);
    return static_cast<int32_t>(Positions.size());
  }
};

TFEMNodes NumberFEMNodes(TSysModel& Model) {
  TFEMNodes nodes;
  for (TSysVertex* v : Model.Vertices) nodes.Corner[v] = nodes.Add(v->Position());
  for (TSysFacet* f : Model.Facets) {
    for (int i = 0; i < 3; ++i) {
      const TSysVertex* a = f->Vertex[i];
      const TSysVertex* b = f->Vertex[(i + 1) % 3];
      // Found by their side, not by their place: on a fine mesh two sides'
      // midpoints can lie closer than any fixed tolerance.
      auto [at, added] = nodes.Midpoint.try_emplace(EdgeKey(a, b), 0);
      if (added) at->second = nodes.Add({(a->X + b->X) * 0.5f, (a->Y + b->Y) * 0.5f, (a->Z + b->Z) * 0.5f});
    }
    const TSysRef<TSysVertex>* c = f->Vertex;
    nodes.Centroid.push_back(
        nodes.Add({(c[0]->X + c[1]->X + c[2]->X) * 0.33333334f, (c[0]->Y + c[1]->Y + c[2]->Y) * 0.33333334f,
                   (c[0]->Z + c[1]->Z + c[2]->Z) * 0.33333334f}));
  }
  return nodes;
}

std::string FEMNodeLines(const TFEMNodes& Nodes) {
  std::string out;
  out.reserve(Nodes.Positions.size() * 70);
  for (size_t i = 0; i < Nodes.Positions.size(); ++i) {
    const std::string line = Format("%8d", {static_cast<int64_t>(i + 1)});
    out += line;
    for (float c : {Nodes.Positions[i].X, Nodes.Positions[i].Y, Nodes.Positions[i].Z}) {
      const std::string field = std::isfinite(c) ? Format("%20.10f", {c}) : std::string();
      if (field.empty() || field.size() > 20)
        throw EWriteError(Format("FEM export: a coordinate of node %d does not fit the 20 columns of the node file",
                                 {static_cast<int64_t>(i + 1)}));
      out += field;
    }
    out += "\r\n";
  }
  return out;
}

std::string FEMElementLines(TSysModel& Model, const TFEMNodes& Nodes) {
  std::string out;
  out.reserve(static_cast<size_t>(Model.Facets.Count) * 3 * 86);
  int64_t element = 0;
  size_t facet = 0;
  for (TSysFacet* f : Model.Facets) {
    for (int i = 0; i < 3; ++i) {
      const TSysVertex* corner = f->Vertex[i];
      const TSysVertex* next = f->Vertex[(i + 1) % 3];
      const TSysVertex* after = f->Vertex[(i + 2) % 3];
      const auto found = Nodes.Corner.find(corner);
      // A corner outside the vertex list has no node number.
      if (found == Nodes.Corner.end()) continue;
      const int64_t quad[4] = {found->second, Nodes.Midpoint.at(EdgeKey(corner, next)), Nodes.Centroid[facet],
                               Nodes.Midpoint.at(EdgeKey(after, corner))};
      ++element;
      for (int64_t n : quad) out += Format("%6d", {n});
      out += "     0     0     0     0     2     2     1     1     0";
      out += Format("%6d", {element});
      out += "\r\n";
    }
    ++facet;
  }
  return out;
}

void WriteBytes(TSafeFileStream& File, const std::string& Text) {
  if (File.Write(Text.data(), Text.size()) != Text.size()) throw EWriteError("Unable to write " + File.TargetName());
}

// A field of Width bytes at Pos, when the line still holds one.
bool TakeField(const std::vector<uint8_t>& Bytes, size_t& Pos, size_t Width, std::string& Field) {
  if (Bytes.size() - Pos < Width) return false;
  Field.assign(reinterpret_cast<const char*>(Bytes.data()) + Pos, Width);
  Pos += Width;
  return true;
}

// CR LF, LF or CR: whatever line end the file was written with.
void SkipLineEnd(const std::vector<uint8_t>& Bytes, size_t& Pos) {
  if (Pos < Bytes.size() && Bytes[Pos] == '\r') ++Pos;
  if (Pos < Bytes.size() && Bytes[Pos] == '\n') ++Pos;
}

int32_t FEMInteger(const std::string& Field) {
  const std::optional<int64_t> v = ParseInt(Field);
  if (!v || *v < INT32_MIN || *v > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(Field) + "' is not a valid integer value");
  return static_cast<int32_t>(*v);
}

void ReadFEMNodes(const std::vector<uint8_t>& Bytes, TSysModel& Model) {
  size_t pos = 0;
  std::string field;
  while (TakeField(Bytes, pos, 8, field)) {
    FEMInteger(field);
    float xyz[3] = {0, 0, 0};
    for (float& c : xyz) {
      if (pos < Bytes.size() && (Bytes[pos] == '\r' || Bytes[pos] == '\n')) break;
      if (!TakeField(Bytes, pos, 20, field)) break;
      const std::optional<float> v = ParseSingle(field);
      if (!v) throw EConvertError("'" + TextExcerpt(field) + "' is not a valid floating point value");
      c = *v;
    }
    Model.AddVertexXYZ(0, xyz[0], xyz[1], xyz[2]);
    SkipLineEnd(Bytes, pos);
  }
}

void ReadFEMElements(const std::vector<uint8_t>& Bytes, TSysModel& Model) {
  std::vector<TSysVertex*> byNumber;
  byNumber.reserve(static_cast<size_t>(Model.Vertices.Count));
  for (TSysVertex* v : Model.Vertices) byNumber.push_back(v);
  auto node = [&](int32_t number) {
    if (number < 1 || static_cast<size_t>(number) > byNumber.size())
      throw EListError(Format("List index out of bounds (%d)", {number - 1}));
    return byNumber[static_cast<size_t>(number) - 1];
  };
  size_t pos = 0;
  std::string field;
  for (;;) {
    int32_t values[14];
    for (int32_t& v : values) {
      if (!TakeField(Bytes, pos, 6, field)) return;
      v = FEMInteger(field);
    }
    TSysVertex* a = node(values[0]);
    TSysVertex* b = node(values[1]);
    TSysVertex* c = node(values[2]);
    TSysVertex* d = node(values[3]);
    Model.AddFacet(a, b, c);
    Model.AddFacet(c, d, a);
    SkipLineEnd(Bytes, pos);
  }
}

}  // namespace

bool LoadMBFPoints(const std::string& FileName, TSysModel* Model, TGauge* Gauge) {
  try {
    ReadMBFPoints(ReadWholeFile(FileName), *Model, Gauge);
    if (Gauge) Gauge->SetProgress(100);
  } catch (const Exception& e) {
    Model->Vertices.Clear();
    ShowMessageWide(Format("Unable to read MBF file (%s)", {e.Message()}));
    return false;
  }
  return true;
}

std::string FEMExportRefusal(const std::string& FileName, const TSysModel& Model) {
  if (!IsFEMElementFile(FileName))
    return "FEM files are an element file whose name holds ELEM (as model_elem.dat) beside its node file; \"" +
           FileName.substr(ExtractFilePath(FileName).size()) + "\" has no ELEM in its name. Nothing was saved.";
  if (Model.Facets.Count == 0) return "FEM files hold the facets of a mesh; this model has none. Nothing was saved.";
  return std::string();
}

void ExportFEMFiles(const std::string& FileName, TSysModel* Model, TGauge* /*Gauge*/) {
  if (!IsFEMElementFile(FileName)) return;
  const TFEMNodes nodes = NumberFEMNodes(*Model);
  // The fixed columns hold six and eight digits: a larger model would write
  // numbers that run into each other.
  const int64_t elements = static_cast<int64_t>(Model->Facets.Count) * 3;
  if (static_cast<int64_t>(nodes.Positions.size()) > kMaxFEMNumber || elements > kMaxFEMNumber)
    throw EWriteError(Format("FEM export: %d nodes and %d elements; the files hold at most 999,999 of each",
                             {static_cast<int64_t>(nodes.Positions.size()), elements}));
  const std::string nodeLines = FEMNodeLines(nodes);
  const std::string elementLines = FEMElementLines(*Model, nodes);
  // Both files or neither.
  TSafeFileStream nodeFile(FEMNodeFileName(FileName));
  TSafeFileStream elementFile(FileName);
  WriteBytes(nodeFile, nodeLines);
  WriteBytes(elementFile, elementLines);
  nodeFile.Finish();
  elementFile.Finish();
  nodeFile.Commit();
  elementFile.Commit();
}

void ImportFEMFiles(const std::string& FileName, TSysModel* Model, TGauge* /*Gauge*/) {
  if (!IsFEMElementFile(FileName)) return;
  Model->Clear();
  ReadFEMNodes(ReadWholeFile(FindFEMNodeFile(FileName)), *Model);
  if (Model->Vertices.Count > 2) ReadFEMElements(ReadWholeFile(FileName), *Model);
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
