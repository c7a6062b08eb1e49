/*
 * Lays out a report as a stack of bands and paints it on a paged device, for a PDF file or the
 * preview dialog. Print takes the title, detail and child bands and then the chained ones, in the
 * order they were added, and moves down by each band's height. Positions are in report pixels and
 * a painter scale maps them to the device. A band's AfterPrint handler can call NewPage to break
 * the page behind that band.
 */
#include "inspection/qt/niQuickReportUnit.h"

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>

namespace {

constexpr double kQuickReportMMPerInch = 25.4;

// A4 portrait without device margins: the report keeps its own.
void SetUpQuickReportPage(QPagedPaintDevice& Device) {
  Device.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

void SetUpQuickReportPrinter(QPrinter& Printer) {
  Printer.setFullPage(true);
  SetUpQuickReportPage(Printer);
}

}  // namespace

void TQRLabel::Draw(QPainter& Painter, double DevicePerPixel) const {
  QFont font("DejaVu Sans");
  // The painter is scaled to report pixels; the font's points are resolved
  // at the device's resolution before that scale applies.
  font.setPointSizeF(FontSize / DevicePerPixel);
  Painter.setFont(font);
  Painter.setPen(Qt::black);
  const QString text = QString::fromStdString(Caption);
  // A centred label ignores Left and Width and uses BandWidth. Text may run past its rectangle,
  // but the page clip set in Print still holds.
  if (Centered)
    Painter.drawText(QRectF(0, Top, BandWidth, Height), Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, text);
  else
    Painter.drawText(QRectF(Left, Top, Width, Height), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
}

void TQRImage::Draw(QPainter& Painter, double /*DevicePerPixel*/) const {
  if (Picture.isNull()) return;
  // AutoSize wins over Stretch and draws the picture at its own size; Stretch fits it to Width by
  // Height. With neither, the top left part of that size is drawn unscaled.
  if (Stretch || AutoSize)
    Painter.drawImage(QRectF(Left, Top, AutoSize ? Picture.width() : Width, AutoSize ? Picture.height() : Height),
                      Picture);
  else
    Painter.drawImage(QPointF(Left, Top), Picture, QRectF(0, 0, Width, Height));
}

// The band owns the control; the returned pointer is valid as long as the band keeps it.
TQRLabel* TQRBand::AddLabel() {
  Controls.push_back(std::make_unique<TQRLabel>());
  return static_cast<TQRLabel*>(Controls.back().get());
}

TQRImage* TQRBand::AddImage() {
  Controls.push_back(std::make_unique<TQRImage>());
  return static_cast<TQRImage*>(Controls.back().get());
}

int32_t TQRBand::ImageCount() const {
  return static_cast<int32_t>(std::count_if(Controls.begin(), Controls.end(), [](const auto& c) {
    return dynamic_cast<const TQRImage*>(c.get()) != nullptr;
  }));
}

TniQuickReport::TniQuickReport() {
  TitleBand1.Height = 40;
  QRLabel1 = TitleBand1.AddLabel();
  QRLabel1->FontSize = 20;
  QRLabel1->Centered = true;
  QRLabel1->Top = 4;
  QRLabel1->Height = 32;
  // The label spans the printable width, cut to whole pixels, so the title is centred between the
  // margins.
  QRLabel1->BandWidth = static_cast<int32_t>(PrintableWidth());
  QRLabel1->Width = QRLabel1->BandWidth;
}

TniQuickReport::~TniQuickReport() = default;

double TniQuickReport::PrintableWidth() {
  return (kPageWidthMM - 2 * kMarginMM) / kQuickReportMMPerInch * kPixelsPerInch;
}

double TniQuickReport::PrintableHeight() {
  return (kPageHeightMM - 2 * kMarginMM) / kQuickReportMMPerInch * kPixelsPerInch;
}

TQRBand* TniQuickReport::AddChildBand() {
  // Numbering follows the current count and starts at 1 again after FreeChainedBands. Bands are
  // held by pointer, so adding more does not move earlier ones.
  chained_.push_back(std::make_unique<TQRBand>("QRChildBand" + std::to_string(chained_.size() + 1)));
  return chained_.back().get();
}

// Pointers from AddChildBand end here. Print holds such pointers while it runs, so an AfterPrint
// handler must not call this.
void TniQuickReport::FreeChainedBands() { chained_.clear(); }

void TniQuickReport::NewPage() {
  // The request counts only while Print runs; at other times the call does nothing.
  if (device_ != nullptr) newPageAsked_ = true;
}

int32_t TniQuickReport::Print(QPagedPaintDevice& Device) {
  pageCount_ = 0;
  QPainter painter;
  if (!painter.begin(&Device)) return 0;
  // Device dots per report pixel, taken from the horizontal resolution and used for both
  // directions.
  const double k = Device.logicalDpiX() / kPixelsPerInch;
  const double margin = kMarginMM / kQuickReportMMPerInch * kPixelsPerInch;
  device_ = &Device;
  pageCount_ = 1;
  double y = 0;
  const auto startPage = [&] {
    Device.newPage();
    ++pageCount_;
    y = 0;
  };
  std::vector<TQRBand*> bands = {&TitleBand1, &DetailBand1, &ChildBand1};
  for (const auto& band : chained_) bands.push_back(band.get());
  for (TQRBand* band : bands) {
    // A band that does not fit below what the page holds starts the next
    // page; one taller than a page is cut at its foot.
    if (y > 0 && y + band->Height > PrintableHeight()) startPage();
    painter.save();
    // Scaling comes before the translation, so margin and y are given in report pixels.
    painter.scale(k, k);
    painter.translate(margin, margin + y);
    // The clip is relative to the band's top, so what is left of the page shrinks as y grows.
    painter.setClipRect(QRectF(0, 0, PrintableWidth(), PrintableHeight() - y));
    for (const auto& control : band->Controls) control->Draw(painter, k);
    painter.restore();
    y += band->Height;
    // The flag is cleared before the handler, so only a request made by this band starts a page.
    newPageAsked_ = false;
    if (band->AfterPrint) band->AfterPrint(*band, true);
    if (newPageAsked_) startPage();
  }
  newPageAsked_ = false;
  device_ = nullptr;
  painter.end();
  return pageCount_;
}

bool TniQuickReport::PrintToPdf(const std::string& FileName) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(FileName));
  SetUpQuickReportPrinter(printer);
  // Print answers 0 when painting could not begin on the printer, and that is the failure reported
  // here.
  return Print(printer) > 0;
}

void TniQuickReport::Preview(QWidget* Parent) {
  QPrinter printer(QPrinter::HighResolution);
  SetUpQuickReportPrinter(printer);
  QPrintPreviewDialog dialog(&printer, Parent);
  dialog.setObjectName("QuickReportPreview");
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [this](QPrinter* p) {
    // The dialog may ask for painting several times and let the user change the page, so the
    // layout is set again before each run.
    SetUpQuickReportPrinter(*p);
    Print(*p);
  });
  dialog.exec();
}
