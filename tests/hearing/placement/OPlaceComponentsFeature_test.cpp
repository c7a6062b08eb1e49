// The place-components feature: its tree record (both code tables, the
// written codes, damaged records), link resolution, the rebuild on a hollow
// box shell (empty list, integrated shell, components without models, the
// current index, an additive part kept to the inside, beside CGAL, a fixed
// component) and the placement geometry (the receiver's exit and tube, its
// alignment, the attachment frames, the collision tests and colours, "Move
// clear").

#include "hearing/placement/OPlaceComponentsFeatureUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTestSupport.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLTipFittings.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/placement/ComponentFixtures.h"
#include "meshops/HoleFixtures.h"
#include "meshops/puCollisionBaseComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/TempDir.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/SolidChecks.h"

namespace {

using component_test::TBytes;

// A box from Lo to Hi appended to Model, facing outward or (Inward) in.
void PlaceTestBox(TSysModel& model, const TVector3f& lo, const TVector3f& hi, bool inward) {
  // The bits of i choose the corner: bit 0 picks X, bit 1 Y and bit 2 Z. For i = 5 (binary 101)
  // the vertex is (hi.X, lo.Y, hi.Z). The face table below depends on this numbering.
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = model.AddVertex({(i & 1) ? hi.X : lo.X, (i & 2) ? hi.Y : lo.Y, (i & 4) ? hi.Z : lo.Z});
  // Two triangles per side, in the order low Z, high Z, low Y, high Y, low X, high X. They are
  // wound so that the right-hand normal points out: {0, 2, 1} gives the cross product of +Y and
  // +X, which is -Z on the low Z side.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) {
    // Swapping the last two corners reverses the winding, so the same table yields a box whose
    // facets face inward and whose signed volume is negative.
    if (inward)
      model.AddFacet(v[f[0]], v[f[2]], v[f[1]]);
    else
      model.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
  }
  // The facets must exist before their normals can be computed, so this comes last. A second box
  // appended to the same model goes through it again.
  model.RecalcNormals(nullptr, true, true);
}

// The hollow shell: 20 mm outside, a 2 mm wall.
void MakePlaceHollowShell(TSysModel& shell) {
  // The outer box counts 20^3 = 8000 and the inward one -16^3 = -4096, so the shell's volume is
  // 3904 mm³. The expected volumes in the rebuild tests build on that figure.
  PlaceTestBox(shell, {-10, -10, -10}, {10, 10, 10}, false);
  PlaceTestBox(shell, {-8, -8, -8}, {8, 8, 8}, true);
}

double PlaceTestVolume(TSysModel& m) { return solidfix::Volume(m); }

float PlaceTestMaxY(TSysModel& m) {
  // An empty model gives back -1e30, which would pass an upper bound. The tests that use this as a
  // bound therefore also check the volume.
  float y = -1e30f;
  for (TSysVertex* v : m.Vertices) y = std::max(y, v->Y);
  return y;
}

// Puts a new component at the end of the feature's list and returns it typed, so a test can set it
// up in the same statement. The tests keep the pointer merely to look at the component and do not
// delete it.
template <class T>
T* AddPlaceComponent(TOPlaceComponentsFeature& f) {
  auto* c = new T();
  f.Components().Add(c);
  return c;
}

// What Save writes, as bytes.
template <class T>
std::vector<uint8_t> PlaceSavedBytes(T& object) {
  TMemoryStream s;
  object.SaveToStream(s);
  std::vector<uint8_t> bytes(static_cast<size_t>(s.GetSize()));
  // Saving leaves the position behind the last byte written, so it has to go back to 0 before the
  // bytes can be read.
  s.SetPosition(0);
  // An empty vector may have a null data pointer, so the read is skipped when nothing was written.
  if (!bytes.empty()) s.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

std::vector<uint8_t> SavedPlaceRecord(TOPlaceComponentsFeature& f) { return PlaceSavedBytes(f); }
std::vector<uint8_t> OwnPlaceRecord(TdovComponent& c) { return PlaceSavedBytes(c); }

// A record by hand: no published properties, the count and the codes, each
// followed by Own (a component's record; empty by default).
std::vector<uint8_t> HandPlaceRecord(uint16_t version, int32_t count, const std::vector<uint8_t>& codes,
                                     const std::vector<uint8_t>& own = {}) {
  // Layout: total size, version, property block, 32-bit count, then the components. The 2 is the
  // property block's length, which counts its own two bytes, so it stands for a block without
  // properties.
  TBytes body;
  body.U16(version).U16(2);
  // The 32-bit count goes out as low word, then high word: 1000000 is 0x000F4240 and is written as
  // 0x4240, 0x000F. The count is independent of codes.size(), which lets a test claim more
  // components than it writes.
  body.U16(static_cast<uint16_t>(count & 0xFFFF)).U16(static_cast<uint16_t>(uint32_t(count) >> 16));
  // Four bytes head a component: its code, visible (1 here), placed (0 here) and one more byte.
  // The component's own record follows directly.
  for (uint8_t c : codes) body.U8(c).U8(1).U8(0).U8(0).Raw(own);
  TBytes all;
  // The leading size includes itself, hence the + 2. With one code and an empty own record the
  // body is 2 + 2 + 4 + 4 = 12 bytes and the size field holds 14.
  all.U16(static_cast<uint16_t>(body.Bytes().size() + 2)).Raw(body.Bytes());
  return all.Bytes();
}

std::string PlaceClassOf(TOPlaceComponentsFeature& f, int32_t i) { return f.Components().GetComponent(i)->ClassName(); }

// The same code names different classes depending on the record's version, so a loader that
// ignored the version would build the wrong components from older records.
TEST(PlaceComponentsFeature, CodesMapByTheRecordVersion) {
  struct TCase {
    uint16_t version;
    uint8_t code;
    const char* className;
  };
  // The pairs show where the tables part: code 2 is the main electronics in version 6 but an
  // attached component in version 8, and code 3 is a transducer in version 6 but the main
  // electronics from version 7 on.
  const TCase cases[] = {
      {6, 2, "THearingInstrumentMainElectronicsComponent"}, {8, 2, "THearingInstrumentAttachedComponent"},
      {6, 8, "THearingInstrumentFaceplateComponent"},       {8, 8, "THearingInstrumentFixedComponent"},
      {7, 3, "THearingInstrumentMainElectronicsComponent"}, {6, 3, "THearingInstrumentTransducerComponent"},
  };
  for (const TCase& c : cases) {
    TOPlaceComponentsFeature f;
    const std::vector<uint8_t> bytes = HandPlaceRecord(c.version, 1, {c.code});
    TMemoryStream s(bytes);
    s.SetPosition(0);
    f.LoadFromStream(s);
    // The load has to end exactly at the record's end, even though the component's own record is
    // empty here.
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size()));
    ASSERT_EQ(f.Components().Count(), 1) << c.version << " " << int(c.code);
    EXPECT_EQ(PlaceClassOf(f, 0), c.className) << c.version << " " << int(c.code);
    // The display and stage models are held in lists parallel to the components, so loading must
    // create one entry in both for the component it adds.
    EXPECT_EQ(f.DisplayModels().size(), 1u);
    EXPECT_EQ(f.StageModels().size(), 1u);
  }
  // Only the low byte of the code counts.
  EXPECT_EQ(ComponentClassOfCode(0x0302, 8), "THearingInstrumentAttachedComponent");
  // A code outside the table gives an empty class name. When a record contains such a code,
  // loading raises EReadError, as the damaged-record test checks.
  EXPECT_EQ(ComponentClassOfCode(9, 8), "");
}

