// The ".z3" file: header, bit packing of the code records, LZHUF container.

#include "formats/wyCompressionComponentA.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>

#include "formats/wyCompressionRecords.h"
#include "formats/wyFacetOnlyFiles.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/LzhufCodec.h"
#include "platform/MessageSink.h"
#include "platform/Reflection.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TwyCompressionComponentA);

namespace {

// The signature stands at byte 0, the 13 attribute bytes at 80, the file type and version at 256;
// the other header bytes are zero. The LZHUF container follows at byte 272.
constexpr size_t kHeaderSize = 272;
constexpr size_t kAttributeOffset = 80;
constexpr uint16_t kAttributeVersion = 2;
constexpr size_t kTypeOffset = 256;
constexpr uint16_t kFileType = 1;
constexpr uint16_t kFileVersion = 1;
constexpr char kSignature[] = "QUORINTREEFILE";
// A facet of a binary STL file takes 50 bytes; the ratios compare with that size, without the STL
// header.
constexpr int32_t kStlBytesPerFacet = 50;
// The most facets a byte of file may give. A scanned mesh codes in about a
// byte per facet; well-shaped synthetic grids reach a few per byte. Beyond
// this a small file is a bomb: 125 KB had coded 6 million facets (2.2 GB).
constexpr uint64_t kMaxFacetsPerFileByte = 32;

// Six-bit codes after the prefix 11.
constexpr uint32_t kBitsStartFacet = 48, kBitsIgnore = 49, kBitsRemove = 50;
// Index 0 is followed by a 6-bit signed count, index 1 by an 8-bit one and index 2 by an aligned
// 32-bit one. PutCount and ReadCode rely on this order.
constexpr uint32_t kBitsNPrevious[3] = {51, 52, 53}, kBitsNNext[3] = {54, 55, 56};
constexpr uint32_t kBitsStartRecord = 62, kBitsEnd = 63;

// Indexed by the 3-bit width code; the eighth value, 7, stands for coordinates kept as singles. A
// width includes the sign bit, so width 3 holds -3 to 3.
const uint8_t kWidthOfCode[7] = {3, 4, 5, 6, 8, 10, 12};

constexpr char kNoEndCode[] = "Compressed file: the code stream ends without its end code";

// Appends bits to Out, the highest bit of each value first. Between calls acc_ holds fewer than 8
// pending bits, which reach Out only when the byte fills up or Align is called.
class TCodeWriter {
 public:
  explicit TCodeWriter(std::vector<uint8_t>& Out) : out_(Out) {}
  // Writes the low Count bits of Value; higher bits are dropped without notice, so the caller must
  // choose a width that fits. Put(2, 2) and Put(5, 3) leave the five bits 10101 pending.
  void Put(uint32_t Value, int Count) {
    for (int i = Count - 1; i >= 0; --i) {
      acc_ = static_cast<uint8_t>(acc_ << 1 | ((Value >> i) & 1));
      if (++used_ == 8) Spill();
    }
  }
  // Sign bit (1 for zero and above), then the magnitude.
  void PutSigned(int32_t Value, int Count) {
    Put(Value >= 0 ? 1 : 0, 1);
    // Negating in 64 bits keeps the lowest int32_t from overflowing. As an example, -3 in 4 bits
    // becomes 0 for the sign and 011 for the magnitude.
    Put(static_cast<uint32_t>(Value >= 0 ? Value : -static_cast<int64_t>(Value)), Count - 1);
  }
  void Align() {
    if (used_ > 0) {
      // Pads with zeros at the low end: the pending bits 10101 become the byte 10101000. With
      // nothing pending no byte is added.
      acc_ = static_cast<uint8_t>(acc_ << (8 - used_));
      Spill();
    }
  }
  void PutAligned(uint32_t Value) {
    // The four bytes go straight to Out, past the accumulator; without this step they would land
    // ahead of the bits still pending.
    Align();
    z3records::PutU32(out_, Value);
  }
  void PutAligned(float Value) {
    Align();
    z3records::PutF32(out_, Value);
  }

