// The homogenise-mesh feature's methods on an uneven sheet, its statistics
// blocks against numpy's figures, the rebuild without output or document,
// and the no-operation feature.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "scanproc/HomogeniseFixtures.h"
#include "scanproc/MeshEdgeChecks.h"
#include "scanproc/features/OHomogeniseMeshFeatureUnit.h"
#include "scanproc/features/ONoOperationFeatureUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Runs the homogenise and no-operation features from outside: a test builds an uneven sheet, lets
// Rebuild carry the input model to the output model, then measures the output against the input.
// THomogeniseScene wires two models, a document and an error list to one feature, and the small
// helpers and the shared statistics functions do the measuring. Limits and type are set before
// Rebuild, whose result they shape. The printed statistics are held against numpy's figures for
// the same triangles.
float LongestSide(const TSysModel& m) {
  float mean = 0, longest = 0;
  m.Facets.GetMeanMaxEdgeLength(mean, longest);
  return longest;
}

// Counts facet by facet, so a side shared by two facets counts twice. The 12 x 16 sheet has 24
// sides under 0.2: its first column is 40 / 256 = 0.16 wide, and each of the 12 cells there gives
// a bottom and a top side.
int ShortSides(const TSysModel& m, float below) {
  int n = 0;
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k)
      n += VectorDistance3f(f->Vertex[k]->Position(), f->Vertex[(k + 1) % 3]->Position()) < below;
  return n;
}

// A feature of a document on the given models; the document goes last.
struct THomogeniseScene {
  // Members are built in this order and destroyed in reverse: scopedSink needs sink, and Feature
  // goes before the document and the models it was given.
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TSysModel Input, Output;
  TAssyForm Doc;
  TOHomogeniseMeshFeature Feature{&Doc};
  std::vector<std::string> Errors;
  THomogeniseScene() {
    homtest::MakeUnevenSheet(Input, 12, 16);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    // The handler captures the scene's address, so a scene has to stay where it was built.
    Feature.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
  }
};

