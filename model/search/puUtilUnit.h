#pragma once
// Small value classes shared by the spatial indexes, the model and the
// operations (axis-aligned boxes, a stop watch, an arrow), and free routines
// for points, segments, triangles, planes, colours, rounding, pointer lists
// and string tokens.

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#include "foundation/math/puUtilUnitDistances.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"
#include "platform/PointerList.h"

// A grid cell address.
struct TVector3i {
  int32_t X = 0, Y = 0, Z = 0;
  constexpr int32_t& operator[](int i) { return i == 0 ? X : (i == 1 ? Y : Z); }
  constexpr const int32_t& operator[](int i) const { return i == 0 ? X : (i == 1 ? Y : Z); }
};

// A point of the seven-dimensional search: position, unit normal, one scalar.
using TVector7f = std::array<float, 7>;

// ---------------------------------------------------------------------------
// Boxes store their maximum corner first and their minimum corner second;
// the constructors take minimum and maximum axis by axis. Users grow and
// shrink them by writing the fields. A box whose minimum lies above its
// maximum contains nothing.

class TpuBoundBox3f : public TObject {
 public:
  float MaxX = 0, MaxY = 0, MaxZ = 0;
  float MinX = 0, MinY = 0, MinZ = 0;

  TpuBoundBox3f() = default;
  TpuBoundBox3f(float minX, float maxX, float minY, float maxY, float minZ, float maxZ)
      : MaxX(maxX), MaxY(maxY), MaxZ(maxZ), MinX(minX), MinY(minY), MinZ(minZ) {}
  // Note the order: the maximum corner first.
  static TpuBoundBox3f CreateFromCorners(const TVector3f& maxCorner, const TVector3f& minCorner) {
    return {minCorner.X, maxCorner.X, minCorner.Y, maxCorner.Y, minCorner.Z, maxCorner.Z};
  }

  // Bounds included.
  bool Contains(const TVector3f& p) const {
    return MinX <= p.X && p.X <= MaxX && MinY <= p.Y && p.Y <= MaxY && MinZ <= p.Z && p.Z <= MaxZ;
  }
  float DiagonalLength() const { return VectorDistance3f({MaxX, MaxY, MaxZ}, {MinX, MinY, MinZ}); }
  float SizeX() const { return MaxX - MinX; }
  float SizeY() const { return MaxY - MinY; }
  float SizeZ() const { return MaxZ - MinZ; }

  // Where the infinite line P + t D enters and leaves the box (t of either
  // sign). Entry comes first along D. The box is closed: a line through an
  // edge or a corner counts, and one that only touches an edge or a corner
  // gives Entry = Exit. A component of D of magnitude 1e-6 or less counts as
  // zero; false for D = 0 and for a line that misses the box (outputs then
  // untouched).
  bool ClipLine(const TVector3f& p, const TVector3f& d, TVector3f& entry, TVector3f& exit) const;
};

class TpuBoundBox2f : public TObject {
 public:
  float MaxX = 0, MaxY = 0;
  float MinX = 0, MinY = 0;

  TpuBoundBox2f() = default;
  TpuBoundBox2f(float minX, float maxX, float minY, float maxY) : MaxX(maxX), MaxY(maxY), MinX(minX), MinY(minY) {}

  bool Contains(const TVector2f& p) const { return MinX <= p.X && p.X <= MaxX && MinY <= p.Y && p.Y <= MaxY; }

  // The two-dimensional ClipLine of TpuBoundBox3f.
  bool ClipLine(const TVector2f& p, const TVector2f& d, TVector2f& entry, TVector2f& exit) const;
  // The stretch of the segment P1-P2 inside the box: A on the side of P1, B on
  // the side of P2, each the segment's own end where that end lies in the
  // box. False when the segment misses the box.
  bool ClipSegment(const TVector2f& p1, const TVector2f& p2, TVector2f& a, TVector2f& b) const;
};

// A box of grid cells, both bounds inclusive.
class TpuBoundBox3i : public TObject {
 public:
  int32_t MaxX = 0, MaxY = 0, MaxZ = 0;
  int32_t MinX = 0, MinY = 0, MinZ = 0;

