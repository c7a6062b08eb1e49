/*
 * Runs the settings reader and writer on real files in a temporary folder and checks three things:
 * the records filled, the exact text written and the messages shown. A setting is a line such as
 * "#21 AUTO REBUILD =False", ended by CR LF, and its number tells which field it fills. The
 * fixture redirects the configuration and program folders through environment variables before
 * each test, so the files used lie inside its own folder. Tests share the fixture's two records
 * and its message recorder, so a second step within one test clears or replaces them first.
 */
#include "app/MordanaSettingsFile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app/ExceptionHandler.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// Binary mode keeps the "\r\n" in the test strings as it stands. The temporary stream closes at
// the end of the statement, so the content is on disk before the next call reads it.
void Write(const std::string& name, const std::string& content) { std::ofstream(name, std::ios::binary) << content; }

// Gives the raw bytes, line ends included. A file that can't be opened gives an empty string, not
// an error, so a comparison with expected text still fails.
std::string MordanaSettingsFileRead(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Points the user's settings folder and the program folder into the test's
// own folder, and records every message.
class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir_.File("config").c_str(), 1);
    // Write() creates no folders, so this one must exist before a test puts a Mordana.ini into it.
    std::filesystem::create_directories(dir_.File("program"));
    ::setenv("WB_PROGRAM_DIR", (dir_.File("program") + "/").c_str(), 1);
    base_.ProgramFolder = dir_.File("program") + "/";
  }
  // The environment belongs to the whole process; without this, later tests would still see this
  // test's program folder.
  void TearDown() override { ::unsetenv("WB_PROGRAM_DIR"); }

  // Reads a file of the given lines over fresh records.
  bool ReadLines(const std::string& lines) {
    std::string file = dir_.File("Mordana.ini");
    // Opening the file for writing empties it, so the one name can serve many reads without lines
    // left over from an earlier one.
    Write(file, lines);
    return ReadSettingsFile(file, base_, app_);
  }

  TTempDir dir_;
  // Must stay declared before scoped_, which is built from it: members are built in this order and
  // destroyed in reverse, so the recorder outlives the object that refers to it.
  TRecordingMessageSink sink_;
  TScopedMessageSink scoped_{sink_};
  TGlobalBaseProperty base_;
  TGlobalMordanaProperty app_;
};

}  // namespace

