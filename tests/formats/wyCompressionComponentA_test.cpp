// The compressed model file: lossless and grid round trips of generated
// meshes, the coder's code sequence on small cases, and refusal of damaged
// files.

#include "formats/wyCompressionComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "CompressionMeshes.h"
#include "formats/wyCompressionRecords.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/LzhufCodec.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using namespace compressionmeshes;

// One trip through the format: File holds the bytes as written and Loaded the model read back from
// them. SaveAndLoad fills it in place, so each trip needs a fresh one.
struct TRoundTrip {
  std::vector<uint8_t> File;
  TSysModel Loaded;
};

// Saving can change m: with LossLess off, the coder leaves its rounded positions in the model, so
// callers take whatever they need of the original before this call. The reader is a second
// component that is told neither LossLess nor Accuracy, so the file itself must carry what
// decoding needs.
void SaveAndLoad(TSysModel& m, bool LossLess, float Accuracy, TRoundTrip& out) {
  TwyCompressionComponentA writer;
  writer.LossLess = LossLess;
  writer.Accuracy = Accuracy;
  out.File = writer.SaveToBytes(&m);
  TwyCompressionComponentA reader;
  reader.LoadFromBytes(out.File, &out.Loaded);
}

// Stops the writer half way: EncodeMesh gives byte records, before they are packed into bit codes
// and put in the container. The facet links are built here first because EncodeMesh is called
// directly and not through SaveToBytes.
std::vector<z3records::TRecord> Records(TSysModel& m, bool LossLess, float Accuracy) {
  TwyCompressionComponentA c;
  c.LossLess = LossLess;
  c.Accuracy = Accuracy;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<uint8_t> bytes;
  c.EncodeMesh(&m, bytes);
  std::vector<z3records::TRecord> out;
  for (size_t pos = 0; pos < bytes.size();) {
    out.emplace_back();
    // Read moves pos past the record it decodes; the loop has no other step, so it ends only
    // because of that.
    z3records::Read(bytes, pos, out.back());
  }
  return out;
}

// One character per record, '0' plus the code, so string searches can check the order and number
// of codes. A start record followed by a start facet gives "80".
std::string CodesOf(const std::vector<z3records::TRecord>& records) {
  std::string s;
  for (const auto& r : records) s += static_cast<char>('0' + r.Code);
  return s;
}

// Rounds in double and narrows to float last, so a float passes when it is exactly the one nearest
// to a whole number of thousandths. 0.1234 gives 123.4, then 123, and 0.123 differs from it, so it
// fails.
bool OnThousandths(float v) { return v == static_cast<float>(std::round(static_cast<double>(v) * 1000.0) / 1000.0); }

