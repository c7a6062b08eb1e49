#pragma once
// The solid around a curve: a round tube of rings swept along the sampled
// curve with rotation-minimising frames, a 2-D profile swept the same way,
// or a round tube polygonised from an implicit function by marching
// tetrahedra. The result is a closed, consistently oriented mesh in the
// output model.
//
// The round tube of rings joins a closed curve back to its start with the
// best rotation offset and gives an open one flat or hemispherical caps (a
// cap of FilletLayer below 1 is the pole alone); on request its tight bends,
// where rings fold back through each other, are smoothed out. The profile
// sweep gets flat caps in its end profiles' planes; along a closed curve its
// last profile is not joined to the first, so it stays open there.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/kuImplicitFuncsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class T2DPrimitivePolyLine;
class TSearch3D;
class TSysVertex;

WB_ENUM(TqeSplineType, uint8_t, stCatmullRom, stUNB, stBezier, stHermite, stPolyLine, stKochanek);
WB_ENUM(TqeSplineSurfaceMethod, uint8_t, scmStandardCircular, scmStandardContour, scmImplicitCircular,
        scmImplicitContour);
WB_ENUM(TqeSplineCylinderIntersectionLevel, uint8_t, stCylSelfIntersectNone, stCylSelfIntersectAverage,
        stCylSelfIntersectAll);

// The solid round tube around a polyline of sample points as an implicit
// function: the radius less the distance to the polyline near the closest
// sample, positive inside. The triangulation's facets face away from the
// positive side, so the surface faces outward. The box is that of the
// samples (callers grow it by their margin).
class TqeImplicitFuncCylinderSpline : public TkuImplicitFuncBase {
 public:
  TqeImplicitFuncCylinderSpline();
  ~TqeImplicitFuncCylinderSpline() override;
  TqeImplicitFuncCylinderSpline(const TqeImplicitFuncCylinderSpline&) = delete;
  TqeImplicitFuncCylinderSpline& operator=(const TqeImplicitFuncCylinderSpline&) = delete;

  // The samples in curve order (not owned; they must outlive the function
  // and keep their positions). Builds the search grid over them and the box.
  void SetPoints(const TObjectListOf<TSysVertex>* Points);
  const TObjectListOf<TSysVertex>* GetPoints() const { return Points_; }
  // Stores the radius and recomputes the box of the samples.
  void SetRadius(double R);
  double GetRadius() const { return Radius_; }

  // -1e20 without samples or with none within 1000 of P; else r - d.
  double Value(const TVector3f& p) override;
  // The function has no gradient: both outputs stay as they are.
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;

  // The segment from the last sample back to the first counts too.
  bool Closed = false;

 private:
  void UpdateBox();
  // The distance from P to segment (I, I + 1), the closing segment for the
  // last I of a closed function.
  double SegmentDistance(const TVector3f& P, int32_t I) const;

  const TObjectListOf<TSysVertex>* Points_ = nullptr;
  double Radius_ = 0;
  std::unique_ptr<TSearch3D> Search_;
  std::unordered_map<const TSysVertex*, int32_t> Index_;
};

// One ring of the circular tube while its self-intersections are sought:
// the sample, its tangent, the ring's world-to-local frame, whether another
// part of the tube crosses it, the stretch of discs the crossing was found
// from, and the last crossing point.
struct TqeSplineDiscInfo {
  TVector3f Point{};
  TVector3f Tangent{};
  TMatrix4x4f WorldToLocal{};
  bool Hit = false;
  int32_t First = 100000000;
  int32_t Last = -1;
  TVector3f LastHit{};
};

// What the self-intersection search of the last run found, for its owner to
// draw: where another stretch of the tube crossed a ring's disc (the
// crossing, the disc's centre and its axis), and how far the smoothing moved
// each ring's centre.
struct TqeSplineCrossing {
  TVector3f Point{};
  TVector3f DiscCentre{};
  TVector3f Direction{};
};
struct TqeSplineRingMove {
  TVector3f Point{};
  TVector3f Vector{};
};

