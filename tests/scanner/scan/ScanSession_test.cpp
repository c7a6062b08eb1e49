// A whole scan without a window: against our scan-server simulator (a
// sphere scanned, its points, script copy and point file checked), and
// against a bare loopback server that sends what the simulator never does,
// through a workflow object that records what the scan asks of it.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <numbers>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/MessageSink.h"
#include "scanner/ScanSessionSupport.h"
#include "scanner/planning/PlanningFixtures.h"
#include "scanner/scan/ScanSessionUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"

namespace {

using sessiontest::Pump;
using sessiontest::ReadFile;
using testsupport::TBareScanServer;
using testsupport::TMessageBytes;
using testsupport::TScanServerSimulator;

constexpr double kRadius = 10;
constexpr double kNoise = 0.01;

// A sphere of radius R about (0, Y, 0) as binary STL, fine enough that its
// facets lie within 2 microns of the sphere.
void WriteSphere(const std::string& name, double r, double y) {
  const int rings = 90, segments = 180;
  auto point = [&](int i, int j) {
    const double theta = std::numbers::pi * i / rings, phi = 2 * std::numbers::pi * j / segments;
    return std::array<float, 3>{static_cast<float>(r * std::sin(theta) * std::cos(phi)),
                                static_cast<float>(y + r * std::cos(theta)),
                                static_cast<float>(r * std::sin(theta) * std::sin(phi))};
  };
  std::vector<std::array<std::array<float, 3>, 3>> facets;
  for (int i = 0; i < rings; ++i)
    for (int j = 0; j < segments; ++j) {
      auto a = point(i, j), b = point(i + 1, j), c = point(i + 1, j + 1), d = point(i, j + 1);
      if (i > 0) facets.push_back({a, d, b});
      if (i < rings - 1) facets.push_back({b, d, c});
    }
  plantest::WriteStl(name, facets);
}

// What a scan asks of its workflow, with the answers a test gives.
class TRecordingWorkflow : public IScanWorkflow {
 public:
  uint8_t Kind = 7;
  std::vector<std::string> Calls;
  uint8_t GetScanObjectKind() const override { return Kind; }
  void ResetScanTimers() override { Calls.push_back("ResetScanTimers"); }
  void ClearScanModels() override { Calls.push_back("ClearScanModels"); }
  void AdjustScanNodeExpansion() override { Calls.push_back("AdjustScanNodeExpansion"); }
  void CollapseScanNode() override { Calls.push_back("CollapseScanNode"); }
  void UpdateButtonStates() override { Calls.push_back("UpdateButtonStates"); }
  void GoToStep(int32_t step) override { Calls.push_back("GoToStep " + std::to_string(step)); }
  bool ScansIntoOneFile() const override { return false; }
  void ContinueWithStep(int32_t step) override { Calls.push_back("ContinueWithStep " + std::to_string(step)); }
  void ContinueAfterScan() override { Calls.push_back("ContinueAfterScan"); }
  bool AllowsBoundingCylinder() const override { return true; }
  void SetCurrentSubTree(int32_t index) override { Calls.push_back("SetCurrentSubTree " + std::to_string(index)); }
  void SetScanObjectKind(uint8_t kind) override {
    Kind = kind;
    Calls.push_back("SetScanObjectKind " + std::to_string(kind));
  }
  void SetImpressionObject() override { Calls.push_back("SetImpressionObject"); }
  bool Called(const std::string& call) const { return std::find(Calls.begin(), Calls.end(), call) != Calls.end(); }
};

// The program folder of the test (the script copy goes there), a message
// sink that records, and "Use acceleration" on, as a user has it.
class ScanSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("WB_PROGRAM_DIR", (dir_.Path().string() + "/").c_str(), 1);
    savedAcceleration_ = GlobalBaseProperty().UseAcceleration;
    GlobalBaseProperty().UseAcceleration = true;
    session_.SetOutputModel(&output_);
    session_.Controls.Edit_IPaddress = "127.0.0.1";
    session_.OnStateChanged = [this] {
      if (states_.empty() || states_.back() != session_.GetScanState()) states_.push_back(session_.GetScanState());
    };
    session_.OnStatus = [this](const std::string& text) { statuses_.push_back(text); };
    session_.OnHandlerException = [this](std::exception_ptr e) {
      try {
        std::rethrow_exception(e);
      } catch (const std::exception& x) {
        failures_.push_back(x.what());
      }
    };
  }
  void TearDown() override {
    ::unsetenv("WB_PROGRAM_DIR");
    GlobalBaseProperty().UseAcceleration = savedAcceleration_;
  }
  std::string SequenceCopy() const { return ReadFile(dir_.File("LastMPSequenceFile.txt")); }
  bool StatusSeen(const std::string& text) const {
    return std::find(statuses_.begin(), statuses_.end(), text) != statuses_.end();
  }

  TTempDir dir_;
  TRecordingMessageSink messages_;
  TScopedMessageSink sinkGuard_{messages_};
  TSysModel output_;
  TScanSession session_;
  std::vector<uint8_t> states_;
  std::vector<std::string> statuses_;
  std::vector<std::string> failures_;
  bool savedAcceleration_ = false;
};

