#pragma once
// The QC editions' office output: the XML report with its loading, a Word
// template opened, saved under a new name and closed through the Word
// component (which the QC sample workflow also reaches directly to put
// screen captures into a table), and the capture of a rectangle of the
// screen.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ObjectRoot.h"

class QLabel;
class QProgressBar;
class QWidget;
class TPicture;
class TQCXMLReport;
class TibWordComponentA;

// A file-open dialog with a filter in the form "Description|pattern".
class TQCOpenDialog {
 public:
  std::string Filter;
  std::string FileName;
  // Runs the dialog modally; true with a file chosen, which becomes FileName.
  bool Execute();
};

class TqeQCOfficeBase : public TObject {
 public:
  TqeQCOfficeBase();
  ~TqeQCOfficeBase() override;
  TqeQCOfficeBase(const TqeQCOfficeBase&) = delete;
  TqeQCOfficeBase& operator=(const TqeQCOfficeBase&) = delete;

  // With an empty name the open dialog asks for one. False for a file that
  // does not exist (no message); otherwise the report loads it.
  virtual bool LoadReportXML(const std::string& FileName);
  // With an empty name the open dialog asks for the document; True.
  virtual bool OpenReportDocument(const std::string& FileName, bool ShowProgress);
  virtual bool SaveReportDocument(const std::string& FileName);
  virtual bool CloseReportDocument();

  TQCXMLReport& XMLReport() const { return *xmlReport_; }
  TQCOpenDialog& OpenDialog() const { return *openDialog_; }
  const std::string& DocumentFileName() const { return fileName_; }
  bool Opened() const { return opened_; }

 protected:
  // Runs the open dialog with Filter, its own filter given back afterwards.
  std::string AskFileName(const std::string& Filter);
  std::string fileName_;
  bool opened_ = false;

 private:
  std::unique_ptr<TQCXMLReport> xmlReport_;
  std::unique_ptr<TQCOpenDialog> openDialog_;
};

class TqeQCWord : public TqeQCOfficeBase {
 public:
  TqeQCWord();
  ~TqeQCWord() override;

  // Opens the document hidden; with ShowProgress a small start-up window
  // shows meanwhile. The answer of the Word component's open.
  bool OpenReportDocument(const std::string& FileName, bool ShowProgress) override;
  bool SaveReportDocument(const std::string& FileName) override;
  // The component is let go afterwards: the next open starts afresh.
  bool CloseReportDocument() override;

  // The component while a document is open or was opened; null before.
  TibWordComponentA* Word() const { return word_.get(); }
  // The start-up window, made on first use.
  QWidget& StartupWindow();
  QProgressBar* StartupGauge() const { return gauge_; }
  QLabel* StartupLabel() const { return label_; }

  bool Flag = false;

 private:
  std::unique_ptr<TibWordComponentA> word_;
  std::unique_ptr<QWidget> startup_;
  QProgressBar* gauge_ = nullptr;
  QLabel* label_ = nullptr;
};

// Bitmap becomes Width by Height pixels of the screen from (Left, Top).
// False, with the reason shown, when the screen cannot be read.
bool CaptureDesktop(TPicture& Bitmap, int32_t Width, int32_t Height, int32_t Top, int32_t Left);
