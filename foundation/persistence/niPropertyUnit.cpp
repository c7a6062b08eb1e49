/*
 * Writes objects to XML and reads them back through run-time property tables instead of code for
 * each class. The document functions parse a file, stream or text, check root name, version and
 * main object, and then descend through ReadPublishedProperties and ReadPropertyFromXML, which
 * call each other for nested objects. An object's hooks run after its properties and handle lists,
 * vectors, matrices and strings. The variant functions further down reach single properties by
 * name and carry Assign. Shared state is the locked hook registry and a nesting counter per
 * thread. Refused content raises EReadError, and an existing object keeps what was read up to
 * then.
 */
#include "foundation/persistence/niPropertyUnit.h"

#include "foundation/persistence/niBasicFileFormatUnit.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <mutex>
#include <new>
#include <sstream>
#include <unordered_map>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLSourceLines.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TVirtualPersistent);
WB_REGISTER_CLASS(TVirtualCustomObjectList);
WB_REGISTER_CLASS(TniProp_XMLFileObject);

namespace {

const char* const kNilType = "nil";
const char* const kNullText = "_NULL_";

[[noreturn]] void Fail(const std::string& message) { throw EReadError(message); }

// A number written out that no value of the property can be: an integer
// beyond 64 bits, a real beyond the property's range, "nan" or "inf". Unlike
// a word, such a text says what the value was meant to be, and keeping the
// old value would hide that it was lost.
bool IsLostNumber(std::string_view text, bool real) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  // A lone sign is a word, not a lost number.
  if (text.empty()) return false;
  // Digits alone are enough, because callers ask only after the value was refused:
  // "99999999999999999999" is a lost number, "12a" is a word.
  if (!real) return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return IsRealText(text) || lower == "nan" || lower == "inf" || lower == "infinity";
}

