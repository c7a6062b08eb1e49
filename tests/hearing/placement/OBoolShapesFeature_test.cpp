// The custom-shapes feature: its record against hand-built bytes (all 21
// pick slots kept), the version-1 layout, the older sequence number, damaged
// records, the XML selections, the sequence offered for an order and the
// rebuild with and without the editor stepping.

#include "hearing/placement/OBoolShapesFeatureUnit.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/BoolShapesFixtures.h"
#include "hearing/placement/ComponentFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"

namespace {

using component_test::TBytes;
using namespace boolshapes_test;

// Low word first: 1000 goes out as 0x03E8 and then 0. It returns the same buffer so that calls can
// be chained.
TBytes& U32(TBytes& b, uint32_t v) { return b.U16(v & 0xFFFF).U16(v >> 16); }

// A published string property as the property stream holds it.
void StringProperty(TBytes& b, const std::string& name, const std::string& value) {
  // For a string the length counts its own two bytes, the text and the closing zero, so "S1" gives
  // 2 + 3 = 5. A number's length counts the value bytes alone.
  b.Raw(name).U8(0).U16(static_cast<uint16_t>(value.size() + 3)).Raw(value).U8(0);
}

// The length in front counts itself. With "S1", "AB" and "fp" the properties take 16 + 14 + 18 =
// 48 bytes, and the stream starts with 50. Their order matters, as the result is compared byte by
// byte.
std::vector<uint8_t> PropertyStream(const std::string& sequence, const std::string& tag, const std::string& dir) {
  TBytes p;
  StringProperty(p, "SequenceID", sequence);
  StringProperty(p, "ShellTag", tag);
  StringProperty(p, "FacePlateDir", dir);
  TBytes out;
  out.U16(static_cast<uint16_t>(p.Bytes().size() + 2)).Raw(p.Bytes());
  return out.Bytes();
}

// A whole record: length, version, properties, the count and the slots.
std::vector<uint8_t> Record(uint16_t version, const std::vector<uint8_t>& properties, uint32_t count,
                            const std::vector<std::vector<TVector3f>>& slots) {
  // The count is passed apart from the slots, so a caller can write one without the other. The
  // outer length again includes its own two bytes: 21 slots of 48 bytes after the 50 property
  // bytes make a body of 2 + 50 + 4 + 1008 = 1064 and a length of 1066.
  TBytes body;
  body.U16(version).Raw(properties);
  U32(body, count);
  for (const auto& slot : slots)
    for (const TVector3f& v : slot) body.Vec(v.X, v.Y, v.Z);
  TBytes all;
  all.U16(static_cast<uint16_t>(body.Bytes().size() + 2)).Raw(body.Bytes());
  return all.Bytes();
}

std::vector<uint8_t> Saved(TOBoolShapesFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSize()));
  // Saving leaves the position at the end, so without this step there would be nothing to read.
  s.SetPosition(0);
  s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

void Load(TOBoolShapesFeature& f, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  s.SetPosition(0);
  f.LoadFromStream(s);
  // Each load must stop exactly at the end of the record, whatever it made of the contents; the
  // skipping of an unknown version below rests on this check.
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size()));
}

// Exact comparison is right here, since the values are only stored and read, never calculated
// with.
void ExpectVector(const TVector3f& v, const TVector3f& w) {
  EXPECT_EQ(v.X, w.X);
  EXPECT_EQ(v.Y, w.Y);
  EXPECT_EQ(v.Z, w.Z);
}

TEST(BoolShapesFeature, RecordBytesKeepAllTwentyOneSlots) {
  TOBoolShapesFeature f;
  f.SetSequenceID("S1");
  f.SetShellTag("AB");
  f.SetFacePlateDir("fp");
  TwyCustomBoolShapesXMLComponentA& c = f.GetComponent();
  // Only the first and last slots are filled. The 19 between must be written as zeros, so a lost
  // or shifted slot changes the bytes.
  c.Selections[0] = {{1, 2, 3}, {0, -1, 0}, {1, 0, 3}, {1, 0, 0}};
  c.Selections[20] = {{4, 5, 6}, {0, 0, -1}, {4, 5, 0}, {0, 1, 0}};
  std::vector<std::vector<TVector3f>> slots(21, std::vector<TVector3f>(4, TVector3f{0, 0, 0}));
  slots[0] = {{1, 2, 3}, {0, -1, 0}, {1, 0, 3}, {1, 0, 0}};
  slots[20] = {{4, 5, 6}, {0, 0, -1}, {4, 5, 0}, {0, 1, 0}};
  const std::vector<uint8_t> expected = Record(2, PropertyStream("S1", "AB", "fp"), 21, slots);
  EXPECT_EQ(Saved(f), expected);

  TOBoolShapesFeature back;
  // Reads the hand-built bytes and not the feature's own output, so an error shared by writer and
  // reader would still show.
  Load(back, expected);
  EXPECT_EQ(back.GetSequenceID(), "S1");
  EXPECT_EQ(back.GetComponent().ShellTag, "AB");
  EXPECT_EQ(back.GetFacePlateDir(), "fp");
  ExpectVector(back.GetComponent().Selections[20].PickedPoint, {4, 5, 0});
  ExpectVector(back.GetComponent().Selections[20].RightDirection, {0, 1, 0});
}

