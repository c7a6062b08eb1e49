/*
 * Checks how sections of a custom XML file become default items, lists of items and settings, and
 * how such lists are searched, reordered, copied and written again. The tests write a file first
 * and then construct a reader from its path; the constructor does the loading, so items and
 * messages can be examined right after it. The version given to a section decides whether it is
 * read at all and whether its texts are decoded as Utf8 or taken literally. Problems in the
 * content show up as messages in sink_ or as a shortened list, while a missing file makes the
 * constructor throw.
 */
#include "hearing/data/wyInterfaceToCustomXMLGenerals.h"

#include <gtest/gtest.h>

#include "hearing/data/CustomXMLFiles.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

// The content is XML text that is already built, so calls can be nested and joined with + to put
// several sections into one file.
std::string List(const std::string& section, const std::string& ver, const std::string& content) {
  return VersionedText(section, ver, content);
}

// Adds nothing to the shared fixture and only gives these tests a suite name; file_, dir_ and
// sink_ come from the base class.
class GeneralsTest : public TCustomXMLFileTest {};

}  // namespace

TEST_F(GeneralsTest, DefaultsWithoutTheLists) {
  WriteTextFile(file_, CustomFile(""));
  TCustomGeneralsXML generals(file_);
  // Two defaults exist for one property: the reader's default item starts at 0.7, while a list
  // item that omits ShellThickness gets 0.6, as the next test shows.
  EXPECT_FLOAT_EQ(generals.DefaultShellThickness.ShellThickness, 0.7f) << "not the item default 0.6";
  EXPECT_FLOAT_EQ(generals.DefaultShellThickness.MinShellThickness, 0.4f);
  EXPECT_EQ(generals.ShellThicknessList.Count(), 0);
  EXPECT_FLOAT_EQ(generals.DefaultLoftParameters.LoftParameterTop, 1.0f);
  EXPECT_FLOAT_EQ(generals.DefaultLoftParameters.LoftParameterBtm, 1.0f);
  // A plain item starts at 0, so the 1.0 seen above is a value of the reader's default item and
  // not of the item type.
  EXPECT_EQ(TLoftParametersItem().LoftParameterTop, 0.0f);
  EXPECT_EQ(generals.IDTagSettings.NOCharFromEOFilename, 0);
  EXPECT_EQ(sink_.Count(), 0u);
  // A file that cannot be found is the caller's error and throws, whereas absent sections just
  // leave the defaults.
  EXPECT_THROW(TCustomGeneralsXML(dir_.File("missing.xml")), Exception);
}