 private:
  void Spill() {
    out_.push_back(acc_);
    acc_ = 0;
    used_ = 0;
  }
  std::vector<uint8_t>& out_;
  uint8_t acc_ = 0;
  int used_ = 0;
};

// The counterpart of TCodeWriter. It does not own the bytes and keeps its place as a byte and bit
// index, so it can go on after the buffer has grown or moved.
class TCodeReader {
 public:
  explicit TCodeReader(std::span<const uint8_t> In) : in_(In) {}
  // The same stream, grown since: reading goes on where it was.
  void Extend(std::span<const uint8_t> In) { in_ = In; }
  // Counts whole bytes: a last byte of which some bits are unread is not the end yet.
  bool AtEnd() const { return byte_ >= in_.size(); }
  size_t BytesLeft() const { return in_.size() - std::min(byte_, in_.size()); }
  size_t Byte() const { return byte_; }
  uint32_t Get(int Count) {
    // Checked before any bit is taken, so a read that fails does not move the position.
    if (in_.size() * 8 - (byte_ * 8 + bit_) < static_cast<size_t>(Count)) Truncated();
    uint32_t v = 0;
    for (int i = 0; i < Count; ++i) {
      v = v << 1 | ((in_[byte_] >> (7 - bit_)) & 1);
      if (++bit_ == 8) {
        bit_ = 0;
        ++byte_;
      }
    }
    return v;
  }
  int32_t GetSigned(int Count) {
    // The sign is read in a statement of its own because it comes first in the stream. The bits 0
    // 011 give -3; a zero magnitude gives 0 with either sign.
    const bool positive = Get(1) == 1;
    const int32_t magnitude = static_cast<int32_t>(Get(Count - 1));
    return positive ? magnitude : -magnitude;
  }
  void Align() {
    if (bit_ > 0) {
      bit_ = 0;
      ++byte_;
    }
  }
  // Skips the padding up to the next byte and answers a pointer into the buffer itself. Use it at
  // once, since growing the buffer can make it invalid.
  const uint8_t* Aligned4() {
    Align();
    if (in_.size() - byte_ < 4) Truncated();
    const uint8_t* p = in_.data() + byte_;
    byte_ += 4;
    return p;
  }

 private:
  [[noreturn]] void Truncated() const {
    throw EReadError("Compressed file: the code stream ends inside a code at byte " + std::to_string(byte_));
  }
  std::span<const uint8_t> in_;
  size_t byte_ = 0;
  int bit_ = 0;
};

// The count's field after code 6 or 7: 6 or 8 signed bits, else aligned.
void PutCount(TCodeWriter& W, const uint32_t (&Codes)[3], int32_t Count) {
  // Six signed bits leave five for the magnitude, so 31 is the largest count here; eight bits
  // reach 127. A count of 200 takes the third code and four aligned bytes, and so does a negative
  // one, which the cast back in ReadCode restores.
  if (Count >= 0 && Count < 32) {
    W.Put(Codes[0], 6);
    W.PutSigned(Count, 6);
  } else if (Count >= 0 && Count < 128) {
    W.Put(Codes[1], 6);
    W.PutSigned(Count, 8);
  } else {
    W.Put(Codes[2], 6);
    W.PutAligned(static_cast<uint32_t>(Count));
  }
}

// The index of a width in the table, 6 giving 3 for instance. Any width not in the table gives 7,
// the code for singles.
int WidthCode(uint8_t Width) {
  for (int i = 0; i < 7; ++i)
    if (kWidthOfCode[i] == Width) return i;
  return 7;
}

// Low byte first, on whatever machine it runs, as PutU16 writes it.
uint16_t GetU16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | P[1] << 8); }

void PutU16(uint8_t* P, uint16_t V) {
  P[0] = static_cast<uint8_t>(V);
  P[1] = static_cast<uint8_t>(V >> 8);
}