// Walks the saved bytes by hand first, then loads them into a second feature, so an error made
// alike in saving and loading cannot cancel itself out.
TEST(PlaceComponentsFeature, ThreeComponentsWriteTheirTypesAndReadBackInOrder) {
  TOPlaceComponentsFeature f;
  AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f)->SetVisible(true);
  AddPlaceComponent<THearingInstrumentTransducerComponent>(f)->Placed = true;
  AddPlaceComponent<THearingInstrumentFaceplateComponent>(f);
  f.HandleAsIntegrated = true;
  const std::vector<uint8_t> bytes = SavedPlaceRecord(f);
  // The header reads below touch bytes 0 to 5 without further checks, so a shorter record must
  // stop the test here.
  ASSERT_GE(bytes.size(), 8u);
  // The size field counts its own two bytes and so equals the whole record's length.
  EXPECT_EQ(bytes[0] | (bytes[1] << 8), static_cast<int>(bytes.size()));
  EXPECT_EQ(bytes[2] | (bytes[3] << 8), 8);
  // The property block starts at offset 4 and its length includes the length field, so adding it
  // to 4 lands on the component count.
  size_t at = 4 + static_cast<size_t>(bytes[4] | (bytes[5] << 8));
  EXPECT_EQ(bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24), 3);
  at += 4;
  // The codes of the current table in list order: 3 for the main electronics, 4 for the
  // transducer, 7 for the faceplate.
  const uint8_t types[] = {3, 4, 7};
  const uint8_t visible[] = {1, 0, 0};
  const uint8_t placed[] = {0, 1, 0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_LT(at + 4, bytes.size());
    EXPECT_EQ(bytes[at], types[i]) << i;
    EXPECT_EQ(bytes[at + 1], visible[i]) << i;
    EXPECT_EQ(bytes[at + 2], placed[i]) << i;
    // The component's own record has no fixed length, so it is saved separately to learn how far
    // to step over it, in addition to its four leading bytes.
    TMemoryStream own;
    f.Components().GetComponent(i)->SaveToStream(own);
    at += 4 + static_cast<size_t>(own.GetSize());
  }
  // Nothing may follow the last component's record.
  EXPECT_EQ(at, bytes.size());

  TOPlaceComponentsFeature g;
  TMemoryStream s(bytes);
  s.SetPosition(0);
  g.LoadFromStream(s);
  EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size()));
  ASSERT_EQ(g.Components().Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(PlaceClassOf(g, i), PlaceClassOf(f, i));
  EXPECT_TRUE(g.HandleAsIntegrated);
  // The flags beside the codes are not read back.
  EXPECT_FALSE(g.Components().GetComponent(0)->GetVisible());
  // The sizes are compared and not the bytes, because the visible flag of component 0 is 1 in the
  // first record and 0 in the second, as is the placed flag of component 1.
  EXPECT_EQ(SavedPlaceRecord(g).size(), bytes.size());
}

TEST(PlaceComponentsFeature, DamagedRecordsReadNoFurtherThanTheRecord) {
  // A count the bytes cannot hold.
  {
    TOPlaceComponentsFeature f;
    // The count claims a million components while a single code follows, so the loader has to
    // reject it from the bytes at hand and not allocate for it.
    std::vector<uint8_t> bytes = HandPlaceRecord(8, 1000000, {0});
    bytes.push_back(0xEE);  // the next record's first byte
    TMemoryStream s(bytes);
    s.SetPosition(0);
    EXPECT_THROW(f.LoadFromStream(s), EReadError);
    EXPECT_EQ(f.Components().Count(), 0);
    // Even after the error the stream stands at the end of this record, just before the 0xEE byte,
    // so whatever reads on starts at the next record.
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size() - 1));
  }
  // An unknown code keeps the components before it.
  {
    TOPlaceComponentsFeature f;
    THearingInstrumentFreeFloatingComponent floating;
    floating.Name = "kept";
    // Three components are announced and the middle code, 9, is unknown. The floating component's
    // record follows all three codes, so the first one loads completely, name included.
    const std::vector<uint8_t> bytes = HandPlaceRecord(8, 3, {0, 9, 1}, OwnPlaceRecord(floating));
    TMemoryStream s(bytes);
    s.SetPosition(0);
    EXPECT_THROW(f.LoadFromStream(s), EReadError);
    ASSERT_EQ(f.Components().Count(), 1);
    EXPECT_EQ(PlaceClassOf(f, 0), "THearingInstrumentFreeFloatingComponent");
    EXPECT_EQ(f.Components().GetComponent(0)->Name, "kept");
    // The third component is not loaded, yet the position still moves to the record's end.
    EXPECT_EQ(s.GetPosition(), static_cast<int64_t>(bytes.size()));
  }
  // Every truncation of a real record.
  TOPlaceComponentsFeature f;
  AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  AddPlaceComponent<THearingInstrumentAttachedComponent>(f);
  const std::vector<uint8_t> bytes = SavedPlaceRecord(f);
  // The cuts run from an empty stream up to one byte short of the whole. Whether a given length
  // raises is left open; what counts is that nothing is read past the cut and no extra component
  // appears.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    TMemoryStream s(cut);
    s.SetPosition(0);
    TOPlaceComponentsFeature g;
    // EReadError is the accepted outcome of a cut record. Another exception type would leave the
    // loop and fail the test.
    try {
      g.LoadFromStream(s);
    } catch (const EReadError&) {
    }
    EXPECT_LE(s.GetPosition(), static_cast<int64_t>(n));
    EXPECT_LE(g.Components().Count(), 2);
  }
}

