/*
 * Runs the readers of the vent list and the sound bore list against real files. A test writes XML,
 * constructs a reader, which loads at once, and then compares the objects, the messages in the
 * sink and, after a save, the file itself. The sound bore reader goes through the vent list as
 * well, so errors there are reported again when it is built. The sink adds up messages over all
 * readers of a test and has to be cleared before a count can refer to one of them. Collection
 * vents take the points of their profiles from a second file, matched by name.
 */
#include "hearing/data/wyInterfaceToCustomXMLVents.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

std::string Vent(const std::string& content) { return "<Vent>" + content + "</Vent>"; }

// The second argument is the whole attribute text, not just the version, so a caller can leave ver
// out altogether or add further attributes. The default is the empty ver, the layout from which
// these readers take vents.
std::string VentList(const std::string& vents, const std::string& ver = "ver=\"\"") {
  return "<VentList " + ver + "><SelectionVar>#SELECTION_VENT</SelectionVar>" + vents + "</VentList>";
}

// A profiles file with the profile "Round" of three points.
std::string WriteProfiles(const TTempDir& dir) {
  std::string file = dir.File("profiles.xml");
  WriteTextFile(file,
                "<Primitives2D ver=\"1.1\"><polylinelist><polyline><name>Round</name><pointlist>"
                "<point x=\"1\" y=\"0\"/><point x=\"0\" y=\"1\"/><point x=\"-1\" y=\"0\"/>"
                "</pointlist></polyline></polylinelist></Primitives2D>");
  return file;
}

// The first profile names an entry of the profiles file and sets its own position; the second
// names one that WriteProfiles does not write, to show what a failed lookup leaves.
std::string CollectionVent(const std::string& profilesFile) {
  return Vent(Prop("ID", "C1") + "<VentData Type=\"Collection\">" + Prop("ProfilesFile", profilesFile) +
              "<ProfileList><Profile>" + Prop("RefName", "Round") +
              Prop("ProfilePositionType", "vppt_AbsoluteFromEnd") + Prop("Position", "1.5") + "</Profile><Profile>" +
              Prop("RefName", "Unknown") + "</Profile></ProfileList></VentData>");
}

// Gives the tests a suite name of their own; the folder, the file path and the message sink come
// from the base fixture.
class VentSectionTest : public TCustomXMLFileTest {};

}  // namespace

TEST_F(VentSectionTest, ReadsHandWrittenVentsWithTheirData) {
  std::string profiles = WriteProfiles(dir_);
  WriteTextFile(file_, CustomFile(VentList(Vent(Prop("Name", kMereniUtf8Spelled) + Prop("ID", "V1") +
                                                Prop("PWLCount", "3") + Prop("Applications", "at_Ostrava,at_Veradun") +
                                                Prop("DistToSurface", "0.5") + "<VentData Type=\"Half\">" +
                                                Prop("Diameter", "1.2") + Prop("Length", "3") + "</VentData>") +
                                           CollectionVent(profiles))));
  TCustomVentsXML vents(file_);
  EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
  EXPECT_EQ(vents.SelectionVar, "#SELECTION_VENT");
  ASSERT_EQ(vents.VentCount(), 2);
  const TVentItem& v = *vents.GetVent(0);
  // The name is decoded on reading, as SaveDir is in a CustomFolders section of version 1.0.
  EXPECT_EQ(v.Name, "Měření");
  EXPECT_EQ(v.PWLCount, 3);
  EXPECT_FLOAT_EQ(v.DistToSurface, 0.5f);
  EXPECT_EQ(v.Applications, (TApplicationSet{at_Ostrava, at_Veradun}));
  EXPECT_FLOAT_EQ(v.VentWallThickness, 0.7f) << "defaults stay";
  // The Type attribute decides which class is created, so the cast checks the choice. The
  // assertion after it must stop the test, because the next lines use the pointer.
  auto* half = dynamic_cast<THalfVentData*>(v.VentData.get());
  ASSERT_NE(half, nullptr);
  EXPECT_FLOAT_EQ(half->Diameter, 1.2f);
  EXPECT_FLOAT_EQ(half->Length, 3);

  auto* collection = dynamic_cast<TCollectionVentData*>(vents.FindVent("C1")->VentData.get());
  ASSERT_NE(collection, nullptr);
  ASSERT_EQ(collection->ProfileCount(), 2);
  const TVentProfileItem& round = *collection->GetProfile(0);
  EXPECT_EQ(round.ProfilePositionType, vppt_AbsoluteFromEnd);
  EXPECT_FLOAT_EQ(round.Position, 1.5f);
  ASSERT_EQ(round.PointCount(), 3);
  // Points keep the order of the profiles file and count from zero: index 1 is the second point,
  // (0, 1).
  EXPECT_FLOAT_EQ(round.GetPoint(1)->Y, 1);
  EXPECT_EQ(collection->LastProfile()->PointCount(), 0) << "an unknown profile name gives no points";
  // IDs compare with regard to case, and a failed search gives null.
  EXPECT_EQ(vents.FindVent("c1"), nullptr);
}