TEST_F(GeneralsTest, ReadsEachListOnItsOwn) {
  WriteTextFile(
      file_,
      CustomFile(List("ShellThicknessList", "1.0",
                      El("DefaultShellThickness", Prop("ShellThickness", "0.9")) +
                          El("ShellThickness", Prop("IDReferenceType", "idrt_HASize") +
                                                   Prop("RefID", kMereniUtf8Spelled) + Prop("ShellThickness", "0.5")) +
                          El("ShellThickness", Prop("IDReferenceType", "idrt_Electronics") + Prop("RefID", "E1"))) +
                 // The default standing last is one more item (and still the default).
                 List("LoftParametersList", "1.1",
                      El("LoftParameters", Prop("RefID", kMereniUtf8Spelled) + Prop("LoftParameterBtm", "2")) +
                          El("DefaultLoftParameters", Prop("LoftParameterTop", "3"))) +
                 List("ShowTabsList", "2.0", El("ShowTabs", Prop("ShowAdvInVent", "True"))) +
                 List("ActivatedFeaturesList", "1.1",
                      El("DefaultActivatedFeatures", Prop("DisableShell", "True")) +
                          El("ActivatedFeatures", Prop("HideOffsetForm", "True"))) +
                 List("IDTagSettings", "1.0", Prop("NOCharFromEOFilename", "4"))));
  TCustomGeneralsXML generals(file_);
  EXPECT_EQ(sink_.Count(), 0u) << sink_.LastText();
  EXPECT_FLOAT_EQ(generals.DefaultShellThickness.ShellThickness, 0.9f);
  // The section holds three elements, but the default standing first is not counted. The loft list
  // below holds two elements and counts both, because its default stands last.
  ASSERT_EQ(generals.ShellThicknessList.Count(), 2);
  const TShellThicknessItem& first = *generals.ShellThicknessList.At(0);
  EXPECT_EQ(first.IDReferenceType, idrt_HASize);
  EXPECT_EQ(first.RefID, "Měření") << "Utf8 under 1.0";
  EXPECT_FLOAT_EQ(first.ShellThickness, 0.5f);
  // The second item gives no thickness and gets the item default 0.6, not the 0.9 that the file
  // has just set as DefaultShellThickness.
  EXPECT_FLOAT_EQ(generals.ShellThicknessList.At(1)->ShellThickness, 0.6f);
  EXPECT_EQ(generals.ShellThicknessList.At(1)->IDReferenceType, idrt_Electronics);

  ASSERT_EQ(generals.LoftParametersList.Count(), 2);
  EXPECT_EQ(generals.LoftParametersList.At(0)->RefID, kMereniUtf8Spelled) << "literal under 1.1";
  // The default element supplies both this last list item and DefaultLoftParameters, so its 3 is
  // found in two places.
  EXPECT_FLOAT_EQ(generals.LoftParametersList.At(1)->LoftParameterTop, 3.0f);
  EXPECT_FLOAT_EQ(generals.DefaultLoftParameters.LoftParameterTop, 3.0f);

  // The skipped section stands in the middle of the file: it gives no message, and the sections
  // after it are still read.
  EXPECT_EQ(generals.ShowTabsList.Count(), 0) << "another version is skipped";
  EXPECT_TRUE(generals.DefaultActivatedFeatures.DisableShell);
  // The default again stands first and stays out of the list, so one of the two elements counts.
  ASSERT_EQ(generals.ActivatedFeaturesList.Count(), 1);
  EXPECT_TRUE(generals.ActivatedFeaturesList.At(0)->HideOffsetForm);
  EXPECT_EQ(generals.IDTagSettings.NOCharFromEOFilename, 4);
}

TEST_F(GeneralsTest, IDTagSettingsOnlyInVersion10AndErrorsShown) {
  WriteTextFile(file_, CustomFile(List("IDTagSettings", "1.1", Prop("NOCharFromEOFilename", "4"))));
  // The same property gave 4 under version 1.0 in the test above; under 1.1 the setting keeps its
  // initial 0.
  EXPECT_EQ(TCustomGeneralsXML(file_).IDTagSettings.NOCharFromEOFilename, 0);

  WriteTextFile(file_, CustomFile(List("ShellThicknessList", "1.1",
                                       El("ShellThickness", Prop("ShellThickness", "1")) +
                                           El("ShellThickness", Prop("IDReferenceType", "idrt_Bogus"))) +
                                  List("LoftParametersList", "1.1", El("LoftParameters", ""))));
  TCustomGeneralsXML generals(file_);
  EXPECT_EQ(sink_.LastText(), "Unable to set property value idrt_Bogus for property IDReferenceType");
  // The item with the unknown enum name is dropped while the one completed before it stays, so a
  // failed load leaves a usable but shortened list.
  EXPECT_EQ(generals.ShellThicknessList.Count(), 1);
  EXPECT_EQ(generals.LoftParametersList.Count(), 0) << "the reading ends at the error";

  // A number no value can be is found by the file and line it names.
  WriteTextFile(file_,
                CustomFile(List("ShellThicknessList", "1.1", El("ShellThickness", Prop("ShellThickness", "1e400")))));
  // 1e400 is beyond the largest double, about 1.8e308, so the conversion fails although the text
  // has the form of a number. The line in the message depends on the line breaks the helpers put
  // before the property; changing their layout changes the expected text.
  TCustomGeneralsXML lost(file_);
  EXPECT_EQ(sink_.LastText(),
            "Unable to set property value 1e400 for property ShellThickness (file \"" + file_ + "\", line 3)");
}

