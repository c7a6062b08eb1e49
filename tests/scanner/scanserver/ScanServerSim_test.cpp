// The workbench's message layer, TCP client and calibration against our own
// scan server, which shares no code with them.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/TcpClientSocket.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/protocol/puScanSocketUnit.h"
#include "support/ScanServerPeers.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// A closed box of 24 x 16 x 20 mm about the origin, as binary STL.
void WriteBox(const std::string& name) {
  // Half the edge lengths, so corners lie at +-12, +-8 and +-10. The on-the-box check in the sheet
  // test divides by the same three numbers; change both together.
  const float h[3] = {12, 8, 10};
  std::vector<std::array<float, 9>> facets;
  for (int axis = 0; axis < 3; ++axis)
    for (int side : {-1, 1}) {
      // The other two axes in cyclic order (axis 1 gives u = 2, v = 0), so u cross v points along
      // +axis and the winding below comes out alike for all three axes.
      int u = (axis + 1) % 3, v = (axis + 2) % 3;
      auto corner = [&](float a, float b) {
        std::array<float, 3> p{};
        p[static_cast<size_t>(axis)] = static_cast<float>(side) * h[axis];
        p[static_cast<size_t>(u)] = a * h[u];
        p[static_cast<size_t>(v)] = b * h[v];
        return p;
      };
      auto quad = std::array{corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1)};
      // The corner order runs counter-clockwise seen from the positive side. On the negative side
      // that would face inwards, so swapping corners 1 and 3 reverses it and the facets face out.
      if (side < 0) std::swap(quad[1], quad[3]);
      // Both triangles share the diagonal from corner 0 to corner 2. Three axes, two sides and two
      // triangles make 12 facets.
      for (auto tri : {std::array{0, 1, 2}, std::array{0, 2, 3}}) {
        std::array<float, 9> f{};
        for (int k = 0; k < 3; ++k)
          for (int c = 0; c < 3; ++c) f[static_cast<size_t>(3 * k + c)] = quad[static_cast<size_t>(tri[k])][c];
        facets.push_back(f);
      }
    }
  std::ofstream out(name, std::ios::binary);
  // Binary STL is an 80-byte header, a 4-byte facet count and 50 bytes per facet, here 80 + 4 + 12
  // * 50 = 684 bytes. Count and floats go out in the host's byte order, which has to be
  // little-endian to match the format.
  char header[80] = {};
  out.write(header, 80);
  uint32_t count = static_cast<uint32_t>(facets.size());
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (const auto& f : facets) {
    float normal[3] = {0, 0, 0};
    out.write(reinterpret_cast<const char*>(normal), 12);
    out.write(reinterpret_cast<const char*>(f.data()), 36);
    // The attribute field that ends each facet record. The length is given because the literal,
    // taken as a C string, would be empty.
    out.write("\0\0", 2);
  }
}

// The simulator on a free port with a box to scan, ended with the test.
class TSimulator {
 public:
  explicit TSimulator(std::vector<std::string> options)
      : mesh_(BoxIn(dir_)), sim_(mesh_, std::move(options)), Port(sim_.Port) {}

 private:
  static std::string BoxIn(const TTempDir& dir) {
    const std::string mesh = (dir.Path() / "box.stl").string();
    WriteBox(mesh);
    return mesh;
  }
  // The order of these members matters: the folder must exist before BoxIn writes the mesh, and
  // the mesh before the simulator is started on it. Destruction runs the other way, so the
  // simulator goes before its folder.
  TTempDir dir_;
  std::string mesh_;
  testsupport::TScanServerSimulator sim_;

 public:
  // Copied from sim_, so it has to stay declared after it.
  int Port = 0;
};

