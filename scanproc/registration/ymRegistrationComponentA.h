#pragma once
// Rigid registration of the output model onto a reference model by least
// squares over distances measured along the sample points' normals. Each
// start transform is optimised (Levenberg-Marquardt with analytic
// derivatives, first with twice the search distance as cut-off, then with
// the search distance) and the start that ends with the smallest RMS wins;
// its transform is applied to the output.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "scanproc/registration/puRegisterComponentA.h"

class TFacetSearchCubeAbstract;
class TSysFacet;
class TSysModel;
class TSysVertex;

// One sample point and where its normal line meets the reference.
class TMappingObject : public TObject {
 public:
  TSysFacet* Facet = nullptr;
  TVector3d MatchPoint{};
  // Signed, from Position to MatchPoint along Normal.
  double Distance = 0;
  TVector3d Position{};
  TVector3d Normal{};
  TSysVertex* Vertex = nullptr;
  TVector3d VertexNormal{};
};

namespace ymreg {

// The residuals of the samples for the parameters (AngleX, AngleY, AngleZ,
// TX, TY, TZ): each sample's distance clipped to -CutOff .. CutOff.
class TEvalRegistration : public TLMEvaluationClass {
 public:
  TEvalRegistration(std::vector<std::unique_ptr<TMappingObject>>& ASamples, TFacetSearchCubeAbstract* ACube);
  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override;
  void ComputeResidualsAndDerivatives(const TParameterVector& params, TResiduals& residuals,
                                      TdResid_da& derivatives) override;
  // Moves the samples by the parameters' transform and matches them anew;
  // nothing to do when they were last matched for the same parameters and
  // cut-off (the statistics after a run ask for its last point again).
  void UpdateMappingObjects(const TParameterVector& params);

  TFacetSearchCubeAbstract* Cube;
  std::vector<std::unique_ptr<TMappingObject>>& Samples;
  double NormalThreshold = 0;
  bool OnlySelected = false;
  double CutOff = 1.0;

 private:
  TParameterVector MatchedParams;
  double MatchedCutOff = 0;
  void Evaluate(const TParameterVector& params, TResiduals& residuals, TdResid_da* derivatives);
};

}  // namespace ymreg

class TymRegistrationComponentA : public TpuRegisterComponentA {
  WB_CLASS(TymRegistrationComponentA, TpuRegisterComponentA)
  TymRegistrationComponentA();
  ~TymRegistrationComponentA() override;

  // 0 on success; -1 with the message without output or reference model, or
  // when the run raised.
  int32_t Execute() override;

  TSysModel* ReferenceModel = nullptr;
  bool UseSelectedReference = false;
  std::vector<std::unique_ptr<TMappingObject>> Samples;
  double Mean = 0;
  double RMS = 0;
  double MeanAbs = 0;
  double NormalThreshold = 0;
  double SamplePercentage = 10;
  double SearchDistance = 1.0;
  std::vector<TMatrix4x4d> StartTransforms;
  TMatrix4x4d ResultTransform = IdentityMatrix4x4d;
  // Whether a start matched the reference; without one the result is the
  // identity, whatever the starts were.
  bool Matched = false;

  static void DeclareProperties(TPropertyTable<TymRegistrationComponentA>& p);

 private:
  struct TStats {
    int32_t Count = 0;
    double Mean = -1, RMS = -1, MeanAbs = -1;
  };
  void TakeSamples(TSysModel& Output);
  // The two runs from Params (which receives the result).
  TStats Optimise(TParameterVector& Params);

  std::unique_ptr<TFacetSearchCubeAbstract> SearchCube_;
};