  TpuBoundBox3i() = default;
  TpuBoundBox3i(int32_t minX, int32_t maxX, int32_t minY, int32_t maxY, int32_t minZ, int32_t maxZ)
      : MaxX(maxX), MaxY(maxY), MaxZ(maxZ), MinX(minX), MinY(minY), MinZ(minZ) {}

  bool Contains(int32_t i, int32_t j, int32_t k) const {
    return MinX <= i && i <= MaxX && MinY <= j && j <= MaxY && MinZ <= k && k <= MaxZ;
  }
  // Cells along an axis; 0 or negative for an empty box.
  int32_t SizeX() const { return MaxX - MinX + 1; }
  int32_t SizeY() const { return MaxY - MinY + 1; }
  int32_t SizeZ() const { return MaxZ - MinZ + 1; }
  // The linear index of a cell, X varying fastest; the cell must lie in the
  // box.
  int32_t CellIndex(int32_t i, int32_t j, int32_t k) const {
    assert(Contains(i, j, k) && "cell index outside the box");
    int64_t index = ((int64_t(k) - MinZ) * SizeY() + (int64_t(j) - MinY)) * SizeX() + (int64_t(i) - MinX);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(index)));
  }
};

// A box of seven-component points made from a position box: the normal
// components run from -1 to 1, the scalar from MinW to MaxW.
class TpuBoundBox7f : public TObject {
 public:
  TVector7f Max{};
  TVector7f Min{};

  TpuBoundBox7f() = default;
  TpuBoundBox7f(const TpuBoundBox3f& box, float minW, float maxW)
      : Max{box.MaxX, box.MaxY, box.MaxZ, 1, 1, 1, maxW}, Min{box.MinX, box.MinY, box.MinZ, -1, -1, -1, minW} {}
};

// ---------------------------------------------------------------------------
// A high-resolution stop watch. Its ticks are nanoseconds of the monotonic
// clock; every measured interval loses Overhead ticks, so a stop right after
// a start can be slightly negative.

class TpuStopWatch : public TObject {
 public:
  int64_t Frequency = 0;  // ticks per second
  int64_t StartCount = 0;
  double TotalTicks = 0;  // accumulated by Pause
  double Overhead = 5.8;
  bool Running = false;

  TpuStopWatch();

  void Start();
  void Resume() { Start(); }
  // Seconds since the last start; the total is not changed.
  float Stop();
  // "Time %.6f " with the seconds of Stop.
  void StopText(std::string& text);
  // "Min. " minutes CR LF "Sec. " seconds, the watch running on.
  void ElapsedText(std::string& text);
  // Adds the interval to the total and answers the raw tick difference.
  int64_t Pause();
  void ResetTotal() { TotalTicks = 0; }
  double TotalSeconds() const { return TotalTicks / static_cast<double>(Frequency); }

 protected:
  virtual int64_t ReadCounter() const;

 private:
  double IntervalTicks() const { return static_cast<double>(ReadCounter() - StartCount) - Overhead; }
};

// An arrow from one point to another, shown by the registration code (the
// view draws it: view/drawing/puUtilUnitDraw.h).
class TpuVector : public TObject {
 public:
  TVector3f FromPoint;
  TVector3f ToPoint;

  TpuVector(const TVector3f& fromPoint, const TVector3f& toPoint) : FromPoint(fromPoint), ToPoint(toPoint) {}
  TpuVector(const TpuVector& source) = default;  // CreateCopy: both points
  TpuVector& operator=(const TpuVector&) = default;
};

// ---------------------------------------------------------------------------
// Rounding

