// The place-vent source without a window: its kind and path settings, the
// stream block against one put together by hand, older and damaged blocks,
// the two link slots, finishing the path, and the rebuild of the vent body
// from a vent list file on the impression fixture.

#include "hearing/shell/SPlaceVentFeatureUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SplineRecordUnit.h"
#include "hearing/data/CustomXMLFiles.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/VentFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Streams.h"
#include "support/AdmeshReport.h"
#include "support/TempDir.h"

namespace {

// A document whose tree is a table of index to feature.
class TPlaceVentDocument : public TAssyForm {
 public:
  // The pointers are borrowed: the table owns nothing, and each test keeps the listed features
  // alive itself.
  std::map<int32_t, TObject*> Items;
  // An index that is not in the table, -1 included, gives null instead of an error, so a link to
  // it can only resolve to an empty slot.
  TObject* GetFeatureByIndex(int32_t index) override {
    auto it = Items.find(index);
    return it == Items.end() ? nullptr : it->second;
  }
  // Reverse lookup by a scan over the table. A feature that was never put into Items has no index
  // and gives -1.
  int32_t GetFeatureIndex(TObject* feature) override {
    for (const auto& [index, item] : Items)
      if (item == feature) return index;
    return -1;
  }
};

// Takes the whole block as bytes from a fresh stream, so that two features can be compared byte
// for byte.
std::vector<uint8_t> PlaceVentSaved(TFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

// Low byte first: 9 is appended as 09 00, and -1 cast to 16 bits as FF FF.
void PlaceVentU16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v & 0xFF));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

// Length, version 1, Properties, then Rest; the length patched in.
std::vector<uint8_t> PlaceVentBlock(const std::vector<uint8_t>& properties, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> b;
  // The length counts its own two bytes and the two of the version, hence the 4: 10 property bytes
  // and 6 more give 20. It is a 16-bit field, so the whole block has to stay below 65536 bytes.
  PlaceVentU16(b, static_cast<uint16_t>(4 + properties.size() + rest.size()));
  PlaceVentU16(b, 1);
  b.insert(b.end(), properties.begin(), properties.end());
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// The property bytes come from the feature itself, so the block comparison checks the framing and
// the order of the parts, not how the single properties are encoded.
std::vector<uint8_t> PlaceVentProperties(TFeature& f) {
  TMemoryStream s;
  f.WritePublishedProperties(s);
  return s.Bytes();
}

// Returns the exception's text, with an empty string meaning that the load went through. The
// position is reported after a failure too.
std::string PlaceVentLoad(TSPlaceVentFeature& f, const std::vector<uint8_t>& bytes, int64_t* position = nullptr) {
  TMemoryStream s(bytes);
  std::string error;
  try {
    f.LoadFromStream(s);
  } catch (const std::exception& e) {
    error = e.what();
  }
  if (position) *position = s.GetPosition();
  return error;
}

}  // namespace

TEST(PlaceVentFeature, KindNameAndPathSettings) {
  EXPECT_EQ(FeatureClassName(afSPlaceVentFeature), "TSPlaceVentFeature");
  TSPlaceVentFeature f;
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Place Vent");
  EXPECT_EQ(f.FormClass(), "TSPlaceVentFeatureBaseForm");
  const TSysSpline& p = f.GetPath();
  EXPECT_FLOAT_EQ(p.GetSplineParameter(), 0.25f);
  EXPECT_FLOAT_EQ(p.GetRadius(), 0.1f);
  EXPECT_FLOAT_EQ(p.PointSize, 0.25f);
  EXPECT_TRUE(p.UseVertexColor);
  EXPECT_TRUE(p.DragStartPointFixed && p.DragEndPointFixed);
  EXPECT_FALSE(p.AllSet);
  EXPECT_EQ(f.GetSpline(), nullptr);
  // -1 means that no stored index is waiting to be resolved, which is the state of a feature that
  // was never loaded.
  EXPECT_EQ(f.PendingLink(0), -1);
  EXPECT_EQ(f.PendingLink(1), -1);
}

