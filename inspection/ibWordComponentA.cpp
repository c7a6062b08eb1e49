/*
 * Puts the operations of TDocxDocument behind calls that answer True or False, with a stored text
 * for the reason. The ways to open a document meet in Open, which builds the new document
 * completely before it closes the old one. Editing calls test HaveDocument first and then pass the
 * work on, turning the exceptions of pictures, cells and rows into error texts. A later success
 * does not clear the text, so it has a meaning only right after a failure.
 */
#include "inspection/ibWordComponentA.h"

#include <stdlib.h>

#include <filesystem>
#include <system_error>

#include "inspection/ibWordDocxDocument.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/Picture.h"
#include "platform/ShellOpen.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TibWordComponentA);

namespace {

// Lets FileName return a reference when no document is open.
const std::string kEmpty;

// What the word processor calls a valid bookmark name.
bool ValidBookmarkName(const std::string& name) {
  // Letters are compared by ASCII range, so the result does not depend on the locale: "Table_1"
  // passes, "_Table" and "1st" fail on their first character.
  if (name.empty() || name.size() > 40) return false;
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!letter(name.front())) return false;
  for (char c : name)
    if (!letter(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  return true;
}

}  // namespace

TibWordComponentA::TibWordComponentA(TComponent* owner) : TComponent(owner) {}

TibWordComponentA::~TibWordComponentA() {
  // Going through CloseDocument makes OnDocClose fire for a document that is still open here.
  if (document_) CloseDocument();
}

// The result is false in every case, so a caller can record the reason and leave in one return
// statement.
bool TibWordComponentA::Fail(const std::string& text) {
  errorText_ = text;
  return false;
}

bool TibWordComponentA::ReadDocumentFile(const std::string& name, const char* kind, std::vector<uint8_t>& bytes) {
  const std::string what = std::string("Cannot open the Word ") + kind + " \"" + name + "\": ";
  std::error_code ec;
  // These tests come before the read so that a missing file, a folder and an oversized file each
  // get a reason of their own.
  if (name.empty() || !std::filesystem::exists(name, ec)) return Fail(what + "the file does not exist");
  if (!std::filesystem::is_regular_file(name, ec)) return Fail(what + "it is not a file");
  const auto size = std::filesystem::file_size(name, ec);
  if (ec) return Fail(what + ec.message());
  if (size > static_cast<uintmax_t>(TDocxDocument::kMaxPackageBytes))
    return Fail(what + "the file is larger than 1 GB");
  try {
    bytes = ReadWholeFile(name);
  } catch (const Exception& e) {
    return Fail(what + e.what());
  }
  return true;
}

bool TibWordComponentA::OpenDocument(const std::string& FileName, bool Hidden) {
  std::vector<uint8_t> bytes;
  // A failed read stops the chain before Open, so its reason stays in the error text and the
  // current document is untouched.
  return ReadDocumentFile(FileName, "document", bytes) && Open(bytes, FileName, false, Hidden, true);
}

bool TibWordComponentA::OpenDocumentFromMemory(std::span<const uint8_t> Bytes, const std::string& Name, bool Hidden) {
  // The last argument keeps Name out of the document's FileName, so Show treats the document as
  // one without a file.
  return Open(Bytes, Name, false, Hidden, false);
}

bool TibWordComponentA::NewDocument(const std::string& TemplateFileName, bool Hidden) {
  std::error_code ec;
  // A template that does not exist is no error here: the empty name makes Open build a blank
  // document.
  if (TemplateFileName.empty() || !std::filesystem::exists(TemplateFileName, ec))
    return Open({}, std::string(), true, Hidden, false);
  std::vector<uint8_t> bytes;
  return ReadDocumentFile(TemplateFileName, "template", bytes) && Open(bytes, TemplateFileName, true, Hidden, false);
}

bool TibWordComponentA::Open(std::span<const uint8_t> bytes, const std::string& name, bool asNew, bool hidden,
                             bool fileName) {
  std::unique_ptr<TDocxDocument> doc;
  try {
    if (asNew && name.empty()) {
      doc = TDocxDocument::Blank();
    } else {
      doc = TDocxDocument::Read(bytes);
      if (asNew) doc->MakeDocumentOfTemplate();
    }
  } catch (const Exception& e) {
    return Fail(std::string("Cannot open the Word ") + (asNew ? "template" : "document") + " \"" + name +
                "\": " + e.what());
  }
  // Only a document that was read whole replaces the one before.
  if (document_) CloseDocument();
  document_ = std::move(doc);
  if (!asNew && fileName) document_->FileName = name;
  visible_ = false;
  // The events run when document_ is already the new document but before Show, so what a handler
  // writes is part of what gets displayed.
  if (asNew) {
    if (OnNewDocument) OnNewDocument(this, std::string());
  } else {
    if (OnDocumentOpen) OnDocumentOpen(this, name);
  }
  // A Show that fails leaves only an error text; the opening still counts as a success.
  if (!hidden) Show();
  return true;
}

bool TibWordComponentA::CloseDocument() {
  if (!HaveDocument()) return false;
  // The handler still finds the document open. The saved state is taken after it, so a save made
  // by the handler counts.
  if (OnDocClose) OnDocClose(this);
  savedAtClose_ = !document_->Modified;
  document_.reset();
  visible_ = false;
  return true;
}

bool TibWordComponentA::SaveDocumentAs(const std::string& FileName) {
  if (!HaveDocument()) return false;
  if (FileName.empty()) return Fail("Cannot save the Word document: no file name is given");
  try {
    // The package is built in memory before the file is touched. Name and Modified change only
    // after the write, so a failure leaves the document as it was, unsaved changes included.
    const std::vector<uint8_t> bytes = document_->Write();
    WriteWholeFile(FileName, bytes);
  } catch (const Exception& e) {
    return Fail("Cannot save the Word document \"" + FileName + "\": " + e.what());
  }
  document_->FileName = FileName;
  document_->Modified = false;
  return true;
}

bool TibWordComponentA::BookmarkExists(const std::string& Name) {
  if (!HaveDocument()) return false;
  return document_->BookmarkExists(Name);
}

bool TibWordComponentA::GoToBookmark(const std::string& Name) {
  if (!HaveDocument()) return false;
  if (!document_->GoToBookmark(Name)) return Fail("The bookmark \"" + Name + "\" does not exist in the document");
  return true;
}

bool TibWordComponentA::AddBookmark(const std::string& Name, bool /*CollapseStart*/, bool /*CollapseEnd*/) {
  if (!HaveDocument()) return false;
  // The name is tested here because TDocxDocument::AddBookmark takes it as it comes.
  if (!ValidBookmarkName(Name))
    return Fail("\"" + Name +
                "\" is no valid bookmark name: 1 to 40 letters, digits and underscores, beginning with a letter");
  document_->AddBookmark(Name);
  return true;
}

bool TibWordComponentA::GoToEnd(int32_t Count) {
  if (!HaveDocument()) return false;
  document_->GoToEnd(Count);
  return true;
}

bool TibWordComponentA::AddParagraphs(int32_t Count) {
  if (!HaveDocument()) return false;
  document_->AddParagraphs(Count);
  return true;
}

bool TibWordComponentA::TypeText(const std::string& Text) {
  if (!HaveDocument()) return false;
  document_->TypeText(Text);
  return true;
}

bool TibWordComponentA::InsertBitmap(const TPicture& Bitmap, const std::string& Caption, float Scale) {
  if (!HaveDocument()) return false;
  if (Bitmap.Empty()) return Fail("Cannot insert the picture: it is empty");
  try {
    // The PNG is encoded inside the try as well, so an Exception from that step also ends as an
    // error text.
    document_->InsertPicture(Bitmap.SaveToPNGMemory(), "png", "image/png", Bitmap.Width(), Bitmap.Height(), Caption,
                             Scale);
  } catch (const Exception& e) {
    return Fail(std::string("Cannot insert the picture: ") + e.what());
  }
  return true;
}

bool TibWordComponentA::InsertMetafile(const TEnhancedMetafile& Metafile, const std::string& Caption, float Scale) {
  if (!HaveDocument()) return false;
  if (Metafile.Bytes.empty() || Metafile.Width <= 0 || Metafile.Height <= 0)
    return Fail("Cannot insert the metafile: it is empty");
  try {
    document_->InsertPicture(Metafile.Bytes, "emf", "image/x-emf", Metafile.Width, Metafile.Height, Caption, Scale);
  } catch (const Exception& e) {
    return Fail(std::string("Cannot insert the metafile: ") + e.what());
  }
  return true;
}

bool TibWordComponentA::GetTables(TWordTables& Tables, bool WholeDocument) {
  if (!HaveDocument()) return false;
  if (WholeDocument) {
    Tables = document_->Tables(true);
  } else {
    TWordTable table;
    if (document_->TableAtPoint(table)) Tables = {table};
  }
  return true;
}

bool TibWordComponentA::SelectTableCell(const TWordTable& Table, int32_t Row, int32_t Column) {
  if (!HaveDocument()) return false;
  try {
    document_->SelectCell(Table, Row, Column);
  } catch (const Exception& e) {
    return Fail(std::string("Cannot select the table cell: ") + e.what());
  }
  return true;
}

bool TibWordComponentA::AddTableRow() {
  if (!HaveDocument()) return false;
  try {
    document_->AddTableRow();
  } catch (const Exception& e) {
    return Fail(std::string("Cannot add a table row: ") + e.what());
  }
  return true;
}

bool TibWordComponentA::PasteRichEdit(const TRichText& Edit) {
  if (!HaveDocument()) return false;
  document_->PasteRichText(Edit);
  return true;
}

// Needs an open document, which callers have to make sure of: document_ is used without a test.
void TibWordComponentA::Show() {
  std::string target = document_->FileName;
  // A file is handed over directly only when it holds the same content as the document. The
  // temporary copy changes neither FileName nor Modified, so the document still counts as unsaved
  // afterwards.
  if (target.empty() || document_->Modified) {
    // The desktop's application reads a file: the document as it stands
    // goes to a folder of its own, which stays for that application.
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "wb-word-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so pattern holds the real folder name afterwards
    // and each call gets a new folder.
    if (ec || ::mkdtemp(pattern.data()) == nullptr) {
      errorText_ = "Cannot show the Word document: no temporary folder can be made";
      return;
    }
    // A document named "/reports/Part7.docx" appears as "Part7.docx" in the new folder, one
    // without a name as "Document.docx".
    std::string stem = std::filesystem::path(document_->FileName).stem().string();
    target = pattern + "/" + (stem.empty() ? std::string("Document") : stem) + ".docx";
    try {
      WriteWholeFile(target, document_->Write());
    } catch (const Exception& e) {
      errorText_ = std::string("Cannot show the Word document: ") + e.what();
      return;
    }
  }
  if (!ShellOpen(target)) {
    errorText_ = "Cannot show the Word document \"" + target + "\": no application could be started";
    return;
  }
  visible_ = true;
}

void TibWordComponentA::Activate() {
  if (HaveDocument()) Show();
}

// After a close the document can no longer be asked, so the state noted by CloseDocument answers;
// before the first close that is False.
bool TibWordComponentA::GetbDocumentSaved() const { return document_ ? !document_->Modified : savedAtClose_; }

bool TibWordComponentA::GetbDocumentOpen() const { return document_ != nullptr; }

bool TibWordComponentA::GetbVisible() const { return document_ && visible_; }

// Setting False only clears the flag; nothing is sent to the application that Show has started.
void TibWordComponentA::SetbVisible(bool Value) {
  if (!document_) return;
  if (Value)
    Show();
  else
    visible_ = false;
}

// The reference points into the open document and must not be kept beyond its close.
const std::string& TibWordComponentA::FileName() const { return document_ ? document_->FileName : kEmpty; }
