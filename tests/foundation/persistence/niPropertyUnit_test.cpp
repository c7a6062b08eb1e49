#include "foundation/persistence/niPropertyUnit.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niBasicFileFormatUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "support/PropertyFixtures.h"
#include "support/TempDir.h"

namespace {

// Read-only properties: an integer cannot be written, an object can.
class TPropReadOnly : public TVirtualPersistent {
  WB_CLASS(TPropReadOnly, TVirtualPersistent)
  TPropChild Inner;
  int32_t GetVersion() const { return 3; }
  const TPropChild* GetHeld() const { return held_; }
  TPropChild* held_ = &Inner;
  static void DeclareProperties(TPropertyTable<TPropReadOnly>& p) { WB_PROPERTY_RO(Held); }
};

class TPropWithVersion : public TVirtualPersistent {
  WB_CLASS(TPropWithVersion, TVirtualPersistent)
  int32_t GetVersion() const { return 3; }
  static void DeclareProperties(TPropertyTable<TPropWithVersion>& p) { WB_PROPERTY_RO(Version); }
};

// Counts its frees, to show which items a read lets go.
class TPropTracked : public TPropChild {
  WB_CLASS(TPropTracked, TPropChild)
  static inline int Freed = 0;
  ~TPropTracked() override { ++Freed; }
};

// A write-only alias of an older file layout: setting OldKey sets Key.
class TPropWriteOnly : public TVirtualPersistent {
  WB_CLASS(TPropWriteOnly, TVirtualPersistent)
  std::string Key;
  void SetOldKey(std::string value) { Key = std::move(value); }
  static void DeclareProperties(TPropertyTable<TPropWriteOnly>& p) {
    WB_PROPERTY_WO(OldKey);
    WB_FIELD(Key);
  }
};

// Not registered: only known by its C++ type.
class TPropStranger : public TVirtualPersistent {};

void Fill(TPropEverything& o) {
  o.Int = -123456;
  o.Small = 200;
  o.Big = 1234567890123LL;
  o.Letter = 'Q';
  o.Flag = true;
  o.Colour = pcBlue;
  o.Colours = {pcRed, pcBlue};
  o.Single = 0.1f;
  o.Double = 1e-6;
  o.Extended = 1.5e20L;
  o.When = {45000.25};
  o.Wide = "Grüße <&> \"quoted\"\nsecond line";
  o.Ansi = "Café";
  o.Any = TVariant::Null();
  auto child = std::make_unique<TPropChildSpecial>();
  child->Tag = 9;
  child->Label = "inner";
  child->Extra = 2.5;
  o.Child = std::move(child);
  auto* a = new TPropChild;
  a->Tag = 1;
  o.Items->Add(a);
  o.Items->Add(nullptr);
  auto* b = new TPropChildSpecial;
  b->Extra = -1;
  o.Items->Add(b);
  o.Position = {1.5f, -2, 0.25f};
  o.Matrix[0][3] = 10;
  o.Matrix[3][3] = 1;
  o.Note = "Hinweis ✓";
}

std::string ReadText(const std::string& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Document(const std::string& mainObject) {
  return "<EverythingFile version=\"1.00\">" + mainObject + "</EverythingFile>";
}

std::string MainObject(const std::string& type, const std::string& content) {
  return "<Object name=\"MainObject\" type=\"" + type + "\">" + content + "</Object>";
}

// The message of reading Text into a new TPropEverything; empty when it reads.
std::string ReadError(const std::string& text, TPropEverything* into = nullptr) {
  TPropEverything fresh;
  try {
    LoadObjectFromXMLText(text, into ? into : &fresh, nullptr, "EverythingFile", "1.00", /*utf8=*/false);
    return std::string();
  } catch (const Exception& e) {
    return e.Message();
  }
}

}  // namespace

WB_REGISTER_CLASS(TPropChild);
WB_REGISTER_CLASS(TPropChildSpecial);
WB_REGISTER_CLASS(TPropTracked);
WB_REGISTER_CLASS(TPropNode);
WB_REGISTER_CLASS(TPropEverything);
WB_REGISTER_CLASS(TPropReadOnly);
WB_REGISTER_CLASS(TPropWithVersion);
WB_REGISTER_CLASS(TPropWriteOnly);

TEST(PropertyFile, EveryKindRoundTripsAndXmllintAcceptsTheFile) {
  TTempDir dir;
  std::string file = dir.File("everything.xml");
  TPropEverything original;
  Fill(original);
  original.SaveToFile(file);

  std::string command = "xmllint --noout --nonet '" + file + "' 2>/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::string text = ReadText(file);
  for (const char* expected :
       {"<EverythingFile version=\"1.00\">", "<Object name=\"MainObject\" type=\"TPropEverything\">",
        "name=\"Single\" value=\"0.100000001490116\"", "name=\"Double\" value=\"1E-6\"",
        "name=\"Extended\" value=\"1.5E20\"", "name=\"Flag\" value=\"True\"", "name=\"Colour\" value=\"pcBlue\"",
        "name=\"Colours\" value=\"pcRed,pcBlue\"", "name=\"Any\" value=\"_NULL_\"",
        "<Object name=\"Empty\" type=\"nil\" />", "<Object name=\"Child\" type=\"TPropChildSpecial\">",
        "<List name=\"Items\">", "<Object type=\"nil\" />",
        "<Vector name=\"Position\" x=\"1.5\" y=\"-2\" z=\"0.25\" />", "m03=\"10\""})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;

  TPropEverything back;
  back.Empty = std::make_unique<TPropChild>();  // replaced by nil from the file
  back.LoadFromFile(file);
  EXPECT_EQ(back.Int, original.Int);
  EXPECT_EQ(back.Small, original.Small);
  EXPECT_EQ(back.Big, original.Big);
  EXPECT_EQ(back.Letter, 'Q');
  EXPECT_TRUE(back.Flag);
  EXPECT_EQ(back.Colour, pcBlue);
  EXPECT_EQ(back.Colours, original.Colours);
  EXPECT_EQ(back.Single, 0.1f);
  EXPECT_EQ(back.Double, 1e-6);
  EXPECT_EQ(back.Extended, 1.5e20L);
  EXPECT_EQ(back.When, original.When);
  EXPECT_EQ(back.Wide, original.Wide);
  EXPECT_EQ(back.Ansi, original.Ansi);
  EXPECT_TRUE(back.Any.IsNull());
  auto* child = dynamic_cast<TPropChildSpecial*>(back.Child.get());
  ASSERT_NE(child, nullptr) << "a new object of the class named in the file";
  EXPECT_EQ(child->Tag, 9);
  EXPECT_EQ(child->Label, "inner");
  EXPECT_EQ(child->Extra, 2.5);
  EXPECT_EQ(back.Empty, nullptr);
  ASSERT_EQ(back.Items->Count(), 3);
  EXPECT_EQ(back.Items->Get(0)->ClassName(), "TPropChild");
  EXPECT_EQ(back.Items->Get(1), nullptr);
  EXPECT_EQ(back.Items->Get(2)->ClassName(), "TPropChildSpecial");
  EXPECT_EQ(back.Position.Y, -2);
  EXPECT_EQ(back.Matrix[0][3], 10);
  EXPECT_EQ(back.Note, "Hinweis ✓");
}

TEST(PropertyFile, RefusesWrongFilesAndClassesWithTheirMessages) {
  const std::string everything = "TPropEverything";
  struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"<everythingfile version=\"1.00\">" + MainObject(everything, "") + "</everythingfile>",
       "Invalid XML file identifier"},
      {"<EverythingFile version=\"1.0\">" + MainObject(everything, "") + "</EverythingFile>",
       "Invalid XML file version"},
      {Document("<Object name=\"Other\" type=\"TPropEverything\"/>"), "Main object not found in XML file"},
      {Document(MainObject("TPropChild", "")), "Unable to change object class type while reading TPropChild"},
      {Document(MainObject(everything, "<Object name=\"Child\" type=\"TNoSuchClass\"/>")),
       "Unable to locate class type TNoSuchClass"},
      {Document(MainObject(everything, "<Object name=\"Child\" type=\"TPropEverything\"/>")),
       "Invalid class type TPropEverything"},
      {Document(MainObject(everything, "<Object name=\"Int\" type=\"TPropChild\"/>")), "Invalid node for property Int"},
      {Document(MainObject(everything, "<Property name=\"Flag\" value=\"yes\"/>")),
       "Unable to set property value yes for property Flag"},
      {Document(MainObject(everything, "<Property name=\"Colours\" value=\"[pcRed, pcPink]\"/>")),
       "Unable to set property value [pcRed, pcPink] for property Colours"},
      {Document(MainObject(everything, "<Property name=\"Items\" value=\"1\"/>")),
       "Unable to set value for property Items"},
      {Document(MainObject(everything, "<Object name=\"Items\" type=\"nil\"/>")),
       "Unable to clear object while reading"},
      {Document(MainObject(everything,
                           "<Object name=\"Items\" type=\"TVirtualCustomObjectList\">"
                           "<Property name=\"Items\" value=\"x\"/></Object>")),
       "Invalid list node for list Items"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadError(c.text), c.message) << c.text;
  EXPECT_EQ(ReadError("<EverythingFile>").rfind("Unable to load XML document (", 0), 0u);
}

