/*
 * Builds a second surface at a signed distance from the input, runs the optional passes on it and
 * joins it with the input into one wall. Execute checks the models and turns project exceptions
 * into a message and -1; Run does the geometry, changing the output in place. Hole closing,
 * decimation, smoothing and tip cut follow in that order, each on the result of the one before.
 */
#include "tools/wyShellComponentA.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "meshops/wyDecimateComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Exceptions.h"
#include "tools/ShellWallUnit.h"

WB_REGISTER_CLASS(TwyShellComponentA);

int32_t TwyShellComponentA::Execute() {
  TriangulationAttempts = 0;
  SetQuarterProgress(*this, 0);
  // Checked ahead of the try block because the handler there writes into OModel.
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  int32_t result = 0;
  try {
    if (!IModel) throw Exception("Error: IModel=NIL");
    Run(*IModel, *OModel);
    MessageText = "Shelling successfully completed";
  } catch (const Exception& e) {
    if (IModel && IModel != OModel) OModel->Assign(*IModel);
    MessageText = e.Message();
    result = -1;
  }
  SetQuarterProgress(*this, 4);
  return result;
}

void TwyShellComponentA::Run(TSysModel& input, TSysModel& output) {
  BuildOffsetSurface(*this, input, Offset, /*uniform=*/true, ReduceFactor, output, TriangulationAttempts);

  if (PostCloseHoles) {
    output.BuildVertexFacetLinks(/*UsePool=*/true);
    output.FindBoundaries();
    TwyCloseHolesComponentA close;
    close.OModel = &output;
    close.LinkToOthers = false;
    close.Selection = false;
    close.Dot1Min = static_cast<float>(std::cos(1.5690509975429022897));
    close.Dot2Max = static_cast<float>(-std::cos(2 * std::numbers::pi / 3));
    close.MaxBoundarySize = 20;
    close.Execute();
    output.Boundaries.Clear();
    output.Facets.AndFlags(~vfSelected);
  }

  if (PostDecimate) {
    // Decimation changes output in place, so the surface before it is copied as the reference that
    // PostDecimateAccuracy is held against. The copy is declared ahead of decimate and so outlives
    // it.
    TSysModel reference;
    reference.Assign(output);
    TwyDecimateComponentA decimate;
    decimate.SetOriginalModel(&reference);
    decimate.OModel = &output;
    decimate.SliverThreshold = 0.3f;
    decimate.DistFromOriginalThreshold = PostDecimateAccuracy;
    decimate.AllowedSurfaceNormalChange = 45;
    decimate.DecimationType = dt_MaxDistance;
    decimate.SearchMode = sm_Fast;
    decimate.NewPointMode = npm_CurvatureBased;
    decimate.Execute();
  }

  if (PostSmooth) {
    TijEdgeSwapComponentA swap;
    swap.OModel = &output;
    swap.OnlyEdgeSwapping = false;
    swap.Iterations = PostSmoothIterations;
    swap.Level = PostSmoothLevel;
    swap.Execute();
  }

  if (WantsTipCut(CutPlaneNormal)) {
    const int32_t closed = CutAndCloseTip(output, CutPlaneNormal, CutPlanePoint);
    if (HAEarMould) {
      // The throw ends in Execute's handler, which replaces the half-built output. Without
      // HAEarMould a result of -1 is passed over.
      if (closed == -1) throw Exception("can not rebuild TkuClosePlanarHoleComponentA");
      CleanMesh(&output);
      TijEdgeSwapComponentA swap;
      swap.OModel = &output;
      swap.Selection = false;
      swap.OnlyEdgeSwapping = false;
      swap.Iterations = 20;
      swap.Level = 0.8f;
      swap.KeepBoundary = true;
      swap.Execute();
    }
  }
  SetQuarterProgress(*this, 3);

  if (OffsetOnly) return;
  // The surface that lies inside faces inward: the input for an outward
  // offset, the new surface for an inward one.
  if (Offset > 0) {
    // FlipNormals works in place, so a copy is reversed and the caller's input keeps its winding.
    TSysModel reversed;
    reversed.Assign(input);
    reversed.FlipNormals();
    output.AppendModel(reversed, /*SelectedOnly=*/false);
  } else {
    // An Offset of 0 takes this branch too.
    output.FlipNormals();
    output.AppendModel(input, /*SelectedOnly=*/false);
  }
}
