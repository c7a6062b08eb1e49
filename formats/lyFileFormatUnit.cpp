// PLY files: the writer and the reader with its header parser.

#include "formats/lyFileFormatUnit.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/SysModelFiles.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/NumberText.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

constexpr char kLoadFailure[] = "Unable to load PLY file: ";
constexpr char kFormatError[] = "not correct format in file";

enum class TPLYBody { Ascii, BinaryLittleEndian, BinaryBigEndian };

// Progress of both directions: vertices first, then facets, on a scale to
// 101, every Total / 200 elements (16 for small files).
class TPLYProgress {
 public:
  TPLYProgress(TGauge* gauge, int64_t total)
      : gauge_(gauge), total_(total), step_(total / 200 == 0 ? 16 : total / 200), next_(step_) {}
  // Counts towards the next report instead of dividing for every element.
  void Done() {
    if (++done_ != next_) return;
    next_ += step_;
    if (gauge_ && total_ > 0)
      gauge_->SetProgress(static_cast<int32_t>(RoundHalfEven(double(done_) / double(total_) * 101.0)));
  }
  void Finish() const {
    if (gauge_) gauge_->SetProgress(101);
  }

 private:
  TGauge* gauge_;
  int64_t total_, step_, next_, done_ = 0;
};

void WritePLYText(TByteWriter& Writer, std::string_view Text) {
  Writer.WriteString(Text);
  Writer.WriteU8(10);
}

// Bytes of a scalar type; 0 for a name that is none.
int32_t PLYTypeSize(std::string_view Type) {
  if (Type == "char" || Type == "uchar" || Type == "int8" || Type == "uint8") return 1;
  if (Type == "short" || Type == "ushort" || Type == "int16" || Type == "uint16") return 2;
  if (Type == "int" || Type == "int32" || Type == "uint" || Type == "uint32" || Type == "float" || Type == "float32")
    return 4;
  if (Type == "double" || Type == "float64") return 8;
  return 0;
}

bool IsPLYIntegerType(std::string_view Type) {
  return PLYTypeSize(Type) != 0 && Type != "float" && Type != "float32" && Type != "double" && Type != "float64";
}

// Coordinates come as singles from the common writers; some write doubles,
// which are read and kept as singles.
bool IsPLYCoordinateType(std::string_view Type) {
  return Type == "float" || Type == "float32" || Type == "double" || Type == "float64";
}

// The unsigned value of Size bytes at P in the body's byte order.
inline uint32_t ReadPLYInteger(const uint8_t* P, int32_t Size, bool BigEndian) {
  // The common writers' case in one load.
  if (Size == 4 && !BigEndian) {
    uint32_t bits;
    std::memcpy(&bits, P, 4);
    return bits;
  }
  uint32_t value = 0;
  if (BigEndian)
    for (int32_t i = 0; i < Size; ++i) value = value << 8 | P[i];
  else
    for (int32_t i = Size - 1; i >= 0; --i) value = value << 8 | P[i];
  return value;
}

inline float SwapSingleBytes(uint32_t Bits, bool BigEndian) {
  return std::bit_cast<float>(BigEndian ? __builtin_bswap32(Bits) : Bits);
}

inline float ReadPLYCoordinate(const uint8_t* P, int32_t Size, bool BigEndian) {
  if (Size == 4) {
    uint32_t bits;
    std::memcpy(&bits, P, 4);
    return SwapSingleBytes(bits, BigEndian);
  }
  uint64_t bits;
  std::memcpy(&bits, P, 8);
  if (BigEndian) bits = __builtin_bswap64(bits);
  return static_cast<float>(std::bit_cast<double>(bits));
}

