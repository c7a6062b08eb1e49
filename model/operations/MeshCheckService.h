#pragma once
// The mesh checks that the core's facet cut and the geometry's patches and
// refinements run over what they made: facets hanging on by a corner, and
// slivers. The checks are mesh repairs (meshops/MeshCheckUnit.h), which
// register them at start; without them a caller's check raises.

#include <cstdint>

class TSysModel;

// The thresholds of the sliver check, each through ClampUnitParam: LineParam
// and CreaseParam (default 0.99) become cosines by (x - 0.5) * 2, Ratio
// (default 0.3) is the highest triangle quality that counts as a sliver.
// Only facets whose flags share a bit with Filter are examined (0: all).
struct TSliverParams {
  uint8_t Filter = 0;
  float LineParam = -1;
  float CreaseParam = -1;
  float Ratio = -1;
};

class IMeshCheckService {
 public:
  virtual ~IMeshCheckService() = default;
  // As CheckInvalidBoundaryEdges and CleanSliverFacets of the mesh checks.
  virtual int32_t CheckInvalidBoundaryEdges(TSysModel* Model, bool Remove, bool Colour) = 0;
  virtual int32_t CleanSliverFacets(TSysModel* Model, bool Remove, bool Colour, const TSliverParams& Params) = 0;
};

// Nil unregisters.
void RegisterMeshCheckService(IMeshCheckService* Service);
// The registered checks; raises EInvalidOperation when none are registered.
IMeshCheckService& MeshCheckService();
