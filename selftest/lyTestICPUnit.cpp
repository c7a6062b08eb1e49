/*
 * Checks the registration routines in two parts that share no data. The first takes one small
 * model as a search structure and as a coordinate matrix, and runs closest-point, mean-error,
 * translation and rotation checks with known answers. The second, run in verbose mode, displaces
 * or axis-aligns pairs of models and registers them in two steps, the second starting from the
 * position the first one reached. Load failures are caught, so the run continues after them.
 */
#include "selftest/lyTestICPUnit.h"

#include <exception>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>

#include "foundation/math/lyMatrixUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "scanproc/registration/lyICPUnit.h"
#include "selftest/TestMatrixRows.h"
#include "selftest/TestSuiteDataUnit.h"
#include "selftest/TestSuiteNumericRefs.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"

namespace {

// A model that does not load stays empty: the checks on it then fail.
void LoadICPTestModel(TSysModel& model, const std::string& name) {
  model.Clear();
  try {
    model.LoadFromFile(TestModelFolder() + name, nullptr, 0, 100, true);
  } catch (const std::exception&) {
    model.Clear();
  }
}

// The 4 x 4 identity with the rows given in its upper left.
TMatrix ICPTestRotation(TTestMatrixRows rows) {
  TMatrix m(4, 4);
  m.SetIdentity();
  m.SetSubMatrix(TestMatrixFromRows(rows), 0, 0);
  return m;
}

TMatrix ICPTestIdentity() {
  TMatrix m(4, 4);
  m.SetIdentity();
  return m;
}

// The answer starts far outside the model, so a search that writes nothing cannot match by chance.
// The comparison is exact, which suits expected points with small whole coordinates.
void CheckICPTestClosest(TUnitTest& t, TSearch3D& search, const TVector3f& p, const TVector3f& expected) {
  TVector3f q{-1e30f, -1e30f, -1e30f};
  ClosestPointOnModel(p, search, q);
  t.Check(q.X == expected.X);
  t.Check(q.Y == expected.Y);
  t.Check(q.Z == expected.Z);
}

// Moves a copy of v by (x, y, z) and recovers the move from the mean difference. MeanDifference(v,
// b) is v minus b, so a move of (-10, 20, 13) comes back as (10, -20, -13) and needs the negation.
void CheckICPTestTranslation(TUnitTest& t, const TMatrix& v, double x, double y, double z) {
  TMatrix b;
  b.CopyFrom(v);
  TMatrix move(4, 1);
  TMatrix row(1, 4);
  const double values[4] = {x, y, z, 1};
  for (int32_t i = 0; i < 4; ++i) {
    move.SetValue(i, 0, values[i]);
    row.SetValue(0, i, values[i]);
  }
  ApplyTransform(b, move);
  std::unique_ptr<TMatrix> d = MeanDifference(v, b);
  d->Negate();
  // Negate also touches the fourth entry, so it is set to 1 to match row.
  d->SetValue(0, 3, 1);
  t.Check(d->SameSize(row));
  t.Check(MatricesEqual(*d, row, 0.001));
}

// The subcases share v, k and search, so their order matters: MeanError 2 alters k, and the Rot3D
// subcase overwrites v.
void RunICPTestBuildingBlocks(TUnitTest& t) {
  t.SetCase("lyICPUnit Helperfunctions");
  TSysModel model;
  LoadICPTestModel(model, "test_fig00.stl");
  TSearch3D search;
  search.BuildForVertices(model, false);
  TMatrix v = VertexListToMatrix(model.Vertices, false);
  // One column per point, with x, y and z in rows 0 to 2, the same layout as v.
  TMatrix k(3, 17);
  for (int32_t i = 0; i < 17; ++i)
    for (int32_t r = 0; r < 3; ++r) k.SetValue(r, i, kTestFig00Points[i][r]);

  t.SetSubCase("Load");
  // The element count is tested first, so that an empty v fails here without being read at (0, 0).
  t.Check(v.ElementCount() > 0 && k.GetValue(0, 0) == v.GetValue(0, 0));
  t.Check(v.SameSize(k));
  t.Check(MatricesEqual(v, k, 1e-4));

  double total = 0;
  double max = 0;
  t.SetSubCase("MeanError 1");
  t.Check(v.SameSize(k) && WithinTolerance(1e-4, 0, MatchStatistics(v, k, total, max)));
  t.SetSubCase("MeanError 2");
  // One y value goes from 0 to -42. The squared distance 42 * 42 = 1764 spread over 17 points is
  // 103.7647, so the result is a mean of squared distances, not of distances.
  k.SetValue(1, 1, -42);
  t.Check(v.SameSize(k) && WithinTolerance(1e-4, 103.7647, MatchStatistics(v, k, total, max)));

  t.SetSubCase("Findclosest 1");
  CheckICPTestClosest(t, search, {0, 0, 0}, {0, 0, 0});
  t.SetSubCase("Findclosest 2");
  CheckICPTestClosest(t, search, {0, 10, 0}, {0, 10, 0});
  t.SetSubCase("Findclosest 3");
  CheckICPTestClosest(t, search, {10, 10, 10}, {10, 10, 2});

  t.SetSubCase("Tranlate 1");
  CheckICPTestTranslation(t, v, 0, 0, 0);
  t.SetSubCase("Translate 2");
  CheckICPTestTranslation(t, v, -10, 20, 13);

  t.SetSubCase("Rotate 1");
  // Two zero point sets give no direction to align, and the answer must still be the identity.
  std::unique_ptr<TMatrix> r = ProcrustesRotation(TMatrix(3, 3), TMatrix(3, 3));
  t.Check(r->Rows() == 4 && r->Cols() == 4);
  t.Check(MatricesEqual(*r, ICPTestIdentity(), 0.001));
  t.SetSubCase("Rotate 2");
  TMatrix b;
  b.CopyFrom(v);
  r = ProcrustesRotation(v, b);
  t.Check(r->Rows() == 4 && r->Cols() == 4);
  t.Check(MatricesEqual(*r, ICPTestIdentity(), 1e-9));
  t.SetSubCase("Rotate 3");
  // The guard covers a model that did not load. The one displaced point turns the best rotation by
  // about 3.4 degrees: the expected 3 x 3 trace of 2.9964 gives a cosine of 0.9982.
  if (b.Cols() > 1) b.SetValue(1, 1, -42);
  r = ProcrustesRotation(v, b);
  t.Check(r->Rows() == 4 && r->Cols() == 4);
  t.Check(MatricesEqual(
      *r, ICPTestRotation({{0.9982, 0.0569, -0.0209}, {-0.0567, 0.9984, 0.0078}, {0.0213, -0.0066, 0.9998}}), 5e-5));

  TMatrix m;
  t.SetSubCase("CreateRotMatrix 1");
  // Zero angles must give the identity exactly, since sin 0 and cos 0 carry no rounding.
  RotationMatrixXYZ(m, 0, 0, 0);
  t.Check(m.Equals(ICPTestIdentity()));
  t.SetSubCase("CreateRotMatrix 2");
  // Angles are in radians. With 1.1 and 0.3 the first row is (cos 0.3, 0, -sin 0.3) = (0.9553, 0,
  // -0.2955), and row 2, column 1 holds -sin 1.1 = -0.8912.
  RotationMatrixXYZ(m, 1.1, 0.3, 0);
  t.Check(MatricesEqual(m, ICPTestRotation({{0.9553, 0, -0.2955}, {0.2634, 0.4536, 0.8514}, {0.134, -0.8912, 0.4333}}),
                        1e-4));
  t.SetSubCase("CreateRotMatrix 3");
  RotationMatrixXYZ(m, 0.01, -0.3, 0.1);
  t.Check(MatricesEqual(
      m, ICPTestRotation({{0.9506, 0.0954, 0.2955}, {-0.1028, 0.9947, 0.0096}, {-0.293, -0.0395, 0.9553}}), 1e-4));

  t.SetSubCase("Rot3D");
  // The signs follow RotationMatrixXYZ: row 0 ends in -sin 0.1 = -0.0998.
  TMatrix rot = Rot3D(nullptr, 0.2, 0.1, -0.15);
  t.Check(MatricesEqual(
      rot, ICPTestRotation({{0.9838, -0.1487, -0.0998}, {0.1661, 0.9661, 0.1977}, {0.0671, -0.2111, 0.9752}}), 1e-4));
  // The rotation followed by its inverse must bring the points back. Afterwards v holds the
  // leftover differences, so later code cannot use it as coordinates.
  TMatrix before;
  before.CopyFrom(v);
  ApplyTransform(v, rot);
  rot.Invert();
  ApplyTransform(v, rot);
  v.Subtract(before);
  TMatrix zero(before.Rows(), before.Cols());
  t.Check(MatricesEqual(v, zero, 1e-14));
}

// One registration run. The two-element arrays are indexed by step: entry 0 belongs to the first
// registration, entry 1 to the one that continues from it.
struct TICPTestRun {
  const char* SubCase;
  const char* Reference;
  const char* Moving;
  // False: each model moved onto its own principal axes instead.
  bool Rotated;
  double T[3];
  // Converted to radians before use, so 12 degrees becomes 0.2094.
  double AnglesDeg[3];
  double Err[2];
  // Applies to Err; the transforms are compared at a fixed 1e-4.
  double Tolerance[2];
  const char* File[2];
};

// The models and the stored transforms are the project's own (made by the
// suite's data maker); the errors and transforms were computed with an
// independent point-to-point registration (tests/selftest/tools).
const TICPTestRun kICPTestRuns[] = {{"ICP 1 (test_fig00)",
                                     "test_fig00.stl",
                                     "test_fig00.stl",
                                     true,
                                     {0, 0, 0},
                                     {1, 0, 0},
                                     {kICPTestErr[0][0], kICPTestErr[0][1]},
                                     {0.001, 1e-4},
                                     {"test_icp_01_00_tref.m", "test_icp_01_01_tref.m"}},
                                    {"ICP 2 (test_fig06)",
                                     "test_fig06.stl",
                                     "test_fig06.stl",
                                     true,
                                     {1, 2, -3},
                                     {1, 12, -10},
                                     {kICPTestErr[1][0], kICPTestErr[1][1]},
                                     {0.001, 1e-4},
                                     {"test_icp_02_00_tref.m", "test_icp_02_01_tref.m"}},
                                    {"ICP 3 (test_fig06)",
                                     "test_fig06.stl",
                                     "test_fig06.stl",
                                     true,
                                     {-4, 4, -4},
                                     {13, 14, -15},
                                     {kICPTestErr[2][0], kICPTestErr[2][1]},
                                     {0.001, 1e-4},
                                     {"test_icp_03_00_tref.m", "test_icp_03_01_tref.m"}},
                                    {"ICP 4 (test_qmodel)",
                                     "test_qmodel1.stl",
                                     "test_qmodel2.stl",
                                     false,
                                     {0, 0, 0},
                                     {0, 0, 0},
                                     {kICPTestErr[3][0], kICPTestErr[3][1]},
                                     {0.001, 0.001},
                                     {"test_icp_04_00_tref.m", "test_icp_04_01_tref.m"}}};

// Moves the model onto its principal axes; an empty model stays as it is.
void AlignICPTestModel(TSysModel& model) {
  // A single vertex has no principal axes either, so such a model is left alone too.
  if (model.Vertices.Count < 2) return;
  TVector3f centre{};
  TPCAAxes axes{};
  TVector3f values{};
  CalcPCA(model, centre, axes, values);
  TMatrix4x4f m;
  AlignToAxesMatrix(axes, centre, m);
  model.TransformBy(m, true);
}

void RunICPTestMain(TUnitTest& t) {
  t.SetCase("lyICPUnit Main unit");
  constexpr double kDegree = std::numbers::pi / 180;
  for (const TICPTestRun& run : kICPTestRuns) {
    t.SetSubCase(run.SubCase);
    // Loaded afresh for each run, because the transforms below change the models in place.
    TSysModel reference;
    TSysModel moving;
    LoadICPTestModel(reference, run.Reference);
    LoadICPTestModel(moving, run.Moving);
    if (run.Rotated) {
      TMatrix4x4f shift = IdentityMatrix4x4f;
      for (int32_t i = 0; i < 3; ++i) shift[i][3] = static_cast<float>(run.T[i]);
      moving.TransformBy(shift, true);
      // Rot3D is handed the model after the shift, so the shift has to be applied first.
      const TMatrix r =
          Rot3D(&moving, run.AnglesDeg[0] * kDegree, run.AnglesDeg[1] * kDegree, run.AnglesDeg[2] * kDegree);
      TMatrix4x4f r4;
      r.ToMatrix4x4f(r4);
      moving.TransformBy(r4, true);
    } else {
      AlignICPTestModel(reference);
      AlignICPTestModel(moving);
    }
    for (int32_t step = 0; step < 2; ++step) {
      // Starts from the identity in both steps, so found describes the motion of this step alone
      // and is compared with that step's own file.
      TMatrix4x4f found = IdentityMatrix4x4f;
      const double err = RegisterModelICP(&reference, &moving, step == 0 ? 10 : 100, 0.01, 0, found, false, false,
                                          false, TICPUpdateEvent());
      t.Check(WithinTolerance(run.Tolerance[step], run.Err[step], err));
      // The registration hands the model back where it found it; the next
      // step starts from the registered position.
      moving.TransformBy(found, true);
      TMatrix transform;
      transform.FromMatrix4x4f(found);
      // A file that cannot be read leaves this matrix empty; the comparison still runs, so the
      // number of results does not change.
      TMatrix stored;
      try {
        stored.LoadFromFile(TestDataFolder() + run.File[step]);
      } catch (const std::exception&) {
      }
      t.Check(MatricesEqual(transform, stored, 1e-4));
    }
  }
}

}  // namespace

int32_t TestICPCases(bool verbose) { return verbose ? 30 : 29; }

void TestICPName(bool /*verbose*/, std::string& name) { name = "lyICPUnit"; }

void RunTestICP(TUnitTest& collector) {
  collector.BeginUnit("lyICPUnit", TestICPCases(collector.VerboseTest));
  RunICPTestBuildingBlocks(collector);
  if (collector.VerboseTest) RunICPTestMain(collector);
}
