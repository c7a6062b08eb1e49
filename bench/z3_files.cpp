// Compressed model files: saving and loading a scan-like mesh of a million
// facets as ".z3" (lossless, and on a 0.001 grid), beside binary STL, STL
// through gzip, OpenCTM (MG1, and MG2 at 0.001) and Draco (without and with
// quantisation to about 0.001). Every load ends with a model of the system
// (vertex-facet links and vertex normals built), so that the loads compare
// like with like; the bare decoding of the others is printed beside it.
// Warm loops run in this process; one load of each also runs in a fresh
// child process. The z3 load is also split into its stages.

#include <benchmark/benchmark.h>
#include <draco/compression/decode.h>
#include <draco/compression/encode.h>
#include <draco/mesh/mesh.h>
#include <openctm.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchMeter.h"
#include "formats/wyCompressionComponentA.h"
#include "foundation/containers/MemoryUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/LzhufCodec.h"
#include "platform/Streams.h"

namespace {

// This one number fixes both counts: 708 x 708 points span 707 x 707 quads, and 2 x 707 x 707
// gives the 999,698 facets.
constexpr int kSide = 708;  // 999,698 facets, 501,264 vertices

// A height field as a scanner delivers it: 0.05 mm apart over 35 mm, bumpy,
// with measuring noise, the diagonal of each quad chosen at random.
TSysModel& Scan() {
  // The first call builds the model and later calls return the same one, which is never freed. The
  // fixed seed gives every run of the program the same mesh. Callers get it mutable, so one that
  // moves vertices must work on a copy, or the formats saved after it would get a different mesh.
  static TSysModel* model = [] {
    auto* m = new TSysModel();
    std::mt19937 random(1);
    std::uniform_real_distribution<float> noise(-0.002f, 0.002f);
    std::vector<TSysVertex*> v;
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) {
        // The noise shifts a point by at most 0.002 along an axis, so neighbours 0.05 apart cannot
        // change places and no quad folds over. The grid runs from -17.7 to 707 x 0.05 - 17.7 =
        // 17.65.
        const float x = -17.7f + 0.05f * static_cast<float>(i) + noise(random);
        const float y = -17.7f + 0.05f * static_cast<float>(j) + noise(random);
        v.push_back(m->AddVertex(
            {x, y, 4.0f * std::sin(x / 5.0f) * std::cos(y / 7.0f) + 0.3f * std::sin(x * 1.3f) + noise(random)}));
      }
    // The index repeats the push order of the loops above, j running fastest: at(2, 5) is v[2 *
    // 708 + 5] = v[1421].
    auto at = [&](int i, int j) { return v[static_cast<size_t>(i * kSide + j)]; };
    for (int i = 0; i + 1 < kSide; ++i)
      for (int j = 0; j + 1 < kSide; ++j) {
        // Both ways of splitting the quad wind their facets alike, counter-clockwise seen from
        // above, so the two facets run along their shared diagonal in opposite directions and the
        // surface stays consistently oriented.
        if (random() % 2) {
          m->AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
          m->AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        } else {
          m->AddFacet(at(i, j), at(i + 1, j), at(i, j + 1));
          m->AddFacet(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
        }
      }
    m->BuildVertexFacetLinks(/*UsePool=*/true);
    return m;
  }();
  return *model;
}

// An indexed mesh as flat arrays, the form handed to OpenCTM and used to fill Draco's mesh: three
// floats per vertex and three vertex indices per facet.
struct TArrays {
  std::vector<float> Points;
  std::vector<uint32_t> Corners;
};

TArrays ArraysOf(TSysModel& m) {
  TArrays a;
  int32_t n = 0;
  for (TSysVertex* v : m.Vertices) {
    // Each vertex carries its place in the list while the corners are collected, so this loop has
    // to finish before the facets are walked. The vertex numbered 2 has its coordinates in
    // Points[6] to Points[8]. Tags the model held before are overwritten.
    v->Tag = n++;
    a.Points.insert(a.Points.end(), {v->X, v->Y, v->Z});
  }
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex) a.Corners.push_back(static_cast<uint32_t>(c->Tag));
  return a;
}

