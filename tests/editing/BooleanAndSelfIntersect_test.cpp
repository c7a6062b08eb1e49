// The Boolean feature and the remove-self-intersections operation: union,
// difference and intersection with a linked cube beside CGAL's
// corefinement, the watertight refusal, the work shape hidden without
// clean-up, the version-1 block with its link; crossings shown without a
// change, removed into a mesh CGAL finds clean, a clean mesh left as it was,
// the watertight warnings, and the debug stepping wrapping round.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "FeatureBlockFixtures.h"
#include "editing/OBooleanFeatureUnit.h"
#include "editing/ORemoveSelfIntersectOperationUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niGeometryHelpersUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// A document whose tree holds one built model node, the work shape.
struct TBooleanScene {
  TAssyForm Doc;
  TPModelFeature* Node = nullptr;
  TSysModel Input, Output;

  TBooleanScene() {
    Doc.InitFeatureTree();
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Work shape");
    Node = new TPModelFeature(&Doc);
    item->SetData(Node);
    Node->SetTreeItem(item);
    Node->SetState(rsBuilt);
    holefix::MakeRoundSphere(Input, 4, 10.0f);
    geomfix::MakeBox(Shape(), {3.37f, -2.21f, -4.13f}, {15.37f, 9.79f, 7.87f});
    Shape().RecalcNormals(nullptr, true, false);
  }
  TSysModel& Shape() { return *Node->GetModel(); }
  void Attach(TOBooleanFeature& f) {
    f.SetInputModel(&Input);
    f.SetOutputModel(&Output);
    f.LinkFeature(Node);
    ASSERT_EQ(f.WorkShape(), Node);
  }
};

std::vector<std::string> Texts(const TRecordingMessageSink& sink) {
  std::vector<std::string> texts;
  for (const TMessageRequest& request : sink.Requests()) texts.push_back(request.Text);
  return texts;
}

using blockfix::Block;
using blockfix::Load;

using holefix::CgalSelfIntersects;

// Two spheres appended into one mesh, overlapping.
void MakeOverlappingSpheres(TSysModel& m) {
  holefix::MakeRoundSphere(m, 3, 10.0f);
  TSysModel second;
  holefix::MakeRoundSphere(second, 3, 8.0f);
  for (TSysVertex* v : second.Vertices) v->SetPosition(VectorAdd3f(v->Position(), {9.3f, 1.7f, -0.9f}));
  m.AppendModel(second, /*SelectedOnly=*/false);
  m.RecalcNormals(nullptr, true, true);
}

std::vector<TVector3f> Positions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

bool SamePositions(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (VectorDistance3f(a[i], b[i]) != 0) return false;
  return true;
}

}  // namespace

// ---- Boolean

TEST(BooleanFeature, EachIndexMatchesCgalAndTheResultIsClosed) {
  TBooleanScene s;
  const holefix::TCgalVolumes cgal = holefix::CgalVolumes(s.Input, s.Shape());
  ASSERT_FALSE(std::isnan(cgal.Union + cgal.Difference + cgal.Intersection));
  const std::pair<int32_t, double> cases[] = {{0, cgal.Union}, {1, cgal.Difference}, {2, cgal.Intersection}};
  for (const auto& [index, expected] : cases) {
    TOBooleanFeature f(&s.Doc);
    s.Attach(f);
    f.ComboBoxIndex = index;
    f.Rebuild();
    EXPECT_TRUE(f.GetRebuildSucceeded()) << index;
    EXPECT_NEAR(ModelVolume(&s.Output), expected, 0.01 * expected) << "index " << index;
    meshopsfix::ExpectAdmeshClosed(s.Output);
    EXPECT_EQ(s.Shape().DisplayFlags, 1) << "with clean-up the work shape stays visible";
  }
  // Without clean-up the same result, and the work shape is no longer drawn.
  TOBooleanFeature f(&s.Doc);
  s.Attach(f);
  f.CleanUp = false;
  f.ComboBoxIndex = 1;
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_NEAR(ModelVolume(&s.Output), cgal.Difference, 0.01 * cgal.Difference);
  EXPECT_EQ(s.Shape().DisplayFlags, 0);
}

TEST(BooleanFeature, WatertightRefusesAnOpenInputAndMissingPartsFail) {
  TBooleanScene s;
  // A cap cut off the sphere leaves it open.
  int removed = 0;
  for (TSysFacet* f = s.Input.Facets.First; f && removed < 3; f = f->Next, ++removed) f->Flags |= 1;
  DeleteSelectedFacets(s.Input);
  ASSERT_FALSE(IsModelClosed(&s.Input));
  geomfix::MakeBox(s.Output, {0, 0, 0}, {1, 1, 1});
  const int32_t before = s.Output.Facets.Count;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TOBooleanFeature f(&s.Doc);
  s.Attach(f);
  f.Watertight = true;
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_EQ(Texts(sink), std::vector<std::string>{"The input model is not watertight before cavity"});
  EXPECT_EQ(s.Output.Facets.Count, before) << "the output keeps what it had";

  // Without a work shape the rebuild fails silently.
  TOBooleanFeature lone(&s.Doc);
  lone.SetInputModel(&s.Input);
  lone.SetOutputModel(&s.Output);
  lone.Rebuild();
  EXPECT_FALSE(lone.GetRebuildSucceeded());
  EXPECT_EQ(sink.Requests().size(), 1u);
}