// Property files of the system write small reals in fixed form; files from
// elsewhere may hold either form.
TEST(PropertyFile, SmallRealsAreWrittenFixedAndReadInEitherForm) {
  EXPECT_EQ(FloatToXMLStr(0.000025L), "0.000025");
  EXPECT_EQ(FloatToXMLStr(2.5e-6L), "2.5E-6");
  for (const char* text : {"0.000025", "2.5E-5", "2.5e-5"}) {
    double d = 0;
    EXPECT_TRUE(XMLStrToDouble(text, d)) << text;
    EXPECT_EQ(d, 0.000025) << text;
  }
}

TEST(PropertyFile, LenientValuesKeepTheProperty) {
  TPropEverything o;
  o.Int = 5;
  o.Double = 2;
  o.Letter = 'z';
  o.Single = 3;
  std::string error = ReadError(Document(MainObject("TPropEverything",
                                                    "<Property name=\"Int\" value=\"five\"/>"
                                                    "<Property name=\"Int\" value=\"1.5\"/>"
                                                    "<Property name=\"Double\" value=\"1,5\"/>"
                                                    "<Property name=\"Letter\" value=\"too long\"/>"
                                                    "<Property name=\"flag\" value=\"True\"/>"
                                                    "<Property name=\"Nothing\" value=\"1\"/>"
                                                    "<Property name=\"Extended\" value=\"1.5e3\"/>"
                                                    "<Property name=\"Colour\" value=\"PCGREEN\"/>"
                                                    "<Property name=\"Colours\" value=\"[ pcGreen , pcBlue ]\"/>")),
                                &o);
  EXPECT_EQ(error, "");
  EXPECT_EQ(o.Int, 5);
  EXPECT_EQ(o.Double, 2);
  EXPECT_EQ(o.Letter, 'z');
  EXPECT_EQ(o.Single, 3);
  EXPECT_FALSE(o.Flag) << "names are matched with their letter case";
  EXPECT_EQ(o.Extended, 1500);
  EXPECT_EQ(o.Colour, pcGreen);
  EXPECT_EQ(o.Colours, (TSet<TPropColour>{pcGreen, pcBlue}));
}

