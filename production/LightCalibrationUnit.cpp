/*
 * Turns camera pictures of a reflecting sphere into 32 x 32 angular maps and fits a diffuse plus
 * specular light model to them. Callers filter the pictures with UsablePictures, then run Capture,
 * then Fit. Capture leaves raw averages in FReflectionMap and a smoothed picture in ImageLight;
 * the fit needs both, the picture to build its linear systems and the averages to score its
 * prediction. Each simplex step sets FKs, FMu and FDiffuse, rebuilds and solves the systems,
 * refines the coefficients and returns an RMS error. FCurrentCamera is shared state too, since it
 * fixes the view direction used by the whole fit.
 */
#include "production/LightCalibrationUnit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <system_error>

#include "foundation/math/lyLaPackUnit.h"
#include "foundation/math/voDownhillSimplexUnit.h"
#include "foundation/math/wyAngleUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "geometry/ImageHelpersUnit.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "production/RegisteredPictureNameUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanproc/quality/voConjugatedGradientMethodUnit.h"

namespace {

constexpr int32_t kLightN = TLightCalibration::kMapSize;
constexpr double kLightPi = std::numbers::pi;

// (l, m) of harmonic lm = l (l + 1) + m.
constexpr std::array<std::array<int32_t, 2>, 9> kLightHarmonics{
    {{0, 0}, {1, -1}, {1, 0}, {1, 1}, {2, -2}, {2, -1}, {2, 0}, {2, 1}, {2, 2}}};

// Solid angle of a cell, sin(theta) dtheta dphi with steps pi / 32 and 2 pi / 32. It depends on
// the theta index alone: 0 at i = 0, about 0.0193 at i = 16. Over all 1024 cells the weights add
// up to about 12.556, close to 4 pi, so weighted sums stand for integrals over the sphere.
double LightCellWeight(int32_t i) {
  return 2.0 * kLightPi * kLightPi / (kLightN * kLightN) * std::sin(i * kLightPi / kLightN);
}

// Takes blue, green, red in that order and writes three bytes with no range check, so the picture
// must be 24-bit and row and col inside it.
void SetLightPixel(TPicture& p, int32_t row, int32_t col, const std::array<uint8_t, 3>& bgr) {
  uint8_t* px = p.ScanLine(row) + 3 * col;
  px[0] = bgr[0];
  px[1] = bgr[1];
  px[2] = bgr[2];
}

// Rounds before the cast and clamps to 0..255, so an overshoot such as 260 becomes 255 instead of
// wrapping to 4.
uint8_t LightByte(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

TPicture NewLightMap24() {
  TPicture p(kLightN, kLightN, 24);
  return p;
}

TPicture NewLightConfidence() {
  TPicture p(kLightN, kLightN, 8);
  p.Palette().assign(256, 0);
  // Repeats the index in all three colour bytes, so confidence 128 shows as 0x808080, a mid grey.
  for (uint32_t i = 0; i < 256; ++i) p.Palette()[i] = i | (i << 8) | (i << 16);
  return p;
}

// The evaluator of the coefficient error (value and central-difference
// gradient).
class TEvalClass : public TConjugatedGradientEvaluationClass {
 public:
  // Keeps a reference only, so the calibration object must outlive the evaluator.
  explicit TEvalClass(TLightCalibration& form) : form_(form) {}
  double Value(const TParameterVector& parameters) override { return form_.CoefficientError(parameters); }
  void Gradient(const TParameterVector& parameters, TParameterVector& gradient) override {
    form_.CoefficientGradient(parameters, gradient);
  }

 private:
  TLightCalibration& form_;
};

// Hands the two simplex parameters to SimplexError in the order Ks, mu; the start vertices in Fit
// and the read of BestParameters rely on the same order.
class TSimplexEvalClass : public TSimplexEvaluationClass {
 public:
  explicit TSimplexEvalClass(TLightCalibration& form) : form_(form) {}
  double Evaluate(const TParameterVector& params) override { return form_.SimplexError(params[0], params[1]); }

 private:
  TLightCalibration& form_;
};

}  // namespace

int32_t LightCellConfidence(float c) {
  // The negated comparison also turns away a NaN cosine, which a plain c < 0.25f would let
  // through.
  if (!(c >= 0.25f)) return -1;
  // The ramp meets the plateau without a jump: 0.25 gives 127.5, rounded to 128, 0.4 gives 204 and
  // 0.5 gives 255.
  return c > 0.5f ? 255 : LightByte(510.0 * c);
}

bool LightPointOnPicture(const TVector2f& q, int32_t width, int32_t height) {
  return q.X >= 0 && q.X <= static_cast<float>(width) && q.Y >= 0 && q.Y <= static_cast<float>(height);
}

TVector3f LightCalibrationCellDirection(int32_t i, int32_t k) {
  // The azimuth goes first and the polar angle second. Theta stops at 31 pi / 32, so the pole at
  // pi has no cell, and phi stops one step short of 2 pi, so no direction is repeated at the wrap.
  return SphericalToVector3f(2.0L * std::numbers::pi_v<long double> * k / kLightN,
                             std::numbers::pi_v<long double> * i / kLightN);
}

// Starts with a black reflection map and zeroed systems of the right size. FSlowLight and
// FBasisProducts stay empty until BuildSystems fills them, so CoefficientError must not be called
// before that.
TLightCalibration::TLightCalibration() {
  FReflectionMap.assign(kCells, {0, 0, 0});
  for (int32_t c = 0; c < 3; ++c) {
    FSystemRe[static_cast<size_t>(c)].SetSizeZeroed(9, 9);
    FSystemIm[static_cast<size_t>(c)].SetSizeZeroed(9, 9);
    FRightRe[static_cast<size_t>(c)].SetSizeZeroed(9, 1);
    FRightIm[static_cast<size_t>(c)].SetSizeZeroed(9, 1);
    FSystem[static_cast<size_t>(c)].SetSizeZeroed(18, 18);
    FRight[static_cast<size_t>(c)].SetSizeZeroed(18, 1);
  }
}

TLightCalibration::~TLightCalibration() = default;

// Raises without a calibration or for a slot outside the model list, which includes the initial -1
// of FCurrentCamera. Whether the slot holds a valid model is tested in UsablePictures, not here.
TVector3d TLightCalibration::CameraPosition(int32_t camera) const {
  if (!Calibration) throw Exception("no calibration");
  if (camera < 0 || camera >= static_cast<int32_t>(Calibration->CameraModels.size()))
    throw Exception(Format("camera %d is not in the calibration", {camera}));
  TVector3d e;
  Calibration->GetCameraPosition(camera, e);
  return e;
}

std::vector<TLightCalibrationPicture> TLightCalibration::UsablePictures(
    const std::vector<TLightCalibrationPicture>& pictures) {
  std::vector<TLightCalibrationPicture> usable;
  for (const TLightCalibrationPicture& p : pictures) {
    // Set before the test, so a rejected picture moves the current camera too; GatherPass sets it
    // again for each picture it loads.
    FCurrentCamera = p.Camera;
    if (Calibration && FileExists(p.FileName) && Calibration->CameraIsValid(p.Camera)) usable.push_back(p);
  }
  return usable;
}

void TLightCalibration::SaveMap(const TPicture& picture, const std::string& name) const {
  if (!ScratchFolder.empty()) picture.SaveToFile(ScratchFolder + name);
}

// Averages the pictures per cell, weighted by confidence. In the first pass a cell is a sphere
// normal, in the mirrored pass it is the direction the light comes from, and the normal has to be
// derived. Both passes overwrite FReflectionMap, ImageLight and ImageConfidence, so what the first
// one leaves must be copied before the second.
void TLightCalibration::GatherPass(const std::vector<TLightCalibrationPicture>& usable, bool mirrored) {
  std::vector<float> weight(kCells, 0.0f);
  std::vector<uint8_t> highest(kCells, 0);
  for (auto& cell : FReflectionMap) cell = {0, 0, 0};
  const TVector3f s{0, Offset, 0};
  for (const TLightCalibrationPicture& picture : usable) {
    FCurrentCamera = picture.Camera;
    Image = TPicture();
    CopyGraphicToBitmap24(Image, TPicture::LoadFromFile(picture.FileName));
    const TVector3f e = Vector3dTo3f(CameraPosition(picture.Camera));
    // The mirrored pass uses this one view direction, taken from the sphere centre, for all cells
    // of a picture. ViewDirection repeats the same formula, so the fit sees the same geometry.
    const TVector3f vs = VectorNormalize3f(VectorSub3f(e, s));
    for (int32_t k = 0; k < kLightN; ++k)
      for (int32_t j = 0; j < kLightN; ++j) {
        const TVector3f dir = LightCalibrationCellDirection(j, k);
        TVector3f n, v;
        TVector3f p;
        float c;
        if (mirrored) {
          v = vs;
          // The normal that mirrors the view into dir is their half vector. With v = (0, 0, 1) and
          // dir = (1, 0, 0) it is (0.707, 0, 0.707), and c = 0.707 gives full confidence. As c is
          // the cosine of half the angle between the two, confidence stays at 255 up to nearly 120
          // degrees.
          n = VectorNormalize3f(VectorAdd3f(v, dir));
          p = VectorAdd3f(s, VectorScale3f(n, Radius));
          c = VectorDot3f(v, n);
        } else {
          n = dir;
          p = VectorAdd3f(s, VectorScale3f(n, Radius));
          v = VectorNormalize3f(VectorSub3f(e, p));
          c = VectorDot3f(n, v);
        }
        // Stays 0 for a cell turned away from the camera and for a point that projects outside the
        // picture, so neither adds to the sums.
        uint8_t confidence = 0;
        const int32_t seen = LightCellConfidence(c);
        if (seen >= 0) {
          TVector2f q;
          Calibration->ScannerPointToImage(p, picture.Camera, q);
          if (LightPointOnPicture(q, Image.Width(), Image.Height())) {
            std::array<uint8_t, 3> bgr{};
            SampleBitmapBilinearBytes(Image, bgr, q.X, q.Y);
            SetLightPixel(ImageLight, k, j, bgr);
            confidence = static_cast<uint8_t>(seen);
          }
        } else {
          SetLightPixel(ImageLight, k, j, {0, 0, 255});
        }
        const size_t cell = static_cast<size_t>(j + kLightN * k);
        ImageConfidence.ScanLine(k)[j] = confidence;
        highest[cell] = std::max(highest[cell], confidence);
        weight[cell] += static_cast<float>(confidence) / 255.0f;
        const uint8_t* px = ImageLight.ScanLine(k) + 3 * j;
        // Confidence is scaled to 0..1, and the mirrored pass also scales the colour to 0..1. A
        // byte of 200 at confidence 128 adds 0.394 there and 100.4 in the first pass; divided by
        // the weight 0.502 these become 0.784 and 200.
        const float scale = mirrored ? static_cast<float>(confidence) / 65025.0f : confidence / 255.0f;
        // Red, green, blue from the blue, green, red pixel.
        for (int32_t ch = 0; ch < 3; ++ch) FReflectionMap[cell][static_cast<size_t>(ch)] += px[2 - ch] * scale;
      }
    const std::string name(PictureBaseName(picture.FileName));
    SaveMap(ImageLight, name + (mirrored ? "_Rmap.bmp" : "_map.bmp"));
    SaveMap(ImageConfidence, name + (mirrored ? "_RmapConfidence.bmp" : "_mapConfidence.bmp"));
  }
  for (int32_t k = 0; k < kLightN; ++k)
    for (int32_t j = 0; j < kLightN; ++j) {
      const size_t cell = static_cast<size_t>(j + kLightN * k);
      // A positive highest confidence means a positive weight, so the division below cannot be by
      // zero.
      if (highest[cell] > 0) {
        std::array<uint8_t, 3> bgr{};
        for (int32_t ch = 0; ch < 3; ++ch) {
          float& sum = FReflectionMap[cell][static_cast<size_t>(ch)];
          sum /= weight[cell];
          bgr[static_cast<size_t>(2 - ch)] = mirrored ? LightByte(255.0 * sum) : LightByte(sum);
        }
        SetLightPixel(ImageLight, k, j, bgr);
      } else {
        if (mirrored) FReflectionMap[cell] = {0, 0, 0};
        SetLightPixel(ImageLight, k, j, {0, 0, 255});
      }
      // The map keeps the best confidence over the pictures, not their average.
      ImageConfidence.ScanLine(k)[j] = highest[cell];
    }
}

void TLightCalibration::Capture(const std::vector<TLightCalibrationPicture>& usable) {
  if (!ScratchFolder.empty()) {
    // The error code keeps create_directories from throwing; the existence check below decides, so
    // a folder that is already there passes.
    std::error_code ec;
    std::filesystem::create_directories(ScratchFolder, ec);
    if (!DirectoryExists(ScratchFolder))
      throw Exception(Format("the scratch folder %s cannot be made", {ScratchFolder}));
  }
  // The maps must have their size before GatherPass and the error functions write into their scan
  // lines.
  ImageLslow = NewLightMap24();
  ImageBpredicted = NewLightMap24();
  ImageDiffuse = NewLightMap24();
  ImageLight = NewLightMap24();
  ImageConfidence = NewLightConfidence();
  GatherPass(usable, false);
  NormalMap = ImageLight;
  NormalConfidence = ImageConfidence;
  SaveMap(ImageLight, "map.bmp");
  SaveMap(ImageConfidence, "mapConfidence.bmp");
  GatherPass(usable, true);
  // The nine weights add up to the 32 passed with them. Only the picture is smoothed: BuildSystems
  // takes its slow light from it, while SimplexError compares with the unsmoothed FReflectionMap.
  ConvolveImage3x3({3, 3, 3, 3, 8, 3, 3, 3, 3}, 32, ImageLight);
  SaveMap(ImageLight, "Rmap.bmp");
  SaveMap(ImageConfidence, "RmapConfidence.bmp");
  // With a scratch folder the picture is read back from disk, so Rmap.bmp must have been saved
  // before this line.
  ImageB = ScratchFolder.empty() ? ImageLight : TPicture::LoadFromFile(ScratchFolder + "Rmap.bmp");
}

TVector3f TLightCalibration::ViewDirection() const {
  const TVector3f e = Vector3dTo3f(CameraPosition(FCurrentCamera));
  return VectorNormalize3f(VectorSub3f(e, TVector3f{0, Offset, 0}));
}

// Takes the half vector of view and cell direction through its spherical angles and back.
// BuildSystems follows the same steps; change both together, or the prediction in SimplexError no
// longer matches the basis the coefficients were solved in.
TLightCalibration::TCellGeometry TLightCalibration::CellGeometry(int32_t i, int32_t k) const {
  TCellGeometry g;
  const TVector3f r = LightCalibrationCellDirection(i, k);
  const TVector3f nrm = VectorNormalize3f(VectorAdd3f(ViewDirection(), r));
  VectorToSpherical3f(nrm, g.ThetaN, g.PhiN);
  const TVector3f n2 = SphericalToVector3f(g.PhiN, g.ThetaN);
  // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN; the
  // clamp prevents that.
  g.F = FresnelRatio(FMu, std::acos(std::clamp(VectorDot3f(n2, r), -1.0f, 1.0f)));
  return g;
}

// Solves the model for the specular map: Lslow = B / (F Ks) - Kd D(N) / (F Ks). The first term
// goes to FSlowLight, the second, split by coefficient, to FBasisProducts. FKs, FMu, FDiffuse, the
// current camera and ImageLight must be set beforehand.
bool TLightCalibration::BuildSystems() {
  FLightCoefficients.fill(0);
  FSlowLight.assign(kCells, {0, 0, 0});
  FBasisProducts.assign(kCells, {});
  bool finite = true;
  const TVector3f view = ViewDirection();
  std::vector<std::array<float, 18>> yR(kCells);
  for (int32_t k = 0; k < kLightN; ++k)
    for (int32_t i = 0; i < kLightN; ++i) {
      const size_t p = static_cast<size_t>(i + kLightN * k);
      const TVector3f r = LightCalibrationCellDirection(i, k);
      const TVector3f nrm = VectorNormalize3f(VectorAdd3f(view, r));
      float thetaN, phiN;
      VectorToSpherical3f(nrm, thetaN, phiN);
      const TVector3f n2 = SphericalToVector3f(phiN, thetaN);
      const float f = FresnelRatio(FMu, std::acos(std::clamp(VectorDot3f(n2, r), -1.0f, 1.0f)));
      const float scale = 1.0f / (f * FKs);
      const uint8_t* px = ImageLight.ScanLine(k) + 3 * i;
      // Values above 1 are normal here: a byte of 204 with F = 0.5 and Ks = 0.8 gives 0.8 / 0.4 =
      // 2. The diffuse share is subtracted later, and the limit to 0..1 is applied only then.
      for (int32_t c = 0; c < 3; ++c) FSlowLight[p][static_cast<size_t>(c)] = px[2 - c] * (1.0f / (f * FKs * 255.0f));
      const float theta = static_cast<float>(i * kLightPi / kLightN);
      const float phi = static_cast<float>(2 * kLightPi * k / kLightN);
      for (size_t lm = 0; lm < 9; ++lm) {
        const auto [l, m] = kLightHarmonics[lm];
        const float a = SHBandWeight(l);
        const float yre = SphericalHarmonicCos(l, m, thetaN, phiN);
        const float yim = SphericalHarmonicSin(l, m, thetaN, phiN);
        for (size_t c = 0; c < 3; ++c) {
          FBasisProducts[p][lm * 6 + c * 2] = a * FDiffuse[c] * yre * scale;
          FBasisProducts[p][lm * 6 + c * 2 + 1] = a * FDiffuse[c] * yim * scale;
        }
        // These harmonics are taken at the cell direction itself, unlike the basis products, which
        // use the normal. They project the specular map over R.
        yR[p][lm * 2] = SphericalHarmonicCos(l, m, theta, phi);
        yR[p][lm * 2 + 1] = SphericalHarmonicSin(l, m, theta, phi);
      }
      if (!std::isfinite(scale)) finite = false;
    }
  // Returns before the matrices are touched, so they still hold the previous evaluation, while the
  // coefficients are already 0.
  if (!finite) return false;
  for (size_t c = 0; c < 3; ++c) {
    FSystemRe[c].SetSizeZeroed(9, 9);
    FSystemIm[c].SetSizeZeroed(9, 9);
    FRightRe[c].SetSizeZeroed(9, 1);
    FRightIm[c].SetSizeZeroed(9, 1);
    FSystem[c].SetSizeZeroed(18, 18);
    FRight[c].SetSizeZeroed(18, 1);
    for (int32_t row = 0; row < 9; ++row) {
      // The coupled rows: with the specular map Lslow = S - (Pre xre - Pim
      // xim), xre = sum w Yre Lslow and xim = -sum w Yim Lslow.
      FSystem[c].SetValue(row, row, 1.0);
      FSystem[c].SetValue(9 + row, 9 + row, 1.0);
      for (int32_t col = 0; col < 9; ++col) {
        double re = row == col ? 1.0 : 0.0, im = 0;
        double reRe = 0, reIm = 0, imRe = 0, imIm = 0;
        for (int32_t k = 0; k < kLightN; ++k)
          for (int32_t i = 0; i < kLightN; ++i) {
            const size_t p = static_cast<size_t>(i + kLightN * k);
            const double w = LightCellWeight(i);
            const double pre = FBasisProducts[p][static_cast<size_t>(col) * 6 + c * 2];
            const double pim = FBasisProducts[p][static_cast<size_t>(col) * 6 + c * 2 + 1];
            const double yre = yR[p][static_cast<size_t>(row) * 2], yim = yR[p][static_cast<size_t>(row) * 2 + 1];
            // Real and imaginary part of the basis product times the conjugate harmonic: (pre + i
            // pim)(yre - i yim).
            re += w * (pre * yre + pim * yim);
            im += w * (pim * yre - pre * yim);
            // The four blocks come from moving the unknowns of the coupled equations to the left
            // side. The real row keeps + for xre and - for xim; the imaginary row carries an extra
            // minus from the conjugate, which gives - for xre and + for xim.
            reRe += w * yre * pre;
            reIm -= w * yre * pim;
            imRe -= w * yim * pre;
            imIm += w * yim * pim;
          }
        FSystemRe[c].SetValue(row, col, re);
        FSystemIm[c].SetValue(row, col, im);
        // Added to the stored value because the diagonal already holds the identity; the two mixed
        // blocks have none and are simply set.
        FSystem[c].SetValue(row, col, FSystem[c].GetValue(row, col) + reRe);
        FSystem[c].SetValue(row, 9 + col, reIm);
        FSystem[c].SetValue(9 + row, col, imRe);
        FSystem[c].SetValue(9 + row, 9 + col, FSystem[c].GetValue(9 + row, 9 + col) + imIm);
      }
      double rre = 0, rim = 0;
      for (int32_t k = 0; k < kLightN; ++k)
        for (int32_t i = 0; i < kLightN; ++i) {
          const size_t p = static_cast<size_t>(i + kLightN * k);
          const double w = LightCellWeight(i);
          rre += w * yR[p][static_cast<size_t>(row) * 2] * FSlowLight[p][c];
          rim += w * -yR[p][static_cast<size_t>(row) * 2 + 1] * FSlowLight[p][c];
        }
      FRightRe[c].SetValue(row, 0, rre);
      FRightIm[c].SetValue(row, 0, rim);
      FRight[c].SetValue(row, 0, rre);
      FRight[c].SetValue(9 + row, 0, rim);
    }
  }
  return true;
}

// The order matters: building zeroes the coefficients, the solve writes its answer over them, and
// the refinement starts from whatever is there.
bool TLightCalibration::CoefficientSolve() {
  if (!BuildSystems()) return false;
  SolveSystems();
  RefineCoefficients();
  return true;
}

void TLightCalibration::SolveSystems() {
  // The separate real and imaginary 9 x 9 systems drop the coupling between
  // the two parts, and the harmonics' companion table makes the imaginary
  // one singular (orders m and -m give opposite columns, and m = 0 repeats
  // the real column), so its LU answers noise or nothing. The coupled system
  // has the identity of both parts on its diagonal and stays regular, down
  // to Ks = 1 where it is the identity. A factorisation that still fails
  // leaves the channel at 0 for the refinement.
  for (size_t c = 0; c < 3; ++c) {
    TMatrix a = FSystem[c], b = FRight[c], x;
    if (LapackSolve(a, b, x) != 0) continue;
    for (size_t lm = 0; lm < 9; ++lm) {
      // Rows 0..8 of the solution are real parts and rows 9..17 imaginary ones. For lm = 2 in
      // channel 1, row 2 goes to index 14 and row 11 to index 15.
      FLightCoefficients[lm * 6 + c * 2] = static_cast<float>(x.GetValue(static_cast<int32_t>(lm), 0));
      FLightCoefficients[lm * 6 + c * 2 + 1] = static_cast<float>(x.GetValue(9 + static_cast<int32_t>(lm), 0));
    }
  }
}

void TLightCalibration::RefineCoefficients() {
  TParameterVector start(FLightCoefficients.begin(), FLightCoefficients.end());
  TEvalClass eval(*this);
  TvoConjugatedGradientMethod solver(&eval, start);
  solver.MaxIterations = GradientMaxIterations;
  solver.Tolerance = 1e-4;
  // Clears the pointer even when Minimize throws. The solver is a local, so a pointer left behind
  // would dangle; being declared after it, the guard is destroyed first.
  struct TLightGradientGuard {
    TLightCalibration* owner;
    ~TLightGradientGuard() { owner->FGradientSolver = nullptr; }
  } guard{this};
  FGradientSolver = &solver;
  solver.Minimize();
  for (size_t i = 0; i < FLightCoefficients.size() && i < solver.Parameters.size(); ++i)
    FLightCoefficients[i] = static_cast<float>(solver.Parameters[i]);
  Say(AddMemoLine, "L_diffuse found for Ks = " + FloatToStrDigits(-1, FKs) + " and mu = " + FloatToStrDigits(-1, FMu) +
                       " width error = " + FloatToStrDigits(-1, solver.MinimumValue) + " in " +
                       std::to_string(solver.Iteration) + " interasions.");
  if (Repaint) Repaint();
}

// Scores a coefficient set by the negative light it would need and by the residual of the linear
// system. It also rewrites FSpecularLight and ImageLslow, so after any call these belong to the
// last x passed in.
double TLightCalibration::CoefficientError(const TParameterVector& x) {
  FSpecularLight.assign(kCells, {0, 0, 0});
  std::array<double, 3> penalty{};
  for (size_t c = 0; c < 3; ++c)
    for (int32_t k = 0; k < kLightN; ++k)
      for (int32_t i = 0; i < kLightN; ++i) {
        const size_t p = static_cast<size_t>(i + kLightN * k);
        double s = 0;
        for (size_t lm = 0; lm < 9; ++lm)
          s += FBasisProducts[p][lm * 6 + c * 2] * x[lm * 6 + c * 2] -
               FBasisProducts[p][lm * 6 + c * 2 + 1] * x[lm * 6 + c * 2 + 1];
        double lslow = FSlowLight[p][c] - s;
        // Negative light is charged to the penalty and set to 0; light above 1 is cut without a
        // charge. A deficit no larger than 1e-8 counts as rounding and passes unchanged.
        if (lslow < -1e-8) {
          penalty[c] += -lslow;
          lslow = 0;
        } else if (lslow > 1) {
          lslow = 1;
        }
        FSpecularLight[p][c] = static_cast<float>(lslow);
        ImageLslow.ScanLine(k)[3 * i + 2 - static_cast<int32_t>(c)] = LightByte(255.0 * lslow);
      }
  if (Repaint) Repaint();
  double sum = 0;
  for (size_t c = 0; c < 3; ++c) {
    penalty[c] /= kLightN * kLightN;
    // The residual of the coupled system as the solve was given it: the
    // real rows summed, the imaginary rows summed.
    double rre = 0, rim = 0;
    for (int32_t j = 0; j < 18; ++j) {
      double ax = 0;
      for (int32_t k = 0; k < 18; ++k) {
        // Maps a system column to the coefficient layout: column 13 is lm = 4, imaginary part, so
        // for channel 2 it reads index 24 + 4 + 1 = 29.
        const double xk = x[static_cast<size_t>(k % 9) * 6 + c * 2 + static_cast<size_t>(k / 9)];
        ax += FSystem[c].GetValue(j, k) * xk;
      }
      (j < 9 ? rre : rim) += FRight[c].GetValue(j, 0) - ax;
    }
    sum += penalty[c] + std::abs(rre * rre - rim * rim) / 162.0;
  }
  const double value = std::sqrt(sum / 6.0);
  Say(AddMemoLine, "Error L_slow + error P-QL = " + FloatToStrDigits(-1, value));
  // The pointers are null outside their minimiser's run, so the error can be evaluated on its own
  // without reporting a count.
  if (FGradientSolver) Say(ShowLIterations, std::to_string(FGradientSolver->Iteration) + " iterations.");
  if (FSimplex) Say(ShowSIterations, std::to_string(FSimplex->Iterations) + " iterations.");
  Say(ShowKs, FloatToStrDigits(-1, FKs));
  Say(ShowMu, FloatToStrDigits(-1, FMu));
  if (Repaint) Repaint();
  return value;
}

// Moves one parameter at a time by 0.01 each way, which costs 108 error evaluations for the 54
// parameters. Afterwards FSpecularLight and ImageLslow hold the last probe, not the map at x.
void TLightCalibration::CoefficientGradient(const TParameterVector& x, TParameterVector& gradient) {
  TParameterVector y = x;
  gradient.assign(y.size(), 0);
  for (size_t i = 0; i < y.size(); ++i) {
    const double keep = y[i];
    y[i] = keep + 0.01;
    const double up = CoefficientError(y);
    y[i] = keep - 0.01;
    const double down = CoefficientError(y);
    gradient[i] = (up - down) / 0.02;
    y[i] = static_cast<float>(keep);
  }
}

double TLightCalibration::SimplexError(double ks, double mu) {
  Say(AddMemoLine, "Simplex.Eval(" + FloatToStrDigits(-1, ks) + ", " + FloatToStrDigits(-1, mu) + ")");
  FKs = static_cast<float>(ks);
  FMu = static_cast<float>(mu);
  // Both map values compared below lie in 0..1, so a true RMS cannot exceed 1 and 100 ranks behind
  // every real result. The negated test catches NaN as well.
  if (!(ks >= 0 && ks <= 1 && mu >= 0 && mu <= 1)) return 100;
  // Must come before the solve, since BuildSystems multiplies the diffuse share into the basis
  // products.
  FDiffuse.fill(static_cast<float>(1 - ks));
  // A zero Ks divides the slow light by zero: scored like a step outside.
  if (!CoefficientSolve()) return 100;
  double error = 0;
  for (int32_t k = 0; k < kLightN; ++k)
    for (int32_t i = 0; i < kLightN; ++i) {
      const size_t p = static_cast<size_t>(i + kLightN * k);
      const TCellGeometry g = CellGeometry(i, k);
      for (size_t c = 0; c < 3; ++c) {
        double d = 0;
        for (size_t lm = 0; lm < 9; ++lm) {
          const auto [l, m] = kLightHarmonics[lm];
          // Real part of harmonic times coefficient, hence the minus before the imaginary product.
          d +=
              SHBandWeight(l) * (SphericalHarmonicCos(l, m, g.ThetaN, g.PhiN) * FLightCoefficients[lm * 6 + c * 2] -
                                 SphericalHarmonicSin(l, m, g.ThetaN, g.PhiN) * FLightCoefficients[lm * 6 + c * 2 + 1]);
        }
        d = std::clamp(d, 0.0, 1.0);
        const double specular = FSpecularLight.empty() ? 0.0 : std::clamp<double>(FSpecularLight[p][c], 0, 1);
        // The model itself: with Kd = 0.1, d = 0.5, Ks = 0.9, F = 0.5 and specular 0.4 the
        // prediction is 0.05 + 0.18 = 0.23.
        const double bpred = std::clamp(FDiffuse[c] * d + FKs * g.F * specular, 0.0, 1.0);
        ImageDiffuse.ScanLine(k)[3 * i + 2 - static_cast<int32_t>(c)] = LightByte(255.0 * d);
        ImageBpredicted.ScanLine(k)[3 * i + 2 - static_cast<int32_t>(c)] = LightByte(255.0 * bpred);
        // Each cell counts the same, without solid angle or confidence; one that no picture saw
        // enters with a measured value of 0.
        const double e = FReflectionMap[p][c] - bpred;
        error += e * e;
      }
    }
  if (Repaint) Repaint();
  const double value = std::sqrt(error / (3.0 * kLightN * kLightN));
  if (!std::isfinite(value)) return 100;
  // Drops the progress lines of this evaluation, so the memo keeps only its final RMS.
  if (ClearMemo) ClearMemo();
  Say(AddMemoLine, "RMS(B_input, B_predicted) = " + FloatToStrDigits(-1, value));
  if (Repaint) Repaint();
  return value;
}

// Needs a finished Capture, because the evaluations read ImageLight and FReflectionMap and paint
// into the maps allocated there.
void TLightCalibration::Fit() {
  FKs = 0.9f;
  FMu = 0.8f;
  FDiffuse = {0.1f, 0.1f, 0.1f};
  TSimplexEvalClass eval(*this);
  // Two parameters need three vertices. The first is the start value; the other two sit near
  // opposite corners of the allowed square, just inside it, so none is scored 100 for its range.
  TvoDownhillSimplex simplex(&eval, {{0.9, 0.8}, {0.99, 0.01}, {0.01, 0.99}});
  simplex.MaxIterations = SimplexMaxIterations;
  simplex.Tolerance = 1e-4;
  struct TLightSimplexGuard {
    TLightCalibration* owner;
    ~TLightSimplexGuard() { owner->FSimplex = nullptr; }
  } guard{this};
  FSimplex = &simplex;
  simplex.Minimize();
  // The last evaluation is whatever step the simplex tried last, often a
  // rejected one (even one outside the range); the best vertex is evaluated
  // once more so that Ks, mu, the coefficients and the pictures belong to it.
  if (simplex.BestParameters.size() == 2) SimplexError(simplex.BestParameters[0], simplex.BestParameters[1]);
}
