#pragma once
// What the core's facet cut and the geometry's slice patches ask of the
// planar-hole closer: the boundary loops of OModel that lie in the plane
// through PlanePoint with normal PlaneNormal filled with facets. The closer
// itself is a mesh operation (meshops/kuClosePlanarHoleComponentA.h), which
// registers its maker at start; without it no hole can be closed, and asking
// for a closer raises.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"

class TSysFacet;
class TSysModel;

class TPlanarHoleCloser {
 public:
  virtual ~TPlanarHoleCloser() = default;
  // 0 on success; -1 with the reason in MessageText. PlaneNormal is
  // normalised on the way, as the closer's run normalises it.
  virtual int32_t Execute() = 0;

  // The closer's settings, named as its own fields; a new closer holds the
  // closer's defaults.
  TSysModel* OModel = nullptr;
  TVector3f PlanePoint{};
  TVector3f PlaneNormal{};
  float MaxEgdeLength = 0;
  bool CreateBoundaryList = false;
  bool SplitLongEdges = false;
  bool CreateNewVertices = false;
  int32_t VertexMark = 0;
  int32_t FacetMark = 0;
  bool LinkTargetsClear = false;
  std::function<void(TSysFacet*)> OnFacetAppended;
  std::string MessageText;
};

using TPlanarHoleCloserMaker = std::unique_ptr<TPlanarHoleCloser> (*)();
// Nil unregisters.
void RegisterPlanarHoleCloser(TPlanarHoleCloserMaker Maker);
// A new closer from the registered maker; raises EInvalidOperation when
// none is registered.
std::unique_ptr<TPlanarHoleCloser> MakePlanarHoleCloser();
