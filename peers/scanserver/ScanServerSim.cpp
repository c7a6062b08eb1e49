// scanserver-sim: a scan server for tests and demonstrations. It listens on
// the loopback interface, speaks the scan-server messages, runs the scripts
// the client sends (with the sequence files of its own folder) and answers
// them with scans of an STL mesh, cast with Open3D's RaycastingScene through
// its own turntable scanner, whose geometry it hands out as its
// "Calibrations" document. It shares no code with the workbench, so that it
// checks the workbench's client and calibration independently.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <open3d/core/Tensor.h>
#include <open3d/t/geometry/RaycastingScene.h>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Vec Mul(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec Unit(const Vec& a) { return Mul(a, 1.0 / std::sqrt(Dot(a, a))); }

struct Options {
  int Port = 3781;
  std::string Mesh;
  double Noise = 0.01;
  uint32_t Seed = 1;
  int ScannerType = 1;
  std::string Version = "3.4.4";
  bool BasicPoints = false;
  std::string Log;
  // A file naming the STL to scan; read at each start script, so a test can
  // put the next object (a die after its cast) on the turntable.
  std::string MeshControl;
  std::string Sequences = SCANSERVER_SEQUENCE_DIR;
  // Faults the client must handle.
  bool SplitWrites = false;
  bool ServerError = false;
  bool DropMidMessage = false;
  bool UnknownType = false;
  bool BadCalibrations = false;
  bool FourAxes = false;
  // A scanner with a swing axis: every script runs with "stSwing" defined
  // and "MoveSwingTo" tilts the head about scanner X.
  bool SwingAxis = false;
  // Step indexes go on from one script to the next instead of starting at
  // 1 with each.
  bool StepsOn = false;
  // The sampling: rays of a laser fan and the linear axis' step between
  // two scan lines (mm); finer for benchmark scans of a million points.
  int FanRays = 200;
  double LineStep = 0.5;
  // Milliseconds between two scan lines, as a real scanner's axis takes
  // its time; 0 sends them as fast as they are computed.
  int LinePause = 0;
  // Pose errors of single views (by step index): a rigid motion of the
  // view's points in object coordinates (three angles in degrees, applied
  // as Rz Ry Rx, then a shift in mm), and offsets of the rotation and swing
  // axes (degrees) that the reported axis positions do not show.
  std::map<int, std::array<double, 6>> ViewErrors;
  std::map<int, std::array<double, 2>> AxisErrors;
};

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "scanserver-sim: " << why << "\n"
            << "usage: scanserver-sim --mesh FILE.stl [--port N (0: a free one, printed first)] [--noise MM]\n"
            << "  [--seed N] [--scanner-type N] [--version TEXT] [--basic-points] [--log FILE]\n"
            << "  [--sequences DIR] [--split-writes] [--server-error] [--drop-mid-message]\n"
            << "  [--unknown-type] [--bad-calibrations] [--four-axes] [--fan-rays N] [--line-step MM]\n"
            << "  [--line-pause MS]\n"
            << "  [--view-error VIEW:RX,RY,RZ,TX,TY,TZ] [--axis-error VIEW:ROTATION,SWING]\n"
            << "  [--mesh-control FILE (names the STL to scan, read at each start script)] [--swing-axis]\n";
  std::exit(2);
}

// "VIEW:A,B,..." with exactly N numbers.
template <size_t N>
std::pair<int, std::array<double, N>> ViewValues(const std::string& text) {
  size_t colon = text.find(':');
  if (colon == std::string::npos) throw std::invalid_argument(text);
  size_t used = 0;
  int view = std::stoi(text.substr(0, colon), &used);
  if (used != colon) throw std::invalid_argument(text);
  std::array<double, N> values{};
  std::istringstream in(text.substr(colon + 1));
  for (size_t i = 0; i < N; ++i) {
    std::string item;
    if (!std::getline(in, item, ',')) throw std::invalid_argument(text);
    values[i] = std::stod(item, &used);
    if (used != item.size()) throw std::invalid_argument(text);
  }
  std::string rest;
  if (std::getline(in, rest)) throw std::invalid_argument(text);
  return {view, values};
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) Usage(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    try {
      if (a == "--port")
        o.Port = std::stoi(value(i));
      else if (a == "--mesh")
        o.Mesh = value(i);
      else if (a == "--noise")
        o.Noise = std::stod(value(i));
      else if (a == "--seed")
        o.Seed = static_cast<uint32_t>(std::stoul(value(i)));
      else if (a == "--scanner-type")
        o.ScannerType = std::stoi(value(i));
      else if (a == "--version")
        o.Version = value(i);
      else if (a == "--basic-points")
        o.BasicPoints = true;
      else if (a == "--log")
        o.Log = value(i);
      else if (a == "--mesh-control")
        o.MeshControl = value(i);
      else if (a == "--sequences")
        o.Sequences = value(i);
      else if (a == "--split-writes")
        o.SplitWrites = true;
      else if (a == "--server-error")
        o.ServerError = true;
      else if (a == "--drop-mid-message")
        o.DropMidMessage = true;
      else if (a == "--unknown-type")
        o.UnknownType = true;
      else if (a == "--bad-calibrations")
        o.BadCalibrations = true;
      else if (a == "--four-axes")
        o.FourAxes = true;
      else if (a == "--swing-axis")
        o.SwingAxis = true;
      else if (a == "--steps-on")
        o.StepsOn = true;
      else if (a == "--fan-rays")
        o.FanRays = std::stoi(value(i));
      else if (a == "--line-pause")
        o.LinePause = std::stoi(value(i));
      else if (a == "--line-step")
        o.LineStep = std::stod(value(i));
      else if (a == "--view-error")
        o.ViewErrors.insert(ViewValues<6>(value(i)));
      else if (a == "--axis-error")
        o.AxisErrors.insert(ViewValues<2>(value(i)));
      else
        Usage("unknown option " + a);
    } catch (const std::logic_error&) {
      Usage("bad value for " + a);
    }
  }
  if (o.Mesh.empty()) Usage("--mesh is required");
  if (o.Port < 0 || o.Port > 65535) Usage("bad port");
  if (o.FanRays < 2 || o.FanRays > 20000) Usage("--fan-rays takes 2 to 20000 rays");
  if (!(o.LineStep >= 0.01 && o.LineStep <= 100)) Usage("--line-step takes 0.01 to 100 mm");
  if (o.LinePause < 0 || o.LinePause > 10000) Usage("--line-pause takes 0 to 10000 ms");
  if (o.Version.size() > 19) Usage("the version text holds at most 19 characters");
  return o;
}