TEST_F(ScanSessionTest, ScansASphereOnTheSimulator) {
  const std::string mesh = dir_.File("sphere.stl"), log = dir_.File("sim.log"), pta = dir_.File("scan.pta");
  WriteSphere(mesh, kRadius, 0);
  TScanServerSimulator sim(mesh, {"--log", log, "--noise", std::to_string(kNoise)});
  ASSERT_GT(sim.Port, 0);
  TScanControls& c = session_.Controls;
  c.Port = sim.Port;
  c.Edit_SequenceFile = "server\\ear\\Prescan.txt";
  c.ChBoxExtendedScanData = true;
  c.Edit_OutputFile = pta;
  std::string startCopy;
  bool accelerationDuringScan = true;
  session_.OnStateChanged = [&] {
    if (states_.empty() || states_.back() != session_.GetScanState()) states_.push_back(session_.GetScanState());
    if (session_.GetScanState() == 4 && startCopy.empty()) {
      startCopy = SequenceCopy();
      accelerationDuringScan = GlobalBaseProperty().UseAcceleration;
    }
  };
  session_.Start();
  ASSERT_TRUE(Pump(session_, [&] { return session_.GetScanState() >= 5; })) << session_.StatusText();
  EXPECT_EQ(states_, (std::vector<uint8_t>{0, 3, 4, 5}));
  EXPECT_TRUE(failures_.empty()) << failures_.front();
  EXPECT_EQ(messages_.Count(), 0u) << messages_.LastText();
  for (const char* text :
       {"Connect to 127.0.0.1", "Scan start command sent", "Recievied scan finished command from 127.0.0.1"})
    EXPECT_TRUE(StatusSeen(text)) << text;
  EXPECT_TRUE(StatusSeen("Points scanned: " + std::to_string(output_.Vertices.Count)));
  EXPECT_FALSE(accelerationDuringScan);
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
  EXPECT_TRUE(session_.Planner().GetValidCalibration());
  EXPECT_EQ(session_.ServerVersionText(), "3.4.4");

  // The start script as it went out, and the standby script that followed.
  const std::string script =
      "DEFINE PELVARAVERSION 4.4\r\nCylinderDiameter = 55.0\r\nCylinderBottom   = 14.0\r\n"
      "CylinderHeight   = 45.0\r\nDEFINE CYLINDERRADIUS 27.50\r\nDEFINE BOOLAUTOLASERADJUST True\r\n"
      "DEFINE PREROTATIONSPEED 1.4\r\nDEFINE PRELINEARAXISSPEED 100\r\ninclude server\\ear\\Prescan.txt\r\n";
  EXPECT_EQ(startCopy, script);
  EXPECT_EQ(SequenceCopy(), "DEFINE PELVARAVERSION 4.4\r\ninclude server\\settings\\Standby.txt\r\n");
  const std::string logText = ReadFile(log);
  EXPECT_NE(logText.find("received type 5 script of " + std::to_string(script.size()) + " bytes:\n" + script),
            std::string::npos);

  // Exactly the points the simulator sent, each with its scan data, on the
  // sphere.
  int32_t sent = 0;
  const std::regex batch("sent batch line (\\d+) view (\\d+) with (\\d+) points");
  for (auto it = std::sregex_iterator(logText.begin(), logText.end(), batch); it != std::sregex_iterator(); ++it)
    sent += std::stoi((*it)[3]);
  ASSERT_GT(sent, 5000);
  ASSERT_EQ(output_.Vertices.Count, sent);
  int32_t far = 0, badData = 0;
  for (TSysVertex* v : output_.Vertices) {
    const auto* data = dynamic_cast<const TExtendedScanData*>(v->Data.Get());
    if (!data) {
      ++badData;
      continue;
    }
    const double r = std::sqrt(double(v->X) * v->X + double(v->Y) * v->Y + double(v->Z) * v->Z);
    // The second record of two that disagree lies 0.02 further along its ray.
    const double allowed = 4 * kNoise + (data->ScanQuality == 10 ? 0.02 : 0.0) + 0.002;
    if (std::abs(r - kRadius) > allowed) ++far;
    const TScanAxisPosition axes = data->GetAxisPosition();
    const double degrees = axes.Rotation * 180 / std::numbers::pi;
    if (data->GetSubscan() < 1 || data->GetSubscan() > 8 || std::abs(degrees - 45 * (data->GetSubscan() - 1)) > 1e-3 ||
        (data->GetCameraMask() & 3) == 0 || std::abs(axes.Linear) > 25.01)
      ++badData;
  }
  EXPECT_EQ(badData, 0);
  EXPECT_EQ(far, 0);

  // The point file reads back to the same points and data.
  TSysModel reload;
  reload.Vertices.LoadFromFile(pta, nullptr, 0, 100);
  ASSERT_EQ(reload.Vertices.Count, output_.Vertices.Count);
  TSysVertex* a = output_.Vertices.First;
  TSysVertex* b = reload.Vertices.First;
  int32_t differ = 0;
  for (int32_t i = 0; i < reload.Vertices.Count; ++i, a = a->Next, b = b->Next) {
    const auto* da = dynamic_cast<const TExtendedScanData*>(a->Data.Get());
    const auto* db = dynamic_cast<const TExtendedScanData*>(b->Data.Get());
    if (!db || a->X != b->X || a->Y != b->Y || a->Z != b->Z || da->ScanQuality != db->ScanQuality ||
        da->GetSubscan() != db->GetSubscan() || da->GetScanLine() != db->GetScanLine() ||
        da->GetCameraMask() != db->GetCameraMask() || da->AuxVector.X != db->AuxVector.X)
      ++differ;
  }
  EXPECT_EQ(differ, 0);
}