// The workbench's side of a connection: the socket and the receiving message.
class TClient {
 public:
  // A failed connection is not reported here; a test sees it from Connected() or from the first
  // Next().
  explicit TClient(int port) {
    socket.Address = "127.0.0.1";
    socket.Port = port;
    Connect();
  }
  // Waits for at most 500 polls and stops early once connected or once the socket has given up. It
  // leaves the message object as it was, which the reconnect after a dropped connection relies on.
  void Connect() {
    socket.Open();
    for (int i = 0; i < 500 && !socket.Connected() && socket.Active(); ++i) socket.Poll(10);
  }
  // The next complete message as the dispatcher gets it; -1 when the
  // connection went.
  int Next() {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline) {
      // Results 0 and 1 are not passed on and the loop asks again at once; 2 means that nothing
      // more can be had without waiting for the socket; anything else is a message type.
      uint8_t r = messages.Receive(&socket);
      if (r != 0 && r != 1 && r != 2) return r;
      if (r == 2) {
        // Asked only after Receive came back with 2, so messages it can still complete are handed
        // out before the loss of the connection is reported.
        if (!socket.Active()) return -1;
        socket.Poll(50);
      }
    }
    // Time ran out. Like -1 this is no message type, so the loops that read batches end on it and
    // the check after them fails with the number.
    return -2;
  }
  void SendScript(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    TpuStartScan start;
    start.SetText(text);
    // An ASSERT leaves only this helper; the calling test goes on and fails at its next expected
    // message.
    ASSERT_TRUE(start.Send(&socket));
  }
  TTcpClientSocket socket;
  TpuScanSocket messages;
};

// Asks for the calibration and takes the very next message as the reply, so call it while no scan
// is sending batches. Validity is returned, not checked, because one test wants an invalid
// calibration.
bool LoadCalibration(TClient& client, TkuCalibrationComponentA& c) {
  TpuPollCalibSettings poll;
  EXPECT_TRUE(poll.Send(&client.socket));
  EXPECT_EQ(client.Next(), 20);
  TXMLHandler h;
  EXPECT_TRUE(h.LoadFromXML(client.messages.GetText()));
  c.ReadFromXML(h);
  return c.IsValid();
}

// The sweep runs from -16 to 16, and the tests expect 65 batches from it: a line every 0.5 with
// both ends counted, 32 / 0.5 + 1.
const std::vector<std::string> kSweep = {"DEFINE PELVARAVERSION 4.4",
                                         "DEFINE L0_POWER 80",
                                         "LaserPower0 = L0_POWER",
                                         "LaserPower1 = 60",
                                         "Camera0 nor BB_on",
                                         "Camera1 nor BB_on",
                                         "MoveRotateTo 30",
                                         "MoveLinearTo -16",
                                         "GrabContinous",
                                         "RunLinearAxis 50",
                                         "EventLinearAxis 16",
                                         "RunLinearAxis stop",
                                         "StopGrabber",
                                         "include server\\settings\\Standby.txt"};

}  // namespace

