/*
 * Turns the published properties of feature form states into a stream of named entries and back.
 * WriteFormState and Write2DFormState walk a class's property list and hand each property to
 * WritePropertyEntry, then close with an end name. The readers share ReadPropertyEntries, which
 * looks each name up in the receiving object and lets ReadPropertyEntry apply the value. A node
 * state's "State2D" entry carries a whole 2-D stream inside it, so the two levels call each other
 * through the entry functions. Names and sizes frame everything, so writer and reader must agree
 * byte for byte.
 */
#include "features/FormStateStreamUnit.h"

#include <algorithm>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/wySaveqvmFileUnit.h"
#include "platform/ByteIO.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Rounding.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TP2DSliceFeatureFormState);
WB_REGISTER_CLASS(TOLastStandardAlignmentFeatureFormState);

void TP2DSliceFeatureFormState::DeclareProperties(TPropertyTable<TP2DSliceFeatureFormState>& p) { WB_FIELD(State2D); }

void TOLastStandardAlignmentFeatureFormState::DeclareProperties(
    TPropertyTable<TOLastStandardAlignmentFeatureFormState>& p) {
  WB_FIELD(State2D);
  WB_FIELD(DifferencePlot);
}

int64_t FeatureRefValue(const TObject* feature) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(feature)); }

