// Adaptive scanning against our scan-server simulator, with the planner
// judging its views by rendering in an off-screen document view as the
// scan form has it: a prescan of a part with pockets in its wall and two
// adaptive passes, and a scan with nothing to plan.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/PlaneCutSectionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanner/ScanSessionSupport.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "support/QtTestApp.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibRenderer.h"
#include "view/qt/OffscreenGLCanvas.h"

namespace {

using sessiontest::Pump;
using sessiontest::ReadFile;
using sessiontest::ReceivedScripts;
using sessiontest::WaitForScripts;
using testsupport::TScanServerSimulator;

// The total length of the holes a planner pass keeps in Points (meshed,
// cut at the bottom and filtered as the planner does it), with one
// shortest hole for every pass.
double HoleLength(TSysModel& points) {
  TkuMotionPlanningComponentA planner;
  TSysModel mesh, input;
  mesh.Assign(points);
  input.Assign(points);
  planner.OModel = &mesh;
  planner.IModel = &input;
  planner.MinBoundaryLength = 15;
  planner.Triangulate();
  planner.CutBottom();
  mesh.BuildVertexFacetLinks(/*UsePool=*/true);
  mesh.FindBoundaries();
  planner.SelectHoles();
  double length = 0;
  for (TSysEdgeVertexPtrList* loop : mesh.Boundaries) length += BoundaryLoopLength(*loop);
  planner.IModel = nullptr;
  return length;
}

const std::string kStandby = "DEFINE PELVARAVERSION 4.4\r\ninclude server\\settings\\Standby.txt\r\n";

// A program folder of its own, a message recorder, and a session whose
// planner renders in an off-screen view.
class AdaptiveScan : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    PinGLDriverModules();
    ::setenv("WB_PROGRAM_DIR", (dir_.Path().string() + "/").c_str(), 1);
    savedAcceleration_ = GlobalBaseProperty().UseAcceleration;
    view_ = std::make_unique<TOffscreenGLView>(400, 400);
    renderer_.SetView(&view_->View());
    session_ = std::make_unique<TScanSession>();
    session_->SetOutputModel(&output_);
    session_->Controls.Edit_IPaddress = "127.0.0.1";
    session_->Planner().VisibilityCalculator().SetOpenGLWindow(&view_->View());
    session_->Planner().VisibilityCalculator().SetRenderer(&renderer_);
    session_->OnStateChanged = [this] {
      if (states_.empty() || states_.back() != session_->GetScanState()) states_.push_back(session_->GetScanState());
    };
    session_->OnHandlerException = [this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        failures_.push_back(x.what());
      }
    };
  }
  void TearDown() override {
    session_.reset();
    ::unsetenv("WB_PROGRAM_DIR");
    GlobalBaseProperty().UseAcceleration = savedAcceleration_;
  }
  std::string SequenceCopy() const { return ReadFile(dir_.File("LastMPSequenceFile.txt")); }

  TTempDir dir_;
  TRecordingMessageSink messages_;
  TScopedMessageSink sinkGuard_{messages_};
  TSysModel output_;
  std::unique_ptr<TOffscreenGLView> view_;
  TRenderer renderer_;
  std::unique_ptr<TScanSession> session_;
  std::vector<uint8_t> states_;
  std::vector<std::string> failures_;
  bool savedAcceleration_ = false;
};