TEST_F(ScanSessionTest, UserStopSendsStopThenStandbyAndStaysStopped) {
  const std::string mesh = dir_.File("sphere.stl"), log = dir_.File("sim.log");
  WriteSphere(mesh, kRadius, 0);
  TScanServerSimulator sim(mesh, {"--log", log});
  ASSERT_GT(sim.Port, 0);
  TRecordingWorkflow workflow;
  workflow.Kind = 1;
  session_.Workflow = &workflow;
  session_.Controls.ApplicationType = 1;
  session_.Controls.Port = sim.Port;
  session_.Controls.Edit_SequenceFile = "server\\ear\\Prescan.txt";
  session_.Start();
  ASSERT_TRUE(Pump(session_, [&] { return output_.Vertices.Count > 0; }));
  session_.Stop();
  EXPECT_EQ(session_.GetScanState(), 6);
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
  ASSERT_TRUE(Pump(session_, [&] { return !session_.Socket().Active(); }));
  EXPECT_EQ(session_.GetScanState(), 6);
  EXPECT_TRUE(StatusSeen("Recievied scan finished command from 127.0.0.1"));
  EXPECT_TRUE(workflow.Called("UpdateButtonStates"));
  EXPECT_TRUE(workflow.Called("GoToStep 3"));
  EXPECT_FALSE(workflow.Called("ClearScanModels"));  // kind 1 leaves the tree alone
  // The simulator got the stop, then the standby script.
  // The socket is closed by now, so the log is read until the simulator has
  // written the standby line (it writes after it has read the script).
  std::string logText;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((logText = ReadFile(log)).find("Standby.txt") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(logText.find("Standby.txt"), std::string::npos);
  const size_t stop = logText.find("received type 7");
  ASSERT_NE(stop, std::string::npos);
  EXPECT_GT(logText.find("include server\\settings\\Standby.txt"), stop);
}

TEST_F(ScanSessionTest, NoServerListeningGivesTheConnectionMessage) {
  int port;
  {
    TBareScanServer closed;
    port = closed.Port;
  }
  session_.Controls.Port = port;
  // The start zooms onto the bounding cylinder: 20 points on each of its
  // two circles.
  int32_t points = 0, onCircles = 0;
  session_.OnZoomTo = [&](TSysModel& cylinder) {
    points = cylinder.Vertices.Count;
    for (TSysVertex* v : cylinder.Vertices)
      onCircles += std::abs(std::hypot(v->X, v->Z) - 27.5) < 1e-4 && (v->Y == 14.0f || v->Y == 59.0f);
  };
  session_.Start();
  EXPECT_EQ(points, 40);
  EXPECT_EQ(onCircles, 40);
  const bool ended = Pump(
      session_, [&] { return session_.GetScanState() == 7; }, 10);
  EXPECT_TRUE(ended);
  EXPECT_EQ(session_.GetScanState(), 7);
  ASSERT_EQ(messages_.Count(), 1u);
  EXPECT_EQ(messages_.LastText().rfind("Connection Error! Please make sure the scan server program is running", 0), 0u);
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
}

TEST_F(ScanSessionTest, TheUndefinedAddressIsRefused) {
  session_.Controls.Edit_IPaddress = "0.0.0.0";
  session_.Start();
  EXPECT_EQ(messages_.LastText(),
            "Unable to perform scan (Undefined IP address for the scan server. Please add a scanner in the Scan "
            "Preference form.)");
  EXPECT_FALSE(session_.Socket().Active());
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
}

// The start script's lines by workflow kind and application type; without
// a connection the script is still saved.
TEST_F(ScanSessionTest, StartScriptLinesByKindAndApplication) {
  struct TCase {
    uint8_t Kind;
    int32_t Application;
    bool Inlay;
    std::vector<std::string> Extra;
  };
  const TCase cases[] = {
      {15, 1, false, {"ACTIVEROTATIONAXIS 0"}},
      {16, 7, false, {"ACTIVEROTATIONAXIS 1"}},
      {7, 4, true, {"DEFINE DIECUTOFFHEIGHT 3.5", "DEFINE DIEINLAY True"}},
      {4, 4, false, {"DEFINE DIECUTOFFHEIGHT 3.5", "DEFINE DIEINLAY False"}},
      {7, 1, false, {}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(int(t.Kind));
    TRecordingWorkflow workflow;
    workflow.Kind = t.Kind;
    session_.Workflow = &workflow;
    session_.Controls.ApplicationType = t.Application;
    session_.Controls.DieCutOffHeight = "3.5";
    session_.Controls.DieInlay = t.Inlay;
    session_.SendStartScript();
    std::string expected =
        "DEFINE PELVARAVERSION 4.4\r\nCylinderDiameter = 55.0\r\nCylinderBottom   = 14.0\r\n"
        "CylinderHeight   = 45.0\r\nDEFINE CYLINDERRADIUS 27.50\r\nDEFINE BOOLAUTOLASERADJUST True\r\n"
        "DEFINE PREROTATIONSPEED 1.4\r\nDEFINE PRELINEARAXISSPEED 100\r\n";
    for (const std::string& line : t.Extra) expected += line + "\r\n";
    expected += "include Server\\preMotionPlaning.txt\r\n";
    EXPECT_EQ(SequenceCopy(), expected);
    EXPECT_EQ(session_.StatusText(), "Error in sent command");
    EXPECT_EQ(session_.GetScanState(), 4);
    EXPECT_EQ(workflow.Calls, (std::vector<std::string>{"ClearScanModels", "AdjustScanNodeExpansion"}));
    session_.Workflow = nullptr;
  }
  // A document without a workflow gets no kind-dependent lines.
  session_.Controls.ApplicationType = 0;
  session_.SendStartScript();
  EXPECT_EQ(SequenceCopy().find("ACTIVEROTATIONAXIS"), std::string::npos);
  // A sequence copy that cannot be written is logged; the script still goes.
  std::vector<std::string> logged;
  session_.OnLogError = [&](const std::string& line) { logged.push_back(line); };
  ::setenv("WB_PROGRAM_DIR", (dir_.Path().string() + "/missing/folder/").c_str(), 1);
  session_.SendStartScript();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("LastMPSequenceFile.txt"), std::string::npos);
  EXPECT_EQ(session_.GetScanState(), 4);
  EXPECT_EQ(messages_.Count(), 0u);
  // A kind-6 start needs its stored low-resolution selection.
  TRecordingWorkflow low;
  low.Kind = 6;
  session_.Workflow = &low;
  EXPECT_THROW(session_.SendStartScript(), Exception);
}

TEST(MotionPlanner, MaxSpeedAndIterations) {
  TkuMotionPlanningComponentA planner;
  planner.SetMaxSpeed(0, 20);
  planner.SetMaxSpeed(1, 600);
  planner.SetMaxSpeed(2, 5);
  EXPECT_DOUBLE_EQ(planner.MaxSpeed[0], 120.0);
  EXPECT_DOUBLE_EQ(planner.MaxSpeed[1], 10.0);
  EXPECT_DOUBLE_EQ(planner.MaxSpeed[2], 30.0);
  try {
    planner.SetMaxSpeed(3, 1);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Try to set max speed for undefined axes!");
  }
  EXPECT_THROW(planner.SetIterations(1), Exception);
  EXPECT_NO_THROW(planner.SetIterations(0));
  EXPECT_FALSE(planner.GetValidCalibration());
}

// ---- Against a bare server

TMessageBytes ScannerInfo(uint8_t type, uint8_t scanner, int32_t axes, int32_t marker, const std::string& version) {
  TMessageBytes m;
  m.U32(type).U8(scanner).Zeros(3).U32(static_cast<uint32_t>(axes));
  for (float v : {10.f, 6000.f, 10.f, -1000.f, -60.f, -30.f, 1000.f, 60.f, 30.f}) m.F32(v);
  if (type == 25) {
    m.U32(static_cast<uint32_t>(marker));
    std::string text = version;
    text.resize(20, '\0');
    m.Text(text);
  }
  return m;
}

TMessageBytes ScanSessionTextMessage(uint32_t type, const std::string& text) {
  TMessageBytes m;
  m.U32(type).U32(static_cast<uint32_t>(text.size())).Text(text);
  return m;
}

struct TPointRecord {
  float X, Y, Z;
  uint16_t Quality;
  uint8_t Acquisition;
};

TMessageBytes Points(uint8_t type, const std::vector<TPointRecord>& records, uint16_t counter, uint16_t step) {
  TMessageBytes m;
  m.U32(type).F32(50).U32(static_cast<uint32_t>(records.size())).Zeros(4).U32(static_cast<uint32_t>(records.size()));
  m.U8(0).F32(0.5f).F32(-3).F32(0).F32(0).F32(0).F32(250);
  if (type == 26) m.U16(counter).U16(step).Zeros(5);
  for (const TPointRecord& r : records) {
    m.F32(r.X).F32(r.Y).F32(r.Z);
    if (type == 26)
      m.U16(r.Quality).U8(r.Acquisition).U8(0);
    else
      m.F32(r.Quality);
  }
  return m;
}

TMessageBytes Finished() {
  TMessageBytes m;
  m.U32(28).Zeros(4).F32(1).F32(2).Zeros(4).F32(0).F32(0).F32(0).F32(0.5f).Zeros(12);
  return m;
}

class BareServerScanTest : public ScanSessionTest {
 protected:
  // Started and connected: the start script went out, state 4.
  void Connect() {
    session_.Controls.Port = server_.Port;
    session_.Start();
    ASSERT_TRUE(server_.Accept(5000));
    ASSERT_TRUE(Pump(
        session_, [&] { return session_.GetScanState() == 4; }, 10));
  }
  // Sends Bytes and runs the session until it read them all.
  void Deliver(const TMessageBytes& m) {
    server_.Write(m.Bytes);
    for (int i = 0; i < 20 && session_.Socket().Active(); ++i) session_.Socket().Poll(10);
  }
  TBareScanServer server_;
};

TEST_F(BareServerScanTest, ScannerInformationVersionsAndStandby) {
  Connect();
  struct TCase {
    TMessageBytes Message;
    const char* Version;
    size_t StandbyLines;
    const char* Failure;
  };
  const TCase cases[] = {
      {ScannerInfo(22, 0, 3, 0, ""), "1.0.0.0", 8, nullptr},
      {ScannerInfo(25, 0, 3, 1000, "2.0.0.0"), "2.0.0.0", 1, nullptr},
      {ScannerInfo(25, 0, 3, 7, "9.9"), "2.0.0.0", 1, nullptr},
      {ScannerInfo(25, 0, 3, 1000, "1.5"), "1.5", 8, nullptr},
      {ScannerInfo(25, 1, 3, 1000, "1.5"), "1.5", 1, nullptr},
      {ScannerInfo(25, 0, 3, 1000, "3.4.3"), "3.4.3", 1,
       "Invalid extended scan data protocol. Please update gravik to version 3.4.4 or higher!"},
      {ScannerInfo(25, 0, 3, 1000, "3.4.4"), "3.4.4", 1, nullptr},
      {ScannerInfo(25, 0, 3, 1000, "3.4.2"), "3.4.2", 1, nullptr},
      {ScannerInfo(25, 0, 4, 1000, "3.4.4"), "", 0, "Try to set max speed for undefined axes!"},
  };
  session_.Controls.ChBoxExtendedScanData = true;
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Version);
    failures_.clear();
    Deliver(t.Message);
    if (t.Failure) {
      ASSERT_EQ(failures_.size(), 1u);
      EXPECT_EQ(failures_[0], t.Failure);
    } else {
      EXPECT_TRUE(failures_.empty()) << failures_.front();
    }
    if (t.StandbyLines == 0) continue;
    EXPECT_EQ(session_.ServerVersionText(), t.Version);
    const std::vector<std::string> standby = session_.StandbyLines();
    EXPECT_EQ(standby.size(), t.StandbyLines);
    if (t.StandbyLines == 8) {
      EXPECT_EQ(standby[0], standby[1]);
    }
  }
  EXPECT_DOUBLE_EQ(session_.Planner().MaxSpeed[0], 60.0);
  EXPECT_DOUBLE_EQ(session_.Planner().AxisMax[1], 60.0);
  // Without a calibration every scanner information asked for one.
  const std::vector<uint8_t> sent = server_.Received();
  EXPECT_NE(std::find(sent.begin(), sent.end(), 19), sent.end());
  EXPECT_FALSE(session_.GetContinueAfterCalibration());
}

