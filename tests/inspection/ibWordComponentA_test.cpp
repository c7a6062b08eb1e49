// The Word component: documents written as .docx packages and read back by
// programs that nobody here writes (python3-docx, LibreOffice, poppler's
// tools, unzip, xmllint), the edge cases of its operations in one table, and
// hostile templates that must be refused without harm.

#include "inspection/ibWordComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/persistence/ZipComponent.h"
#include "model/files/EnhancedMetafileWriter.h"
#include "platform/Picture.h"
#include "platform/ShellOpen.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using testsupport::HaveTool;
using testsupport::RunCommand;

// Drives the Word component through whole documents and judges the results from outside it:
// helpers build pictures, zip packages and templates, the component edits and saves, and other
// helpers unpack the .docx or let python3-docx, LibreOffice and command line tools describe it as
// text to compare. Calls within a test build on one another, because the component keeps a
// document, a cursor, a saved flag and an error text between them. Tests that need outside
// programs skip when these are not installed; the others check the XML directly. Files go to a
// temporary folder for each test.
constexpr const char* kPython = "/usr/bin/python3";
// A4 with margins of 25 mm: (11906 - 2 * 1417) twips of 635 EMU.
constexpr int64_t kBlankPrintableEmu = (11906 - 2 * 1417) * 635;

// Fills a 24-bit picture with a repeatable pattern, so that the image is not one flat colour. The
// pattern adds at most 63 to the shade; the largest shade used here is 160, which gives 223 and
// stays within a byte.
TPicture Picture(int32_t w, int32_t h, uint8_t shade) {
  TPicture p(w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < p.RowBytes(); ++i) p.ScanLine(y)[i] = static_cast<uint8_t>(shade + (y * 7 + i) % 64);
  return p;
}

// Unpacks a whole archive into a map from entry name to content. Two entries of the same name
// would end up joined in one string, because the lookup returns the text already there.
std::map<std::string, std::string> Parts(const std::string& file) {
  std::map<std::string, std::string> parts;
  TZipReader zip(file);
  for (int32_t i = 0; i < zip.Count(); ++i) {
    std::string& text = parts[zip.Entries()[static_cast<size_t>(i)].FileName];
    // The reader may deliver an entry in several pieces, so each piece is appended. An entry
    // without content still has its key in the map from the lookup above.
    zip.Read(i, "", [&](const uint8_t* d, size_t n) { text.append(reinterpret_cast<const char*>(d), n); });
  }
  return parts;
}

// A package without this part gives an empty string, not an exception, because the lookup inserts
// the missing key. A search for wanted text then simply finds nothing.
std::string DocumentXml(const std::string& file) { return Parts(file)["word/document.xml"]; }

// Gives the drawn sizes in document order as one flat list, width then height: picture n, counted
// from 0, has its width at 2n and its height at 2n + 1. Three pictures make six numbers.
std::vector<int64_t> Extents(const std::string& xml) {
  std::vector<int64_t> out;
  const std::regex extent(R"re(<wp:extent cx="(\d+)" cy="(\d+)")re");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), extent); it != std::sregex_iterator(); ++it) {
    out.push_back(std::stoll((*it)[1]));
    out.push_back(std::stoll((*it)[2]));
  }
  return out;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A package of the given parts, written with our zip writer.
std::vector<uint8_t> Package(const std::vector<std::pair<std::string, std::string>>& parts) {
  TMemoryStream out;
  TZipWriter zip(out);
  for (const auto& [name, text] : parts)
    zip.AddBuffer(name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), "",
                  DosDateTimeOf(0), 0);
  // A zip archive ends with its central directory, so the writer must be closed before the bytes
  // are taken; otherwise the package would have no directory to read it by.
  zip.Close();
  return out.TakeBytes();
}

// The content types a minimal package needs: defaults for the two extensions used, and an override
// that marks word/document.xml as the main document.
const char* const kTypes =
    R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
// The package relationship that leads a reader to the main part. One of the hostile cases finds
// the 17 characters of the target in this text and replaces them, so the target must stay spelled
// like the part name.
const char* const kRels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)";
// A std::string rather than a character pointer, so that a literal can be joined to it with + when
// the test documents are put together.
const std::string kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// The smallest package these tests expect to open: types, package relationships and the main part.
// The XML is taken as given, so a broken body can be wrapped in an otherwise sound package.
std::vector<uint8_t> MinimalDocx(const std::string& documentXml) {
  return Package({{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}, {"word/document.xml", documentXml}});
}