inline bool IsPLYSeparator(uint8_t C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// What the header announces.
struct TPLYLayout {
  TPLYBody Body = TPLYBody::Ascii;
  int32_t VertexCount = 0;
  int32_t FaceCount = 0;
  // Sizes of X, Y and Z (4 or 8).
  int32_t CoordinateSize[3] = {4, 4, 4};
  // Bytes (binary) or values (ASCII) after the coordinates of a vertex and
  // after the index list of a face.
  int64_t VertexExtra = 0;
  int64_t FaceExtra = 0;
  int32_t CountSize = 0;
  int32_t IndexSize = 0;
  // Where the body begins.
  size_t BodyStart = 0;
};

[[noreturn]] void RaiseMissingEndHeader() { throw EReadError("Ply file Error: error in format, missing <end_header>"); }

// The header: tokens separated by blanks and line ends, read line by line,
// from the first bytes of the file. When they end before the header does
// (Complete false: the file goes on), TryParse answers nothing and the
// caller reads further.
class TPLYHeaderReader {
 public:
  TPLYHeaderReader(std::span<const uint8_t> bytes, bool complete, const std::string& fileName)
      : bytes_(bytes), complete_(complete), file_(fileName) {}

  std::optional<TPLYLayout> TryParse() {
    try {
      TPLYLayout layout = Parse();
      if (short_) return std::nullopt;
      return layout;
    } catch (EReadError&) {
      if (short_) return std::nullopt;
      throw;
    }
  }

  // The next token; with SkipLine, the first of the following line. Empty at
  // the end of the file.
  std::string_view ReadPLYToken(bool SkipLine) {
    if (SkipLine) {
      while (pos_ < bytes_.size() && bytes_[pos_] != '\n') ++pos_;
      if (pos_ < bytes_.size()) ++pos_;
    }
    while (pos_ < bytes_.size() && IsPLYSeparator(bytes_[pos_])) ++pos_;
    const size_t start = pos_;
    while (pos_ < bytes_.size() && !IsPLYSeparator(bytes_[pos_])) ++pos_;
    NoteEnd();
    return {reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start};
  }
  // The first token of the next line that is no comment.
  std::string_view NextLine() {
    std::string_view token = ReadPLYToken(/*SkipLine=*/true);
    while (token == "comment" || token == "obj_info") token = ReadPLYToken(/*SkipLine=*/true);
    return token;
  }

  void ExpectPLYToken(std::string_view Found, std::string_view Expected, const char* What) const {
    if (Found != Expected)
      throw EReadError(std::string("Error: ") + What + " [" + TextExcerpt(Found) + "<>" + std::string(Expected) + "]");
  }

  int32_t ReadCount(const char* What) {
    const std::string_view token = ReadPLYToken(/*SkipLine=*/false);
    const std::optional<int64_t> count = ParseInt(token);
    if (!count)
      throw EReadError(std::string("Ply file Error: ") + What + " count [" + TextExcerpt(token) + "] is no number [" +
                       file_ + "]");
    if (*count < 0)
      throw EReadError(std::string("Ply file Error: ") + What + " count in model is negative [" + file_ + "]");
    if (*count > INT32_MAX)
      throw EReadError(std::string("Ply file Error: ") + What + " count in model is too large [" + file_ + "]");
    return static_cast<int32_t>(*count);
  }

  // Further scalar properties of an element, up to the first line that is
  // not one; answers that line's first token.
  std::string_view SkipScalarProperties(TPLYBody Body, int64_t& Extra) {
    std::string_view token = NextLine();
    while (token == "property") {
      const std::string_view type = ReadPLYToken(/*SkipLine=*/false);
      const int32_t size = PLYTypeSize(type);
      // A list among the extras has no fixed size: what follows could not be
      // found.
      if (type == "list" || (Body != TPLYBody::Ascii && size == 0))
        throw EReadError("Ply file Error: unsupported type [" + TextExcerpt(type) + "]");
      Extra += Body == TPLYBody::Ascii ? 1 : size;
      ReadPLYToken(/*SkipLine=*/false);  // the name
      token = NextLine();
    }
    return token;
  }

  TPLYLayout Parse() {
    TPLYLayout layout;
    ExpectPLYToken(ReadPLYToken(/*SkipLine=*/false), "ply", "not correct magic in file");
    ExpectPLYToken(ReadPLYToken(/*SkipLine=*/true), "format", kFormatError);
    const std::string_view format = ReadPLYToken(/*SkipLine=*/false);
    if (format == "ascii")
      layout.Body = TPLYBody::Ascii;
    else if (format == "binary_little_endian")
      layout.Body = TPLYBody::BinaryLittleEndian;
    else if (format == "binary_big_endian")
      layout.Body = TPLYBody::BinaryBigEndian;
    else
      throw EReadError("Ply file Error: unsupported file format " + TextExcerpt(format) + " in file [" + file_ + "]");

    ExpectPLYToken(NextLine(), "element", kFormatError);
    ExpectPLYToken(ReadPLYToken(/*SkipLine=*/false), "vertex", kFormatError);
    layout.VertexCount = ReadCount("vertex");
    static constexpr const char* kAxes[3] = {"x", "y", "z"};
    for (int axis = 0; axis < 3; ++axis) {
      ExpectPLYToken(NextLine(), "property", kFormatError);
      const std::string_view type = ReadPLYToken(/*SkipLine=*/false);
      if (!IsPLYCoordinateType(type))
        throw EReadError("Ply file Error: unsupported vertex format [" + TextExcerpt(type) + "]");
      layout.CoordinateSize[axis] = PLYTypeSize(type);
      ExpectPLYToken(ReadPLYToken(/*SkipLine=*/false), kAxes[axis], kFormatError);
    }
    std::string_view token = SkipScalarProperties(layout.Body, layout.VertexExtra);
    if (token.empty()) RaiseMissingEndHeader();

    // A point file has no face element.
    if (token != "end_header") {
      ExpectPLYToken(token, "element", kFormatError);
      ExpectPLYToken(ReadPLYToken(/*SkipLine=*/false), "face", kFormatError);
      layout.FaceCount = ReadCount("faces");
      ExpectPLYToken(NextLine(), "property", kFormatError);
      ExpectPLYToken(ReadPLYToken(/*SkipLine=*/false), "list", kFormatError);
      for (int32_t* size : {&layout.CountSize, &layout.IndexSize}) {
        const std::string_view type = ReadPLYToken(/*SkipLine=*/false);
        if (!IsPLYIntegerType(type))
          throw EReadError("Ply file Error: unsupported vertex format [" + TextExcerpt(type) + "]");
        *size = PLYTypeSize(type);
      }
      // "vertex_index" is as common a spelling as "vertex_indices".
      const std::string_view name = ReadPLYToken(/*SkipLine=*/false);
      if (name != "vertex_index") ExpectPLYToken(name, "vertex_indices", kFormatError);
      token = SkipScalarProperties(layout.Body, layout.FaceExtra);
      // Later elements are not read.
      while (token != "end_header") {
        if (token.empty()) RaiseMissingEndHeader();
        token = ReadPLYToken(/*SkipLine=*/true);
      }
    }
    // The body begins after the line end that follows "end_header", which
    // is one byte or two (CR LF).
    while (pos_ < bytes_.size() && (bytes_[pos_] == ' ' || bytes_[pos_] == '\t')) ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\r') ++pos_;
    if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
    NoteEnd();
    layout.BodyStart = pos_;
    return layout;
  }

 private:
  // A token or line end that reaches the end of an incomplete read may go on
  // in the file.
  void NoteEnd() {
    if (pos_ == bytes_.size() && !complete_) short_ = true;
  }

  std::span<const uint8_t> bytes_;
  bool complete_;
  bool short_ = false;
  const std::string& file_;
  size_t pos_ = 0;
};

[[noreturn]] void RaiseTooShort(const TPLYLayout& Layout, const std::string& FileName) {
  throw EReadError("Ply file Error: the file is too short for its " + std::to_string(Layout.VertexCount) +
                   " vertices and " + std::to_string(Layout.FaceCount) + " faces [" + FileName + "]");
}

[[noreturn]] void RaiseIndexOutOfBounds(int64_t Index) {
  throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
}

[[noreturn]] void RaiseNotTriple() {
  throw EReadError("Ply file Error: format error in face list, only handle triple faces");
}

// Bytes of one binary record.
uint64_t PLYVertexSize(const TPLYLayout& Layout) {
  return uint64_t(Layout.CoordinateSize[0] + Layout.CoordinateSize[1] + Layout.CoordinateSize[2]) +
         uint64_t(Layout.VertexExtra);
}

uint64_t PLYFaceSize(const TPLYLayout& Layout) {
  return uint64_t(Layout.CountSize) + 3 * uint64_t(Layout.IndexSize) + uint64_t(Layout.FaceExtra);
}

// Refuses counts that the remaining bytes cannot hold, before anything is
// reserved for them.
void CheckBodySize(const TPLYLayout& Layout, uint64_t Remaining, const std::string& FileName) {
  if (Layout.Body == TPLYBody::Ascii) {
    // Every value is at least one character and one separator.
    const uint64_t values = uint64_t(Layout.VertexCount) * uint64_t(3 + Layout.VertexExtra) +
                            uint64_t(Layout.FaceCount) * uint64_t(4 + Layout.FaceExtra);
    if (values > 0 && Remaining < 2 * values - 1) RaiseTooShort(Layout, FileName);
    return;
  }
  const uint64_t vertexSize = PLYVertexSize(Layout);
  const uint64_t faceSize = PLYFaceSize(Layout);
  if (uint64_t(Layout.VertexCount) > Remaining / vertexSize) RaiseTooShort(Layout, FileName);
  const uint64_t left = Remaining - uint64_t(Layout.VertexCount) * vertexSize;
  if (Layout.FaceCount > 0 && uint64_t(Layout.FaceCount) > left / faceSize) RaiseTooShort(Layout, FileName);
}

TSysVertex* AddCheckedVertex(TSysModel& Model, int32_t Index, float X, float Y, float Z) {
  if (!FinitePoint({X, Y, Z})) RaiseNonFinitePoint("PLY", Index);
  return Model.AddVertexXYZ(0, X, Y, Z);
}

// The binary body read from the file block by block, whole records at a
// time, so that a scan's body is never held in memory as a whole.
class TPLYBlockSource {
 public:
  // Starts with the body bytes that the header read already holds.
  TPLYBlockSource(TStream& file, std::span<const uint8_t> head, const TPLYLayout& layout, const std::string& fileName)
      : file_(file), layout_(layout), fileName_(fileName) {
    const size_t largest = static_cast<size_t>(std::max(PLYVertexSize(layout), PLYFaceSize(layout)));
    buffer_.resize(std::max<size_t>(kBlock, std::max(head.size(), largest)));
    std::memcpy(buffer_.data(), head.data(), head.size());
    end_ = head.size();
  }

  // Between one and Wanted whole records of Size bytes, answered in Count;
  // raises when the file ends before the first of them (it was cut while
  // being read).
  const uint8_t* Take(size_t Size, size_t Wanted, size_t& Count) {
    if (end_ - pos_ < Size) Refill(Size);
    Count = std::min(Wanted, (end_ - pos_) / Size);
    const uint8_t* p = buffer_.data() + pos_;
    pos_ += Count * Size;
    return p;
  }

 private:
  static constexpr size_t kBlock = size_t(1) << 20;

  void Refill(size_t Size) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
    while (end_ < buffer_.size()) {
      const size_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) break;
      end_ += got;
    }
    if (end_ < Size) RaiseTooShort(layout_, fileName_);
  }

  TStream& file_;
  const TPLYLayout& layout_;
  const std::string& fileName_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0, end_ = 0;
};

