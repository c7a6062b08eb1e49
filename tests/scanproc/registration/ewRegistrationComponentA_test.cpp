// The stereo-data registration: a moved copy found again from the identity
// and from picked points, the destination searched in place, two simulator
// scans of one object placed twice on the table, the sampling step and the
// normal test, and the failures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "RegistrationFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/SimulatorScanFixtures.h"
#include "scanproc/kuTriangulateNeighbourComponentA.h"
#include "scanproc/registration/ewRegistrationComponentA.h"
#include "support/TempDir.h"
#include "tests/scanproc/DieCastFixtures.h"

namespace {

struct TMovedSphere {
  TSysModel Fixed, Moving;
  TMatrix4x4f Truth;
  TMovedSphere(double degrees, TVector3f shift) {
    regtest::MakeBumpySphere(Fixed, 40, 60);
    Moving.Assign(Fixed);
    Truth = regtest::RigidTransform({0.3f, 1, 0.2f}, degrees, shift);
    dietest::Move(Moving, Truth);
  }
};

// Every vertex flag, then every facet flag.
std::vector<uint32_t> FlagsOf(TSysModel& m) {
  std::vector<uint32_t> all;
  for (const TSysVertex* v : m.Vertices) all.push_back(v->Flags);
  for (const TSysFacet* f : m.Facets) all.push_back(f->Flags);
  return all;
}

// Takes the cap above z = 12 off the sphere: an open rim gives the boundary
// marks something to mark.
void CutTheCap(TSysModel& m) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  std::vector<TSysFacet*> cap;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Position().Z + f->Vertex[1]->Position().Z + f->Vertex[2]->Position().Z > 3 * 12.0f)
      cap.push_back(f);
  for (TSysFacet* f : cap) m.DeleteFacet(f, /*DeleteIsolatedVertices=*/true);
}

TEST(EwRegistration, FindsASmallMotionFromTheIdentity) {
  TMovedSphere s(3, {0.4f, -0.3f, 0.2f});
  const auto before = dietest::Positions(s.Fixed);
  TewRegistrationComponentA reg;
  reg.OModel = &s.Moving;
  reg.Destination = &s.Fixed;
  reg.MaxIterations = 30;
  reg.SamplePercentage = 25;
  ASSERT_EQ(reg.Execute(), 0);
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(s.Moving), before), 0.01);
  // The transform is the inverse of the motion, and the statistics are of
  // the registered result.
  const regtest::TPoseError e = regtest::PoseError(MatrixMultiply4x4f(reg.Transform, s.Truth), IdentityMatrix4x4f);
  EXPECT_LT(e.Degrees, 0.05);
  EXPECT_LT(e.Shift, 0.01);
  EXPECT_LT(std::fabs(reg.MeanAbs), 0.01);
}

// Without the quality check the fit runs on the output model's points alone
// (no moving copy); centred on match points it must find the same transform
// to the bit as the run that copies the model.
TEST(EwRegistration, SameTransformWithAndWithoutTheMovingCopy) {
  TMatrix4x4f found[2];
  for (int qc = 0; qc < 2; ++qc) {
    TMovedSphere s(3, {0.4f, -0.3f, 0.2f});
    TewRegistrationComponentA reg;
    reg.OModel = &s.Moving;
    reg.Destination = &s.Fixed;
    reg.MaxIterations = 4;
    reg.SamplePercentage = 25;
    reg.RoughRegistrationOn = false;
    reg.InputMatchPoint = {1.5f, -0.7f, 2.25f};
    reg.DestMatchPoint = {1.25f, -0.5f, 2};
    reg.CalculateQC = qc == 1;
    ASSERT_EQ(reg.Execute(), 0);
    found[qc] = reg.Transform;
  }
  EXPECT_EQ(std::memcmp(&found[0], &found[1], sizeof found[0]), 0);
}

