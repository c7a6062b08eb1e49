// VRML 2.0 files: the node tree, reading (grammar, header, messages,
// skipping, zip), content into a model, nodes from a model, the text
// written (byte-exact cases), round trips, and the cross-check with an
// outside VRML tool.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "formats/niVRMLFileFormatUnitText.h"
#include "foundation/persistence/ZipComponent.h"
#include "foundation/util/FileUtils.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "support/ErrorText.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Texts for the reader start with this line. It ends in a bare LF, while the writer ends its
// header with CR LF and a blank line, so this constant serves as input and not as expected output.
const std::string kHead = "#VRML V2.0 utf8\n";

// Binary mode keeps each byte as given, which the zip mark in broken.wrl and the line ends need.
// The stream is a temporary that closes at the end of the statement, so the file is complete
// before the caller loads it. An earlier file of that name is replaced.
void VrmlWriteText(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary | std::ios::trunc) << text;
}

// Binary mode again, so that searches for "\r\n" see the bytes the writer put down. A file that
// can't be opened gives an empty string, which then fails a search for expected text but would
// pass a search for text that must be absent.
std::string ReadText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Single quotes stop the shell from splitting or expanding the name. This holds for names without
// a single quote of their own.
std::string Quote(const std::string& s) { return "'" + s + "'"; }

// The model a text gives; empty for a text that is refused (Error says why).
std::string LoadError(const std::string& text) {
  // Stops after the reading step, so the messages it returns are about grammar and limits and not
  // about content such as indexes. ErrorOf gives "(no error)" when nothing is thrown, which lets
  // one table hold accepted and refused texts.
  TniVRMLfile f;
  return ErrorOf([&] { f.LoadFromText(text, nullptr, 0, 100); });
}

// The text is read into a node tree first and only then carried over into m. The tree dies with f
// on return, so whatever a test checks in m afterwards has to stand without the nodes.
void ToModel(const std::string& text, TSysModel& m) {
  TniVRMLfile f;
  f.LoadFromText(text, nullptr, 0, 100);
  f.ToModel(m);
}

// The model is thrown away; the message alone counts. A reading error would come back the same
// way, so a text meant to test conversion has to be valid grammar.
std::string ToModelError(const std::string& text) {
  TSysModel m;
  return ErrorOf([&] { ToModel(text, m); });
}

// The extra fields go in verbatim behind coord, so a caller can add coordIndex, colours or texture
// coordinates, or give broken ones. The points always come first in the text.
std::string FaceSet(const std::string& points, const std::string& fields) {
  return kHead + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ " + points + " ] } " + fields + " } }";
}

// The corners are numbered 0 to 3 counter-clockwise seen from +Z. The index tests lean on that
// count: 4 is the first index out of range.
const std::string kSquare = "0 0 0, 1 0 0, 1 1 0, 0 1 0";

// ---------------------------------------------------------------------------
// Node tree

TEST(VRMLNodes, ChainAddRemoveAndDefaults) {
  TniVRMLfile f;
  auto* a = new TniVRMLNode_Group;
  auto* b = new TniVRMLNode_Group;
  auto* c = new TniVRMLNode_Group;
  // The first round trip has a single node, which is First and Last at once; removing it has to
  // clear both ends. The node itself survives, since the same a is added again below.
  f.AddNode(a);
  f.RemoveNode(a);
  EXPECT_EQ(f.Count, 0);
  EXPECT_EQ(f.First, nullptr);
  EXPECT_EQ(f.Last, nullptr);
  f.AddNode(a);
  f.AddNode(b);
  f.AddNode(c);
  // Removal at the head and then at the tail: the neighbour that becomes the new end must lose its
  // link to the removed node, or a walk along the chain would reach freed memory once a and c are
  // deleted.
  f.RemoveNode(a);
  EXPECT_EQ(f.First, b);
  EXPECT_EQ(b->Prev, nullptr);
  f.RemoveNode(c);
  EXPECT_EQ(f.Last, b);
  EXPECT_EQ(b->Next, nullptr);
  EXPECT_EQ(f.Count, 1);
  EXPECT_EQ(a->Next, nullptr);
  // RemoveNode hands a node back to the caller, so a and c are freed here. b is still linked and
  // goes through DeleteNode, which takes it out of the chain and lowers Count.
  delete a;
  delete c;
  f.DeleteNode(b);
  EXPECT_EQ(f.Count, 0);

  // A W of 1 beside an X of 0 fits a quaternion of no turn, the form in which the node keeps its
  // rotation. In a file the field is an axis and an angle instead, and an angle of 1 there would
  // mean one radian.
  TniVRMLNode_Transform t;
  EXPECT_EQ(t.scale.X, 1);
  EXPECT_EQ(t.rotation.W, 1);
  EXPECT_EQ(t.rotation.X, 0);
  EXPECT_TRUE(t.children.empty());
  // The writer's byte-exact case expects the same material numbers through MaterialText, so a
  // changed default shows up there as well.
  TniVRMLNode_Material m;
  EXPECT_FLOAT_EQ(m.ambientIntensity, 0.2f);
  EXPECT_FLOAT_EQ(m.diffuseColor.Y, 0.8f);
  EXPECT_EQ(m.transparency, 0);

  // A node type that GetKind has no number for. It gets 0, the same answer as a null pointer, so 0
  // can't be used to tell the two apart.
  struct TOther : TniVRMLNode {};
  TOther other;
  EXPECT_EQ(GetKind(&other), 0);
  EXPECT_EQ(GetKind(&t), 7);
  EXPECT_EQ(GetKind(nullptr), 0);
}

// The returned position is what a colour index list stores, so it has to stay fixed once given: a
// colour seen before gets its old number and a new one goes to the end.
TEST(VRMLNodes, FindOrAddColorKeepsFirstAppearance) {
  TniVRMLNode_Color c;
  EXPECT_EQ(c.FindOrAddColor({1, 0.5f, 0}), 0);
  EXPECT_EQ(c.FindOrAddColor({0, 0, 1}), 1);
  EXPECT_EQ(c.FindOrAddColor({1, 0.5f, 0}), 0);
  // The smallest float above zero makes a third colour. Colours are matched exactly, without a
  // tolerance, so two that would print or display alike can still have separate entries.
  EXPECT_EQ(c.FindOrAddColor({1, 0.5f, std::nextafter(0.0f, 1.0f)}), 2);
  c.AddColor({0.25f, 0.25f, 0.25f});  // appended behind the index
  // This colour came in through AddColor, past the lookup. It must be found at 3 and not appended
  // again, which the count of 4 confirms.
  EXPECT_EQ(c.FindOrAddColor({0.25f, 0.25f, 0.25f}), 3);
  EXPECT_EQ(c.ColorCount(), 4);
  // The list is emptied directly, without telling the lookup. Blue had number 1 before; an answer
  // from the old lookup would point past the end of the list, so it must be entered anew as 0.
  c.colors.clear();
  EXPECT_EQ(c.FindOrAddColor({0, 0, 1}), 0);
}

TEST(VRMLNodes, NodeNamesHoldOnlyWhatVRMLAllows) {
  EXPECT_EQ(VRMLNodeName("Facet mmodel"), "Facet_mmodel");
  // Each forbidden character becomes one underscore and runs are not merged: "}#" gives two. The
  // length in bytes therefore stays the same.
  EXPECT_EQ(VRMLNodeName("a\"b{c}#d.e,f[g]\\h'i"), "a_b_c__d_e_f_g__h_i");
  // A digit is refused as the first character only, so the 3 goes while the 2 at the end stays.
  // Minus and plus are kept inside a name.
  EXPECT_EQ(VRMLNodeName("3rd-part+2"), "_rd-part+2");
  EXPECT_EQ(VRMLNodeName(""), "");
  // The two bytes of a UTF-8 letter lie above the ASCII range and pass unchanged; replacing them
  // one by one would ruin the letter.
  EXPECT_EQ(VRMLNodeName("Ohr\xC3\xA4"), "Ohr\xC3\xA4");
}

// ---------------------------------------------------------------------------
// Reading

