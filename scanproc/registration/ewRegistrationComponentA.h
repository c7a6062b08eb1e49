#pragma once
// Registration of a scanned model (the output model) onto a destination scan
// by Levenberg-Marquardt over signed point-to-surface distances with
// analytic derivatives. An optional rough stage (the model registration's)
// runs around one picked point per model; the destination can be restricted
// to the facets of stereo points, and both models to their selected facets.
//
// The caller copies the model to be moved into the output model and sets
// DestinationModel; the input model is not used. The output model is moved
// once, at the end; an exception leaves it unmoved and passes to the caller.
// The destination is copied only where the copy would differ from it (a
// stereo or selected part, flagged facets, a match point to centre on);
// else it is searched in place and left with its flags and without a facet
// cube as it was found (its vertex-facet links stay built).

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "scanproc/registration/puRegisterComponentA.h"

class TSysFacet;
class TSysModel;

// The destination facet nearest to an active sample where it lies before
// the fit, its nearest point there and the signed distance.
struct TRegistrationHit {
  TSysFacet* Facet = nullptr;
  TVector3f Point{};
  double Distance = 0;
};

// The residuals of the active samples against the destination copy, for
// the parameters (AngleX, AngleY, AngleZ, TX, TY, TZ).
class TEvalRegistration : public TLMEvaluationClass {
 public:
  // The samples are the first ActiveCount vertices of AMoving with tag 0,
  // where they lie now.
  TEvalRegistration(TSysModel& AMoving, int32_t ActiveCount, TSysModel& ADestination);
  TEvalRegistration(std::vector<TVector3f> ASamples, TSysModel& ADestination);
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                      TdResid_da& derivatives) override;

  TSysModel& Destination;
  double CutOff = 10.0;
  // The residual of a sample that finds no destination facet.
  double NoHitValue = 0.0;
  // The active samples' hits where they lie (the search that chose them),
  // in their order: the parameters 0 leave every sample there, so the fit's
  // first evaluation takes these instead of searching again. Not owned.
  const std::vector<TRegistrationHit>* StartHits = nullptr;

 private:
  void Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives);

  std::vector<TVector3f> Samples_;
};

class TewRegistrationComponentA : public TpuRegisterComponentA {
  WB_CLASS(TewRegistrationComponentA, TpuRegisterComponentA)
  TewRegistrationComponentA();
  ~TewRegistrationComponentA() override;

  // 0 on success; 1 (with message) without output model. Failures raise.
  int32_t Execute() override;

  // Flag bit 0 on the vertices of Model with quality 30 and on the facets
  // whose three corners have it. Raises when a vertex has no scan data, when
  // no facet is marked, or for a model without vertices.
  static void MarkStereoFacets(TSysModel& Model);

  // The model registered onto; not owned. Hides the rough stage's field of
  // the same name, which the rough stage gets pointed at the work copy.
  TSysModel* Destination = nullptr;
  TVector3f InputMatchPoint{};
  TVector3f DestMatchPoint{};
  // The transform applied to the output model by the last run.
  TMatrix4x4f Transform = IdentityMatrix4x4f;
  int32_t ActiveCount = 0;

  double Mean = 0;
  double Std = 0;
  double MeanAbs = 0;
  int32_t MaxIterations = 5;
  double CutOff = 1.0;
  // One vertex in every floor(100 / SamplePercentage) is tried; 100 or more
  // and negative shares try every vertex, 0 is refused.
  double SamplePercentage = 10.0;
  bool RoughRegistrationOn = true;
  bool OnlyStereoPoints = false;
  bool OnlySelectedFacets = false;
  bool OnlySelectedFacetsOrAll = false;
  bool CalculateQC = true;
  double NormalCheck = -2.0;

  static void DeclareProperties(TPropertyTable<TewRegistrationComponentA>& p);

 private:
  bool NeedsMovingCopy() const;
  // Whether a destination copy would hold the destination's facets as they
  // are, so that the destination itself can be searched.
  bool CanSearchDestination() const;
  void PrepareWorkCopies(bool CopyMoving);
  void CopyDestination(bool Selected);
  void CreateNeighborList(int32_t Step, double ACutOff);
  TParameterVector DoOptimization();
  void ApplyParams(const TParameterVector& Params);
  void CalcQC();
  void MarkDestinationBoundary();

  std::vector<TRegistrationHit> StartHits_;
  // The active samples' positions, in the order of their hits.
  std::vector<TVector3f> Samples_;
  // Without a moving copy: the output model's vertices where the copy's
  // would lie (centred on the input match point).
  std::vector<TVector3f> MovingPoints_;
  // Whether the destination copy's boundary marks are the ones the
  // neighbour list needs (no rough stage has run on it since).
  bool BoundaryMarked_ = false;
  class TDestinationState;
  // The model searched: the destination copy, or the destination itself
  // (then DestCopy_ is null and DestinationState_ puts its flags back).
  TSysModel* Dest_ = nullptr;
  std::unique_ptr<TSysModel> DestCopy_;
  std::unique_ptr<TDestinationState> DestinationState_;
  // Made only when the rough stage, the normal test or the quality check
  // needs a moving model; the fit itself reads only the samples.
  std::unique_ptr<TSysModel> MovingCopy_;
};