// The next code of the stream into R; false for the codes that carry
// nothing (Ended tells whether that was the end code, which every writer
// puts last).
bool ReadCode(TCodeReader& in, z3records::TRecord& r, bool& ended) {
  // Called only with one of the three codes of its table, so what is neither the first nor the
  // second must be the aligned form.
  auto count = [&in](uint32_t Code, const uint32_t(&Codes)[3]) {
    if (Code == Codes[0]) return in.GetSigned(6);
    if (Code == Codes[1]) return in.GetSigned(8);
    return static_cast<int32_t>(z3records::GetU32(in.Aligned4()));
  };
  // Reset on every call, so after a loop over the stream it is true only if the end code was the
  // last code read.
  ended = false;
  r = z3records::TRecord{};
  // Values 0 to 2 are complete two-bit codes for the three vertex steps; 3 announces four more
  // bits.
  const uint32_t two = in.Get(2);
  if (two == 0) {
    r.Code = z3NewVertex;
    // The bits 00 011 announce a vertex of width 6, and three signed 6-bit coordinates follow: 23
    // bits in all.
    const uint32_t width = in.Get(3);
    if (width == 7) {
      r.Width = kZ3FloatWidth;
      for (int i = 0; i < 3; ++i) r.F[i] = z3records::GetF32(in.Aligned4());
    } else {
      r.Width = kWidthOfCode[width];
      for (int32_t& k : r.K) k = in.GetSigned(r.Width);
    }
  } else if (two == 1) {
    r.Code = z3Previous;
  } else if (two == 2) {
    r.Code = z3Next;
  } else {
    // The prefix 11 already read is worth 48, so adding the next four bits gives the full six-bit
    // code: 110010 is 48 + 2 = 50, a remove.
    const uint32_t code = 48 + in.Get(4);
    if (code == kBitsStartFacet) {
      r.Code = z3StartFacet;
      for (float& f : r.F) f = z3records::GetF32(in.Aligned4());
    } else if (code == kBitsIgnore) {
      r.Code = z3Ignore;
    } else if (code == kBitsRemove) {
      r.Code = z3Remove;
    } else if (code >= kBitsNPrevious[0] && code <= kBitsNPrevious[2]) {
      r.Code = z3NPrevious;
      r.Count = count(code, kBitsNPrevious);
    } else if (code >= kBitsNNext[0] && code <= kBitsNNext[2]) {
      r.Code = z3NNext;
      r.Count = count(code, kBitsNNext);
    } else if (code == kBitsStartRecord) {
      r.Code = z3StartRecord;
      r.Accuracy = z3records::GetF32(in.Aligned4());
    } else {
      if (code == kBitsEnd) {
        // Steps over the padding after the end code. Without this the zero bits left in the last
        // byte would be read as the start of a new vertex.
        in.Align();
        ended = true;
      }
      return false;  // 57 to 61 carry nothing
    }
  }
  return true;
}