TEST(VRMLReading, HeaderAndGrammarMessages) {
  // Each row is a whole file text and the exact message it has to give. The texts that are
  // accepted stand among the refused ones, so a reader that became too strict fails here too.
  struct Case {
    std::string text, error;
  };
  // The header is matched without regard to case, but nothing may stand before it, not even a byte
  // order mark. Number messages quote the token that failed: "5x" has trailing letters, 1e39
  // exceeds the float range, and "[ 1 2 ]" runs into the bracket where a third coordinate is due.
  // Commas are fine inside lists but not after a single value. Nodes that aren't kept, such as
  // Viewpoint, may have fields of unknown names, yet a bare word like Box is no value there.
  const Case cases[] = {
      {"", "Not a valid VRML file. File header missing."},
      {"\xEF\xBB\xBF#VRML V2.0 utf8\n", "Not a valid VRML file. File header missing."},
      {"#VRML V1.0 ascii\n", "VRML file version not supported."},
      {"#VRML V2.0 latin1\n", "VRML encoding not supported."},
      {"#vrml v2.0 UTF8 Shape { geometry Box { } }\n", "(no error)"},
      {kHead + "PROTO Thing [ ] { }", "Unable to read node PROTO"},
      {kHead + "Shape { geometry IndexedFaceSet { coord Coordinate { } coord Coordinate { } } }",
       "More than one COORD field"},
      {kHead + "Shape { colour Box { } }", "Unable to read node body"},
      {kHead + "Color { colour [ ] }", "Unable to read COLOR node"},
      {kHead + "Group { children [ Shape { } ", "Unable to read node array"},
      {kHead + "Shape {", "Unable to read node SHAPE"},
      {kHead + "Material { shininess 5x }", "'5x' is not a valid floating point value"},
      {kHead + "Material { shininess 1, }", "Unable to read node body"},
      {kHead + "Material { shininess 1e39 }", "'1e39' is not a valid floating point value"},
      {kHead + "Coordinate { point [ 1 2 ] }", "']' is not a valid floating point value"},
      {kHead + "Coordinate { point Box }", "Unable to read vector array"},
      {kHead + "IndexedFaceSet { coordIndex [ 0 1.5 ] }", "'1.5' is not a valid integer value"},
      {kHead + "IndexedFaceSet { colorPerVertex yes }", "Unable to read boolean value"},
      {kHead + "WorldInfo { title \" }", "Unable to read string"},
      {kHead + "WorldInfo { title \"ends with a backslash\\\" }", "Unable to read string"},
      {kHead + "WorldInfo { info [ \"a\" b ] }", "Unable to read string array"},
      {kHead + "Viewpoint { position 1 2 3 description \"x\" fieldOfView [ 1, 2 ] }", "(no error)"},
      {kHead + "Switch { choice [ DEF A Shape { } USE A ] }", "(no error)"},
      {kHead + "Viewpoint { jump Box }", "Unable to read field value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LoadError(c.text), c.error);
  }
}

// Exporters name an appearance, a coordinate list or a geometry once and
// USE it again: the whole file had been refused ("Unable to read node USE").
TEST(VRMLReading, UseGivesTheNamedNodesContent) {
  TSysModel m;
  ToModel(kHead +
              "DEF Red Appearance { material Material { diffuseColor 1 0 0 } }\n"
              "Shape { appearance USE Red geometry IndexedFaceSet { coord DEF Corners Coordinate { point [ " +
              kSquare +
              " ] } coordIndex [ 0 1 2 -1 ] } }\n"
              "Shape { appearance USE Red geometry DEF Other IndexedFaceSet { coord USE Corners coordIndex [ 0 2 3 -1 "
              "] } }\n"
              "Transform { translation 0 0 5 children Shape { geometry USE Other } }\n",
          m);
  // One facet comes from each of the three shapes: the first defines the points, the second uses
  // them again and the third uses the second's whole geometry from inside a Transform. Four points
  // taken three times make the 12 vertices; sharing them would leave 4.
  EXPECT_EQ(m.Facets.Count, 3);
  EXPECT_EQ(m.Vertices.Count, 12) << "each USE gives the content anew";

  // Two ways for a name to be unusable: it was not defined at all, or its node is still being
  // read. Accepting the second would make a group contain itself.
  EXPECT_EQ(LoadError(kHead + "Shape { appearance USE Nowhere }"), "Unable to read node USE Nowhere");
  EXPECT_EQ(LoadError(kHead + "DEF Self Group { children [ USE Self ] }"), "Unable to read node USE Self");
  // Each level USEs the one before ten times: ten million coordinate nodes.
  std::string doubling = kHead + "DEF L0 Coordinate { point [ 0 0 0 ] }\n";
  // Level 1 repeats the single point ten times, level 2 ten times that, so level 7 stands for 10^7
  // copies out of a text with 70 USE words. The limit has to act while reading, before the copies
  // fill the memory.
  for (int level = 1; level <= 7; ++level) {
    doubling += "DEF L" + std::to_string(level) + " Group { children [";
    for (int k = 0; k < 10; ++k)
      doubling += " Shape { geometry IndexedFaceSet { coord USE L" + std::to_string(level - 1) + " } }";
    doubling += " ] }\n";
  }
  // From level 2 on, coord names a Group, and the reading still goes on to the size limit. What
  // kind of node sits in a field is checked later, in ToModel, and not by the reader.
  EXPECT_NE(LoadError(doubling).find("repeats far more than the file holds"), std::string::npos);
}

TEST(VRMLReading, TreeShapeNamesSkipsAndComments) {
  TniVRMLfile f;
  f.LoadFromText(kHead +
                     "# a comment line with Shape { in it\n"
                     "NavigationInfo { type [ \"EXAMINE\" ] }\n"
                     "DEF Mesh Shape { geometry Sphere { radius 2 } } # trailing comment\n"
                     "ROUTE a.b TO c.d\n"
                     "USE Mesh\n"
                     "DEF old#name Group { children [ Box { } DEF In Shape { } NULL ] }\n"
                     "Transform { children Shape { } }\n"
                     "WorldInfo { title \"say \\\"hi\\\" \\\\ c:\\data\" info \"one\" }\n"
                     "}\n"
                     "Shape { }\n",
                 nullptr, 0, 100);
  // The "}" at the top level ends the reading.
  ASSERT_EQ(f.Count, 4);
  // The four nodes are the Shape, the Group, the Transform and the WorldInfo. NavigationInfo, the
  // ROUTE and the USE at the top level add no node to the chain, and the last Shape stands behind
  // the closing brace.
  auto* mesh = dynamic_cast<TniVRMLNode_Shape*>(f.First);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->Name, "Mesh");
  // A Sphere is passed over, so the shape is kept with a null geometry. Code that walks the tree
  // has to expect that.
  EXPECT_EQ(mesh->geometry, nullptr);
  auto* group = dynamic_cast<TniVRMLNode_Group*>(mesh->Next);
  ASSERT_NE(group, nullptr);
  // A '#' inside a word belongs to the word; it starts a comment only where a new token could
  // begin.
  EXPECT_EQ(group->Name, "old#name");
  // Children keep their places: the Box that isn't read and the literal NULL both leave a null
  // entry. A loop over children must test each one before using it.
  ASSERT_EQ(group->children.size(), 3u);
  EXPECT_EQ(group->children[0], nullptr);
  EXPECT_EQ(group->children[1]->Name, "In");
  EXPECT_EQ(group->children[2], nullptr);
  auto* transform = dynamic_cast<TniVRMLNode_Transform*>(group->Next);
  ASSERT_NE(transform, nullptr);
  // A single child may stand without brackets and still makes a list of one. The same goes for the
  // info string below.
  EXPECT_EQ(transform->children.size(), 1u);
  auto* info = dynamic_cast<TniVRMLNode_WorldInfo*>(f.Last);
  ASSERT_NE(info, nullptr);
  // An escaped quote and an escaped backslash lose their backslash, but the one in c:\data stays,
  // because the letter behind it needs no escape. Windows paths written without doubling thus
  // survive.
  EXPECT_EQ(info->title, "say \"hi\" \\ c:\\data");
  EXPECT_EQ(info->info, std::vector<std::string>{"one"});
}

