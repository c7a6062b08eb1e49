// The initial-placement feature: its tree record (written bytes, reading
// into a feature without components), its links, the current component's
// limits and colours, and the collision test of UpdateCurrentComponent with
// its colour rules.

#include "hearing/placement/OInitialPlacementFeatureUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTestSupport.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/InitialPlacementFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

// Goes back to the start before reading, as saving leaves the position at the end. With nothing
// saved the read is left out and the result is empty.
std::vector<uint8_t> InitialSavedBytes(TOInitialPlacementFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// The block by hand: the seven properties as 4-byte values.
std::vector<uint8_t> HandInitialBlock(int32_t current, bool detection, bool callBack) {
  // The names and their order are part of the format, as the result is compared byte by byte with
  // a saved feature.
  component_test::TBytes props;
  auto add = [&props](const std::string& name, int32_t value) {
    // The value passes through uint32_t so that mask and shift are well defined for negative
    // numbers too. 5 is written as the words 5 and 0.
    props.Raw(name).U8(0).U16(4).U16(uint16_t(uint32_t(value) & 0xFFFF)).U16(uint16_t(uint32_t(value) >> 16));
  };
  add("CurrentComponent", current);
  add("CollisionDetection", detection ? 1 : 0);
  add("AutomaticCallBack", callBack ? 1 : 0);
  add("FeatureLinkInnerShell", 0);
  add("FeatureLinkFillet", 0);
  add("FeatureLinkPlaneCut", 0);
  add("FeatureLinkFaceplate", 0);
  component_test::TBytes stream;
  // The seven names have 128 characters, and each property adds 7 bytes for the zero, the length
  // and the value. That makes 177, or 179 with the length's own two bytes.
  stream.U16(uint16_t(props.Bytes().size() + 2)).Raw(props.Bytes());
  component_test::TBytes block;
  // The 4 stands for this length and the version word after it, so the block starts with 179 + 4 =
  // 183, followed by version 1.
  block.U16(uint16_t(stream.Bytes().size() + 4)).U16(1).Raw(stream.Bytes());
  return block.Bytes();
}

TEST(InitialPlacementFeature, TheBlockIsTheHandBuiltOneAndReadsBackWithinItsLength) {
  TOInitialPlacementFeature f;
  // Both flags are turned away from their initial values, so a writer that put out the defaults
  // would fail.
  f.CollisionDetection = false;
  f.AutomaticCallBack = true;
  EXPECT_EQ(InitialSavedBytes(f), HandInitialBlock(0, false, true));

  // A block naming component 5 read into a feature without components,
  // followed by bytes of the next record.
  std::vector<uint8_t> bytes = HandInitialBlock(5, true, false);
  const size_t blockSize = bytes.size();
  // Belongs to no property of the block. A reader that ran on to the end of the stream would take
  // it and miss the position expected below.
  bytes.push_back(0x77);
  TOInitialPlacementFeature g;
  // The opposite of what the block holds, so both flags must really be read.
  g.CollisionDetection = false;
  g.AutomaticCallBack = true;
  TMemoryStream s(bytes);
  s.SetPosition(0);
  g.LoadFromStream(s);
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(blockSize));
  // The block asks for 5, but with no components the index is limited to 0.
  EXPECT_EQ(g.GetCurrentComponent(), 0);
  EXPECT_TRUE(g.CollisionDetection);
  EXPECT_FALSE(g.AutomaticCallBack);
}