// The stream is a temporary that is closed at the end of the statement, so the file is complete on
// disk when the function returns and can be opened at once.
void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A template made by LibreOffice from a flat ODF text: a paragraph, the
// bookmark "BM_LAST_ITEM", a two-row table holding "BM_Misc_ScreenCaptures"
// and a final paragraph. Empty when LibreOffice could not make it.
std::string LibreOfficeTemplate(const TTempDir& dir) {
  const std::string fodt = dir.File("template.fodt");
  // As a temporary, the stream is flushed and closed at the end of this statement, before
  // LibreOffice is started on the file.
  std::ofstream(fodt) << R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:body><office:text>
<text:p>Inspection report</text:p>
<text:p><text:bookmark text:name="BM_LAST_ITEM"/>Items follow</text:p>
<table:table table:name="Captures"><table:table-column table:number-columns-repeated="2"/>
<table:table-row><table:table-cell><text:p>Screen captures<text:bookmark text:name="BM_Misc_ScreenCaptures"/></text:p></table:table-cell>
<table:table-cell><text:p>Notes</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell><text:p/></table:table-cell><table:table-cell><text:p/></table:table-cell></table:table-row>
</table:table>
<text:p>End of template</text:p>
</office:text></office:body></office:document>
)";
  // A user profile inside the test's own folder keeps the conversion apart from the settings, and
  // from a running instance, of whoever runs the tests.
  RunCommand("cd '" + dir.Path().string() + "' && soffice -env:UserInstallation=file://" + dir.File("profile") +
             " --headless --convert-to docx --outdir '" + dir.Path().string() + "' '" + fodt + "' >/dev/null 2>&1");
  const std::string docx = dir.File("template.docx");
  return std::filesystem::exists(docx) ? docx : std::string();
}

// What python3-docx reads of a document, one fact a line.
std::string PythonDocxReport(const TTempDir& dir, const std::string& docx) {
  // Each line starts with a letter and a bar: P a paragraph's text, D its drawings if it has some,
  // R a run with bold, size and font, A an alignment, S a picture's width and height in EMU, W the
  // printable width of the last section, T a table's rows and the drawings in its last row.
  // Paragraphs inside tables are not among the P lines, because python3-docx lists just those of
  // the body there.
  const std::string script = dir.File("read_docx.py");
  std::ofstream(script) << R"(import sys, docx
d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    print("P|" + p.text)
    n = len(p._p.xpath(".//w:drawing"))
    if n:
        print("D|%d|%s" % (n, p.text))
    for r in p.runs:
        if r.text:
            print("R|%s|%s|%s|%s" % (r.text, r.bold, r.font.size.pt if r.font.size else 0, r.font.name))
    try:
        print("A|%s" % p.alignment)
    except Exception:  # a value this reader does not know ("start")
        print("A|?")
for s in d.inline_shapes:
    print("S|%d|%d" % (s.width, s.height))
s = d.sections[-1]
print("W|%d" % (s.page_width - s.left_margin - s.right_margin))
for t in d.tables:
    print("T|%d|%d" % (len(t.rows), len(t.rows[-1]._tr.xpath(".//w:drawing"))))
)";
  return RunCommand(std::string(kPython) + " '" + script + "' '" + docx + "'");
}

// Picks the lines of one kind out of the report and cuts off the letter and the bar: for the key
// D, the line "D|1|" becomes "1|". The order of the report is kept.
std::vector<std::string> LinesStarting(const std::string& report, const std::string& key) {
  std::vector<std::string> out;
  std::istringstream in(report);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "|", 0) == 0) out.push_back(line.substr(key.size() + 1));
  return out;
}