// How the values of the binary records are read: as the header gives their
// sizes and byte order, or, for the layouts the common writers use (little-
// endian singles, four-byte indices after a one- or four-byte count), with
// the sizes fixed, which takes the per-value size tests out of the loops.
struct TPLYAnyRecords {
  const TPLYLayout& Layout;
  bool Big() const { return Layout.Body == TPLYBody::BinaryBigEndian; }
  void Coordinates(const uint8_t* P, float& X, float& Y, float& Z) const {
    const int32_t* cs = Layout.CoordinateSize;
    X = ReadPLYCoordinate(P, cs[0], Big());
    Y = ReadPLYCoordinate(P + cs[0], cs[1], Big());
    Z = ReadPLYCoordinate(P + cs[0] + cs[1], cs[2], Big());
  }
  uint32_t Count(const uint8_t* P) const { return ReadPLYInteger(P, Layout.CountSize, Big()); }
  uint32_t Index(const uint8_t* P, int K) const {
    return ReadPLYInteger(P + Layout.CountSize + K * Layout.IndexSize, Layout.IndexSize, Big());
  }
};

template <int32_t CountSize>
struct TPLYLittleRecords {
  static void Coordinates(const uint8_t* P, float& X, float& Y, float& Z) {
    X = ReadPLYCoordinate(P, 4, /*BigEndian=*/false);
    Y = ReadPLYCoordinate(P + 4, 4, /*BigEndian=*/false);
    Z = ReadPLYCoordinate(P + 8, 4, /*BigEndian=*/false);
  }
  static uint32_t Count(const uint8_t* P) { return ReadPLYInteger(P, CountSize, /*BigEndian=*/false); }
  static uint32_t Index(const uint8_t* P, int K) {
    return ReadPLYInteger(P + CountSize + 4 * K, 4, /*BigEndian=*/false);
  }
};

