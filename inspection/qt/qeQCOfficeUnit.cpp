/*
 * Loads the XML report, takes a Word document through opening, saving and closing, and copies a
 * rectangle of the screen into a picture. The base class asks for a missing file name and keeps it
 * in fileName_; TqeQCWord runs that step first and then hands the name to its Word component. The
 * component is made by the first open and dropped by the close, so saving and closing answer false
 * outside that span.
 */
#include "inspection/qt/qeQCOfficeUnit.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <filesystem>

#include "inspection/QCReportUnit.h"
#include "inspection/ibWordComponentA.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"

namespace {

// "Description|pattern" as Qt writes a filter: "Description (pattern)"
// already holds the pattern, so the description alone stays.
QString QCDialogFilter(const std::string& filter) {
  // "XML document (*.xml)|*.xml" becomes "XML document (*.xml)"; a filter without a bar is passed
  // on whole.
  const size_t bar = filter.find('|');
  return QString::fromStdString(bar == std::string::npos ? filter : filter.substr(0, bar));
}

}  // namespace

bool TQCOpenDialog::Execute() {
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setObjectName(QStringLiteral("QCOpenDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setNameFilter(QCDialogFilter(Filter));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  // Reached only with a chosen file, so after a cancelled dialog FileName keeps its former value.
  FileName = dialog.selectedFiles().front().toStdString();
  return true;
}

TqeQCOfficeBase::TqeQCOfficeBase()
    : xmlReport_(std::make_unique<TQCXMLReport>()), openDialog_(std::make_unique<TQCOpenDialog>()) {}

// Defined here, where the classes behind the unique_ptr members are complete; the header only
// declares them.
TqeQCOfficeBase::~TqeQCOfficeBase() = default;

std::string TqeQCOfficeBase::AskFileName(const std::string& Filter) {
  TQCOpenDialog& dialog = *openDialog_;
  const std::string previous = dialog.Filter;
  dialog.Filter = Filter;
  // Cleared so that a cancelled dialog does not leave the name of an earlier choice behind.
  dialog.FileName.clear();
  const bool chosen = dialog.Execute();
  dialog.Filter = previous;
  return chosen ? dialog.FileName : std::string();
}

bool TqeQCOfficeBase::LoadReportXML(const std::string& FileName) {
  const std::string name = FileName.empty() ? AskFileName("XML document (*.xml)|*.xml") : FileName;
  // An empty name at this point means that the dialog was cancelled.
  if (name.empty() || !std::filesystem::exists(name)) return false;
  return xmlReport_->LoadFromFile(name);
}

bool TqeQCOfficeBase::OpenReportDocument(const std::string& FileName, bool /*ShowProgress*/) {
  fileName_ = FileName.empty() ? AskFileName("Word document (*.docx)|*.docx") : FileName;
  // True even after a cancelled dialog, which leaves fileName_ empty.
  return true;
}

bool TqeQCOfficeBase::SaveReportDocument(const std::string& /*FileName*/) { return true; }

bool TqeQCOfficeBase::CloseReportDocument() { return true; }

TqeQCWord::TqeQCWord() = default;

TqeQCWord::~TqeQCWord() = default;

QWidget& TqeQCWord::StartupWindow() {
  if (!startup_) {
    startup_ = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    startup_->setObjectName(QStringLiteral("QCWordStartup"));
    startup_->setWindowTitle(QStringLiteral("MS Word startup"));
    startup_->setFixedSize(200, 53);
    // The window owns its gauge and label as Qt children; the two members are plain pointers, null
    // until this has run once.
    gauge_ = new QProgressBar(startup_.get());
    gauge_->setObjectName(QStringLiteral("Gauge"));
    gauge_->setGeometry(20, 10, 160, 15);
    gauge_->setTextVisible(false);
    gauge_->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: blue; }"));
    label_ = new QLabel(startup_.get());
    label_->setObjectName(QStringLiteral("Label"));
    label_->move(20, 30);
    label_->resize(160, 18);
  }
  return *startup_;
}

bool TqeQCWord::OpenReportDocument(const std::string& FileName, bool ShowProgress) {
  TqeQCOfficeBase::OpenReportDocument(FileName, ShowProgress);
  QWidget* window = nullptr;
  if (ShowProgress) {
    window = &StartupWindow();
    // On a 1920 by 1080 screen at the origin the centre is (959, 539), so the 200 by 53 window
    // goes to (859, 513).
    if (QScreen* screen = QGuiApplication::primaryScreen())
      window->move(screen->geometry().center() - QPoint(window->width() / 2, window->height() / 2));
    gauge_->setValue(10);
    label_->clear();
    window->show();
    // Lets the window paint now, since the calls that follow keep this thread from its event loop.
    QApplication::processEvents();
  }
  if (!word_) word_ = std::make_unique<TibWordComponentA>();
  if (window) {
    gauge_->setValue(50);
    label_->setText(QStringLiteral("Opening document..."));
    QApplication::processEvents();
  }
  const bool result = word_->OpenDocument(fileName_, /*Hidden=*/true);
  if (window) {
    gauge_->setValue(100);
    window->hide();
  }
  opened_ = true;
  return result;
}

bool TqeQCWord::SaveReportDocument(const std::string& FileName) {
  return word_ != nullptr && word_->SaveDocumentAs(FileName);
}

bool TqeQCWord::CloseReportDocument() {
  if (!word_) return false;
  // Kept before the component is destroyed, which happens whether or not the close succeeded.
  const bool result = word_->CloseDocument();
  word_.reset();
  return result;
}

bool CaptureDesktop(TPicture& Bitmap, int32_t Width, int32_t Height, int32_t Top, int32_t Left) {
  // Failures inside are thrown and end in one handler that shows the reason. Bitmap is assigned
  // last, so on a failure it keeps its former content.
  try {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) throw Exception("There is no screen to capture");
    if (Width <= 0 || Height <= 0) throw Exception("The screen area to capture is empty");
    const QImage image =
        screen->grabWindow(0, Left, Top, Width, Height).toImage().convertToFormat(QImage::Format_RGB888);
    // Tested after the conversion, since a null grab converts to a null image.
    if (image.isNull()) throw Exception("The screen cannot be read");
    // Outside the screen the rest of the picture stays black.
    TPicture picture(Width, Height, 24);
    for (int32_t y = 0; y < Height; ++y) {
      uint8_t* out = picture.ScanLine(y);
      for (int32_t x = 0; x < Width; ++x) {
        const bool inside = y < image.height() && x < image.width();
        const uchar* in = inside ? image.constScanLine(y) + 3 * x : nullptr;
        // The image holds red, green, blue and the picture blue, green, red, so the outer bytes
        // change places.
        out[3 * x] = inside ? in[2] : 0;
        out[3 * x + 1] = inside ? in[1] : 0;
        out[3 * x + 2] = inside ? in[0] : 0;
      }
    }
    Bitmap = std::move(picture);
    return true;
  } catch (const std::exception& e) {
    ShowMessageWide(e.what());
    return false;
  }
}
