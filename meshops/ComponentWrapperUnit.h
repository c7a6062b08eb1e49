#pragma once
// One-call forms of the mesh operations for other components and features.

class TSysModel;

// Repairs the model in place: duplicate, complex and hanging facets, facet
// orientation, short sides (0.0015), slivers by apex height (0.001) and by
// shape (quality 0.1). Builds the vertex-facet links.
void CleanUpModel(TSysModel* Model);