TEST_F(GeneralsTest, EarmouldTypesAndCharacteristicPoints) {
  // The same lists are read under three versions below, so differing results come from the version
  // alone. M2 gives nothing but its ID, which makes the item defaults visible.
  std::string lists =
      Objects("EarmouldTypeList", "TEarmouldTypeItem",
              {Prop("Name", kMereniUtf8Spelled) + Prop("ID", "M1") + Prop("SplineCount", "2"), Prop("ID", "M2")}) +
      Objects("CharacPointList", "TCharacPointItem", {Prop("ID", "P1") + Prop("Active", "True")});
  for (const char* ver : {"1.10", "1.11"}) {
    SCOPED_TRACE(ver);
    WriteTextFile(file_, CustomFile(List("Earmould", ver, lists)));
    TCustomEarmouldXML earmould(file_);
    // Version 1.10 marks Utf8 content and 1.11 literal content. The expected Name below follows
    // this flag.
    EXPECT_EQ(earmould.IsUtf8(), std::string(ver) == "1.10");
    ASSERT_EQ(earmould.EarmouldTypeCount(), 2);
    EXPECT_EQ(earmould.GetEarmouldType(0)->Name, earmould.IsUtf8() ? "Měření" : kMereniUtf8Spelled);
    EXPECT_EQ(earmould.GetEarmouldType(0)->SplineCount, 2);
    // Active and SurfaceOffset are absent for M2, so an earmould type starts active with an offset
    // of 2. A characteristic point starts inactive, which is why P1 has to set Active itself.
    EXPECT_TRUE(earmould.GetEarmouldType(1)->Active);
    EXPECT_FLOAT_EQ(earmould.GetEarmouldType(1)->SurfaceOffset, 2.0f);
    ASSERT_EQ(earmould.CharacPointCount(), 1);
    EXPECT_TRUE(earmould.GetCharacPoint(0)->Active);
  }
  EXPECT_FALSE(TCharacPointItem().Active);
  WriteTextFile(file_, CustomFile(List("Earmould", "1.0", lists)));
  // Version 1.0 is accepted for overlays and wax is read under 1.1, but an Earmould section under
  // 1.0 is passed over without a message: accepted versions differ by section.
  EXPECT_EQ(TCustomEarmouldXML(file_).EarmouldTypeCount(), 0);
  EXPECT_EQ(sink_.Count(), 0u);

  WriteTextFile(file_, CustomFile(List("Earmould", "1.11", Objects("EarmouldTypeList", "TOverlayItem", {""}))));
  TCustomEarmouldXML wrong(file_);
  EXPECT_EQ(wrong.EarmouldTypeCount(), 0);
  // A wrong class in this list is reported. The wax guard list in the next test drops an unknown
  // class silently, so the two readers must not be expected to behave alike.
  EXPECT_EQ(sink_.LastText(), "Invalid class type TOverlayItem");

  TEarmouldTypeItem source;
  source.ID = "M";
  source.BoundaryOffsetFactor = 0.9f;
  source.SetInRecycleBin(/*value=*/true);
  // Active is set after the bin flag on purpose: the source then holds both at once. Assign must
  // not simply carry Active over last, since a copy that lands in the bin has to end up inactive.
  source.Active = true;
  TEarmouldTypeItem copy;
  copy.Assign(source);
  EXPECT_EQ(copy.ID, "M");
  EXPECT_FLOAT_EQ(copy.BoundaryOffsetFactor, 0.9f);
  EXPECT_TRUE(copy.GetInRecycleBin());
  EXPECT_FALSE(copy.Active) << "the bin deactivates";
}

