#pragma once
// The template report: an ordered list of report items (texts, difference
// statistics, captures of the 3-D view and of a 2-D window) that is written
// into a Word document made from the user's template, at the bookmark
// "BM_LAST_ITEM", and the small previews of the items. The component knows
// nothing of the feature tree or of the view's content: the view's camera
// and placement it copies itself, everything else comes through the
// callbacks its owner sets.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "inspection/qt/TreeStateUnit.h"
#include "model/operations/OperationComponentUnit.h"

class QListWidget;
class QTextDocument;
class TCamera;
class TObjectTransform;
class TPicture;
class TMemoryStream;
class TibWordComponentA;
class TvoMultiLanguageSupport;
class TwyOpenGLWindowComponentA;
struct TEnhancedMetafile;
struct TRichText;

// The kinds of report items, by their stored byte.
enum : uint8_t {
  rkText = 1,
  rkPageBreak = 2,
  rkDifference = 3,
  rkImage = 4,
  rk3DCapture = 5,
  rk2DCapture = 6,
};

// One report item of the component's doubly linked list. Freeing an item
// unlinks it from its neighbours.
class TReportItemPointer : public TObject {
 public:
  TReportItemPointer() = default;
  ~TReportItemPointer() override;
  TReportItemPointer(const TReportItemPointer&) = delete;
  TReportItemPointer& operator=(const TReportItemPointer&) = delete;

  TReportItemPointer* Next = nullptr;
  TReportItemPointer* Prev = nullptr;
  uint8_t Kind = rkText;
  // The caption of a capture, the file name of an image, the plain text of a text.
  std::string Text;
  // Per cent of the printable width of the page.
  int32_t Scale = 10;
  // The view and the tree when a capture was taken.
  std::unique_ptr<TCamera> Camera;
  std::unique_ptr<TObjectTransform> ObjectTransform;
  std::unique_ptr<TTreeState> TreeState;
  std::unique_ptr<TPicture> Preview;
  // The rich-text content of a text item.
  std::unique_ptr<TMemoryStream> RichText;
};

// Max, mean and absolute mean of a difference map.
using TDifferenceCallback = std::function<void(float& Max, float& Mean, float& AbsMean)>;
// Renders the 3-D view into the bitmap at its size.
using TScreenCapture3DCallbackMethod = std::function<void(TPicture& Bitmap, TReportItemPointer* Item)>;
// Draws the 2-D content into the metafile; false when there is none.
using TScreenCapture2DCallbackMethod = std::function<bool(TEnhancedMetafile& Metafile, TReportItemPointer* Item)>;
// A document holding the item's rich text (previews).
using TRichTextCallbackMethod = std::function<void(std::unique_ptr<QTextDocument>& RichEdit, TReportItemPointer* Item)>;
// The item's rich text as the Word document takes it.
using TTntRichTextCallbackMethod = std::function<void(std::unique_ptr<TRichText>& RichEdit, TReportItemPointer* Item)>;
using TGetTreeStateCallbackMethod = std::function<void(TTreeState& State)>;
using TSetTreeStateCallbackMethod = std::function<void(const TTreeState& State)>;
// Formatted rich text made from lines of text.
using TConvertWideStringsToRichEditCallbackMethod =
    std::function<void(std::unique_ptr<TRichText>& RichEdit, const std::vector<std::string>& Lines)>;

class TqeReportComponentA : public TOperationComponent {
  WB_CLASS(TqeReportComponentA, TOperationComponent)
 public:
  TqeReportComponentA();
  ~TqeReportComponentA() override;

  // Items ---------------------------------------------------------------------
  TReportItemPointer* AddTextItem(const std::string& Text, int32_t Scale);
  // The stream becomes the item's.
  TReportItemPointer* AddRichTextItem(std::unique_ptr<TMemoryStream> Stream);
  TReportItemPointer* AddImageItem(const std::string& FileName);
  TReportItemPointer* AddDifferenceItem();
  // With copies of the view's camera and placement and the tree's state; the
  // caller sets scale and caption.
  TReportItemPointer* Add3DCaptureItem();
  TReportItemPointer* Add2DCaptureItem();
  // An index outside the list does nothing.
  void DeleteItem(int32_t Index);
  // Moves the item at From so that it ends at index To. False, and nothing
  // changes, without a list box, for a negative index or one not below the
  // count, with fewer than two items or From = To.
  bool MoveItem(int32_t From, int32_t To);
  void ClearItems();
  // Null outside the list.
  TReportItemPointer* GetItem(int32_t Index) const;
  int32_t GetCount() const { return count_; }
  // One line per item in the list box.
  void RefreshItemsList();
  // The list line of an item.
  std::string ItemLine(const TReportItemPointer& Item) const;

