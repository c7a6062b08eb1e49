#pragma once
// A scalar function of 3-D position fitted to scattered values by radial
// basis functions, evaluated with its gradient: the implicit distance field
// of the registration (surface points with value 0, points off it with
// their own values).
//
// Build thins the data to centres (duplicates within 0.05 dropped, new
// centres of one pass at least MinCentreSpacing apart, at most MaxCentres),
// solves the dense symmetric system for the weights and, with a positive
// ResidualTolerance, adds centres where the fit misses by more. Kernels: 0
// linear (phi = r), 1 exponential, 2 thin plate (phi = r^2 ln r^2); the
// polynomial part is linear for kernels 0 and 2 and constant for kernel 1.
//
// Build raises EMathError when the system cannot be solved or gives weights
// that are not finite (coincident centres with kernel 2, a degenerate
// configuration), leaving the weights of the last good solve.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

struct TijRBFDataPoint {
  float X = 0, Y = 0, Z = 0;
  float Value = 0;
  bool IsCentre = false;
  float Residual = -1;  // -1: not yet evaluated
};

class TijRBFModel : public TObject {
 public:
  TijRBFModel() = default;
  ~TijRBFModel() override { Clear(); }
  TijRBFModel(const TijRBFModel&) = delete;
  TijRBFModel& operator=(const TijRBFModel&) = delete;

  void Clear();
  void AddDataPoint(const TVector3f& P, float Value);
  void Build();
  float EvaluateAt(const TVector3f& P) const;
  void EvaluateWithGradient(const TVector3f& P, float& Value, TVector3f& Gradient) const;
  // Count points at once (x, y, z each in P) into Values and, when
  // Gradients is not null, their gradients (x, y, z each): the values of
  // EvaluateAt, or of EvaluateWithGradient, bit for bit.
  void EvaluateMany(const float* P, size_t Count, float* Values, float* Gradients) const;

  std::vector<std::unique_ptr<TijRBFDataPoint>> DataPoints;
  std::vector<std::unique_ptr<TijRBFDataPoint>> Centres;
  // n centre weights, then the polynomial coefficients (constant, x, y, z;
  // kernel 1: constant).
  std::vector<float> Weights;
  // The centres' x coordinates, then their y, then their z.
  std::vector<float> CentreCoords;
  int32_t CentreCount = 0;
  float MinCentreSpacing = 2.5f;
  int32_t MaxCentres = 1000;
  float ResidualTolerance = -1;  // <= 0: no refinement
  float Smoothing = 0.1f;
  uint8_t Kernel = 0;
  bool UseAllPoints = false;

 private:
  void RemoveDuplicates();
  void SelectCentres();
  void SolveWeights(double Lambda);
  // Residuals of the points that are not centres (with CentresToo of all);
  // the largest of a point that is not a centre, -1 when all are centres.
  float UpdateResiduals(bool CentresToo);
};