TEST(Z3File, LosslessRoundTripsGiveEveryFacetBackBitForBit) {
  struct TCase {
    const char* Name;
    void (*Make)(TSysModel&);
    // Whether FacetTriples keeps the turning sense in the comparison. It is false for the mesh
    // with turned facets, where a facet may come back turned the other way and only its three
    // corners have to match.
    bool Cyclic;
  };
  const TCase cases[] = {
      {"sphere", [](TSysModel& m) { meshfix::MakeSphere(m, 4); }, true},
      {"scan-like", [](TSysModel& m) { MakeScanLike(m, 120, 1); }, true},
      {"holes, bow-tie, fin, turned facets", MakeDefects, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    c.Make(m);
    // Taken before the save, so the later checks can tell a wrong file from a save that moved the
    // model itself.
    const auto before = FacetTriples(m, c.Cyclic);
    TRoundTrip trip;
    SaveAndLoad(m, /*LossLess=*/true, 0.0001f, trip);
    EXPECT_EQ(FacetTriples(trip.Loaded, c.Cyclic), before);
    EXPECT_EQ(FacetTriples(m, c.Cyclic), before) << "a lossless save moved the model";
    meshfix::ExpectConsistent(trip.Loaded);
    // The product is formed before the division, so the limit is 25 bytes a facet: 80 facets must
    // fit in less than 2000 bytes.
    EXPECT_LT(trip.File.size(), static_cast<size_t>(m.Facets.Count) * 50 / 2);
  }
  // Where the orientation agrees, each facet keeps its turning sense.
  TSysModel m;
  MakeDefects(m);
  TRoundTrip trip;
  SaveAndLoad(m, /*LossLess=*/true, 0.0001f, trip);
  // set_intersection needs both ranges sorted by the same order, so this relies on FacetTriples
  // returning sorted triples.
  std::vector<TCornerBits> cyclic = FacetTriples(trip.Loaded, /*Cyclic=*/true),
                           original = FacetTriples(m, /*Cyclic=*/true);
  std::vector<TCornerBits> common;
  std::set_intersection(cyclic.begin(), cyclic.end(), original.begin(), original.end(), std::back_inserter(common));
  // Allows up to eight facets of the original to come back with their turning sense reversed; one
  // more fails.
  EXPECT_GE(common.size() + 8, original.size());
}

TEST(Z3File, LossyNewVerticesLieOnTheGridAndEqualTheCodersModel) {
  for (int shape = 0; shape < 3; ++shape) {
    SCOPED_TRACE(shape);
    TSysModel m;
    if (shape == 0) meshfix::MakeSphere(m, 4);
    if (shape == 1) MakeScanLike(m, 120, 2);
    if (shape == 2) MakeDefects(m);
    // The bit patterns of the coordinates before the save. They have to be gathered now, as a
    // lossy save leaves rounded positions in m and the originals could not be recovered from it.
    std::vector<uint32_t> originals;
    for (TSysVertex* v : m.Vertices)
      for (float c : {v->X, v->Y, v->Z}) originals.push_back(Bits(c));
    std::sort(originals.begin(), originals.end());
    TRoundTrip trip;
    SaveAndLoad(m, /*LossLess=*/false, 0.001f, trip);
    // The lossy file is still compared bit for bit, but with m as the save left it and not with
    // the original. Coder and decoder place new vertices relative to ones already known, so both
    // must hold identical positions.
    EXPECT_EQ(FacetTriples(trip.Loaded, false), FacetTriples(m, false));
    int onGrid = 0, total = 0;
    for (TSysVertex* v : trip.Loaded.Vertices)
      for (float c : {v->X, v->Y, v->Z}) {
        ++total;
        // There are two ways a coordinate may arrive: rounded to the grid of 0.001, or as a whole
        // float with its original bits. Anything else means that the decoder computed a position
        // the coder did not.
        if (OnThousandths(c))
          ++onGrid;
        else
          EXPECT_TRUE(std::binary_search(originals.begin(), originals.end(), Bits(c)))
              << c << " is neither on the grid nor an original coordinate";
      }
    // More than eight coordinates in ten must be on the grid; without this, a coder that sent all
    // its vertices as floats would pass the check above.
    EXPECT_GT(onGrid, total * 8 / 10);
    // Here the limit is 6.25 bytes a facet, a quarter of the lossless one: 80 facets must fit in
    // less than 500 bytes.
    EXPECT_LT(trip.File.size(), static_cast<size_t>(m.Facets.Count) * 50 / 8);
  }
}

// A model saved again writes the same bytes as the files already stored:
// each case's file is held by its digest.
TEST(Z3File, SavedBytesStayAsStoredFilesHoldThem) {
  struct TCase {
    const char* Name;
    bool LossLess;
    float Accuracy;
    uint64_t Digest;
  };
  // The digests depend on the mesh generators as well as on the coder, so a change to MakeScanLike
  // or MakeDefects fails here too. A new digest means that newly saved files differ from stored
  // ones.
  const TCase cases[] = {
      {"scan-like, lossless", true, 0.0001f, 3313047375813748652ull},
      {"scan-like, grid 0.001", false, 0.001f, 2665559165938689326ull},
      {"defects, lossless", true, 0.0001f, 4044019351988341323ull},
      {"defects, grid 0.01", false, 0.01f, 5151280933821837524ull},
  };
  for (const TCase& c : cases) {
    TSysModel m;
    // The start of the name chooses the mesh, so renaming a case can change what is saved and with
    // it the digest.
    if (std::string(c.Name).rfind("scan", 0) == 0)
      MakeScanLike(m, 120, 3);
    else
      MakeDefects(m);
    TwyCompressionComponentA writer;
    writer.LossLess = c.LossLess;
    writer.Accuracy = c.Accuracy;
    const std::vector<uint8_t> file = writer.SaveToBytes(&m);
    // The 64-bit FNV-1a hash: each byte is XORed in before the multiplication, and the unsigned
    // product wraps modulo 2^64 as the hash requires. Swapping the two steps gives another digest.
    uint64_t digest = 14695981039346656037ull;
    for (uint8_t b : file) digest = (digest ^ b) * 1099511628211ull;
    EXPECT_EQ(digest, c.Digest) << c.Name << ", " << file.size() << " bytes";
  }
}

TEST(Z3File, SmallMeshesCodeAsExpected) {
  // One triangle: start record, start facet, then the walk ends by ignore
  // and remove codes.
  TSysModel one;
  TSysVertex* a = one.AddVertex({0, 0, 0});
  TSysVertex* b = one.AddVertex({1, 0, 0});
  TSysVertex* c = one.AddVertex({0, 1, 0});
  one.AddFacet(a, b, c);
  const std::string codes = CodesOf(Records(one, /*LossLess=*/true, 0.0001f));
  // 8 is the start record and 0 the start facet; one triangle needs nothing else before its border
  // is closed.
  EXPECT_EQ(codes.substr(0, 2), "80");
  // The search begins after the two opening codes, so npos means that the rest consists of 4s and
  // 5s alone. Their exact order is left open.
  EXPECT_EQ(codes.find_first_not_of("45", 2), std::string::npos) << codes;
  EXPECT_NE(codes.find('5'), std::string::npos);
  TwyCompressionComponentA writer;
  writer.LossLess = true;
  // Records stops before the statistics are made, so a full save is needed to fill the message
  // string. The bytes are of no interest here.
  writer.SaveToBytes(&one);
  EXPECT_NE(writer.GetMessageString().find("Restarts:1 , Vertex:3 ,"), std::string::npos);
  EXPECT_NE(writer.GetMessageString().find("Total triangles:1,"), std::string::npos);

  // Two triangles on one edge: one start facet and one new vertex, three
  // singles when lossless.
  TSysVertex* d = one.AddVertex({0.5f, -0.8f, 0.1f});
  // Runs the shared edge as b to a, against the first facet's a to b, so the two facets are turned
  // alike and the walk can cross from one to the other.
  one.AddFacet(b, a, d);
  const auto records = Records(one, /*LossLess=*/true, 0.0001f);
  const std::string two = CodesOf(records);
  // A second 0 would mean that the neighbour was not reached over the shared edge but coded as a
  // separate piece.
  EXPECT_EQ(std::count(two.begin(), two.end(), '0'), 1);
  EXPECT_EQ(std::count(two.begin(), two.end(), '1'), 1);
  EXPECT_EQ(two.find_first_not_of("01458"), std::string::npos) << two;
  for (const auto& r : records)
    if (r.Code == z3NewVertex) {
      // A lossless save must not put an offset on a grid, so the new vertex has to carry the float
      // width.
      EXPECT_EQ(r.Width, kZ3FloatWidth);
    }
}

TEST(Z3File, OffsetWidthsAndTheRoundingMargin) {
  // Start facet (0,0,0) (1,0,0) (0,1,0), normal +z; the apex predicted across
  // its first side is (0.5, -sqrt(3)/2, 0). The second facet's apex lies
  // above that by Z; its width byte is what the coder chose.
  auto widthFor = [](float Z, float Accuracy) {
    TSysModel m;
    TSysVertex* a = m.AddVertex({0, 0, 0});
    TSysVertex* b = m.AddVertex({1, 0, 0});
    m.AddFacet(a, b, m.AddVertex({0, 1, 0}));
    m.AddFacet(b, a, m.AddVertex({0.5f, -std::sqrt(3.0f) / 2.0f, Z}));
    for (const auto& r : Records(m, /*LossLess=*/false, Accuracy))
      if (r.Code == z3NewVertex) return static_cast<int>(r.Width);
    return -1;
  };
  // A grid width is the bits of the number of steps plus one for the sign. 0.03 by 0.01 is 3
  // steps, two bits and a sign, so 3; 0.07 is 7 steps, so 4; 20.47 is 2047 steps, eleven bits and
  // a sign, so 12. The 255 rows are offsets that do not go on the grid, among them those with a
  // zero, negative, NaN or infinite accuracy, by which no step count can be formed.
  const struct {
    float Z, Accuracy;
    int Width;
  } cases[] = {
      {0.03f, 0.01f, 3},
      {0.07f, 0.01f, 4},
      {20.47f, 0.01f, 12},
      {20.48f, 0.01f, 255},     // 2048 steps are too wide
      {0.002f, 0.0005f, 4},     // 1000 z = 2: on the grid
      {0.0015f, 0.0005f, 255},  // 1000 z = 1.5: too near a half to round safely
      {0.002f, 0.0f, 255},
      {0.002f, -1.0f, 255},
      {0.002f, std::numeric_limits<float>::quiet_NaN(), 255},
      {0.002f, std::numeric_limits<float>::infinity(), 255},
  };
  for (const auto& c : cases) EXPECT_EQ(widthFor(c.Z, c.Accuracy), c.Width) << c.Z << " by " << c.Accuracy;
}

TEST(Z3File, ProgressAndAttributes) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  m.Color = 0x123456;
  m.ColorFlags = 1;
  m.SmoothAngle = 33;
  m.TransparencyLevel = 7;
  m.EdgeLineWidth = 2;
  m.BoundaryLineWidth = 5;
  m.PointSize = 6;
  m.DisplayFlags = 0x21;
  TTempDir dir;
  const std::string name = dir.File("model.z3");
  std::vector<int32_t> progress;
  std::vector<float> ratios;
  TwyCompressionComponentA writer;
  writer.UpdateProgressCallBack = [&](int32_t p) { progress.push_back(p); };
  writer.UpdateCompressionCallBack = [&](float r) { ratios.push_back(r); };
  writer.SaveToFile(&m, name);
  // The whole sequence is compared, so a step that is left out, repeated or out of order fails.
  EXPECT_EQ(progress, (std::vector<int32_t>{5, 40, 80, 90, 100}));
  ASSERT_EQ(ratios.size(), 3u);
  EXPECT_GT(ratios[0], ratios[2]);

  TSysModel loaded;
  // The reader's callback appends to the same vector, so the writer's steps must go first.
  progress.clear();
  TwyCompressionComponentA reader;
  reader.UpdateProgressCallBack = [&](int32_t p) { progress.push_back(p); };
  reader.LoadFromFile(name, &loaded);
  EXPECT_EQ(progress, (std::vector<int32_t>{5, 10, 20, 55, 80, 100}));
  // Only the start is compared, as the time that follows differs from run to run.
  EXPECT_EQ(reader.GetMessageString().substr(0, 5), "Time:");
  EXPECT_EQ(loaded.Color, 0x123456u);
  EXPECT_EQ(loaded.SmoothAngle, 33);
  EXPECT_EQ(loaded.TransparencyLevel, 7);
  EXPECT_EQ(loaded.EdgeLineWidth, 2);
  EXPECT_EQ(loaded.BoundaryLineWidth, 5);
  EXPECT_EQ(loaded.PointSize, 6);
  EXPECT_EQ(loaded.DisplayFlags, 0x21);
  EXPECT_EQ(loaded.Facets.Count, m.Facets.Count);

  // Another attribute version leaves the model's attributes as they were.
  std::vector<uint8_t> file = ReadWholeFile(name);
  // Byte 80 of the header holds the attribute version. The geometry does not depend on it, so the
  // facets must still load.
  file[80] = 3;
  TSysModel other;
  // Differs from the 33 stored in the file, so attributes applied by mistake would show.
  other.SmoothAngle = 11;
  reader.LoadFromBytes(file, &other);
  EXPECT_EQ(other.SmoothAngle, 11);
  EXPECT_EQ(other.Facets.Count, m.Facets.Count);

  // Through the model's own dispatch, lossless.
  const std::string viaModel = dir.File("dispatch.Z3");
  // The model picks the format by the extension; the capitals here show that case does not matter.
  // Repair is off for the reload, so the comparison sees the facets as they were read.
  m.SaveToFile(viaModel, nullptr);
  TSysModel back;
  back.LoadFromFile(viaModel, nullptr, 0, 100, /*Repair=*/false);
  EXPECT_EQ(FacetTriples(back, true), FacetTriples(m, true));
}

