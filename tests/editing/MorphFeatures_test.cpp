// The morph and warp features: a sphere morphed onto a linked ellipsoid
// (CGAL's distance to the ellipsoid), the blend, the silent failure without
// a destination; the warp's affine fit checked against numpy's lstsq, its
// refusals and picks; and the version-1 blocks of both with the link.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "FeatureBlockFixtures.h"
#include "editing/OMorphFeatureUnit.h"
#include "editing/OWarpFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/puMorphComponentA.h"
#include "meshops/puWarpComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// A document whose tree holds one built model node, the destination.
struct TLinkScene {
  TAssyForm Doc;
  TPModelFeature* Node = nullptr;
  TSysModel Input, Output;

  TLinkScene() {
    Doc.InitFeatureTree();  // the root item holds index 0
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Destination");
    Node = new TPModelFeature(&Doc);
    item->SetData(Node);
    Node->SetTreeItem(item);
    Node->SetState(rsBuilt);
  }
  TSysModel& Destination() { return *Node->GetModel(); }
  void Attach(TOModelLinkFeature& f) {
    f.SetInputModel(&Input);
    f.SetOutputModel(&Output);
    f.LinkFeature(Node);
    ASSERT_EQ(f.GetDestinationFeature(), Node);
  }
};

std::vector<TVector3f> Positions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

double LargestDistance(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  double d = a.size() == b.size() ? 0 : 1e30;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max<double>(d, VectorDistance3f(a[i], b[i]));
  return d;
}

// The facets' corner triples by vertex order.
std::vector<std::array<int32_t, 3>> Topology(TSysModel& m) {
  std::map<const TSysVertex*, int32_t> index;
  int32_t i = 0;
  for (TSysVertex* v : m.Vertices) index[v] = i++;
  std::vector<std::array<int32_t, 3>> t;
  for (TSysFacet* f : m.Facets) t.push_back({index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]});
  return t;
}

}  // namespace

TEST(MorphFeature, SphereOntoLinkedEllipsoidKeepsItsMeshAndBlends) {
  TLinkScene s;
  holefix::MakeRoundSphere(s.Input, 3, 10.0f);
  holefix::MakeRoundSphere(s.Destination(), 3, 1.0f);
  for (TSysVertex* v : s.Destination().Vertices) v->SetPosition({v->X * 12, v->Y * 10, v->Z * 8});
  s.Destination().RecalcNormals(nullptr, true, true);
  TOMorphFeature f(&s.Doc);
  s.Attach(f);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(f.MorphDone);
  EXPECT_EQ(Topology(s.Output), Topology(s.Input)) << "vertex count and order, facet by facet";
  const double far = holefix::CgalLargestDistance(s.Destination(), s.Output);
  ASSERT_GE(far, 0) << "CGAL's distance program";
  EXPECT_LT(far, 0.1) << "every vertex on the ellipsoid";
  EXPECT_GT(f.RebuildTime, 0);
  // The blend: 0 shows the input, 1 the morph again.
  const std::vector<TVector3f> morphed = Positions(s.Output);
  f.MorphComponent().ApplyMorph(nullptr, 0);
  EXPECT_LT(LargestDistance(Positions(s.Output), Positions(*f.InputCopy)), 1e-4);
  // That is the input moved by the registration: still the sphere.
  TVector3f c{};
  for (TSysVertex* v : s.Output.Vertices)
    c = VectorAdd3f(c, VectorScale3f(v->Position(), 1.0f / s.Output.Vertices.Count));
  for (TSysVertex* v : s.Output.Vertices) ASSERT_NEAR(VectorDistance3f(v->Position(), c), 10, 1e-3);
  f.MorphComponent().ApplyMorph(nullptr, 1);
  EXPECT_LT(LargestDistance(Positions(s.Output), morphed), 1e-4);
}

