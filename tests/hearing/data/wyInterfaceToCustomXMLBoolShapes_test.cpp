/*
 * Checks the reader of the BoolShapesList section, which takes an older layout of plain elements
 * when ver is empty and nested typed objects under 1.10 and 1.11. The helpers build section text,
 * the tests write it to file_, and constructing TCustomBoolShapesXML loads it. Both layouts end in
 * the same model: a shape owns its ShapeData, which for geometry on a shell owns a geometry and a
 * placement, and the placement owns an orientation. Reading errors keep the parts finished before
 * them and go to sink_. The last tests cover writing, deep copies and editing in memory.
 */
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"

#include <gtest/gtest.h>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// Sets the text fields to recognisable values, with a decimal comma in FontSize and points
// elsewhere. The obsolete argument goes in as given, so a test can pass an empty or unreadable
// answer.
std::string TextShape(const std::string& id, const std::string& obsolete = "No") {
  return El("BoolShape",
            El("ID", id) + El("Name", kMereniUtf8Spelled) + El("Description", "Logo") + El("Obsolete", obsolete) +
                El("ShapeType", "GeometryOnShell") +
                El("GeometryOnShellData",
                   El("GeometryType", "text") +
                       El("TextData", El("Caption", "AB12") + El("IsReadOnly", "Yes") + El("FontType", "COUR.TTF") +
                                          El("FontSize", "5,5") + El("Depth", "0.3") + El("Subdivisions", "2") +
                                          El("ExtraSpaceBetweenChars", "0.2") + El("Mirror", "No") +
                                          El("UpsideDown", "Yes")) +
                       El("PlacementType", "UserPlacement") +
                       El("UserPlacementData",
                          El("PlacementHint", "Place the text") + El("PlacementVar", "#SELECTION_1") +
                              El("OrientationType", "Float") +
                              El("FloatData", El("BoolNormal", "Surface") + El("BoolConstHeight", "No") +
                                                  El("BoolCutDepth", "1.5") + El("BoolHeight", "-0.3")))));
}

// Spells the shape type in capitals and the geometry type with a capital, unlike TextShape, so
// that reading both shapes proves these names are matched without regard to case.
std::string FileShape(const std::string& id) {
  return El("BoolShape",
            El("ID", id) + El("Name", "File") + El("Description", "") + El("Obsolete", "No") +
                El("ShapeType", "GEOMETRYONSHELL") +
                El("GeometryOnShellData",
                   El("GeometryType", "File") + El("FileData", El("FileName", "#START_DIR\\logo.stl")) +
                       El("PlacementType", "UserPlacement") +
                       El("UserPlacementData", El("PlacementHint", "") + El("PlacementVar", "#SELECTION_2") +
                                                   El("OrientationType", "LockToPlaneCut") +
                                                   El("LockToPlaneCutData",
                                                      El("BoolNormal", "Surface") + El("BoolConstHeight", "Yes") +
                                                          El("BoolCutDepth", "1") + El("BoolHeight", "0") +
                                                          El("DistToPlaneCut", "2.5") + El("AngleToPlaneCut", "30")))));
}

// The data argument is the complete data element that belongs to the type; passing an empty text
// leaves it out, which the error cases rely on.
std::string SimpleShape(const std::string& id, const std::string& type, const std::string& data) {
  return El("BoolShape", El("ID", id) + El("Name", id) + El("Description", "") + El("Obsolete", "No") +
                             El("ShapeType", type) + data);
}

std::string Sequence(const std::string& id, const std::string& builds) {
  return El("BuildSeq", El("ID", id) + El("Name", kMereniUtf8Spelled) + builds);
}

// DoBuild takes the older spelling, such as OptionalNo; the versioned layout stores the
// enumeration name, ot_OptionalNo.
std::string Build(const std::string& shape, const std::string& doBuild) {
  return El("Build", El("ShapeID", shape) + El("DoBuild", doBuild));
}

// The ver attribute is written even when empty, and empty is what selects the older layout. A
// section with no ver at all is a different case and is written out by hand in its test.
std::string Section(const std::string& content, const std::string& ver = "") {
  return "<BoolShapesList ver=\"" + ver + "\">" + content + "</BoolShapesList>";
}

