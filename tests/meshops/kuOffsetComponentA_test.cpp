// The vertex offset component: points at the offset distance from the input
// surface, the failures with their texts (also through the message sink, and
// from a background thread), the records of non-uniform mode, and the extra
// points where the offset surface folds.

#include "meshops/kuOffsetComponentA.h"

#include <gtest/gtest.h>

#include <thread>

#include "MeshopsFixtures.h"
#include "OffsetFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/MainThreadDispatcher.h"
#include "platform/MessageSink.h"

using kuOffsetComponentA::TOffsetVertexData;

namespace {

struct TRun {
  int32_t Result = 0;
  std::string Message;
};

TRun RunOffset(TSysModel* input, TSysVertexList* out, float offset, bool extra = true, bool uniform = true) {
  TkuOffsetComponentA c;
  c.IModel = input;
  c.OVertexlist = out;
  c.Offset = offset;
  c.UniformOffset = uniform;
  c.ExtraPointsAtCriticalAreas = extra;
  TRun r;
  r.Result = c.Execute();
  r.Message = c.MessageText;
  return r;
}

void ExpectWithin(TSysModel& input, TSysVertexList& points, float lo, float hi) {
  offsetfix::TSurfaceDistance distance(input);
  ASSERT_GT(points.Count, 0);
  for (TSysVertex* p : points) {
    const float d = distance(p->Position());
    EXPECT_GE(d, lo) << p->X << ' ' << p->Y << ' ' << p->Z;
    EXPECT_LE(d, hi) << p->X << ' ' << p->Y << ' ' << p->Z;
  }
}

}  // namespace

TEST(kuOffsetComponentA, SphereOffsetKeepsTheSignedDistanceBand) {
  struct TCase {
    float Offset, Lo, Hi;
  };
  for (const TCase& c : {TCase{1.0f, 0.995f, 1.05f}, TCase{-1.0f, -1.05f, -0.995f}}) {
    SCOPED_TRACE(c.Offset);
    TSysModel sphere;
    offsetfix::MakeSphere10(sphere);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysVertexList withExtra, without;
    ASSERT_EQ(RunOffset(&sphere, &withExtra, c.Offset).Result, 0);
    ASSERT_EQ(RunOffset(&sphere, &without, c.Offset, /*extra=*/false).Result, 0);
    ExpectWithin(sphere, withExtra, c.Lo, c.Hi);
    // Nothing folds on a sphere: no extra points, and every vertex kept.
    EXPECT_EQ(withExtra.Count, without.Count);
    EXPECT_GE(withExtra.Count, sphere.Vertices.Count);
    EXPECT_EQ(sink.Count(), 0u);
    for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
    // Each point carries its scan direction, here the sphere's normal.
    for (TSysVertex* p : withExtra) {
      const auto* scan = dynamic_cast<const TScanData*>(p->Data.Get());
      ASSERT_NE(scan, nullptr);
      EXPECT_GT(VectorDot3f(VectorNormalize3f(scan->ScanDirection), VectorNormalize3f(p->Position())), 0.99f);
    }
  }
}

TEST(kuOffsetComponentA, FailuresGiveTheirTextsThroughTheSinkAndAnEmptyList) {
  TSysModel sphere, cloud;
  offsetfix::MakeSphere10(sphere, 1);
  cloud.AddVertex({0, 0, 0});
  cloud.AddVertex({1, 0, 0});
  struct TCase {
    TSysModel* Input;
    bool List;
    bool Uniform;
    const char* Text;
  };
  for (const TCase& c :
       {TCase{nullptr, true, true, "The IModel must never be NIL"},
        TCase{&sphere, false, true, "The OVertexlist must never be NIL"},
        TCase{&sphere, true, false, "Non-uniform offset enabled, but offset values not assigned"},
        TCase{&cloud, true, true, "All vertices offsetted are to close to or to far away from the surface."}}) {
    SCOPED_TRACE(c.Text);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysVertexList out;
    out.Add({5, 5, 5});
    const TRun r = RunOffset(c.Input, c.List ? &out : nullptr, 1.0f, true, c.Uniform);
    EXPECT_EQ(r.Result, -1);
    EXPECT_EQ(r.Message, c.Text);
    EXPECT_EQ(sink.LastText(), c.Text);
    if (c.List && c.Input) {
      EXPECT_EQ(out.Count, 0);
    }
  }
}