TEST(MorphFeature, WithoutDestinationTheRebuildFailsSilently) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TLinkScene s;
  holefix::MakeRoundSphere(s.Input, 2, 10.0f);
  s.Output.Assign(s.Input);
  s.Output.AddVertex({50, 50, 50});  // what the output held before
  TOMorphFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_FALSE(f.MorphDone);
  EXPECT_EQ(s.Output.Vertices.Count, s.Input.Vertices.Count + 1) << "the output is left as it was";
  EXPECT_EQ(f.GetState(), rsBuilt);
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

namespace {

// A rough affine map (shear, scale, turn and shift) and the points it is
// fitted from.
TVector3f KnownMap(const TVector3f& p) {
  return {1.1f * p.X + 0.2f * p.Y - 0.1f * p.Z + 3, -0.15f * p.X + 0.9f * p.Y + 0.05f * p.Z - 1,
          0.1f * p.X - 0.2f * p.Y + 1.2f * p.Z + 0.5f};
}

void SetPairs(TOWarpFeature& f, const std::vector<TVector3f>& sources, const std::vector<TVector3f>& targets) {
  f.iGuide = 0;
  f.iSelect = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    ASSERT_TRUE(f.AddGuidePoint(sources[i]));
    ASSERT_TRUE(f.AddGuidePoint(targets[i]));
  }
}

}  // namespace

TEST(WarpFeature, FivePairsGiveNumpysLeastSquaresMap) {
  TLinkScene s;
  holefix::MakeRoundSphere(s.Input, 2, 10.0f);
  holefix::MakeRoundSphere(s.Destination(), 2, 12.0f);
  TOWarpFeature f(&s.Doc);
  s.Attach(f);
  const std::vector<TVector3f> sources{{10, 0, 0}, {0, 10, 0}, {0, 0, 10}, {-7, -7, 0}, {3, -4, -8}};
  // The targets miss the known map a little, so that the fit has residuals.
  const float off[5][3] = {
      {0.1f, 0, -0.05f}, {0, -0.08f, 0.02f}, {0.03f, 0.06f, 0}, {-0.04f, 0, 0.07f}, {0, 0.02f, -0.09f}};
  std::vector<TVector3f> targets;
  for (size_t i = 0; i < sources.size(); ++i)
    targets.push_back(VectorAdd3f(KnownMap(sources[i]), {off[i][0], off[i][1], off[i][2]}));
  SetPairs(f, sources, targets);
  EXPECT_EQ(f.iGuide, 5);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  ASSERT_EQ(s.Output.Vertices.Count, s.Input.Vertices.Count);

  std::vector<double> input{static_cast<double>(sources.size()), static_cast<double>(s.Input.Vertices.Count)};
  for (size_t i = 0; i < sources.size(); ++i)
    for (const TVector3f& p : {sources[i], targets[i]}) input.insert(input.end(), {p.X, p.Y, p.Z});
  for (TSysVertex* v : s.Input.Vertices) input.insert(input.end(), {v->X, v->Y, v->Z});
  TTempDir dir;
  const std::vector<double> numpy =
      testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
n = int(num()); m = int(num())
a = []; b = []
for i in range(n):
    a.append([num(), num(), num(), 1.0]); b.append([num(), num(), num()])
x = np.linalg.lstsq(np.array(a), np.array(b), rcond=None)[0]
for i in range(m):
    p = np.array([num(), num(), num(), 1.0]) @ x
    print(*['%.9g' % c for c in p])
)",
                                    input);
  ASSERT_EQ(numpy.size(), static_cast<size_t>(3 * s.Input.Vertices.Count));
  double worst = 0;
  size_t k = 0;
  for (TSysVertex* v : s.Output.Vertices) {
    worst =
        std::max({worst, std::fabs(v->X - numpy[k]), std::fabs(v->Y - numpy[k + 1]), std::fabs(v->Z - numpy[k + 2])});
    k += 3;
  }
  EXPECT_LT(worst, 1e-4);
  // Every vertex keeps its displacement: the blend shows the input at 0.
  TpuWarpComponentA& warp = f.WarpComponent();
  EXPECT_TRUE(warp.MorphReady);
  warp.ApplyMorph(nullptr, 0);
  EXPECT_LT(LargestDistance(Positions(s.Output), Positions(s.Input)), 1e-5);
  warp.ApplyMorph(nullptr, 1);
  k = 0;
  for (TSysVertex* v : s.Output.Vertices) {
    EXPECT_NEAR(v->X, numpy[k], 1e-4);
    k += 3;
  }
}