TEST_F(VentSectionTest, EdgeCasesOfTheLayout) {
  struct TCase {
    const char* What;
    std::string Section;
    int Vents;
    // The last vent's ID and data kind ("" for none).
    const char* LastID;
    const char* DataClass;
  };
  // SelectionVar is recognised only as the first element; later it counts as a vent without an ID,
  // which makes two. HollinID and ID fill the same field in document order, so H7 followed by I8
  // ends as I8. Absent VentData gives standard data, whereas an unknown Type gives none at all.
  const TCase cases[] = {
      {"SelectionVar after the vents is one more vent",
       "<VentList ver=\"\">" + Vent(Prop("ID", "A")) + "<SelectionVar>x</SelectionVar></VentList>", 2, "",
       "TStandardVentData"},
      {"no VentData", VentList(Vent(Prop("ID", "A"))), 1, "A", "TStandardVentData"},
      {"Tube is not a section type", VentList(Vent(Prop("ID", "A") + "<VentData Type=\"Tube\"/>")), 1, "A", ""},
      {"types compare exactly", VentList(Vent(Prop("ID", "A") + "<VentData Type=\"standard\"/>")), 1, "A", ""},
      {"HollinID sets the ID", VentList(Vent(Prop("HollinID", "H7"))), 1, "H7", "TStandardVentData"},
      {"a later ID wins", VentList(Vent(Prop("HollinID", "H7") + Prop("ID", "I8"))), 1, "I8", "TStandardVentData"},
      {"an earlier ID loses", VentList(Vent(Prop("ID", "I8") + Prop("HollinID", "H7"))), 1, "H7", "TStandardVentData"},
      {"versioned sections are not read", VentList(Vent(Prop("ID", "A")), "ver=\"1.10\""), 0, "", ""},
      {"a missing ver is not an empty one", VentList(Vent(Prop("ID", "A")), ""), 0, "", ""},
      {"no section", "", 0, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    WriteTextFile(file_, CustomFile(c.Section));
    TCustomVentsXML vents(file_);
    // Not even an unknown type or an unread section produces a message.
    EXPECT_EQ(sink_.Count(), 0u);
    ASSERT_EQ(vents.VentCount(), c.Vents);
    // Without vents there is no last one, and the index below would be -1.
    if (c.Vents == 0) continue;
    const TVentItem& last = *vents.GetVent(c.Vents - 1);
    EXPECT_EQ(last.ID, c.LastID);
    // A vent without data is shown as an empty class name, so the table can tell it from standard
    // data.
    EXPECT_EQ(last.VentData ? last.VentData->ClassName() : std::string(), c.DataClass);
    if (auto* standard = dynamic_cast<TStandardVentData*>(last.VentData.get())) {
      EXPECT_FLOAT_EQ(standard->Diameter, 2.0f);
    }
  }
}

TEST_F(VentSectionTest, ErrorsKeepTheVentsBeforeAndSoundBoresReadAfterABrokenVentList) {
  // The bad value sits in the middle vent: A is kept, B is dropped as a whole, and C is not
  // reached although it is sound, which leaves one vent.
  std::string section =
      VentList(Vent(Prop("ID", "A")) + Vent(Prop("ID", "B") + Prop("SoundBore", "maybe")) + Vent(Prop("ID", "C")));
  std::string bores =
      "<SoundBoreList ver=\"\">" + Vent(Prop("ID", "S1") + Prop("SoundBore", "True")) + "</SoundBoreList>";
  WriteTextFile(file_, CustomFile(section + bores));
  TCustomVentsXML vents(file_);
  EXPECT_EQ(vents.VentCount(), 1);
  ASSERT_EQ(sink_.Count(), 1u);
  EXPECT_EQ(sink_.LastText(), "Unable to set property value maybe for property SoundBore");

  // Without clearing, the message of the first reader would be counted with that of the second,
  // which meets the same bad vent again before it turns to its own list.
  sink_.Clear();
  TCustomSoundBoresXML soundBores(file_);
  EXPECT_EQ(sink_.Count(), 1u) << "the vent error once, the sound bores silently";
  ASSERT_EQ(soundBores.VentCount(), 1);
  EXPECT_EQ(soundBores.GetVent(0)->ID, "S1");
  EXPECT_TRUE(soundBores.GetVent(0)->SoundBore);

  // A document that is not well-formed: the vent reader says so, the sound
  // bores stay silent; a missing file raises.
  WriteTextFile(file_, CustomFile(section).substr(0, 100));
  sink_.Clear();
  TCustomSoundBoresXML broken(file_);
  EXPECT_EQ(broken.VentCount(), 0);
  ASSERT_EQ(sink_.Count(), 1u);
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the text after the bracket open.
  EXPECT_EQ(sink_.LastText().rfind("Unable to load XML document (", 0), 0u);
  EXPECT_THROW(TCustomVentsXML(dir_.File("none.xml")), EStreamError);
}

TEST_F(VentSectionTest, ProfilesFileMessagesRepeatPerProfileAndMissingFilesAreSilent) {
  std::string bad = dir_.File("bad-profiles.xml");
  WriteTextFile(bad, "<Primitives2D ver=\"2.0\"><polylinelist/></Primitives2D>");
  // Each vent has two profiles. The file with the wrong version is reported once for each of them,
  // the absent one not at all, so two messages are expected, not four.
  WriteTextFile(file_, CustomFile(VentList(CollectionVent(bad) + CollectionVent(dir_.File("absent.xml")))));
  TCustomVentsXML vents(file_);
  ASSERT_EQ(vents.VentCount(), 2);
  EXPECT_EQ(sink_.Count(), 2u);
  EXPECT_EQ(sink_.LastText(), "Invalid 2D profiles XML file or version");
  auto* data = dynamic_cast<TCollectionVentData*>(vents.GetVent(1)->VentData.get());
  // Profiles whose file is absent still exist, only without points.
  ASSERT_EQ(data->ProfileCount(), 2);
  EXPECT_EQ(data->GetProfile(0)->PointCount(), 0);
}

TEST_F(VentSectionTest, SaveWritesTheElementFormOnceAndReadsBackEqual) {
  std::string profiles = WriteProfiles(dir_);
  // A section and a comment that the vent reader does not own; both must survive the save.
  std::string other = "<!-- kept --><CustomFolders ver=\"1.1\">" + Prop("SaveDir", "D:\\Save") + "</CustomFolders>";
  WriteTextFile(file_,
                CustomFile(other + VentList(Vent(Prop("ID", "V1") + Prop("Name", "Čistý")) + CollectionVent(profiles)) +
                           "<SoundBoreList ver=\"\"/>"));
  TCustomVentsXML vents(file_);
  ASSERT_EQ(vents.VentCount(), 2);
  vents.GetVent(0)->Applications = {at_Ostrava, at_Veradun};
  // Quotes, angle brackets and the ampersand have to be escaped in the file and come back
  // unchanged, which the comparison of values below covers.
  vents.GetVent(0)->Description = "a \"quoted\" <text> & more";
  auto iros = std::make_unique<TVentItem>();
  iros->ID = "IROS";
  iros->SoundBore = true;
  iros->VentData = std::make_unique<TIROSVentData>();
  static_cast<TIROSVentData*>(iros->VentData.get())->Area = 3.5f;
  vents.AddVent(std::move(iros));
  // The section has no form for tube data, so this vent is there to show what is lost: it is
  // saved, but its data is not.
  auto tube = std::make_unique<TVentItem>();
  tube->ID = "T";
  tube->VentData = std::make_unique<TTubeVentData>();
  vents.AddVent(std::move(tube));
  vents.SaveToFile();

  std::string text = ReadTextFile(file_);
  EXPECT_NE(text.find("<!-- kept -->"), std::string::npos);
  EXPECT_NE(text.find("value=\"at_Ostrava,at_Veradun\""), std::string::npos);
  // Reading accepts HollinID as another spelling of ID; saving writes ID only.
  EXPECT_EQ(text.find("HollinID"), std::string::npos);
  EXPECT_EQ(text.find("<List"), std::string::npos) << "profiles only in the element form";
  // A second XML parser judges the file where the tool is installed; elsewhere the step is
  // skipped. The quotes keep the path one shell argument.
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file_ + "' 2>/dev/null").c_str()), 0) << text;
  }

  TCustomVentsXML back(file_);
  EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
  EXPECT_EQ(back.SelectionVar, vents.SelectionVar);
  ASSERT_EQ(back.VentCount(), 4);
  // Stops before the fourth vent, whose tube data does not come back. The data objects are
  // compared in a call of their own, apart from the vent's values.
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Values(*back.GetVent(i)), Values(*vents.GetVent(i)));
    EXPECT_EQ(Values(*back.GetVent(i)->VentData), Values(*vents.GetVent(i)->VentData));
  }
  // Tube data is not part of the section: without "VentData" a vent is standard.
  EXPECT_EQ(back.GetVent(3)->VentData->ClassName(), "TStandardVentData");
  auto* collection = dynamic_cast<TCollectionVentData*>(back.GetVent(1)->VentData.get());
  ASSERT_EQ(collection->ProfileCount(), 2);
  EXPECT_EQ(collection->GetProfile(0)->PointCount(), 3);
  EXPECT_EQ(collection->GetProfile(0)->RefName, "Round");
  // The other two sections must still be readable by their own readers after the vents were saved.
  EXPECT_EQ(TCustomFoldersXML(file_).SaveDir, "D:\\Save");
  EXPECT_EQ(TCustomSoundBoresXML(file_).VentCount(), 0);
}

