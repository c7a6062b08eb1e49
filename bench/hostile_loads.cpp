// Hostile files that once made a load quadratic or a small file take
// gigabytes, each loaded in a fresh process of its own: fans of 80,000
// facets round one vertex (binary STL, HPS) and 80,000 faces on three
// vertices (binary PLY, VRML text) beside an ordinary 80,000-facet mesh, a
// .z3 strip of 48 facets per byte (also under a 2 GiB address-space limit),
// a zipped VRML of 900 MiB of blanks, a JPEG cut short that claims 11,585 x
// 11,585 pixels and a matrix header of 2147483647 x 0 elements (loaded, and
// saved as text if it loads). Prints, per file, its size, the load's time,
// the wall time of the whole child and its peak resident set (from the
// child's own rusage), and what the load gave: the facets, or the refusal.

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "bench/FreshProcess.h"
#include "bench/ScanTorus.h"
#include "formats/niFileFormatunit.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyCompressionRecords.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/persistence/ZipComponent.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/LzhufCodec.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace {

constexpr int kFan = 80000;

// Messages a refusing reader shows are answered as a cautious user would.
class TSilentSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override { return CautiousAnswer(request.Buttons); }
};

struct TItem {
  const char* Name;
  const char* Extension;
  const char* What;
};

const TItem kItems[] = {
    {"ordinary", "stl", "scan-like torus of 80,000 facets, binary STL (for scale)"},
    {"stl_fan", "stl", "flat fan of 80,000 facets round one vertex, binary STL"},
    {"ply_three", "ply", "80,000 faces on 3 vertices, binary PLY"},
    {"vrml_three", "wrl", "80,000 faces on 3 vertices, VRML text"},
    {"hps_fan", "hps", "flat fan of 80,000 facets round one vertex, HPS"},
    {"z3_strip", "z3", "strip of 6 M facets coded at 48 per byte, .z3"},
    {"z3_strip_2g", "z3", "the same under a 2 GiB address-space limit"},
    {"zip_vrml", "wrl", "900 MiB of blanks in a zipped VRML"},
    {"jpeg", "jpg", "JPEG cut in its scan, claiming 11,585 x 11,585 pixels"},
    {"matrix", "mat", "matrix file headed Binary 2147483647 0, loaded and saved as text"},
};

void Write(const std::string& File, const std::vector<uint8_t>& Bytes) { WriteWholeFile(File, Bytes); }

void Put(std::vector<uint8_t>& Out, const void* P, size_t N) {
  const auto* b = static_cast<const uint8_t*>(P);
  Out.insert(Out.end(), b, b + N);
}

std::vector<uint8_t> Text(const std::string& S) { return std::vector<uint8_t>(S.begin(), S.end()); }

// A flat fan: the centre and Count points on a circle, Count facets.
void MakeFan(TSysModel& M, int Count) {
  TSysVertex* centre = M.AddVertex(TVector3f{0, 0, 0});
  std::vector<TSysVertex*> ring;
  for (int i = 0; i < Count; ++i) {
    const double a = 2 * 3.14159265358979323846 * i / Count;
    ring.push_back(M.AddVertex(TVector3f{static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0}));
  }
  for (int i = 0; i < Count; ++i) M.AddFacet(centre, ring[i], ring[(i + 1) % Count]);
}

std::vector<uint8_t> BinarySTL(const benchscan::TTriangles& T) {
  std::vector<uint8_t> out(80, ' ');
  const uint32_t n = static_cast<uint32_t>(T.Triangles.size());
  Put(out, &n, 4);
  for (const auto& f : T.Triangles) {
    const float normal[3] = {0, 0, 0};
    Put(out, normal, 12);
    for (uint32_t k : f) Put(out, &T.Points[k], 12);
    const uint16_t attribute = 0;
    Put(out, &attribute, 2);
  }
  return out;
}