template <class Records>
void ReadBinaryVertices(TSysModel& Model, const TPLYLayout& Layout, const Records& Format, TPLYBlockSource& Source,
                        std::vector<TSysVertex*>& Vertices, TPLYProgress& Progress) {
  const size_t vertexSize = static_cast<size_t>(PLYVertexSize(Layout));
  for (int32_t i = 0; i < Layout.VertexCount;) {
    size_t count;
    const uint8_t* p = Source.Take(vertexSize, static_cast<size_t>(Layout.VertexCount - i), count);
    for (size_t r = 0; r < count; ++r, ++i, p += vertexSize) {
      float x, y, z;
      Format.Coordinates(p, x, y, z);
      Vertices.push_back(AddCheckedVertex(Model, i, x, y, z));
      Progress.Done();
    }
  }
}

template <class Records>
void ReadBinaryFaces(TSysModel& Model, const TPLYLayout& Layout, const Records& Format, TPLYBlockSource& Source,
                     const std::vector<TSysVertex*>& Vertices, TPLYProgress& Progress) {
  const uint32_t vertexCount = static_cast<uint32_t>(Layout.VertexCount);
  const size_t faceSize = static_cast<size_t>(PLYFaceSize(Layout));
  for (int32_t i = 0; i < Layout.FaceCount;) {
    size_t count;
    const uint8_t* p = Source.Take(faceSize, static_cast<size_t>(Layout.FaceCount - i), count);
    for (size_t r = 0; r < count; ++r, ++i, p += faceSize) {
      // The size check allowed for triangles: a face of another size stops
      // here, before its indices are read.
      if (Format.Count(p) != 3) RaiseNotTriple();
      uint32_t index[3];
      for (int k = 0; k < 3; ++k) {
        index[k] = Format.Index(p, k);
        if (index[k] >= vertexCount) RaiseIndexOutOfBounds(index[k]);
      }
      Model.AddFacet(Vertices[index[0]], Vertices[index[1]], Vertices[index[2]]);
      Progress.Done();
    }
  }
}

