// The add/remove-material editor: a stroke's bell-shaped lift checked with
// numpy on a flat plate, removing, whole drags undone and redone, the
// capture gate, a stroke beside the model, replay one by one, the fictive
// offset (nothing moves, amounts capped, OK offsets by them) and the
// strokes' part of the tree file in all its versions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "editing/OAddMaterialOperationUnit.h"
#include "editing/OperationFixtures.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr TVector3f kDown{0, 0, -1};

// A 40 mm plate of 1 mm cells in z = 0, facing +z.
void MakePlate(TSysModel& m) {
  opfix::Grid(m, 40);
  m.RecalcNormals(nullptr, true, true);
}

// The plain bell: no splitting, smoothing or relative moves.
void PlainStrokes(TOAddMaterialOperation& op) {
  op.Controls.SplitLargeTriangles = false;
  op.Controls.RemoveSlivers = false;
  op.Controls.Smooth = false;
  op.Controls.RelativeMove = false;
  op.Controls.DiffMapEnabled = false;
}

std::vector<float> Heights(TSysModel& m) {
  std::vector<float> z;
  for (TSysVertex* v : m.Vertices) z.push_back(v->Z);
  return z;
}

// An editor on a copy of Input with a clock the test moves.
struct TEditor {
  TSysModel Input;
  TSysModel Output;
  TOAddMaterialOperation Op;
  double Now = 100;
  TEditor() {
    MakePlate(Input);
    Output.Assign(Input);
    Op.Bind(&Input, &Output);
    Op.Clock = [this] { return Now; };
    PlainStrokes(Op);
  }
  // One drag: a press, moves every Step seconds, a release.
  void Drag(const std::vector<TVector3f>& at, double step = 0.02) {
    Op.MouseDown(at[0], kDown);
    for (size_t i = 1; i < at.size(); ++i) {
      Now += step;
      Op.MouseMove(at[i], kDown);
    }
    Op.MouseUp();
  }
};

}  // namespace

TEST(AddMaterialOperationTest, AStrokeLiftsOrLowersByTheBell) {
  for (const bool add : {true, false}) {
    SCOPED_TRACE(add);
    TEditor e;
    e.Op.Controls.Add = add;
    e.Op.AddStroke({20.3f, 20.6f, 10}, kDown);
    ASSERT_EQ(e.Op.StrokeCount(), 1);
    EXPECT_FLOAT_EQ(e.Op.Params(0).Amplitude, add ? 0.05f : -0.05f);
    // numpy: the largest error of z against A exp(-d^2 / (2 R^2 / 9)) over
    // the vertices within R of the centre, and how many moved outside it.
    std::vector<double> input = {add ? 0.05 : -0.05, 4.0};
    int i = 0;
    std::vector<float> z = Heights(e.Output);
    for (TSysVertex* v : e.Input.Vertices) {
      input.insert(input.end(), {v->X, v->Y, z[static_cast<size_t>(i++)]});
    }
    TTempDir dir;
    const std::vector<double> out =
        testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
a = data[0]; r = data[1]
p = np.array(data[2:]).reshape(-1, 3)
d2 = (p[:, 0] - 20.3) ** 2 + (p[:, 1] - 20.6) ** 2
inside = d2 < r * r
want = a * np.exp(-d2 / (2 * r * r / 9))
print(np.max(np.abs(p[inside, 2] - want[inside])), np.count_nonzero(p[~inside, 2]), np.count_nonzero(inside))
)",
                                      input);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_LT(out[0], 1e-4);
    EXPECT_EQ(out[1], 0);
    EXPECT_GT(out[2], 40);
  }
}