TEST(BoolShapesFeature, OlderRecordsRead) {
  // Version 1: three vectors a slot, the right direction (0, 1, 0); twenty
  // slots as older writers kept them.
  std::vector<std::vector<TVector3f>> three(20, std::vector<TVector3f>(3, TVector3f{0, 0, 0}));
  // With three vectors the last one is the picked point, which is why (2, 2, 2) is expected there.
  three[5] = {{1, 1, 1}, {0, 0, 1}, {2, 2, 2}};
  TOBoolShapesFeature v1;
  // A mark in the one slot that a record of twenty does not reach. It must still be there after
  // the load, while slots 0 to 19 get (0, 1, 0).
  v1.GetComponent().Selections[20].RightDirection = {5, 5, 5};
  Load(v1, Record(1, PropertyStream("A", "T9", ""), 20, three));
  for (int i = 0; i < 20; ++i)
    ExpectVector(v1.GetComponent().Selections[static_cast<size_t>(i)].RightDirection, {0, 1, 0});
  ExpectVector(v1.GetComponent().Selections[5].PickedPoint, {2, 2, 2});
  ExpectVector(v1.GetComponent().Selections[20].RightDirection, {5, 5, 5});
  EXPECT_EQ(v1.GetComponent().ShellTag, "T9");

  // The sequence stored by number in an older file.
  TBytes p;
  // The property is named "quenceID" here and holds a four-byte 7, low word first. It has to
  // arrive as the text "7".
  p.Raw("quenceID").U8(0).U16(4).U16(7).U16(0);
  TBytes props;
  props.U16(static_cast<uint16_t>(p.Bytes().size() + 2)).Raw(p.Bytes());
  TOBoolShapesFeature numbered;
  Load(numbered, Record(2, props.Bytes(), 0, {}));
  EXPECT_EQ(numbered.GetSequenceID(), "7");

  // Another version reads nothing more and moves to the record's end.
  TOBoolShapesFeature other;
  // The properties are well formed, so an empty sequence shows that they were passed over and not
  // merely unreadable.
  Load(other, Record(3, PropertyStream("X", "Y", "Z"), 0, {}));
  EXPECT_EQ(other.GetSequenceID(), "");
}

TEST(BoolShapesFeature, DamagedRecordsRaiseReadErrors) {
  std::vector<std::vector<TVector3f>> slots(2, std::vector<TVector3f>(4, TVector3f{0, 0, 0}));
  std::vector<uint8_t> tooMany = Record(2, PropertyStream("S", "T", ""), 2, slots);
  // The count says 1000 slots where two are stored.
  const size_t countAt = tooMany.size() - 2 * 48 - 4;
  // The count stands 2 * 48 + 4 = 100 bytes before the end. 1000 is 0x03E8, low byte first, and
  // the two upper bytes are zero already.
  tooMany[countAt] = 0xE8;
  tooMany[countAt + 1] = 0x03;
  std::vector<uint8_t> cut = Record(2, PropertyStream("S", "T", ""), 2, slots);
  // The lengths in front still give the full size. Of the last slot 38 bytes remain: three whole
  // vectors and two bytes of the fourth.
  cut.resize(cut.size() - 10);
  for (const auto& bytes : {tooMany, cut}) {
    TOBoolShapesFeature f;
    TMemoryStream s(bytes);
    s.SetPosition(0);
    EXPECT_THROW(f.LoadFromStream(s), EReadError);
  }
}

