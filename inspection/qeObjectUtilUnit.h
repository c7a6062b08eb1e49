#pragma once
// Least-squares fits of geometric objects to mesh vertices. The cylinder
// fits its axis and radius by Levenberg-Marquardt, either from one given
// start or from a grid of start directions, and then finds how far the
// points reach along the axis.

#include <cstdint>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"

class TSysVertex;
class TSysVertexList;

// The vertices an object is fitted to; not owned.
class TqeObjectBase : public TObject {
  WB_CLASS(TqeObjectBase, TObject)

 public:
  TqeObjectBase() = default;
  ~TqeObjectBase() override = default;

  // Only vertices with the selected flag (bit 0) take part.
  bool OnlySelected = false;
  uint8_t EstimationMethod = 0;
  std::vector<TSysVertex*> Items;

  // 0 on success, non-zero on failure.
  virtual int32_t Fit() = 0;
  // Appends every vertex of Vertices in list order.
  void AddVertexList(const TSysVertexList& vertices);

 protected:
  // The positions that take part, OnlySelected applied.
  std::vector<TVector3f> FitPoints() const;
};

// Residuals of points against the cylinder of the parameters (p0, p1) the
// axis point on z = 0, p2 the azimuth and p3 the polar angle of the axis.
class TqeCylinderEval : public TLMEvaluationClass {
 public:
  TqeCylinderEval() = default;

  std::vector<TVector3f> Points;
  std::vector<double> Weights;
  int32_t Count = 0;
  // The mean point-to-axis distance of the last evaluation.
  float MeanRadius = 0;

  void AddPoint(const TVector3f& p);
  // One residual per point: (r / R)^2 - 1 with r its distance from the axis
  // and R the mean of those distances, raised steeply for R at or below
  // 0.001 or at or above 250. Sets ErrorFlag when every point lies on the
  // axis.
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void Evaluate(const TParameterVector& params, TResiduals& residuals) { ComputeResiduals(params, residuals); }
};

// (cos p2 sin p3, sin p2 sin p3, cos p3).
TVector3d CylinderAxisOfAngles(double azimuth, double polar);

class TqeCylinder : public TqeObjectBase {
  WB_CLASS(TqeCylinder, TqeObjectBase)

 public:
  TqeCylinder();
  ~TqeCylinder() override = default;

  float AngleStep = 45.0f;  // degrees
  bool HasInitialDirection = false;
  bool HasInitialPoint = false;
  bool AlternativeFit = false;
  TVector3f InitialDirection{};
  TVector3f InitialPoint{};

  float Radius = 0;
  // On the plane z = 0.
  TVector3f AxisPoint{};
  TVector3f AxisDirection{};
  // The feet on the axis of the points farthest along and against
  // AxisDirection.
  TVector3f AxisEndMax{};
  TVector3f AxisEndMin{};

  // D normalised; a direction along a coordinate axis is tilted by 0.001 in
  // each component, so that the azimuth still moves the axis.
  void SetInitialDirection(const TVector3f& d);
  void SetInitialPoint(const TVector3f& p);
  // 0 when a start gave a result; 1 for fewer than 3 points, another
  // estimation method, or when no start gave one (the results then keep
  // their values). A failing start shows "Unable to extract cylinder (%s)"
  // and the next one is tried.
  int32_t Fit() override;
  // The start of the fit from the initial direction (and point): (p0, p1)
  // where the initial axis line meets z = 0, else 0; all zero without an
  // initial direction.
  TParameterVector InitialParameters() const;

 private:
  // Runs one optimisation from Start; takes it over when its sum of squares
  // is below Best.
  void RunFrom(TqeCylinderEval& eval, const TParameterVector& start, double& best, bool& taken);
  void ComputeExtent(const std::vector<TVector3f>& points);
};
