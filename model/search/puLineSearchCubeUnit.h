#pragma once
// The line search cube: short segments (facet intersection records) entered
// at their two end points only, so that segments meeting at a point are
// found from either end. A segment is not found through the cells its
// interior crosses.

#include "model/search/puSearchCubeUnit.h"

class TpuFacetIntersect;

class TLineSearchCube : public TSearchCube3D {
 public:
  using TSearchCube3D::TSearchCube3D;

  // Clears the segment's mark and enters it at both end points; two ends in
  // one cell give one reference.
  void Insert(TpuFacetIntersect* Segment);

  bool CollectCell(int32_t IX, int32_t IY, int32_t IZ, TList& List) override;
  void UnmarkList(TList& List) override;
};
