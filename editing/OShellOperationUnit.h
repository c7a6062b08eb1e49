#pragma once
// The work of the vertex-offset and shell operation forms: the offset
// vertices of a mesh alone, and a wall of a thickness built from a mesh.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class TGauge;
class TSysModel;

// Output holds only the vertices of Input moved along their normals by
// Distance (no facets). The component's result is not used: a failure has
// been shown through the message sink, and Output keeps what was written.
void OffsetVerticesOnly(TSysModel& input, TSysModel& output, float distance);

struct TShellSettings {
  // Millimetres; the wall grows inward, so the component offsets by minus
  // this.
  float WallThickness = 1.0f;
  float ReduceFactor = 1.0f;
  bool PostCloseHoles = false;
  bool OffsetOnly = false;
  bool PostSmooth = false;
  int32_t PostSmoothIterations = 1;
  float PostSmoothLevel = 0.4f;
  bool PostDecimate = false;
  float PostDecimateAccuracy = 0.01f;
  // The tip cut of the component; zero normals cut nothing.
  TVector3f CutPlanePoint{0, 0, 0};
  TVector3f CutPlaneNormal{0, 0, 0};
};

// Output becomes the shell of Input; raises "cannot rebuild
// wyShellComponentA1" when the component fails. The normals are
// recomputed.
void BuildShell(TSysModel& input, TSysModel& output, const TShellSettings& settings, TGauge* gauge);