bool IsLostNumberOf(const TPropInfo& prop, std::string_view text) {
  switch (prop.Kind) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
      return IsLostNumber(text, /*real=*/false);
    case TTypeKind::tkFloat:
      return IsLostNumber(text, /*real=*/true);
    default:
      return false;
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// The Utf8 storage: UTF-8 bytes spelled as Windows-1252 characters.
std::string EncodeText(const std::string& text, bool utf8) { return utf8 ? SpellUtf8AsSingleBytes(text) : text; }

std::string DecodeText(std::string text, bool utf8) {
  if (utf8) return ReadUtf8SpelledAsSingleBytes(text);
  return text;
}

// Lists the members from the lowest ordinal up, separated by commas; a bit without a name is
// written as its number. An empty set gives an empty text, which TextToSet turns back into an
// empty set.
std::string SetToText(const TSetBits& bits, const TEnumInfo& e) {
  std::string text;
  for (size_t i = 0; i < bits.size(); ++i) {
    if (!bits.test(i)) continue;
    std::string name = e.Name(static_cast<int64_t>(i));
    if (name.empty()) name = IntToStr(static_cast<int64_t>(i));
    if (!text.empty()) text += ",";
    text += name;
  }
  return text;
}

// Identifiers separated by ",", brackets and blanks allowed; nothing for an
// identifier the enumeration lacks.
std::optional<TSetBits> TextToSet(const std::string& text, const TEnumInfo& e) {
  TSetBits bits;
  std::string t = text;
  size_t b = t.find_first_not_of(" \t");
  if (b != std::string::npos && t[b] == '[') {
    size_t close = t.find_last_of(']');
    // An opening bracket needs a closing one behind it; otherwise the whole text is refused.
    if (close == std::string::npos || close < b) return std::nullopt;
    t = t.substr(b + 1, close - b - 1);
  }
  size_t start = 0;
  // Running up to and including the end lets a trailing comma produce one last empty item, which
  // is accepted: "a," gives the set of a. In "a,,b" and ",a" the empty item stands before a comma,
  // and the text is refused.
  while (start <= t.size()) {
    size_t comma = t.find(',', start);
    if (comma == std::string::npos) comma = t.size();
    std::string item = t.substr(start, comma - start);
    size_t ib = item.find_first_not_of(" \t"), ie = item.find_last_not_of(" \t");
    item = ib == std::string::npos ? std::string() : item.substr(ib, ie - ib + 1);
    if (!item.empty()) {
      int64_t ord = e.Find(item);
      // A negative answer means the enumeration does not know the name. The upper bound keeps the
      // ordinal within 0 to 255 before it becomes a bit index.
      if (ord < 0 || ord > 255) return std::nullopt;
      bits.set(static_cast<size_t>(ord));
    } else if (comma < t.size()) {
      return std::nullopt;  // an empty member between separators
    }
    start = comma + 1;
  }
  return bits;
}

// Names the kinds that fit into the "value" attribute of a "Property" element. Class-typed
// properties are missing on purpose, since they become "Object" elements of their own.
bool IsTextKind(TTypeKind k) {
  switch (k) {
    case TTypeKind::tkInteger:
    case TTypeKind::tkInt64:
    case TTypeKind::tkChar:
    case TTypeKind::tkEnumeration:
    case TTypeKind::tkFloat:
    case TTypeKind::tkString:
    case TTypeKind::tkWString:
    case TTypeKind::tkSet:
    case TTypeKind::tkVariant:
      return true;
    default:
      return false;
  }
}

// Falls back to the class record of TObject, so callers can walk properties and ancestors without
// testing for null.
const TClassInfo& ClassOf(const TObject& obj) {
  const TClassInfo* info = obj.ClassType();
  return info ? *info : TObject::StaticClassInfo();
}

struct THookRegistry {
  std::mutex Lock;
  std::unordered_map<const TClassInfo*, TXMLPropertyHookFunctions> ByClass;
};

THookRegistry& HookRegistry() {
  // A static inside the function is built at the first call, and that is thread-safe. Classes that
  // register hooks during static initialization therefore find the registry ready whatever the
  // order of the units.
  static THookRegistry registry;
  return registry;
}

// The hooks registered for the object's class or its nearest ancestor.
const TXMLPropertyHookFunctions* RegisteredHooksOf(const TObject& obj) {
  THookRegistry& registry = HookRegistry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  if (registry.ByClass.empty()) return nullptr;
  // Starts at the object's own class and stops at the first hit, so hooks of a more distant
  // ancestor do not run in addition to the nearest ones.
  for (const TClassInfo* c = &ClassOf(obj); c; c = c->Parent()) {
    auto it = registry.ByClass.find(c);
    // The pointer is used after the lock is released. An unordered_map keeps the address of an
    // element when others are inserted, and no code here erases one.
    if (it != registry.ByClass.end()) return &it->second;
  }
  return nullptr;
}

void WriteHooks(const TObject& obj, pugi::xml_node node) {
  // The interface comes first: an object that implements it never gets the hooks registered for
  // its class.
  if (auto* hooks = dynamic_cast<const IXMLPropertyHooks*>(&obj))
    hooks->WriteToXML(node);
  else if (const TXMLPropertyHookFunctions* f = RegisteredHooksOf(obj))
    f->Write(obj, node);
}

void ReadHooks(TObject& obj, pugi::xml_node node) {
  // The choice must follow the same order as in WriteHooks, or an object would be read by other
  // hooks than those that wrote it.
  if (auto* hooks = dynamic_cast<IXMLPropertyHooks*>(&obj))
    hooks->ReadFromXML(node);
  else if (const TXMLPropertyHookFunctions* f = RegisteredHooksOf(obj))
    f->Read(obj, node);
}

// Steps shared by both readers: the node, the class named by "type".
// Answers nullptr for "nil".
const TClassInfo* NodeClass(pugi::xml_node node, const TClassInfo& baseClass) {
  if (std::string(node.name()) != "Object") Fail("Invalid object node");
  // pugixml gives empty text for a missing attribute, so a node without "type" is looked up under
  // an empty name rather than taken for "nil".
  std::string type = node.attribute("type").value();
  if (type == kNilType) return nullptr;
  // The expected class is recognized by its own name first, so that case needs no lookup in the
  // class registry.
  const TClassInfo* cls = type == baseClass.Name() ? &baseClass : FindClassInfo(type);
  if (!cls) Fail("Unable to locate class type " + TextExcerpt(type));
  // Keeps a file from putting an object of an unrelated class where baseClass is expected, which
  // callers rely on when they hand the object to a typed property.
  if (!cls->InheritsFrom(baseClass)) Fail("Invalid class type " + TextExcerpt(type));
  return cls;
}

std::unique_ptr<TObject> CreateForNode(const TClassInfo& cls) {
  // Only descendants of these two classes can be created from a name in a file. The limit does not
  // touch objects that already exist, since XMLReadExistingObject never comes here.
  bool valid = cls.InheritsFrom(TVirtualPersistent::StaticClassInfo()) ||
               cls.InheritsFrom(TVirtualCustomObjectList::StaticClassInfo());
  if (!valid || !cls.CanCreate())
    Fail("Unable to create object from XML file. Class " + cls.Name() + " does not inherit from a valid class");
  return cls.Create();
}

void CheckParsed(const pugi::xml_parse_result& result) {
  if (!result) Fail(std::string("Unable to load XML document (") + result.description() + ")");
}

// Every parse registers where its nodes stand (Lines, made from the bytes
// before the parser sees them), so that a value the reader cannot take is
// reported with its file and line.
using TLines = std::unique_ptr<TXMLSourceLines>;

pugi::xml_document ParseDocument(const char* data, size_t size, TLines& lines, const std::string& name) {
  pugi::xml_document doc;
  lines = std::make_unique<TXMLSourceLines>(name, data, size);
  // load_buffer parses a copy of its own, so the caller's bytes stay unchanged and are not needed
  // afterwards.
  const pugi::xml_parse_result result = doc.load_buffer(data, size, XMLParseOptions());
  CheckParsed(result);
  lines->Parsed(result);
  return doc;
}

// Bytes read straight into a buffer of the parser's, which parses them where
// they lie and keeps them: a document costs its size once, plus its nodes.
pugi::xml_document ParseRead(size_t size, const std::function<void(void*)>& read, TLines& lines,
                             const std::string& name) {
  // With nothing to read there is no buffer to allocate; the empty document goes through the
  // ordinary path and gets the ordinary parse result.
  if (size == 0) return ParseDocument("", 0, lines, name);
  pugi::xml_document doc;
  auto release = [](void* p) { pugi::get_memory_deallocation_function()(p); };
  // The memory has to come from pugixml's own allocator, because the document later frees it with
  // the matching function. Until then the deleter covers an exception from read.
  std::unique_ptr<void, decltype(release)> buffer(pugi::get_memory_allocation_function()(size), release);
  if (!buffer) throw std::bad_alloc();
  read(buffer.get());
  lines = std::make_unique<TXMLSourceLines>(name, buffer.get(), size);
  // release() ends the ownership here. From this call on pugixml frees the buffer, also when
  // parsing fails.
  const pugi::xml_parse_result result = doc.load_buffer_inplace_own(buffer.release(), size, XMLParseOptions());
  CheckParsed(result);
  lines->Parsed(result);
  return doc;
}

// A memory stream's bytes are the caller's and are parsed from a copy, a
// scratch stream's where they lie (the document lives no longer than the
// stream); any other stream is read into the parser's buffer.
pugi::xml_document ParseStream(TStream& stream, TLines& lines, const std::string& name) {
  std::vector<uint8_t> none;
  // A scratch stream is a TMemoryStream as well, so it is tested first; in the other order its
  // bytes would be copied like any memory stream's.
  if (auto* scratch = dynamic_cast<TScratchMemoryStream*>(&stream)) {
    const int64_t size = scratch->GetSize();
    // A position before the start or behind the end is pulled into the valid range, so the size
    // computed below cannot be negative.
    const int64_t at = std::clamp<int64_t>(scratch->GetPosition(), 0, size);
    // The stream counts as read to its end even if the parse fails. Its start was saved in "at"
    // before this line.
    scratch->SetPosition(size);
    if (at == size) return ParseDocument("", 0, lines, name);
    pugi::xml_document doc;
    lines = std::make_unique<TXMLSourceLines>(name, scratch->Memory() + at, static_cast<size_t>(size - at));
    const pugi::xml_parse_result result =
        doc.load_buffer_inplace(scratch->Memory() + at, static_cast<size_t>(size - at), XMLParseOptions());
    CheckParsed(result);
    lines->Parsed(result);
    return doc;
  }
  if (dynamic_cast<TMemoryStream*>(&stream) || dynamic_cast<TReadOnlyMemoryStream*>(&stream)) {
    std::span<const uint8_t> bytes = StreamBytesFromPosition(stream, none);
    return ParseDocument(reinterpret_cast<const char*>(bytes.data()), bytes.size(), lines, name);
  }
  // A negative remainder becomes 0 before the cast to size_t, where it would turn into a huge
  // size.
  int64_t remaining = std::max<int64_t>(stream.Remaining(), 0);
  return ParseRead(
      static_cast<size_t>(remaining), [&](void* to) { stream.ReadBuffer(to, remaining); }, lines, name);
}

pugi::xml_document ParseFile(const std::string& fileName, TLines& lines) {
  std::unique_ptr<TFileStream> file;
  // A file that cannot be opened is reported as EReadError in the same wording as a parse failure,
  // so callers handle one kind of error.
  try {
    file = std::make_unique<TFileStream>(fileName, TFileMode::fmOpenRead);
  } catch (const std::exception& e) {
    Fail("Unable to load XML document (" + ExceptionMessage(e) + ")");
  }
  int64_t size = file->GetSize();
  return ParseRead(
      static_cast<size_t>(size), [&](void* to) { file->ReadBuffer(to, size); }, lines, fileName);
}

// Works in two modes. With an existing object the main object is read into it; otherwise a new one
// is stored in created. When both are given the existing object wins, and when both are null only
// the header is checked.
void ReadDocument(const pugi::xml_document& doc, TLines& lines, TObject* existing, std::unique_ptr<TObject>* created,
                  const std::string& identifier, const std::string& version, bool utf8) {
  // The parse functions hand the document back by value: only here does it
  // stand where it is read.
  if (lines) lines->Attach(doc);
  pugi::xml_node root = doc.document_element();
  if (!root || identifier != root.name()) Fail("Invalid XML file identifier");
  // Versions are compared as text, so "1" and "1.0" differ. A missing attribute reads as empty
  // text.
  if (version != root.attribute("version").value()) Fail("Invalid XML file version");
  // Only the first "Object" child of the root is looked at, so the main object must come before
  // any other.
  pugi::xml_node main = root.child("Object");
  if (!main || std::string(main.attribute("name").value()) != "MainObject") Fail("Main object not found in XML file");
  if (existing) {
    XMLReadExistingObject(main, existing, TObject::StaticClassInfo(), utf8);
  } else if (created) {
    *created = XMLReadNewObject(main, TObject::StaticClassInfo(), utf8);
  }
}

bool SetDecodedText(TObject& obj, const TPropInfo& prop, std::string text);

// The items of a list that a failed read made, and theirs (a list holds no
// deeper than the reader reads).
void FreeReadItems(TObject* obj) {
  // Null items, which a "nil" element produces, fail this cast and are passed over, as is any
  // object that is not a list.
  auto* list = dynamic_cast<TVirtualCustomObjectList*>(obj);
  if (!list) return;
  // The inner lists come first: FreeItems destroys the items, and after that nothing could reach
  // what they hold.
  for (TObject* item : *list) FreeReadItems(item);
  list->FreeItems();
}

// Objects within objects, on the reading thread. Every nested object (a
// class-typed property, a list item) is read one level further down the
// stack; no file of the system comes near this depth, and a file that goes
// beyond it is refused before the stack runs out.
constexpr int kMaxObjectNesting = 256;
// Each thread has its own count, so documents read in parallel do not use up each other's depth. A
// document that a hook reads on the same thread adds to the count of the outer one.
thread_local int gObjectNesting = 0;

// Counts one level for the lifetime of a ReadPublishedProperties call. The destructor gives the
// level back on an exception too, so a failed read does not shorten the depth left for the next
// one.
class TNestingGuard {
 public:
  TNestingGuard() {
    // The test stands before the increment because a constructor that throws is never followed by
    // its destructor. With 256 levels open, the 257th is refused and the count stays at 256.
    if (gObjectNesting >= kMaxObjectNesting)
      Fail("The objects of the XML file are nested deeper than " + IntToStr(kMaxObjectNesting) + " levels");
    ++gObjectNesting;
  }
  ~TNestingGuard() { --gObjectNesting; }
  // A copy would count down twice for one count up.
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;
};

std::string OrdinalText(const TPropInfo& prop, int64_t v) {
  if (prop.Kind == TTypeKind::tkChar) return std::string(1, static_cast<char>(v));
  if (prop.Kind == TTypeKind::tkEnumeration) {
    // A value without a name in the enumeration is written as its number instead of an empty text.
    std::string name = prop.EnumType->Name(v);
    return name.empty() ? IntToStr(v) : name;
  }
  return IntToStr(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Hooks and classes

void RegisterXMLPropertyHooks(const TClassInfo& Class, TXMLPropertyHookFunctions Hooks) {
  THookRegistry& registry = HookRegistry();
  std::lock_guard<std::mutex> lock(registry.Lock);
  // A second registration for the same class replaces the first. The key is the address of the
  // class record, so the record must live as long as the registry.
  registry.ByClass[&Class] = Hooks;
}

// An object that has the interface and overrides neither method stores nothing beyond its
// properties, and hooks registered for its class are still passed over.
void IXMLPropertyHooks::WriteToXML(pugi::xml_node) const {}
void IXMLPropertyHooks::ReadFromXML(pugi::xml_node) {}

void TVirtualPersistent::Assign(const TPersistent& source) {
  const TClassInfo& own = ClassOf(*this);
  const TClassInfo& from = ClassOf(source);
  const TClassInfo* cls = nullptr;
  // Selects the class whose properties both sides have. A source of the same or a derived class
  // gives the properties of this object's class; a source of an ancestor class gives only the
  // ancestor's. Unrelated classes go to the inherited Assign.
  if (from.InheritsFrom(own))
    cls = &own;
  else if (own.InheritsFrom(from) && dynamic_cast<const TVirtualPersistent*>(&source))
    cls = &from;
  if (!cls) {
    TPersistent::Assign(source);
    return;
  }
  // The values travel as variants, and the name list leaves out class-typed properties, so nested
  // objects are not copied. If one property fails, the exception ends the loop and those before it
  // stay assigned.
  for (const std::string& name : GetAssignablePropertyNames(*cls))
    SetPropertyValue(*this, name, GetPropertyValue(source, name));
}

void TVirtualCustomObjectList::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "Items", *this, /*utf8=*/false);
}

// TObject as base class lets the list take items of any class that CreateForNode accepts. A node
// without "Items" leaves the list as it is.
void TVirtualCustomObjectList::ReadFromXML(pugi::xml_node node) {
  XMLReadObjectList(node, "Items", *this, TObject::StaticClassInfo(), /*utf8=*/false);
}

namespace {

// SourceName (the file the stream holds, when there is one) is named with
// the line in the messages of values that cannot be read.
void ReadNamedXMLStream(TStream& stream, TObject* obj, const std::string& identifier, const std::string& version,
                        bool utf8, const std::string& sourceName) {
  // Tested before parsing, because ReadDocument with neither an object nor a place for a new one
  // would check the header and end without reading anything.
  if (!obj) Fail("Object to read is nil");
  TLines lines;
  ReadDocument(ParseStream(stream, lines, sourceName), lines, obj, nullptr, identifier, version, utf8);
}

}  // namespace

void TniProp_XMLFileObject::LoadFromFile(const std::string& fileName) {
  ReadObjectFromXMLFile(fileName, this, GetFileIdentifier(), GetFileVersion(), /*utf8=*/false);
}

void TniProp_XMLFileObject::LoadFromArchive(const std::string& fileName, const std::string& password) {
  // Messages of this path stay untranslated: no language store is passed.
  LoadContainerFile(fileName, password, nullptr, [&](TStream& stream) {
    // The archive's name goes along only for the messages; the bytes come from the unpacked
    // stream.
    ReadNamedXMLStream(stream, this, GetFileIdentifier(), GetFileVersion(), /*utf8=*/false, fileName);
  });
}

void TniProp_XMLFileObject::LoadFromStream(TStream& stream) {
  ReadObjectFromXMLStream(stream, this, GetFileIdentifier(), GetFileVersion(), /*utf8=*/false);
}

void TniProp_XMLFileObject::SaveToFile(const std::string& fileName) const {
  SaveObjectToXMLFile(fileName, this, GetFileIdentifier(), GetFileVersion(), /*utf8=*/false);
}

// ---------------------------------------------------------------------------
// Whole documents

void SaveObjectToXMLFile(const std::string& fileName, const TObject* obj, const std::string& identifier,
                         const std::string& version, bool utf8) {
  // The whole document is built in memory first, so a property that cannot be written raises its
  // error before the file is touched.
  pugi::xml_document doc;
  pugi::xml_node decl = doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child(identifier.c_str());
  root.append_attribute("version") = version.c_str();
  XMLWriteObject(root, "MainObject", obj, utf8);
  std::ostringstream out;
  // The declaration node added above is written like any other node. The flag only tells pugixml
  // not to supply a default one.
  doc.save(out, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  std::string text = out.str();
  WriteWholeFile(fileName, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void ReadObjectFromXMLFile(const std::string& fileName, TObject* obj, const std::string& identifier,
                           const std::string& version, bool utf8) {
  if (!obj) Fail("Object to read is nil");
  TLines lines;
  // ParseFile fills lines through a reference and finishes before ReadDocument starts, so the
  // order in which the arguments are evaluated does not matter. The document is a temporary that
  // lives until this call ends, and lines outlives it.
  ReadDocument(ParseFile(fileName, lines), lines, obj, nullptr, identifier, version, utf8);
}

void ReadObjectFromXMLStream(TStream& stream, TObject* obj, const std::string& identifier, const std::string& version,
                             bool utf8) {
  ReadNamedXMLStream(stream, obj, identifier, version, utf8, std::string());
}

void LoadObjectFromXMLFile(const std::string& fileName, std::unique_ptr<TObject>& obj, const std::string& identifier,
                           const std::string& version, bool utf8) {
  TLines lines;
  // An object already in obj is filled in place and must have exactly the class the file names. An
  // empty obj receives a new object only after a complete read, so a failure leaves it empty.
  ReadDocument(ParseFile(fileName, lines), lines, obj.get(), &obj, identifier, version, utf8);
}

void LoadObjectFromXMLStream(TStream& stream, std::unique_ptr<TObject>& obj, const std::string& identifier,
                             const std::string& version, bool utf8) {
  TLines lines;
  ReadDocument(ParseStream(stream, lines, std::string()), lines, obj.get(), &obj, identifier, version, utf8);
}

void LoadObjectFromXMLText(const std::string& text, TObject* existing, std::unique_ptr<TObject>* created,
                           const std::string& identifier, const std::string& version, bool utf8) {
  TLines lines;
  ReadDocument(ParseDocument(text.data(), text.size(), lines, std::string()), lines, existing, created, identifier,
               version, utf8);
}

// ---------------------------------------------------------------------------
// Objects and properties

void WritePublishedProperties(const TObject* obj, pugi::xml_node node, bool utf8) {
  // A null object adds nothing to its element, which XMLWriteObject then marks as "nil".
  if (!obj) return;
  for (const TPropInfo* prop : ClassOf(*obj).Properties())
    if (prop->Readable) WritePropertyToXML(*obj, *prop, node, utf8);
  WriteHooks(*obj, node);
}

void WritePropertyToXML(const TObject& obj, const TPropInfo& prop, pugi::xml_node node, bool utf8) {
  if (prop.Kind == TTypeKind::tkClass) {
    // Class-typed properties are written whether or not they have a setter, because the reader can
    // fill an existing object in place.
    XMLWriteObject(node, prop.Name, prop.GetObj ? prop.GetObj(obj) : nullptr, utf8);
    return;
  }
  // ReadPropertyFromXML refuses a text value for a property that is not writable, so such a
  // property is rejected on saving already. A readable text property therefore needs Writable as
  // well, or the object cannot be saved.
  if (!IsTextKind(prop.Kind) || !prop.Writable)
    Fail("Unable to write property " + prop.Name + " for " + obj.ClassName());
  std::string text;
  if (!GetPropValueText(obj, prop, text)) Fail("Unable to write property " + prop.Name);
  pugi::xml_node p = node.append_child("Property");
  p.append_attribute("name") = prop.Name.c_str();
  p.append_attribute("value") = EncodeText(text, utf8).c_str();
}

void ReadPublishedProperties(TObject& obj, pugi::xml_node node, bool utf8) {
  TNestingGuard nesting;
  const TClassInfo& cls = ClassOf(obj);
  // Setters run in the order of the document, not of the class. A property the file lacks keeps
  // its value, and one that appears twice is set twice, the last value staying.
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    pugi::xml_attribute name = child.attribute("name");
    // Elements without a name and names the class does not know are skipped without an error, so
    // files with additional properties can still be read.
    if (!name) continue;
    if (const TPropInfo* prop = cls.FindProperty(name.value())) ReadPropertyFromXML(obj, child, *prop, utf8);
  }
  // The hooks come last, so they can rely on the properties already being set.
  ReadHooks(obj, node);
}

void ReadPropertyFromXML(TObject& obj, pugi::xml_node node, const TPropInfo& prop, bool utf8) {
  std::string element = node.name();
  if (element == "Property") {
    if (!prop.Writable) Fail("Unable to set value for property " + prop.Name);
    // The text is made once from the document and handed on.
    const char* value = node.attribute("value").value();
    if (!SetDecodedText(obj, prop, DecodeText(value, utf8))) {
      // The text is shortened before it is decoded, so a refused value of great length is not
      // decoded in full a second time just for the message.
      std::string message = "Unable to set property value " +
                            Utf16ToUtf8(Utf8ToUtf16(TextExcerpt(DecodeText(TextExcerpt(value, 256), utf8)))) +
                            " for property " + prop.Name;
      // A number that no value of the property can be is found in the
      // file by its place; other refusals keep their plain text.
      if (IsLostNumberOf(prop, value)) {
        // A setter that throws on a readable number gets a place too: "5" consists of digits only
        // and passes the same test.
        const std::string place = XMLNodePlace(node);
        if (!place.empty()) message += " (" + place + ")";
      }
      Fail(message);
    }
  } else if (element == "Object") {
    if (prop.Kind != TTypeKind::tkClass) Fail("Invalid node for property " + prop.Name);
    if (!prop.ClassType) Fail("Unable to find class type for property " + prop.Name);
    // A writable property gets a newly created object, while a read-only one keeps its object and
    // has it filled in the other branch.
    if (prop.Writable) {
      // The property never keeps its old object, also when the new one fails.
      prop.SetObj(obj, nullptr);
      const TClassInfo* cls = NodeClass(node, *prop.ClassType);
      // For "nil" the clearing above is already the whole result.
      if (!cls) return;
      std::unique_ptr<TObject> fresh = CreateForNode(*cls);
      TObject* raw = fresh.get();
      // The object is handed over before its contents are read, so it already belongs to the
      // property if the read fails halfway. The setter must keep the very object it is given,
      // because raw is used right after.
      prop.SetObj(obj, std::move(fresh));
      ReadPublishedProperties(*raw, node, utf8);
    } else {
      // A property without an object passes null, which is accepted only if the file says "nil" as
      // well.
      XMLReadExistingObject(node, prop.GetObj ? prop.GetObj(obj) : nullptr, *prop.ClassType, utf8);
    }
  }
  // "List", "Vector", "String" and "Matrix4x4" elements belong to the hooks.
}

pugi::xml_node XMLWriteObject(pugi::xml_node node, const std::string& name, const TObject* obj, bool utf8) {
  pugi::xml_node element = node.append_child("Object");
  if (!name.empty()) element.append_attribute("name") = name.c_str();
  WritePublishedProperties(obj, element, utf8);
  // The type is set last and so stands behind the name; attributes and child elements are kept
  // apart, so the contents written before do not matter. A null object ends as an empty element of
  // type "nil".
  element.append_attribute("type") = obj ? obj->ClassName().c_str() : kNilType;
  return element;
}

std::unique_ptr<TObject> XMLReadNewObject(pugi::xml_node node, const TClassInfo& baseClass, bool utf8) {
  const TClassInfo* cls = NodeClass(node, baseClass);
  // Null is a valid result here and means "nil"; failures raise an exception instead.
  if (!cls) return nullptr;
  std::unique_ptr<TObject> obj = CreateForNode(*cls);
  try {
    ReadPublishedProperties(*obj, node, utf8);
  } catch (...) {
    // Nobody receives the object: the items read into a list, which does not
    // own them, go with it.
    FreeReadItems(obj.get());
    throw;
  }
  return obj;
}

void XMLReadExistingObject(pugi::xml_node node, TObject* obj, const TClassInfo& baseClass, bool utf8) {
  const TClassInfo* cls = NodeClass(node, baseClass);
  if (!cls) {
    // "nil" in the file agrees only with a missing object. An existing one cannot be removed from
    // here, because the caller holds it.
    if (obj) Fail("Unable to clear object while reading");
    return;
  }
  if (!obj) Fail("Unable to assign new object while reading " + cls->Name());
  // NodeClass accepts descendants of baseClass, but an object cannot change its class in place, so
  // here the class must match exactly.
  if (obj->ClassType() != cls || obj->ClassName() != cls->Name())
    Fail("Unable to change object class type while reading " + cls->Name());
  ReadPublishedProperties(*obj, node, utf8);
}

void XMLReadObjectInto(pugi::xml_node node, const std::string& name, TObject* obj, const TClassInfo& baseClass,
                       bool utf8) {
  // Without a child of that name the object stays as it was, and no error is raised.
  if (pugi::xml_node child = XMLFindNamedChild(node, name)) XMLReadExistingObject(child, obj, baseClass, utf8);
}

// Answers the first match in document order, whatever its tag; callers check the tag themselves to
// report a wrong kind of node. Without a match the result is an empty node, which tests as false.
pugi::xml_node XMLFindNamedChild(pugi::xml_node node, const std::string& name) {
  for (pugi::xml_node child : node.children())
    if (child.type() == pugi::node_element && name == child.attribute("name").value()) return child;
  return {};
}

void XMLWriteObjectList(pugi::xml_node node, const std::string& name, const TCustomObjectList& list, bool utf8) {
  pugi::xml_node element = node.append_child("List");
  element.append_attribute("name") = name.c_str();
  // Items carry no name, since their order identifies them. Null items are written as "nil" and
  // come back as null, so the positions of the others are kept.
  for (TObject* item : list) XMLWriteObject(element, std::string(), item, utf8);
}

void XMLReadObjectList(pugi::xml_node node, const std::string& name, TCustomObjectList& list,
                       const TClassInfo& baseClass, bool utf8) {
  pugi::xml_node element = XMLFindNamedChild(node, name);
  // A missing list is not an empty list: the old items stay. Only an existing "List" element, even
  // one without children, clears them.
  if (!element) return;
  // The tag is checked before anything is freed, so a wrong node costs the list none of its items.
  if (std::string(element.name()) != "List") Fail("Invalid list node for list " + name);
  // The old items are freed whether or not the list owns them: the reader
  // replaces them, and a list that does not own its items would otherwise
  // leave them to nobody; so would a list among them.
  for (TObject* item : list) FreeReadItems(item);
  list.FreeItems();
  list.Clear();
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element) continue;
    // An item joins the list only after it has been read completely. If one fails, the list holds
    // the items before it and no half-read object.
    std::unique_ptr<TObject> item = XMLReadNewObject(child, baseClass, utf8);
    list.Add(item.release());
  }
}

void XMLWriteVector3f(pugi::xml_node node, const std::string& name, const TVector3f& v) {
  pugi::xml_node element = node.append_child("Vector");
  element.append_attribute("name") = name.c_str();
  element.append_attribute("x") = FloatToXMLStr(v.X).c_str();
  element.append_attribute("y") = FloatToXMLStr(v.Y).c_str();
  element.append_attribute("z") = FloatToXMLStr(v.Z).c_str();
}

void XMLReadVector3f(pugi::xml_node node, const std::string& name, TVector3f& v) {
  pugi::xml_node element = XMLFindNamedChild(node, name);
  // Without the element v keeps the caller's value, whereas an element with x="1" and z="3" but no
  // y gives (1, 0, 3).
  if (!element) return;
  if (std::string(element.name()) != "Vector") Fail("Invalid vector node " + name);
  // Whatever the parse gives is stored; a missing or bad attribute gives 0.
  float c[3] = {0, 0, 0};
  const char* names[3] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i)
    if (!XMLStrToSingle(element.attribute(names[i]).value(), c[i])) c[i] = 0;
  v = {c[0], c[1], c[2]};
}

