#pragma once
// Iterative closest points on dense matrices: a mesh or point model onto a
// reference model, a point array onto a reference array, and selected
// spline points onto reference splines. Passes alternate between a
// translation step (the mean offset of the pairs) and a closed-form rotation
// step (orthogonal Procrustes through a singular value decomposition) about
// a pivot that walks around the reference's bounding box; towards the end
// the farthest pairs are trimmed.
//
// Points travel as 3 x n matrices, one point per column; transforms are
// 4 x 4 (row-major, column vectors) and are handed out as TMatrix4x4f.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TMatrix;
class TSearch3D;
class TSysModel;
class TSysSplineList;
class TpuBoundBox3f;

namespace lyicp {
constexpr int32_t kMinSampleCount = 100;
constexpr int32_t kMaxSampleStep = 50;
constexpr double kTrimStart = 0.3;
constexpr double kTrimRate = 0.25;
constexpr float kPivotMargin = 1.0f;
constexpr int32_t kSearchLimit = 1000;
// Shortest time between two display updates, seconds (tests lower it).
extern double DisplayUpdatePeriod;
}  // namespace lyicp

using TICPUpdateEvent = std::function<void()>;
using TICPIterationEvent = std::function<void(int32_t)>;

// Registers Model onto Reference; M receives the transform. Answers the
// final mean distance, or -1 (M untouched) when nothing was done:
// Iterations < 1, ErrorThreshold < 0, a model without vertices, no samples,
// or no pair found in the first pass. The model ends as it started, also
// when OnUpdate moved it for display. With Selection only the reference's
// selected elements are searched. Raises Exception for a nil model, and
// when the trimming of a pass keeps no pair (distances all alike). Long
// runs search a faceted reference on up to four OpenMP threads (each with
// a search of its own); the answer does not depend on their number.
double RegisterModelICP(TSysModel* Reference, TSysModel* Model, int32_t Iterations, double ErrorThreshold,
                        double Offset, TMatrix4x4f& M, bool ShowProgress, bool ShowProgressChart, bool Selection,
                        const TICPUpdateEvent& OnUpdate);
// Every moving point is a sample; the targets come from an exhaustive search
// (quadratic: for small sets). -1 for an empty array, Iterations <= 0 or
// ErrorThreshold < 0; raises as RegisterModelICP when trimming keeps no pair.
double RegisterPointsICP(std::span<const TVector3f> Reference, std::span<const TVector3f> Moving, int32_t Iterations,
                         double ErrorThreshold, double Offset, TMatrix4x4f& M, bool ShowProgress,
                         const TICPUpdateEvent& OnUpdate);
// The selected control points (vertex flag bit 0) of Moving onto the
// nearest points of Reference's splines; rotations about the moved points'
// centroid, no trimming. M[2][2] is set to 1 in every handed-out transform.
// Raises Exception (M untouched by the failing pass) when a point finds no
// reference point, as with reference splines without points.
double RegisterSplinesICP(TSysSplineList& Moving, TSysSplineList& Reference, int32_t Iterations, double ErrorThreshold,
                          TMatrix4x4f& M, const TICPIterationEvent& OnIteration);

// The position of the reference vertex nearest P within the search limit;
// false (Q untouched) when there is none.
bool ClosestPointOnModel(const TVector3f& P, TSearch3D& Search, TVector3f& Q);
// The 4 x 4 rotation R about the origin that minimises sum |R u_i - w_i|^2
// (no centring). Always a proper rotation: where the decomposition would
// give a mirror, the last singular vector's sign is flipped.
std::unique_ptr<TMatrix> ProcrustesRotation(const TMatrix& U, const TMatrix& W);
// The 1 x 4 row (mean of W - U over the columns, 1).
std::unique_ptr<TMatrix> MeanDifference(const TMatrix& W, const TMatrix& U);
// T with four elements adds (T0, T1, T2) to every column; a 4 x 4 T maps
// every column p to rows 0..2 of T (p, 1).
void ApplyTransform(TMatrix& Points, const TMatrix& T);
// Answers the mean square of the column distances; Total and Max receive
// their sum and maximum.
double MatchStatistics(const TMatrix& U, const TMatrix& W, double& Total, double& Max);
// With Fraction >= 1 all pairs; otherwise the pairs whose distance is
// strictly below the distance at index floor(n * Fraction) of the sorted
// distances, in their order.
void TrimMatchPairs(const std::vector<double>& D, const TMatrix& S, const TMatrix& Q, TMatrix& U, TMatrix& W,
                    double Fraction);
// The pivot shift of pass I: none for every second pair of passes (answer
// false), else just outside one face of the box.
bool RotationCentre(int32_t Pass, const TpuBoundBox3f& Box, TVector3f& T);
// The share of the pairs a pass keeps: 1 - 0.25 * (Pass / Passes) once
// Pass / Passes exceeds 0.3, all of them before and whenever Offset is set.
double TrimFraction(int32_t Pass, int32_t Passes, double Offset);
// The sampling step of pass I.
int32_t SampleStep(int32_t Count, int32_t Pass, int32_t Iterations);
