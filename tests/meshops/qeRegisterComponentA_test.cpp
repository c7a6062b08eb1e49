// Pattern-search registration: a scan-like cap moved by 3 degrees and 2 mm
// comes back onto its reference within 0.05 mm RMS (Open3D's point-to-plane
// ICP runs the same case beside it); the runs that must do nothing do
// nothing; points behind the reference are counted in the message, also
// when there are none; a model behind the reference fails with its text.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/qeRegisterComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

constexpr double kRegisterComponentAPi = 3.14159265358979323846;

// 3 degrees about a tilted axis, then 2 mm mostly out of the cap (down).
TMatrix4x4f Displacement() {
  TMatrix4x4f m =
      AxisAngleMatrix4x4f(VectorNormalize3f({1, 2, 0.5f}), static_cast<float>(3 * kRegisterComponentAPi / 180));
  m[0][3] = 0.4f;
  m[1][3] = -0.4f;
  m[2][3] = -1.918f;  // |shift| = 2
  return m;
}

// Root mean square of the distances between corresponding vertices.
double Rms(TSysModel& a, TSysModel& b) {
  double sum = 0;
  auto other = b.Vertices.begin();
  for (TSysVertex* v : a.Vertices) {
    sum += VectorSqrLength3f(VectorSub3f(v->Position(), (*other)->Position()));
    ++other;
  }
  return std::sqrt(sum / a.Vertices.Count);
}

struct TCase {
  TSysModel Reference, Moved;
  TCase() {
    meshopsfix::MakeBumpyCap(Reference, 3);
    Moved.Assign(Reference);
    Moved.TransformBy(Displacement(), true);
  }
};

// Open3D's point-to-plane ICP of the moved cap onto the reference, as the
// RMS to the true positions; -1 without Open3D.
double Open3dPointToPlaneRms(TSysModel& reference, TSysModel& moved) {
  if (!meshopsfix::HaveOpen3d()) return -1;
  TTempDir dir;
  const std::string fixed = dir.File("fixed.obj"), moving = dir.File("moving.obj"), script = dir.File("icp.py");
  meshopsfix::WriteObj(reference, fixed);
  meshopsfix::WriteObj(moved, moving);
  std::ofstream(script)
      << "import sys, numpy, open3d\n"
         "reg = open3d.pipelines.registration\n"
         "f = open3d.io.read_triangle_mesh(sys.argv[1]); m = open3d.io.read_triangle_mesh(sys.argv[2])\n"
         "t = open3d.geometry.PointCloud(f.vertices); t.estimate_normals()\n"
         "s = open3d.geometry.PointCloud(m.vertices)\n"
         "r = reg.registration_icp(s, t, 3.0, numpy.identity(4), reg.TransformationEstimationPointToPlane(),\n"
         "                         reg.ICPConvergenceCriteria(max_iteration=100))\n"
         "s.transform(r.transformation)\n"
         "d = numpy.asarray(s.points) - numpy.asarray(f.vertices)\n"
         "print(float(numpy.sqrt((d * d).sum(axis=1).mean())))\n";
  std::istringstream answer(
      testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + fixed + "' '" + moving + "'"));
  double rms = -1;
  answer >> rms;
  return rms;
}

TEST(qeRegisterComponentA, BringsAMovedScanBackOntoItsReference) {
  TCase c;
  TSysModel out;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TqeRegisterComponentA reg;
  reg.IModel = &c.Moved;
  reg.OModel = &out;
  reg.ReferenceModel = &c.Reference;
  reg.MaxIterations = 400;
  reg.ErrorThreshold = 0;
  reg.StopStepDist = 1e-5;
  reg.ReductionStart = 10;
  reg.ReductionEnd = 1;
  int redraws = 0;
  reg.CallBackUpdateGraphics = [&] { ++redraws; };
  ASSERT_EQ(reg.Execute(), 0) << reg.MessageText;
  const double ours = Rms(out, c.Reference);
  const double open3d = Open3dPointToPlaneRms(c.Reference, c.Moved);
  std::printf("pattern search RMS %.5f mm, Open3D point-to-plane ICP RMS %.5f mm (start %.3f)\n", ours, open3d,
              Rms(c.Moved, c.Reference));
  EXPECT_LT(ours, 0.05);
  if (open3d >= 0) {
    EXPECT_LT(open3d, 0.05);
  }
  EXPECT_GE(reg.GetFinalError(), 0);
  // Transform is what moved the output.
  TSysModel check;
  check.Assign(c.Moved);
  check.TransformBy(reg.Transform, true);
  EXPECT_LT(Rms(check, out), 1e-4);
  EXPECT_GT(redraws, 0);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText().rfind("Points behind surface: ", 0), 0u) << sink.LastText();
}