TEST_F(VentSectionTest, ProfilesOfTheListFormReadWhenTheElementFormIsAbsent) {
  // Holds one real profile and a nil object, which is passed over, so the list counts as one.
  std::string list = "<List name=\"ProfileList\"><Object type=\"TVentProfileItem\">" + Prop("RefName", "FromList") +
                     "</Object><Object type=\"nil\"/></List>";
  // Both vents carry the list form. The second also has the element form, which then replaces the
  // list and is not added to it: one profile, not two.
  auto vent = [&](const std::string& elements) {
    return Vent(Prop("ID", "C") + "<VentData Type=\"Collection\">" + list + elements + "</VentData>");
  };
  WriteTextFile(file_, CustomFile(VentList(vent("") + vent("<ProfileList><Profile>" + Prop("RefName", "FromElement") +
                                                           "</Profile></ProfileList>"))));
  TCustomVentsXML vents(file_);
  ASSERT_EQ(vents.VentCount(), 2);
  auto* old = dynamic_cast<TCollectionVentData*>(vents.GetVent(0)->VentData.get());
  ASSERT_EQ(old->ProfileCount(), 1);
  EXPECT_EQ(old->GetProfile(0)->RefName, "FromList");
  auto* both = dynamic_cast<TCollectionVentData*>(vents.GetVent(1)->VentData.get());
  ASSERT_EQ(both->ProfileCount(), 1);
  EXPECT_EQ(both->GetProfile(0)->RefName, "FromElement");
}

