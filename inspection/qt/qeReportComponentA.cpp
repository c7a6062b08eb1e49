/*
 * Keeps an ordered list of report items, writes it into a Word document and makes small previews
 * of the items. GenerateReport opens the template or an empty document, lets WriteItems send the
 * items in list order, then saves and closes or activates. The writers share two pieces of state:
 * a bookmark marking where the last item ended, and pending_, true while a half-width picture
 * waits for a neighbour. Captures and previews apply an item's tree state and view before the
 * callbacks draw, so GenerateReport and GetPreview copy the current ones first and put them back
 * afterwards.
 */
#include "inspection/qt/qeReportComponentA.h"

#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QRectF>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "inspection/ibWordComponentA.h"
#include "inspection/qeRichTextModel.h"
#include "model/core/ibObjectTransform.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "view/ibCamera.h"
#include "view/qt/MetafileDrawQt.h"
#include "view/qt/RichTextBitmapQt.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TqeReportComponentA);

namespace {

// Each writer goes to this bookmark, inserts and sets it again behind the new content; a writer
// that left out the last step would have the next item start from the old place.
constexpr const char* kBookmark = "BM_LAST_ITEM";
constexpr const char* kReportComponentAKeyPrefix = "Mordana_qeReportComp_";
// Each text is both the English default and the end of its translation key. A text handed to
// Text() has to stand here too, or RegisterLanguageKeys does not register it; rewording one
// changes its key.
constexpr const char* kReportComponentATexts[] = {"Text",
                                                  "Page break",
                                                  "Difference information",
                                                  "Image",
                                                  "3D screen capture",
                                                  "2D screen capture",
                                                  "Template word document",
                                                  "does not exist; an empty word document is applied.",
                                                  "Difference info",
                                                  "Max. dist.",
                                                  "Mean dist.",
                                                  "Absolute mean dist.",
                                                  "Difference info (selected area)"};

int32_t RoundToInt(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The text without its control characters, so that it fits on one list line.
std::string WithoutControls(const std::string& text) {
  // Bytes are compared as unsigned: where char is signed, the bytes of UTF-8 letters beyond ASCII
  // are negative and would be dropped with the control characters. A line break between a and b
  // gives "ab".
  std::string out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32) out += c;
  return out;
}

}  // namespace

TReportItemPointer::~TReportItemPointer() {
  if (Prev != nullptr) Prev->Next = Next;
  if (Next != nullptr) Next->Prev = Prev;
}

TqeReportComponentA::TqeReportComponentA() : word_(std::make_unique<TibWordComponentA>()) {}

TqeReportComponentA::~TqeReportComponentA() {
  // The word component drops an open document without saving.
  while (first_ != nullptr) {
    TReportItemPointer* item = first_;
    first_ = item->Next;
    delete item;
  }
}

// ---------------------------------------------------------------------------
// Items

TReportItemPointer* TqeReportComponentA::Append(uint8_t Kind) {
  auto* item = new TReportItemPointer();
  item->Kind = Kind;
  item->Prev = last_;
  if (last_ != nullptr)
    last_->Next = item;
  else
    first_ = item;
  last_ = item;
  ++count_;
  return item;
}

TReportItemPointer* TqeReportComponentA::AddTextItem(const std::string& Text, int32_t Scale) {
  TReportItemPointer* item = Append(rkText);
  item->Text = Text;
  item->Scale = Scale;
  RefreshItemsList();
  return item;
}

TReportItemPointer* TqeReportComponentA::AddRichTextItem(std::unique_ptr<TMemoryStream> Stream) {
  TReportItemPointer* item = Append(rkText);
  item->RichText = std::move(Stream);
  RefreshItemsList();
  return item;
}

TReportItemPointer* TqeReportComponentA::AddImageItem(const std::string& FileName) {
  TReportItemPointer* item = Append(rkImage);
  item->Text = FileName;
  RefreshItemsList();
  return item;
}

TReportItemPointer* TqeReportComponentA::AddDifferenceItem() {
  // No figures are kept with the item: WriteDifference asks for them when the report is written.
  TReportItemPointer* item = Append(rkDifference);
  RefreshItemsList();
  return item;
}

