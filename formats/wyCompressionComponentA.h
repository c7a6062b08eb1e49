#pragma once
// The compressed model file (".z3"): a 280-byte header with the model's
// display attributes, then the mesh as a stream of walk codes packed into
// bits and compressed with LZHUF behind its container header.
//
// The mesh coder walks the facets along a moving boundary ring; most facets
// cost a 2-bit code, a new vertex its offset from a predicted position in
// steps of Accuracy (or three singles when LossLess is on, Accuracy is not a
// positive finite number, or the offset is too wide). Between the coder and
// the bit packer the codes travel as byte records: the code number, then for
// code 0 nine singles, for code 1 a width byte (3 to 12, or 255 for three
// singles) and three 32-bit integers or singles, for codes 6 and 7 a 32-bit
// count, for code 8 the accuracy.
//
// The file holds facets only: a model of points alone is refused before
// anything is written, and vertices on no facet are named in a warning once
// the file is written. Saving needs the model's vertex-facet links, which it
// builds; it moves new vertices onto the 0.001 grid when lossy, recomputes
// the normals of the facets it codes and leaves the working marks clear.
// Loading replaces the model's mesh (and, for attribute version 2, its
// display attributes). Files that are damaged are refused with an exception
// and leave the model empty; an unknown file type or version is shown as a
// message and then ends the load with the silent cancel (EAbort).

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "model/operations/OperationComponentUnit.h"

class TGauge;
class TSysModel;
namespace z3records {
struct TRecord;
}

using TUpdateProgressMethod = std::function<void(int32_t)>;
using TUpdateCompressionMethod = std::function<void(float)>;

// The walk's codes, as the byte records carry them.
enum TZ3Code : uint8_t {
  z3StartFacet = 0,
  z3NewVertex = 1,
  z3Previous = 2,
  z3Next = 3,
  z3Ignore = 4,
  z3Remove = 5,
  z3NPrevious = 6,
  z3NNext = 7,
  z3StartRecord = 8,
};
// The width byte of a new vertex stored as three singles.
constexpr uint8_t kZ3FloatWidth = 255;

class TwyCompressionComponentA : public TOperationComponent {
  WB_CLASS(TwyCompressionComponentA, TOperationComponent)
  TwyCompressionComponentA() = default;

  void SaveToFile(TSysModel* Model, const std::string& FileName);
  void LoadFromFile(const std::string& FileName, TSysModel* Model);
  // The file image in memory, for callers that hold the bytes themselves.
  std::vector<uint8_t> SaveToBytes(TSysModel* Model);
  void LoadFromBytes(std::span<const uint8_t> File, TSysModel* Model);

  // The mesh coder and decoder over byte records. EncodeMesh needs the
  // model's links; it runs BeginEncode, then EncodeNextFacet after each
  // EncodeStartFacet until the walk ends. DecodeMesh clears the model, runs
  // BeginDecode and DecodeNextCode until no record is left, and raises
  // EReadError on records that do not make a mesh.
  void EncodeMesh(TSysModel* Model, std::vector<uint8_t>& Records);
  void DecodeMesh(TSysModel* Model, std::span<const uint8_t> Records);
  // Records to the bit stream (with the end code) and back; UnpackCodes
  // raises EReadError on a stream that ends inside a code.
  std::vector<uint8_t> PackCodes(std::span<const uint8_t> Records) const;
  std::vector<uint8_t> UnpackCodes(std::span<const uint8_t> Bits) const;

  const std::string& GetMessageString() const { return MessageString; }

  bool LossLess = false;
  float Accuracy = 0.01f;
  TGauge* Gauge = nullptr;
  TUpdateProgressMethod UpdateProgressCallBack;
  TUpdateCompressionMethod UpdateCompressionCallBack;

  // Statistics of the last coding (the decoder fills the first nine).
  int32_t TotalTriangles = 0;
  int32_t Restarts = 0;
  int32_t NewVertices = 0;
  int32_t PreviousCount = 0;
  int32_t NextCount = 0;
  int32_t IgnoreCount = 0;
  int32_t RemoveCount = 0;
  int32_t NPreviousCount = 0;
  int32_t NNextCount = 0;
  int32_t BadTriangles = 0;
  // New vertices by width: 3, 4, 5, 6, 8, 10 and 12 bits, then float.
  int32_t WidthCount[8] = {};

  static void DeclareProperties(TPropertyTable<TwyCompressionComponentA>& p) {
    WB_FIELD(LossLess);
    WB_FIELD(Accuracy);
  }

 private:
  // DecodeMesh over records as Next gives them (false when none is left),
  // room made for the given numbers of facets and vertices.
  void DecodeMesh(TSysModel* Model, const std::function<bool(z3records::TRecord&)>& Next, size_t Facets,
                  size_t Vertices);
  void ReportProgress(int32_t Value) const;
  void ReportCompression(float Ratio) const;
  void ZeroCounters();

  std::string MessageString;
};