TEST_F(GeneralsTest, OverlaysAndWaxGuards) {
  WriteTextFile(file_, CustomFile(List("Overlay", "1.0",
                                       Objects("OverlayItems", "TOverlayItem",
                                               {Prop("ID", "O") + Prop("FileName", kMereniUtf8Spelled) +
                                                    Prop("Align", "alignTopRight") + Prop("TransparencyLevel", "128"),
                                                Prop("ID", "O") + Prop("Name", "second")})) +
                                  List("WaxGuard", "1.1",
                                       Objects("WaxGuardItems", "TWaxGuardItem",
                                               {Prop("ID", "A") + Prop("Height", "0") + Prop("InnerDiameter", "-1") +
                                                    Prop("OuterDiameter", "4"),
                                                Prop("ID", "B"), Prop("ID", "C")}))));
  TOverlayCustomXML overlays(file_);
  ASSERT_EQ(overlays.OverlayCount(), 2);
  const TOverlayItem& overlay = *overlays.GetOverlay(0);
  EXPECT_EQ(overlay.FileName, "Měření");
  EXPECT_EQ(overlay.Align, alignTopRight);
  EXPECT_EQ(overlay.TransparencyLevel, 128);
  EXPECT_EQ(overlay.TransparentColor, 0xFFFFFF);
  EXPECT_EQ(overlays.FindOverlay("O"), overlays.GetOverlay(0)) << "the first of equal IDs";
  // IDs are compared with regard to case, so "o" does not find "O".
  EXPECT_EQ(overlays.FindOverlay("o"), nullptr);
  // Adding null and deleting an index past the end are both ignored, so the count stays at 2.
  overlays.AddOverlay(nullptr);
  overlays.DeleteOverlay(5);
  EXPECT_EQ(overlays.OverlayCount(), 2);

  TWaxGuardCustomXML guards(file_);
  ASSERT_EQ(guards.WaxGuardCount(), 3);
  const TWaxGuardItem& a = *guards.GetWaxGuard(0);
  // Sizes have a lower limit of 0.01: the file's height 0 and inner diameter -1 are both raised to
  // it, while the outer diameter 4 passes unchanged.
  EXPECT_FLOAT_EQ(a.GetHeight(), 0.01f);
  EXPECT_FLOAT_EQ(a.GetInnerDiameter(), 0.01f);
  EXPECT_FLOAT_EQ(a.GetOuterDiameter(), 4.0f);
  // B gives no height and gets the default 2, so the limit applies to given values and does not
  // stand in for missing ones.
  EXPECT_FLOAT_EQ(guards.GetWaxGuard(1)->GetHeight(), 2.0f);
  // The moves build on each other, so their order matters. Up at 0, down at the last index 2 and
  // down at 3 leave ABC alone; up at 2 swaps C with B to ACB; down at 0 swaps A with C to CAB; up
  // at -1 changes nothing.
  struct TMove {
    bool Up;
    int32_t Index;
    const char* Order;
  } moves[] = {{true, 0, "ABC"}, {false, 2, "ABC"}, {false, 3, "ABC"},
               {true, 2, "ACB"}, {false, 0, "CAB"}, {true, -1, "CAB"}};
  for (const TMove& m : moves) {
    if (m.Up)
      guards.MoveWaxGuardUp(m.Index);
    else
      guards.MoveWaxGuardDown(m.Index);
    std::string order;
    for (int32_t i = 0; i < guards.WaxGuardCount(); ++i) order += guards.GetWaxGuard(i)->ID;
    EXPECT_EQ(order, m.Order) << (m.Up ? "up " : "down ") << m.Index;
  }
  // The moves ended in CAB, so B is now at index 2: the search follows the current order.
  EXPECT_EQ(guards.FindWaxGuard("B"), guards.GetWaxGuard(2));
  TWaxGuardItem copy;
  copy.Assign(*guards.FindWaxGuard("A"));
  EXPECT_EQ(Values(copy), Values(*guards.FindWaxGuard("A")));

  // Other versions and broken lists give no items and no message.
  WriteTextFile(file_, CustomFile(List("Overlay", "1.10", Objects("OverlayItems", "TOverlayItem", {""})) +
                                  List("WaxGuard", "1.1", Objects("WaxGuardItems", "TNoGuard", {""}))));
  // Overlays are read under 1.0 and 1.1, but 1.10 is a different version and is skipped.
  EXPECT_EQ(TOverlayCustomXML(file_).OverlayCount(), 0);
  EXPECT_EQ(TWaxGuardCustomXML(file_).WaxGuardCount(), 0);
  EXPECT_EQ(sink_.Count(), 0u);
}

