/*
 * Checks the reading of tip fittings and step vents from two layouts: an older one, with a fixed
 * element for each value, and a versioned one made of named properties and typed objects. The
 * tests write a file, construct a reader on it, and examine the items kept and the last message
 * shown. Content errors end the reading but leave the items finished before them, mostly without a
 * message. One test converts the older layout to the versioned one and compares the values; the
 * last works on items alone and fixes which values Assign copies.
 */
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"

#include <gtest/gtest.h>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// Builds one fitting of the older layout. The data block is passed separately from the type, so a
// test can pair a type with no block at all; fillTip can be given a word that the reader does not
// know.
std::string Fitting(const std::string& id, const std::string& type, const std::string& data,
                    const std::string& fillTip = "OptionalYes") {
  return El("TipFitting", El("ID", id) + El("Name", kMereniUtf8Spelled) + El("Description", "d") +
                              El("Obsolete", "No") + El("FillTip", fillTip) + El("AlignToTransducer", "") +
                              El("FittingType", type) + data);
}

// The values shared by both kinds of fitting data, placed at the front of either block. The last
// one has a decimal comma and must be read as 4.5.
const std::string kHead =
    El("LoftMethod", "1") + El("RefineDecimate", "Yes") + El("WeightFactorTop", "3") + El("WeightFactorBottom", "4,5");

// Takes the geometry as a finished element, since its attributes depend on the kind of geometry.
// Obsolete is Yes, so vents built here are read as inactive.
std::string StepVent(const std::string& id, const std::string& geometry) {
  return El("StepVent", El("ID", id) + El("Name", kMereniUtf8Spelled) + El("Description", "") + El("Obsolete", "Yes") +
                            geometry + El("PlaneHeight", "0.5") + El("FilletRadius", "1"));
}

// The attributes are passed as raw text so that a test can leave one out.
std::string Cylinder(const std::string& attributes) {
  return "<GeometryType " + attributes + ">Cylinder</GeometryType>";
}

// A complete cylinder with all four attributes; BtmFillet has a decimal comma and is read as 0.5.
const std::string kCylinder = Cylinder("TopDiameter=\"6\" BtmDiameter=\"3\" Height=\"4\" BtmFillet=\"0,5\"");

class TipFittingsTest : public TCustomXMLFileTest {};

}  // namespace