// Numbers that no value of the property can be had kept the old value
// without a word.
TEST(PropertyFile, NumbersBeyondTheRangeOrNotFiniteAreErrors) {
  const struct {
    const char* Property;
    const char* Value;
  } cases[] = {
      {"Double", "1e400"}, {"Double", "-1E400"},           {"Double", "nan"}, {"Extended", "inf"}, {"Single", "1e39"},
      {"Single", "-NaN"},  {"Int", "99999999999999999999"}};
  for (const auto& c : cases) {
    TPropEverything o;
    o.Double = 2;
    const std::string error =
        ReadError(Document(MainObject("TPropEverything", std::string("<Property name=\"") + c.Property + "\" value=\"" +
                                                             c.Value + "\"/>")),
                  &o);
    EXPECT_EQ(error,
              std::string("Unable to set property value ") + c.Value + " for property " + c.Property + " (line 1)");
  }
}

// Such a number is found by the file and line its message names, however
// the document was reached: a file, a container's entry, a stream.
TEST(PropertyFile, ANumberThatCannotBeReadNamesItsFileAndLine) {
  TTempDir dir;
  const std::string text =
      "<EverythingFile version=\"1.00\">\r\n"
      "  <Object name=\"MainObject\" type=\"TPropEverything\">\r\n"
      "    <Property name=\"Int\" value=\"5\"/>\r\n"
      "    <Property name=\"Wide\" value=\"two&#10;lines\"/>\r\n"
      "    <Property name=\"Double\" value=\"1e400\"/>\r\n"
      "  </Object>\r\n"
      "</EverythingFile>\r\n";
  const std::string xml = dir.File("numbers.xml");
  std::ofstream(xml, std::ios::binary) << text;
  const std::string container = dir.File("numbers.VXM");
  TStringList files;
  files.Add(xml);
  ZipFiles(container, files, "s3cret", nullptr, 0, 100, /*withDirNames=*/false, nullptr);
  const std::string lost = "Unable to set property value 1e400 for property Double";
  auto thrown = [](const std::function<void()>& read) {
    try {
      read();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string();
  };
  TPropEverything o;
  EXPECT_EQ(thrown([&] { o.LoadFromFile(xml); }), lost + " (file \"" + xml + "\", line 5)");
  EXPECT_EQ(o.Int, 5) << "what was read before stays";
  EXPECT_EQ(thrown([&] { o.LoadFromArchive(container, "s3cret"); }), lost + " (file \"" + container + "\", line 5)");
  EXPECT_EQ(thrown([&] { o.LoadFromArchive(xml, ""); }), lost + " (file \"" + xml + "\", line 5)");
  TMemoryStream stream;
  stream.LoadFromFile(xml);
  EXPECT_EQ(thrown([&] { o.LoadFromStream(stream); }), lost + " (line 5)");
  // A file in UTF-16 is converted before it is parsed: its lines are not
  // those of the bytes, so only the file is named.
  std::string wide = "\xFF\xFE";
  for (char c : text) wide += std::string{c, '\0'};
  std::ofstream(xml, std::ios::binary | std::ios::trunc) << wide;
  EXPECT_EQ(thrown([&] { o.LoadFromFile(xml); }), lost + " (file \"" + xml + "\")");
}

// A text that is no UTF-8 (a file without declaration in an 8-bit code
// page) is refused where it enters, not where it is stored or shown.
TEST(PropertyFile, TextsThatAreNoUtf8AreErrors) {
  const struct {
    const char* Element;
    const char* Error;  // empty: read
    const char* Wide;
    const char* Note;
  } cases[] = {
      {"<Property name=\"Wide\" value=\"Stra\xDF"
       "e\"/>",
       "Unable to set property value Stra\xEF\xBF\xBD"
       "e for property Wide",
       "kept", "kept"},
      {"<Property name=\"Wide\" value=\"Stra\xC3\x9F"
       "e\"/>",
       "", "Straße", "kept"},
      {"<String name=\"Note\" value=\"Stra\xDF"
       "e\"/>",
       "The string Note is not valid UTF-8", "kept", "kept"},
  };
  for (const auto& c : cases) {
    TPropEverything o;
    o.Wide = o.Note = "kept";
    EXPECT_EQ(ReadError(Document(MainObject("TPropEverything", c.Element)), &o), c.Error);
    EXPECT_EQ(o.Wide, c.Wide);
    EXPECT_EQ(o.Note, c.Note);
  }
}

TEST(PropertyFile, ListItemOfUnknownClassFailsAfterTheItemsBefore) {
  TPropEverything o;
  std::string error = ReadError(Document(MainObject("TPropEverything",
                                                    "<Object name=\"Items\" type=\"TVirtualCustomObjectList\">"
                                                    "<List name=\"Items\"><Object type=\"TPropChild\"/>"
                                                    "<Object type=\"TMissing\"/></List></Object>")),
                                &o);
  EXPECT_EQ(error, "Unable to locate class type TMissing");
  EXPECT_EQ(o.Items->Count(), 1);
}

TEST(PropertyFile, ReadOnlyPropertiesOnWrite) {
  TTempDir dir;
  TPropWithVersion v;
  try {
    SaveObjectToXMLFile(dir.File("v.xml"), &v, "R", "1", /*utf8=*/false);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write property Version for TPropWithVersion");
  }
  // A read-only class-typed property is written and read into its object.
  TPropReadOnly r;
  r.Inner.Tag = 4;
  SaveObjectToXMLFile(dir.File("r.xml"), &r, "R", "1", /*utf8=*/false);
  TPropReadOnly back;
  ReadObjectFromXMLFile(dir.File("r.xml"), &back, "R", "1", /*utf8=*/false);
  EXPECT_EQ(back.Inner.Tag, 4);
  EXPECT_THROW(ReadObjectFromXMLFile(dir.File("r.xml"), nullptr, "R", "1", false), Exception);
}

TEST(PropertyFile, WriteOnlyPropertiesAreReadButNeverWrittenOrCopied) {
  // Document order decides: the later of alias and property wins.
  auto text = [](const std::string& after) {
    return "<W version=\"1\"><Object name=\"MainObject\" type=\"TPropWriteOnly\">"
           "<Property name=\"OldKey\" value=\"old\"/>" +
           after + "</Object></W>";
  };
  TPropWriteOnly o;
  LoadObjectFromXMLText(text(""), &o, nullptr, "W", "1", /*utf8=*/false);
  EXPECT_EQ(o.Key, "old");
  LoadObjectFromXMLText(text("<Property name=\"Key\" value=\"new\"/>"), &o, nullptr, "W", "1", /*utf8=*/false);
  EXPECT_EQ(o.Key, "new");

  pugi::xml_document doc;
  WritePublishedProperties(&o, doc.append_child("Object"), /*utf8=*/false);
  EXPECT_FALSE(XMLFindNamedChild(doc.first_child(), "OldKey"));
  EXPECT_TRUE(XMLFindNamedChild(doc.first_child(), "Key"));
  EXPECT_EQ(GetAssignablePropertyNames(TPropWriteOnly::StaticClassInfo()), std::vector<std::string>{"Key"});
  TVariant v;
  EXPECT_FALSE(GetPropertyAsVariant(o, "OldKey", v));
  EXPECT_TRUE(SetPropertyFromVariant(o, "OldKey", TVariant(std::string("set"))));
  EXPECT_EQ(o.Key, "set");
}

TEST(PropertyFile, UnregisteredAndInvalidClasses) {
  TTempDir dir;
  TPropStranger s;
  SaveObjectToXMLFile(dir.File("s.xml"), &s, "R", "1", /*utf8=*/false);
  std::unique_ptr<TObject> made;
  try {
    LoadObjectFromXMLFile(dir.File("s.xml"), made, "R", "1", /*utf8=*/false);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to locate class type TPropStranger");
  }
  // A registered class outside the persistent roots cannot be created.
  std::string text = "<R version=\"1\"><Object name=\"MainObject\" type=\"TPersistent\"/></R>";
  try {
    LoadObjectFromXMLText(text, nullptr, &made, "R", "1", /*utf8=*/false);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Unable to create object from XML file. Class TPersistent does not inherit from a "
              "valid class");
  }
  text =
      "<R version=\"1\"><Object name=\"MainObject\" type=\"TPropChild\">"
      "<Property name=\"Tag\" value=\"6\"/></Object></R>";
  LoadObjectFromXMLText(text, nullptr, &made, "R", "1", /*utf8=*/false);
  ASSERT_NE(dynamic_cast<TPropChild*>(made.get()), nullptr);
  EXPECT_EQ(static_cast<TPropChild&>(*made).Tag, 6);
}

