#pragma once
// Places the upper cast of a dental cast pair onto the lower one without user
// input. Both casts are scanned one at a time with their plinths trimmed to
// flat back and side faces; the upper cast (the output) is flipped over onto
// the lower one (the reference), planes are fitted to the flat faces of both,
// the upper cast is turned and shifted so that its back and side faces lie in
// the planes of the lower cast's, and then pushed along the edge between
// those two faces until it touches the lower cast.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TecPlaneExtractionComponentA;
class TSysModel;
class TSysVertex;
class TSysVertexList;
struct TecPlane;

// Fits the planes of one cast's candidate points and picks its back plane
// (facing +X) and its side plane.
class TPlaneFitCast {
 public:
  TPlaneFitCast(TSysModel* AModel, float AMaxDist);
  ~TPlaneFitCast();
  TPlaneFitCast(const TPlaneFitCast&) = delete;
  TPlaneFitCast& operator=(const TPlaneFitCast&) = delete;

  // Extracts the planes and picks the back and the side plane; S keeps only
  // side planes whose point lies on that X side (0 for any). Raises with the
  // reason when a plane cannot be found. A back plane not facing +X within
  // dot 0.75 sets the components' warning flag.
  void FitPlanes(int32_t S);
  // 1 when the side plane's point has X >= 0, -1 when X < 0, 0 without side
  // plane.
  int32_t SideSign() const;
  // The points of plane Index of the extraction.
  const std::vector<TSysVertex*>& PlanePoints(int32_t Index) const;

  std::unique_ptr<TecPlaneExtractionComponentA> Extraction;
  const TecPlane* BackPlane = nullptr;
  const TecPlane* SidePlane = nullptr;
  TSysModel* Model = nullptr;
  int32_t BackIndex = -1;
  int32_t SideIndex = -1;
  float MaxDist = 0.4f;
  long double MaxPlanes = 10;
};

class TocCastAutoRegisterComponentA : public TOperationComponent {
  WB_CLASS(TocCastAutoRegisterComponentA, TOperationComponent)
  TocCastAutoRegisterComponentA();
  ~TocCastAutoRegisterComponentA() override;

  // 0 when the alignment ran; -1 with "OModel = nil" or "RefModel = nil".
  // A failure of the plane fit or of the alignment restores the output as it
  // was before the flip and is raised again with its text.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Set when a back plane facing +X could not be found; shared by all
  // components and cleared when one is created.
  static inline std::atomic<bool> Warning{false};

  std::unique_ptr<TPlaneFitCast> PlaneFit;
  TVector3f PushDirection{};
  // The push found; its start value stays when no push ray meets the lower
  // cast, and then the upper cast is not pushed.
  long double ContactDistance = 100000;
  int32_t ReferenceSideSign = 0;
  // 0 the lower cast's back plane, 1 its side plane, 2 and 3 the upper cast's.
  std::array<TVector3f, 4> PlaneNormals{};
  std::array<TVector3f, 4> PlanePoints{};
  std::array<std::unique_ptr<TSysVertexList>, 4> PlanePointSets;
  int32_t PlaneCount = 0;
  int32_t PointSetCount = 0;
  std::unique_ptr<TSysModel> CandidateModel;
  // The alignment after the flip (the flip is not part of it).
  TMatrix4x4f Transform = IdentityMatrix4x4f;
  bool Done = false;
  float MaxPtPlaneDist = 0.4f;
  float MinZValue = 0.0f;
  float DotProdThresh = 0.4f;
  std::unique_ptr<TSysModel> Backup;
  TSysModel* ReferenceModel = nullptr;
  TMatrix4x4f Rotation = IdentityMatrix4x4f;
  TVector3f TotalTranslation{};
  TVector3f ContactPoint{};
  TVector3f ContactNormal{};
  // The display outlines of the back face and of the side face.
  std::array<std::unique_ptr<TSysVertexList>, 2> Outlines;

  static void DeclareProperties(TPropertyTable<TocCastAutoRegisterComponentA>& p) {
    WB_FIELD(MaxPtPlaneDist);
    WB_FIELD(MinZValue);
    WB_FIELD(DotProdThresh);
  }

 private:
  // Fills CandidateModel with the cast's vertices that may lie on the back
  // or the side face, and colours them.
  void CollectCandidates(TSysModel& Cast);
  // Fits the candidates' planes and stores the back and the side plane.
  void FitAndStorePlanes(int32_t S);
  void Align(TSysModel& Output);
  void BuildOutlines();
};
