/*
 * Checks the custom XML readers in two stages: first the version rule, text conversions and folder
 * macros on nodes and strings in memory, then two whole-file readers on files in a temporary
 * folder. The conversions do not raise on a bad word but add to the reader's ErrorText, so a test
 * must clear it before checking the next group. The folder and rotation readers load in their
 * constructors, so after each rewrite of the file a new object is built.
 */
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

// Adds only a file name to the base class, so that its conversions and macros can be called
// directly. The tests using it work on strings and write no file under that name.
class TTestReader : public TCustomXML {
  WB_CLASS(TTestReader, TCustomXML)
  TTestReader() : TCustomXML("custom.xml") {}
};

}  // namespace

WB_REGISTER_CLASS(TTestReader);

// pugixml returns an empty string for an absent attribute as well as for an empty one, so the rule
// has to look at the attribute itself: a has no ver and is skipped, while b has ver='' and is
// unversioned.
TEST(CustomXMLSection, VersionRuleTellsMissingFromEmpty) {
  pugi::xml_document doc;
  // Versions match as whole texts: 1.10 and 1.11 are in the accepted list, 1.12 and 1.0 are not,
  // and a single blank counts as another version, not as an empty one.
  doc.load_string("<r><a/><b ver=''/><c ver='1.10'/><d ver='1.11'/><e ver='1.12'/><f ver=' '/><g ver='1.0'/></r>");
  pugi::xml_node r = doc.child("r");
  struct TCase {
    const char* Section;
    TSectionLayout Layout;
  };
  const TCase cases[] = {
      {"a", TSectionLayout::slSkipped},   {"b", TSectionLayout::slUnversioned},   {"c", TSectionLayout::slVersioned},
      {"d", TSectionLayout::slVersioned}, {"e", TSectionLayout::slSkipped},       {"f", TSectionLayout::slSkipped},
      {"g", TSectionLayout::slSkipped},   {"missing", TSectionLayout::slSkipped},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Section);
    // For "missing" the child call yields a null node, which the rule must accept and treat like
    // an element without ver.
    EXPECT_EQ(SectionLayout(r.child(c.Section), {"1.10", "1.11"}), c.Layout);
  }
}

TEST(CustomXMLSection, FieldConversionsCollectSyntaxErrors) {
  TTestReader reader;
  struct TYesNo {
    const char* Text;
    bool Value;
  };
  // Empty text means Yes, and the words match in any case. None of the four may leave a message,
  // which the check after the loop confirms for all of them together.
  for (const TYesNo& c : {TYesNo{"", true}, TYesNo{"yes", true}, TYesNo{"YES", true}, TYesNo{"No", false}}) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(reader.YesNoValue(c.Text, "Obsolete"), c.Value);
  }
  EXPECT_EQ(reader.ErrorText, "");
  // A bad word gives false, the opposite of the value for empty text, and the message ends in a
  // separator so that further ones can follow.
  EXPECT_FALSE(reader.YesNoValue("maybe", "Obsolete"));
  EXPECT_EQ(reader.ErrorText, "Syntax error: cannot read Obsolete [Yes, No], ");

  reader.ErrorText.clear();
  EXPECT_EQ(reader.OptionalTypeValue("", "DoBuild"), ot_Yes);
  EXPECT_EQ(reader.OptionalTypeValue("no", "DoBuild"), ot_No);
  EXPECT_EQ(reader.OptionalTypeValue("OptionalYes", "DoBuild"), ot_OptionalYes);
  EXPECT_EQ(reader.OptionalTypeValue("optionalno", "DoBuild"), ot_OptionalNo);
  EXPECT_EQ(reader.BoolNormalValue("surface", "BoolNormal"), bnt_Surface);
  EXPECT_EQ(reader.ErrorText, "");
  // Empty text gave ot_Yes above, but an unknown word falls back to ot_No.
  EXPECT_EQ(reader.OptionalTypeValue("always", "DoBuild"), ot_No);
  // Here empty text is an error too, unlike in the other two conversions, so this call adds the
  // second message below.
  EXPECT_EQ(reader.BoolNormalValue("", "BoolNormal"), bnt_Unknown);
  EXPECT_EQ(reader.ErrorText,
            "Syntax error: cannot read DoBuild, [Yes, No, OptionalYes, OptionalNo], "
            "Syntax error: cannot read BoolNormal, [SURFACE], ");

  // Comma and point both serve as the decimal separator.
  EXPECT_DOUBLE_EQ(CustomXMLNumber("0,5"), 0.5);
  EXPECT_DOUBLE_EQ(CustomXMLNumber("-2.25"), -2.25);
  // The whole text must form the number: nothing at all, a unit after the digits or, for an
  // integer, a fraction raises instead of giving a partial value.
  EXPECT_THROW(CustomXMLNumber(""), EConvertError);
  EXPECT_THROW(CustomXMLNumber("1.5mm"), EConvertError);
  EXPECT_EQ(CustomXMLInteger("-12"), -12);
  EXPECT_THROW(CustomXMLInteger("1.5"), EConvertError);
  // The value is above 2147483647, the largest 32-bit integer, and must raise, not wrap round.
  EXPECT_THROW(CustomXMLInteger("99999999999"), EConvertError);
}

