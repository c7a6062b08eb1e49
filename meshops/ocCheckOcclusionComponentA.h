#pragma once
// The occlusion check of a structured-light scan. A point is measured only
// where the laser lights the surface and a camera sees it; a point whose
// line of sight to its camera is blocked by the scan's own surface is an
// artefact. The check takes a scan whose points are already joined by
// facets and the scanner calibration, tests the line of sight from the
// point and from the two points where the laser line's edges meet the
// surface beside it, and deletes the points whose sight is blocked. Points
// are deleted in passes, first where the blocking facet is trustworthy
// (enough of its corners verified as seen); what is still blocked when the
// passes stop changing goes at the end. A point that was checked carries
// the quality value 30.0 and is not tested again by a later run.
//
// Every point must carry extended scan data (axis position, camera mask).
// Execute answers 0, or -1 with the failure's text in MessageText.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class IScannerCalibration;
class TExtendedScanData;
class TSysVertex;
class TSysFacet;

// The quality value of a scan point that has been through the check.
constexpr float kOcclusionCheckedQuality = 30.0f;

class TocCheckOcclusionComponentA : public TOperationComponent {
  WB_CLASS(TocCheckOcclusionComponentA, TOperationComponent)
  TocCheckOcclusionComponentA();
  ~TocCheckOcclusionComponentA() override;
  TocCheckOcclusionComponentA(const TocCheckOcclusionComponentA&) = delete;
  TocCheckOcclusionComponentA& operator=(const TocCheckOcclusionComponentA&) = delete;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Half width of the laser line in scanner units, strictly between 0 and 5.
  float LaserHalfWidth = 0.65f;
  // Not owned; nil: loaded from CalibFile for the run (and owned).
  IScannerCalibration* Calibration = nullptr;
  // The calibration the scan settings name; the caller copies it in.
  std::string CalibFile;
  // The sight line starts this far from the point.
  float OcclusionCheckInitStep = 0.02f;
  // Verified corners a blocking facet needs before its blocked point is
  // deleted in a pass.
  int32_t NumOfGoodVeInFa = 2;
  // A facet of a point is grazing when |cos| between its normal and the
  // sight line is below this.
  float OcclusionCheckDotProdThresh = 0.4f;
  bool OcclusionCheckKeepFacets = false;
  // Debug mode: the scan lines passed over before the one drawn; -1 none.
  int32_t DebugSteps = -1;
  // -1: normal run; N: debug run with at most N passes.
  int32_t DebugIterations = -1;

  // The candidates of the last pass (blocked points).
  const std::vector<TSysVertex*>& Candidates() const { return candidates_; }
  // The passes of the last run.
  int32_t PassCount() const { return passCount_; }

 private:
  void Run(TSysModel& Model);
  void SetUpGeometry();
  // One pass: marks seen points with the verified bit and collects the
  // blocked ones with their blocking facet; answers the candidate count.
  int32_t MarkAndCollect(TSysModel& Model);
  // Deletes the candidates whose blocking facet has enough verified corners.
  void DeleteTrusted(TSysModel& Model);
  void DebugRun(TSysModel& Model);

  // The camera that saw the point, in object coordinates for its axis position.
  TVector3f CameraInObject(const TExtendedScanData& D, int32_t& Camera);
  bool HasGrazingFacet(const TSysVertex& V, const TVector3f& Cam, TSysFacet** Grazing) const;
  // The facet that blocks the sight from P to Cam, nil when none.
  TSysFacet* SightBlocked(TSysModel& Model, const TVector3f& P, const TVector3f& Cam) const;
  // Where the edge of the laser line on side Sigma meets the surface.
  TVector3f LaserEdgePoint(TSysModel& Model, const TVector3d& Ps, const TExtendedScanData& D, int32_t Sigma);
  // The three sight tests; answers the blocking facet, nil when seen. Side
  // and Edge tell the laser-edge point tested last (Side 0: none).
  TSysFacet* TestPoint(TSysModel& Model, TSysVertex& V, const TExtendedScanData& D, const TVector3f& Cam, int32_t& Side,
                       TVector3f& Edge);

  TVector3d laserNormal_{};
  TVector3f laserSource_{};
  TVector3f laserMinus_{}, laserPlus_{};
  TVector3f cameras_[2] = {};
  bool cameraValid_[2] = {false, false};
  std::unique_ptr<IScannerCalibration> ownedCalibration_;
  IScannerCalibration* calibration_ = nullptr;
  std::vector<TSysVertex*> candidates_;
  int32_t passCount_ = 0;
};