// Exporters of animated scenes write their ROUTE statements inside the
// nodes they connect, between fields, in read and in skipped nodes alike.
TEST(VRMLReading, RoutesInsideNodeBodiesArePassedOver) {
  // The statements stand wherever a field could: ahead of the first one, between two, behind the
  // last one and behind a closed list. One is inside the TimeSensor, which is skipped, so the
  // skipping code has to know them as well.
  const std::string text = kHead +
                           "DEF Turn Transform {\n"
                           "  ROUTE Clock.fraction_changed TO Spin.set_fraction\n"
                           "  rotation 0 0 1 0\n"
                           "  children [\n"
                           "    DEF Clock TimeSensor { loop TRUE ROUTE Clock.isActive TO Turn.set_visible }\n"
                           "    Shape {\n"
                           "      appearance Appearance { ROUTE a.b TO c.d material Material { ROUTE e.f TO g.h } }\n"
                           "      ROUTE Spin.value_changed TO Turn.set_rotation\n"
                           "      geometry IndexedFaceSet { coord Coordinate { point [ " +
                           kSquare +
                           " ] ROUTE i.j TO k.l }\n"
                           "        coordIndex [ 0 1 2 -1 0 2 3 -1 ] ROUTE m.n TO o.p }\n"
                           "    }\n"
                           "  ]\n"
                           "  ROUTE Clock.fraction_changed TO Spin.set_fraction\n"
                           "}\n";
  TSysModel m;
  EXPECT_EQ(ErrorOf([&] { ToModel(text, m); }), "(no error)");
  // Points and faces stand next to ROUTE statements, so the full counts show that no field after a
  // statement was lost with it.
  EXPECT_EQ(m.Facets.Count, 2);
  EXPECT_EQ(m.Vertices.Count, 4);
  // A statement cut short still leaves the node open.
  EXPECT_EQ(LoadError(kHead + "Transform { ROUTE a.b TO"), "Unable to read node TRANSFORM");
}

TEST(VRMLReading, DeepNestingIsRefused) {
  // None of the brackets is ever closed. The depth message therefore also proves that the limit
  // strikes before the end of the text is noticed. The second text does the same within a skipped
  // field, which nests by another path than the nodes that are kept.
  std::string deep = kHead;
  for (int i = 0; i < 5000; ++i) deep += "Group { children [ ";
  EXPECT_NE(LoadError(deep).find("nested deeper than"), std::string::npos);
  std::string skipped = kHead + "Viewpoint { a ";
  for (int i = 0; i < 5000; ++i) skipped += "[ ";
  EXPECT_NE(LoadError(skipped).find("nested deeper than"), std::string::npos);
}

TEST(VRMLReading, ZippedFilesAndTheirFailures) {
  TTempDir dir;
  const std::string text = FaceSet(kSquare, "coordIndex [ 0 1 2 -1 ]");
  // Writes the entries in the order given, without a password. Each span only points at the string
  // in entries, which outlives the call.
  auto zipOf = [&](const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    TFileStream out(dir.File(name), TFileMode::fmCreate);
    TZipWriter w(out);
    for (const auto& [entry, body] : entries)
      w.AddBuffer(entry, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()), "", 0,
                  0);
    // A zip's directory comes after its entries, so the writer has to finish while the stream is
    // still open. The stream then closes at the end of the lambda, before anything loads the file.
    w.Close();
  };
  zipOf("z.wrl", {{"z.wrl", text}, {"other.txt", "x"}});
  TSysModel m;
  // The second entry is no VRML. The counts show that the model came from z.wrl and that the extra
  // entry did no harm.
  m.LoadFromVRML(dir.File("z.wrl"), nullptr, 0, 100);
  EXPECT_EQ(m.Facets.Count, 1);
  EXPECT_EQ(m.Vertices.Count, 4);

  zipOf("empty.wrl", {});
  TniVRMLfile f;
  EXPECT_EQ(ErrorOf([&] { f.LoadFromFile(dir.File("empty.wrl"), nullptr, 0, 100); }),
            "Not a valid VRML file. The zip archive holds no file.");
  // Twenty megabytes of blanks deflate a thousandfold.
  zipOf("bomb.wrl", {{"bomb.wrl", text + std::string(20 << 20, ' ')}});
  // The archive holds a valid text followed by 20,971,520 blanks. Nothing in the content would be
  // refused, so the message has to come from comparing the unpacked size with that of the archive.
  EXPECT_NE(ErrorOf([&] { f.LoadFromFile(dir.File("bomb.wrl"), nullptr, 0, 100); }).find("times its archive"),
            std::string::npos);
  {
    // The inner block ends the stream's life, so the archive is fully on disk before it is loaded
    // below.
    TFileStream out(dir.File("locked.wrl"), TFileMode::fmCreate);
    TZipWriter w(out);
    w.AddBuffer("locked.wrl", std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                "secret", 0, 0);
    w.Close();
  }
  // The archive's encryption header is salted at random, so one time in 256
  // the missing password passes its check byte and the entry then fails to
  // decode; either way the error names the password.
  const std::string locked = ErrorOf([&] { f.LoadFromFile(dir.File("locked.wrl"), nullptr, 0, 100); });
  EXPECT_TRUE(locked == "Wrong password" ||
              locked == "The zip archive is damaged (entry \"locked.wrl\", or the password is wrong)")
      << locked;
  VrmlWriteText(dir.File("broken.wrl"), "PK\x03\x04 not really a zip archive");
  // The four leading bytes mark the file as a zip, so it goes to the archive code and not to the
  // header check.
  EXPECT_NE(ErrorOf([&] { f.LoadFromFile(dir.File("broken.wrl"), nullptr, 0, 100); }), "(no error)");
  // The same f went through each of the failed loads above. A refused file must leave no nodes
  // behind, or the next user of the object would find half a tree.
  EXPECT_EQ(f.Count, 0);

  // An archive whose directory gives the sizes as zip64 marks (Python's
  // zipfile, told every entry is large): the refusal names the entry's real
  // size, not the mark 4294967295.
  const std::string body = text + std::string(20 << 20, ' ');
  // The script adds the entry from disk, so the body has to exist as a file first. Lowering
  // ZIP64_LIMIT to 100 makes zipfile treat this entry as one beyond 4 GB, which spares the test a
  // file of that size.
  VrmlWriteText(dir.File("body.wrl"), body);
  const std::string made = testsupport::RunCommand(
      "/usr/bin/python3 -c \"import sys, zipfile\n"
      "zipfile.ZIP64_LIMIT = 100\n"
      "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
      "    z.write(sys.argv[2], 'bomb64.wrl')\n"
      "print('made')\" '" +
      dir.File("bomb64.wrl") + "' '" + dir.File("body.wrl") + "'");
  // An assertion and not an expectation: without the archive the load would fail for another
  // reason and the check below would tell nothing about sizes.
  ASSERT_NE(made.find("made"), std::string::npos) << "python3 could not write the archive";
  const std::string refused = ErrorOf([&] { f.LoadFromFile(dir.File("bomb64.wrl"), nullptr, 0, 100); });
  // The expected number is computed from the body, 20,971,520 blanks plus the short text, so it
  // follows if the text in front changes.
  EXPECT_NE(refused.find("The zip entry of " + std::to_string(body.size()) + " bytes"), std::string::npos) << refused;
}

// ---------------------------------------------------------------------------
// Content into a model