TEST(PlaceComponentsFeature, LinksTakeOnlyTheirClassAndResolveByTreeIndex) {
  feature_test::TTestDocument document;
  // Index 0 is the tree's root, which no link names.
  document.Add(std::make_unique<feature_test::TTestModelNode>(&document), "Root", afNone);
  // The node classes matter below: a plain model serves as loft model or faceplate, while the
  // fillet link accepts the fillet feature and refuses the model.
  auto* node = document.Add(std::make_unique<TPModelFeature>(&document), "Model", afPModel);
  auto* fillet = document.Add(std::make_unique<TOFilletFeature>(&document), "Fillet", afOFilletFeature);
  auto* f = document.Add(std::make_unique<TOPlaceComponentsFeature>(&document), "Place", afOPlaceComponentsFeature);
  EXPECT_FALSE(f->LinkFillet(node));
  EXPECT_FALSE(f->LinkTipFitting(fillet));
  EXPECT_TRUE(f->LinkFillet(fillet));
  EXPECT_TRUE(f->LinkLoftModel(node));
  // The link is published as the target's index in the tree, which is what gets stored in place of
  // a pointer.
  EXPECT_EQ(f->GetFeatureLinkFillet(), document.GetFeatureIndex(fillet));
  EXPECT_EQ(f->GetFeatureLinkLoftModel(), document.GetFeatureIndex(node));
  // 0 stands for "no link", which works because the root holds that index.
  EXPECT_EQ(f->GetFeatureLinkVent(), 0);

  // What a tree file gives: indices, resolved afterwards.
  f->SetFeatureLinkFillet(static_cast<uint16_t>(document.GetFeatureIndex(node)));
  f->SetFeatureLinkFacePlate(static_cast<uint16_t>(document.GetFeatureIndex(node)));
  f->SetFeatureLinkVent(static_cast<uint16_t>(document.GetFeatureIndex(fillet)));
  // Turns the stored indices into pointers and checks the class again. The fillet index now names
  // the model and the vent index names the fillet, so both links come out null, while the
  // faceplate accepts the model.
  f->ResolveReferences();
  EXPECT_EQ(f->GetFilletLink(), nullptr);
  EXPECT_EQ(f->GetFacePlateLink(), node);
  EXPECT_EQ(f->GetVentLink(), nullptr);
  // Its index was not touched, so resolving must find the same node again.
  EXPECT_EQ(f->GetLoftModelLink(), node);

  std::string name;
  f->GetTypeName(name);
  EXPECT_EQ(name, "Place Components");
  EXPECT_EQ(f->FormClass(), "TOPlaceComponentsFeatureBaseForm");
  EXPECT_TRUE(f->QueryFlag());
  EXPECT_EQ(FeatureClassName(afOPlaceComponentsFeature), "TOPlaceComponentsFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOPlaceComponentsFeature"));
}

// ---- Rebuild

class PlaceComponentsRebuild : public ::testing::Test {
 protected:
  // Every test below starts from the hollow shell as input and an empty output. The feature works
  // on the fixture's own models, so the tests can inspect both directly after a rebuild.
  void SetUp() override {
    MakePlaceHollowShell(input);
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
  }
  // Returns the path of a box written as an STL file, since components load their models by file
  // name. Names must differ within a test, or the later box would replace the earlier file.
  std::string Box(const std::string& name, const TVector3f& lo, const TVector3f& hi) {
    const std::string file = dir.File(name + ".stl");
    component_test::WriteBox(file, lo, hi);
    return file;
  }

  // Members are destroyed in reverse order, so f goes first, while the two models it was given and
  // the directory with its files still exist.
  TTempDir dir;
  TSysModel input, output;
  TOPlaceComponentsFeature f;
};

TEST_F(PlaceComponentsRebuild, EmptyListLeavesTheOutput) {
  // The output starts with a box of 12 facets that has nothing to do with the input, so a rebuild
  // that copied the shell or cleared the output would show up in the facet count.
  PlaceTestBox(output, {0, 0, 0}, {1, 1, 1}, false);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, 12);
  // The input is made translucent even when there is nothing to place.
  EXPECT_EQ(input.TransparencyLevel, 75);
}

TEST_F(PlaceComponentsRebuild, TheMainElectronicsPlaneCutsUnlessIntegrated) {
  auto* main = AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  main->SetVisualModel(Box("main", {-2, -1, -2}, {2, 1, 2}));
  for (bool integrated : {true, false}) {
    f.HandleAsIntegrated = integrated;
    // Cleared so that the second pass cannot succeed on the first pass's result.
    output.Clear();
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded()) << integrated;
    EXPECT_TRUE(main->Placed);
    if (integrated) {
      EXPECT_EQ(output.Facets.Count, input.Facets.Count);
      // An integrated shell is passed through whole, so its volume must match almost exactly,
      // unlike the cut below.
      EXPECT_NEAR(PlaceTestVolume(output), PlaceTestVolume(input), 1e-3);
    } else {
      // The part above the electronics' plane y = 0 is cut off and closed.
      EXPECT_LT(PlaceTestMaxY(output), 1e-3f);
      // The shell is symmetric about y = 0, so the cut leaves 3904 / 2 = 1952, with a tolerance of
      // about 78.
      EXPECT_NEAR(PlaceTestVolume(output), PlaceTestVolume(input) / 2, 0.02 * PlaceTestVolume(input));
    }
  }
}

// A shell that folds through itself where the plane passes (an inside-out
// sliver that pokes 0.07 mm above it): the cut's rim there runs the other
// way round, and its cap must face back for the shell to stay closed.
TEST_F(PlaceComponentsRebuild, TheMainElectronicsPlaneCutLeavesAFoldedShellClosed) {
  // The sliver stands apart from the shell, at x = 12 to 14, and crosses y = 0. Facing inward, it
  // counts -(2 * 1.07 * 2) = -4.28 in the input's volume.
  PlaceTestBox(input, {12, -1, -1}, {14, 0.07f, 1}, /*inward=*/true);
  auto* main = AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  main->SetVisualModel(Box("main", {-2, -1, -2}, {2, 1, 2}));
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_LT(PlaceTestMaxY(output), 1e-3f);
  // The cut must leave no open edge. The two checks after it look at the facets themselves and at
  // how neighbouring facets run along their shared edges.
  EXPECT_EQ(holefix::BoundaryCount(output), 0);
  EXPECT_EQ(holefix::CountBadFacets(output), 0);
  // A cap facing the wrong way would run along the rim in the same direction as the facets it
  // joins, so the hole would be covered without the surface being consistently oriented.
  EXPECT_EQ(holefix::CountEdgesRunTwice(output), 0);
  // The shell's half, less the fold's part below the plane, which counts
  // against it.
  const double fold = 2 * 2 * 1.07;
  // Adding the fold back gives the plain shell's 3904, half of which is 1952. The fold's part from
  // y = -1 to 0 then takes off 2 * 2 * 1 = 4, leaving 1948.
  EXPECT_NEAR(PlaceTestVolume(output), (PlaceTestVolume(input) + fold) / 2 - 2 * 2 * 1.0,
              0.02 * PlaceTestVolume(input));
}

TEST_F(PlaceComponentsRebuild, AComponentWithoutModelsIsPlacedAndChangesNothing) {
  auto* c = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(c->Placed);
  // The output is the last placed stage model: the shell as it was.
  EXPECT_EQ(output.Facets.Count, input.Facets.Count);
  EXPECT_NEAR(PlaceTestVolume(output), PlaceTestVolume(input), 1e-3);
  // Placing the component alone, outside a rebuild, has to fill its stage model with the same
  // unchanged shell.
  f.SetCurrentComponent(0);
  f.PlaceCurrentComponent();
  EXPECT_EQ(f.StageModel(0)->Facets.Count, input.Facets.Count);
}

TEST_F(PlaceComponentsRebuild, TheCurrentIndexIsClamped) {
  for (int i = 0; i < 3; ++i) AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  // With three components the valid indices are 0 to 2: -5 is raised to 0, 7 is lowered to 2, and
  // 1 stays.
  for (const auto& [given, taken] : {std::pair{-5, 0}, std::pair{1, 1}, std::pair{7, 2}}) {
    f.SetCurrentComponent(given);
    EXPECT_EQ(f.GetCurrentComponent(), taken) << given;
    EXPECT_EQ(f.CurrentComponentObject(), f.Components().GetComponent(taken));
  }
}