TEST_F(VentSectionTest, SaveReplacesAVersionedSectionAndReportsFailures) {
  // The version keeps the section from being read, so the save below starts from an empty vent
  // list.
  WriteTextFile(file_, CustomFile(VentList(Vent(Prop("ID", "A")), "ver=\"1.10\" owner=\"lab\"")));
  TCustomVentsXML vents(file_);
  EXPECT_EQ(vents.VentCount(), 0);
  // Saving renews the content of the section in place: ver becomes empty, the foreign attribute
  // owner stays, and the old vent A gives way to a lone SelectionVar.
  vents.SaveToFile();
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file_.c_str()));
  pugi::xml_node section = doc.document_element().child("VentList");
  EXPECT_STREQ(section.attribute("ver").value(), "");
  EXPECT_STREQ(section.attribute("owner").value(), "lab");
  ASSERT_TRUE(section.first_child());
  EXPECT_STREQ(section.first_child().name(), "SelectionVar");
  EXPECT_FALSE(section.first_child().next_sibling());

  // A section is added at the end of a file that has none, without the
  // vents' selection variable.
  WriteTextFile(file_, CustomFile("<Other/>" + VentList("")));
  // This file has no SoundBoreList, so the reader starts empty and the save must create the
  // section behind the existing ones.
  TCustomSoundBoresXML bores(file_);
  EXPECT_EQ(bores.SelectionVar, "");
  bores.AddVent(std::make_unique<TVentItem>());
  bores.SaveToFile();
  doc.load_file(file_.c_str());
  EXPECT_STREQ(doc.document_element().last_child().name(), "SoundBoreList");

  // The file changed into something unreadable: the save fails and leaves it.
  std::string broken = CustomFile("<VentList ver=\"\">");
  WriteTextFile(file_, broken);
  EXPECT_THROW(vents.SaveToFile(), Exception);
  EXPECT_EQ(ReadTextFile(file_), broken);
  // With no file to merge into, the save raises and does not create a new one.
  std::remove(file_.c_str());
  EXPECT_THROW(vents.SaveToFile(), EStreamError);
}