// The bit stream of a file's container, its codes counted against the
// refusal rule as the bytes come out of the decoder: a bomb is refused
// while it is still small, not once it has been unpacked. The stream is
// read to its end here, so a stream cut short or without its end code is
// refused too; Facets and Vertices answer how many its codes make.
std::vector<uint8_t> UnpackCountedBits(std::span<const uint8_t> Container, size_t FileSize, uint64_t& Facets,
                                       uint64_t& Vertices) {
  // The longest code: 6 bits and three aligned singles.
  constexpr size_t kLongestCode = 1 + 3 + 36;
  constexpr size_t kPiece = 1 << 16;
  TLzhufDecoder decoder = LzhContainerDecoder(Container);
  // FileSize includes the header, so a file of 1,000 bytes may code up to 32,000 facets.
  const uint64_t limit = kMaxFacetsPerFileByte * FileSize;
  std::vector<uint8_t> bits;
  // The container states its own length; the cap keeps that number alone from reserving more than
  // 1 MB. Beyond this the buffer grows with the bytes really decoded.
  bits.reserve(static_cast<size_t>(std::min<uint64_t>(decoder.Length(), uint64_t{16} * kPiece)));
  TCodeReader in(bits);
  z3records::TRecord r;
  bool ended = false;
  uint64_t facets = 0, others = 0;
  Vertices = 0;
  auto count = [&]() {
    // While more bytes are to come, a code is read only with more than 40 bytes in hand, so the
    // border between two pieces cannot cut it. Once the decoder is done the rest is read down to
    // the last byte, and a code cut short there raises EReadError.
    while (in.BytesLeft() > (decoder.AtEnd() ? 0 : kLongestCode)) {
      if (!ReadCode(in, r, ended)) continue;
      // A starting facet brings three vertices and a new vertex one; the other codes reuse
      // vertices or change none.
      Vertices += r.Code == z3StartFacet ? 3 : r.Code == z3NewVertex ? 1 : 0;
      // Steps that make no facet have a counter of their own under the same limit, so a stream
      // made of nothing but such steps is stopped too.
      uint64_t& counter = r.Code == z3Ignore || r.Code == z3Remove || r.Code == z3StartRecord ? others : facets;
      if (++counter <= limit) continue;
      throw EReadError("Compressed file of " + std::to_string(FileSize) + " bytes codes more than " +
                       std::to_string(limit) + (&counter == &facets ? " facets" : " steps without a facet") +
                       ", the most that " + std::to_string(kMaxFacetsPerFileByte) +
                       " per byte of the file allow, by byte " + std::to_string(in.Byte()) + " of its " +
                       std::to_string(decoder.Length()) + "-byte code stream: refused as damaged");
    }
  };
  while (!decoder.AtEnd()) {
    const size_t had = bits.size();
    bits.resize(had + static_cast<size_t>(std::min<uint64_t>(kPiece, decoder.Length() - decoder.Produced())));
    // Shrinks the buffer to what the decoder really delivered, so that no filler bytes are read as
    // codes.
    bits.resize(had + decoder.Read(bits.data() + had, bits.size() - had));
    // The resize may have moved the bytes, so the reader needs the new span before it reads on.
    in.Extend(bits);
    count();
  }
  if (!ended) throw EReadError(kNoEndCode);
  Facets = facets;
  return bits;
}

double SecondsSince(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

}  // namespace

void TwyCompressionComponentA::ZeroCounters() {
  TotalTriangles = Restarts = NewVertices = PreviousCount = NextCount = IgnoreCount = RemoveCount = NPreviousCount =
      NNextCount = BadTriangles = 0;
  for (int32_t& c : WidthCount) c = 0;
}

void TwyCompressionComponentA::ReportProgress(int32_t Value) const {
  if (UpdateProgressCallBack) UpdateProgressCallBack(Value);
  if (Gauge) {
    Gauge->SetProgress(Value);
    Gauge->Repaint();
  }
}

void TwyCompressionComponentA::ReportCompression(float Ratio) const {
  if (UpdateCompressionCallBack) UpdateCompressionCallBack(Ratio);
}

// Turns the byte records of EncodeMesh into the bit stream that ReadCode understands. The two must
// change together, since the stream holds no lengths by which an unknown code could be skipped.
std::vector<uint8_t> TwyCompressionComponentA::PackCodes(std::span<const uint8_t> Records) const {
  std::vector<uint8_t> bits;
  bits.reserve(Records.size() + 1);
  TCodeWriter w(bits);
  z3records::TRecord r;
  for (size_t pos = 0; pos < Records.size();) {
    z3records::Read(Records, pos, r);
    switch (r.Code) {
      case z3NewVertex:
        w.Put(0, 2);
        // A width of 8 is written as code 4. Singles get code 7 and are aligned, so up to 7
        // padding bits come before the first of them.
        w.Put(static_cast<uint32_t>(WidthCode(r.Width)), 3);
        if (r.Width == kZ3FloatWidth) {
          for (int i = 0; i < 3; ++i) w.PutAligned(r.F[i]);
        } else {
          for (int32_t k : r.K) w.PutSigned(k, r.Width);
        }
        break;
      case z3Previous:
        w.Put(1, 2);
        break;
      case z3Next:
        w.Put(2, 2);
        break;
      case z3StartFacet:
        w.Put(kBitsStartFacet, 6);
        for (float f : r.F) w.PutAligned(f);
        break;
      case z3Ignore:
        w.Put(kBitsIgnore, 6);
        break;
      case z3Remove:
        w.Put(kBitsRemove, 6);
        break;
      case z3NPrevious:
        PutCount(w, kBitsNPrevious, r.Count);
        break;
      case z3NNext:
        PutCount(w, kBitsNNext, r.Count);
        break;
      case z3StartRecord:
        w.Put(kBitsStartRecord, 6);
        w.PutAligned(r.Accuracy);
        break;
      default:
        break;
    }
  }
  // Readers refuse a stream without this code. Align then writes out the last partial byte, which
  // would otherwise be lost.
  w.Put(kBitsEnd, 6);
  w.Align();
  return bits;
}