TEST(PropertyFile, Utf8OptionRoundTripsEveryTextKind) {
  TTempDir dir;
  TPropEverything o;
  o.Wide = "Grüße";
  o.Ansi = "Café";
  o.Any = TVariant("Ärger");
  SaveObjectToXMLFile(dir.File("u.xml"), &o, "EverythingFile", "1.00", /*utf8=*/true);
  std::string text = ReadText(dir.File("u.xml"));
  EXPECT_NE(text.find("value=\"GrÃ¼ÃŸe\""), std::string::npos) << "stored double-encoded";
  TPropEverything back;
  ReadObjectFromXMLFile(dir.File("u.xml"), &back, "EverythingFile", "1.00", /*utf8=*/true);
  EXPECT_EQ(back.Wide, "Grüße");
  EXPECT_EQ(back.Ansi, "Café");
  EXPECT_EQ(back.Any.AsString(), "Ärger");
  // Files written without the option still read with it.
  SaveObjectToXMLFile(dir.File("plain.xml"), &o, "EverythingFile", "1.00", /*utf8=*/false);
  TPropEverything plain;
  ReadObjectFromXMLFile(dir.File("plain.xml"), &plain, "EverythingFile", "1.00", /*utf8=*/true);
  EXPECT_EQ(plain.Ansi, "Café");
}