TReportItemPointer* TqeReportComponentA::AddCapture(uint8_t Kind) {
  TReportItemPointer* item = Append(Kind);
  if (OpenGLwindow != nullptr) {
    OpenGLwindow->MakeCurrent();
    GetView(item->Camera, item->ObjectTransform);
    OpenGLwindow->ReleaseCurrent();
  }
  item->TreeState = GetTreeState();
  RefreshItemsList();
  return item;
}

TReportItemPointer* TqeReportComponentA::Add3DCaptureItem() { return AddCapture(rk3DCapture); }
TReportItemPointer* TqeReportComponentA::Add2DCaptureItem() { return AddCapture(rk2DCapture); }

TReportItemPointer* TqeReportComponentA::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= count_) return nullptr;
  TReportItemPointer* item = first_;
  for (int32_t i = 0; i < Index; ++i) item = item->Next;
  return item;
}

void TqeReportComponentA::DeleteItem(int32_t Index) {
  TReportItemPointer* item = GetItem(Index);
  if (item == nullptr) return;
  // The ends move before the delete, since the destructor mends only the neighbours' links.
  if (item == first_) first_ = item->Next;
  if (item == last_) last_ = item->Prev;
  delete item;
  --count_;
  RefreshItemsList();
}

// To is the item's index after the move. In A B C D, moving 0 to 2 takes A out, finds D at 2 among
// the remaining three and puts A before it: B C A D. Moving 0 to 3 finds nothing at 3 and appends:
// B C D A.
bool TqeReportComponentA::MoveItem(int32_t From, int32_t To) {
  // At least two items are required, so one remains once the moved item is out and last_ is not
  // null below.
  if (ItemsListBox == nullptr || From < 0 || To < 0 || count_ < 2 || std::max(From, To) >= count_ || From == To)
    return false;
  TReportItemPointer* item = GetItem(From);
  // Out of the list...
  if (item->Prev != nullptr)
    item->Prev->Next = item->Next;
  else
    first_ = item->Next;
  if (item->Next != nullptr)
    item->Next->Prev = item->Prev;
  else
    last_ = item->Prev;
  item->Prev = item->Next = nullptr;
  // Lowered so that GetItem(To) measures To against the shortened list and answers null for the
  // last position.
  --count_;
  // ... and in again before the item that now stands at To, or last.
  if (TReportItemPointer* before = GetItem(To)) {
    item->Next = before;
    item->Prev = before->Prev;
    if (before->Prev != nullptr)
      before->Prev->Next = item;
    else
      first_ = item;
    before->Prev = item;
  } else {
    item->Prev = last_;
    last_->Next = item;
    last_ = item;
  }
  ++count_;
  RefreshItemsList();
  return true;
}

void TqeReportComponentA::ClearItems() {
  while (first_ != nullptr) {
    TReportItemPointer* item = first_;
    first_ = item->Next;
    delete item;
  }
  last_ = nullptr;
  count_ = 0;
  if (ItemsListBox != nullptr) ItemsListBox->clear();
}

std::string TqeReportComponentA::ItemLine(const TReportItemPointer& Item) const {
  switch (Item.Kind) {
    case rkText:
      return Text("Text") + " (" + WithoutControls(Item.Text) + ")";
    case rkPageBreak:
      return Text("Page break");
    case rkDifference:
      return Text("Difference information");
    case rkImage:
      return Text("Image") + " (" + Item.Text + ")";
    case rk3DCapture:
    case rk2DCapture: {
      std::string line = Text(Item.Kind == rk3DCapture ? "3D screen capture" : "2D screen capture");
      if (!Item.Text.empty()) line += " (" + Item.Text + ")";
      return line;
    }
    default:
      return std::string();
  }
}

void TqeReportComponentA::RefreshItemsList() {
  if (ItemsListBox == nullptr) return;
  ItemsListBox->clear();
  for (const TReportItemPointer* item = first_; item != nullptr; item = item->Next)
    ItemsListBox->addItem(QString::fromStdString(ItemLine(*item)));
}

// ---------------------------------------------------------------------------
// View and tree

