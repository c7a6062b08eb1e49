#pragma once
// Blending two curves: the interpolator pairs the control polygons of a first
// and a second spline in proportion to arc length, so that every control
// point of either curve gets a partner at the same fraction of the other,
// and any curve between them can be produced (t = 0 the first, t = 1 the
// second). Anchors (vertex pairs) tie chosen control points to each other and
// split the walk there. Two loft functions turn a chain of interpolators
// (the second spline of one is the first of the next) into one mesh through
// all the curves.
//
// The splines are the caller's; the interpolator only reads them, except
// that a closed pair without anchors gets a closing point for the length of
// the walk, removed again however the walk ends.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"
#include "platform/PointerList.h"

class TSysModel;
class TSysSpline;
class TSysVertex;

// An anchor: a control point of the first spline tied to one of the second
// (neither owned).
class TniSplineInt_VertexPair : public TObject {
 public:
  TniSplineInt_VertexPair(TSysVertex* AVertex1, TSysVertex* AVertex2) : Vertex1(AVertex1), Vertex2(AVertex2) {}

  TSysVertex* Vertex1 = nullptr;
  TSysVertex* Vertex2 = nullptr;
};

// A point A of the first curve and its partner B on the second.
class TniSplineInt_PointPair : public TObject {
 public:
  TniSplineInt_PointPair(const TVector3f& AA, const TVector3f& AB) : A(AA), B(AB) {}

  TVector3f A{};
  TVector3f B{};
};

class TniSplineInterpolator : public TObject {
 public:
  TniSplineInterpolator() = default;
  ~TniSplineInterpolator() override = default;
  TniSplineInterpolator(const TniSplineInterpolator&) = delete;
  TniSplineInterpolator& operator=(const TniSplineInterpolator&) = delete;

  // Each discards the built point pairs.
  void SetSpline1(TSysSpline* Spline);
  void SetSpline2(TSysSpline* Spline);
  TSysSpline* GetSpline1() const { return Spline1; }
  TSysSpline* GetSpline2() const { return Spline2; }
  // Appends an anchor; one with a nil vertex is not taken.
  void AddVertexPair(TSysVertex* VertexOfSpline1, TSysVertex* VertexOfSpline2);
  // Frees the anchors; the point pairs built on them go too.
  void ClearVertexPairs();
  // Replaces the anchors by one: the first control point of the first spline
  // tied to the control point that starts the segment of the second spline
  // nearest to it. No anchor unless both splines have points.
  void PairFirstPoints();
  // Both splines there and both closed.
  bool IsClosed() const;
  // Builds the point pairs once; raises "No splines specified for
  // interpolation" when a spline is missing and "Cannot interpolate open and
  // closed spline" when one is closed and the other open. An anchor whose
  // vertex is no control point of its spline is passed over.
  void BuildPairs();
  // A new spline (closed when IsClosed) through A + (B - A) t of every pair;
  // nil when there are no pairs. Raises as BuildPairs.
  std::unique_ptr<TSysSpline> Interpolate(float t);

  // The pairs as built (none before BuildPairs), with the control point of
  // the first spline that A is and the one of the second that B is (nil
  // where the point lies between control points).
  bool PairsBuilt() const { return PointPairs != nullptr; }
  int32_t PointPairCount() const { return PointPairs ? static_cast<int32_t>(PointPairs->size()) : 0; }
  const TniSplineInt_PointPair& PointPair(int32_t Index) const { return *(*PointPairs)[static_cast<size_t>(Index)]; }
  TSysVertex* PairVertex1(int32_t Index) const { return PairVertices1[static_cast<size_t>(Index)]; }
  TSysVertex* PairVertex2(int32_t Index) const { return PairVertices2[static_cast<size_t>(Index)]; }
  int32_t VertexPairCount() const { return static_cast<int32_t>(VertexPairs.size()); }
  const TniSplineInt_VertexPair& VertexPair(int32_t Index) const { return *VertexPairs[static_cast<size_t>(Index)]; }

 private:
  using TPointPairList = std::vector<std::unique_ptr<TniSplineInt_PointPair>>;

  void DiscardPairs();
  void AddPair(const TVector3f& A, const TVector3f& B, TSysVertex* V1, TSysVertex* V2);
  // One section of the walk, from (A0, B0) to (A1, B1); Inclusive adds the
  // end pair.
  void WalkSection(TSysVertex* A0, TSysVertex* B0, TSysVertex* A1, TSysVertex* B1, bool Inclusive);
  void WalkClosedWithoutAnchors();

  TSysSpline* Spline1 = nullptr;
  TSysSpline* Spline2 = nullptr;
  std::vector<std::unique_ptr<TniSplineInt_VertexPair>> VertexPairs;
  // Nil until built.
  std::unique_ptr<TPointPairList> PointPairs;
  std::vector<TSysVertex*> PairVertices1;
  std::vector<TSysVertex*> PairVertices2;

 public:
  // When set, BuildPairs first calls PairFirstPoints.
  bool AutoPairFirst = false;
};

// The loft through the curves of a chain of interpolators (every entry a
// TniSplineInterpolator, the second spline of each the very first spline of
// the next), as a new model. Each interpolator gives a grid of
// Trunc(centre distance / Step) + 2 rows, one column per point pair: the
// first row on the first curve's control points (shared with the previous
// interpolator's last row), the last on the second curve's, the rows between
// blended. Raises "Invalid spline interpolation list" for a nil list, an
// entry of another class, a broken chain or a spline without points, the
// messages of BuildPairs, and "The loft step must be positive" for a Step
// that is not; no model is made then.
std::unique_ptr<TSysModel> BuildLoftMeshResampled(const TPointerList<TObject>* Interpolators, float Step);
// The loft with the control points as its only vertices: each pair of
// consecutive curves is stitched by a walk along both control polygons that
// always takes the shorter new diagonal, runs on one side being bounded by
// Round(count of the larger / count of the smaller) x 3 steps. Raises as
// above ("No splines specified for interpolation" for a missing spline, and
// "Invalid spline interpolation list" also when an entry's splines differ in
// closedness).
std::unique_ptr<TSysModel> BuildLoftMeshDirect(const TPointerList<TObject>* Interpolators);