TEST_F(BareServerScanTest, CalibrationTextsAndServerErrors) {
  Connect();
  session_.RequestCalibration(true);
  // "File not found" changes nothing and does not continue the scan.
  Deliver(ScanSessionTextMessage(20, "File not found: Calibration.xml"));
  EXPECT_TRUE(failures_.empty());
  EXPECT_EQ(session_.GetScanState(), 4);
  // A refused calibration leaves the connection ready: the next batch
  // arrives.
  Deliver(ScanSessionTextMessage(20, "<Old>\r\n<Calibration/>"));
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0],
            "Obsolete calibration files received from the scan server. Please synchronize Gravik and Pelvara version.");
  Deliver(Points(26, {{1, 2, 3, 30, 3}, {4, 5, 6, 20, 1}}, 0, 1));
  EXPECT_EQ(output_.Vertices.Count, 2);
  // An unknown message type is named.
  Deliver(TMessageBytes().U32(19).U8(0));
  ASSERT_EQ(failures_.size(), 2u);
  EXPECT_NE(failures_[1].find("Recieved unknown protokol command (19)"), std::string::npos);
  // A server error while already in state 7 is not shown, yet it closes.
  session_.SetScanState(7);
  Deliver(ScanSessionTextMessage(21, "Laser broken"));
  EXPECT_EQ(messages_.Count(), 0u);
  EXPECT_FALSE(session_.Socket().Active());
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
}

TEST_F(BareServerScanTest, ServerErrorWhileScanning) {
  TRecordingWorkflow workflow;
  session_.Workflow = &workflow;
  Connect();
  Deliver(ScanSessionTextMessage(21, "Laser broken"));
  EXPECT_EQ(messages_.LastText(), "Laser broken");
  EXPECT_EQ(session_.GetScanState(), 7);
  EXPECT_FALSE(session_.Socket().Active());
  EXPECT_TRUE(workflow.Called("UpdateButtonStates"));
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
  // The standby script went out before the connection closed.
  const std::vector<uint8_t> sent = server_.Received();
  const std::string text(sent.begin(), sent.end());
  EXPECT_NE(text.find("MoveLinearTo 0"), std::string::npos);  // the inline standby of an unknown server
}