void TqeReportComponentA::GetView(std::unique_ptr<TCamera>& Camera,
                                  std::unique_ptr<TObjectTransform>& Transform) const {
  // Null on return means that the window or that part of it is absent; callers restore a view only
  // when both are there.
  Camera.reset();
  Transform.reset();
  if (OpenGLwindow == nullptr) return;
  if (OpenGLwindow->Camera) Camera.reset(OpenGLwindow->Camera->Clone());
  if (OpenGLwindow->ObjectTransform) Transform.reset(OpenGLwindow->ObjectTransform->Clone());
}

void TqeReportComponentA::SetView(const TCamera& Camera, const TObjectTransform& Transform, bool Animate,
                                  bool Repaint) {
  TwyOpenGLWindowComponentA* view = OpenGLwindow;
  if (view == nullptr || !view->Camera || !view->ObjectTransform) return;
  if (Animate) view->AnimateTransformTo(Transform, /*Aligned=*/true, 0.3f);
  const bool current = view->MakeCurrent();
  view->Camera->Assign(Camera);
  view->ObjectTransform->Assign(Transform);
  if (current) view->SetupViewMatrices();
  if (Repaint) view->Repaint();
  if (current) view->ReleaseCurrent();
}

// Answers an object even without a callback, so callers dereference it untested.
std::unique_ptr<TTreeState> TqeReportComponentA::GetTreeState() const {
  auto state = std::make_unique<TTreeState>();
  if (GetTreeStateCallback) GetTreeStateCallback(*state);
  return state;
}

void TqeReportComponentA::SetTreeState(const TTreeState& State) const {
  if (SetTreeStateCallback) SetTreeStateCallback(State);
}

void TqeReportComponentA::ApplyItemState(const TReportItemPointer& Item) {
  if (Item.TreeState) SetTreeState(*Item.TreeState);
  // Neither animated nor repainted: the state is applied for the callbacks to draw, not for the
  // screen. Without both a camera and a transform the previous view stays.
  if (Item.Camera && Item.ObjectTransform) SetView(*Item.Camera, *Item.ObjectTransform, false, false);
}

// ---------------------------------------------------------------------------
// Texts

std::string TqeReportComponentA::Text(const std::string& English) const {
  if (MultiLanguageSupportComponent == nullptr) return English;
  return MultiLanguageSupportComponent->Translate(kReportComponentAKeyPrefix + English, English);
}

void TqeReportComponentA::RegisterLanguageKeys(TvoMultiLanguageSupport& Support, const std::string& Filter) {
  TOperationComponent::RegisterLanguageKeys(Support, Filter);
  for (const char* english : kReportComponentATexts)
    Support.RegisterText(kReportComponentAKeyPrefix + std::string(english), english, Filter, true);
}

int32_t TqeReportComponentA::Execute() { return 0; }

// ---------------------------------------------------------------------------
// Report

void TqeReportComponentA::SetGauge(int32_t Position) const {
  if (ProgressGauge != nullptr) ProgressGauge->SetProgress(Position);
}