// The nearest integer, halves away from zero, clamped to +-2147483647 (the
// negative bound too, not -2147483648); NaN gives -2147483647 as well.
// Inline and without a library call, as the search grids round every query
// point: between the bounds the truncation is exact, and so is the rest
// (x and its truncation lie within a factor of two), which moves it out by
// one where it reaches a half.
inline int32_t RoundToIntClamped(float x) {
  if (x >= 2147483646.5) return 2147483647;
  if (!(x > -2147483646.5)) return -2147483647;  // NaN lands here too
  const auto t = static_cast<int32_t>(x);
  const float rest = x - static_cast<float>(t);
  return t + int32_t(rest >= 0.5f) - int32_t(rest <= -0.5f);
}
// Each component to the nearest integer, halves away from zero; no clamping
// (values beyond 32 bits wrap).
void RoundVector3i(const TVector3f& v, TVector3i& r);

// ---------------------------------------------------------------------------
// Lists and strings

// Drops repeats: each pointer once, where first met (never by address).
void SortUniquePointers(TList& list);
// Drops leading blanks and control characters from S, then splits it at the
// first Sep: Token gets the text before it and S the text after it. Without a
// Sep in S, Token gets all of S and S becomes empty.
void NextToken(std::string& s, const std::string& sep, std::string& token);

// ---------------------------------------------------------------------------
// Distances

// DistanceSqrD, DistanceSqrFD and DistanceSqr3d: foundation/math/puUtilUnitDistances.h.
inline float DistanceSqr7f(const TVector7f& a, const TVector7f& b) {
  double s = 0;
  for (size_t i = 0; i < 7; ++i) {
    double d = double(a[i]) - b[i];
    s += d * d;
  }
  return static_cast<float>(s);
}

// Signed distance Normal . (P - PlanePoint) / |Normal|, positive on the side
// the normal points to. Normal must not be zero.
inline float PointPlaneDistance(const TVector3f& p, const TVector3f& planePoint, const TVector3f& normal) {
  // The differences are singles before the products.
  const TVector3f d = VectorSub3f(p, planePoint);
  double dot = double(normal.X) * d.X + double(normal.Y) * d.Y + double(normal.Z) * d.Z;
  return static_cast<float>(
      dot / std::sqrt(double(normal.X) * normal.X + double(normal.Y) * normal.Y + double(normal.Z) * normal.Z));
}
inline double PointPlaneDistanceD(const TVector3d& p, const TVector3d& planePoint, const TVector3d& normal) {
  return VectorDot3d(normal, VectorSub3d(p, planePoint)) / VectorLength3d(normal);
}

// Distance from P to the line through A and B; -1 when A and B coincide
// (1e-6).
float PointLineDistance(const TVector3f& p, const TVector3f& a, const TVector3f& b);
// The point R of the segment A-B nearest to P (A for a segment shorter than
// sqrt(1e-5)); answers |R - P|.
float ClosestPointOnSegment(const TVector3f& p, const TVector3f& a, const TVector3f& b, TVector3f& r);
inline float PointSegmentDistance(const TVector3f& p, const TVector3f& a, const TVector3f& b) {
  TVector3f r;
  return ClosestPointOnSegment(p, a, b, r);
}
double ClosestPointOnSegmentD(const TVector3d& p, const TVector3d& a, const TVector3d& b, TVector3d& r);
// Whether P lies on the segment A-B within Tol: the parameters of P along
// the axes on which the segment extends agree within Tol and lie in
// (-Tol, 1 + Tol); on the other axes P stays within Tol of the segment.
bool PointOnSegmentTol(const TVector3f& P, const TVector3f& A, const TVector3f& B, float Tol);
// The same for points kept in double precision, with a tolerance below what
// singles can resolve.
bool PointOnSegmentTol(const TVector3d& P, const TVector3d& A, const TVector3d& B, double Tol);
// Where the line P + t D (D a unit vector) meets the sphere about C, the
// crossing nearer to P; (-1000, -1000, -1000) when it misses.
void LineSphereIntersection(const TVector3f& P, const TVector3f& D, const TVector3f& C, TVector3f& X, float R);

// ---------------------------------------------------------------------------
// Triangles and planes