// The collected part comes last, so with nothing collected the expected message ends in "Error
// string = " with its trailing space.
std::string Syntax(const std::string& error, const std::string& collected = "") {
  return "Unable to open/read XML file, syntax error: " + error + ", Error string = " + collected;
}

// A versioned section: one text shape with its placement, one ID tag with a
// text line, and a sequence for selected electronics.
std::string HandWrittenSection(const std::string& ver, const std::string& shapeName) {
  // Some values are left out on purpose: with no BoolCutDepth and no TextUpVector, the tests can
  // check what an object keeps when the file says nothing. The shape and the sequence take their
  // name from the caller because its decoding depends on the version; the tag text and the build's
  // ShapeID are coded the same way for both.
  return Section(
      Prop("BuildSelectionVar", "#SELECTION_9") + "<List name=\"ShapeList\"><Object type=\"TShapeItem\">" +
          Prop("Name", shapeName) + Prop("Active", "True") + Prop("ID", "S1") +
          "<Object name=\"ShapeData\" type=\"TstGeometryOnShellData\"><Object name=\"GeometryData\" "
          "type=\"TgtTextData\">" +
          Prop("Caption", "99") + "</Object><Object name=\"PlacementData\" type=\"TptUserPlacementData\">" +
          Prop("PlacementVar", "#SELECTION_3") + Prop("MultiLanguageID", "HINT_1") +
          "<Object name=\"OrientationData\" type=\"TotLockToPlaneCutData\">" + Prop("DistToPlaneCut", "0.5") +
          "</Object></Object></Object></Object><Object type=\"TShapeItem\">" + Prop("ID", "T1") +
          "<Object name=\"ShapeData\" type=\"TstIDTagData\">" + Prop("TagFile", "tag.xml") +
          Prop("PlacementType", "idtpt_OffsetFromSelection") +
          "<List name=\"TextList\"><Object type=\"TIDTagTextItem\">" + Prop("Text", kMereniUtf8Spelled) +
          "<Vector name=\"TextOrigin\" x=\"1\" y=\"2\" z=\"3\"/>" +
          "<Vector name=\"TextRightVector\" x=\"0\" y=\"0\" z=\"1\"/></Object></List></Object></Object></List>" +
          "<List name=\"SequenceList\"><Object type=\"TSeqItem\">" + Prop("ID", "Q1") + Prop("Name", shapeName) +
          Prop("OnlyForSelectededElectronics", "True") +
          "<List name=\"SelectedElectronics\"><Object type=\"TvoWideStringClass\">" + Prop("Value", "E1") +
          "</Object><Object type=\"TvoWideStringClass\">" + Prop("Value", "E2") +
          "</Object></List><List name=\"Builds\"><Object type=\"TBuildItem\">" + Prop("ShapeID", kMereniUtf8Spelled) +
          Prop("DoBuild", "ot_OptionalNo") + "</Object></List></Object></List>",
      ver);
}

// Adds nothing of its own: file_, dir_ and sink_ come from the base fixture.
class BoolShapesTest : public TCustomXMLFileTest {};

}  // namespace