TEST(AddMaterialOperationTest, UndoAndRedoMoveWholeDragsInOrder) {
  TEditor e;
  const std::vector<float> flat = Heights(e.Output);
  e.Drag({{10, 10, 5}, {11, 10, 5}, {12, 10, 5}});
  const std::vector<float> afterFirst = Heights(e.Output);
  // A move counts from the last stroke kept: of these five, three are.
  e.Op.MouseDown({25, 25, 5}, kDown);
  for (const double dt : {0.005, 0.006, 0.004, 0.02, 0.011}) {
    e.Now += dt;
    e.Op.MouseMove({26, 25, 5}, kDown);
  }
  e.Op.MouseUp();
  ASSERT_EQ(e.Op.StrokeCount(), 3 + 4);
  const std::vector<float> afterBoth = Heights(e.Output);

  ASSERT_TRUE(e.Op.Undo());
  EXPECT_EQ(e.Op.StrokeCount(), 3);
  EXPECT_EQ(e.Op.RedoCount(), 4);
  EXPECT_TRUE(e.Op.RedoVisible);
  e.Op.Rebuild(/*visible=*/true);
  EXPECT_EQ(Heights(e.Output), afterFirst);
  ASSERT_TRUE(e.Op.Undo());
  EXPECT_EQ(e.Op.StrokeCount(), 0);
  EXPECT_FALSE(e.Op.UndoVisible);
  EXPECT_FALSE(e.Op.Undo());
  e.Op.Rebuild(true);
  EXPECT_EQ(Heights(e.Output), flat);

  ASSERT_TRUE(e.Op.Redo());
  ASSERT_TRUE(e.Op.Redo());
  EXPECT_FALSE(e.Op.Redo());
  EXPECT_EQ(e.Op.StrokeCount(), 7);
  e.Op.Rebuild(true);
  EXPECT_EQ(Heights(e.Output), afterBoth);

  // A new stroke after an undo drops what could have been redone.
  e.Op.Undo();
  e.Drag({{30, 30, 5}});
  EXPECT_EQ(e.Op.RedoCount(), 0);
  EXPECT_FALSE(e.Op.RedoVisible);
  EXPECT_EQ(e.Op.StrokeCount(), 4);
}

TEST(AddMaterialOperationTest, AMissKeepsItsStrokeAndReplayGoesOneByOne) {
  TEditor e;
  const std::vector<float> flat = Heights(e.Output);
  e.Drag({{60, 60, 5}});
  EXPECT_EQ(e.Op.StrokeCount(), 1);
  EXPECT_EQ(Heights(e.Output), flat);
  e.Op.Controls.Amplitude = 0.2f;
  e.Drag({{20, 20, 5}});
  const std::vector<float> sculpted = Heights(e.Output);

  e.Op.Restart();
  EXPECT_EQ(Heights(e.Output), flat);
  EXPECT_EQ(e.Op.StrokeCount(), 2);
  e.Op.PlayNext();  // the miss
  EXPECT_EQ(Heights(e.Output), flat);
  e.Op.PlayNext();  // with its own amplitude
  EXPECT_EQ(Heights(e.Output), sculpted);
  e.Op.PlayNext();  // from the first again
  EXPECT_EQ(e.Op.ReplayIndex, 1);

  e.Op.Clear();
  EXPECT_TRUE(e.Op.Empty());
  EXPECT_EQ(Heights(e.Output), flat);
  // Hidden and without strokes the output is a plain copy of the input.
  e.Op.Rebuild(/*visible=*/false);
  EXPECT_EQ(Heights(e.Output), flat);
}

TEST(AddMaterialOperationTest, TheFictiveOffsetCollectsAmountsAndOkAppliesThem) {
  TSysModel input;
  opfix::MakeNoisySphere(input, 96, 48, 20.0f, 0.0f);
  TSysModel output;
  output.Assign(input);
  TOAddMaterialOperation op;
  op.Bind(&input, &output);
  op.Controls.FictiveOffset = true;
  op.Controls.DestinationOffset = 0.5f;
  op.Controls.Amplitude = 0.1f;
  op.Controls.Radius = 8.0f;
  op.Controls.SplitLargeTriangles = false;
  op.Prepare();
  double now = 0;
  op.Clock = [&now] { return now; };
  TwyDifferenceMapComponentA map;
  map.SetReferenceModel(&input, nullptr, 0, 100);
  op.MouseDown({0, 0, 50}, kDown);
  for (int i = 0; i < 6; ++i) {
    now += 0.02;
    op.MouseMove({0.2f * static_cast<float>(i), 0, 50}, kDown);
  }
  op.MouseUp();
  // The patch may be re-meshed (slivers), but nothing leaves the surface.
  for (TSysVertex* v : output.Vertices) EXPECT_NEAR(map.DistanceToReference(v->Position()), 0, 1e-4);
  float largest = 0;
  for (TSysVertex* v : output.Vertices) {
    EXPECT_LE(v->Value, 0.5f + 1e-6f);
    EXPECT_FLOAT_EQ(v->Value, static_cast<float>(v->Tag) / 1000.0f);
    largest = std::max(largest, v->Value);
  }
  EXPECT_GT(largest, 0.3f);
  EXPECT_GT(std::stof(op.MaterialHeight({0.6f, 0.3f, 50}, kDown)), 0.4f);
  EXPECT_EQ(op.MaterialHeight({40, 40, 50}, kDown), "0.00");

  // Each result vertex lies off the input by the amount of the input
  // vertex nearest to it.
  TSysModel amounts;
  amounts.Assign(output);
  op.Ok();
  ASSERT_GT(output.Facets.Count, 1000);
  float worst = 0;
  for (TSysVertex* v : output.Vertices) {
    const TSysVertex* nearest = nullptr;
    float best = 1e9f;
    for (TSysVertex* a : amounts.Vertices) {
      const float d = VectorDistance3f(a->Position(), v->Position());
      if (d < best) best = d, nearest = a;
    }
    worst = std::max(worst, std::fabs(map.DistanceToReference(v->Position()) - nearest->Value));
  }
  // The rebuild cannot keep to 0.02 mm on a curved surface: its point
  // thinning merges close points at their centre, and its one step of Loop
  // refinement moves every old vertex towards its neighbours; on a convex
  // surface both lie inside. On the bare sphere that is 0.036 mm on average
  // and up to 0.062 mm; with the bump (the stroke starts on the pole vertex)
  // the worst vertex here is 0.123 mm off its amount.
  EXPECT_LT(worst, 0.15f);
}