// Edits a foreign template at a bookmark, at the end and in a table, then compares what
// python3-docx, the zip tools and LibreOffice make of the saved file. The expected values follow
// from the order of the edits, so a step added or moved changes the paragraph list, the figure
// number and the order of the shapes.
TEST(WordComponent, LibreOfficeTemplateIsFilledAndReadBackByOtherPrograms) {
  if (!HaveTool("soffice") || !HaveTool("pdftotext") ||
      RunCommand(std::string(kPython) + " -c 'import docx'; echo $?") != "0\n")
    GTEST_SKIP() << "LibreOffice, poppler-utils or python3-docx not installed";
  TTempDir dir;
  const std::string templ = LibreOfficeTemplate(dir);
  ASSERT_FALSE(templ.empty()) << "LibreOffice made no template";

  TibWordComponentA word;
  ASSERT_TRUE(word.OpenDocument(templ, true)) << word.GetErrorText();
  // The template spells the name in capitals; finding it in small letters shows that bookmark
  // names are compared without regard to case.
  ASSERT_TRUE(word.BookmarkExists("bm_last_item"));
  ASSERT_TRUE(word.GoToBookmark("BM_LAST_ITEM"));
  ASSERT_TRUE(word.TypeText("Report of part 7. "));
  // The four pictures differ in pixel size, which is how they are told apart in the image list of
  // the PDF at the end.
  const TPicture first = Picture(200, 100, 10), second = Picture(120, 90, 60), third = Picture(90, 120, 110),
                 row = Picture(160, 120, 160);
  // The argument is the number of paragraphs added at the end, with the cursor in the last. Two
  // are added here, so the expected text has one empty paragraph after "End of template" and a
  // second, textless one that holds the picture.
  ASSERT_TRUE(word.GoToEnd(2));
  ASSERT_TRUE(word.InsertBitmap(first, ": the whole part", 1.0f)) << word.GetErrorText();
  ASSERT_TRUE(word.GoToEnd(2));
  ASSERT_TRUE(word.InsertBitmap(second, "", 0.48f));
  ASSERT_TRUE(word.TypeText("  "));
  ASSERT_TRUE(word.InsertBitmap(third, "", 0.48f));
  // The QC table: the bookmark's table, the cell in column 1 of its last
  // row, a new row below it with the capture.
  ASSERT_TRUE(word.GoToBookmark("BM_Misc_ScreenCaptures"));
  // With false as its second argument GetTables answers the table around the cursor, so the cursor
  // has to be at the bookmark first. Rows and columns count from 1, which is why RowCount itself
  // names the last row.
  TWordTables tables;
  ASSERT_TRUE(word.GetTables(tables, false));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables.back().RowCount, 2);
  ASSERT_TRUE(word.SelectTableCell(tables.back(), tables.back().RowCount, 1));
  ASSERT_TRUE(word.AddTableRow());
  ASSERT_TRUE(word.InsertBitmap(row, "", 0.75f));
  EXPECT_FALSE(word.GetbDocumentSaved());
  const std::string out = dir.File("report.docx");
  ASSERT_TRUE(word.SaveDocumentAs(out)) << word.GetErrorText();
  EXPECT_TRUE(word.GetbDocumentSaved());

  const std::string report = PythonDocxReport(dir, out);
  // The typed text stands ahead of the template's "Items follow", because the bookmark lies at the
  // start of that paragraph. The caption is a paragraph of its own after the picture, and the last
  // entry is the two blanks typed between the half-width pictures.
  EXPECT_EQ(LinesStarting(report, "P"),
            (std::vector<std::string>{"Inspection report", "Report of part 7. Items follow", "End of template", "", "",
                                      "Figure 1: the whole part", "", "  "}))
      << report;
  // The two half-width pictures share a paragraph, two blanks between them.
  EXPECT_EQ(LinesStarting(report, "D"), (std::vector<std::string>{"1|", "2|  "}));
  // The template's two rows and the added one make three, and the one drawing of the last row is
  // the capture.
  EXPECT_EQ(LinesStarting(report, "T"), (std::vector<std::string>{"3|1"}));
  // The template's caption style names no following style; the paragraphs
  // after the caption are no captions all the same.
  EXPECT_EQ(Count(DocumentXml(out), R"(<w:pStyle w:val="Caption"/>)"), 1u);
  // The template's page size is LibreOffice's choice, so the width to measure against is read from
  // the saved document and not assumed.
  const std::vector<std::string> widths = LinesStarting(report, "W");
  ASSERT_EQ(widths.size(), 1u);
  const double printable = std::stod(widths[0]);
  const std::vector<std::string> shapes = LinesStarting(report, "S");
  ASSERT_EQ(shapes.size(), 4u) << report;
  const struct {
    double scale;
    const TPicture* picture;
  } expected[] = {{0.75, &row}, {1.0, &first}, {0.48, &second}, {0.48, &third}};  // in document order
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // A shape line reads "width|height". The conversion stops at the bar and so gives the width;
    // the height is taken from behind the bar.
    const double w = std::stod(shapes[i]), h = std::stod(shapes[i].substr(shapes[i].find('|') + 1));
    // The component was given float scales, so the expected value goes through float as well. For
    // the first picture, 200 x 100 at 1.0, the width is the printable width and the height half of
    // it; one EMU is allowed for rounding.
    const double scale = static_cast<float>(expected[i].scale);
    EXPECT_NEAR(w, scale * printable, 1.0);
    EXPECT_NEAR(h, scale * printable * expected[i].picture->Height() / expected[i].picture->Width(), 1.0);
  }
  EXPECT_LT(2 * static_cast<double>(0.48f) * printable, printable);

  // Archive and parts are sound for other readers; what no edit touched is
  // as the template had it.
  EXPECT_NE(RunCommand("unzip -t '" + out + "'").find("No errors detected"), std::string::npos);
  // The parts are compared both ways: a part of the report must come from the template unless it
  // is one that the edits may change or add, and no part of the template may be lost.
  const auto before = Parts(templ), after = Parts(out);
  for (const auto& [name, text] : after) {
    SCOPED_TRACE(name);
    if (name.ends_with(".xml") || name.ends_with(".rels")) {
      // unzip takes brackets for a pattern
      const std::string pattern = std::regex_replace(name, std::regex("\\["), "[[]");
      // On well-formed input xmllint prints nothing here, and the word ok follows only if it
      // succeeds, so the output must be exactly that word.
      EXPECT_EQ(RunCommand("unzip -p '" + out + "' '" + pattern + "' | xmllint --noout - && echo ok"), "ok\n");
    }
    if (name != "[Content_Types].xml" && name != "word/document.xml" && name != "word/_rels/document.xml.rels" &&
        !name.starts_with("word/media/")) {
      ASSERT_TRUE(before.count(name)) << "a part the template did not have";
      EXPECT_TRUE(before.at(name) == text) << "changed";
    }
  }
  for (const auto& [name, text] : before) EXPECT_TRUE(after.count(name)) << name << " was lost";

  // LibreOffice lays it out: the texts, the caption after its number, and
  // every picture at its own pixel size.
  RunCommand("cd '" + dir.Path().string() + "' && soffice -env:UserInstallation=file://" + dir.File("profile") +
             " --headless --convert-to pdf --outdir '" + dir.Path().string() + "' '" + out + "' >/dev/null 2>&1");
  const std::string pdf = dir.File("report.pdf");
  ASSERT_TRUE(std::filesystem::exists(pdf)) << "LibreOffice made no PDF of the report";
  const std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
  for (const char* wanted : {"Inspection report", "Report of part 7. Items follow", "End of template"})
    EXPECT_NE(text.find(wanted), std::string::npos) << wanted << "\n" << text;
  EXPECT_TRUE(std::regex_search(text, std::regex("Figure 1: the whole part"))) << text;
  const std::string images = RunCommand("pdfimages -list '" + pdf + "'");
  for (const TPicture* p : {&first, &second, &third, &row}) {
    // White space is required on both sides of the two numbers, so 90 x 120 is not found inside
    // 190 x 120, nor mistaken for 120 x 90. A picture scaled down or resampled on the way would
    // not match.
    const std::regex size("\\s" + std::to_string(p->Width()) + "\\s+" + std::to_string(p->Height()) + "\\s");
    EXPECT_TRUE(std::regex_search(images, size)) << p->Width() << " x " << p->Height() << "\n" << images;
  }
}

