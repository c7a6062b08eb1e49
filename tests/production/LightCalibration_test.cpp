// The light calibration's maps from rendered pictures of a mirror sphere, and
// the spherical-harmonic lighting fit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "model/curves/voUtilPrivate.h"
#include "platform/Picture.h"
#include "production/LightCalibrationUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuCameraModelBaseUnit.h"
#include "scanner/calibration/kuLaserCalObjBaseUnit.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tests/production/LightCalibrationFixtures.h"

using lightfix::kLcCentre;
using lightfix::kLcPi;
using lightfix::kLcRadius;
using lightfix::LcInDiscRim;
using lightfix::LcLighting;
using lightfix::LcMirror;
using lightfix::TLightScene;

namespace {

// Blue, green, red of a map pixel.
std::array<int, 3> LcPixel(const TPicture& p, int row, int col) {
  const uint8_t* px = p.ScanLine(row) + 3 * col;
  return {px[0], px[1], px[2]};
}

}  // namespace

TEST(LightCalibrationTest, MirrorSphereMapsFromTwoCameras) {
  TLightScene scene;
  std::vector<TLightCalibrationPicture> pictures{{scene.Render(0, "RGB_cam0.bmp"), 0},
                                                 {scene.Render(1, "RGB_cam1.bmp"), 1},
                                                 {scene.dir.File("missing.bmp"), 0},
                                                 {scene.dir.File("RGB_cam0.bmp"), 4}};
  TLightCalibration lc;
  lc.Calibration = &scene.calibration;
  lc.ScratchFolder = scene.dir.File("scratch/");
  const auto usable = lc.UsablePictures(pictures);
  ASSERT_EQ(usable.size(), 2u) << "a missing file and an invalid camera are skipped";
  EXPECT_EQ(lc.FCurrentCamera, 4) << "every picture was current in turn";
  lc.Capture(usable);
  for (const char* name :
       {"RGB_cam0_map.bmp", "RGB_cam0_mapConfidence.bmp", "RGB_cam1_Rmap.bmp", "RGB_cam1_RmapConfidence.bmp", "map.bmp",
        "mapConfidence.bmp", "Rmap.bmp", "RmapConfidence.bmp"})
    EXPECT_TRUE(std::ifstream(lc.ScratchFolder + name).good()) << name;

  // Camera 0 looks along -X: the normal at theta 45, phi 0 (row 0, column 8)
  // mirrors it straight up into the disc.
  const TPicture map0 = TPicture::LoadFromFile(lc.ScratchFolder + "RGB_cam0_map.bmp");
  const TPicture conf0 = TPicture::LoadFromFile(lc.ScratchFolder + "RGB_cam0_mapConfidence.bmp");
  // The disc adds 150 to every channel.
  EXPECT_GT(LcPixel(map0, 0, 8)[2], 200) << "the disc shows in the cell the geometry puts it in";
  EXPECT_GT(LcPixel(map0, 0, 8)[1], 200);
  // The normal at theta 135 mirrors the view straight down.
  EXPECT_LT(LcPixel(map0, 0, 24)[2], 80);
  int confident = 0;
  for (int k = 0; k < 32; ++k)
    for (int j = 0; j < 32; ++j) {
      const TVector3d n = Vector3fTo3d(LightCalibrationCellDirection(j, k));
      const TVector3d p = VectorAdd3d(kLcCentre, VectorScale3d(n, kLcRadius));
      const double c = VectorDot3d(n, VectorNormalize3d(VectorSub3d(scene.eye[0], p)));
      if (c > 0.5) {
        EXPECT_EQ(conf0.ScanLine(k)[j], 255) << j << " " << k;
        ++confident;
      } else if (c < 0.25) {
        EXPECT_EQ(conf0.ScanLine(k)[j], 0);
        EXPECT_EQ(LcPixel(map0, k, j), (std::array<int, 3>{0, 0, 255})) << "cells not seen are red";
      }
    }
  EXPECT_GT(confident, 100);

  // The reflection map against the rendered lighting at the points the cells
  // sample, weighted by the cameras' confidences.
  int compared = 0;
  for (int k = 0; k < 32; ++k)
    for (int j = 0; j < 32; ++j) {
      const TVector3d r = Vector3fTo3d(LightCalibrationCellDirection(j, k));
      std::array<double, 3> sum{};
      double weight = 0;
      bool rim = false, allFull = true;
      for (int cam = 0; cam < 2; ++cam) {
        const TVector3d e = scene.eye[static_cast<size_t>(cam)];
        const TVector3d v = VectorNormalize3d(VectorSub3d(e, kLcCentre));
        const TVector3d n = VectorNormalize3d(VectorAdd3d(v, r));
        const TVector3d p = VectorAdd3d(kLcCentre, VectorScale3d(n, kLcRadius));
        const double c = VectorDot3d(v, n);
        if (c < 0.25) continue;
        if (c <= 0.5) allFull = false;
        const double conf = c > 0.5 ? 255 : std::nearbyint(510 * c);
        const TVector3d rt = LcMirror(VectorNormalize3d(VectorSub3d(p, e)), n);
        rim = rim || LcInDiscRim(rt);
        const std::array<double, 3> g = LcLighting(rt);
        for (size_t ch = 0; ch < 3; ++ch) sum[ch] += conf * g[ch];
        weight += conf;
      }
      const auto& b = lc.FReflectionMap[static_cast<size_t>(j + 32 * k)];
      if (weight == 0) {
        EXPECT_EQ(b, (std::array<float, 3>{0, 0, 0}));
        continue;
      }
      if (rim || !allFull) continue;
      for (size_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(255.0 * b[ch], sum[ch] / weight, 1.0) << j << " " << k << " " << ch;
      ++compared;
    }
  EXPECT_GT(compared, 150);
}

namespace {

// A reflection map made from the fit's own model: Kd D(N) + Ks F Lslow(R)
// with D from real coefficients and a smooth specular map, seen by camera 0
// of the scene.
struct TLightFitScene {
  TLightScene scene;
  TLightCalibration lc;
  std::vector<std::string> memo;
  static constexpr float kKs = 0.5f, kMu = 0.3f;

  TLightFitScene() {
    lc.Calibration = &scene.calibration;
    lc.FCurrentCamera = 0;
    lc.AddMemoLine = [this](const std::string& line) { memo.push_back(line); };
    lc.ImageLight = TPicture(32, 32, 24);
    lc.ImageLslow = lc.ImageDiffuse = lc.ImageBpredicted = lc.ImageLight;
    lc.FKs = kKs;
    lc.FMu = kMu;
    // l = 0 and l = 1, m = 0 terms per channel.
    const double l00[3] = {0.75, 0.7, 0.65}, l10[3] = {0.32, 0.35, 0.38};
    for (int k = 0; k < 32; ++k)
      for (int i = 0; i < 32; ++i) {
        const TLightCalibration::TCellGeometry g = lc.CellGeometry(i, k);
        const TVector3f r = LightCalibrationCellDirection(i, k);
        for (int c = 0; c < 3; ++c) {
          const double d = std::clamp(SHBandWeight(0) * SphericalHarmonicCos(0, 0, g.ThetaN, g.PhiN) * l00[c] +
                                          SHBandWeight(1) * SphericalHarmonicCos(1, 0, g.ThetaN, g.PhiN) * l10[c],
                                      0.0, 1.0);
          // A saturated disc in the specular map, dark elsewhere.
          const double specular = r.Z > 0.8 ? 1.0 : 0.0;
          const double b = std::clamp((1 - kKs) * d + kKs * g.F * specular, 0.0, 1.0);
          lc.ImageLight.ScanLine(k)[3 * i + 2 - c] = static_cast<uint8_t>(std::nearbyint(255 * b));
          lc.FReflectionMap[static_cast<size_t>(i + 32 * k)][static_cast<size_t>(c)] = static_cast<float>(b);
        }
      }
  }
};

}  // namespace

TEST(LightCalibrationTest, CoefficientSolveAgreesWithNumpyAndScipyHarmonics) {
  TLightFitScene f;
  f.lc.FDiffuse = {0.4f, 0.4f, 0.4f};
  ASSERT_TRUE(f.lc.BuildSystems());
  std::vector<double> input;
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < 32; ++i) {
      const size_t p = static_cast<size_t>(i + 32 * k);
      input.push_back(i * kLcPi / 32);
      input.push_back(2 * kLcPi * k / 32);
      for (const auto [l, m] :
           std::vector<std::array<int, 2>>{{0, 0}, {1, -1}, {1, 0}, {1, 1}, {2, -2}, {2, -1}, {2, 0}, {2, 1}, {2, 2}}) {
        input.push_back(
            SphericalHarmonicCos(l, m, static_cast<float>(i * kLcPi / 32), static_cast<float>(2 * kLcPi * k / 32)));
        input.push_back(
            SphericalHarmonicSin(l, m, static_cast<float>(i * kLcPi / 32), static_cast<float>(2 * kLcPi * k / 32)));
      }
      for (float v : f.lc.FBasisProducts[p]) input.push_back(v);
      for (float v : f.lc.FSlowLight[p]) input.push_back(v);
    }
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.special import sph_harm
lms = [(0,0),(1,-1),(1,0),(1,1),(2,-2),(2,-1),(2,0),(2,1),(2,2)]
N = 32
Are = np.zeros((3,9,9)); Aim = np.zeros((3,9,9)); bre = np.zeros((3,9)); bim = np.zeros((3,9))
yerr = 0.0
for p in range(N*N):
    th = num(); ph = num()
    w = 2*np.pi**2/N**2*np.sin(th)
    y = np.array([[num(), num()] for _ in range(9)])
    for j,(l,m) in enumerate(lms):
        ref = sph_harm(m, l, ph, th)
        # The companion table answers the real value for m = 0 and the
        # opposite sign for l = 1, m = -1.
        im = ref.real if m == 0 else (-ref.imag if (l, m) == (1, -1) else ref.imag)
        yerr = max(yerr, abs(y[j,0]-ref.real), abs(y[j,1]-im))
    P = np.array([num() for _ in range(54)]).reshape(9,3,2)
    s = np.array([num() for _ in range(3)])
    for c in range(3):
        Are[c] += w*(np.outer(y[:,0], P[:,c,0]) + np.outer(y[:,1], P[:,c,1]))
        Aim[c] += w*(np.outer(y[:,0], P[:,c,1]) - np.outer(y[:,1], P[:,c,0]))
        bre[c] += w*y[:,0]*s[c]
        bim[c] += -w*y[:,1]*s[c]
print(yerr)
for c in range(3):
    xr = np.linalg.lstsq(Are[c] + np.eye(9), bre[c], rcond=None)[0]
    for j in range(9): print(xr[j])
    # Nothing regularises the imaginary system, and the companion table
    # makes its columns of orders m and -m dependent.
    print(np.linalg.matrix_rank(Aim[c]))
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(f.scene.dir, script, input);
  ASSERT_EQ(out.size(), 1u + 30u);
  EXPECT_LT(out[0], 1e-5) << "the harmonics agree with scipy's";
  f.lc.SolveSystems();
  for (size_t c = 0; c < 3; ++c) {
    for (size_t lm = 0; lm < 9; ++lm)
      EXPECT_NEAR(f.lc.FLightCoefficients[lm * 6 + c * 2], out[1 + c * 10 + lm], 1e-4) << c << " " << lm;
    EXPECT_LT(out[1 + c * 10 + 9], 9) << "the imaginary system is rank-deficient";
  }
}

