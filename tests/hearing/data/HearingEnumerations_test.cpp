/*
 * Pins the ordinals, identifiers and captions of the hearing enumerations that stored files depend
 * on. The first test compares the enumeration metadata with a fixed table. The second sends a
 * holder object through the property writer and reader, then spoils one stored value. The third
 * asks for captions before and after a language store with a German text exists.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/ComponentItemEnumeratedTypes.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "platform/Exceptions.h"

namespace {

// One property of each enumeration that files store by identifier.
class TEnumHolder : public TVirtualPersistent {
  // The defaults below differ from the values that the round trip assigns, so a property that is
  // skipped on reading shows up as a mismatch.
  WB_CLASS(TEnumHolder, TVirtualPersistent)
  TOptionalComponentType Type = oct_Amplifier;
  TEarSide Side = esLeft;
  // Qualified because a second TApplicationType exists in wyInterfaceToCustomXMLUnit; Editions
  // below holds values of that other kind, with the at_ prefix.
  HearingInstrumentMaterialsEnumeratedTypesUnit::TApplicationType Application = atOstrava;
  TConfigBool Mandrel = tcbAlways;
  THearingInstrumentRestrictionCategory Category = hircNone;
  TUpDirection Up = ud_PositiveX;
  TApplicationSet Editions;
  static void DeclareProperties(TPropertyTable<TEnumHolder>& p) {
    WB_FIELD(Type);
    WB_FIELD(Side);
    WB_FIELD(Application);
    WB_FIELD(Mandrel);
    WB_FIELD(Category);
    WB_FIELD(Up);
    WB_FIELD(Editions);
  }
};

}  // namespace

WB_REGISTER_CLASS(TEnumHolder);

TEST(HearingEnumerations, OrdinalsAndIdentifiersAreTheStoredOnes) {
  // Binary streams store the ordinal, XML the identifier.
  struct TCase {
    const TEnumInfo& Info;
    int64_t Ordinal;
    const char* Name;
    // In most rows the ordinal is Count minus one, as 14 of 15 for oct_Geometry. A value appended
    // to the enumeration then breaks the count, and one inserted earlier shifts the name.
    int Count;
  };
  const TCase cases[] = {
      {EnumInfo<TOptionalComponentType>(), 14, "oct_Geometry", 15},
      {EnumInfo<TOptionalComponentType>(), 7, "oct_Switch", 15},
      {EnumInfo<TAttachmentPoint>(), 5, "at_Faceplate", 6},
      {EnumInfo<TConfigBool>(), 2, "tcbDefaultTrue", 4},
      {EnumInfo<HearingInstrumentMaterialsEnumeratedTypesUnit::TApplicationType>(), 2, "atNone", 3},
      {EnumInfo<wyInterfaceToCustomXMLUnit::TApplicationType>(), 2, "at_SoftOstrava", 3},
      {EnumInfo<THearingInstrumentRestrictionCategory>(), 4, "hircFaceplateSystem", 5},
      {EnumInfo<THearingInstrumentLoftMethod>(), 2, "hilm_TwoSplines", 3},
      {EnumInfo<TSplineApplicationMethod>(), 2, "sam_TopHalfSTL", 3},
      {EnumInfo<TApplyMethod>(), 2, "amOnlyOutside", 3},
      {EnumInfo<TUpDirection>(), 5, "ud_NegativeZ", 6},
  };
  for (const TCase& c : cases) {
    // Names the row in a failure message, since the expectations let the loop run on.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Info.Name(c.Ordinal), c.Name);
    EXPECT_EQ(c.Info.Count(), c.Count);
  }
  // Both application types are named alike, each in its own unit.
  EXPECT_EQ(EnumInfo<wyInterfaceToCustomXMLUnit::TApplicationType>().TypeName(), "TApplicationType");
  // Both enumerations use 2 for unrelated values, so the number alone does not tell which type it
  // came from.
  EXPECT_EQ(static_cast<int>(atNone), 2);
  EXPECT_EQ(static_cast<int>(at_SoftOstrava), 2);
}

TEST(HearingEnumerations, PropertyFilesStoreIdentifiersAndRefuseUnknownOnes) {
  TEnumHolder o;
  o.Type = oct_Geometry;
  o.Side = esBoth;
  o.Application = atVeradun;
  o.Mandrel = tcbDefaultFalse;
  o.Category = hircSize;
  o.Up = ud_NegativeY;
  o.Editions = {at_Ostrava, at_SoftOstrava};
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Object");
  WritePublishedProperties(&o, node, /*utf8=*/false);
  EXPECT_STREQ(XMLFindNamedChild(node, "Type").attribute("value").value(), "oct_Geometry");
  EXPECT_STREQ(XMLFindNamedChild(node, "Editions").attribute("value").value(), "at_Ostrava,at_SoftOstrava");
  // Starts from the defaults, so the values compared below must have come from the XML.
  TEnumHolder back;
  ReadPublishedProperties(back, node, /*utf8=*/false);
  EXPECT_EQ(back.Type, oct_Geometry);
  EXPECT_EQ(back.Side, esBoth);
  EXPECT_EQ(back.Application, atVeradun);
  EXPECT_EQ(back.Mandrel, tcbDefaultFalse);
  EXPECT_EQ(back.Category, hircSize);
  EXPECT_EQ(back.Up, ud_NegativeY);
  EXPECT_EQ(back.Editions, o.Editions);

  // One value is spoiled and the rest stay valid, so the error has to come from Side and must name
  // both the value and the property.
  XMLFindNamedChild(node, "Side").attribute("value").set_value("esMiddle");
  try {
    ReadPublishedProperties(back, node, /*utf8=*/false);
    FAIL() << "an unknown identifier was accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to set property value esMiddle for property Side");
  }
}

// The flag selects the plural. Valid component ordinals run from 0 to 14, so 15 and -1 lie just
// outside and give an empty caption instead of an error.
TEST(HearingEnumerations, CaptionsAreTranslatedAndEmptyOutsideTheType) {
  EXPECT_EQ(OptionalComponentTypeCaption(oct_Geometry, true), "Geometries");
  EXPECT_EQ(OptionalComponentTypeCaption(oct_Switch, true), "Switches");
  EXPECT_EQ(OptionalComponentTypeCaption(oct_ExtractCord, false), "Extract cord");
  EXPECT_EQ(OptionalComponentTypeCaption(15, false), "");
  EXPECT_EQ(OptionalComponentTypeCaption(-1, true), "");
  EXPECT_EQ(LoftMethodCaption(hilm_OneSplineWide), "One spline wide");
  EXPECT_EQ(LoftMethodCaption(3), "");

  // Created after the checks above, which therefore see the built-in English texts. The store has
  // to be the global one, or the key added below would not reach the caption functions.
  TvoMultiLanguageSupport store;
  ASSERT_EQ(GlobalLanguageSupport(), &store);
  store.SetDisplayLanguage(voLanguage_German);
  store.AddKey("HearingInstrumentMaterialsEnumeratedTypesUnit_rsSwitches");
  store.FindKey("HearingInstrumentMaterialsEnumeratedTypesUnit_rsSwitches")->SetText(voLanguage_German, "Schalter");
  EXPECT_EQ(OptionalComponentTypeCaption(oct_Switch, true), "Schalter");
  // No key was added for the singular, so it falls back to English although the display language
  // is German.
  EXPECT_EQ(OptionalComponentTypeCaption(oct_Switch, false), "Switch");
}