// The display threshold, the basic batch's scan data and the fixture
// removal at the end of a scan.
TEST_F(BareServerScanTest, PointsQualityDisplayAndFixture) {
  TRecordingWorkflow workflow;
  workflow.Kind = 7;
  session_.Workflow = &workflow;
  TScanControls& c = session_.Controls;
  c.ApplicationType = 1;
  c.ChBoxExtendedScanData = true;
  c.ChBoxVisualHQPts = true;
  c.ComboBoxVisualPtQuality = 4;  // DUAL_CAMERAS
  c.CheckBoxRemoveFixture = true;
  c.EditFixtureHeight = 2;
  c.EditFixtureRadius = 3;
  Connect();
  ASSERT_NE(session_.GetPointCloud(), &output_);
  EXPECT_EQ(session_.GetQualityDisplayModel(), &output_);
  Deliver(Points(26, {{1, 1, 1, 30, 3}, {1, 2.5f, 1, 20, 1}, {10, 1, 0, 30, 3}}, 7, 2));
  EXPECT_EQ(session_.GetPointCloud()->Vertices.Count, 3);
  EXPECT_EQ(output_.Vertices.Count, 2);  // quality 20 is below the threshold
  Deliver(Points(4, {{0, 0, 0, 20, 0}}, 0, 0));
  ASSERT_EQ(session_.GetPointCloud()->Vertices.Count, 4) << (failures_.empty() ? std::string() : failures_[0]);
  TSysVertex* last = session_.GetPointCloud()->Vertices.LastVertex();
  const auto* basic = dynamic_cast<const TExtendedScanData*>(last->Data.Get());
  ASSERT_NE(basic, nullptr);
  EXPECT_EQ(basic->GetSubscan(), -1);
  EXPECT_EQ(basic->GetScanLine(), 0);
  EXPECT_EQ(basic->GetCameraMask(), 0);
  EXPECT_FLOAT_EQ(basic->GetAxisPosition().Linear, -3);
  const auto* first = dynamic_cast<const TExtendedScanData*>(session_.GetPointCloud()->Vertices.First->Data.Get());
  EXPECT_EQ(first->GetSubscan(), 2);
  EXPECT_EQ(first->GetScanLine(), 7);
  EXPECT_EQ(first->GetCameraMask(), 3);
  // The scan direction points from the point to the scan head.
  EXPECT_NEAR(first->ScanDirection.Z, 1.0, 1e-4);
  Deliver(Finished());
  EXPECT_EQ(session_.GetScanState(), 5);
  // The fixture's points (within 3 of the Y axis, not above 2) are gone; the
  // output shows every remaining point.
  EXPECT_EQ(session_.GetPointCloud()->Vertices.Count, 2);
  EXPECT_EQ(output_.Vertices.Count, 2);
  EXPECT_EQ(session_.GetPointCloud()->DisplayFlags, 9);
  EXPECT_TRUE(workflow.Called("GoToStep 3"));
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
}

TEST_F(BareServerScanTest, UnknownApplicationTypeFailsAfterTheScan) {
  TRecordingWorkflow workflow;
  session_.Workflow = &workflow;
  Connect();
  Deliver(Finished());
  ASSERT_EQ(failures_.size(), 1u);
  EXPECT_EQ(failures_[0], "Can not rebuild tree after scanning. Unknown scan type.");
  EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
}

// ---- A failing or hostile server: the scan ends in the error state with
// its message, the connection is gone, and Start scans again.

class HostileServerScanTest : public BareServerScanTest {
 protected:
  void SetUp() override {
    BareServerScanTest::SetUp();
    session_.OnLogError = [this](const std::string& line) { logs_.push_back(line); };
  }
  // Turns the session (with its time limits) until Done or Seconds passed.
  bool Turn(const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      session_.Poll(10);
    }
    return true;
  }
  // The bytes the client sent after its start script, from the first byte
  // the script left: a stop message is the word 7 alone.
  bool SentStop() {
    const std::vector<uint8_t> sent = server_.Received();
    for (size_t i = 0; i + 4 <= sent.size(); ++i)
      if (sent[i] == 7 && sent[i + 1] == 0 && sent[i + 2] == 0 && sent[i + 3] == 0) return true;
    return false;
  }
  // Start again after a fault: a new connection, a new start script.
  void ExpectStartScansAgain() {
    session_.Start();
    ASSERT_TRUE(server_.Accept(5000));
    ASSERT_TRUE(Turn([&] { return session_.GetScanState() == 4; }));
    ASSERT_TRUE(Turn([&] {
      const std::vector<uint8_t> sent = server_.Received();
      return std::string(sent.begin(), sent.end()).find("include ") != std::string::npos;
    }));
    EXPECT_FALSE(session_.GetIncompleteScan());
  }
  void ExpectFailedWith(const std::string& text) {
    EXPECT_EQ(session_.GetScanState(), 7);
    EXPECT_FALSE(session_.Socket().Active());
    EXPECT_EQ(session_.StatusText(), text);
    EXPECT_EQ(messages_.LastText(), text);
    EXPECT_TRUE(GlobalBaseProperty().UseAcceleration);
  }
  std::vector<std::string> logs_;
};

TEST_F(HostileServerScanTest, RefusedFramesCloseTheConnection) {
  struct TCase {
    const char* Name;
    TMessageBytes Message;
    const char* Text;
  };
  const TCase cases[] = {
      {"count 0x7FFFFFF0", TMessageBytes().U32(26).F32(0).U32(0).Zeros(4).U32(0x7FFFFFF0u).Zeros(34), "announcing"},
      {"length -5", TMessageBytes().U32(21).U32(static_cast<uint32_t>(-5)), "negative length (-5)"},
      {"count -1", TMessageBytes().U32(4).F32(0).U32(0).Zeros(4).U32(0xFFFFFFFFu).Zeros(25), "negative length"},
  };
  Connect();
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    messages_.Clear();
    server_.Write(t.Message.Bytes);
    ASSERT_TRUE(Turn([&] { return session_.GetScanState() == 7; }));
    EXPECT_NE(session_.StatusText().find(t.Text), std::string::npos) << session_.StatusText();
    ExpectFailedWith(session_.StatusText());
    EXPECT_TRUE(SentStop());
    EXPECT_TRUE(server_.ClientClosed());
    EXPECT_TRUE(failures_.empty());
    ExpectStartScansAgain();
  }
}

