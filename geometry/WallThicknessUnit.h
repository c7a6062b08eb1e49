#pragma once
// A wall-thickness measure of a closed shell: for every vertex the distance
// to the nearest facet that faces the other way, as a thin wall's opposite
// side does.

class TSysModel;

// Every vertex's Value becomes the smallest distance from the vertex to the
// centroid of a facet whose normal makes more than AngleDeg degrees with the
// vertex's normal (the normalised sum of its facets' normals); 1e6 when no
// facet does. Needs the model's vertex-facet links; facet normals are taken
// as they stand.
void ComputeWallThickness(TSysModel& Model, float AngleDeg);
