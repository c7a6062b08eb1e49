#pragma once
// The one entry through which the register feature, the template copy and
// the editing features register an output model onto a template for the
// kinds that need no scan data: by picked points (the model registration),
// or by the radial-basis-function criterion. On the latter path both models
// are first cut at their opening by an automatic plane cut unless their
// cut-plane normals are given, and the normals become the axes of the tilt
// limit; normals found so stay for the next run, which then uses the models
// uncut.
//
// The output model (a copy of the input when one is given) ends up moved by
// Matrix. The template is not owned and keeps its geometry.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/curves/puTypeDefUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TpuVector;

class TpuMixedRegisterComponentA : public TOperationComponent {
  WB_CLASS(TpuMixedRegisterComponentA, TOperationComponent)
  TpuMixedRegisterComponentA();
  ~TpuMixedRegisterComponentA() override;

  // 0, or -1 with the reason: without output model or template, or when a
  // stage raised. A stage that fails without raising does not fail this
  // component; its Matrix is applied as it stands.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Frees what List holds and fills it with copies of MatchVectors.
  void CopyMatchVectors(std::vector<std::unique_ptr<TpuVector>>& List) const;

  // 0 (trtPointMatch) registers by picked points; any other value takes
  // the radial-basis-function path with that kind.
  TRegisterTransformType TransformType = trtPointMatch;
  int32_t ICPLoops = 0;
  // Picked on the output model; moved with it after point matching.
  TVector3f SourcePoint{};
  TVector3f DestinationPoint{};
  // Zero: the model is cut automatically and the cut's normal kept here.
  TVector3f SourcePlaneNormal{};
  TVector3f DestinationPlaneNormal{};
  // Zero until the first run.
  TMatrix4x4f Matrix{};
  float Error = 0;
  // One arrow per retained match of the last point matching.
  std::vector<std::unique_ptr<TpuVector>> MatchVectors;
  float Radius = 0;
  float MatchPercentage = 90.0f;
  // The fixed model; not owned.
  TSysModel* TemplateModel = nullptr;
  std::function<void()> OnStep;
  bool DrawSteps = true;

 private:
  void RegisterByRBF();
  void RegisterByPoints();
  // A new model holding Model cut at its opening; Normal receives the
  // cut's plane normal.
  std::unique_ptr<TSysModel> AutoCut(TSysModel& Model, TVector3f& Normal, float ToPercent);
};