TEST(AddMaterialOperationTest, StrokesRoundTripAndOlderVersionsRead) {
  TEditor e;
  e.Op.Controls.DestinationOffset = 0.7f;
  e.Drag({{10, 10, 5}, {12, 10, 5}});
  e.Op.Controls.Add = false;
  e.Drag({{60, 60, 5}});
  const std::vector<float> sculpted = Heights(e.Output);
  TMemoryStream stream;
  e.Op.WriteStrokes(stream);
  const std::vector<uint8_t> bytes = stream.Bytes();

  // Version 5 as written; then the same strokes with shorter records.
  struct TCase {
    int32_t Version;
    int32_t RecordSize;
    bool Smooth;
    float DestinationOffset;
  } cases[] = {{5, 16, false, 0.7f}, {4, 12, false, 0}, {3, 11, false, 0}};
  const size_t streamSize = bytes.size() - 3 * 16;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    std::vector<uint8_t> data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(streamSize));
    for (int i = 0; i < 3; ++i) {
      const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(streamSize + 16 * static_cast<size_t>(i));
      data.insert(data.end(), at, at + c.RecordSize);
    }
    TMemoryStream in(data);
    TEditor f;
    f.Op.ReadStrokes(in, c.Version, 0);
    ASSERT_EQ(f.Op.StrokeCount(), 3);
    EXPECT_FLOAT_EQ(f.Op.Params(2).Amplitude, -0.05f);
    EXPECT_EQ(f.Op.Params(0).Smooth, c.Smooth);
    EXPECT_FLOAT_EQ(f.Op.Params(1).DestinationOffset, c.DestinationOffset);
    // Reopened and rebuilt hidden, the strokes give the same surface.
    f.Op.Rebuild(/*visible=*/false);
    EXPECT_EQ(Heights(f.Output), sculpted);
  }

  // Version 2: count, Add flag and the two singles, the stream 224 bytes on,
  // then 10-byte records.
  std::vector<uint8_t> v2(224, 0);
  const int32_t count = 3;
  const float radius = 5.5f, amplitude = 0.3f;
  std::memcpy(&v2[0], &count, 4);
  v2[4] = 0;
  std::memcpy(&v2[5], &radius, 4);
  std::memcpy(&v2[9], &amplitude, 4);
  v2.insert(v2.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(streamSize));
  for (int i = 0; i < 3; ++i) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(streamSize + 16 * static_cast<size_t>(i));
    v2.insert(v2.end(), at, at + 10);
  }
  {
    TMemoryStream in(v2);
    TEditor f;
    f.Op.ReadStrokes(in, 2, 0);
    EXPECT_EQ(f.Op.StrokeCount(), 3);
    EXPECT_FALSE(f.Op.Controls.Add);
    EXPECT_FLOAT_EQ(f.Op.Controls.Radius, 5.5f);
    EXPECT_FLOAT_EQ(f.Op.Controls.Amplitude, 0.3f);
    EXPECT_TRUE(f.Op.Params(0).RelativeMove);
    EXPECT_TRUE(f.Op.Params(0).Smooth);
  }

  // Records cut off: an error, and the strokes already there stay.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
  TMemoryStream in(cut);
  EXPECT_THROW(e.Op.ReadStrokes(in, 5, 0), EReadError);
  EXPECT_EQ(e.Op.StrokeCount(), 3);
}