// A flood of words of an unknown type: one line in the log per scan, naming
// the type, no message; the framing reads on.
TEST_F(HostileServerScanTest, UnknownWordsAreLoggedOncePerScan) {
  Connect();
  TMessageBytes flood;
  for (int i = 0; i < 100000; ++i) flood.U32(40);
  for (int scan = 1; scan <= 2; ++scan) {
    SCOPED_TRACE(scan);
    if (scan == 2) {
      session_.Start();  // on the open connection
      ASSERT_EQ(session_.GetScanState(), 4);
    }
    server_.Write(flood.Bytes);
    server_.Write(Points(26, {{1, 2, 3, 30, 3}}, 0, 1).Bytes);
    ASSERT_TRUE(Turn([&] { return output_.Vertices.Count == 1; }));
    ASSERT_EQ(logs_.size(), static_cast<size_t>(scan));
    EXPECT_EQ(logs_.back(), "The scan server sent a word of unknown type 40; such words are dropped");
    EXPECT_TRUE(failures_.empty()) << failures_.size() << " failures, the first " << failures_.front();
    EXPECT_EQ(messages_.Count(), 0u);
    EXPECT_EQ(session_.GetScanState(), 4);
  }
}

// The server ends the connection in the middle of a scan: the error state
// with the points received kept as an incomplete scan, which the workflow
// does not take for a finished one.
TEST_F(HostileServerScanTest, ServerClosingMidScanKeepsAnIncompleteScan) {
  TRecordingWorkflow workflow;
  session_.Workflow = &workflow;
  session_.Controls.ApplicationType = 1;
  Connect();
  Deliver(Points(26, {{1, 2, 3, 30, 3}, {4, 5, 6, 20, 1}, {7, 8, 9, 30, 3}}, 0, 1));
  ASSERT_EQ(output_.Vertices.Count, 3);
  server_.CloseClient();
  ASSERT_TRUE(Turn([&] { return session_.GetScanState() == 7; }));
  ExpectFailedWith("The scan server closed the connection during the scan (3 points received)");
  EXPECT_TRUE(session_.GetIncompleteScan());
  EXPECT_EQ(output_.Vertices.Count, 3);
  EXPECT_TRUE(workflow.Called("UpdateButtonStates"));
  EXPECT_FALSE(workflow.Called("GoToStep 3"));
  session_.DiscardIncompleteScan();
  EXPECT_EQ(output_.Vertices.Count, 0);
  EXPECT_FALSE(session_.GetIncompleteScan());
  ExpectStartScansAgain();
  // A close after a user stop is no fault.
  session_.Stop();
  messages_.Clear();
  server_.CloseClient();
  ASSERT_TRUE(Turn([&] { return !session_.Socket().Active(); }));
  EXPECT_EQ(session_.GetScanState(), 6);
  EXPECT_EQ(messages_.Count(), 0u);
}

// Points that are no finite number never reach the cloud, so the scan's
// point file reads back.
TEST_F(HostileServerScanTest, NonFinitePointsAreDroppedAndTheScanReadsBack) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const std::string pta = dir_.File("scan.pta");
  session_.Controls.Edit_OutputFile = pta;
  Connect();
  Deliver(Points(26, {{1, 2, 3, 30, 3}, {nan, 0, 0, 30, 3}, {0, inf, 0, 30, 3}, {0, 0, -inf, 30, 3}, {4, 5, 6, 30, 3}},
                 0, 1));
  Deliver(Points(4, {{nan, nan, nan, 20, 0}, {7, 8, 9, 20, 0}}, 0, 0));
  EXPECT_EQ(output_.Vertices.Count, 3);
  EXPECT_EQ(session_.GetNonFinitePointsDropped(), 4);
  ASSERT_FALSE(logs_.empty());
  EXPECT_NE(logs_[0].find("3 points whose coordinates were no finite number"), std::string::npos) << logs_[0];
  Deliver(Finished());
  ASSERT_EQ(session_.GetScanState(), 5);
  EXPECT_NE(logs_.back().find("dropped 4 points"), std::string::npos) << logs_.back();
  TSysModel back;
  ASSERT_NO_THROW(back.Vertices.LoadFromPTA(pta, nullptr, 0, 100));
  EXPECT_EQ(back.Vertices.Count, 3);
}

// The points of a scan stop at their limit, and the scan with them.
TEST_F(HostileServerScanTest, PointsBeyondTheLimitStopTheScan) {
  session_.Controls.MaxScanPoints = 5;
  Connect();
  Deliver(Points(26, {{1, 2, 3, 30, 3}, {4, 5, 6, 30, 3}, {7, 8, 9, 30, 3}}, 0, 1));
  EXPECT_EQ(session_.GetScanState(), 4);
  Deliver(Points(26, {{1, 2, 4, 30, 3}, {4, 5, 7, 30, 3}, {7, 8, 10, 30, 3}}, 0, 1));
  ExpectFailedWith("The scan reached 5 points, the most a scan may hold (setting MaxScanPoints); the scan was stopped");
  EXPECT_EQ(output_.Vertices.Count, 5);
  EXPECT_TRUE(session_.GetIncompleteScan());
  EXPECT_TRUE(SentStop());
  ExpectStartScansAgain();
}

// A server that says who it is and then nothing, and one that never takes
// the connection: each ends within its time limit.
TEST_F(HostileServerScanTest, SilentServerAndSlowConnectEndInTime) {
  session_.Controls.WatchdogSeconds = 1;
  Connect();
  Deliver(ScannerInfo(25, 0, 3, 1000, "3.4.4"));
  // The form's one-second timer (on while scanning) is what looks at the
  // watchdog.
  for (int i = 0; i < 100 && session_.TimerEnabled(); ++i) {
    session_.Socket().Poll(100);
    if (session_.TimerEnabled()) session_.TimerTimer();
  }
  ExpectFailedWith("The scan server sent no points for 1 seconds during the scan (0 points received)");
  EXPECT_TRUE(SentStop());
  ExpectStartScansAgain();

  testsupport::TUnansweredListener unanswered;
  ASSERT_GT(unanswered.Port, 0);
  session_.Stop();
  server_.CloseClient();
  ASSERT_TRUE(Turn([&] { return !session_.Socket().Active(); }));
  messages_.Clear();
  session_.Controls.Port = unanswered.Port;
  session_.Controls.ConnectTimeoutSeconds = 1;
  session_.Start();
  EXPECT_TRUE(session_.Socket().WantsWrite());
  ASSERT_TRUE(Turn([&] { return session_.GetScanState() == 7; }, 10));
  EXPECT_EQ(session_.StatusText(), "Connection Error");
  EXPECT_NE(messages_.LastText().find("Connection Error! Please make sure the scan server program is running"),
            std::string::npos);
  EXPECT_FALSE(session_.Socket().Active());
}

// The resident memory of this process in bytes.
int64_t ResidentBytes() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::stoll(line.substr(6)) * 1024;
  return 0;
}