// Every point, mapped into scanner coordinates with the calibration the
// simulator hands out, lies on the sheet of its laser; so with write splits
// too, and with the head tilted by the swing axis (the batches report its
// angle).
TEST(ScanServerSim, PointsLieOnTheLaserSheetsOfTheCalibration) {
  for (int variant : {0, 1, 2}) {
    const bool split = variant == 1, swing = variant == 2;
    SCOPED_TRACE(split ? "split writes" : swing ? "swing axis at -30 degrees" : "whole writes");
    TSimulator sim(split   ? std::vector<std::string>{"--split-writes"}
                   : swing ? std::vector<std::string>{"--swing-axis"}
                           : std::vector<std::string>{});
    ASSERT_GT(sim.Port, 0);
    TClient client(sim.Port);
    ASSERT_TRUE(client.socket.Connected());
    // The server speaks first: this message comes without a request. The accessors below read the
    // message last received, so they have to run before LoadCalibration fetches another.
    ASSERT_EQ(client.Next(), 25);
    EXPECT_EQ(client.messages.GetVersionMarker(), 1000);
    EXPECT_EQ(client.messages.GetVersionText(), "3.4.4");
    EXPECT_EQ(client.messages.GetAxisCount(), 3);
    TkuCalibrationComponentA calibration;
    ASSERT_TRUE(LoadCalibration(client, calibration));
    std::vector<std::string> script = kSweep;
    // Index 2 is just behind the two DEFINE lines, so the head is tilted before the grabber starts
    // and the whole sweep is seen at that angle.
    if (swing) script.insert(script.begin() + 2, "MoveSwingTo -30");
    client.SendScript(script);
    int batches = 0, points = 0, lasers[2] = {0, 0};
    double worst = 0;
    int r;
    // Anything but a batch ends the loop, and r keeps it so that the check below can tell a
    // finished scan from an error, a lost connection or a timeout.
    while ((r = client.Next()) == 26) {
      TpuScanSocket& m = client.messages;
      m.SetRecordOffset(TpuScanSocket::ExtendedPointHeader);
      // Compared before the increment: counters start at 0 and rise by one, so a lost or repeated
      // batch shows up here.
      EXPECT_EQ(m.GetBatchCounter(), batches);
      EXPECT_EQ(m.GetStepIndex(), 1);
      ++batches;
      EXPECT_FLOAT_EQ(m.GetBatchSwing(), swing ? static_cast<float>(-30 * std::numbers::pi / 180) : 0.0f);
      // One pose serves all points of a batch.
      const TScanAxisPosition pos{m.GetBatchRotation(), m.GetBatchLinear(), m.GetBatchSwing(), 0};
      for (int32_t i = 0; i < m.GetRecordCount(); ++i) {
        float x, y, z;
        m.GetPoint(i, x, y, z);
        // Bit 16 picks the laser and the low bits name the cameras: 1 is laser 0 seen by camera 0,
        // 18 is laser 1 seen by camera 1.
        int laser = (m.GetAcquisition(i) & 16) ? 1 : 0;
        ++lasers[laser];
        TVector3d q;
        calibration.ObjectToScanner({x, y, z}, pos, q);
        const TkuLaserCalObjBase& sheet = *calibration.LaserModels[static_cast<size_t>(laser)];
        const TVector3d n = sheet.GetNormal(), o = sheet.GetPlanePoint();
        // The offset of the point from the sheet, as q - o projected on the normal. Only the
        // largest is kept and judged once after the loop, which avoids a failure line per point.
        worst = std::max(worst, std::abs((q.X - o.X) * n.X + (q.Y - o.Y) * n.Y + (q.Z - o.Z) * n.Z));
        // The object point lies on the box.
        const double onBox = std::max({std::abs(x) / 12.0, std::abs(y) / 8.0, std::abs(z) / 10.0});
        // The largest scaled coordinate is 1 on the surface and less inside: (12, 4, 5) gives 1,
        // (6, 4, 5) gives 0.5. The tolerance of 0.01 amounts to 0.12 mm along x.
        EXPECT_NEAR(onBox, 1.0, 0.01);
        // A camera that saw a point of its own laser has it in its image:
        // the box, 16 mm high about the cameras' height, in the rows
        // 512 +- 107 at the cameras' distance (more when tilted).
        if (m.GetAcquisition(i) & (1 << laser)) {
          TVector2d pixel;
          calibration.ScannerPointToImage(q, laser, pixel);
          EXPECT_TRUE(pixel.X > 0 && pixel.X < 1280 && std::abs(pixel.Y - 512) < (swing ? 200 : 130))
              << pixel.X << " " << pixel.Y;
        }
        ++points;
      }
    }
    ASSERT_EQ(r, 28);
    EXPECT_NEAR(client.messages.GetStartRotation(), 30 * std::numbers::pi / 180, 1e-6);
    EXPECT_FLOAT_EQ(client.messages.GetEndLinear(), 0.0f);  // the standby script parks the axis
    EXPECT_EQ(batches, 65);
    // These counts also guard the check of worst, which starts at 0 and would pass if no point had
    // come.
    EXPECT_GT(lasers[0], 500);
    EXPECT_GT(lasers[1], 500);
    EXPECT_GT(points, 1000);
    EXPECT_LT(worst, 1e-3);
  }
}

