#pragma once
// Alignment of the sub-scans of one scan to each other. Small axis and
// calibration errors make overlapping sub-scans disagree by fractions of a
// millimetre; one correction per sub-scan is found by Levenberg-Marquardt
// least squares over point-to-surface distances in the overlaps, either a
// rigid motion per sub-scan (free alignment) or a corrected rotation and
// swing angle through the scanner calibration (axis-based alignment).
//
// Sub-scans that overlap by more than 20 sampled pairs form a group; the
// largest sub-scan of each group stays fixed. New positions are computed
// in full before any point is written, so a failed fit leaves the scan
// where it was.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/voSysCoreListsUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "model/search/ScanAxisPosition.h"

class TkuCalibrationComponentA;
class TSysFacet;
class TSysModel;

// A sampled point of sub-scan I that lies within the cut-off of the
// surface of sub-scan J. Facet is the facet of J last found nearest.
struct TSubscanPair {
  TVector3f Point{};
  TScanAxisPosition Position{};
  int32_t I = 0;
  int32_t J = 0;
  int32_t Group = 0;
  TSysFacet* Facet = nullptr;
};

// What both evaluations share: the sub-scans (not owned), the pairs (not
// owned), the groups and the slot of every sub-scan (a parameter block
// index, or -(g + 1) for the fixed reference of group g).
class TEvalSubscanAlignmentBase : public TLMEvaluationClass {
 public:
  TEvalSubscanAlignmentBase(TSysModelCoreListCustom& ASubscans, std::vector<TSubscanPair>& APairs,
                            const std::vector<int32_t>& AGroups, int32_t AGroupCount,
                            const std::vector<int32_t>& ASlots, double ACutOff);

  TSysModelCoreListCustom& Subscans;
  std::vector<TSubscanPair>& Pairs;
  const std::vector<int32_t>& Groups;
  int32_t GroupCount;
  const std::vector<int32_t>& Slots;
  double CutOff;
  int32_t EvaluationCount = 0;
};

// Free alignment: 6 parameters per corrected sub-scan (angles about X, Y, Z
// in radians, then the translation), M = Rz * Ry * Rx + t.
class TEvalSubscanAlignment : public TEvalSubscanAlignmentBase {
 public:
  using TEvalSubscanAlignmentBase::TEvalSubscanAlignmentBase;
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                      TdResid_da& derivatives) override;

 private:
  void Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives);
};

// Axis-based alignment: 2 parameters per corrected sub-scan (its rotation
// and swing angle), then one swing angle per group for its reference (the
// reference of group g at length - (g + 1)). The sub-scans' points are
// carried through the calibration at the current angles; Prepare must run
// before the first evaluation. A parameter that no pair depends on (the
// reference of a group without overlaps) is held at its start value by a
// residual of its own, so that the fit stays regular.
class TEvalSubscanAlignmentAxisBased : public TEvalSubscanAlignmentBase {
 public:
  TEvalSubscanAlignmentAxisBased(TSysModelCoreListCustom& ASubscans, std::vector<TSubscanPair>& APairs,
                                 const std::vector<int32_t>& AGroups, int32_t AGroupCount,
                                 const std::vector<int32_t>& ASlots, double ACutOff,
                                 TkuCalibrationComponentA& ACalibration, uint8_t AAxisSet,
                                 const std::vector<float>& ARotations, const TParameterVector& AInitial);

  // The pose of sub-scan K at parameters A: linear 0 and the run's axis set.
  TScanAxisPosition Pose(const TParameterVector& A, int32_t K) const;
  // Maps every sub-scan point and every pair point to scanner coordinates at
  // the initial pose and sizes DataCount and Sigma.
  void Prepare();
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                      TdResid_da& derivatives) override;

  TkuCalibrationComponentA& Calibration;
  uint8_t AxisSet;
  int32_t SubscanCount;
  // The rotation of every sub-scan as measured; a reference keeps it.
  const std::vector<float>& Rotations;
  TParameterVector Initial;

 private:
  void Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives);
  void MapSubscans(const TParameterVector& params);
  int32_t RotationIndex(int32_t K) const;
  int32_t SwingIndex(int32_t K) const;

  std::vector<std::vector<TSysVertex*>> points_;
  std::vector<std::vector<TVector3d>> scanner_;
  std::vector<TVector3d> pairScanner_;
  std::vector<int32_t> fixedParameters_;
};