// The hostile scan server (written apart in python) against a headless
// session, beside our simulator: after each fault the session is in the
// state the fault calls for, with its message, and Start scans the sphere
// again from the simulator.
TEST_F(ScanSessionTest, HostileServerThenTheSimulatorScansAgain) {
  const std::string mesh = dir_.File("sphere.stl");
  WriteSphere(mesh, kRadius, 0);
  TScanServerSimulator sim(mesh, {"--fan-rays", "80", "--line-step", "1.5"});
  ASSERT_GT(sim.Port, 0);
  struct TCase {
    const char* Fault;
    uint8_t State;  // 0: 5 or 7, as the random bytes make it
    const char* Status;
  };
  const TCase cases[] = {
      {"random", 0, ""},
      {"lying-length", 7, "announcing"},
      {"negative-length", 7, "negative length (-5)"},
      {"negative-count", 7, "negative length (-1)"},
      {"unknown-words", 5, ""},
      {"refused-words", 5, ""},
      {"flood", 7, "The scan reached 1000000 points, the most a scan may hold"},
      {"nan", 5, ""},
      {"close", 7, "The scan server closed the connection during the scan (1000 points received)"},
      {"silence", 7, "The scan server sent no points for 2 seconds during the scan (0 points received)"},
  };
  std::string faults;
  for (const TCase& t : cases) faults += std::string(faults.empty() ? "" : ",") + t.Fault;
  testsupport::THostileScanServer hostile(faults, dir_.File("hostile.log"));
  ASSERT_GT(hostile.Port, 0);
  std::vector<std::string> logs;
  session_.OnLogError = [&](const std::string& line) { logs.push_back(line); };
  TScanControls& c = session_.Controls;
  c.Edit_SequenceFile = "server\\ear\\Prescan.txt";
  c.MaxScanPoints = 1'000'000;
  auto ended = [&] { return session_.GetScanState() == 5 || session_.GetScanState() == 7; };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Fault);
    failures_.clear();
    logs.clear();
    messages_.Clear();
    c.Port = hostile.Port;
    // 100,000 words without a point take an unoptimised build on a loaded
    // machine more than the short watchdog that the silent servers meet.
    const std::string fault = t.Fault;
    c.WatchdogSeconds = fault == "unknown-words" || fault == "refused-words" ? 60 : 2;
    const int64_t before = ResidentBytes();
    int64_t peak = before;
    session_.Start();
    ASSERT_TRUE(Pump(
        session_,
        [&] {
          peak = std::max(peak, ResidentBytes());
          return ended() && !session_.Socket().Active();
        },
        120))
        << session_.StatusText();
    if (t.State != 0) {
      EXPECT_EQ(session_.GetScanState(), t.State);
    }
    EXPECT_NE(session_.StatusText().find(t.Status), std::string::npos) << session_.StatusText();
    if (t.State == 7) {
      EXPECT_EQ(messages_.LastText(), session_.StatusText());
    }
    if (std::string(t.Fault) == "unknown-words") {
      ASSERT_EQ(logs.size(), 1u);
      EXPECT_EQ(logs[0], "The scan server sent a word of unknown type 40; such words are dropped");
      EXPECT_TRUE(failures_.empty());
    }
    if (std::string(t.Fault) == "refused-words") {
      EXPECT_EQ(failures_.size(), 100000u);
    }
    if (std::string(t.Fault) == "nan") {
      EXPECT_EQ(session_.GetNonFinitePointsDropped(), 100);
      EXPECT_EQ(output_.Vertices.Count, 500);
    }
    if (std::string(t.Fault) == "flood") {
      EXPECT_EQ(output_.Vertices.Count, 1'000'000);
      std::printf("flood: %.0f bytes a point\n", double(peak - before) / 1e6);
      EXPECT_LT(peak - before, int64_t{1'000'000} * 200 + (int64_t{200} << 20));
    }
    // The simulator scans again.
    c.Port = sim.Port;
    session_.Start();
    ASSERT_TRUE(Pump(
        session_, [&] { return session_.GetScanState() == 5 && !session_.Socket().Active(); }, 300))
        << session_.StatusText();
    EXPECT_GT(output_.Vertices.Count, 1000);
    EXPECT_FALSE(session_.GetIncompleteScan());
  }
}