TEST(ScanServerSim, FaultSwitchesAndScriptErrors) {
  {
    TSimulator sim({"--unknown-type", "--four-axes"});
    TClient client(sim.Port);
    EXPECT_EQ(client.Next(), 3);
    ASSERT_EQ(client.Next(), 25);
    EXPECT_EQ(client.messages.GetAxisCount(), 4);
    // The message announces four axes, yet the speed of the fourth, index 3, cannot be read and
    // must be refused with an exception.
    EXPECT_THROW(client.messages.GetAxisMaxSpeed(3), EScanProtocolError);
  }
  {
    TSimulator sim({"--server-error", "--bad-calibrations"});
    TClient client(sim.Port);
    ASSERT_EQ(client.Next(), 25);
    TkuCalibrationComponentA calibration;
    // The text still has to parse as XML, which LoadCalibration checks itself; only the validity
    // is expected to fail.
    EXPECT_FALSE(LoadCalibration(client, calibration));
    client.SendScript(kSweep);
    EXPECT_EQ(client.Next(), 21);
    EXPECT_NE(client.messages.GetText().find("error"), std::string::npos);
  }
  {
    // Declared before the simulator, so the log's folder outlives the process writing to it.
    TTempDir dir;
    const std::string log = (dir.Path() / "sim.log").string();
    TSimulator sim({"--log", log});
    TClient client(sim.Port);
    ASSERT_EQ(client.Next(), 25);
    // Each refusal names what it refused; an include cannot leave the
    // simulator's sequence folder.
    const std::pair<const char*, const char*> refused[] = {{"Frobnicate 3", "Frobnicate 3"},
                                                           {"include ..\\..\\..\\etc\\passwd", "etc\\passwd"},
                                                           {"include /etc/passwd", "/etc/passwd"},
                                                           {"MoveSwingTo 4", "MoveSwingTo 4"}};
    // All four go over one connection, and the sweep after them too, so a refused script must
    // leave the server ready for the next.
    for (const auto& [line, named] : refused) {
      client.SendScript({line});
      ASSERT_EQ(client.Next(), 21);
      EXPECT_NE(client.messages.GetText().find(named), std::string::npos) << client.messages.GetText();
    }
    // A stop ends the sweep with scan finished.
    client.SendScript({"LaserPower0 = 1", "MoveLinearTo -200", "GrabContinous", "RunLinearAxis 50",
                       "EventLinearAxis 200", "RunLinearAxis stop", "StopGrabber"});
    // Waiting for one batch makes sure that the sweep is running when the stop is sent. It is the
    // batch that the count below starts with.
    EXPECT_EQ(client.Next(), 26);
    TpuScanStop stop;
    ASSERT_TRUE(stop.Send(&client.socket));
    int r, batches = 1;
    while ((r = client.Next()) == 26) ++batches;
    EXPECT_EQ(r, 28);
    // Run to its end, the sweep from -200 to 200 would give 400 / 0.5 + 1 = 801 batches, so fewer
    // shows that the stop cut it short.
    EXPECT_LT(batches, 801);
    // The log holds what came in and every batch that went out.
    std::ifstream in(log);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("received type 5 script of"), std::string::npos);
    EXPECT_NE(text.find("Frobnicate 3"), std::string::npos);
    EXPECT_NE(text.find("received type 7"), std::string::npos);
    EXPECT_NE(text.find("sent batch line " + std::to_string(batches - 1) + " "), std::string::npos);
  }
  {
    // Basic point messages carry the quality as a single; the scan ends with
    // the short scan-finished message.
    TSimulator sim({"--basic-points"});
    TClient client(sim.Port);
    ASSERT_EQ(client.Next(), 25);
    client.SendScript(kSweep);
    std::set<float> qualities;
    int r, batches = 0;
    while ((r = client.Next()) == 4) {
      ++batches;
      client.messages.SetRecordOffset(TpuScanSocket::BasicPointHeader);
      for (int32_t i = 0; i < client.messages.GetRecordCount(); ++i) qualities.insert(client.messages.GetQuality(i));
    }
    EXPECT_EQ(r, 6);
    EXPECT_EQ(batches, 65);
    // Compared as a whole set: each of the four values must occur and no other. Whole numbers this
    // small are exact in a float.
    EXPECT_EQ(qualities, std::set<float>({5, 10, 20, 30}));
  }
  {
    // A connection dropped inside a batch: the next connection's messages
    // are framed afresh.
    TSimulator sim({"--drop-mid-message", "--basic-points"});
    TClient client(sim.Port);
    ASSERT_EQ(client.Next(), 25);
    client.SendScript(kSweep);
    int r;
    while ((r = client.Next()) == 4) {
    }
    // The loss of the connection, not the scan-finished type 6, has to end the loop.
    EXPECT_EQ(r, -1);
    // The same client reconnects, so its message object may still hold the start of the cut batch.
    // Those bytes must not be joined to the new stream.
    client.Connect();
    EXPECT_EQ(client.Next(), 25);
  }
}

