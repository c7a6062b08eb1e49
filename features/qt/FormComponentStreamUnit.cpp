/*
 * Stores a form's settings as a byte stream and puts them back: the "_SAVE" properties come first,
 * then the control values between two marker names. On writing, the handler built by
 * FormDataRecord gathers the data in memory through FormData and WriteComponentState, and only
 * then touches the record. On reading, ReadFormData runs ReadComponentState under the loading
 * flag. Links found by a read wait in a map shared with the reference pass, so an item must be
 * read before its references are resolved. Writers and readers must agree on the value width of
 * each control class.
 */
#include "features/qt/FormComponentStreamUnit.h"

#include <QWidget>
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormControlsQt.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

using namespace form_stream;

namespace {

// One length byte and 255 bytes of text. An edit's entry has this size however short its text is.
constexpr size_t kShortStringSize = 256;

// A cross-cast: it succeeds only for a form class that derives from both QWidget and TObject. On
// null the writer leaves out the property section and starts with the marker.
TObject* PropertiesOf(QWidget& form) { return dynamic_cast<TObject*>(&form); }

TAssemblyForm* DocumentOf(TObject* obj) {
  if (auto* editor = dynamic_cast<IFeatureEditor*>(obj)) return editor->GetAssemblyForm();
  if (IFeatureInterface* f = GetFeatureInterface(obj)) return f->GetAssemblyForm();
  return nullptr;
}

void PutU8(TStream& s, uint8_t v) { s.WriteBuffer(&v, 1); }
void PutF32(TStream& s, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  WriteI32(s, static_cast<int32_t>(bits));
}

// Puts the value together low byte first on any host: 2C 01 00 00 gives 300, and FF FF FF FF gives
// -1. The bytes are widened to unsigned before the shift, because a high byte of 80 or more would
// otherwise run into the sign bit of an int.
int32_t I32(const uint8_t* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
}
float F32(const uint8_t* b) {
  uint32_t bits = static_cast<uint32_t>(I32(b));
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// Exactly Count bytes, or false at the end of the stream (then nothing is
// taken).
bool Take(TStream& s, void* buffer, size_t count) {
  if (s.Remaining() < static_cast<int64_t>(count)) return false;
  s.ReadBuffer(buffer, count);
  return true;
}

// The result is always 256 bytes: "Abc" becomes 03 41 62 63 and 252 zeros. Text that does not
// convert to the code page is stored as empty instead of failing the save.
std::string ShortString(const std::string& utf8) {
  std::string bytes = Utf8ToCp1252(NarrowToCodePage(utf8)).value_or("");
  // The cut is made after the conversion to one byte per character, so it cannot split a
  // character, and the length still fits its single byte: 300 characters keep their first 255.
  if (bytes.size() > kShortStringSize - 1) bytes.resize(kShortStringSize - 1);
  std::string out(kShortStringSize, '\0');
  out[0] = static_cast<char>(bytes.size());
  std::copy(bytes.begin(), bytes.end(), out.begin() + 1);
  return out;
}

// The entry must not be empty, since its first byte is read unconditionally; ReadControlEntry
// checks this. The stored length is held to the bytes that are there: a 10-byte entry that claims
// 200 gives 9 characters.
std::string FromShortString(const std::vector<uint8_t>& b) {
  size_t length = std::min<size_t>(b[0], b.size() - 1);
  return Cp1252ToUtf8(std::string_view(reinterpret_cast<const char*>(b.data()) + 1, length));
}

// The entry of one control; nothing for a class that is not stored.
void WriteControlEntry(TStream& s, QObject* c) {
  using K = TFormControlClass;
  // Named objects of other classes, such as labels and track bars, reach the default case and
  // leave no trace in the stream.
  K kind = FormControlClass(c);
  std::string name = c->objectName().toStdString();
  switch (kind) {
    case K::NumEdit:
    case K::SuperSpin:
      WriteName(s, name);
      WriteSize(s, 4);
      // The value is narrowed to four bytes, so a double such as 0.1 comes back as the nearest
      // float.
      PutF32(s, static_cast<float>(ControlFloat(c)));
      break;
    case K::SpinEdit:
    case K::ComboBox:
    case K::RadioGroup:
    case K::ScrollBar:
      WriteName(s, name);
      WriteSize(s, 4);
      WriteI32(s, ControlInt(c));
      break;
    case K::CheckBox:
    case K::RadioButton:
      WriteName(s, name);
      WriteSize(s, 1);
      PutU8(s, ControlChecked(c) ? 1 : 0);
      break;
    case K::Edit:
    case K::Memo: {
      WriteName(s, name);
      WriteSize(s, kShortStringSize);
      std::string bytes = ShortString(ControlText(c));
      s.WriteBuffer(bytes.data(), bytes.size());
      break;
    }
    case K::Streamed: {
      TMemoryStream block;
      // The size stands in front of the data, so the block is first built in memory. The cast
      // cannot give null here: FormControlClass answers Streamed only when the same cast succeeds.
      dynamic_cast<IStreamedComponent*>(c)->WriteStreamBlock(block);
      if (block.GetSize() > static_cast<int64_t>(kMaxEntrySize))
        throw EWriteError("the data of its part \"" + name + "\" need more than 65,535 bytes");
      WriteName(s, name);
      WriteSize(s, static_cast<size_t>(block.GetSize()));
      s.WriteBuffer(block.Memory(), block.Bytes().size());
      break;
    }
    default:
      break;
  }
}

// Applies an entry of Bytes (its whole size) to a control; false for a
// class that is not stored.
bool ReadControlEntry(QObject* c, const std::vector<uint8_t>& b) {
  using K = TFormControlClass;
  switch (FormControlClass(c)) {
    case K::NumEdit:
    case K::SuperSpin:
      // An entry too short for its value leaves the control as it is but still answers true,
      // because false is kept for a class that cannot be stored. Of a longer entry only the first
      // four bytes count.
      if (b.size() >= 4) SetControlFloat(c, F32(b.data()));
      return true;
    case K::SpinEdit:
    case K::ComboBox:
    case K::RadioGroup:
    case K::ScrollBar:
      if (b.size() >= 4) SetControlInt(c, I32(b.data()));
      return true;
    case K::CheckBox:
    case K::RadioButton:
      if (!b.empty()) SetControlChecked(c, b[0] != 0);
      return true;
    case K::Edit:
    case K::Memo:
      if (!b.empty()) SetControlText(c, FromShortString(b));
      return true;
    case K::Streamed: {
      // The component reads from a stream over its own entry. However much of it the component
      // uses, the outer stream already stands at the next name.
      TReadOnlyMemoryStream block(b);
      dynamic_cast<IStreamedComponent*>(c)->ReadStreamBlock(block);
      return true;
    }
    default:
      return false;
  }
}

// Ended means too few bytes were left and none were taken. Unknown means the class has no bare
// form; nothing was read, and without a size the caller cannot tell how far to skip.
enum class TBareRead { Applied, Ended, Unknown };

// A control's value without name or size: numeric edits, check boxes and
// combo boxes, and in the legacy stream radio buttons and groups too.
TBareRead ReadBareValue(TStream& s, QObject* c, bool legacy) {
  using K = TFormControlClass;
  uint8_t b[4];
  K kind = FormControlClass(c);
  // The mapping only picks the width and the setter: one byte for a radio button, an integer for a
  // group, a float for a TPBSuperSpin. The setters look at the real object again, so a radio group
  // still gets its item index.
  if (legacy && kind == K::RadioButton) kind = K::CheckBox;
  if (legacy && kind == K::RadioGroup) kind = K::ComboBox;
  if (legacy && kind == K::SuperSpin) kind = K::NumEdit;
  switch (kind) {
    case K::NumEdit:
      if (!Take(s, b, 4)) return TBareRead::Ended;
      SetControlFloat(c, F32(b));
      return TBareRead::Applied;
    case K::CheckBox:
      if (!Take(s, b, 1)) return TBareRead::Ended;
      SetControlChecked(c, b[0] != 0);
      return TBareRead::Applied;
    case K::ComboBox:
      if (!Take(s, b, 4)) return TBareRead::Ended;
      SetControlInt(c, I32(b));
      return TBareRead::Applied;
    default:
      return TBareRead::Unknown;
  }
}

uint32_t Written(TStream& s, int64_t start) { return static_cast<uint32_t>(s.GetPosition() - start); }

// A stream that ends before its end name was cut: what was read stays set,
// and the record's reader is told, so that the tree is not taken as whole.
[[noreturn]] void RaiseStreamCut() { throw EReadError("the stored settings end before their end mark"); }

}  // namespace

// Answers the distance the stream position moved, both markers included. The document is looked up
// once and handed to each property entry; it is null when the form is neither an editor nor a
// feature.
uint32_t WriteComponentState(QWidget& form, TStream& stream) {
  int64_t start = stream.GetPosition();
  if (TObject* props = PropertiesOf(form)) {
    TAssemblyForm* document = DocumentOf(props);
    for (const TPropInfo* prop : props->ClassType()->Properties())
      if (Contains(prop->Name, "_SAVE")) WritePropertyEntry(stream, *props, *prop, TStreamKind::Form, document);
  }
  WriteName(stream, "START_COMPONENTS");
  for (QObject* c : FormComponents(form)) WriteControlEntry(stream, c);
  WriteName(stream, "END_COMPONENTS");
  return Written(stream, start);
}

void ReadComponentState(QWidget& form, TStream& stream, TParkedLinks* links) {
  // The property reader hands back the name at which it stopped. If that is not the start marker,
  // the stream ran out among the properties and no control is touched.
  std::string name = ReadPropertyEntries(PropertiesOf(form), stream, "START_COMPONENTS", TStreamKind::Form,
                                         "Load error: Unsupported property type - skipping ", links);
  if (!Contains(name, "START_COMPONENTS")) RaiseStreamCut();
  // The end name counts only with its end mark: a writer always writes it.
  bool ended = false;
  TFormComponentFinder components(form);
  name = ReadName(stream, &ended);
  while (name != "END_COMPONENTS" && !AtEnd(stream)) {
    uint16_t size = 0;
    if (!ReadSize(stream, size)) RaiseStreamCut();
    // The whole entry is taken before the control is looked up. An entry whose control is no
    // longer on the form is therefore passed over silently, and the next name is still read from
    // the right place.
    std::vector<uint8_t> bytes = ReadUpTo(stream, size);
    if (bytes.size() < size) RaiseStreamCut();
    if (QObject* c = components.Find(name)) {
      if (!ReadControlEntry(c, bytes)) ShowMessageWide("Load error: Unsupported component type - skipping " + name);
    }
    name = ReadName(stream, &ended);
  }
  // The loop also stops at the end of the stream, so this test tells a complete stream from one
  // cut in or before its last name.
  if (name != "END_COMPONENTS" || !ended) RaiseStreamCut();
}

// Neither names nor sizes are stored, so the reader must be given the same list in the same order,
// for a form with the same controls. A numeric edit, a check box and a combo box take 4 + 1 + 4 =
// 9 bytes. A name not on the form adds none.
uint32_t WriteNamedControls(QWidget& form, const std::vector<std::string>& names, TStream& stream) {
  using K = TFormControlClass;
  int64_t start = stream.GetPosition();
  TFormComponentFinder components(form);
  for (const std::string& name : names) {
    QObject* c = components.Find(name);
    if (!c) continue;
    switch (FormControlClass(c)) {
      case K::NumEdit:
        PutF32(stream, static_cast<float>(ControlFloat(c)));
        break;
      case K::CheckBox:
        PutU8(stream, ControlChecked(c) ? 1 : 0);
        break;
      case K::ComboBox:
        WriteI32(stream, ControlInt(c));
        break;
      default:
        ShowMessageWide("Save error: Unknown component type " + name);
        break;
    }
  }
  return Written(stream, start);
}

void ReadNamedControls(QWidget& form, const std::vector<std::string>& names, TStream& stream) {
  TFormComponentFinder components(form);
  for (const std::string& name : names) {
    QObject* c = components.Find(name);
    // Unknown is passed over here because WriteNamedControls stores no bytes for such a class, so
    // both sides stay in step.
    if (c && ReadBareValue(stream, c, /*legacy=*/false) == TBareRead::Ended) RaiseStreamCut();
  }
}

// Values carry no size in this stream: the width follows from the property's kind or the control's
// class. ReadComponentState can skip what it does not know, but this reader has to stop there.
void ReadLegacyComponentState(QWidget& form, TStream& stream) {
  TObject* props = PropertiesOf(form);
  std::string name = ReadName(stream);
  while (name != "START_COMPONENTS" && !AtEnd(stream)) {
    const TPropInfo* prop = props ? props->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
    if (!prop) {
      ShowMessageWide("Load error: Unsupported property type " + name);
      return;
    }
    uint8_t b[4];
    // The value is read even when the property cannot be set, so that the next name starts where
    // it should.
    bool settable = prop->Writable;
    switch (prop->Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkEnumeration:
        if (!Take(stream, b, 4)) RaiseStreamCut();
        if (settable) prop->SetOrd(*props, I32(b));
        break;
      case TTypeKind::tkFloat:
        if (!Take(stream, b, 4)) RaiseStreamCut();
        if (settable) prop->SetFloat(*props, F32(b));
        break;
      case TTypeKind::tkString:
      case TTypeKind::tkWString: {
        std::string text = ReadName(stream);
        if (settable) prop->SetStr(*props, Cp1252ToUtf8(text));
        break;
      }
      default:
        break;
    }
    name = ReadName(stream);
  }
  if (name != "START_COMPONENTS") RaiseStreamCut();
  bool ended = false;
  TFormComponentFinder components(form);
  name = ReadName(stream, &ended);
  while (name != "END_COMPONENTS" && !AtEnd(stream)) {
    if (QObject* c = components.Find(name)) {
      TBareRead r = ReadBareValue(stream, c, /*legacy=*/true);
      if (r == TBareRead::Ended) RaiseStreamCut();
      // The length of the unknown value cannot be told, so reading ends without the check for the
      // end mark. Values set so far stay.
      if (r == TBareRead::Unknown) {
        ShowMessageWide("Load error: Unsupported component type " + name);
        return;
      }
    }
    name = ReadName(stream, &ended);
  }
  if (name != "END_COMPONENTS" || !ended) RaiseStreamCut();
}

namespace {

// Sets the form's loading flag for the lifetime of the guard.
class TLoadingGuard {
 public:
  // A form that does not implement IStreamLoadingForm leaves form_ null, and the guard then does
  // nothing.
  explicit TLoadingGuard(QWidget& form) : form_(dynamic_cast<IStreamLoadingForm*>(&form)) {
    if (form_) form_->SetStreamLoading(/*loading=*/true);
  }
  ~TLoadingGuard() {
    // Runs also when a read raises, so a cut stream does not leave the form silent. The flag is
    // cleared, not put back to an earlier value, so guards on one form must not nest.
    if (form_) form_->SetStreamLoading(/*loading=*/false);
  }
  TLoadingGuard(const TLoadingGuard&) = delete;
  TLoadingGuard& operator=(const TLoadingGuard&) = delete;