TEST_F(PlaceComponentsRebuild, OnlyInsideAddsThePartWithinTheAuxiliaryModel) {
  TPModelFeature loft;
  // The auxiliary model is a solid box without the cavity, so the shell's hollow counts as inside
  // it.
  PlaceTestBox(*loft.GetModel(), {-10, -10, -10}, {10, 10, 10}, false);
  ASSERT_TRUE(f.LinkLoftModel(&loft));
  // An input that still needs its rebuild holds the feature back.
  loft.SetState(rsBuilt);
  std::string error;
  // Rebuild reports failure through a flag, so the message is caught here to appear in the
  // assertion's output.
  f.FOnError = [&error](TObject*, const std::string& text) { error = text; };
  // Across the wall at x = 8 .. 10, from the cavity to the outside.
  const std::string box = Box("add", {5, -6, -6}, {15, 6, 6});
  struct TCase {
    TApplyMethod method;
    // The volume expected on top of the shell. The box's cross-section is 12 * 12 = 144, and its
    // stretch from x = 8 to 10 adds nothing because the wall is already there: the normal method
    // gives 3 + 5 = 8 slices.
    double added;
  };
  // The cavity part (x 5 .. 8) only, or with the outside part (x 10 .. 15).
  for (const TCase& c : {TCase{amOnlyInside, 3 * 144.0}, TCase{amNormal, 8 * 144.0}}) {
    // The display and stage lists run parallel to the components, so they are brought back in step
    // before the next component is added.
    f.Components().Clear();
    f.SyncModelLists();
    auto* part = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
    part->SetAdditiveModel(box);
    part->ApplyMethod = c.method;
    // At the shell's centre, the box given in shell coordinates.
    part->SetMatrix(IdentityMatrix4x4f);
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded()) << int(c.method) << error;
    // For the inside-only method this is 3904 + 432 = 4336, with a tolerance of about 87. The
    // normal method adds 720 more, so the two results cannot be mistaken for each other.
    const double expected = PlaceTestVolume(input) + c.added;
    EXPECT_NEAR(PlaceTestVolume(output), expected, 0.02 * expected) << int(c.method);
    if (c.method != amOnlyInside) continue;
    // Beside CGAL's corefinement: the box's part inside the auxiliary model,
    // less what the shell's wall already holds.
    ASSERT_NE(f.AuxiliaryModel(), nullptr);
    TSysModel boxModel;
    boxModel.LoadFromFile(box, nullptr, 0, 100, false);
    // The box reaches into the auxiliary model from x = 5 to 10, which is 5 * 144 = 720, and
    // shares 2 * 144 = 288 with the wall. The reference is thus 3904 + 720 - 288 = 4336, the same
    // figure reached independently.
    const holefix::TCgalVolumes inside = holefix::CgalVolumes(boxModel, *f.AuxiliaryModel());
    const holefix::TCgalVolumes wall = holefix::CgalVolumes(boxModel, input);
    // A NaN in either volume makes the sum NaN, so one test covers both.
    ASSERT_FALSE(std::isnan(inside.Intersection + wall.Intersection));
    const double cgal = PlaceTestVolume(input) + inside.Intersection - wall.Intersection;
    EXPECT_NEAR(PlaceTestVolume(output), cgal, 0.02 * cgal);
  }
}

TEST_F(PlaceComponentsRebuild, AFixedComponentFollowsItsReference) {
  auto* reference = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  reference->SetVisualModel(Box("ref", {-1, -1, -1}, {1, 1, 1}));
  // The rotation functions take sine and cosine, and 0.6² + 0.8² = 1 keeps this a true rotation.
  // Combined with an uneven translation, a swapped axis or a transposed matrix would show.
  TMatrix4x4f m = MatrixMultiply4x4f(TranslationMatrix4x4f(1, 2, 3), RotationMatrixY4x4f(0.6f, 0.8f));
  reference->SetMatrix(m);
  auto* fixed = AddPlaceComponent<THearingInstrumentFixedComponent>(f);
  fixed->SetVisualModel(Box("fixed", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}));
  // Refers to the reference component by its position in the list. The fixed component's own
  // matrix is left alone here, so the pose checked below can come from the reference alone.
  fixed->ReferenceIndex = 0;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  const TMatrix4x4f got = fixed->GetMatrix();
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(got[r][c], m[r][c], 1e-5) << r << c;
  // Its display model is posed by that matrix.
  TSysModel* display = f.DisplayModel(1);
  ASSERT_EQ(display->Vertices.Count, 8);
  TVector3f first{};
  // Fetches the first vertex through the container's iteration and stops. The comparison relies on
  // that vertex being the low corner of the box, (-0.5, -0.5, -0.5).
  for (TSysVertex* v : display->Vertices) {
    first = v->Position();
    break;
  }
  const TVector3f want = PointTransform4x4f({-0.5f, -0.5f, -0.5f}, m);
  EXPECT_NEAR(first.X, want.X, 1e-4);
  EXPECT_NEAR(first.Y, want.Y, 1e-4);
  EXPECT_NEAR(first.Z, want.Z, 1e-4);
}

TEST_F(PlaceComponentsRebuild, FixedComponentsCutTheFaceplate) {
  TPModelFeature faceplate;
  // The plate lies 1 mm above the shell's top at y = 10 and measures 10 * 1 * 10 = 100 mm³, so the
  // shell itself plays no part in the subtraction.
  PlaceTestBox(*faceplate.GetModel(), {-5, 11, -5}, {5, 12, 5}, false);
  faceplate.GetModel()->Color = 0x123456;
  // Marked as built, because a linked model that still awaits its rebuild holds this feature back.
  faceplate.SetState(rsBuilt);
  ASSERT_TRUE(f.LinkFacePlate(&faceplate));
  int fired = 0;
  f.OnBeforeFaceplateSubtract = [&fired](TOPlaceComponentsFeature*) { ++fired; };
  auto* main = AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  main->SetVisualModel(Box("main", {-2, -1, -2}, {2, 1, 2}));
  auto* fixed = AddPlaceComponent<THearingInstrumentFixedComponent>(f);
  // Clear of the shell, through the faceplate.
  fixed->SetSubtractiveModel(Box("peg", {-1, 10.5f, -1}, {1, 13, 1}));
  // The peg takes the main electronics' pose, which stays at the origin, so the coordinates in its
  // file are also its place in the shell.
  fixed->ReferenceIndex = 0;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(fired, 1);
  // The 2 * 2 peg passes through the full 1 mm thickness and removes 4 mm³. The plate's own model
  // is changed, not a copy of it.
  EXPECT_NEAR(PlaceTestVolume(*faceplate.GetModel()), 100 - 4, 0.5);
  // The subtraction replaces the plate's facets, but its colour has to survive.
  EXPECT_EQ(faceplate.GetModel()->Color, 0x123456u);
  // Integrated: no faceplate subtraction.
  f.HandleAsIntegrated = true;
  f.Rebuild();
  // The hook counts the subtractions, so an unchanged 1 shows that the integrated rebuild skipped
  // this one.
  EXPECT_EQ(fired, 1);
}