TEST(Z3File, UnknownTypeOrVersionIsShownAndCancelsTheLoad) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  TwyCompressionComponentA c;
  const std::vector<uint8_t> good = c.SaveToBytes(&m);
  for (const auto& [offset, text] : {std::pair<size_t, std::string>{256, "type not unknown type"},
                                     std::pair<size_t, std::string>{258, "version unknown version"}}) {
    std::vector<uint8_t> file = good;
    // Byte 256 holds the type and byte 258 the version. Sound files have 1 in both, so 2 is a
    // value the reader does not know.
    file[offset] = 2;
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysModel loaded;
    // Starts with a mesh in the model, so the zero count below proves that the cancelled load
    // emptied it and did not merely add nothing.
    meshfix::MakeTetrahedron(loaded);
    // The reason goes to the message sink and EAbort only ends the load, which is why the text is
    // looked up in the sink and not in the exception.
    EXPECT_THROW(c.LoadFromBytes(file, &loaded), EAbort);
    EXPECT_EQ(sink.LastText(), "Unable to load compressed file, " + text);
    EXPECT_EQ(loaded.Facets.Count + loaded.Vertices.Count, 0);
  }
}

// Refused with one of the system's exceptions and an empty model, or loaded
// as a mesh whose facets use the model's own vertices.
void ExpectRefusedOrSound(std::span<const uint8_t> File, const std::string& What) {
  TwyCompressionComponentA c;
  TSysModel m;
  try {
    c.LoadFromBytes(File, &m);
  } catch (const EAbort&) {
    // Callers damage only bytes from 272 on, behind the type and version, so the cancel for an
    // unknown type has no cause here. It is caught ahead of Exception so that it does not pass for
    // an ordinary refusal.
    ADD_FAILURE() << What << ": a damaged file is no unknown type";
  } catch (const Exception& e) {
    EXPECT_EQ(m.Facets.Count + m.Vertices.Count, 0) << What;
    EXPECT_GT(std::strlen(e.what()), 10u) << What;
    return;
  }
  meshfix::ExpectConsistent(m);
}