TEST(InitialPlacementFeature, InitialValuesAndRegistration) {
  TOInitialPlacementFeature f;
  EXPECT_EQ(f.GetComponents().Count(), 0);
  EXPECT_TRUE(f.CollisionDetection);
  EXPECT_FALSE(f.AutomaticCallBack);
  EXPECT_FALSE(f.HighlightCurrent);
  EXPECT_TRUE(f.ShowEar);
  EXPECT_TRUE(f.DrawComponents);
  EXPECT_TRUE(f.FirstRebuild);
  EXPECT_EQ(f.ObstacleModel, nullptr);
  EXPECT_EQ(f.CenterLine, nullptr);
  EXPECT_FLOAT_EQ(f.Collision->SmallCollisionsLength, 4.0f);
  EXPECT_EQ(f.Collision->CollisionMethod, cmFacetIntersect);
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Place Components");
  EXPECT_EQ(f.FormClass(), "TOInitialPlacementFeatureBaseForm");
  EXPECT_TRUE(f.QueryFlag());
  // Hiding has no effect on this feature: it goes on reporting itself as visible.
  f.SetVisible(false);
  EXPECT_TRUE(f.GetVisible());
  EXPECT_EQ(FeatureClassName(afOInitialPlacementFeature), "TOInitialPlacementFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOInitialPlacementFeature"));
  EXPECT_EQ(GetFeatureCaption(afOInitialPlacementFeature), "Initial Placement");
}

TEST(InitialPlacementFeature, LinksTakeTheirClassReadZeroWithoutADocumentAndResolveByIndex) {
  TOInitialPlacementFeature lone;
  TPModelFeature model;
  EXPECT_TRUE(lone.AddFeatureLinkInnerShell(&model));
  // Without a document an index cannot be looked up, so the getter gives 0 and not the 7 just set.
  // The object link set above is kept all the same.
  lone.SetFeatureLinkFaceplate(7);
  EXPECT_EQ(lone.GetInnerShellLink(), &model);
  EXPECT_EQ(lone.GetFeatureLinkInnerShell(), 0) << "no document";
  EXPECT_EQ(lone.GetFeatureLinkFaceplate(), 0) << "no document";

  feature_test::TTestDocument document;
  document.Add(std::make_unique<feature_test::TTestModelNode>(&document), "Root", afNone);
  auto* node = document.Add(std::make_unique<TPModelFeature>(&document), "Model", afPModel);
  auto* fillet = document.Add(std::make_unique<TOFilletFeature>(&document), "Fillet", afOFilletFeature);
  auto* f = document.Add(std::make_unique<TOInitialPlacementFeature>(&document), "Initial", afOInitialPlacementFeature);
  // Adding a link checks the class at once and answers false for a wrong one. The later calls show
  // that a refusal does not stop a fitting link from being set.
  EXPECT_FALSE(f->AddFeatureLinkFillet(node));
  EXPECT_FALSE(f->AddFeatureLinkPlaneCut(fillet));
  EXPECT_FALSE(f->AddFeatureLinkInnerShell(fillet));
  EXPECT_TRUE(f->AddFeatureLinkFillet(fillet));
  EXPECT_TRUE(f->AddFeatureLinkFaceplate(node));
  EXPECT_EQ(f->GetFeatureLinkFillet(), document.GetFeatureIndex(fillet));
  EXPECT_EQ(f->GetFeatureLinkFaceplate(), document.GetFeatureIndex(node));
  // 0 is what a link reads as when none is set.
  EXPECT_EQ(f->GetFeatureLinkPlaneCut(), 0);

  // What a tree file gives: indices, resolved afterwards; a feature of the
  // wrong class becomes nil.
  f->SetFeatureLinkInnerShell(static_cast<uint16_t>(document.GetFeatureIndex(node)));
  // Setting by index checks nothing yet. The model node is no fillet, but that only comes out when
  // the references are resolved.
  f->SetFeatureLinkFillet(static_cast<uint16_t>(document.GetFeatureIndex(node)));
  f->SetFeatureLinkPlaneCut(static_cast<uint16_t>(document.GetFeatureIndex(fillet)));
  EXPECT_EQ(f->GetFeatureLinkInnerShell(), document.GetFeatureIndex(node)) << "the stored index";
  // Must follow once the features are in the document, as it turns the stored indices into
  // objects. Until then the getter returns the index itself.
  f->ResolveReferences();
  EXPECT_EQ(f->GetInnerShellLink(), node);
  EXPECT_EQ(f->GetFilletLink(), nullptr);
  EXPECT_EQ(f->GetPlaneCutLink(), nullptr);
  // This link was set as an object and not by index, and resolving leaves it alone.
  EXPECT_EQ(f->GetFaceplateLink(), node);
}

