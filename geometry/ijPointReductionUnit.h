#pragma once
// Point-cloud thinning and the small fits behind it. A scanned cloud is
// thinned adaptively (one point per large neighbourhood where the surface is
// flat, per small one where it bends, the bending taken from a quadric fitted
// to each neighbourhood), cleared of small isolated clusters, and marked by
// curvature for the spline extractor. Around that sit the least-squares fits
// (plane, plane through a centre, quadric in a local frame) and list helpers
// the point-cloud components share.
//
// Neighbourhoods always come from a vertex search cube through
// FindVerticesInSphere. Bit 0x40 of a vertex's flags marks it absorbed or
// visited and bit 0x80 kept (noise removal); both are working marks that the
// routines here clear before they return. The reduction and the curvature
// marking use each vertex's Value as their own result field.
//
// A fit answers a status: 0 for a usable fit, non-zero when the system is
// singular or nearly so (a collinear neighbourhood along a scan line) or the
// solution is not finite; the coefficients are then no fit.

#include <array>
#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/PointerList.h"

class TGauge;
class TSearchCube3D;
class TSysVertex;
class TSysVertexList;

// z = c0 x^2 + c1 y^2 + c2 x y + c3 x + c4 y + c5.
using TQuadricCoef = std::array<float, 6>;
// z = a x + b y + c.
using TPlaneCoef = std::array<float, 3>;

// Least-squares methods of the reduction component.
enum TLSEMethod : int32_t { lseSVD = 0, lseNormalEquations = 1, lseMeanPlaneDeviation = 2 };

// Fit statuses.
constexpr int32_t kFitUsable = 0;
constexpr int32_t kFitSingular = 1;
constexpr int32_t kFitNotFinite = 2;

// ---------------------------------------------------------------------------
// Neighbourhoods and lists (lists of TSysVertex)

// Appends to List (not cleared first) every vertex of the cube's cells in
// the axis box P +/- Radius whose squared distance from P is at most Radius
// squared, in the cube's collection order.
void FindVerticesInSphere(const TVector3f& P, TList& List, TSearchCube3D& Cube, float Radius);
// The mean position; the origin for an empty list.
void VertexListCentroid(const TList& List, TVector3f& C);
// Bounds from start values 100000 (minima) and -100000 (maxima).
void PointListBounds(const TList& List, float& MinX, float& MaxX, float& MaxZ, float& MinZ, float& MaxY, float& MinY);
// Flags := Flags and Mask (AndMode) or Flags or Mask.
void ApplyFlagsToList(const TList& List, uint32_t Mask, bool AndMode);
// Drops every entry whose flags share a bit with Mask; the vertices stay.
void DeleteFlaggedFromList(TList& List, uint32_t Mask);
void ApplyFlagsInSphere(const TVector3f& P, uint32_t Mask, TSearchCube3D& Cube, bool AndMode, float Radius);
// The mask goes to the vertices inside the cylinder of Radius between B and
// A (ends open) or within Radius of B.
void ApplyFlagsInCylinder(const TList& List, uint32_t Mask, bool AndMode, float Radius, const TVector3f& A,
                          const TVector3f& B);
// The foot of P on the line through L along D; L itself for a zero D.
void ProjectPointOntoLine(const TVector3f& P, const TVector3f& L, const TVector3f& D, TVector3f& X);
// Tag and Value 0 for every vertex, and the colour unless Colour is -1.
void ResetVertexValues(const TList& List, int32_t Colour);
// Of the vertices farther than MinDist from P, the one with the largest
// Value above 0 (the first on a tie); failing that the largest above 0 of
// all; nil when no Value is above 0.
TSysVertex* PickStrongestVertex(const TList& List, const TVector3f& P, float MinDist);

// ---------------------------------------------------------------------------
// Fits

// X = (A^T A)^-1 A^T b for the design A (one row of NCoef values per point of
// Rows, row-major) and the targets b, coordinate TargetIndex (0 X, 1 Y, 2 Z)
// of the points; NCoef at most 6. Hat, when given, receives the n x n matrix
// A (A^T A)^-1 A^T.
int32_t SolveNormalEquations(std::vector<float>& X, const TList& Rows, int32_t NCoef, int32_t TargetIndex,
                             std::vector<float>* Hat, const std::vector<float>& A);
// The same system solved through the singular values (in double).
int32_t SolveLeastSquaresSVD(std::vector<float>& X, const TList& Rows, int32_t NCoef, int32_t TargetIndex,
                             const std::vector<float>& A);
// Gauss-Jordan inverse of the N x N row-major matrix (N at most 6); false,
// with Dst no inverse, for a singular matrix.
bool InvertSmallMatrix(int32_t N, const float* Src, float* Dst);