TEST_F(BoolShapesTest, ReadsTheOlderLayoutIntoShapesAndSequences) {
  // BuildSeqList stands before the shapes, as this layout requires; the error cases show what
  // happens when it follows them. The five shapes cover the three known types, with shell geometry
  // once as text and once as a file, and one type the reader does not know.
  WriteTextFile(
      file_,
      CustomFile(Section(
          El("BuildSeqList",
             Sequence("Q1", Build("S1", "OptionalNo") + Build("S2", "")) + Sequence("Q2", Build("S3", "optionalyes"))) +
          TextShape("S1") + FileShape("S2") + SimpleShape("S3", "IDTag", El("IDTagData", El("TagFile", "tag.txt"))) +
          SimpleShape("S4", "FaceplateFixture",
                      El("FaceplateFixtureData", El("FixtureFile", "fix.stl") + El("DistToPlaneCut", "0.8"))) +
          SimpleShape("S5", "Hologram", ""))));
  TCustomBoolShapesXML shapes(file_);
  EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
  EXPECT_EQ(shapes.ErrorText, "");
  // The flag is false for the older layout, yet the names below are decoded all the same, so it
  // does not tell whether texts were decoded here.
  EXPECT_FALSE(shapes.IsUtf8());
  ASSERT_EQ(shapes.ShapeCount(), 5);

  const TShapeItem& text = *shapes.GetShape(0);
  EXPECT_EQ(text.ID, "S1");
  EXPECT_EQ(text.Name, "Měření");
  EXPECT_TRUE(text.Active);
  // The pointer cast gives null for another class, and ASSERT_NE then ends the test before the
  // pointer is used.
  auto* shell = dynamic_cast<TstGeometryOnShellData*>(text.ShapeData.get());
  ASSERT_NE(shell, nullptr);
  auto* caption = dynamic_cast<TgtTextData*>(shell->GeometryData.get());
  ASSERT_NE(caption, nullptr);
  EXPECT_EQ(caption->Caption, "AB12");
  EXPECT_TRUE(caption->IsReadOnly);
  EXPECT_EQ(caption->FontType, "COUR.TTF");
  EXPECT_FLOAT_EQ(caption->FontSize, 5.5f);
  EXPECT_EQ(caption->Subdivisions, 2);
  EXPECT_TRUE(caption->UpsideDown);
  auto* user = dynamic_cast<TptUserPlacementData*>(shell->PlacementData.get());
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->PlacementHint, "Place the text");
  EXPECT_EQ(user->PlacementVar, "#SELECTION_1");
  auto* floating = dynamic_cast<TotFloatData*>(user->OrientationData.get());
  ASSERT_NE(floating, nullptr);
  EXPECT_EQ(floating->BoolNormal, bnt_Surface);
  EXPECT_FALSE(floating->BoolConstHeight);
  EXPECT_FLOAT_EQ(floating->BoolCutDepth, 1.5f);
  EXPECT_FLOAT_EQ(floating->BoolHeight, -0.3f);

  auto* fileShell = dynamic_cast<TstGeometryOnShellData*>(shapes.GetShape(1)->ShapeData.get());
  ASSERT_NE(fileShell, nullptr);
  // A cast to a reference throws std::bad_cast on the wrong class, which GoogleTest reports as a
  // failure, so no separate check of the class is needed.
  EXPECT_EQ(dynamic_cast<TgtFileData&>(*fileShell->GeometryData).FileName, "#START_DIR\\logo.stl");
  auto& lock = dynamic_cast<TotLockToPlaneCutData&>(
      *dynamic_cast<TptUserPlacementData&>(*fileShell->PlacementData).OrientationData);
  EXPECT_FLOAT_EQ(lock.DistToPlaneCut, 2.5f);
  EXPECT_FLOAT_EQ(lock.AngleToPlaneCut, 30.0f);

  auto& tag = dynamic_cast<TstIDTagData&>(*shapes.GetShape(2)->ShapeData);
  EXPECT_EQ(tag.TagFile, "tag.txt");
  EXPECT_EQ(tag.TextCount(), 0);
  // The file names no placement for the tag, so this is the value a new TstIDTagData starts with.
  EXPECT_EQ(tag.PlacementType, idtpt_OffsetFromPlaneCut);
  auto& fixture = dynamic_cast<TstFaceplateFixtureData&>(*shapes.GetShape(3)->ShapeData);
  EXPECT_EQ(fixture.FixtureFile, "fix.stl");
  EXPECT_FLOAT_EQ(fixture.DistToPlaneCut, 0.8f);
  EXPECT_EQ(shapes.GetShape(4)->ShapeData, nullptr) << "an unknown shape type is still added";
  EXPECT_EQ(shapes.GetShape(5), nullptr);

  ASSERT_EQ(shapes.SequenceCount(), 2);
  const TSeqItem& q1 = *shapes.GetSequence(0);
  EXPECT_EQ(q1.Name, "Měření");
  ASSERT_EQ(q1.BuildCount(), 2);
  EXPECT_EQ(q1.GetBuild(0)->ShapeID, "S1");
  EXPECT_EQ(q1.GetBuild(0)->DoBuild, ot_OptionalNo);
  // S2 was written with an empty DoBuild, which counts as yes. The second sequence below shows
  // that "optionalyes" is accepted in lower case.
  EXPECT_EQ(q1.GetBuild(1)->DoBuild, ot_Yes);
  EXPECT_EQ(q1.GetBuild(2), nullptr);
  EXPECT_EQ(shapes.GetSequence(1)->GetBuild(0)->DoBuild, ot_OptionalYes);
  EXPECT_EQ(shapes.BuildSelectionVar, "");
}

