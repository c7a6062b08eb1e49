// The template report: the item list and its moves, a report written into
// a LibreOffice-made template and read back by python3-docx, the ways a
// report can go wrong, and the previews.

#include "inspection/qt/qeReportComponentA.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "inspection/ibWordComponentA.h"
#include "inspection/qeRichTextModel.h"
#include "model/core/ibObjectTransform.h"
#include "model/files/MetafilePaintTarget.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/ShellOpen.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "support/RecordingGauge.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "view/ibCamera.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

using testsupport::HaveTool;
using testsupport::RunCommand;

// Runs the template report component against a fixture whose callbacks stand for the tree, the
// rich texts and the renderer, and compares what it lists, renders and writes with fixed
// expectations. The tests on written documents send data one way: MadeTemplate builds the .docx,
// GenerateReport fills it, ReadBack prints its contents as tagged lines and Starting picks the
// lines of one tag. Those tests skip themselves when LibreOffice or the docx module is absent; the
// others need neither. Tests that replace the shell opener put the previous one back directly
// after GenerateReport, before an assertion can leave the test.
constexpr const char* kPython = "/usr/bin/python3";

// Reads the rows as the widget shows them, so a list that was not refreshed after a change to an
// item is noticed.
std::vector<std::string> Lines(const QListWidget& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.count(); ++i) out.push_back(list.item(i)->text().toStdString());
  return out;
}

// Lines of text as a rich edit holds them: each its paragraph, and the empty
// one after the last line break.
std::unique_ptr<TRichText> RichLines(const std::vector<std::string>& lines) {
  auto text = std::make_unique<TRichText>();
  for (const std::string& line : lines) {
    TRichTextRun run;
    run.Text = line;
    text->Paragraphs.push_back({TRichTextAlignment::raLeft, {run}});
  }
  text->Paragraphs.emplace_back();
  return text;
}

// The shell echoes the exit status of the import, so the answer is "0\n" only when Python ran and
// found the module. Python is not started at all when soffice is missing.
bool HaveReaders() {
  return HaveTool("soffice") && RunCommand(std::string(kPython) + " -c 'import docx'; echo $?") == "0\n";
}

// A .docx that LibreOffice made from a flat ODF text of one paragraph,
// with the bookmark at its end or without one; empty when it could not.
std::string MadeTemplate(const TTempDir& dir, const std::string& name, bool bookmark) {
  const std::string fodt = dir.File(name + ".fodt");
  std::ofstream(fodt) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text><text:p>Report head)"
                      << (bookmark ? R"(<text:bookmark text:name="BM_LAST_ITEM"/>)" : "")
                      << "</text:p></office:text></office:body></office:document>\n";
  // A profile inside the temporary folder keeps this run apart from the user's own LibreOffice,
  // whose running instance could otherwise take over or block the conversion. The output is thrown
  // away, so the existence of the .docx is the only sign of success.
  RunCommand("soffice -env:UserInstallation=file://" + dir.File("profile") +
             " --headless --convert-to docx --outdir '" + dir.Path().string() + "' '" + fodt + "' >/dev/null 2>&1");
  const std::string docx = dir.File(name + ".docx");
  return std::filesystem::exists(docx) ? docx : std::string();
}

// Each paragraph as its text and the number of pictures in it, the pictures'
// widths as parts of the printable width, and whether the bookmark is there.
std::string ReadBack(const TTempDir& dir, const std::string& docx) {
  // The script prints one tagged line per finding: P for a paragraph, S for a picture's width, B
  // for the count of bookmarks. The width is divided by the page width less both margins, so a
  // picture as wide as the text area gives 1.000.
  const std::string script = dir.File("read_report.py");
  std::ofstream(script) << R"(import sys, docx
d = docx.Document(sys.argv[1])
s = d.sections[-1]
w = s.page_width - s.left_margin - s.right_margin
for p in d.paragraphs:
    print("P|%s|%d" % (p.text, len(p._p.xpath(".//w:drawing"))))
for sh in d.inline_shapes:
    print("S|%.3f" % (sh.width / w))
print("B|%d" % len(d.element.body.xpath(".//w:bookmarkStart[@w:name='BM_LAST_ITEM']")))
)";
  return RunCommand(std::string(kPython) + " '" + script + "' '" + docx + "'");
}