// Pastes formatted text after a typed paragraph. The new empty paragraph at the end takes the
// first pasted one, so no blank paragraph is left between "Before" and the title.
TEST(WordComponent, RichTextReadsBackWithItsAlignmentSizesAndBoldFlags) {
  if (RunCommand(std::string(kPython) + " -c 'import docx'; echo $?") != "0\n")
    GTEST_SKIP() << "python3-docx not installed";
  TTempDir dir;
  TibWordComponentA word;
  ASSERT_TRUE(word.NewDocument("", true));
  ASSERT_TRUE(word.TypeText("Before"));
  ASSERT_TRUE(word.GoToEnd(1));
  TRichText rich;
  rich.Paragraphs.push_back({TRichTextAlignment::raCenter, {{"Difference report", "Arial", 16, true}}});
  TRichTextRun body{"Max. dist.: 0.125", "Arial", 10};
  // The flags after the size are bold, italic and underline. The report does not print the last
  // two or the colour, so this run is also looked up in the XML below.
  TRichTextRun tail{" mm", "Arial", 10, false, true, true, RGBColor(200, 0, 0)};
  rich.Paragraphs.push_back({TRichTextAlignment::raJustify, {body, tail}});
  ASSERT_TRUE(word.PasteRichEdit(rich));
  ASSERT_TRUE(word.SaveDocumentAs(dir.File("rich.docx")));
  const std::string report = PythonDocxReport(dir, dir.File("rich.docx"));
  EXPECT_EQ(LinesStarting(report, "P"),
            (std::vector<std::string>{"Before", "Difference report", "Max. dist.: 0.125 mm"}));
  // None means that the run says nothing about the property and takes it from its style. A run
  // that is not bold must therefore carry no bold setting at all, and plainly typed text no font
  // or size either.
  EXPECT_EQ(LinesStarting(report, "R"),
            (std::vector<std::string>{"Before|None|0|None", "Difference report|True|16.0|Arial",
                                      "Max. dist.: 0.125|None|10.0|Arial", " mm|None|10.0|Arial"}));
  const std::vector<std::string> alignments = LinesStarting(report, "A");
  ASSERT_EQ(alignments.size(), 3u);
  EXPECT_NE(alignments[1].find("CENTER"), std::string::npos);
  EXPECT_NE(alignments[2].find("JUSTIFY"), std::string::npos);
  const std::string xml = DocumentXml(dir.File("rich.docx"));
  // The colour 200, 0, 0 is C80000 in hexadecimal, and sizes are in half points, so 10 points are
  // written as 20. The elements must also stand in the order that the WordprocessingML schema sets
  // for run properties.
  EXPECT_NE(xml.find(R"(<w:color w:val="C80000"/><w:sz w:val="20"/><w:szCs w:val="20"/><w:u w:val="single"/>)"),
            std::string::npos);
}