// What every load ends with: the model of the system over the arrays.
void MakeModel(const float* Points, size_t PointCount, const uint32_t* Corners, size_t FacetCount, TSysModel& m) {
  // Turns an index into the vertex made for it. Entry i must be the vertex of point i, so vertices
  // are added in array order, and every value in Corners must be below PointCount.
  std::vector<TSysVertex*> v;
  v.reserve(PointCount);
  for (size_t i = 0; i < PointCount; ++i)
    v.push_back(m.AddVertex({Points[3 * i], Points[3 * i + 1], Points[3 * i + 2]}));
  m.Facets.CreatePool(static_cast<int32_t>(FacetCount));
  {
    TStaticMemoryScope pooled(*m.Facets.Pool);
    for (size_t i = 0; i < FacetCount; ++i) {
      TSysFacet* f = m.AddEmptyFacet();
      // Corner k of facet i is read from Corners[3 * i + k]: corner 1 of facet 2 comes from
      // Corners[7]. The corner order is kept, and with it the side the facet faces.
      for (int k = 0; k < 3; ++k) f->Vertex[k] = v[Corners[3 * i + static_cast<size_t>(k)]];
    }
  }
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// One format: bytes from the model, and a model (or bare arrays) back.
struct TFormat {
  const char* Name;
  // The whole call is timed by BM_Save, so any conversion or copying a format needs before it can
  // encode counts as part of its save.
  std::function<std::vector<uint8_t>(TSysModel&)> Save;
  std::function<void(const std::vector<uint8_t>&, TSysModel*)> Load;  // nil model: decode only
};

// In the grid form, copying the model falls within the measured save time. Without the copy the
// shared scan would stay on the grid, and every later save and comparison would start from moved
// vertices.
std::vector<uint8_t> SaveZ3(TSysModel& m, bool LossLess) {
  TwyCompressionComponentA c;
  c.LossLess = LossLess;
  c.Accuracy = LossLess ? 0.0001f : 0.001f;
  // The lossy save moves vertices: it works on a copy.
  if (!LossLess) {
    TSysModel copy;
    copy.Assign(m);
    return c.SaveToBytes(&copy);
  }
  return c.SaveToBytes(&m);
}

void LoadZ3(const std::vector<uint8_t>& Bytes, TSysModel* m) {
  TwyCompressionComponentA c;
  // With a nil model the file is decoded into this one. The coder fills a model directly, so for
  // z3 the bare decoding does the same work as a load, and freeing the scratch model also falls
  // within the time BM_Load takes.
  TSysModel scratch;
  c.LoadFromBytes(Bytes, m ? m : &scratch);
}

std::vector<uint8_t> SaveStl(TSysModel& m) {
  TMemoryStream s;
  m.SaveToSTLStream(s, nullptr);
  return s.TakeBytes();
}

void LoadStl(const std::vector<uint8_t>& Bytes, TSysModel* m) {
  TReadOnlyMemoryStream s(Bytes);
  // As with z3, there is no stage of bare arrays: the decode-only case reads into this scratch
  // model, which is freed before the call returns.
  TSysModel scratch;
  (m ? m : &scratch)->LoadFromSTLStream(s, nullptr, 0, 100, /*Repair=*/false);
}

// Lays out the input's size in four bytes, in the machine's byte order, followed by a zlib stream
// at level 6. Gunzip relies on this layout to size its output before unpacking. The input must be
// smaller than 4 GiB for its size to fit; the scan's STL has about 50 MB.
std::vector<uint8_t> Gzip(const std::vector<uint8_t>& In) {
  // compressBound gives the worst-case size, so the output has room even for data that does not
  // shrink. compress2 then replaces n by the bytes really written, and the buffer is cut to that
  // plus the four of the size.
  uLongf n = compressBound(In.size());
  std::vector<uint8_t> out(n + 4);
  const uint32_t size = static_cast<uint32_t>(In.size());
  std::memcpy(out.data(), &size, 4);
  compress2(out.data() + 4, &n, In.data(), In.size(), 6);
  out.resize(n + 4);
  return out;
}

std::vector<uint8_t> Gunzip(const std::vector<uint8_t>& In) {
  uint32_t size;
  std::memcpy(&size, In.data(), 4);
  std::vector<uint8_t> out(size);
  // On the way in n is the room in the output, which is exactly the size stored by Gzip.
  uLongf n = size;
  uncompress(out.data(), &n, In.data() + 4, In.size() - 4);
  return out;
}

std::vector<uint8_t> SaveCtm(TSysModel& m, CTMenum Method) {
  // OpenCTM keeps pointers to these arrays instead of copying them, so they must live until the
  // save below is done.
  TArrays a = ArraysOf(m);
  CTMcontext ctx = ctmNewContext(CTM_EXPORT);
  ctmDefineMesh(ctx, a.Points.data(), static_cast<CTMuint>(a.Points.size() / 3), a.Corners.data(),
                static_cast<CTMuint>(a.Corners.size() / 3), nullptr);
  ctmCompressionMethod(ctx, Method);
  // Only MG2 puts the vertices on a grid. MG1 keeps the floats as they are and has no use for a
  // precision.
  if (Method == CTM_METHOD_MG2) ctmVertexPrecision(ctx, 0.001f);
  std::vector<uint8_t> out;
  ctmSaveCustom(
      ctx,
      [](const void* Buf, CTMuint Count, void* User) -> CTMuint {
        // The callback captures nothing, because OpenCTM takes a plain C function pointer; the
        // output vector reaches it through User. Returning Count reports the whole block as
        // written, and a smaller number would count as a failed write.
        auto* o = static_cast<std::vector<uint8_t>*>(User);
        o->insert(o->end(), static_cast<const uint8_t*>(Buf), static_cast<const uint8_t*>(Buf) + Count);
        return Count;
      },
      &out);
  ctmFreeContext(ctx);
  return out;
}

void LoadCtm(const std::vector<uint8_t>& Bytes, TSysModel* m) {
  // The read position, handed through OpenCTM's user pointer, has to survive from one callback to
  // the next, since the library asks for the file in many small pieces.
  struct TCursor {
    const std::vector<uint8_t>* Data;
    size_t At;
  } cursor{&Bytes, 0};
  CTMcontext ctx = ctmNewContext(CTM_IMPORT);
  ctmLoadCustom(
      ctx,
      [](void* Buf, CTMuint Count, void* User) -> CTMuint {
        auto* c = static_cast<TCursor*>(User);
        // Near the end of the file the request is cut to what is left: with 10 bytes remaining and
        // 64 asked for, 10 are copied and 10 reported, so the copy never runs past the data.
        const size_t n = std::min<size_t>(Count, c->Data->size() - c->At);
        std::memcpy(Buf, c->Data->data() + c->At, n);
        c->At += n;
        return static_cast<CTMuint>(n);
      },
      &cursor);
  const CTMuint points = ctmGetInteger(ctx, CTM_VERTEX_COUNT), facets = ctmGetInteger(ctx, CTM_TRIANGLE_COUNT);
  // The vertex and index arrays belong to the context, so the model is built before the context is
  // freed. With a nil model nothing more is done, the decoding having finished in ctmLoadCustom.
  if (m) MakeModel(ctmGetFloatArray(ctx, CTM_VERTICES), points, ctmGetIntegerArray(ctx, CTM_INDICES), facets, *m);
  ctmFreeContext(ctx);
}

std::vector<uint8_t> SaveDraco(TSysModel& m, int QuantisationBits) {
  TArrays a = ArraysOf(m);
  draco::Mesh mesh;
  const size_t points = a.Points.size() / 3;
  mesh.set_num_points(static_cast<uint32_t>(points));
  draco::GeometryAttribute position;
  // Three floats per value, not normalised, 12 bytes from one value to the next, starting at
  // offset 0. No buffer is attached here; AddAttribute makes the storage for the number of values
  // it is given.
  position.Init(draco::GeometryAttribute::POSITION, nullptr, 3, draco::DT_FLOAT32, false, sizeof(float) * 3, 0);
  // The identity mapping (true) makes point i use value i, so the vertex indices in Corners can
  // serve directly as point indices.
  const int id = mesh.AddAttribute(position, true, static_cast<uint32_t>(points));
  for (size_t i = 0; i < points; ++i)
    mesh.attribute(id)->SetAttributeValue(draco::AttributeValueIndex(static_cast<uint32_t>(i)), &a.Points[3 * i]);
  for (size_t i = 0; i < a.Corners.size(); i += 3)
    mesh.AddFace(
        {draco::PointIndex(a.Corners[i]), draco::PointIndex(a.Corners[i + 1]), draco::PointIndex(a.Corners[i + 2])});
  draco::Encoder encoder;
  // Zero bits leave the positions as exact floats. With 15 bits the largest extent, about 35.4, is
  // divided into 32,767 steps of about 0.0011, which is why this setting stands beside the 0.001
  // grids.
  if (QuantisationBits > 0) encoder.SetAttributeQuantization(draco::GeometryAttribute::POSITION, QuantisationBits);
  draco::EncoderBuffer buffer;
  // A failed encoding gives an empty file. Loading that yields no facets, which BM_Load reports as
  // a wrong facet count.
  if (!encoder.EncodeMeshToBuffer(mesh, &buffer).ok()) return {};
  return std::vector<uint8_t>(buffer.data(), buffer.data() + buffer.size());
}

void LoadDraco(const std::vector<uint8_t>& Bytes, TSysModel* m) {
  draco::DecoderBuffer buffer;
  buffer.Init(reinterpret_cast<const char*>(Bytes.data()), Bytes.size());
  draco::Decoder decoder;
  auto result = decoder.DecodeMeshFromBuffer(&buffer);
  // Decoding is complete at this point, so the decode-only case ends here. A file that cannot be
  // decoded leaves the model empty.
  if (!result.ok() || !m) return;
  const draco::Mesh& mesh = *result.value();
  const draco::PointAttribute* p = mesh.GetNamedAttribute(draco::GeometryAttribute::POSITION);
  std::vector<float> points(3 * mesh.num_points());
  // Positions are fetched through the attribute's mapping from point to value, because in a
  // decoded mesh several points may share one value and the two numberings need not agree.
  for (uint32_t i = 0; i < mesh.num_points(); ++i)
    p->GetMappedValue(draco::PointIndex(i), &points[3 * static_cast<size_t>(i)]);
  std::vector<uint32_t> corners;
  corners.reserve(3 * mesh.num_faces());
  for (uint32_t f = 0; f < mesh.num_faces(); ++f)
    for (int k = 0; k < 3; ++k) corners.push_back(mesh.face(draco::FaceIndex(f))[k].value());
  MakeModel(points.data(), mesh.num_points(), corners.data(), mesh.num_faces(), *m);
}

const std::vector<TFormat>& Formats() {
  // Kept for the whole run, because main hands pointers and references to these entries to
  // benchmarks that run later. The names are also keys: results and files are stored under them,
  // main picks each format's counterpart by them, and PrintZ3Stages expects the lossless z3 form
  // to come first.
  static const std::vector<TFormat> formats = {
      {"z3 lossless", [](TSysModel& m) { return SaveZ3(m, /*LossLess=*/true); }, LoadZ3},
      {"z3 grid 0.001", [](TSysModel& m) { return SaveZ3(m, /*LossLess=*/false); }, LoadZ3},
      {"binary STL", SaveStl, LoadStl},
      {"STL + gzip -6", [](TSysModel& m) { return Gzip(SaveStl(m)); },
       [](const std::vector<uint8_t>& b, TSysModel* m) { LoadStl(Gunzip(b), m); }},
      {"OpenCTM MG1", [](TSysModel& m) { return SaveCtm(m, CTM_METHOD_MG1); }, LoadCtm},
      {"OpenCTM MG2 0.001", [](TSysModel& m) { return SaveCtm(m, CTM_METHOD_MG2); }, LoadCtm},
      {"Draco lossless", [](TSysModel& m) { return SaveDraco(m, 0); }, LoadDraco},
      {"Draco 15 bits", [](TSysModel& m) { return SaveDraco(m, 15); }, LoadDraco},
  };
  return formats;
}

// One line of the final table. Bytes comes from BM_Save alone; the times stored by the benchmarks
// are replaced in main by medians over the rounds.
struct TRow {
  size_t Bytes = 0;
  double Save = 0, Load = 0, Decode = 0, Fresh = 0;
};
std::map<std::string, TRow> g_rows;
std::map<std::string, std::vector<uint8_t>> g_files;

// Saves the scan only if no save has left its bytes yet. The reference stays valid as further
// formats are added, since a std::map does not move its elements. Callers fetch the file before
// starting their clock, so a save made here is not counted as loading.
const std::vector<uint8_t>& FileOf(const TFormat& F) {
  auto it = g_files.find(F.Name);
  if (it == g_files.end()) it = g_files.emplace(F.Name, F.Save(Scan())).first;
  return it->second;
}

double Seconds(std::chrono::steady_clock::time_point T0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

void BM_Save(benchmark::State& state, const TFormat* F) {
  double total = 0;
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    bytes = F->Save(Scan());
    total += Seconds(t0);
  }
  g_rows[F->Name].Save = total / static_cast<double>(state.iterations());
  // The size has to be noted before the next statement moves the bytes away into the store that
  // the loads read from.
  g_rows[F->Name].Bytes = bytes.size();
  g_files[F->Name] = std::move(bytes);
  state.counters["bytes"] = static_cast<double>(g_rows[F->Name].Bytes);
}

void BM_Load(benchmark::State& state, const TFormat* F, bool ToModel) {
  const std::vector<uint8_t>& bytes = FileOf(*F);
  double total = 0;
  for (auto _ : state) {
    auto m = std::make_unique<TSysModel>();
    // The clock starts after the empty model is made and stops before it is checked and freed, so
    // the stored time covers the load alone.
    auto t0 = std::chrono::steady_clock::now();
    F->Load(bytes, ToModel ? m.get() : nullptr);
    total += Seconds(t0);
    state.PauseTiming();
    // Compares the number of facets only; whether the geometry survives is tested separately, and
    // for z3 alone, by CheckZ3RoundTrips.
    if (ToModel && m->Facets.Count != Scan().Facets.Count) state.SkipWithError("wrong facet count");
    m.reset();
    state.ResumeTiming();
  }
  (ToModel ? g_rows[F->Name].Load : g_rows[F->Name].Decode) = total / static_cast<double>(state.iterations());
}

// The facets as sorted corner-position triples (bit patterns, each facet
// rotated to start at its smallest corner).
std::vector<std::array<uint32_t, 9>> Triples(const TSysModel& m) {
  // Brings two models into a form that can be compared although their facets and vertices may come
  // in different orders. Facets are multiset members here: one that occurs twice in one model must
  // occur twice in the other.
  std::vector<std::array<uint32_t, 9>> out;
  out.reserve(static_cast<size_t>(m.Facets.Count));
  for (TSysFacet* f : m.Facets) {
    std::array<std::array<uint32_t, 3>, 3> c;
    for (int k = 0; k < 3; ++k)
      for (int a = 0; a < 3; ++a) std::memcpy(&c[k][a], &(&f->Vertex[k]->X)[a], 4);
    // Rotating, unlike sorting, keeps the winding: corners c, a, b become a, b, c, while the
    // reversed facet c, b, a becomes a, c, b and is still told apart.
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    std::array<uint32_t, 9> t;
    // Flattens corner by corner: entry 5 is corner 1, coordinate 2, its Z.
    for (int k = 0; k < 9; ++k) t[k] = c[k / 3][k % 3];
    out.push_back(t);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Both z3 files give back exactly what their coder's model holds.
void CheckZ3RoundTrips() {
  for (bool lossLess : {true, false}) {
    TwyCompressionComponentA coder;
    coder.LossLess = lossLess;
    coder.Accuracy = lossLess ? 0.0001f : 0.001f;
    TSysModel copy, back;
    copy.Assign(Scan());
    const std::vector<uint8_t> file = coder.SaveToBytes(&copy);
    TwyCompressionComponentA reader;
    reader.LoadFromBytes(file, &back);
    // The lossless file must match the scan itself. The grid save has moved the vertices of the
    // copy, so its file is held against the copy as it stands after saving.
    const bool same = Triples(back) == Triples(lossLess ? Scan() : copy);
    std::printf("z3 %s round trip of %d facets: %s\n", lossLess ? "lossless" : "grid", back.Facets.Count,
                same ? "every facet identical" : "DIFFERENT");
  }
}

// Where the time of a z3 load goes.
void PrintZ3Stages() {
  const std::vector<uint8_t>& file = FileOf(Formats()[0]);
  TwyCompressionComponentA c;
  auto t0 = std::chrono::steady_clock::now();
  // Each stage works on the result of the one before, and the clock is restarted between them, so
  // the four times do not overlap. Each stage is run once, not averaged.
  const std::vector<uint8_t> bits = LzhContainerUnpack(std::span(file).subspan(272));
  const double lzh = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  const std::vector<uint8_t> records = c.UnpackCodes(bits);
  const double unpack = Seconds(t0);
  TSysModel m;
  t0 = std::chrono::steady_clock::now();
  c.DecodeMesh(&m, records);
  const double decode = Seconds(t0);
  t0 = std::chrono::steady_clock::now();
  m.RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/true);
  const double normals = Seconds(t0);
  for (bool lossLess : {true, false}) {
    TwyCompressionComponentA coder;
    coder.LossLess = lossLess;
    coder.Accuracy = lossLess ? 0.0001f : 0.001f;
    TSysModel copy;
    copy.Assign(Scan());
    // The bytes are dropped; the save is run for the message the coder holds afterwards. It gets a
    // copy because the grid form moves vertices.
    coder.SaveToBytes(&copy);
    std::printf("\nz3 %s save: %s\n", lossLess ? "lossless" : "grid", coder.GetMessageString().c_str());
  }
  std::printf(
      "\nz3 lossless load by stage: LZHUF %.3f s (%zu -> %zu bytes), bits to records %.3f s, "
      "walk decoding with model and links %.3f s, vertex normals %.3f s\n",
      lzh, file.size() - 280, bits.size(), unpack, decode, normals);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 3, {}, /*googleBenchmark=*/true);
  // Asking for the counts builds the scan here, before any benchmark runs, so that no timed save
  // includes making it.
  std::printf("Scan-like mesh: %d facets, %d vertices\n", Scan().Facets.Count, Scan().Vertices.Count);
  for (const TFormat& f : Formats()) {
    benchmark::RegisterBenchmark((std::string("Save/") + f.Name).c_str(), BM_Save, &f)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark((std::string("Load/") + f.Name).c_str(), BM_Load, &f, true)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark((std::string("Decode/") + f.Name).c_str(), BM_Load, &f, false)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
  }
  // Every other format's save and load over the .z3 form it stands beside:
  // the exact formats over the lossless one, the quantised ones over the
  // grid, so that each ratio is the other format's time over ours.
  std::vector<std::pair<std::string, std::string>> pairs, freshPairs;
  std::vector<benchmeter::TCompetitor> fresh;
  for (const TFormat& f : Formats()) {
    const std::string name = f.Name;
    if (name.rfind("z3 ", 0) != 0) {
      // These names must match the entries in Formats letter for letter. "Draco 15 bits", for
      // example, is paired as "Save/Draco 15 bits" with "Save/z3 grid 0.001", while "binary STL"
      // goes with "z3 lossless".
      const bool quantised = name == "OpenCTM MG2 0.001" || name == "Draco 15 bits";
      const std::string ours = quantised ? "z3 grid 0.001" : "z3 lossless";
      for (const char* what : {"Save/", "Load/"}) pairs.emplace_back(what + name, what + ours);
      freshPairs.emplace_back(name, ours);
    }
    fresh.push_back(benchmeter::Fresh(f.Name, [&f](benchmeter::TMeter& meter) {
      // The file is fetched before the meter starts and the model is freed after it stops, so only
      // the load is measured.
      const std::vector<uint8_t>& bytes = FileOf(f);
      TSysModel m;
      meter.Start();
      f.Load(bytes, &m);
      meter.Stop();
    }));
  }
  const std::vector<benchmeter::TSeries> warm =
      benchmeter::RunRoundsAndCompare(rounds, "saving and loading the scan", pairs);
  if (warm.empty()) return 1;
  const std::vector<benchmeter::TSeries> cold = benchmeter::Interleave(rounds, fresh);
  benchmeter::PrintComparison("loading to a model in fresh processes", cold, freshPairs);
  auto median = [](const std::vector<benchmeter::TSeries>& series, const std::string& name) {
    const benchmeter::TSeries* s = benchmeter::Find(series, name);
    // A series that is missing or failed shows as 0 in the table instead of stopping the report.
    return s && s->Ok() ? s->Median() : 0.0;
  };
  for (const TFormat& f : Formats()) {
    TRow& r = g_rows[f.Name];
    r.Save = median(warm, std::string("Save/") + f.Name);
    r.Load = median(warm, std::string("Load/") + f.Name);
    r.Decode = median(warm, std::string("Decode/") + f.Name);
    r.Fresh = median(cold, f.Name);
  }
  // A binary STL has 84 bytes before its facets and 50 for each, 49,984,984 for this scan; the "of
  // STL" column is a percentage of that.
  const double stl = 50.0 * Scan().Facets.Count + 84;
  std::printf("\n%-20s %12s %8s %10s %12s %12s %12s\n", "format", "bytes", "of STL", "save s", "decode s", "to model s",
              "fresh s");
  for (const TFormat& f : Formats()) {
    const TRow& r = g_rows[f.Name];
    std::printf("%-20s %12zu %7.1f%% %10.3f %12.3f %12.3f %12.3f\n", f.Name, r.Bytes, 100.0 * r.Bytes / stl, r.Save,
                r.Decode, r.Load, r.Fresh);
  }
  PrintZ3Stages();
  CheckZ3RoundTrips();
  return 0;
}
