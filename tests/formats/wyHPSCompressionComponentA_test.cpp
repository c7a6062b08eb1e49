// The HPS model file: what it writes is well-formed UTF-8 XML with plain
// Base64, models round-trip through it, and documents it cannot read are
// refused with a message and a -1.

#include "formats/wyHPSCompressionComponentA.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "CompressionMeshes.h"
#include "formats/wyCompressionComponentB.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/NumberText.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using compressionmeshes::FacetTriples;

// A failed save is recorded with the component's message but does not stop the caller, which then
// goes on with whatever was written.
std::string Save(TSysModel& m) {
  TwyHPSCompressionComponentA c;
  TMemoryStream s;
  EXPECT_EQ(c.SaveToStream(&m, s), 0) << c.GetMessageString();
  return std::string(s.Bytes().begin(), s.Bytes().end());
}

// The result of reading Text, and the message of a failure.
int32_t Load(const std::string& Text, TSysModel& m, std::string* Message = nullptr) {
  TwyHPSCompressionComponentA c;
  TMemoryStream s(std::vector<uint8_t>(Text.begin(), Text.end()));
  const int32_t r = c.LoadFromStream(&m, s);
  // The message is copied after a success too, so a test that expected a failure can print what it
  // got.
  if (Message) *Message = c.GetMessageString();
  return r;
}

// Packs both streams in either case, as PackModel makes them together, and encodes the one asked
// for.
std::string Base64Of(TSysModel& m, bool Vertices) {
  TMemoryStream v, f;
  TwyCompressionComponentB().PackModel(&m, v, f);
  std::string text;
  HPSBase64Encode(Vertices ? v : f, text);
  return text;
}

// A document around the given Binary_data content.
std::string Document(const std::string& Binary, const std::string& Version = "1.0") {
  return "<?xml version=\"1.0\"?><HPS version=\"" + Version + "\"><Packed_geometry><Schema>CA</Schema><Binary_data>" +
         Binary + "</Binary_data></Packed_geometry><Annotations/></HPS>";
}

// The colour goes in as plain text, so tests can pass an empty or unreadable one.
std::string Element(const char* Name, TSysModel& m, const std::string& Color = "255") {
  return std::string("<") + Name + " version=\"1.0\"><Vertices>" + Base64Of(m, /*Vertices=*/true) +
         "</Vertices><Facets color=\"" + Color + "\">" + Base64Of(m, /*Vertices=*/false) + "</Facets></" + Name + ">";
}