TEST_F(BoolShapesTest, OlderLayoutErrorsEndTheReadingKeepingWhatWasRead) {
  // A valid list with one sequence, reused so that a case can fail for a reason in its shapes
  // alone.
  const std::string seqList = El("BuildSeqList", Sequence("Q1", Build("S1", "Yes")));
  // The counts say what survives the error. Shapes are read before sequences although the list
  // stands first in the file: a fault in a shape leaves 0 sequences even with a valid list, while
  // a fault in the list keeps the shapes. An item that fails is itself dropped, so Q2 without
  // builds leaves just Q1. An unreadable Obsolete does not stop the reading; its text is
  // collected, and S1 is still added.
  struct TCase {
    const char* Name;
    std::string Content;
    int32_t Shapes;
    int32_t Sequences;
    std::string Message;  // empty: none
  } cases[] = {
      // "BuildSeqList" after the shapes is taken as one more shape.
      {"list after shapes", TextShape("S1") + TextShape("S2") + seqList, 2, 0, Syntax("cannot find ID")},
      {"no shape", seqList, 0, 0, Syntax("cannot find first BoolShape")},
      {"no sequence list", TextShape("S1"), 1, 0, Syntax("cannot find BuildSeqList")},
      {"empty sequence list", El("BuildSeqList", "") + TextShape("S1"), 1, 0, Syntax("cannot find first BuildSeq")},
      {"sequence without builds",
       El("BuildSeqList", Sequence("Q1", Build("S1", "No")) + Sequence("Q2", "")) + TextShape("S1"), 1, 1,
       Syntax("cannot find first Build")},
      {"missing shell data", SimpleShape("S1", "GeometryOnShell", ""), 0, 0, Syntax("cannot find GeometryOnShellData")},
      {"missing ID-tag data", SimpleShape("S1", "IDTag", ""), 0, 0, Syntax("cannot find IDTagData")},
      {"missing fixture data", SimpleShape("S1", "FaceplateFixture", ""), 0, 0,
       Syntax("cannot find FaceplateFixtureData")},
      {"bad number",
       SimpleShape("S1", "FaceplateFixture",
                   El("FaceplateFixtureData", El("FixtureFile", "f") + El("DistToPlaneCut", "far"))),
       0, 0, Syntax("'far' is not a valid floating point value")},
      // Collected syntax errors are shown only with an exception.
      {"syntax error and exception", seqList + TextShape("S1", "Maybe") + SimpleShape("S2", "IDTag", ""), 1, 0,
       Syntax("cannot find IDTagData", "Syntax error: cannot read Obsolete [Yes, No], ")},
      {"syntax error alone", seqList + TextShape("S1", "Maybe"), 1, 1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    sink_.Clear();
    WriteTextFile(file_, CustomFile(Section(c.Content)));
    TCustomBoolShapesXML shapes(file_);
    EXPECT_EQ(shapes.ShapeCount(), c.Shapes);
    EXPECT_EQ(shapes.SequenceCount(), c.Sequences);
    // One failed load gives exactly one message, however many syntax errors were collected before
    // it.
    EXPECT_EQ(sink_.Count(), c.Message.empty() ? 0u : 1u);
    if (!c.Message.empty()) {
      EXPECT_EQ(sink_.LastText(), c.Message);
    }
  }
}

TEST_F(BoolShapesTest, ObsoleteSetsTheShapeInactiveEmptyIncluded) {
  // An empty answer counts as yes, as it does for DoBuild, and so makes the shape inactive. An
  // unreadable one such as "Maybe" leaves the shape active.
  struct TCase {
    const char* Obsolete;
    bool Active;
  } cases[] = {{"Yes", false}, {"", false}, {"no", true}, {"Maybe", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Obsolete);
    WriteTextFile(file_,
                  CustomFile(Section(El("BuildSeqList", Sequence("Q", Build("S", ""))) + TextShape("S", c.Obsolete))));
    TCustomBoolShapesXML shapes(file_);
    ASSERT_EQ(shapes.ShapeCount(), 1);
    EXPECT_EQ(shapes.GetShape(0)->Active, c.Active);
  }
}

TEST_F(BoolShapesTest, VersionedSectionsReadNestedObjectsAndDecodeByVersion) {
  // Both cases store the same coded name. Version 1.10 decodes it to the accented word, and 1.11
  // takes the stored text as it is.
  struct TCase {
    const char* Ver;
    std::string StoredName;
    std::string Name;
  } cases[] = {{"1.10", kMereniUtf8Spelled, "Měření"}, {"1.11", kMereniUtf8Spelled, kMereniUtf8Spelled}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Ver);
    WriteTextFile(file_, CustomFile(HandWrittenSection(c.Ver, c.StoredName)));
    TCustomBoolShapesXML shapes(file_);
    EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
    EXPECT_EQ(shapes.IsUtf8(), std::string(c.Ver) == "1.10");
    EXPECT_EQ(shapes.BuildSelectionVar, "#SELECTION_9");
    ASSERT_EQ(shapes.ShapeCount(), 2);
    EXPECT_EQ(shapes.GetShape(0)->Name, c.Name);
    auto& shell = dynamic_cast<TstGeometryOnShellData&>(*shapes.GetShape(0)->ShapeData);
    EXPECT_EQ(dynamic_cast<TgtTextData&>(*shell.GeometryData).Caption, "99");
    auto& user = dynamic_cast<TptUserPlacementData&>(*shell.PlacementData);
    EXPECT_EQ(user.MultiLanguageID, "HINT_1");
    auto& lock = dynamic_cast<TotLockToPlaneCutData&>(*user.OrientationData);
    EXPECT_FLOAT_EQ(lock.DistToPlaneCut, 0.5f);
    EXPECT_FLOAT_EQ(lock.BoolCutDepth, 1.9f) << "defaults of the orientation base";

    // ID-tag texts and builds are UTF-8 coded under both versions.
    auto& tag = dynamic_cast<TstIDTagData&>(*shapes.GetShape(1)->ShapeData);
    EXPECT_EQ(tag.PlacementType, idtpt_OffsetFromSelection);
    ASSERT_EQ(tag.TextCount(), 1);
    // The tag has a single line, so the last text is also the first.
    const TIDTagTextItem& line = *tag.LastText();
    EXPECT_EQ(line.Text, "Měření");
    EXPECT_EQ(Xyz(line.TextOrigin), Xyz({1, 2, 3}));
    EXPECT_EQ(Xyz(line.TextUpVector), Xyz({0, 1, 0})) << "a missing vector keeps its value";
    EXPECT_EQ(Xyz(line.TextRightVector), Xyz({0, 0, 1}));

    ASSERT_EQ(shapes.SequenceCount(), 1);
    const TSeqItem& seq = *shapes.GetSequence(0);
    // The sequence name follows the same rule by version as the shape name, unlike the ShapeID of
    // its build below.
    EXPECT_EQ(seq.Name, c.Name);
    EXPECT_TRUE(seq.GetOnlyForSelectededElectronics());
    ASSERT_EQ(seq.ElectronicsCount(), 2);
    EXPECT_EQ(seq.GetElectronics(1), "E2");
    ASSERT_EQ(seq.BuildCount(), 1);
    EXPECT_EQ(seq.GetBuild(0)->ShapeID, "Měření");
    EXPECT_EQ(seq.GetBuild(0)->DoBuild, ot_OptionalNo);
  }
}