// The reader replaces a list's items and frees the old ones, also when the
// list does not own them, and also when a file repeats the list's element.
TEST(PropertyFile, ReadingAListFreesTheItemsItHeld) {
  TPropTracked::Freed = 0;
  TCustomObjectList list(/*ownsObjects=*/false);
  list.Add(new TPropTracked);
  list.Add(new TPropTracked);
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Object");
  TCustomObjectList written(/*ownsObjects=*/true);
  written.Add(new TPropTracked);
  XMLWriteObjectList(node, "Things", written, /*utf8=*/false);
  const int writtenFreed = TPropTracked::Freed;

  XMLReadObjectList(node, "Things", list, TPropChild::StaticClassInfo(), /*utf8=*/false);
  EXPECT_EQ(TPropTracked::Freed - writtenFreed, 2);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_STREQ(list.Get(0)->ClassName().c_str(), "TPropTracked");
  // A missing list leaves the list as it is; an element of another kind fails.
  XMLReadObjectList(node, "Other", list, TPropChild::StaticClassInfo(), /*utf8=*/false);
  EXPECT_EQ(list.Count(), 1);
  node.append_child("Vector").append_attribute("name") = "Bad";
  EXPECT_THROW(XMLReadObjectList(node, "Bad", list, TPropChild::StaticClassInfo(), false), Exception);
  list.FreeItems();

  TPropTracked::Freed = 0;
  const std::string items =
      "<Object name=\"Items\" type=\"TVirtualCustomObjectList\"><List name=\"Items\">"
      "<Object type=\"TPropTracked\"/><Object type=\"TPropTracked\"/></List></Object>";
  {
    TPropEverything o;
    EXPECT_EQ(ReadError(Document(MainObject("TPropEverything", items + items)), &o), "");
    EXPECT_EQ(o.Items->Count(), 2);
    EXPECT_EQ(TPropTracked::Freed, 2) << "the first element's items";
  }
  EXPECT_EQ(TPropTracked::Freed, 4);

  // Items of a list within the replaced items go with it.
  TPropTracked::Freed = 0;
  const std::string nested =
      "<Object name=\"Items\" type=\"TVirtualCustomObjectList\"><List name=\"Items\">"
      "<Object type=\"TVirtualCustomObjectList\"><List name=\"Items\"><Object type=\"TPropTracked\"/>"
      "</List></Object></List></Object>";
  {
    TPropEverything o;
    EXPECT_EQ(ReadError(Document(MainObject("TPropEverything", nested + items)), &o), "");
    EXPECT_EQ(TPropTracked::Freed, 1) << "the first element's nested item";
  }
  EXPECT_EQ(TPropTracked::Freed, 3);

  // A new list that fails half way is nobody's: its items go with it.
  TPropTracked::Freed = 0;
  std::unique_ptr<TObject> made;
  EXPECT_THROW(LoadObjectFromXMLText(Document("<Object name=\"MainObject\" type=\"TVirtualCustomObjectList\">"
                                              "<List name=\"Items\"><Object type=\"TPropTracked\"/>"
                                              "<Object type=\"TMissing\"/></List></Object>"),
                                     nullptr, &made, "EverythingFile", "1.00", false),
               EReadError);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(TPropTracked::Freed, 1);
}

