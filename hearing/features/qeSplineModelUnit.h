#pragma once
// A spline model: an ordered list of cross-sections placed along a path,
// from which a vent channel is swept through a shell. Each section holds its
// profile curves in section coordinates (the section plane is the local
// z = 0 plane, the local origin lies on the path, the local z axis runs
// along it) and a placement matrix to world coordinates whose columns 0 to 2
// are the section's axes and column 3 its position.
//
// The list's passes turn a rough sequence of sections into a clean sweep:
// thinning, collision removal, relaxation and re-orientation of the frames,
// fitting the profiles into the shell's cross-section, pushing sections
// below the surface, and finally the closed loft mesh through all sections.
//
// Ranges: First and Last select the sections First .. Count - 1 - Last
// (Last counts the sections left out at the end). Partner: a second list of
// the same length kept in step; a section deleted here deletes the
// partner's section at the same index. A partner of another length raises
// "lists not compatible" before anything changes.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "platform/Color.h"

class TSysModel;
class TSysSpline;
class TSysSplineList;
class TqeCatmullRomSpline;
class TqeVentSplineCPInfo;

// Flags of a section.
constexpr uint32_t kSplineModelMarked = 1;
// Never removed by the thinning passes.
constexpr uint32_t kSplineModelKeep = 64;

class TqeSplineModelItem : public TObject {
 public:
  // No profile, identity placement, Flags 0, Color $FF0000, statistics 0.
  TqeSplineModelItem();
  // As the plain one, then SetSplines (List).
  explicit TqeSplineModelItem(const TSysSplineList* List);
  ~TqeSplineModelItem() override;
  TqeSplineModelItem(const TqeSplineModelItem&) = delete;
  TqeSplineModelItem& operator=(const TqeSplineModelItem&) = delete;
  // The profile, placement, Flags, Color, Placed and the vent data's Scaling
  // and Rotation of Source.
  static std::unique_ptr<TqeSplineModelItem> CreateCopy(const TqeSplineModelItem& Source);

  // Nil frees the profile; otherwise the profile becomes a copy of List
  // (without built curve models) and the statistics are updated.
  void SetSplines(const TSysSplineList* List);
  // Over every control point of the profile, r = distance from the local
  // origin: MinRadius from 3.4e38 and MaxRadius from 0, MeanRadius the mean
  // (0 without points, the extremes then keep their start values).
  void UpdateRadiusStatistics();
  // Nil without a profile; otherwise a new list (the caller's) with copies
  // of the profile moved by the placement.
  std::unique_ptr<TSysSplineList> GetWorldSplines() const;

  TMatrix4x4f GetMatrix() const { return Matrix; }
  void SetMatrix(const TMatrix4x4f& M) { Matrix = M; }
  // The placement's rotation alone.
  TMatrix4x4f GetRotation() const;
  TVector3f GetPosition() const;
  // Unit axes.
  TVector3f GetXAxis() const;
  TVector3f GetYAxis() const;
  TVector3f GetZAxis() const;
  // The placement from the axes (used as given) and the origin; Placed.
  void SetFromAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, const TVector3f& Origin);
  void SetAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z);
  // Keeps X and Z, Y := normalise(Z x X), and moves the position by Delta.
  void Translate(const TVector3f& Delta);
  // X := the normal of the facet closest to the position, Y := normalise(Z x
  // X), Z and the position kept; Placed. Nothing without a facet.
  void AlignToSurface(TSysModel* Model);
  // X towards the crossing of the guide spline with the section plane
  // nearest to the position (without crossings: the spline's nearest point),
  // rolled by the vent rotation (negated unless KeepRotationSign); Placed.
  void OrientTowardsSpline(const TSysSpline* Spline, bool KeepRotationSign);

  bool IsMarked() const { return (Flags & kSplineModelMarked) != 0; }
  void Mark() { Flags |= kSplineModelMarked; }
  void Unmark() { Flags &= ~kSplineModelMarked; }
  bool IsKept() const { return (Flags & kSplineModelKeep) != 0; }

  // Owned, may be nil: the profile curves in section coordinates.
  std::unique_ptr<TSysSplineList> Splines;
  // Owned, always present.
  std::unique_ptr<TqeVentSplineCPInfo> VentInfo;
  // True once a frame operation has set the axes.
  bool Placed = false;
  float MinRadius = 0.0f;
  float MeanRadius = 0.0f;
  float MaxRadius = 0.0f;
  // Local to world.
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
  // Bit 0 marked, bit 6 kept.
  uint32_t Flags = 0;
  TColor Color = 0xFF0000;
};

