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

#include "geometry/ImageHelpersUnit.h"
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

// Render traces both pictures against the real calibration and writes them to disk, so it must run
// before UsablePictures and Capture read them back. The checks then go stage by stage: which
// pictures are accepted, the view direction, the files written, camera 0's normal map with its
// confidences, and last the reflection map merged from both cameras.
TEST(LightCalibrationTest, MirrorSphereMapsFromTwoCameras) {
  TLightScene scene;
  // The fourth entry names a picture that exists, so only its camera 4, which the scene never
  // makes valid, can rule it out. It also has to stay last: the check on FCurrentCamera below
  // relies on 4 being the final camera tried.
  std::vector<TLightCalibrationPicture> pictures{{scene.Render(0, "RGB_cam0.bmp"), 0},
                                                 {scene.Render(1, "RGB_cam1.bmp"), 1},
                                                 {scene.dir.File("missing.bmp"), 0},
                                                 {scene.dir.File("RGB_cam0.bmp"), 4}};
  TLightCalibration lc;
  lc.Calibration = &scene.calibration;
  // The trailing slash matters, because the file names below are appended to ScratchFolder as
  // plain strings.
  lc.ScratchFolder = scene.dir.File("scratch/");
  const auto usable = lc.UsablePictures(pictures);
  ASSERT_EQ(usable.size(), 2u) << "a missing file and an invalid camera are skipped";
  EXPECT_EQ(lc.FCurrentCamera, 4) << "every picture was current in turn";
  lc.Capture(usable);
  // The fit looks from the last usable picture's camera.
  EXPECT_EQ(lc.FCurrentCamera, 1);
  const TVector3d view = VectorNormalize3d(VectorSub3d(scene.eye[1], kLcCentre));
  // A dot product within 1e-6 of 1 allows the two unit vectors to differ by about 0.08 degrees.
  EXPECT_NEAR(VectorDot3d(Vector3fTo3d(lc.ViewDirection()), view), 1.0, 1e-6);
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
  // Straight up the lighting gives about 60 + 150 = 210 in red and 50 + 15 + 150 = 215 in green,
  // but only 40 + 10 + 150 = 200 in blue. Blue would sit right on the threshold, so it is not
  // compared.
  EXPECT_GT(LcPixel(map0, 0, 8)[1], 200);
  // The normal at theta 135 mirrors the view straight down.
  EXPECT_LT(LcPixel(map0, 0, 24)[2], 80);
  int confident = 0;
  // Column j steps theta by 180 / 32 = 5.625 degrees and row k steps phi by 11.25 degrees. The
  // same (j, k) therefore addresses the cell direction, the 24-bit map and the confidence picture,
  // which has one byte per pixel.
  for (int k = 0; k < 32; ++k)
    for (int j = 0; j < 32; ++j) {
      const TVector3d n = Vector3fTo3d(LightCalibrationCellDirection(j, k));
      const TVector3d p = VectorAdd3d(kLcCentre, VectorScale3d(n, kLcRadius));
      // The cosine is taken from the surface point to the eye, not from the sphere's centre as in
      // the reflection map loop further down. Cells between 0.25 and 0.5 carry a graded confidence
      // and are left unchecked here.
      const double c = VectorDot3d(n, VectorNormalize3d(VectorSub3d(scene.eye[0], p)));
      if (c > 0.5) {
        EXPECT_EQ(conf0.ScanLine(k)[j], 255) << j << " " << k;
        ++confident;
      } else if (c < 0.25) {
        EXPECT_EQ(conf0.ScanLine(k)[j], 0);
        EXPECT_EQ(LcPixel(map0, k, j), (std::array<int, 3>{0, 0, 255})) << "cells not seen are red";
      }
    }
  // Without this count the loop would also pass if no cell ever reached the confident branch.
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
        // A cell of the reflection map stands for a mirrored direction, so the normal that
        // reflects the camera's view into it is the half vector of v and r. Its cosine c is that
        // of half the angle between them: c drops below 0.25 once r lies within about 29 degrees
        // of straight away from the camera.
        const TVector3d n = VectorNormalize3d(VectorAdd3d(v, r));
        const TVector3d p = VectorAdd3d(kLcCentre, VectorScale3d(n, kLcRadius));
        const double c = VectorDot3d(v, n);
        if (c < 0.25) continue;
        if (c <= 0.5) allFull = false;
        // The confidence rises linearly and meets 255 without a jump: c = 0.3 gives 153, and c =
        // 0.5 gives 255.
        const double conf = c > 0.5 ? 255 : std::nearbyint(510 * c);
        // The eye is at a finite distance, so the ray that really strikes p differs a little from
        // -v and its reflection rt from r. The expected colour has to be looked up along rt, since
        // that is what the picture shows at p.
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
      // The disc's edge changes by up to about 20 grey levels per degree, so an error of 0.05
      // degrees would already use up the tolerance of 1. Partly confident cells are left out too;
      // in the cells that remain, each contributing camera weighs 255 and the expected value is a
      // plain mean.
      if (rim || !allFull) continue;
      for (size_t ch = 0; ch < 3; ++ch) EXPECT_NEAR(255.0 * b[ch], sum[ch] / weight, 1.0) << j << " " << k << " " << ch;
      ++compared;
    }
  EXPECT_GT(compared, 150);
}

