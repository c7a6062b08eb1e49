// The workflow's texts and names that follow from figures alone: the scan
// information, the ScanInfo.txt line, the save modes and the file names of
// multiple scanning, the two ears and the side files.
#include <gtest/gtest.h>

#include <string>

#include "skins/ScanInfoTextUnit.h"

namespace {

// Stands in for the language lookup: it ignores the key and hands back the default text, so the
// expected strings below carry the built-in labels.
std::string Defaults(const std::string&, const std::string& text) { return text; }

// Baseline with all three counts set, while the quality flag and the hole-closed ratio keep their
// defaults and so add no line. It returns a new object on each call, so what one case changes
// can't reach the next.
TScanInfoFigures Full() {
  TScanInfoFigures f;
  f.ScanSeconds = 12.5;  // halves go to the even second
  // Rounds up to 21, which shows that seconds are rounded and not cut off.
  f.TotalSeconds = 20.6;
  f.ScanPoints = 11598;
  f.FinalPoints = 8804;
  f.FinalTriangles = 17604;
  f.Date = "2026-12-19";
  return f;
}

TEST(ScanInfoTextTest, InformationLinesTable) {
  struct TCase {
    const char* Name;
    // A plain function pointer, so the lambdas in the table can't capture anything; each gets all
    // it needs through the figures passed in.
    void (*Change)(TScanInfoFigures&);
    const char* Expected;
  };
  const TCase cases[] = {
      {"all counts", [](TScanInfoFigures&) {},
       "Scan time : 12 secs\r\nTotal time : 21 secs\r\nNumber of scan points: 11598\r\n"
       "Final number of triangles: 17604\r\nAcquisition date: 2026-12-19"},
      {"no scan model item", [](TScanInfoFigures& f) { f.ScanPoints.reset(); },
       "Scan time : 12 secs\r\nTotal time : 21 secs\r\nFinal number of triangles: 17604\r\n"
       "Acquisition date: 2026-12-19"},
      {"no current scan model", [](TScanInfoFigures& f) { f.FinalTriangles.reset(); },
       "Scan time : 12 secs\r\nTotal time : 21 secs\r\nNumber of scan points: 11598\r\n"
       "Acquisition date: 2026-12-19"},
      {"quality with raw points",
       [](TScanInfoFigures& f) {
         f.ShowPointQuality = true;
         // The factor scales both deviations before they are printed with four decimals: 0.0123 *
         // 2 gives 0.0246, and 0.05 * 2 gives the 0.1000 in brackets.
         f.QualityFactor = 2;
         f.ScanDeviation = 0.0123;
         f.RawDeviation = 0.05;
       },
       "Scan time : 12 secs\r\nTotal time : 21 secs\r\nNumber of scan points: 11598\r\n"
       "Final number of triangles: 17604\r\nAcquisition date: 2026-12-19\r\nPtQ.: 0.0246 (0.1000);"},
      {"quality and hole-closed ratio",
       [](TScanInfoFigures& f) {
         f.ShowPointQuality = true;
         f.QualityFactor = 1;
         // A negative deviation is still printed, as -1.0000. RawDeviation stays unset here, so
         // the bracketed second value is left out altogether.
         f.ScanDeviation = -1;
         f.HoleClosedRatio = 0.25;
       },
       "Scan time : 12 secs\r\nTotal time : 21 secs\r\nNumber of scan points: 11598\r\n"
       "Final number of triangles: 17604\r\nAcquisition date: 2026-12-19\r\nPtQ.: -1.0000;\r\n"
       "Hole closed ratio: 0.2500;"},
  };
  for (const TCase& c : cases) {
    TScanInfoFigures f = Full();
    c.Change(f);
    EXPECT_EQ(BuildScanInfoLines(f, Defaults), c.Expected) << c.Name;
  }
  // The labels are the language's.
  const std::string translated = BuildScanInfoLines(Full(), [](const std::string& key, const std::string&) {
    // The label brings its own colon and the builder adds only the space after it. "Scanzeit:" (9)
    // + " 12" (3) + " secs" (5) + the carriage return (1) makes the 18 characters compared below.
    return key == "Pelvara_strScanTime" ? std::string("Scanzeit:") : std::string("x");
  });
  EXPECT_EQ(translated.substr(0, 18), "Scanzeit: 12 secs\r");
}

TEST(ScanInfoTextTest, FileLineHoldsLabelsAndValuesInTurn) {
  EXPECT_EQ(ScanInfoFileLine("c:\\scans\\ear.stl", Full()),
            "File name;c:\\scans\\ear.stl;Scan time;12;Total time;21;Number of scan points;11598;"
            "Final number of points;8804;Final number of triangles;17604;Acquisition date;2026-12-19");
  TScanInfoFigures missing = Full();
  // A missing count drops its line from the information text, but here it is written as 0, so
  // label and value stay in the line. The hole-closed ratio does the opposite: its pair appears
  // only when set, between the total time and the scan points, and moves the later fields along by
  // two.
  missing.ScanPoints.reset();
  missing.FinalPoints.reset();
  missing.FinalTriangles.reset();
  missing.HoleClosedRatio = 0.5;
  EXPECT_EQ(ScanInfoFileLine("ear.stl", missing),
            "File name;ear.stl;Scan time;12;Total time;21;HCl ; 0.5000 ;Number of scan points;0;"
            "Final number of points;0;Final number of triangles;0;Acquisition date;2026-12-19");
}

TEST(ScanInfoTextTest, SaveModes) {
  // Only the silent half of the mode changes to a dialog; whether the program ends afterwards is
  // carried over, and a mode that already shows the dialog stays as it is.
  EXPECT_EQ(SaveModeAfterRefusedOverwrite(smSilent), smDialog);
  EXPECT_EQ(SaveModeAfterRefusedOverwrite(smSilentAndExit), smDialogAndExit);
  EXPECT_EQ(SaveModeAfterRefusedOverwrite(smDialog), smDialog);
  EXPECT_TRUE(SaveModeIsSilent(smSilentAndExit));
  EXPECT_FALSE(SaveModeIsSilent(smDialogAndExit));
  EXPECT_TRUE(SaveModeEndsProgram(smDialogAndExit));
  EXPECT_FALSE(SaveModeEndsProgram(smSilent));
}

TEST(ScanInfoTextTest, FileNames) {
  // The doubled backslash at the end of the folder is kept as given; the date and one closing
  // backslash are simply appended.
  const std::string folder = MultipleScanFolder("c:\\temp\\\\", "2026-12-19");
  EXPECT_EQ(folder, "c:\\temp\\\\2026-12-19\\");
  // An empty extension falls back to stl, and the number is written without padding.
  EXPECT_EQ(MultipleScanFileName(folder, 3, ""), folder + "MultipleScanNo3.stl");
  EXPECT_EQ(MultipleScanFileName(folder, 12, "pta"), folder + "MultipleScanNo12.pta");
  const auto [left, right] = TwoEarFileNames("c:\\Quorin\\R7.stl");
  EXPECT_EQ(left, "c:\\Quorin\\R7_L.stl");
  EXPECT_EQ(right, "c:\\Quorin\\R7_R.stl");
  // The suffix goes before the last dot only, so "upper.v2" keeps its inner dot; a name without an
  // extension gets the suffix at its end.
  EXPECT_EQ(SideFileName("c:\\casts\\upper.v2.stl", "_BITE"), "c:\\casts\\upper.v2_BITE.stl");
  EXPECT_EQ(SideFileName("c:\\casts\\cast", "_BITE"), "c:\\casts\\cast_BITE");
}

}  // namespace
