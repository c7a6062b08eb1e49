#pragma once
// One run of the implicit fillet component: the region around the edge cut
// out into a work model, the ball solutions along the edge, and the organic
// or straight meshing of the fillet band. Everything it makes lives in the
// run and goes with it on every path; only the surface passes to the
// component.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "tools/ijFilletComponentA.h"

class TijFilletComponentA::TRun {
 public:
  TRun(TijFilletComponentA& AOwner, TSysModel& AOutput);
  ~TRun();
  TRun(const TRun&) = delete;
  TRun& operator=(const TRun&) = delete;

  // The whole fillet; raises the failure's text.
  void Execute();

  // The steps, in order.
  void SelectRegion();
  void ExtractWorkModel();
  void SolveAlongEdge();
  void MeshOrganic();
  void MeshStraight();

 private:
  // Ball solutions.
  bool SolveSample(int32_t Segment, const TVector3f& P, TijSolution& S);
  bool BallIsValid(const TVector3f& M);
  void OptimiseBall(TijSolution& S);
  bool RefineCrossSection(int32_t Segment, TijSolution& S);
  // The point of the work model nearest to P; false when none is in reach.
  bool ClosestSurfacePoint(const TVector3f& P, TVector3f& Q);
  void AddFinalSolutions(std::vector<std::unique_ptr<TijSolution>>& Temporary);

  // Meshing helpers.
  void OrganicBandSelection();
  void StraightBandSelection();
  void ReplaceWorkModel(std::unique_ptr<TSysModel> Model);
  void CutAlongCurve(bool First);
  // From and To: the step's slice of the component's gauge.
  void Refine(float MaxEdgeAngle, float From, float To);
  void Optimise(float SpringConstant, float From, float To);
  void RecalcNormals();

  TijFilletComponentA& owner_;
  TSysModel& output_;
  TijImplicitFilletSurface* surface_ = nullptr;
  std::unique_ptr<TSysModel> work_;
  std::unique_ptr<TSearch3D> facetSearch_;
  // The edge loop as vertices of the output model, then of the work model.
  std::vector<TSysVertex*> edge_;
  // Where the edge's vertices lie, kept while the output loses them.
  std::vector<TVector3f> edgeAt_;
};