TEST(Z3File, DamagedFilesAreRefusedClearly) {
  TSysModel m;
  // A small mesh, because the loop below loads the file once for each possible length, from
  // nothing at all to one byte short.
  MakeScanLike(m, 12, 3);
  TwyCompressionComponentA c;
  const std::vector<uint8_t> good = c.SaveToBytes(&m);
  for (size_t cut = 0; cut < good.size(); ++cut) {
    TwyCompressionComponentA reader;
    TSysModel loaded;
    EXPECT_THROW(reader.LoadFromBytes(std::span(good).first(cut), &loaded), Exception) << "cut at " << cut;
  }
  // With a fixed seed the standard generator gives the same damage on each run and platform, so a
  // failing trial number can be repeated.
  std::mt19937 random(11);
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> file = good;
    // One, two or three flips in turn: trial 0 makes one, trial 1 two, trial 2 three, trial 3 one
    // again. Two flips may hit the same bit and cancel out; the file is then sound and has to
    // load.
    for (int k = 0; k < 1 + trial % 3; ++k) {
      // Keeps clear of the 272 header bytes, so the damage falls on the container and the codes
      // inside it.
      const size_t at = 272 + random() % (file.size() - 272);
      file[at] ^= static_cast<uint8_t>(1u << (random() % 8));
    }
    ExpectRefusedOrSound(file, "flip " + std::to_string(trial));
  }
  std::vector<uint8_t> lzrw = good;
  // The first two bytes behind the header tell the container's kind. This pair selects the block
  // variant, which must be refused by its own message and not be read as the usual one.
  lzrw[272] = 0x57;
  lzrw[273] = 0x52;
  try {
    TSysModel loaded;
    c.LoadFromBytes(lzrw, &loaded);
    ADD_FAILURE() << "the block variant was read";
  } catch (const EReadError& e) {
    EXPECT_STREQ(e.what(), "Lzrw1 decompression : input stream contains no valid header !");
  }
}

