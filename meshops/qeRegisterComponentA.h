#pragma once
// Registration of a model onto a reference by a derivative-free search over
// rigid motions: from the current transform twelve elementary moves (a step
// along and about each axis, both ways) are tried, every move that narrows
// the spread of the model-to-reference distances is kept, and the step
// shrinks by 0.6 when none helped. Points that lie behind the reference's
// surface are marked afterwards (colour 255, flag bit 0) and counted in a
// message. A point model is measured on a thinned copy, thinned more at the
// start than at the end.
//
// With an input model the output becomes a copy of it, moved by Transform;
// without one nothing is searched. Progress goes to the installed
// registration progress window (none in batch runs).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSearch3D;
class TSysModel;

class TqeRegisterComponentA : public TOperationComponent {
  WB_CLASS(TqeRegisterComponentA, TOperationComponent)
  TqeRegisterComponentA();
  ~TqeRegisterComponentA() override;

  // 0; -1 with the reason without output model, when the model lies behind
  // the reference on average at the start (the measure has no root), or
  // when the search raised.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  double GetFinalError() const { return FinalError; }
  // The thinning step of iteration I over N elements.
  int32_t ReductionFactor(int32_t I, int32_t N) const;

  // The model registered onto; not owned.
  TSysModel* ReferenceModel = nullptr;
  int32_t MaxIterations = 50;
  double ErrorThreshold = 0.0001;
  // Kept for the callers' settings; the search does not read it.
  double Offset = 0;
  double StopStepDist = 0.0001;
  int32_t ReductionStart = 10;
  int32_t ReductionEnd = 2;
  // Redraws the view after an improvement, at most every 5 ms.
  std::function<void()> CallBackUpdateGraphics;
  // The resulting transform (identity until a move improved).
  TMatrix4x4f Transform = IdentityMatrix4x4f;

  static void DeclareProperties(TPropertyTable<TqeRegisterComponentA>& p);

 private:
  // The mean measure M (root of the mean distance) and the spread S (root
  // of the distances' sample variance) of T on the points P.
  struct TMeasure {
    double Mean = 0, M = 0, S = 0;
    // Set when the measure stopped early because the spread could no longer
    // come below the bound it was given; M and S are then not known.
    bool Exceeded = false;
  };
  void Search(TSysModel& output);
  // With a positive SpreadBound the measure may stop as soon as the points
  // seen so far show that S cannot come below it.
  TMeasure Measure(const TMatrix4x4f& T, const std::vector<TVector3f>& points, double SpreadBound = 0);
  // The signed distance from P to the reference as the search measures it
  // (facets when it has them, else vertices), with Search one of Searches_.
  bool Distance(TSearch3D& Search, const TVector3f& P, float& D) const;
  // Searches_: one search over the reference per worker thread (a search
  // keeps scratch state per query), built once per run.
  void BuildSearches(TSysModel& reference, bool selectedOnly, int32_t workers);
  // The positions of the working set of iteration I: every F-th element.
  void Thin(int32_t i, std::vector<TVector3f>& points, std::vector<int32_t>& chosen) const;
  void MarkPointsBehind(TSysModel& output);

  std::unique_ptr<TSearch3D> VertexSearch_;
  std::unique_ptr<TSearch3D> FacetSearch_;
  // The searches the distances are taken with, [0] being FacetSearch_ or
  // VertexSearch_ itself.
  std::vector<TSearch3D*> Searches_;
  std::vector<std::unique_ptr<TSearch3D>> extraSearches_;
  // Per point of one measure: its distance and whether it found one.
  std::vector<float> distances_;
  std::vector<uint8_t> found_;
  std::vector<double> values_;
  bool ToFacets_ = false;
  bool FacetMode_ = false;
  // The elements of the output that count (facet centroids or vertex
  // positions) in list order.
  std::vector<TVector3f> elements_;
  double FinalError = -1.0;
};
