// The published-property stream of feature objects and the property block
// that frames it in a feature-tree record.
//
// Stream: u16 length (from the length field to the end of the last record),
// then per property: name, zero byte, u16 size, value. Integers and
// enumerations have size 4 (signed 32-bit), floats size 10 (80-bit
// extended), texts size 2 + their bytes with the zero byte (the size counts
// itself). Block: u16 length, u16 version, the stream, class data.

#include <algorithm>
#include <span>
#include <vector>

#include "features/FeatureUnit.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

namespace {

constexpr size_t kMaxLength = 65535;

enum class TValueKind { None, Ordinal, Float, Text };

TValueKind KindOf(const TPropInfo& prop) {
  switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkEnumeration:
      return TValueKind::Ordinal;
    case TTypeKind::tkFloat:
      return TValueKind::Float;
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
      return TValueKind::Text;
    default:
      return TValueKind::None;
  }
}

[[noreturn]] void RaiseTooLarge(const std::string& owner) {
  throw EWriteError(Format("The parameters of \"%s\" need more than 65,535 bytes and cannot be saved", {owner}));
}

void PutU16(std::vector<uint8_t>& bytes, size_t at, size_t value) {
  bytes[at] = static_cast<uint8_t>(value & 0xFF);
  bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

std::vector<uint8_t> BuildPropertyStream(const TObject& obj, const std::string& owner) {
  std::vector<uint8_t> bytes;
  TByteWriter out(bytes);
  out.WriteU16(0);
  for (const TPropInfo* prop : obj.ClassType()->Properties()) {
    if (!prop->Readable || !prop->Writable) continue;
    TValueKind kind = KindOf(*prop);
    if (kind == TValueKind::None) continue;
    out.WriteString(prop->Name);
    out.WriteU8(0);
    if (kind == TValueKind::Ordinal) {
      out.WriteU16(4);
      out.WriteI32(WrapToInt32(prop->GetOrd(obj)));
    } else if (kind == TValueKind::Float) {
      out.WriteU16(10);
      out.WriteF80(prop->GetFloat(obj));
    } else {
      std::string text = prop->GetStr(obj);
      if (text.size() + 3 > kMaxLength) RaiseTooLarge(owner);
      out.WriteU16(static_cast<uint16_t>(text.size() + 3));
      out.WriteString(text);
      out.WriteU8(0);
    }
  }
  if (bytes.size() > kMaxLength) RaiseTooLarge(owner);
  PutU16(bytes, 0, bytes.size());
  return bytes;
}

// Reads the records of one stream held in memory, up to End.
//
// A record's end follows from its property's kind. For a name the class does
// not have (a property removed since the file was written), or a record
// stored with another kind than its property has now, only the size is left,
// and it cannot always tell: a size of 4 or 10 fits a number as well as a
// text of 2 or 8 bytes (the size of a text counts its own two bytes). The
// reader then takes the end from which well-formed records lead exactly to
// the stream's end; where both do, the one from which both lead to the same
// next known record, else the one at which a known record starts at once;
// otherwise it stops rather than misread the rest.
class TPropertyStreamReader {
 public:
  TPropertyStreamReader(TObject& obj, std::span<const uint8_t> bytes, size_t end)
      : obj_(obj), bytes_(bytes), end_(end) {
    Analyse();
  }

  void Run() {
    size_t pos = 2;
    while (pos < end_) {
      TRecord record;
      if (!ParseRecord(pos, record)) return;
      size_t next = record.Prop ? ReadValue(record) : SkipUnknown(record);
      if (next == 0) return;
      pos = next;
    }
  }

 private:
  static constexpr size_t kNone = 0;
  static constexpr size_t kAmbiguous = static_cast<size_t>(-1);

  struct TRecord {
    size_t SizeAt = 0;
    size_t Size = 0;
    std::string Name;
    // The property when the record fits its kind.
    const TPropInfo* Prop = nullptr;
    TValueKind Kind = TValueKind::None;
  };

  size_t U16(size_t at) const { return static_cast<size_t>(bytes_[at]) | (static_cast<size_t>(bytes_[at + 1]) << 8); }

  static bool IdentChar(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  }

  // A name of identifier characters, its zero byte and a size field at Pos.
  bool ParseRecord(size_t pos, TRecord& record) const {
    if (pos >= end_ || bytes_[pos] == 0 || !identToZero_[pos]) return false;
    size_t zero = nextZero_[pos];
    if (zero + 3 > end_) return false;
    record.Name.assign(reinterpret_cast<const char*>(bytes_.data() + pos), zero - pos);
    record.SizeAt = zero + 1;
    record.Size = U16(record.SizeAt);
    record.Prop = nullptr;
    record.Kind = TValueKind::None;
    const TPropInfo* prop = obj_.ClassType()->FindPropertyIgnoreCase(record.Name);
    TValueKind kind = prop && prop->Writable ? KindOf(*prop) : TValueKind::None;
    bool fits = (kind == TValueKind::Ordinal && record.Size == 4 && FixedEnd(record)) ||
                (kind == TValueKind::Float && record.Size == 10 && FixedEnd(record)) ||
                (kind == TValueKind::Text && TextEnd(record));
    if (fits) {
      record.Prop = prop;
      record.Kind = kind;
    }
    return true;
  }

  // The end of the record as a number, or as a text; kNone when that does
  // not fit the stream.
  size_t FixedEnd(const TRecord& r) const {
    if (r.Size != 4 && r.Size != 10) return kNone;
    size_t e = r.SizeAt + 2 + r.Size;
    return e <= end_ ? e : kNone;
  }
  size_t TextEnd(const TRecord& r) const {
    if (r.Size < 3) return kNone;
    size_t e = r.SizeAt + r.Size;
    return e <= end_ && bytes_[e - 1] == 0 ? e : kNone;
  }
  size_t KnownEnd(const TRecord& r) const { return r.Kind == TValueKind::Text ? TextEnd(r) : FixedEnd(r); }

  // From the end backwards: whether well-formed records lead from each
  // position exactly to the end, and the first known record on that way.
  void Analyse() {
    nextZero_.assign(end_ + 1, end_);
    identToZero_.assign(end_ + 1, true);
    for (size_t i = end_; i-- > 0;) {
      nextZero_[i] = bytes_[i] == 0 ? i : nextZero_[i + 1];
      identToZero_[i] = bytes_[i] == 0 || (IdentChar(bytes_[i]) && identToZero_[i + 1]);
    }
    leadsToEnd_.assign(end_ + 1, false);
    firstKnown_.assign(end_ + 1, kNone);
    leadsToEnd_[end_] = true;
    firstKnown_[end_] = end_;
    for (size_t pos = end_; pos-- > 2;) {
      TRecord r;
      if (!ParseRecord(pos, r)) continue;
      if (r.Prop) {
        size_t e = KnownEnd(r);
        leadsToEnd_[pos] = leadsToEnd_[e];
        firstKnown_[pos] = pos;
        continue;
      }
      size_t a = Good(FixedEnd(r)), b = Good(TextEnd(r));
      if (!a && !b) continue;
      leadsToEnd_[pos] = true;
      size_t ka = a ? firstKnown_[a] : kNone, kb = b ? firstKnown_[b] : kNone;
      firstKnown_[pos] = !a ? kb : !b ? ka : ka == kb ? ka : kAmbiguous;
    }
  }
  size_t Good(size_t e) const { return e != kNone && leadsToEnd_[e] ? e : kNone; }

  size_t SkipUnknown(const TRecord& r) const {
    size_t a = Good(FixedEnd(r)), b = Good(TextEnd(r));
    if (!a || !b) return a ? a : b;
    if (firstKnown_[a] == firstKnown_[b] && firstKnown_[a] != kAmbiguous) return firstKnown_[a];
    bool knownAtA = firstKnown_[a] == a && a != end_, knownAtB = firstKnown_[b] == b && b != end_;
    if (knownAtA != knownAtB) return knownAtA ? a : b;
    return kNone;
  }

  // Sets the property from a record that fits its kind; answers where the
  // next record starts.
  size_t ReadValue(const TRecord& r) {
    const TPropInfo& prop = *r.Prop;
    size_t value = r.SizeAt + 2;
    if (r.Kind == TValueKind::Ordinal) {
      TByteReader in(bytes_.subspan(value, 4));
      int64_t ordinal = in.ReadI32();
      // An ordinal that the enumeration does not have (a damaged or newer
      // file) leaves the property as it is.
      const TEnumInfo* names = prop.EnumType;
      if (prop.TypeName == "Boolean" || !names || (ordinal >= names->MinValue() && ordinal <= names->MaxValue()))
        prop.SetOrd(obj_, ordinal);
      return value + 4;
    }
    if (r.Kind == TValueKind::Float) {
      prop.SetFloat(obj_, DecodeExtended80(bytes_.data() + value));
      return value + 10;
    }
    size_t e = TextEnd(r);
    const uint8_t* first = bytes_.data() + value;
    const uint8_t* zero = std::find(first, bytes_.data() + e, uint8_t{0});
    std::string text(reinterpret_cast<const char*>(first), static_cast<size_t>(zero - first));
    if (!IsValidUtf8(text)) text = Utf16ToUtf8(Utf8ToUtf16(text));
    prop.SetStr(obj_, prop.Kind == TTypeKind::tkString ? NarrowToCodePage(text) : text);
    return e;
  }

  TObject& obj_;
  std::span<const uint8_t> bytes_;
  size_t end_;
  std::vector<size_t> nextZero_;
  std::vector<bool> identToZero_;
  std::vector<bool> leadsToEnd_;
  std::vector<size_t> firstKnown_;
};

}  // namespace