// Joins sub-scans into groups. Links is N x N, row-major: [i][j] counts the
// pairs of points of i on the surface of j. Every sub-scan starts as a
// group; the first two groups (by index) linked by more than 20 pairs in
// both directions together are joined, their links added up, until no two
// are. Answers the members of each group (first member first), the groups
// in the order of their first member.
std::vector<std::vector<int32_t>> GroupSubscansByLinks(std::vector<int64_t> Links, int32_t N);

class TewSubscanAlignmentComponentA : public TOperationComponent {
  WB_CLASS(TewSubscanAlignmentComponentA, TOperationComponent)
  TewSubscanAlignmentComponentA();
  ~TewSubscanAlignmentComponentA() override;

  // Aligns the output model's points in place: 0 on success and whenever no
  // alignment is possible; 0 without an output model; 1 with "output model
  // is nil" when it has no points; -1 with the reason when the alignment
  // failed (the points are then where they were). Raises "Failed to aligne
  // subscans. No extended scan data assigned to points." when a point
  // carries no extended scan data.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Copies the input model into the output model and replaces it by the
  // smoothed points of its sub-scans (each neighbourhood-triangulated,
  // cleaned and smoothed by edge swapping with SmoothIterations). Without
  // an input model: "output model is nil" and 1; otherwise the point count
  // of the last sub-scan.
  int32_t TriangulateSubscans(int32_t SmoothIterations);

  int32_t MaxIterations = 10;
  int32_t PointsPerSubscan = 1000;
  bool AllPoints = false;
  bool OnlyUseStereoPoints = true;
  bool AxisBasedAlignment = false;
  double CutOff = 0.1;
  bool IsNeighbourhoodTriangualted = false;

  // Not owned when assigned; made (and owned) by Execute when nil.
  TkuCalibrationComponentA* Calibration = nullptr;
  std::string CalibrationFile;
  // The axis that moves during a sub-scan: 0 rotation, 1 linear, 2 swing.
  int32_t PrimaryAxis = 1;
  bool ShowWarnings = false;

  // Working state of the last run. Index 0 is always the largest sub-scan.
  TSysModelCoreListOwner Subscans;
  int32_t SubscanCount = 0;
  std::vector<TScanAxisPosition> SubscanAxisPositions;
  std::vector<int32_t> SubscanNumbers;
  std::vector<int32_t> SubscanPointCounts;
  std::vector<int32_t> SubscanSteps;
  std::vector<bool> SubscanUseAllPoints;
  int32_t LargestSubscan = -1;
  std::vector<int32_t> SubscanGroups;
  int32_t GroupCount = 0;
  std::vector<int32_t> SubscanSlots;
  int32_t PairCount = 0;
  // The fitted parameters (layout as in the evaluations) and the fit's RMS
  // before and after; 0 when no fit ran.
  TParameterVector Parameters;
  double InitialRMS = 0;
  double FinalRMS = 0;

  // The free correction of sub-scan K of the last run (identity for a
  // reference, for an index outside the run and after axis-based runs).
  TMatrix4x4d SubscanTransform(int32_t K) const;

  static void DeclareProperties(TPropertyTable<TewSubscanAlignmentComponentA>& p) {
    WB_FIELD(MaxIterations);
    WB_FIELD(PointsPerSubscan);
    WB_FIELD(AllPoints);
    WB_FIELD(OnlyUseStereoPoints);
    WB_FIELD(AxisBasedAlignment);
    WB_FIELD(CutOff);
    WB_FIELD(IsNeighbourhoodTriangualted);
  }

 private:
  void ResetTables();
  void DetectSubscans(TSysModel& Model);
  void AssignSubscans(TSysModel& Model, bool KeepTable);
  void SplitIntoSubscans(TSysModel& Model, bool StereoFilter);
  bool UsesPoint(const TSysVertex* V) const;
  void BuildPairsAndGroups(std::vector<TSubscanPair>& Pairs);
  void Align(TSysModel& Model, std::vector<TSubscanPair>& Pairs);

  std::unique_ptr<TkuCalibrationComponentA> ownedCalibration_;
};