TEST_F(PlaceComponentsRebuild, ASurfaceComponentSitsWhereItsRayMeetsTheShell) {
  auto* c = AddPlaceComponent<THearingInstrumentGenericSurfaceComponent>(f);
  // Its own Y axis becomes the tilt direction: the box reaches 1 out of the
  // top face and 1 into the wall.
  c->SetAdditiveModel(Box("pad", {-1, -1, -1}, {1, 1, 1}));
  c->SetVisualModel(Box("padlook", {-1, -1, -1}, {1, 1, 1}));
  // The ray starts at z = 20 and runs down along -Z, so it meets the top face at (4, 4, 10).
  c->Point = {4, 4, 20};
  c->SetNormal({0, 0, -1});
  c->IntersectionPoint = {4, 4, 10};
  c->TiltDirection = {0, 0, 1};
  c->Rotation = 10;
  // The pick copies the ray from Point and Normal, so both must be set before this.
  c->Selection->StoreClosest(c->Point, c->Normal);
  std::string error;
  f.FOnError = [&error](TObject*, const std::string& text) { error = text; };
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded()) << error;
  EXPECT_TRUE(c->Placed);
  // The pad is 2 * 2 * 2 and centred on the face: the half above z = 10 adds 2 * 2 * 1 = 4, and
  // the half within the wall adds nothing. Turning it by Rotation about the face's normal does not
  // alter that.
  EXPECT_NEAR(PlaceTestVolume(output), PlaceTestVolume(input) + 4, 0.05);
  const TMatrix4x4f m = c->GetMatrix();
  // Matrix columns hold the axes and the fourth column the position, so [2][1] is the Z part of
  // the Y axis and [2][3] the Z of the origin.
  EXPECT_NEAR(m[2][1], 1, 1e-5) << "the Y axis is the tilt direction";
  EXPECT_NEAR(m[2][3], 10, 1e-5);
  EXPECT_TRUE(c->GetVisible());
  EXPECT_EQ(f.DisplayModel(0)->TransparencyLevel, 75);
  // A ray that misses leaves it unapplied: the shell stays as it is.
  c->Point = {30, 30, 20};
  // The ray at x = y = 30 passes beside the shell, which ends at 10. A missed ray is not an error:
  // the rebuild succeeds and the earlier pad is gone from the output.
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_NEAR(PlaceTestVolume(output), PlaceTestVolume(input), 1e-3);
}

// ---- Geometry

TEST_F(PlaceComponentsRebuild, TheReceiverExitComesFromTheTipFitting) {
  TOTipFittingsFeature tip;
  TSysModel tipInput;
  PlaceTestBox(tipInput, {-10, -10, -10}, {10, 10, 10}, false);
  tip.SetInputModel(&tipInput);
  // This ray meets the tip's input, a solid box, at z = 10, which becomes the receiver's exit
  // point.
  tip.FittingRayOrigin = {0, 0, 30};
  tip.FittingRayDirection = {0, 0, -1};
  tip.Depth = 3.0f;
  tip.InnerDiameter = 1.0f;
  // The exit model reaches from y = 0 to 2.5. That height serves as the depth when the tip is not
  // filled.
  tip.OuterTransducerExit = Box("exit", {-1, 0, -1}, {1, 2.5f, 1});
  ASSERT_TRUE(f.LinkTipFitting(&tip));
  auto* r = AddPlaceComponent<THearingInstrumentTransducerComponent>(f);
  r->SetVisualModel(Box("receiver", {-1, 0, -1}, {1, 2, 1}));
  r->SetMatrix(TranslationMatrix4x4f(0, -4, 0));
  // A filled tip uses Depth, so the tube ends at 10 - 3 = 7. Unfilled, the exit model's height
  // counts and it ends at 10 - 2.5 = 7.5.
  for (const auto& [fill, depth] : {std::pair{true, 3.0f}, std::pair{false, 2.5f}}) {
    tip.FillTip = fill;
    f.TransducerFromTipFitting();
    EXPECT_TRUE(r->FittingPlaced);
    EXPECT_NEAR(r->ExitPoint.Z, 10, 1e-5) << fill;
    EXPECT_NEAR(r->ExitDirection.Z, -1, 1e-5) << fill;
    EXPECT_NEAR(r->TubeEndPoint.Z, 10 - depth, 1e-5) << fill;
  }
  // The tube from the receiver's top to the exit.
  f.SetCurrentComponent(0);
  f.PlaceCurrentComponent();
  EXPECT_GT(f.TubeModel().Facets.Count, 0);
  EXPECT_EQ(f.TubeModel().Color, kPlaceTubeColour);
  // Bit 3 of the display flags must be set on the tube.
  EXPECT_TRUE(f.TubeModel().DisplayFlags & 8);
  EXPECT_GT(r->TubeLength, 0);
  // Without a pick the receiver keeps what it had.
  tip.FittingRayDirection = {0, 0, 0};
  // A recognisable value, so that the check below can tell a kept end point from one computed
  // anew.
  r->TubeEndPoint = {1, 2, 3};
  f.TransducerFromTipFitting();
  EXPECT_FALSE(r->FittingPlaced);
  EXPECT_EQ(r->TubeEndPoint.Z, 3);
}

TEST_F(PlaceComponentsRebuild, TheReceiverAlignmentIsTwiceTheAngle) {
  THearingInstrumentMaterialsFile materials;
  auto fitting = std::make_unique<TTipFitting>();
  fitting->ID = "A";
  fitting->Active = true;
  fitting->AlignToTransducer = ot_Yes;
  fitting->FittingData = std::make_unique<TftNormalData>();
  // The list takes over the fitting, after which the fillet finds it by its ID.
  materials.GetTipFittings()->Add(std::move(fitting));
  TOFilletFeature fillet;
  fillet.TipFittings = &materials;
  fillet.SetTipFitting_ID("A");
  // Alignment is evaluated for a fitting that asks for it, so this precondition is checked before
  // the states are.
  ASSERT_TRUE(fillet.TipFittingAlignsToTransducer());
  ASSERT_TRUE(f.LinkFillet(&fillet));
  auto* r = AddPlaceComponent<THearingInstrumentTransducerComponent>(f);
  r->AlignmentPlaneDefined = true;
  r->AlignmentPlaneNormal = {0, 1, 0};
  // 1 degree: a = 2, aligned; 20 degrees: a = 40, too far off; 10 degrees
  // needs a section, which a fillet without input cannot give.
  for (const auto& [degrees, state] : {std::pair{1.0, 1}, std::pair{20.0, 3}, std::pair{10.0, 0}}) {
    const double a = degrees * std::numbers::pi / 180;
    // Turning about Z by a moves the receiver's Y axis to (-sin a, cos a, 0). Against the plane
    // normal (0, 1, 0) the angle is therefore exactly a, and the axis can be checked by its X
    // part.
    r->SetMatrix(RotationMatrixZ4x4f(float(std::sin(a)), float(std::cos(a))));
    f.EvaluateTransducerAlignment();
    // State 1 is aligned, 3 is too far off, and 0 means no verdict. The doubled 10 degrees gives
    // 20, which lies between the two clear cases and needs the section to decide.
    EXPECT_EQ(r->AlignmentState, state) << degrees;
    EXPECT_NEAR(r->ReceiverAxis.X, -std::sin(a), 1e-5) << degrees;
  }
  r->AlignmentPlaneDefined = false;
  f.EvaluateTransducerAlignment();
  EXPECT_EQ(r->AlignmentState, 0);
}

