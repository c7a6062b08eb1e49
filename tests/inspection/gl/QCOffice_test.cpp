// The QC office output on the X server: a known colour block on the screen
// captured, put into a new row of the table of a LibreOffice-made template
// below its bookmark, saved and read back by python3-docx; the start-up
// window; an open with the dialog cancelled; loading the XML report.

#include "inspection/qt/qeQCOfficeUnit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <string>

#include "inspection/QCReportUnit.h"
#include "inspection/ibWordComponentA.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using testsupport::RunCommand;

// A template with a one-row table whose first cell holds the bookmark.
std::string QCOfficeTemplate(const TTempDir& dir) {
  const std::string fodt = dir.File("qc.fodt");
  std::ofstream(fodt) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>QC sample report</text:p>
<table:table table:name="Captures"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>Screen captures<text:bookmark text:name="BM_Misc_ScreenCaptures"/></text:p></table:table-cell>
<table:table-cell><text:p>Notes</text:p></table:table-cell></table:table-row>
</table:table>
<text:p>End</text:p>
</office:text></office:body></office:document>
)";
  // A profile of its own in the temporary directory keeps this run apart from any LibreOffice
  // already open under the user's profile. The command's output is discarded, so whether qc.docx
  // exists is the sign of success, and an empty path tells the caller that it failed.
  RunCommand("cd '" + dir.Path().string() + "' && soffice -env:UserInstallation=file://" + dir.File("profile") +
             " --headless --convert-to docx --outdir '" + dir.Path().string() + "' '" + fodt + "' >/dev/null 2>&1");
  const std::string docx = dir.File("qc.docx");
  return std::filesystem::exists(docx) ? docx : std::string();
}

// A frameless block of one colour on the screen, shown until exposed.
struct TQCColourBlock {
  // Without a frame the geometry set below is exactly the coloured area, and staying on top keeps
  // ordinary windows from covering it.
  TQCColourBlock() : widget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    widget.setAutoFillBackground(true);
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, QColor(30, 160, 90));
    widget.setPalette(p);
    widget.setGeometry(100, 120, 160, 90);
    widget.show();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) QApplication::processEvents();
  }
  QWidget widget;
};

TEST(QCOffice, ACapturedScreenAreaGoesIntoANewTableRow) {
  QtTestApp();
  TTempDir dir;
  const std::string templ = QCOfficeTemplate(dir);
  ASSERT_FALSE(templ.empty()) << "LibreOffice made no template";
  TQCColourBlock block;
  TPicture capture;
  // Width and height come first, then top and left: the block set at x 100, y 120 is captured with
  // 120, 100.
  ASSERT_TRUE(CaptureDesktop(capture, 160, 90, 120, 100));
  ASSERT_EQ(capture.Width(), 160);
  ASSERT_EQ(capture.Height(), 90);
  // Blue, green, red bytes; the block's colour over the area.
  for (const auto& [x, y] : {std::pair{5, 5}, {80, 45}, {154, 84}}) {
    // Three bytes to a pixel: column 80 starts 240 bytes into its row. The sampled points are the
    // middle and two places near opposite corners, so a capture shifted by 6 pixels or more would
    // miss the block at one of them.
    const uint8_t* px = capture.ScanLine(y) + 3 * x;
    EXPECT_EQ(px[2], 30);
    EXPECT_EQ(px[1], 160);
    EXPECT_EQ(px[0], 90);
  }

  TqeQCWord qc;
  ASSERT_TRUE(qc.OpenReportDocument(templ, /*ShowProgress=*/true));
  EXPECT_TRUE(qc.Opened());
  EXPECT_EQ(qc.StartupWindow().windowTitle().toStdString(), "MS Word startup");
  EXPECT_EQ(qc.StartupWindow().size(), QSize(200, 53));
  EXPECT_FALSE(qc.StartupWindow().isVisible());
  // The gauge and the label keep their last state after the window is hidden, so they can still be
  // checked here.
  EXPECT_EQ(qc.StartupGauge()->value(), 100);
  EXPECT_EQ(qc.StartupLabel()->text().toStdString(), "Opening document...");
  TibWordComponentA& word = *qc.Word();
  ASSERT_TRUE(word.BookmarkExists("BM_Misc_ScreenCaptures"));
  ASSERT_TRUE(word.GoToBookmark("BM_Misc_ScreenCaptures"));
  TWordTables tables;
  ASSERT_TRUE(word.GetTables(tables, false));
  ASSERT_EQ(tables.size(), 1u);
  // Rows count from 1, so RowCount names the last row. The new row is added from there and the
  // picture goes into it, which the script confirms by looking for a drawing in the table's last
  // row.
  ASSERT_TRUE(word.SelectTableCell(tables.back(), tables.back().RowCount, 1));
  ASSERT_TRUE(word.AddTableRow());
  ASSERT_TRUE(word.InsertBitmap(capture, "", 0.75f));
  const std::string out = dir.File("sample.docx");
  // Saving comes before closing: after the close Word() is null, and the reference word must not
  // be used any more.
  ASSERT_TRUE(qc.SaveReportDocument(out)) << word.GetErrorText();
  ASSERT_TRUE(qc.CloseReportDocument());
  EXPECT_EQ(qc.Word(), nullptr);

  const std::string script = dir.File("qc.py");
  std::ofstream(script) << R"(import sys, docx
d = docx.Document(sys.argv[1])
t = d.tables[0]
s = d.sections[-1]
w = s.page_width - s.left_margin - s.right_margin
print(len(t.rows), len(t.rows[-1]._tr.xpath('.//w:drawing')), len(d.inline_shapes),
      round(d.inline_shapes[0].width / w, 3))
)";
  // Two rows, one drawing in the last of them, one inline picture in the document, and a picture
  // width of 0.75 of the space between the page margins, the factor given to InsertBitmap.
  EXPECT_EQ(RunCommand("/usr/bin/python3 '" + script + "' '" + out + "'"), "2 1 1 0.75\n");

  // The start-up window, kept among the test output to be looked at.
  qc.StartupWindow().show();
  qc.StartupGauge()->setValue(50);
  QApplication::processEvents();
  std::filesystem::create_directories(testsupport::TestOutputDir());
  EXPECT_TRUE(qc.StartupWindow().grab().save(QString(testsupport::TestOutputDir()) + "/qc-word-startup.png"));
  qc.StartupWindow().hide();
}

