#pragma once
// One-call forms of the mesh operations for other components and features.
// Each wrapper makes the component, sets what its arguments say, runs it and
// frees it; a nil Input makes the component work on Output in place, a nil
// Gauge shows no progress. A failing component's text is dropped; the
// wrappers that answer something answer the component's result (0 for
// success). Wrappers with several switches also take them as named options,
// so that a caller cannot swap two of them unnoticed.

#include <cstdint>

#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuSmoothComponentA.h"

class TGauge;
class TSysModel;

// Repairs the model in place: duplicate, complex and hanging facets, facet
// orientation, short sides (0.0015), slivers by apex height (0.001) and by
// shape (quality 0.1). Builds the vertex-facet links.
void CleanUpModel(TSysModel* Model);

// One step of Loop subdivision (only the selected facets with Selection),
// then new facet and vertex normals on Output.
int32_t RefineModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection);

// Quadric decimation to Percentage percent of the facets (or of the
// selected facets) or to a facet count, as DecimationType says.
int32_t DecimateModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection,
                      TkuDecimationBType DecimationType, float Percentage);
// Fast decimation down to EndCount facets, facets of EndSize, or by
// Percentage percent.
int32_t FastDecimateModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection, int32_t EndCount,
                          int32_t EndSize, float Percentage);

// Lambda/mu smoothing with the default Lambda and Kpb.
int32_t SmoothModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection, int32_t Iterations,
                    TWeighting Weighting);

// Edge swapping (see TijEdgeSwapComponentA).
struct TEdgeSwapOptions {
  bool Selection = false;
  bool OnlyEdgeSwapping = true;
  bool ExitOnNoProgress = false;
};
int32_t EdgeSwapModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, bool Selection, bool OnlyEdgeSwapping,
                      bool ExitOnNoProgress);
int32_t EdgeSwapModel(TSysModel* Input, TSysModel* Output, TGauge* Gauge, const TEdgeSwapOptions& Options);

// Edge swapping with Iterations + 1 smoothing rounds of Level, in place on
// Model.
struct TEdgeSwapSmoothOptions {
  bool Selection = false;
  bool KeepBoundary = false;
};
void EdgeSwapSmoothModel(TSysModel* Model, TGauge* Gauge, bool Selection, int32_t Iterations, float Level,
                         bool KeepBoundary);
void EdgeSwapSmoothModel(TSysModel* Model, TGauge* Gauge, const TEdgeSwapSmoothOptions& Options, int32_t Iterations,
                         float Level);

// Grows the model's facet selection by Rings rings of neighbouring facets;
// nothing for Rings 0 or less.
void ExtendFacetSelection(TSysModel* Model, int32_t Rings);