// Appends the status after the output, so one comparison covers both. pclose gives the wait status
// and not the bare exit code, but 0 still means a normal end with success. If the shell cannot be
// started the result is empty, which no caller expects.
std::string RunCommand(const std::string& Command) {
  std::string out;
  if (FILE* p = popen(Command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    out += "|rc=" + std::to_string(pclose(p));
  }
  return out;
}

std::string ReadBytes(const std::string& Name) {
  std::ifstream in(Name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(HPSFile, WrittenDocumentIsValidXMLWithDecodableBase64AndRoundTrips) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeSphere(m, 2);
  // Has the top bit set, so it shows whether the colour survives being written as a signed number.
  m.Color = 0xFF3366CCu;  // negative as a signed 32-bit number
  const std::string doc = Save(m);
  EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  // 0xFF3366CC is written as -13408564, which is 4281558732 less 2^32.
  EXPECT_NE(doc.find("color=\"" + std::to_string(static_cast<int32_t>(0xFF3366CCu)) + "\""), std::string::npos);
  EXPECT_NE(doc.find("<Annotations />"), std::string::npos);

  const std::string file = dir.File("ear.HPS");
  // The result is 1 for a saved file, 0 for a name that has another extension, and -1 for a
  // failure.
  ASSERT_EQ(SaveModelToHPS(file, &m, nullptr), 1);
  EXPECT_EQ(ReadBytes(file), doc);
  // Error output is merged in, so "|rc=0" alone means that the parser neither failed nor printed a
  // warning.
  EXPECT_EQ(RunCommand("xmllint --noout '" + file + "' 2>&1"), "|rc=0");

  // Both Base64 texts decode with the standard tool to the packed streams.
  pugi::xml_document parsed;
  ASSERT_TRUE(parsed.load_string(doc.c_str()));
  pugi::xml_node ca = parsed.child("HPS").child("Packed_geometry").child("Binary_data").child("CA");
  TMemoryStream v, f;
  // Packs the model a second time for comparison, which works only because PackModel gives the
  // same bytes for the same model.
  TwyCompressionComponentB().PackModel(&m, v, f);
  for (auto [name, stream] : {std::pair{"Vertices", &v}, std::pair{"Facets", &f}}) {
    SCOPED_TRACE(name);
    pugi::xml_node n = ca.child(name);
    // The attribute counts the bytes before encoding, not the characters of the text.
    EXPECT_EQ(n.attribute("base64_encoded_bytes").as_llong(), stream->GetSize());
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the command below reads it.
    std::ofstream(dir.File("b64")) << n.child_value();
    const std::string decoded = RunCommand("base64 -d '" + dir.File("b64") + "'");
    EXPECT_EQ(decoded, std::string(stream->Bytes().begin(), stream->Bytes().end()) + "|rc=0");
  }
  EXPECT_EQ(ca.child("Vertices").attribute("vertex_count").as_int(), m.Vertices.Count);
  EXPECT_EQ(ca.child("Facets").attribute("facet_count").as_int(), m.Facets.Count);

  TSysModel back;
  ASSERT_EQ(LoadModelFromHPS(file, &back, nullptr), 1);
  EXPECT_EQ(FacetTriples(back, true), FacetTriples(m, true));
  EXPECT_EQ(back.Color, 0xFF3366CCu);

  // Through the model's own dispatch as well.
  m.SaveToFile(dir.File("again.hps"), nullptr);
  TSysModel viaModel;
  viaModel.LoadFromFile(dir.File("again.hps"), nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(FacetTriples(viaModel, true), FacetTriples(m, true));
}

TEST(HPSFile, Base64PaddingAndWhitespace) {
  // One, two and three bytes cover each padding length. "a" is 01100001, cut into 011000 and
  // 010000, which are Y and Q, and two signs fill the group of four.
  for (auto [bytes, text] : {std::pair<std::string, std::string>{"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}}) {
    TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    std::string out;
    HPSBase64Encode(s, out);
    EXPECT_EQ(out, text);
  }
  TMemoryStream s;
  // White space may stand inside a group and even before the padding: what remains is YWJj and
  // YQ==, so "abc" and "a".
  HPSBase64Decode("YW\r\n Jj\tYQ\n==\n", s);
  EXPECT_EQ(std::string(s.Bytes().begin(), s.Bytes().end()), "abca");
  // The minus belongs to the URL variant of Base64 and not to the plain alphabet, so it is refused
  // and not skipped like white space.
  EXPECT_THROW(HPSBase64Decode("YW-j", s), Exception);
}

TEST(HPSFile, ChoiceOfElementVersionAndColour) {
  TSysModel sphere, tetra;
  meshfix::MakeSphere(sphere, 1);
  meshfix::MakeTetrahedron(tetra);
  const auto sphereFacets = FacetTriples(sphere, /*Cyclic=*/true), tetraFacets = FacetTriples(tetra, /*Cyclic=*/true);
  std::string wrapped = Element("CA", tetra);
  // Line-broken Base64 as other writers make it.
  wrapped.insert(wrapped.find("</Vertices>") - 4, "\n    ");

  struct Case {
    const char* what;
    std::string doc;
    size_t facets;  // 0: nothing read
    bool sphere;
    uint32_t color;
  };
  // CC wins even when it comes second. If it has an unknown version or does not unpack, CA is read
  // instead together with its own colour, hence the 7. In the last two rows the note holds bytes
  // that are not valid UTF-8, so those documents load only if the declared encoding is followed.
  const Case cases[] = {
      {"CC before CA", Document(Element("CA", tetra) + Element("CC", sphere)), 80, true, 255},
      {"CC that does not unpack falls back",
       Document("<CC version=\"1.0\"><Vertices>AAAA</Vertices><Facets>BB==</Facets></CC>" + Element("CA", tetra, "7")),
       4, false, 7},
      {"CC of an unknown version falls back", Document("<CC version=\"2.0\"/>" + Element("CA", tetra)), 4, false, 255},
      {"empty colour keeps the model's", Document(Element("CA", tetra, "")), 4, false, 0x123456},
      {"line breaks in Base64", Document(wrapped), 4, false, 255},
      {"ISO-8859-1",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><HPS version=\"1.0\" "
       "note=\"\xE9\x80\"><Packed_geometry><Binary_data>" +
           Element("CA", tetra) + "</Binary_data></Packed_geometry></HPS>",
       4, false, 255},
      {"Windows-1252",
       "<?xml version='1.0' encoding='windows-1252'?>\n<HPS version=\"1.0\" "
       "note=\"\x80\"><Packed_geometry><Binary_data>" +
           Element("CA", tetra) + "</Binary_data></Packed_geometry></HPS>",
       4, false, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSysModel m;
    // A colour that no element here contains, so it remains only if the reader left the model's
    // own in place.
    m.Color = 0x123456;
    std::string message;
    EXPECT_EQ(Load(c.doc, m, &message), 0) << message;
    EXPECT_EQ(static_cast<size_t>(m.Facets.Count), c.facets);
    if (c.facets) {
      EXPECT_EQ(FacetTriples(m, true), c.sphere ? sphereFacets : tetraFacets);
    }
    EXPECT_EQ(m.Color, c.color);
  }
}

// A model without an object list gives an empty result. The pointers lead into the model's own
// list, so they must not be used after the model is gone.
std::vector<TSysObjectAnnotationPoint*> AnnotationPoints(const TSysModel& m) {
  std::vector<TSysObjectAnnotationPoint*> out;
  if (m.SysObjects)
    for (TSysObject* o : *m.SysObjects)
      if (auto* a = dynamic_cast<TSysObjectAnnotationPoint*>(o)) out.push_back(a);
  return out;
}

TEST(HPSFile, PointAnnotationsRoundTrip) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  m.SysObjects = std::make_unique<TSysObjectList>();
  // A small, a large, a negative and a zero value, and 0.1, which no float holds exactly. They are
  // compared for equality later, so the text must carry enough digits to give each float back.
  const TVector3f where[] = {{1.25f, -0.000123f, 3e7f}, {-2.5f, 0.1f, 0.0f}};
  // The first text has characters that XML must escape, and a line break. The second is UTF-8; its
  // literal is split because an e right behind \x9F would be read as one more hex digit.
  const std::string texts[] = {"Vent <1> & \"canal\"\nsecond line",
                               "Gr\xC3\xB6\xC3\x9F"
                               "e"};
  for (int i = 0; i < 2; ++i) {
    auto* a = new TSysObjectAnnotationPoint();
    a->UserCP->Position = where[i];
    a->SetText(texts[i]);
    m.SysObjects->Add(a);
  }
  const std::string doc = Save(m);
  EXPECT_NE(doc.find("<x>" + FormatScientific(1.25f) + "</x>"), std::string::npos) << doc;
  const std::string file = dir.File("marked.hps");
  ASSERT_EQ(SaveModelToHPS(file, &m, nullptr), 1);
  EXPECT_EQ(RunCommand("xmllint --noout '" + file + "' 2>&1"), "|rc=0");

  TSysModel back;
  ASSERT_EQ(LoadModelFromHPS(file, &back, nullptr), 1);
  EXPECT_EQ(FacetTriples(back, true), FacetTriples(m, true));
  const auto points = AnnotationPoints(back);
  ASSERT_EQ(points.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(points[i]->UserCP->Position.X, where[i].X);
    EXPECT_EQ(points[i]->UserCP->Position.Y, where[i].Y);
    EXPECT_EQ(points[i]->UserCP->Position.Z, where[i].Z);
    EXPECT_TRUE(points[i]->UserCP->HasBeenSet);
    EXPECT_EQ(points[i]->GetText(), texts[i]);
  }
  // Copies of the model carry them.
  TSysModel copy;
  copy.Assign(back);
  ASSERT_EQ(AnnotationPoints(copy).size(), 2u);
  EXPECT_EQ(AnnotationPoints(copy)[1]->GetText(), texts[1]);
}

TEST(HPSFile, BadAnnotationsAreRefusedAndAddNone) {
  TSysModel tetra;
  meshfix::MakeTetrahedron(tetra);
  const std::string geometry =
      "<Packed_geometry><Binary_data>" + Element("CA", tetra) + "</Binary_data></Packed_geometry>";
  auto doc = [&](const std::string& Comments) {
    return "<HPS version=\"1.0\">" + geometry + "<Annotations>" + Comments + "</Annotations></HPS>";
  };
  // Besides being valid, it has a decimal comma and a four-digit exponent, two spellings of
  // numbers the reader has to accept.
  const std::string good = "<Comment><Origin><x>1</x><y>2,5</y><z>-3.0E+0000</z></Origin><Text>ok</Text></Comment>";
  {
    TSysModel m;
    ASSERT_EQ(Load(doc(good), m), 0);
    const auto points = AnnotationPoints(m);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(points[0]->UserCP->Position.Y, 2.5f);  // comma as decimal separator
    EXPECT_EQ(points[0]->UserCP->Position.Z, -3.0f);
  }
  struct Case {
    const char* what;
    std::string comment;
    std::string message;  // the start of it
  };
  // 1e300 is a valid double but lies beyond the largest float, about 3.4e38, so it needs a check
  // of its own after the number has been parsed.
  const Case cases[] = {
      {"no Origin", "<Comment><Text>t</Text></Comment>", "Invalid file, Origin section not found"},
      {"no z", "<Comment><Origin><x>1</x><y>2</y></Origin><Text>t</Text></Comment>",
       "Invalid file, z section not found"},
      {"no Text", "<Comment><Origin><x>1</x><y>2</y><z>3</z></Origin></Comment>",
       "Invalid file, Text section not found"},
      {"not a number", "<Comment><Origin><x>1</x><y>abc</y><z>3</z></Origin><Text>t</Text></Comment>", "'abc'"},
      {"empty", "<Comment><Origin><x></x><y>2</y><z>3</z></Origin><Text>t</Text></Comment>", "''"},
      {"beyond float", "<Comment><Origin><x>1e300</x><y>2</y><z>3</z></Origin><Text>t</Text></Comment>",
       "Invalid file, annotation coordinate x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSysModel m;
    std::string message;
    // The good comment comes first, so a reader that added points while still parsing would leave
    // one behind.
    EXPECT_EQ(Load(doc(good + c.comment), m, &message), -1);
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    EXPECT_TRUE(AnnotationPoints(m).empty());  // the good one before it is not added either
  }
}

TEST(HPSFile, HostileDocumentsAreRefusedWithAMessage) {
  TSysModel tetra;
  meshfix::MakeTetrahedron(tetra);
  const std::string good = Element("CA", tetra);
  std::string badChar = good;
  // Put into the last group, so the decoder has already produced nearly all the bytes when it
  // meets the character.
  badChar.insert(badChar.find("</Facets>") - 4, "*");
  // A start facet of three numbered vertices, without the numbers.
  std::string truncated = good;
  // The opening tag is 20 characters long, so from is the first character of the Base64 text. BQ==
  // decodes to the single byte 5, the code of a start facet with numbered vertices.
  const size_t from = truncated.find("<Facets color=\"255\">") + 20;
  truncated.replace(from, truncated.find("</Facets>") - from, "BQ==");
  struct Case {
    const char* what;
    std::string doc;
    std::string message;  // the start of it
  };
  // A message is compared only at its start. The empty one for the truncated stream matches
  // anything, so that row checks just the -1 and that some text is given.
  const Case cases[] = {
      {"not XML", "\x01\x02 no document", "Invalid file, "},
      {"unclosed", Document(good).substr(0, 60), "Invalid file, "},
      {"no HPS root", "<HPX version=\"1.0\"/>", "Invalid file, HPS section not found"},
      {"no geometry", "<HPS version=\"1.0\"/>", "Invalid file, Packed_geometry section not found"},
      {"no CA", Document(""), "Invalid file, CA section not found"},
      {"no Facets", Document("<CA version=\"1.0\"><Vertices/></CA>"), "Invalid file, Facets section not found"},
      {"bad Base64 character", Document(badChar), "Unknown base 64 caracter"},
      {"bad colour", Document(Element("CA", tetra, "red")), "'red' is not a valid colour"},
      // An empty model with success before.
      {"HPS version 1.1", Document(Element("CA", tetra), "1.1"), "HPS file of version \"1.1\", which this program"},
      {"CA version 2.0", Document("<CA version=\"2.0\"/>"), "HPS file: its CA element has the version \"2.0\""},
      {"CC and CA of unknown versions", Document("<CC version=\"3\"/><CA version=\"2.0\"/>"),
       "HPS file: its CA element has the version \"2.0\""},
      {"truncated facet stream", Document(truncated), ""},
      {"entity outside the document",
       "<!DOCTYPE HPS [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><HPS version=\"1.0\">&x;</HPS>", "Invalid file, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSysModel m;
    std::string message;
    EXPECT_EQ(Load(c.doc, m, &message), -1);
    EXPECT_FALSE(message.empty());
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
  }

  TTempDir dir;
  std::ofstream(dir.File("bad.hps")) << Document(badChar);
  TSysModel m;
  std::string message;
  EXPECT_EQ(LoadModelFromHPS(dir.File("bad.hps"), &m, nullptr, &message), -1);
  EXPECT_EQ(message, "Unknown base 64 caracter");
  // The model's own loader reports the same failure as an exception, where LoadModelFromHPS
  // returns -1.
  EXPECT_THROW(m.LoadFromFile(dir.File("bad.hps"), nullptr, 0, 100, false), Exception);
  EXPECT_EQ(LoadModelFromHPS(dir.File("absent.hps"), &m, nullptr, &message), -1);
  EXPECT_FALSE(message.empty());
  // No such file exists, yet the result is 0 and not -1: the extension is checked before the file
  // is opened.
  EXPECT_EQ(LoadModelFromHPS(dir.File("bad.stl"), &m, nullptr), 0);
}

TEST(HPSFile, FailedSaveWritesNothing) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  std::string message;
  // With another extension the save declines with 0 and must not create the file.
  EXPECT_EQ(SaveModelToHPS(dir.File("m.stl"), &m, nullptr), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.File("m.stl")));
  // The folder is never created, so opening the file for writing fails even where the test has
  // full rights.
  const std::string inMissingFolder = dir.File("missing/m.hps");
  EXPECT_EQ(SaveModelToHPS(inMissingFolder, &m, nullptr, &message), -1);
  EXPECT_FALSE(message.empty());
  // The same failure through the model's dispatch arrives as an exception, and neither way may
  // leave a file behind.
  EXPECT_THROW(m.SaveToFile(inMissingFolder, nullptr), Exception);
  EXPECT_FALSE(std::filesystem::exists(inMissingFolder));
}

}  // namespace
