/*
 * Connects mesh operations with makers registered at run time, through one file-level pointer per
 * construction. A request goes through a shared null check and on to the maker unchanged, and the
 * unique pointer it returns passes to the caller. A later registration replaces the earlier one,
 * and registering null empties the slot.
 */
#include "meshops/ShapeConstructionServices.h"

#include <string>

#include "meshops/puCollisionBaseComponentA.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Exceptions.h"

namespace {

// Constant initialisation lets another unit register during its own static initialisation without
// this unit resetting the slot afterwards.
constinit TPlaneFilletMaker gPlaneFillet = nullptr;
constinit TSmoothEdgeFilletMaker gSmoothEdgeFillet = nullptr;
constinit TRimLoftMaker gRimLoft = nullptr;
constinit TFacetCollisionDetector gFacetCollisions = nullptr;
constinit TTextGlyphMesherMaker gTextGlyphMesher = nullptr;

template <class Maker>
Maker Registered(Maker M, const char* What) {
  if (M == nullptr) throw Exception(std::string(What) + " of the shape construction is not registered.");
  return M;
}

}  // namespace

void RegisterPlaneFilletMaker(TPlaneFilletMaker Maker) { gPlaneFillet = Maker; }
std::unique_ptr<TOperationComponent> MakePlaneFillet(const TPlaneFilletRequest& Request) {
  return Registered(gPlaneFillet, "The plane fillet")(Request);
}

void RegisterSmoothEdgeFilletMaker(TSmoothEdgeFilletMaker Maker) { gSmoothEdgeFillet = Maker; }
std::unique_ptr<TOperationComponent> MakeSmoothEdgeFillet(const TSmoothEdgeFilletRequest& Request) {
  return Registered(gSmoothEdgeFillet, "The edge fillet")(Request);
}

void RegisterRimLoftMaker(TRimLoftMaker Maker) { gRimLoft = Maker; }
std::unique_ptr<TOperationComponent> MakeRimLoft(const TRimLoftRequest& Request) {
  return Registered(gRimLoft, "The rim loft")(Request);
}

void RegisterFacetCollisionDetector(TFacetCollisionDetector Detector) { gFacetCollisions = Detector; }
std::unique_ptr<TpuCollisionBaseComponentA> DetectFacetCollisions(TSysModel& Mesh, TSysModel& Object) {
  return Registered(gFacetCollisions, "The collision detection")(Mesh, Object);
}

void RegisterTextGlyphMesherMaker(TTextGlyphMesherMaker Maker) { gTextGlyphMesher = Maker; }
// Hands out the maker itself, so the caller supplies the stream and sizes when calling it.
TTextGlyphMesherMaker TextGlyphMesherMaker() { return Registered(gTextGlyphMesher, "The TrueType glyph mesher"); }