TEST(PropertyFile, ObjectsNestedBeyondAnyRealFileAreRefused) {
  auto nested = [](int depth) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
      open += "<Object type=\"TVirtualCustomObjectList\"><List name=\"Items\">";
      close += "</List></Object>";
    }
    return Document(MainObject("TPropEverything",
                               "<Object name=\"Items\" type=\"TVirtualCustomObjectList\">"
                               "<List name=\"Items\">" +
                                   open + close + "</List></Object>"));
  };
  {
    TPropEverything o;
    EXPECT_EQ(ReadError(nested(200), &o), "");
    int depth = 0;
    for (TCustomObjectList* l = o.Items.get(); l->Count() == 1; l = dynamic_cast<TCustomObjectList*>(l->Get(0)))
      ++depth;
    EXPECT_EQ(depth, 200);
    FreeNestedLists(*o.Items);
  }
  for (int depth : {300, 10'000}) {
    TPropEverything o;
    EXPECT_EQ(ReadError(nested(depth), &o), "The objects of the XML file are nested deeper than 256 levels") << depth;
    FreeNestedLists(*o.Items);
  }
}

TEST(PropertyFile, TreeShapedObjectsRoundTrip) {
  TTempDir dir;
  TPropNode head;
  TPropNode* node = &head;
  for (int i = 1; i <= 3; ++i) {
    node->Value = i;
    if (i < 3) node = (node->Next = std::make_unique<TPropNode>()).get();
  }
  SaveObjectToXMLFile(dir.File("chain.xml"), &head, "Chain", "1", /*utf8=*/false);
  TPropNode back;
  ReadObjectFromXMLFile(dir.File("chain.xml"), &back, "Chain", "1", /*utf8=*/false);
  std::vector<int32_t> values;
  for (const TPropNode* n = &back; n; n = n->Next.get()) values.push_back(n->Value);
  EXPECT_EQ(values, (std::vector<int32_t>{1, 2, 3}));
}