// Keeps the order of the report and cuts the tag and its bar: with the key S, the line "S|0.480"
// becomes "0.480". The bar is part of the comparison, so a key matches only as a whole tag.
std::vector<std::string> Starting(const std::string& report, const std::string& key) {
  std::vector<std::string> out;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "|", 0) == 0) out.push_back(line.substr(key.size() + 1));
  return out;
}

// A report component over a view without a context and a pretend tree whose
// state is one text; the callbacks record what they were given.
struct TReportFixture {
  // The callbacks capture this and the report holds the addresses of list and view, so a fixture
  // must stay where it was built. Both widgets are declared before the report and so are destroyed
  // after it.
  TReportFixture() {
    report.ItemsListBox = &list;
    report.OpenGLwindow = &view;
    // These two callbacks are the whole tree: reading copies the text out, setting overwrites it.
    // A capture that is rendered without its state being set, or a state not put back, therefore
    // shows up in tree.
    report.GetTreeStateCallback = [this](TTreeState& s) { s.Text = tree; };
    report.SetTreeStateCallback = [this](const TTreeState& s) { tree = s.Text; };
    report.TntRichTextCallback = [](std::unique_ptr<TRichText>& edit, TReportItemPointer* item) {
      edit = RichLines({item->Text});
    };
    report.ConvertWideStringsToRichEditCallback =
        [](std::unique_ptr<TRichText>& edit, const std::vector<std::string>& lines) { edit = RichLines(lines); };
    // Draws nothing and notes the eye, the tree and the bitmap size at the moment of the call,
    // which proves that the item's own view and state were in force while it was rendered.
    report.ScreenCapture3DCallback = [this](TPicture& bitmap, TReportItemPointer*) {
      rendered.push_back({view.Camera->Eye.X, tree, bitmap.Width(), bitmap.Height()});
    };
    // A frame in a drawing of 400 x 200, twice as wide as tall. Returning true tells the component
    // that there is something to use; a later test returns false for the opposite case.
    report.ScreenCapture2DCallback = [](TEnhancedMetafile& metafile, TReportItemPointer*) {
      TMetafilePaintTarget target(400, 200);
      target.SetPen(0, 2);
      target.Rectangle(10, 10, 390, 190);
      target.Close(metafile);
      return true;
    };
  }
  // The view and the tree are set before the item is added, because the item takes its copy of
  // both at that moment. Scale and Text come afterwards, so the list has to be refreshed before
  // its row shows the caption. The view and tree stay changed; callers set the user's values again
  // themselves.
  TReportItemPointer* Capture3D(float eyeX, const std::string& state, int32_t scale, const std::string& caption = "") {
    view.Camera->Eye.X = eyeX;
    tree = state;
    TReportItemPointer* item = report.Add3DCaptureItem();
    item->Scale = scale;
    item->Text = caption;
    report.RefreshItemsList();
    return item;
  }

  // One call of the 3-D callback. The defaulted comparison lets a whole vector of calls be checked
  // at once, order and count included.
  struct TRendered {
    float EyeX;
    std::string Tree;
    int32_t Width, Height;
    bool operator==(const TRendered&) const = default;
  };
  // The application before the first widget.
  bool app = (QtTestApp(), true);
  QListWidget list;
  TwyOpenGLWindowComponentA view;
  TqeReportComponentA report;
  std::string tree = "user's tree";
  std::vector<TRendered> rendered;
};

