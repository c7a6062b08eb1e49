#pragma once
// Closing holes with a patch that follows the surface around them. Each
// loop gets a frame of its own (its best-fitting plane becomes the X-Z
// plane, the hole's mean normal the Y axis); a regular grid is laid over the
// loop, the loop is rasterised into it and the inside nodes are interpolated
// by cubic Bezier curves along the rows and along the columns between the
// loop nodes, with the loop's surface tangents as end directions. The two
// interpolations are blended, the inside nodes become facets and the patch
// is zipped to the hole's edge. The new facets are then optionally grown,
// decimated, refined and smoothed.
//
// Works in place on OModel (IModel is not read). A run makes up to three
// passes with ConnectBoundaries (the cell halved each time), exactly one
// without. A failure restores the model as it was.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuDecimateComponentB.h"
#include "model/operations/OperationComponentUnit.h"

template <class TNode>
class Tqe2DGridOf;
struct Tqe2DGridSample;
using Tqe2DSampleGrid = Tqe2DGridOf<Tqe2DGridSample>;
class TSysEdgeVertexPtrList;
class TSysModel;
class TSysVertex;

WB_ENUM(TqeCloseType, uint8_t, stAutomaticAll, stAutomaticSingle, stAutomaticMultiple, stUserSingle,
        stAutomaticSelection);

// Grids are refused beyond this many nodes (each of the four grids holds
// one sample or vertex object per node): a very large or very thin hole
// against a fine cell would otherwise exhaust the memory.
constexpr int64_t kMaxHoleGridNodes = 1000000;

class TqeCloseHolesComponentC : public TOperationComponent {
  WB_CLASS(TqeCloseHolesComponentC, TOperationComponent)
  TqeCloseHolesComponentC();
  ~TqeCloseHolesComponentC() override;

  // 0 on success. -1 after a failure, the model restored: with a message
  // by the state the run was in (a mesh whose loops cannot be found, with a
  // side of three facets, included), or with none when the last pass
  // stitched nothing. 1 when the last loop could not be interpolated (left open, the
  // rest kept).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  void SetHolePoint(const TVector3f& P);
  void SetHoleLine(const TVector3f& A, const TVector3f& B);
  void SetUserFrame(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3, const TVector3f& P4);

  bool SmoothGrid = true;
  int32_t SmoothGridWindow = 3;
  // The cell as a percentage of the model's mean facet side.
  float PercentageEdgeLength = 100.0f;
  bool ConnectBoundaries = true;
  bool StrongWeightGrid = true;
  int32_t Extension = 2;
  // Leaves the longest loop open; only with stAutomaticAll (a run of
  // another type clears it).
  bool SkipLargest = false;
  TqeCloseType HoleCloseType = stAutomaticSingle;
  bool ExtendSelection = true;
  int32_t NumExtendSelection = 2;
  bool SmoothSelection = false;
  int32_t SmoothSelectionIterations = 10;
  bool DecimateBeforeRefine = false;
  int32_t NumDecimateRefine = 1;
  bool RefineSelection = true;
  bool DecimateSelection = true;
  float DecimatePercentage = 25.0f;
  TkuDecimationBType DecimationType = dtPercentage;
  bool ColorAddedFacets = false;
  bool DecimateRefine = false;
  // False: a failed run leaves the model as far as it came, and no backup
  // of it is made; for callers that run on a copy of their own and throw it
  // away after a failure. (Its corner normals are then current only if the
  // run failed before a patch was stitched.)
  bool RestoreOnFailure = true;
  // True: the caller takes back the corner normals only of the facets that
  // the run made or whose corners it changed (a facet keeps its number in
  // Spare1, a vertex in Spare2), as the hole wrappers do with the region
  // they copy out; the recompute after the refinement then works out only
  // the corner normals at those facets' corners, and the rest keep what
  // they had.
  bool OnlyChangedCornerNormals = false;

