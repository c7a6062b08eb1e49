/*
 * Keeps a grid of points beside a B-spline surface, fits the surface to it and measures how far
 * the two lie apart. The caller sets the grid sizes, storage and degrees, fills in the points and
 * then calls Fit, which hands the work to FitBSplineGrid and takes over its result. GridFitError
 * needs the parameters that Fit stores.
 */
#include "formats/qeSysObjectUnitSurfaceFit.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"

WB_REGISTER_CLASS(TSysObjectBSplineSurfaceFit);

TSysObject* TSysObjectBSplineSurfaceFit::Clone() const {
  auto* o = new TSysObjectBSplineSurfaceFit();
  o->Assign(*this);
  return o;
}

void TSysObjectBSplineSurfaceFit::Scale(float Factor) {
  TSysObjectBSplineSurface::Scale(Factor);
  // The grid has to follow the surface, or GridFitError would compare two different sizes.
  for (TVector3f& p : DataGrid) p = VectorScale3f(p, Factor);
}

void TSysObjectBSplineSurfaceFit::SetPoint(int32_t Column, int32_t Row, const TVector3f& P) {
  const int64_t at = Column + int64_t(Row) * GridWidth;
  // Column is checked by itself because column 4 of row 0 in a grid 4 wide would otherwise hit
  // column 0 of row 1.
  if (Column >= 0 && Column < GridWidth && Row >= 0 && at < int64_t(DataGrid.size())) DataGrid[at] = P;
}

TVector3f TSysObjectBSplineSurfaceFit::GetPoint(int32_t Column, int32_t Row) const {
  const int64_t at = Column + int64_t(Row) * GridWidth;
  if (Column >= 0 && Column < GridWidth && Row >= 0 && at < int64_t(DataGrid.size())) return DataGrid[at];
  return TVector3f{0, 0, 0};
}

void TSysObjectBSplineSurfaceFit::Fit(bool AverageU, bool AverageV, int32_t SegmentsU, int32_t SegmentsV, TGauge* Gauge,
                                      int32_t ProgressMin, int32_t ProgressMax) {
  FreeTessellation();
  KnotsU.clear();
  KnotsV.clear();
  ControlPoints.clear();
  CountU = CountV = 0;
  LastColumn = GridWidth - 1;
  LastRow = GridHeight - 1;
  // The result goes to a local, so the members emptied above stay empty if the fit raises.
  TBSplineGridFit fit;
  FitBSplineGrid(DataGrid, GridWidth, GridHeight, DegreeU, DegreeV, AverageU, AverageV, SegmentsU, SegmentsV, Gauge,
                 ProgressMin, ProgressMax, fit);
  ParametersU = std::move(fit.ParametersU);
  ParametersV = std::move(fit.ParametersV);
  KnotsU = std::move(fit.KnotsU);
  KnotsV = std::move(fit.KnotsV);
  ControlPoints = std::move(fit.ControlPoints);
  CountU = fit.CountU;
  CountV = fit.CountV;
}

// Compares each point with the surface at the point's own parameters, not with the nearest surface
// point, so the true distance can be smaller.
double TSysObjectBSplineSurfaceFit::GridFitError() const {
  if (!HasValidData() || ParametersU.size() != size_t(GridWidth) || ParametersV.size() != size_t(GridHeight)) return 0;
  double worst = 0;
  TNurbsDerivPointArray skl;
  for (int32_t j = 0; j < GridHeight; ++j)
    for (int32_t i = 0; i < GridWidth; ++i) {
      BSplineSurfaceDerivatives(KnotsU, DegreeU, CountU, KnotsV, DegreeV, CountV, ControlPoints, 0, ParametersU[i],
                                ParametersV[j], skl);
      const TVector3f& p = skl[0][0];
      const TVector3f& q = DataGrid[i + size_t(j) * GridWidth];
      worst = std::max(worst, std::hypot(double(p.X) - q.X, double(p.Y) - q.Y, double(p.Z) - q.Z));
    }
  return worst;
}