TEST(ReportComponent, ListLinesOfEveryKindAndMovesWithTheirRefusals) {
  TReportFixture f;
  TqeReportComponentA& r = f.report;
  EXPECT_EQ(r.PreviewBitmapWidth, 100);
  EXPECT_EQ(r.ScreenCapture3DHeight, 100);
  // The tab and the line break are dropped from the list line, not replaced by blanks: the row
  // reads "twolineshere".
  const TReportItemPointer* text = r.AddTextItem("two\tlines\nhere", 0);
  EXPECT_EQ(text->Kind, rkText);
  r.AddRichTextItem(std::make_unique<TMemoryStream>());
  EXPECT_EQ(r.GetItem(1)->Scale, 10);
  r.AddDifferenceItem();
  r.AddImageItem("part.png");
  f.Capture3D(1, "a", 48, "front");
  f.Capture3D(2, "b", 48);
  // The caption is written through the returned pointer after the row was made, so it appears only
  // with the RefreshItemsList below.
  r.Add2DCaptureItem()->Text = "slice";
  r.Add2DCaptureItem();
  // The line follows the item's Kind at the time of the refresh, so the second 2-D capture turns
  // into a page break in the list.
  r.GetItem(7)->Kind = rkPageBreak;
  r.RefreshItemsList();
  EXPECT_EQ(Lines(f.list), (std::vector<std::string>{"Text (twolineshere)", "Text ()", "Difference information",
                                                     "Image (part.png)", "3D screen capture (front)",
                                                     "3D screen capture", "2D screen capture (slice)", "Page break"}));
  // The captures keep the view and the tree of their moment.
  EXPECT_EQ(r.GetItem(4)->Camera->Eye.X, 1);
  EXPECT_EQ(r.GetItem(5)->TreeState->Text, "b");

  // Checks that the chain of items, the rows of the list and the backward links tell the same
  // order, then returns that order. Each call repeats these checks, so it is also used where only
  // the agreement matters.
  const auto order = [&] {
    std::vector<std::string> out;
    for (int32_t i = 0; i < r.GetCount(); ++i) out.push_back(f.report.ItemLine(*r.GetItem(i)));
    EXPECT_EQ(out, Lines(f.list));
    // The links agree both ways.
    for (int32_t i = 1; i < r.GetCount(); ++i) EXPECT_EQ(r.GetItem(i)->Prev, r.GetItem(i - 1));
    return out;
  };
  const std::vector<std::string> start = order();
  // The second index is the place where the item ends up, after the others have closed the gap:
  // moving 0 to 7 brings the old item 1 to the front, and 7 to 0 undoes it.
  ASSERT_TRUE(r.MoveItem(0, 7));
  EXPECT_EQ(order().back(), start[0]);
  EXPECT_EQ(order().front(), start[1]);
  ASSERT_TRUE(r.MoveItem(7, 0));
  EXPECT_EQ(order(), start);
  // Within the list, moving 2 to 5 lets items 3, 4 and 5 slide down by one, so the old item 3 now
  // stands at 2.
  ASSERT_TRUE(r.MoveItem(2, 5));
  EXPECT_EQ(order()[5], start[2]);
  EXPECT_EQ(order()[2], start[3]);
  ASSERT_TRUE(r.MoveItem(5, 2));
  EXPECT_EQ(order(), start);

  // With eight items the valid places are 0 to 7. A place just outside either end is refused for
  // both arguments, and so is a move onto itself; the order stays untouched.
  for (const auto& [from, to] : std::vector<std::pair<int, int>>{{-1, 2}, {2, -1}, {8, 0}, {0, 8}, {3, 3}}) {
    SCOPED_TRACE(std::to_string(from) + " -> " + std::to_string(to));
    EXPECT_FALSE(r.MoveItem(from, to));
    EXPECT_EQ(order(), start);
  }
  // Without a list box even the valid move from 0 to 1 is refused, and the items keep their order
  // along with the rows.
  r.ItemsListBox = nullptr;
  EXPECT_FALSE(r.MoveItem(0, 1));
  r.ItemsListBox = &f.list;
  EXPECT_EQ(order(), start);

  // Eight items end at index 7, so 8 and -1 are out of range and ignored.
  r.DeleteItem(8);
  r.DeleteItem(-1);
  EXPECT_EQ(order(), start);
  // The last item goes first. After deleting item 0 only seven would be left, and index 7 would no
  // longer name anything.
  r.DeleteItem(7);
  r.DeleteItem(0);
  EXPECT_EQ(order(), std::vector<std::string>(start.begin() + 1, start.end() - 1));
  EXPECT_EQ(r.GetItem(r.GetCount()), nullptr);
  r.ClearItems();
  EXPECT_EQ(r.GetCount(), 0);
  EXPECT_EQ(f.list.count(), 0);
  r.AddTextItem("only", 0);
  // A single item has nowhere to go: 0 is its own place and 1 is past the end.
  EXPECT_FALSE(r.MoveItem(0, 0));
  EXPECT_FALSE(r.MoveItem(0, 1));
}

