#pragma once
// A mesh offset by a different distance at every vertex, the distance being
// the vertex's scalar Value (as an offset template filled it in), rebuilt as
// a clean surface: per-vertex offset (TkuOffsetComponentA), point thinning
// (TwyReduceComponentA), re-triangulation (TwyTriangulateComponentA), then on
// request hole closing (TwyCloseHolesComponentA), smoothing by decimation and
// refinement (TwyDecimateComponentA, TkuRefineComponentA) and reduction to a
// facet budget.
//
// OModel receives the result (required); IModel is the source, or without
// one OModel is offset from a temporary copy of itself. Execute answers 0,
// 1 when an optional step failed (the later failure names the message), or
// -1 with the message of the step that stopped the run; a vertex whose
// scalar value is not finite stops it as an offset failure.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TvoTemplateOffsetComponentA : public TOperationComponent {
  WB_CLASS(TvoTemplateOffsetComponentA, TOperationComponent)
  TvoTemplateOffsetComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // A value of 0 or less stores 10000.
  void SetReduceFacets(int32_t Value) { ReduceFacets_ = Value <= 0 ? 10000 : Value; }
  int32_t GetReduceFacets() const { return ReduceFacets_; }
  // A value of 0 or less stores 0.5.
  void SetReductionRadius(float Value) { ReductionRadius_ = Value <= 0 ? 0.5f : Value; }
  float GetReductionRadius() const { return ReductionRadius_; }
  // A value of 0 or less stores 0.02.
  void SetPostSmoothingAccuracy(float Value) { PostSmoothingAccuracy_ = Value <= 0 ? 0.02f : Value; }
  float GetPostSmoothingAccuracy() const { return PostSmoothingAccuracy_; }

  bool Reduce = true;
  bool AutoCalcReductionRadius = true;
  bool PostCloseHoles = true;
  bool PostSmoothing = true;

  // The point spacing of the last run.
  float Spacing = 0;
  // Whether the last run decimated to the budget.
  bool ReducedToBudget = false;

  static void DeclareProperties(TPropertyTable<TvoTemplateOffsetComponentA>& p) {
    WB_FIELD(Reduce);
    WB_PROPERTY(ReduceFacets);
    WB_PROPERTY(ReductionRadius);
    WB_FIELD(AutoCalcReductionRadius);
    WB_FIELD(PostCloseHoles);
    WB_FIELD(PostSmoothing);
    WB_PROPERTY(PostSmoothingAccuracy);
  }

 private:
  // The state's message; the state decides the result.
  const char* Run();

  int32_t ReduceFacets_ = 10000;
  float ReductionRadius_ = 0.3f;
  float PostSmoothingAccuracy_ = 0.02f;
};