class TqeSplineModelList : public TCustomObjectList {
 public:
  TqeSplineModelList();
  ~TqeSplineModelList() override;
  TqeSplineModelList(const TqeSplineModelList&) = delete;
  TqeSplineModelList& operator=(const TqeSplineModelList&) = delete;

  // Nil outside 0 .. Count - 1.
  TqeSplineModelItem* GetItem(int32_t Index) const;
  TqeSplineModelItem* operator[](int32_t Index) const { return GetItem(Index); }
  // Copies (CreateCopy) appended or inserted.
  TqeSplineModelItem* AddCopy(const TqeSplineModelItem& Item);
  TqeSplineModelItem* InsertCopy(int32_t Index, const TqeSplineModelItem& Item);
  // A new section with a copy of List as its profile.
  TqeSplineModelItem* AddSplines(const TSysSplineList* List);
  // Takes Item over.
  TqeSplineModelItem* AddItem(std::unique_ptr<TqeSplineModelItem> Item);
  // Frees one section; nothing outside the range.
  void Delete(int32_t Index);

  // Mean and standard deviation (n - 1 divisor) of the Count - 1 distances
  // between consecutive positions. Empty list: both left unchanged; one
  // section: both 0 (there is no distance, and no spread of none).
  void GetDistanceStatistics(double& Mean, double& StdDev) const;
  // Summed consecutive distances / (Count - 1); 0 for fewer than two.
  float GetAverageStep() const;
  // Every section of the range takes the placement of Source's section of
  // the same index; raises "the source spline model lists are not
  // compatible" for a nil or differently sized Source.
  void CopyMatrices(const TqeSplineModelList* Source, int32_t First, int32_t Last);

  // Thinning: a section closer than MinDist to its predecessor goes (unless
  // kept); index 0 never goes. Stores MinDist in MinDistance.
  void RemoveClose(int32_t First, int32_t Last, float MinDist, TqeSplineModelList* Partner = nullptr);
  // Thinning of straight runs: section i goes (unless kept) when the
  // directions i-1 -> i and i -> i+1 have a dot product above MinCos and
  // i-1 -> i is shorter than MaxStep.
  void RemoveStraight(int32_t First, int32_t Last, float MaxStep, float MinCos, TqeSplineModelList* Partner = nullptr);
  // True when either section's profile cuts through the inside of the
  // other's (segments crossing the other's plane, within Tolerance of it
  // when that is not 0, at a point inside an odd number of its profile
  // splines); the tested section's own profile is taken Scale times larger.
  bool SectionsCollide(int32_t IndexA, int32_t IndexB, float Tolerance, float Scale) const;
  void RemoveCollidingForward(int32_t First, int32_t Last, float Tolerance, float Scale,
                              TqeSplineModelList* Partner = nullptr);
  void RemoveCollidingBackward(int32_t First, int32_t Last, float Tolerance, float Scale,
                               TqeSplineModelList* Partner = nullptr);
  // Deletes the sections of the range with a profile point less than Depth
  // inside the surface (clearing every mark first). Raises "Search cube not
  // initialized" without a model or its facet search cube.
  void RemoveNotInside(TSysModel* Model, int32_t First, int32_t Last, float Depth,
                       TqeSplineModelList* Partner = nullptr);
  // The bend of two sections: |a - b| / (Factor x max radius) with a, b the
  // two ends of the sections' mean radius along their Z axes.
  float BendRatio(int32_t Index, int32_t OtherIndex, float Factor) const;
  // Positions smoothed 1/6, 2/3, 1/6 (from the positions before).
  void SmoothPositions(int32_t First, int32_t Last, bool OnlyMarked);
  // Whole frames smoothed; the new matrices are applied once all are
  // computed. Answers the summed absolute change of the matrix entries.
  float SmoothFrames(int32_t First, int32_t Last, bool OnlyMarked);
  // The clean-up loop: folds and collisions are marked and their frames
  // smoothed, the frames turned towards the guide spline, every 20th
  // iteration thinned by MinDistance, until nothing is marked, the change
  // settles or MaxIterations is reached.
  void Relax(int32_t First, int32_t Last, int32_t MaxIterations, const TSysSpline* GuideSpline, float BendLimit);
  // Z axes along the path tangent (the path curve rebuilt first).
  void ReorientAlongPath(int32_t First, int32_t Last);
  // Limits the roll between neighbours to MaxAngleDeg.
  void LimitTwist(int32_t First, int32_t Last, float MaxAngleDeg);
  void AlignAllToSurface(TSysModel* Model, int32_t First, int32_t Last);
  void OrientAllTowardsSpline(const TSysSpline* Spline, int32_t First, bool KeepRotationSign, int32_t Last);
  // Frames of the first StartCount and the last EndCount sections from the
  // surface normal at the end sections; PathPoints is the path's control
  // point list (two or more).
  void ReorientEnds(TSysModel* Model, const TSysSpline* PathPoints, bool KeepRotationSign, int32_t EndCount,
                    int32_t StartCount);
  // Each profile scaled until its union with the shell's inward-offset
  // cross-section encloses VentInfo.Scaling x ReferenceArea within 10 %;
  // the loop then becomes the profile. Sections not fitted (and those marked
  // before) are deleted. Raises "Search cube not initialized".
  void FitProfilesToSections(TSysModel* Model, int32_t First, int32_t Last, float Offset, float ReferenceArea,
                             int32_t MaxIterations, TqeSplineModelList* Partner = nullptr);
  // Each profile replaced by the cross-section available around an ellipse
  // of MaxRadius and MaxRadius x Ratio; a section that cannot be filled takes
  // the profile of the nearest filled one, earlier first. Raises "Search
  // cube not initialized".
  void FillProfilesFromSections(TSysModel* Model, int32_t First, int32_t Last, float Offset, float Ratio);
  // Moves sections until they lie Distance below the surface; one not
  // settled within MaxIterations is marked and coloured 255. Raises "Search
  // cube not initialized" without a model.
  void PushAllInside(TSysModel* Model, int32_t First, int32_t Last, float Distance, int32_t MaxIterations,
                     bool UsePoints, const TSysSpline* GuideSpline);
  // Every section's vent data from the vent data of the path spline's
  // control points (TqeVentSplineCPInfo), by arc length.
  void InterpolateVentInfo(const TSysSpline* PathSpline);
  // Slides a section that collides with its predecessor towards its
  // successor.
  void ResolveCollisions(int32_t First, int32_t Last);
  // Replaces Model's mesh by the closed loft through all sections (True
  // when it ends closed with facets). False, with Model untouched, for fewer
  // than two sections or profiles that differ in spline count or are empty.
  // Raises the loft's messages (a profile spline closed on one section and
  // open on the next) with Model untouched.
  bool BuildLoftMesh(TSysModel* Model, bool CloseEnds, bool Resampled);