// True only when a document was opened or made and, with Save, the final save succeeded. Otherwise
// errorText_ holds the first failure noted or a general sentence.
bool TqeReportComponentA::GenerateReport(bool Save, bool Close) {
  errorText_.clear();
  const int32_t p0 = ProgressStart, p1 = ProgressEnd;
  SetGauge(p0);
  if (Save && OutputWordFilename.empty()) {
    errorText_ = "No output document is named; nothing was written.";
    SetGauge(p1);
    return false;
  }
  // The first failure of the document itself is the reason given; the
  // report goes on as far as it can.
  std::string failure;
  // Takes the Word component's text at the first failure, before a later call can replace it, and
  // hands the answer through so that it can wrap a call.
  const auto note = [&](bool ok) {
    if (!ok && failure.empty()) failure = word_->GetErrorText();
    return ok;
  };
  std::error_code error;
  bool haveDocument = false;
  // With the error code, exists does not throw; a path that cannot be examined counts as missing
  // and the empty document is used.
  if (!TemplateWordFilename.empty() && std::filesystem::exists(TemplateWordFilename, error)) {
    haveDocument = note(word_->OpenDocument(TemplateWordFilename, /*Hidden=*/true));
    // The output is a copy of the template from the start.
    if (Save && haveDocument) note(word_->SaveDocumentAs(OutputWordFilename));
  } else {
    if (!TemplateWordFilename.empty())
      ShowMessageWide(Text("Template word document") + " " + TemplateWordFilename + " " +
                      Text("does not exist; an empty word document is applied."));
    haveDocument = note(word_->NewDocument("", /*Hidden=*/true));
    // A new document has no bookmark yet, while the writers start from one. In a template none is
    // added here.
    word_->AddBookmark(kBookmark);
  }
  // Opening takes the first half of the gauge and the items go up to nine tenths: from 0 to 100, a
  // is 50 and b is 90.
  const int32_t a = RoundToInt(p0 + 0.5 * (p1 - p0)), b = RoundToInt(p0 + 0.9 * (p1 - p0));
  SetGauge(a);
  // Writing applies every capture's tree and view; the user's come back after.
  const std::unique_ptr<TTreeState> tree = GetTreeState();
  std::unique_ptr<TCamera> camera;
  std::unique_ptr<TObjectTransform> transform;
  GetView(camera, transform);
  WriteItems(a, b);
  SetTreeState(*tree);
  if (camera && transform) {
    SetView(*camera, *transform, false, false);
    // SetView was told not to repaint, so the redraw is asked for here. Both copies exist only
    // when GetView found a window, which is why the pointer is not tested.
    OpenGLwindow->Invalidate();
  }
  SetGauge(b);
  bool saved = !Save;
  if (Save && haveDocument) saved = note(word_->SaveDocumentAs(OutputWordFilename));
  if (Close)
    word_->CloseDocument();
  else
    word_->Activate();
  SetGauge(p1);
  if (haveDocument && saved) return true;
  errorText_ = failure.empty() ? "The report document was not written." : failure;
  return false;
}

void TqeReportComponentA::ActivateWord() { word_->Activate(); }

void TqeReportComponentA::WriteItems(int32_t A, int32_t B) {
  // A picture left waiting at the end of an earlier report must not pair up with one in this
  // document.
  pending_ = false;
  if (ItemsListBox == nullptr) return;
  int32_t i = 0;
  for (TReportItemPointer* item = first_; item != nullptr; item = item->Next) {
    switch (item->Kind) {
      case rkText:
        WriteText(*item);
        break;
      case rkDifference:
        WriteDifference();
        break;
      case rk3DCapture:
        Write3DCapture(*item);
        break;
      case rk2DCapture:
        Write2DCapture(*item);
        break;
      default:  // page breaks and images are not written
        break;
    }
    ++i;
    // Four items between 50 and 90 set 60, 70, 80 and 90. The cast keeps the division from
    // dropping fractions, and count_ is at least 1 inside the loop.
    SetGauge(RoundToInt(A + static_cast<double>(i) * (B - A) / count_));
  }
}

void TqeReportComponentA::WriteText(TReportItemPointer& Item) {
  if (!TntRichTextCallback) return;
  std::unique_ptr<TRichText> edit;
  TntRichTextCallback(edit, &Item);
  word_->GoToBookmark(kBookmark);
  // GoToEnd gets 2 rather than 1 while a half-width picture is still waiting; the text then ends
  // the wait.
  word_->GoToEnd(pending_ ? 2 : 1);
  if (edit) word_->PasteRichEdit(*edit);
  word_->AddBookmark(kBookmark, false, true);
  pending_ = false;
}