TEST_F(SettingsFileTest, LinesReadAsTheirKeysSay) {
  struct Case {
    const char* lines;
    std::function<bool(const TGlobalBaseProperty&, const TGlobalMordanaProperty&)> holds;
    // True means exactly one message, false means none, so a case may hold at most one faulty
    // line.
    bool reported;
  };
  // The cases draw a line between unknown and faulty. Unknown numbers, blank lines and lines
  // without a leading # are passed over in silence; a key number that can't be read, a missing =
  // or a bad value is reported. Colour text gives red first, while red is the lowest byte of the
  // number: "RGB  0 80 FF" is red 0, green 0x80, blue 0xFF, so 0xFF8000.
  const Case cases[] = {
      {"#21 AUTO REBUILD =False\r\n",
       [](auto& b, auto& a) {
         // Only AutoRebuild is in the file; the other fields show that a key that isn't there
         // leaves its default.
         return !a.AutoRebuild && a.AutoLoad && a.AllowFileReset && a.ShowModelsDuringRebuild &&
                b.BackgroundColour == 0xFFFFFF && b.TrianglesColour == 0x707070 && a.WindowLeft == -1;
       },
       false},
      {"#11 BACKGROUND COLOR =RGB  0 80 FF\r\n", [](auto& b, auto&) { return b.BackgroundColour == 0xFF8000; }, false},
      // Lines written by hand, with blanks around the value.
      {"#70 Use acceleration = True\r\n#21 AUTO REBUILD =\tFalse \r\n",
       [](auto& b, auto& a) { return b.UseAcceleration && !a.AutoRebuild; }, false},
      {"#11 BACKGROUND COLOR = RGB  0 80 FF \r\n#24 EXPANSION STATE = 2\r\n",
       [](auto& b, auto& a) { return b.BackgroundColour == 0xFF8000 && a.ExpansionState == 2; }, false},
      // Values the reader cannot take keep the default and are reported;
      // they were taken as something else without a word.
      {"#11 BACKGROUND COLOR =RGB 12\r\n", [](auto& b, auto&) { return b.BackgroundColour == 0xFFFFFF; }, true},
      {"#11 BACKGROUND COLOR =RGB 1G 00 00\r\n", [](auto& b, auto&) { return b.BackgroundColour == 0xFFFFFF; }, true},
      {"#21 AUTO REBUILD =true\r\n", [](auto&, auto& a) { return a.AutoRebuild; }, true},
      {"#22 AUTO LOAD =Maybe\r\n", [](auto&, auto& a) { return a.AutoLoad; }, true},
      {"#71 Lighting type (lt_POINT, lt_DIRECTIONAL) =lt_Spot\r\n",
       [](auto& b, auto&) { return b.LightingType == lt_POINT; }, true},
      {"#24 EXPANSION STATE =300\r\n",
       [](auto&, auto& a) { return a.ExpansionState == TGlobalMordanaProperty().ExpansionState; }, true},
      {"#31 BrowseDirOpenModel /elsewhere\r\n",
       [](auto& b, auto&) { return b.BrowseDirOpenModel != "#31 BrowseDirOpenModel /elsewhere/"; }, true},
      {"#71 Lighting type (lt_POINT, lt_DIRECTIONAL) =lt_DIRECTIONAL\r\n#72 x =tsl_HARDWARE\r\n",
       [](auto& b, auto&) { return b.LightingType == lt_DIRECTIONAL && b.TwoSidedLighting == tsl_HARDWARE; }, false},
      {"#24 EXPANSION STATE =2\r\n", [](auto&, auto& a) { return a.ExpansionState == 2; }, false},
      {"#31 BrowseDirOpenModel =/scans/ear\\\r\n", [](auto& b, auto&) { return b.BrowseDirOpenModel == "/scans/ear/"; },
       false},
      {"#99 NOTHING =5\r\n\r\nno key here\r\n#00 zero =1\r\n#45 RecentFile5 =x.stl\r\n",
       [](auto& b, auto& a) { return a.AutoRebuild && b.BackgroundColour == 0xFFFFFF; }, false},
      // Faulty lines keep their keys' defaults, the good ones still count.
      {"#2x AUTO REBUILD =False\r\n#22 AUTO LOAD =False\r\n",
       [](auto&, auto& a) { return a.AutoRebuild && !a.AutoLoad; }, true},
      {"# 1 BACKGROUND COLOR =RGB  0  0  0\r\n", [](auto& b, auto&) { return b.BackgroundColour == 0xFFFFFF; }, true},
      {"#80 WINDOWS LEFT =12px\r\n#81 WINDOWS TOP =40\r\n",
       [](auto&, auto& a) { return a.WindowLeft == -1 && a.WindowTop == 40; }, true},
      {"#\r\n", [](auto&, auto& a) { return a.AutoRebuild; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // Replacing the record also wipes ProgramFolder, which SetUp filled, so it is set again on the
    // next line.
    base_ = TGlobalBaseProperty();
    base_.ProgramFolder = dir_.File("program") + "/";
    base_.BackgroundColour = 0x123456;  // proves the defaults are set before reading
    app_ = TGlobalMordanaProperty();
    sink_.Clear();
    // The read succeeds even when a line is reported: a bad line costs its own value, not the
    // whole file.
    EXPECT_TRUE(ReadLines(c.lines));
    EXPECT_TRUE(c.holds(base_, app_));
    EXPECT_EQ(sink_.Count(), c.reported ? 1u : 0u) << sink_.LastText();
  }
}

TEST_F(SettingsFileTest, ProblemsNameTheLine) {
  SetErrorLogging(/*on=*/true);
  ReadLines("#21 AUTO REBUILD =False\r\n#24 EXPANSION STATE =two\r\n");
  // Switched off before the first ASSERT, which could leave the test early and keep logging on for
  // the tests after it.
  SetErrorLogging(/*on=*/false);
  ASSERT_EQ(sink_.Count(), 1u);
  EXPECT_NE(sink_.LastText().find("line 2 \"#24 EXPANSION STATE =two\""), std::string::npos) << sink_.LastText();
  EXPECT_FALSE(app_.AutoRebuild);
  // The error log keeps the line too.
  EXPECT_NE(MordanaSettingsFileRead(ErrorLogFileName())
                .find("line 2 \"#24 EXPANSION STATE =two\": the value is not an integer"),
            std::string::npos);
}

TEST_F(SettingsFileTest, WrittenFileReadsBackTheSame) {
  base_.BackgroundColour = 0x05A0FF;
  base_.PointCloudColour = 0x010203;
  base_.ShadowColour = 0xFFFFFF;
  base_.TrianglesColour = 0x000000;
  base_.TrianglePointsColour = 0x10F00F;
  base_.TriangleEdgesColour = 0x808080;
  base_.BrowseDirOpenModel = "/data/scans/";
  // Given without a closing slash on purpose, unlike the folder above it: the writer ends both
  // with one backslash, and both read back ending in one slash.
  base_.BrowseDirSaveModel = "/data/out";
  base_.LightingType = lt_DIRECTIONAL;
  base_.TwoSidedLighting = tsl_NONE;
  base_.UseAcceleration = true;
  app_.AutoLoad = false;
  app_.ExpansionState = 2;
  app_.ShowVisualisationStatistics = true;
  std::string file = dir_.File("out.ini");
  // The window's left, top, width and height come from this last argument, not from app_, whose
  // own window fields are left untouched here.
  ASSERT_TRUE(WriteSettingsFile(file, base_, app_, {10, 20, 800, 600}));
  std::string text = MordanaSettingsFileRead(file);
  // The low byte is written first: 0x05A0FF gives FF, A0, then 5 padded with a blank to two
  // places. The 36 characters are this whole line with its CR LF, which also proves that it is the
  // first line of the file.
  EXPECT_EQ(text.substr(0, 36), "#11 BACKGROUND COLOR =RGB FF A0  5\r\n");
  EXPECT_NE(text.find("\r\n#31 BrowseDirOpenModel =/data/scans\\\r\n#32 BrowseDirSaveModel =/data/out\\\r\n#70 "),
            std::string::npos);
  EXPECT_NE(
      text.find("#72 Two sided lighting (tsl_NONE, tsl_SOFTWARE, tsl_SYMMETRIC_LIGHT, tsl_HARDWARE) =tsl_NONE\r\n"),
      std::string::npos);
  EXPECT_TRUE(
      text.ends_with("#80 WINDOWS LEFT =10\r\n#81 WINDOWS TOP =20\r\n#82 WINDOWS WIDTH =800\r\n"
                     "#83 WINDOWS HEIGHT =600\r\n"));

  TGlobalBaseProperty base;
  TGlobalMordanaProperty app;
  base.ProgramFolder = base_.ProgramFolder;
  ASSERT_TRUE(ReadSettingsFile(file, base, app));
  EXPECT_EQ(base.BackgroundColour, base_.BackgroundColour);
  EXPECT_EQ(base.PointCloudColour, base_.PointCloudColour);
  EXPECT_EQ(base.ShadowColour, base_.ShadowColour);
  EXPECT_EQ(base.TrianglesColour, base_.TrianglesColour);
  EXPECT_EQ(base.TrianglePointsColour, base_.TrianglePointsColour);
  EXPECT_EQ(base.TriangleEdgesColour, base_.TriangleEdgesColour);
  EXPECT_EQ(base.BrowseDirOpenModel, "/data/scans/");
  EXPECT_EQ(base.BrowseDirSaveModel, "/data/out/");
  EXPECT_EQ(base.LightingType, lt_DIRECTIONAL);
  EXPECT_EQ(base.TwoSidedLighting, tsl_NONE);
  EXPECT_TRUE(base.UseAcceleration);
  EXPECT_FALSE(app.AutoLoad);
  EXPECT_EQ(app.ExpansionState, 2);
  EXPECT_TRUE(app.ShowVisualisationStatistics);
  EXPECT_EQ(app.WindowWidth, 800);
  // A second round keeps one separator behind each folder.
  ASSERT_TRUE(WriteSettingsFile(file, base, app, {10, 20, 800, 600}));
  EXPECT_EQ(MordanaSettingsFileRead(file), text);
  EXPECT_EQ(sink_.Count(), 0u);
}

TEST_F(SettingsFileTest, EveryColourSurvivesTheTextForm) {
  for (int byte = 0; byte < 256; ++byte) {
    // Each channel runs through all 256 values, the third because 7 is odd and so multiplying by
    // it modulo 256 repeats nothing. Byte 100, for example, gives 100, 155 and 700 & 0xFF = 188.
    TColor colour = RGBColor(byte, 255 - byte, (byte * 7) & 0xFF);
    // 0x123456 can't be one of the tested colours: their first two channels add up to 255, and no
    // two of 0x12, 0x34 and 0x56 do. Getting it back would therefore show as a failure.
    EXPECT_EQ(SettingsTextToColour(ColourToSettingsText(colour), 0x123456), colour) << byte;
  }
  EXPECT_EQ(ColourToSettingsText(0xFFFFFF), "RGB FF FF FF");
  EXPECT_EQ(ColourToSettingsText(0x000005), "RGB  5  0  0");
}

TEST_F(SettingsFileTest, UserFileOverProgramFolderDefaults) {
  // No user file has been saved yet, so the first read has to take its values from the program
  // folder.
  Write(dir_.File("program") + "/Mordana.ini", "#21 AUTO REBUILD =False\r\n#22 AUTO LOAD =False\r\n");
  ASSERT_TRUE(ReadUserSettings(base_, app_));
  EXPECT_FALSE(app_.AutoRebuild);
  EXPECT_FALSE(app_.AutoLoad);

  // What the user saves is read back from the same place, whatever the
  // working directory.
  app_.AutoLoad = true;
  ASSERT_TRUE(WriteUserSettings(base_, app_, {1, 2, 3, 4}));
  EXPECT_EQ(UserSettingsFileName(), dir_.File("config") + "/quorin/Mordana.ini");
  ASSERT_TRUE(std::filesystem::exists(UserSettingsFileName()));
  TGlobalMordanaProperty app;
  ASSERT_TRUE(ReadUserSettings(base_, app));
  EXPECT_FALSE(app.AutoRebuild);
  // The program folder's file still says False, so True can only have come through the file the
  // user saved.
  EXPECT_TRUE(app.AutoLoad);
  EXPECT_EQ(app.WindowHeight, 4);
}

TEST_F(SettingsFileTest, WithoutAStoredFolderTheFileDialogsStartInTheHomeFolder) {
  const char* home = std::getenv("HOME");
  // Copied because the setenv below may invalidate the pointer from getenv; afterwards home serves
  // only to tell whether the variable was set at all.
  const std::string saved = home ? home : "";
  ::setenv("HOME", dir_.File("home").c_str(), 1);
  ASSERT_TRUE(ReadLines("#21 AUTO REBUILD =False\r\n"));
  EXPECT_EQ(base_.BrowseDirOpenModel, dir_.File("home") + "/");
  EXPECT_EQ(base_.BrowseDirSaveModel, dir_.File("home") + "/");
  ASSERT_TRUE(ReadLines("#31 BrowseDirOpenModel =/scans/ear\\\r\n"));
  EXPECT_EQ(base_.BrowseDirOpenModel, "/scans/ear/");
  // The line before stored only the open folder; the save folder gets the home default again on
  // this read.
  EXPECT_EQ(base_.BrowseDirSaveModel, dir_.File("home") + "/");
  if (home)
    ::setenv("HOME", saved.c_str(), 1);
  else
    ::unsetenv("HOME");
}

TEST_F(SettingsFileTest, UnwritableFileIsReportedAndKept) {
  // The folder "missing" is never created, so the file can't be opened for writing.
  EXPECT_FALSE(WriteSettingsFile(dir_.File("missing") + "/Mordana.ini", base_, app_, {}));
  EXPECT_EQ(sink_.Count(), 1u);
  sink_.Clear();

  std::string file = dir_.File("locked.ini");
  Write(file, "#21 AUTO REBUILD =False\r\n");
  ::chmod(file.c_str(), 0444);
  // A superuser may write despite mode 0444, and the refusal below could not happen; the check
  // above has already run by then.
  if (::access(file.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore read-only files";
  // On POSIX, replacing a file by renaming another over it needs write permission on the folder,
  // not on the file. The refusal therefore has to come from the file's own mode, since the folder
  // here is writable.
  EXPECT_FALSE(WriteSettingsFile(file, base_, app_, {}));
  ASSERT_EQ(sink_.Count(), 1u);
  EXPECT_EQ(sink_.LastText(), "Preferences settings can not be saved. The " + file +
                                  " file is marked read only. Change its Read Only attribute if you wish to save "
                                  "your preferences");
  EXPECT_EQ(MordanaSettingsFileRead(file), "#21 AUTO REBUILD =False\r\n");
  // A refused save must also leave no half-finished companion file beside the settings.
  EXPECT_FALSE(std::filesystem::exists(file + ".new"));
}