// One component goes through all the steps, so each block starts from the document, cursor and
// saved flag that the block before it left. Inserting a step in the middle can change the counts
// and sizes checked further down.
TEST(WordComponent, EdgeCasesOfTheOperations) {
  TTempDir dir;
  TibWordComponentA word;
  // Before a document: reads False, ignores writes, operations answer
  // False and leave the error text alone.
  EXPECT_FALSE(word.GetbVisible());
  word.SetbVisible(true);
  EXPECT_FALSE(word.GetbVisible());
  EXPECT_FALSE(word.GetbDocumentOpen());
  EXPECT_FALSE(word.GoToBookmark("BM_LAST_ITEM"));
  EXPECT_FALSE(word.TypeText("x"));
  EXPECT_FALSE(word.CloseDocument());
  EXPECT_FALSE(word.SaveDocumentAs(dir.File("none.docx")));
  EXPECT_EQ(word.GetErrorText(), "");
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.docx")));

  // The handlers are set before the first document is made, so the counters cover all that happens
  // from here on.
  int news = 0, opens = 0, closes = 0, beforeSaves = 0;
  word.OnNewDocument = [&](TObject*, const std::string&) { ++news; };
  word.OnDocumentOpen = [&](TObject*, const std::string&) { ++opens; };
  word.OnDocClose = [&](TObject*) { ++closes; };
  word.OnDocumentBeforeSave = [&](TObject*, const std::string&, bool&, bool&) { ++beforeSaves; };

  // A missing or empty template name gives a blank document.
  for (const std::string& name : {std::string(), dir.File("missing.dotx")}) {
    SCOPED_TRACE(name);
    // Creating a document from a template gives it no file name, even when a name was passed; that
    // comes with the first save.
    ASSERT_TRUE(word.NewDocument(name, true));
    EXPECT_TRUE(word.GetbDocumentOpen());
    EXPECT_FALSE(word.GetbVisible());
    EXPECT_EQ(word.FileName(), "");
  }
  EXPECT_EQ(news, 2);
  EXPECT_EQ(closes, 1);  // the first blank document gave way to the second

  // A missing bookmark: False with its name in the text.
  EXPECT_FALSE(word.GoToBookmark("BM_LAST_ITEM"));
  EXPECT_EQ(word.GetErrorText(), "The bookmark \"BM_LAST_ITEM\" does not exist in the document");
  // Word's rules for bookmark names: a letter must come first, and 40 characters are the limit.
  // The first name starts with a digit and the second is one character too long.
  EXPECT_FALSE(word.AddBookmark("1st"));
  EXPECT_FALSE(word.AddBookmark(std::string(41, 'a')));
  // Outside any table: True and the argument as it was passed.
  TWordTables tables{{7, 9}};
  EXPECT_TRUE(word.GetTables(tables, false));
  ASSERT_EQ(tables.size(), 1u);
  EXPECT_EQ(tables[0].Index, 7);
  // With true the list is emptied first, so outside a table nothing remains of the entry passed
  // in.
  EXPECT_TRUE(word.GetTables(tables, true));
  EXPECT_TRUE(tables.empty());
  EXPECT_FALSE(word.AddTableRow());
  EXPECT_NE(word.GetErrorText().find("not in a table"), std::string::npos);
  // Empty rich text: True and nothing changes.
  EXPECT_TRUE(word.GetbDocumentSaved());
  // The document still counts as saved here, although adding a bookmark and a table row was tried
  // before. Neither those refusals nor rich text without characters may mark it as changed; a
  // paragraph whose one run is empty counts as no text.
  EXPECT_TRUE(word.PasteRichEdit(TRichText{}));
  EXPECT_TRUE(word.PasteRichEdit(TRichText{{{TRichTextAlignment::raCenter, {{"", "Arial", 12}}}}}));
  EXPECT_TRUE(word.GetbDocumentSaved());

  // A 1.0 picture spans the page between the margins; two 0.48 pictures
  // fit on one line; an empty caption writes no caption, a given one
  // follows the label and number directly.
  ASSERT_TRUE(word.AddBookmark("BM_LAST_ITEM", false, true));
  ASSERT_TRUE(word.InsertBitmap(Picture(40, 30, 0), "", 1.0f));
  ASSERT_TRUE(word.GoToEnd(1));
  ASSERT_TRUE(word.InsertBitmap(Picture(40, 30, 0), "", 0.48f));
  ASSERT_TRUE(word.TypeText("  "));
  ASSERT_TRUE(word.InsertBitmap(Picture(30, 40, 0), "", 0.48f));
  // A picture without pixels and a scale of zero are refused and must leave nothing behind: the
  // list of extents below still has six numbers, for the three pictures that were accepted.
  EXPECT_FALSE(word.InsertBitmap(TPicture(), "", 1.0f));
  EXPECT_FALSE(word.InsertBitmap(Picture(4, 4, 0), "", 0.0f));
  const std::string first = dir.File("first.docx");
  ASSERT_TRUE(word.SaveDocumentAs(first));
  // Saving under a given name does not raise the event that comes before a save, though a handler
  // is set.
  EXPECT_EQ(beforeSaves, 0);
  EXPECT_EQ(word.FileName(), first);
  std::string xml = DocumentXml(first);
  const std::vector<int64_t> e = Extents(xml);
  ASSERT_EQ(e.size(), 6u);
  // The printable width is 9072 twips, or 5760720 EMU. The 40 x 30 picture at 1.0 is that wide and
  // 4320540 high. At 0.48 a picture is 2765146 wide, and two of them take 5530292, which leaves
  // room for the blanks.
  EXPECT_EQ(e[0], kBlankPrintableEmu);
  EXPECT_EQ(e[1], std::llround(kBlankPrintableEmu * 30.0 / 40.0));
  EXPECT_EQ(e[2], std::llround(static_cast<double>(0.48f) * kBlankPrintableEmu));
  EXPECT_EQ(e[5], std::llround(static_cast<double>(0.48f) * kBlankPrintableEmu * 40.0 / 30.0));
  EXPECT_LT(e[2] + e[4], kBlankPrintableEmu);
  EXPECT_EQ(Count(xml, "SEQ Figure"), 0u);
  EXPECT_EQ(Count(xml, "<a:ln "), 3u);
  // The bookmark lies ahead of the pictures inserted so far, so this caption gets number 1 and the
  // one added at the end number 2.
  ASSERT_TRUE(word.GoToBookmark("BM_LAST_ITEM"));
  ASSERT_TRUE(word.InsertBitmap(Picture(8, 8, 0), ": first", 0.25f));
  ASSERT_TRUE(word.GoToEnd(0));
  ASSERT_TRUE(word.InsertBitmap(Picture(8, 8, 0), ": second", 0.25f));
  ASSERT_TRUE(word.SaveDocumentAs(dir.File("captions.docx")));
  xml = DocumentXml(dir.File("captions.docx"));
  EXPECT_EQ(Count(xml, "SEQ Figure"), 2u);
  // A caption is its own paragraph in the caption style: the label as plain text, then a SEQ field
  // that Word can renumber, then the given text directly after the field's end.
  EXPECT_NE(xml.find(R"(<w:pStyle w:val="Caption"/></w:pPr><w:r><w:t xml:space="preserve">Figure </w:t></w:r>)"),
            std::string::npos);
  EXPECT_NE(xml.find(R"(<w:t xml:space="preserve">1</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r>)"
                     R"(<w:r><w:t xml:space="preserve">: first</w:t>)"),
            std::string::npos);
  EXPECT_NE(
      xml.find(R"(>2</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r><w:r><w:t xml:space="preserve">: second)"),
      std::string::npos);
  // The bookmark moved, it was not doubled.
  EXPECT_EQ(Count(xml, "w:name=\"BM_LAST_ITEM\""), 1u);

  // A metafile keeps its own aspect.
  TEnhancedMetafileWriter emf(1000, 500);
  emf.Rectangle(0, 0, 100, 50);
  // The metafile is twice as wide as high, so the extent written last must have exactly that
  // ratio: at 0.5 of the printable width, 2880360 by 1440180.
  TEnhancedMetafile metafile{200, 100, emf.Finish()};
  ASSERT_TRUE(word.GoToEnd(1));
  ASSERT_TRUE(word.InsertMetafile(metafile, "", 0.5f));
  ASSERT_TRUE(word.SaveDocumentAs(dir.File("metafile.docx")));
  const auto parts = Parts(dir.File("metafile.docx"));
  // The name starts at 1 even though five bitmaps went into this document before. The package must
  // also declare the content type of the new extension.
  EXPECT_TRUE(parts.count("word/media/image1.emf"));
  EXPECT_NE(parts.at("[Content_Types].xml").find(R"(Extension="emf" ContentType="image/x-emf")"), std::string::npos);
  const std::vector<int64_t> m = Extents(parts.at("word/document.xml"));
  EXPECT_EQ(m[m.size() - 1] * 2, m[m.size() - 2]);

  // The saved state at the close: unchanged since the save, then changed.
  ASSERT_TRUE(word.CloseDocument());
  // After the close the flag still tells how the closed document stood, so a caller can ask then
  // whether changes were dropped.
  EXPECT_TRUE(word.GetbDocumentSaved());
  ASSERT_TRUE(word.OpenDocument(first, true));
  EXPECT_EQ(opens, 1);
  EXPECT_TRUE(word.BookmarkExists("BM_LAST_ITEM"));
  ASSERT_TRUE(word.TypeText("changed"));
  ASSERT_TRUE(word.CloseDocument());
  EXPECT_FALSE(word.GetbDocumentSaved());
}