TEST(ReportComponent, ItemsWrittenIntoALibreOfficeTemplateReadBackByPythonDocx) {
  if (!HaveReaders()) GTEST_SKIP() << "LibreOffice or python3-docx not installed";
  TTempDir dir;
  const std::string templ = MadeTemplate(dir, "template", true);
  ASSERT_FALSE(templ.empty()) << "LibreOffice made no template";
  TReportFixture f;
  TqeReportComponentA& r = f.report;
  // Records every position. Nine items share the stretch from 50 to 90, so item i ends at 50 + 40
  // * i / 9: the first at 54.4, noted as 54, the second at 58.9, noted as 59. Items that add no
  // text or picture still take their step.
  TRecordingGauge gauge;
  r.ProgressGauge = &gauge;
  r.TemplateWordFilename = templ;
  r.OutputWordFilename = dir.File("report.docx");
  // This is the size of the rendered bitmap. The item's Scale does not change it: it sets the
  // width in the document, where 48 gives 0.480 of the printable width.
  r.ScreenCapture3DWidth = 64;
  r.ScreenCapture3DHeight = 48;
  // The values are written with three decimals, so 0.12345 becomes 0.123 and 0.0456 becomes 0.046.
  // The selected area's values are not zero and give a second block of lines.
  r.DifferenceCallback = [](float& max, float& mean, float& absMean) {
    max = 0.12345f;
    mean = 0.0234f;
    absMean = 0.0456f;
  };
  r.DifferenceSelectedCallback = [](float& max, float& mean, float& absMean) {
    max = 0.5f;
    mean = -0.25f;
    absMean = 0.3f;
  };
  r.AddTextItem("First text", 0);
  r.AddDifferenceItem();
  // An image item takes part in the list and the progress but leaves no picture in the document:
  // the four shapes read back all belong to captures.
  r.AddImageItem("not written.png");
  f.Capture3D(1, "one", 48);
  f.Capture3D(2, "two", 48);
  // Changing the Kind makes this a page break; its text "break" does not reach the document.
  r.AddTextItem("break", 0)->Kind = rkPageBreak;
  f.Capture3D(3, "three", 48);
  r.AddTextItem("Second text", 0);
  // The 2-D capture stores its own view and tree, yet goes through the metafile callback, so it
  // adds no entry to rendered. Its Scale of 100 makes it fill the printable width.
  f.view.Camera->Eye.X = 4;
  f.tree = "plan";
  r.Add2DCaptureItem()->Scale = 100;
  // Values that no item holds, so finding them after the report proves that they were restored and
  // not left over from the last capture.
  f.view.Camera->Eye.X = 9;
  f.tree = "user's tree";
  std::vector<std::string> opened;
  // Stands in for opening a document, so no program starts. It refers to the local vector and must
  // be removed before the test ends.
  const TShellOpener previous = SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);

  const bool written = r.GenerateReport(/*Save=*/true, /*Close=*/false);
  SetShellOpener(previous);
  ASSERT_TRUE(written) << r.GetErrorText();
  EXPECT_EQ(sink.Count(), 0u);
  // Every capture rendered at its own view and tree; the user's are back after.
  EXPECT_EQ(f.rendered,
            (std::vector<TReportFixture::TRendered>{{1, "one", 64, 48}, {2, "two", 64, 48}, {3, "three", 64, 48}}));
  EXPECT_EQ(f.view.Camera->Eye.X, 9);
  EXPECT_EQ(f.tree, "user's tree");
  EXPECT_EQ(opened, std::vector<std::string>{r.OutputWordFilename});
  // Half the way before the items, one step each item, 0.9 after.
  EXPECT_EQ(gauge.positions, (std::vector<int32_t>{0, 50, 54, 59, 63, 68, 72, 77, 81, 86, 90, 90, 100}));

  // Each item starts at the end; the rich texts end with an empty paragraph,
  // as a rich edit's lines do. The half-width pictures share a line, the
  // third one waits alone, so the text after it starts two paragraphs down.
  const std::string back = ReadBack(dir, r.OutputWordFilename);
  EXPECT_EQ(Starting(back, "P"), (std::vector<std::string>{"Report head|0",
                                                           "First text|0",
                                                           "|0",
                                                           "Difference info:|0",
                                                           "Max. dist.: 0.123|0",
                                                           "Mean dist.: 0.023|0",
                                                           "Absolute mean dist.: 0.046|0",
                                                           "Difference info (selected area):|0",
                                                           "Max. dist.: 0.500|0",
                                                           "Mean dist.: -0.250|0",
                                                           "Absolute mean dist.: 0.300|0",
                                                           "|0",
                                                           "|0",
                                                           "  |2",
                                                           "|0",
                                                           "|1",
                                                           "|0",
                                                           "Second text|0",
                                                           "|0",
                                                           "|0",
                                                           "|1"}))
      << back;
  EXPECT_EQ(Starting(back, "S"), (std::vector<std::string>{"0.480", "0.480", "0.480", "1.000"}));
  EXPECT_EQ(Starting(back, "B"), std::vector<std::string>{"1"});
  // LibreOffice has to open the finished report to convert it, which checks the file with a second
  // reader besides python3-docx.
  RunCommand("soffice -env:UserInstallation=file://" + dir.File("profile") + " --headless --convert-to pdf --outdir '" +
             dir.Path().string() + "' '" + r.OutputWordFilename + "' >/dev/null 2>&1");
  EXPECT_TRUE(std::filesystem::exists(dir.File("report.pdf")));
}

