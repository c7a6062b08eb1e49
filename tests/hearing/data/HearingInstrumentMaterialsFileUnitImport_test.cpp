/*
 * Runs ImportCustomXML on folders built in a temporary directory and checks what reaches the
 * catalogue: identifiers, restrictions, thickness and loft values, and moved model files. The
 * helpers compose the XML input and turn lists and restrictions into short strings for comparison.
 * The fixture makes the folders and categories first, each of its tests then writes its input, and
 * Import has to come after that. A last test without the fixture saves a catalogue, loads it from
 * a folder and reads its vent profiles.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/util/FileUtils.h"
#include "hearing/data/CustomXMLFiles.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "support/TempDir.h"

namespace {

// Wraps each property text in a Vent element of its own. The section name is a parameter because
// vents and sound bores share this layout.
std::string Vents(const std::string& section, std::initializer_list<std::string> vents) {
  std::string text = "<" + section + " ver=\"\"><SelectionVar>#SELECTION_VENT</SelectionVar>";
  for (const std::string& v : vents) text += "<Vent>" + v + "</Vent>";
  return text + "</" + section + ">";
}

// Joins the identifiers in list order, so one string comparison covers count, order and content.
// An empty list gives an empty string.
std::string Ids(const TBaseMaterialList& list) {
  std::string ids;
  for (int32_t i = 0; i < list.Count(); ++i) ids += (i ? "," : "") + list.GetItem(i)->ID;
  return ids;
}

// Gives the category name, then a colon and the identifiers, as in "hircCategory:C1,C3". Without
// identifiers the colon is left out too, as in "hircNone".
std::string Restriction(const THearingInstrumentRestriction& r) {
  std::string text = EnumInfo<THearingInstrumentRestrictionCategory>().Name(r.GetCategory());
  for (int32_t i = 0; i < r.IDCount(); ++i) text += (i ? "," : ":") + r.GetID(i);
  return text;
}

// A program folder, a hearing-shell folder and an ear-mould folder, and a
// catalogue with three categories of which the second is "BTE".
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& d : {prog_, shell_, ear_}) std::filesystem::create_directories(d);
    for (const char* id : {"C1", "C2", "C3"}) {
      // AddNew returns the index of the new item, which Items turns into a pointer that the list
      // still owns.
      THearingInstrumentCategory* c = file_.GetCategories()->Items(file_.GetCategories()->AddNew());
      c->ID = id;
      c->Name = std::string(id) == "C2" ? "BTE" : "ITE";
    }
  }

  // The shell folder goes first and the ear-mould folder second. "P" comes back as the prefix of
  // generated identifiers such as P_Overlays_Grid.
  void Import() { file_.ImportCustomXML({shell_, ear_, "P"}, prog_); }

  // Declaration order matters here: the paths below are built from dir_, and scope_ refers to
  // sink_, so both must be initialised before their users.
  TTempDir dir_;
  TRecordingMessageSink sink_;
  TScopedMessageSink scope_{sink_};
  // The paths end in a slash so that the tests can append file names directly.
  std::string prog_ = dir_.File("prog") + "/";
  std::string shell_ = dir_.File("shell") + "/";
  std::string ear_ = dir_.File("ear") + "/";
  THearingInstrumentMaterialsFile file_;
};

// V2, S1, Q1 and T1 occur in the ear-mould text as well, to show which entries are merged and
// which are kept apart. Q2 is tied to the electronics E1 and E2, and V1 is found in this text
// alone.
const std::string kShellCustom = CustomFile(
    Vents("VentList", {Prop("ID", "V1"), Prop("ID", "V2")}) +
    VersionedText("BoolShapesList", "1.11",
                  Objects("ShapeList", "TShapeItem", {Prop("ID", "S1")}) +
                      Objects("SequenceList", "TSeqItem",
                              {Prop("ID", "Q1"), Prop("ID", "Q2") + Prop("OnlyForSelectededElectronics", "True") +
                                                     Objects("SelectedElectronics", "TvoWideStringClass",
                                                             {Prop("Value", "E1"), Prop("Value", "E2")})})) +
    VersionedText("TipFittingsList", "1.11", Objects("TipList", "TTipFittingItem", {Prop("ID", "T1")})) +
    VersionedText("StepVentList", "1.11", Objects("StepVents", "TStepVentItem", {Prop("ID", "SV1")})) +
    VersionedText("WaxGuard", "1.1", Objects("WaxGuardItems", "TWaxGuardItem", {Prop("ID", "W1")})) +
    VersionedText("Overlay", "1.1", Objects("OverlayItems", "TOverlayItem", {Prop("Name", "Grid"), Prop("ID", "O1")})) +
    VersionedText("ShellThicknessList", "1.1",
                  El("DefaultShellThickness", Prop("ShellThickness", "0.9")) +
                      El("ShellThickness",
                         Prop("IDReferenceType", "idrt_HASize") + Prop("RefID", "S") + Prop("ShellThickness", "0.6"))) +
    VersionedText("LoftParametersList", "1.1",
                  El("DefaultLoftParameters", "") +
                      El("LoftParameters", Prop("IDReferenceType", "idrt_Electronics") + Prop("RefID", "E1") +
                                               Prop("LoftParameterTop", "2") + Prop("LoftParameterBtm", "1.5"))));

// B1 is a vent flagged as a sound bore and B2 stands in the sound-bore section, so the two routes
// into the sound-bore list are both covered. The build of Q1 refers to S1, an identifier that the
// shell text uses too.
const std::string kEarCustom = CustomFile(
    Vents("VentList", {Prop("ID", "V2"), Prop("ID", "V3"), Prop("ID", "B1") + Prop("SoundBore", "True")}) +
    Vents("SoundBoreList", {Prop("ID", "B2")}) +
    VersionedText("BoolShapesList", "1.11",
                  Objects("ShapeList", "TShapeItem", {Prop("ID", "S1")}) +
                      Objects("SequenceList", "TSeqItem",
                              {Prop("ID", "Q1") + Objects("Builds", "TBuildItem", {Prop("ShapeID", "S1")})})) +
    VersionedText("TipFittingsList", "1.11", Objects("TipList", "TTipFittingItem", {Prop("ID", "T1")})) +
    VersionedText("Earmould", "1.11", Objects("EarmouldTypeList", "TEarmouldTypeItem", {Prop("ID", "EM1")})));

}  // namespace

TEST_F(ImportTest, RestrictsByApplication) {
  WriteTextFile(shell_ + "Custom.xml", kShellCustom);
  WriteTextFile(ear_ + "Custom.xml", kEarCustom);
  Import();

  // V2 is in both files but is stored once. B1 is absent because its flag sends it to the sound
  // bores.
  EXPECT_EQ(Ids(*file_.GetVents()), "V1,V2,V3");
  // An entry found in the shell file alone is limited to the categories not named "BTE", here C1
  // and C3. One from the ear-mould file alone is limited to C2.
  EXPECT_EQ(Restriction(*file_.GetVents()->Items(0)->GetRestriction()), "hircCategory:C1,C3");
  EXPECT_EQ(Restriction(*file_.GetVents()->Items(1)->GetRestriction()), "hircNone") << "a vent of both";
  EXPECT_EQ(Restriction(*file_.GetVents()->Items(2)->GetRestriction()), "hircCategory:C2");
  // Neither input mentions FollowSurface, so the value true does not come from the files.
  EXPECT_TRUE(file_.GetVents()->Items(0)->FollowSurface);
  EXPECT_TRUE(file_.GetVents()->Items(2)->FollowSurface);
  EXPECT_EQ(Ids(*file_.GetSoundBores()), "B1,B2");

  // Unlike vents, tip fittings with the same identifier are not merged. The ear-mould one gets a
  // prefix, so each of the two can carry its own restriction.
  EXPECT_EQ(Ids(*file_.GetTipFittings()), "T1,OVK_Tip_Fitting_T1");
  EXPECT_EQ(Restriction(*file_.GetTipFittings()->Items(0)->GetRestriction()), "hircCategory:C1,C3");
  EXPECT_EQ(Restriction(*file_.GetTipFittings()->Items(1)->GetRestriction()), "hircCategory:C2");

  TCustomShapesList& shapes = *file_.GetCustomShapes();
  ASSERT_EQ(shapes.ShapeCount(), 2);
  EXPECT_EQ(shapes.GetShape(1)->ID, "OVK_Custom_Shapes_S1");
  EXPECT_EQ(Ids(shapes), "Q1,Q2,OVK_Custom_Shapes_Q1");
  EXPECT_EQ(Restriction(*shapes.GetSequence(0)->GetRestriction()), "hircCategory:C1,C3");
  // The selected electronics take the place of the category restriction that Q1 from the same file
  // receives.
  EXPECT_EQ(Restriction(*shapes.GetSequence(1)->GetRestriction()), "hircFaceplateSystem:E1,E2");
  EXPECT_EQ(Restriction(*shapes.GetSequence(2)->GetRestriction()), "hircCategory:C2");
  // The build has to follow the renaming of its shape. With the plain S1 it would point to the
  // shape from the shell file.
  EXPECT_EQ(shapes.GetSequence(2)->GetBuild(0)->ShapeID, "OVK_Custom_Shapes_S1");

  // Step vents stay unrestricted although the shell file alone contains one.
  EXPECT_EQ(Restriction(*file_.GetStepVents()->Items(0)->GetRestriction()), "hircNone");
  EXPECT_EQ(Ids(*file_.GetWaxGuards()), "W1");
  // Ear-mould types land in the Shapes list, which is separate from the custom shapes checked
  // above.
  EXPECT_EQ(Ids(*file_.GetShapes()), "EM1");
  EXPECT_NE(sink_.LastText().find("was not updated"), std::string::npos) << sink_.LastText();
}

TEST_F(ImportTest, WithoutBTEEverythingIsUnrestricted) {
  // Must happen before Import, which looks at the category names. With C2 renamed, no category
  // called "BTE" is left.
  file_.GetCategories()->Items(1)->Name = "ITE";
  WriteTextFile(shell_ + "Custom.xml", kShellCustom);
  WriteTextFile(ear_ + "Custom.xml", kEarCustom);
  Import();
  // These are V1 and V3, each found in one file alone, which would otherwise be limited to C1,C3
  // and to C2.
  for (TVent* v : {file_.GetVents()->Items(0), file_.GetVents()->Items(2)})
    EXPECT_EQ(Restriction(*v->GetRestriction()), "hircNone") << v->ID;
  EXPECT_EQ(Restriction(*file_.GetCustomShapes()->GetSequence(0)->GetRestriction()), "hircNone");
  EXPECT_EQ(Restriction(*file_.GetTipFittings()->Items(1)->GetRestriction()), "hircNone");
}

TEST_F(ImportTest, SecondImportAddsOnlyGeneralEntries) {
  WriteTextFile(shell_ + "Custom.xml", kShellCustom);
  WriteTextFile(ear_ + "Custom.xml", kEarCustom);
  Import();
  // The single overlay of the input gives two entries, one with an identifier made from the prefix
  // and its name, and one under its own identifier.
  EXPECT_EQ(Ids(*file_.GetOverlays()), "P_Overlays_Grid,O1");
  // The default entry becomes DEFAULT, and the other identifier carries the value with two
  // decimals, so 0.6 is written as 0.60.
  EXPECT_EQ(Ids(*file_.GetShellThickness()), "DEFAULT,P_ShellThickness_0.60");
  EXPECT_FLOAT_EQ(file_.GetShellThickness()->Items(0)->GetShellThickness(), 0.9f);
  // The reference type decides the restriction category: idrt_HASize with S becomes a size
  // restriction, and idrt_Electronics with E1, checked below, a faceplate-system restriction.
  EXPECT_EQ(Restriction(*file_.GetShellThickness()->Items(1)->GetRestriction()), "hircSize:S");
  EXPECT_EQ(Ids(*file_.GetLoftParameters()), "DEFAULT,P_LoftParameters_2.00_1.50");
  const TLoftParameters& loft = *file_.GetLoftParameters()->Items(1);
  EXPECT_FLOAT_EQ(loft.GetLoftParameterBottom(), 1.5f);
  // The input gives no loft method, so this value is not read from the file.
  EXPECT_EQ(loft.LoftMethod, hilm_TwoSplines);
  EXPECT_EQ(Restriction(*loft.GetRestriction()), "hircFaceplateSystem:E1");

  // A copy of the state after the first import, needed because the second import changes file_
  // itself.
  THearingInstrumentMaterialsFile first;
  first.Assign(file_);
  Import();
  std::vector<TBaseMaterialList*> before = first.Lists(), after = file_.Lists();
  // Lists() returns the lists of both catalogues in the same order, so equal indices stand for the
  // same kind. The two lists that do grow are left out and checked below.
  for (size_t i = 0; i < before.size(); ++i)
    if (after[i] != file_.GetShellThickness() && after[i] != file_.GetLoftParameters()) {
      EXPECT_EQ(Ids(*after[i]), Ids(*before[i])) << i;
    }
  EXPECT_EQ(file_.GetCustomShapes()->ShapeCount(), 2);
  // The second run adds one entry to each of these two lists, with an identifier ending in _0
  // instead of the value. DEFAULT is not repeated.
  EXPECT_EQ(Ids(*file_.GetShellThickness()), "DEFAULT,P_ShellThickness_0.60,P_ShellThickness_0");
  EXPECT_EQ(Ids(*file_.GetLoftParameters()), "DEFAULT,P_LoftParameters_2.00_1.50,P_LoftParameters_0");
}

// The four offsets stand for four outcomes: a model that can be moved, one already in the target
// folder, one whose file name is taken, and one that does not exist.
TEST_F(ImportTest, MovesOffsetTemplateModelsIntoTheSettingsFolder) {
  std::filesystem::create_directories(shell_ + "TemplateOffset");
  std::filesystem::create_directories(shell_ + "other");
  std::filesystem::create_directories(prog_ + "Settings/TemplateOffset");
  const std::string settled = prog_ + "Settings/TemplateOffset/b.stl";
  WriteTextFile(shell_ + "a.stl", "model a");
  WriteTextFile(shell_ + "other/a.stl", "another model a");
  WriteTextFile(settled, "model b");
  TvoTemplateOffsetSettings settings;
  // The order matters: the first a.stl takes the name in the target folder, so the a.stl from the
  // other folder finds it occupied.
  for (const std::string& name : {shell_ + "a.stl", settled, shell_ + "other/a.stl", shell_ + "missing.stl"}) {
    auto offset = std::make_unique<TvoTemplateOffset>();
    offset->ID = name;
    offset->FileName = name;
    settings.GetTemplateOffsets()->AddTemplateOffset(std::move(offset));
  }
  settings.SaveToFile(shell_ + "TemplateOffset/TemplateOffset.xml");
  WriteTextFile(shell_ + "Custom.xml", CustomFile(""));
  Import();  // the ear-mould folder has no Custom.xml

  TTemplateOffsetList& list = *file_.GetTemplateOffset();
  ASSERT_EQ(list.Count(), 4);
  // The catalogue stores the path with backslashes behind the program folder, whereas the file
  // itself is looked up with slashes, so the two spellings differ on purpose.
  const std::string moved = prog_ + "Settings\\TemplateOffset\\a.stl";
  EXPECT_EQ(list.Items(0)->FileName, moved);
  EXPECT_EQ(ReadTextFile(prog_ + "Settings/TemplateOffset/a.stl"), "model a");
  // Together with the content check above this tells a move from a copy.
  EXPECT_FALSE(FileExists(shell_ + "a.stl")) << "moved";
  EXPECT_EQ(list.Items(1)->FileName, settled) << "already in place";
  EXPECT_EQ(ReadTextFile(settled), "model b");
  // On a name clash the stored path stays as it was and neither file is overwritten.
  EXPECT_EQ(list.Items(2)->FileName, shell_ + "other/a.stl") << "a model of that name is there";
  EXPECT_EQ(ReadTextFile(shell_ + "other/a.stl"), "another model a");
  EXPECT_NE(sink_.LastText().find("another model of that name"), std::string::npos) << sink_.LastText();
  // A model that cannot be found keeps its path and does not stop the import.
  EXPECT_EQ(list.Items(3)->FileName, shell_ + "missing.stl");
  // The shell file has no thickness section, yet the list still gets its DEFAULT entry.
  EXPECT_EQ(Ids(*file_.GetShellThickness()), "DEFAULT");
}

TEST_F(ImportTest, TemplateModelNamesStayInsideTheSettingsFolder) {
  std::filesystem::create_directories(shell_ + "TemplateOffset");
  WriteTextFile(shell_ + "evil.stl", "model");
  TvoTemplateOffsetSettings settings;
  auto offset = std::make_unique<TvoTemplateOffset>();
  // A stored Windows path: only its final name is taken.
  offset->FileName = shell_ + "sub\\..\\evil.stl";
  // The stored path passes through this folder before it steps back up, so the folder must exist
  // for the path to resolve where each part is looked up.
  std::filesystem::create_directories(shell_ + "sub");
  settings.GetTemplateOffsets()->AddTemplateOffset(std::move(offset));
  settings.SaveToFile(shell_ + "TemplateOffset/TemplateOffset.xml");
  // Neither folder has a Custom.xml in this test, and the template offsets are imported all the
  // same.
  Import();
  EXPECT_EQ(file_.GetTemplateOffset()->Items(0)->FileName, prog_ + "Settings\\TemplateOffset\\evil.stl");
  EXPECT_TRUE(FileExists(prog_ + "Settings/TemplateOffset/evil.stl"));
}

// The profile file holds two points for Oval, so a count of 2 means that reading replaces the
// points; adding to points already present would give 4.
TEST(MaterialsProfiles, LoadingTwiceKeepsOneCopyOfThePoints) {
  TTempDir dir;
  const std::string profiles = dir.File("Profiles.xml");
  WriteTextFile(profiles,
                "<Primitives2D ver=\"1.1\"><polylinelist><polyline><name>Oval</name><closed>Yes</closed>"
                "<pointlist><point x=\"1\" y=\"2\" z=\"0\"/><point x=\"3\" y=\"4\" z=\"0\"/></pointlist>"
                "</polyline></polylinelist></Primitives2D>");
  THearingInstrumentMaterialsFile file;
  TVent* vent = file.GetVents()->Items(file.GetVents()->AddNew());
  auto data = std::make_unique<TCollectionVentData>();
  data->ProfilesFile = profiles;
  // The second name has no polyline in the file. It must end with zero points and must not raise
  // an error.
  for (const char* name : {"Oval", "Missing"}) {
    auto item = std::make_unique<TVentProfileItem>();
    item->RefName = name;
    data->AddProfile(std::move(item));
  }
  vent->VentData = std::move(data);
  // A vent whose data has no profiles, which LoadProfiles has to pass over.
  file.GetVents()->Items(file.GetVents()->AddNew())->VentData = std::make_unique<TStandardVentData>();
  // The loader is given the panel folder and finds Settings/Materials.xml below it by itself.
  std::filesystem::create_directories(dir.File("panel/Settings"));
  file.SaveToFile(dir.File("panel/Settings/Materials.xml"));

  THearingInstrumentMaterialsFile loaded;
  ASSERT_TRUE(LoadMaterialsFileFromFolder(loaded, dir.File("panel") + "/"));
  loaded.GetVents()->LoadProfiles();
  // The cast yields null if loading did not restore the concrete class of the vent data.
  auto* read = dynamic_cast<TCollectionVentData*>(loaded.GetVents()->Items(0)->VentData.get());
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->GetProfile(0)->PointCount(), 2);
  const TVector3fClass& point = *read->GetProfile(0)->GetPoint(1);
  EXPECT_EQ(Xyz({point.X, point.Y, point.Z}), Xyz({3, 4, 0}));
  EXPECT_EQ(read->GetProfile(1)->PointCount(), 0);
  // The return value reports the missing file, and the catalogue loaded before must survive the
  // failed attempt.
  EXPECT_FALSE(LoadMaterialsFileFromFolder(loaded, dir.File("nowhere") + "/"));
  EXPECT_EQ(loaded.GetVents()->Count(), 2) << "a missing file changes nothing";
}
