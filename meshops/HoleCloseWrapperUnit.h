#pragma once
// One-call forms of the hole components for the loft, fillet, vent, shell
// and hole-close container code: each makes the component, sets the few
// settings its callers care about, runs it on the model in place and frees
// it. A failing component's text is dropped.

#include <cstdint>

class TSysEdgeVertexPtrList;
class TSysModel;

// Closes Loop, one of the model's boundary loops, by cutting ears (bridging
// where no ear fits); true when the loop holds no vertices afterwards. A
// loop that is not one of the model's is left alone: false.
bool CloseHoleLoop(TSysModel* Model, TSysEdgeVertexPtrList* Loop);
// Widens the holes of at most MinBoundaryFacets vertices by NumExtension
// rings of facets; ContractSplit other than 0 regularises the new rims.
void ExtendHolesModel(TSysModel* Model, int32_t MinBoundaryFacets, int32_t NumExtension, int32_t ContractSplit);
// Closes every hole (all but the longest with SkipLargest) with the
// surface-following grid closer, one run per hole on a copy of the mesh
// around it (the cell measured by the whole model's mean side), put back
// into the model; where the copy's rim would not fit back, the run is made
// on the whole model instead. The model's loop list is left empty.
void CloseHolesModelC(TSysModel* Model, bool SkipLargest);
// Caps every hole whose loop lies in a plane (every vertex within 1e-5 of
// the plane through its centre) with the planar hole closer.
void ClosePlanarHolesModel(TSysModel* Model);