// The strip of the .z3 test: after a start facet, each facet coded by a
// predicted vertex and a step back, 3 M times.
std::vector<uint8_t> Z3Strip() {
  z3records::TRecord start;
  start.Code = z3StartRecord;
  start.Accuracy = 0.01f;
  z3records::TRecord facet;
  facet.Code = z3StartFacet;
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(corners, corners + 9, facet.F);
  z3records::TRecord predicted;
  predicted.Code = z3NewVertex;
  predicted.Width = 3;
  z3records::TRecord back;
  back.Code = z3Previous;
  std::vector<uint8_t> records;
  z3records::Write(records, start);
  z3records::Write(records, facet);
  for (int i = 0; i < 3000000; ++i) {
    z3records::Write(records, predicted);
    z3records::Write(records, back);
  }
  TwyCompressionComponentA c;
  const std::vector<uint8_t> bits = c.PackCodes(records);
  std::vector<uint8_t> file(272, 0);
  file[256] = 1;
  file[258] = 1;
  const std::vector<uint8_t> container = LzhContainerPack(bits);
  file.insert(file.end(), container.begin(), container.end());
  return file;
}

// The picture the picture tests use, its frame made 11,585 x 11,585 and its
// scan cut in half.
std::vector<uint8_t> CutLargeJpeg() {
  std::vector<uint8_t> data = ReadWholeFile(std::string(WB_SOURCE_DIR) + "/Images/logo/BackgroundImage.jpg");
  const uint8_t frameMarker[] = {0xFF, 0xC0}, scanMarker[] = {0xFF, 0xDA};
  const auto frame = std::search(data.begin(), data.end(), std::begin(frameMarker), std::end(frameMarker));
  if (frame == data.end()) return {};
  for (size_t at : {5u, 7u}) frame[at] = 0x2D, frame[at + 1] = 0x41;
  const size_t scan =
      size_t(std::search(data.begin(), data.end(), std::begin(scanMarker), std::end(scanMarker)) - data.begin());
  data.resize(scan + (data.size() - scan) / 2);
  return data;
}

void Make(const std::string& Item, const std::string& File, int Count) {
  if (Item == "ordinary") {
    Write(File, BinarySTL(benchscan::MakeScanTorus(200, 200)));
  } else if (Item == "stl_fan") {
    benchscan::TTriangles t;
    t.Points.push_back({0, 0, 0});
    for (int i = 0; i < Count; ++i) {
      const double a = 2 * 3.14159265358979323846 * i / Count;
      t.Points.push_back({static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a)), 0});
      t.Triangles.push_back({0, static_cast<uint32_t>(i + 1), static_cast<uint32_t>((i + 1) % Count + 1)});
    }
    Write(File, BinarySTL(t));
  } else if (Item == "ply_three") {
    std::vector<uint8_t> out = Text(
        "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
        "property float z\nelement face " +
        std::to_string(Count) + "\nproperty list uchar uchar vertex_indices\nend_header\n");
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    Put(out, corners, sizeof corners);
    for (int i = 0; i < Count; ++i) out.insert(out.end(), {3, 0, 1, 2});
    Write(File, out);
  } else if (Item == "vrml_three") {
    std::string s =
        "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet {\n coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] }\n"
        " coordIndex [\n";
    for (int i = 0; i < Count; ++i) s += "0 1 2 -1\n";
    s += "] } }\n";
    Write(File, Text(s));
  } else if (Item == "hps_fan") {
    TSysModel m;
    MakeFan(m, Count);
    TMemoryStream s;
    TwyHPSCompressionComponentA c;
    if (c.SaveToStream(&m, s) != 0) std::exit(1);
    Write(File, s.Bytes());
  } else if (Item == "z3_strip" || Item == "z3_strip_2g") {
    Write(File, Z3Strip());
  } else if (Item == "zip_vrml") {
    std::vector<uint8_t> text = Text("#VRML V2.0 utf8\n");
    text.resize(size_t{900} << 20, ' ');
    TFileStream out(File, TFileMode::fmCreate);
    TZipWriter zip(out);
    zip.AddBuffer("blanks.wrl", text, "", 0, 0);
    zip.Close();
  } else if (Item == "jpeg") {
    Write(File, CutLargeJpeg());
  } else if (Item == "matrix") {
    Write(File, Text("% TMatrixMagic 1.0 Binary 2147483647 0 \r"));
  }
}

