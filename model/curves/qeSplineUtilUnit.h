#pragma once
// Interpolating curves through control points: Catmull-Rom, uniform cubic
// B-spline, cubic Bezier pieces and Hermite curves with Kochanek tangents,
// sampled into polylines; the Catmull-Rom kind also answers point, tangent,
// closest-point and length queries by curve parameter. A curve object is
// short-lived and never shared: callers copy their control points in, set
// the switches, sample once and free it.
//
// Terms: E is the control list during an operation (with AutoEndPoints it
// holds the phantom end points, otherwise it is ControlPoints itself); a
// window is four consecutive entries W0..W3 of E, one per span, advancing by
// one entry; t is the local parameter of a window from 0 to 1.

#include <cstdint>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"

class TSysVertex;

using TSysVertexObjectList = TObjectListOf<TSysVertex>;

// A curve's sampling settings unless changed.
constexpr float kSplineParameterStep = 1e-4f;
constexpr int32_t kSplineLengthSamples = 20;

class TqeSpline : public TObject {
 public:
  TqeSpline();
  ~TqeSpline() override;
  TqeSpline(const TqeSpline&) = delete;
  TqeSpline& operator=(const TqeSpline&) = delete;

  // Owned; only the position and the flags of each vertex are used.
  TSysVertexObjectList ControlPoints{true};
  // The parameter increment of equidistant sampling.
  float ParameterStep = kSplineParameterStep;
  // The samples per span from which a span's length is estimated.
  int32_t LengthSamples = kSplineLengthSamples;
  bool Closed = false;
  // True: samples a spacing apart in model units; False: a fixed number of
  // samples on every span.
  bool Equidistant = true;
  // True: every evaluation places the kind's phantom end points around the
  // control points first (and takes them away again), so that the curve
  // reaches the first and the last control point.
  bool AutoEndPoints = true;

  // A new vertex at P with cleared flags.
  void AddControlPoint(const TVector3f& P);
  // New vertices at the positions of List's vertices, carrying their flags.
  void AddControlPoints(const TSysVertexObjectList& List);
  void ClearControlPoints();
  void SetClosed(bool Value) { Closed = Value; }
  void SetEquidistant(bool Value) { Equidistant = Value; }
  void SetAutoEndPoints(bool Value) { AutoEndPoints = Value; }
  // The entries of the control list (the phantom points while an operation
  // runs).
  int32_t ControlPointCount() const { return ControlPoints.Count(); }

  // Phantom points carry the flags of the control point they copy, so every
  // sample carries the flags of a real control point of its span.
  virtual void AddPhantomEndPoints() {}
  // Frees exactly the phantom points that AddPhantomEndPoints placed.
  virtual void RemovePhantomEndPoints();
  // The summed distances between consecutive vertices of Points.
  virtual void PolylineLength(float& Length, const TSysVertexObjectList& Points) const;
  // Appends the samples to Points as new vertices (the caller frees them).
  // With Equidistant, Value is the spacing and must be positive (otherwise
  // EInvalidArgument); without it, Value rounded (halves to even) is the
  // number of samples per span. Length receives the sampled length.
  virtual void Evaluate(float& Length, TSysVertexObjectList& Points, float Value);
  // The curve point Q at local parameter T of the first window whose W1 lies
  // within 0.001 of P: 0 when written, -2 when no window starts at P, -1 when
  // E has fewer than four entries.
  virtual int32_t PointInSpan(const TVector3f& P, TVector3f& Q, float T);

 protected:
  // A copy of entry Index of the list appended at its end, or put in front.
  void AppendPhantomCopy(int32_t Index);
  void PrependPhantomCopy(int32_t Index);

  int32_t PhantomsInFront = 0;
  int32_t PhantomsBehind = 0;
};

