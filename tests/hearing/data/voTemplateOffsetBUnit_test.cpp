/*
 * Checks loading, saving and editing of the template offset settings, which hold a list of
 * templates and a list of offsets. The file tests build XML text with the helpers below, write it
 * into a temporary directory and load it through LoadFromFile, which throws when the file is
 * refused. The round trip goes the other way, from objects through SaveToFile into a second
 * settings object. The last test needs no file: it edits the lists in memory and checks that
 * Assign makes separate items that keep their class.
 */
#include "hearing/data/voTemplateOffsetBUnit.h"

#include <gtest/gtest.h>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

// A settings file with one template and the given offset objects.
std::string SettingsFile(const std::string& version, const std::string& templateBody, const std::string& offsets) {
  // Both inner lists carry the name TemplateList, so the enclosing objects, Templates and
  // TemplateOffsets, are what tells them apart. The bodies are inserted unescaped and must already
  // be XML; offsets takes whole Object elements as Offset() builds them.
  return "<?xml version=\"1.0\"?><TemplateOffsets version=\"" + version +
         "\"><Object name=\"MainObject\" type=\"TvoTemplateOffsetSettings\">"
         "<Object name=\"Templates\" type=\"TvoTemplateList\"><List name=\"TemplateList\">"
         "<Object type=\"TvoTemplate\">" +
         templateBody +
         "</Object></List></Object>"
         "<Object name=\"TemplateOffsets\" type=\"TvoTemplateOffsetList\"><List name=\"TemplateList\">" +
         offsets + "</List></Object></Object></TemplateOffsets>";
}

std::string Offset(const std::string& body, const std::string& type = "TvoTemplateOffset") {
  return "<Object type=\"" + type + "\">" + body + "</Object>";
}

std::unique_ptr<TvoTemplateOffset> NewOffset(const std::string& id) {
  auto item = std::make_unique<TvoTemplateOffset>();
  item->ID = id;
  return item;
}

// Joins the IDs without a separator, so one string such as "BCA" checks the whole order. This
// stays unambiguous because the compared lists use IDs of one letter.
std::string TemplateOffsetBIds(const TvoTemplateOffsetList& list) {
  std::string ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids += list.GetItem(i)->ID;
  return ids;
}

}  // namespace

TEST(TemplateOffsetSettings, LoadsTemplatesWithDefaultAxesAndDecodedTexts) {
  TTempDir dir;
  std::string file = dir.File("TemplateOffset.xml");
  WriteTextFile(file,
                SettingsFile("1.0", Prop("Name", kMereniUtf8Spelled) + Prop("FileName", "t.stl"),
                             Offset(Prop("ID", "O1") + Prop("InRecycleBin", "True") + Prop("FileName", "o.stl"))));
  TvoTemplateOffsetSettings settings;
  settings.LoadFromFile(file);
  ASSERT_EQ(settings.GetTemplates()->Count(), 1);
  const TvoTemplate& t = *settings.GetTemplates()->GetTemplate(0);
  EXPECT_EQ(t.Name, "Měření");
  EXPECT_EQ(t.FileName, "t.stl");
  // The file gives no vectors, so the axes a template is constructed with must survive the load.
  EXPECT_EQ(Xyz(t.AxisX), Xyz({1, 0, 0}));
  EXPECT_EQ(Xyz(t.AxisY), Xyz({0, 1, 0}));
  ASSERT_EQ(settings.GetTemplateOffsets()->Count(), 1);
  const TvoTemplateOffset& o = *settings.GetTemplateOffsets()->GetTemplateOffset(0);
  EXPECT_EQ(o.FileName, "o.stl");
  EXPECT_TRUE(o.GetInRecycleBin());
}

TEST(TemplateOffsetSettings, RoundTripsWithItsAxes) {
  TTempDir dir;
  std::string file = dir.File("TemplateOffset.xml");
  TvoTemplateOffsetSettings settings;
  auto t = std::make_unique<TvoTemplate>();
  t->Name = "Měření";
  // Neither axis equals its default, so a vector lost on the way would show. The fractions are
  // exact in binary and come back from text unchanged.
  t->AxisX = {0, 0, 1};
  t->AxisY = {0.5f, -1, 0.25f};
  settings.GetTemplates()->AddTemplate(std::move(t));
  settings.GetTemplateOffsets()->AddTemplateOffset(NewOffset("O1"));
  // The ampersand has to be escaped on writing, or the file would not be well-formed XML.
  settings.GetTemplateOffsets()->GetTemplateOffset(0)->FileName = "a & b.stl";
  settings.SaveToFile(file);
  EXPECT_TRUE(XmllintAccepts(file)) << ReadTextFile(file);
  EXPECT_NE(ReadTextFile(file).find(kMereniUtf8Spelled), std::string::npos) << "texts are UTF-8 coded";

  TvoTemplateOffsetSettings back;
  back.LoadFromFile(file);
  EXPECT_EQ(Values(back), Values(settings));
  ASSERT_EQ(back.GetTemplates()->Count(), 1);
  EXPECT_EQ(Xyz(back.GetTemplates()->GetTemplate(0)->AxisX), Xyz({0, 0, 1}));
  EXPECT_EQ(back.GetTemplates()->GetTemplate(0)->Name, "Měření");
}

