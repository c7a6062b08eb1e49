#pragma once
// Morphs a source mesh (the output model) onto a target mesh of similar
// shape without given correspondences: every vertex of both is described by
// position, normal and curvature, matched through the 7-D search cube,
// moved towards its matches and onto the target, relaxed, and cleared of
// folds and self-intersections. The splines (and optionally a texture) are
// carried along, and the morph stays ready for ApplyMorph afterwards.

#include <memory>
#include <string>

#include "meshops/puMorphBaseComponentA.h"

class TpuMorphComponentA : public TpuMorphBaseComponentA {
  WB_CLASS(TpuMorphComponentA, TpuMorphBaseComponentA)
  TpuMorphComponentA();
  ~TpuMorphComponentA() override;

  // 0; -1 without output or target model; 1 for a source point cloud or a
  // target without vertices; 1 when more than 20 fold entries remain (the
  // morphed model stays); -1 with the text of a failure.
  int32_t Execute() override;

  // The descriptors of every vertex of Model against Box, scaled by the
  // three weights; each vertex's morph data starts afresh (3 rings).
  void ComputeDescriptors(TSysModel& Model, const TpuBoundBox7f& Box);
  // Matches the source against the target and moves the best-hit 60 % of
  // the source onto the target, the rest following their neighbours.
  void ComputeTargets(int32_t ProgressFrom, int32_t ProgressTo);
  // One relaxation pass: smooths, projects along the stored normals and
  // accepts the Percent nearest hits.
  void Relax(float Percent);
  // Smooths and averages the corners of folded facet pairs; answers the
  // fold entries left.
  int32_t FixFolds();
  // Morph data for every spline control point, following the surface.
  void CreateSplineMorphData();

  std::unique_ptr<T7DsearchCube> SourceCube;
  std::unique_ptr<T7DsearchCube> TargetCube;
  TSysVertexPointerList VertexList;
  TSysVertexPointerList SpareList;
  int32_t RemainingFolds = 0;
  // Wall-clock seconds of the last run's stages, so that a benchmark or a
  // log can tell where a long morph spends its time.
  struct TStageSeconds {
    double Descriptors = 0;  // morph data, creases, curvature, descriptors, cubes
    double Matching = 0;     // candidates, targets and the first projection
    double Relaxation = 0;   // relaxation passes with their fold counts
    double Folds = 0;        // fold clean-up
    double SelfIntersections = 0;
  };
  TStageSeconds StageSeconds;
  float PositionWeight = 1.0f;
  float NormalWeight = 1.0f;
  float CurvatureWeight = 1.0f;

 private:
  // Sorts the list by scratch distance and accepts the positions from
  // FirstHit below Accept; the others take their accepted neighbours' mean.
  void AcceptNearest(int32_t FirstHit, int32_t Accept);
  // Projects every listed vertex's position along its normal onto the
  // target, marking it with bit 6 (value 64) when hit; answers the misses.
  int32_t ProjectListOntoTarget(bool Smooth, bool NewNormals);

  std::unique_ptr<TSysModel> OwnedTexturedCopy;
};

// The outcome of a finished morph by the fold entries left: 1 with the
// message when more than 20 remain, else 0 (Message untouched).
int32_t MorphFoldOutcome(int32_t RemainingFolds, std::string& Message);

// The diagonal of the box of Model's facet search cube; 0 without facets.
float FacetCubeDiagonal(TSysModel& Model);