TEST_F(BoolShapesTest, OtherVersionsAndBrokenVersionedSections) {
  // An unknown version is skipped without a message: nothing is read, and the count of 0 messages
  // below covers this load and the next.
  WriteTextFile(file_, CustomFile(HandWrittenSection("1.12", "X")));
  EXPECT_EQ(TCustomBoolShapesXML(file_).ShapeCount(), 0);
  WriteTextFile(file_, CustomFile("<BoolShapesList>" + TextShape("S") + "</BoolShapesList>"));
  EXPECT_EQ(TCustomBoolShapesXML(file_).ShapeCount(), 0) << "a missing ver is not an empty one";
  EXPECT_EQ(sink_.Count(), 0u);

  // A broken object keeps the shapes before it and shows the layer's message.
  WriteTextFile(file_, CustomFile(Section("<List name=\"ShapeList\"><Object type=\"TShapeItem\">" + Prop("ID", "A") +
                                              "</Object><Object type=\"TShapeItem\"><Object name=\"ShapeData\" "
                                              "type=\"TNoSuchShape\"/></Object></List>",
                                          "1.11")));
  // The second shape fails inside its ShapeData, at a class name that is not registered. The whole
  // shape is dropped, not just its data, so one shape is left.
  TCustomBoolShapesXML shapes(file_);
  ASSERT_EQ(shapes.ShapeCount(), 1);
  EXPECT_EQ(shapes.GetShape(0)->ID, "A");
  EXPECT_EQ(sink_.LastText(), "Unable to locate class type TNoSuchShape");

  // Cleared so that the count of 1 below belongs to the malformed file alone.
  sink_.Clear();
  WriteTextFile(file_, "<CustomSettings><BoolShapesList ver=\"\">");
  EXPECT_EQ(TCustomBoolShapesXML(file_).ShapeCount(), 0);
  EXPECT_EQ(sink_.Count(), 1u) << "a malformed file is reported";
  // A file that is not there throws out of the constructor, where a malformed one is shown as a
  // message and gives an empty object.
  EXPECT_THROW(TCustomBoolShapesXML(dir_.File("missing.xml")), Exception);
}

