#include "selftest/lyTestPCAUnit.h"

#include <exception>

#include "geometry/lyPCAUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "selftest/TestSuiteNumericRefs.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

namespace {

struct TPCATestCase {
  const char* SubCase;
  const char* File;
  TTestSuitePcaRef Expected;
  float ValueTolerance[3];
  // The axis components are multiplied by AxisScale before the comparison.
  float AxisScale;
  float AxisTolerance;
};

// test_fig00 holds the slab whose points the unit knows; the other two are
// the project's own models, their values computed by numpy
// (tests/selftest/tools/numeric_refs.py).
const TPCATestCase kPCATestCases[] = {
    {"PCA test_fig00.stl",
     "test_fig00.stl",
     {{5.1111f, 10.2941f, 1.0588f},
      {76.4771f, 18.9552f, -1.057f},
      {9.6665f, 999.9348f, 6.0869f, 999.9456f, -9.6901f, 3.8551f, 3.9138f, 6.0493f, -999.974f}},
     {1e-4f, 0.001f, 1e-4f},
     1000,
     0.01f},
    {"PCA test_fig01.stl", "test_fig01.stl", kTestFig01Pca, {0.001f, 0.001f, 0.001f}, 1, 0.01f},
    {"PCA test_fig06.stl", "test_fig06.stl", kTestFig06Pca, {0.001f, 0.001f, 0.001f}, 1, 1e-4f}};

}  // namespace

int32_t TestPCACases(bool /*verbose*/) { return 45; }

void TestPCAName(bool /*verbose*/, std::string& name) { name = "lyPCAUnit"; }

void RunTestPCA(TUnitTest& collector) {
  collector.BeginUnit("lyTestPCAUnit", TestPCACases(collector.VerboseTest));
  collector.SetCase("lyTestPCAUnit");
  TSysModel model;
  for (const TPCATestCase& c : kPCATestCases) {
    collector.SetSubCase(c.SubCase);
    // A model that does not load stays empty, and the analysis then raises,
    // which ends the run.
    model.Clear();
    try {
      model.LoadFromFile(TestModelFolder() + c.File, nullptr, 0, 100, true);
    } catch (const std::exception&) {
      model.Clear();
    }
    TVector3f centre{};
    TPCAAxes axes{};
    TVector3f values{};
    CalcPCA(model, centre, axes, values);
    const float gotCentre[3] = {centre.X, centre.Y, centre.Z};
    for (int32_t i = 0; i < 3; ++i) collector.Check(WithinTolerance(1e-4, c.Expected.Centre[i], gotCentre[i]));
    const float gotValues[3] = {values.X, values.Y, values.Z};
    for (int32_t i = 0; i < 3; ++i)
      collector.Check(WithinTolerance(c.ValueTolerance[i], c.Expected.Values[i], gotValues[i]));
    for (int32_t j = 0; j < 3; ++j)
      for (int32_t k = 0; k < 3; ++k) {
        const float component[3] = {axes[k].X, axes[k].Y, axes[k].Z};
        collector.Check(WithinTolerance(c.AxisTolerance, c.Expected.Axes[3 * j + k], component[j] * c.AxisScale));
      }
  }
}