TEST(WarpFeature, TooFewPairsCopyAndAFlatSetFailsWithTheMatrixText) {
  TLinkScene s;
  holefix::MakeRoundSphere(s.Input, 1, 10.0f);
  holefix::MakeRoundSphere(s.Destination(), 1, 10.0f);
  TOWarpFeature f(&s.Doc);
  s.Attach(f);
  SetPairs(f, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{5, 0, 0}, {0, 5, 0}, {0, 0, 5}});
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(LargestDistance(Positions(s.Output), Positions(s.Input)), 0) << "an exact copy";
  EXPECT_FALSE(f.WarpComponent().MorphReady);

  // Four sources in the plane z = 0: no affine map of space follows.
  SetPairs(f, {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{1, 0, 1}, {0, 1, 1}, {-1, 0, 1}, {0, -1, 1}});
  try {
    f.Rebuild();
    ADD_FAILURE() << "nothing was raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Warp error:Div by zero in TMatrix.inv()");
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());

  // Identity pairs give the identity: every displacement is zero.
  SetPairs(f, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 3, 4}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 3, 4}});
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  for (TSysVertex* v : s.Output.Vertices) ASSERT_LT(MorphDataOf(v)->DisplacementLength, 1e-5f);
  // Without a destination the rebuild fails silently.
  TOWarpFeature g(&s.Doc);
  g.SetInputModel(&s.Input);
  g.SetOutputModel(&s.Output);
  EXPECT_NO_THROW(g.Rebuild());
  EXPECT_FALSE(g.GetRebuildSucceeded());
}

TEST(WarpFeature, PicksFillThePairsAndRefuseThe102nd) {
  TOWarpFeature f;
  for (int32_t i = 0; i < TOWarpFeature::kMaxGuides; ++i) {
    ASSERT_TRUE(f.AddGuidePoint({static_cast<float>(i), 0, 0}));
    EXPECT_EQ(f.iSelect, 1) << "a source waits for its target";
    EXPECT_EQ(f.iGuide, i);
    ASSERT_TRUE(f.AddGuidePoint({static_cast<float>(i), 1, 0}));
    EXPECT_EQ(f.iSelect, 0);
    EXPECT_EQ(f.iGuide, i + 1);
  }
  // The arrays hold 101 pairs: a further pick changes nothing.
  EXPECT_FALSE(f.AddGuidePoint({500, 0, 0}));
  EXPECT_EQ(f.iGuide, TOWarpFeature::kMaxGuides);
  EXPECT_EQ(f.iSelect, 0);
  // A right click within 1.0 of a source removes its pair; the later ones
  // move down.
  EXPECT_FALSE(f.RemoveGuideNear({5, 1.01f, 0})) << "1.01 from the nearest source";
  EXPECT_TRUE(f.RemoveGuideNear({5, 0.5f, 0}));
  EXPECT_EQ(f.iGuide, TOWarpFeature::kMaxGuides - 1);
  EXPECT_EQ(f.SourceGuides[5].X, 6);
  EXPECT_EQ(f.TargetGuides[5].X, 6);
  EXPECT_TRUE(f.AddGuidePoint({500, 0, 0})) << "room again";
  // A stored count outside the arrays is taken as what they hold.
  f.iGuide = 100000;
  EXPECT_EQ(f.GuideCount(), TOWarpFeature::kMaxGuides);
  EXPECT_FALSE(f.AddGuidePoint({1, 1, 1}));
  f.iGuide = -3;
  EXPECT_EQ(f.GuideCount(), 0);
}