TEST(VRMLToModel, FacesTableAndIndexErrors) {
  struct Case {
    std::string index;
    int facets;
    std::string error;
  };
  // Of the two bad rows, 4 is one past the last point, and -2 is negative without being the end
  // mark -1. A quad 0 1 2 3 gives two triangles, and a face with fewer than three corners gives
  // none and is no error.
  const Case cases[] = {
      {"0, 1, 2, -1, 2, 3, 0, -1", 2, "(no error)"},
      {"0, 1, 2", 1, "(no error)"},                    // the last face without its -1
      {"0, 1, 2, 3, -1", 2, "(no error)"},             // a quad as a fan
      {"0, 1, -1, -1, 0, 1, 2, -1", 1, "(no error)"},  // short faces passed over
      {"0, 1, 4, -1", 0, "Invalid indexes for INDEXEDFACESET"},
      {"0, 1, -2, -1", 0, "Invalid indexes for INDEXEDFACESET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    TSysModel m;
    EXPECT_EQ(ErrorOf([&] { ToModel(FaceSet(kSquare, "coordIndex [ " + c.index + " ]"), m); }), c.error);
    // Four vertices are there even in the rows that fail: the points go into the model before the
    // faces are checked. A caller that catches the error is left holding a partly filled model.
    EXPECT_EQ(m.Vertices.Count, 4);
    // Facet counts are compared for accepted lists only, so the 0 in the failing rows is a filler.
    if (c.error == "(no error)") {
      EXPECT_EQ(m.Facets.Count, c.facets);
    }
  }
  // The reader takes a Color in the coord field without complaint; the conversion refuses it. A
  // field left out altogether, as in the PointSet, gives the same message.
  EXPECT_EQ(ToModelError(kHead + "Shape { geometry IndexedFaceSet { coord Color { } } }"), "Invalid COORD node");
  EXPECT_EQ(ToModelError(kHead + "Shape { geometry PointSet { } }"), "Invalid COORD node");
  EXPECT_EQ(ToModelError(FaceSet(kSquare, "coordIndex [ 0 1 2 -1 ] colorIndex [ 0 ]")), "Invalid COLOR node");
  EXPECT_EQ(ToModelError(FaceSet(kSquare, "coordIndex [ 0 1 2 -1 ] color Color { color [ 1 0 0 ] } colorIndex [ 1 ]")),
            "Invalid COLORINDEX value");
  // Without texCoordIndex the corners use coordIndex for the texture as well. The face asks for
  // entries 0, 1 and 2 where only 0 exists.
  EXPECT_EQ(ToModelError(FaceSet(kSquare, "coordIndex [ 0 1 2 -1 ] texCoord TextureCoordinate { point [ 0 0 ] }")),
            "Invalid texture indexes for INDEXEDFACESET");
  // Here the list is given but ends early: two entries for three corners.
  EXPECT_EQ(ToModelError(FaceSet(kSquare,
                                 "coordIndex [ 0 1 2 -1 ] texCoord TextureCoordinate { point [ 0 0, 1 1 ] }"
                                 " texCoordIndex [ 0 1 ]")),
            "Invalid texture indexes for INDEXEDFACESET");
}

TEST(VRMLToModel, ColoursPerPointPerCornerAndShort) {
  TSysModel m;
  ToModel(FaceSet(kSquare, "coordIndex [ 0 1 2 -1 ] color Color { color [ 1 0.5 0, 0 0 1 ] } colorIndex [ 0 1 1 ]"), m);
  std::vector<uint32_t> got;
  for (TSysVertex* v : m.Vertices) got.push_back(v->VertexColor);
  // The default colour is read from a fresh vertex, so the test doesn't repeat its number. The
  // temporary model lives to the end of the statement, long enough for the value to be copied.
  const uint32_t untouched = TSysModel().AddVertex({0, 0, 0})->VertexColor;
  // Entry k of the index list colours point k. Colour 0 is 1 0.5 0, which becomes FF, 80 and 00
  // with red in the high byte; 0.5 rounds up from 127.5. Three entries for four points leave the
  // last one at its default.
  EXPECT_EQ(got, (std::vector<uint32_t>{0xFF8000, 0x0000FF, 0x0000FF, untouched}));

  // Colours far outside 0..1 wrap, whatever they give.
  TSysModel wild;
  ToModel(
      FaceSet(kSquare, "coordIndex [ 0 1 2 -1 ] color Color { color [ 1e30 -3e38 3e38, 0 0 0 ] } colorIndex [ 0 1 ]"),
      wild);
  // The second vertex alone is compared. What the wild colour turns into is left open; the point
  // is that the conversion gets through it and still gives the next vertex its plain black.
  EXPECT_EQ(wild.Vertices.First->Next->VertexColor, 0u);

  // Another program's per-corner list: -1 where coordIndex has them.
  TSysModel c;
  ToModel(FaceSet(kSquare,
                  "coordIndex [ 0 1 2 -1 0 2 3 -1 ] color Color { color [ 1 0 0, 0 1 0 ] }"
                  " colorIndex [ 1 0 0 -1 1 0 1 ]"),
          c);
  got.clear();
  for (TSysVertex* v : c.Vertices) got.push_back(v->VertexColor);
  // The -1 in fourth place shows that the list runs along the corners and not the points. Points
  // 0, 1 and 2 get colours 1, 0 and 0, and the second face gives point 3 colour 1: green, red,
  // red, green. Corners that share a point agree here, and the missing last -1 does no harm.
  EXPECT_EQ(got, (std::vector<uint32_t>{0x00FF00, 0xFF0000, 0xFF0000, 0x00FF00}));
}

TEST(VRMLToModel, LineSetsPointSetsAndNoMerging) {
  TSysModel m;
  const std::string pts = "coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }";
  ToModel(kHead + "DEF Rim Shape { geometry IndexedLineSet { " + pts +
              " coordIndex [ 0 1 2 3 0 -1 ] color Color { color [ 0 0 0, 1 0 0 ] } colorIndex [ 0 1 0 1 0 ] } }\n"
              "Shape { geometry DEF Own IndexedLineSet { " +
              pts + " coordIndex [ 0 1 0 -1 ] } }\n" + "Shape { geometry IndexedLineSet { " + pts +
              " coordIndex [ 2 3 ] } }\n" + "Shape { geometry PointSet { " + pts + " } }\n" +
              "Shape { geometry PointSet { " + pts + " } }",
          m);
  ASSERT_EQ(m.Splines->SplineCount, 3);
  TSysSpline* s = m.Splines->FirstSpline;
  EXPECT_EQ(s->Name, "Rim");
  // The index list ends on its first point, so the spline is closed and the repeated point is
  // dropped: five indexes, four points.
  EXPECT_TRUE(s->GetClosed());
  EXPECT_EQ(s->PointCount, 4);
  // The second colour of a line set stands for a marked point, kept as the lowest bit of Flags.
  // The colour indexes 0 1 0 1 0 give the marks 0 1 0 1, and the last one falls away with the
  // repeated point.
  std::vector<int> marks;
  for (TSysVertex* v : s->Points()) marks.push_back(v->Flags & 1);
  EXPECT_EQ(marks, (std::vector<int>{0, 1, 0, 1}));
  s = s->NextSpline;
  // This Shape has no name, so the name given to its geometry is used.
  EXPECT_EQ(s->Name, "Own");
  EXPECT_TRUE(s->GetClosed());
  EXPECT_EQ(s->PointCount, 2);
  // The third list has neither a repeated first point nor a closing -1. It still gives a line, an
  // open one of two points.
  EXPECT_FALSE(s->NextSpline->GetClosed());
  EXPECT_EQ(s->NextSpline->PointCount, 2);
  // The line sets add nothing to the mesh vertices. The two point sets hold the same four
  // positions and still give eight, because equal points aren't merged.
  EXPECT_EQ(m.Vertices.Count, 8);
  EXPECT_EQ(ToModelError(kHead + "Shape { geometry IndexedLineSet { " + pts + " coordIndex [ 0 9 ] } }"),
            "Invalid indexes for INDEXEDLINESET");
}

// A small picture file of Width x Height; every pixel the same colour.
void WritePicture(const std::string& name, int32_t w, int32_t h) {
  // Three bytes per pixel, hence the step of 3 along a row. One flat colour is enough, as the
  // tests that use these files compare sizes and not pixels.
  TPicture p(w, h, 24);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* px = p.ScanLine(y) + 3 * x;
      px[0] = 40, px[1] = 120, px[2] = 200;
    }
  p.SaveToJPEGFile(name, 100);
}