void TqeReportComponentA::WriteDifference() {
  float max = 0, mean = 0, absMean = 0, selMax = 0, selMean = 0, selAbsMean = 0;
  if (DifferenceCallback) DifferenceCallback(max, mean, absMean);
  if (DifferenceSelectedCallback) DifferenceSelectedCallback(selMax, selMean, selAbsMean);
  word_->GoToBookmark(kBookmark);
  word_->GoToEnd(pending_ ? 2 : 1);
  const auto block = [&](const std::string& heading, float vMax, float vMean, float vAbsMean) {
    const std::vector<std::string> lines = {heading + ":", Text("Max. dist.") + Format(": %3.3f", {vMax}),
                                            Text("Mean dist.") + Format(": %3.3f", {vMean}),
                                            Text("Absolute mean dist.") + Format(": %3.3f", {vAbsMean})};
    std::unique_ptr<TRichText> edit;
    if (ConvertWideStringsToRichEditCallback) ConvertWideStringsToRichEditCallback(edit, lines);
    if (!edit) return;
    word_->PasteRichEdit(*edit);
    word_->AddBookmark(kBookmark, false, true);
    pending_ = false;
  };
  block(Text("Difference info"), max, mean, absMean);
  // The second block appears only for figures that add something: three zeros count as no
  // selection, and figures equal to the overall ones would repeat the first block.
  const bool anySelected = selMax != 0 || selMean != 0 || selAbsMean != 0;
  const bool differs = selMax != max || selMean != mean || selAbsMean != absMean;
  if (anySelected && differs) block(Text("Difference info (selected area)"), selMax, selMean, selAbsMean);
}

void TqeReportComponentA::PlacePicture(int32_t Scale) {
  // Three pictures in a row at 48: the first sets pending_ and calls GoToEnd(2), the second
  // follows after two blanks and clears it, the third starts over. Another scale, such as 100,
  // calls GoToEnd(2) and ends the wait.
  const bool halfWidth = std::fabs(Scale - 48.0) <= 0.01;
  if (!halfWidth) {
    word_->GoToEnd(2);
    pending_ = false;
  } else if (pending_) {
    // Beside the picture before, on the same line.
    word_->TypeText("  ");
    pending_ = false;
  } else {
    pending_ = true;
    word_->GoToEnd(2);
  }
}

void TqeReportComponentA::Write3DCapture(TReportItemPointer& Item) {
  TPicture bitmap(ScreenCapture3DWidth, ScreenCapture3DHeight, 24);
  // Applied before the callback, so that it finds the item's tree and view in place.
  ApplyItemState(Item);
  if (ScreenCapture3DCallback) ScreenCapture3DCallback(bitmap, &Item);
  word_->GoToBookmark(kBookmark);
  PlacePicture(Item.Scale);
  // Scale is a percentage: 48 becomes 0.48.
  word_->InsertBitmap(bitmap, Item.Text, static_cast<float>(Item.Scale) / 100.0f);
  word_->AddBookmark(kBookmark, false, true);
}

void TqeReportComponentA::Write2DCapture(TReportItemPointer& Item) {
  TEnhancedMetafile metafile;
  metafile.Width = 100;
  metafile.Height = 100;
  ApplyItemState(Item);
  // Without a metafile the method leaves before touching the document, so the bookmark and
  // pending_ still fit the item before.
  if (!ScreenCapture2DCallback || !ScreenCapture2DCallback(metafile, &Item)) return;
  word_->GoToBookmark(kBookmark);
  PlacePicture(Item.Scale);
  word_->InsertMetafile(metafile, Item.Text, static_cast<float>(Item.Scale) / 100.0f);
  word_->AddBookmark(kBookmark, false, true);
}

// ---------------------------------------------------------------------------
// Previews

namespace {

// The picture cut (or widened with white) to Width x Height from its top left.
std::unique_ptr<TPicture> CutTo(const TPicture& picture, int32_t width, int32_t height) {
  // Only 24-bit pictures are copied. Cutting 120 by 80 to 100 by 100 copies 80 rows at the
  // narrower width and leaves 20 rows as the new picture began.
  auto out = std::make_unique<TPicture>(width, height, 24);
  const int32_t rows = std::min(height, picture.Height());
  const int32_t bytes = std::min(out->RowBytes(), picture.RowBytes());
  if (picture.BitCount() == 24)
    for (int32_t y = 0; y < rows; ++y) std::copy_n(picture.ScanLine(y), bytes, out->ScanLine(y));
  return out;
}

}  // namespace