// Where a copy would hold the destination as it is (no match point, no
// selection, nothing flagged), the destination itself is searched: the
// same transform to the bit as through a copy (which a cube built
// beforehand asks for), and the destination left as it was found, its
// flags as they were and no cube, also after a failure. An open rim gives
// the boundary marks something to mark.
TEST(EwRegistration, DestinationSearchedInPlaceIsLeftAsFound) {
  TMatrix4x4f found[2];
  for (int copied = 0; copied < 2; ++copied) {
    TMovedSphere s(3, {0.4f, -0.3f, 0.2f});
    CutTheCap(s.Fixed);
    // Bits that the boundary test clears or sets on vertices.
    int n = 0;
    for (TSysVertex* v : s.Fixed.Vertices)
      if (n++ % 7 == 0) v->Flags |= 0x102;
    for (TSysFacet* f : s.Fixed.Facets)
      if (n++ % 5 == 0) f->Flags |= 0x04;
    if (copied == 1) s.Fixed.Facets.GetSearchCube();
    const std::vector<uint32_t> before = FlagsOf(s.Fixed);
    TewRegistrationComponentA reg;
    reg.OModel = &s.Moving;
    reg.Destination = &s.Fixed;
    reg.MaxIterations = 4;
    reg.SamplePercentage = 25;
    reg.CalculateQC = false;
    ASSERT_EQ(reg.Execute(), 0);
    found[copied] = reg.Transform;
    EXPECT_EQ(FlagsOf(s.Fixed), before);
    if (copied == 1) continue;
    EXPECT_EQ(s.Fixed.Facets.SearchCube, nullptr);
    // A run that fails after the marks were made puts them back as well.
    TSysModel far;
    far.Assign(s.Moving);
    dietest::Move(far, regtest::RigidTransform({1, 0, 0}, 0, {100, 0, 0}));
    reg.OModel = &far;
    EXPECT_THROW(reg.Execute(), std::exception);
    EXPECT_EQ(FlagsOf(s.Fixed), before);
    EXPECT_EQ(s.Fixed.Facets.SearchCube, nullptr);
  }
  EXPECT_EQ(std::memcmp(&found[0], &found[1], sizeof found[0]), 0);
}

// The quality check runs on the caller's destination itself: it must leave
// every flag as it found it, or a later registration onto the same open
// destination takes the check's boundary marks for its own and drops those
// facets from its copy, which gives another pose than onto a clean one.
TEST(EwRegistration, TheQualityCheckLeavesTheDestinationAsFound) {
  auto registerOnto = [](TSysModel& destination, TSysModel& moving, bool qc) {
    TewRegistrationComponentA reg;
    reg.OModel = &moving;
    reg.Destination = &destination;
    reg.MaxIterations = 4;
    reg.SamplePercentage = 25;
    reg.CalculateQC = qc;
    EXPECT_EQ(reg.Execute(), 0);
    return reg.Transform;
  };
  TMovedSphere clean(3, {0.4f, -0.3f, 0.2f});
  CutTheCap(clean.Fixed);
  const TMatrix4x4f expected = registerOnto(clean.Fixed, clean.Moving, false);

  TMovedSphere checked(3, {0.4f, -0.3f, 0.2f});
  CutTheCap(checked.Fixed);
  const std::vector<uint32_t> before = FlagsOf(checked.Fixed);
  TSysModel first;
  first.Assign(checked.Moving);
  registerOnto(checked.Fixed, first, true);
  EXPECT_EQ(FlagsOf(checked.Fixed), before);
  const TMatrix4x4f again = registerOnto(checked.Fixed, checked.Moving, false);
  EXPECT_EQ(std::memcmp(&again, &expected, sizeof expected), 0);
}

TEST(EwRegistration, RoughStageFromPickedPointsTurnsALargeMotionBack) {
  TSysModel cast, die;
  dietest::MakeCast(cast, false);
  dietest::MakeCast(die, true);
  const auto place = dietest::Positions(die);
  const TMatrix4x4f truth = regtest::RigidTransform({0, 1, 0}, 70, {1.5f, 0.5f, -1});
  dietest::Move(die, truth);
  TewRegistrationComponentA reg;
  reg.OModel = &die;
  reg.Destination = &cast;
  reg.MaxIterations = 20;
  reg.SamplePercentage = 50;
  // The stump's top on both, as a user would pick it.
  reg.DestMatchPoint = {0, static_cast<float>(dietest::CastHeight(0, 0)), 0};
  reg.InputMatchPoint = PointTransform4x4f(reg.DestMatchPoint, truth);
  ASSERT_EQ(reg.Execute(), 0);
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(die), place), 0.05);
}