  // The path curve through the section positions.
  void RebuildPathCurve();
  // At parameter t (in section spans); without an answer from the curve,
  // from the sections k - 1 and k, k = clamp(Round(t + 0.5), 1, Count - 1).
  TVector3f GetPathTangent(float t) const;
  TVector3f GetPathPoint(float t) const;
  // The nearest section (first on ties) or, without BySections, the
  // rounded parameter of the nearest curve point.
  int32_t NearestPathIndex(const TVector3f& P, bool BySections) const;
  // The path curve's control polygon length between two control points
  // (-1 for the first, the last); -1 without a curve.
  float GetPathPolygonLength(int32_t FirstIndex, int32_t LastIndex) const;
  // The curve point at polygon distance Distance; (0, 0, 0) without a curve.
  TVector3f GetPathPointAtLength(float Distance, int32_t StepsPerSpan) const;
  // Rotation-only matrix, the spherical blend of the two sections' rotations.
  TMatrix4x4f InterpolateRotation(int32_t IndexA, int32_t IndexB, float t) const;

  // The last MinDist given to RemoveClose, reused by Relax.
  float MinDistance = 0.0f;
  // Owned; through the section positions after RebuildPathCurve.
  std::unique_ptr<TqeCatmullRomSpline> PathCurve;

 private:
  // Deletes section Index here and in the partner.
  void DeleteWithPartner(int32_t Index, TqeSplineModelList* Partner);
  void CheckPartner(const TqeSplineModelList* Partner) const;
  // Index of the range's last section.
  int32_t RangeEnd(int32_t Last) const { return Count() - 1 - Last; }
  int32_t FallbackIndex(float t) const;
  // Resets every section's Color and marks each section of the range that
  // Pass fails on (marks already set stay).
  void MarkFailed(int32_t First, int32_t Last, const std::function<bool(TqeSplineModelItem&)>& Pass);
};
