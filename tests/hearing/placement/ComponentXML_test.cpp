// The XML form of the placement components in property files: a list of
// every class written, checked by xmllint and read back, and the elements
// of the hooks missing or of the wrong kind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Every published value that has a text form, in order.
std::string PropertyTexts(const TObject& obj) {
  // The walk uses the class the object really has, not the static type, so one call covers derived
  // properties too. Properties of class kind, and those GetPropValueText gives no text for, are
  // left out; equal strings therefore say nothing about them.
  std::string all;
  for (const TPropInfo* p : obj.ClassType()->Properties()) {
    std::string text;
    if (p->Kind != TTypeKind::tkClass && GetPropValueText(obj, *p, text)) all += p->Name + "=" + text + ";";
  }
  return all;
}

// The casts are separate tests, not an else chain, because a component can belong to several of
// these classes and must get the values of each. The number i makes neighbours differ: for i = 2
// the name starts with "Part 2" and the first W is 3.5.
void Fill(TdovComponent& c, int i) {
  // The two escaped bytes are the UTF-8 form of é, so the name only survives if the file is
  // written and read with utf8 set.
  c.Name = "Part " + std::to_string(i) + " \xC3\xA9";
  c.MaterialsID = "ID-" + std::to_string(i);
  c.ApplyMethod = amOnlyInside;
  c.SetVisualModel("Models\\v" + std::to_string(i) + ".stl");
  c.SetSubtractiveModel("c:\\Quorin\\sub.stl");
  c.AdditiveUpDirection = ud_NegativeX;
  if (auto* f = dynamic_cast<TdovFloatingComponent*>(&c)) {
    f->SetCollisionModel("col.stl");
    // The reading test works this value out again from the list position, so i must go up by one
    // for each component, starting at 0.
    f->OriginalPosition[0].W = 1.5f + i;
    f->OriginalPosition[2].Y = -0.25f;
  }
  if (auto* r = dynamic_cast<TdovReferenceComponent*>(&c)) r->ReferenceComponent = "MAIN";
  if (auto* s = dynamic_cast<TdovGenericSurfaceComponent*>(&c)) {
    s->Point = {1, 2, 3.5f};
    s->Normal = {0, 0, -1};
    // A vector of length 1, as 0.36 + 0.64 = 1.
    s->TiltDirection = {0, 0.6f, 0.8f};
    s->IntersectionPoint = {1, 2, -0.5f};
    s->Offset = 0.75f;
    s->MaxTilt = 15;
    s->Rotation = 90;
    s->Selection->StoreClosest({1, 2, 3.5f}, {0, 0, -1});
  }
  if (auto* a = dynamic_cast<TdovAttachedComponent*>(&c)) a->SetApplied(/*Value=*/true);
  if (auto* a = dynamic_cast<THearingInstrumentAttachedComponent*>(&c)) a->AttachmentPoint = at_VentExit;
  if (auto* o = dynamic_cast<THearingInstrumentFreeFloatingComponent*>(&c)) o->OptionalComponentType = oct_NailGrip;
  if (auto* o = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(&c)) o->OptionalComponentType = oct_Microphone;
  if (auto* m = dynamic_cast<THearingInstrumentMainElectronicsComponent*>(&c)) {
    m->CenterInPlane = false;
    m->AlreadyAligned = true;
    m->SetVisualModelWithMandrel("vm.stl");
  }
  if (auto* v = dynamic_cast<THearingInstrumentInitialVentComponent*>(&c)) {
    v->Spline->AddPoint({1, 2, 3});
    v->Spline->AddPoint({4, 5, 6});
    v->VentID = "V-2";
    v->IconFilename = "vent.bmp";
  }
}

// Frees the items in its destructor, so the components are released even when an ASSERT leaves the
// test early.
struct TListHolder {
  TListHolder() = default;
  ~TListHolder() { List.FreeItems(); }
  TVirtualCustomObjectList List;
};

}  // namespace

