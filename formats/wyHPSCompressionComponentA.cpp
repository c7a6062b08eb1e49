/*
 * Saves and loads a mesh as an XML document whose geometry is base64 text, with point annotations
 * beside it. Saving packs the model into two streams, encodes them into elements and writes the
 * finished document out; loading parses the XML, decodes the streams and unpacks them into the
 * model. Helpers report trouble by raising, the two stream methods turn that into -1 and a
 * message, and the file functions at the end pass the message on to their caller.
 */
#include "formats/wyHPSCompressionComponentA.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "formats/wyCompressionComponentB.h"
#include "formats/wyFacetOnlyFiles.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "foundation/util/voBasicUtilUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TwyHPSCompressionComponentA);

namespace {

[[noreturn]] void RaiseMissing(const char* Name) {
  throw EReadError(std::string("Invalid file, ") + Name + " section not found");
}

// Looks at direct children only and raises if there is none of that name, so callers can use the
// result unchecked.
pugi::xml_node RequireChild(pugi::xml_node Parent, const char* Name) {
  pugi::xml_node n = Parent.child(Name);
  if (!n) RaiseMissing(Name);
  return n;
}

// The sizes are compared first because std::equal reads as many characters from B as A has. The
// casts matter too, since tolower is undefined for negative char values.
bool EqualsNoCase(std::string_view A, std::string_view B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The encoding named by the XML declaration at the start of the bytes; empty
// when there is no declaration or it names none.
std::string DeclaredEncoding(std::string_view Bytes) {
  // The declaration has to start at the very first byte; after a byte order mark or a blank it is
  // not recognised and the result is empty.
  if (Bytes.substr(0, 5) != "<?xml") return {};
  const size_t end = Bytes.find("?>");
  if (end == std::string_view::npos) return {};
  const std::string_view decl = Bytes.substr(0, end);
  const size_t at = decl.find("encoding");
  if (at == std::string_view::npos) return {};
  size_t i = decl.find_first_of("\"'", at);
  if (i == std::string_view::npos) return {};
  // The value ends at the same kind of quote that opened it, so both encoding="UTF-8" and
  // encoding='UTF-8' give UTF-8.
  const size_t close = decl.find(decl[i], i + 1);
  if (close == std::string_view::npos) return {};
  return std::string(decl.substr(i + 1, close - i - 1));
}

// Single-byte documents are converted to UTF-8 here: the parser's own
// Latin-1 support leaves the characters that Windows-1252 adds in 0x80 to
// 0x9F as controls, which are not allowed in XML 1.0 text.
bool IsSingleByteEncoding(const std::string& Name) {
  for (const char* n : {"ISO-8859-1", "ISO8859-1", "ISO_8859-1", "Latin1", "Latin-1", "Windows-1252", "CP1252"})
    if (EqualsNoCase(Name, n)) return true;
  return false;
}

bool IsXMLWhitespace(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// Unpacks one CA or CC element into the model; false when its version is
// not one this reader knows.
bool ReadBinaryElement(pugi::xml_node Element, TSysModel* Model) {
  // Checked before anything else, so an unknown version leaves the model untouched and the caller
  // can try another element.
  if (std::string_view(Element.attribute("version").value()) != "1.0") return false;
  pugi::xml_node vertices = RequireChild(Element, "Vertices");
  pugi::xml_node facets = RequireChild(Element, "Facets");
  TMemoryStream vertexStream, facetStream;
  HPSBase64Decode(XMLNodeText(vertices), vertexStream);
  HPSBase64Decode(XMLNodeText(facets), facetStream);
  const std::string color = facets.attribute("color").value();
  // Without a color attribute the model keeps the colour it had. It is noted here because
  // unpacking clears the model.
  uint32_t newColor = Model->Color;
  if (!color.empty()) {
    const auto value = ParseInt(color);
    // The range spans signed and unsigned 32-bit numbers, as the writer stores the colour signed.
    // Both -1 and 4294967295 give 0xFFFFFFFF. A bad value raises before the model is changed.
    if (!value || *value < INT32_MIN || *value > UINT32_MAX)
      throw EConvertError("'" + color + "' is not a valid colour");
    newColor = static_cast<uint32_t>(*value);
  }
  TwyCompressionComponentB unpacker;
  unpacker.UnpackModel(vertexStream, facetStream, Model);
  Model->Color = newColor;
  return true;
}

void WriteAnnotations(pugi::xml_node Annotations, const TSysModel* Model) {
  if (!Model->SysObjects) return;
  for (TSysObject* o : *Model->SysObjects) {
    auto* a = dynamic_cast<TSysObjectAnnotationPoint*>(o);
    // Other kinds of objects in the list are passed over and do not reach the file.
    if (!a) continue;
    pugi::xml_node comment = Annotations.append_child("Comment");
    pugi::xml_node origin = comment.append_child("Origin");
    origin.append_child("x").text() = FormatScientific(a->UserCP->Position.X).c_str();
    origin.append_child("y").text() = FormatScientific(a->UserCP->Position.Y).c_str();
    origin.append_child("z").text() = FormatScientific(a->UserCP->Position.Z).c_str();
    comment.append_child("Text").text() = a->GetText().c_str();
  }
}

float ReadCoordinate(pugi::xml_node Origin, const char* Name) {
  const double v = StrToFloatAnySeparator(RequireChild(Origin, Name).text().get());
  // A coordinate outside the float range would place the marker nowhere.
  if (!std::isfinite(v) || std::fabs(v) > 3.4e38)
    throw EConvertError(std::string("Invalid file, annotation coordinate ") + Name + " is out of range");
  return static_cast<float>(v);
}

// All comments are read before any is added, so a bad one adds none.
void ReadAnnotations(pugi::xml_node Root, TSysModel* Model) {
  pugi::xml_node annotations = Root.child("Annotations");
  if (!annotations) return;
  // The pointers own the annotations until all have been read, so an exception part way frees
  // them.
  std::vector<std::unique_ptr<TSysObjectAnnotationPoint>> points;
  for (pugi::xml_node c = annotations.child("Comment"); c; c = c.next_sibling("Comment")) {
    pugi::xml_node origin = RequireChild(c, "Origin");
    auto a = std::make_unique<TSysObjectAnnotationPoint>();
    a->UserCP->Position = {ReadCoordinate(origin, "x"), ReadCoordinate(origin, "y"), ReadCoordinate(origin, "z")};
    a->UserCP->HasBeenSet = true;
    a->SetText(RequireChild(c, "Text").text().get());
    points.push_back(std::move(a));
  }
  if (points.empty()) return;
  if (!Model->SysObjects) Model->SysObjects = std::make_unique<TSysObjectList>();
  // release ends the vector's ownership as each annotation goes into the model's list.
  for (auto& a : points) Model->SysObjects->Add(a.release());
}

}  // namespace

void HPSBase64Encode(TStream& Stream, std::string& Text) { Base64EncodeStream(Stream, Text); }

// Whitespace is dropped first, so text that was indented or broken into lines still decodes:
// "QUJD", a line break and "REVG" give the bytes of "ABCDEF".
void HPSBase64Decode(const std::string& Text, TMemoryStream& Stream) {
  std::string packed;
  packed.reserve(Text.size());
  for (char c : Text)
    if (!IsXMLWhitespace(c)) packed.push_back(c);
  Base64DecodeToStream(packed, Stream);
}

// Returns 0 on success, or -1 with the reason in MessageString. Packing renumbers the Tag fields
// of the model's vertices as a side effect.
int32_t TwyHPSCompressionComponentA::SaveToStream(TSysModel* Model, TMemoryStream& Stream) {
  try {
    // Comes first, so a refused model is neither packed nor renumbered.
    RefusePointModel(*Model, "HPS");
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("HPS");
    root.append_attribute("version") = "1.0";
    pugi::xml_node packed = root.append_child("Packed_geometry");
    packed.append_child("Schema").text() = "CA";
    pugi::xml_node ca = packed.append_child("Binary_data").append_child("CA");
    ca.append_attribute("version") = "1.0";

    TMemoryStream vertexStream, facetStream;
    TwyCompressionComponentB packer;
    packer.PackModel(Model, vertexStream, facetStream);
    std::string text;
    pugi::xml_node vertices = ca.append_child("Vertices");
    vertices.append_attribute("vertex_count") = IntToStr(Model->Vertices.Count).c_str();
    // This is the size of the binary stream before encoding, not the length of the base64 text.
    // The loader here reads neither this attribute nor the counts.
    vertices.append_attribute("base64_encoded_bytes") = IntToStr(vertexStream.GetSize()).c_str();
    HPSBase64Encode(vertexStream, text);
    vertices.text() = text.c_str();
    pugi::xml_node facets = ca.append_child("Facets");
    facets.append_attribute("facet_count") = IntToStr(Model->Facets.Count).c_str();
    facets.append_attribute("base64_encoded_bytes") = IntToStr(facetStream.GetSize()).c_str();
    // Written as a signed number, so 0xFFFFFFFF appears as -1; the reader takes either form.
    facets.append_attribute("color") = IntToStr(static_cast<int32_t>(Model->Color)).c_str();
    HPSBase64Encode(facetStream, text);
    facets.text() = text.c_str();
    WriteAnnotations(root.append_child("Annotations"), Model);

    std::ostringstream out;
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    const std::string bytes = out.str();
    // The target is cleared only once the whole document exists, so a failure while packing or
    // building it leaves the earlier content in place.
    Stream.Clear();
    Stream.WriteBuffer(bytes.data(), bytes.size());
    return 0;
  } catch (const Exception& e) {
    MessageString = e.Message();
    return -1;
  }
}

// Reads the stream from its start, whatever its position, and returns 0, or -1 with the reason in
// MessageString.
int32_t TwyHPSCompressionComponentA::LoadFromStream(TSysModel* Model, TStream& Stream) {
  try {
    // Declared ahead of the span so that bytes placed in it last as long as the views of them.
    std::vector<uint8_t> holder;
    Stream.SetPosition(0);
    const std::span<const uint8_t> bytes = StreamBytesFromPosition(Stream, holder);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    pugi::xml_document doc;
    pugi::xml_parse_result result;
    // The declaration is read from the raw bytes because the choice of conversion must be made
    // before parsing.
    if (IsSingleByteEncoding(DeclaredEncoding(text))) {
      const std::string utf8 = Cp1252ToUtf8(text);
      // The encoding is passed explicitly, as the text is UTF-8 by now while its declaration still
      // names the old one. load_buffer makes its own copy, so utf8 may end with this block.
      result = doc.load_buffer(utf8.data(), utf8.size(), XMLParseOptions(), pugi::encoding_utf8);
    } else {
      // With no encoding given, the parser works it out from the bytes.
      result = doc.load_buffer(text.data(), text.size(), XMLParseOptions());
    }
    if (!result)
      throw EReadError(std::string("Invalid file, ") + result.description() + " at offset " + IntToStr(result.offset));
    pugi::xml_node root = doc.child("HPS");
    if (!root) RaiseMissing("HPS");
    // An empty model would pass for the file's content.
    if (std::string_view(root.attribute("version").value()) != "1.0")
      throw EReadError("HPS file of version \"" + std::string(root.attribute("version").value()) +
                       "\", which this program does not read: nothing was read");
    ReadGeometry(root, Model);
    return 0;
  } catch (const Exception& e) {
    MessageString = e.Message();
    return -1;
  }
}

// The mesh goes first because unpacking starts by clearing the model; the annotations are then
// added to the result.
void TwyHPSCompressionComponentA::ReadGeometry(pugi::xml_node Root, TSysModel* Model) {
  ReadMesh(Root, Model);
  ReadAnnotations(Root, Model);
}

// Prefers CC and falls back on CA. If only one of them is present it must be readable, and its
// error reaches the caller.
void TwyHPSCompressionComponentA::ReadMesh(pugi::xml_node Root, TSysModel* Model) {
  pugi::xml_node binary = RequireChild(RequireChild(Root, "Packed_geometry"), "Binary_data");
  pugi::xml_node cc = binary.child("CC");
  pugi::xml_node ca = binary.child("CA");
  if (!cc && !ca) RaiseMissing("CA");
  // Turns an unknown version into an error, for use where no other element is left to try.
  auto read = [Model](pugi::xml_node Element) {
    if (!ReadBinaryElement(Element, Model))
      throw EReadError("HPS file: its " + std::string(Element.name()) + " element has the version \"" +
                       Element.attribute("version").value() + "\", which this program does not read: nothing was read");
  };
  if (cc) {
    if (!ca) {
      read(cc);
      return;
    }
    try {
      // Here an unknown version is no error: the false result simply leads on to the CA element
      // below.
      if (ReadBinaryElement(cc, Model)) return;
    } catch (const Exception&) {
      // The CA element beside it holds the same mesh.
    }
  }
  // Reached with CA alone or after CC failed. A failed unpack leaves the model empty, and this one
  // clears it again before filling it.
  read(ca);
}

// Returns 0 without doing anything if the extension is not HPS in either case of letters, 1 when
// the file is written and -1 on failure.
int32_t SaveModelToHPS(const std::string& FileName, TSysModel* Model, TGauge*, std::string* MessageText) {
  if (ExtractFileExtUpper(FileName) != "HPS") return 0;
  TwyHPSCompressionComponentA writer;
  // The document is built in memory first, so a model that cannot be saved does not touch the file
  // on disk.
  TMemoryStream memory;
  std::string message;
  if (writer.SaveToStream(Model, memory) == 0) {
    try {
      memory.SaveToFile(NativePath(FileName));
      // Comes after the write, as the warning speaks of a file that has been saved.
      WarnVerticesNotSaved(*Model, "HPS");
      return 1;
    } catch (const Exception& e) {
      message = e.Message();
    }
  } else {
    message = writer.GetMessageString();
  }
  // The caller may pass null if it does not want the text; on success the string is left as it
  // was.
  if (MessageText) *MessageText = message;
  return -1;
}

// Uses the same results as saving: 0 for another extension, 1 for a loaded model and -1 with a
// message.
int32_t LoadModelFromHPS(const std::string& FileName, TSysModel* Model, TGauge*, std::string* MessageText) {
  if (ExtractFileExtUpper(FileName) != "HPS") return 0;
  TwyHPSCompressionComponentA reader;
  std::string message;
  // Covers a file that cannot be read into memory; trouble with its content comes back as the -1
  // of LoadFromStream instead.
  try {
    TMemoryStream memory;
    memory.LoadFromFile(NativePath(FileName));
    if (reader.LoadFromStream(Model, memory) == 0) return 1;
    message = reader.GetMessageString();
  } catch (const Exception& e) {
    message = e.Message();
  }
  if (MessageText) *MessageText = message;
  return -1;
}