// The facets come from the list's pool: a scan makes a million of them.
TStaticMemoryManager& MakeFacetPool(TSysModel& Model, const TPLYLayout& Layout) {
  Model.Facets.CreatePool(Layout.FaceCount);
  return *Model.Facets.Pool;
}

void ReadBinaryBody(TSysModel& Model, const TPLYLayout& Layout, TPLYBlockSource& Source,
                    std::vector<TSysVertex*>& Vertices, TPLYProgress& Progress) {
  const TPLYAnyRecords any{Layout};
  const int32_t* cs = Layout.CoordinateSize;
  const bool little = Layout.Body == TPLYBody::BinaryLittleEndian;
  if (little && cs[0] == 4 && cs[1] == 4 && cs[2] == 4)
    ReadBinaryVertices(Model, Layout, TPLYLittleRecords<4>{}, Source, Vertices, Progress);
  else
    ReadBinaryVertices(Model, Layout, any, Source, Vertices, Progress);
  // The facets' pool is made once the vertices are read: the helper that
  // maps a large block's pages would otherwise take a processor from the
  // vertices' own page mapping, which the reading waits for; a fresh load
  // of a million facets took about 20 ms less so.
  TStaticMemoryScope pooled(MakeFacetPool(Model, Layout));
  if (little && Layout.IndexSize == 4 && Layout.CountSize == 4)
    ReadBinaryFaces(Model, Layout, TPLYLittleRecords<4>{}, Source, Vertices, Progress);
  else if (little && Layout.IndexSize == 4 && Layout.CountSize == 1)
    ReadBinaryFaces(Model, Layout, TPLYLittleRecords<1>{}, Source, Vertices, Progress);
  else
    ReadBinaryFaces(Model, Layout, any, Source, Vertices, Progress);
}

