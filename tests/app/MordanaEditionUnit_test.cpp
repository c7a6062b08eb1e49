/*
 * Tests the edition table and the rules that turn a command line into a start: splash time, first
 * document, unattended run and help. The functions under test take the edition number and the
 * arguments as plain values, so each rule is checked by comparing results, without opening a
 * window.
 */
#include "app/MordanaEditionUnit.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(MordanaEdition, TableCoversEveryEditionAndFallsBackToAPlainDocument) {
  std::set<std::string> skins;
  for (int32_t e = 0; e <= kLastEdition; ++e) {
    TEditionInfo info = EditionInfo(e);
    EXPECT_EQ(info.Edition, e);
    if (*info.SkinClass) {
      // insert reports false in second for a name already present, so two editions sharing a skin
      // class fail here.
      EXPECT_TRUE(skins.insert(info.SkinClass).second) << info.SkinClass;
    }
    // A skin-first edition needs a skin to choose its tree.
    if (info.CreatedFirst == TEditionFirst::efSkin) {
      EXPECT_NE(*info.SkinClass, '\0') << e;
    }
  }
  // 25 skins and 3 editions without one make 28, numbered 0 to 27, which is why 28 counts as
  // unknown below.
  EXPECT_EQ(skins.size(), 25u);  // 0, 2 and 3 have none

  TEditionInfo plain = EditionInfo(0);
  EXPECT_STREQ(plain.SkinClass, "");
  EXPECT_EQ(plain.CreatedFirst, TEditionFirst::efDocument);
  EXPECT_TRUE(plain.ShowsSplash);
  EXPECT_STREQ(plain.SplashPicture, "\\Images\\Mordana.bmp");

  TEditionInfo scanning = EditionInfo(4);
  EXPECT_STREQ(scanning.SkinClass, "TekSkinScanning");
  EXPECT_EQ(scanning.CreatedFirst, TEditionFirst::efSkin);
  EXPECT_STREQ(scanning.DefaultTree, "");
  EXPECT_STREQ(scanning.LanguageFile, "PelvaraLanguages.xml");

  EXPECT_TRUE(EditionInfo(10).SkinStarts);
  EXPECT_STREQ(EditionInfo(6).DefaultTree, "OstravaQCTree.qvm");
  for (int32_t e : {7, 8, 9, 12, 18, 19, 20, 21, 22, 26, 27}) EXPECT_TRUE(EditionInfo(e).UsesMainGauge) << e;
  for (int32_t e : {0, 1, 4, 10, 23, 25}) EXPECT_FALSE(EditionInfo(e).UsesMainGauge) << e;

  // Just past the end, far past it and below zero. Unlike edition 0, the fallback shows no splash.
  for (int32_t e : {28, 200, -1}) {
    TEditionInfo other = EditionInfo(e);
    EXPECT_STREQ(other.SkinClass, "");
    EXPECT_EQ(other.CreatedFirst, TEditionFirst::efDocument);
    EXPECT_FALSE(other.ShowsSplash);
    EXPECT_STREQ(other.SplashPicture, "");
  }
  EXPECT_EQ(EditionTitle(4), "Pelvara");
  EXPECT_EQ(EditionTitle(0), "Mordana");
}

TEST(MordanaEdition, CommandLineDecidesSplashAndFirstDocuments) {
  struct Case {
    std::vector<std::string> args;
    int32_t splash;
    bool firstInScanning;
    bool forArguments;
    bool unattended = false;
    bool help = false;
  };
  // "-s" counts only with a file after it: alone it keeps the 3500 and the first document. "-o"
  // makes the start unattended as the first argument but not behind a file name, whereas "--help"
  // is recognised there too. A lone file name still lets the first document open; a second
  // argument changes that.
  const Case cases[] = {
      {{}, 3500, true, false},
      {{"ear.stl"}, 3500, true, false},
      {{"-s"}, 3500, true, false},
      {{"-s", "left.xml"}, 1750, false, false},
      {{"-i", "ear.stl"}, 1750, false, true, true},
      {{"ear.stl", "more"}, 3500, false, true},
      {{"-f", "job.xml"}, 3500, false, true, true},
      {{"-o"}, 3500, true, false, true},
      {{"ear.stl", "-o"}, 3500, false, true, false},
      {{"ear.stl", "--help"}, 3500, false, true, false, true},
      {{"-h"}, 3500, true, false, false, true},
  };
  for (const Case& c : cases) {
    // The argument count tells "-s" alone ("-s x1") from "-s" with a file ("-s x2").
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0] + " x" + std::to_string(c.args.size()));
    EXPECT_EQ(SplashCloseDelay(c.args), c.splash);
    EXPECT_EQ(OpensFirstDocument(4, c.args), c.firstInScanning);
    EXPECT_EQ(OpensDocumentForArguments(c.args), c.forArguments);
    EXPECT_EQ(IsUnattendedStart(c.args), c.unattended);
    EXPECT_EQ(AsksForHelp(c.args), c.help);
  }
  const std::string usage = ProgramUsageText("workbench");
  for (const char* option :
       {"--edition N", "-s FILE", "-i FILE", "-f FILE", "-o FILE", "--command-script FILE", "--help"})
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  EXPECT_FALSE(OpensFirstDocument(0, {}));
  EXPECT_TRUE(OpensFirstDocument(27, {}));
}

// Editions 9 and 12 qualify, and only with a name after "-s".
TEST(MordanaEdition, ShoeLastEditionsOpenTheTreeBehindDashS) {
  EXPECT_TRUE(OpensShoeLastTree(9, {"-s", "tree.qvm"}));
  EXPECT_TRUE(OpensShoeLastTree(12, {"-s", "tree.qvm"}));
  EXPECT_FALSE(OpensShoeLastTree(9, {"-s"}));
  EXPECT_FALSE(OpensShoeLastTree(9, {"-i", "job.txt"}));
  // The hearing-shell edition reads its orders behind "-s" itself.
  EXPECT_FALSE(OpensShoeLastTree(1, {"-s", "left.xml"}));
  EXPECT_FALSE(OpensShoeLastTree(4, {"-s", "tree.qvm"}));
}