TEST(ReportComponent, TemplatesAndOutputsThatGoWrong) {
  if (!HaveReaders()) GTEST_SKIP() << "LibreOffice or python3-docx not installed";
  TTempDir dir;
  const std::string plain = MadeTemplate(dir, "plain", false);
  ASSERT_FALSE(plain.empty()) << "LibreOffice made no template";
  std::ofstream(dir.File("garbage.docx")) << "not a document";
  // A regular file used as a folder makes the output path impossible to create whatever rights the
  // user has.
  std::ofstream(dir.File("file")) << "a file, no folder";
  // For each case, written is the expected result of GenerateReport and message tells whether the
  // missing template is reported. A missing template still gives a report from an empty document,
  // whereas a template that exists but can't be read makes it fail without a message.
  const struct {
    const char* name;
    std::string templ, output;
    bool written;
    bool message;
  } cases[] = {
      {"template without the bookmark", plain, dir.File("a.docx"), true, false},
      {"missing template", dir.File("missing.docx"), dir.File("b.docx"), true, true},
      {"no output name", plain, "", false, false},
      {"unwritable output folder", plain, dir.File("file") + "/c.docx", false, false},
      {"unreadable template", dir.File("garbage.docx"), dir.File("d.docx"), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so that no error text, open document or item carries over.
    TReportFixture f;
    f.report.TemplateWordFilename = c.templ;
    f.report.OutputWordFilename = c.output;
    f.report.AddTextItem("Only text", 0);
    f.Capture3D(1, "one", 100);
    f.tree = "user's tree";
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    int opened = 0;
    // Counts the calls and returns true, since the count is above zero after the increment. With
    // Close set nothing may be opened, even when the report was saved.
    const TShellOpener previous = SetShellOpener([&](const std::string&) { return ++opened > 0; });
    const bool written = f.report.GenerateReport(/*Save=*/true, /*Close=*/true);
    SetShellOpener(previous);
    EXPECT_EQ(written, c.written) << f.report.GetErrorText();
    EXPECT_EQ(opened, 0);
    // The document must be closed and the user's tree back after a failure as well as after a
    // success.
    EXPECT_FALSE(f.report.Word().GetbDocumentOpen());
    EXPECT_EQ(f.tree, "user's tree");
    if (c.message) {
      ASSERT_EQ(sink.Count(), 1u);
      EXPECT_EQ(sink.LastText(),
                "Template word document " + c.templ + " does not exist; an empty word document is applied.");
    } else {
      EXPECT_EQ(sink.Count(), 0u);
    }
    if (!c.written) {
      EXPECT_FALSE(f.report.GetErrorText().empty());
      if (!c.output.empty()) {
        EXPECT_FALSE(std::filesystem::exists(c.output));
      }
      continue;
    }
    EXPECT_TRUE(f.report.GetErrorText().empty());
    const std::string back = ReadBack(dir, c.output);
    const std::vector<std::string> paragraphs = Starting(back, "P");
    // Searched for, not expected at a fixed place: the plain template begins with its own heading,
    // the empty document does not.
    EXPECT_NE(std::find(paragraphs.begin(), paragraphs.end(), "Only text|0"), paragraphs.end()) << back;
    EXPECT_EQ(paragraphs.back(), "|1");
    // The bookmark is there afterwards although neither the plain template nor the empty document
    // was given one.
    EXPECT_EQ(Starting(back, "B"), std::vector<std::string>{"1"});
  }
}

TEST(ReportComponent, PreviewsAtTheirSizesWithTheViewAndTreePutBack) {
  TReportFixture f;
  TqeReportComponentA& r = f.report;
  // The preview is a little less wide in shape than 191 / 1024 would allow: 111 / 650 = 0.1708 is
  // below 0.1865 and decides. Dividing the preview by it gives 191 / 0.1708 = 1118 by 650, so the
  // picture is rendered wider than the set 1024 and fills the preview without margins.
  r.ScreenCapture3DWidth = 1024;
  r.ScreenCapture3DHeight = 650;
  r.PreviewBitmapWidth = 191;
  r.PreviewBitmapHeight = 111;
  TReportItemPointer* capture = f.Capture3D(5, "captured", 100);
  r.AddDifferenceItem();
  TReportItemPointer* text = r.AddTextItem("note", 0);
  TReportItemPointer* plan = r.Add2DCaptureItem();
  f.view.Camera->Eye.X = 9;
  f.tree = "user's tree";

  const TPicture* preview = r.GetPreview(capture);
  ASSERT_NE(preview, nullptr);
  // x = min(111 / 650, 191 / 1024) as a single: 1118.46 x 650 rendered.
  EXPECT_EQ(f.rendered, (std::vector<TReportFixture::TRendered>{{5, "captured", 1118, 650}}));
  EXPECT_EQ(preview->Width(), 191);
  EXPECT_EQ(preview->Height(), 111);
  EXPECT_EQ(preview->BitCount(), 24);
  EXPECT_EQ(f.view.Camera->Eye.X, 9);
  EXPECT_EQ(f.tree, "user's tree");
  // Cached until cleared.
  EXPECT_EQ(r.GetPreview(capture), preview);
  EXPECT_EQ(f.rendered.size(), 1u);
  // The cached picture is dropped here, so the pointer preview is not used again; the next request
  // renders once more.
  r.ClearPreviews();
  EXPECT_EQ(capture->Preview, nullptr);
  r.GetPreview(capture);
  EXPECT_EQ(f.rendered.size(), 2u);

  // A difference item has no preview.
  EXPECT_EQ(r.GetPreview(r.GetItem(1)), nullptr);
  // A 2-D capture with nothing to draw gets no preview.
  bool asked = false;
  // The assignment notes the call and its negation returns false, which means that nothing was
  // drawn.
  r.ScreenCapture2DCallback = [&](TEnhancedMetafile&, TReportItemPointer*) { return !(asked = true); };
  EXPECT_EQ(r.GetPreview(plan), nullptr);
  EXPECT_TRUE(asked);
  EXPECT_EQ(f.tree, "user's tree");
  // A wide drawing stretched into the middle of the square preview.
  r.PreviewBitmapWidth = r.PreviewBitmapHeight = 100;
  // The callback itself changes the tree, so the check below shows that the state is put back
  // after the drawing and not only before it. The 400 x 200 black area shrinks by 100 / 400 to 100
  // x 50 and covers rows 25 to 74, which leaves rows 10 and 90 white and makes 30 and 70 black.
  r.ScreenCapture2DCallback = [&](TEnhancedMetafile& metafile, TReportItemPointer*) {
    f.tree = "changed by the drawing";
    TMetafilePaintTarget target(400, 200);
    target.SetPen(0, 1);
    target.SetBrush(0);
    target.Rectangle(0, 0, 400, 200);
    target.Close(metafile);
    return true;
  };
  const TPicture* drawn = r.GetPreview(plan);
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(f.tree, "user's tree");
  ASSERT_EQ(drawn->Width(), 100);
  ASSERT_EQ(drawn->Height(), 100);
  // First byte of the pixel in column 50, at three bytes a pixel; one channel is enough for black
  // and white.
  const auto shade = [&](int32_t y) { return drawn->ScanLine(y)[3 * 50]; };
  EXPECT_EQ(shade(10), 255);
  EXPECT_EQ(shade(30), 0);
  EXPECT_EQ(shade(70), 0);
  EXPECT_EQ(shade(90), 255);
  EXPECT_EQ(drawn->ScanLine(50)[0], 0);

  // A text drawn at twice the size, then halved: dark pixels on white.
  r.RichTextCallback = [](std::unique_ptr<QTextDocument>& document, TReportItemPointer* item) {
    document = std::make_unique<QTextDocument>();
    document->setHtml("<p style='font-size:40px'><b>" + QString::fromStdString(item->Text) + "</b></p>");
  };
  const TPicture* note = r.GetPreview(text);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->Width(), 100);
  EXPECT_EQ(note->Height(), 100);
  // Counts pixels by their first byte. A lower bound is used because the exact number depends on
  // the font that is installed.
  int dark = 0;
  for (int32_t y = 0; y < note->Height(); ++y)
    for (int32_t i = 0; i < note->RowBytes(); i += 3) dark += note->ScanLine(y)[i] < 128 ? 1 : 0;
  EXPECT_GT(dark, 20);
  EXPECT_EQ(note->ScanLine(note->Height() - 1)[note->RowBytes() - 1], 255);
}