TEST(VRMLToModel, TexturesFromRelativeAndFileUrls) {
  TTempDir dir;
  std::filesystem::create_directories(dir.File("sub"));
  WritePicture(dir.File("sub/skin.jpg"), 3, 2);
  WritePicture(dir.File("other.jpg"), 4, 4);
  // The texture coordinates have no index list of their own, so each corner uses its coordIndex
  // entry for them.
  const std::string textured = "texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1, 0 1 ] } coordIndex [ 0 1 2 -1 ]";
  VrmlWriteText(dir.File("sub/a.wrl"),
                kHead +
                    "Shape { appearance Appearance { texture ImageTexture { url [ \"missing.jpg\" \"skin.jpg\" ] } }"
                    " geometry IndexedFaceSet { coord Coordinate { point [ " +
                    kSquare + " ] } " + textured +
                    " } }\n"
                    "Shape { appearance Appearance { texture ImageTexture { url \"FiLe://" +
                    dir.File("other.jpg") + "\" } } geometry IndexedFaceSet { coord Coordinate { point [ " + kSquare +
                    " ] } " + textured + " } }");
  // The models below hold a pointer to the handler. Declared ahead of them, it is destroyed after
  // them.
  TTextureHandler handler;
  TSysModel m;
  m.TextureHandler = &handler;
  TniVRMLfile f;
  // Loading by file name matters here: skin.jpg is given without a folder and is found beside
  // a.wrl in sub. The first url of the list doesn't exist, so the next one is tried.
  f.LoadFromFile(dir.File("sub/a.wrl"), nullptr, 0, 100);
  f.ToModel(m);
  // Two shapes name two pictures that both exist, but the model takes a single texture, the first
  // shape's. Its picture is 3 wide and sits in a buffer 4 wide, while the height of 2 stays.
  ASSERT_EQ(m.Textures.size(), 1u);
  EXPECT_EQ(m.Textures[0]->Width, 4);
  EXPECT_EQ(m.Textures[0]->Height, 2);
  EXPECT_EQ(m.Textures[0]->InternalFormat, 0x8058);
  EXPECT_EQ(m.Textures[0]->WrapMode, 0x2900);
  // The first shape's coordinates address the 3 x 2 picture inside the 4 x 2
  // buffer; the second shape's are left as they came.
  EXPECT_FLOAT_EQ(m.Facets.First->GetTexCoords()->UV[1].X, 0.75f);
  EXPECT_FLOAT_EQ(m.Facets.First->GetTexCoords()->UV[2].Y, 1.0f);
  EXPECT_FLOAT_EQ(m.Facets.Last->GetTexCoords()->UV[1].X, 1.0f);

  // The file:// url alone is found at its own path.
  TSysModel second;
  second.TextureHandler = &handler;
  TniVRMLfile g;
  // This text has no file name and so no folder to search from; the url must be enough. Its scheme
  // is matched without regard to case, and the shape needs no geometry for its picture to be
  // loaded.
  g.LoadFromText(kHead + "Shape { appearance Appearance { texture ImageTexture { url \"FILE://" +
                     dir.File("other.jpg") + "\" } } }",
                 nullptr, 0, 100);
  g.ToModel(second);
  ASSERT_EQ(second.Textures.size(), 1u);
  EXPECT_EQ(second.Textures[0]->Width, 4);
}

TEST(VRMLToModel, PlacementOfTheFirstTopLevelTransform) {
  TniVRMLfile f;
  TMatrix4x4f m;
  // With no Transform in the file the result is the identity and not an error, so a caller may
  // apply it without asking first.
  f.GetTransformMatrix(m);
  EXPECT_EQ(m[0].X, 1);
  EXPECT_EQ(m[0].W, 0);
  // VRML's rotation is an axis and an angle: a quarter turn about Z, right-
  // handed, after a scale by 2 and before the translation.
  f.LoadFromText(kHead +
                     "Group { children [ Transform { translation 9 9 9 } ] }\n"
                     "Transform { translation 1 2 3 scale 2 2 2 rotation 0 0 1 1.5707963 }\n"
                     "Transform { translation 5 5 5 }",
                 nullptr, 0, 100);
  // Neither the Transform inside the Group nor the second one at the top level has a part in the
  // result. Point (1, 0, 0) shows the order: scaled to (2, 0, 0), turned to (0, 2, 0), moved to
  // (1, 4, 3).
  f.GetTransformMatrix(m);
  const struct {
    TVector3f In, Out;
  } kCases[] = {{{0, 0, 0}, {1, 2, 3}}, {{1, 0, 0}, {1, 4, 3}}, {{0, 1, 0}, {-1, 2, 3}}, {{0, 0, 1}, {1, 2, 5}}};
  for (const auto& c : kCases) {
    const TVector3f p = PointTransform4x4f(c.In, m);
    EXPECT_NEAR(p.X, c.Out.X, 1e-5);
    EXPECT_NEAR(p.Y, c.Out.Y, 1e-5);
    EXPECT_NEAR(p.Z, c.Out.Z, 1e-5);
  }
  // A non-uniform scale applies before the turn, as VRML nests them.
  f.LoadFromText(kHead + "Transform { scale 3 1 1 rotation 0 0 1 1.5707963 }", nullptr, 0, 100);
  // Scaled first, (1, 0, 0) becomes (3, 0, 0) and turns to (0, 3, 0). The other way round it would
  // turn to (0, 1, 0), which a scale along X leaves alone. The missing translation also shows that
  // a new load replaces the nodes of the last one.
  f.GetTransformMatrix(m);
  const TVector3f p = PointTransform4x4f({1, 0, 0}, m);
  EXPECT_NEAR(p.X, 0, 1e-5);
  EXPECT_NEAR(p.Y, 3, 1e-5);
}

TEST(VRMLToModel, AxisAngleRotations) {
  // The quaternion holds the axis times the sine of half the angle, and the cosine of it in W. A
  // quarter turn gives 0.7071 in both places, a half turn gives W = 0. A zero axis can't be
  // normalised and counts as no turn.
  const struct {
    float X, Y, Z, Angle;
    TVector4f Quaternion;
  } kCases[] = {
      {0, 0, 1, 0, {0, 0, 0, 1}},                                 // no turn
      {0, 0, 0, 1, {0, 0, 0, 1}},                                 // no axis
      {0, 0, 2, 3.14159265f, {0, 0, 1, 0}},                       // a half turn, the axis not unit
      {1, 0, 0, 1.5707963f, {0.70710678f, 0, 0, 0.70710678f}},    // a quarter turn about X
      {0, -1, 0, -1.5707963f, {0, 0.70710678f, 0, 0.70710678f}},  // the same turn about Y, twice negated
  };
  for (const auto& c : kCases) {
    const TVector4f q = VRMLAxisAngleToQuaternion(c.X, c.Y, c.Z, c.Angle);
    EXPECT_NEAR(q.X, c.Quaternion.X, 1e-6) << c.X << " " << c.Y << " " << c.Z << " " << c.Angle;
    EXPECT_NEAR(q.Y, c.Quaternion.Y, 1e-6);
    EXPECT_NEAR(q.Z, c.Quaternion.Z, 1e-6);
    EXPECT_NEAR(q.W, c.Quaternion.W, 1e-6);
    // Back to an axis and an angle in 0 .. pi that make the same turn.
    const TVector4f a = VRMLQuaternionToAxisAngle(q);
    const TVector4f again = VRMLAxisAngleToQuaternion(a.X, a.Y, a.Z, a.W);
    EXPECT_GE(a.W, 0);
    EXPECT_LE(a.W, 3.1415927f);
    // A quaternion and its negative make the same turn, so the two are compared by the size of
    // their dot product, which is 1 for equal turns. Comparing part by part could fail on the sign
    // alone.
    EXPECT_NEAR(std::fabs(again.X * q.X + again.Y * q.Y + again.Z * q.Z + again.W * q.W), 1, 1e-6);
  }
  // No turn has no axis to recover, so Z is given with an angle of 0. A division by the vanishing
  // sine has to be avoided here, and the writer's "0 0 1 0" for an identity placement is this
  // result.
  const TVector4f none = VRMLQuaternionToAxisAngle({0, 0, 0, 1});
  EXPECT_EQ(none.Z, 1);
  EXPECT_EQ(none.W, 0);
}

// ---------------------------------------------------------------------------
// Writing

std::string MaterialText(const std::string& in) {
  // The argument is the indentation set in front of each line. Single numbers have six decimals
  // and colours eight, with a blank after the last part. 0.80000001 is what the float nearest to
  // 0.8 looks like with eight decimals.
  return in + "material Material {\r\n" + in + "  ambientIntensity 0.200000\r\n" + in +
         "  diffuseColor 0.80000001 0.80000001 0.80000001 \r\n" + in +
         "  emissiveColor 0.00000000 0.00000000 0.00000000 \r\n" + in + "  shininess 0.200000\r\n" + in +
         "  specularColor 0.00000000 0.00000000 0.00000000 \r\n" + in + "  transparency 0.000000\r\n" + in + "}\r\n";
}