// The item keeps and owns its preview; the pointer is good until ClearPreviews or the item's
// deletion. Kinds without a preview give null, and so do items whose preview could not be made,
// which are tried again on the next call.
TPicture* TqeReportComponentA::GetPreview(TReportItemPointer* Item) {
  if (Item == nullptr) return nullptr;
  if (!Item->Preview && (Item->Kind == rkText || Item->Kind == rk3DCapture || Item->Kind == rk2DCapture)) {
    const std::unique_ptr<TTreeState> tree = GetTreeState();
    std::unique_ptr<TCamera> camera;
    std::unique_ptr<TObjectTransform> transform;
    GetView(camera, transform);
    MakePreview(*Item);
    if (camera && transform) SetView(*camera, *transform, false, false);
    SetTreeState(*tree);
  }
  return Item->Preview.get();
}

void TqeReportComponentA::MakePreview(TReportItemPointer& Item) {
  const int32_t w = PreviewBitmapWidth, h = PreviewBitmapHeight;
  if (w <= 0 || h <= 0) return;
  if (Item.Kind == rk3DCapture) {
    // The smaller ratio decides. A 200 by 150 preview of an 800 by 600 capture gives 0.25, so the
    // view is drawn at 800 by 600 and scaled by 0.25.
    const float x = std::min(static_cast<float>(h) / static_cast<float>(ScreenCapture3DHeight),
                             static_cast<float>(w) / static_cast<float>(ScreenCapture3DWidth));
    // Written so that a NaN fails too; two capture sizes of zero give infinity, which the second
    // test catches.
    if (!(x > 0) || !std::isfinite(x)) return;
    TPicture bitmap(RoundToInt(w / static_cast<double>(x)), RoundToInt(h / static_cast<double>(x)), 24);
    ApplyItemState(Item);
    if (ScreenCapture3DCallback) ScreenCapture3DCallback(bitmap, &Item);
    ShrinkGraphicUniform(&bitmap, 0, nullptr, x, 0);
    Item.Preview = CutTo(bitmap, w, h);
  } else if (Item.Kind == rk2DCapture) {
    TEnhancedMetafile metafile;
    metafile.Width = 100;
    metafile.Height = 100;
    ApplyItemState(Item);
    if (!ScreenCapture2DCallback || !ScreenCapture2DCallback(metafile, &Item)) return;
    TPicture bitmap(4 * w, 4 * h, 24);
    if (metafile.Width > 0 && metafile.Height > 0) {
      // Stretched to fit, centred.
      const double x = std::min(static_cast<double>(bitmap.Height()) / metafile.Height,
                                static_cast<double>(bitmap.Width()) / metafile.Width);
      // A 100 by 80 preview has a 400 by 320 bitmap; a 100 by 100 metafile gets x = 3.2 and is
      // drawn 320 by 320 at left 40, top 0.
      const int32_t width = RoundToInt(x * metafile.Width), height = RoundToInt(x * metafile.Height);
      const int32_t left = (bitmap.Width() - width) / 2, top = (bitmap.Height() - height) / 2;
      // The image wraps the bitmap's own memory, so painting goes straight into it. Painter and
      // image end with this block, before the bitmap is scaled.
      QImage image(bitmap.ScanLine(0), bitmap.Width(), bitmap.Height(), bitmap.RowBytes(), QImage::Format_BGR888);
      QPainter painter(&image);
      DrawEnhancedMetafile(painter, metafile, QRectF(left, top, width, height));
    }
    ShrinkGraphicUniform(&bitmap, 0, nullptr, 0.25, 0);
    Item.Preview = CutTo(bitmap, w, h);
  } else if (Item.Kind == rkText) {
    TPicture bitmap(2 * w, 2 * h, 24);
    std::unique_ptr<QTextDocument> document;
    if (RichTextCallback) RichTextCallback(document, &Item);
    if (document) {
      QTextEdit edit;
      // setDocument does not take ownership. The editor lives in this inner block and so is gone
      // before document is freed.
      edit.setDocument(document.get());
      RichTextToBitmap(edit, bitmap, 2.0f);
    }
    ShrinkGraphicUniform(&bitmap, 0, nullptr, 0.5, 0);
    Item.Preview = CutTo(bitmap, w, h);
  }
}

// GetPreview does not compare sizes, so this has to run after the preview size or an item's
// content changes for new previews to be made.
void TqeReportComponentA::ClearPreviews() {
  for (TReportItemPointer* item = first_; item != nullptr; item = item->Next) item->Preview.reset();
}