TEST_F(PlaceComponentsRebuild, TheFilletPicksGiveTheAlignmentPlane) {
  THearingInstrumentMaterialsFile materials;
  auto fitting = std::make_unique<TTipFitting>();
  fitting->ID = "A";
  fitting->Active = true;
  fitting->AlignToTransducer = ot_Yes;
  fitting->FittingData = std::make_unique<TftNormalData>();
  materials.GetTipFittings()->Add(std::move(fitting));
  TOFilletFeature fillet;
  fillet.TipFittings = &materials;
  fillet.SetTipFitting_ID("A");
  fillet.SetInputModel(&input);
  fillet.LegacyControlPoints = std::make_unique<TvoSelectionComponentA>();
  TvoSelectionComponentA& picks = *fillet.LegacyControlPoints;
  // The first pick's ray meets the wall x = 10 at (10, 0, 0); the three
  // found points span the plane z = 0; one pick was never found.
  const TVector3f hits[] = {{10, 0, 0}, {0, 0, 50}, {11, 0, 0}, {10, 1, 0}};
  for (int i = 0; i < 4; ++i) {
    // The picks share one ray. Their hit points are overwritten just below, so the plane follows
    // from the chosen points and not from an actual search.
    TssaSelectionPtr* op = picks.StoreClosest({20, 0, 0}, {-1, 0, 0});
    auto* pick = op->DataAs<TssaClosestSelection>();
    ASSERT_NE(pick, nullptr);
    // Pick 1 is the one not found, and its point (0, 0, 50) lies far off the plane z = 0, so using
    // it would tilt the result visibly.
    pick->Found = i != 1;
    pick->HitPoint = hits[i];
  }
  ASSERT_TRUE(f.LinkFillet(&fillet));
  auto* r = AddPlaceComponent<THearingInstrumentTransducerComponent>(f);
  f.DetermineTransducerPlane();
  EXPECT_EQ(picks.Count, 3) << "the pick never found is dropped";
  ASSERT_TRUE(r->AlignmentPlaneDefined);
  // The sign of the normal depends on the order of the points, so its size alone is compared.
  EXPECT_NEAR(std::fabs(r->AlignmentPlaneNormal.Z), 1, 1e-5);
  EXPECT_NEAR(r->AlignmentPlanePoint.X, 0, 0.5);
  EXPECT_NEAR(r->AlignmentPlanePoint.Z, 0, 1e-4);
  // The plane z = 0 cuts the shell in two squares. The outer one has corners at (±10, ±10), so the
  // radius is sqrt(200), about 14.14; the inner one at ±8 would give about 11.31.
  EXPECT_NEAR(r->PlaneSectionRadius, std::sqrt(200.0f), 1e-3) << "the outer loop's corners";
}

TEST_F(PlaceComponentsRebuild, AttachedComponentsTakeTheVentFrames) {
  TOVentFeature vent;
  // The section list may not exist yet on a fresh vent, so it is created before the items are
  // added.
  if (!vent.GetComponent().Sections) vent.GetComponent().Sections = std::make_unique<TqeSplineModelList>();
  TqeSplineModelList& sections = *vent.GetComponent().Sections;
  for (int i = 0; i < 6; ++i) {
    auto item = std::make_unique<TqeSplineModelItem>();
    // The X position equals the item's index, so the frame read back tells which section it came
    // from. The shared turn about Y gives both axes non-trivial parts.
    item->SetMatrix(MatrixMultiply4x4f(TranslationMatrix4x4f(float(i), 1, 2), RotationMatrixY4x4f(0.6f, 0.8f)));
    sections.AddItem(std::move(item));
  }
  auto* c = AddPlaceComponent<THearingInstrumentAttachedComponent>(f);
  c->SetVisualModel(Box("attached", {-1, 0, -1}, {1, 1, 1}));
  TVector3f p{}, z{}, x{};
  // Without a linked vent the frame stays at the zeros it was given.
  f.GetAttachmentFrame(at_VentStart, p, z, x);
  EXPECT_EQ(p.X, 0) << "no vent linked";
  ASSERT_TRUE(f.LinkVent(&vent));
  struct TCase {
    TAttachmentPoint point;
    int item;
    float sign;
  };
  // A start uses section 2 with both axes reversed, an exit section 3 with the axes as they are.
  // Reversing Z and X together is a half turn about Y, so the frame remains right-handed. The
  // sound bore points share the vent's frames.
  for (const TCase& k : {TCase{at_VentStart, 2, -1}, TCase{at_SoundBoreStart, 2, -1}, TCase{at_VentExit, 3, 1},
                         TCase{at_SoundBoreExit, 3, 1}}) {
    f.GetAttachmentFrame(k.point, p, z, x);
    const TqeSplineModelItem* item = sections.GetItem(k.item);
    EXPECT_NEAR(p.X, item->GetPosition().X, 1e-6) << int(k.point);
    EXPECT_NEAR(z.X, k.sign * item->GetZAxis().X, 1e-6) << int(k.point);
    EXPECT_NEAR(z.Z, k.sign * item->GetZAxis().Z, 1e-6) << int(k.point);
    EXPECT_NEAR(x.X, k.sign * item->GetXAxis().X, 1e-6) << int(k.point);
  }
  // At the faceplate there is no frame: the component stays not applied.
  c->AttachmentPoint = at_Faceplate;
  f.SetCurrentComponent(0);
  f.PlaceCurrentComponent();
  // Applied and placed are separate: the component counts as handled, but no frame was applied to
  // it.
  EXPECT_FALSE(c->GetApplied());
  EXPECT_TRUE(c->Placed);
  c->AttachmentPoint = at_VentStart;
  f.PlaceCurrentComponent();
  EXPECT_TRUE(c->GetApplied());
  // The same frame that was read directly above must reach the component, with the start's
  // reversed Z axis as its normal.
  EXPECT_NEAR(c->Normal.X, -sections.GetItem(2)->GetZAxis().X, 1e-6);
}