// ---------------------------------------------------------------------------
// The mesh

struct Mesh {
  std::vector<float> Vertices;  // x y z per corner, three corners a facet
};

Mesh ReadStl(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + name);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Mesh mesh;
  if (data.size() >= 84) {
    uint32_t count;
    std::memcpy(&count, data.data() + 80, 4);
    if (84 + static_cast<uint64_t>(count) * 50 == data.size()) {
      for (uint32_t f = 0; f < count; ++f)
        for (int k = 0; k < 9; ++k) {
          float v;
          std::memcpy(&v, data.data() + 84 + f * 50ull + 12 + 4 * k, 4);
          mesh.Vertices.push_back(v);
        }
      return mesh;
    }
  }
  std::istringstream text(std::string(data.begin(), data.end()));
  std::string word;
  while (text >> word)
    if (word == "vertex") {
      float x, y, z;
      if (!(text >> x >> y >> z)) throw std::runtime_error("bad vertex in " + name);
      mesh.Vertices.insert(mesh.Vertices.end(), {x, y, z});
    }
  if (mesh.Vertices.empty() || mesh.Vertices.size() % 9 != 0) throw std::runtime_error("no facets in " + name);
  return mesh;
}

// ---------------------------------------------------------------------------
// The scanner. Scanner coordinates: the lasers' sheets are the planes
// x = -D, their fans open from an apex at z = 250 towards -z; the cameras
// look at the origin from both sides. The object sits on a turntable about
// its Y axis, carried by a linear axis along scanner X: an object point p at
// rotation r and linear position x is at TurnBack(r, p) + (x, 0, 0).

struct Laser {
  double D;
  Vec Apex;
};

struct Camera {
  Vec Centre;
  Vec Ex, Ey, Ez;  // rows of the world-to-camera rotation; Ez looks forward
  double Focal = 20, Pixel = 0.006;
  int Width = 1280, Height = 1024;
  bool Sees(const Vec& p) const {
    Vec d = Sub(p, Centre);
    double z = Dot(d, Ez);
    if (z <= 0) return false;
    double u = Focal * Dot(d, Ex) / z / Pixel, v = Focal * Dot(d, Ey) / z / Pixel;
    return std::abs(u) < Width / 2.0 && std::abs(v) < Height / 2.0;
  }
};

Camera LookAt(const Vec& centre) {
  Camera c;
  c.Centre = centre;
  c.Ez = Unit(Mul(centre, -1));
  c.Ex = Unit(Cross({0, 1, 0}, c.Ez));
  c.Ey = Cross(c.Ez, c.Ex);
  return c;
}

const std::array<Laser, 2> kLasers = {{{0.0, {0.0, 0.0, 250.0}}, {-2.0, {2.0, 0.0, 250.0}}}};
const std::array<Camera, 2> kCameras = {LookAt({-130, 0, 220}), LookAt({130, 0, 220})};
constexpr double kFanHalfAngle = 0.16;

Vec Turn(double r, const Vec& p) {
  double c = std::cos(r), s = std::sin(r);
  return {c * p[0] - s * p[2], p[1], s * p[0] + c * p[2]};
}
// The swing axis is scanner X through the origin: a right-handed turn by
// the swing angle, between the linear axis and the table.
Vec Swing(double s, const Vec& p) {
  double c = std::cos(s), n = std::sin(s);
  return {p[0], c * p[1] - n * p[2], n * p[1] + c * p[2]};
}
Vec ScannerToObject(const Vec& p, double rotation, double linear, double swing = 0) {
  return Turn(rotation, Swing(swing, Sub(p, {linear, 0, 0})));
}
Vec DirectionToObject(const Vec& d, double rotation, double swing = 0) { return Turn(rotation, Swing(swing, d)); }

// The rigid motion of a view error: Rz Ry Rx of the angles (degrees), then the shift.
Vec MoveByError(const std::array<double, 6>& e, const Vec& p) {
  const double k = std::numbers::pi / 180;
  double cx = std::cos(e[0] * k), sx = std::sin(e[0] * k), cy = std::cos(e[1] * k), sy = std::sin(e[1] * k);
  double cz = std::cos(e[2] * k), sz = std::sin(e[2] * k);
  Vec a = {p[0], cx * p[1] - sx * p[2], sx * p[1] + cx * p[2]};
  Vec b = {cy * a[0] + sy * a[2], a[1], -sy * a[0] + cy * a[2]};
  Vec c = {cz * b[0] - sz * b[1], sz * b[0] + cz * b[1], b[2]};
  return Add(c, {e[3], e[4], e[5]});
}