TEST(kuOffsetComponentA, NonUniformOffsetsTakeEachVertexsRecordAndFreeIt) {
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere);
  // The records say 0.5; the component's own Offset is not used.
  for (TSysVertex* v : sphere.Vertices) {
    auto* r = new TOffsetVertexData();
    r->Value = 0.5f;
    v->LinkTarget = static_cast<TObject*>(r);
  }
  TSysVertexList out;
  ASSERT_EQ(RunOffset(&sphere, &out, 99.0f, true, /*uniform=*/false).Result, 0);
  ExpectWithin(sphere, out, 0.5f * 0.995f, 0.5f * 1.05f);
  // The records went with the run; the pointers are clear.
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  // A vertex left without a record fails, and the others' records are
  // freed all the same (the sanitizer sees a leak otherwise).
  for (TSysVertex* v : sphere.Vertices) {
    auto* r = new TOffsetVertexData();
    r->Value = 0.5f;
    v->LinkTarget = static_cast<TObject*>(r);
  }
  TObject* last = static_cast<TObject*>(sphere.Vertices.LastVertex()->LinkTarget);
  delete last;
  sphere.Vertices.LastVertex()->LinkTarget = nullptr;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  EXPECT_EQ(RunOffset(&sphere, &out, 1.0f, true, false).Result, -1);
  EXPECT_EQ(out.Count, 0);
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
}

TEST(kuOffsetComponentA, CubeEdgesAreDroppedAndFilledWithExtraPoints) {
  // At the cube's edges and corners the moved vertices end too far from the
  // surface and go; the sides next to them give the extra points, on the
  // faces' offset planes.
  TSysModel cube;
  offsetfix::MakeGridCube(cube, 6, 5.0f);
  TSysVertexList withExtra, without;
  ASSERT_EQ(RunOffset(&cube, &withExtra, 1.0f).Result, 0);
  ASSERT_EQ(RunOffset(&cube, &without, 1.0f, false).Result, 0);
  EXPECT_GT(withExtra.Count, without.Count);
  ExpectWithin(cube, withExtra, 0.995f, 1.05f);
  for (TSysVertex* v : cube.Vertices) EXPECT_EQ(v->Flags & 0xC0u, 0u);
  for (TSysFacet* f : cube.Facets) EXPECT_EQ(f->Flags & 0xC0u, 0u);
}

TEST(kuOffsetComponentA, ACancelThroughTheGaugeShowsNothingAndFreesTheRecords) {
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 2);
  for (TSysVertex* v : sphere.Vertices) {
    auto* r = new TOffsetVertexData();
    r->Value = 0.5f;
    v->LinkTarget = static_cast<TObject*>(r);
  }
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  meshopsfix::TCancellingGauge gauge(30);
  TSysVertexList out;
  TkuOffsetComponentA c;
  c.IModel = &sphere;
  c.OVertexlist = &out;
  c.UniformOffset = false;
  c.ProgressGauge = &gauge;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "Operation aborted");
  EXPECT_EQ(sink.Count(), 0u);
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
}

TEST(kuOffsetComponentA, AFailureOnABackgroundThreadIsShownOnTheMainThread) {
  TMainThreadDispatcher& dispatcher = TMainThreadDispatcher::Instance();
  dispatcher.SetMainThread(std::this_thread::get_id());
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TSysVertexList out;
  TRun r;
  std::thread worker([&] { r = RunOffset(nullptr, &out, 1.0f); });
  worker.join();
  EXPECT_EQ(r.Result, -1);
  // Nothing was shown from the worker; the main thread shows it.
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_GE(dispatcher.ProcessPending(), 1);
  EXPECT_EQ(sink.LastText(), "The IModel must never be NIL");
}
