#pragma once
// The offset surface of a mesh with the same connectivity: short edges are
// collapsed first, every vertex moves along its angle-weighted normal (only
// those of selected facets with Selection), and the facets are rebuilt
// between the moved vertices with their winding turned over, the inner wall
// of a shell. With bCleanBadTriangles every moved vertex is then placed
// again by the closest offset point solver, so that it keeps the offset from
// the whole surface also at concave places; a vertex the solver cannot place
// stays where the input had it.
//
// OModel receives the result (required); IModel is the input, or OModel's
// own copy without one. A failure sets MessageText to the reason, shows it
// through the message sink (from the main thread when the run is a
// background rebuild) and answers -1; exceptions that are not the
// project's pass through.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;
class TSysVertex;

namespace kuOffsetSurfaceComponentA {

// Links a work vertex with its output twin and carries its unit normal.
class TOffsetVertexData : public TObject {
 public:
  TSysVertex* Vertex = nullptr;
  TVector3f Normal{};
};

}  // namespace kuOffsetSurfaceComponentA

class TkuOffsetSurfaceComponentA : public TOperationComponent {
  WB_CLASS(TkuOffsetSurfaceComponentA, TOperationComponent)
  TkuOffsetSurfaceComponentA();
  ~TkuOffsetSurfaceComponentA() override;

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float Offset = 1.0f;
  // Per-vertex distances of Offset x this factor or beyond are not taken.
  float RelativMaxOffset = 3.0f;
  // Stored for the features that set it; this component adds no points.
  bool ExtraPointsAtCriticalAreas = true;
  // Stored; the offset-point routine always weights normals by angle.
  bool bAreaWeightedNormal = true;
  bool bCleanBadTriangles = false;
  float EqualCoordinatesFactor = 1.2f;

  static void DeclareProperties(TPropertyTable<TkuOffsetSurfaceComponentA>& p) {
    WB_FIELD(Offset);
    WB_FIELD(RelativMaxOffset);
    WB_FIELD(ExtraPointsAtCriticalAreas);
    WB_FIELD(bAreaWeightedNormal);
    WB_FIELD(bCleanBadTriangles);
    WB_FIELD(EqualCoordinatesFactor);
  }

 private:
  void Run();

  std::unique_ptr<TSysModel> WorkModel;
};
