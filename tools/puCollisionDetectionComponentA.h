#pragma once
// Whether a test model touches the input model: by the search-cube cells
// its corners fall into, or by exact facet intersections, which can be
// collected over several runs or marked on the touching test facets. An
// optional gate model must touch the input model first.

#include <cstdint>
#include <vector>

#include "meshops/puCollisionBaseComponentA.h"
#include "platform/PointerList.h"

WB_ENUM(TCollisionMethod, uint8_t, cmUnknown, cmCorner, cmFacetIntersect, cmFacetIntersectMultipleColl,
        cmFacetIntersectAndMark);

class TpuCollisionDetectionComponentA : public TpuCollisionBaseComponentA {
  WB_CLASS(TpuCollisionDetectionComponentA, TpuCollisionBaseComponentA)
  TpuCollisionDetectionComponentA() = default;

  // Always 0: the outcome is GetCollisionFound and the intersection list.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TCollisionMethod CollisionMethod = cmUnknown;
  // The facet flag bits (low eight) set on touching test facets.
  int32_t MarkType = 0;
  // The model whose facets are tested against IModel.
  TSysModel* TestModel = nullptr;
  // When set, the test model's facets are tested where this matrix puts
  // them (the model itself is not moved), so that a caller dragging a part
  // need not copy it for every pose. The caller keeps the matrix alive.
  const TMatrix4x4f* TestPlacement = nullptr;
  // Further models tested after TestModel in the same run, each where its
  // own matrix puts it (nil: where it is), as if they had been appended to
  // it: one outcome, their records after TestModel's.
  struct TPlacedTestModel {
    TSysModel* Model = nullptr;
    const TMatrix4x4f* Placement = nullptr;
  };
  std::vector<TPlacedTestModel> MoreTestModels;
  TSysModel* GateModel = nullptr;
  // Emptied by every run; the corner test collects into the first.
  TList Candidates1;
  TList Candidates2;

  static void DeclareProperties(TPropertyTable<TpuCollisionDetectionComponentA>& p) {
    WB_FIELD(CollisionMethod);
    WB_FIELD(MarkType);
  }

 private:
  bool GatePasses();
  // Every test facet against IModel; with Mark, the MarkType bits follow
  // the outcome per facet.
  void TestFacets(bool Mark);
};
