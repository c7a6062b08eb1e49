#pragma once
// An offset surface that keeps its distance from the input also where a
// plain vertex move would fold: a decimated copy of the surface is moved
// along its normals, vertices that ended on the wrong side go, the edge
// lengths are evened out by splitting and collapsing, and every vertex is
// relaxed towards the exact offset, always measured against the input
// surface. Vertices that cannot be placed are removed by edge collapse; the
// passes never shrink the surface below 4 vertices.
//
// OModel is required and receives the result; IModel is optional (without
// it OModel is offset in place). The run's search over the input surface,
// its heaps and the offset live in one run object, so that two runs (a
// background rebuild beside a form's preview) do not meet. Execute answers
// 0, or -1 with "OModel = nil" or the text of what failed.

#include <cstdint>

#include "foundation/containers/BinaryHeap.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TijOffsetSurfaceRun;

// The offset state of one element (a vertex or an edge): its position (an
// edge's midpoint), the last position queried, the closest point of the
// input surface and the signed distance to it, how well the element lies
// along its normal on the offset side, and the heap it is in.
class TijOffsetData : public THeapObject {
 public:
  TSysVertex* Vertex = nullptr;
  TSysEdge* Edge = nullptr;
  TVector3f Position{};
  TVector3f LastQueried{100000, 100000, 100000};
  TSysFacet* ClosestFacet = nullptr;
  TVector3f ClosestPoint{};
  double Distance = 0;
  double Alignment = 0;
  // The smallest cosine between the two facet normals across any of a
  // vertex's edges; 1 when it has none.
  double MinFoldCosine = 1.0;
  THeap* Heap = nullptr;
};

// The edge class of the work model: every edge the model makes carries its
// offset data and length; an edge whose end moves updates its length, and
// its key in the edge-length pass that holds it.
class TijEdgeOffset : public TSysEdge {
 public:
  TijEdgeOffset() { Data.Edge = this; }
  ~TijEdgeOffset() override;
  TSysEdge* VertexMoved(TSysVertex* AVertex) override;

  TijOffsetData Data;
  float Length = 0;
  TijOffsetSurfaceRun* Run = nullptr;
};

class TijOffsetSurfaceComponentA : public TOperationComponent {
  WB_CLASS(TijOffsetSurfaceComponentA, TOperationComponent)
  TijOffsetSurfaceComponentA() = default;

  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  float Offset = 0.0f;
  float OffsetTolerance = 0.01f;
  bool RefineAndRelax = false;
  // Degrees.
  float RefineAngle = 25.0f;
  bool SwapSelectedOnly = false;
};