TEST(PlaceVentFeature, BlockEqualsOneBuiltByHandAndReadsBack) {
  TPlaceVentDocument document;
  TPModelFeature outer(&document), second(&document);
  // Two different indices with a gap between them, so that swapped slots or a slot number written
  // in place of the index would show in the bytes.
  document.Items = {{4, &outer}, {9, &second}};
  TSPlaceVentFeature f(&document);
  f.SetSelectedVentID("V2");
  f.SetVentXMLFileName("missing/Custom.xml");
  for (int i = 0; i < 3; ++i) f.GetPath().AddPoint({float(i), 1.5f, -2});
  f.LinkFeature(&outer);
  f.LinkFeature(&second);

  // What follows the properties: the spline, the link count, then one 16-bit document index for
  // each slot in slot order, here 02 00, 04 00, 09 00.
  std::vector<uint8_t> rest;
  {
    TMemoryStream spline;
    WriteSplineToStream(f.GetPath(), spline, 2);
    rest = spline.Bytes();
  }
  PlaceVentU16(rest, 2);
  PlaceVentU16(rest, 4);
  PlaceVentU16(rest, 9);
  const std::vector<uint8_t> written = PlaceVentSaved(f);
  EXPECT_EQ(written, PlaceVentBlock(PlaceVentProperties(f), rest));

  // Read back into another feature, with a byte of the next record behind.
  std::vector<uint8_t> followed = written;
  // The load must stop at the end of its own block. If it read on to the end of the stream, the
  // position would be one more than written.size().
  followed.push_back(0x5A);
  TSPlaceVentFeature g(&document);
  int64_t position = 0;
  EXPECT_EQ(PlaceVentLoad(g, followed, &position), "");
  EXPECT_EQ(position, static_cast<int64_t>(written.size()));
  EXPECT_EQ(g.GetSelectedVentID(), "V2");
  EXPECT_EQ(g.GetVentXMLFileName(), "missing/Custom.xml");
  ASSERT_EQ(g.GetPath().PointCount, 3);
  EXPECT_FLOAT_EQ(g.GetPath().LastPoint->X, 2);
  // Loading only remembers the indices. The links stay null until ResolveReferences looks 4 and 9
  // up in the document, so a caller has to resolve after loading before it uses GetLink.
  EXPECT_EQ(g.PendingLink(0), 4);
  EXPECT_EQ(g.PendingLink(1), 9);
  EXPECT_EQ(g.GetLink(0), nullptr);
  g.ResolveReferences();
  EXPECT_EQ(g.GetLink(0), &outer);
  EXPECT_EQ(g.GetLink(1), &second);
  // Saving the resolved copy must give the same bytes again, which shows that the links are turned
  // back into their document indices.
  EXPECT_EQ(PlaceVentSaved(g), written);
  // The path as the tree upgrade takes it over.
  std::unique_ptr<TSysSpline> copy = g.CopyOfPath();
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->PointCount, 3);
  EXPECT_FLOAT_EQ(copy->FirstPoint->Y, 1.5f);
  EXPECT_FLOAT_EQ(copy->LastPoint->Z, -2);

  // Unlinked slots are stored as -1 and stay empty.
  TSPlaceVentFeature empty(&document);
  const std::vector<uint8_t> none = PlaceVentSaved(empty);
  ASSERT_GE(none.size(), 4u);
  // The last four bytes are the two slots of two bytes each. The size check above keeps end() - 4
  // inside the vector.
  EXPECT_EQ(std::vector<uint8_t>(none.end() - 4, none.end()), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
  TSPlaceVentFeature h(&document);
  EXPECT_EQ(PlaceVentLoad(h, none), "");
  h.ResolveReferences();
  EXPECT_EQ(h.GetLink(0), nullptr);
  EXPECT_EQ(h.GetLink(1), nullptr);
  EXPECT_EQ(h.CopyOfPath(), nullptr) << "no path to take over";
}