TEST(PropertyFile, ExternalEntitiesAreNotExpanded) {
  TTempDir dir;
  std::string secret = dir.File("secret.txt");
  std::ofstream(secret) << "SECRET";
  std::string text = "<!DOCTYPE EverythingFile [<!ENTITY x SYSTEM \"file://" + secret + "\">]>" +
                     Document(MainObject("TPropEverything", "<Property name=\"Wide\" value=\"a&x;b\"/>"));
  TPropEverything o;
  ReadError(text, &o);
  EXPECT_EQ(o.Wide.find("SECRET"), std::string::npos);
}

TEST(PersistentAssign, CopiesReadableValuesButNotObjects) {
  TPropEverything a, b;
  Fill(a);
  b.Assign(a);
  EXPECT_EQ(b.Int, a.Int);
  EXPECT_EQ(b.Colours, a.Colours);
  EXPECT_EQ(b.Single, a.Single);
  EXPECT_EQ(b.Wide, a.Wide);
  EXPECT_EQ(b.When, a.When);
  EXPECT_TRUE(b.Any.IsNull());
  EXPECT_EQ(b.Child, nullptr);
  EXPECT_EQ(b.Items->Count(), 0);
  // Between relatives, the common ancestor's properties.
  TPropChildSpecial special;
  special.Tag = 3;
  special.Extra = 8;
  TPropChild plain;
  plain.Assign(special);
  EXPECT_EQ(plain.Tag, 3);
  TPropChildSpecial other;
  other.Extra = 1;
  other.Assign(plain);
  EXPECT_EQ(other.Tag, 3);
  EXPECT_EQ(other.Extra, 1);
  EXPECT_THROW(plain.Assign(a), EConvertError);
}