// Shows a document in three states: never saved, saved, and just opened. The opener is replaced by
// one that notes the target, so no outside program starts.
TEST(WordComponent, ShowingOpensTheSavedDocumentOrATemporaryCopy) {
  TTempDir dir;
  std::vector<std::string> opened;
  const TShellOpener previous = SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TibWordComponentA word;
  ASSERT_TRUE(word.NewDocument("", true));
  ASSERT_TRUE(word.TypeText("shown"));
  // A document without a file has nothing to hand over, so a temporary copy is written and opened.
  // That must not count as a save, which is checked after the copy has been read back.
  word.Activate();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_TRUE(opened[0].ends_with("/Document.docx"));
  EXPECT_TRUE(word.GetbVisible());
  // The temporary copy is a whole document; the document itself stays unsaved.
  TibWordComponentA reader;
  EXPECT_TRUE(reader.OpenDocument(opened[0], true)) << reader.GetErrorText();
  EXPECT_FALSE(word.GetbDocumentSaved());
  // The copy lies outside the test's folder, so its own folder is removed here by hand.
  std::filesystem::remove_all(std::filesystem::path(opened[0]).parent_path());
  ASSERT_TRUE(word.SaveDocumentAs(dir.File("shown.docx")));
  // The component is already visible, yet setting it again opens the document once more, this time
  // from the file it was saved to.
  word.SetbVisible(true);
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[1], dir.File("shown.docx"));
  // Shown at the open when not hidden.
  ASSERT_TRUE(word.OpenDocument(dir.File("shown.docx"), false));
  EXPECT_EQ(opened.size(), 3u);
  // The opener is shared by the whole program and refers to a local list, so the previous one must
  // be back in place before this test ends.
  SetShellOpener(previous);
}