TEST(HomogeniseMeshFeature, SplitAndContractKeepsEverySideWithinTheMaximum) {
  THomogeniseScene s;
  // The widest cells have sides of about 5; the narrow ones near the left
  // edge are shorter than the minimum.
  ASSERT_GT(LongestSide(s.Input), 4.5f);
  // The type is not set, so the test relies on the feature's default. A maximum of 2.5 forces the
  // last column, 40 * 31 / 256 = 4.8 wide, to be split; a minimum of 0.2 makes the first column's
  // 0.16 sides too short.
  s.Feature.SplitMaxEdgeLength = 2.5f;
  s.Feature.SplitMinEdgeLength = 0.2f;
  s.Feature.SplitMaxNormalChange = 30;
  s.Feature.Rebuild();
  ASSERT_TRUE(s.Feature.GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
  EXPECT_LE(LongestSide(s.Output), 2.5f);
  EXPECT_GT(s.Output.Facets.Count, s.Input.Facets.Count);
  const scantest::TEdgeCheck edges = scantest::CheckEdges(s.Output);
  EXPECT_EQ(edges.NonManifold, 0);
  // The input has 24 such sides, so at most 11 may be left.
  EXPECT_LT(ShortSides(s.Output, 0.2f), ShortSides(s.Input, 0.2f) / 2) << "the short sides collapsed";
  // 254 covers bits 1 to 7: bit 0 and everything from bit 8 up must be clear, the bits between may
  // hold anything.
  for (TSysFacet* f : s.Output.Facets) EXPECT_EQ(f->Flags & ~254u, 0u);
  for (TSysVertex* v : s.Output.Vertices) EXPECT_EQ(v->Flags & ~254u, 0u);

  // Already short enough: the flags are cleared and the normals made, the
  // mesh stays as it is.
  THomogeniseScene fine;
  // About twice the longest side of the sheet, so nothing needs splitting.
  fine.Feature.SplitMaxEdgeLength = 10;
  // Sets bits 0 and 8 beforehand, so that the check on the output cannot pass merely because the
  // flags were never set.
  for (TSysFacet* f : fine.Input.Facets) f->Flags |= 0x101;
  fine.Feature.Rebuild();
  ASSERT_TRUE(fine.Feature.GetRebuildSucceeded());
  EXPECT_EQ(fine.Output.Facets.Count, fine.Input.Facets.Count);
  for (TSysFacet* f : fine.Output.Facets) EXPECT_EQ(f->Flags & 0x101u, 0u);
}

TEST(HomogeniseMeshFeature, SwapSmoothAndReTriangulateRun) {
  for (const THomogeniseType type : {ht_Swap, ht_Smooth, ht_ReTriangulate, ht_OptimiseA}) {
    THomogeniseScene s;
    s.Feature.HomogeniseType = type;
    s.Feature.SwapMaxNormalChange = 20;
    s.Feature.SmoothMaxNormalChange = 20;
    s.Feature.ReTriangulatePointDistance = 0.8f;
    s.Feature.Rebuild();
    SCOPED_TRACE(static_cast<int>(type));
    ASSERT_TRUE(s.Feature.GetRebuildSucceeded()) << testing::PrintToString(s.Errors);
    ASSERT_GT(s.Output.Facets.Count, 100);
    EXPECT_EQ(scantest::CheckEdges(s.Output).NonManifold, 0);
    float before = 0, after = 0, min = 0, max = 0, mean = 0;
    // The last argument receives the spread, the one figure compared below; the others are
    // overwritten by the second call. The mean would tell nothing, as the corners of a triangle
    // average 60 degrees whatever its shape.
    FacetAngleStatistics(&s.Input, min, max, mean, before);
    FacetAngleStatistics(&s.Output, min, max, mean, after);
    if (type == ht_OptimiseA || type == ht_Smooth) {
      // The optimiser works in the editor's preview: the rebuild passes the
      // input on. Smoothing moves the vertices and keeps the facets.
      EXPECT_EQ(s.Output.Facets.Count, s.Input.Facets.Count);
      std::vector<TVector3f> start;
      for (TSysVertex* v : s.Input.Vertices) start.push_back(v->Position());
      double moved = 0;
      // Vertices are paired by their place in the lists, so the measure needs the output to keep
      // the input's vertex order. at() throws if the output has more vertices than the input.
      size_t i = 0;
      for (TSysVertex* v : s.Output.Vertices)
        moved = std::max<double>(moved, VectorDistance3f(start.at(i++), v->Position()));
      // One check for both types: smoothing has to move some vertex by more than 0.01, the
      // optimiser's pass-through must not.
      EXPECT_EQ(moved > 0.01, type == ht_Smooth) << moved;
    } else {
      EXPECT_LT(after, before) << "more even corner angles";
    }
    if (type == ht_ReTriangulate) {
      // Points about 0.8 apart, refined once.
      float sideMin = 0, sideMax = 0, sideMean = 0, sd = 0;
      EdgeLengthStatistics(&s.Output, sideMin, sideMax, sideMean, sd);
      EXPECT_GT(sideMean, 0.3f);
      EXPECT_LT(sideMean, 1.2f);
      // The limit of 4.8 is below the input's longest side, which is over 5.1, so a sheet passed
      // on unchanged would fail here.
      EXPECT_LT(sideMax, 6 * 0.8f) << "no side longer than the triangulation allows";
    }
  }
}

TEST(HomogeniseMeshFeature, WithoutOutputOrDocumentNothingChanges) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TSysModel input, output;
  homtest::MakeUnevenSheet(input, 4, 4);
  // Both models are set, so the empty output has to come from the missing document.
  TOHomogeniseMeshFeature alone;
  alone.SetInputModel(&input);
  alone.SetOutputModel(&output);
  alone.Rebuild();
  EXPECT_TRUE(alone.GetRebuildSucceeded());
  EXPECT_EQ(output.Vertices.Count, 0) << "no document";
  TAssyForm doc;
  TOHomogeniseMeshFeature noOutput(&doc);
  noOutput.SetInputModel(&input);
  noOutput.Rebuild();
  EXPECT_TRUE(noOutput.GetRebuildSucceeded());
  int32_t result = 0;
  // The 7 comes back through result, and the cost must be exactly 7 * 1000.
  EXPECT_EQ(noOutput.EstimateCost(7, result), 7000.0f);
  EXPECT_EQ(result, 7);
  EXPECT_TRUE(noOutput.QueryFlag());
}

TEST(HomogeniseMeshFeature, StatisticsBlocksMatchNumpy) {
  TTempDir dir;
  TSysModel m;
  homtest::MakeUnevenSheet(m, 9, 11);
  std::vector<double> input;
  // Nine numbers a facet, in facet order: 9 * 11 * 2 = 198 facets give 1782 numbers, which the
  // script folds back into triangles. Singles widen to doubles without loss, so both sides measure
  // the same triangles.
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* v : f->Vertex) input.insert(input.end(), {v->X, v->Y, v->Z});
  // e[k] runs from corner k to the next one, so the angle at corner k lies between e[k] and the
  // reversed side before it. ddof=1 gives the sample deviation, divided by n - 1.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