TEST(PlaceVentFeature, OlderAndDamagedBlocks) {
  TSPlaceVentFeature source;
  source.SetSelectedVentID("OLD");
  // Only the property block, as older files hold it.
  const std::vector<uint8_t> older = PlaceVentBlock(PlaceVentProperties(source), {});
  TSPlaceVentFeature f;
  // A point is put in first, so that the count of 0 below proves the load cleared the path and did
  // not merely leave a new one empty.
  f.GetPath().AddPoint({1, 2, 3});
  EXPECT_EQ(PlaceVentLoad(f, older), "");
  EXPECT_EQ(f.GetSelectedVentID(), "OLD");
  EXPECT_EQ(f.GetPath().PointCount, 0) << "an empty path";
  EXPECT_EQ(f.PendingLink(0), -1);
  EXPECT_EQ(f.PendingLink(1), -1);

  // A link count beyond the block's bytes, and a block cut inside the
  // spline: refused, the path left as it was.
  std::vector<uint8_t> spline;
  {
    TSysSpline s;
    s.AddPoint({5, 5, 5});
    TMemoryStream m;
    WriteSplineToStream(s, m, 2);
    spline = m.Bytes();
  }
  std::vector<uint8_t> tooMany = spline;
  // The count promises three indices, which need 6 bytes, but only one index of 2 bytes follows.
  PlaceVentU16(tooMany, 3);
  PlaceVentU16(tooMany, 1);
  // PlaceVentBlock works out the length from the shortened bytes, so the block's header agrees
  // with its size and it is the spline data that runs out.
  const std::vector<uint8_t> cut(spline.begin(), spline.begin() + 20);
  for (const auto& rest : {tooMany, cut}) {
    TSPlaceVentFeature g;
    // A point unlike the one in the damaged spline: X still 7 afterwards means the old path
    // survived, while 5 would mean that the spline had been taken over.
    g.GetPath().AddPoint({7, 7, 7});
    EXPECT_NE(PlaceVentLoad(g, PlaceVentBlock(PlaceVentProperties(source), rest)), "");
    ASSERT_EQ(g.GetPath().PointCount, 1);
    EXPECT_FLOAT_EQ(g.GetPath().FirstPoint->X, 7);
  }
}

TEST(PlaceVentFeature, SlotsFillInTurnAndAThirdModelReplacesTheSecond) {
  TPlaceVentDocument document;
  TPModelFeature a(&document), b(&document), c(&document);
  TSPlaceVentFeature other(&document);
  TSPlaceVentFeature f(&document);
  f.LinkFeature(&other);
  EXPECT_EQ(f.GetLink(0), nullptr) << "only model nodes";
  const struct {
    TPModelFeature* Linked;
    TPModelFeature* Slot1;
    TPModelFeature* Slot2;
  } steps[] = {{&a, &a, nullptr}, {&b, &a, &b}, {&c, &a, &c}};
  // The steps build on each other in one feature: a gives (a, none), b gives (a, b), and c then
  // pushes b out and gives (a, c).
  for (const auto& s : steps) {
    f.LinkFeature(s.Linked);
    EXPECT_EQ(f.GetLink(0), s.Slot1);
    EXPECT_EQ(f.GetLink(1), s.Slot2);
  }
  const auto depends = [&f](TPModelFeature& node) {
    // Dependants are read from index 0 until the first null, which ends the list.
    for (int32_t i = 0; TObject* o = node.GetDependantFeature(i); ++i)
      if (o == &f) return true;
    return false;
  };
  EXPECT_TRUE(depends(a));
  EXPECT_FALSE(depends(b)) << "the replaced model is unlinked";
  EXPECT_TRUE(depends(c));
  f.UnlinkFeature(&c);
  EXPECT_EQ(f.GetLink(1), nullptr);
}

namespace {

class PlaceVentBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    impression = ventfix::Impression();
    // A standard vent of diameter 1.2 and a sound bore.
    WriteTextFile(file, CustomFile("<VentList ver=\"\"><SelectionVar>#SELECTION_VENT</SelectionVar>"
                                   "<Vent>" +
                                   Prop("ID", "STD") + Prop("DistToSurface", "1.0") + "<VentData Type=\"Standard\">" +
                                   Prop("Diameter", "1.2") + "</VentData></Vent><Vent>" + Prop("ID", "SB") +
                                   Prop("SoundBore", "True") + "</Vent></VentList>"));
    // Both models get their own copy of the same mesh, and this has to come before the path is
    // computed on the outer one.
    outer.GetModel()->Assign(*impression);
    second.GetModel()->Assign(*impression);
    document.Items = {{1, &outer}, {2, &second}, {3, &f}};
    f.SetOutputModel(&output);
    f.SetVentXMLFileName(file);
    // Checked here so that a list that did not load stops the fixture at once instead of showing
    // up later as a missing vent body.
    ASSERT_NE(f.GetVentList(), nullptr);
    ASSERT_EQ(f.GetVentList()->VentCount(), 2);
    f.LinkFeature(&outer);
    f.LinkFeature(&second);
    std::unique_ptr<TSysSpline> path = ventfix::VentSpline(*outer.GetModel());
    // Only the positions are copied, so the temporary spline can go at the end of SetUp.
    for (TSysVertex* v : path->Points()) f.GetPath().AddPoint(v->Position());
  }
  TTempDir dir;
  // The initialiser uses dir, so dir must stay declared above it. In the same way document stays
  // above the features that are given its address.
  std::string file = dir.File("Custom.xml");
  std::unique_ptr<TSysModel> impression;
  TPlaceVentDocument document;
  TPModelFeature outer{&document}, second{&document};
  TSPlaceVentFeature f{&document};
  TSysModel output;
};

}  // namespace

