// The loft components' shared base.
#include "tools/qeLoftComponentUnit.h"

#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/qeUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Reflection.h"

// Gives both loft runs their common start: links and loops are made ready, two loops chosen, edge
// lengths measured and the loops regularised, in that order.
WB_REGISTER_CLASS(TqeLoftComponent);

bool TqeLoftComponent::PrepareBoundaries(TSysModel& M, float AutoLengthFactor, float& E) {
  if (!M.LinksBuilt) M.BuildVertexFacetLinks(true);
  if (M.Boundaries.Count == 0) M.FindBoundaries();
  if (M.Boundaries.Count < 2) return false;
  if (!(UserDefinedClosing && Boundary1 && Boundary2)) FindTwoLongestBoundaries(&M, Boundary1, Boundary2);
  float StdDev = 0;
  M.Facets.GetEdgeLengthStats(E, StdDev);
  if (AutomaticEdgeLengthCalculation) MinLoftEdgeLength = AutoLengthFactor * E;
  // E was measured before either loop changes, so both are regularised against the same mean edge
  // length.
  if (ContractBoundary1) RegularizeBoundary(M, *Boundary1, false, E, 1.1f * E, false, -1, -1, -1);
  if (ContractBoundary2) RegularizeBoundary(M, *Boundary2, false, E, 1.1f * E, false, -1, -1, -1);
  return true;
}
