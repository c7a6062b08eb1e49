#pragma once
// Small helpers of the scan processing: a lookup table that samples a
// function of one variable for fast interpolated evaluation, and the mesh
// operations that clean up scan meshes (small patches, small holes, folds,
// normals in double precision, scan directions, rigid inverses).

#include <cstdint>
#include <functional>
#include <vector>

class TymLookupTable {
 public:
  // Samples Function at Count + 1 equally spaced arguments over [Min, Max];
  // raises "Input parameter error." when Count < 1 or Min > Max.
  TymLookupTable(int32_t Count, const std::function<double(double)>& Function, double Max, double Min);

  // Linear interpolation between the two samples around X. X must lie in
  // [Min, Max]; the table does not clamp it.
  double Lookup(double X) const {
    double a = (X - min_) / step_;
    auto i = static_cast<size_t>(a);
    return table_[i] + (table_[i + 1] - table_[i]) * (a - static_cast<double>(i));
  }

 private:
  double min_;
  double step_;
  // Count + 1 samples and a guard equal to the last, so that Lookup(Max)
  // reads no further than the table.
  std::vector<double> table_;
};

// The angle between two unit vectors whose dot product is D, through a table
// of the arc cosine over [0, 1].
double TableAngle(const TymLookupTable& ArcCos, double D);

class TSysFacet;
class TSysVertex;
class TSysModel;
struct TMatrix4x4f;

// Facet flags of the patch walks.
constexpr uint32_t kPatchMarkFlag = 0x40;
constexpr uint32_t kPatchDeleteFlag = 0x80;

// The unit normal (c1 - c0) x (c2 - c0) of the facet in double precision;
// the facet's normal stays as it is when the length is at most 1e-8.
void FacetNormal3d(TSysFacet* Facet);

// The facet across the one side of Facet that does not hold Vertex (through
// the facet's edge data); nil for a nil facet, a vertex that is no corner or
// a side without a second facet.
TSysFacet* NeighbourFacetOppositeVertex(TSysFacet* Facet, const TSysVertex* Vertex);
// Minus the mean dot product of the normals of the vertex's facets with
// those of their neighbours opposite the vertex: -1 where the mesh is flat,
// towards 1 where it folds back; -2 when no facet has such a neighbour.
double VertexFoldMeasure(const TSysVertex* Vertex);
// Flags the facet and every facet connected to it over sides with the
// patch mark; answers how many it flagged (marked facets stop the fill).
int32_t MarkPatch(TSysFacet* Facet);
// Sets the delete flag on the facet and on every facet connected to it.
void FlagPatch(TSysFacet* Facet);
// Deletes every facet with the delete flag, and the vertices left without one.
void DeleteFlaggedFacets(TSysModel& Model);
// Deletes every connected patch of fewer than MinSize facets. Builds the
// vertex-facet links and the edge list when they are missing.
void RemoveSmallPatches(TSysModel& Model, int32_t MinSize);
// Moves a vertex with an edge list to the mean of its edges' other ends and
// renews the normals of its facets.
void SmoothVertexToNeighbours(TSysVertex* Vertex);
// Scales every scan direction to unit length (those at most 1e-8 long stay).
void NormalizeScanDirections(TSysModel& Model);
// Closes every boundary loop no longer than MaxLength with the patch filler.
void CloseSmallHoles(TSysModel& Model, float MaxLength);
// The inverse of a rigid transform given as three rows of three rotation
// values and a translation value.
TMatrix4x4f RigidInverseToMatrix4x4f(const float (&R)[12]);