TEST_F(PlaceVentBuild, BodyIsClosedAndRedAndAnUnknownVentLeavesItEmpty) {
  f.SetSelectedVentID("STD");
  // The vent is selected first because its kind decides whether finishing projects the path. The
  // argument true also closes it, which sets AllSet.
  f.FinishPath(true);
  EXPECT_TRUE(f.GetPath().AllSet);
  EXPECT_EQ(f.GetPath().FirstPoint->VertexColor, TSPlaceVentFeature::kPathEndColour);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(f.HasVent());
  // Needed before the report is judged, since an empty mesh would have no open edges either.
  ASSERT_GT(output.Facets.Count, 0);
  EXPECT_EQ(output.Color, TSPlaceVentFeature::kBodyColour);
  const std::string report = meshopsfix::AdmeshReport(output);
  ASSERT_FALSE(report.empty()) << "admesh missing";
  // All these figures at 0 mean that each facet edge met its neighbour and admesh had nothing to
  // add or turn round.
  for (const char* label : {"Facets with 1 disconnected edge", "Facets with 2 disconnected edges",
                            "Facets with 3 disconnected edges", "Facets added", "Backwards edges"})
    EXPECT_EQ(testsupport::AdmeshFigure(report, label, false), 0) << label << "\n" << report;

  f.SetSelectedVentID("NOPE");
  // The output still holds the standard vent's body here, so a facet count of 0 shows that the
  // rebuild removed it.
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded()) << "an unknown vent is no failure";
  EXPECT_FALSE(f.HasVent());
  EXPECT_EQ(output.Facets.Count, 0);

  // Without the second link the rebuild fails.
  f.UnlinkFeature(&second);
  // A known vent is selected again, so the failure can only come from the missing link and not
  // from the ID.
  f.SetSelectedVentID("STD");
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
}

TEST_F(PlaceVentBuild, FinishingProjectsThePathUnlessTheVentIsASoundBore) {
  // Moves the path half a unit up along Y and so off the surface, since projecting points that
  // already lie on it would prove nothing.
  const auto lift = [this] {
    for (TSysVertex* v : f.GetPath().Points()) v->SetPosition({v->X, v->Y + 0.5f, v->Z});
  };
  const struct {
    const char* ID;
    bool Projected;
  } cases[] = {{"STD", true}, {"SB", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ID);
    f.SetSelectedVentID(c.ID);
    // Lifted again for each case, because the first one leaves the path projected back onto the
    // surface.
    lift();
    std::vector<TVector3f> before;
    for (TSysVertex* v : f.GetPath().Points()) before.push_back(v->Position());
    f.FinishPath(false);
    EXPECT_FALSE(f.GetPath().AllSet) << "not closing";
    size_t i = 0;
    for (TSysVertex* v : f.GetPath().Points()) {
      EXPECT_EQ(v->VertexColor, TSPlaceVentFeature::kPathPointColour);
      // The distance is taken without its sign, as a point may lie on either side. A lift of 0.5
      // along Y can be much less measured to a sloping surface, so the sound bore case asks only
      // for more than 0.1.
      const float d = std::fabs(ventfix::SignedDistance(*outer.GetModel(), v->Position()));
      if (c.Projected) {
        EXPECT_LT(d, 1e-3f) << "on the surface";
      } else {
        EXPECT_EQ(v->Y, before[i].Y) << "left where it was";
        EXPECT_GT(d, 0.1f);
      }
      ++i;
    }
  }
  // Without a vent list nothing is touched.
  TSPlaceVentFeature bare(&document);
  // The link and the path point are present, so the vent list is what this feature lacks, and even
  // a closing call leaves AllSet false.
  bare.LinkFeature(&outer);
  bare.GetPath().AddPoint({0, 30, 0});
  bare.FinishPath(true);
  EXPECT_FALSE(bare.GetPath().AllSet);
}