namespace {

using blockfix::Block;
using blockfix::Load;

float SingleAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t bits = b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  float f = 0;
  std::memcpy(&f, &bits, 4);
  return f;
}

}  // namespace

TEST(MorphFeatureBlocks, VersionOneHoldsThePropertiesTheLinkAndThePoints) {
  TLinkScene s;
  TOMorphFeature f(&s.Doc);
  s.Attach(f);
  f.PreRegister = false;
  f.ErrorAngle = 120;
  f.fScaleCur = 0.5f;
  f.DestMatchPoint = {1, 2, 3};
  f.InputMatchPoint = {-4, 5.5f, 6};
  const std::vector<uint8_t> b = Block(f);
  ASSERT_GE(b.size(), 28u);
  EXPECT_EQ(b[0] | b[1] << 8, static_cast<int>(b.size())) << "the length covers the whole block";
  EXPECT_EQ(b[2] | b[3] << 8, 1) << "version";
  // The two points close the block, DestMatchPoint first.
  const size_t at = b.size() - 24;
  const float expected[6] = {1, 2, 3, -4, 5.5f, 6};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(SingleAt(b, at + 4 * static_cast<size_t>(i)), expected[i]) << i;

  TOMorphFeature g(&s.Doc);
  Load(g, b);
  EXPECT_FALSE(g.PreRegister);
  EXPECT_EQ(g.ErrorAngle, 120);
  EXPECT_EQ(g.fScaleCur, 0.5f);
  EXPECT_EQ(VectorDistance3f(g.DestMatchPoint, f.DestMatchPoint), 0);
  EXPECT_EQ(VectorDistance3f(g.InputMatchPoint, f.InputMatchPoint), 0);
  EXPECT_EQ(g.GetDestinationFeature(), nullptr) << "the link waits for the whole tree";
  g.ResolveReferences();
  EXPECT_EQ(g.GetDestinationFeature(), s.Node);
  EXPECT_EQ(Block(g), b);

  // A record without a block, as older trees wrote it, keeps the defaults;
  // a block cut before its points keeps the points.
  TOMorphFeature h(&s.Doc);
  Load(h, {});
  EXPECT_TRUE(h.PreRegister);
  EXPECT_EQ(h.ErrorAngle, 140);
  EXPECT_EQ(VectorLength3f(h.DestMatchPoint), 0);
  std::vector<uint8_t> cut(b.begin(), b.end() - 24);
  cut[0] = static_cast<uint8_t>(cut.size());
  cut[1] = static_cast<uint8_t>(cut.size() >> 8);
  TOMorphFeature k(&s.Doc);
  Load(k, cut);
  EXPECT_EQ(k.ErrorAngle, 120);
  EXPECT_EQ(VectorLength3f(k.DestMatchPoint), 0);
}