// The measures run on worker threads and stop early once a move cannot be
// kept; neither may change the answer. A model large enough for both, run
// on one thread and on four: the same transform, error and marks bit for
// bit.
TEST(qeRegisterComponentA, GivesTheSameAnswerOnOneThreadAndOnSeveral) {
  // A fine scan of the surface onto the coarse reference, which keeps the
  // queries cheap.
  TCase c;
  TSysModel& reference = c.Reference;
  TSysModel moved;
  meshopsfix::MakeBumpyCap(moved, 5);
  ASSERT_GT(moved.Facets.Count, 8192);
  moved.TransformBy(Displacement(), true);
  struct TRun {
    TMatrix4x4f Transform;
    double FinalError;
    std::string Message;
    int32_t Marked = 0;
  };
  auto run = [&](int threads) {
    omp_set_num_threads(threads);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysModel out;
    TqeRegisterComponentA reg;
    reg.IModel = &moved;
    reg.OModel = &out;
    reg.ReferenceModel = &reference;
    reg.MaxIterations = 2;
    EXPECT_EQ(reg.Execute(), 0) << reg.MessageText;
    TRun r{reg.Transform, reg.GetFinalError(), sink.LastText()};
    for (const TSysVertex* v : out.Vertices) r.Marked += v->Flags & 1;
    return r;
  };
  const int before = omp_get_max_threads();
  const TRun one = run(1), four = run(4);
  omp_set_num_threads(before);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(one.Transform[i][j], four.Transform[i][j]) << i << " " << j;
  EXPECT_FALSE(MatrixEquals4x4f(one.Transform, IdentityMatrix4x4f));
  EXPECT_EQ(one.FinalError, four.FinalError);
  EXPECT_EQ(one.Message, four.Message);
  EXPECT_EQ(one.Marked, four.Marked);
}

TEST(qeRegisterComponentA, RunsThatDoNothing) {
  TCase c;
  struct TRow {
    const char* What;
    bool Input, Output;
    int32_t Iterations;
    int32_t Result;
    const char* Message;
  };
  const TRow rows[] = {
      {"no input model", false, true, 50, 0, ""},
      {"no output model", true, false, 50, -1, "OModel = nil"},
      {"no iterations", true, true, 0, 0, ""},
  };
  for (const TRow& row : rows) {
    TSysModel out;
    out.AddVertex({1, 2, 3});
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TqeRegisterComponentA reg;
    reg.IModel = row.Input ? &c.Moved : nullptr;
    reg.OModel = row.Output ? &out : nullptr;
    reg.ReferenceModel = &c.Reference;
    reg.MaxIterations = row.Iterations;
    EXPECT_EQ(reg.Execute(), row.Result) << row.What;
    EXPECT_EQ(reg.MessageText, row.Message) << row.What;
    EXPECT_TRUE(MatrixEquals4x4f(reg.Transform, IdentityMatrix4x4f)) << row.What;
    EXPECT_EQ(reg.GetFinalError(), -1.0) << row.What;
    EXPECT_EQ(sink.Count(), 0u) << row.What;
    if (!row.Input) {
      ASSERT_EQ(out.Vertices.Count, 1) << row.What;
      EXPECT_EQ(out.Vertices.First->X, 1) << row.What;
    }
    if (row.Input && row.Output) {
      // Copied, not moved.
      EXPECT_LT(Rms(out, c.Moved), 1e-6) << row.What;
    }
  }
}

TEST(qeRegisterComponentA, CountsPointsBehindTheSurfaceAndFailsBehindTheReference) {
  TCase c;
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  // Already in place, a shade in front: nothing behind, no average.
  TSysModel front, out;
  front.Assign(c.Reference);
  for (TSysVertex* v : front.Vertices) v->SetPosition(VectorScale3f(v->Position(), 1.001f));
  TqeRegisterComponentA reg;
  reg.IModel = &front;
  reg.OModel = &out;
  reg.ReferenceModel = &c.Reference;
  reg.MaxIterations = 2;
  ASSERT_EQ(reg.Execute(), 0) << reg.MessageText;
  EXPECT_EQ(sink.LastText(), "Points behind surface: 0");

  // Wholly inside: the mean distance is negative and the run says so.
  TSysModel inside;
  inside.Assign(c.Reference);
  for (TSysVertex* v : inside.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
  sink.Clear();
  reg.IModel = &inside;
  EXPECT_EQ(reg.Execute(), -1);
  EXPECT_NE(reg.MessageText.find("behind the reference"), std::string::npos) << reg.MessageText;
  EXPECT_TRUE(MatrixEquals4x4f(reg.Transform, IdentityMatrix4x4f));
  EXPECT_EQ(sink.Count(), 0u);
}

TEST(qeRegisterComponentA, ThinsMoreAtTheStartThanAtTheEnd) {
  TqeRegisterComponentA reg;
  reg.MaxIterations = 10;
  reg.ReductionStart = 20;
  reg.ReductionEnd = 2;
  struct TRow {
    int32_t I, N, F;
  };
  const TRow rows[] = {
      {0, 100000, 20}, {5, 100000, 11}, {9, 100000, 3},  // floor(i/10 x -18 + 20)
      {0, 1000, 10},                                     // lowered to n / 100
      {0, 99, 2},                                        // small sets take the end factor
  };
  for (const TRow& r : rows) EXPECT_EQ(reg.ReductionFactor(r.I, r.N), r.F) << r.I << " " << r.N;
  reg.ReductionEnd = 0;
  EXPECT_EQ(reg.ReductionFactor(0, 50), 1);
}

}  // namespace
