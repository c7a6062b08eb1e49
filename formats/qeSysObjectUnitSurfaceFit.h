#pragma once
// The B-spline surface fitted to a rectangular grid of points (the curve
// fits and the grid fit it runs are in qeSysObjectUnit.h).

#include <cstdint>
#include <vector>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/qeSysObjectUnit.h"

class TGauge;

class TSysObjectBSplineSurfaceFit : public TSysObjectBSplineSurface {
  WB_CLASS(TSysObjectBSplineSurfaceFit, TSysObjectBSplineSurface)
  TSysObjectBSplineSurfaceFit() = default;

  // Copies the surface, not the grid.
  TSysObject* Clone() const override;
  // The surface and every grid point.
  void Scale(float Factor) override;

  // A place outside the grid is ignored (GetPoint answers the origin).
  void SetPoint(int32_t Column, int32_t Row, const TVector3f& P);
  TVector3f GetPoint(int32_t Column, int32_t Row) const;
  // Fits the grid (FitBSplineGrid) with the degrees, domain and closed flags
  // the caller set. A grid the fit refuses raises EBSplineError and leaves
  // the surface without knots and control points.
  void Fit(bool AverageU, bool AverageV, int32_t SegmentsU, int32_t SegmentsV, TGauge* Gauge, int32_t ProgressMin,
           int32_t ProgressMax);
  // The largest distance of a grid point from the surface at its parameters;
  // 0 before a fit.
  double GridFitError() const;

  int32_t LastColumn = 0;
  int32_t LastRow = 0;
  std::vector<float> ParametersU;
  std::vector<float> ParametersV;
  // Column i, row j at i + j * GridWidth.
  std::vector<TVector3f> DataGrid;
  int32_t GridWidth = 0;
  int32_t GridHeight = 0;
};