// The camera's pose for the document. A camera is placed in the frame of
// the laser sheet it was calibrated with: a sheet point (a, b, c) is the
// scanner point (-D - c, b, a) (axes e1 = z, e2 = y, normal -x). The
// camera maps a sheet point s to R s + T, R = Rz Ry Rx of the three angles.
void CameraPose(const Camera& c, const Laser& sheet, double& rx, double& ry, double& rz, Vec& t) {
  const Vec e1 = {0, 0, 1}, e2 = {0, 1, 0}, normal = {-1, 0, 0}, origin = {-sheet.D, 0, 0};
  const Vec rows[3] = {c.Ex, c.Ey, c.Ez};
  double r[3][3];
  for (int i = 0; i < 3; ++i) {
    r[i][0] = Dot(rows[i], e1);
    r[i][1] = Dot(rows[i], e2);
    r[i][2] = Dot(rows[i], normal);
  }
  ry = -std::asin(std::clamp(r[2][0], -1.0, 1.0));
  rx = std::atan2(r[2][1], r[2][2]);
  rz = std::atan2(r[1][0], r[0][0]);
  Vec offset = Sub(origin, c.Centre);
  t = {Dot(c.Ex, offset), Dot(c.Ey, offset), Dot(c.Ez, offset)};
}

std::string Real(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%5.12f", v);
  return text;
}

void Item(pugi::xml_node parent, const char* name, const std::string& value) {
  parent.append_child(name).text().set(value.c_str());
}

std::string CalibrationsDocument(bool bad) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Calibrations");
  Item(root, "Camera_model", "standard");
  for (int i = 0; i < 2 && !bad; ++i) {
    const Camera& c = kCameras[static_cast<size_t>(i)];
    pugi::xml_node cam = root.append_child(("Camera_" + std::to_string(i)).c_str());
    Item(cam, "Version", "200");
    Item(cam, "Laser_used_for_calibration", std::to_string(i));
    cam.append_child("DotPlateCalibData");
    double rx, ry, rz;
    Vec t;
    CameraPose(c, kLasers[static_cast<size_t>(i)], rx, ry, rz, t);
    pugi::xml_node ext = cam.append_child("Extrinsic_parameters");
    Item(ext, "Rotation_X", Real(rx));
    Item(ext, "Rotation_Y", Real(ry));
    Item(ext, "Rotation_Z", Real(rz));
    Item(ext, "Translation_X", Real(t[0]));
    Item(ext, "Translation_Y", Real(t[1]));
    Item(ext, "Translation_Z", Real(t[2]));
    Item(cam, "Focal_length", Real(c.Focal));
    Item(cam, "Height", std::to_string(c.Height));
    Item(cam, "Width", std::to_string(c.Width));
    Item(cam, "PixelDimension", Real(c.Pixel));
    pugi::xml_node lens = cam.append_child("Lens_model");
    for (const char* zero :
         {"Kappa_1", "Kappa_2", "Phi_1", "Phi_2", "Principal_point_Offset_X", "Principal_point_Offset_Y"})
      Item(lens, zero, Real(0));
    Item(lens, "Alpha", Real(1));
    Item(lens, "Principal_point_X", Real(c.Width * c.Pixel / 2));
    Item(lens, "Principal_point_Y", Real(c.Height * c.Pixel / 2));
  }
  for (int i = 0; i < 3; ++i) {
    pugi::xml_node laser = root.append_child(("Laser_" + std::to_string(i)).c_str());
    Item(laser, "Version", "450");
    Item(laser, "Alpha", Real(0));
    bool present = i < 2 && !bad;
    Item(laser, "d", Real(present ? kLasers[static_cast<size_t>(i)].D : 0));
    Item(laser, "Phi", Real(0));
    // The fan's apex in the sheet's own coordinates (the first is scanner z,
    // the second scanner y); never calibrated lasers carry the marker value.
    const Laser& l = kLasers[static_cast<size_t>(std::min(i, 1))];
    Item(laser, "Position_x", Real(present ? l.Apex[2] : 1000000));
    Item(laser, "Position_y", Real(present ? l.Apex[1] : 1000000));
  }
  pugi::xml_node linear = root.append_child("Linear_axis");
  Item(linear, "Version", "200");
  Item(linear, "Orientation_x", Real(1));
  Item(linear, "Orientation_y", Real(0));
  Item(linear, "Orientation_z", Real(0));
  pugi::xml_node swing = root.append_child("Swing_axis");
  Item(swing, "Version", "201");
  Item(swing, "Orientation_x", Real(1));
  Item(swing, "Orientation_y", Real(0));
  Item(swing, "Orientation_z", Real(0));
  Item(swing, "Offset_x", Real(0));
  // The swing axis runs through the scanner origin: at swing 0 its map is
  // the identity, as this scanner's geometry has it.
  Item(swing, "Offset_y", Real(0));
  Item(swing, "Offset_z", Real(0));
  Item(swing, "Compensate_angle_coef_0", Real(1));
  Item(swing, "Compensate_angle_coef_1", Real(0));
  for (const char* lag : {"Linear_lag", "Rotation_lag"}) {
    pugi::xml_node n = root.append_child(lag);
    Item(n, "Version", "200");
    Item(n, "Lag", Real(0));
  }
  std::ostringstream out;
  doc.save(out, "\t", pugi::format_default | pugi::format_no_declaration);
  return out.str();
}