t = np.array(data, dtype=np.float64).reshape(-1, 3, 3)
e = [t[:, (k + 1) % 3] - t[:, k] for k in range(3)]
areas = 0.5 * np.linalg.norm(np.cross(e[0], -e[2]), axis=1)
sides = np.concatenate([np.linalg.norm(x, axis=1) for x in e])
def corner(a, b):
    a = a / np.linalg.norm(a, axis=1)[:, None]
    b = b / np.linalg.norm(b, axis=1)[:, None]
    return np.degrees(np.arccos(np.clip(np.sum(a * b, axis=1), -1, 1)))
angles = np.concatenate([corner(e[k], -e[(k + 2) % 3]) for k in range(3)])
for x in (areas, sides, angles):
    print(x.min(), x.max(), x.mean(), x.std(ddof=1))
)";
  const std::vector<double> numpy = testsupport::RunPythonNumbers(dir, script, input);
  // Three measures of four figures: figure i of measure k sits at 4 * k + i, so the measures below
  // must keep the script's order. Asserted, because the indexing that follows is unchecked.
  ASSERT_EQ(numpy.size(), 12u);
  const THomogeneity measures[] = {THomogeneity::Area, THomogeneity::EdgeLength, THomogeneity::Angle};
  const char* titles[] = {"----------- Area homogenity (Before)  -----------",
                          "------- Edge-length homogenity (Before) --------",
                          "---------- Angle homogenity (Before) -----------"};
  const char* names[] = {"MIN    = ", "MAX    = ", "MEAN   = ", "STDDEV = "};
  for (int k = 0; k < 3; ++k) {
    TStringList memo;
    std::string label;
    AddHomogeneityBlock(m, measures[k], /*after=*/false, 4, memo, label);
    ASSERT_EQ(memo.Count(), 6);
    EXPECT_EQ(memo[0], titles[k]);
    EXPECT_EQ(memo[5], " ");
    for (int i = 0; i < 4; ++i) {
      const double figure = numpy[size_t(4 * k + i)];
      const std::string line = memo[i + 1];
      // The four names are nine characters long each, so the figure starts at position 9.
      ASSERT_EQ(line.substr(0, 9), names[i]);
      // The text is the figure to four decimals (the mesh's singles may
      // move the last one).
      EXPECT_NEAR(std::stod(line.substr(9)), figure, 1.5e-4) << line;
    }
    // The label gives minimum, maximum and deviation as percentages of the mean: a smallest angle
    // of 15 degrees against a mean of 60 reads 25.0%. The tolerances are half a unit of the last
    // printed digit, 0.05 or 0.5, plus a little for single precision.
    const double mean = numpy[size_t(4 * k + 2)];
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(label, parts, std::regex(R"(\( *(\d+\.\d)%, +(\d+)%, +(\d+)%\))"))) << label;
    EXPECT_NEAR(std::stod(parts[1]), 100 * numpy[size_t(4 * k)] / mean, 0.051);
    EXPECT_NEAR(std::stod(parts[2]), 100 * numpy[size_t(4 * k + 1)] / mean, 0.51);
    EXPECT_NEAR(std::stod(parts[3]), 100 * numpy[size_t(4 * k + 3)] / mean, 0.51);
  }
  // After the homogenisation, and with six decimals for "Stat".
  TStringList memo;
  std::string label;
  AddHomogeneityBlock(m, THomogeneity::Angle, /*after=*/true, 6, memo, label);
  EXPECT_EQ(memo[0], "---------- Angle homogenity (After) -----------");
  EXPECT_TRUE(std::regex_match(memo[3], std::regex(R"(MEAN   = 60\.0000\d\d)"))) << memo[3];
}

TEST(NoOperationFeature, PassesItsInputOnAndKeepsItsOutputWithoutOne) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  ASSERT_NE(dynamic_cast<TONoOperationFeature*>(doc.CreateFeature(afONoOperation).get()), nullptr);
  TSysModel input, output;
  // 2 * 2 * 2 = 8 facets stand in the output before any input is set, and the first rebuild has to
  // leave them alone.
  homtest::MakeUnevenSheet(output, 2, 2);
  TONoOperationFeature f(&doc);
  f.SetOutputModel(&output);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, 8);
  homtest::MakeUnevenSheet(input, 3, 3);
  f.SetInputModel(&input);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  // 3 * 3 * 2 = 18 facets and not 8 + 18 = 26: the input replaces the old content.
  EXPECT_EQ(output.Facets.Count, 18);
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "No operations");
  // Its tree-file block holds an empty property stream, read back to its
  // end.
  TMemoryStream stream;
  f.SaveToStream(stream);
  const int64_t size = stream.GetPosition();
  EXPECT_GE(size, 4);
  stream.SetPosition(0);
  TONoOperationFeature g(&doc);
  g.LoadFromStream(stream);
  // The reader must stop exactly where the writer did, or whatever is read next from the same
  // stream would start at the wrong place.
  EXPECT_EQ(stream.GetPosition(), size);
}

}  // namespace
