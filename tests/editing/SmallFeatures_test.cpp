// The fast-decimate, prepare-CAD-model and Gaussian-noise features as tools:
// a 100 k-facet scan decimated to 5000 facets (admesh, Open3D), the copy of
// the prepare feature, the noise's offsets checked with numpy, its repeated
// rebuilds and the restored output after a failure.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "OperationFixtures.h"
#include "editing/ODebugFeatureUnit.h"
#include "editing/OFastDecimateFeatureUnit.h"
#include "editing/OPrepareCADModelFeatureUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// Runs three small mesh features through the same cycle: build an input model, bind it and an
// output model, set the feature's fields, call Rebuild, then judge the success flag and the
// output. SmallFeaturesPositions lists a model's vertex positions in list order and Same compares
// two such lists exactly, so a test can tell an untouched copy from one moved by the smallest
// step. Settings have to be in place before Rebuild. Where models are bound they are declared
// ahead of the feature, which is therefore destroyed first.
std::vector<TVector3f> SmallFeaturesPositions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

// The size check comes first because the loop indexes both lists by the length of a. There is no
// tolerance: a difference in the last bit counts, and two empty lists are equal.
bool Same(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].X != b[i].X || a[i].Y != b[i].Y || a[i].Z != b[i].Z) return false;
  return true;
}

}  // namespace

TEST(FastDecimateFeature, AHundredThousandFacetScanToFiveThousand) {
  TSysModel input, output;
  // The count fits 2 * 250 * (201 - 1) = 100000; the small sphere of 3 by 3 further down has 2 * 3
  // * 2 = 12 by the same sum.
  opfix::MakeScanSphere(input, 250, 201);
  ASSERT_EQ(input.Facets.Count, 100000);
  TOFastDecimateFeature f;
  // Defaults are read from the fresh feature before the area is overridden. The count keeps its
  // default, which is the 5000 the output has to reach.
  EXPECT_FLOAT_EQ(f.fFacetArea, 0.03f);
  EXPECT_EQ(f.iFacetCount, 5000);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  // The scan's facets grow past the default area long before 5000 remain.
  f.fFacetArea = 1e6f;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, 5000);
  EXPECT_EQ(input.Facets.Count, 100000);
  EXPECT_EQ(output.RenderInvalid, 1);
  meshopsfix::ExpectAdmeshClosed(output);
  meshopsfix::ExpectOpen3dManifold(output);
}

TEST(FastDecimateFeature, SettingsReachTheDecimationAndAnInputIsNeeded) {
  TSysModel input;
  opfix::MakeScanSphere(input, 100, 51);
  const int32_t n = input.Facets.Count;
  struct TCase {
    const char* what;
    bool withInput;
    float area;
    int32_t count;
    bool selected;
    bool succeeded;
    int32_t facets;
  };
  // Without an input nothing runs: the output keeps what it had.
  const TCase cases[] = {
      {"no input", false, 1e6f, 5000, false, false, 12},
      {"every facet above the area", true, 0.0f, 5000, false, true, n},
      {"fewer facets than asked for", true, 1e6f, n + 10, false, true, n},
      {"nothing selected", true, 1e6f, 5000, true, true, n},
      {"to the count", true, 1e6f, 5000, false, true, 5000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TSysModel output;
    // Twelve facets differ from both n and 5000, so the final count tells an untouched output from
    // a copied or a decimated one.
    opfix::MakeScanSphere(output, 3, 3);
    TOFastDecimateFeature f;
    if (c.withInput) f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.fFacetArea = c.area;
    f.iFacetCount = c.count;
    f.bSelected = c.selected;
    f.Rebuild();
    EXPECT_EQ(f.GetRebuildSucceeded(), c.succeeded);
    EXPECT_EQ(output.Facets.Count, c.facets);
  }
}

TEST(PrepareCADModelFeature, EitherMethodPassesAPlainCopy) {
  TSysModel input;
  opfix::MakeScanSphere(input, 12, 7);
  for (TPrepareCADModelMethod method : {pcmm_Decimate, pcmm_Refine}) {
    TSysModel output;
    TOPrepareCADModelFeature f;
    // The feature is new in each pass, so this sees the default even after the pass that set the
    // other method.
    EXPECT_EQ(f.Method, pcmm_Decimate);
    f.Method = method;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.Rebuild();
    EXPECT_TRUE(f.GetRebuildSucceeded());
    EXPECT_EQ(output.Facets.Count, input.Facets.Count);
    EXPECT_TRUE(Same(SmallFeaturesPositions(output), SmallFeaturesPositions(input)));
  }
  // With no models bound the rebuild reports failure through its flag instead of throwing, and the
  // feature can still be asked for its type name.
  TOPrepareCADModelFeature none;
  none.Rebuild();
  EXPECT_FALSE(none.GetRebuildSucceeded());
  std::string name;
  none.GetTypeName(name);
  EXPECT_EQ(name, "Unknown");
}

TEST(DebugFeature, AMeanWithoutDeviationMovesEveryVertexByIt) {
  TSysModel input, output;
  opfix::MakeScanSphere(input, 24, 13);
  TODebugFeature f;
  EXPECT_EQ(f.MeanGauss, 0.0L);
  // The comparison is exact in long double. Where that type is wider than double, a default
  // rounded through double would not match.
  EXPECT_EQ(f.StdGauss, 0.02L);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.MeanGauss = 0.1L;
  // A deviation of zero makes every draw equal to the mean, so each coordinate moves by 0.1 and
  // only float rounding is left for the tolerance.
  f.StdGauss = 0;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  const std::vector<TVector3f> a = SmallFeaturesPositions(input), b = SmallFeaturesPositions(output);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_NEAR(b[i].X - a[i].X, 0.1, 1e-5);
    EXPECT_NEAR(b[i].Y - a[i].Y, 0.1, 1e-5);
    EXPECT_NEAR(b[i].Z - a[i].Z, 0.1, 1e-5);
  }
}

