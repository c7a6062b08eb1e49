#pragma once
// Extruding sketches into meshes: every sketch of the model is copied into
// layers stacked along its normal, each primitive's outline becomes a grid
// of vertices (a row per layer) that is triangulated into the side wall, and
// the bottom and the top outline can be closed flat.
//
// Set OModel (and IModel to work on a copy of it) and the settings, then
// Execute; Selection set leaves the model as it is.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

#include "model/operations/OperationComponentUnit.h"
#include "platform/Reflection.h"

class TSysModel;
class TSysSketch;

WB_ENUM(TqeExtrudeSketchMethod, uint8_t, cmStraightExtrude, cmSplineExtrude);
WB_ENUM(TqeExtrudeSketchClosing, uint8_t, cmNone, cmPlanar, cmSphere);

class TqeSketchExtrudeComponentA : public TOperationComponent {
  WB_CLASS(TqeSketchExtrudeComponentA, TOperationComponent)
  TqeSketchExtrudeComponentA() = default;

  // 0, or -1 with the reason.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Only the straight extrusion builds anything.
  TqeExtrudeSketchMethod ExtrudeMethod = cmStraightExtrude;
  float ExtrudeHeight = 1.0f;
  int32_t ExtrudeLayers = 1;
  // Only the planar closing closes anything.
  TqeExtrudeSketchClosing CloseExtrudeBottom = cmNone;
  TqeExtrudeSketchClosing CloseExtrudeTop = cmNone;

  static void DeclareProperties(TPropertyTable<TqeSketchExtrudeComponentA>& p) {
    WB_FIELD(ExtrudeMethod);
    WB_FIELD(ExtrudeHeight);
    WB_FIELD(ExtrudeLayers);
    WB_FIELD(CloseExtrudeBottom);
    WB_FIELD(CloseExtrudeTop);
  }

 private:
  void Extrude(TSysModel& model, const TSysSketch& sketch);
};

// A band through a closed contour in space: the contour in the plane at
// Origin with the axes U and V, extruded straight by Height along U x V in
// one layer, open at both ends, and moved Below down that axis, into Out
// (emptied first, no sketch left on it). False, with Out empty, for fewer
// than three points or a failed extrusion.
bool ExtrudeContourBand(const std::vector<TVector3f>& Contour, const TVector3f& Origin, const TVector3f& U,
                        const TVector3f& V, float Height, float Below, TSysModel& Out);
