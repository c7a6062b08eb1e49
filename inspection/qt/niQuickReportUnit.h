#pragma once
// A quick report page: an A4 portrait page laid out in bands (a title band,
// a detail band, its child band and whatever bands the report's owner
// chains after it), each holding labels and pictures. Positions and sizes
// are report pixels at 96 per inch inside the page margins. The page draws
// itself onto any paged device: a printer, a PDF file or the print preview.

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QWidget;

class TQRBand;

// A label or a picture on a band, placed from the band's top left corner.
class TQRPrintable {
 public:
  virtual ~TQRPrintable() = default;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  virtual void Draw(QPainter& Painter, double DevicePerPixel) const = 0;
};

class TQRLabel : public TQRPrintable {
 public:
  std::string Caption;
  // Points.
  int32_t FontSize = 10;
  // Centred on its band rather than placed at Left.
  bool Centered = false;
  // The band's width, for a centred label.
  int32_t BandWidth = 0;
  void Draw(QPainter& Painter, double DevicePerPixel) const override;
};

class TQRImage : public TQRPrintable {
 public:
  QImage Picture;
  bool Stretch = true;
  bool AutoSize = false;
  void Draw(QPainter& Painter, double DevicePerPixel) const override;
};

class TQRBand {
 public:
  explicit TQRBand(std::string Name) : Name(std::move(Name)) {}
  std::string Name;
  int32_t Height = 0;
  std::vector<std::unique_ptr<TQRPrintable>> Controls;
  // Called once the band is on the page; it may start a new page.
  std::function<void(TQRBand& Sender, bool BandPrinted)> AfterPrint;

  TQRLabel* AddLabel();
  TQRImage* AddImage();
  int32_t ControlCount() const { return static_cast<int32_t>(Controls.size()); }
  int32_t ImageCount() const;
};

class TniQuickReport {
 public:
  TniQuickReport();
  ~TniQuickReport();
  TniQuickReport(const TniQuickReport&) = delete;
  TniQuickReport& operator=(const TniQuickReport&) = delete;

  // A4 in millimetres and the margins around the bands.
  static constexpr double kPageWidthMM = 210.0;
  static constexpr double kPageHeightMM = 297.0;
  static constexpr double kMarginMM = 10.0;
  static constexpr double kPixelsPerInch = 96.0;
  // The width and height of the area inside the margins, in report pixels.
  static double PrintableWidth();
  static double PrintableHeight();

  TQRBand TitleBand1{"TitleBand1"};
  TQRLabel* QRLabel1 = nullptr;
  TQRBand DetailBand1{"DetailBand1"};
  TQRBand ChildBand1{"ChildBand1"};

  // A new band chained after the last one (ChildBand1 first).
  TQRBand* AddChildBand();
  // The bands chained after ChildBand1, in print order.
  const std::vector<std::unique_ptr<TQRBand>>& ChainedBands() const { return chained_; }
  // Frees the bands after ChildBand1 with their labels and pictures.
  void FreeChainedBands();

  // Ends the current page; the next band, if any, starts on a new one. Only
  // while the report is being printed.
  void NewPage();

  // Draws every page onto Device, which must be set to A4 portrait (see
  // SetUpPrinter); answers the number of pages drawn.
  int32_t Print(QPagedPaintDevice& Device);
  // Writes the pages to a PDF file through a printer; false when the file
  // cannot be written.
  bool PrintToPdf(const std::string& FileName);
  // Shows the print preview window, modal, from which the user can print.
  void Preview(QWidget* Parent);
  int32_t PageCount() const { return pageCount_; }

 private:
  std::vector<std::unique_ptr<TQRBand>> chained_;
  // While printing.
  QPagedPaintDevice* device_ = nullptr;
  bool newPageAsked_ = false;
  int32_t pageCount_ = 0;
};