void XMLWriteMatrix4x4(pugi::xml_node node, const std::string& name, const float (&m)[4][4]) {
  pugi::xml_node element = node.append_child("Matrix4x4");
  element.append_attribute("name") = name.c_str();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      // Row first, then column: the value in row 1, column 2 is stored as "m12". The reader builds
      // the names in the same way.
      std::string attr = "m" + IntToStr(r) + IntToStr(c);
      element.append_attribute(attr.c_str()) = FloatToXMLStr(m[r][c]).c_str();
    }
}

bool XMLReadMatrix4x4(pugi::xml_node node, const std::string& name, float (&m)[4][4]) {
  pugi::xml_node element = XMLFindNamedChild(node, name);
  if (!element) return false;
  if (std::string(element.name()) != "Matrix4x4") Fail("Invalid vector node " + name);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      std::string attr = "m" + IntToStr(r) + IntToStr(c);
      // XMLStrToSingle does not touch its target on failure, so without the explicit 0 the
      // caller's old value would remain in that cell.
      if (!XMLStrToSingle(element.attribute(attr.c_str()).value(), m[r][c])) m[r][c] = 0;
    }
  return true;
}

void XMLWriteMatrix4x4f(pugi::xml_node node, const std::string& name, const TMatrix4x4f& m) {
  float a[4][4];
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) a[r][c] = m[r][c];
  XMLWriteMatrix4x4(node, name, a);
}