TEST_F(BoolShapesTest, WrittenSectionIsWellFormedAndReadsBackEqual) {
  // Loaded as 1.10, so the names are decoded in memory; written as 1.11 below, where they are read
  // back as stored. Equal names after the trip show that writer and reader agree on the newer
  // coding.
  WriteTextFile(file_, CustomFile(HandWrittenSection("1.10", kMereniUtf8Spelled)));
  TCustomBoolShapesXML shapes(file_);
  // Joins the two shapes from the file, so the written section also has to carry a shape on which
  // nothing was set. That makes the 3 expected below.
  shapes.AddShape(std::make_unique<TShapeItem>());
  WriteTextFile(file_, CustomFile(VersionedSection(shapes, "BoolShapesList", "1.11")));
  std::string text = ReadTextFile(file_);
  EXPECT_TRUE(XmllintAccepts(file_)) << text;
  // Two searches are needed: the flag's name has "Selecteded" in it, so the shorter name is not a
  // part of the longer one.
  EXPECT_EQ(text.find("OnlyForSelectededElectronics"), std::string::npos);
  EXPECT_EQ(text.find("SelectedElectronics"), std::string::npos);

  TCustomBoolShapesXML back(file_);
  EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
  ASSERT_EQ(back.ShapeCount(), 3);
  ASSERT_EQ(back.SequenceCount(), 1);
  EXPECT_EQ(back.GetShape(0)->Name, "Měření");
  // The values compare equal although the source has two electronics and the result none, so this
  // comparison says nothing about them and the count is checked on its own.
  EXPECT_EQ(Values(back), Values(shapes));
  EXPECT_EQ(back.GetSequence(0)->ElectronicsCount(), 0) << "the electronics are not written";
}