TEST(BoolShapesFeature, SelectionsInXML) {
  TOBoolShapesFeature f;
  // The picked point is the third of a slot's four vectors, so this one is number 20 * 4 + 2 = 82,
  // counted from 0.
  f.GetComponent().Selections[20].PickedPoint = {1.5f, 2, 3};
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Feature");
  f.WriteToXML(node);
  pugi::xml_node list = node.child("List");
  ASSERT_STREQ(list.attribute("name").value(), "Selections");
  // 21 slots of four vectors each, the empty ones included.
  EXPECT_EQ(std::distance(list.children("Vector").begin(), list.children("Vector").end()), 84);

  // A child that is no vector still takes its number.
  list.insert_child_before("Comment", list.first_child());
  // Dropping the last child keeps the list at 84 after the insertion in front. Everything has
  // moved on by one: the vector numbered 82 is now 83, the right direction of slot 20, and its
  // picked point gets the zeros that stood before it.
  list.remove_child(list.last_child());
  TOBoolShapesFeature back;
  back.ReadFromXML(node);
  ExpectVector(back.GetComponent().Selections[20].PickedPoint, {0, 0, 0});
  ExpectVector(back.GetComponent().Selections[20].RightDirection, {1.5f, 2, 3});
  TOBoolShapesFeature plain;
  pugi::xml_document again;
  pugi::xml_node n2 = again.append_child("Feature");
  f.WriteToXML(n2);
  plain.ReadFromXML(n2);
  ExpectVector(plain.GetComponent().Selections[20].PickedPoint, {1.5f, 2, 3});
}

TEST(BoolShapesFeature, SequenceForTheOrder) {
  THearingInstrumentMaterialsFile materials;
  TCustomShapesList& list = *materials.GetCustomShapes();
  list.AddSequence(Sequence("Restricted", {}));
  // The restriction asks for a model ID that the plain ear below does not have, so this sequence
  // does not fit the order.
  list.GetSequence(0)->GetRestriction()->SetCategory(hircModel);
  list.GetSequence(0)->GetRestriction()->AddID("OtherModel");
  list.AddSequence(Sequence("Inactive", {}));
  list.GetSequence(1)->Active = false;
  list.AddSequence(Sequence("First", {}));
  THNItem_Ear ear;
  TOBoolShapesFeature f;
  f.GetComponent().SetMaterialsFile(&materials);
  f.Ear = &ear;
  struct TCase {
    const char* current;
    const char* chosen;
  } cases[] = {{"Inactive", "Inactive"}, {"Restricted", "First"}, {"missing", "First"}, {"", "First"}};
  // A current sequence stays if it fits, even when it is inactive. Otherwise the first one that is
  // both active and fitting is taken, which here passes over the first two entries.
  for (const TCase& c : cases) {
    f.SetSequenceID(c.current);
    f.SelectSequenceForOrder();
    EXPECT_EQ(f.GetSequenceID(), c.chosen) << c.current;
  }
}

TEST(BoolShapesFeature, RebuildRunsTheSequenceUnlessStepping) {
  TProgramFolder folder;
  // The shape is made from text, so the test needs the font.
  if (!folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  THearingInstrumentMaterialsFile materials;
  materials.GetCustomShapes()->AddShape(PlacedShape("T", Text("H"), "#SELECTION_0", -0.3f, false));
  materials.GetCustomShapes()->AddSequence(Sequence("S", {"T"}));
  TSysModel input, output;
  MakeRoundShell(input);
  TOBoolShapesFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.SetSequenceID("S");
  TwyCustomBoolShapesXMLComponentA& c = f.GetComponent();
  c.SetMaterialsFile(&materials);
  // The shape is placed by "#SELECTION_0", so slot 0 must be filled before the rebuild.
  c.Selections[0] = {{0, 30, 0}, {0, -1, 0}, {0, 10, 0}, {1, 0, 0}};

  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  // Kept as the measure for the stepped build and the last rebuild, which must both come to the
  // same count.
  const int32_t built = output.Facets.Count;
  EXPECT_GT(built, input.Facets.Count);

  // The editor's stepping: the rebuild copies, the steps run one by one on
  // the output; leaving the editor keeps them until the next rebuild.
  f.Interactive = true;
  f.Rebuild();
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  TSysModel working;
  // The component reads from one model and writes to another, so it works from a copy of the
  // output and not from the output itself.
  working.Assign(output);
  c.IModel = &working;
  c.OModel = &output;
  ASSERT_EQ(c.RunBuild(*materials.GetCustomShapes()->FindSequence("S"), 0), 0);
  EXPECT_EQ(output.Facets.Count, built);
  f.Interactive = false;
  // Clearing the flag alone must not touch the output.
  EXPECT_EQ(output.Facets.Count, built);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, built);
  // Covers the whole test: neither the rebuilds nor the stepped build may have sent a message.
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

TEST(BoolShapesFeature, RegisteredForItsKind) {
  EXPECT_EQ(FeatureClassName(afOBoolShapes), "TOBoolShapesFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOBoolShapesFeature"));
  EXPECT_EQ(GetFeatureCaption(afOBoolShapes), "Bool shapes");
  TOBoolShapesFeature f;
  std::string name;
  // The type name is singular while the caption is plural, so the two are checked apart.
  f.GetTypeName(name);
  EXPECT_EQ(name, "Bool shape");
  EXPECT_EQ(f.FormClass(), "TOBoolShapesFeatureBaseForm");
}

}  // namespace