void TFeature::WritePublishedProperties(TStream& stream) {
  std::vector<uint8_t> bytes = BuildPropertyStream(*this, DisplayName());
  stream.WriteBuffer(bytes.data(), bytes.size());
}

void TFeature::SaveProperties(TStream& stream) { SavePropertyBlock(stream, kFeaturePropertyBlockVersion, nullptr); }

void TFeature::SavePropertyBlock(TStream& stream, uint16_t version, const std::function<void(TStream& data)>& extra) {
  std::vector<uint8_t> block(4);
  std::vector<uint8_t> properties = BuildPropertyStream(*this, DisplayName());
  block.insert(block.end(), properties.begin(), properties.end());
  if (extra) {
    TMemoryStream data;
    extra(data);
    const auto size = static_cast<size_t>(data.GetSize());
    block.resize(block.size() + size);
    data.SetPosition(0);
    if (size > 0) data.ReadBuffer(block.data() + block.size() - size, size);
  }
  if (block.size() > kMaxLength) RaiseTooLarge(DisplayName());
  PutU16(block, 0, block.size());
  PutU16(block, 2, version);
  stream.WriteBuffer(block.data(), block.size());
}

void TFeature::ReadPublishedProperties(TStream& stream, int64_t limit) {
  int64_t start = stream.GetPosition();
  int64_t end = stream.GetSize();
  if (limit >= 0) end = std::min(end, limit);
  if (end - start < 2) {
    stream.SetPosition(std::max(start, end));
    return;
  }
  // A stream's length field cannot say more than 65,535 bytes.
  std::vector<uint8_t> bytes(static_cast<size_t>(std::min<int64_t>(end - start, kMaxLength)));
  stream.ReadBuffer(bytes.data(), bytes.size());
  size_t length = static_cast<size_t>(bytes[0]) | (static_cast<size_t>(bytes[1]) << 8);
  size_t recordsEnd = std::clamp<size_t>(length, 2, bytes.size());
  try {
    TPropertyStreamReader(*this, bytes, recordsEnd).Run();
  } catch (...) {
    stream.SetPosition(start + static_cast<int64_t>(recordsEnd));
    throw;
  }
  stream.SetPosition(start + static_cast<int64_t>(recordsEnd));
}

void TFeature::LoadProperties(TStream& stream) { LoadPropertyBlock(stream, nullptr); }

void TFeature::LoadPropertyBlock(TStream& stream, const std::function<void(uint16_t version, TStream& data)>& extra) {
  int64_t start = stream.GetPosition();
  int64_t size = stream.GetSize();
  if (size - start < 4) {
    stream.SetPosition(std::max(start, size));
    return;
  }
  uint8_t header[4];
  stream.ReadBuffer(header, 4);
  int64_t length = header[0] | (header[1] << 8);
  const auto version = static_cast<uint16_t>(header[2] | (header[3] << 8));
  int64_t blockEnd = std::min(size, start + std::max<int64_t>(length, 4));
  ReadPublishedProperties(stream, blockEnd);
  if (extra) {
    // The class data alone, so that a reader cannot run past its block.
    const int64_t at = std::min(stream.GetPosition(), blockEnd);
    std::vector<uint8_t> bytes(static_cast<size_t>(blockEnd - at));
    stream.SetPosition(at);
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
    TReadOnlyMemoryStream data(bytes);
    try {
      extra(version, data);
    } catch (...) {
      stream.SetPosition(blockEnd);
      throw;
    }
  }
  stream.SetPosition(blockEnd);
}
