/*
 * Turns a closed surface into a two-sided wall inside a single output model. Execute chooses the
 * outer surface and converts a project exception into -1 with its text, while Run builds the inner
 * surface in the output, cuts and smooths it there, and joins the outer surface on last. Without
 * an IModel the outer surface is copied first, because Run overwrites the output.
 */
#include "tools/voShellComponentA.h"

#include <algorithm>
#include <memory>

#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuOffsetComponentA.h"
#include "meshops/kuRefineComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "tools/ShellWallUnit.h"

WB_REGISTER_CLASS(TvoShellComponentA);

// Zero or negative input becomes 0.005, so the negated value Run passes on still points inward.
void TvoShellComponentA::SetOffset(float value) { Offset = std::max(value, 0.005f); }

void TvoShellComponentA::SetReduceFactor(float value) { ReduceFactor = std::max(value, 0.005f); }

int32_t TvoShellComponentA::Execute() {
  TriangulationAttempts = 0;
  SetQuarterProgress(*this, 0);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  std::unique_ptr<TSysModel> copy;
  TSysModel* outer = IModel;
  if (!outer) {
    copy = std::make_unique<TSysModel>();
    copy->Assign(*OModel);
    outer = copy.get();
  }
  int32_t result = 0;
  try {
    Run(*outer, *OModel);
    MessageText = "Shelling successfully completed";
  } catch (const Exception& e) {
    // The outer surface stays the output, so that a failed shell loses
    // nothing of what the caller had.
    if (outer != OModel) OModel->Assign(*outer);
    MessageText = e.Message();
    result = -1;
  }
  SetQuarterProgress(*this, 4);
  return result;
}

void TvoShellComponentA::Run(TSysModel& outer, TSysModel& output) {
  // The first vertex decides for the whole mesh: a record there turns uniform off, and a model
  // without vertices counts as uniform.
  TSysVertex* first = outer.Vertices.First;
  const bool uniform =
      !first || !dynamic_cast<kuOffsetComponentA::TOffsetVertexData*>(static_cast<TObject*>(first->LinkTarget));
  BuildOffsetSurface(*this, outer, -Offset, uniform, ReduceFactor, output, TriangulationAttempts);

  if (WantsTipCut(CutPlaneNormal)) CutAndCloseTip(output, CutPlaneNormal, CutPlanePoint);
  SetQuarterProgress(*this, 3);

  if (SmoothInside) {
    // Halving and refining again evens out the facets that the offset
    // points left uneven, which the inside of a printed wall shows.
    TkuDecimateComponentB decimate;
    decimate.IModel = nullptr;
    decimate.OModel = &output;
    decimate.DecimationType = dtPercentage;
    decimate.Percentage = 50;
    decimate.DecimationQuality = dqMax;
    decimate.Selection = false;
    decimate.Execute();
    TkuRefineComponentA refine;
    refine.IModel = nullptr;
    refine.OModel = &output;
    refine.Selection = false;
    refine.SetMaxEdgeAngle(30);
    refine.Execute();
  }

  // Flipping comes before appending: output holds just the inner surface here, so the outer facets
  // keep their orientation.
  output.FlipNormals();
  output.AppendModel(outer, /*SelectedOnly=*/false);
}