// The planner's set-up by the scanner's type code before a pass (only the
// cameras and lasers the calibration has: the simulator's 0 and 1), and a
// pass that fails on a handful of points: its message, and the scan ends.
TEST_F(ScanSessionTest, AdaptivePassSetUpByScannerType) {
  std::string calibration;
  {
    std::ifstream in(plantest::SharedSimulatorCalibrationFile(), std::ios::binary);
    calibration.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  using TFlags6 = std::array<bool, 6>;
  using TFlags3 = std::array<bool, 3>;
  struct TCase {
    uint8_t Code;
    TFlags6 Cameras;
    TFlags3 Lasers, Axes;
    int32_t AxisCount;
    uint8_t Bottom, LargestHole;
    bool SkipBottom;
  };
  const TCase cases[] = {
      {0, {true, true, false, false, false, false}, {true, true, false}, {true, false, false}, 2, 0, 1, false},
      {1, {true, true, false, false, false, false}, {true, false, false}, {true, false, true}, 3, 1, 2, false},
      {4, {true, false, false, false, false, false}, {true, false, false}, {true, false, true}, 3, 1, 0, false},
      {5, {true, false, false, false, false, false}, {true, false, false}, {true, false, true}, 3, 1, 0, true},
      // Another code keeps the planner's own values.
      {9, {true, true, false, true, true, false}, {true, true, false}, {true, false, false}, 3, 0, 1, false},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(static_cast<int>(t.Code));
    TBareScanServer server;
    TSysModel output;
    TScanSession session;
    std::vector<std::string> statuses;
    session.OnStatus = [&](const std::string& text) { statuses.push_back(text); };
    int32_t controlsChanged = 0;
    session.OnControlsChanged = [&] { ++controlsChanged; };
    session.SetOutputModel(&output);
    TScanControls& c = session.Controls;
    c.Edit_IPaddress = "127.0.0.1";
    c.Port = server.Port;
    c.CheckBoxMotionPlanning = true;
    c.ComboBoxHandleLargestHole = 1;
    c.SpinMinBoundaryLength = {1, 2, 3, 4};
    c.SpinLinearSpeed = 42;
    c.Edit_OutputFile = dir_.File("few.pta");
    session.Start();
    ASSERT_TRUE(server.Accept(5000));
    ASSERT_TRUE(Pump(
        session, [&] { return session.GetScanState() == 4; }, 10));
    const auto deliver = [&](const TMessageBytes& m) {
      server.Write(m.Bytes);
      for (int i = 0; i < 20 && session.Socket().Active(); ++i) session.Socket().Poll(10);
    };
    deliver(ScannerInfo(25, t.Code, 3, 1000, "3.4.4"));
    deliver(ScanSessionTextMessage(20, calibration));
    ASSERT_TRUE(session.Planner().GetValidCalibration());
    deliver(Points(26, {{1, 1, 1, 30, 3}, {2, 1, 1, 30, 3}, {1, 2, 1, 30, 3}}, 0, 1));
    messages_.Clear();
    deliver(Finished());
    ASSERT_TRUE(Pump(
        session, [&] { return session.GetScanState() == 5; }, 10));
    const TkuMotionPlanningComponentA& p = session.Planner();
    EXPECT_EQ(p.CameraEnabled, t.Cameras);
    EXPECT_EQ(p.LaserEnabled, t.Lasers);
    EXPECT_EQ(p.AxisEnabled, t.Axes);
    EXPECT_EQ(p.AxisCount, t.AxisCount);
    EXPECT_EQ(p.BottomEstimation, t.Bottom);
    EXPECT_EQ(p.HandleLargestHole, t.LargestHole);
    EXPECT_EQ(c.ComboBoxHandleLargestHole, t.LargestHole);
    EXPECT_EQ(p.SkipBottomHoles, t.SkipBottom);
    EXPECT_EQ(p.CheckVisibilityForRotationCentre, t.SkipBottom);
    EXPECT_FLOAT_EQ(p.ScanSpeed, 42);
    // A turntable scanner resets the boxes; the first pass's minimum is
    // the first box as it then is.
    EXPECT_EQ(c.SpinMinBoundaryLength[0], t.Code == 0 ? 5.0 : 1.0);
    EXPECT_FLOAT_EQ(p.MinBoundaryLength, static_cast<float>(c.SpinMinBoundaryLength[0]));
    EXPECT_EQ(c.SpinLinearSpeed, t.Code == 0 ? 100.0 : 42.0);
    EXPECT_EQ(controlsChanged > 0, t.Code == 0 || t.Code == 1 || t.Code == 4 || t.Code == 5);
    // The pass found too little to mesh: nothing was sent but the standby.
    EXPECT_EQ(messages_.LastText(), "Adaptive scanning failed");
    EXPECT_NE(std::find_if(statuses.begin(), statuses.end(),
                           [](const std::string& s) { return s.rfind("Adaptive scanning failed(", 0) == 0; }),
              statuses.end());
    EXPECT_EQ(p.GetIterations(), 0);
    EXPECT_TRUE(std::ifstream(dir_.File("fewMP0.pta")).good());
  }
}

// The passes' point files beside the output file, named from the file
// name without its extension, whatever dots the folders have.
TEST(AdaptivePointFiles, NamedFromTheOutputFileName) {
  const std::pair<const char*, const char*> cases[] = {
      {"/data/.scans/ear.pta", "/data/.scans/earMP0.pta"},
      {"c:\\scans.2024\\left.ear.pta", "c:\\scans.2024\\left.earMP0.pta"},
      {"/data/v1.2/scan", "/data/v1.2/scanMP0.pta"},
  };
  for (const auto& [output, file] : cases) EXPECT_EQ(TScanSession::AdaptivePointFileName(output, 0), file) << output;
  EXPECT_EQ(TScanSession::AdaptivePointFileName("scan.pta", 12), "scanMP12.pta");
}

// What the workflow is asked after a scan, by application type.
TEST_F(ScanSessionTest, TheWorkflowContinuesByApplicationType) {
  const std::pair<int32_t, const char*> cases[] = {
      {1, "GoToStep 3"}, {4, "GoToStep 3"}, {7, "GoToStep 3"}, {2, "ContinueWithStep 4"}, {3, "ContinueAfterScan"}};
  for (const auto& [application, call] : cases) {
    SCOPED_TRACE(application);
    TBareScanServer server;
    TRecordingWorkflow workflow;
    TSysModel output;
    TScanSession session;
    session.SetOutputModel(&output);
    session.Workflow = &workflow;
    session.Controls.Edit_IPaddress = "127.0.0.1";
    session.Controls.Port = server.Port;
    session.Controls.ApplicationType = application;
    session.Start();
    ASSERT_TRUE(server.Accept(5000));
    ASSERT_TRUE(Pump(
        session, [&] { return session.GetScanState() == 4; }, 10));
    server.Write(Finished().Bytes);
    ASSERT_TRUE(Pump(
        session, [&] { return session.GetScanState() == 5; }, 10));
    EXPECT_TRUE(workflow.Called(call));
    EXPECT_TRUE(workflow.Called("ResetScanTimers"));
    EXPECT_FALSE(session.GetStartFlag() && session.Socket().Active());
  }
}

// A stored point file in place of a scan; any other extension is refused.
TEST_F(ScanSessionTest, LoadsAStoredScanFile) {
  TSysModel points;
  for (int i = 0; i < 5; ++i) {
    TSysVertex* v = points.AddVertex({float(i), 0.5f, i == 0 ? 0.0f : 10.0f});
    v->SetExtendedScanData({0, 0, 1}, {0.1f, 2, 0}, 0, 3, 1, static_cast<int16_t>(i), 30);
  }
  const std::string pta = dir_.File("stored.pta");
  points.Vertices.SaveToPTA(pta, nullptr, 0, 100);
  TRecordingWorkflow workflow;
  session_.Workflow = &workflow;
  session_.Controls.CheckBoxRemoveFixture = true;
  session_.Controls.EditFixtureHeight = 1;
  session_.Controls.EditFixtureRadius = 1.5f;
  EXPECT_THROW(session_.LoadScanFile(dir_.File("stored.stl")), Exception);
  session_.LoadScanFile(pta);
  EXPECT_EQ(session_.GetScanState(), 5);
  // The fixture's point (on the Y axis, below 1) is gone.
  EXPECT_EQ(output_.Vertices.Count, 4);
  EXPECT_TRUE(workflow.Called("GoToStep 3"));
  EXPECT_TRUE(workflow.Called("GoToStep 4"));
  // Without a connection the timer only says so.
  session_.TimerTimer();
  EXPECT_EQ(session_.StatusText(), "Not Connected");
}

}  // namespace
