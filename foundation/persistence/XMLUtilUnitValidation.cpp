/*
 * Checks an XML file against a DTD that the caller names, using libxml2 instead of the pugixml
 * reader of TXMLHandler. Both files are read into memory first and parsed from there, so the
 * library's own file loading can stay blocked for the whole run. A scope object connects a
 * TFirstError to the library while parsing and validation run, and takes it away again afterwards.
 * Success needs both a positive answer of the validator and no recorded error; otherwise the
 * reason and an excerpt of the line concerned go into one message.
 */
#include <libxml/parser.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

// Line counts from 1. The initial 0 means that no place is known, and LineOf then answers the
// first line.
struct TFirstError {
  bool Set = false;
  std::string Message;
  int Line = 0;
  int Column = 0;
};

// The first error stands, since later ones are often its consequences. Warnings are passed over
// and do not make a file invalid.
void Collect(void* context, const xmlError* error) {
  auto* first = static_cast<TFirstError*>(context);
  if (first->Set || !error || error->level < XML_ERR_ERROR) return;
  first->Set = true;
  first->Message = error->message ? error->message : "unknown error";
  // The library ends its messages with a line feed, which would break the layout of the error
  // text.
  while (!first->Message.empty() && (first->Message.back() == '\n' || first->Message.back() == '\r'))
    first->Message.pop_back();
  first->Line = error->line;
  first->Column = error->int2;
}

void CollectStructured(void* context, xmlErrorPtr error) { Collect(context, error); }

// Nothing is fetched on behalf of a document: no external subset, no
// external entity, no network.
xmlParserInputPtr RefuseLoad(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

// Installs the collector and the refusing loader for one validation.
class TValidationScope {
 public:
  // The entity loader is a process-wide setting of libxml2. The initialiser list remembers the
  // current one before the body replaces it.
  explicit TValidationScope(TFirstError& first) : loader_(xmlGetExternalEntityLoader()) {
    xmlSetStructuredErrorFunc(&first, CollectStructured);
    xmlSetExternalEntityLoader(RefuseLoad);
  }
  // Leaves no pointer to the caller's TFirstError in the library, so that object has to live only
  // as long as the scope.
  ~TValidationScope() {
    xmlSetExternalEntityLoader(loader_);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
  }
  TValidationScope(const TValidationScope&) = delete;
  TValidationScope& operator=(const TValidationScope&) = delete;

 private:
  xmlExternalEntityLoader loader_;
};

// libxml2 takes a buffer's size as an int: a larger file would be parsed cut
// short. Its size is looked at first so that such a file is not read at all.
std::vector<uint8_t> ReadParsable(const std::string& fileName) {
  auto refuse = [&] { throw EReadError("The file \"" + fileName + "\" is too large to be parsed"); };
  if (GetFileSize64(fileName) > INT_MAX) refuse();
  std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  // Looked at again because the file may have grown since its size was asked; the casts to int in
  // ValidateXMLFile depend on this limit.
  if (bytes.size() > static_cast<size_t>(INT_MAX)) refuse();
  return bytes;
}

std::string LineOf(const std::vector<uint8_t>& text, int line) {
  size_t pos = 0;
  for (int l = 1; l < line && pos < text.size(); ++pos)
    if (text[pos] == '\n') ++l;
  size_t end = pos;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  return std::string(text.begin() + static_cast<std::ptrdiff_t>(pos), text.begin() + static_cast<std::ptrdiff_t>(end));
}

// The part of a long line around the error's column: a file written on one
// line must not put the whole file into the message.
std::string LineExcerpt(const std::string& line, int column) {
  constexpr size_t kLimit = 200;
  if (line.size() <= kLimit) return line;
  size_t from = column > 1 ? std::min(line.size(), static_cast<size_t>(column - 1)) : 0;
  // Starts 100 bytes before the error: column 501 of a 1000-byte line gives 500, then 400. The
  // loop then steps back over UTF-8 continuation bytes (10xxxxxx) so that no character is cut in
  // two.
  from = from > kLimit / 2 ? from - kLimit / 2 : 0;
  while (from > 0 && (static_cast<unsigned char>(line[from]) & 0xC0) == 0x80) --from;
  return (from > 0 ? "..." : "") + TextExcerpt(std::string_view(line).substr(from), kLimit);
}

}  // namespace

bool ValidateXMLFile(const std::string& rootName, const std::string& fileName, const std::string& dtdFile,
                     std::string& errorText) {
  errorText.clear();
  TFirstError first;
  std::vector<uint8_t> text, dtdText;
  try {
    text = ReadParsable(fileName);
    // A relative name that exists from the current directory is taken there; otherwise it is
    // looked for beside the XML file.
    std::filesystem::path dtdPath(dtdFile);
    if (dtdPath.is_relative() && !std::filesystem::exists(dtdPath))
      dtdPath = std::filesystem::path(fileName).parent_path() / dtdPath;
    dtdText = ReadParsable(dtdPath.string());
  } catch (const std::exception& e) {
    errorText = std::string("Error parsing XML document:\n\r") + e.what() + "\n\r";
    return false;
  }

  bool valid = false;
  {
    TValidationScope scope(first);
    xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(text.data()), static_cast<int>(text.size()), nullptr,
                                  nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlDtdPtr dtd = nullptr;
    if (doc) {
      xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
          reinterpret_cast<const char*>(dtdText.data()), static_cast<int>(dtdText.size()), XML_CHAR_ENCODING_NONE);
      // xmlIOParseDTD takes the input buffer over and frees it even when it fails, so nothing is
      // freed here.
      dtd = buffer ? xmlIOParseDTD(nullptr, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
    }
    if (doc && dtd) {
      xmlNodePtr root = xmlDocGetRootElement(doc);
      if (!root || rootName != reinterpret_cast<const char*>(root->name)) {
        // An error recorded earlier keeps its place; the wrong root element is reported only when
        // there is none.
        if (!first.Set) {
          first.Set = true;
          first.Message = "The document element is not " + rootName;
          first.Line = root ? static_cast<int>(xmlGetLineNo(root)) : 1;
        }
      } else {
        xmlValidCtxtPtr context = xmlNewValidCtxt();
        valid = context && xmlValidateDtd(context, doc, dtd) == 1;
        if (context) xmlFreeValidCtxt(context);
      }
    } else if (doc && !first.Set) {
      first.Set = true;
      first.Message = "Unable to read the document type " + dtdFile;
    }
    // The DTD was parsed on its own and does not belong to the document, so each of them has to be
    // freed.
    if (dtd) xmlFreeDtd(dtd);
    if (doc) xmlFreeDoc(doc);
  }
  if (valid && !first.Set) return true;
  errorText = "Error parsing XML document:\n\r" + TextExcerpt(first.Message, 400) + "\n\r" +
              LineExcerpt(LineOf(text, first.Line), first.Column);
  return false;
}