std::vector<uint8_t> TwyCompressionComponentA::UnpackCodes(std::span<const uint8_t> Bits) const {
  std::vector<uint8_t> records;
  records.reserve(Bits.size() * 2);
  TCodeReader in(Bits);
  z3records::TRecord r;
  bool ended = false;
  // Codes that carry nothing leave no record, so the result can hold fewer records than the stream
  // has codes.
  while (!in.AtEnd())
    if (ReadCode(in, r, ended)) z3records::Write(records, r);
  // Every writer ends with the end code; without it the stream was cut.
  if (!ended) throw EReadError(kNoEndCode);
  return records;
}

std::vector<uint8_t> TwyCompressionComponentA::SaveToBytes(TSysModel* Model) {
  RefusePointModel(*Model, "z3");
  Model->BuildVertexFacetLinks(/*UsePool=*/true);
  ReportProgress(5);
  const auto start = std::chrono::steady_clock::now();
  // Zero-filled, so header bytes that are not set below have a fixed value and the same model
  // gives the same header.
  std::vector<uint8_t> file(kHeaderSize, 0);
  std::memcpy(file.data(), kSignature, sizeof kSignature - 1);
  uint8_t* a = file.data() + kAttributeOffset;
  PutU16(a, kAttributeVersion);
  // The colour is stored low byte first in bytes 2 to 5 of the block. LoadFromBytes reads the
  // fields at these same offsets, so a changed layout needs a new attribute version.
  for (int i = 0; i < 4; ++i) a[2 + i] = static_cast<uint8_t>(Model->Color >> (8 * i));
  a[6] = Model->ColorFlags;
  a[7] = Model->SmoothAngle;
  a[8] = Model->TransparencyLevel;
  a[9] = Model->EdgeLineWidth;
  a[10] = Model->BoundaryLineWidth;
  a[11] = Model->PointSize;
  a[12] = Model->DisplayFlags;
  PutU16(file.data() + kTypeOffset, kFileType);
  PutU16(file.data() + kTypeOffset + 2, kFileVersion);

  const double stl = static_cast<double>(Model->Facets.Count) * kStlBytesPerFacet;
  // The size as a fraction of the STL size: 1,000 facets make 50,000 bytes, so a file of 5,000
  // reports 0.1. A model without facets reports 0 and avoids a division by zero.
  auto ratio = [stl](size_t Size) { return stl > 0 ? static_cast<float>(static_cast<double>(Size) / stl) : 0.0f; };
  std::vector<uint8_t> records;
  EncodeMesh(Model, records);
  ReportProgress(40);
  ReportCompression(ratio(records.size()));
  const std::vector<uint8_t> bits = PackCodes(records);
  ReportProgress(80);
  ReportCompression(ratio(bits.size()));
  const std::vector<uint8_t> container = LzhContainerPack(bits);
  file.insert(file.end(), container.begin(), container.end());
  ReportProgress(90);
  ReportCompression(ratio(file.size()));

  // The ratio in this text is the inverse of the reported one: 10.00 where the callback got 0.1.
  // The division holds for an empty model too, as the file has at least its header. The time
  // leaves out the building of the links.
  MessageString = Format(
      "Restarts:%d , Vertex:%d , 3Bit:%d, 4Bit:%d, 5Bit:%d, 6Bit:%d, 8Bit:%d, 10Bit:%d, 12Bit:%d, Float:%d, "
      "Prev:%d , Next:%d , Ignore:%d , Remove:%d , N-Prev:%d , N-Next:%d , Total triangles:%d, Bad/deleted "
      "triangles:%d, Ratio (STL):%2.2f , Time:%2.2f",
      {Restarts,
       NewVertices,
       WidthCount[0],
       WidthCount[1],
       WidthCount[2],
       WidthCount[3],
       WidthCount[4],
       WidthCount[5],
       WidthCount[6],
       WidthCount[7],
       PreviousCount,
       NextCount,
       IgnoreCount,
       RemoveCount,
       NPreviousCount,
       NNextCount,
       TotalTriangles,
       BadTriangles,
       stl / static_cast<double>(file.size()),
       SecondsSince(start)});
  return file;
}