namespace {

// A reflection map that the fit's model explains exactly, seen by camera 0
// of the scene: B = Kd D(N) + Ks F Lslow(R) with Lslow a dim environment
// (dark below, a saturated disc where the camera looks, so that F = 1 there
// whatever mu) and D the irradiance of its own harmonic coefficients, which
// peaks just under 1. Only such a map pins Ks: the specular map is free per
// cell, so a Ks other than the true one shows only where it drives Lslow
// below 0 or above 1, or D above 1.
struct TLightFitScene {
  // The position of a pair (l, m) in this list, l * l + l + m, is the lm index used in all the
  // coefficient arrays. The Python script below repeats the list and must keep the same order.
  static constexpr std::array<std::array<int, 2>, 9> kLms{
      {{0, 0}, {1, -1}, {1, 0}, {1, 1}, {2, -2}, {2, -1}, {2, 0}, {2, 1}, {2, 2}}};
  // The map's own specular fraction and Fresnel index.
  const float Ks, Mu;
  // Declared before lc, which keeps a pointer to its calibration: members are destroyed in reverse
  // order, so lc goes first.
  TLightScene scene;
  TLightCalibration lc;
  // The coefficients the map was made from: [lm * 6 + channel * 2 + part].
  std::array<double, 54> coefficients{};

  static TVector3d Direction(double theta, double phi) {
    return {std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)};
  }

