#pragma once
// The Word component: every Word output of the reports goes through it. It
// writes Word documents itself as Office Open XML files (.docx), which any
// word processor opens: it reads a document or a template, keeps an
// insertion point that stands for the word processor's selection, writes
// text, rich text, pictures with captions and table rows there, and saves
// only when asked. Nothing runs in the background and the clipboard is never
// touched.
//
// A document read from outside is distrusted: a file that is no .docx
// package, a damaged or oversized archive, unsafe part names, a main part
// that is not well-formed, carries a document type declaration or has no
// body all give False with ErrorText naming the file and the reason, and
// leave the component as it was before the open. Every part that the
// component does not change (styles, numbering, settings, fonts, headers,
// footers, theme, media) is written back byte for byte.
//
// Events: OnNewDocument and OnDocumentOpen fire after a successful
// NewDocument and OpenDocument, OnDocClose when the document is closed.
// OnDocumentBeforeSave does not fire for the component's own save. The other
// events come from a word processor's user interface, which this component
// does not drive: they are kept for their handlers and never fire.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "inspection/qeRichTextModel.h"
#include "platform/Component.h"

class TDocxDocument;
class TPicture;
struct TEnhancedMetafile;

// A table of the open document: its place among all tables of the document
// in document order (nested ones included) and its row count when it was
// listed. Valid until the document is closed; RowCount is not updated by
// AddTableRow.
struct TWordTable {
  int32_t Index = 0;
  int32_t RowCount = 0;
};
using TWordTables = std::vector<TWordTable>;

// The document of an event is named by its file name (empty for a new,
// unnamed document); the window of the window events by its number.
using TWordDocumentEvent = std::function<void(TObject* sender, const std::string& doc)>;
using TWordDocumentCancelEvent = std::function<void(TObject* sender, const std::string& doc, bool& cancel)>;
using TWordDocumentBeforeSaveEvent =
    std::function<void(TObject* sender, const std::string& doc, bool& saveAsUI, bool& cancel)>;
using TWordWindowEvent = std::function<void(TObject* sender, const std::string& doc, int32_t window)>;
using TWordSelectionCancelEvent = std::function<void(TObject* sender, bool& cancel)>;

class TibWordComponentA : public TComponent {
  WB_CLASS(TibWordComponentA, TComponent)
 public:
  explicit TibWordComponentA(TComponent* owner = nullptr);
  ~TibWordComponentA() override;

  // Reads the .docx file FileName. Hidden False shows it at once (as
  // bVisible := True does).
  bool OpenDocument(const std::string& FileName, bool Hidden);
  // The same from bytes in memory; Name stands for the file in messages.
  bool OpenDocumentFromMemory(std::span<const uint8_t> Bytes, const std::string& Name, bool Hidden);
  // An existing template is opened as a new, unnamed document (a template's
  // main part becomes a document's); a missing or empty name gives a blank
  // document (A4 portrait, margins of 25 mm, the styles "Normal" and
  // "Caption").
  bool NewDocument(const std::string& TemplateFileName, bool Hidden);
  // Drops the document without saving; False without one.
  bool CloseDocument();
  // Writes the document to a new file beside FileName and moves it into
  // place only when it is complete, so that a failed save leaves what was
  // there. The document then carries that name and counts as saved.
  bool SaveDocumentAs(const std::string& FileName);

  // Bookmark names are compared without regard to ASCII case, as the word
  // processor does.
  bool BookmarkExists(const std::string& Name);
  // The insertion point at the bookmark's start; False with ErrorText when
  // the document has no such bookmark.
  bool GoToBookmark(const std::string& Name);
  // A bookmark at the insertion point, which is always collapsed (so both
  // collapse flags leave it where it is); a bookmark of that name elsewhere
  // is moved here. False for a name that is not 1 to 40 letters, digits and
  // underscores beginning with a letter.
  bool AddBookmark(const std::string& Name, bool CollapseStart = false, bool CollapseEnd = false);
  // Appends Count empty paragraphs at the end of the body, then puts the
  // insertion point at the start of the body's last paragraph.
  bool GoToEnd(int32_t Count);
  // Appends Count empty paragraphs at the end of the body (formatted as the
  // paragraph after the last one would be); the point stays.
  bool AddParagraphs(int32_t Count);
  // Text at the insertion point, which then follows it. A line feed or a
  // carriage return (or both) begins a new paragraph, a tab is a tab and a
  // vertical tab a line break; other control characters are left out.
  bool TypeText(const std::string& Text);
  // The picture as a PNG at the insertion point, Scale times the printable
  // width of the page wide and as high as its aspect keeps it, with a single
  // line around it; with a Caption, a paragraph in the style "Caption" below
  // it: "Figure ", the figure's number and the caption text. The point ends
  // after the picture.
  bool InsertBitmap(const TPicture& Bitmap, const std::string& Caption, float Scale);
  // The same for an enhanced metafile, whose own width and height give the
  // aspect.
  bool InsertMetafile(const TEnhancedMetafile& Metafile, const std::string& Caption, float Scale);

