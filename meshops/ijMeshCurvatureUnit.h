#pragma once
// Discrete curvature at mesh vertices from a quadratic height function fitted
// to each vertex's one-ring, and the quadratic forms of the curvature energy
// with which fairing minimises the total curvature of a region.
//
// One TijVertexData hangs in each listed vertex's scratch pointer
// (LinkTarget) from SetUpCurvatureData until FreeCurvatureData; the caller
// owns both lists and must free the data before the run returns. The routines
// read the vertex-facet links, which must exist. Fits and areas hold for the
// positions they were made from: recompute them after the mesh moves.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/lyMatrixUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"

// Another subsystem has a vertex work class of the same name; this unit's
// lives in a scope of its own.
namespace ijMeshCurvatureUnit {

// Ring types.
constexpr int32_t rtClosedFan = 0;
constexpr int32_t rtOpenFan = 1;  // the vertex lies on a rim
constexpr int32_t rtComplex = 2;  // facets left over after walking both ways

class TijVertexData final : public TObject {
 public:
  // The one-ring neighbours in fan order (a vector: one allocation per
  // vertex and pass where a linked list made one per neighbour).
  std::vector<TSysVertex*> Ring;
  // 0, 1, 2 ... for a free vertex of the solve; -1, -2 ... for a fixed one.
  int32_t Index = 0;
  // Free vertices among the vertex and its ring.
  int32_t StencilCount = 0;
  int32_t RingType = rtClosedFan;
  // A third of the area of every facet at the vertex.
  double Area = 0;
  // 6 x (n + 1): stencil positions (vertex, then its n ring vertices) to the
  // fitted point and the derivatives a_x, a_y, a_xx, a_xy, a_yy. Empty until
  // fitted, and for a vertex the fit skips.
  TMatrix Operator;
  // (n + 1) x 3, row 0 the vertex.
  TMatrix Positions;
  // (n + 1) x (n + 1) quadratic form of the curvature energy on the stencil.
  TMatrix EnergyForm;
  TVector3f RingMean{};
  TVector3f Position{};
  TVector3d Normal{};
  // F^2 + 2 H^2 + J^2 of the fitted second derivatives along the normal.
  double Curvature = 0;
};

// Data objects kept from one set-up to the next: a caller that sets up the
// same region again and again hands one pool to every set-up and free, and
// the objects, their rings and their matrices' storage are used again
// instead of being allocated anew.
class TCurvatureDataPool {
 public:
  // An object as a new one is, from the spare ones when there are any.
  std::unique_ptr<TijVertexData> Take();
  void Give(std::unique_ptr<TijVertexData> Data) { spare_.push_back(std::move(Data)); }

 private:
  std::vector<std::unique_ptr<TijVertexData>> spare_;
};

// The data object in V's scratch pointer; nil when it holds none.
TijVertexData* VertexData(const TSysVertex* V);

// Clears every vertex's scratch pointer and mark 0x40, lists every facet
// (only the selected ones when SelectedOnly) and their distinct vertices, and
// gives each listed vertex its data with position and ring. A vertex is
// fixed when SelectedOnly and one of its facets is not selected; free
// vertices are numbered 0, 1, 2 ... in list order, fixed ones -1, -2 ....
// Answers the number of free vertices. With Pool the objects come from it.
int32_t SetUpCurvatureData(TSysModel* Model, TSysVertexPtrList& Vertices, TSysFacetPtrList& Facets, bool SelectedOnly,
                           TCurvatureDataPool* Pool = nullptr);
// The same over the candidate facets Among (in their order) instead of the
// whole model, for a caller that knows every facet to list is among them and
// no other vertex holds data: only the candidates' corners are cleared.
int32_t SetUpCurvatureDataAmong(const std::vector<TSysFacet*>& Among, TSysVertexPtrList& Vertices,
                                TSysFacetPtrList& Facets, bool SelectedOnly, TCurvatureDataPool* Pool = nullptr);
// Frees the listed vertices' data (into Pool when given) and clears their
// scratch pointers.
void FreeCurvatureData(TSysVertexPtrList& Vertices, TCurvatureDataPool* Pool = nullptr);
// Area of every listed vertex: a third of each listed facet at it.
void AccumulateVertexAreas(TSysVertexPtrList& Vertices, TSysFacetPtrList& Facets);
// Empties Ring and fills it with V's neighbours in fan order; RingType tells
// a closed fan, an open one (walked from one rim end to the other) and one
// that leaves facets over.
void CollectVertexRing(TSysVertex* V, TSysVertexPtrList& Ring, int32_t& RingType);
// Operator, Positions, RingMean, Normal and Curvature of every listed vertex
// with a non-empty ring that is not complex. With StencilsOnly only of those
// whose stencil holds a free vertex: the fits of the others feed no solve
// (neither their forms nor, as fixed ring vertices, their normals).
void FitVertexCurvature(TSysVertexPtrList& Vertices, bool StencilsOnly = false);
// Gradient (one entry per free vertex) of the area-weighted curvature energy
// along the normals, and every fitted vertex's EnergyForm weighted for the
// solve.
void AssembleCurvatureGradient(TSysVertexPtrList& Vertices, TDArray& Gradient);
// The curvature value of V on its own; 0 for nil. V's scratch pointer is nil
// afterwards.
float VertexCurvature(TSysVertex* V);

}  // namespace ijMeshCurvatureUnit
