#pragma once
// The polynomial B-spline curve a model carries as an exact curve: its
// knots, control points and degree, evaluation by knot span and basis
// functions, and drawing through a GLU NURBS renderer of its own (the
// view's: view/drawing/qeSysObjectUnitDraw).

#include <cstdint>
#include <vector>

#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EBSplineError, Exception);

// The basis-function table holds this many entries, which bounds the degree.
inline constexpr int32_t kMaxBSplineOrder = 100;

// Knot-vector helpers shared by the B-spline curve and surface.
// Raises EBSplineError unless the degree is 0 to 99, there are Count + Degree
// + 1 finite, non-decreasing knots and their range is not empty. What names
// the object in the message.
void CheckBSplineKnots(const std::vector<float>& Knots, int32_t Degree, int32_t Count, const char* What);
// Whether the counts fit each other (what evaluation relies on).
bool BSplineCountsFit(const std::vector<float>& Knots, int32_t Degree, int32_t Count);
// The span i with Knots[i] <= T < Knots[i + 1] among Degree .. Count - 1, T
// clamped to the knot range; the last non-empty span at the range's end.
// Raises EBSplineError for NaN and for counts that do not fit.
int32_t BSplineFindSpan(const std::vector<float>& Knots, int32_t Degree, int32_t Count, float T);
// Ders[k][j]: the k-th derivative of the j-th of the Degree + 1 basis
// functions non-zero on Span, for k = 0 to Order; zero above the degree.
void BSplineBasisDerivatives(const std::vector<float>& Knots, int32_t Degree, int32_t Span, int32_t Order, float T,
                             std::vector<std::vector<float>>& Ders);

// The points packed as GLU takes them, three floats each.
std::vector<float> PackedControlPoints(const std::vector<TVector3f>& Points);
// The box of the points, from 1000000 and -1000000.
void ControlPointBounds(const std::vector<TVector3f>& Points, float& MinX, float& MaxX, float& MinY, float& MaxY,
                        float& MinZ, float& MaxZ);

class TSysObjectBSplineCurve : public TSysObjectParametricCurve {
  WB_CLASS(TSysObjectBSplineCurve, TSysObjectParametricCurve)
  TSysObjectBSplineCurve();
  ~TSysObjectBSplineCurve() override;
  TSysObjectBSplineCurve(const TSysObjectBSplineCurve&) = delete;
  TSysObjectBSplineCurve& operator=(const TSysObjectBSplineCurve&) = delete;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  TSysObject* Assign(const TSysObject& Source) override;
  void Transform(const TMatrix4x4f& M) override;
  void Scale(float Factor) override;
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  void AddToNurbsRenderer(GLUnurbs* Nurbs) override;
  static inline TSysObjectDrawHook<TSysObjectBSplineCurve> DrawHook = nullptr;
  static inline TSysObjectNurbsHook<TSysObjectBSplineCurve> AddToNurbsRendererHook = nullptr;
  // Entity 126, polynomial: counts, degree and knots are checked while
  // reading (EBSplineError or EIGESError); the parameter range is written
  // with the knots' precision. A curve without valid data is not written.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;

  bool GetClosed() const override { return Closed; }
  // T is clamped to the knot range; a NaN or a curve without valid data
  // leaves P unchanged.
  void Evaluate(TVector3f& P, float T) const override;
  float StartParameter() const override { return FirstParameter; }
  float EndParameter() const override { return LastParameter; }

  // Sets the whole curve after checking it: a degree of 0 to 99, as many
  // knots as control points plus order, finite non-decreasing knots with a
  // non-empty range. Raises EBSplineError and keeps the old curve otherwise.
  // The parameter range becomes the knot range.
  void SetCurve(int32_t ADegree, const std::vector<float>& AKnots, const std::vector<TVector3f>& AControlPoints);
  // True when counts and degree fit each other (what evaluation relies on).
  bool HasValidData() const;

  const TVector3f& GetControlPoint(int32_t Index) const { return ControlPoints.at(Index); }
  // The span i with Knots[i] <= T < Knots[i + 1], T clamped to the knot
  // range; the last span at the range's end. Raises EBSplineError for NaN.
  int32_t FindSpan(float T) const;
  // The Degree + 1 basis functions that are non-zero on Span at T.
  void BasisFunctions(int32_t Span, float T, std::vector<float>& N) const;
  // The basis function I at T alone.
  float OneBasisFunction(int32_t I, float T) const;

