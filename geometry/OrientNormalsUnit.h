#pragma once
// Making a closed model's facets face outwards: the facets first met by rays
// from far outside towards the model's centre vote on whether the model is
// wound inside out.

class TSysModel;

// Six rays from 1000 along +x, -x, +y, -y, +z and -z of the vertices' mean
// towards it; a first hit whose facet normal points along the ray counts.
// With more than 3 counts every facet is turned over and the normals are
// recalculated. Nothing for a model without facets.
void OrientNormalsOutward(TSysModel& Model);