// Tries damaged and malicious packages while a changed document is open. Each must be refused with
// an error naming the file and the reason, and the open document must remain as it was.
TEST(WordComponent, HostileTemplatesAreRefusedAndChangeNothing) {
  TTempDir dir;
  const std::string body = "<w:document " + kW + "><w:body><w:p/></w:body></w:document>";
  const std::vector<uint8_t> good = MinimalDocx(body);
  std::vector<uint8_t> huge = good;
  {
    // The central directory's entry of the main part claims 4 GB unpacked.
    TReadOnlyMemoryStream stream(good);
    TZipReader zip(stream);
    ASSERT_EQ(zip.Count(), 3);
  }
  // The local header and the directory agree on it, so only the size
  // itself can give the entry away.
  for (size_t at = huge.size() - 22; at-- > 0;) {
    // In the zip format "PK" with 1, 2 starts a directory entry and with 3, 4 a local header. The
    // name begins 46 or 30 bytes in, and the unpacked size 24 or 22 bytes in.
    const bool central = huge[at] == 'P' && huge[at + 1] == 'K' && huge[at + 2] == 1 && huge[at + 3] == 2;
    const bool local = huge[at] == 'P' && huge[at + 1] == 'K' && huge[at + 2] == 3 && huge[at + 3] == 4;
    const size_t nameAt = at + (central ? 46 : 30), sizeAt = at + (central ? 24 : 22);
    // The bounds are tested before the name is read, since the search starts close to the end of
    // the archive. Four bytes of 0xFF in the size field read as 4294967295, the number expected in
    // the error text.
    if ((central || local) && nameAt + 17 <= huge.size() &&
        std::string(reinterpret_cast<const char*>(&huge[nameAt]), 17) == "word/document.xml")
      for (int k = 0; k < 4; ++k) huge[sizeAt + k] = 0xFF;
  }
  // Just the first eight bytes are set and the other 592 are zero, so the refusal with the right
  // format name has to come from the leading bytes alone.
  std::vector<uint8_t> doc(600, 0);
  const uint8_t compound[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
  std::copy(compound, compound + 8, doc.begin());
  const struct {
    // Serves as the trace label and as the file name, so names must differ: the count of files at
    // the end relies on one file for each case.
    const char* name;
    std::vector<uint8_t> bytes;
    // A piece of the error text that is particular to the defect, so a case refused for some other
    // reason does not pass.
    const char* reason;
  } cases[] = {
      {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(good.size() / 2)),
       "zip archive"},
      {"claims 4 GB", huge, "claims 4294967295 bytes"},
      {"DTD and entity",
       MinimalDocx(
           R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY big "boom"><!ENTITY x SYSTEM "file:///etc/passwd">]>)"
           "<w:document " +
           kW + "><w:body><w:p><w:r><w:t>&big;&x;</w:t></w:r></w:p></w:body></w:document>"),
       "holds a document type declaration"},
      {"no body", MinimalDocx("<w:document " + kW + "><w:p/></w:document>"), "has no body"},
      {"not well-formed", MinimalDocx("<w:document " + kW + "><w:body><w:p></w:body></w:document>"),
       "is not well-formed XML"},
      {"old binary format", doc, "Word 97-2003 document (.doc)"},
      {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}, "no zip archive"},
      {"unsafe name",
       Package({{"[Content_Types].xml", kTypes},
                {"_rels/.rels", kRels},
                {"word/document.xml", body},
                {"../../evil.xml", "<x/>"}}),
       "unsafe entry name"},
      {"main part elsewhere",
       Package({{"[Content_Types].xml", kTypes},
                {"_rels/.rels",
                 std::string(kRels).replace(std::string(kRels).find("word/document.xml"), 17, "../../../etc/passwd")},
                {"word/document.xml", body}}),
       "names no main document part"},
      {"no main part", Package({{"[Content_Types].xml", kTypes}, {"_rels/.rels", kRels}}), "is missing"},
  };
  // The sound document is loaded from memory, which keeps it out of the folder whose files are
  // counted below. The typed text leaves it unsaved, so a wrongly accepted replacement would show
  // in the flag.
  TibWordComponentA word;
  ASSERT_TRUE(word.OpenDocumentFromMemory(good, "good.docx", true));
  ASSERT_TRUE(word.TypeText("kept"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.File(std::string(c.name) + ".docx");
    WriteFile(file, c.bytes);
    EXPECT_FALSE(word.OpenDocument(file, true));
    EXPECT_NE(word.GetErrorText().find("\"" + file + "\""), std::string::npos) << word.GetErrorText();
    EXPECT_NE(word.GetErrorText().find(c.reason), std::string::npos) << word.GetErrorText();
    // A template that exists but cannot be read is an error, whereas a missing one gives a blank
    // document.
    EXPECT_FALSE(word.NewDocument(file, true));
    // All or nothing: the document before is still there, as it was.
    EXPECT_TRUE(word.GetbDocumentOpen());
    EXPECT_FALSE(word.GetbDocumentSaved());
  }
  // Nothing was written beside the inputs.
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++files;
  EXPECT_EQ(files, std::size(cases));
  // Every cut of a sound package is refused, never read.
  for (size_t cut = 0; cut < good.size(); cut += 7) {
    // A new component for each length, from 0 bytes upwards in steps of 7, shows that a refused
    // package does not leave a half-open document behind.
    TibWordComponentA fresh;
    EXPECT_FALSE(fresh.OpenDocumentFromMemory(std::span(good.data(), cut), "cut", true)) << cut;
    EXPECT_FALSE(fresh.GetbDocumentOpen());
  }
}

