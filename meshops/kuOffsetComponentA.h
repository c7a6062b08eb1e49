#pragma once
// The point set of an offset surface: every vertex of IModel moves along its
// angle-weighted normal by a uniform distance (or its own, from the record
// the caller hangs in its scratch pointer), long sides of the moved mesh are
// split so that the points stay dense, points that ended up at the wrong
// distance from IModel are dropped, and on request extra points go where the
// offset surface folds (on the sides of input facets whose corners were
// partly dropped). The points, with scan directions, go to OVertexlist,
// ready to be reduced and triangulated into the offset mesh.
//
// In non-uniform mode every input vertex must carry a TOffsetVertexData in
// its scratch pointer (LinkTarget) holding its distance. The run takes those
// records over: it frees them, each once, and clears the input vertices'
// pointers on every exit. A failure sets MessageText, shows it through the
// message sink (from the main thread when the run is a background rebuild)
// and answers -1; exceptions that are not the project's pass through.

#include <cstdint>

#include "model/operations/OperationComponentUnit.h"

class TSysVertex;
class TSysVertexList;

namespace kuOffsetComponentA {

// Links a vertex with its moved twin and carries the vertex's offset.
class TOffsetVertexData : public TObject {
 public:
  TSysVertex* Vertex = nullptr;
  float Value = 0.0f;
};

}  // namespace kuOffsetComponentA

class TkuOffsetComponentA : public TOperationComponent {
  WB_CLASS(TkuOffsetComponentA, TOperationComponent)
  TkuOffsetComponentA() { Selection = false; }

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  float Offset = 1.0f;
  bool UniformOffset = true;
  bool ExtraPointsAtCriticalAreas = true;
  float MinRelDist = 0.995f;
  float MaxRelDist = 1.05f;
  // The output points; the caller's, not owned.
  TSysVertexList* OVertexlist = nullptr;

  static void DeclareProperties(TPropertyTable<TkuOffsetComponentA>& p) {
    WB_FIELD(Offset);
    WB_FIELD(UniformOffset);
    WB_FIELD(ExtraPointsAtCriticalAreas);
    WB_FIELD(MinRelDist);
    WB_FIELD(MaxRelDist);
  }

 private:
  void Run();
};