  // View and tree ---------------------------------------------------------------
  // Copies of the view's camera and placement; nulls without a view.
  void GetView(std::unique_ptr<TCamera>& Camera, std::unique_ptr<TObjectTransform>& Transform) const;
  // Puts camera and placement into the view (animated over 0.3 s first when
  // asked), repainting it when asked.
  void SetView(const TCamera& Camera, const TObjectTransform& Transform, bool Animate, bool Repaint);
  std::unique_ptr<TTreeState> GetTreeState() const;
  void SetTreeState(const TTreeState& State) const;

  // Previews --------------------------------------------------------------------
  // The cached preview, made when missing (texts and captures only); null
  // when the item has none (a 2-D capture with nothing to draw).
  TPicture* GetPreview(TReportItemPointer* Item);
  void ClearPreviews();

  // Report ------------------------------------------------------------------------
  // Does nothing: the report is written by GenerateReport.
  int32_t Execute() override;
  // Writes the items into a document made from the template; with Save into
  // OutputWordFilename, with Close the document is closed after, otherwise
  // it is shown. True when the document was made and, with Save, written;
  // otherwise ErrorText says why not.
  bool GenerateReport(bool Save, bool Close);
  void ActivateWord();
  const std::string& GetErrorText() const { return errorText_; }
  TibWordComponentA& Word() const { return *word_; }

  void RegisterLanguageKeys(TvoMultiLanguageSupport& Support, const std::string& Filter) override;
  // The component's text translated, or the English text without a store.
  std::string Text(const std::string& English) const;

  static void DeclareProperties(TPropertyTable<TqeReportComponentA>& p) {
    WB_FIELD(IncludeSelectedInfo);
    WB_FIELD(TemplateWordFilename);
    WB_FIELD(OutputWordFilename);
    WB_FIELD(PreviewBitmapWidth);
    WB_FIELD(PreviewBitmapHeight);
    WB_FIELD(ScreenCapture3DWidth);
    WB_FIELD(ScreenCapture3DHeight);
  }

  QListWidget* ItemsListBox = nullptr;
  TwyOpenGLWindowComponentA* OpenGLwindow = nullptr;
  TDifferenceCallback DifferenceCallback;
  TDifferenceCallback DifferenceSelectedCallback;
  TScreenCapture3DCallbackMethod ScreenCapture3DCallback;
  TScreenCapture2DCallbackMethod ScreenCapture2DCallback;
  TRichTextCallbackMethod RichTextCallback;
  TTntRichTextCallbackMethod TntRichTextCallback;
  TGetTreeStateCallbackMethod GetTreeStateCallback;
  TSetTreeStateCallbackMethod SetTreeStateCallback;
  TConvertWideStringsToRichEditCallbackMethod ConvertWideStringsToRichEditCallback;
  // Kept for the owner; writing does not read it.
  bool IncludeSelectedInfo = false;
  std::string TemplateWordFilename;
  std::string OutputWordFilename;
  int32_t PreviewBitmapWidth = 100;
  int32_t PreviewBitmapHeight = 100;
  int32_t ScreenCapture3DWidth = 100;
  int32_t ScreenCapture3DHeight = 100;
  TvoMultiLanguageSupport* MultiLanguageSupportComponent = nullptr;

 protected:
  // Writes the items, moving the gauge from A to B.
  void WriteItems(int32_t A, int32_t B);

 private:
  TReportItemPointer* Append(uint8_t Kind);
  TReportItemPointer* AddCapture(uint8_t Kind);
  // The item's tree state and view, without animation or repaint.
  void ApplyItemState(const TReportItemPointer& Item);
  // Half-width pictures two to a line.
  void PlacePicture(int32_t Scale);
  void WriteText(TReportItemPointer& Item);
  void WriteDifference();
  void Write3DCapture(TReportItemPointer& Item);
  void Write2DCapture(TReportItemPointer& Item);
  void MakePreview(TReportItemPointer& Item);
  void SetGauge(int32_t Position) const;

  int32_t count_ = 0;
  TReportItemPointer* first_ = nullptr;
  TReportItemPointer* last_ = nullptr;
  std::unique_ptr<TibWordComponentA> word_;
  // A half-width picture stands alone on the current line.
  bool pending_ = false;
  std::string errorText_;
};