  std::vector<float> Knots;
  std::vector<TVector3f> ControlPoints;
  int32_t Degree = 0;
  float FirstParameter = 0.0f;
  float LastParameter = 0.0f;
  int32_t ControlPointCount = 0;
  bool Closed = false;
  TSysObjectNurbsRenderer Nurbs;
};

class TGauge;

// Spreads rising parameters T[0] .. T[Last] (0 up to a last value) so that
// neighbours lie at least 0.001 apart, renormalised to end at 1 after each
// pass; at most three passes.
void SpreadParameters(std::vector<float>& T, int32_t Last);

// The least-squares control points P0 .. PN (N + 1 = Knots.size() - Degree -
// 1) of a curve of the degree over Knots that passes through the first and
// last point of Data and approximates the others at their Parameters (one
// per point, rising from 0 to 1). Raises EBSplineError when the counts do not
// allow it (degree 1 to 99, N >= degree, at least N + 1 points) or the points
// leave the system singular (a basis function without a parameter in its
// support).
std::vector<TVector3f> FitBSplineControlPoints(const std::vector<TVector3f>& Data, const std::vector<float>& Parameters,
                                               const std::vector<float>& Knots, int32_t Degree);
// The knots of that fit: Degree + 1 zeros, N - Degree interior knots placed
// by the averaging of the parameters over equal spans of points, Degree + 1
// ones; with AverageKnots the interior knots in groups of Degree equal ones.
std::vector<float> FitBSplineKnots(const std::vector<float>& Parameters, int32_t N, int32_t Degree, bool AverageKnots);

// A B-spline curve fitted to a sequence of points.
class TSysObjectBSplineCurveFit : public TSysObjectBSplineCurve {
  WB_CLASS(TSysObjectBSplineCurveFit, TSysObjectBSplineCurve)
  TSysObjectBSplineCurveFit() = default;

  TSysObject* Clone() const override;

  // An index outside DataPoints is ignored.
  void SetPoint(int32_t Index, const TVector3f& P);
  // N + 1 control points for the first DataCount points at centripetal
  // parameters, with fixed ends. Too few points, points that all coincide,
  // N below the degree or a singular system raise EBSplineError and leave
  // the curve without knots and control points.
  void Fit(int32_t N, bool AverageKnots);

  std::vector<float> Parameters;
  std::vector<TVector3f> DataPoints;
  int32_t DataCount = 0;
  int32_t LastDataIndex = 0;
};

// A curve fit with the working storage of the trimming-curve extraction.
class TSysObjectBSplineTrimCurveFit : public TSysObjectBSplineCurveFit {
  WB_CLASS(TSysObjectBSplineTrimCurveFit, TSysObjectBSplineCurveFit)
  TSysObjectBSplineTrimCurveFit() = default;

  TSysObject* Clone() const override;

  std::vector<std::vector<std::vector<float>>> Values3;
  std::vector<std::vector<float>> Values2;
  std::vector<float> Values1;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
};

// A tensor-product fit of a grid of Width x Height points (column i, row j
// at i + j * Width): averaged centripetal parameters per direction (the U
// ones spread), knots placed as for a curve fit, then every row fitted with
// the U parameters and knots and every column of the result with the V ones,
// so that the control points belong to the knot vectors the surface keeps.
// ControlPoints holds CountU x CountV points, U index innermost.
struct TBSplineGridFit {
  std::vector<float> ParametersU, ParametersV, KnotsU, KnotsV;
  std::vector<TVector3f> ControlPoints;
  int32_t CountU = 0, CountV = 0;
};
// NU = SegmentsU * DegreeU with AverageU, else SegmentsU + DegreeU - 1 (NV
// alike). Raises EBSplineError for a grid whose rows (or columns) all have
// no length and for counts a curve fit refuses. The gauge runs from
// ProgressMin to ProgressMax.
void FitBSplineGrid(const std::vector<TVector3f>& Grid, int32_t Width, int32_t Height, int32_t DegreeU, int32_t DegreeV,
                    bool AverageU, bool AverageV, int32_t SegmentsU, int32_t SegmentsV, TGauge* Gauge,
                    int32_t ProgressMin, int32_t ProgressMax, TBSplineGridFit& Out);