TEST(InitialPlacementFeature, TheCurrentComponentIsLimitedUpperBoundFirst) {
  initial_test::TInitialFixture x;
  TOInitialPlacementFeature& f = x.feature;
  // The order of the limits shows here. For an empty list the upper bound is -1: cutting to it
  // first and then raising to 0 ends at 0, while the other way round would end at -1.
  f.SetCurrentComponent(-3);
  EXPECT_EQ(f.GetCurrentComponent(), 0) << "empty list";
  EXPECT_EQ(f.CurrentComponentItem(), nullptr);
  for (int i = 0; i < 4; ++i) x.Add<THearingInstrumentFreeFloatingComponent>();
  struct TCase {
    int32_t value;
    int32_t expected;
  };
  // With four components the highest index is 3, so 9 becomes 3, -3 becomes 0 and 2 stays.
  for (const TCase& c : {TCase{-3, 0}, TCase{9, 3}, TCase{2, 2}}) {
    f.SetCurrentComponent(c.value);
    EXPECT_EQ(f.GetCurrentComponent(), c.expected) << c.value;
    EXPECT_EQ(f.CurrentComponentItem(), f.GetComponents().GetComponent(c.expected));
  }
  // There is a display model for each component, although none of these has a visual model.
  EXPECT_EQ(f.DisplayModels.size(), 4u);
}

TEST(InitialPlacementFeature, MarkedComponentsAreRememberedAndShownAsHitWhenMadeCurrent) {
  initial_test::TInitialFixture x;
  TOInitialPlacementFeature& f = x.feature;
  auto* a = x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("a", {-1, -1, -1}, {1, 1, 1}));
  x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("b", {-1, -1, -1}, {1, 1, 1}));
  x.Add<THearingInstrumentFreeFloatingComponent>();
  const uint32_t own = a->GetVisualSysModel()->Color;
  f.RefreshDisplayModels();
  // Painted by hand in place of a collision test. The feature takes the hit from this colour, so
  // the refresh has to come before it and not after.
  f.DisplayModels[1]->Color = kInitialHitColour;
  f.SetCurrentComponent(1);
  // A marked component that becomes current changes to the colour for a current one that is hit;
  // the unmarked one at 0 keeps its own.
  EXPECT_EQ(f.DisplayModels[1]->Color, kInitialCurrentHitColour);
  EXPECT_EQ(f.DisplayModels[0]->Color, own);
  EXPECT_EQ(f.DisplayModels[2]->Color, kInitialWasHitColour) << "no visual model";
  f.SetCurrentComponent(0);
  EXPECT_EQ(f.DisplayModels[0]->Color, kInitialMoveColour);
  // The mark outlives the change: no longer current, the component shows that it was hit.
  EXPECT_EQ(f.DisplayModels[1]->Color, kInitialWasHitColour);
  f.HighlightCurrent = true;
  // Setting the same index again still recolours. With highlighting on, the component's own colour
  // with the extra bits replaces the move colour.
  f.SetCurrentComponent(0);
  EXPECT_EQ(f.DisplayModels[0]->Color, own | kInitialHighlightOr);
}