// ---------------------------------------------------------------------------
// The connection

struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct ConnectionLost : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct StopRequested {};

class Connection {
 public:
  Connection(int fd, const Options& o, std::ofstream* log) : fd_(fd), options_(o), log_(log), random_(o.Seed + 7) {}
  ~Connection() { ::close(fd_); }

  void Send(const std::vector<uint8_t>& bytes, const std::string& what) {
    size_t at = 0;
    std::uniform_int_distribution<size_t> piece(1, 23);
    while (at < bytes.size()) {
      size_t n = options_.SplitWrites ? std::min(piece(random_), bytes.size() - at) : bytes.size() - at;
      ssize_t sent = ::send(fd_, bytes.data() + at, n, MSG_NOSIGNAL);
      if (sent <= 0) {
        if (sent < 0 && errno == EINTR) continue;
        throw ConnectionLost("send failed");
      }
      at += static_cast<size_t>(sent);
      if (options_.SplitWrites) ::usleep(200);
    }
    if (log_) *log_ << "sent " << what << " (" << bytes.size() << " bytes)\n" << std::flush;
  }
  // Sends the first half of a message and closes the connection.
  [[noreturn]] void SendHalfAndDrop(const std::vector<uint8_t>& bytes) {
    ::send(fd_, bytes.data(), bytes.size() / 2, MSG_NOSIGNAL);
    if (log_) *log_ << "dropped the connection after " << bytes.size() / 2 << " bytes of a message\n" << std::flush;
    throw ConnectionLost("dropped on purpose");
  }

  void ReadExactly(uint8_t* target, size_t count) {
    size_t at = 0;
    while (at < count) {
      ssize_t got = ::recv(fd_, target + at, count - at, 0);
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        throw ConnectionLost("peer closed");
      }
      at += static_cast<size_t>(got);
    }
  }
  bool HasInput() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
  }
  // The next message: its type and payload (the script text of a start).
  int Receive(std::string& payload) {
    uint8_t word[4];
    ReadExactly(word, 4);
    int type = word[0] & 127;
    payload.clear();
    if (type == 5 || (type >= 8 && type <= 18) || type == 20 || type == 21 || type == 23 || type == 24 || type == 27) {
      uint8_t length[4];
      ReadExactly(length, 4);
      int32_t l;
      std::memcpy(&l, length, 4);
      if (l < 0 || l > 10'000'000) throw ConnectionLost("bad length");
      payload.resize(static_cast<size_t>(l));
      ReadExactly(reinterpret_cast<uint8_t*>(payload.data()), payload.size());
    } else if (type == 19) {
      uint8_t flag;
      ReadExactly(&flag, 1);
    }
    if (log_) {
      *log_ << "received type " << type;
      if (type == 5) *log_ << " script of " << payload.size() << " bytes:\n" << payload;
      *log_ << "\n" << std::flush;
    }
    return type;
  }

 private:
  int fd_;
  const Options& options_;
  std::ofstream* log_;
  std::mt19937 random_;
};

class Writer {
 public:
  void U8(uint8_t v) { bytes.push_back(v); }
  void U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Zeros(size_t n) { bytes.insert(bytes.end(), n, 0); }
  void Text(uint32_t type, const std::string& text) {
    U32(type);
    I32(static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
  }
  std::vector<uint8_t> bytes;
};

// ---------------------------------------------------------------------------
// Scripts and scanning

struct Record {
  float X, Y, Z;
  uint16_t Quality;
  uint8_t Acquisition;  // bit 0 camera 0, bit 1 camera 1, bit 4 laser 1
};

class Server {
 public:
  Server(const Options& o, const Mesh& mesh) : options_(o), meshName_(o.Mesh), random_(o.Seed) {
    SetMesh(mesh);
    if (!o.Log.empty()) log_.open(o.Log, std::ios::app);
  }

  void Serve(int fd) {
    Connection c(fd, options_, log_.is_open() ? &log_ : nullptr);
    try {
      if (options_.UnknownType) {
        Writer w;
        w.U32(40);
        c.Send(w.bytes, "a word of unknown type 40");
      }
      SendScannerInfo(c);
      for (;;) {
        std::string payload;
        int type = c.Receive(payload);
        if (type == 19) {
          Writer w;
          w.Text(20, CalibrationsDocument(options_.BadCalibrations));
          c.Send(w.bytes, "calibration");
        } else if (type == 5) {
          RunScript(c, payload);
        } else if (type == 7) {
          // Nothing is running.
        } else {
          SendError(c, "Unknown message type " + std::to_string(type));
        }
      }
    } catch (const ConnectionLost&) {
    }
  }

 private:
  void SendScannerInfo(Connection& c) {
    Writer w;
    w.U32(25);
    w.U8(static_cast<uint8_t>(options_.ScannerType));
    w.Zeros(3);
    w.I32(options_.FourAxes ? 4 : 3);
    const float speeds[3] = {10, 6000, 10}, lower[3] = {-1000, -60, -30}, upper[3] = {1000, 60, 30};
    for (float v : speeds) w.F32(v);
    for (float v : lower) w.F32(v);
    for (float v : upper) w.F32(v);
    w.I32(1000);
    std::string version = options_.Version;
    version.resize(20, '\0');
    w.bytes.insert(w.bytes.end(), version.begin(), version.end());
    c.Send(w.bytes, "scanner information");
  }

  void SendError(Connection& c, const std::string& text) {
    Writer w;
    w.Text(21, text);
    c.Send(w.bytes, "server error: " + text);
  }

  // --- the script language

