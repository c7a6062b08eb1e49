#pragma once
// Free routines over the mesh model that operations call again and again:
// the whole-model measures, boxes and topology queries, planar point sets,
// matrix column statistics and a few settings conversions, over the element
// queries, normals, chores and facet copies of the core
// (model/core/kuUtilUnitCore.h, included here).
//
// Unless a routine says it builds them, the vertex-facet links must exist
// (TSysModel::BuildVertexFacetLinks). A vertex or facet handed in as a corner
// of another facet must be one: the routines rely on a vertex's facet list
// holding only facets that have it as a corner.

#include <cstdint>
#include <memory>
#include <span>

#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "platform/ObjectRoot.h"
#include "platform/PointerList.h"

class TSysFacet;
class TSysModel;
class TSysVertex;
class TSysVertexList;
class TSysVertexPtrList;
class TpuBoundBox3f;
class TpuSearchCube3D;
class TMatrix;

// ---------------------------------------------------------------------------
// Whole-model measures and topology queries

// The area-weighted mean facet normal; (1, 0, 0) when it sums to zero.
void ModelMeanNormal(TSysModel* Model, TVector3f& N);
// Positive for a closed model whose facets wind counter-clockwise seen from
// outside.
float ModelVolume(TSysModel* Model);
// Builds the links. False, with bit 0 set on the first facet that has a
// side not shared by exactly two facets, when there is one.
bool IsModelClosed(TSysModel* Model);
// Unless Extend, the box is first reset to the empty box of +-1000000. The
// model variant takes the vertices only when the model has a facet.
void CalcVertexListBoundBox(const TSysVertexList& List, TpuBoundBox3f& Box, bool Extend);
void CalcModelBoundBox(TSysModel* Model, TpuBoundBox3f& Box, bool Extend);
void CalcPointArrayBoundBox(std::span<const TVector3f> Points, TpuBoundBox3f& Box, bool Extend);
float ModelBoundBoxDiagonal(TSysModel* Model);
// Enter every facet by its three corners, or every vertex by its position.
void InsertModelFacetsIntoCube(TSysModel* Model, TpuSearchCube3D* Cube);
void InsertModelVerticesIntoCube(TSysModel* Model, TpuSearchCube3D* Cube);
// Copies bit 0 of each Source vertex to the vertex at the same ring position
// in Dest.
void CopyVertexSelection(TSysModel* Source, TSysModel* Dest);
// The facets the two vertices share, counted in the shorter facet list.
int32_t CountCommonFacets(TSysVertex* V1, TSysVertex* V2);
// Pairs of neighbouring facets (P first, Q second) whose normals make a dot
// product below cos(AngleDeg); listed facets carry Bits (128 when Bits is 0,
// then cleared again). The caller owns the list.
std::unique_ptr<TPointerList<TSysFacet>> FindSharpEdgeFacets(TSysModel* Model, uint32_t Bits, float AngleDeg);
// Builds the links. Flags (bit 0) and counts the vertices whose facets fold
// back onto each other within Tolerance; with Smooth moves each to the mean
// of its neighbours.
int32_t FixFoldVertices(TSysModel* Model, bool Smooth, float Tolerance);
// Builds the links; deletes the vertices that belong to no facet.
void RemoveUnusedVertices(TSysModel* Model);

// ---------------------------------------------------------------------------
// Planar point sets (kuUtilUnitPlanar.cpp). A polygon is Count points of an
// array, the last joined to the first; a Count beyond the array is cut to it.

// One hull candidate: a point and its angle seen from the hull's pivot.
class TPointAndAngle : public TObject {
 public:
  TVector2f Point{};
  float Angle = 0;
};

void MidPoint(const TVector3f& A, const TVector3f& B, TVector3f& M);
void MidPoint2D(const TVector2f& A, const TVector2f& B, TVector2f& M);
// The even-odd rule along a ray towards +x; a point on a bottom edge counts
// as inside, on a top edge as outside.
bool PointInPolygon2D(const TVector2f& P, std::span<const TVector2f> Points, int32_t Count);
// P in the triangle with a tolerance in the parameters along A-B and A-C.
bool PointInTriangle2D(const TVector2f& A, const TVector2f& B, const TVector2f& C, const TVector2f& P, float Tolerance);
// True when the path A, B, C turns clockwise at B.
bool IsClockwiseTurn2D(const TVector2f& A, const TVector2f& B, const TVector2f& C);
// -1, 0 or 1 by Angle.
int32_t CompareAngles(const TPointAndAngle& X, const TPointAndAngle& Y);
// The convex hull counter-clockwise from the lowest point (the leftmost of
// the lowest). Points not finite are left out; with fewer than three usable
// directions from the pivot the usable points are the answer.
void ConvexHull2D(std::span<const TVector2f> Points, int32_t Count, int32_t& HullCount, std::vector<TVector2f>& Hull);

// Point removal (kuUtilUnitPlanar.cpp).
// Builds the links and deletes every vertex with y <= MaxY inside the
// vertical cylinder of Radius around the y axis; nothing without vertices.
void RemoveVerticesInCylinder(TSysModel& Model, float MaxY, float Radius);
// Removes from Points the points closer than Distance to the model's
// surface, keeping those whose nearest feature is a corner or side on the
// open boundary unless they are closer than 0.1 Distance. Points without a
// facet in reach stay. Builds the model's links when missing.
void RemovePointsNearModel(TSysVertexList& Points, TSysModel& Model, float Distance);

// Column statistics of a TMatrix whose rows are samples.
void MatrixColumnMeans(const TMatrix& Data, TMatrix& Means);
// C[i][j] := A[i][0] B[j][0].
void OuterProductColumns(const TMatrix& A, const TMatrix& B, TMatrix& C);
// Divided by rows - 1 (not finite for a single row).
void CovarianceMatrix(const TMatrix& Data, TMatrix& Means, TMatrix& Cov);

// False when the user's settings say the US system of measurement (value
// "iMeasure" of "Control Panel\International" is "1"), or, when they say
// nothing, the locale's measurement (LC_MEASUREMENT) is the US one.
bool IsMetricLocale();
// Quality indices 0..5 and the scan points' quality values 0, 5, 10, 20, 30
// (31 from index 5 only); anything else raises "Unknow point quality for
// visualisation!".
int32_t PointQualityIndexToValue(int32_t Index);
int32_t PointQualityValueToIndex(int32_t Value);
// A slider position from 0 to Max - Min mapped linearly onto V0 .. middle
// .. V1, the middle value (V0 + V1) / 2 at half way; V0 for an empty range.
float TwoSegmentLinearMap(float V0, float V1, float Min, float Max, float Position);