TEST(DebugFeature, TheDeviationOverAHundredThousandVerticesAndRepeatedRebuilds) {
  // A point cloud on a grid, far from the origin's rounding.
  TSysModel input, output;
  // The points fill 400 columns and 250 rows, for example i = 401 gives (1, 1, 1). At 399
  // neighbouring floats are about 0.00003 apart, far finer than the 0.02 deviation being measured.
  for (int i = 0; i < 100000; ++i) input.AddVertex({static_cast<float>(i % 400), static_cast<float>(i / 400), 1});
  TODebugFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  const std::vector<TVector3f> a = SmallFeaturesPositions(input), first = SmallFeaturesPositions(output);
  std::vector<double> offsets;
  for (size_t i = 0; i < a.size(); ++i)
    offsets.insert(offsets.end(),
                   {double(first[i].X) - a[i].X, double(first[i].Y) - a[i].Y, double(first[i].Z) - a[i].Z});
  TTempDir dir;
  const std::vector<double> stats = testsupport::RunPythonNumbers(
      dir, std::string(testsupport::kPythonNumberReader) + "d = np.array(data)\nprint(d.mean(), d.std(ddof=1))\n",
      offsets);
  ASSERT_EQ(stats.size(), 2u);
  // 300000 offsets with a deviation of 0.02 give a mean with a standard error of about 0.00004, so
  // the bound is wide enough for chance and still catches a bias.
  EXPECT_NEAR(stats[0], 0, 0.001);
  EXPECT_NEAR(stats[1], 0.02, 0.002);
  // The next rebuild draws the same offsets.
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  // Exact equality also shows that the noise is added to the input's positions again, not on top
  // of the offsets already in the output.
  EXPECT_TRUE(Same(SmallFeaturesPositions(output), first));
}

TEST(DebugFeature, OnlySelectedMovesTheSelectedVerticesAndThoseOfSelectedFacets) {
  TSysModel input;
  opfix::MakeScanSphere(input, 12, 7);
  struct TCase {
    const char* what;
    // An index of -1 selects nothing, because the counters below start at 0.
    int vertex, facet;
    size_t moved;
  };
  for (const TCase& c :
       {TCase{"nothing selected", -1, -1, 0}, TCase{"one vertex", 5, -1, 1}, TCase{"one facet", -1, 3, 3}}) {
    SCOPED_TRACE(c.what);
    // The input is shared by the cases, so bit 0, the selection mark, is cleared first; otherwise
    // vertex 5 would still be selected in the facet case.
    for (TSysVertex* v : input.Vertices) v->Flags &= ~1u;
    for (TSysFacet* fa : input.Facets) fa->Flags &= ~1u;
    int k = 0;
    for (TSysVertex* v : input.Vertices)
      if (k++ == c.vertex) v->Flags |= 1;
    k = 0;
    for (TSysFacet* fa : input.Facets)
      if (k++ == c.facet) fa->Flags |= 1;
    TSysModel output;
    TODebugFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.OnlySelected = true;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    const std::vector<TVector3f> a = SmallFeaturesPositions(input), b = SmallFeaturesPositions(output);
    size_t moved = 0;
    // A vertex counts once however many of its coordinates changed. Unselected ones must match
    // exactly, so no tolerance is used.
    for (size_t i = 0; i < a.size(); ++i) moved += a[i].X != b[i].X || a[i].Y != b[i].Y || a[i].Z != b[i].Z;
    EXPECT_EQ(moved, c.moved);
  }
}

TEST(DebugFeature, AFailureLeavesAPlainCopyAndNamesTheFeature) {
  TSysModel input, output;
  opfix::MakeScanSphere(input, 12, 7);
  TODebugFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  // The throwing listener forces a failure inside Rebuild, whose message must then follow the
  // feature's own prefix.
  f.FOnChanged = [](TObject*) { throw EInvalidOperation("the view went away"); };
  try {
    f.Rebuild();
    ADD_FAILURE() << "the failure was not raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to rebuild Debug feature: the view went away");
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());
  // The deviation is still the default 0.02, so an exact match means that no noise remains in the
  // output.
  EXPECT_TRUE(Same(SmallFeaturesPositions(output), SmallFeaturesPositions(input)));
}