// Two overlapping components and one away; the current one moved to find
// what the update does and leaves.
TEST(InitialPlacementFeature, TheCollisionTestRunsOnlyWithDetectionOnAndTheEditorShown) {
  initial_test::TInitialFixture x;
  TOInitialPlacementFeature& f = x.feature;
  auto* a = x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("a", {-1, -1, -1}, {1, 1, 1}));
  auto* b = x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("b", {-1, -1, -1}, {1, 1, 1}));
  auto* blank = x.Add<THearingInstrumentFreeFloatingComponent>();
  // Box b now covers x from 0.5 to 2.5 and overlaps a, which ends at 1. The small shifts in y and
  // z keep the faces of the two boxes from lying in the same planes.
  b->SetMatrix(TranslationMatrix4x4f(1.5f, 0.3f, 0.2f));
  blank->SetMatrix(TranslationMatrix4x4f(40, 0, 0));
  f.RefreshDisplayModels();
  f.SetCurrentComponent(0);
  x.ShowEditor();
  f.UpdateCurrentComponent();
  ASSERT_TRUE(a->Colliding);
  EXPECT_EQ(f.DisplayModels[1]->Color, kInitialHitColour);
  EXPECT_EQ(f.DisplayModels[0]->Color, kInitialCurrentHitColour);
  // One flag per component. The current one is hit as well, but that is held in its Colliding; its
  // own place here stays false.
  EXPECT_EQ(f.CollisionFlags, (std::vector<bool>{false, true, false}));

  struct TCase {
    const char* what;
    bool detection;
    bool shown;
  };
  for (const TCase& c : {TCase{"detection off", false, true}, TCase{"editor hidden", true, false}}) {
    f.CollisionDetection = c.detection;
    x.editor->visible = c.shown;
    // Moves a well clear of b, so a collision test that did run would clear Colliding and the
    // colour of b. Both staying as they were shows that it did not run.
    a->SetMatrix(TranslationMatrix4x4f(-10, 0, 0));
    f.UpdateCurrentComponent();
    EXPECT_NEAR(f.DisplayModels[0]->Facets.GetCenter().X, -10, 1e-4) << c.what << ": the display model follows";
    EXPECT_TRUE(a->Colliding) << c.what;
    EXPECT_EQ(f.DisplayModels[1]->Color, kInitialHitColour) << c.what;
    // Back to the start without an update, so the second case begins from the same position.
    a->SetMatrix(IdentityMatrix4x4f);
  }

  // Shown again and clear of everything: the others get their own colours.
  f.CollisionDetection = true;
  x.editor->visible = true;
  a->SetMatrix(TranslationMatrix4x4f(-10, 0, 0));
  f.UpdateCurrentComponent();
  EXPECT_FALSE(a->Colliding);
  EXPECT_EQ(f.DisplayModels[1]->Color, b->GetVisualSysModel()->Color);
  EXPECT_EQ(f.DisplayModels[0]->Color, kInitialMoveColour);

  // A component without a visual model name is never updated.
  f.SetCurrentComponent(2);
  blank->SetMatrix(TranslationMatrix4x4f(0, 0, 0));
  // Taken after the component has become current, since that change may itself recolour it.
  const uint32_t before = f.DisplayModels[2]->Color;
  f.UpdateCurrentComponent();
  EXPECT_FALSE(blank->Colliding);
  EXPECT_EQ(f.DisplayModels[2]->Color, before);
}

TEST(InitialPlacementFeature, AHitOfTheInnerShellAloneMarksNoOtherComponent) {
  initial_test::TInitialFixture x;
  TOInitialPlacementFeature& f = x.feature;
  x.LinkFunnelShell();
  // Across the funnel's wall near its rim (radius 6 at y = 0).
  auto* a = x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("a", {-1, -1, -1}, {1, 1, 1}));
  auto* b = x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("b", {-1, -1, -1}, {1, 1, 1}));
  // At y = -2 the funnel's radius is 6 - 5 * 2 / 20 = 5.5, so the wall runs through the middle of
  // this box, which covers x from 4.5 to 6.5.
  a->SetMatrix(TranslationMatrix4x4f(5.5f, -2, 0));
  // Stays within the funnel: its farthest corner is about 3.2 from the axis, where the radius is
  // still 5 at y = -4. It is also well away from the first box.
  b->SetMatrix(TranslationMatrix4x4f(-2, -3, 0));
  f.RefreshDisplayModels();
  f.SetCurrentComponent(0);
  x.ShowEditor();
  f.UpdateCurrentComponent();
  ASSERT_NE(f.ObstacleModel, nullptr);
  EXPECT_TRUE(a->Colliding);
  // The hit came from the shell, so Colliding is set while no other component is flagged.
  EXPECT_EQ(f.CollisionFlags, (std::vector<bool>{false, false}));
  EXPECT_NE(f.DisplayModels[1]->Color, kInitialHitColour);
  EXPECT_EQ(f.DisplayModels[0]->Color, kInitialCurrentHitColour);
  // The obstacle: the shell tagged -1, flipped, then the other component
  // tagged with its index.
  int32_t shellFacets = 0, otherFacets = 0;
  // The index on each facet tells which part a hit belongs to, so the shell needs a value that no
  // component can have.
  for (TSysFacet* facet : f.ObstacleModel->Facets) {
    if (facet->Index == -1) ++shellFacets;
    if (facet->Index == 1) ++otherFacets;
  }
  // Four facets for each of the 48 segments, 192 in all.
  EXPECT_EQ(shellFacets, x.shell.GetModel()->Facets.Count);
  // A box has six sides of two triangles. The current component is not in its own obstacle.
  EXPECT_EQ(otherFacets, 12);
}

