// The axis, lag and scan-head calibration of the calibration component: a
// stepped block is scanned in-process through a known calibration (object
// points into the laser sheet by the linear axis, image points through the
// camera, back to scanner points), one part of the calibration is disturbed
// and CalibrateAxis must find it again; and the report's edge cases.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/FormatText.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationFixture.h"
#include "scanner/calibration/CalibrationTestSupport.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuEvalClassCalAxisUnit.h"
#include "support/PythonCheck.h"

namespace {

using calibtest::MakeCalibration;

// A face of the block: a rectangle through Origin spanned by U and V.
struct TFace {
  TVector3d Origin, U, V;
};

// A stepped block on the object table: upper top at Y 40, lower top at Y
// 29.7 (the 10.3 mm gauge pair), two sides and the front.
const std::vector<TFace> kBlock = {
    {{-15, 40, -15}, {30, 0, 0}, {0, 0, 15}}, {{-15, 29.7, 0}, {30, 0, 0}, {0, 0, 15}},
    {{15, 5, -15}, {0, 24, 0}, {0, 0, 30}},   {{-15, 5, -15}, {0, 24, 0}, {0, 0, 30}},
    {{-15, 5, 15}, {30, 0, 0}, {0, 24, 0}},
};

struct TScan {
  int32_t LagAxis = -1;  // the axis whose reported position lags
  double Lag = 0;
  std::vector<float> LagReferences{0};
  int32_t PointsPerFace = 500;
};

// The linear position that puts P into laser 0's sheet also with a curved
// linear axis (the component's answer is for the straight part), by secants.
double LinearPositionOnSheet(TkuCalibrationComponentA& c, const TVector3d& p, TScanAxisPosition pos) {
  const TkuLaserCalObjBase& laser = *c.LaserModels[0];
  auto off = [&](double linear) {
    pos.Linear = static_cast<float>(linear);
    TVector3d s;
    c.ObjectToScanner(p, pos, s);
    return VectorDot3d(laser.GetNormal(), VectorSub3d(s, laser.GetPlanePoint()));
  };
  double a = c.LinearPositionForPoint(p, 0, pos), b = a + 0.5;
  double fa = off(a), fb = off(b);
  for (int32_t i = 0; i < 8 && std::fabs(fb) > 1e-7 && fb != fa; ++i) {
    const double next = b - fb * (b - a) / (fb - fa);
    a = b, fa = fb;
    b = next, fb = off(b);
  }
  return b;
}

// Adds object point P, measured at axis position Pos through laser 0 and
// camera 0 of calibration Truth, as Measured computes it from the image
// point; the scanner reports Reported.
void AddScanned(TkuCalibrationComponentA& truth, TkuCalibrationComponentA& measured, const TVector3d& p,
                const TScanAxisPosition& pos, const TScanAxisPosition& reported, float lagReference,
                TSysVertexList& list) {
  TVector3d s;
  truth.ObjectToScanner(p, pos, s);
  TVector2d pixel;
  truth.ScannerPointToImage(s, 0, pixel);
  const TVector2f stored{static_cast<float>(pixel.X), static_cast<float>(pixel.Y)};
  TVector3d sm;
  measured.ImageToScanner({stored.X, stored.Y}, 0, sm, 0);
  TSysVertex* v = list.Add(Vector3dTo3f(p));
  v->SetCalibData(0, 0, 0, 0, 0, 0, {}, 0, -1, -1, {});
  auto& data = static_cast<TCalibData&>(*v->Data);
  data.SetImagePoint(stored);
  data.SetCameraIndex(0);
  data.SetLaserIndex(0);
  data.SetAxisPosition(reported);
  data.SetLagReference(lagReference);
  data.SetScannerPoint(Vector3dTo3f(sm));
}

// Scans the block with calibration Truth; the scanner points are those that
// Measured computes from the image points (Measured may be Truth).
void ScanBlock(TkuCalibrationComponentA& truth, TkuCalibrationComponentA& measured, const TScan& scan,
               TSysVertexList& list, uint32_t seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  const float rotations[] = {-0.5f, 0, 0.4f, 0.9f};
  for (float lagReference : scan.LagReferences)
    for (const TFace& face : kBlock)
      for (int32_t n = 0; n < scan.PointsPerFace; ++n) {
        const TVector3d p =
            VectorAdd3d(face.Origin, VectorAdd3d(VectorScale3d(face.U, unit(rng)), VectorScale3d(face.V, unit(rng))));
        TScanAxisPosition pos{rotations[n % 4], 0, 0, 0};
        pos.Linear = static_cast<float>(LinearPositionOnSheet(truth, p, pos));
        TScanAxisPosition reported = pos;
        if (scan.LagAxis == 0) reported.Rotation = static_cast<float>(pos.Rotation + lagReference * scan.Lag);
        if (scan.LagAxis == 1) reported.Linear = static_cast<float>(pos.Linear + lagReference * scan.Lag);
        AddScanned(truth, measured, p, pos, reported, lagReference, list);
      }
}

// Scans the block for the swing and linear axes: with both axes at 0, the
// lines where laser 0's sheet cuts each face (the reference planes come
// from them), and elsewhere points at swing angles of up to 0.4 on both
// sides, most of them on the upper top and the front face, the two faces
// the fit uses.
void ScanBlockAtSwings(TkuCalibrationComponentA& truth, TSysVertexList& list) {
  const TkuLaserCalObjBase& laser = *truth.LaserModels[0];
  // Many turns of the table: each face is cut along many lines, so that the
  // faces, not the sheet's own positions, are the planes found.
  for (const TFace& face : kBlock)
    for (int32_t turn = -7; turn <= 7; ++turn) {
      const TScanAxisPosition pos{0.2f * static_cast<float>(turn), 0, 0, 0};
      auto off = [&](const TVector3d& p) {
        TVector3d s;
        truth.ObjectToScanner(p, pos, s);
        return VectorDot3d(laser.GetNormal(), VectorSub3d(s, laser.GetPlanePoint()));
      };
      // Along V, or along U when the sheet runs along V; the map is rigid,
      // so the distance to the sheet is linear in either.
      for (const bool alongV : {true, false}) {
        const TVector3d& step = alongV ? face.V : face.U;
        const TVector3d& across = alongV ? face.U : face.V;
        int32_t found = 0;
        for (int32_t i = 0; i < 60; ++i) {
          const TVector3d start = VectorAdd3d(face.Origin, VectorScale3d(across, (i + 0.5) / 60));
          const double f0 = off(start), f1 = off(VectorAdd3d(start, step));
          if (std::fabs(f1 - f0) < 1e-6) continue;
          const double t = -f0 / (f1 - f0);
          if (t < 0 || t > 1) continue;
          AddScanned(truth, truth, VectorAdd3d(start, VectorScale3d(step, t)), pos, pos, 0, list);
          ++found;
        }
        if (found > 0) break;
      }
    }
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const float rotations[] = {-0.5f, 0, 0.4f, 0.9f};
  const float swings[] = {-0.4f, -0.2f, 0.2f, 0.4f};
  for (size_t f = 0; f < kBlock.size(); ++f) {
    const TFace& face = kBlock[f];
    const int32_t count = f == 0 || f == 4 ? 3000 : 300;
    for (int32_t n = 0; n < count; ++n) {
      const TVector3d p =
          VectorAdd3d(face.Origin, VectorAdd3d(VectorScale3d(face.U, unit(rng)), VectorScale3d(face.V, unit(rng))));
      TScanAxisPosition pos{rotations[n % 4], 0, swings[(n / 4) % 4], 0};
      pos.Linear = static_cast<float>(LinearPositionOnSheet(truth, p, pos));
      AddScanned(truth, truth, p, pos, pos, 0, list);
    }
  }
}

// A noisy measurement, so that the standard deviation is not nearly 0.
void AddNoise(TSysVertexList& list) {
  std::mt19937 rng(3);
  std::normal_distribution<float> noise(0, 0.05f);
  for (TSysVertex* v : list) {
    auto& data = static_cast<TCalibData&>(*v->Data);
    TVector3f s = data.GetScannerPoint();
    s.X += noise(rng);
    data.SetScannerPoint(s);
  }
}

struct TRun {
  int32_t Result = 0;
  std::string Summary;
  TStringList Report;
  std::string Text() const {
    std::string s;
    for (int32_t i = 0; i < Report.Count(); ++i) s += Report[i] + "\n";
    return s;
  }
};

TRun Calibrate(TkuCalibrationComponentA& c, TSysVertexList& list, int32_t method, int32_t iterations = 2,
               double maxStdDev = 1, bool applyToPoints = false) {
  TRun run;
  run.Result = c.CalibrateAxis(list, method, maxStdDev, iterations, false, applyToPoints, 1.0, run.Summary, run.Report);
  return run;
}

TEST(CalibrateAxis, LagsAreFoundAgain) {
  struct TCase {
    int32_t Method, LagAxis;
    double Lag;
  };
  for (const TCase& t : {TCase{4, 0, 0.002}, TCase{5, 1, -0.03}}) {
    SCOPED_TRACE(t.Method);
    auto c = MakeCalibration();
    TSysVertexList list;
    ScanBlock(*c, *c, {t.LagAxis, t.Lag, {0, 10}}, list);
    c->RotationLag->Lag = c->LinearLag->Lag = 0.5;
    const TRun run = Calibrate(*c, list, t.Method);
    ASSERT_EQ(run.Result, 0) << c->MessageText << "\n" << run.Text();
    const double lag = t.LagAxis == 0 ? c->RotationLag->Lag : c->LinearLag->Lag;
    EXPECT_NEAR(lag, t.Lag, 0.01 * std::fabs(t.Lag));
    EXPECT_LT(c->StdDev, 0.01) << run.Text();
    EXPECT_NE(run.Text().find("Estimated planes : 5"), std::string::npos) << run.Text();
    EXPECT_NE(run.Summary.find(" Lag "), std::string::npos);
    // The same seed gives the same planes and the same lag.
    TRun again = Calibrate(*c, list, t.Method);
    EXPECT_EQ(again.Text(), run.Text());
  }
}

TEST(CalibrateAxis, StdDevIsTheRmsDistanceOfTheMappedPoints) {
  auto c = MakeCalibration();
  TSysVertexList list;
  ScanBlock(*c, *c, {0, 0.002, {0, 10}, 400}, list);
  AddNoise(list);
  // The points are assigned to planes where the axes alone put them.
  TSysVertexList unlagged;
  unlagged.AddListCopy(list);
  c->MapCalibrationPoints(unlagged, -1, 0);
  const TRun run = Calibrate(*c, list, 4, 2, 1, /*applyToPoints=*/true);
  ASSERT_EQ(run.Result, 0) << c->MessageText;
  // Input: the planes (normal, point), then the evaluation points as mapped.
  std::vector<double> input;
  for (const TecPlane& p : c->PlaneExtraction->Planes)
    input.insert(input.end(), {p.Normal.X, p.Normal.Y, p.Normal.Z, p.Point.X, p.Point.Y, p.Point.Z});
  const size_t planeValues = input.size();
  for (TSysVertex *v = list.First, *u = unlagged.First; v != nullptr;
       v = v == list.Last ? nullptr : v->Next, u = u->Next)
    if (static_cast<const TCalibData&>(*v->Data).GetLagReference() > 0)
      input.insert(input.end(), {v->Position().X, v->Position().Y, v->Position().Z, u->Position().X, u->Position().Y,
                                 u->Position().Z});
  const std::string script = std::string(testsupport::kPythonNumberReader) +
                             "planes = np.array(data[:" + std::to_string(planeValues) + R"(]).reshape(-1, 6)
both = np.array(data[)" + std::to_string(planeValues) +
                             R"(:]).reshape(-1, 6)
both = both[(both[:, 1] >= 12) & (both[:, 4] >= 12)]
pts, at = both[:, :3], both[:, 3:]
d = np.stack([(pts - p[3:]) @ p[:3] for p in planes], axis=1)
near = np.abs(np.stack([(at - p[3:]) @ p[:3] for p in planes], axis=1)) < 1.0
one = near.sum(axis=1) == 1
tag = np.where(one, near.argmax(axis=1), -1)
for k in range(len(planes)):
    if 0 < (tag == k).sum() < 200:
        tag[tag == k] = -1
r = d[tag >= 0, tag[tag >= 0]]
print(np.sqrt(np.mean(np.clip(r, -0.2, 0.2) ** 2)))
)";
  TTempDir dir;
  const std::vector<double> rms = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(rms.size(), 1u);
  EXPECT_GT(c->StdDev, 0.02);
  EXPECT_NEAR(c->StdDev, rms[0], 1e-5);
}

TEST(CalibrateAxis, FailuresStillWriteTheReport) {
  auto c = MakeCalibration();
  TSysVertexList list;
  ScanBlock(*c, *c, {0, 0.002, {0, 10}}, list);
  {
    const TRun run = Calibrate(*c, list, 0);
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(c->MessageText, "Can not perform calibrate axis using this method");
    EXPECT_EQ(run.Text(),
              "Calibration failed: Can not perform calibrate axis using this method\nEstimated planes : 0\n\n");
  }
  {
    TSysVertexList empty;
    EXPECT_EQ(Calibrate(*c, empty, 4).Result, -1);
    EXPECT_EQ(c->MessageText, "No calibration points.");
  }
  {
    // A lag whose standard deviation is just at the limit is refused.
    Calibrate(*c, list, 4);
    const double reached = c->StdDev;
    const TRun run = Calibrate(*c, list, 4, 2, reached);
    EXPECT_EQ(run.Result, -1);
    EXPECT_EQ(c->MessageText, Format("Rotation lag calibration was not accurate enough. Standard deviation was "
                                     "%0.4f.",
                                     {reached}));
    EXPECT_EQ(run.Text().find("Calibration failed: " + c->MessageText + "\n"), 0u) << "the reason first";
    EXPECT_NE(run.Text().find("##### Calibration lag axis 0 #####"), std::string::npos);
    EXPECT_NE(run.Text().find("Estimated planes : 5"), std::string::npos);
  }
  {
    // Everything below the calibration object's height: no planes to fit to.
    TSysVertexList low;
    ScanBlock(*c, *c, {0, 0.002, {0, 10}}, low);
    for (TSysVertex* v : low) {
      auto& data = static_cast<TCalibData&>(*v->Data);
      TVector3f s = data.GetScannerPoint();
      s.Y -= 60;
      data.SetScannerPoint(s);
    }
    const TRun run = Calibrate(*c, low, 4);
    EXPECT_EQ(run.Result, -1);
    EXPECT_NE(run.Text().find("Estimated planes : 0"), std::string::npos) << run.Text();
  }
}

TEST(CalibrateAxis, PlaneStatisticsAndSmallPlanes) {
  auto c = MakeCalibration();
  TSysVertexList list;
  ScanBlock(*c, *c, {0, 0.002, {0, 10}}, list);
  AddNoise(list);
  for (bool colour : {false, true}) {
    c->ColourError = colour;
    const TRun run = Calibrate(*c, list, 4, 2, 1, /*applyToPoints=*/true);
    ASSERT_EQ(run.Result, 0) << c->MessageText;
    const std::string text = run.Text();
    int32_t zeros = 0;
    for (size_t at = 0; (at = text.find("mean : 0.00000, std est : 0.0000,", at)) != std::string::npos; ++at) ++zeros;
    // The noise is across the side faces only.
    EXPECT_EQ(zeros, colour ? 2 : 5) << text;
  }
  // A plane of 150 points takes no part.
  std::vector<TecPlane> planes = {{{0, 40, 0}, {0, 1, 0}, 0}, {{15, 0, 0}, {1, 0, 0}, 0}};
  TSysVertexList points;
  for (int32_t i = 0; i < 150; ++i) points.Add({-10 + 0.1f * i, 40, 0});
  for (int32_t i = 0; i < 250; ++i) points.Add({15, 15 + 0.05f * i, 0});
  points.Add({0, 5, 0});
  const std::vector<int32_t> counts = AssignCalibrationPointsToPlanes(*c, &points, planes, 1.0, false);
  EXPECT_EQ(counts, (std::vector<int32_t>{0, 250}));
  EXPECT_EQ(points.First->Tag, -1);
  EXPECT_EQ(points.Last->Tag, -1);
}

// The scanner point that a calibration computes for a pixel of camera 0.
TVector3d Measured(TkuCalibrationComponentA& c, const TVector2d& pixel) {
  TVector3d p;
  c.ImageToScanner(pixel, 0, p, 0);
  return p;
}

TEST(CalibrateAxis, ScanHeadApplyMovesLasersAndCameras) {
  auto c = MakeCalibration();
  const TkuCalibrationComponentA before(*c);
  TEvalScanHeadPos head(*c, "ScanHead Position");
  head.Offset = {0.4, -0.3, 0.2};
  head.Angles = {0.002, -0.001, 0.003};
  head.Apply();
  const TMatrix4x4d m = TEvalScanHeadPos::Transform(head.Offset, head.Angles);
  // What the old head saw at P the moved head sees at M P.
  TkuCalibrationComponentA old(before);
  for (int32_t laser : {0, 1}) {
    const int32_t camera = laser == 0 ? 0 : 3;
    for (const TVector2d& q : {TVector2d{10, 5}, TVector2d{-20, 15}}) {
      TVector3d p;
      old.LaserModels[size_t(laser)]->PlaneToWorld(q, p);
      TVector2d pixel, moved;
      old.ScannerPointToImage(p, camera, pixel);
      c->ScannerPointToImage(PointTransform4x4d(p, m), camera, moved);
      EXPECT_NEAR(moved.X, pixel.X, 1e-6);
      EXPECT_NEAR(moved.Y, pixel.Y, 1e-6);
      TVector3d back;
      c->ImageToScanner(pixel, camera, back, laser);
      calibtest::ExpectNear3(back, PointTransform4x4d(p, m), 1e-6);
    }
    calibtest::ExpectNear3(c->LaserModels[size_t(laser)]->GetPositionWorld(),
                           PointTransform4x4d(old.LaserModels[size_t(laser)]->GetPositionWorld(), m), 1e-6);
  }
}

TEST(CalibrateAxis, ScanHeadPositionIsFoundAgain) {
  for (int32_t method : {11, 12}) {
    SCOPED_TRACE(method);
    auto truth = MakeCalibration();
    // The head was calibrated where it no longer is: its lasers and cameras
    // sit shifted by -Offset. A shift along the table's axis cannot be told
    // from a taller object: the top plane stays where it was measured.
    const TVector3d offset{0.3, 0, 0.25};
    TkuCalibrationComponentA measured(*truth);
    TEvalScanHeadPos disturb(measured, "");
    disturb.Offset = VectorScale3d(offset, -1);
    disturb.Apply();
    TSysVertexList list;
    ScanBlock(*truth, measured, {}, list);
    const TRun run = Calibrate(measured, list, method, 2, 1);
    ASSERT_EQ(run.Result, 0) << measured.MessageText << "\n" << run.Text();
    EXPECT_NE(run.Text().find("##### Calibration scanhead position #####"), std::string::npos);
    EXPECT_NE(run.Summary.find(method == 11 ? " ScanHeadffset " : " ScanHeadOffset "), std::string::npos);
    // Applied: the head measures as the true one does again.
    for (const TVector2d& pixel : {TVector2d{300, 200}, TVector2d{420, 310}})
      calibtest::ExpectNear3(Measured(measured, pixel), Measured(*truth, pixel), 0.01);
  }
}

// The fit of method 8 starts from the axes' initial models; it must reach
// a swing axis off them in position and direction and a tilted straight
// linear axis.
TEST(CalibrateAxis, SwingAndLinearAxesAreFoundAgain) {
  auto truth = MakeCalibration();
  // Laser 0's sheet through the table's axis, so that points with both axes
  // at 0 exist.
  truth->LaserModels[0]->SetD(0);
  calibtest::SetStraightAxesOffModel(*truth);
  const TijSwingAxisBase& swing = *truth->SwingAxis;
  TSysVertexList list;
  ScanBlockAtSwings(*truth, list);
  int32_t references = 0;
  for (TSysVertex* v : list) {
    const TScanAxisPosition pos = static_cast<const TCalibData&>(*v->Data).GetAxisPosition();
    references += std::fabs(pos.Linear) <= 0.01 && pos.Swing == 0;
  }
  ASSERT_GT(references, 5 * 100) << "every face needs its reference line";

  TkuCalibrationComponentA measured(*truth);
  const TRun run = Calibrate(measured, list, 8, 3, 1);
  ASSERT_EQ(run.Result, 0) << measured.MessageText << "\n" << run.Text();
  EXPECT_NE(run.Text().find("##### Calibration swing axis #####"), std::string::npos);
  EXPECT_NE(run.Summary.find(" SwingOffset "), std::string::npos);
  const TijSwingAxisBase& found = *measured.SwingAxis;
  EXPECT_NEAR(found.Offset.X, swing.Offset.X, 0.01) << run.Text();
  EXPECT_NEAR(found.Offset.Y, swing.Offset.Y, 0.01) << run.Text();
  TVector3d a, b;
  found.GetDirection(a);
  swing.GetDirection(b);
  EXPECT_LT(VectorLength3d(VectorCross3d(VectorNormalize3d(a), VectorNormalize3d(b))), 1e-4) << run.Text();
  const TVector3d o = measured.LinearAxis->Orientation;
  EXPECT_NEAR(o.Y / o.X, 0.003, 1e-4);
  EXPECT_NEAR(o.Z / o.X, -0.002, 1e-4);
  EXPECT_LT(measured.StdDev, 0.001);
}

TEST(CalibrateAxis, Laser0IsFoundAgain) {
  auto truth = MakeCalibration();
  TkuCalibrationComponentA measured(*truth);
  TkuLaserCalObjBase& laser = *measured.LaserModels[0];
  laser.SetAlpha(laser.Alpha + 0.0005);
  laser.SetPhi(laser.Phi - 0.0004);
  TSysVertexList list;
  ScanBlock(*truth, measured, {}, list);
  const TRun run = Calibrate(measured, list, 10, 2, 1);
  ASSERT_EQ(run.Result, 0) << measured.MessageText << "\n" << run.Text();
  EXPECT_NEAR(laser.Alpha, truth->LaserModels[0]->Alpha, 1e-4);
  EXPECT_NEAR(laser.Phi, truth->LaserModels[0]->Phi, 1e-4);
}

}  // namespace