namespace form_stream {

namespace {

const char* SavePrefix(TStreamKind kind) {
  switch (kind) {
    case TStreamKind::FormState:
      return "Save error (form state): Unsupported property type ";
    case TStreamKind::State2D:
      return "Save error (2D form state): Unsupported property type ";
    default:
      return "Save error: Unsupported property type ";
  }
}

void WriteU8(TStream& stream, uint8_t v) { stream.WriteBuffer(&v, 1); }

std::string CodePageBytes(const std::string& text) { return Utf8ToCp1252(NarrowToCodePage(text)).value_or(""); }

// The stored reference of a feature: its item's index as the tree file
// counts it, 0 for anything that is no feature on an item.
int32_t ReferenceOfObject(const TObject* obj) {
  IFeatureInterface* f = GetFeatureInterface(const_cast<TObject*>(obj));
  return f && f->GetTreeItem() ? TreeItemReference(f->GetTreeItem()) : 0;
}

// A "_SAVEREF" value names its feature by identity; it is only compared with
// the document's features, never followed, so a stale value stores 0.
int32_t ReferenceOfValue(int64_t value, TAssemblyForm* document) {
  // Without a document there is no item list to search, so the reference becomes 0 just as for an
  // empty value.
  if (value == 0 || !document) return 0;
  for (int32_t i = 0;; ++i) {
    // Walks the items from index 0 until GetItemByIndex answers null, which is the only end mark
    // used here.
    TFeatureTreeItem* item = document->GetItemByIndex(i);
    if (!item) return 0;
    if (item->GetData() && FeatureRefValue(item->GetData()) == value) return ReferenceOfObject(item->GetData());
  }
}

bool IsOrdinal(TTypeKind k) { return k == TTypeKind::tkInteger || k == TTypeKind::tkEnumeration; }
bool IsText(TTypeKind k) { return k == TTypeKind::tkString || k == TTypeKind::tkWString; }

int32_t I32At(const std::vector<uint8_t>& b) {
  uint32_t v = 0;
  // Assembled in an unsigned value so that shifting the top byte by 24 cannot overflow a signed
  // int. The caller must supply at least four bytes; ReadPropertyEntry checks size == 4 first.
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(b[static_cast<size_t>(i)]) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace

void WriteI32(TStream& stream, int32_t v) {
  uint8_t b[4];
  // Lowest byte first whatever the machine's byte order: 258 is stored as 02 01 00 00, and -1 as
  // four FF bytes.
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
  stream.WriteBuffer(b, 4);
}

void WriteName(TStream& stream, std::string_view name) {
  stream.WriteBuffer(name.data(), name.size());
  WriteU8(stream, kNameEnd);
}

std::string ReadName(TStream& stream, bool* complete) {
  std::string name;
  uint8_t c = 0;
  bool ended = false;
  while (stream.Read(&c, 1) == 1) {
    if (c == kNameEnd) {
      ended = true;
      break;
    }
    name.push_back(static_cast<char>(c));
  }
  if (complete) *complete = ended;
  return name;
}

void WriteSize(TStream& stream, size_t size) {
  if (size > kMaxEntrySize) throw EWriteError("A value of more than 65,535 bytes cannot be stored");
  // Low byte first: a size of 300 is stored as 2C 01.
  uint8_t b[2] = {static_cast<uint8_t>(size & 0xFF), static_cast<uint8_t>(size >> 8)};
  stream.WriteBuffer(b, 2);
}

bool ReadSize(TStream& stream, uint16_t& size) {
  uint8_t b[2];
  if (stream.Remaining() < 2) {
    // Moves past a lone leftover byte, so the stream stands at its end after a failed read; size
    // keeps the caller's value.
    Skip(stream, 2);
    return false;
  }
  stream.ReadBuffer(b, 2);
  size = static_cast<uint16_t>(b[0] | (b[1] << 8));
  return true;
}

std::vector<uint8_t> ReadUpTo(TStream& stream, size_t count) {
  int64_t left = std::max<int64_t>(0, stream.Remaining());
  // Asks for no more than remains: a count of 10 with 4 bytes left gives 4 bytes. Callers detect
  // the cut by comparing the length with the count.
  std::vector<uint8_t> bytes(std::min<size_t>(count, static_cast<size_t>(left)));
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

bool AtEnd(TStream& stream) { return stream.Remaining() <= 0; }

bool Contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

void Skip(TStream& stream, size_t count) {
  int64_t left = std::max<int64_t>(0, stream.Remaining());
  stream.Seek(std::min<int64_t>(static_cast<int64_t>(count), left), TSeekOrigin::soCurrent);
}

void WritePropertyEntry(TStream& stream, const TObject& obj, const TPropInfo& prop, TStreamKind kind,
                        TAssemblyForm* document) {
  if (!prop.Readable) return;
  const std::string& name = prop.Name;
  // Must come before the general ordinal case, which would store the in-memory identity itself
  // instead of a tree-item reference. It is also the one case that accepts tkInt64.
  if (Contains(name, "_SAVEREF") && (IsOrdinal(prop.Kind) || prop.Kind == TTypeKind::tkInt64)) {
    WriteName(stream, name);
    WriteSize(stream, 4);
    WriteI32(stream, ReferenceOfValue(prop.GetOrd(obj), document));
    return;
  }
  if (prop.Kind == TTypeKind::tkClass && Contains(name, "_SAVELINK")) {
    WriteName(stream, name);
    WriteSize(stream, 4);
    WriteI32(stream, ReferenceOfObject(prop.GetObj(obj)));
    return;
  }
  // Only a FormState stream may nest a 2-D state. Inside the 2-D stream a class property of this
  // name falls through to the save error, so nesting stops at one level.
  if (prop.Kind == TTypeKind::tkClass && kind == TStreamKind::FormState && Contains(name, "State2D")) {
    WriteName(stream, name);
    // The size does not count the nested stream, which frames itself.
    WriteSize(stream, 4);
    if (const TObject* nested = prop.GetObj(obj)) {
      Write2DFormState(*nested, stream);
    } else {
      // The reader expects a nested stream after this entry even when the object is null, so a
      // default state is written to supply the properties and the end name.
      TFeatureFormState2D empty;
      Write2DFormState(empty, stream);
    }
    return;
  }
  if (IsOrdinal(prop.Kind)) {
    WriteName(stream, name);
    WriteSize(stream, 4);
    WriteI32(stream, WrapToInt32(prop.GetOrd(obj)));
  } else if (prop.Kind == TTypeKind::tkFloat) {
    WriteName(stream, name);
    WriteSize(stream, 10);
    uint8_t b[10];
    EncodeExtended80(prop.GetFloat(obj), b);
    stream.WriteBuffer(b, 10);
  } else if (IsText(prop.Kind)) {
    std::string bytes = CodePageBytes(prop.GetStr(obj));
    // Counts the closing 0xA3, so 65,534 text bytes still fit. Checking before WriteName keeps a
    // refused text from leaving a name without size and value in the stream.
    if (bytes.size() + 1 > kMaxEntrySize)
      throw EWriteError("The text of \"" + name + "\" is longer than 65,534 characters and cannot be stored");
    WriteName(stream, name);
    WriteSize(stream, bytes.size() + 1);
    stream.WriteBuffer(bytes.data(), bytes.size());
    WriteU8(stream, kNameEnd);
  } else {
    ShowMessageWide(SavePrefix(kind) + name);
  }
}

void ReadPropertyEntry(TStream& stream, TObject& obj, const TPropInfo& prop, uint16_t size, TStreamKind kind,
                       TParkedLinks* links) {
  const std::string& name = prop.Name;
  if (prop.Kind == TTypeKind::tkClass && kind == TStreamKind::FormState && Contains(name, "State2D")) {
    // The nested stream follows the size field directly.
    if (TObject* nested = prop.GetObj(obj)) {
      Read2DFormState(*nested, stream);
    } else {
      // The nested entries still have to be consumed up to their end name, or the outer loop would
      // take them for its own properties.
      TFeatureFormState2D scratch;
      Read2DFormState(scratch, stream);
    }
    return;
  }
  // The value is taken before any test of kind or access, so every later return leaves the stream
  // behind the entry.
  std::vector<uint8_t> value = ReadUpTo(stream, size);
  if (value.size() < size) return;  // cut by the end of the stream
  if (prop.Kind == TTypeKind::tkClass) {
    if (Contains(name, "_SAVELINK") && size == 4 && links) links->emplace_back(name, I32At(value));
    return;
  }
  if (!prop.Writable) return;
  if ((IsOrdinal(prop.Kind) || prop.Kind == TTypeKind::tkInt64) && size == 4) {
    // Sign-extends the four stored bytes, so a stored -1 stays -1 in an Int64 property as well.
    int64_t v = I32At(value);
    // Boolean is exempt from the range check; other enumerations keep their present value when the
    // stored ordinal lies outside their limits.
    if (prop.Kind == TTypeKind::tkEnumeration && prop.EnumType && prop.TypeName != "Boolean" &&
        (v < prop.EnumType->MinValue() || v > prop.EnumType->MaxValue()))
      return;  // an ordinal this program does not know
    prop.SetOrd(obj, v);
  } else if (prop.Kind == TTypeKind::tkFloat && size == 10) {
    TByteReader reader(value);
    prop.SetFloat(obj, reader.ReadF80());
  } else if (IsText(prop.Kind) && size >= 1) {
    // Within the size: a 0xA3 inside the text stays part of it.
    size_t length = value.back() == kNameEnd ? value.size() - 1 : value.size();
    // Only one closing 0xA3 is dropped: an entry of size 3 holding "AB" and the mark gives a text
    // of length 2.
    prop.SetStr(obj, Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(value.data()), length)));
  }
}

std::string ReadPropertyEntries(TObject* obj, TStream& stream, std::string_view endName, TStreamKind kind,
                                const std::string& unknownText, TParkedLinks* links) {
  std::string name = ReadName(stream);
  // The end name has no size field, so it must be recognised before ReadSize. Neither
  // "END_PROPERTIES" nor "END_2DPROPERTIES" contains the other, so a nested end cannot close the
  // outer stream.
  while (!Contains(name, endName) && !AtEnd(stream)) {
    uint16_t size = 0;
    if (!ReadSize(stream, size)) return std::string();
    // The lookup ignores case, so a name stored with different capitals still finds its property.
    const TPropInfo* prop = obj ? obj->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
    if (!prop) {
      ShowMessageWide(unknownText + name);
      Skip(stream, size);
    } else {
      ReadPropertyEntry(stream, *obj, *prop, size, kind, links);
    }
    name = ReadName(stream);
  }
  return name;
}

}  // namespace form_stream

using namespace form_stream;

namespace {

// Start must be the position taken before the first write; the difference then covers nested
// streams as well.
uint32_t Written(TStream& stream, int64_t start) { return static_cast<uint32_t>(stream.GetPosition() - start); }

}  // namespace

uint32_t WriteFormState(const TObject& state, TStream& stream) {
  int64_t start = stream.GetPosition();
  const TClassInfo* info = state.ClassType();
  const TPropInfo* kindProp = info->FindProperty("AssyFeature");
  WriteSize(stream, 4);
  if (!kindProp || !kindProp->GetOrd) {
    ShowMessageWide("Save error (form state): Property AssyFeature not detected");
    // The -1 fills the place of the AssyFeature value. No entries follow, but the end name still
    // does, so the stream can be read like any other.
    WriteI32(stream, -1);
  } else {
    WriteI32(stream, WrapToInt32(kindProp->GetOrd(state)));
    // The null document makes "_SAVEREF" entries store 0 here; "_SAVELINK" entries need no
    // document, because the item is reached through the object.
    for (const TPropInfo* prop : info->Properties())
      WritePropertyEntry(stream, state, *prop, TStreamKind::FormState, nullptr);
  }
  WriteName(stream, "END_PROPERTIES");
  return Written(stream, start);
}

void ReadFormState(TObject& state, TStream& stream, TParkedLinks* links) {
  // The returned last name is not used: when the stream ends early, the properties already set
  // stay set and the rest keep their values.
  ReadPropertyEntries(&state, stream, "END_PROPERTIES", TStreamKind::FormState,
                      "Load error (form state): Unsupported property type - skipping ", links);
}

uint32_t Write2DFormState(const TObject& state2D, TStream& stream) {
  int64_t start = stream.GetPosition();
  for (const TPropInfo* prop : state2D.ClassType()->Properties())
    WritePropertyEntry(stream, state2D, *prop, TStreamKind::State2D, nullptr);
  WriteName(stream, "END_2DPROPERTIES");
  return Written(stream, start);
}

// Passes no link list, so "_SAVELINK" entries in a 2-D state are read past and not parked.
void Read2DFormState(TObject& state2D, TStream& stream) {
  ReadPropertyEntries(&state2D, stream, "END_2DPROPERTIES", TStreamKind::State2D,
                      "Load error (2D form state): Unsupported property type - skipping ", nullptr);
}
