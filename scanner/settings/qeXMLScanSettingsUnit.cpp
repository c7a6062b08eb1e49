/*
 * Reads the general section of the scan server's settings from an XML document, filling gaps in
 * memory as it goes, and can append such a section to a document. ReadFromXML first secures the
 * path ScanSettings/General with FindOrCreateChild, then takes each value through
 * ReadOrCreateValue. ReadScanServerScannerName runs this on a local document that is dropped
 * unsaved, and turns any failure into one exception that names the file.
 */
#include "scanner/settings/qeXMLScanSettingsUnit.h"

#include <filesystem>

#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"

namespace {

// Only element nodes count, so indentation text and XML comments between them are passed over. A
// null parent has no children and gives a null node.
pugi::xml_node FirstElementChild(pugi::xml_node parent, const std::string& name) {
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element && name == child.name()) return child;
  return {};
}

int32_t ReadInteger(const std::string& text) {
  std::optional<int64_t> value = ParseInt(text);
  // The range is checked before narrowing: 2147483648 raises the error instead of turning into a
  // negative number.
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(text) + "' is not a valid integer value");
  return static_cast<int32_t>(*value);
}

float ReadSingle(const std::string& text) { return static_cast<float>(StrToFloatAnySeparator(text)); }

std::string SingleText(float value) { return FormatGeneral(static_cast<long double>(value), 15); }

// Changes A to Z only; every other byte stays as it is, so multi-byte characters are not damaged.
std::string LowerCaseAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string CurrentFolderText() {
  std::error_code error;
  // With the error_code form a folder that cannot be determined does not throw; the path is then
  // empty and the result is a lone "\".
  std::string folder = std::filesystem::current_path(error).string();
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

}  // namespace

// Walks the path one step at a time, each found or new element becoming the parent of the next
// step. For "Scanners/ScannerList" the first round settles on "Scanners" below parent and the
// second on "ScannerList" below that. A null parent gives a null node and changes nothing.
pugi::xml_node FindOrCreateChild(pugi::xml_document& document, pugi::xml_node parent, const std::string& name,
                                 bool createWhenEmpty) {
  (void)document;
  if (!parent) return {};
  pugi::xml_node at = parent;
  size_t start = 0;
  // Path steps are taken one by one: the names come from this program, and
  // no text of a file ever becomes a query.
  while (start <= name.size()) {
    const size_t slash = name.find('/', start);
    const std::string step = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const bool last = slash == std::string::npos;
    pugi::xml_node found = FirstElementChild(at, step);
    // createWhenEmpty matters for the last step only; an empty element in the middle of the path
    // is reused. The empty element that is passed over stays in the document, ahead of the new
    // one, so a later search by name meets it first.
    if (!found || (last && createWhenEmpty && !found.first_child())) found = at.append_child(step.c_str());
    at = found;
    if (last) break;
    start = slash + 1;
  }
  return at;
}

std::string ReadOrCreateValue(pugi::xml_document& document, pugi::xml_node parent, const std::string& name,
                              const std::string& defaultText, bool indent) {
  if (!parent) return defaultText;
  // An element that is present answers with its own text even if that is empty; the default stands
  // in only for a missing one.
  if (pugi::xml_node child = FirstElementChild(parent, name)) return XMLNodeText(child);
  if (indent) IndentXMLNode(document, parent);
  pugi::xml_node child = parent.append_child(name.c_str());
  if (!defaultText.empty()) child.append_child(pugi::node_pcdata).set_value(defaultText.c_str());
  return defaultText;
}

// An object that is written without having been read therefore carries the store's default
// password.
TScanSettingsGeneral::TScanSettingsGeneral() : SuperUserPW(ScanServerSuperUserPasswordDefault()) {}

