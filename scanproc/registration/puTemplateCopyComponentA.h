#pragma once
// Carries the design data of a template model over to a scanned model: a
// copy of the template is registered onto the scan, morphed onto it, and
// the template's splines and per-vertex values (stored in the v texture
// coordinate, centred at 0.5) are copied onto the scan.
//
// The scan is OModel (a copy of IModel when both are given); TemplateModel
// is not owned, but with Mirror it is left mirrored in X, so that a second
// mirrored run restores it. Matrix receives the transform of the template
// copy onto the scan.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TpuTemplateCopyComponentA : public TOperationComponent {
  WB_CLASS(TpuTemplateCopyComponentA, TOperationComponent)
  TpuTemplateCopyComponentA() = default;

  // 0 on success; -1 without output or template, when either has 4 facets
  // or fewer, or when a step raised; 1 when the morph answered a warning
  // (1 to 4: the copy is usable), -1 for any other failure of the morph
  // (its message kept).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Every vertex of Target takes the value the nearest point of Source's
  // surface carries: (v - 0.5) x 2 x ValueScale interpolated over the facet
  // by barycentric weights, 0 on a facet without texture coordinates.
  // Progress runs from ProgressStart to ProgressEnd percent of this
  // component's range.
  void TransferVertexValues(TSysModel& Source, TSysModel& Target, int32_t ProgressEnd, int32_t ProgressStart);

  bool Register = true;
  bool CopySplines = true;
  bool TransferValues = true;
  bool Mirror = false;
  // Handed to the morph as its fold angle.
  float MorphSharpEdgeAngle = 90.0f;
  float ValueScale = 1.0f;
  // An optional point pair: on the template copy and on the scan. Both must
  // be set for a point registration; DestinationPoint defaults to the first
  // point of the template's "RegisterDot" spline.
  TVector3f SourcePoint{};
  TVector3f DestinationPoint{};
  TVector3f SourcePlaneNormal{};
  TVector3f DestinationPlaneNormal{};
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
  bool Morph = true;
  TSysModel* TemplateModel = nullptr;
};
