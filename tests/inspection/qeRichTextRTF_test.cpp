// Rich text in RTF: a rich edit's title, our writer's text read back (also by
// LibreOffice), and damaged text that must give an error and nothing else.

#include "inspection/qeRichTextRTF.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Checks RTF reading and writing in both directions: fixed text is parsed and its runs inspected,
// a text built from runs is written and read back, and damaged input must be refused. This
// comparison decides the round trip: paragraphs and runs must match in number and order, and each
// run in text, font, size, style flags and colour. The same words split into different runs
// therefore count as different.
bool SameRuns(const TRichText& a, const TRichText& b) {
  if (a.Paragraphs.size() != b.Paragraphs.size()) return false;
  for (size_t p = 0; p < a.Paragraphs.size(); ++p) {
    const auto& x = a.Paragraphs[p];
    const auto& y = b.Paragraphs[p];
    if (x.Alignment != y.Alignment || x.Runs.size() != y.Runs.size()) return false;
    for (size_t r = 0; r < x.Runs.size(); ++r) {
      const TRichTextRun &u = x.Runs[r], &v = y.Runs[r];
      if (u.Text != v.Text || u.FontName != v.FontName || u.Size != v.Size || u.Bold != v.Bold ||
          u.Italic != v.Italic || u.Underline != v.Underline || u.Color != v.Color)
        return false;
    }
  }
  return true;
}

// Font and size are fixed at Arial 10, so the runs built here differ just in text, bold, italic
// and colour.
TRichTextRun MakeRun(const std::string& text, bool bold = false, bool italic = false,
                     TColor color = RGBColor(0, 0, 0)) {
  TRichTextRun run;
  run.Text = text;
  run.FontName = "Arial";
  run.Size = 10;
  run.Bold = bold;
  run.Italic = italic;
  run.Color = color;
  return run;
}

TEST(RichTextRTF, ARichEditsCentredTitleReadsAsSixteenPointArial) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}{\\f1\\fnil Arial;}}\r\n"
      "\\viewkind4\\uc1\\pard\\qc\\lang1030\\fs32 Last compare report\\lang1033\\f1\\fs20\r\n\\par }";
  // Guards the sample itself: an edit that changes its length is noticed before the parsing is
  // judged.
  EXPECT_EQ(rtf.size(), 166u);
  TRichText text;
  std::string error;
  ASSERT_TRUE(ReadRichTextRTF(rtf, text, error)) << error;
  ASSERT_GE(text.Paragraphs.size(), 1u);
  const TRichTextParagraph& title = text.Paragraphs[0];
  EXPECT_EQ(title.Alignment, TRichTextAlignment::raCenter);
  // The font and size changes after the title have no text of their own and must not create
  // another run.
  ASSERT_EQ(title.Runs.size(), 1u);
  EXPECT_EQ(title.Runs[0].Text, "Last compare report");
  EXPECT_EQ(title.Runs[0].FontName, "Arial");
  // RTF gives sizes in half points, so \fs32 is 16 points.
  EXPECT_EQ(title.Runs[0].Size, 16);
}

TEST(RichTextRTF, OurTextReadsBackTheSameAndLibreOfficeShowsIt) {
  TRichText text;
  text.Paragraphs.push_back({TRichTextAlignment::raLeft, {MakeRun("Plain and "), MakeRun("bold", true)}});
  text.Paragraphs.push_back(
      {TRichTextAlignment::raCenter, {MakeRun("italic {x} \\ caf\xC3\xA9 \xE2\x82\xAC \xCE\xA9", false, true)}});
  text.Paragraphs.push_back({TRichTextAlignment::raRight, {MakeRun("red", false, false, RGBColor(200, 10, 20))}});
  const std::string rtf = WriteRichTextRTF(text);
  TRichText back;
  std::string error;
  ASSERT_TRUE(ReadRichTextRTF(rtf, back, error)) << error;
  EXPECT_TRUE(SameRuns(text, back)) << rtf;

  // The round trip has been checked by now; without LibreOffice just the second opinion is
  // missing.
  if (!testsupport::HaveTool("soffice")) GTEST_SKIP() << "no soffice";
  TTempDir dir;
  std::ofstream(dir.File("text.rtf"), std::ios::binary) << rtf;
  testsupport::RunCommand("soffice -env:UserInstallation=file://" + dir.File("profile") +
                          " --headless --convert-to txt:Text --outdir '" + dir.Path().string() + "' '" +
                          dir.File("text.rtf") + "' >/dev/null 2>&1");
  std::ifstream in(dir.File("text.txt"), std::ios::binary);
  const std::string shown((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(shown.find("Plain and bold"), std::string::npos) << shown;
  // The search ends before the first letter outside ASCII, so it does not depend on the encoding
  // of the text file.
  EXPECT_NE(shown.find("italic {x} \\ caf"), std::string::npos) << shown;
  EXPECT_NE(shown.find("red"), std::string::npos) << shown;
}

TEST(RichTextRTF, DamagedTextGivesAnErrorAndLeavesTheTextAlone) {
  // Covers an unclosed group, surplus closing braces, nesting 10000 deep, a cut and an invalid hex
  // escape, text without an RTF header, and a number too large for an int.
  const std::vector<std::string> damaged = {
      "{\\rtf1 open {group}", "{\\rtf1 closed}}}", std::string(10000, '{') + "\\rtf1", "{\\rtf1 cut \\'4",
      "{\\rtf1 bad \\'zz}",   "plain words",       "{\\rtf1\\fs99999999999 x}",
  };
  for (const std::string& rtf : damaged) {
    TRichText text;
    // Content is put in beforehand, so a reader that clears or partly fills its output before
    // failing is caught.
    text.Paragraphs.push_back({TRichTextAlignment::raLeft, {MakeRun("kept")}});
    std::string error;
    EXPECT_FALSE(ReadRichTextRTF(rtf, text, error)) << rtf.substr(0, 40);
    EXPECT_FALSE(error.empty());
    ASSERT_EQ(text.Paragraphs.size(), 1u);
    EXPECT_EQ(text.Paragraphs[0].Runs[0].Text, "kept");
  }
  // Unicode with its fallback skipped, destinations skipped.
  TRichText text;
  std::string error;
  ASSERT_TRUE(ReadRichTextRTF("{\\rtf1{\\*\\generator x;}\\uc1 a\\u8364?b\\u-3??}", text, error)) << error;
  EXPECT_EQ(text.Paragraphs.at(0).Runs.at(0).Text,
            "a\xE2\x82\xAC"
            "b\xEF\xBF\xBD?");
}

}  // namespace