// Members are replaced one by one, so when a malformed value raises an exception the earlier ones
// already hold the file's values, the later ones keep their old ones, and Version is not reached.
void TScanSettingsGeneral::ReadFromXML(pugi::xml_document* document, const std::string& versionText) {
  if (!document) return;
  pugi::xml_document& doc = *document;
  pugi::xml_node root = doc.document_element();
  if (!root) root = doc.append_child("ScanSettingsFile");
  pugi::xml_node general =
      FindOrCreateChild(doc, FindOrCreateChild(doc, root, "ScanSettings", /*createWhenEmpty=*/true), "General",
                        /*createWhenEmpty=*/true);
  auto value = [&](const char* name, const std::string& defaultText) {
    return ReadOrCreateValue(doc, general, name, defaultText, /*indent=*/true);
  };
  // A missing name puts "Standard" into the document, while the member holds "standard".
  ScannerName = LowerCaseAscii(value("ScannerName", "Standard"));
  Priority = ReadInteger(value("Priority", "3"));
  SeqFileName = value("SeqFileName", "");
  ScanSavePath = value("ScanSavePath", "");
  GravikPath = value("GravikPath", "");
  WorkingPath = value("WorkingPath", "");
  SuperUserPW = value("SuperUserPW", ScanServerSuperUserPasswordDefault());
  CylinderDiameter = ReadSingle(value("CylinderDiameter", "10"));
  CylinderBottom = ReadSingle(value("CylinderBottom", "10"));
  CylinderHeight = ReadSingle(value("CylinderHeight", "45"));
  InitHardware = StrIsTrue(value("InitHardware", "True"));
  Language = LanguageNameToIndex(value("Language", "English"));
  // The scan server runs from its own folder, whatever the file says.
  GravikPath = CurrentFolderText();
  // GravikPath has to be final before this point, because an empty path, whether missing from the
  // file or left blank there, falls back to it.
  if (ScanSavePath.empty()) ScanSavePath = GravikPath;
  if (WorkingPath.empty()) WorkingPath = GravikPath;
  Version = versionText.empty() ? 0.0f : ReadSingle(versionText);
}

void TScanSettingsGeneral::WriteToXML(pugi::xml_document* document, pugi::xml_node parent) {
  if (!document) return;
  pugi::xml_document& doc = *document;
  // Without a parent the section is appended to the document itself.
  pugi::xml_node owner = parent ? parent : static_cast<pugi::xml_node>(doc);
  IndentXMLNode(doc, owner);
  pugi::xml_node general = owner.append_child("General");
  auto add = [&](const char* name, const std::string& text) {
    IndentXMLNode(doc, general);
    pugi::xml_node child = general.append_child(name);
    if (!text.empty()) child.append_child(pugi::node_pcdata).set_value(text.c_str());
  };
  add("ScannerName", ScannerName);
  add("Priority", IntToStr(Priority));
  add("SeqFileName", SeqFileName);
  add("ScanSavePath", ScanSavePath);
  add("GravikPath", GravikPath);
  add("SuperUserPW", SuperUserPW);
  add("WorkingPath", WorkingPath);
  add("CylinderDiameter", SingleText(CylinderDiameter));
  add("CylinderBottom", SingleText(CylinderBottom));
  add("CylinderHeight", SingleText(CylinderHeight));
  add("InitHardware", InitHardware ? "True" : "False");
  add("Language", LanguageIndexToName(Language));
}

std::string ScanServerSettingsFileName() { return GetApplicationDir() + "../Gravik/Gravik.xml"; }

std::optional<std::string> ReadScanServerScannerName() {
  return ReadScanServerScannerName(ScanServerSettingsFileName());
}

std::optional<std::string> ReadScanServerScannerName(const std::string& fileName) {
  if (!FileExists(fileName)) return std::nullopt;
  TXMLHandler handler;
  try {
    // Thrown inside the try so that the handler below adds the file's name to this reason as to
    // any other.
    if (!handler.LoadFromFile(fileName)) throw Exception(handler.LoadError());
    pugi::xml_node root = handler.Document().document_element();
    if (!root) throw Exception("the file holds no document element");
    handler.AddAttribute(root, "ver", "1.0");
    TScanSettingsGeneral general;
    // Every value is read although only the name is wanted, so a malformed "Priority" or an
    // unknown "Language" makes this call fail too.
    general.ReadFromXML(&handler.Document(), "1.0");
    return general.ScannerName;
  } catch (const std::exception& e) {
    throw Exception("The scan server's settings file " + fileName + " could not be read: " + ExceptionMessage(e));
  }
}
