#pragma once
// Point-to-plane registration of a moving mesh (the output model) onto a
// fixed mesh (the destination model). Each pass samples vertices of the
// moving mesh, shoots a ray along each sample's normal onto the destination,
// keeps the closest share of the hits and solves for the rigid motion that
// minimises the point-to-plane distances by Levenberg-Marquardt. The passes
// build one absolute transform, applied to the output model at the end.
//
// Vertex flags: bit 1 marks the moving mesh's open boundary (never sampled),
// bit 0 the destination's (hits near it are rejected). Both bits are cleared
// again after a successful run.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TSysVertex;
class TpuVector;

// One correspondence: a copy of the sampled vertex, its normal and where its
// normal ray met the destination.
class TMatch {
 public:
  explicit TMatch(const TVector3f& Position);
  ~TMatch();
  TMatch(const TMatch&) = delete;
  TMatch& operator=(const TMatch&) = delete;

  std::unique_ptr<TSysVertex> Vertex;
  TVector3f Normal{};
  TVector3f HitPoint{};
  TVector3f HitNormal{};
  float Distance = 0;
};

// The point-to-plane residuals of the current matches for the six
// parameters (AngleX, AngleY, AngleZ in the Euler convention of
// EulerToMatrix4x4f, then TX, TY, TZ, the translation column).
class TpuICPOptimize : public TLMEvaluationClass {
 public:
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                      TdResid_da& derivatives) override;

  void ClearMatches();
  // Appends the match (taken over) and its residual's standard deviation.
  void AddMatch(std::unique_ptr<TMatch> Match, float ASigma);
  void DeleteMatch(int32_t Index);
  // Sorts by Distance, ascending (equal distances in no fixed order), and
  // drops every match from index Keep on.
  void TrimMatches(int32_t Keep);
  static TParameterVector MatrixToParams(const TMatrix4x4f& M);
  static TMatrix4x4f ParamsToMatrix(const TParameterVector& Params);
  // The angle between the X axis and its image under the parameters' rotation.
  static double RotationAngle(const TParameterVector& Params);
  // Halves the angles while the rotation exceeds MaxRotation, then clamps
  // each translation into its limit. Answers the number of corrections.
  int32_t ClampParams(TParameterVector& Params) const;

  std::vector<std::unique_ptr<TMatch>> Matches;
  float MaxRotation = 3.1415927f;
  float MaxTranslationX = 1e20f;
  float MaxTranslationY = 1e20f;
  float MaxTranslationZ = 1e20f;
};

class TpuICPRegisterComponentA : public TOperationComponent {
  WB_CLASS(TpuICPRegisterComponentA, TOperationComponent)
  TpuICPRegisterComponentA();
  ~TpuICPRegisterComponentA() override;

  // 0 on success; -1 without output or destination model, for an output
  // model without vertices, or when the run raised (the message then holds its reason);
  // 1 for a point-cloud output or a destination without vertices.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Radians, at most pi.
  void SetMaxRotation(float Angle);
  void SetMaxTranslation(float Distance);
  // Builds the links of Model and of the destination and marks both
  // boundaries; sets SourceBoundaryCount.
  void PrepareModels(TSysModel& Model);
  // One pass from M, which receives the result. Answers the root-mean-square
  // point-to-plane distance plus 1000000 for every clamp of the solution, or
  // 1000000 (with M the identity) when fewer than four matches were found.
  double ICPPass(TSysModel& Model, int32_t LMIterations, TMatrix4x4f& M);
  // Replaces List by one arrow per kept match, from the sample moved by
  // Matrix to its hit point.
  void MatchesToVectors(std::vector<std::unique_ptr<TpuVector>>& List) const;

  float BorderDistance = 0.1f;
  int32_t NumPoints = 500;
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
  float LastError = 0;
  bool FirstPass = false;
  float MatchPercentage = 90.0f;
  int32_t SourceBoundaryCount = 0;
  bool AllowColoured = false;
  int32_t Iterations = 0;
  std::unique_ptr<TpuICPOptimize> Optimizer;
  TSysModel* DestinationModel = nullptr;

 protected:
  static constexpr double kFailedPassError = 1000000.0;
  // Destinations with fewer facets build their cube after the links.
  static constexpr int32_t kOverlapFacets = 20000;
  // The checks that both components make before their work; 0 when the run
  // may go on, else the result with MessageText set.
  int32_t CheckModels(const TSysModel* Work);
  // PrepareModels, with the destination's facet cube that the passes' rays
  // search built at the same time.
  void PrepareModelsForPasses(TSysModel& Model);

 private:
  // A match for vertex V under M, or nil when its rays find no acceptable hit.
  std::unique_ptr<TMatch> ValidateMatch(TSysVertex& V, const TMatrix4x4f& M);
};