TEST_F(PlaceComponentsRebuild, TheMainElectronicsKeepsToItsPlaneAndTheReceiverAutoPlaces) {
  auto* main = AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  main->SetVisualModel(Box("main", {-2, -1, -2}, {2, 1, 2}));
  // The plane is y = 2. The origin (1, 5, 1) set below drops along the normal to (1, 2, 1),
  // keeping X and Z.
  main->InitialPlanePoint = {0, 2, 0};
  main->InitialPlaneNormal = {0, 1, 0};
  main->LockToXZPlane = true;
  const double a = 20 * std::numbers::pi / 180;
  main->SetMatrix(
      MatrixMultiply4x4f(TranslationMatrix4x4f(1, 5, 1), RotationMatrixX4x4f(float(std::sin(a)), float(std::cos(a)))));
  f.SetCurrentComponent(0);
  f.PlaceCurrentComponent();
  const TMatrix4x4f m = main->GetMatrix();
  EXPECT_NEAR(m[0][3], 1, 1e-5);
  EXPECT_NEAR(m[1][3], 2, 1e-5) << "the origin projected onto the plane";
  EXPECT_NEAR(m[2][3], 1, 1e-5);
  // The 20 degree tilt about X is removed altogether: row 1 becomes (0, 1, 0), the Y parts of the
  // three axes.
  EXPECT_NEAR(m[1][1], 1, 1e-5) << "its Y axis is the plane normal";
  EXPECT_NEAR(m[1][0], 0, 1e-5);
  EXPECT_NEAR(m[1][2], 0, 1e-5);

  auto* r = AddPlaceComponent<THearingInstrumentTransducerComponent>(f);
  r->SetVisualModel(Box("receiver", {-1, 0, -1}, {1, 2, 1}));
  // The tube ends at z = 7 and the exit runs along -Z, so the receiver has to stand below that
  // point with its Y axis towards +Z, against the exit direction.
  r->TubeEndPoint = {0, 0, 7};
  r->ExitDirection = {0, 0, -1};
  f.SetCurrentComponent(1);
  f.AutoPlaceTransducer();
  const TMatrix4x4f rm = r->GetMatrix();
  // Its top (Y = 2) ends OptimalTubeLength (4) before the tube's end.
  EXPECT_NEAR(rm[2][3], 7 - 2 - 4, 1e-5);
  EXPECT_NEAR(rm[2][1], 1, 1e-5);
  EXPECT_TRUE(r->Placed);
}

TEST_F(PlaceComponentsRebuild, PlanePointsFollowTheTurnedAxes) {
  auto* c = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  f.SetCurrentComponent(0);
  struct TCase {
    TMatrix4x4f turn;
    std::vector<float> order;  // the X of the points A, B, C afterwards
  };
  // With sine 0 and cosine -1 the matrices are half turns, which reverse the two axes they do not
  // turn about. The order expected is set by whether the component's X axis, its Y axis or both
  // now point the other way.
  const TCase cases[] = {
      {IdentityMatrix4x4f, {1, 2, 3}},
      {RotationMatrixX4x4f(0, -1), {1, 3, 2}},  // Y apart
      {RotationMatrixY4x4f(0, -1), {3, 1, 2}},  // X apart
      {RotationMatrixZ4x4f(0, -1), {2, 1, 3}},  // both
  };
  for (const TCase& k : cases) {
    f.PlanePoints().ClearSelections();
    // The three points differ in X alone, so that value serves as the label by which the reordered
    // list is checked.
    for (float x : {1.0f, 2.0f, 3.0f}) f.PlanePoints().StoreClosest({x, 0, 20}, {0, 0, -1});
    c->SetMatrix(k.turn);
    f.OrderPlanePoints();
    ASSERT_EQ(f.PlanePoints().Count, 3);
    for (int i = 0; i < 3; ++i) {
      auto* pick = f.PlanePoints().GetSelection(i)->DataAs<TssaClosestSelection>();
      ASSERT_NE(pick, nullptr);
      EXPECT_EQ(pick->Point.X, k.order[size_t(i)]) << i;
    }
  }
}

TEST_F(PlaceComponentsRebuild, ShowComponentTypesTakesTheSet) {
  AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  AddPlaceComponent<THearingInstrumentGenericSurfaceComponent>(f);
  AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  AddPlaceComponent<THearingInstrumentTransducerComponent>(f);
  AddPlaceComponent<THearingInstrumentFixedComponent>(f);
  // Shown beforehand although its type is not in the set, so the call has to hide it as well as
  // show the others.
  AddPlaceComponent<THearingInstrumentExtraElectronicsComponent>(f)->SetVisible(true);
  AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  // The stale 99 must be gone afterwards: the list is replaced, not extended.
  std::vector<int32_t> shown{99};
  // The set is a bit mask over the type codes: 25 = 1 + 8 + 16 selects codes 0, 3 and 4, which are
  // free-floating, main electronics and transducer. Those are the components at 0, 2, 3 and 6.
  EXPECT_EQ(f.ShowComponentTypes(25, shown), 4);
  EXPECT_EQ(shown, (std::vector<int32_t>{0, 2, 3, 6}));
  for (int i = 0; i < f.Components().Count(); ++i)
    EXPECT_EQ(f.Components().GetComponent(i)->GetVisible(), i == 0 || i == 2 || i == 3 || i == 6) << i;
}

TEST_F(PlaceComponentsRebuild, SetCurrentMatrixChangesOnlyFloatingComponents) {
  auto* surface = AddPlaceComponent<THearingInstrumentGenericSurfaceComponent>(f);
  auto* floating = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  const TMatrix4x4f m = TranslationMatrix4x4f(1, 2, 3);
  f.SetCurrentComponent(0);
  f.SetCurrentMatrix(m);
  // A surface component gets its pose from its ray, so the call leaves its matrix at the identity.
  EXPECT_TRUE(MatrixEquals4x4f(f.GetCurrentMatrix(), IdentityMatrix4x4f));
  EXPECT_TRUE(MatrixEquals4x4f(surface->GetMatrix(), IdentityMatrix4x4f));
  f.SetCurrentComponent(1);
  f.SetCurrentMatrix(m);
  EXPECT_TRUE(MatrixEquals4x4f(floating->GetMatrix(), m));
  // The current transform follows the component's matrix, here its translation in Y.
  EXPECT_FLOAT_EQ(f.GetCurrentTransform()->Translation.Y, 2);
}

// ---- Collisions

TEST_F(PlaceComponentsRebuild, OnlyComponentIntersectionIgnoresTheShell) {
  auto* c = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  // Through the wall at x = 8 .. 10.
  c->SetVisualModel(Box("wall", {7, -1, -1}, {9, 1, 1}));
  // Collisions are tested on the posed display models, so these have to be built before the check.
  f.RefreshDisplayModels();
  f.CheckCollisions(0);
  EXPECT_TRUE(c->Colliding);
  f.SetOnlyComponentIntersection(true);
  // Without the shell, the environment consists of the other components. There are none here, so
  // none is built.
  EXPECT_EQ(f.CollisionEnvironment(), nullptr);
  // The check has to run again to clear the flag set by the previous one.
  f.CheckCollisions(0);
  EXPECT_FALSE(c->Colliding);
  // Free of collisions, "Move clear" runs no step.
  f.SetCurrentComponent(0);
  EXPECT_EQ(f.MoveClear(), 0);
}