TEST(ComponentXML, AListOfEveryClassReadsBackIntoTheSameClassesAndValues) {
  TListHolder written;
  int i = 0;
  for (const std::string& name : component_test::ComponentClassNames()) {
    auto c = component_test::NewComponent(name);
    Fill(*c, i++);
    // The list's holder takes over the component here. Fill has to come first, since c is empty
    // after the release.
    written.List.Add(c.release());
  }
  TTempDir dir;
  const std::string file = dir.File("components.xml");
  SaveObjectToXMLFile(file, &written.List, "PlacementComponents", "1", /*utf8=*/true);
  // Without the tool only this check drops out; the reading back below still runs. The quotes keep
  // the path one shell argument.
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "' 2>/dev/null").c_str()), 0);
  }

  TListHolder back;
  ReadObjectFromXMLFile(file, &back.List, "PlacementComponents", "1", /*utf8=*/true);
  // An ASSERT, because the loop takes items from both lists up to the written count.
  ASSERT_EQ(back.List.Count(), written.List.Count());
  for (int32_t k = 0; k < written.List.Count(); ++k) {
    const auto* w = static_cast<TdovComponent*>(written.List.Get(k));
    // The cast gives null for an item of a foreign class, which the ASSERT below catches before b
    // is used.
    const auto* b = dynamic_cast<TdovComponent*>(back.List.Get(k));
    SCOPED_TRACE(w->ClassName());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ClassName(), w->ClassName());
    EXPECT_EQ(PropertyTexts(*b), PropertyTexts(*w));
    EXPECT_EQ(b->GetComponentType(), w->GetComponentType());
    if (auto* f = dynamic_cast<const TdovFloatingComponent*>(b)) {
      // The position k equals the i that Fill was given, so the third component must read 3.5.
      EXPECT_FLOAT_EQ(f->OriginalPosition[0].W, 1.5f + k);
      EXPECT_FLOAT_EQ(f->OriginalPosition[2].Y, -0.25f);
    }
    if (auto* s = dynamic_cast<const TdovGenericSurfaceComponent*>(b)) {
      EXPECT_FLOAT_EQ(s->Point.Z, 3.5f);
      EXPECT_FLOAT_EQ(s->Normal.Z, -1);
      EXPECT_FLOAT_EQ(s->TiltDirection.Y, 0.6f);
      EXPECT_FLOAT_EQ(s->IntersectionPoint.Z, -0.5f);
      // Selections and spline points are objects of their own, so they are counted here instead of
      // relying on the text comparison.
      EXPECT_EQ(s->Selection->Count, 1);
    }
    if (auto* v = dynamic_cast<const THearingInstrumentInitialVentComponent*>(b)) {
      EXPECT_EQ(v->Spline->PointCount, 2);
      EXPECT_EQ(v->VentID, "V-2");
    }
  }
}

TEST(ComponentXML, MissingElementsKeepTheirValuesAndOnesOfTheWrongKindAreRefused) {
  auto xml = [](const std::string& inner) {
    return "<Parts version=\"1\"><Object name=\"MainObject\" type=\"THearingInstrumentFaceplateComponent\">" + inner +
           "</Object></Parts>";
  };
  THearingInstrumentFaceplateComponent c;
  c.Point = {7, 7, 7};
  c.Normal = {0, 1, 0};
  // The loads go into the same object. Point has no element and keeps 7, while Normal is taken as
  // it stands: a z of 2 is not scaled to length 1.
  LoadObjectFromXMLText(xml("<Vector name=\"Normal\" x=\"0\" y=\"0\" z=\"2\"/>"), &c, nullptr, "Parts", "1",
                        /*utf8=*/false);
  EXPECT_FLOAT_EQ(c.Point.X, 7);
  EXPECT_FLOAT_EQ(c.Normal.Z, 2);
  // A Property element with a plain value under this name must make the load throw.
  EXPECT_ANY_THROW(LoadObjectFromXMLText(xml("<Property name=\"TilDirection\" value=\"1\"/>"), &c, nullptr, "Parts",
                                         "1", /*utf8=*/false));
  // Text that breaks off inside a tag must throw as well.
  EXPECT_ANY_THROW(LoadObjectFromXMLText("<Parts version=\"1\"><Object", &c, nullptr, "Parts", "1", /*utf8=*/false));

  THearingInstrumentMainElectronicsComponent m;
  m.OriginalPosition[0].W = 3;
  const std::string mainXml =
      "<Parts version=\"1\"><Object name=\"MainObject\" type=\"THearingInstrumentMainElectronicsComponent\">"
      "<Property name=\"ComponentType\" value=\"ctAttached\"/></Object></Parts>";
  // The file names ctAttached, yet the component still reports ctCUSTOM1: its type does not come
  // from the XML. The position, for which there is no element, keeps its 3.
  LoadObjectFromXMLText(mainXml, &m, nullptr, "Parts", "1", /*utf8=*/false);
  EXPECT_FLOAT_EQ(m.OriginalPosition[0].W, 3);
  EXPECT_EQ(m.GetComponentType(), ctCUSTOM1);
}
