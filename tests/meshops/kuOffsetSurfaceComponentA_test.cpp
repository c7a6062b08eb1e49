// The surface offset component: the moved vertices keep the connectivity
// with the winding turned over, Selection without selected facets moves
// nothing, short edges go first, the solver places cube corners at the
// offset and leaves a vertex it cannot place unmoved; failures reach the
// message sink.

#include "meshops/kuOffsetSurfaceComponentA.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "MeshopsFixtures.h"
#include "OffsetFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"

namespace {

std::set<std::array<float, 3>> OffsetSurfaceComponentAPositions(TSysModel& m) {
  std::set<std::array<float, 3>> s;
  for (TSysVertex* v : m.Vertices) s.insert({v->X, v->Y, v->Z});
  return s;
}

int32_t RunSurface(TkuOffsetSurfaceComponentA& c, TSysModel& input, TSysModel& out) {
  c.IModel = &input;
  c.OModel = &out;
  return c.Execute();
}

}  // namespace

TEST(kuOffsetSurfaceComponentA, SelectionWithoutSelectedFacetsGivesTheInputTurnedOver) {
  TSysModel cube, out;
  offsetfix::MakeGridCube(cube, 4, 5.0f);
  TkuOffsetSurfaceComponentA c;
  c.Selection = true;
  c.Offset = 2.0f;  // would collapse every edge (2.5 long) were any selected
  ASSERT_EQ(RunSurface(c, cube, out), 0) << c.MessageText;
  EXPECT_EQ(out.Facets.Count, cube.Facets.Count);
  EXPECT_EQ(OffsetSurfaceComponentAPositions(out), OffsetSurfaceComponentAPositions(cube));
  EXPECT_LT(ModelVolume(&out), 0);
  EXPECT_GT(ModelVolume(&cube), 0);
}

TEST(kuOffsetSurfaceComponentA, EdgesShorterThanOffsetTimesTheFactorAreCollapsedFirst) {
  // A sphere whose edges are 0.6 to 0.9 long: an offset of 0.6 collapses
  // those below 0.72, an offset of 0.3 (below 0.36) none.
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 4);
  float lo = 0, hi = 0, mean = 0, dev = 0;
  EdgeLengthStatistics(&sphere, lo, hi, mean, dev);
  ASSERT_GT(lo, 0.36f);
  ASSERT_LT(lo, 0.72f);
  TSysModel half, less;
  TkuOffsetSurfaceComponentA c;
  c.Offset = 0.6f;
  ASSERT_EQ(RunSurface(c, sphere, half), 0) << c.MessageText;
  EXPECT_LT(half.Vertices.Count, sphere.Vertices.Count);
  c.Offset = 0.3f;
  ASSERT_EQ(RunSurface(c, sphere, less), 0) << c.MessageText;
  EXPECT_EQ(less.Vertices.Count, sphere.Vertices.Count);
  // The result is a closed offset shell: all on the offset side, with
  // the winding turned over.
  meshopsfix::ExpectAdmeshClosed(half);
  offsetfix::TSurfaceDistance distance(sphere);
  for (TSysVertex* v : half.Vertices) EXPECT_GT(distance(v->Position()), 0.55f);
}

TEST(kuOffsetSurfaceComponentA, TheSolverPlacesEveryVertexAtTheOffsetOrLeavesItUnmoved) {
  // Cube corners and edges: moved along the normal they end too far from
  // the surface; the solver brings them to the offset.
  TSysModel cube, out;
  offsetfix::MakeGridCube(cube, 6, 5.0f);
  TkuOffsetSurfaceComponentA c;
  c.Offset = 0.5f;
  c.bCleanBadTriangles = true;
  ASSERT_EQ(RunSurface(c, cube, out), 0) << c.MessageText;
  ASSERT_EQ(out.Vertices.Count, cube.Vertices.Count);
  offsetfix::TSurfaceDistance distance(cube);
  for (TSysVertex* v : out.Vertices) EXPECT_NEAR(distance(v->Position()), 0.5f, 0.001f);
  meshopsfix::ExpectAdmeshClosed(out);

  // Inside a plate 0.5 thick nothing lies 1 from both faces: every vertex
  // stays where it was.
  TSysModel plate, inner;
  offsetfix::MakeGridCube(plate, 1, 5.0f);
  for (TSysVertex* v : plate.Vertices) v->Z *= 0.05f;
  plate.RecalcNormals(nullptr, true, false);
  c.Offset = -1.0f;
  ASSERT_EQ(RunSurface(c, plate, inner), 0) << c.MessageText;
  EXPECT_EQ(OffsetSurfaceComponentAPositions(inner), OffsetSurfaceComponentAPositions(plate));
}

TEST(kuOffsetSurfaceComponentA, WithoutAnInputTheOutputIsOffsetInPlaceAndNoOutputFails) {
  TSysModel sphere, copy;
  offsetfix::MakeSphere10(sphere, 2);
  copy.Assign(sphere);
  TkuOffsetSurfaceComponentA c;
  c.OModel = &copy;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  offsetfix::TSurfaceDistance distance(sphere);
  for (TSysVertex* v : copy.Vertices) EXPECT_NEAR(distance(v->Position()), 1.0f, 0.05f);

  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TkuOffsetSurfaceComponentA none;
  EXPECT_EQ(none.Execute(), -1);
  EXPECT_EQ(none.MessageText, "The OModel variabe must never be NIL.");
  EXPECT_EQ(sink.LastText(), "The OModel variabe must never be NIL.");

  // Run from a background rebuild, the text waits for the main thread.
  TMainThreadDispatcher& dispatcher = TMainThreadDispatcher::Instance();
  dispatcher.SetMainThread(std::this_thread::get_id());
  const size_t shown = sink.Count();
  int32_t r = 0;
  std::thread worker([&] { r = TkuOffsetSurfaceComponentA().Execute(); });
  worker.join();
  EXPECT_EQ(r, -1);
  EXPECT_EQ(sink.Count(), shown);
  EXPECT_GE(dispatcher.ProcessPending(), 1);
  EXPECT_EQ(sink.Count(), shown + 1);
  EXPECT_EQ(sink.LastText(), "The OModel variabe must never be NIL.");
}