// A file around hand-made code records.
std::vector<uint8_t> FileOf(const std::vector<z3records::TRecord>& Records) {
  std::vector<uint8_t> bytes;
  for (const auto& r : Records) z3records::Write(bytes, r);
  TwyCompressionComponentA c;
  const std::vector<uint8_t> bits = c.PackCodes(bytes);
  std::vector<uint8_t> file(272, 0);
  file[256] = 1;
  file[258] = 1;
  const std::vector<uint8_t> container = LzhContainerPack(bits);
  file.insert(file.end(), container.begin(), container.end());
  return file;
}

// Catches EReadError alone, so a refusal by another kind of exception escapes and fails the test
// that called it.
std::string Refusal(const std::vector<uint8_t>& File) {
  TwyCompressionComponentA c;
  TSysModel m;
  try {
    c.LoadFromBytes(File, &m);
  } catch (const EReadError& e) {
    return e.what();
  }
  return "accepted";
}

// A stream of sound codes is read only with the end code every writer puts
// last: without it, or cut inside a code, the file is refused before any
// facet is made.
TEST(Z3File, CodeStreamsNeedTheirEndCode) {
  TSysModel m;
  meshfix::MakeSphere(m, 1);
  TwyCompressionComponentA c;
  const std::vector<uint8_t> good = c.SaveToBytes(&m);
  // The start record (prefix 11, code 1110, accuracy 0.01), then a start
  // facet (11 0000, nine singles).
  std::vector<uint8_t> bits = {0xF8};
  z3records::PutF32(bits, 0.01f);
  bits.push_back(0xC0);
  for (float f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f}) z3records::PutF32(bits, f);
  auto load = [&](const std::vector<uint8_t>& Bits, TSysModel& Loaded) {
    // The header comes from a real save and only the code stream is replaced, so a refusal can be
    // due to the stream alone.
    std::vector<uint8_t> file(good.begin(), good.begin() + 272);
    const std::vector<uint8_t> container = LzhContainerPack(Bits);
    file.insert(file.end(), container.begin(), container.end());
    TwyCompressionComponentA reader;
    try {
      reader.LoadFromBytes(file, &Loaded);
    } catch (const EReadError& e) {
      return std::string(e.what());
    }
    return std::string("loaded");
  };
  // The stream has 1 + 4 + 1 + 36 = 42 bytes. Cutting 10 leaves 32, and the facet's singles begin
  // at byte 6, so six of them are whole and the seventh starts at byte 30 with two bytes left.
  // That is the byte the message names.
  const struct {
    const char* Name;
    size_t Cut;
    bool End;
    std::string Expected;
  } cases[] = {
      {"whole, with its end code", 0, true, "loaded"},
      {"without its end code", 0, false, "Compressed file: the code stream ends without its end code"},
      {"cut inside the start facet", 10, false, "Compressed file: the code stream ends inside a code at byte 30"},
  };
  for (const auto& row : cases) {
    std::vector<uint8_t> stream(bits.begin(), bits.end() - static_cast<std::ptrdiff_t>(row.Cut));
    // 0xFC is 11 1111 and two filling bits, the end code.
    if (row.End) stream.push_back(0xFC);
    TSysModel loaded;
    EXPECT_EQ(load(stream, loaded), row.Expected) << row.Name;
    // The stream without its end code holds a complete start facet, yet no facet may appear: the
    // end is checked before the mesh is built.
    EXPECT_EQ(loaded.Facets.Count, row.End ? 1 : 0) << row.Name;
  }
}