// Saves once, changes the text, and then lets two saves fail. The first file must keep its bytes
// and the changes must stay in memory, so that a later save can still write them.
TEST(WordComponent, AFailedSaveLeavesThePreviousFile) {
  TTempDir dir;
  TibWordComponentA word;
  ASSERT_TRUE(word.NewDocument("", true));
  ASSERT_TRUE(word.TypeText("first version"));
  const std::string file = dir.File("report.docx");
  ASSERT_TRUE(word.SaveDocumentAs(file));
  const std::vector<uint8_t> saved = ReadWholeFile(file);
  ASSERT_TRUE(word.TypeText(" and more"));
  // A folder where the file should go, and a folder that does not exist.
  std::filesystem::create_directory(dir.File("taken.docx"));
  // The inner folder is the proof looked for afterwards: if the save had cleared or replaced the
  // folder in its way, it would be gone.
  std::filesystem::create_directory(dir.File("taken.docx/inside"));
  EXPECT_FALSE(word.SaveDocumentAs(dir.File("taken.docx")));
  EXPECT_NE(word.GetErrorText().find("taken.docx"), std::string::npos);
  EXPECT_FALSE(word.SaveDocumentAs(dir.File("no/such/folder/report.docx")));
  EXPECT_FALSE(word.GetbDocumentSaved());
  EXPECT_EQ(ReadWholeFile(file), saved);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("taken.docx/inside")));
  // Saving again replaces the file whole and leaves no partial file behind.
  ASSERT_TRUE(word.SaveDocumentAs(file));
  // The order of a directory listing is not defined, so the names are sorted before they are
  // compared. A leftover temporary file would show up as an extra name.
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"report.docx", "taken.docx"}));
  EXPECT_NE(DocumentXml(file).find("first version"), std::string::npos);
  EXPECT_NE(DocumentXml(file).find(" and more"), std::string::npos);
}

TEST(WordComponent, TextBreaksParagraphsAndKeepsOnlyWhatXmlCarries) {
  TTempDir dir;
  TibWordComponentA word;
  ASSERT_TRUE(word.NewDocument("", true));
  // The line end of two characters makes one paragraph break, the tab and the vertical tab become
  // a tab and a line break, the control character 1 is dropped, and the byte FF, which is not
  // valid UTF-8, becomes the replacement character U+FFFD.
  ASSERT_TRUE(word.TypeText("one\r\ntwo\tcol\vline\x01 \xFF end"));
  ASSERT_TRUE(word.SaveDocumentAs(dir.File("t.docx")));
  const std::string xml = DocumentXml(dir.File("t.docx"));
  EXPECT_NE(
      xml.find(
          R"(<w:p><w:r><w:t xml:space="preserve">one</w:t></w:r></w:p><w:p><w:r><w:t xml:space="preserve">two</w:t><w:tab/>)"
          R"(<w:t xml:space="preserve">col</w:t><w:br/><w:t xml:space="preserve">line )"
          "\xEF\xBF\xBD"
          R"( end</w:t></w:r></w:p>)"),
      std::string::npos)
      << xml;
  TibWordComponentA again;
  EXPECT_TRUE(again.OpenDocument(dir.File("t.docx"), true)) << again.GetErrorText();
}

}  // namespace