// Two turntable scans of one bumpy object: the second with the object
// turned on the table (the table runs 3 degrees past every reported angle,
// so the views sample the surface anew) and then moved as a whole, with
// other noise. Registered on the stereo points of the first.
TEST(EwRegistration, SecondTablePlacementOfASimulatorScanOnStereoPoints) {
  constexpr double kTurn = 3, kRadius = 12, kNoise = 0.01;
  const double place[6] = {1.0, -0.5, 1.5, 0.4, -0.3, 0.25};  // Rx, Ry, Rz (degrees), shift
  std::string options = "--seed 9";
  for (int view = 1; view <= 8; ++view) {
    const std::string v = std::to_string(view);
    options += " --axis-error " + v + ":" + std::to_string(kTurn) + ",0 --view-error " + v + ":";
    for (int k = 0; k < 6; ++k) options += (k ? "," : "") + std::to_string(place[k]);
  }
  TTempDir dir;
  const std::string first = dir.Path().string() + "/first", second = dir.Path().string() + "/second";
  const std::string out = scantest::RunSimulatorScans({first, second}, kRadius, kNoise, true, {"", options});
  TSysModel fixed, moving;
  ASSERT_TRUE(scantest::LoadScanPoints(first + "/points.txt", fixed)) << out;
  ASSERT_TRUE(scantest::LoadScanPoints(second + "/points.txt", moving)) << out;
  for (auto [model, work] : {std::pair{&fixed, first}, std::pair{&moving, second}}) {
    TkuTriangulateNeighbourComponentA mesh;
    mesh.CalibrationFile = work + "/Calibration.xml";
    mesh.OModel = model;
    ASSERT_EQ(mesh.Execute(), 0) << mesh.MessageText;
    ASSERT_GT(model->Facets.Count, 5000);
  }
  // Where the second scan's points lie on the object: the table's lag is a
  // turn about Y by the lag, then comes the placement (Rz Ry Rx, shift).
  constexpr double k = regtest::kPi / 180;
  auto turn = [](double degrees, int axis) {
    const double c = std::cos(degrees * k), s = std::sin(degrees * k);
    TMatrix4x4d m = IdentityMatrix4x4d;
    const int a = (axis + 1) % 3, b = (axis + 2) % 3;
    m[a][a] = c;
    m[a][b] = -s;
    m[b][a] = s;
    m[b][b] = c;
    return m;
  };
  TMatrix4x4d placement =
      MatrixMultiply4x4d(turn(place[2], 2), MatrixMultiply4x4d(turn(place[1], 1), turn(place[0], 0)));
  placement = MatrixMultiply4x4d(placement, turn(kTurn, 1));
  for (int i = 0; i < 3; ++i) placement[i][3] = place[3 + i];
  TMatrix4x4d back = placement;
  ASSERT_TRUE(MatrixInvert4x4d(back));
  std::vector<TVector3d> truth;
  for (TSysVertex* v : moving.Vertices) truth.push_back(PointTransform4x4d(Vector3fTo3d(v->Position()), back));
  auto rms = [&] {
    double sum = 0;
    size_t i = 0;
    for (TSysVertex* v : moving.Vertices)
      sum += VectorSqrLength3d(VectorSub3d(Vector3fTo3d(v->Position()), truth[i++]));
    return std::sqrt(sum / static_cast<double>(truth.size()));
  };
  ASSERT_GT(rms(), 0.5);

  TewRegistrationComponentA reg;
  reg.OModel = &moving;
  reg.Destination = &fixed;
  reg.OnlyStereoPoints = true;
  reg.CutOff = 3;
  reg.MaxIterations = 30;
  ASSERT_EQ(reg.Execute(), 0) << reg.MessageText;
  EXPECT_LT(rms(), 0.03);
  EXPECT_GT(reg.ActiveCount, 500);
  EXPECT_LT(reg.MeanAbs, 0.05);
}

