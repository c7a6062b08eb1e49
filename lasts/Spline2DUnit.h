#pragma once
// A planar spline of control points that describes a function y(x): the
// natural cubic spline (second derivative 0 at both ends) through at most
// 100 points kept sorted by X, computed in single precision. The twist form
// bends a last along such curves.
//
// Two points with equal X would give an interval of no length: Prepare
// keeps the first of them and leaves the later ones out of the
// coefficients, so the curve stays defined and finite (it passes through
// the first point of equal X).

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ObjectRoot.h"

class TSpline2DControlPoint : public TObject {
 public:
  TSpline2DControlPoint() = default;
  TSpline2DControlPoint(float AX, float AY) : X(AX), Y(AY) {}
  float X = 0;
  float Y = 0;
};

class TSpline2D : public TObject {
 public:
  static constexpr int32_t kMaxPoints = 100;

  TSpline2D() = default;

  // Ignored when kMaxPoints are held; otherwise inserted before the first
  // point whose X is not below X (so before an equal X).
  void AddPoint(float X, float Y);
  void Add(float X, float Y) { AddPoint(X, Y); }
  // Solves the spline through the points; call it after changing them and
  // before evaluating. Fewer than two points leave no coefficients.
  void Prepare();
  void Solve() { Prepare(); }
  // The value at X: X at or before the first point on the first interval,
  // beyond the last on the last one, otherwise on the interval ending at the
  // first point whose X is not below X. 0 with fewer than two points (or
  // before Prepare).
  float Evaluate(float X) const;
  // Removes and frees every point; the coefficients go too.
  void Clear();
  // X of the first / last point; 0 when empty.
  float MinX() const;
  float MaxX() const;
  float FirstKey() const { return MinX(); }
  float LastKey() const { return MaxX(); }
  // Nil when Index is outside 0 .. Count - 1.
  TSpline2DControlPoint* GetPoint(int32_t Index) const;
  TSpline2DControlPoint* Point(int32_t Index) const { return GetPoint(Index); }
  int32_t Count() const { return int32_t(Points.size()); }

 private:
  std::vector<std::unique_ptr<TSpline2DControlPoint>> Points;
  // Per interval j: start X, value and the first, second and third order
  // coefficients (A has one entry more: the end X).
  std::vector<float> XS, A, B, C, D;
};