  explicit TLightFitScene(float ks = 0.5f, float mu = 0.3f) : Ks(ks), Mu(mu) {
    lc.Calibration = &scene.calibration;
    // The fit takes its view direction from the current camera, so this has to agree with eye[0],
    // from which v is computed below.
    lc.FCurrentCamera = 0;
    lc.ImageLight = TPicture(32, 32, 24);
    lc.ImageLslow = lc.ImageDiffuse = lc.ImageBpredicted = lc.ImageLight;
    lc.FKs = Ks;
    lc.FMu = Mu;
    const TVector3d v = VectorNormalize3d(VectorSub3d(scene.eye[0], kLcCentre));
    std::vector<std::array<double, 3>> env(1024);
    // The first pass fills the environment and sums its harmonic coefficients. The map needs a
    // second pass, because the diffuse part of even one cell depends on the coefficients summed
    // over the whole sphere.
    for (int k = 0; k < 32; ++k)
      for (int i = 0; i < 32; ++i) {
        const double theta = i * kLcPi / 32, phi = 2 * kLcPi * k / 32;
        const TVector3d r = Direction(theta, phi);
        const double a = std::acos(std::clamp(VectorDot3d(r, v), -1.0, 1.0)) * 180 / kLcPi;
        const double disc = a <= 12 ? 1.0 : a >= 24 ? 0.0 : 0.5 + 0.5 * std::cos((a - 12) / 12 * kLcPi);
        const double lit = r.Z < -0.3 ? 0.0 : 0.103;
        auto& e = env[static_cast<size_t>(i + 32 * k)];
        // The clamp makes the disc saturate at exactly 1: at its centre the dim part would
        // otherwise come on top of the full disc.
        e = {std::min(1.0, lit * (1 + 0.5 * r.X) + disc), std::min(1.0, lit * (1 + 0.4 * r.Y) + disc),
             std::min(1.0, lit * (1 - 0.3 * r.X) + disc)};
        // The solid angle of a cell is (pi / 32) * (2 pi / 32) * sin(theta), so the row of cells
        // at the pole, theta = 0, adds nothing.
        const double w = 2 * kLcPi * kLcPi / 1024 * std::sin(theta);
        for (size_t j = 0; j < 9; ++j)
          for (size_t c = 0; c < 3; ++c) {
            const auto th = static_cast<float>(theta), ph = static_cast<float>(phi);
            coefficients[j * 6 + c * 2] += w * SphericalHarmonicCos(kLms[j][0], kLms[j][1], th, ph) * e[c];
            // The imaginary part is subtracted because the projection uses the conjugate harmonic.
            // The evaluation of d below takes the real part of coefficient times harmonic, which
            // is why a minus appears there as well.
            coefficients[j * 6 + c * 2 + 1] -= w * SphericalHarmonicSin(kLms[j][0], kLms[j][1], th, ph) * e[c];
          }
      }
    for (int k = 0; k < 32; ++k)
      for (int i = 0; i < 32; ++i) {
        const TVector3d r = Direction(i * kLcPi / 32, 2 * kLcPi * k / 32);
        const TVector3d n = VectorNormalize3d(VectorAdd3d(v, r));
        const auto thetaN = static_cast<float>(std::acos(std::clamp(n.Z, -1.0, 1.0)));
        const auto phiN = static_cast<float>(std::atan2(n.Y, n.X));
        const double f = FresnelRatio(Mu, static_cast<float>(std::acos(std::clamp(VectorDot3d(n, r), -1.0, 1.0))));
        for (size_t c = 0; c < 3; ++c) {
          double d = 0;
          for (size_t j = 0; j < 9; ++j)
            d += SHBandWeight(kLms[j][0]) *
                 (SphericalHarmonicCos(kLms[j][0], kLms[j][1], thetaN, phiN) * coefficients[j * 6 + c * 2] -
                  SphericalHarmonicSin(kLms[j][0], kLms[j][1], thetaN, phiN) * coefficients[j * 6 + c * 2 + 1]);
          // A non-fatal check, since googletest's ASSERT macros cannot be used in a constructor.
          EXPECT_TRUE(d > 0 && d < 1) << "the diffuse part stays inside its clamp";
          const double b = std::min(1.0, (1 - Ks) * d + Ks * f * env[static_cast<size_t>(i + 32 * k)][c]);
          // Channel c counts red, green, blue while the picture stores blue first, so red (c = 0)
          // goes to byte 3 * i + 2. The picture holds b rounded to 8 bits; FReflectionMap gets it
          // unrounded.
          lc.ImageLight.ScanLine(k)[3 * i + 2 - static_cast<int>(c)] = static_cast<uint8_t>(std::nearbyint(255 * b));
          lc.FReflectionMap[static_cast<size_t>(i + 32 * k)][c] = static_cast<float>(b);
        }
      }
  }
};

}  // namespace