TEST_F(BoolShapesTest, CopiesMakeSeparatePartsOfTheSourcesKinds) {
  WriteTextFile(file_, CustomFile(HandWrittenSection("1.10", "N")));
  TCustomBoolShapesXML shapes(file_);
  const TShapeItem& source = *shapes.GetShape(0);

  TShapeItem shape;
  // The target starts with data of another kind than the source, so Assign has to replace the
  // object by one of the source's class; copying fields into the existing one would not do.
  shape.ShapeData = std::make_unique<TstIDTagData>();
  shape.Assign(source);
  EXPECT_EQ(Values(shape), Values(source));
  auto& shell = dynamic_cast<TstGeometryOnShellData&>(*shape.ShapeData);
  auto& sourceShell = dynamic_cast<const TstGeometryOnShellData&>(*source.ShapeData);
  // Different addresses show that the copy goes down into the nested parts. With a shared
  // geometry, an edit of one shape would change the other.
  EXPECT_NE(shell.GeometryData.get(), sourceShell.GeometryData.get());
  auto& user = dynamic_cast<TptUserPlacementData&>(*shell.PlacementData);
  EXPECT_NE(dynamic_cast<TotLockToPlaneCutData*>(user.OrientationData.get()), nullptr);

  TShapeItem tag;
  tag.Assign(*shapes.GetShape(1));
  auto& tagData = dynamic_cast<TstIDTagData&>(*tag.ShapeData);
  ASSERT_EQ(tagData.TextCount(), 1);
  // The text lines of a tag are copied as objects too, not shared between the two tags.
  EXPECT_NE(tagData.GetText(0), dynamic_cast<TstIDTagData&>(*shapes.GetShape(1)->ShapeData).GetText(0));
  EXPECT_EQ(Xyz(tagData.GetText(0)->TextOrigin), Xyz({1, 2, 3}));

  // A sequence: equal builds that are separate objects; Description stays.
  const TSeqItem& seq = *shapes.GetSequence(0);
  TSeqItem copy;
  copy.Description = "mine";
  // Two builds are added first, so the single build after Assign shows that the old ones were
  // replaced.
  copy.AddBuild(std::make_unique<TBuildItem>());
  copy.AddBuild(std::make_unique<TBuildItem>());
  copy.Assign(seq);
  EXPECT_EQ(copy.Description, "mine");
  EXPECT_EQ(copy.ID, "Q1");
  ASSERT_EQ(copy.BuildCount(), 1);
  EXPECT_NE(copy.GetBuild(0), seq.GetBuild(0));
  EXPECT_EQ(Values(*copy.GetBuild(0)), Values(*seq.GetBuild(0)));
  // Assign carries the flag and the electronics, though neither is written to XML.
  EXPECT_TRUE(copy.GetOnlyForSelectededElectronics());
  EXPECT_TRUE(copy.HasElectronics("E1") && copy.HasElectronics("E2"));

  // Electronics of a copied item are its own.
  copy.RemoveElectronics("E1");
  EXPECT_TRUE(seq.HasElectronics("E1"));
  // Assigning a binned sequence takes over both its bin state and its inactive state; CopyTo, by
  // contrast, revives the item it fills.
  TSeqItem binned;
  binned.SetInRecycleBin(/*value=*/true);
  copy.Assign(binned);
  EXPECT_TRUE(copy.GetInRecycleBin());
  EXPECT_FALSE(copy.Active);
}

TEST(BoolShapeItems, ElectronicsAndListEditing) {
  TOnlyForSelectedElectronicsItem item;
  item.AddElectronics("E1");
  item.AddElectronics("E1");
  // Differs in case and so counts as a new entry, while the repeated "E1" is ignored: the list is
  // E1, e1.
  item.AddElectronics("e1");
  EXPECT_EQ(item.ElectronicsCount(), 2) << "exact comparison, no duplicates";
  EXPECT_EQ(item.IndexOfElectronics("e1"), 1);
  // An index past either end reads as an empty text and does not throw.
  EXPECT_EQ(item.GetElectronics(2), "");
  EXPECT_EQ(item.GetElectronics(-1), "");
  // Removing a name that is not there changes nothing; removing E1 then leaves e1 alone.
  item.RemoveElectronics("E9");
  item.RemoveElectronics("E1");
  EXPECT_EQ(item.ElectronicsCount(), 1);
  EXPECT_FALSE(item.HasElectronics("E1"));

  TSeqItem seq;
  EXPECT_TRUE(seq.Active);
  EXPECT_EQ(seq.ID, "");
  for (const char* id : {"A", "B", "C"}) {
    auto build = std::make_unique<TBuildItem>();
    build->ShapeID = id;
    seq.AddBuild(std::move(build));
  }
  // Swapping the ends turns ABC into CBA. The next two calls use index 3, one past the end, and
  // are ignored; deleting index 1 then takes out B and leaves C and A.
  seq.ExchangeBuilds(0, 2);
  seq.ExchangeBuilds(0, 3);
  seq.DeleteBuild(3);
  seq.DeleteBuild(1);
  ASSERT_EQ(seq.BuildCount(), 2);
  EXPECT_EQ(seq.GetBuild(0)->ShapeID, "C");
  EXPECT_EQ(seq.GetBuild(1)->ShapeID, "A");

  // The base orientation and the floating one start with different cut depths, 1.9 and 2.0, so the
  // value after Assign shows which object it came from.
  TOrientationData orientation;
  TotFloatData floating;
  EXPECT_FLOAT_EQ(floating.BoolCutDepth, 2.0f);
  EXPECT_FLOAT_EQ(floating.BoolHeight, -0.2f);
  floating.Assign(orientation);
  EXPECT_FLOAT_EQ(floating.BoolCutDepth, 1.9f) << "orientation values copy between kinds";
}