TEST(VRMLWriting, WorkedCaseAndIdentityTransformByteExact) {
  TSysModel m;
  auto* s = new TSysSpline;
  s->Name = "Rim line";
  s->AddPoint({0, 0, 0});
  s->AddPoint({10, 0, 0});
  m.Splines->Add(s);
  TniVRMLfile f;
  // The model has a spline but no vertices or facets. The name "facetModel" is missing from the
  // expected text: an empty mesh writes no Shape.
  f.AddModel(m, "facetModel", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  TMatrix4x4f identity{};
  for (int i = 0; i < 4; ++i) identity[i][i] = 1;
  // An identity placement is written out in full and not left away, with its turn given about Z by
  // an angle of 0.
  f.AddTransform(identity, "transform");
  const std::string expected =
      "#VRML V2.0 utf8\r\n\r\n"
      "DEF Rim_line Shape {\r\n"
      "  appearance Appearance {\r\n" +
      MaterialText("    ") +
      "  }\r\n"
      "  geometry IndexedLineSet {\r\n"
      "    coord Coordinate {\r\n"
      "      point [\r\n"
      "      0.00000, 0.00000, 0.00000\r\n"
      "      10.00000, 0.00000, 0.00000\r\n"
      "      ]\r\n"
      "    }\r\n"
      "    coordIndex [\r\n"
      "     0, 1, -1 ]\r\n"
      "  }\r\n"
      "}\r\n\r\n"
      "DEF transform Transform {\r\n"
      "  rotation    0.00000000 0.00000000 1.00000000 0.00000000 \r\n"
      "  translation 0.00000000 0.00000000 0.00000000 \r\n"
      "  scale       1.00000000 1.00000000 1.00000000 \r\n"
      "  children [\r\n"
      "  ]\r\n"
      "}\r\n\r\n";
  // The whole text is compared at once, so a changed blank, number of decimals or line end fails
  // here. A change of the output format has to start from this case.
  EXPECT_EQ(VRMLText(f, nullptr, 0, 100), expected);
  TniVRMLfile empty;
  EXPECT_EQ(VRMLText(empty, nullptr, 0, 100), "#VRML V2.0 utf8\r\n\r\n");
}

TEST(VRMLWriting, IntegerListsLineByLine) {
  TniVRMLWriter w;
  w.Indent = "    ";
  TIntArray nine;
  // Nine triangles, each ended by a -1: 36 numbers, written eight to a line. That makes four full
  // lines of two faces and a last line of one, which ends in the bracket with no comma.
  for (int i = 0; i < 36; ++i) nine.push_back(i % 4 == 3 ? -1 : i);
  w.IntList(nine);
  EXPECT_EQ(w.Text,
            "[\r\n"
            "     0, 1, 2, -1, 4, 5, 6, -1,\r\n"
            "     8, 9, 10, -1, 12, 13, 14, -1,\r\n"
            "     16, 17, 18, -1, 20, 21, 22, -1,\r\n"
            "     24, 25, 26, -1, 28, 29, 30, -1,\r\n"
            "     32, 33, 34, -1 ]\r\n");
  w.Text.clear();
  // An empty list still gets both brackets, so the file stays readable.
  w.IntList({});
  EXPECT_EQ(w.Text, "[\r\n     ]\r\n");
}

TEST(VRMLWriting, SplinesMarksColoursAndNames) {
  TSysModel m;
  auto* s = new TSysSpline;
  for (float x : {0.0f, 1.0f, 2.0f}) s->AddPoint({x, 0, 0});
  s->FirstPoint->Next->Flags |= 1;
  s->SetClosed(/*Value=*/true);
  m.Splines->Add(s);
  meshfix::MakeTetrahedron(m);
  TniVRMLfile one;
  one.AddModel(m, "Facet mmodel", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  const std::string single = VRMLText(one, nullptr, 0, 100);
  EXPECT_NE(single.find("DEF Spline0 Shape"), std::string::npos);
  // The closed line repeats its first index in place of storing a flag. The mark on the second
  // point travels as colour 1, and the repeated point brings a further 0: indexes 0 1 2 0 with
  // colours 0 1 0 0.
  EXPECT_NE(single.find("coordIndex [\r\n     0, 1, 2, 0, -1 ]"), std::string::npos);
  EXPECT_NE(single.find("colorIndex [\r\n     0, 1, 0, 0 ]"), std::string::npos);
  EXPECT_NE(single.find("DEF Facet_mmodel Shape"), std::string::npos);
  // All vertices one colour: the mesh carries none.
  EXPECT_EQ(single.find("color Color", single.find("Facet_mmodel")), std::string::npos);
  EXPECT_EQ(single.find("PointSet"), std::string::npos);

  // One vertex that differs is enough for colours to be written. Numbers go by first appearance,
  // so the changed vertex has 0 and the other three share 1. The list closes with an additional 0
  // behind the four entries, which the reader has to accept.
  m.Vertices.First->VertexColor = 0xFF8000;
  TniVRMLfile two;
  two.AddModel(m, "m", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  TSysModel back;
  ToModel(VRMLText(two, nullptr, 0, 100), back);
  const std::string text = VRMLText(two, nullptr, 0, 100);
  EXPECT_NE(text.find("colorIndex [\r\n     0, 1, 1, 1, 0 ]"), std::string::npos);
  EXPECT_EQ(back.Vertices.Count, 4);
  EXPECT_EQ(back.Vertices.First->VertexColor, 0xFF8000u);
  EXPECT_EQ(back.Facets.Count, 4);

  TSysModel points;
  points.AddVertex({1, 2, 3});
  TniVRMLfile p;
  // Vertices without any facet are written as a point set; the mesh above, which has facets, gives
  // none.
  p.AddModel(points, "cloud", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  EXPECT_NE(VRMLText(p, nullptr, 0, 100).find("geometry PointSet {"), std::string::npos);
}

TEST(VRMLWriting, StringsAndNamesCannotBreakTheFile) {
  TniVRMLfile f;
  auto* info = new TniVRMLNode_WorldInfo;
  info->Name = "last {info} #1";
  // The title is long, so that wrapping it would show, and ends in a quote and a backslash. Left
  // unescaped, the quote would end the string early and the backslash would swallow the closing
  // quote. The braces and '#' in info must stay plain text as well.
  info->title = std::string(300, 'x') + "\"end\\";
  info->info = {"c:\\lasts\\a.lst", "{ } #"};
  f.AddNode(info);
  const std::string text = VRMLText(f, nullptr, 0, 100);
  TniVRMLfile back;
  back.LoadFromText(text, nullptr, 0, 100);
  auto* read = dynamic_cast<TniVRMLNode_WorldInfo*>(back.First);
  ASSERT_NE(read, nullptr);
  // Names may change where strings may not: the blank and brace give two underscores, and the
  // brace, blank and '#' after the word give three. The title and info below come back exactly.
  EXPECT_EQ(read->Name, "last__info___1");
  EXPECT_EQ(read->title, info->title);
  EXPECT_EQ(read->info, info->info);
}

// ---------------------------------------------------------------------------
// Files and round trips

// A textured mesh with two colours and marked splines.
void MakeRichModel(TSysModel& m, TTextureHandler& handler) {
  meshfix::MakeSphere(m, 1);
  int i = 0;
  for (TSysVertex* v : m.Vertices) v->VertexColor = (i++ % 3 == 0) ? 0x3366CC : 0xFF8000;
  i = 0;
  for (TSysFacet* f : m.Facets) {
    // u runs from 0 to 0.49 and reaches 0.74 with the added 0.25; v lies between 0.1 and 0.75. The
    // crop test computes the size of its picture from these limits, so both have to change
    // together.
    const float u = 0.01f * static_cast<float>(i++ % 50);
    f->SetTexCoords(new TSysTexture(0, {u, 0.1f}, {u + 0.25f, 0.2f}, {u, 0.75f}));
  }
  // A smooth picture, which JPEG keeps within its chroma subsampling; the
  // rows tell bottom from top.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      for (int value : {20 + 25 * x, 40 + 50 * y, 200 - 20 * x, 255}) rgba.push_back(static_cast<uint8_t>(value));
  // The coordinates were set on the facets above, so they must be kept when the picture is
  // attached. The buffer is 8 x 4 pixels of four bytes.
  m.SetTexture(rgba.data(), static_cast<int32_t>(rgba.size()), /*KeepFacetTexCoords=*/true, &handler, 8, 4);
  auto* s = new TSysSpline;
  s->Name = "margin";
  for (float x : {0.0f, 1.5f, 2.0f, 0.5f}) s->AddPoint({x, x * 0.5f, -x});
  // The mark sits on the last point of a closed line, right before the repeated first index, where
  // an error of one place in the colours would move it. The second spline stays unnamed, so the
  // writer has to make up a name.
  s->LastPoint->Flags |= 1;
  s->SetClosed(/*Value=*/true);
  m.Splines->Add(s);
  auto* open = new TSysSpline;
  open->AddPoint({0, 0, 0});
  open->AddPoint({0, 0, 1.25f});
  m.Splines->Add(open);
}

TEST(VRMLFiles, SaveAndLoadKeepTheModel) {
  TTempDir dir;
  TTextureHandler handler;
  TSysModel m;
  MakeRichModel(m, handler);
  const std::string name = dir.File("part.wrl");
  m.SaveToFile(name, nullptr);
  ASSERT_TRUE(std::filesystem::exists(dir.File("part.JPG")));
  // The url is the bare file name and not the full path, so the two files can be moved together.
  EXPECT_NE(ReadText(name).find("url [ \"part.JPG\" ]"), std::string::npos);

  TSysModel back;
  back.TextureHandler = &handler;
  back.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
  ASSERT_EQ(back.Vertices.Count, m.Vertices.Count);
  ASSERT_EQ(back.Facets.Count, m.Facets.Count);
  EXPECT_TRUE(back.LinksBuilt);
  for (TSysVertex *a = m.Vertices.First, *b = back.Vertices.First; a;
       a = m.Vertices.NextOf(a), b = back.Vertices.NextOf(b)) {
    // The file has five decimals, so rounding may shift a coordinate by half of the last one,
    // 0.000005. Colours go through an exact step and are compared for equality.
    EXPECT_NEAR(a->X, b->X, 0.000005);
    EXPECT_NEAR(a->Z, b->Z, 0.000005);
    EXPECT_EQ(a->VertexColor, b->VertexColor);
  }
  // Per-vertex coordinates: each vertex keeps its first facet's corner.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // Links from vertices to facets are needed to look up a vertex's coordinate. For m they are
  // built just above; back already has them from loading.
  for (TSysVertex *a = m.Vertices.First, *b = back.Vertices.First; a;
       a = m.Vertices.NextOf(a), b = back.Vertices.NextOf(b)) {
    TVector2f ua, ub;
    ASSERT_TRUE(GetVertexTexCoord(a, ua));
    ASSERT_TRUE(GetVertexTexCoord(b, ub));
    EXPECT_NEAR(ua.X, ub.X, 0.000005);
    EXPECT_NEAR(ua.Y, ub.Y, 0.000005);
  }
  ASSERT_EQ(back.Textures.size(), 1u);
  EXPECT_EQ(back.Textures[0]->Width, 8);
  EXPECT_EQ(back.Textures[0]->Height, 4);
  // JPEG loses some colour, hence the 32 steps allowed. It has no alpha, so every fourth byte has
  // to be the same opaque value as before.
  for (int k = 0; k < 8 * 4 * 4; ++k)
    EXPECT_NEAR(back.Textures[0]->Data[k], m.Textures[0]->Data[k], k % 4 == 3 ? 0 : 32) << k;
  ASSERT_EQ(back.Splines->SplineCount, 2);
  TSysSpline* s = back.Splines->FirstSpline;
  EXPECT_EQ(s->Name, "margin");
  EXPECT_TRUE(s->GetClosed());
  EXPECT_EQ(s->PointCount, 4);
  EXPECT_EQ(s->LastPoint->Flags & 1, 1u);
  EXPECT_EQ(s->FirstPoint->Flags & 1, 0u);
  // The number in a made-up name is the spline's place in the list, counting the named ones, so
  // the second spline is Spline1.
  EXPECT_EQ(s->NextSpline->Name, "Spline1");
  EXPECT_FALSE(s->NextSpline->GetClosed());

  // The loader by extension takes the same file.
  TSysModel loaded;
  EXPECT_TRUE(LoadModelFromFile(&loaded, name, false, false, false, nullptr));
  EXPECT_EQ(loaded.Facets.Count, m.Facets.Count);
}

TEST(VRMLFiles, PlacementWrittenAndReadBack) {
  TTempDir dir;
  TObjectTransform t;
  // The parts are 1, 2, 3 and 4 divided by the root of 30. All differ, so two swapped parts or a
  // lost sign would change the matrix.
  t.Rotation = {0.18257419f, 0.36514837f, 0.54772256f, 0.73029674f};
  t.Translation = {10.5f, -2.25f, 3};
  TMatrix4x4f m;
  t.GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/false, m);
  TniVRMLfile f;
  f.AddTransform(m, "transform");
  SaveVRMLFile(f, dir.File("place.wrl"), nullptr, /*Compressed=*/false, 0, 100);
  TniVRMLfile back;
  back.LoadFromFile(dir.File("place.wrl"), nullptr, 0, 100);
  TMatrix4x4f got;
  back.GetTransformMatrix(got);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], m[r][c], 1e-6) << r << c;

  // The file holds the turn as VRML defines it, which another reader takes
  // as it is: tovrmlx3d's rewrite of the file gives the same placement.
  std::ifstream in(dir.File("place.wrl"));
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find("rotation");
  ASSERT_NE(at, std::string::npos);
  // The 8 steps over the word "rotation" itself. The expected axis is (1, 2, 3) divided by the
  // root of 14 and the angle twice the arc cosine of W; the raw quaternion in the file would fail
  // here even if our own reader undid it.
  std::istringstream fields(text.substr(at + 8));
  float axis[4] = {};
  fields >> axis[0] >> axis[1] >> axis[2] >> axis[3];
  EXPECT_NEAR(axis[0], 0.26726124f, 1e-6);
  EXPECT_NEAR(axis[1], 0.53452248f, 1e-6);
  EXPECT_NEAR(axis[2], 0.80178373f, 1e-6);
  EXPECT_NEAR(axis[3], 2 * std::acos(0.73029674f), 1e-6);
  if (testsupport::HaveTool("tovrmlx3d")) {
    const std::string rewritten = dir.File("rewritten.wrl");
    const std::string said = testsupport::RunCommand("tovrmlx3d '" + dir.File("place.wrl") +
                                                     "' --encoding classic > '" + rewritten + "' 2>&1; echo rc=$?");
    EXPECT_NE(said.find("rc=0"), std::string::npos) << said;
    TniVRMLfile other;
    other.LoadFromFile(rewritten, nullptr, 0, 100);
    other.GetTransformMatrix(got);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], m[r][c], 1e-5) << r << c;
  }
}