// z = a x + b y + c by least squares.
int32_t FitPlaneZ(const TList& Points, TPlaneCoef& Coef, bool UseSVD);
// unit(a, b, -1) of FitPlaneZ.
int32_t PlaneNormalFromZFit(const TList& Points, TVector3f& N, bool UseSVD);
// The mean absolute distance of the points from the plane of FitPlaneZ
// (normal equations); NaN when that plane cannot be fitted.
float MeanPlaneDeviation(const TList& Points);
// The plane z = a x + b y through Centre (no constant term); N = unit(a, b, -1).
int32_t FitPlaneThroughCentre(const TList& Points, const TVector3f& Centre, TVector3f& N, bool UseSVD);
// The plane of the two larger principal axes; answers the root-mean-square
// distance of the points from it.
float FitPlaneToPoints(const TList& Points, TVector3f& N, TVector3f& Centre);
// The n x n hat matrix of the fit z = a x + b y + c (row-major); all zeros,
// with Status non-zero when asked for, when the plane cannot be fitted.
std::vector<float> PlaneFitHatMatrix(const TList& Points, int32_t* Status = nullptr);
// The quadric of the points in their principal frame placed at Origin (x
// along the axis of largest spread, z along the least); ExtentX and ExtentY
// are the ranges of the points' frame x and y. Normal equations with
// UseGauss, else singular values.
int32_t FitLocalSurfaceToPoints(TQuadricCoef& Coef, const TList& Points, const TVector3f& Origin, bool UseGauss,
                                float& ExtentY, float& ExtentX);
// The quadric coordinate Axis = Q(u, v) with u, v the coordinates (|Axis| + 1)
// mod 3 and (|Axis| + 2) mod 3, through the singular values; all zeros when
// the system cannot be solved.
TQuadricCoef FitQuadricToPoints(const TList& Points, int32_t Axis);
// Q = (M (P, 1)) / W with W the last row's product; M is 16 row-major
// singles. W = 0 reports "MatrixVectorMult : Division by 0" through the
// message sink and answers the origin.
void TransformPointHomogeneous(const float* M, const TVector3f& P, TVector3f& Q);
// Adds sample vertices of Q(U, V) in the band [Lower - 0.05, Upper + 0.05]
// over U in [MinU, MaxU] (steps of 0.5) and V in [MinV, MaxV], laid out as
// FitQuadricToPoints lays them (coordinate Kind = Q), coloured by Kind and
// cyan on the border of the sampled area.
void SampleQuadricBand(const TQuadricCoef& Coef, TSysVertexList& List, int32_t Kind, float Upper, float Lower,
                       float MaxV, float MinV, float MaxU, float MinU);

// ---------------------------------------------------------------------------
// Reduction and noise

// Thins Src into Dst (cleared first): optionally a centroid pass at
// MinPointDistance, then the local-fit pass, then optionally the removal of
// clusters smaller than 500 points. Progress 0 to 100. Raises "The point
// cloud spans too large a box for the reduction's search grid" for a cloud
// whose fixed-size cells no grid can hold (a box of metres at 0.4).
void ReducePointCloud(TSysVertexList& Src, TSysVertexList& Dst, TGauge* Gauge, bool RemoveNoise,
                      bool CentroidReduceFirst, int32_t LSEMethod, float NeighbourhoodRadius, float MinPointDistance,
                      float MaxPointDistance);
// One point at the centroid of each neighbourhood of Radius, walking Src in
// order and skipping absorbed points; Cube holds Src.
void CentroidReduce(TSysVertexList& Src, TSysVertexList& Dst, TSearchCube3D& Cube, float Radius, TGauge* Gauge,
                    int32_t ProgressEnd);
// One point per neighbourhood whose radius falls from MaxDist (flat) to
// MinDist (strongly bent) with the curvature of the quadric fitted within
// FitRadius; Cube holds Src. A vertex that starts a neighbourhood gets its
// radius as Value; the members of one without a usable fit get -1. Thin,
// when given, receives the points of Dst made from neighbourhoods of five
// points or fewer (nothing to fit: isolated points), in Dst's order.
struct TThinPoint {
  TSysVertex* Point;
  // The points its centroid was taken of.
  int32_t Members;
};
void ReduceByLocalFit(TSysVertexList& Src, TSysVertexList& Dst, TSearchCube3D& Cube, int32_t ProgressEnd,
                      int32_t LSEMethod, float FitRadius, float MinDist, float MaxDist, TGauge* Gauge,
                      std::vector<TThinPoint>* Thin = nullptr);
// Deletes from List every vertex of a cluster (points linked by steps of at
// most Radius) that stays below 500 points and does not touch such a
// cluster; Cube holds List. Isolated, when given, lists points of List that
// neither join nor touch the other points' clusters: they form clusters
// among themselves, and one of a small cluster is kept only where it was
// drawn from more than one point and a kept other point lies within
// Radius / 4 of it (a centroid taken partly of the scan beside it).
void RemoveSmallClusters(TSysVertexList& List, TGauge* Gauge, TSearchCube3D& Cube, int32_t ProgressEnd, float Radius,
                         const std::vector<TThinPoint>* Isolated = nullptr);
// Every vertex's Value becomes the curvature of the first fit whose centre
// lies within MarkRadius of it (its own fit otherwise), or -1 where no fit
// was usable.
void MarkCurvature(TSysVertexList& List, TGauge* Gauge, TSearchCube3D& Cube, int32_t LSEMethod, float MarkRadius,
                   float FitRadius);