TEST(BooleanFeature, VersionOneBlockKeepsSettingsAndLink) {
  TBooleanScene s;
  TOBooleanFeature f(&s.Doc);
  s.Attach(f);
  f.ComboBoxIndex = 2;
  f.CleanUp = false;
  f.Watertight = true;
  const std::vector<uint8_t> b = Block(f);
  ASSERT_GE(b.size(), 4u);
  EXPECT_EQ(b[0] | b[1] << 8, static_cast<int>(b.size()));
  EXPECT_EQ(b[2] | b[3] << 8, 1) << "version";

  TOBooleanFeature g(&s.Doc);
  Load(g, b);
  EXPECT_EQ(g.ComboBoxIndex, 2);
  EXPECT_FALSE(g.CleanUp);
  EXPECT_TRUE(g.Watertight);
  EXPECT_EQ(g.WorkShape(), nullptr) << "the link waits for the whole tree";
  g.ResolveReferences();
  EXPECT_EQ(g.WorkShape(), s.Node);
  EXPECT_EQ(Block(g), b);

  // A record without a block keeps the defaults.
  TOBooleanFeature h(&s.Doc);
  Load(h, {});
  EXPECT_EQ(h.ComboBoxIndex, 0);
  EXPECT_TRUE(h.CleanUp);
  EXPECT_FALSE(h.Watertight);
  h.ResolveReferences();
  EXPECT_EQ(h.WorkShape(), nullptr);
}

// ---- Remove self-intersections

TEST(RemoveSelfIntersect, ShowCountsWithoutChangeAndTheRemovalLeavesACleanMesh) {
  TSysModel in, out;
  MakeOverlappingSpheres(in);
  out.Assign(in);
  ASSERT_TRUE(CgalSelfIntersects(in));
  const std::vector<TVector3f> inBefore = Positions(in);
  TORemoveSelfIntersectOperation op;
  const int32_t segments = op.Show(in, out);
  EXPECT_GT(segments, 0);
  EXPECT_EQ(op.SegmentCount(), segments);
  EXPECT_TRUE(SamePositions(Positions(in), inBefore));
  EXPECT_TRUE(SamePositions(Positions(out), inBefore));
  for (TSysFacet* f : in.Facets) EXPECT_EQ(f->GetTraceData(), nullptr);

  EXPECT_EQ(op.Run(out, in, /*checkWatertight=*/false), 0);
  EXPECT_FALSE(CgalSelfIntersects(out));
  EXPECT_GT(out.Facets.Count, in.Facets.Count / 2);
}

TEST(RemoveSelfIntersect, CleanMeshComesBackIdenticalAndOpenMeshWarns) {
  TSysModel in, out;
  holefix::MakeRoundSphere(in, 3, 10.0f);
  TORemoveSelfIntersectOperation op;
  EXPECT_EQ(op.Show(in, out), 0);
  EXPECT_EQ(op.Run(out, in, /*checkWatertight=*/true), 0);
  EXPECT_TRUE(SamePositions(Positions(out), Positions(in)));
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);

  // An open mesh warns before the removal, every time, and is still worked.
  int removed = 0;
  for (TSysFacet* f = in.Facets.First; f && removed < 2; f = f->Next, ++removed) f->Flags |= 1;
  DeleteSelectedFacets(in);
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  for (int run = 0; run < 2; ++run) EXPECT_EQ(op.Run(out, in, true), 0);
  EXPECT_EQ(Texts(sink), std::vector<std::string>(2, "The object is not watertight before remove selfintersect"));
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);
}

TEST(RemoveSelfIntersect, DebugStepsOneFacetPerClickAndWrapsRound) {
  TSysModel in, out;
  MakeOverlappingSpheres(in);
  out.Assign(in);
  TORemoveSelfIntersectOperation op;
  op.DebugSteps(in, out, 0);
  EXPECT_EQ(op.DebugCount(), 1);
  EXPECT_EQ(op.DebugFacet(), in.Facets.First->Next);
  EXPECT_EQ(in.Facets.First->Next->GetColor(), TORemoveSelfIntersectOperation::kDebugFacetColour);
  EXPECT_EQ(in.Facets.First->Next->Next->GetColor(), in.Color);
  EXPECT_TRUE(in.ColorFlags & 2) << "drawn with facet colours";
  op.DebugSteps(in, out, 1);
  EXPECT_EQ(op.DebugCount(), 2);
  // Running on to the last facet collects what the whole search finds.
  const int32_t n = in.Facets.Count;
  op.DebugSteps(in, out, n - 1);
  EXPECT_EQ(op.DebugCount(), n);
  EXPECT_EQ(op.DebugFacet(), nullptr);
  const int32_t stepped = op.SegmentCount();
  TSysModel copy;
  copy.Assign(in);
  TORemoveSelfIntersectOperation whole;
  EXPECT_EQ(stepped, whole.Show(copy, out));
  // Past the last facet the next click starts again at the first.
  op.DebugSteps(in, out, n);
  EXPECT_EQ(op.DebugCount(), 1);
  EXPECT_EQ(op.DebugFacet(), in.Facets.First->Next);
  EXPECT_LT(op.SegmentCount(), stepped);
  // A rebuilt input drops the facet remembered: the next click starts afresh.
  op.DebugSteps(in, out, 1);
  ASSERT_EQ(op.DebugCount(), 2);
  in.Assign(copy);
  op.DebugSteps(in, out, 2);
  EXPECT_EQ(op.DebugCount(), 1);
  EXPECT_EQ(op.DebugFacet(), in.Facets.First->Next);
}