// A fixed part bound to the module: it shows the module's colour while the
// module is current, its display model moves with the module, and made
// current itself it takes the module's matrix.
TEST(InitialPlacementFeature, DependantsFollowTheirReference) {
  initial_test::TInitialFixture x;
  TOInitialPlacementFeature& f = x.feature;
  auto* main = x.Add<THearingInstrumentMainElectronicsComponent>(x.Box("main", {-2, -1, -2}, {2, 1, 2}));
  auto* fixed = x.Add<THearingInstrumentFixedComponent>(x.Box("fixed", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
  // The bond is held on both sides: the part names component 0 as its reference, and the module
  // lists component 1 as its dependant. The two must agree with the order of the Add calls.
  fixed->ReferenceIndex = 0;
  main->GetDependants().push_back(1);
  f.RefreshDisplayModels();
  f.SetCurrentComponent(0);
  EXPECT_EQ(f.DisplayModels[1]->Color, kInitialMoveColour);
  // No editor is shown in this test, so the update moves the models without a collision test.
  main->SetMatrix(TranslationMatrix4x4f(3, 4, 5));
  f.UpdateCurrentComponent();
  EXPECT_NEAR(f.DisplayModels[1]->Facets.GetCenter().X, 3, 1e-4);
  EXPECT_NEAR(f.DisplayModels[1]->Facets.GetCenter().Z, 5, 1e-4);
  EXPECT_TRUE(MatrixEquals4x4f(fixed->GetMatrix(), IdentityMatrix4x4f)) << "only its display model moved";
  f.SetCurrentComponent(1);
  // Becoming current is followed by an update before the matrices are compared; until then the
  // part still had the identity matrix.
  f.UpdateCurrentComponent();
  EXPECT_TRUE(MatrixEquals4x4f(fixed->GetMatrix(), main->GetMatrix()));
  // UpdateAllComponents keeps the current component.
  f.UpdateAllComponents();
  EXPECT_EQ(f.GetCurrentComponent(), 1);
}

TEST(InitialPlacementFeature, RebuildCopiesTheInputAndPosesEveryComponent) {
  initial_test::TInitialFixture x;
  TOInitialPlacementFeature& f = x.feature;
  initial_test::MakeFunnel(x.input, 0, 6, -20, 1, 16);
  auto* a = x.Add<THearingInstrumentFreeFloatingComponent>(x.Box("a", {-1, -1, -1}, {1, 1, 1}));
  a->SetMatrix(TranslationMatrix4x4f(0, -5, 0));
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(x.output.Facets.Count, x.input.Facets.Count);
  // The output is a see-through copy of the input, with the same facets.
  EXPECT_EQ(x.output.TransparencyLevel, 70);
  EXPECT_FALSE(f.FirstRebuild);
  ASSERT_EQ(f.DisplayModels.size(), 1u);
  // The box is centred on the origin, so the centre at y = -5 comes from the matrix alone.
  EXPECT_NEAR(f.DisplayModels[0]->Facets.GetCenter().Y, -5, 1e-4);
  // Points are picked on the rebuilt output and not on the input.
  EXPECT_EQ(f.PickedPoints->OModel, &x.output);
}

}  // namespace