// (T1 - T0) x (T2 - T0), not normalised.
inline void TriangleNormalRaw(const TVector3f& t0, const TVector3f& t1, const TVector3f& t2, TVector3f& n) {
  n = VectorCross3f(VectorSub3f(t1, t0), VectorSub3f(t2, t0));
}
// Half the length of the raw normal, every intermediate held in single
// precision.
float TriangleArea(const TVector3f& t0, const TVector3f& t1, const TVector3f& t2);
// The perpendicular offset of P from the triangle's plane: n ((P - T0) . n).
void PlaneOffsetVector(const TVector3f& p, const TVector3f& t0, const TVector3f& t1, const TVector3f& t2, TVector3f& v);
// The cosine of the angle at Apex between the directions to P1 and P2; 0 when
// either point lies within 1e-6 of Apex.
float CosAngleAt(const TVector3f& p1, const TVector3f& apex, const TVector3f& p2);
// A unit vector perpendicular to V: across the Y axis when |V.Z| >= |V.Y|,
// else across the Z axis.
void AnyPerpendicular(const TVector3f& v, TVector3f& n);
// The frame of a triangle: maps T0 to the origin, the direction T0 to T1
// onto +X and the triangle's normal onto +Z.
void TriangleFrameMatrix(const TVector3f& t0, const TVector3f& t1, const TVector3f& t2, TMatrix4x4f& m);
// The first two rows of M applied to P.
inline void TransformPointTo2D(const TVector3f& p, const TMatrix4x4f& m, TVector2f& q) {
  q.X = static_cast<float>(double(m[0].X) * p.X + double(m[0].Y) * p.Y + double(m[0].Z) * p.Z + m[0].W);
  q.Y = static_cast<float>(double(m[1].X) * p.X + double(m[1].Y) * p.Y + double(m[1].Z) * p.Z + m[1].W);
}
// V under AxisAngleMatrix3x3f(Axis, Angle) as a column vector (that matrix's
// sense of turn); Axis of unit length, Angle in radians.
inline void RotateAroundAxis(const TVector3f& v, const TVector3f& axis, TVector3f& r, float angle) {
  r = VectorTransform3x3f(v, AxisAngleMatrix3x3f(axis, angle));
}
inline void RotateAroundAxisD(const TVector3d& v, const TVector3d& axis, TVector3d& r, double angle) {
  r = VectorTransform3x3d(v, AxisAngleMatrix3x3d(axis, angle));
}

// The segment P-Q against the triangle T0 T1 T2, widened by Tol on every
// side: 1 for a crossing (X set), 0 for none, -1 when the segment runs
// parallel to the plane with its ends on opposite sides.
int32_t IntersectSegmentTriangle(const TVector3f& p, const TVector3f& q, const TVector3f& t0, const TVector3f& t1,
                                 const TVector3f& t2, TVector3f& x, double tol);
// Whether the segments P1-P2 and Q1-Q2 cross strictly inside both, each range
// shrunk by Tol at its ends; X is the crossing (written also on some false
// answers).
bool IntersectSegments2D(const TVector2f& p1, const TVector2f& p2, const TVector2f& q1, const TVector2f& q2,
                         TVector2f& x, double tol);
// Inside or on a counter-clockwise triangle.
bool PointInTriangle2D(const TVector2f& p, const TVector2f& t0, const TVector2f& t1, const TVector2f& t2);

// ---------------------------------------------------------------------------
// Colours. Both routines put red in the third byte (bits 16 to 23), green in
// the second and blue in the lowest, so they are each other's inverse and
// the geometry and drawing code that unpacks colours gets back what was
// packed. This is deliberately not the byte order of a Windows colour value
// (red lowest): a caller holding one converts it first.

inline TVector3f ColorToVector3f(int32_t color) {
  const uint32_t c = static_cast<uint32_t>(color);
  return {static_cast<float>(((c >> 16) & 255) / 255.0), static_cast<float>(((c >> 8) & 255) / 255.0),
          static_cast<float>((c & 255) / 255.0)};
}
// Halves to even, no clamping: components outside 0 to 1 carry into the
// neighbouring bytes.
int32_t Vector3fToColor(const TVector3f& v);