TEST(LightCalibrationTest, WholeFitLowersTheRmsAndLandsNearKs) {
  TLightFitScene f;
  std::vector<double> rms;
  f.lc.AddMemoLine = [&](const std::string& line) {
    const std::string key = "RMS(B_input, B_predicted) = ";
    if (line.rfind(key, 0) == 0) rms.push_back(std::stod(line.substr(key.size())));
  };
  f.lc.Fit();
  EXPECT_EQ(f.lc.FSimplex, nullptr);
  EXPECT_EQ(f.lc.FGradientSolver, nullptr);
  ASSERT_GE(rms.size(), 2u);
  const double best = *std::min_element(rms.begin(), rms.end());
  EXPECT_LT(best, 0.5 * rms.front()) << "the fit lowers the RMS below its first evaluation";
  EXPECT_LT(best, 0.005);
  // The error is nearly flat in Ks over a band around the true value on
  // this map, so the last evaluation lands only near it.
  EXPECT_NEAR(f.lc.FKs, TLightFitScene::kKs, 0.15);
}

TEST(LightCalibrationTest, EdgeCases) {
  {
    SCOPED_TRACE("no usable picture: red maps, a zero reflection map, and the fit still ends");
    TLightFitScene f;
    f.lc.Capture({});
    for (int k = 0; k < 32; ++k)
      for (int j = 0; j < 32; ++j) {
        EXPECT_EQ(LcPixel(f.lc.NormalMap, k, j), (std::array<int, 3>{0, 0, 255}));
        EXPECT_EQ(f.lc.FReflectionMap[static_cast<size_t>(j + 32 * k)], (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(f.lc.ImageConfidence.ScanLine(k)[j], 0);
      }
    f.lc.GradientMaxIterations = 2;
    f.lc.SimplexMaxIterations = 2;
    EXPECT_NO_THROW(f.lc.Fit());
    EXPECT_EQ(f.lc.FSimplex, nullptr);
  }
  {
    SCOPED_TRACE("Ks = 1: the basis products vanish and the specular map explains B");
    TLightFitScene f;
    f.lc.FKs = 1;
    f.lc.FDiffuse = {0, 0, 0};
    ASSERT_TRUE(f.lc.BuildSystems());
    for (const auto& cell : f.lc.FBasisProducts)
      for (float v : cell) EXPECT_EQ(v, 0.0f);
    f.lc.GradientMaxIterations = 2;
    const double v = f.lc.SimplexError(1, TLightFitScene::kMu);
    EXPECT_TRUE(std::isfinite(v));
    EXPECT_LT(v, 100);
  }
  struct TCase {
    double Ks, Mu;
    const char* Why;
  };
  const TCase outside[] = {{1.0001, 0.5, "Ks above 1"},
                           {-0.01, 0.5, "Ks below 0"},
                           {0.5, 1.01, "mu above 1"},
                           {0.5, -1e-6, "mu below 0"},
                           {std::nan(""), 0.5, "Ks not a number"},
                           {0, 0.5, "Ks = 0 divides by zero"}};
  for (const TCase& c : outside) {
    TLightFitScene f;
    EXPECT_EQ(f.lc.SimplexError(c.Ks, c.Mu), 100) << c.Why;
  }
}