TEST_F(GeneralsTest, FolderChangesMoveTheFileNames) {
  WriteTextFile(file_,
                CustomFile(List("Overlay", "1.1",
                                Objects("OverlayItems", "TOverlayItem",
                                        {Prop("FileName", "C:\\Lab\\img\\a.bmp"), Prop("FileName", "E:\\x.bmp")})) +
                           List("WaxGuard", "1.1",
                                Objects("WaxGuardItems", "TWaxGuardItem",
                                        {Prop("FileName", "C:\\Lab\\g.stl") + Prop("InnerModel", "C:\\Lab\\i.stl")}))));
  TOverlayCustomXML overlays(file_);
  // The first call only records the folder, as there is no former one whose paths could be moved.
  overlays.SetStartDir("C:\\Lab");
  EXPECT_EQ(overlays.GetOverlay(0)->FileName, "C:\\Lab\\img\\a.bmp") << "no folder before";
  // Now the former folder is known: the leading C:\Lab of the first name is exchanged for D:\New
  // and the rest, \img\a.bmp, is kept. The second name lies outside the former folder and stays.
  overlays.SetStartDir("D:\\New");
  EXPECT_EQ(overlays.GetOverlay(0)->FileName, "D:\\New\\img\\a.bmp");
  EXPECT_EQ(overlays.GetOverlay(1)->FileName, "E:\\x.bmp");
  EXPECT_EQ(overlays.GetStartDir(), "D:\\New");

  TWaxGuardCustomXML guards(file_);
  // The lower case spelling is deliberate: C:\Lab\g.stl still counts as lying in this folder at
  // the next change, so folders are compared without regard to case.
  guards.SetFaceplateDir("c:\\lab");
  guards.SetFaceplateDir("F:\\Plates");
  EXPECT_EQ(guards.GetWaxGuard(0)->FileName, "F:\\Plates\\g.stl");
  EXPECT_EQ(guards.GetWaxGuard(0)->InnerModel, "C:\\Lab\\i.stl") << "the models are not moved";
}

TEST_F(GeneralsTest, WrittenSectionsAreWellFormedAndReadBackEqual) {
  WriteTextFile(
      file_,
      CustomFile(List("Earmould", "1.10",
                      Objects("EarmouldTypeList", "TEarmouldTypeItem", {Prop("Name", kMereniUtf8Spelled)}) +
                          Objects("CharacPointList", "TCharacPointItem", {Prop("ID", "P")})) +
                 List("Overlay", "1.0",
                      Objects("OverlayItems", "TOverlayItem", {Prop("Default", "True") + Prop("ID", "&amp;")})) +
                 List("WaxGuard", "1.1",
                      Objects("WaxGuardItems", "TWaxGuardItem", {Prop("MaxTilt", "7") + Prop("FillTip", "True")}))));
  TCustomEarmouldXML earmould(file_);
  TOverlayCustomXML overlays(file_);
  TWaxGuardCustomXML guards(file_);
  std::string saved = dir_.File("saved.xml");
  // The texts were decoded when read under 1.10 and 1.0, and are now written under versions that
  // take texts literally. Reading them back must not decode them a second time.
  WriteTextFile(
      saved, CustomFile(VersionedSection(earmould, "Earmould", "1.11") + VersionedSection(overlays, "Overlay", "1.1") +
                        VersionedSection(guards, "WaxGuard", "1.1")));
  // An external parser judges the output, so a mistake shared by this program's writer and reader
  // cannot hide behind a matching round trip.
  EXPECT_TRUE(XmllintAccepts(saved)) << ReadTextFile(saved);
  TCustomEarmouldXML earmouldBack(saved);
  TOverlayCustomXML overlaysBack(saved);
  TWaxGuardCustomXML guardsBack(saved);
  ASSERT_EQ(earmouldBack.EarmouldTypeCount(), 1);
  EXPECT_EQ(earmouldBack.GetEarmouldType(0)->Name, "Měření");
  EXPECT_EQ(Values(earmouldBack), Values(earmould));
  // The ID was read from &amp;amp; as a bare ampersand. It must be escaped again on writing, or
  // the saved file would not be well-formed.
  EXPECT_EQ(overlaysBack.GetOverlay(0)->ID, "&");
  EXPECT_EQ(Values(overlaysBack), Values(overlays));
  EXPECT_EQ(Values(guardsBack), Values(guards));
  EXPECT_EQ(sink_.Count(), 0u);
}