TEST(CustomXMLSection, RunsTakeEveryFollowingElementAndFieldsTheFirst) {
  pugi::xml_document doc;
  doc.load_string("<s><Head> a </Head><Item>1</Item><!-- note --><Item>2</Item><Tail/><Head>second</Head></s>");
  pugi::xml_node s = doc.child("s");
  // The run starts at the first Item and goes on to the last sibling whatever the names, leaving
  // out the comment: Item, Item, Tail and Head make four.
  std::vector<pugi::xml_node> run = CustomXMLRun(s, "Item");
  ASSERT_EQ(run.size(), 4u);
  EXPECT_STREQ(run[2].name(), "Tail");
  EXPECT_TRUE(CustomXMLRun(s, "None").empty());
  // The first of the two Head elements counts, and the blanks around its text are trimmed.
  EXPECT_EQ(CustomXMLFieldText(s, "Head"), "a");
  EXPECT_EQ(CustomXMLFieldText(s, "None"), "");
  try {
    CustomXMLRequiredText(s, "None");
    FAIL();
  } catch (const ECustomXMLError& e) {
    EXPECT_EQ(e.Message(), "cannot find None");
  }
}

TEST(CustomXMLSection, MacrosCollapseAndExpandWithoutRegardToCase) {
  TTestReader r;
  struct TCase {
    const char* Start;
    const char* Faceplate;
    const char* Text;
    const char* Collapsed;
  };
  // The start folder is replaced before the faceplate folder: in the third row that leaves
  // "#START_DIR\\Faceplates", where the faceplate path no longer matches. Slashes in the rest of
  // the text stay as written, letters outside ASCII also match in either case, and an empty folder
  // matches nothing.
  const TCase cases[] = {
      {"C:\\Lab", "", "c:\\lab\\shapes\\a.stl", "#START_DIR\\shapes\\a.stl"},
      {"C:\\Lab", "", "C:/LAB/shapes/a.stl", "#START_DIR/shapes/a.stl"},
      {"C:\\Lab", "C:\\Lab\\Faceplates", "C:\\Lab\\Faceplates\\f.stl", "#START_DIR\\Faceplates\\f.stl"},
      {"C:\\Prog", "D:\\Faceplates", "d:\\faceplates\\f.stl;C:\\prog\\x", "#FACEPLATE_DIR\\f.stl;#START_DIR\\x"},
      {"D:\\Měření", "", "d:\\MĚŘENÍ\\a.stl", "#START_DIR\\a.stl"},
      {"", "", "c:\\lab\\a.stl", "c:\\lab\\a.stl"},
      {"C:\\Lab", "", "E:\\Other\\x.bmp", "E:\\Other\\x.bmp"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // One reader serves all rows, so both folders are set each time, even to empty; otherwise a
    // row would still see the folders of the row before.
    r.SetStartDir(c.Start);
    r.SetFaceplateDir(c.Faceplate);
    std::string text = c.Text;
    r.CollapseMacros(text);
    EXPECT_EQ(text, c.Collapsed);
  }

  r.SetStartDir("");
  r.SetFaceplateDir("");
  std::string text = "#START_DIR\\a.stl";
  r.ExpandMacros(text);
  EXPECT_EQ(text, "#START_DIR\\a.stl") << "an empty folder leaves its macro";
  r.SetStartDir("C:\\Lab");
  r.SetFaceplateDir("F:\\Plates");
  text = "#start_dir\\a.stl|#Faceplate_Dir\\b.stl|plain";
  r.ExpandMacros(text);
  EXPECT_EQ(text, "C:\\Lab\\a.stl|F:\\Plates\\b.stl|plain");

  // Moving file names to a new folder: collapse with the old, expand with the new.
  r.SetFaceplateDir("");
  for (auto [name, moved] :
       {std::pair{"C:\\Old\\logo.bmp", "D:\\New\\logo.bmp"}, std::pair{"E:\\Other\\x.bmp", "E:\\Other\\x.bmp"}}) {
    // The previous pass left the new folder set, so the old one must be restored before
    // collapsing. A name outside the old folder gets no macro and therefore comes back unchanged.
    r.SetStartDir("C:\\Old");
    std::string file = name;
    r.CollapseMacros(file);
    r.SetStartDir("D:\\New");
    r.ExpandMacros(file);
    EXPECT_EQ(file, moved);
  }
}

TEST(CustomFolders, Utf8InVersion10LiteralIn11AndTheOwnFileName) {
  TTempDir dir;
  std::string file = dir.File("custom.xml");
  // Only the version differs between the files, so any difference in SaveDir comes from the
  // version. The stored FileName must lose against the path the reader was opened with.
  auto folders = [&](const char* ver) {
    return CustomFile(std::string("<CustomFolders ver=\"") + ver + "\">" + Prop("SaveDir", kMereniUtf8Spelled) +
                      Prop("OptionsDir", "C:\\Options") + Prop("FileName", "C:\\elsewhere.xml") + "</CustomFolders>");
  };
  WriteTextFile(file, folders("1.0"));
  TCustomFoldersXML v10(file);
  EXPECT_EQ(v10.SaveDir, "Měření");
  EXPECT_EQ(v10.OptionsDir, "C:\\Options");
  EXPECT_EQ(v10.FileName, file);

  WriteTextFile(file, folders("1.1"));
  TCustomFoldersXML v11(file);
  EXPECT_EQ(v11.SaveDir, kMereniUtf8Spelled);
  EXPECT_EQ(v11.FileName, file);

  // Without a "ver", with another one, or not well-formed: nothing is read.
  for (const std::string& text :
       {folders("").substr(0, 80), CustomFile("<CustomFolders>" + Prop("SaveDir", "x") + "</CustomFolders>"),
        folders("1.2"), folders("1.0").substr(0, 120), std::string("")}) {
    SCOPED_TRACE(text);
    WriteTextFile(file, text);
    // Unusable content, down to an empty file, does not raise: the fields just stay empty. Only
    // the absent file further down raises.
    TCustomFoldersXML none(file);
    EXPECT_EQ(none.SaveDir, "");
    EXPECT_EQ(none.FileName, file);
  }
  EXPECT_THROW(TCustomFoldersXML(dir.File("missing.xml")), EStreamError);
}

TEST(SLASLSModels, ReadsRotationsAndStopsSilentlyAtABadValue) {
  TTempDir dir;
  std::string file = dir.File("custom.xml");
  WriteTextFile(file, CustomFile("<SLASLSModels ver=\"1.1\">" + Prop("SLSRotation", "VerticalTransducerExit") +
                                 "</SLASLSModels>"));
  TSLASLSModelsCustomXML models(file);
  // The file has no SLARotation, so this is the default.
  EXPECT_EQ(models.SLARotation, HorizontalFaceplate);
  EXPECT_EQ(models.SLSRotation, VerticalTransducerExit);

  WriteTextFile(file, CustomFile("<SLASLSModels ver=\"1.0\">" + Prop("SLARotation", "VerticalTransducerExit") +
                                 Prop("SLSRotation", "Sideways") + "</SLASLSModels>"));
  // SLARotation is read before the unknown word "Sideways" is met, so it is kept. SLSRotation
  // stays at its default, and the constructor does not raise.
  TSLASLSModelsCustomXML bad(file);
  EXPECT_EQ(bad.SLARotation, VerticalTransducerExit);
  EXPECT_EQ(bad.SLSRotation, HorizontalFaceplate);
}
