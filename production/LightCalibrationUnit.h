#pragma once
// The computation of the light calibration: camera pictures of a mirror-like
// calibration sphere are gathered into two 32 x 32 angular maps (over the
// sphere normal and over the mirrored direction R, with a confidence per
// cell), and the reflection map B(R) is explained by a lighting model
//   B(R) ~ Kd D(N) + Ks F(R) Lslow(R)   per colour channel,
// with D the diffuse irradiance of nine complex spherical-harmonic
// coefficients per channel (l = 0..2), F a Fresnel factor of index mu, Kd =
// 1 - Ks and Lslow a slowly varying specular map. An outer downhill simplex
// over (Ks, mu) runs, per evaluation, a linear solve and a conjugate-gradient
// refinement of the 54 lighting parameters.
//
// The form of the light calibration owns one of these; the pictures it paints
// are plain bitmaps here, and the form shows them through the callbacks.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Picture.h"

class TkuCalibrationComponentA;
class TvoConjugatedGradientMethod;
class TvoDownhillSimplex;

// One picture to gather: its file and the camera slot that took it.
struct TLightCalibrationPicture {
  std::string FileName;
  int32_t Camera = 0;
};

class TLightCalibration {
 public:
  static constexpr int32_t kMapSize = 32;
  static constexpr int32_t kCells = kMapSize * kMapSize;
  static constexpr int32_t kParameters = 54;

  // Not owned; must be loaded and valid for Capture.
  TkuCalibrationComponentA* Calibration = nullptr;
  float Radius = 22.5f;
  float Offset = 28.5f;
  // Where the map pictures are saved, ending in "/"; empty: nothing saved.
  std::string ScratchFolder;
  // The minimisers' limits.
  int32_t GradientMaxIterations = 50;
  int32_t SimplexMaxIterations = 50;

  // Progress of the fit (each may be empty).
  std::function<void(const std::string&)> AddMemoLine;
  std::function<void()> ClearMemo;
  std::function<void()> Repaint;
  std::function<void(const std::string&)> ShowLIterations, ShowSIterations, ShowKs, ShowMu;

  // Lighting coefficients: [lm * 6 + channel * 2 + (0 real, 1 imaginary)].
  std::array<float, kParameters> FLightCoefficients{};
  std::array<float, 3> FDiffuse{0.1f, 0.1f, 0.1f};
  float FKs = 0.9f;
  float FMu = 0.8f;
  // Cell p = theta index + 32 phi index; red, green, blue in [0, 1].
  std::vector<std::array<float, 3>> FReflectionMap;
  std::vector<std::array<float, 3>> FSlowLight;
  std::vector<std::array<float, 3>> FSpecularLight;
  std::vector<std::array<float, kParameters>> FBasisProducts;
  // The complex system of each channel as its real and imaginary 9 x 9
  // parts, and the two right-hand sides.
  std::array<TMatrix, 3> FSystemRe, FSystemIm, FRightRe, FRightIm;
  // Per channel the 18 x 18 system over (real parts, imaginary parts) that
  // makes the coefficients the harmonic projection of the specular map they
  // leave, and its right-hand side (FRightRe over FRightIm). The solve works
  // on copies, so the coefficient error reads them untouched.
  std::array<TMatrix, 3> FSystem, FRight;
  // Set only while their minimiser runs.
  TvoConjugatedGradientMethod* FGradientSolver = nullptr;
  TvoDownhillSimplex* FSimplex = nullptr;
  // The camera of the picture being processed; -1 before any.
  int32_t FCurrentCamera = -1;

  // 24-bit maps (row = phi index, column = theta index) and the 8-bit grey
  // confidence map.
  TPicture ImageLight, ImageConfidence, ImageLslow, ImageDiffuse, ImageBpredicted, ImageB;
  // The picture last loaded.
  TPicture Image;
  // First pass average (before the second pass overwrites ImageLight).
  TPicture NormalMap, NormalConfidence;

  TLightCalibration();
  ~TLightCalibration();

  // The pictures whose file exists and whose camera slot holds a valid
  // camera model; FCurrentCamera ends at the last picture's camera.
  std::vector<TLightCalibrationPicture> UsablePictures(const std::vector<TLightCalibrationPicture>& pictures);
  // Both passes over the usable pictures, the averages and the smoothing;
  // saves the map pictures when ScratchFolder is set (raises when it cannot).
  void Capture(const std::vector<TLightCalibrationPicture>& usable);
  // The Ks/mu fit from the start values; ends evaluated at the best vertex.
  void Fit();

  // The fit's parts, open for tests.
  struct TCellGeometry {
    float ThetaN = 0, PhiN = 0;
    // The Fresnel factor.
    float F = 0;
  };
  TCellGeometry CellGeometry(int32_t i, int32_t k) const;
  // False (nothing solved) when the slow light or basis products are not
  // finite, as for Ks = 0.
  bool CoefficientSolve();
  // The 9 x 9 and 9 x 1 systems and the coupled 18 x 18 ones (the step
  // before the solve).
  bool BuildSystems();
  // The LU solves of the coupled systems into FLightCoefficients; a singular
  // system leaves its channel at 0.
  void SolveSystems();
  // The conjugate-gradient refinement from FLightCoefficients.
  void RefineCoefficients();
  double CoefficientError(const TParameterVector& x);
  void CoefficientGradient(const TParameterVector& x, TParameterVector& gradient);
  double SimplexError(double ks, double mu);
  // The view direction of the current camera from the sphere centre.
  TVector3f ViewDirection() const;

 private:
  void SaveMap(const TPicture& picture, const std::string& name) const;
  void GatherPass(const std::vector<TLightCalibrationPicture>& usable, bool mirrored);
  TVector3d CameraPosition(int32_t camera) const;
  void Say(const std::function<void(const std::string&)>& f, const std::string& text) const {
    if (f) f(text);
  }
};

// The cell's mirrored or normal direction: (cos phi sin theta, sin phi sin
// theta, cos theta) for theta = i pi / 32 and phi = 2 pi k / 32.
TVector3f LightCalibrationCellDirection(int32_t i, int32_t k);

// The confidence of a cell whose point the camera sees at cosine C between
// normal and view: -1 (not seen, marked red) below 0.25, 255 above 0.5, and
// round(510 c) on the grazing band between, 0.25 itself included.
int32_t LightCellConfidence(float c);
// Whether a projection lands on a picture of Width x Height pixels; the
// right and bottom edges count, the bilinear sample clamps there.
bool LightPointOnPicture(const TVector2f& q, int32_t width, int32_t height);