TEST(ReportComponent, TextsRegisteredUnderTheirKeysAndTranslated) {
  TReportFixture f;
  TqeReportComponentA& r = f.report;
  TvoMultiLanguageSupport store;
  r.RegisterLanguageKeys(store, "");
  const std::vector<std::string> english = {"Text",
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
  // As many keys as texts in the list above, so together with the lookups below this rules out a
  // key that is not listed.
  EXPECT_EQ(store.GetCount(), 13);
  for (const std::string& text : english) {
    const TvoMultiLanguageSupportItem* item = store.FindKey("Mordana_qeReportComp_" + text);
    ASSERT_NE(item, nullptr) << text;
    EXPECT_EQ(item->GetText(voLanguage_English), text);
  }
  // Only these two texts get a German form; the others show what happens to a text without one.
  store.FindKey("Mordana_qeReportComp_3D screen capture")->SetText(voLanguage_German, "3D-Aufnahme");
  store.FindKey("Mordana_qeReportComp_Template word document")->SetText(voLanguage_German, "Vorlage");
  store.SetDisplayLanguage(voLanguage_German);
  // The store already displays German, but the component does not know it yet, so the lines are
  // still English.
  f.Capture3D(1, "a", 100, "vorne");
  r.AddImageItem("x.png");
  EXPECT_EQ(Lines(f.list), (std::vector<std::string>{"3D screen capture (vorne)", "Image (x.png)"}));
  // Setting the store does not rewrite the rows; the refresh does. "Image" has no German text and
  // stays English.
  r.MultiLanguageSupportComponent = &store;
  r.RefreshItemsList();
  EXPECT_EQ(Lines(f.list), (std::vector<std::string>{"3D-Aufnahme (vorne)", "Image (x.png)"}));

  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  r.TemplateWordFilename = "/nowhere/t.docx";
  // No output name is set, which is accepted because nothing is to be saved. The message is put
  // together from two texts around the file name, and only the first one is translated.
  EXPECT_TRUE(r.GenerateReport(/*Save=*/false, /*Close=*/true)) << r.GetErrorText();
  EXPECT_EQ(sink.LastText(), "Vorlage /nowhere/t.docx does not exist; an empty word document is applied.");
}

TEST(ReportComponent, AReportNeitherSavedNorClosedIsShownFromATemporaryFile) {
  TReportFixture f;
  f.report.AddTextItem("shown", 0);
  std::vector<std::string> opened;
  const TShellOpener previous = SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  const bool written = f.report.GenerateReport(/*Save=*/false, /*Close=*/false);
  SetShellOpener(previous);
  EXPECT_TRUE(written) << f.report.GetErrorText();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(opened[0]));
  // The document stays open in the component, and the temporary file outlives the call, so the
  // test removes the file itself.
  EXPECT_TRUE(f.report.Word().GetbDocumentOpen());
  std::filesystem::remove(opened[0]);
}

}  // namespace
