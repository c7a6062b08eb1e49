/*
 * Takes a working copy of the template through optional mirroring, registration and morphing, then
 * hands its splines and values to the scan. Both fitting stages run against a decimated scan,
 * while the results are written to the full one. Each stage reads what the one before it left, so
 * their order matters, and result_model names the shape that the transfer reads. A failing
 * decimation or registration throws and ends the guarded block, whereas the morph's answer is kept
 * as the return value.
 */
#include "scanproc/registration/puTemplateCopyComponentA.h"

#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/puFastDecimateComponentA.h"
#include "meshops/puMorphComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "scanproc/registration/puMixedRegisterComponentA.h"

WB_REGISTER_CLASS(TpuTemplateCopyComponentA);

namespace {

// Mirrors Model in the yz-plane; facets and splines are turned round so that
// the outside stays outside and the curves keep their sense on the surface.
void MirrorInX(TSysModel& Model) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0][0] = -1;
  Model.TransformBy(m, true);
  // Negating one axis reverses the winding of every facet, so the flip has to follow the
  // transform, and the normals are recomputed last from the corrected facets.
  Model.FlipNormals();
  Model.Splines->ReverseAll();
  Model.RecalcNormals(nullptr, true, true);
}

// The morph's answers that mean "done, but not cleanly" rather than failure:
// its own warning (1, a model that can be used) and 2 to 4.
int32_t MorphOutcome(int32_t Result) {
  if (Result == 0) return 0;
  // For example, 3 becomes 1, while 5 or -1 becomes -1.
  return Result >= 1 && Result <= 4 ? 1 : -1;
}

}  // namespace

int32_t TpuTemplateCopyComponentA::Execute() {
  if (IModel != nullptr && OModel != nullptr && IModel != OModel) OModel->Assign(*IModel);
  if (OModel == nullptr || TemplateModel == nullptr || OModel->Facets.Count <= 4 || TemplateModel->Facets.Count <= 4) {
    MessageText = "OModel = nil, OR missing template";
    return -1;
  }
  TSysModel& output = *OModel;
  int32_t result = 0;
  const int32_t guarded = RunGuarded([&] {
    SetProgressPercent(0);
    TSysModel work;
    work.Assign(*TemplateModel);
    if (Mirror) {
      MirrorInX(work);
      MirrorInX(*TemplateModel);
    }
    SetProgressPercent(5);
    // The spline is looked up after mirroring and before registration moves the copy, so the
    // default point is in the mirrored template's starting coordinates. A DestinationPoint of
    // length 0 counts as unset.
    if (const TSysSpline* dot = work.Splines->FindByName("RegisterDot");
        dot != nullptr && dot->FirstPoint != nullptr && VectorLength3f(DestinationPoint) == 0)
      DestinationPoint = dot->FirstPoint->Position();

    // The registration and the morph compare like with like: the scan at
    // the template's resolution.
    TSysModel decimated;
    {
      TpuFastDecimateComponentA decimate;
      decimate.IModel = &output;
      decimate.OModel = &decimated;
      // The facet budget is the template's own count: a template of 20000 facets asks for a scan
      // reduced to 20000.
      decimate.EndCount = work.Facets.Count;
      decimate.ProgressGauge = ProgressGauge;
      decimate.ProgressStart = GetProgress();
      decimate.ProgressEnd = PercentToProgress(10);
      if (decimate.Execute() != 0) throw Exception(decimate.MessageText);
    }

    if (Register) {
      TpuMixedRegisterComponentA reg;
      reg.OModel = &work;
      reg.TemplateModel = &decimated;
      // A point lying exactly at the origin has length 0 and reads as not given, which selects
      // trtRBFStandard even when the other point is set.
      reg.TransformType =
          VectorLength3f(SourcePoint) > 0 && VectorLength3f(DestinationPoint) > 0 ? trtPointMatch : trtRBFStandard;
      reg.SourcePoint = SourcePoint;
      reg.DestinationPoint = DestinationPoint;
      reg.SourcePlaneNormal = SourcePlaneNormal;
      reg.DestinationPlaneNormal = DestinationPlaneNormal;
      reg.ICPLoops = 5;
      reg.DrawSteps = false;
      reg.ProgressGauge = ProgressGauge;
      reg.ProgressStart = GetProgress();
      reg.ProgressEnd = PercentToProgress(25);
      if (reg.Execute() != 0) throw Exception(reg.MessageText);
      Matrix = reg.Matrix;
    }

    // Declared outside the morph block because result_model may point into it until the values are
    // transferred.
    std::unique_ptr<TSysModel> morphed;
    TSysModel* result_model = &work;
    if (Morph) {
      morphed = std::make_unique<TSysModel>();
      TpuMorphComponentA morph;
      morph.IModel = &work;
      morph.OModel = morphed.get();
      morph.TargetModel = &decimated;
      morph.FoldAngle = MorphSharpEdgeAngle;
      morph.ProgressGauge = ProgressGauge;
      morph.ProgressStart = GetProgress();
      morph.ProgressEnd = PercentToProgress(90);
      result = MorphOutcome(morph.Execute());
      if (result != 0) MessageText = morph.MessageText;
      result_model = morphed.get();
    }

    if (CopySplines) {
      output.Splines->Assign(*result_model->Splines, true);
      // The curves were assigned from a shape fitted to the decimated scan, so they are snapped
      // onto the full-resolution surface here.
      output.Splines->SnapToModel(&output, 0.001f);
    }
    SetProgressPercent(91);
    // The end percentage comes before the start in this call: progress runs from 91 to 100.
    if (TransferValues) TransferVertexValues(*result_model, output, 100, 91);
  });
  if (guarded != 0) return -1;
  if (result == 0) MessageText.clear();
  return result;
}

void TpuTemplateCopyComponentA::TransferVertexValues(TSysModel& Source, TSysModel& Target, int32_t ProgressEnd,
                                                     int32_t ProgressStart) {
  SetProgressPercent(static_cast<float>(ProgressStart));
  // Without source facets there is no cube to ask, and every target vertex gets 0.
  TFacetSearchCubeAbstract* cube = Source.Facets.Count > 0 ? Source.Facets.GetSearchCube() : nullptr;
  const int32_t count = Target.Vertices.Count;
  int32_t k = 0;
  for (TSysVertex* v : Target.Vertices) {
    float value = 0;
    TSysFacet* facet = nullptr;
    TVector3f q{};
    if (cube != nullptr) cube->FindClosest(v->Position(), facet, q, 1e20f);
    if (facet != nullptr)
      if (const TSysTexture* t = facet->GetTexCoords()) {
        float w[3];
        FacetBarycentric(facet, q, w);
        double sum = 0;
        // With ValueScale 2, a corner whose v is 0.75 carries (0.75 - 0.5) x 2 x 2 = 1, and one at
        // 0.5 carries 0; the weights at q then blend the three corners.
        for (int i = 0; i < 3; ++i) sum += (double(t->UV[i].Y) - 0.5) * 2.0 * ValueScale * w[i];
        value = static_cast<float>(sum);
      }
    v->Value = value;
    ++k;
    // Since k is raised first, the last vertex lands on ProgressEnd. An empty target does not
    // enter the loop, so count is not 0 here.
    SetProgressPercent(static_cast<float>(ProgressStart + double(ProgressEnd - ProgressStart) * k / count));
  }
}