// In the child: one load, then a line of the seconds and what it gave.
int Load(const std::string& Item, const std::string& File) {
  TSilentSink sink;
  TScopedMessageSink quiet(sink);
  if (Item == "z3_strip_2g") {
    const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
    setrlimit(RLIMIT_AS, &limit);
  }
  std::string outcome;
  const auto t0 = std::chrono::steady_clock::now();
  try {
    if (Item == "jpeg") {
      const TPicture p = TPicture::LoadFromFile(File);
      outcome = "read " + std::to_string(p.Width()) + " x " + std::to_string(p.Height());
    } else if (Item == "matrix") {
      TMatrix m;
      if (m.LoadFromFile(File)) {
        m.SaveToFile(File + ".txt", /*ascii=*/true);
        outcome = "read, text save of " + std::to_string(std::filesystem::file_size(File + ".txt")) + " bytes";
        std::filesystem::remove(File + ".txt");
      } else {
        outcome = "not read";
      }
    } else {
      TSysModel m;
      std::string reason;
      if (LoadModelFromFile(&m, File, false, false, false, nullptr, &reason))
        outcome = std::to_string(m.Facets.Count) + " facets";
      else
        outcome = "refused: " + reason;
    }
  } catch (const std::exception& e) {
    outcome = std::string("refused: ") + e.what();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  if (outcome.size() > 90) outcome = outcome.substr(0, 87) + "...";
  std::printf("%.6f %s\n", seconds, outcome.c_str());
  return 0;
}

// Runs this program with Args in a child and waits for it; Out gets its
// standard output, Usage its resources, Wall the child's whole time.
bool Spawn(const std::vector<std::string>& Args, std::string& Out, rusage& Usage, double& Wall) {
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = freshprocess::SpawnSelf(Args, Out, &Usage);
  Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

struct TRun {
  double Load = 0, Wall = 0, PeakMiB = 0;
  std::string Outcome;
  bool Ok = false;
};

TRun RunLoad(const std::string& Item, const std::string& File) {
  TRun r;
  std::string out;
  rusage usage{};
  r.Ok = Spawn({"--load", Item, File}, out, usage, r.Wall);
  r.PeakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
  char* end = nullptr;
  r.Load = std::strtod(out.c_str(), &end);
  r.Outcome = end && *end == ' ' ? std::string(end + 1) : out;
  while (!r.Outcome.empty() && r.Outcome.back() == '\n') r.Outcome.pop_back();
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--make") {
    Make(argv[2], argv[3], std::atoi(argv[4]));
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--load") return Load(argv[2], argv[3]);
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {{"--only", benchmeter::TOption::Word}});
  std::string only;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--only") only = argv[i + 1];
  std::string scratch = (std::filesystem::temp_directory_path() / "bench_hostile_loads.XXXXXX").string();
  if (!mkdtemp(scratch.data())) return 1;
  std::printf("%-12s %10s %12s %12s %10s  %s\n", "file", "KB", "load (ms)", "wall (ms)", "peak MiB", "result");
  for (const TItem& item : kItems) {
    if (!only.empty() && only != item.Name) continue;
    const std::string file = scratch + "/" + item.Name + "." + item.Extension;
    std::string ignored;
    rusage usage{};
    double wall = 0;
    if (!Spawn({"--make", item.Name, file, std::to_string(kFan)}, ignored, usage, wall)) {
      std::printf("%-12s could not be made\n", item.Name);
      continue;
    }
    // The median of the rounds by load time.
    std::vector<TRun> runs;
    for (int i = 0; i < rounds; ++i) runs.push_back(RunLoad(item.Name, file));
    std::sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.Load < b.Load; });
    const TRun& r = runs[runs.size() / 2];
    std::printf("%-12s %10.0f %12.1f %12.1f %10.1f  %s%s\n", item.Name,
                static_cast<double>(std::filesystem::file_size(file)) / 1024, r.Load * 1e3, r.Wall * 1e3, r.PeakMiB,
                r.Ok ? "" : "(child failed) ", r.Outcome.c_str());
    std::filesystem::remove(file);
  }
  std::printf("(median of %d fresh processes each; peak: the child's maximum resident set)\n", rounds);
  for (const TItem& item : kItems)
    if (only.empty() || only == item.Name) std::printf("  %-12s %s\n", item.Name, item.What);
  std::filesystem::remove_all(scratch);
  return 0;
}
