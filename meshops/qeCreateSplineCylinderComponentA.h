#pragma once
// The tube around a curve: rings of vertices swept along the sampled curve
// with rotation-minimising frames, joined into strips; a closed curve is
// joined back to its start with the best rotation offset, an open one may get
// hemispherical caps. The result is a closed, consistently oriented mesh in
// the output model.
//
// This build has the circular method with hemispherical caps. Flat caps,
// the contour sweep, the implicit tube and the self-intersection reduction
// are refused with a message (result -1) rather than built wrongly.

#include <cstdint>

#include "foundation/containers/CustomObjectList.h"
#include "model/operations/OperationComponentUnit.h"

class TSysVertex;

WB_ENUM(TqeSplineType, uint8_t, stCatmullRom, stUNB, stBezier, stHermite, stPolyLine, stKochanek);
WB_ENUM(TqeSplineSurfaceMethod, uint8_t, scmStandardCircular, scmStandardContour, scmImplicitCircular,
        scmImplicitContour);
WB_ENUM(TqeSplineCylinderIntersectionLevel, uint8_t, stCylSelfIntersectNone, stCylSelfIntersectAverage,
        stCylSelfIntersectAll);

class TqeCreateSplineCylinderComponentA : public TOperationComponent {
  WB_CLASS(TqeCreateSplineCylinderComponentA, TOperationComponent)
  TqeCreateSplineCylinderComponentA() = default;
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
  // The samples of the last run; owned, and kept only with KeepSplinePointList.
  TObjectListOf<TSysVertex> SplinePoints{true};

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
};