// The residuals of samples above, below and on a plate and out of reach,
// and the analytic derivatives against central differences on the sphere.
TEST(EwRegistration, ResidualsAndTheirDerivatives) {
  TSysModel plate, samples;
  const float pz[] = {0.3f, -0.2f, 0, 5};
  TSysVertex* p0 = plate.AddVertex({-20, -20, 0});
  TSysVertex* p1 = plate.AddVertex({20, -20, 0});
  TSysVertex* p2 = plate.AddVertex({20, 20, 0});
  TSysVertex* p3 = plate.AddVertex({-20, 20, 0});
  plate.AddFacet(p0, p1, p2);
  plate.AddFacet(p0, p2, p3);
  plate.RecalcNormals(nullptr, true, true);
  for (float z : pz) samples.AddVertex({1, 2, z})->Tag = 0;
  // Not a sample: takes no residual.
  samples.AddVertex({3, 3, 0.5f})->Tag = 1;
  TEvalRegistration eval(samples, 4, plate);
  eval.CutOff = 1;
  TResiduals r(4);
  TdResid_da j(4, std::vector<double>(6));
  eval.ComputeResidualsAndDerivatives(TParameterVector(6, 0.0), r, j);
  const double expected[] = {0.3, -0.2, 0, 0};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(r[i], expected[i], 1e-6) << i;
    // The signed residual grows with the height either side; samples on
    // the plate or out of reach pull nowhere.
    const bool pulls = expected[i] != 0;
    EXPECT_NEAR(j[i][5], pulls ? 1 : 0, 1e-6) << i;
    EXPECT_NEAR(j[i][0], pulls ? 2 : 0, 1e-5) << i;
  }

  TMovedSphere s(2, {0.2f, 0.1f, -0.1f});
  for (TSysVertex* v : s.Moving.Vertices) v->Tag = 0;
  const int32_t n = s.Moving.Vertices.Count;
  TEvalRegistration sphere(s.Moving, n, s.Fixed);
  sphere.CutOff = 5;
  const TParameterVector at = {0.01, -0.02, 0.015, 0.05, -0.03, 0.02};
  TResiduals base(static_cast<size_t>(n)), up(base), down(base);
  TdResid_da analytic(static_cast<size_t>(n), std::vector<double>(6));
  sphere.ComputeResidualsAndDerivatives(at, base, analytic);
  int32_t agree = 0, rows = 0;
  std::vector<std::vector<double>> numeric(static_cast<size_t>(n), std::vector<double>(6));
  for (size_t k = 0; k < 6; ++k) {
    TParameterVector a = at, b = at;
    // Steps that move the points about 0.002 mm.
    const double h = k < 3 ? 1e-4 : 2e-3;
    a[k] += h;
    b[k] -= h;
    sphere.ComputeResiduals(a, up);
    sphere.ComputeResiduals(b, down);
    for (size_t i = 0; i < up.size(); ++i) numeric[i][k] = (up[i] - down[i]) / (2 * h);
  }
  for (size_t i = 0; i < numeric.size(); ++i) {
    if (base[i] == 0) continue;
    ++rows;
    bool same = true;
    for (size_t k = 0; k < 6; ++k)
      same = same && std::fabs(numeric[i][k] - analytic[i][k]) < 0.02 * (1 + std::fabs(analytic[i][k]));
    agree += same;
  }
  // Rows whose nearest facet changes within the difference step may differ.
  EXPECT_GT(rows, n / 2);
  EXPECT_GT(agree, rows * 98 / 100);
}

TEST(EwRegistration, SamplingStepAndNormalTest) {
  // Moved a little, so that the fit has residuals, but every vertex stays
  // within the cut-off.
  TMovedSphere s(0.3, {0.05f, 0, 0});
  const int32_t all = s.Moving.Vertices.Count;
  struct TCase {
    double Percentage, NormalCheck;
    int32_t Expected;
  } cases[] = {
      {100, -2, all},
      {150, -2, all},
      {-5, -2, all},
      {50, -2, (all + 1) / 2},
      {34, -2, (all + 1) / 2},
      // Nearly identical surfaces: every normal agrees within 90 degrees.
      {100, 0, all},
      // No vertex normal can lie above a dot product of 1.
      {100, 1, 0},
  };
  for (const TCase& c : cases) {
    TSysModel moving;
    moving.Assign(s.Moving);
    TewRegistrationComponentA reg;
    reg.OModel = &moving;
    reg.Destination = &s.Fixed;
    reg.SamplePercentage = c.Percentage;
    reg.NormalCheck = c.NormalCheck;
    reg.MaxIterations = 1;
    reg.CalculateQC = false;
    if (c.Expected == 0) {
      // Nothing to fit: the optimiser refuses rather than return a start.
      EXPECT_THROW(reg.Execute(), Exception);
    } else {
      ASSERT_EQ(reg.Execute(), 0);
    }
    EXPECT_EQ(reg.ActiveCount, c.Expected) << c.Percentage << " % with normal check " << c.NormalCheck;
  }
}

