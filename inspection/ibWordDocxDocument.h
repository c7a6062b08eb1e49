#pragma once
// A Word document held as its .docx package: the parts of the zip archive in
// their order, the few XML parts that edits change parsed (content types,
// relationships, the main part and, for the caption style, the styles), and
// an insertion point in the main part's body. Members that no edit touches are
// written back as they were read.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "inspection/qeRichTextModel.h"
#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EDocxError, Exception);

struct TWordTable;

class TDocxDocument {
 public:
  // Largest package and part taken from outside (unpacked): far beyond any
  // report, far below what exhausts memory.
  static constexpr int64_t kMaxPackageBytes = int64_t{1} << 30;
  static constexpr int64_t kMaxPartBytes = int64_t{256} << 20;
  static constexpr int32_t kMaxParts = 10000;

  // Reads a package; EDocxError with the reason for anything that is not a
  // sound WordprocessingML package.
  static std::unique_ptr<TDocxDocument> Read(std::span<const uint8_t> bytes);
  // A blank document: A4 portrait, margins of 25 mm, styles "Normal" and "Caption".
  static std::unique_ptr<TDocxDocument> Blank();
  TDocxDocument(const TDocxDocument&) = delete;
  TDocxDocument& operator=(const TDocxDocument&) = delete;
  ~TDocxDocument();

  // A template's main part becomes a document's (content type only).
  void MakeDocumentOfTemplate();
  // The package as a zip archive.
  std::vector<uint8_t> Write();

  std::string FileName;
  // Changed since it was read or last saved.
  bool Modified = false;

  bool BookmarkExists(const std::string& name) const;
  // False when there is no such bookmark.
  bool GoToBookmark(const std::string& name);
  void AddBookmark(const std::string& name);
  void AddParagraphs(int32_t count);
  void GoToEnd(int32_t count);
  void TypeText(const std::string& text);
  // A picture part of that extension and content type at the point; Width
  // and Height give its aspect. EDocxError for a scale or size that cannot
  // be written.
  void InsertPicture(std::vector<uint8_t> bytes, const std::string& extension, const std::string& contentType,
                     double width, double height, const std::string& caption, double scale);
  // The printable width of the body's last section in EMU.
  int64_t PrintableWidthEmu() const;
  void PasteRichText(const TRichText& text);

  // Every table, or those not inside another (Outer); the innermost table
  // at the point (none outside tables).
  std::vector<TWordTable> Tables(bool outer) const;
  bool TableAtPoint(TWordTable& table) const;
  // EDocxError for a table, row or column that does not exist.
  void SelectCell(const TWordTable& table, int32_t row, int32_t column);
  // EDocxError outside a table.
  void AddTableRow();

  // The main part as it stands, for checks.
  const pugi::xml_document& MainPart() const;

 private:
  struct TPart {
    std::string Name;
    std::vector<uint8_t> Bytes;
    uint32_t DosDateTime = 0;
    // Parsed when an edit or a lookup needs it; written back only when changed.
    std::unique_ptr<pugi::xml_document> Tree;
    bool Changed = false;
  };

  TDocxDocument();
  void ReadParts(std::span<const uint8_t> bytes);
  void FindMainPart();
  TPart* FindPart(const std::string& name);
  const TPart* FindPart(const std::string& name) const;
  TPart& AddPart(const std::string& name, std::vector<uint8_t> bytes);
  // The part's XML (parsed now if it was not); EDocxError when it is not
  // well-formed or declares a document type.
  pugi::xml_document& Tree(TPart& part) const;
  pugi::xml_document& Tree(const std::string& name);
  std::string ContentTypeOf(const std::string& partName);
  void EnsureDefaultContentType(const std::string& extension, const std::string& contentType,
                                const std::string& partName);
  std::string AddRelationship(const std::string& type, const std::string& target);
  std::string RelatedPart(const std::string& typeSuffix);
  std::string Namespace(const std::string& uri, const std::string& prefix);
  void SetPoint(pugi::xml_node paragraph, pugi::xml_node before);
  void SetPointAtStart(pugi::xml_node paragraph);
  void InitialPoint();
  pugi::xml_node InsertAtPoint(const char* name);
  pugi::xml_node LastBodyParagraph(bool make);
  void SplitParagraph();
  void AddTextRuns(const std::string& text, pugi::xml_node rPr, bool paragraphBreaks);
  pugi::xml_node InheritedRunProperties() const;
  void RemoveNode(pugi::xml_node node);
  void Changed() { Modified = mainChanged_ = true; }
  // The caption style's id; FindCaptionStyle answers empty when there is
  // none, CaptionStyle adds one then.
  std::string FindCaptionStyle();
  std::string CaptionStyle();
  std::string NextStyle(const std::string& styleId);
  pugi::xml_node StylesRoot();
  int32_t FiguresBefore(pugi::xml_node paragraph) const;
  std::vector<pugi::xml_node> AllTables() const;

  std::vector<std::unique_ptr<TPart>> parts_;
  std::string mainName_;
  std::string documentRelsName_;
  bool mainChanged_ = false;
  pugi::xml_node body_;
  // The insertion point: before Before among Paragraph's children (at its
  // end when Before is empty).
  pugi::xml_node paragraph_;
  pugi::xml_node before_;
  std::map<std::string, std::string> namespaces_;
};