void XMLReadMatrix4x4f(pugi::xml_node node, const std::string& name, TMatrix4x4f& m) {
  float a[4][4];
  // The local array has no initial values, so it may be copied only after a true answer, which
  // means that all 16 cells were filled.
  if (!XMLReadMatrix4x4(node, name, a)) return;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) m[r][c] = a[r][c];
}

void XMLWriteWideString(pugi::xml_node node, const std::string& name, const std::string& s, bool utf8) {
  pugi::xml_node element = node.append_child("String");
  element.append_attribute("name") = name.c_str();
  element.append_attribute("value") = EncodeText(s, utf8).c_str();
}

void XMLReadWideString(pugi::xml_node node, const std::string& name, std::string& s, bool utf8) {
  pugi::xml_node element = XMLFindNamedChild(node, name);
  if (!element) return;
  if (std::string(element.name()) != "String") Fail("Invalid string node " + name);
  std::string text = DecodeText(element.attribute("value").value(), utf8);
  // The check follows the decoding, because the stored spelling and the text itself are different
  // bytes when utf8 is set. A refused text leaves s unchanged.
  if (!IsValidUtf8(text)) Fail("The string " + name + " is not valid UTF-8");
  s = std::move(text);
}

std::string FloatToXMLStr(long double x) { return FormatGeneral(x, 15); }