TEST(Z3File, RecordsThatMakeNoMeshAreRefused) {
  z3records::TRecord start;
  start.Code = z3StartRecord;
  start.Accuracy = 0.01f;
  z3records::TRecord facet;
  facet.Code = z3StartFacet;
  const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  std::copy(corners, corners + 9, facet.F);
  // Makes a record for codes that need at most a count; its other fields keep their defaults.
  auto code = [](uint8_t Code, int32_t Count = 0) {
    z3records::TRecord r;
    r.Code = Code;
    r.Count = Count;
    return r;
  };
  z3records::TRecord vertex = code(z3NewVertex);
  vertex.Width = kZ3FloatWidth;
  vertex.F[0] = vertex.F[1] = vertex.F[2] = 3;
  // Only the middle coordinate is bad, so a check of the first one alone would not find it.
  z3records::TRecord nan = vertex;
  nan.F[1] = std::numeric_limits<float>::quiet_NaN();
  // The start facet leaves a border of three corners and a new vertex makes it four. Walking on by
  // 2 is refused on the first and by 3 on the second, so the limit has to follow the border's
  // present length and cannot be a constant.
  const struct {
    std::vector<z3records::TRecord> Records;
    const char* Message;
  } cases[] = {
      {{start, code(z3Next)}, "before any start facet"},
      {{start, vertex}, "before any start facet"},
      {{start, facet, code(z3NNext, 2)}, "walks on further"},
      {{start, facet, vertex, code(z3NNext, 3)}, "walks on further"},
      {{start, facet, vertex, code(z3NPrevious, 4)}, "walks back further"},
      {{start, facet, code(z3NPrevious, 1)}, "walks back further"},
      {{start, facet, code(z3Previous), code(z3Ignore)}, "fewer than three"},
      {{start, facet, nan}, "not a finite number"},
  };
  // Compares a fragment of the message, so the position or count around it may differ.
  for (const auto& c : cases) EXPECT_NE(Refusal(FileOf(c.Records)).find(c.Message), std::string::npos) << c.Message;
  // The same records with a sound ending load.
  EXPECT_EQ(Refusal(FileOf({start, facet, vertex, code(z3Ignore)})), "accepted");

  // A strip coded in two codes a facet packs 48 facets into a byte of file:
  // 2 KB would have built 100,000 facets, 125 KB six million.
  std::vector<z3records::TRecord> strip = {start, facet};
  z3records::TRecord predicted = code(z3NewVertex);
  predicted.Width = 3;
  // Each pair adds two facets, one for the new vertex and one for the step back, so the loop makes
  // 100,000. The records repeat exactly, which lets the container shrink them to very little.
  for (int i = 0; i < 50000; ++i) {
    strip.push_back(predicted);
    strip.push_back(code(z3Previous));
  }
  const std::vector<uint8_t> bomb = FileOf(strip);
  EXPECT_NE(Refusal(bomb).find("per byte of the file"), std::string::npos) << bomb.size() << " bytes";
  // Keeps the two opening records and 999 whole pairs. The same pattern must load when it is
  // short, so it is the ratio that is refused and not the pattern.
  strip.resize(2000);
  EXPECT_EQ(Refusal(FileOf(strip)), "accepted");

  // Codes of two bits a facet, 190 facets a byte of file: the count is
  // checked as the stream comes out of its container, so the bomb is refused
  // a sixth of the way into its 500 KB code stream, not once it (and its
  // records, twice as large again) are unpacked.
  std::vector<z3records::TRecord> fan = {start, facet};
  // Fills up with two million codes of two bits, which make 500,000 bytes of code stream before
  // the opening records are counted.
  fan.resize(2000002, code(z3Previous));
  const std::string early = Refusal(FileOf(fan));
  ASSERT_NE(early.find("per byte of the file"), std::string::npos) << early;
  const size_t by = early.find("by byte ");
  ASSERT_NE(by, std::string::npos) << early;
  // "by byte " is 8 characters long and "of its " 7, so the substrings start at the numbers, and
  // stoul stops at the first character that is no digit. The ASSERTs before it matter: adding to
  // npos would wrap round to a wrong place.
  const size_t at = std::stoul(early.substr(by + 8));
  const size_t of = std::stoul(early.substr(early.find("of its ", by) + 7));
  EXPECT_GT(of, 500000u);
  // Position and length both come from the message; stopping in the first quarter shows that the
  // count is checked while the container is still being unpacked.
  EXPECT_LT(at, of / 4) << early;

  // A bit stream that stops inside a code.
  TwyCompressionComponentA c;
  std::vector<uint8_t> bytes;
  for (const auto& r : {start, facet, vertex}) z3records::Write(bytes, r);
  std::vector<uint8_t> bits = c.PackCodes(bytes);
  // Calls UnpackCodes directly, without a container, for prefixes from one byte up to two bytes
  // short of the whole. The empty stream and the one lacking just its last byte are left out.
  for (size_t cut = 1; cut + 1 < bits.size(); ++cut)
    EXPECT_THROW(c.UnpackCodes(std::span(bits).first(cut)), EReadError) << "cut at " << cut;
}

}  // namespace