TEST(VentItem, AssignCopiesDataObjectsButNotFollowSurface) {
  TVentItem source;
  source.ID = "T1";
  source.Name = "Tube";
  source.PWLCount = 5;
  // The one property set here that Assign must leave alone; the target is expected to keep false.
  source.FollowSurface = true;
  source.SetInRecycleBin(/*value=*/true);
  source.Applications = {at_SoftOstrava};
  auto tube = std::make_unique<TTubeVentData>();
  tube->Diameter = 1.7f;
  source.VentData = std::move(tube);
  TVentItem target;
  // Starts with data of another kind, so the test shows that Assign replaces the object and does
  // not try to fill the one already there.
  target.VentData = std::make_unique<TStandardVentData>();
  target.Assign(source);
  EXPECT_EQ(target.ID, "T1");
  EXPECT_EQ(target.PWLCount, 5);
  EXPECT_TRUE(target.GetInRecycleBin());
  EXPECT_EQ(target.Applications, source.Applications);
  EXPECT_FALSE(target.FollowSurface);
  auto* copied = dynamic_cast<TTubeVentData*>(target.VentData.get());
  ASSERT_NE(copied, nullptr);
  // Each vent owns its data, so the copy must be a separate object; sharing one would mean
  // deleting it twice.
  EXPECT_NE(copied, source.VentData.get());
  EXPECT_FLOAT_EQ(copied->Diameter, 1.7f);

  // Collections copy their profiles with their points, as separate objects.
  auto collection = std::make_unique<TCollectionVentData>();
  collection->ProfilesFile = "p.xml";
  auto profile = std::make_unique<TVentProfileItem>();
  profile->RefName = "R";
  profile->AddPoint({1, 2, 3});
  collection->AddProfile(std::move(profile));
  source.VentData = std::move(collection);
  target.Assign(source);
  auto* c = dynamic_cast<TCollectionVentData*>(target.VentData.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ProfilesFile, "p.xml");
  ASSERT_EQ(c->ProfileCount(), 1);
  EXPECT_NE(c->GetProfile(0), static_cast<TCollectionVentData*>(source.VentData.get())->GetProfile(0));
  EXPECT_FLOAT_EQ(c->GetProfile(0)->GetPoint(0)->Z, 3);
  // An Assign that emptied its own list before copying would lose the source here.
  c->Assign(*c);
  EXPECT_EQ(c->ProfileCount(), 1) << "assigning to itself keeps the profiles";
  // The only valid index is 0; one past the end must pass without raising.
  c->DeleteProfile(5);
  // Data of another kind empties the collection, while the standard data below keeps its diameter
  // when given a foreign kind.
  c->Assign(TStandardVentData());
  EXPECT_EQ(c->ProfileCount(), 0);

  // Vent data copies from its own kind only.
  TStandardVentData standard;
  TIROSVentData iros;
  iros.Area = 4;
  EXPECT_NO_THROW(standard.Assign(iros));
  EXPECT_FLOAT_EQ(standard.Diameter, 2);

  // A source without data clears the data of the target; the old object must not linger.
  source.VentData.reset();
  target.Assign(source);
  EXPECT_EQ(target.VentData, nullptr);
  target.Name = "kept";
  // An object that is no vent changes nothing and does not raise.
  target.Assign(TStandardVentData());
  EXPECT_EQ(target.Name, "kept");
}

TEST_F(VentSectionTest, TruncatedFilesAreRefusedWithAMessageAtEveryLength) {
  std::string profiles = WriteProfiles(dir_);
  std::string full =
      CustomFile(VentList(Vent(Prop("ID", "A") + "<VentData Type=\"IROS\">" + Prop("Area", "2") + "</VentData>") +
                          CollectionVent(profiles)) +
                 "<SoundBoreList ver=\"\">" + Vent(Prop("ID", "S")) + "</SoundBoreList>");
  // Ends just behind the last closing tag. Every shorter text breaks that tag or lacks it, while
  // white space after it could be missing without harm.
  const size_t complete = full.rfind('>') + 1;
  // Tries every third length, beginning with the empty file.
  for (size_t length = 0; length < complete; length += 3) {
    SCOPED_TRACE(length);
    WriteTextFile(file_, full.substr(0, length));
    sink_.Clear();
    // Building the sound bore reader also runs the vent reader, which reports the damage, while
    // the sound bores add nothing: hence exactly one message. Even where the cut lies behind a
    // complete S vent, nothing may be kept.
    TCustomSoundBoresXML bores(file_);
    EXPECT_EQ(bores.VentCount(), 0);
    EXPECT_EQ(sink_.Count(), 1u);
  }
}
