#pragma once
// Finding planar regions in a point cloud or mesh: one plane fitted to a
// selection, grown from a selection or picked near a reference plane, or many
// planes found automatically (seeded region growing, or RANSAC), and on
// request the outline polygon of each plane. Beside it the normal-spread
// measure of how bent a mesh is around a vertex, and its colouring.
//
// Every method works on OModel (a copy of IModel when one is given) and uses
// its vertices' and facets' flags (bit 0 the selection, 0x40 visited, 0x80 a
// plane point or region facet), the vertex Tag (plane index) and Value
// (scratch). RANSAC draws from the component's own generator, so a seeded
// component repeats its planes. Messages to the user go through the message
// sink; the run still answers 0 after them.

#include <cstdint>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysModel;
class TSysVertex;
class TSysVertexList;

WB_ENUM(TExtractionMethod, uint8_t, emUseSelectedOnly, emExpandFromSelected, emAutomatic, emAutomaticRANSAC,
        emExtractBox, emExpandFromReference);

// A plane through Point with the unit Normal; Rms is the root-mean-square
// distance of its points.
struct TecPlane {
  TVector3f Point{};
  TVector3f Normal{};
  float Rms = 0;
};

// A seed of the automatic point-cloud extraction.
struct TecSelectedPlane {
  TVector3f Position{};
  float Radius = 0;
};

class TecPlaneExtractionComponentA : public TOperationComponent {
  WB_CLASS(TecPlaneExtractionComponentA, TOperationComponent)
  TecPlaneExtractionComponentA();
  ~TecPlaneExtractionComponentA() override;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  void SetReferencePlane(const TVector3f& Point, const TVector3f& Normal);
  // The outline polygon of every plane (multi-plane) or of the result plane:
  // the 2-D convex hull of the points projected onto their plane.
  void FitPlanes();
  // The number of points over all planes (the plane points of a single plane).
  int32_t GetNumberOfInliers() const;
  float GetMaxPointPlaneDistance() const { return MaxPointPlaneDistance_; }
  float GetAveragePointPlaneDistance() const { return AveragePointPlaneDistance_; }
  float GetPlaneFlatness() const { return PlaneFlatness_; }
  // Below 3 counts as 3: a plane needs three points to be drawn at all.
  void SetMinPointsInPlane(int32_t Value) { MinPointsInPlane_ = Value < 3 ? 3 : Value; }
  int32_t MinPointsInPlane() const { return MinPointsInPlane_; }
  // Restarts the RANSAC draws.
  void SetRandomSeed(uint32_t Seed) { Random.seed(Seed); }

  TExtractionMethod ExtractionMethod = emUseSelectedOnly;
  float MaxAlowedPointPlaneDist = 0.4f;
  float MaxAlowedPointPointDist = 0.0f;
  float MaxNormalChange = 0.0f;
  bool ProjectPlanePoints = false;
  bool ReducePlanePoints = false;
  int32_t MaxNumberOfPlanes = 10;
  float MaxRefPlanePointDistance = 2.0f;
  float MaxRefPlaneCoMPointDistance = 5.0f;
  float MaxRefPlaneNormalDifference = 5.0f;

  // Results. The single plane: ResultPoint / ResultNormal with its points
  // and facets; the planes of the automatic methods with one point and facet
  // list each.
  TVector3f ResultPoint{};
  TVector3f ResultNormal{0, 0, 1};
  bool MultiPlane = false;
  std::vector<TecPlane> Planes;
  std::vector<TSysVertex*> PlanePointList;
  std::vector<TSysFacet*> PlaneFacetList;
  std::vector<std::vector<TSysVertex*>> PlanePointLists;
  std::vector<std::vector<TSysFacet*>> PlaneFacetLists;
  // The thinned plane points kept by ReducePlanePoints.
  std::vector<TSysVertex*> Subset;
  std::vector<std::unique_ptr<TSysVertexList>> Outlines;
  std::vector<TecSelectedPlane> Seeds;
  TVector3f ReferencePoint{};
  TVector3f ReferenceNormal{0, 0, 1};
  std::mt19937 Random;

  static void DeclareProperties(TPropertyTable<TecPlaneExtractionComponentA>& p) {
    WB_PROPERTY_RO(MaxPointPlaneDistance);
    WB_PROPERTY_RO(AveragePointPlaneDistance);
    WB_PROPERTY_RO(PlaneFlatness);
    WB_FIELD(ExtractionMethod);
    WB_FIELD(MaxAlowedPointPlaneDist);
    WB_FIELD(MaxAlowedPointPointDist);
    WB_FIELD(MaxNormalChange);
    WB_FIELD(ProjectPlanePoints);
    WB_FIELD(ReducePlanePoints);
    WB_FIELD(MaxNumberOfPlanes);
    WB_FIELD(MaxRefPlanePointDistance);
    WB_FIELD(MaxRefPlaneCoMPointDistance);
    WB_FIELD(MaxRefPlaneNormalDifference);
    WB_PROPERTY_RO(NumberOfInliers);
    WB_PROPERTY_WO(MinPointsInPlane);
  }

 private:
  friend class TecPlaneExtractor;
  float MaxPointPlaneDistance_ = 0;
  float AveragePointPlaneDistance_ = 0;
  float PlaneFlatness_ = 0;
  int32_t MinPointsInPlane_ = 20;
};

// Every vertex of List gets colour 0; one within Distance of exactly one
// plane of the component gets that plane's index as Tag and is counted (in
// Count and PerPlane), the others get Tag -1. Raises "No points in the
// planes." for a missing or empty list.
void AssignPointsToPlanes(TecPlaneExtractionComponentA& Component, TSysVertexList* List, int32_t& Count, float Distance,
                          std::vector<int32_t>& PerPlane);
// Each plane point's Value becomes its signed distance from its plane.
void StorePlaneDistances(TecPlaneExtractionComponentA& Component);
// Each plane is fitted again to its points, its normal pointing away from
// the origin.
void RefitPlanes(TecPlaneExtractionComponentA& Component);
// 1 - |sum of area-weighted facet normals| / total area over the facets
// reached from V through up to Rings steps over facet corners: 0 on a flat
// patch, growing with curvature (0 without facets).
float NormalSpread(TSysVertex* V, TSysModel& Model, int32_t Rings);
// Every vertex's Value becomes its normal spread over 4 rings and its colour
// the blue-to-red scale over 0 to 0.3.
void ColourByNormalSpread(TSysModel& Model);