// The pocketed part prescanned on a turntable scanner whose server numbers
// its steps on from script to script; two adaptive passes.
TEST_F(AdaptiveScan, TwoPassesOverAPocketedPart) {
  const std::string mesh = dir_.File("part.stl"), log = dir_.File("sim.log");
  plantest::WriteStl(mesh, plantest::PocketedPart());
  TScanServerSimulator sim(mesh, {"--log", log, "--scanner-type", "0", "--steps-on"});
  ASSERT_GT(sim.Port, 0);
  // The output in a hidden folder: the passes' point files go beside it.
  const std::string folder = dir_.File(".scans");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  TScanControls& c = session_->Controls;
  c.Port = sim.Port;
  c.Edit_SequenceFile = "server\\ear\\Prescan.txt";
  c.Edit_OutputFile = folder + "/part.pta";
  c.CheckBoxMotionPlanning = true;
  c.EditMaxIterations = "2";
  c.CheckBoxShowFacetModel = true;
  std::vector<std::unique_ptr<TSysModel>> before;
  int32_t rendered = 0;
  session_->OnAdaptiveCalculation = [&](bool starting) {
    if (!starting) {
      for (const auto& m : session_->Planner().Motions) rendered += m->EvaluationMethod == emRendering ? 1 : 0;
      return;
    }
    auto points = std::make_unique<TSysModel>();
    points->Assign(session_->AccumulatedModel());
    points->AppendModel(*session_->GetPointCloud(), /*SelectedOnly=*/false);
    before.push_back(std::move(points));
  };
  // Each planned view the scan reaches: where the server turned the table
  // against where the plan put it.
  std::vector<double> turnedBy;
  std::vector<int32_t> reached;
  session_->OnPlannedView = [&](int32_t index) {
    const TkuMotion* view = session_->PlannedView(index);
    ASSERT_NE(view, nullptr);
    reached.push_back(index);
    turnedBy.push_back(view->ActualRotation - view->PathRotation);
  };
  session_->Start();
  ASSERT_TRUE(Pump(*session_, [&] { return session_->GetScanState() >= 5; })) << session_->StatusText();
  EXPECT_EQ(states_, (std::vector<uint8_t>{0, 3, 4, 5}));
  EXPECT_TRUE(failures_.empty()) << failures_.front();
  EXPECT_EQ(messages_.Count(), 0u) << messages_.LastText();
  EXPECT_EQ(session_->Planner().GetIterations(), 2);
  // After the prescan, after each pass (the last one answering that the
  // maximum is reached).
  ASSERT_EQ(before.size(), 3u);

  // The prescan, two sequences and the standby once more.
  WaitForScripts(log, 4);
  const std::string logText = ReadFile(log);
  const std::vector<std::string> scripts = ReceivedScripts(logText);
  ASSERT_EQ(scripts.size(), 4u) << logText.substr(0, 2000);
  const std::string head =
      "DEFINE PELVARAVERSION 4.4\r\n//////// Sequence file automatically generated by the motion planner ////////\r\n";
  const std::string tail = "LaserPower2 = 0\r\ninclude server\\settings\\Standby.txt\r\n";
  for (size_t k : {1u, 2u}) EXPECT_EQ(scripts[k].rfind(head, 0), 0u) << k;
  EXPECT_EQ(scripts[1].find("Standby"), std::string::npos);
  ASSERT_GE(scripts[2].size(), tail.size());
  EXPECT_EQ(scripts[2].substr(scripts[2].size() - tail.size()), tail);
  EXPECT_EQ(scripts[3], kStandby);
  EXPECT_EQ(SequenceCopy(), kStandby);
  // Both sequences ran: their views (steps 9 on) sent points, and every
  // script ended with its scan-finished message.
  int32_t adaptivePoints = 0, finished = 0;
  const std::regex batch("sent batch line \\d+ view (\\d+) with (\\d+) points");
  for (auto it = std::sregex_iterator(logText.begin(), logText.end(), batch); it != std::sregex_iterator(); ++it)
    if (std::stoi((*it)[1]) > 8) adaptivePoints += std::stoi((*it)[2]);
  for (size_t at = logText.find("sent scan finished"); at != std::string::npos;
       at = logText.find("sent scan finished", at + 1))
    ++finished;
  EXPECT_GT(adaptivePoints, 500);
  EXPECT_EQ(finished, 4);

  // Each pass's points beside the output file, whose folder has a dot.
  for (const char* name : {"/partMP0.pta", "/partMP1.pta"}) {
    TSysModel saved;
    saved.Vertices.LoadFromFile(folder + name, nullptr, 0, 100);
    EXPECT_GT(saved.Vertices.Count, 5000) << name;
  }
  EXPECT_FALSE(std::ifstream(dir_.File("MP0.pta")).good());

  // Views judged in the document's view.
  EXPECT_GT(rendered, 0);
  // The holes shrink with each pass.
  const double lengths[] = {HoleLength(*before[0]), HoleLength(*before[1]), HoleLength(*before[2])};
  std::printf("boundary length %.1f, %.1f, %.1f; points %d, %d, %d\n", lengths[0], lengths[1], lengths[2],
              before[0]->Vertices.Count, before[1]->Vertices.Count, before[2]->Vertices.Count);
  EXPECT_EQ(output_.Vertices.Count, before[2]->Vertices.Count);
  EXPECT_GT(lengths[0], lengths[1]);
  EXPECT_GT(lengths[1], lengths[2]);

  // The server turned the table to every planned view it reached, counted
  // from the plan's first view in each pass.
  ASSERT_FALSE(reached.empty());
  for (double d : turnedBy) EXPECT_NEAR(d, 0, 1e-4);
  // Each pass's plan is reached from its first view on: the hole index
  // starts again with each sequence while the server's steps go on.
  EXPECT_EQ(std::count(reached.begin(), reached.end(), 0), 2);
}

// Nothing to plan (the part stands where no laser reaches it): no sequence,
// the scan ends at once with the standby script.
TEST_F(AdaptiveScan, NothingToPlanEndsAtOnce) {
  const std::string mesh = dir_.File("far.stl"), log = dir_.File("sim.log");
  std::vector<plantest::TTriangle> far = plantest::Cup();
  for (auto& t : far)
    for (auto& p : t) p[1] += 500;
  plantest::WriteStl(mesh, far);
  TScanServerSimulator sim(mesh, {"--log", log, "--scanner-type", "0"});
  ASSERT_GT(sim.Port, 0);
  session_->Controls.Port = sim.Port;
  session_->Controls.Edit_SequenceFile = "server\\ear\\Prescan.txt";
  session_->Controls.CheckBoxMotionPlanning = true;
  session_->Start();
  ASSERT_TRUE(Pump(*session_, [&] { return session_->GetScanState() >= 5; })) << session_->StatusText();
  EXPECT_EQ(states_, (std::vector<uint8_t>{0, 3, 4, 5}));
  EXPECT_EQ(output_.Vertices.Count, 0);
  EXPECT_EQ(session_->Planner().GetIterations(), 0);
  WaitForScripts(log, 2);
  const std::vector<std::string> scripts = ReceivedScripts(ReadFile(log));
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[1], kStandby);
}

}  // namespace