TEST_F(TipFittingsTest, ReadsTheOlderLayoutWithItsMissingAndEmptyValues) {
  WriteTextFile(
      file_,
      CustomFile("<TipFittingsList ver=\"\"><SelectionVar>#S</SelectionVar>" +
                 Fitting("N1", "normal", El("NormalData", kHead + El("VentExitClearance", ""))) +
                 Fitting("N2", "Normal",
                         El("NormalData", kHead + El("VentDown", "No") + El("SoundExitClearance", "") +
                                              El("VentExitClearance", "0.25"))) +
                 Fitting("P1", "Platau",
                         El("PlatauData", kHead + El("FileName", kMereniUtf8Spelled) + El("VentExitPositionX", ""))) +
                 Fitting("X1", "Cone", "") + "</TipFittingsList>"));
  // Four fittings are loaded, with the type spelled "normal" and "Normal" here and "NORMAL" in the
  // next test: the spelling's case does not matter.
  TCustomTipFittingsXML fittings(file_);
  EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
  EXPECT_EQ(fittings.SelectionVar, "");
  ASSERT_EQ(fittings.TipFittingCount(), 4);

  const TTipFittingItem& n1 = *fittings.GetTipFitting(0);
  EXPECT_EQ(n1.Name, "Měření");
  EXPECT_TRUE(n1.Active) << "Obsolete No";
  EXPECT_EQ(n1.FillTip, ot_OptionalYes);
  EXPECT_EQ(n1.AlignToTransducer, ot_Yes);
  EXPECT_EQ(n1.CompPlacement, nullptr);
  // The cast to a reference throws if the data is of another kind, so a wrongly chosen class fails
  // the test instead of being read as normal data.
  auto& normal = dynamic_cast<TftNormalData&>(*n1.FittingData);
  EXPECT_EQ(normal.LoftMethod, 1);
  EXPECT_TRUE(normal.RefineDecimate);
  EXPECT_FLOAT_EQ(normal.WeightFactorBottom, 4.5f);
  EXPECT_TRUE(normal.VentDown) << "missing VentDown";
  // Missing and empty differ: a missing clearance is -101, while an empty one is 0. N2 has the
  // empty SoundExitClearance and gets 0 below, so code that uses these values can tell the two
  // apart.
  EXPECT_FLOAT_EQ(normal.SoundExitClearance, -101.0f) << "missing";
  EXPECT_FLOAT_EQ(normal.VentExitClearance, 0.0f) << "empty";

  auto& n2 = dynamic_cast<TftNormalData&>(*fittings.GetTipFitting(1)->FittingData);
  EXPECT_FALSE(n2.VentDown);
  EXPECT_FLOAT_EQ(n2.SoundExitClearance, 0.0f);
  EXPECT_FLOAT_EQ(n2.VentExitClearance, 0.25f);

  auto& platau = dynamic_cast<TftPlatauData&>(*fittings.GetTipFitting(2)->FittingData);
  EXPECT_EQ(platau.FileName, "Měření");
  // A missing YFillCorrection gives 0, unlike the missing SoundExitPositionX, which gives -101.
  EXPECT_FLOAT_EQ(platau.YFillCorrection, 0.0f);
  EXPECT_FLOAT_EQ(platau.SoundExitPositionX, -101.0f);
  EXPECT_FLOAT_EQ(platau.VentExitPositionX, 0.0f);
  // The type "Cone" is unknown, yet the fitting is kept without data and no message appears. Users
  // of a fitting therefore have to expect null here.
  EXPECT_EQ(fittings.GetTipFitting(3)->FittingData, nullptr);
  // The valid indexes are 0 to 3; one past the end gives null and does not throw.
  EXPECT_EQ(fittings.GetTipFitting(4), nullptr);
}

