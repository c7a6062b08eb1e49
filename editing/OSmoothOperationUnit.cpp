/*
 * Smooths a mesh in place by one of five interchangeable components, picked by the type in the
 * settings. Each case builds its component on the stack, binds it to the output and the progress
 * range through one shared helper, copies the settings that method uses and executes it. Only the
 * first method turns a failed result into an exception.
 */
#include "editing/OSmoothOperationUnit.h"

#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijImplicitFairingComponentA.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "meshops/kuSmoothComponentA.h"
#include "meshops/wySmoothComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// The same bit marks a selected facet and a selected vertex, which lets case 1 carry the selection
// from one to the other.
constexpr uint32_t kOSmoothOperationSelected = 0x01;

// In place on Output, with the gauge over the form's range.
void Prepare(TOperationComponent& c, TSysModel& Output, TGauge* Gauge, int32_t From, int32_t To) {
  c.IModel = nullptr;
  c.OModel = &Output;
  c.ProgressGauge = Gauge;
  c.ProgressStart = From;
  c.ProgressEnd = To;
}

}  // namespace

void TOSmoothOperation::Run(TSysModel& Output, TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax,
                            const std::string& CannotRebuild) const {
  const TSmoothSettings& s = Settings;
  switch (s.Type) {
    case 0: {
      TkuSmoothComponentA taubin;
      Prepare(taubin, Output, Gauge, ProgressMin, ProgressMax);
      taubin.AntiShrinkage = asBandPass;
      taubin.Weighting = wUniform;
      taubin.Selection = s.OnlySelected;
      taubin.Iterations = s.Iterations;
      taubin.SetLambdaKpb(s.Lambda, s.Kpb);
      // The exception leaves before the normals are recomputed, so after a failure they may not
      // match the vertices.
      if (taubin.Execute() != 0) throw Exception(CannotRebuild + " kuSmoothComponentA1");
      Output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
      break;
    }
    case 1: {
      TwySmoothComponentA smooth;
      Prepare(smooth, Output, Gauge, ProgressMin, ProgressMax);
      smooth.Iterations = s.Iterations;
      // The level of this method is fixed; the Level edit belongs to type 2.
      smooth.Level = 0.625f;
      if (s.OnlySelected) {
        // The facet selection is carried over to the corner vertices before the run. A vertex
        // shared by a selected and an unselected facet counts as selected. Marks already on
        // vertices are not cleared first, and the new ones stay after the run.
        for (TSysFacet* f : Output.Facets)
          if (f->Flags & kOSmoothOperationSelected)
            for (TSysVertex* v : f->Vertex)
              if (v) v->Flags |= kOSmoothOperationSelected;
        smooth.Selection = true;
      }
      smooth.Execute();
      Output.RecalcNormals(nullptr, true, true);
      break;
    }
    case 2: {
      TijEdgeSwapComponentA swap;
      Prepare(swap, Output, Gauge, ProgressMin, ProgressMax);
      swap.Iterations = s.Iterations;
      swap.Level = s.Level;
      swap.KeepBoundary = s.KeepBound;
      swap.OnlyEdgeSwapping = s.OnlyEdgeSwapping;
      swap.Selection = s.OnlySelected;
      swap.MeshOptimize = s.MeshOptimize;
      swap.Execute();
      break;
    }
    case 3: {
      TijImplicitFairingComponentA fairing;
      Prepare(fairing, Output, Gauge, ProgressMin, ProgressMax);
      fairing.Iterations = s.Iterations;
      fairing.Lambda = s.Lambda;
      fairing.MaxCurvature = s.Curvature;
      fairing.Selection = s.OnlySelected;
      fairing.Execute();
      break;
    }
    case 4: {
      TijMinCurvatureComponentA fairing;
      // No setting reaches this component: Iterations and OnlySelected have no effect for this
      // type.
      Prepare(fairing, Output, Gauge, ProgressMin, ProgressMax);
      fairing.Execute();
      break;
    }
    // An unknown type leaves the mesh as it is and raises nothing.
    default:
      break;
  }
}