bool XMLStrToDouble(const std::string& s, double& d) {
  // A comma is not taken as the decimal sign, so "1,5" is no number here. The target changes only
  // on success.
  std::optional<double> v = ParseFloat(s, /*acceptComma=*/false);
  if (!v) return false;
  d = *v;
  return true;
}

bool XMLStrToSingle(const std::string& s, float& f) {
  double d;
  // A value can fit a double and still exceed a float: "1e39" would turn into infinity and is
  // refused, while "1e-50" becomes 0 and passes.
  if (!XMLStrToDouble(s, d) || !std::isfinite(static_cast<float>(d))) return false;
  f = static_cast<float>(d);
  return true;
}

// ---------------------------------------------------------------------------
// Reflection helpers

size_t GetClassPropCount(const TClassInfo* cls) { return cls ? cls->PropertyCount() : 0; }
size_t GetObjectPropCount(const TObject* obj) { return obj ? ClassOf(*obj).PropertyCount() : 0; }

const TPropInfo* GetClassPropInfo(const TClassInfo* cls, size_t index) {
  // An index equal to the count is already outside and answers nullptr, as does a missing class.
  if (!cls || index >= cls->PropertyCount()) return nullptr;
  return cls->Properties()[index];
}

const TPropInfo* GetObjectPropInfo(const TObject* obj, size_t index) {
  return obj ? GetClassPropInfo(&ClassOf(*obj), index) : nullptr;
}