  std::string Value(const std::string& word) const {
    auto d = defines_.find(Upper(word));
    if (d != defines_.end()) return d->second;
    auto v = variables_.find(Upper(word));
    if (v != variables_.end()) return v->second;
    return word;
  }
  double Number(const std::string& word, const std::string& line) const {
    std::string text = Value(word);
    bool negative = false;
    if (!text.empty() && text[0] == '-' && defines_.count(Upper(text.substr(1)))) {
      negative = true;
      text = Value(text.substr(1));
    }
    try {
      size_t used = 0;
      double v = std::stod(text, &used);
      if (used != text.size()) throw std::invalid_argument(text);
      return negative ? -v : v;
    } catch (const std::logic_error&) {
      throw ScriptError("Bad number \"" + word + "\" in line: " + line);
    }
  }
  static std::string Upper(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
  }
  static std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
  }

  std::vector<std::string> IncludeFile(const std::string& name, int depth) {
    if (depth > 8) throw ScriptError("Includes nested too deeply at: " + name);
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    namespace fs = std::filesystem;
    fs::path base = fs::weakly_canonical(options_.Sequences);
    fs::path path = fs::weakly_canonical(base / fs::path(relative).relative_path());
    // Only files inside the sequence folder: a name cannot lead elsewhere.
    auto rel = path.lexically_relative(base);
    if (fs::path(relative).is_absolute() || rel.empty() || *rel.begin() == ".." || !fs::is_regular_file(path))
      throw ScriptError("Sequence file not found: " + name);
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
  }

  void RunLines(Connection& c, const std::vector<std::string>& lines, int depth) {
    std::vector<bool> active;  // one entry per open IFDEF
    for (const std::string& raw : lines) {
      std::string line = Trim(raw);
      size_t comment = line.find("//");
      if (comment != std::string::npos) line = Trim(line.substr(0, comment));
      if (line.empty()) continue;
      std::istringstream words(line);
      std::string head;
      words >> head;
      std::string key = Upper(head);
      bool on = std::all_of(active.begin(), active.end(), [](bool b) { return b; });
      if (key == "IFDEF" || key == "IFNDEF") {
        std::string name;
        words >> name;
        bool defined = defines_.count(Upper(name)) != 0;
        active.push_back(key == "IFDEF" ? defined : !defined);
        continue;
      }
      if (key == "ELSE") {
        if (active.empty()) throw ScriptError("ELSE without IFDEF: " + line);
        active.back() = !active.back();
        continue;
      }
      if (key == "ENDIF") {
        if (active.empty()) throw ScriptError("ENDIF without IFDEF: " + line);
        active.pop_back();
        continue;
      }
      if (!on) continue;
      if (!counting_ && HasInputStop(c)) throw StopRequested();
      Execute(c, line, key, words, depth);
    }
    // An IFDEF left open at the end of a file closes with it.
  }

  void Execute(Connection& c, const std::string& line, const std::string& key, std::istringstream& words, int depth) {
    std::string rest;
    std::getline(words, rest);
    rest = Trim(rest);
    auto argument = [&]() {
      std::istringstream a(rest);
      std::string w;
      a >> w;
      return w;
    };
    if (key == "DEFINE") {
      std::istringstream a(rest);
      std::string name, value;
      a >> name;
      std::getline(a, value);
      defines_[Upper(name)] = Trim(value);
      return;
    }
    if (key == "INCLUDE") {
      RunLines(c, IncludeFile(rest, depth + 1), depth + 1);
      return;
    }
    size_t equals = line.find('=');
    if (equals != std::string::npos) {
      std::string name = Upper(Trim(line.substr(0, equals)));
      std::string value = Value(Trim(line.substr(equals + 1)));
      variables_[name] = value;
      if (name.rfind("LASERPOWER", 0) == 0 && name.size() == 11 && name[10] >= '0' && name[10] <= '2') {
        std::string v = Upper(value);
        laserOn_[static_cast<size_t>(name[10] - '0')] = !(v == "OFF" || v == "0" || v.empty());
      }
      return;
    }
    if (key == "MOVEROTATETO") {
      rotation_ = (Number(argument(), line) - rotationOffset_) * std::numbers::pi / 180;
      return;
    }
    if (key == "MOVELINEARTO") {
      linear_ = Number(argument(), line);
      return;
    }
    if (key == "MOVESWINGTO") {
      if (!defines_.count("STSWING")) throw ScriptError("No swing axis on this scanner: " + line);
      // Degrees; the standby position is level.
      const std::string to = argument();
      swing_ = Upper(to) == "STANDBY" ? 0 : Number(to, line) * std::numbers::pi / 180;
      return;
    }
    if (key == "ACTIVEROTATIONAXIS" || key == "EVENTAXISSTOP" || key == "OPENDOOR" || key == "CLOSEDOOR" ||
        key.rfind("BOUNDINGBOX", 0) == 0)
      return;
    if (key.rfind("CAMERA", 0) == 0 && key.size() == 7 && key[6] >= '0' && key[6] <= '5') {
      size_t i = static_cast<size_t>(key[6] - '0');
      if (i < 2) cameraOn_[i] = Upper(argument()) != "OFF";
      return;
    }
    if (key == "GRABCONTINOUS") {
      grabbing_ = true;
      ++view_;
      return;
    }
    if (key == "STOPGRABBER") {
      grabbing_ = false;
      return;
    }
    if (key == "RUNLINEARAXIS") {
      running_ = Upper(argument()) != "STOP";
      return;
    }
    if (key == "EVENTLINEARAXIS") {
      double end = Number(argument(), line);
      if (running_ && grabbing_) Sweep(c, end);
      linear_ = end;
      return;
    }
    throw ScriptError("Unknown script line: " + line);
  }