class TqeCreateSplineCylinderComponentA : public TOperationComponent {
  WB_CLASS(TqeCreateSplineCylinderComponentA, TOperationComponent)
  TqeCreateSplineCylinderComponentA();
  ~TqeCreateSplineCylinderComponentA() override;

  // 0 without an output model, or with input the tube cannot use (an empty
  // output then); -1 with MessageText when the run failed.
  int32_t Execute() override;

  // The vertices of a ring of radius R that keeps within P of the circle.
  static int32_t RingVertexCount(double R, double P);

  float SplineCylinderDiameter = 4.0f;
  float Precision = 0.01f;
  float SplinePointDistance = 0.5f;
  TqeSplineType SplineType = stUNB;
  bool PerformSubdivision = true;
  float SplineLength = 0.0f;
  bool CloseSplineEnd = true;
  bool CloseSplineEndSphere = false;
  bool Closed = false;
  TqeSplineSurfaceMethod SplineSurfaceMethod = scmStandardCircular;
  int32_t FilletLayer = 5;
  bool KeepSplinePointList = false;
  TqeSplineCylinderIntersectionLevel ReduceSelfIntersectionLevel = stCylSelfIntersectNone;
  float MinimumSearchAngle = 20.0f;
  bool PerformSelfintersectionTest = false;
  bool ImplicitSurface = false;

  // The caller's control points (not owned, positions and flags read).
  TObjectListOf<TSysVertex> ControlPoints{false};
  // The contour sweep only: points the profile's up direction turns towards
  // at flagged samples (not owned; may stay empty).
  TObjectListOf<TSysVertex> GuidePoints{false};
  // The profile that the contour sweep carries along the curve, in its own
  // x-y plane (x along the sweep's up direction); made empty with band
  // width 0. A counter-clockwise profile gives facets that face outwards.
  std::unique_ptr<T2DPrimitivePolyLine> Contour;
  // The samples of the last run; owned, and kept only with KeepSplinePointList.
  TObjectListOf<TSysVertex> SplinePoints{true};
  // The polygonisations of the last implicit run (1, or 2 when the first
  // left the tube open).
  int32_t ImplicitPasses = 0;
  // The circular tube's self-intersection diagnostics of the last run;
  // empty when no search ran or nothing crossed.
  std::vector<TqeSplineCrossing> Crossings;
  std::vector<TqeSplineRingMove> RingMoves;

  static void DeclareProperties(TPropertyTable<TqeCreateSplineCylinderComponentA>& p) {
    WB_FIELD(SplineCylinderDiameter);
    WB_FIELD(Precision);
    WB_FIELD(SplinePointDistance);
    WB_FIELD(SplineType);
    WB_FIELD(PerformSubdivision);
    WB_FIELD(SplineLength);
    WB_FIELD(CloseSplineEnd);
    WB_FIELD(CloseSplineEndSphere);
    WB_FIELD(Closed);
    WB_FIELD(SplineSurfaceMethod);
    WB_FIELD(FilletLayer);
    WB_FIELD(KeepSplinePointList);
    WB_FIELD(ReduceSelfIntersectionLevel);
    WB_FIELD(MinimumSearchAngle);
    WB_FIELD(PerformSelfintersectionTest);
    WB_FIELD(ImplicitSurface);
  }

 private:
  void Sample();
  void BuildCircularTube();
  // Closes an end ring with a flat cap facing Outward.
  void CloseFlatEnd(const std::vector<TSysVertex*>& Ring, const TVector3f& Outward, bool AtEnd);
  void BuildImplicitTube();
  void BuildContourSweep();
  // Smooths the stretches of the tube where rings fold back through other
  // rings' discs (V[k][j]: ring k, position j).
  void ReduceSelfIntersections(std::vector<std::vector<TSysVertex*>>& V, std::vector<TqeSplineDiscInfo>& Discs,
                               double R);
};