TEST(PersistentReflection, NamedAccessAndItsMessages) {
  TPropEverything o;
  SetPropertyValue(o, "Colour", TVariant("pcGreen"));
  SetPropertyValue(o, "Flag", TVariant(/*value=*/true));
  SetPropertyValue(o, "Double", TVariant(int64_t{4}));
  EXPECT_EQ(o.Colour, pcGreen);
  EXPECT_TRUE(o.Flag);
  EXPECT_EQ(o.Double, 4);
  EXPECT_EQ(GetPropertyValue(o, "Colour").AsString(), "pcGreen");
  EXPECT_EQ(GetPropertyValue(o, "Flag").VarType(), TVarType::varBoolean);
  EXPECT_EQ(GetPropertyValue(o, "When").VarType(), TVarType::varDate);
  std::string type;
  TVariant v;
  EXPECT_TRUE(GetPropertyAsVariantAndType(o, "Ansi", v, type));
  EXPECT_EQ(type, "AnsiString");
  try {
    SetPropertyValue(o, "Colour", TVariant("pcPink"));
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to set value for property \"Colour\" of class \"TPropEverything\"");
  }
  try {
    GetPropertyValue(o, "Child");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to get value for property \"Child\" of class \"TPropEverything\"");
  }
  EXPECT_FALSE(SetPropertyFromVariant(o, "Letter", TVariant("xy")));
  EXPECT_EQ(GetAssignablePropertyNames(TPropChildSpecial::StaticClassInfo()),
            (std::vector<std::string>{"Tag", "Label", "Extra"}));
  EXPECT_EQ(&FindPropClassType(TPropEverything::StaticClassInfo(), "Child"), &TPropChild::StaticClassInfo());
  EXPECT_THROW(FindPropClassType(TPropEverything::StaticClassInfo(), "Int"), Exception);
  EXPECT_THROW(SetObjectPropertyByName(o, "Items", nullptr), Exception);
  EXPECT_TRUE(SetObjectPropertyByName(o, "Child", std::make_unique<TPropChild>()));
  TObject* held = nullptr;
  EXPECT_TRUE(GetObjectPropertyByName(o, "Child", held));
  EXPECT_EQ(held, o.Child.get());
}

namespace {

TEST(PropertyFile, LoadsFromAContainerOrAPlainFile) {
  TTempDir dir;
  TPropEverything original;
  original.Int = 4711;
  original.Wide = "Container";
  std::string xml = dir.File("settings.xml");
  original.SaveToFile(xml);
  std::string container = dir.File("settings.VXM");
  TStringList files;
  files.Add(xml);
  ZipFiles(container, files, "s3cret", nullptr, 0, 100, /*withDirNames=*/false, nullptr);

  TPropEverything fromZip;
  fromZip.LoadFromArchive(container, "s3cret");
  EXPECT_EQ(fromZip.Int, 4711);
  EXPECT_EQ(fromZip.Wide, "Container");
  TPropEverything plain;
  plain.LoadFromArchive(xml, "");
  EXPECT_EQ(plain.Int, 4711);
  TPropEverything wrong;
  EXPECT_THROW(wrong.LoadFromArchive(container, "other"), Exception);
  EXPECT_EQ(wrong.Int, 0);
}

// The parser's blocks, the largest of them noted: a document parsed where
// its bytes lie takes none of its own size.
size_t gLargestParserBlock = 0;
void* NotingAllocate(size_t size) {
  gLargestParserBlock = std::max(gLargestParserBlock, size);
  return std::malloc(size);
}

// A container's entry, or a plain file read through the same path, is read
// into memory once and parsed there, not copied again for the parser.
TEST(PropertyFile, AContainersEntryIsParsedWhereItLies) {
  TTempDir dir;
  TPropEverything original;
  original.Int = 4711;
  std::string xml = dir.File("padded.xml");
  original.SaveToFile(xml);
  constexpr size_t kPadding = 4u << 20;
  std::ofstream(xml, std::ios::app) << std::string(kPadding, ' ');
  std::string container = dir.File("padded.VXM");
  TStringList files;
  files.Add(xml);
  ZipFiles(container, files, "s3cret", nullptr, 0, 100, /*withDirNames=*/false, nullptr);

  pugi::set_memory_management_functions(NotingAllocate, std::free);
  for (const std::string& file : {container, xml}) {
    gLargestParserBlock = 0;
    TPropEverything back;
    back.LoadFromArchive(file, "s3cret");
    EXPECT_EQ(back.Int, 4711) << file;
    EXPECT_LT(gLargestParserBlock, kPadding / 8) << file;
  }
  // A caller's own memory stream is left as it was, so it is parsed from a copy.
  TMemoryStream own;
  own.LoadFromFile(xml);
  const std::vector<uint8_t> bytes = own.Bytes();
  gLargestParserBlock = 0;
  TPropEverything fromOwn;
  fromOwn.LoadFromStream(own);
  pugi::set_memory_management_functions(std::malloc, std::free);
  EXPECT_EQ(fromOwn.Int, 4711);
  EXPECT_GE(gLargestParserBlock, kPadding);
  EXPECT_EQ(own.Bytes(), bytes);
}

}  // namespace