  // With WholeDocument every table that is not inside another one;
  // otherwise the innermost table that holds the insertion point, or Tables
  // left as passed when the point is in none. True with a document.
  bool GetTables(TWordTables& Tables, bool WholeDocument);
  // The insertion point at the start of the cell's first paragraph; Row and
  // Column count from 1, cells as the row holds them.
  bool SelectTableCell(const TWordTable& Table, int32_t Row, int32_t Column);
  // Inserts below the insertion point's row a row of the same structure with
  // empty cells and puts the point into its first cell; False outside a
  // table.
  bool AddTableRow();
  // The rich text's paragraphs and runs at the insertion point; the first
  // paragraph continues the point's paragraph and the last one carries the
  // rest of it. Empty rich text changes nothing and gives True.
  bool PasteRichEdit(const TRichText& Edit);

  // Shows the document with the desktop's application for .docx files; an
  // unsaved document is written to a temporary file for it first. Nothing
  // without a document.
  void Activate();

  // With a document open: whether it is unchanged since it was read or
  // saved; otherwise the state at its close.
  bool GetbDocumentSaved() const;
  bool GetbDocumentOpen() const;
  // False without a document; True when the document was shown. Setting it
  // True with a document open shows it (see Activate); setting it without a
  // document does nothing.
  bool GetbVisible() const;
  void SetbVisible(bool Value);
  const std::string& GetErrorText() const { return errorText_; }
  // The file the document was read from or last saved to; empty for a new one.
  const std::string& FileName() const;

  static void DeclareProperties(TPropertyTable<TibWordComponentA>& p) {
    WB_PROPERTY_RO(bDocumentSaved);
    WB_PROPERTY_RO(bDocumentOpen);
    WB_PROPERTY(bVisible);
    WB_PROPERTY_RO(ErrorText);
  }

  TNotifyEvent OnStartup;
  TNotifyEvent OnQuit;
  TNotifyEvent OnDocumentChange;
  TWordDocumentEvent OnDocumentOpen;
  TWordDocumentCancelEvent OnDocumentBeforeClose;
  TWordDocumentCancelEvent OnDocumentBeforePrint;
  TWordDocumentBeforeSaveEvent OnDocumentBeforeSave;
  TWordDocumentEvent OnNewDocument;
  TWordWindowEvent OnWindowActivate;
  TWordWindowEvent OnWindowDeactivate;
  TNotifyEvent OnWindowSelectionChange;
  TWordSelectionCancelEvent OnWindowBeforeRightClick;
  TWordSelectionCancelEvent OnWindowBeforeDoubleClick;
  TNotifyEvent OnDocNew;
  TNotifyEvent OnDocOpen;
  TNotifyEvent OnDocClose;

 private:
  // Name is the file's name when FileName is set, else only a name for messages.
  bool Open(std::span<const uint8_t> bytes, const std::string& name, bool asNew, bool hidden, bool fileName);
  // The whole file, or False with the reason; Kind names it in the text.
  bool ReadDocumentFile(const std::string& name, const char* kind, std::vector<uint8_t>& bytes);
  // False (ErrorText unchanged) without a document.
  bool HaveDocument() const { return document_ != nullptr; }
  bool Fail(const std::string& text);
  void Show();

  std::unique_ptr<TDocxDocument> document_;
  bool savedAtClose_ = false;
  bool visible_ = false;
  std::string errorText_;
};