// BuildSystems' per-cell terms go to Python, which assembles and solves the equations
// independently. SolveSystems' result is then compared both with that solution and with the
// coefficients the map was made from.
TEST(LightCalibrationTest, CoefficientSolveAgreesWithNumpyAndScipyHarmonics) {
  TLightFitScene f;
  f.lc.FDiffuse.fill(1 - f.Ks);
  ASSERT_TRUE(f.lc.BuildSystems());
  std::vector<double> input;
  // The script reads these numbers strictly in sequence: per cell 2 angles, 18 harmonic values, 54
  // basis products and 3 slow light values, 77 in all. One value more or less would shift
  // everything after it.
  for (int k = 0; k < 32; ++k)
    for (int i = 0; i < 32; ++i) {
      const size_t p = static_cast<size_t>(i + 32 * k);
      input.push_back(i * kLcPi / 32);
      input.push_back(2 * kLcPi * k / 32);
      for (const auto [l, m] : TLightFitScene::kLms) {
        input.push_back(
            SphericalHarmonicCos(l, m, static_cast<float>(i * kLcPi / 32), static_cast<float>(2 * kLcPi * k / 32)));
        input.push_back(
            SphericalHarmonicSin(l, m, static_cast<float>(i * kLcPi / 32), static_cast<float>(2 * kLcPi * k / 32)));
      }
      for (float v : f.lc.FBasisProducts[p]) input.push_back(v);
      for (float v : f.lc.FSlowLight[p]) input.push_back(v);
    }
  // Putting Lslow = s - q.x into x = sum w u Lslow and collecting x on the left gives (I + sum w u
  // q^T) x = sum w u s. That is where the identity added to A before the solve comes from.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
from scipy.special import sph_harm
lms = [(0,0),(1,-1),(1,0),(1,1),(2,-2),(2,-1),(2,0),(2,1),(2,2)]
N = 32
A = np.zeros((3,18,18)); rhs = np.zeros((3,18))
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
        # Coefficients x = (re, im) such that x_re = sum w Yre Lslow and
        # x_im = -sum w Yim Lslow for Lslow = s - (P_re x_re - P_im x_im).
        u = np.concatenate([y[:,0], -y[:,1]])
        q = np.concatenate([P[:,c,0], -P[:,c,1]])
        A[c] += w*np.outer(u, q)
        rhs[c] += w*u*s[c]
print(yerr)
for c in range(3):
    x = np.linalg.lstsq(A[c] + np.eye(18), rhs[c], rcond=None)[0]
    for v in x: print(v)
)";
  const std::vector<double> out = testsupport::RunPythonNumbers(f.scene.dir, script, input);
  ASSERT_EQ(out.size(), 1u + 54u);
  EXPECT_LT(out[0], 1e-5) << "the harmonics agree with scipy's";
  f.lc.SolveSystems();
  for (size_t c = 0; c < 3; ++c)
    for (size_t lm = 0; lm < 9; ++lm)
      for (size_t part = 0; part < 2; ++part) {
        // The two results are laid out differently. For lm = 4, c = 1, part = 1 the fit's index is
        // 24 + 2 + 1 = 27, while the script prints channel by channel, real parts before imaginary
        // ones, which gives 1 + 18 + 9 + 4 = 32.
        const float x = f.lc.FLightCoefficients[lm * 6 + c * 2 + part];
        EXPECT_NEAR(x, out[1 + c * 18 + part * 9 + lm], 1e-4) << c << " " << lm << " " << part;
        // At the map's own Ks and mu the solve gives back the lighting it
        // was made from (up to the map's 8-bit rounding).
        EXPECT_NEAR(x, f.coefficients[lm * 6 + c * 2 + part], 2e-3) << c << " " << lm << " " << part;
      }
}

TEST(LightCalibrationTest, WholeFitLowersTheRmsAndLandsNearKs) {
  const struct { float Ks, Mu; } lightings[] = {{0.5f, 0.3f}, {0.3f, 0.6f}};
  for (const auto& lighting : lightings) {
    SCOPED_TRACE(testing::Message() << "Ks " << lighting.Ks << ", mu " << lighting.Mu);
    TLightFitScene f(lighting.Ks, lighting.Mu);
    std::vector<double> rms;
    // The RMS history is read from the fit's memo lines. If their wording changes, rms stays empty
    // and the size check below fails before front() or back() is used.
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
    // Ks and mu trade against each other through the Fresnel factor where
    // no clamp binds, so mu is not pinned.
    EXPECT_NEAR(f.lc.FKs, lighting.Ks, 0.05);
    EXPECT_NEAR(rms.back(), best, 1e-9) << "the form ends at the best vertex";
  }
}