const TPropInfo* FindClassPropInfo(const TClassInfo* cls, const std::string& name) {
  return cls ? cls->FindProperty(name) : nullptr;
}

const TPropInfo* FindObjectPropInfo(const TObject* obj, const std::string& name) {
  return obj ? ClassOf(*obj).FindProperty(name) : nullptr;
}

bool GetPropValueText(const TObject& obj, const TPropInfo& prop, std::string& text) {
  if (!prop.Readable) return false;
  // Getters run code of the object's class, which may throw. An exception ends as false, and
  // WritePropertyToXML reports it with the name of the property.
  try {
    switch (prop.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64:
      case TTypeKind::tkChar:
      case TTypeKind::tkEnumeration:
        text = OrdinalText(prop, prop.GetOrd(obj));
        return true;
      case TTypeKind::tkFloat:
        text = FloatToXMLStr(prop.GetFloat(obj));
        return true;
      case TTypeKind::tkString:
      case TTypeKind::tkWString:
        text = prop.GetStr(obj);
        return true;
      case TTypeKind::tkSet:
        text = SetToText(prop.GetSet(obj), *prop.EnumType);
        return true;
      case TTypeKind::tkVariant: {
        TVariant v = prop.GetVar(obj);
        text = v.IsNull() ? kNullText : v.AsString();
        return true;
      }
      default:
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

bool SetPropValueText(TObject& obj, const TPropInfo& prop, const std::string& stored, bool utf8) {
  // Every text the writer encodes is decoded here, whatever the kind.
  return SetDecodedText(obj, prop, DecodeText(stored, utf8));
}

namespace {

// False means the value was refused, but true does not always mean it was stored. A word in place
// of a number and a char text that is not exactly one byte long answer true and leave the property
// alone, while an unknown enumeration name answers false and makes ReadPropertyFromXML fail.
bool SetDecodedText(TObject& obj, const TPropInfo& prop, std::string text) {
  if (!prop.Writable) return false;
  try {
    switch (prop.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64:
        // Unparsable numbers leave the property as it was.
        if (auto v = ParseInt(text))
          prop.SetOrd(obj, *v);
        else if (IsLostNumber(text, /*real=*/false))
          return false;
        // Reached for a stored number as well as for a word such as "abc"; only a number too large
        // for 64 bits is refused.
        return true;
      case TTypeKind::tkChar:
        if (text.size() == 1) prop.SetOrd(obj, static_cast<unsigned char>(text[0]));
        return true;
      case TTypeKind::tkEnumeration: {
        int64_t ord = prop.EnumType->Find(text);
        if (ord < 0) return false;
        prop.SetOrd(obj, ord);
        return true;
      }
      case TTypeKind::tkFloat: {
        // A word leaves the property as it was; a number beyond its range
        // or no finite number is an error.
        float f;
        double d;
        // Single properties are parsed as float so that the range check fits the type: "1e39"
        // fails for them and is fine for the other float types.
        const bool read = prop.FloatType == TFloatType::ftSingle ? XMLStrToSingle(text, f) : XMLStrToDouble(text, d);
        if (!read) return !IsLostNumber(text, /*real=*/true);
        if (prop.FloatType == TFloatType::ftSingle)
          prop.SetFloat(obj, f);
        else
          prop.SetFloat(obj, d);
        return true;
      }
      case TTypeKind::tkString:
      case TTypeKind::tkWString:
        // Texts are UTF-8 from here on: bytes that are none would fail only
        // where they are stored or shown, far from the file that held them.
        if (!IsValidUtf8(text)) return false;
        // Moved, not copied: a text may be as large as the file.
        prop.SetStr(obj, std::move(text));
        return true;
      case TTypeKind::tkSet: {
        std::optional<TSetBits> bits = TextToSet(text, *prop.EnumType);
        // One unknown name refuses the whole set, so a partly understood set is never stored.
        if (!bits) return false;
        prop.SetSet(obj, *bits);
        return true;
      }
      case TTypeKind::tkVariant:
        // Any value but the null marker comes back as text, so a variant that held the number 5
        // holds "5" after reading. A variant whose text equals the marker reads back as null.
        prop.SetVar(obj, text == kNullText ? TVariant::Null() : TVariant(text));
        return true;
      default:
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool GetPropValueVariant(const TObject& obj, const TPropInfo& prop, TVariant& value) {
  if (!prop.Readable) return false;
  try {
    switch (prop.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64:
        value = prop.GetOrd(obj);
        return true;
      case TTypeKind::tkChar:
        value = std::string(1, static_cast<char>(prop.GetOrd(obj)));
        return true;
      case TTypeKind::tkEnumeration:
        // Booleans are enumerations in the property table. They leave as real booleans, while
        // other enumerations leave as the name, or as the number where there is no name.
        if (prop.EnumType == &BooleanInfo())
          value = prop.GetOrd(obj) != 0;
        else
          value = OrdinalText(prop, prop.GetOrd(obj));
        return true;
      case TTypeKind::tkFloat:
        // Dates are stored as floats; the separate variant type lets the receiver tell them from
        // plain numbers.
        if (prop.FloatType == TFloatType::ftDateTime)
          value = TDateTime{static_cast<double>(prop.GetFloat(obj))};
        else
          value = static_cast<double>(prop.GetFloat(obj));
        return true;
      case TTypeKind::tkString:
      case TTypeKind::tkWString:
        value = prop.GetStr(obj);
        return true;
      case TTypeKind::tkSet:
        value = SetToText(prop.GetSet(obj), *prop.EnumType);
        return true;
      case TTypeKind::tkVariant:
        value = prop.GetVar(obj);
        return true;
      default:
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

bool SetPropValueVariant(TObject& obj, const TPropInfo& prop, const TVariant& value, bool utf8) {
  if (!prop.Writable) return false;
  try {
    switch (prop.Kind) {
      case TTypeKind::tkInteger:
      case TTypeKind::tkInt64:
        prop.SetOrd(obj, value.AsInt64());
        return true;
      case TTypeKind::tkChar: {
        std::string s = value.AsString();
        // Caught at the end of this same function, so the caller sees false. SetDecodedText is
        // more lenient and skips such a text.
        if (s.size() != 1) throw EConvertError("Unable to convert variant to char");
        prop.SetOrd(obj, static_cast<unsigned char>(s[0]));
        return true;
      }
      case TTypeKind::tkEnumeration: {
        // Any variant other than a string is converted to a boolean and stored as 1 or 0. A string
        // has to be one of the enumeration's names.
        if (prop.EnumType == &BooleanInfo() && value.VarType() != TVarType::varString) {
          prop.SetOrd(obj, value.AsBoolean() ? 1 : 0);
          return true;
        }
        int64_t ord = prop.EnumType->Find(value.AsString());
        if (ord < 0) return false;
        prop.SetOrd(obj, ord);
        return true;
      }
      case TTypeKind::tkFloat:
        prop.SetFloat(obj, value.AsDouble());
        return true;
      case TTypeKind::tkString:
      case TTypeKind::tkWString:
        // Only string properties are decoded here; texts for sets and enumerations are looked up
        // as they come.
        prop.SetStr(obj, DecodeText(value.AsString(), utf8));
        return true;
      case TTypeKind::tkSet: {
        std::optional<TSetBits> bits = TextToSet(value.AsString(), *prop.EnumType);
        if (!bits) return false;
        prop.SetSet(obj, *bits);
        return true;
      }
      case TTypeKind::tkVariant:
        prop.SetVar(obj, value);
        return true;
      default:
        return false;
    }
  } catch (const std::exception&) {
    return false;
  }
}

bool GetPropertyAsVariant(const TObject& obj, const std::string& name, TVariant& value) {
  const TPropInfo* prop = FindObjectPropInfo(&obj, name);
  // An unknown name, an unreadable property and a getter that throws all give the same false.
  return prop && GetPropValueVariant(obj, *prop, value);
}

bool SetPropertyFromVariant(TObject& obj, const std::string& name, const TVariant& value) {
  const TPropInfo* prop = FindObjectPropInfo(&obj, name);
  // Nothing is decoded, since variants passed by name hold plain text rather than the spelling
  // used in files.
  return prop && SetPropValueVariant(obj, *prop, value, /*utf8=*/false);
}

bool GetPropertyAsVariantAndType(const TObject& obj, const std::string& name, TVariant& value, std::string& typeName) {
  const TPropInfo* prop = FindObjectPropInfo(&obj, name);
  if (!prop || !GetPropValueVariant(obj, *prop, value)) return false;
  // Set only after the value was obtained, so typeName keeps its old content on failure.
  typeName = prop->TypeName;
  return true;
}

TVariant GetPropertyValue(const TObject& obj, const std::string& name) {
  TVariant value;
  // Turns the false answer into an exception that names property and class, which gives Assign its
  // message.
  if (!GetPropertyAsVariant(obj, name, value))
    throw EConvertError("Unable to get value for property " + Quoted(name) + " of class " + Quoted(obj.ClassName()));
  return value;
}

void SetPropertyValue(TObject& obj, const std::string& name, const TVariant& value) {
  if (!SetPropertyFromVariant(obj, name, value))
    throw EConvertError("Unable to set value for property " + Quoted(name) + " of class " + Quoted(obj.ClassName()));
}

bool GetObjectPropValue(const TObject& obj, const TPropInfo& prop, TObject*& value) {
  // False means that the property holds no objects or has no getter. An empty class-typed property
  // answers true with value set to null.
  if (prop.Kind != TTypeKind::tkClass || !prop.GetObj) return false;
  value = prop.GetObj(obj);
  return true;
}

bool GetObjectPropertyByName(const TObject& obj, const std::string& name, TObject*& value) {
  const TPropInfo* prop = FindObjectPropInfo(&obj, name);
  return prop && GetObjectPropValue(obj, *prop, value);
}

// Takes the object over in every case: when the answer is false or an exception is raised, value
// is destroyed on the way out, so the caller must not expect it back.
bool SetObjectPropValue(TObject& obj, const TPropInfo& prop, std::unique_ptr<TObject> value) {
  if (prop.Kind != TTypeKind::tkClass) return false;
  // The wrong kind of property is an ordinary false, but a class-typed property without a setter
  // raises an exception.
  if (!prop.Writable || !prop.SetObj) throw EInvalidOperation("Property " + prop.Name + " does not have a set method");
  prop.SetObj(obj, std::move(value));
  return true;
}

bool SetObjectPropertyByName(TObject& obj, const std::string& name, std::unique_ptr<TObject> value) {
  const TPropInfo* prop = FindObjectPropInfo(&obj, name);
  return prop && SetObjectPropValue(obj, *prop, std::move(value));
}

const TClassInfo& GetPropClassType(const TPropInfo& prop) {
  if (prop.Kind != TTypeKind::tkClass || !prop.ClassType)
    throw EInvalidCast("Property " + prop.Name + " is not of object type");
  return *prop.ClassType;
}

const TClassInfo& FindPropClassType(const TClassInfo& cls, const std::string& name) {
  const TPropInfo* prop = cls.FindProperty(name);
  // An unknown name raises the same exception with the same words as a property that is not
  // class-typed, so callers cannot tell the two apart.
  if (!prop) throw EInvalidCast("Property " + name + " is not of object type");
  return GetPropClassType(*prop);
}

// Class-typed properties are left out because GetPropValueVariant has no form for objects and
// would answer false, which GetPropertyValue turns into an exception. The names keep the order of
// the class's property table, and Assign sets them in that order.
std::vector<std::string> GetAssignablePropertyNames(const TClassInfo& cls) {
  std::vector<std::string> names;
  for (const TPropInfo* prop : cls.Properties())
    if (prop->Readable && prop->Kind != TTypeKind::tkClass) names.push_back(prop->Name);
  return names;
}