  static void DeclareProperties(TPropertyTable<TqeCloseHolesComponentC>& p) {
    WB_FIELD(SmoothGrid);
    WB_FIELD(SmoothGridWindow);
    WB_FIELD(PercentageEdgeLength);
    WB_FIELD(ConnectBoundaries);
    WB_FIELD(StrongWeightGrid);
    WB_FIELD(Extension);
    WB_FIELD(SkipLargest);
    WB_FIELD(HoleCloseType);
    WB_FIELD(ExtendSelection);
    WB_FIELD(NumExtendSelection);
    WB_FIELD(SmoothSelection);
    WB_FIELD(SmoothSelectionIterations);
    WB_FIELD(DecimateBeforeRefine);
    WB_FIELD(NumDecimateRefine);
    WB_FIELD(RefineSelection);
    WB_FIELD(DecimateSelection);
    WB_FIELD(DecimatePercentage);
    WB_FIELD(DecimationType);
    WB_FIELD(ColorAddedFacets);
    WB_FIELD(DecimateRefine);
  }

  // State of the last run, for callers and tests: 0 done, 1 building the
  // eigen frame, 2 grid margin failure, 3 interpolation failure, 4 closure
  // failed.
  uint8_t GetStatus() const { return status_; }
  int32_t GetPassCount() const { return passCount_; }

  // The frame of the last loop a run laid its grid in: the loop's centre,
  // the grid's two axes in the hole's plane and the hole's normal between
  // them. Forms draw it so that the user sees how the hole was seen.
  struct THoleFrame {
    TVector3f Origin{};
    TVector3f Axes[3] = {};
    bool Valid = false;
  };
  const THoleFrame& GetHoleFrame() const { return frame_; }

 private:
  struct TLoopWork;

  void Run();
  TSysEdgeVertexPtrList* ChooseHole();
  void PrepareTags();
  // Closes one loop; true when the patch was stitched to it.
  bool CloseLoop(TSysEdgeVertexPtrList* Loop);
  void LoopStatistics(TLoopWork& w, bool InFrame) const;
  void BuildFrame(TLoopWork& w);
  void EigenFrame(TLoopWork& w, TVector3f Axes[3]) const;
  void SetFrame(TLoopWork& w, const TVector3f& A, const TVector3f& B);
  float ProjectedArea(const TLoopWork& w, const TVector3f& A, const TVector3f& B) const;
  void AdjustCellSize(const TLoopWork& w);
  void PrepareGrids(TLoopWork& w);
  // Tangents nil: the loop's positions only.
  int32_t RasteriseBoundary(TLoopWork& w, Tqe2DSampleGrid& Positions, Tqe2DSampleGrid* Tangents);
  bool CheckGridMargin(const TLoopWork& w) const;
  uint8_t InterpolateInterior(TLoopWork& w);
  uint8_t FillAlong(TLoopWork& w, int32_t Row, int32_t Col, bool AlongZ);
  void BlendGrids(TLoopWork& w);
  void StaggerOddRows(TLoopWork& w);
  void BuildPatch(TLoopWork& w);
  void StitchPatch(TLoopWork& w);
  void AddStitchFacet(TLoopWork& w, TSysVertex* A, TSysVertex* B, TSysVertex* C, bool Keep);
  void PostProcessSelection();
  // The refinement with the normal recompute after it.
  void Refine();
  bool NextPass();
  // The loop's regularisation leaves the corner normals to the run: the
  // refinement after a stitch recomputes them all (with
  // OnlyChangedCornerNormals, those of the facets the caller takes back:
  // nothing reads the others), and until something changes the mesh that
  // was there, they can still be worked out as the regularisation would
  // have.
  void SettleCornerNormals(bool WillBeRecomputed);

  TSysModel* model_ = nullptr;
  uint8_t status_ = 0;
  int32_t passCount_ = 0;
  int32_t loopsAtStart_ = 0;
  int32_t longestIndex_ = -1;
  float cellX_ = 1, cellZ_ = 1, meanSide_ = 1;
  // The vertices (the first so many of the list) whose corner normals are
  // owed; 0 when none are.
  int32_t owedCornerNormals_ = 0;
  // With OnlyChangedCornerNormals: facet k's corners (by their vertices'
  // numbers) as the run found them, at k - 1.
  std::vector<std::array<uint32_t, 3>> numberedCorners_;

  THoleFrame frame_;
  TVector3f holePoint_{};
  bool holePointMode_ = false;
  TVector3f holeLine_[2] = {};
  TVector3f userFrame_[4] = {};
};
