// The quick report: its pages written to PDF through the printer and read
// back with poppler's tools (page count and size, texts and their boxes)
// and PyMuPDF (the pictures' boxes), positions converted from report
// pixels at 96 per inch to PDF points; the item list and its lines.

#include "inspection/qt/niReportComponentA.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inspection/qt/niQuickReportUnit.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/ibCamera.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

using testsupport::RunCommand;

// Report pixels (inside the 10 mm margin) to PDF points.
double QuickReportPointsX(double px) { return 10.0 / 25.4 * 72.0 + px * 0.75; }
// Below the title band of 40 pixels.
double QuickReportPointsY(double px) { return 10.0 / 25.4 * 72.0 + (40.0 + px) * 0.75; }

struct TQuickReportBox {
  double X0, Y0, X1, Y1;
};

// The pictures' boxes of one page, in points from the top left.
std::vector<TQuickReportBox> QuickReportImageBoxes(const std::string& pdf, int page) {
  const std::string out = RunCommand("/usr/bin/python3 -c \"import fitz,sys\nd=fitz.open(sys.argv[1])\nfor i in d[" +
                                     std::to_string(page) + "].get_image_info():\n  print(*i['bbox'])\" " + pdf);
  std::vector<TQuickReportBox> boxes;
  std::istringstream in(out);
  for (TQuickReportBox b{}; in >> b.X0 >> b.Y0 >> b.X1 >> b.Y1;) boxes.push_back(b);
  return boxes;
}

struct TQuickReportWord {
  std::string Text;
  TQuickReportBox Box;
};

// Every word of the document with its box, from pdftotext's bounding boxes.
std::vector<TQuickReportWord> QuickReportWords(const std::string& pdf) {
  const std::string html = RunCommand("pdftotext -bbox " + pdf + " -");
  std::vector<TQuickReportWord> words;
  for (size_t at = html.find("<word "); at != std::string::npos; at = html.find("<word ", at + 1)) {
    const auto attr = [&](const char* name) {
      const size_t p = html.find(std::string(name) + "=\"", at) + std::string(name).size() + 2;
      return std::stod(html.substr(p, html.find('"', p) - p));
    };
    const size_t open = html.find('>', at) + 1;
    words.push_back(
        {html.substr(open, html.find('<', open) - open), {attr("xMin"), attr("yMin"), attr("xMax"), attr("yMax")}});
  }
  return words;
}

// A report over a view of 640 x 400 pixels whose captures are red.
struct TQuickReportFixture {
  TQuickReportFixture() {
    view.FixedViewWidth = 640;
    view.FixedViewHeight = 400;
    report.ItemsListBox = &list;
    report.OpenGLwindow = &view;
    report.RenderViewCallback = [this](TPicture& bitmap) {
      renderedAt.push_back(view.Camera->Eye.X);
      for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint8_t* row = bitmap.ScanLine(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
          row[3 * x] = 0;
          row[3 * x + 1] = 0;
          row[3 * x + 2] = 255;
        }
      }
    };
  }
  std::string Pdf(int32_t imageHeight, const std::string& title = "") {
    const std::string file = (dir.Path() / "report.pdf").string();
    EXPECT_TRUE(report.PrintReportToPdf(imageHeight, title, file));
    return file;
  }
  bool app = (QtTestApp(), true);
  TTempDir dir;
  QListWidget list;
  TwyOpenGLWindowComponentA view;
  TniReportComponentA report;
  std::vector<float> renderedAt;
};

bool QuickReportNear(double a, double b, double tolerance = 0.6) { return std::fabs(a - b) <= tolerance; }