TEST_F(TipFittingsTest, OlderLayoutErrors) {
  const std::string good = Fitting("N1", "NORMAL", El("NormalData", kHead));
  // Count shows where the reading stopped. In the first case a good fitting stands before and
  // after the bad one, and the result is 1, so the rest is given up and not just the bad fitting
  // skipped. An unknown FillTip word does not stop it: both fittings are kept, giving 2. If an
  // exception follows such a syntax error, as with the Bad element, the collected message is never
  // shown.
  struct TCase {
    const char* Name;
    std::string Content;
    int32_t Count;
    std::string Message;
  } cases[] = {
      // An empty number is an error here; the reading ends silently.
      {"empty YFillCorrection",
       good + Fitting("P1", "PLATAU", El("PlatauData", kHead + El("FileName", "f") + El("YFillCorrection", ""))) + good,
       1, ""},
      {"empty SoundExitPositionX",
       good + Fitting("P1", "PLATAU", El("PlatauData", kHead + El("FileName", "f") + El("SoundExitPositionX", ""))), 1,
       ""},
      {"missing data", good + Fitting("P1", "PLATAU", ""), 1, ""},
      {"no fitting", "", 0, ""},
      // Syntax errors are shown once everything is read.
      {"syntax error", good + Fitting("N2", "NORMAL", El("NormalData", kHead), "Sometimes"), 2,
       "Failed to load XML file: Syntax error: cannot read FillTip, [Yes, No, OptionalYes, OptionalNo], "},
      {"syntax error and exception", Fitting("N2", "NORMAL", El("NormalData", kHead), "Sometimes") + "<Bad/>", 1, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The last message would otherwise carry over from the case before, and the cases that expect
    // silence would fail.
    sink_.Clear();
    WriteTextFile(file_, CustomFile("<TipFittingsList ver=\"\">" + c.Content + "</TipFittingsList>"));
    // The constructor returns normally in all these cases; only the count and the message tell
    // that something went wrong.
    TCustomTipFittingsXML fittings(file_);
    EXPECT_EQ(fittings.TipFittingCount(), c.Count);
    EXPECT_EQ(sink_.LastText(), c.Message);
  }
}

TEST_F(TipFittingsTest, VersionedFittingsKeepTextsLiterallyUnder111) {
  for (const char* ver : {"1.10", "1.11"}) {
    SCOPED_TRACE(ver);
    // The versioned layout names the class of each nested object in its type attribute, and the
    // type "nil" stands for an empty pointer. Active is stored directly here, where the older
    // layout has Obsolete with the opposite sense.
    WriteTextFile(file_, CustomFile(std::string("<TipFittingsList ver=\"") + ver + "\">" + Prop("SelectionVar", "#T") +
                                    "<List name=\"TipList\"><Object type=\"TTipFittingItem\">" + Prop("ID", "P") +
                                    Prop("Active", "True") + Prop("FillTip", "ot_No") +
                                    "<Object name=\"CompPlacement\" type=\"nil\"/>"
                                    "<Object name=\"FittingData\" type=\"TftPlatauData\">" +
                                    Prop("FileName", kMereniUtf8Spelled) + Prop("YFillCorrection", "0.5") +
                                    "</Object></Object></List></TipFittingsList>"));
    TCustomTipFittingsXML fittings(file_);
    EXPECT_EQ(fittings.SelectionVar, "#T");
    ASSERT_EQ(fittings.TipFittingCount(), 1);
    const TTipFittingItem& fitting = *fittings.GetTipFitting(0);
    EXPECT_TRUE(fitting.Active);
    EXPECT_EQ(fitting.FillTip, ot_No);
    auto& platau = dynamic_cast<TftPlatauData&>(*fitting.FittingData);
    EXPECT_EQ(platau.FileName, std::string(ver) == "1.11" ? std::string(kMereniUtf8Spelled) : "Měření");
    EXPECT_FLOAT_EQ(platau.YFillCorrection, 0.5f);
    // LoftMethod is not in the file, so this is the default of new fitting data.
    EXPECT_EQ(platau.LoftMethod, 2);
  }
  EXPECT_EQ(sink_.Count(), 0u);

  // A placement object cannot be read back; the fittings before it stay.
  WriteTextFile(file_, CustomFile("<TipFittingsList ver=\"1.11\"><List name=\"TipList\">"
                                  "<Object type=\"TTipFittingItem\">" +
                                  Prop("ID", "A") +
                                  "</Object><Object type=\"TTipFittingItem\">"
                                  "<Object name=\"CompPlacement\" type=\"TCompPlacementItem\"/></Object>"
                                  "</List></TipFittingsList>"));
  // Only the fitting with ID A is complete before the placement object is met. The second fitting
  // is dropped whole, not kept without its placement.
  TCustomTipFittingsXML broken(file_);
  EXPECT_EQ(broken.TipFittingCount(), 1);
  EXPECT_EQ(sink_.Count(), 0u);
  // Only the missing file throws; the broken content above did not.
  EXPECT_THROW(TCustomTipFittingsXML(dir_.File("missing.xml")), Exception);
}

TEST_F(TipFittingsTest, StepVentsOfTheOlderLayout) {
  // Five vents are written: C, F and O can be read, B lacks one cylinder attribute, and Z is
  // correct but stands after B. A count of 3 thus proves that the reading stops at B, as skipping
  // B alone would give 4.
  WriteTextFile(file_, CustomFile("<StepVentList ver=\"\"><SelectionVar>#S</SelectionVar>" + StepVent("C", kCylinder) +
                                  StepVent("F", "<GeometryType FileName=\"" + std::string(kMereniUtf8Spelled) +
                                                    "\">cadfile</GeometryType>") +
                                  StepVent("O", "<GeometryType>Sphere</GeometryType>") +
                                  StepVent("B", Cylinder("TopDiameter=\"6\" BtmDiameter=\"3\" Height=\"4\"")) +
                                  StepVent("Z", kCylinder) + "</StepVentList>"));
  TCustomStepVentsXML vents(file_);
  EXPECT_EQ(sink_.Count(), 0u);
  EXPECT_EQ(vents.SelectionVar, "");
  // The step vent without "BtmFillet" ends the reading.
  ASSERT_EQ(vents.StepVentCount(), 3);
  const TStepVentItem& c = *vents.GetStepVent(0);
  EXPECT_FALSE(c.Active);
  EXPECT_EQ(c.Name, "Měření");
  auto& cylinder = dynamic_cast<TsvgtSVGeometryCylinderData&>(*c.Geometry);
  EXPECT_FLOAT_EQ(cylinder.TopDiameter, 6.0f);
  EXPECT_FLOAT_EQ(cylinder.BtmFillet, 0.5f);
  EXPECT_FLOAT_EQ(c.PlaneHeight, 0.5f);
  EXPECT_FLOAT_EQ(c.FilletRadius, 1.0f);
  // The older layout written here has no tilt or scale limits, so these are the defaults of a new
  // step vent.
  EXPECT_FLOAT_EQ(c.MinTilt, -40.0f);
  EXPECT_FLOAT_EQ(c.MaxYScale, 1.5f);
  // The file name is an attribute rather than an element, and is decoded from Utf8 all the same.
  // The type is matched without regard to case: "cadfile" here, "CADFILE" in the next test.
  EXPECT_EQ(dynamic_cast<TsvgtSVGeometryCADFileData&>(*vents.GetStepVent(1)->Geometry).FileName, "Měření");
  // An unknown geometry type leaves the pointer null but keeps the vent, whereas a missing
  // attribute of a known type ends the reading.
  EXPECT_EQ(vents.GetStepVent(2)->Geometry, nullptr);

  // Swapping 0 and 2 turns C, F, O into O, F, C. The two calls after it use indexes outside 0 to 2
  // and must change nothing.
  vents.ExchangeStepVents(0, 2);
  vents.ExchangeStepVents(0, 3);
  vents.DeleteStepVent(-1);
  EXPECT_EQ(vents.GetStepVent(0)->ID, "O");
  EXPECT_EQ(vents.StepVentCount(), 3);
}

TEST_F(TipFittingsTest, WrittenSectionsAreWellFormedAndReadBackEqual) {
  WriteTextFile(
      file_, CustomFile("<TipFittingsList ver=\"\">" +
                        Fitting("N1", "NORMAL", El("NormalData", kHead + El("VentDown", "No"))) +
                        Fitting("P1", "PLATAU", El("PlatauData", kHead + El("FileName", "p.stl"))) +
                        "</TipFittingsList><StepVentList ver=\"\">" + StepVent("C", kCylinder) +
                        StepVent("F", "<GeometryType FileName=\"f.stl\">CADFILE</GeometryType>") + "</StepVentList>"));
  TCustomTipFittingsXML fittings(file_);
  TCustomStepVentsXML vents(file_);
  // Both values are changed after loading, so they can come back only if the writer takes them
  // from the objects. The 0.7 also differs from the default 0.5, so a limit that was not saved
  // would be noticed.
  fittings.SelectionVar = "#TIP";
  vents.GetStepVent(0)->MinYScale = 0.7f;
  ASSERT_EQ(fittings.TipFittingCount(), 2);
  ASSERT_EQ(vents.StepVentCount(), 2);
  std::string saved = dir_.File("saved.xml");
  WriteTextFile(saved, CustomFile(VersionedSection(fittings, "TipFittingsList", "1.11") +
                                  VersionedSection(vents, "StepVentList", "1.11")));
  EXPECT_TRUE(XmllintAccepts(saved)) << ReadTextFile(saved);
  // The empty placement has to be written as "nil": the reader accepts that form, while a real
  // placement object would end the reading.
  EXPECT_NE(ReadTextFile(saved).find("name=\"CompPlacement\" type=\"nil\""), std::string::npos);

  TCustomTipFittingsXML fittingsBack(saved);
  TCustomStepVentsXML ventsBack(saved);
  EXPECT_EQ(Values(fittingsBack), Values(fittings));
  EXPECT_EQ(Values(ventsBack), Values(vents));
  EXPECT_EQ(fittingsBack.SelectionVar, "#TIP");
  EXPECT_EQ(fittingsBack.GetTipFitting(0)->Name, "Měření") << "1.11 stores texts as they are";
  EXPECT_EQ(sink_.Count(), 0u);
}

// Needs no fixture, because items are created and copied without any file.
TEST(TipFittingItems, CopiesFollowTheirOwnRules) {
  TTipFittingItem fresh;
  EXPECT_FALSE(fresh.Active) << "a new fitting is inactive";

  TTipFittingItem source;
  source.ID = "T";
  source.Active = true;
  source.FillTip = ot_OptionalNo;
  source.SetInRecycleBin(/*value=*/true);
  auto normal = std::make_unique<TftNormalData>();
  normal->SoundExitClearance = 3;
  normal->LoftMethod = 7;
  source.FittingData = std::move(normal);
  source.CompPlacement = std::make_unique<TCompPlacementItem>();
  source.CompPlacement->Texts[2] = "x";
  source.CompPlacement->Transducer = std::make_unique<TTransducerPlacementData>();
  source.CompPlacement->Transducer->Values[4] = 9;

  TTipFittingItem copy;
  // The target starts with data of the other kind, so Assign has to replace the object and cannot
  // just fill in its fields.
  copy.FittingData = std::make_unique<TftPlatauData>();
  copy.Assign(source);
  EXPECT_EQ(copy.ID, "T");
  EXPECT_EQ(copy.FillTip, ot_OptionalNo);
  EXPECT_TRUE(copy.GetInRecycleBin());
  auto* copied = dynamic_cast<TftNormalData*>(copy.FittingData.get());
  ASSERT_NE(copied, nullptr);
  // The copy must own a new object. Both items hold their data in owning pointers, and sharing one
  // object would destroy it twice.
  EXPECT_NE(copied, source.FittingData.get());
  EXPECT_FLOAT_EQ(copied->SoundExitClearance, 3.0f);
  EXPECT_EQ(copied->LoftMethod, 7);
  ASSERT_NE(copy.CompPlacement, nullptr);
  EXPECT_NE(copy.CompPlacement.get(), source.CompPlacement.get());
  EXPECT_EQ(copy.CompPlacement->Texts[2], "x");
  ASSERT_NE(copy.CompPlacement->Transducer, nullptr);
  EXPECT_EQ(copy.CompPlacement->Transducer->Values[4], 9);
  // The source has a transducer but no Amp, and the copy keeps that difference: parts that are
  // null are not created.
  EXPECT_EQ(copy.CompPlacement->Amp, nullptr);

  // Fitting data: the shared values from any kind, the own ones from the same kind.
  TftPlatauData platau;
  platau.YFillCorrection = 2;
  // Here Assign is called on the data itself, so the kind cannot change: LoftMethod 7 is taken
  // over, and YFillCorrection, which normal data lacks, keeps its 2.
  platau.Assign(*source.FittingData);
  EXPECT_EQ(platau.LoftMethod, 7);
  EXPECT_FLOAT_EQ(platau.YFillCorrection, 2.0f);

  // A step vent copies its tilt limits and keeps its scale limits.
  TStepVentItem vent;
  vent.MinTilt = -10;
  vent.MaxTilt = 5;
  vent.MinYScale = 0.1f;
  vent.MaxYScale = 9;
  vent.Geometry = std::make_unique<TsvgtSVGeometryCADFileData>();
  TStepVentItem target;
  target.Assign(vent);
  EXPECT_FLOAT_EQ(target.MinTilt, -10.0f);
  EXPECT_FLOAT_EQ(target.MaxTilt, 5.0f);
  // The source has 0.1 and 9, but the target stays at its own 0.5 and 1.5, so anyone who needs the
  // scale limits in a copy has to set them separately.
  EXPECT_FLOAT_EQ(target.MinYScale, 0.5f);
  EXPECT_FLOAT_EQ(target.MaxYScale, 1.5f);
  ASSERT_NE(dynamic_cast<TsvgtSVGeometryCADFileData*>(target.Geometry.get()), nullptr);
  EXPECT_NE(target.Geometry.get(), vent.Geometry.get());
  // The target still has a geometry from the first Assign. Copying a vent without one must clear
  // it, or the target would keep a shape that its source no longer has.
  vent.Geometry.reset();
  target.Assign(vent);
  EXPECT_EQ(target.Geometry, nullptr);
}