// A flat patch leaves the in-plane motions free, so its normal equations
// are singular. Lying on the destination, the model is at rest and keeps
// its place; lifted off it, there is no fit and the run is refused with the
// model where it was.
TEST(EwRegistration, SingularFitOnlyAtRest) {
  TSysModel plane;
  dietest::MakeHeightField(
      plane, [](double, double) { return 0.0; }, [](double, double, double) { return true; }, 5, 0.5);
  for (const float lift : {0.0f, 0.1f}) {
    TSysModel moving;
    moving.Assign(plane);
    dietest::Move(moving, regtest::RigidTransform({1, 0, 0}, 0, {0, lift, 0}));
    const auto before = dietest::Positions(moving);
    TewRegistrationComponentA reg;
    reg.OModel = &moving;
    reg.Destination = &plane;
    reg.SamplePercentage = 100;
    reg.CalculateQC = false;
    if (lift == 0) {
      ASSERT_EQ(reg.Execute(), 0);
      EXPECT_EQ(std::memcmp(&reg.Transform, &IdentityMatrix4x4f, sizeof reg.Transform), 0);
    } else {
      try {
        reg.Execute();
        ADD_FAILURE() << "a lifted flat patch was registered";
      } catch (const Exception& e) {
        EXPECT_NE(ExceptionMessage(e).find("undetermined"), std::string::npos) << ExceptionMessage(e);
      }
    }
    EXPECT_EQ(dietest::RmsBetween(dietest::Positions(moving), before), 0) << "lift " << lift;
  }
}

TEST(EwRegistration, Failures) {
  TewRegistrationComponentA reg;
  EXPECT_EQ(reg.Execute(), 1);
  EXPECT_EQ(reg.MessageText, "output model is nil");

  TMovedSphere s(1, {0.1f, 0, 0});
  auto message = [](const std::function<void()>& run) {
    try {
      run();
    } catch (const std::exception& e) {
      return ExceptionMessage(e);
    }
    return std::string("no exception");
  };
  // Stereo points asked for a moving model without scan data.
  reg.OModel = &s.Moving;
  reg.Destination = &s.Fixed;
  reg.OnlyStereoPoints = true;
  const auto unmoved = dietest::Positions(s.Moving);
  EXPECT_EQ(message([&] { reg.Execute(); }), "No extended data present in input model.");
  EXPECT_EQ(dietest::RmsBetween(dietest::Positions(s.Moving), unmoved), 0);

  // A share of 0 gives no sampling step: refused before anything moves.
  reg.OnlyStereoPoints = false;
  for (double percentage : {0.0, std::nan("")}) {
    reg.SamplePercentage = percentage;
    EXPECT_EQ(message([&] { reg.Execute(); }), "The sample percentage must not be 0: no vertex would be sampled.");
    EXPECT_EQ(dietest::RmsBetween(dietest::Positions(s.Moving), unmoved), 0);
  }
  // No sample within the cut-off: refused rather than an identity fit.
  TSysModel far;
  far.Assign(s.Moving);
  dietest::Move(far, regtest::RigidTransform({1, 0, 0}, 0, {100, 0, 0}));
  reg.OModel = &far;
  reg.SamplePercentage = 10;
  EXPECT_EQ(message([&] { reg.Execute(); }), "No points to register within the cut-off distance.");

  TSysModel empty;
  EXPECT_EQ(message([&] { TewRegistrationComponentA::MarkStereoFacets(empty); }), "Failed to register models.");
  TSysModel plain;
  plain.Assign(s.Fixed);
  EXPECT_EQ(message([&] { TewRegistrationComponentA::MarkStereoFacets(plain); }), "No extended scan data present.");
  // Scan data everywhere, but only single-camera points.
  for (TSysVertex* v : plain.Vertices) v->SetScanData({0, 0, 1}, 20);
  EXPECT_EQ(message([&] { TewRegistrationComponentA::MarkStereoFacets(plain); }), "No facets with stereo points.");
}

}  // namespace
