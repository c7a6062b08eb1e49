/*
 * Keeps a doubly linked list of report items and turns it into the bands of a quick report page.
 * The adders append an item, fill in its fields and then refresh the list box, whose rows stand in
 * list order. BuildReport walks the list once and chains bands in that order, turning the view for
 * captures that carry their own. PreviewReport and PrintReportToPdf go through WithBuiltReport,
 * which copies the view, builds and shows the page, then empties it and puts the view back. After
 * a direct BuildReport the bands and the turned view remain.
 */
#include "inspection/qt/niReportComponentA.h"

#include <QImage>
#include <QListWidget>
#include <cmath>
#include <filesystem>

#include "geometry/ImageHelpersUnit.h"
#include "inspection/qt/niQuickReportUnit.h"
#include "model/core/ibObjectTransform.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "view/ibCamera.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TniReportComponentA);

namespace {

int32_t QuickReportRound(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The picture as the page draws it (24 bits, blue-green-red rows, row 0 the top).
QImage QuickReportImageOf(const TPicture& Picture) {
  TPicture rgb;
  CopyGraphicToBitmap24(rgb, Picture);
  QImage image(rgb.Width(), rgb.Height(), QImage::Format_RGB888);
  for (int32_t y = 0; y < rgb.Height(); ++y) {
    const uint8_t* in = rgb.ScanLine(y);
    // Asked for row by row because QImage pads its rows to four bytes: a row 5 pixels wide holds
    // 15 bytes but takes 16.
    uchar* out = image.scanLine(y);
    for (int32_t x = 0; x < rgb.Width(); ++x) {
      // Red and blue change places: the bytes 10, 20, 30 come out as 30, 20, 10.
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
  return image;
}

}  // namespace

TReportItemPtr::TReportItemPtr() : TreeRecord(std::make_unique<TrcTreeState>()) {}

// Joins the neighbours only. first_, last_ and count_ of the component are not touched, so whoever
// deletes an item has to correct them, as DeleteItem and ClearItems do.
TReportItemPtr::~TReportItemPtr() {
  if (Prev != nullptr) Prev->Next = Next;
  if (Next != nullptr) Next->Prev = Prev;
}

TniReportComponentA::TniReportComponentA() : report_(std::make_unique<TniQuickReport>()) {}

TniReportComponentA::~TniReportComponentA() {
  // A plain pointer whose widget may already be gone. With it null, ClearItems frees the items
  // without touching the widget.
  ItemsListBox = nullptr;
  ClearItems();
}

// ---------------------------------------------------------------------------
// Items

TReportItemPtr* TniReportComponentA::Append(uint8_t Kind) {
  // The list owns the new item; the pointer the adders hand out is good until DeleteItem or
  // ClearItems frees it. The list box is refreshed by the adders, once the fields ItemLine reads
  // are filled in.
  auto* item = new TReportItemPtr();
  item->Kind = Kind;
  item->Prev = last_;
  if (last_ != nullptr) last_->Next = item;
  last_ = item;
  if (first_ == nullptr) first_ = item;
  ++count_;
  return item;
}

TReportItemPtr* TniReportComponentA::AppendWithView(uint8_t Kind) {
  TReportItemPtr* item = Append(Kind);
  if (OpenGLwindow != nullptr) {
    // Clones, so that turning the view later leaves the item as it was taken. Without a window
    // both stay null, and BuildReport captures whatever view is current then.
    if (OpenGLwindow->Camera) item->Camera.reset(OpenGLwindow->Camera->Clone());
    if (OpenGLwindow->ObjectTransform) item->ObjectTransform.reset(OpenGLwindow->ObjectTransform->Clone());
  }
  return item;
}

TReportItemPtr* TniReportComponentA::AddTextItem(const std::string& Text, int32_t FontSize) {
  TReportItemPtr* item = Append(niText);
  item->Text = Text;
  item->Value = FontSize;
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::AddDifferenceItem(int32_t FontSize) {
  TReportItemPtr* item = Append(niDifference);
  item->Value = FontSize;
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::AddImageCaptureItem() {
  TReportItemPtr* item = AppendWithView(niImageCapture);
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::AddImageCaptureItemWithView(std::unique_ptr<TCamera> Camera,
                                                                 std::unique_ptr<TObjectTransform> Transform) {
  TReportItemPtr* item = Append(niImageCapture);
  item->Camera = std::move(Camera);
  item->ObjectTransform = std::move(Transform);
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::AddImageItem(const std::string& FileName) {
  TReportItemPtr* item = Append(niImageFile);
  item->Text = FileName;
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::AddPageBreakItem() {
  TReportItemPtr* item = Append(niPageBreak);
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::AddScreenCaptureItem() {
  TReportItemPtr* item = AppendWithView(niScreenCapture);
  RefreshItemsList();
  return item;
}

TReportItemPtr* TniReportComponentA::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= count_) return nullptr;
  TReportItemPtr* item = first_;
  for (int32_t i = 0; i < Index; ++i) item = item->Next;
  return item;
}

void TniReportComponentA::DeleteItem(int32_t Index) {
  TReportItemPtr* item = GetItem(Index);
  if (item == nullptr) return;
  // The ends move while the item's links can still be read; its destructor then joins the
  // neighbours. For a sole item both ends become null.
  if (item == first_) first_ = item->Next;
  if (item == last_) last_ = item->Prev;
  delete item;
  --count_;
  RefreshItemsList();
}

void TniReportComponentA::ClearItems() {
  while (first_ != nullptr) {
    TReportItemPtr* next = first_->Next;
    delete first_;
    first_ = next;
  }
  last_ = nullptr;
  count_ = 0;
  if (ItemsListBox != nullptr) ItemsListBox->clear();
}

std::string TniReportComponentA::ItemLine(const TReportItemPtr& Item) {
  switch (Item.Kind) {
    case niText:
      return "Text: " + Item.Text;
    case niImageCapture:
      return "Image capture";
    case niPageBreak:
      return "Page break";
    case niDifference:
      return "Difference information";
    case niImageFile:
      return "Image: " + Item.Text;
    case niScreenCapture:
      return "Screen capture";
    default:
      // An unknown kind still gets a row, though an empty one, so row numbers keep matching the
      // indexes of GetItem and DeleteItem.
      return "";
  }
}

void TniReportComponentA::RefreshItemsList() {
  if (ItemsListBox == nullptr) return;
  ItemsListBox->clear();
  for (TReportItemPtr* item = first_; item != nullptr; item = item->Next)
    ItemsListBox->addItem(QString::fromStdString(ItemLine(*item)));
}

// ---------------------------------------------------------------------------
// View

void TniReportComponentA::ApplyView(const TCamera& Camera, const TObjectTransform& Transform) {
  TwyOpenGLWindowComponentA* view = OpenGLwindow;
  if (view != nullptr && view->Camera && view->ObjectTransform) {
    // Setting up the matrices needs the window's context. If it cannot be made current, the camera
    // and transform are still assigned, but the matrices are left alone and nothing is released.
    const bool current = view->MakeCurrent();
    view->Camera->Assign(Camera);
    view->ObjectTransform->Assign(Transform);
    if (current) view->SetupViewMatrices();
    view->Repaint();
    if (current) view->ReleaseCurrent();
  }
  if (RepaintFeatures) RepaintFeatures();
}

void TniReportComponentA::ShowItemView(int32_t Index) {
  const TReportItemPtr* item = GetItem(Index);
  if (item == nullptr || !item->Camera || !item->ObjectTransform) return;
  ApplyView(*item->Camera, *item->ObjectTransform);
}

// ---------------------------------------------------------------------------
// Report

void TniReportComponentA::PlacePicture(TPicture& Picture, int32_t ImageHeight, int32_t PictureWidth) {
  // The limit follows the width of the picture being placed. Two pictures 300 wide in a row share
  // a band; one 320 wide or more starts a new band.
  const int32_t allowed = PictureWidth < 320 ? 2 : 1;
  TQRBand* band = report_->ChainedBands().empty() ? nullptr : report_->ChainedBands().back().get();
  if (band == nullptr || band->ImageCount() == 0 || band->ImageCount() >= allowed) {
    band = report_->AddChildBand();
    band->Height = ImageHeight + 15;
  }
  TQRImage* image = band->AddImage();
  image->Height = ImageHeight;
  image->Width = PictureWidth;
  image->Top = 0;
  // Counted after AddImage, so the new picture is included: the first stands at 1 * 320 - 310 =
  // 10, the second at 330.
  image->Left = band->ControlCount() * 320 - 310;
  image->Stretch = true;
  image->AutoSize = false;
  image->Picture = QuickReportImageOf(Picture);
}

void TniReportComponentA::BuildReport(int32_t ImageHeight, const std::string& Title) {
  TniQuickReport& r = *report_;
  r.FreeChainedBands();
  r.QRLabel1->Caption = Title.empty() ? "Quality report" : Title;
  for (TReportItemPtr* item = first_; item != nullptr; item = item->Next) {
    switch (item->Kind) {
      case niText: {
        const int32_t s = item->Value;
        TQRBand* band = r.AddChildBand();
        // At 96 pixels per inch 12 points are 16 pixels; the label gets 18 and the band 33, which
        // leaves a 15-pixel gap below.
        band->Height = QuickReportRound(1.5 * s) + 15;
        TQRLabel* label = band->AddLabel();
        label->Caption = item->Text;
        label->Height = QuickReportRound(1.5 * s);
        label->Width = 600;
        label->Left = 10;
        label->Top = 0;
        label->FontSize = s;
        break;
      }
      case niDifference: {
        const int32_t s = item->Value;
        float max = 0, mean = 0, absMean = 0;
        if (DifferenceCallback) DifferenceCallback(max, mean, absMean);
        float sMax = 0, sMean = 0, sAbsMean = 0;
        if (IncludeSelectedInfo && DifferenceSelectedCallback) DifferenceSelectedCallback(sMax, sMean, sAbsMean);
        TQRBand* band = r.AddChildBand();
        // Room for two lines whether or not the second comes: size 10 gives 30 + 15 = 45 pixels,
        // with the second label starting at 15.
        band->Height = QuickReportRound(3.0 * s) + 15;
        const auto line = [&](const std::string& text, int32_t top) {
          TQRLabel* label = band->AddLabel();
          label->Caption = text;
          label->Height = QuickReportRound(1.5 * s);
          label->Width = 600;
          label->Left = 10;
          label->Top = top;
          label->FontSize = s;
        };
        line(Format("Max distance: %.3f Mean distance: %.3f Absolute mean distance: %.3f",
                    {static_cast<double>(max), static_cast<double>(mean), static_cast<double>(absMean)}),
             0);
        // Three zeros stand for no selection, which is also what a missing callback leaves.
        if (IncludeSelectedInfo && (sMax != 0 || sMean != 0 || sAbsMean != 0))
          line(Format("Selected area: Max distance: %.3f Mean distance: %.3f Absolute mean distance: %.3f",
                      {static_cast<double>(sMax), static_cast<double>(sMean), static_cast<double>(sAbsMean)}),
               QuickReportRound(1.5 * s));
        break;
      }
      case niPageBreak: {
        TQRBand* band = r.AddChildBand();
        band->Height = 0;
        // NewPage works only during printing, so the break is put off to the band's handler. The
        // captured report owns the band and so outlives the handler.
        band->AfterPrint = [&r](TQRBand&, bool) { r.NewPage(); };
        break;
      }
      case niImageCapture: {
        // Has to come before the rendering, which takes the view as it stands. An item without its
        // own view shows whatever the previous capture left.
        if (item->Camera && item->ObjectTransform) ApplyView(*item->Camera, *item->ObjectTransform);
        const int32_t h = OpenGLwindow != nullptr ? OpenGLwindow->GetViewHeight() : 0;
        const int32_t w = OpenGLwindow != nullptr ? OpenGLwindow->GetViewWidth() : 0;
        // A view without pixels has nothing to show.
        if (h <= 0 || w <= 0) break;
        // Keeps the view's proportions: 800 by 600 at ImageHeight 240 gives 240 / 600 * 800 = 320,
        // one pixel too wide for sharing a band.
        const int32_t width = QuickReportRound(static_cast<double>(ImageHeight) / h * w);
        // Rendered off-screen at the item's view: the screen holds whatever
        // covers the view's window.
        TPicture bitmap(w, h, 24);
        if (RenderViewCallback) {
          try {
            // If this throws an Exception, the message is shown and the bitmap is placed as far as
            // it got.
            RenderViewCallback(bitmap);
          } catch (const Exception& e) {
            ShowMessageWide(e.what());
          }
        }
        PlacePicture(bitmap, ImageHeight, width);
        break;
      }
      case niImageFile: {
        TPicture picture;
        try {
          if (!std::filesystem::exists(item->Text)) throw Exception("File not found");
          picture = TPicture::LoadFromFile(item->Text);
        } catch (const Exception& e) {
          ShowMessageWide(std::string("Unable to open image: ") + e.what());
          // Leaves the switch, not the loop: the items after this one are still laid out.
          break;
        }
        if (picture.Empty()) break;
        const int32_t width = QuickReportRound(static_cast<double>(ImageHeight) * picture.Width() / picture.Height());
        PlacePicture(picture, ImageHeight, width);
        break;
      }
      default:
        break;
    }
  }
}

bool TniReportComponentA::WithBuiltReport(int32_t ImageHeight, const std::string& Title,
                                          const std::function<bool()>& Show) {
  std::unique_ptr<TCamera> camera;
  std::unique_ptr<TObjectTransform> transform;
  if (OpenGLwindow != nullptr && OpenGLwindow->Camera && OpenGLwindow->ObjectTransform) {
    camera.reset(OpenGLwindow->Camera->Clone());
    transform.reset(OpenGLwindow->ObjectTransform->Clone());
  }
  // The page is emptied and the view given back however the report ends.
  struct TQuickReportRestore {
    // References to the locals above. These are declared before restore and so destroyed after it,
    // which keeps them alive through its destructor.
    TniReportComponentA& Owner;
    std::unique_ptr<TCamera>& Camera;
    std::unique_ptr<TObjectTransform>& Transform;
    ~TQuickReportRestore() {
      Owner.Report().FreeChainedBands();
      if (Camera && Transform) Owner.ApplyView(*Camera, *Transform);
    }
  } restore{*this, camera, transform};
  BuildReport(ImageHeight, Title);
  // Show finishes before restore is destroyed, so the bands are still there while it previews or
  // prints. An exception passes through the same clean-up.
  return Show();
}

void TniReportComponentA::PreviewReport(int32_t ImageHeight, const std::string& Title) {
  WithBuiltReport(ImageHeight, Title, [this] {
    // The preview is modal, so the call returns once its window is closed and the bands can go.
    report_->Preview(PreviewParent);
    return true;
  });
}

bool TniReportComponentA::PrintReportToPdf(int32_t ImageHeight, const std::string& Title, const std::string& FileName) {
  return WithBuiltReport(ImageHeight, Title, [this, &FileName] { return report_->PrintToPdf(FileName); });
}
