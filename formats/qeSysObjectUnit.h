#pragma once
// The polynomial B-spline curve a model carries as an exact curve: its
// knots, control points and degree, evaluation by knot span and basis
// functions, and drawing through a GLU NURBS renderer of its own.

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

// A GLU NURBS renderer set up as every curve and surface object draws
// with it (errors noted by GLUNurbsErrorCallback, fill mode); nil when GLU
// cannot make one. The caller deletes it with gluDeleteNurbsRenderer.
GLUnurbs* NewObjectNurbsRenderer();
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

 private:
  GLUnurbs* Nurbs = nullptr;
};