TEST(QuickReport, TwoCapturesShareABandWhenNarrowAndTakeOneEachWhenWide) {
  TQuickReportFixture f;
  f.view.Camera->Eye.X = 3;
  f.report.AddImageCaptureItem();
  f.view.Camera->Eye.X = 7;
  f.report.AddImageCaptureItem();
  f.view.Camera->Eye.X = 1;

  // H = 100: each 160 wide, side by side at 10 and 330.
  std::string pdf = f.Pdf(100);
  std::vector<TQuickReportBox> boxes = QuickReportImageBoxes(pdf, 0);
  ASSERT_EQ(boxes.size(), 2u);
  const double xs[] = {10, 330};
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(QuickReportNear(boxes[i].X0, QuickReportPointsX(xs[i]))) << boxes[i].X0;
    EXPECT_TRUE(QuickReportNear(boxes[i].X1 - boxes[i].X0, 160 * 0.75)) << boxes[i].X1;
    EXPECT_TRUE(QuickReportNear(boxes[i].Y0, QuickReportPointsY(0))) << boxes[i].Y0;
    EXPECT_TRUE(QuickReportNear(boxes[i].Y1 - boxes[i].Y0, 100 * 0.75)) << boxes[i].Y1;
  }
  // Each rendered at its own view; the view given back afterwards.
  EXPECT_EQ(f.renderedAt, (std::vector<float>{3, 7}));
  EXPECT_EQ(f.view.Camera->Eye.X, 1);
  EXPECT_TRUE(f.report.Report().ChainedBands().empty());

  // H = 200: 320 wide, one band of 215 each.
  pdf = f.Pdf(200);
  boxes = QuickReportImageBoxes(pdf, 0);
  ASSERT_EQ(boxes.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(QuickReportNear(boxes[i].X0, QuickReportPointsX(10))) << boxes[i].X0;
    EXPECT_TRUE(QuickReportNear(boxes[i].X1 - boxes[i].X0, 320 * 0.75));
    EXPECT_TRUE(QuickReportNear(boxes[i].Y0, QuickReportPointsY(i * 215.0))) << boxes[i].Y0;
  }
}

TEST(QuickReport, PageBreakTitleTextsAndAMissingPicture) {
  TQuickReportFixture f;
  // Only a page break: the page and a new one after it, A4.
  f.report.AddPageBreakItem();
  std::string pdf = f.Pdf(100);
  const std::string info = RunCommand("pdfinfo " + pdf);
  EXPECT_EQ(testsupport::NumberAfter(info, "Pages:"), 2);
  EXPECT_NE(info.find("595 x 842 pts (A4)"), std::string::npos) << info;

  // An empty title prints "Quality report", centred; a text at 10, 0 of its
  // band; a missing picture is named in a message and left out.
  f.report.ClearItems();
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  f.report.AddTextItem("Hello", 12);
  f.report.AddImageItem((f.dir.Path() / "missing.png").string());
  f.report.AddTextItem("After", 10);
  pdf = f.Pdf(100);
  EXPECT_EQ(sink.LastText(), "Unable to open image: File not found");
  EXPECT_TRUE(QuickReportImageBoxes(pdf, 0).empty());
  const std::vector<TQuickReportWord> words = QuickReportWords(pdf);
  ASSERT_EQ(words.size(), 4u);
  EXPECT_EQ(words[0].Text, "Quality");
  EXPECT_EQ(words[1].Text, "report");
  EXPECT_TRUE(QuickReportNear((words[0].Box.X0 + words[1].Box.X1) / 2, 595.28 / 2, 2)) << words[0].Box.X0;
  EXPECT_EQ(words[2].Text, "Hello");
  EXPECT_TRUE(QuickReportNear(words[2].Box.X0, QuickReportPointsX(10), 1.5)) << words[2].Box.X0;
  EXPECT_TRUE(QuickReportNear(words[2].Box.Y0, QuickReportPointsY(0), 2)) << words[2].Box.Y0;
  // The second text below the first band of round(1.5 x 12) + 15 = 33.
  EXPECT_EQ(words[3].Text, "After");
  EXPECT_TRUE(QuickReportNear(words[3].Box.Y0, QuickReportPointsY(33), 2)) << words[3].Box.Y0;
  // 12 points tall, give or take the font's ascent and descent.
  EXPECT_TRUE(QuickReportNear(words[2].Box.Y1 - words[2].Box.Y0, 12 * 1.16, 2.5)) << words[2].Box.Y1;
}

