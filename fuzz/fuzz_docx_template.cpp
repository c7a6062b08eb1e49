// Fuzz target of Word templates: the input is a .docx package opened from
// memory, or, when it begins with "<", the main part of a package that the
// target makes around it (so that changes reach the XML through the zip
// format's checksums). A package that opens is then worked on as a report does (text at
// its bookmark, a picture with a caption, a row added to its last table,
// rich text, a bookmark at the end) and saved; the saved file must open
// again. A refused package gives False with a text and leaves no document;
// anything else (a crash, an out-of-bounds read, an exception leaving the
// component, a saved document that cannot be read, a file written beside
// the one saved) is a fault.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "foundation/persistence/ZipComponent.h"
#include "fuzz/FuzzSupport.h"
#include "inspection/ibWordComponentA.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace {

std::vector<uint8_t> PackageAround(std::span<const uint8_t> mainPart) {
  static const std::string kTypes =
      R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
      R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
      R"(<Default Extension="xml" ContentType="application/xml"/>)"
      R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
  static const std::string kRels =
      R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
      R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
  auto bytes = [](const std::string& s) {
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  };
  TMemoryStream out;
  TZipWriter zip(out);
  zip.AddBuffer("[Content_Types].xml", bytes(kTypes), "", 0, 0);
  zip.AddBuffer("_rels/.rels", bytes(kRels), "", 0, 0);
  zip.AddBuffer("word/document.xml", mainPart, "", 0, 0);
  zip.Close();
  return out.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_docx_template");
  std::span<const uint8_t> input(data, size);
  std::vector<uint8_t> wrapped;
  if (size > 0 && data[0] == '<') {
    wrapped = PackageAround(input);
    input = wrapped;
  }
  TibWordComponentA word;
  if (!word.OpenDocumentFromMemory(input, "fuzz.docx", true)) {
    if (word.GetErrorText().empty() || word.GetbDocumentOpen()) __builtin_trap();
    return 0;
  }
  word.GoToBookmark("BM_LAST_ITEM");
  word.TypeText("Report\r\n\tline");
  TWordTables tables;
  word.GetTables(tables, true);
  if (!tables.empty()) {
    if (word.SelectTableCell(tables.back(), tables.back().RowCount, 1) && !word.AddTableRow()) __builtin_trap();
  }
  TPicture picture(3, 2, 24);
  word.InsertBitmap(picture, ": capture", 0.5f);
  TRichText rich;
  rich.Paragraphs.push_back({TRichTextAlignment::raCenter, {{"Title", "Arial", 16, true}}});
  rich.Paragraphs.push_back({TRichTextAlignment::raJustify, {{"Body", "", 10}}});
  if (!word.PasteRichEdit(rich)) __builtin_trap();
  if (!word.GoToEnd(1) || !word.AddBookmark("BM_LAST_ITEM", false, true)) __builtin_trap();
  const std::string file = scratch.File("out.docx");
  if (!word.SaveDocumentAs(file)) __builtin_trap();
  for (const auto& e : std::filesystem::directory_iterator(scratch.Folder()))
    if (e.path() != std::filesystem::path(file)) __builtin_trap();
  TibWordComponentA again;
  if (!again.OpenDocument(file, true)) __builtin_trap();
  return 0;
}