TEST(QCOffice, CancelledDialogsMissingFilesAndAnEmptyArea) {
  QtTestApp();
  TTempDir dir;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TqeQCWord qc;
  // A marker value: the open call shows a filter of its own in the dialog and has to leave this
  // one behind.
  qc.OpenDialog().Filter = "Any|*";
  std::string shownFilter;
  // The dialog is cancelled as soon as it shows.
  const auto cancelSoon = [&shownFilter] {
    // The open call blocks while its modal dialog is up, so the timer is started beforehand and
    // fires inside the dialog's event loop. The filter is read before the dialog is rejected.
    QTimer::singleShot(200, [&shownFilter] {
      if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        shownFilter = d->nameFilters().join(";").toStdString();
        d->reject();
      }
    });
  };
  cancelSoon();
  EXPECT_FALSE(qc.OpenReportDocument("", /*ShowProgress=*/false));
  EXPECT_EQ(shownFilter, "Word document (*.docx)");
  EXPECT_EQ(qc.DocumentFileName(), "");
  EXPECT_EQ(qc.OpenDialog().Filter, "Any|*");

  cancelSoon();
  EXPECT_FALSE(qc.LoadReportXML(""));
  EXPECT_EQ(shownFilter, "XML document (*.xml)");
  EXPECT_FALSE(qc.LoadReportXML(dir.File("missing.xml")));
  const std::string xml = dir.File("r.xml");
  std::ofstream(xml) << "<QCReport ver=\"1\" type=\"instant\"/>";
  EXPECT_TRUE(qc.LoadReportXML(xml));
  qc.XMLReport().RootElementName = "QCReport";
  EXPECT_EQ(qc.XMLReport().GetRootElement().attribute("type").as_string(), std::string("instant"));
  // Covers everything above: neither a cancelled dialog nor a missing file may raise a message.
  EXPECT_EQ(sink.Count(), 0u);

  TPicture picture(3, 3, 24);
  // A width of 0 makes the area empty. The refusal is reported, and the picture keeps its earlier
  // width of 3.
  EXPECT_FALSE(CaptureDesktop(picture, 0, 10, 0, 0));
  EXPECT_EQ(sink.LastText(), "The screen area to capture is empty");
  EXPECT_EQ(picture.Width(), 3);
}

}  // namespace