TEST(VRMLFiles, CompressedSaveIsAZipOfThePlainText) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeTetrahedron(m);
  TniVRMLfile f;
  f.AddModel(m, "facetModel", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  const std::string zipped = dir.File("z.wrl");
  // A file is already there, so the save has to replace it; old bytes left at the end would spoil
  // the archive.
  VrmlWriteText(zipped, "an older file");
  SaveVRMLFile(f, zipped, nullptr, /*Compressed=*/true, 0, 100);
  SaveVRMLFile(f, dir.File("plain.wrl"), nullptr, /*Compressed=*/false, 0, 100);
  TZipReader reader(zipped);
  ASSERT_EQ(reader.Count(), 1);
  EXPECT_EQ(reader.Entries()[0].FileName, "z.wrl");
  if (testsupport::HaveTool("unzip")) {
    EXPECT_EQ(testsupport::RunCommand("unzip -p " + Quote(zipped)), ReadText(dir.File("plain.wrl")));
  }
  TSysModel back;
  back.LoadFromFile(zipped, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(back.Facets.Count, 4);
  // Nothing beside the file is left behind, and a save that fails keeps
  // what was there.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 2);
  // The folder doesn't exist, so the save can't succeed and has to say so by throwing.
  EXPECT_NE(ErrorOf([&] { SaveVRMLFile(f, dir.File("absent/z.wrl"), nullptr, true, 0, 100); }), "(no error)");
}

TEST(VRMLFiles, TextureCoordinatesPerCornerCropAndLinksAsFound) {
  TTempDir dir;
  TTextureHandler handler;
  TSysModel m;
  MakeRichModel(m, handler);
  // Links and edges exist before AddModel and have to be there after it. The plain model further
  // down has none and must end without them, so whatever the writer builds for itself it takes
  // away again.
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.BuildEdgeList();
  TniVRMLfile f;
  f.AddModel(m, "m", dir.File("t.JPG"), /*PerCornerTexCoords=*/false, /*CropTexture=*/true);
  EXPECT_TRUE(m.LinksBuilt);
  EXPECT_TRUE(m.HasEdgeList());
  // The model keeps its own coordinates; the file has the cropped ones.
  EXPECT_FLOAT_EQ(m.Facets.First->GetTexCoords()->UV[2].Y, 0.75f);
  const TPicture crop = TPicture::LoadFromFile(dir.File("t.JPG"));
  // u from 0 to 0.74: columns 0 .. 6 of 8; v from 0.1 to 0.75: rows 0 .. 3.
  EXPECT_EQ(crop.Width(), 7);
  EXPECT_EQ(crop.Height(), 4);

  TSysModel plain;
  meshfix::MakeTetrahedron(plain);
  std::vector<uint8_t> rgba(4 * 2 * 4, 128);
  plain.SetTexture(rgba.data(), static_cast<int32_t>(rgba.size()), /*KeepFacetTexCoords=*/true, &handler, 4, 2);
  TniVRMLfile g;
  g.AddModel(plain, "m", dir.File("whole.JPG"), /*PerCornerTexCoords=*/true, /*CropTexture=*/true);
  EXPECT_FALSE(plain.LinksBuilt);
  // This model has no texture coordinates, so there is no used area to cut out: the picture keeps
  // its width of 4 although cropping was asked for.
  EXPECT_EQ(TPicture::LoadFromFile(dir.File("whole.JPG")).Width(), 4);
  const std::string text = VRMLText(g, nullptr, 0, 100);
  // With coordinates per corner the numbers simply run on from facet to facet, 0 1 2 and then 3 4
  // 5, whichever vertices the facets share.
  EXPECT_NE(text.find("texCoordIndex [\r\n     0, 1, 2, -1, 3, 4, 5, -1,"), std::string::npos);

  // Not a VRML name: an ImageTexture without url, and no picture.
  SaveModelToVRML(dir.File("part.txt"), plain, "m", nullptr, 0, 100, /*PerCornerTexCoords=*/false,
                  /*CropTexture=*/false);
  EXPECT_NE(ReadText(dir.File("part.txt")).find("texture ImageTexture {\r\n    }"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(dir.File("part.JPG")));
}

// Design values kept in texture coordinates of a model without a picture
// reach the file, per vertex and per corner; the file stays one that the
// outside tool parses, and a model without coordinates writes none.
TEST(VRMLFiles, TextureCoordinatesWithoutAPictureAreWritten) {
  TTempDir dir;
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  // One value per vertex, so both layouts give every corner back.
  for (TSysFacet* f : m.Facets) {
    TVector2f uv[3];
    for (int k = 0; k < 3; ++k) uv[k] = {f->Vertex[k]->X * 0.25f + 0.5f, f->Vertex[k]->Z * 0.001f};
    f->SetTexCoords(new TSysTexture(0, uv[0], uv[1], uv[2]));
  }
  for (bool perCorner : {false, true}) {
    SCOPED_TRACE(perCorner ? "per corner" : "per vertex");
    const std::string name = dir.File(perCorner ? "corners.wrl" : "vertices.wrl");
    SaveModelToVRML(name, m, "Facet mmodel", nullptr, 0, 100, perCorner, /*CropTexture=*/false);
    const std::string text = ReadText(name);
    EXPECT_NE(text.find("TextureCoordinate"), std::string::npos);
    EXPECT_EQ(text.find("ImageTexture"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(RemoveFileExt(name) + ".JPG"));

    TSysModel back;
    back.LoadFromFile(name, nullptr, 0, 100, /*Repair=*/false);
    ASSERT_EQ(back.Facets.Count, m.Facets.Count);
    std::vector<const TSysFacet*> read;
    // Facets come back in the order they were written, so the two lists can be compared place by
    // place.
    for (const TSysFacet* b : back.Facets) read.push_back(b);
    size_t i = 0;
    for (TSysFacet* a : m.Facets) {
      const TSysFacet* b = read[i++];
      ASSERT_NE(b->GetTexCoords(), nullptr);
      for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(b->GetTexCoords()->UV[k].X, a->GetTexCoords()->UV[k].X, 0.000005);
        EXPECT_NEAR(b->GetTexCoords()->UV[k].Y, a->GetTexCoords()->UV[k].Y, 0.000005);
      }
    }
    if (testsupport::HaveTool("tovrmlx3d")) {
      // The order of the redirections matters: errors are sent to the captured output first, and
      // only then is the normal output thrown away. The exit code follows as text.
      const std::string said =
          testsupport::RunCommand("tovrmlx3d " + Quote(name) + " --encoding classic 2>&1 >/dev/null; echo rc=$?");
      EXPECT_NE(said.find("rc=0"), std::string::npos) << said;
      // "rror" finds both "Error" and "error".
      EXPECT_EQ(said.find("rror"), std::string::npos) << said;
    }
  }
  TSysModel plain;
  meshfix::MakeTetrahedron(plain);
  SaveModelToVRML(dir.File("plain.wrl"), plain, "m", nullptr, 0, 100, false, false);
  EXPECT_EQ(ReadText(dir.File("plain.wrl")).find("texCoord"), std::string::npos);
}

// The outside VRML tool parses what we write, and its own rewrite of it
// reads back with the same counts.
TEST(VRMLFiles, OutsideToolReadsOurFiles) {
  if (!testsupport::HaveTool("tovrmlx3d")) GTEST_SKIP() << "tovrmlx3d is not installed";
  TTempDir dir;
  TTextureHandler handler;
  TSysModel m;
  MakeRichModel(m, handler);
  TniVRMLfile f;
  f.AddModel(m, "Facet mmodel", dir.File("scan.JPG"), /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  // Loose points go into the same file as the mesh. Reading puts both into one model, which
  // explains the 5 added to the vertex count below.
  TSysModel cloud;
  for (int i = 0; i < 5; ++i) cloud.AddVertex({float(i), 0, 1});
  f.AddModel(cloud, "cloud", "", /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
  TMatrix4x4f identity{};
  for (int i = 0; i < 4; ++i) identity[i][i] = 1;
  f.AddTransform(identity, "transform");
  SaveVRMLFile(f, dir.File("scan.wrl"), nullptr, /*Compressed=*/false, 0, 100);
  const std::string errors = dir.File("errors.txt");
  const std::string out = dir.File("again.wrl");
  // The rewritten file and the messages go to separate files here, because the first is loaded
  // again and the second is searched.
  const int rc = std::system(
      ("tovrmlx3d " + Quote(dir.File("scan.wrl")) + " --encoding classic > " + Quote(out) + " 2> " + Quote(errors))
          .c_str());
  ASSERT_EQ(rc, 0) << ReadText(errors);
  const std::string said = ReadText(errors);
  EXPECT_EQ(said.find("rror"), std::string::npos) << said;
  // Its warnings, for the reviewer.
  if (!said.empty()) std::cout << "tovrmlx3d: " << said;
  TSysModel back;
  back.LoadFromFile(out, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(back.Facets.Count, m.Facets.Count);
  EXPECT_EQ(back.Vertices.Count, m.Vertices.Count + 5);
  EXPECT_EQ(back.Splines->SplineCount, 2);
}

TEST(VRMLFiles, TheModelLoaderRepairsOnlyWhenAsked) {
  TTempDir dir;
  // A closed tetrahedron and one facet that repeats a corner.
  VrmlWriteText(dir.File("t.wrl"), FaceSet("1 1 1, 1 -1 -1, -1 1 -1, -1 -1 1",
                                           "coordIndex [ 0 1 2 -1 0 3 1 -1 0 2 3 -1 1 3 2 -1 0 0 1 -1 ]"));
  TSysModel plain, repaired;
  plain.LoadFromFile(dir.File("t.wrl"), nullptr, 0, 100, /*Repair=*/false);
  repaired.LoadFromFile(dir.File("t.wrl"), nullptr, 0, 100, /*Repair=*/true);
  // The fifth face is 0 0 1, a triangle without area. Plain loading keeps it, so a caller who
  // doesn't ask for repair has to cope with such facets; repair drops it and leaves the closed
  // four.
  EXPECT_EQ(plain.Facets.Count, 5);
  EXPECT_EQ(repaired.Facets.Count, 4);
}

}  // namespace
