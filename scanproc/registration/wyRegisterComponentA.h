#pragma once
// Registration of the output model onto a reference surface by a compass
// search: every iteration tries a step along and against each axis and a
// turn about each axis, keeps the move that lowers a weighted mean distance
// cost the most, and shrinks the step when none helps. Offset is the gap
// between the surfaces that counts as perfect. A faceted model is weighed
// by facet areas and costs the distances of its facet centroids; a point
// model costs a ratio of each point's distance to the typical one (a point
// at the typical distance adds 1, twice or half as far 2). Progress and a
// histogram of the final distances go to the registration progress window
// when one is given.
//
// BuildReferenceSearch must come before Execute. The output model becomes a
// copy of the input, moved by Matrix; only its elements with flag bit 0
// count (all of them, marked so, when none carries it).
//
// With ContinuousUpdate a view can follow the search: each improving move
// goes into Matrix at once (the iteration's later moves start from it), and
// every UpdatePeriod iterations (every one when below 1) the output model is
// moved to Matrix and OnUpdate is called. The output ends moved by Matrix
// either way.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TRegistrationHistogram;
class TRegistrationProgress;
class TSearch3D;
class TSysFacet;
class TSysModel;
class TSysVertex;

// What the search keeps of one facet or vertex of the output model: its
// weight, and where it stood when the search started (a facet's centroid,
// a vertex's position): the costs are measured from there, whatever the
// display has moved the model to.
struct TwyRegisterData {
  float Weight = 0;
  TVector3f Start{};
};

class TwyRegisterComponentA : public TOperationComponent {
  WB_CLASS(TwyRegisterComponentA, TOperationComponent)
  TwyRegisterComponentA();
  ~TwyRegisterComponentA() override;

  // Builds the facet search over all facets of Reference (again when called
  // again); 0, or -1 with the reason.
  int32_t BuildReferenceSearch(TSysModel& Reference);
  // 0, or -1 with the reason (no input or output model, no reference search).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Appends (Value, Weight) to list List of the histogram and marks the list;
  // false for a list number above 9 (or below 0).
  static bool AddObservation(TRegistrationHistogram& Histogram, int32_t List, float Weight, float Value);

  // Degrees of turn per unit of step.
  float AngleFactor = 1.0f;
  float Offset = 0;
  // Stored for the callers; the search does not use it.
  float GridSize = 0;
  // Set by Execute: the output model has facets.
  bool FacetMode = false;
  // Results: the largest cost term and the weighted mean cost of the best move.
  float MaxDistance = 0;
  float MeanCost = 0;
  // Where progress is shown; not owned, may stay nil.
  TRegistrationProgress* ProgressWindow = nullptr;
  float InitialStep = 0;
  // The search ends once the step falls below it.
  float StopStep = 0;
  // See above.
  bool ContinuousUpdate = false;
  int32_t MaxIterations = 0;
  // Iterations between two display updates with ContinuousUpdate.
  int32_t UpdatePeriod = 0;
  // Called with the output model moved to the search's Matrix so far.
  std::function<void()> OnUpdate;
  // The result: the transform that moved the output model.
  TMatrix4x4f Matrix = IdentityMatrix4x4f;

  static void DeclareProperties(TPropertyTable<TwyRegisterComponentA>& p);

 private:
  struct TCost {
    double Mean = 0, MeanSquare = 0, Max = 0, Weight = 0;
    int32_t Count = 0;
  };
  void CompassSearch(TSysModel& Model);
  TCost Cost(const TMatrix4x4f& T, double Normaliser) const;
  // The signed distance to the nearest reference facet within MaxDist
  // (negative behind it), with the facet (nil when none is in reach). Signed,
  // so that a gap of Offset is sought on the front of the reference: with
  // the magnitude a surface could settle as well behind it or straddle it.
  float ReferenceDistance(const TVector3f& P, int32_t MaxDist, TSysFacet*& Facet) const;
  // Whether P lies behind Facet: its closest point there lies along the normal.
  static bool Behind(const TVector3f& P, const TSysFacet& Facet);
  void ReportFacetDistances(TSysModel& Model);

  std::unique_ptr<TSearch3D> ReferenceSearch_;
  // Every facet (facet mode) or vertex of the output, in list order, and
  // beside each what the search keeps of it; only the marked ones count.
  std::vector<TSysFacet*> facets_;
  std::vector<TSysVertex*> vertices_;
  std::vector<TwyRegisterData> data_;
};