TEST(TemplateOffsetSettings, RefusesOtherFiles) {
  TTempDir dir;
  std::string file = dir.File("TemplateOffset.xml");
  // The cases break one thing at a time: the version, the root element, the main object, a vector
  // stored in a String element, and the class of the second offset.
  struct TCase {
    std::string Text;
    std::string Message;
  } cases[] = {
      {SettingsFile("1.1", "", ""), "Invalid XML file version"},
      {"<Other version=\"1.0\"/>", "Invalid XML file identifier"},
      {"<TemplateOffsets version=\"1.0\"/>", "Main object not found in XML file"},
      {SettingsFile("1.0", "<String name=\"AxisX\" value=\"1\"/>", ""), "Invalid vector node AxisX"},
      // Every item of the offset list must be a template offset.
      {SettingsFile("1.0", "", Offset(Prop("ID", "A")) + Offset(Prop("ID", "B"), "TvoItem")),
       "Invalid class type TvoItem"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    WriteTextFile(file, c.Text);
    TvoTemplateOffsetSettings settings;
    try {
      settings.LoadFromFile(file);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL would
      // leave the test here.
      ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
      EXPECT_EQ(ExceptionMessage(e), c.Message);
    }
    // A refused load may leave items behind, such as offset A in the last case, but no slot may
    // read as null.
    for (int32_t i = 0; i < settings.GetTemplateOffsets()->Count(); ++i)
      EXPECT_NE(settings.GetTemplateOffsets()->GetTemplateOffset(i), nullptr);
  }
}

TEST(TemplateOffsetLists, EditingCopyingAndCaption) {
  TvoTemplateOffsetList list;
  EXPECT_EQ(list.GetCaption(true), "Offset templates");
  EXPECT_EQ(list.GetCaption(false), "Offset template");
  for (const char* id : {"A", "B", "C"}) list.AddTemplateOffset(NewOffset(id));
  // Moving the first item up or the last one down changes nothing.
  list.MoveTemplateOffsetUp(0);
  list.MoveTemplateOffsetDown(2);
  EXPECT_EQ(TemplateOffsetBIds(list), "ABC");
  // Up(1) turns ABC into BAC, then Down(1) swaps A with C and gives BCA.
  list.MoveTemplateOffsetUp(1);
  list.MoveTemplateOffsetDown(1);
  EXPECT_EQ(TemplateOffsetBIds(list), "BCA");
  // Takes A out of the end and inserts it in front, giving ABC; a plain swap would give ACB.
  list.Move(2, 0);
  EXPECT_EQ(TemplateOffsetBIds(list), "ABC");
  // A target past the end throws, while Delete with the same index below is ignored.
  EXPECT_THROW(list.Move(0, 3), Exception);
  list.Delete(3);
  list.AddTemplateOffset(NewOffset("B"));
  EXPECT_EQ(list.FindTemplateOffset("B"), list.GetItem(1)) << "the first of equal IDs";
  EXPECT_EQ(list.FindByID("D"), nullptr);
  EXPECT_EQ(list.GetTemplateOffset(4), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr) << "an editor's stale index reads nil";
  // The list held A, B, C and B, so the new item gets index 4. Its ID is empty, which is why the
  // copy below still reads "ABCB".
  EXPECT_EQ(list.AddNew(), 4);

  list.GetTemplateOffset(0)->FileName = "a.stl";
  list.GetTemplateOffset(0)->SetInRecycleBin(/*value=*/true);
  TvoTemplateOffsetList copy;
  copy.AddTemplateOffset(NewOffset("old"));
  copy.Assign(list);
  EXPECT_EQ(TemplateOffsetBIds(copy), "ABCB");
  EXPECT_NE(copy.GetItem(0), list.GetItem(0));
  EXPECT_EQ(copy.GetTemplateOffset(0)->FileName, "a.stl");
  EXPECT_FALSE(copy.GetTemplateOffset(0)->Active) << "the bin deactivates";

  TvoTemplateList templates;
  for (int i = 0; i < 3; ++i) {
    auto t = std::make_unique<TvoTemplate>();
    t->Name = "T" + std::to_string(i);
    t->FileName = "f" + std::to_string(i);
    t->AxisX = {0, static_cast<float>(i), 1};
    templates.AddTemplate(std::move(t));
  }
  TvoTemplateList copies;
  // Starts with a plain item that is no template, so the checks below show that it was replaced
  // and that the copies are real templates.
  copies.Add(std::make_unique<TvoItem>());
  copies.Assign(templates);
  ASSERT_EQ(copies.Count(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    ASSERT_NE(copies.GetTemplate(i), nullptr);
    EXPECT_NE(copies.GetTemplate(i), templates.GetTemplate(i));
    EXPECT_EQ(copies.GetTemplate(i)->FileName, templates.GetTemplate(i)->FileName);
    EXPECT_EQ(Xyz(copies.GetTemplate(i)->AxisX), Xyz(templates.GetTemplate(i)->AxisX));
    EXPECT_EQ(Values(*copies.GetTemplate(i)), Values(*templates.GetTemplate(i)));
  }
}