TEST(LightCalibrationTest, EdgeCases) {
  {
    SCOPED_TRACE("no usable picture: red maps, a zero reflection map, and the fit still ends");
    TLightFitScene f;
    // The fixture has already filled the reflection map with non-zero values, so the zeros
    // expected below show that Capture clears it even when given no pictures.
    f.lc.Capture({});
    for (int k = 0; k < 32; ++k)
      for (int j = 0; j < 32; ++j) {
        EXPECT_EQ(LcPixel(f.lc.NormalMap, k, j), (std::array<int, 3>{0, 0, 255}));
        EXPECT_EQ(f.lc.FReflectionMap[static_cast<size_t>(j + 32 * k)], (std::array<float, 3>{0, 0, 0}));
        EXPECT_EQ(f.lc.ImageConfidence.ScanLine(k)[j], 0);
      }
    // Two iterations are enough, as only an orderly end is asked for here, not a good fit.
    f.lc.GradientMaxIterations = 2;
    f.lc.SimplexMaxIterations = 2;
    EXPECT_NO_THROW(f.lc.Fit());
    EXPECT_EQ(f.lc.FSimplex, nullptr);
  }
  {
    SCOPED_TRACE("Ks = 1: the basis products vanish and the specular map explains B");
    TLightFitScene f;
    f.lc.FKs = 1;
    // Lslow is what remains of B after the diffuse part, divided by Ks F, so each basis product
    // carries the factor Kd. With Kd = 1 - Ks = 0 they all vanish.
    f.lc.FDiffuse = {0, 0, 0};
    ASSERT_TRUE(f.lc.BuildSystems());
    for (const auto& cell : f.lc.FBasisProducts)
      for (float v : cell) EXPECT_EQ(v, 0.0f);
    f.lc.GradientMaxIterations = 2;
    const double v = f.lc.SimplexError(1, f.Mu);
    EXPECT_TRUE(std::isfinite(v));
    // SimplexError answers 100 for parameters it rejects, so a smaller value shows that Ks = 1
    // still belongs to the allowed range.
    EXPECT_LT(v, 100);
  }
  {
    SCOPED_TRACE("grazing cells count from c = 0.25 on, with a confidence below 255");
    const struct {
      float C;
      int32_t Confidence;
    } cells[] = {
        {0.25f, 128},       {std::nextafter(0.25f, 0.0f), -1}, {0.3f, 153}, {0.5f, 255}, {0.75f, 255}, {-0.5f, -1},
        {std::nanf(""), -1}};
    // At exactly 0.25 the product 510 * 0.25 = 127.5 rounds to 128, while the next float below it
    // gives -1, the answer for a cell that does not count. NaN gives -1 too.
    for (const auto& cell : cells) EXPECT_EQ(LightCellConfidence(cell.C), cell.Confidence) << cell.C;
  }
  {
    SCOPED_TRACE("a projection on the right or bottom edge is taken, and its sample clamps to the picture");
    const struct {
      TVector2f Q;
      bool On;
    } points[] = {
        {{1280, 1024}, true},     {{1280, 0}, true},      {{0, 1024}, true},      {{1280.01f, 500}, false},
        {{500, 1024.01f}, false}, {{-0.01f, 500}, false}, {{500, -0.01f}, false}, {{std::nanf(""), 500}, false}};
    for (const auto& point : points)
      EXPECT_EQ(LightPointOnPicture(point.Q, 1280, 1024), point.On) << point.Q.X << " " << point.Q.Y;
    TPicture picture(4, 3, 24);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 4; ++col)
        for (int b = 0; b < 3; ++b) picture.ScanLine(row)[3 * col + b] = static_cast<uint8_t>(10 * row + col + 100 * b);
    // The sampler clamps X to Width - 2 and Y to Height - 2.
    std::array<uint8_t, 3> edge{}, inside{};
    SampleBitmapBilinearBytes(picture, edge, 4, 3);
    SampleBitmapBilinearBytes(picture, inside, 2, 1);
    EXPECT_EQ(edge, inside);
    // Column 4, row 3 clamps to column 2, row 1, so the first byte is 10 * 1 + 2 = 12 and the
    // other two follow in steps of 100.
    EXPECT_EQ(edge, (std::array<uint8_t, 3>{12, 112, 212}));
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
  // Each case gets a fresh fixture, so no evaluation can leave state behind for the next one.
  for (const TCase& c : outside) {
    TLightFitScene f;
    EXPECT_EQ(f.lc.SimplexError(c.Ks, c.Mu), 100) << c.Why;
  }
}