TEST(MorphFeatureBlocks, WarpKeepsItsPairsAndXmlNamesThem) {
  TLinkScene s;
  TOWarpFeature f(&s.Doc);
  s.Attach(f);
  SetPairs(f, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}});
  ASSERT_TRUE(f.AddGuidePoint({9, 9, 9}));  // a source still waiting
  f.fWarpValue = 0.25f;
  const std::vector<uint8_t> b = Block(f);
  EXPECT_EQ(b[0] | b[1] << 8, static_cast<int>(b.size()));
  EXPECT_EQ(b[2] | b[3] << 8, 1);
  // Three complete pairs, source then target, close the block.
  const size_t at = b.size() - 3 * 24;
  EXPECT_EQ(SingleAt(b, at), 1);
  EXPECT_EQ(SingleAt(b, at + 12), 2);
  EXPECT_EQ(SingleAt(b, at + 2 * 24 + 20), 2);

  TOWarpFeature g(&s.Doc);
  Load(g, b);
  g.ResolveReferences();
  EXPECT_EQ(g.GetDestinationFeature(), s.Node);
  EXPECT_EQ(g.iGuide, 3);
  EXPECT_EQ(g.iSelect, 0) << "the next pick starts a pair";
  EXPECT_EQ(g.fWarpValue, 0.25f);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(VectorDistance3f(g.SourceGuides[i], f.SourceGuides[i]), 0);
    EXPECT_EQ(VectorDistance3f(g.TargetGuides[i], f.TargetGuides[i]), 0);
  }
  // A block whose count promises more pairs than it holds keeps those it
  // holds.
  std::vector<uint8_t> cut(b.begin(), b.end() - 24);
  cut[0] = static_cast<uint8_t>(cut.size());
  cut[1] = static_cast<uint8_t>(cut.size() >> 8);
  TOWarpFeature h(&s.Doc);
  Load(h, cut);
  EXPECT_EQ(h.iGuide, 2);

  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Feature");
  f.WriteToXML(node);
  int vectors = 0;
  for (pugi::xml_node v = node.child("Vector"); v; v = v.next_sibling("Vector")) ++vectors;
  EXPECT_EQ(vectors, 6);
  EXPECT_TRUE(node.find_child_by_attribute("Vector", "name", "ptGuide0-2"));
  EXPECT_TRUE(node.find_child_by_attribute("Vector", "name", "ptGuide1-0"));
  TOWarpFeature x;
  x.iGuide = 3;  // read as a property before the hooks run
  x.ReadFromXML(node);
  EXPECT_EQ(VectorDistance3f(x.TargetGuides[2], {0, 0, 2}), 0);

  TOMorphFeature m;
  m.DestMatchPoint = {1, 2, 3};
  m.InputMatchPoint = {4, 5, 6};
  pugi::xml_node morph = doc.append_child("Morph");
  m.WriteToXML(morph);
  EXPECT_STREQ(morph.first_child().attribute("name").value(), "DestMatchPoint");
  EXPECT_STREQ(morph.last_child().attribute("name").value(), "InputMatchPoint");
  TOMorphFeature n;
  n.ReadFromXML(morph);
  EXPECT_EQ(VectorDistance3f(n.InputMatchPoint, m.InputMatchPoint), 0);
}

TEST(MorphFeature, TextureValuesGoBackToTheDestination) {
  TLinkScene s;
  // The output: a plate whose V coordinate runs from 0 (left) to 1 (right).
  TSysVertex* a = s.Output.AddVertex({-10, -10, 0});
  TSysVertex* b = s.Output.AddVertex({10, -10, 0});
  TSysVertex* c = s.Output.AddVertex({10, 10, 0});
  TSysVertex* d = s.Output.AddVertex({-10, 10, 0});
  TSysFacet* f1 = s.Output.AddFacet(a, b, c);
  TSysFacet* f2 = s.Output.AddFacet(a, c, d);
  f1->SetTexCoords(new TSysTexture(0, {0, 0}, {0, 1}, {0, 1}));
  f2->SetTexCoords(new TSysTexture(0, {0, 0}, {0, 1}, {0, 0}));
  s.Output.RecalcNormals(nullptr, true, true);
  TSysVertex* left = s.Destination().AddVertex({-10, 0, 1});
  TSysVertex* middle = s.Destination().AddVertex({0, 0, 1});
  TSysVertex* right = s.Destination().AddVertex({10, 0, 1});
  TOMorphFeature f(&s.Doc);
  s.Attach(f);
  f.MaxTextureValue = 2;
  f.CopyTextureValues(0, 100);
  // (V - 0.5) x 2 x MaxTextureValue at the nearest point.
  EXPECT_NEAR(left->Value, -2, 1e-4);
  EXPECT_NEAR(middle->Value, 0, 1e-4);
  EXPECT_NEAR(right->Value, 2, 1e-4);
  // A facet without texture coordinates gives 0.
  for (TSysFacet* facet : {f1, f2}) {
    TSysTexture::FreeChain(facet->GetTexCoords());
    facet->SetTexCoords(nullptr);
  }
  s.Output.Facets.FreeSearchCube();
  f.CopyTextureValues(0, 100);
  EXPECT_EQ(right->Value, 0);
}
