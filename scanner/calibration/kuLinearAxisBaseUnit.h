#pragma once
// The scanner's linear axis: how an object carried by the axis moves (and in
// the higher models turns) when the axis goes from position 0 to position x.
// The motion is a Taylor polynomial in x: a displacement of orders 1 to 3
// and optionally Euler angles of orders 1 and 2. A point measured with the
// axis at x maps to the object's frame at position 0 by R(x) P - d(x).
//
// Every scanned point goes through these maps, so two tables of 1000
// matrices over x = -40 .. 40 hold the transform and its inverse; inside
// that range a map interpolates 12 numbers, outside it computes exactly.
// The point maps keep the last interpolated matrix of each table, so an
// axis is for one thread at a time.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"
#include "scanner/calibration/CalibrationParameterUnit.h"

class TXMLHandler;
class TStringList;

class TkuLinearAxisBase : public TObject {
  WB_CLASS(TkuLinearAxisBase, TObject)
 public:
  TkuLinearAxisBase();

  static constexpr int32_t TableSize = 1000;

  bool Valid = false;
  bool Optimize = true;
  // Displacement per unit of axis position; its length is the axis's scale.
  TVector3d Orientation{1, 0, 0};
  double Length = 1;
  // 0, 1: x O; 2: + x^2 S2; 3: + x^3 S3; 4: order 3 with angles x Q1 + x^2 Q2;
  // 5: order 2 with angles x Q1; 6: order 2 with angles x Q1 + x^2 Q2.
  uint8_t TaylorOrder = 2;
  TVector3d SecondOrder{};
  TVector3d ThirdOrder{};
  TVector3d FirstOrderRot{};
  TVector3d SecondOrderRot{};
  double TableStep = 0;
  double TableInvStep = 0;

  // 2, 3, 6, 9, 15, 9, 12 for the orders 0 to 6; 0 when Optimize is off or
  // for an order beyond 6.
  virtual int32_t ParameterCount() const;
  virtual void AppendParameterText(std::string& s) const;
  virtual void GetParameters(TParameterVector& v, int32_t index) const;
  // Applies V and rebuilds the tables; true when a value differed from the
  // last vector.
  virtual bool SetParameters(const TParameterVector& v, int32_t index);

  // O = (1, 0, 0), every term 0, valid, tables rebuilt.
  void Reset();
  void SetOrder(uint8_t order);
  // Stores O, order 1, valid; the tables stay as they were.
  void SetOrientation(const TVector3d& o);
  void SetOptimize(bool value) { Optimize = value; }
  TVector3d Displacement(double x) const;
  // The exact transform: rotation Euler(E(x)), translation -d(x).
  TMatrix4x4d TransformAt(double x) const;
  void BuildTables();
  // Interpolated in the tables for -40 < x < 40, exact otherwise.
  TMatrix4x4d ForwardTransformAt(double x) const;
  TMatrix4x4d InverseTransformAt(double x) const;
  // The point maps of the two transforms; inline, since every scanned point
  // goes through them.
  void TransformPoint(const TVector3d& p, double x, TVector3d& q) const {
    if (x == forwardCache_.X || CacheInterpolated(forward_, forwardCache_, x))
      q = MapPoint(forwardCache_.Map, p);
    else
      q = MapPoint(TransformAt(x), p);
  }
  void InverseTransformPoint(const TVector3d& p, double x, TVector3d& q) const {
    if (x == inverseCache_.X || CacheInterpolated(inverse_, inverseCache_, x))
      q = MapPoint(inverseCache_.Map, p);
    else
      q = MapPoint(InverseTransformAt(x), p);
  }
  // Version 200, Orientation_x/_y/_z, then the Taylor groups of the order.
  // The order follows from the groups present. A failed read changes
  // nothing.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;
  void WriteReport(TStringList& lines) const;

 private:
  void ReadItems(const TXMLHandler& handler, pugi::xml_node node);
  // Entry I and the fraction T of x in the tables; false outside the
  // interpolated range.
  bool TablePosition(double x, size_t& i, double& t) const {
    const double a = (x + 40) * TableInvStep;
    if (!(a > 0 && a < TableSize - 1)) return false;
    i = static_cast<size_t>(a);  // a is positive: truncation
    t = a - static_cast<double>(i);
    return true;
  }
  static TVector4d LerpRow(const TVector4d& a, const TVector4d& b, double t) {
    const double s = 1 - t;
    return {s * a.X + t * b.X, s * a.Y + t * b.Y, s * a.Z + t * b.Z, s * a.W + t * b.W};
  }
  // The last interpolated transform of a table: the points of one camera
  // frame share their axis position. NaN: none.
  struct TTableCache {
    double X = std::numeric_limits<double>::quiet_NaN();
    TPointMap Map{};
  };
  // Interpolates the table's transform at X into the cache; false, with the
  // cache as it was, outside the interpolated range. Out of line: it runs
  // once per camera frame, the point maps above once per point.
  bool CacheInterpolated(const std::vector<TMatrix4x4d>& table, TTableCache& cache, double x) const;
  TMatrix4x4d Interpolate(const std::vector<TMatrix4x4d>& table, double x, bool& inside) const;
  TVector3d Angles(double x) const;

  TParameterVector lastParameters_;
  std::vector<TMatrix4x4d> forward_;
  std::vector<TMatrix4x4d> inverse_;
  // Follow the tables only: BuildTables clears them.
  mutable TTableCache forwardCache_, inverseCache_;
};