  // Answers what arrived while a script runs: True for a stop.
  bool HasInputStop(Connection& c) {
    while (c.HasInput()) {
      std::string payload;
      int type = c.Receive(payload);
      if (type == 7) return true;
      if (type == 19) {
        Writer w;
        w.Text(20, CalibrationsDocument(options_.BadCalibrations));
        c.Send(w.bytes, "calibration");
      } else {
        SendError(c, "Message type " + std::to_string(type) + " while a scan runs");
      }
    }
    return false;
  }

  void SetMesh(const Mesh& mesh) {
    using open3d::core::Tensor;
    const int64_t corners = static_cast<int64_t>(mesh.Vertices.size() / 3);
    Tensor vertices(mesh.Vertices, {corners, 3}, open3d::core::Float32);
    std::vector<uint32_t> indices(static_cast<size_t>(corners));
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<uint32_t>(i);
    Tensor triangles(indices, {corners / 3, 3}, open3d::core::UInt32);
    scene_ = std::make_unique<open3d::t::geometry::RaycastingScene>();
    scene_->AddTriangles(vertices, triangles);
    corners_ = mesh.Vertices;
  }

  // The object on the turntable changes between scans only: a script that
  // starts takes the mesh the control file names, when it names another.
  // False (with the error sent) when the named file cannot be read.
  bool TakeControlledMesh(Connection& c) {
    if (options_.MeshControl.empty()) return true;
    std::ifstream in(options_.MeshControl);
    if (!in) return true;
    std::string name;
    std::getline(in, name);
    name = Trim(name);
    if (name.empty() || name == meshName_) return true;
    try {
      SetMesh(ReadStl(name));
    } catch (const std::exception& e) {
      SendError(c, std::string("Cannot load the object to scan: ") + e.what());
      return false;
    }
    meshName_ = name;
    if (log_.is_open()) log_ << "# object: " << name << "\n";
    return true;
  }

  void RunScript(Connection& c, const std::string& text) {
    if (options_.ServerError) {
      SendError(c, "Scanner hardware error (simulated)");
      return;
    }
    if (!TakeControlledMesh(c)) return;
    defines_.clear();
    if (options_.SwingAxis) defines_["STSWING"] = "";
    variables_.clear();
    laserOn_ = {false, false, false};
    cameraOn_ = {true, true};
    grabbing_ = running_ = false;
    if (!options_.StepsOn) view_ = 0;
    line_ = 0;
    pointTotal_ = 0;
    started_ = false;
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    plannedLines_ = CountScanLines(c, lines);
    try {
      RunLines(c, lines, 0);
    } catch (const ScriptError& e) {
      SendError(c, e.what());
      return;
    } catch (const StopRequested&) {
    }
    SendFinished(c);
  }

  // The scan lines the whole script will send, found by running it once
  // without sending anything: each batch reports the progress of the whole
  // scan, not of its sweep. The state the script changes is put back.
  int CountScanLines(Connection& c, const std::vector<std::string>& lines) {
    const auto defines = defines_;
    const auto variables = variables_;
    const auto lasers = laserOn_;
    const auto cameras = cameraOn_;
    const bool grabbing = grabbing_, running = running_, started = started_;
    const double rotation = rotation_, linear = linear_, startRotation = startRotation_, swing = swing_;
    const int view = view_;
    counting_ = true;
    countedLines_ = 0;
    try {
      RunLines(c, lines, 0);
    } catch (const ScriptError&) {
      // The real run reports it.
    }
    counting_ = false;
    defines_ = defines;
    variables_ = variables;
    laserOn_ = lasers;
    cameraOn_ = cameras;
    grabbing_ = grabbing;
    running_ = running;
    started_ = started;
    rotation_ = rotation;
    linear_ = linear;
    startRotation_ = startRotation;
    swing_ = swing;
    view_ = view;
    return countedLines_;
  }

  void SendFinished(Connection& c) {
    Writer w;
    w.U32(options_.BasicPoints ? 6 : 28);
    w.Zeros(4);
    w.F32(static_cast<float>(rotation_));
    w.F32(static_cast<float>(linear_));
    w.Zeros(4);
    w.F32(0);
    w.F32(0);
    w.F32(0);
    if (!options_.BasicPoints) {
      w.F32(static_cast<float>(started_ ? startRotation_ : rotation_));
      w.Zeros(12);
    }
    c.Send(w.bytes, "scan finished");
    // The table's count for the next script's rotations starts the turn of
    // this scan (whole turns off) further on.
    const double turn = (rotation_ - (started_ ? startRotation_ : rotation_)) * 180 / std::numbers::pi;
    rotationOffset_ = turn - std::trunc(std::floor(turn) / 360) * 360;
    if (rotationOffset_ < 0) rotationOffset_ += 360;
  }