// Catmull-Rom curve through the control points. The curve parameter X counts
// spans: X = i + t lies on the span from control point i to i + 1. With
// AutoEndPoints an open curve runs from X = 0 (the first control point) to
// n - 1 (the last); a closed one from 0 (its second control point, where its
// sampling starts) to n; without AutoEndPoints X runs from 1 to n - 2.
class TqeCatmullRomSpline : public TqeSpline {
 public:
  void AddPhantomEndPoints() override;
  // Raises "Less than 2 control points in control point list" when the list
  // holds fewer than two entries.
  void RemovePhantomEndPoints() override;
  void Evaluate(float& Length, TSysVertexObjectList& Points, float Value) override;
  int32_t PointInSpan(const TVector3f& P, TVector3f& Q, float T) override;

  bool PointAt(TVector3f& Q, float X);
  // The unit tangent at X, from a difference of 0.001 in the parameter.
  bool TangentAt(TVector3f& D, float X);
  // The curve point nearest to P over the spans 0 .. n - 2 (the earlier span
  // wins a tie), its unit tangent and parameter; on failure X is -1.
  bool ClosestPoint(const TVector3f& P, TVector3f& Q, TVector3f& D, float& X);
  // Successive parabolic interpolation of the squared distance over one span.
  bool ClosestPointInSpan(const TVector3f& P, TVector3f& Q, float Lower, float Upper, TVector3f& D, float& X);
  // The control polygon's length from control point First to Last; -1 for
  // First means the first, for Last the last, and then a closed curve adds
  // its closing chord. -1 for bad arguments or fewer than two points.
  float ControlPolygonLength(int32_t First, int32_t Last) const;
  // The parameter at which the walk along the control polygon, in
  // StepsPerSpan equal steps per segment, reaches Distance: where the step
  // that reaches it began, or the end of the walk. X is left alone with
  // fewer than two control points or no steps.
  void ParameterAtPolygonDistance(float& X, int32_t StepsPerSpan, float Distance) const;
};

// Uniform cubic B-spline approximating the control points; it starts exactly
// at the first and ends at the last control point. Closed has no effect.
class TqeUNBSpline : public TqeSpline {
 public:
  // Raises "Less than 4 control points in control point list" without
  // control points.
  void AddPhantomEndPoints() override;
  // Raises the same text when the list holds fewer than four entries.
  void RemovePhantomEndPoints() override;
  void Evaluate(float& Length, TSysVertexObjectList& Points, float Value) override;
  int32_t PointInSpan(const TVector3f& P, TVector3f& Q, float T) override;
};

// Cubic Bezier pieces: every run of four consecutive control points is one
// piece from its first to its fourth point. No phantom points.
class TqeBezierSpline : public TqeSpline {
 public:
  void Evaluate(float& Length, TSysVertexObjectList& Points, float Value) override;
  int32_t PointInSpan(const TVector3f& P, TVector3f& Q, float T) override;
};

// The positions that a TqeBezierSpline with the four control points
// Control and the default settings samples at Spacing (its Evaluate),
// appended to Points; no vertex objects are made, for callers that sample
// many pieces and read only positions. EInvalidArgument for a spacing that
// is not positive.
void SampleBezierPiece(const TVector3f (&Control)[4], float Spacing, std::vector<TVector3f>& Points);

// Cubic Hermite curve through every control point with Kochanek tangents
// (tension 0, damped where a segment would bulge). No phantom points.
class TqeKochanekSpline : public TqeSpline {
 public:
  // Adds the closing chord when Closed.
  void PolylineLength(float& Length, const TSysVertexObjectList& Points) const override;
  void Evaluate(float& Length, TSysVertexObjectList& Points, float Value) override;
  // The Hermite point at T of the first segment that starts within 0.001 of
  // P; -1 with fewer than two control points.
  int32_t PointInSpan(const TVector3f& P, TVector3f& Q, float T) override;
};

// One sample of the closest-point search.
class TqeClosestSP : public TObject {
 public:
  // Kept in double: near the minimum the squared distances differ by less
  // than a single's resolution, and a search ranked in singles stalls there.
  double Parameter = 0;
  // The squared distance from the query point at Parameter.
  double Value = 0;
  // The search's current parabola at Parameter.
  double ModelValue = 0;
};

// 1 when A's ModelValue is greater, -1 when smaller, 0 when equal.
int32_t CompareClosestSP(const TqeClosestSP& A, const TqeClosestSP& B);