class TPLYTextBody {
 public:
  explicit TPLYTextBody(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  std::string_view Next() {
    while (pos_ < bytes_.size() && IsPLYSeparator(bytes_[pos_])) ++pos_;
    const size_t start = pos_;
    while (pos_ < bytes_.size() && !IsPLYSeparator(bytes_[pos_])) ++pos_;
    return {reinterpret_cast<const char*>(bytes_.data()) + start, pos_ - start};
  }
  float Coordinate(int32_t Vertex) {
    const std::string_view token = Next();
    if (token.empty()) throw EReadError("Ply file Error: the file ends inside vertex " + std::to_string(Vertex));
    const std::optional<double> value = ParseFloat(token);
    if (!value) throw EConvertError("'" + TextExcerpt(token) + "' is not a valid floating point value");
    return static_cast<float>(*value);
  }
  void Skip(int64_t Count) {
    for (int64_t i = 0; i < Count; ++i) Next();
  }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

void ReadTextBody(TSysModel& Model, const TPLYLayout& Layout, std::span<const uint8_t> Body,
                  std::vector<TSysVertex*>& Vertices, TPLYProgress& Progress) {
  TPLYTextBody text(Body);
  for (int32_t i = 0; i < Layout.VertexCount; ++i) {
    const float x = text.Coordinate(i);
    const float y = text.Coordinate(i);
    const float z = text.Coordinate(i);
    text.Skip(Layout.VertexExtra);
    Vertices.push_back(AddCheckedVertex(Model, i, x, y, z));
    Progress.Done();
  }
  for (int32_t i = 0; i < Layout.FaceCount; ++i) {
    const std::optional<int64_t> count = ParseInt(text.Next());
    if (!count) throw EReadError("Ply file Error: format error in face list, bad list!");
    if (*count != 3) RaiseNotTriple();
    TSysVertex* corner[3];
    for (TSysVertex*& c : corner) {
      const std::string_view token = text.Next();
      const std::optional<int64_t> index = ParseInt(token);
      if (!index) throw EConvertError("'" + TextExcerpt(token) + "' is not a valid integer value");
      if (*index < 0 || *index >= Layout.VertexCount) RaiseIndexOutOfBounds(*index);
      c = Vertices[static_cast<size_t>(*index)];
    }
    text.Skip(Layout.FaceExtra);
    Model.AddFacet(corner[0], corner[1], corner[2]);
    Progress.Done();
  }
}

// The header from the first bytes of the file, reading more of them while
// the header goes on; Bytes ends holding what was read.
TPLYLayout ReadPLYHeader(TStream& File, uint64_t Size, std::vector<uint8_t>& Bytes, const std::string& FileName) {
  constexpr uint64_t kFirstRead = 64 * 1024;
  uint64_t want = std::min(Size, kFirstRead);
  for (;;) {
    const size_t had = Bytes.size();
    Bytes.resize(static_cast<size_t>(want));
    File.ReadBuffer(Bytes.data() + had, Bytes.size() - had);
    TPLYHeaderReader header(Bytes, want == Size, FileName);
    if (std::optional<TPLYLayout> layout = header.TryParse()) return *layout;
    want = std::min(Size, want * 4);
  }
}

// Bytes holds the file's first bytes, up to the body's start or beyond.
void ReadPLYBody(TSysModel& Model, const TPLYLayout& Layout, TStream& File, uint64_t Size, std::vector<uint8_t>& Bytes,
                 TGauge* Gauge, const std::string& FileName) {
  std::vector<TSysVertex*> vertices;
  vertices.reserve(static_cast<size_t>(Layout.VertexCount));
  TPLYProgress progress(Gauge, int64_t(Layout.VertexCount) + Layout.FaceCount);
  if (Layout.Body == TPLYBody::Ascii) {
    TStaticMemoryScope pooled(MakeFacetPool(Model, Layout));
    // Text is read whole: its tokens do not fall on record boundaries.
    const size_t had = Bytes.size();
    Bytes.resize(static_cast<size_t>(Size));
    File.ReadBuffer(Bytes.data() + had, Bytes.size() - had);
    ReadTextBody(Model, Layout, std::span<const uint8_t>(Bytes).subspan(Layout.BodyStart), vertices, progress);
  } else {
    TPLYBlockSource source(File, std::span<const uint8_t>(Bytes).subspan(Layout.BodyStart), Layout, FileName);
    ReadBinaryBody(Model, Layout, source, vertices, progress);
  }
  progress.Finish();
}

}  // namespace

int32_t SavePLY(const std::string& FileName, TSysModel* Model, TGauge* Gauge) {
  TSafeFileStream file(NativePath(FileName));
  TByteWriter w(file);
  WritePLYText(w, "ply");
  WritePLYText(w, "format binary_little_endian 1.0");
  WritePLYText(w, "comment created by Quorin incorporated");
  WritePLYText(w, "element vertex " + std::to_string(Model->Vertices.Count));
  WritePLYText(w, "property float x");
  WritePLYText(w, "property float y");
  WritePLYText(w, "property float z");
  WritePLYText(w, "element face " + std::to_string(Model->Facets.Count));
  WritePLYText(w, "property list int int vertex_indices");
  WritePLYText(w, "end_header");
  TPLYProgress progress(Gauge, int64_t(Model->Vertices.Count) + Model->Facets.Count);
  int32_t index = 0;
  for (TSysVertex* v : Model->Vertices) {
    w.WriteF32(v->X);
    w.WriteF32(v->Y);
    w.WriteF32(v->Z);
    v->Tag = index++;
    progress.Done();
  }
  for (TSysFacet* f : Model->Facets) {
    w.WriteI32(3);
    for (TSysVertex* c : f->Vertex) w.WriteI32(c->Tag);
    progress.Done();
  }
  w.Flush();
  file.Commit();
  progress.Finish();
  return 1;
}

int32_t LoadPLY(const std::string& FileName, TSysModel* Model, TGauge* Gauge) {
  Model->Clear();
  const std::string name = NativePath(FileName);
  if (!FileExists(name)) return 0;
  try {
    TFileStream file(name, TFileMode::fmOpenRead);
    const uint64_t size = static_cast<uint64_t>(std::max<int64_t>(file.GetSize(), 0));
    std::vector<uint8_t> bytes;
    const TPLYLayout layout = ReadPLYHeader(file, size, bytes, FileName);
    CheckBodySize(layout, size - layout.BodyStart, FileName);
    ReadPLYBody(*Model, layout, file, size, bytes, Gauge, FileName);
  } catch (Exception& e) {
    e.SetMessage(kLoadFailure + e.Message());
    throw;
  }
  return 1;
}