TEST(QuickReport, PictureFileKeepsItsAspectAndDifferenceLines) {
  TQuickReportFixture f;
  const std::string png = (f.dir.Path() / "wide.bmp").string();
  TPicture(300, 100, 24).SaveToFile(png);
  f.report.AddImageItem(png);
  float sel = 0;
  f.report.DifferenceCallback = [](float& max, float& mean, float& absMean) {
    max = 1.5f;
    mean = -0.25f;
    absMean = 0.75f;
  };
  f.report.DifferenceSelectedCallback = [&sel](float& max, float& mean, float& absMean) {
    max = sel;
    mean = 0;
    absMean = 0;
  };
  f.report.IncludeSelectedInfo = true;
  f.report.AddDifferenceItem(10);
  std::string pdf = f.Pdf(100);
  std::vector<TQuickReportBox> boxes = QuickReportImageBoxes(pdf, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(QuickReportNear(boxes[0].X1 - boxes[0].X0, 300 * 0.75));
  std::string text = RunCommand("pdftotext -layout " + pdf + " -");
  EXPECT_NE(text.find("Max distance: 1.500 Mean distance: -0.250 Absolute mean distance: 0.750"), std::string::npos)
      << text;
  // Selected-area values all zero: no second line.
  EXPECT_EQ(text.find("Selected area"), std::string::npos);
  sel = 2;
  pdf = f.Pdf(100);
  text = RunCommand("pdftotext -layout " + pdf + " -");
  EXPECT_NE(text.find("Selected area: Max distance: 2.000 Mean distance: 0.000"), std::string::npos) << text;
  // A page of every kind, kept among the test output to be looked at.
  f.report.AddTextItem("Inspection of part 12", 14);
  f.report.AddImageCaptureItem();
  f.report.AddImageCaptureItem();
  f.report.AddPageBreakItem();
  f.report.AddTextItem("Second page", 10);
  pdf = f.Pdf(100, "Bracket");
  std::filesystem::create_directories(testsupport::TestOutputDir());
  EXPECT_EQ(testsupport::NumberAfter(RunCommand("pdfinfo " + pdf), "Pages:"), 2);
  RunCommand("pdftoppm -png -r 50 " + pdf + " " + testsupport::TestOutputDir() + "/quick-report");
}

TEST(QuickReport, ThePreviewShowsThePagesAndGivesTheViewBack) {
  TQuickReportFixture f;
  f.report.AddTextItem("Previewed", 14);
  f.report.AddImageCaptureItem();
  f.view.Camera->Eye.X = 5;
  std::filesystem::create_directories(testsupport::TestOutputDir());
  bool shown = false;
  QTimer::singleShot(300, [&shown] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog->objectName() != "QuickReportPreview") return;
    shown = true;
    dialog->resize(700, 800);
    QApplication::processEvents();
    dialog->grab().save(QString(testsupport::TestOutputDir()) + "/quick-report-preview.png");
    static_cast<QDialog*>(dialog)->reject();
  });
  f.report.PreviewReport(100, "Preview");
  EXPECT_TRUE(shown);
  EXPECT_EQ(f.view.Camera->Eye.X, 5);
  EXPECT_TRUE(f.report.Report().ChainedBands().empty());
}

TEST(QuickReport, ItemListLinesDeleteAndGetItem) {
  TQuickReportFixture f;
  TniReportComponentA& r = f.report;
  EXPECT_EQ(r.AddTextItem("a", 12)->Value, 12);
  r.AddImageCaptureItem();
  r.AddPageBreakItem();
  EXPECT_EQ(r.AddDifferenceItem(9)->Value, 9);
  r.AddImageItem("p.png");
  TReportItemPtr* screen = r.AddScreenCaptureItem();
  ASSERT_TRUE(screen->Camera && screen->ObjectTransform && screen->TreeRecord);
  std::vector<std::string> lines;
  for (int i = 0; i < f.list.count(); ++i) lines.push_back(f.list.item(i)->text().toStdString());
  EXPECT_EQ(lines, (std::vector<std::string>{"Text: a", "Image capture", "Page break", "Difference information",
                                             "Image: p.png", "Screen capture"}));
  EXPECT_EQ(r.GetItem(6), nullptr);
  EXPECT_EQ(r.GetItem(-1), nullptr);
  r.DeleteItem(0);
  r.DeleteItem(4);
  r.DeleteItem(9);
  EXPECT_EQ(r.GetCount(), 4);
  EXPECT_EQ(r.GetItem(0)->Kind, niImageCapture);
  EXPECT_EQ(r.GetItem(3)->Kind, niImageFile);
  EXPECT_EQ(r.GetItem(3)->Next, nullptr);
  EXPECT_EQ(f.list.count(), 4);
  // Screen captures are listed, not laid out.
  r.ClearItems();
  r.AddScreenCaptureItem();
  r.BuildReport(100, "T");
  EXPECT_TRUE(r.Report().ChainedBands().empty());
  EXPECT_EQ(r.Report().QRLabel1->Caption, "T");
  EXPECT_EQ(f.list.count(), 1);
}

}  // namespace