// The scripts the workbench sends: a dental second prescan through its
// include, and a motion planner's pass with the old standby lines after it.
TEST(ScanServerSim, ScriptsOfTheClient) {
  // Each script is paired with its expected batch count at 0.5 per line: -5 to 5 gives 21, 6 to -6
  // gives 25. The second uses L0_POWER without defining it, so take care when reordering: both run
  // on one connection and the first defines it.
  const std::vector<std::pair<std::vector<std::string>, int>> scripts = {
      {{"DEFINE PELVARAVERSION 4.4", "// Second prescan, linear axis limits are based on user selections",
        "CylinderDiameter = 30.00", "DEFINE LASERADJUSTPOSITION 0.00", "DEFINE ROTATEAXISBEFORE0 27.00",
        "DEFINE ROTATEAXISSTART0 30.00", "DEFINE LINEARAXISSTART0 -5.00", "DEFINE LINEARAXISEND0 5.00",
        "DEFINE BOUNDINGBOX00 10.00 20.00 10.00 900.00 1200.00 900.00 1200.00 20.00", "define LINEAR_SPEED 20",
        "DEFINE L0_POWER 50", "include server\\teeth\\swing\\Second bridge prescan.txt"},
       21},
      {{"DEFINE PELVARAVERSION 4.4",
        "//////// Sequence file automatically generated by the motion planner ////////",
        "//////// Scanning hole 0 ////////",
        "// Rotation axis to start",
        "MoveRotateTo 88.00",
        "// Linear movement to start",
        "MoveLinearTo 6.00",
        "// Set laser power",
        "LaserPower0 = L0_POWER",
        "LaserPower1 = off",
        "LaserPower2 = off",
        "Camera0 epi BB_on",
        "Camera1 epi BB_on",
        "EventAxisStop rotate",
        "MoveRotateTo 90.00",
        "EventAxisStop All",
        "BoundingBox0 1.00 2.00 1.00 900.00 1000.00 900.00 1000.00 2.00 ",
        "// Perform scan",
        "GrabContinous",
        "RunLinearAxis -20.00",
        "EventLinearAxis -6.00",
        "RunLinearAxis stop",
        "StopGrabber",
        "// Turn off lasers",
        "LaserPower0 = 0",
        "LaserPower1 = 0",
        "LaserPower2 = 0",
        "IFDEF stSwing",
        "IFDEF stSwing",
        "  MoveSwingTo Standby",
        "ENDIF",
        "MoveLinearTo 0",
        "OpenDoor",
        "EventAxisStop all",
        "StopGrabber"},
       25}};
  TSimulator sim({});
  TClient client(sim.Port);
  ASSERT_EQ(client.Next(), 25);
  for (const auto& [lines, expectedLines] : scripts) {
    client.SendScript(lines);
    int r, batches = 0, points = 0;
    while ((r = client.Next()) == 26) {
      ++batches;
      client.messages.SetRecordOffset(TpuScanSocket::ExtendedPointHeader);
      points += client.messages.GetRecordCount();
    }
    // On failure the message text is printed, which for a refused script names the refused line.
    ASSERT_EQ(r, 28) << client.messages.GetText();
    EXPECT_EQ(batches, expectedLines);
    EXPECT_GT(points, 100);
  }
}

TEST(ScanServerSim, TwoSimulatorsSideBySide) {
  // Both run before either is connected to, so they cannot share a port.
  TSimulator a({}), b({});
  ASSERT_GT(a.Port, 0);
  ASSERT_GT(b.Port, 0);
  EXPECT_NE(a.Port, b.Port);
  TClient ca(a.Port), cb(b.Port);
  EXPECT_EQ(ca.Next(), 25);
  EXPECT_EQ(cb.Next(), 25);
}