void TwyCompressionComponentA::SaveToFile(TSysModel* Model, const std::string& FileName) {
  // The whole file is built in memory first, so a model that cannot be encoded fails before
  // anything is written to disk.
  const std::vector<uint8_t> file = SaveToBytes(Model);
  WriteWholeFile(FileName, file);
  ReportProgress(100);
  WarnVerticesNotSaved(*Model, "z3");
}

void TwyCompressionComponentA::LoadFromBytes(std::span<const uint8_t> File, TSysModel* Model) {
  const auto start = std::chrono::steady_clock::now();
  // Cleared before any check, so a file that is refused leaves the model without its former
  // content.
  Model->Clear();
  ReportProgress(5);
  ReportProgress(10);
  // Checked first, because the fixed offsets below are read without further tests.
  if (File.size() < kHeaderSize)
    throw EReadError("Compressed file of " + std::to_string(File.size()) + " bytes is shorter than its header");
  const uint8_t* a = File.data() + kAttributeOffset;
  // With another attribute version the block is skipped and the mesh is still loaded, with the
  // attributes the model has after Clear.
  if (GetU16(a) == kAttributeVersion) {
    Model->Color = z3records::GetU32(a + 2);
    Model->ColorFlags = a[6];
    Model->SmoothAngle = a[7];
    Model->TransparencyLevel = a[8];
    Model->EdgeLineWidth = a[9];
    Model->BoundaryLineWidth = a[10];
    Model->PointSize = a[11];
    Model->DisplayFlags = a[12];
  }
  // Shown once; the silent cancel then ends the load, so that the empty
  // model is not taken for a loaded one.
  if (GetU16(File.data() + kTypeOffset) != kFileType) {
    const std::string text = "Unable to load compressed file, type not unknown type";
    ShowMessageWide(text);
    throw EAbort(text);
  }
  if (GetU16(File.data() + kTypeOffset + 2) != kFileVersion) {
    const std::string text = "Unable to load compressed file, version unknown version";
    ShowMessageWide(text);
    throw EAbort(text);
  }
  uint64_t facets = 0, vertices = 0;
  // A first pass over the codes: it applies the limits, proves that the end code is there and
  // counts what DecodeMesh is told to expect. Nothing is added to the model until it has
  // succeeded.
  const std::vector<uint8_t> bits = UnpackCountedBits(File.subspan(kHeaderSize), File.size(), facets, vertices);
  ReportProgress(20);
  // The stream was read whole and found sound above, so its codes go
  // straight to the decoder, without byte records between.
  ReportProgress(55);
  try {
    TCodeReader in(bits);
    bool ended = false;
    DecodeMesh(
        Model,
        [&](z3records::TRecord& r) {
          // Hands DecodeMesh one record per call, passing over the codes that carry nothing; false
          // tells it that the stream is used up.
          while (!in.AtEnd())
            if (ReadCode(in, r, ended)) return true;
          return false;
        },
        static_cast<size_t>(facets), static_cast<size_t>(vertices));
  } catch (...) {
    // Codes that read well can still fail while the mesh is built; the half-built mesh is dropped
    // and the error goes on to the caller.
    Model->Clear();
    throw;
  }
  ReportProgress(80);
  Model->RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/true);
  ReportProgress(100);
  MessageString = Format("Time:%2.2f", {SecondsSince(start)});
}

void TwyCompressionComponentA::LoadFromFile(const std::string& FileName, TSysModel* Model) {
  const std::vector<uint8_t> file = ReadWholeFile(FileName);
  LoadFromBytes(file, Model);
}