TEST_F(PlaceComponentsRebuild, CollisionsWithOtherComponentsColourThem) {
  std::unique_ptr<IFeatureEditor> editor = std::make_unique<feature_test::TTestEditor>();
  // The plain pointer is taken before the owning one is handed to SetForm, so the test can go on
  // switching the editor's visibility.
  auto* shown = static_cast<feature_test::TTestEditor*>(editor.get());
  f.SetForm(editor);
  shown->visible = true;
  auto* a = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  a->SetVisualModel(Box("a", {-2, -2, -2}, {2, 2, 2}));
  auto* b = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  b->SetVisualModel(Box("b", {-1, -1, -1}, {1, 1, 1}));
  // Kept for the end of the test, where A must return to exactly this colour.
  const uint32_t visual = a->GetVisualSysModel()->Color;
  // B now spans x = 1.5 to 3.5 while A ends at x = 2, so they overlap by half a millimetre.
  b->SetMatrix(TranslationMatrix4x4f(2.5f, 0.5f, 0.3f));
  f.RefreshDisplayModels();
  for (const auto& [highlight, current] :
       {std::pair{true, kPlaceHitColour}, std::pair{false, kPlaceCurrentHitMoveColour}}) {
    f.HighlightCurrent = highlight;
    // The environment is kept between checks, so it is dropped to make the next check build it
    // from the current state.
    f.DropCollisionEnvironment();
    f.CheckCollisions(1);
    EXPECT_TRUE(b->Colliding);
    // The component that is hit gets the hit colour in both passes. Highlighting affects only the
    // current one, checked next.
    EXPECT_EQ(f.DisplayModel(0)->Color, kPlaceHitColour) << highlight;
    EXPECT_EQ(f.DisplayModel(1)->Color, current) << highlight;
  }
  // Moved clear of A: A gets its own colour back, B the highlight.
  f.HighlightCurrent = true;
  // B spans x = 4 to 6 here, clear of A's end at x = 2.
  b->SetMatrix(TranslationMatrix4x4f(5, 0.5f, 0.3f));
  f.RefreshDisplayModels();
  f.DropCollisionEnvironment();
  f.CheckCollisions(1);
  EXPECT_FALSE(b->Colliding);
  EXPECT_EQ(f.DisplayModel(0)->Color, visual);
  // The highlight is laid over the component's own colour by OR and so does not replace it.
  EXPECT_EQ(f.DisplayModel(1)->Color, b->GetVisualSysModel()->Color | kPlaceHighlightOr);
  EXPECT_FALSE(f.CheckAllCollisions());
  shown->visible = false;
}

TEST_F(PlaceComponentsRebuild, ChangingTheCurrentComponentInTheEditorPlacesUpToIt) {
  std::unique_ptr<IFeatureEditor> editor = std::make_unique<feature_test::TTestEditor>();
  auto* shown = static_cast<feature_test::TTestEditor*>(editor.get());
  f.SetForm(editor);
  shown->visible = true;
  auto* main = AddPlaceComponent<THearingInstrumentMainElectronicsComponent>(f);
  main->SetVisualModel(Box("main", {-2, -1, -2}, {2, 1, 2}));
  auto* part = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  part->SetVisualModel(Box("part", {-1, -1, -1}, {1, 1, 1}));
  // The part spans y = -6 to -4, clear of the electronics at y = -1 and of the shell's inner wall
  // at y = -8, so it shows the plain highlight and no hit colour below.
  part->SetMatrix(TranslationMatrix4x4f(0, -5, 0));
  auto* broken = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);

  // With the editor visible, changing the index also places the components up to and including the
  // new one, which is why main is placed as well.
  f.SetCurrentComponent(1);
  EXPECT_TRUE(main->Placed);
  EXPECT_TRUE(part->Placed);
  EXPECT_TRUE(f.CollisionDetection);
  // The cut model belongs to the main electronics and is current only while that component is
  // selected.
  EXPECT_FALSE(f.CutModelCurrent);
  ASSERT_NE(f.CollisionEnvironment(), nullptr) << "built again for the new component";
  EXPECT_EQ(f.DisplayModel(1)->Color, part->GetVisualSysModel()->Color | kPlaceHighlightOr);

  f.SetCurrentComponent(0);
  EXPECT_TRUE(f.CutModelCurrent);
  ASSERT_NE(f.MainElectronicsCutModel(), nullptr);
  EXPECT_GT(f.MainElectronicsCutModel()->Facets.Count, 0);
  EXPECT_TRUE(main->GetMandrelMode());

  // A placement that raises still leaves collision detection on.
  const std::string bad = dir.File("bad.stl");
  {
    std::FILE* out = std::fopen(bad.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("not a model", out);
    std::fclose(out);
  }
  // The component had no model until now, so the changes of index above were not disturbed by it.
  // The file exists but cannot be read as a model.
  broken->SetAdditiveModel(bad);
  EXPECT_ANY_THROW(f.SetCurrentComponent(2));
  // Detection has to be on again even when placing raises, or the editor would go on without
  // collision checks.
  EXPECT_TRUE(f.CollisionDetection);
  EXPECT_FALSE(f.CutModelCurrent);
  shown->visible = false;
}

TEST_F(PlaceComponentsRebuild, MoveClearStepKeepsAccumulatingAfterAReset) {
  auto* c = AddPlaceComponent<THearingInstrumentFreeFloatingComponent>(f);
  f.SetCurrentComponent(0);
  // Builds one collision cluster at the origin with a direction along X. A length of 6400 gives a
  // push of 0.05 * 80 = 4, and the sign of x sets its direction.
  auto push = [](TpuSmallCollisionItemList& list, float x) {
    auto* item = new TpuSmallCollisionItem();
    item->MeanPoint = {0, 0, 0};
    // The push is 0.05 times the root of the summed length.
    item->Direction = {x, 0, 0};
    list.Add(item);
  };
  struct TCase {
    std::vector<float> clusters;
    // The X translation after the step. A length of 14400 would push by 0.05 * 120 = 6, which is
    // too far, so the component stays at 0. A length of 1e-6 would give just 0.00005 and is raised
    // to 0.02.
    float endX;
  };
  // +4 then +4 goes too far and resets to the start, but the matrix goes on
  // from +8, so the last -4 ends at +4 (not at -4 from the start).
  for (const TCase& k : {TCase{{6400}, 4}, TCase{{14400}, 0}, TCase{{6400, 6400, -6400}, 4}, TCase{{1e-6f}, 0.02f}}) {
    // The pushes add to the component's present matrix, so each case has to start from the
    // identity.
    c->SetMatrix(IdentityMatrix4x4f);
    TpuSmallCollisionItemList clusters;
    for (float x : k.clusters) push(clusters, x);
    f.MoveClearStep(&clusters);
    EXPECT_NEAR(c->GetMatrix()[0][3], k.endX, 1e-4) << k.clusters.size() << " " << k.clusters[0];
  }
  TpuSmallCollisionItemList none;
  c->SetMatrix(TranslationMatrix4x4f(1, 0, 0));
  // Without clusters there is no push, and the matrix keeps its translation of 1.
  f.MoveClearStep(&none);
  EXPECT_FLOAT_EQ(c->GetMatrix()[0][3], 1);
}

}  // namespace