 private:
  IStreamLoadingForm* form_;
};

// Offset, from the start of the record, of the two version bytes the reader checks. It must match
// the place where WriteRecordHeader puts them.
constexpr int64_t kRecordVersionAt = 10;

}  // namespace

namespace {

// The component-state stream and the extension behind it, first into
// memory: a refused entry leaves the record unwritten rather than half
// written.
std::vector<uint8_t> FormData(QWidget& form, TFeatureTreeItem& item, const TTreeFileWriteContext& context,
                              const TTreeFileExtensionHooks& extension) {
  TMemoryStream block;
  try {
    WriteComponentState(form, block);
    if (extension.Write)
      if (std::optional<TTreeFileRecordExtension> more = extension.Write(item, context))
        WriteRecordExtension(block, *more);
  } catch (const EWriteError& e) {
    // Puts the item's text in front of the message, so that the user can tell which feature
    // stopped the save. Other exceptions pass through unchanged.
    throw EWriteError("\"" + item.GetText() + "\" cannot be saved: " + ExceptionMessage(e));
  }
  return block.TakeBytes();
}

// Reads the stream at Record's position and the extension behind it, the
// form's loading flag set throughout.
void ReadFormData(QWidget& form, TStream& record, TFeatureTreeItem& item, const TTreeFileExtensionHooks& extension,
                  TParkedLinks& links) {
  TLoadingGuard loading(form);
  // Raises on a cut stream, so the extension is looked for only behind a complete one, where the
  // position then stands.
  ReadComponentState(form, record, &links);
  if (!extension.Read) return;
  if (std::optional<TTreeFileRecordExtension> more = ReadRecordExtension(record)) extension.Read(item, *more);
}

TTreeFileKindHandler FormDataRecord(bool framed, TAssyFeature kind, uint16_t version, TComponentStateResolver resolve,
                                    TTreeFileExtensionHooks extension) {
  // Read and ResolveReferences share this map, and it lives as long as a copy of either handler
  // does. The key is the item's address, so the item must stay in place between the two passes.
  auto parked = std::make_shared<std::map<TFeatureTreeItem*, TParkedLinks>>();
  TTreeFileKindHandler h;
  h.Write = [framed, kind, version, extension](TStream& stream, TFeatureTreeItem& item,
                                               const TTreeFileWriteContext& context) {
    std::optional<TTreeFileCode> code = GetTreeFileCode(kind);
    uint16_t group = code ? code->Group : 0, kindCode = code ? code->KindCode : 0;
    int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<QWidget*>(item.GetData());
    if (!form) {
      if (!framed) return;
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, kindCode, group);
      // Positions are counted from start, because the record need not begin at the start of the
      // stream.
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    // Comes before the header for two reasons: the header needs the data's size, and a refused
    // entry raises while the record is still untouched.
    const std::vector<uint8_t> data = FormData(*form, item, context, extension);
    if (framed) {
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + data.size()), version, kindCode, group);
      stream.SetPosition(start + kTreeFileDataOffset);
    }
    stream.WriteBuffer(data.data(), data.size());
  };
  h.Read = [framed, version, parked, extension](TStream& record, TFeatureTreeItem& item,
                                                const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<QWidget*>(item.GetData());
    if (!form) return;
    if (framed) {
      // A record that ends before its data block, or one of another version, leaves the form with
      // its present values and parks no links.
      if (record.GetSize() < context.DataOffset()) return;
      uint8_t v[2];
      record.SetPosition(kRecordVersionAt);
      record.ReadBuffer(v, 2);
      // The version is stored low byte first: 02 01 is 258.
      if (static_cast<uint16_t>(v[0] | (v[1] << 8)) != version) return;
      record.SetPosition(context.DataOffset());
    }
    // Filled locally and parked only after the read has succeeded, so a read that raises parks
    // nothing for this item.
    TParkedLinks links;
    ReadFormData(*form, record, item, extension, links);
    (*parked)[&item] = std::move(links);
  };
  h.ResolveReferences = [parked, resolve](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    // The links are moved out and their entry erased before the resolver runs, so none stay behind
    // if it raises. The resolver is also called for an item without parked links and then gets an
    // empty set.
    auto it = parked->find(&item);
    TParkedLinks links = it == parked->end() ? TParkedLinks() : std::move(it->second);
    if (it != parked->end()) parked->erase(it);
    if (resolve) resolve(item, context, links);
  };
  return h;
}

}  // namespace

TTreeFileKindHandler ComponentStateRecord(TAssyFeature kind, uint16_t version, TComponentStateResolver resolve,
                                          TTreeFileExtensionHooks extension) {
  return FormDataRecord(/*framed=*/true, kind, version, std::move(resolve), std::move(extension));
}

TTreeFileKindHandler OwnComponentStateRecord(TTreeFileExtensionHooks extension, TComponentStateResolver resolve) {
  // Without a frame, neither kind nor version is written or checked; the data starts where the
  // stream stands.
  return FormDataRecord(/*framed=*/false, afNone, 0, std::move(resolve), std::move(extension));
}