  // The linear axis runs from its position to End; a scan line at each step.
  void Sweep(Connection& c, double end) {
    if (counting_) {
      countedLines_ += static_cast<int>(std::floor(std::abs(end - linear_) / options_.LineStep)) + 1;
      return;
    }
    if (!started_) {
      started_ = true;
      startRotation_ = rotation_;
    }
    int steps = static_cast<int>(std::floor(std::abs(end - linear_) / options_.LineStep));
    double from = linear_, direction = end >= linear_ ? 1 : -1;
    for (int s = 0; s <= steps; ++s) {
      if (HasInputStop(c)) throw StopRequested();
      linear_ = from + direction * options_.LineStep * s;
      if (options_.LinePause > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.LinePause));
      SendLine(c, 100.0 * (line_ + 1) / std::max(plannedLines_, line_ + 1));
    }
  }

  void SendLine(Connection& c, double progress) {
    using open3d::core::Tensor;
    // The values the batch reports are singles: the points are computed at
    // exactly those positions, so that the client's maps reproduce them.
    const double rotation = static_cast<float>(rotation_), linear = static_cast<float>(linear_),
                 swing = static_cast<float>(swing_);
    // Where the axes really stand: the reported values plus the view's
    // axis error. The points are reported through the reported values.
    double actualRotation = rotation, actualSwing = swing;
    if (auto e = options_.AxisErrors.find(view_); e != options_.AxisErrors.end()) {
      actualRotation += e->second[0] * std::numbers::pi / 180;
      actualSwing += e->second[1] * std::numbers::pi / 180;
    }
    auto viewError = options_.ViewErrors.find(view_);
    std::vector<Record> records;
    std::normal_distribution<double> noise(0.0, options_.Noise > 0 ? options_.Noise : 1.0);
    for (size_t li = 0; li < 2; ++li) {
      if (!laserOn_[li]) continue;
      const Laser& laser = kLasers[li];
      std::vector<Vec> directions, origins, objectDirections;
      const int fanRays = options_.FanRays;
      for (int k = 0; k < fanRays; ++k) {
        double a = -kFanHalfAngle + 2 * kFanHalfAngle * k / (fanRays - 1);
        Vec d = {0, std::sin(a), -std::cos(a)};
        directions.push_back(d);
        origins.push_back(ScannerToObject(laser.Apex, actualRotation, linear, actualSwing));
        objectDirections.push_back(DirectionToObject(d, actualRotation, actualSwing));
      }
      std::vector<double> t = Trace(origins, objectDirections, 0, 500);
      // Each hit is checked from both cameras: nothing may lie between the
      // point and the camera.
      std::vector<Vec> points(static_cast<size_t>(fanRays));
      std::vector<Vec> fromPoints, towardCameras;
      std::vector<double> cameraDistances;
      std::vector<int> hitIndex;
      for (int k = 0; k < fanRays; ++k) {
        if (!std::isfinite(t[static_cast<size_t>(k)])) continue;
        points[static_cast<size_t>(k)] =
            Add(laser.Apex, Mul(directions[static_cast<size_t>(k)], t[static_cast<size_t>(k)]));
        hitIndex.push_back(k);
        Vec p = ScannerToObject(points[static_cast<size_t>(k)], actualRotation, linear, actualSwing);
        for (const Camera& cam : kCameras) {
          Vec toward = Sub(ScannerToObject(cam.Centre, actualRotation, linear, actualSwing), p);
          double length = std::sqrt(Dot(toward, toward));
          fromPoints.push_back(p);
          towardCameras.push_back(Mul(toward, 1 / length));
          cameraDistances.push_back(length);
        }
      }
      if (hitIndex.empty()) continue;
      std::vector<double> blocked = Trace(fromPoints, towardCameras, 0.05, 400);
      std::vector<bool> seen(blocked.size());
      for (size_t i = 0; i < blocked.size(); ++i) seen[i] = !(blocked[i] < cameraDistances[i]);
      // Runs of consecutive kept points along the fan; their ends get quality 5.
      std::vector<std::pair<int, uint8_t>> kept;  // fan index, camera mask
      for (size_t h = 0; h < hitIndex.size(); ++h) {
        int k = hitIndex[h];
        uint8_t mask = 0;
        for (size_t ci = 0; ci < 2; ++ci)
          if (cameraOn_[ci] && seen[2 * h + ci] && kCameras[ci].Sees(points[static_cast<size_t>(k)]))
            mask |= static_cast<uint8_t>(1u << ci);
        if (mask) kept.push_back({k, mask});
      }
      for (size_t i = 0; i < kept.size(); ++i) {
        auto [k, mask] = kept[i];
        bool end = i == 0 || i + 1 == kept.size() || kept[i - 1].first != k - 1 || kept[i + 1].first != k + 1;
        const Vec& d = directions[static_cast<size_t>(k)];
        double along = t[static_cast<size_t>(k)] + (options_.Noise > 0 ? noise(random_) : 0.0);
        auto record = [&](double at, uint16_t quality, uint8_t cameras) {
          // The noise moves a point along its laser ray: it stays on the sheet.
          Vec p = ScannerToObject(Add(laser.Apex, Mul(d, at)), rotation, linear, swing);
          if (viewError != options_.ViewErrors.end()) p = MoveByError(viewError->second, p);
          records.push_back({static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), quality,
                             static_cast<uint8_t>(cameras | (li == 1 ? 16 : 0))});
        };
        if (end)
          record(along, 5, mask);
        else if (mask == 3 && k % 23 == 0) {
          // The two cameras disagree slightly: one record each.
          record(along, 10, 1);
          record(along + 0.02, 10, 2);
        } else
          record(along, mask == 3 ? 30 : 20, mask);
      }
    }
    pointTotal_ += static_cast<int32_t>(records.size());
    Writer w;
    w.U32(options_.BasicPoints ? 4 : 26);
    w.F32(static_cast<float>(progress));
    w.I32(pointTotal_);
    w.Zeros(4);
    w.I32(static_cast<int32_t>(records.size()));
    w.U8(0);
    w.F32(static_cast<float>(rotation));
    w.F32(static_cast<float>(linear));
    w.F32(static_cast<float>(swing));
    Vec head = ScannerToObject(kLasers[0].Apex, rotation, linear, swing);
    for (double v : head) w.F32(static_cast<float>(v));
    if (!options_.BasicPoints) {
      w.U16(static_cast<uint16_t>(line_));
      w.U16(static_cast<uint16_t>(view_));
      w.Zeros(5);
    }
    for (const Record& r : records) {
      w.F32(r.X);
      w.F32(r.Y);
      w.F32(r.Z);
      if (options_.BasicPoints) {
        w.F32(static_cast<float>(r.Quality));
      } else {
        w.U16(r.Quality);
        w.U8(r.Acquisition);
        w.U8(0);
      }
    }
    ++line_;
    if (options_.DropMidMessage && !records.empty()) c.SendHalfAndDrop(w.bytes);
    char percent[16];
    std::snprintf(percent, sizeof percent, "%.1f", progress);
    c.Send(w.bytes, "batch line " + std::to_string(line_ - 1) + " view " + std::to_string(view_) + " with " +
                        std::to_string(records.size()) + " points at " + percent + " %");
  }

  // The first hits of rays (unit directions) within MaxT, infinity for a
  // miss. The ray queries of the Open3D build on this system find nothing,
  // so the rays are marched with the scene's closest-point queries (each
  // step the distance to the surface, which a ray can never overshoot) and
  // the last step ends exactly on the plane of the closest facet.
  std::vector<double> Trace(const std::vector<Vec>& origins, const std::vector<Vec>& directions, double start,
                            double maxT) {
    using open3d::core::Tensor;
    const size_t n = origins.size();
    std::vector<double> t(n, start), result(n, std::numeric_limits<double>::infinity());
    std::vector<size_t> active(n);
    for (size_t i = 0; i < n; ++i) active[i] = i;
    for (int step = 0; step < 300 && !active.empty(); ++step) {
      std::vector<float> query;
      query.reserve(active.size() * 3);
      for (size_t i : active) {
        Vec p = Add(origins[i], Mul(directions[i], t[i]));
        query.insert(query.end(), {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
      }
      auto answer =
          scene_->ComputeClosestPoints(Tensor(query, {static_cast<int64_t>(active.size()), 3}, open3d::core::Float32));
      std::vector<float> closest = answer["points"].ToFlatVector<float>();
      std::vector<uint32_t> facets = answer["primitive_ids"].ToFlatVector<uint32_t>();
      std::vector<size_t> next;
      for (size_t a = 0; a < active.size(); ++a) {
        size_t i = active[a];
        Vec p = Add(origins[i], Mul(directions[i], t[i]));
        Vec c = {closest[3 * a], closest[3 * a + 1], closest[3 * a + 2]};
        double d = std::sqrt(Dot(Sub(c, p), Sub(c, p)));
        if (d < 2e-3) {
          result[i] = OnFacet(origins[i], directions[i], t[i], facets[a]);
          continue;
        }
        t[i] += d;
        if (t[i] < maxT) next.push_back(i);
      }
      active.swap(next);
    }
    return result;
  }
  double OnFacet(const Vec& o, const Vec& d, double t, uint32_t facet) const {
    if (static_cast<size_t>(facet) * 9 + 9 > corners_.size()) return t;
    const float* f = corners_.data() + static_cast<size_t>(facet) * 9;
    Vec a = {f[0], f[1], f[2]}, b = {f[3], f[4], f[5]}, c = {f[6], f[7], f[8]};
    Vec normal = Cross(Sub(b, a), Sub(c, a));
    double denominator = Dot(normal, d);
    if (std::abs(denominator) < 1e-9 * std::sqrt(Dot(normal, normal))) return t;
    double exact = Dot(normal, Sub(a, o)) / denominator;
    return std::abs(exact - t) < 0.01 ? exact : t;
  }

  const Options& options_;
  std::unique_ptr<open3d::t::geometry::RaycastingScene> scene_;
  std::string meshName_;
  std::vector<float> corners_;
  std::ofstream log_;
  std::mt19937 random_;
  std::map<std::string, std::string> defines_, variables_;
  std::array<bool, 3> laserOn_{};
  std::array<bool, 2> cameraOn_{true, true};
  bool grabbing_ = false, running_ = false, started_ = false;
  double rotation_ = 0, linear_ = 0, startRotation_ = 0;
  // The swing axis' angle (radians), where the last "MoveSwingTo" left it.
  double swing_ = 0;
  // Degrees between a script's rotation commands and the table's angle in
  // the object's frame, which the points and messages report.
  double rotationOffset_ = 0;
  int view_ = 0, line_ = 0;
  int32_t pointTotal_ = 0;
  // While the script is counted rather than run; the lines it counted and
  // those the script in progress sends in all.
  bool counting_ = false;
  int countedLines_ = 0, plannedLines_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  Mesh mesh;
  try {
    mesh = ReadStl(options.Mesh);
  } catch (const std::exception& e) {
    std::cerr << "scanserver-sim: " << e.what() << "\n";
    return 1;
  }
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(options.Port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 4) != 0) {
    std::cerr << "scanserver-sim: cannot listen on 127.0.0.1:" << options.Port << " (" << std::strerror(errno) << ")\n";
    return 1;
  }
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  std::cout << ntohs(address.sin_port) << std::endl;
  Server server(options, mesh);
  for (;;) {
    int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR) continue;
      return 1;
    }
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    server.Serve(fd);
  }
}
