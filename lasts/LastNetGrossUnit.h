#pragma once
// A net last turned into a gross last: everything below a cut line round the
// last is lowered by the sole (insole) height, everything above a second
// line stays, and the band between a lower and an upper blend line about
// the cut line takes a weighted part of the lowering. The cut line is placed
// on the widest outline seen from above (the most prominent line) or at a
// distance above the feather curve "feathCrv" that a sine ramp blends from
// the middle of the last to its toe and heel.
//
// The last lies along X, up is +Y. Distances and sizes in the settings are
// millimetres; the model is in units of 5 mm. The regions are told apart by
// vertical rays through X = 0, Z = 0, or through the middle of the last's
// bounds when that axis does not lie well inside them.
//
// Facet flag $10 marks the region below the lower blend line while the
// conversion runs; bit 0 is the selection. Both are cleared on every exit.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TSysSpline;

struct TLastNetGrossSettings {
  float SoleHeight = 3.0f;
  // 0 the most prominent line, 1 a fixed distance to the feather line.
  int32_t PlacementMethod = 0;
  float ToeDist = 5.0f;
  float MiddleDist = 8.0f;
  float HeelDist = 8.0f;
  // With AutoBlend the sizes are computed (and written back here).
  bool AutoBlend = true;
  float BlendToe = 10.0f;
  float BlendMiddle = 10.0f;
  float BlendHeel = 10.0f;
};

// The X middle of the feather curve's control points and the two halves of
// its range (toe: max - mid, positive; heel: min - mid, negative).
struct TLastFeatherRange {
  float Mid = 0;
  float ToeHalf = 0;
  float HeelHalf = 0;
  // The sine ramp from 0 at Mid to 1 at either end of the range; 0 on a
  // side without extent.
  float Ramp(float X) const;
  bool ToeSide(float X) const { return X >= Mid; }
};

// Raises "Unable to place cut line: feathCrv not found" when the model has
// no "feathCrv" with points.
TLastFeatherRange LastFeatherRange(const TSysModel& Model);

// Clears CutLine and places it on Model as the settings' method says, then
// closes, smooths (30 rounds, 0.1) and simplifies it (10, 0.1). The feather
// method raises as LastFeatherRange does.
void PlaceLastCutLine(TSysModel& Model, const TLastNetGrossSettings& Settings, TSysSpline& CutLine);

// The automatic blend sizes (toe, middle, heel; 10 up to 40 mm) from the
// slope of the surface under CutLine's control points, written into
// Settings. Raises as LastFeatherRange does.
void LastAutoBlendSizes(TSysModel& Model, const TSysSpline& CutLine, TLastNetGrossSettings& Settings);

// The blend lines about CutLine on Model: with AutoBlend the sizes from the
// slope under the cut line (10 up to 40 mm, written into Settings); the
// upper line half the sizes above, the lower line half the sizes below,
// reduced so that it stays above the feather curve. Both lines take colour
// 13132800. Raises as LastFeatherRange and the offsetting over the last do.
void UpdateLastBlendLines(TSysModel& Model, const TSysSpline& CutLine, TLastNetGrossSettings& Settings,
                          TSysSpline& Upper, TSysSpline& Lower);

// The part of the sole height that a point of the band takes, from its
// distances to the upper (D1) and the lower (D2) blend line: the weight
// g / (b + g) with b = 2^(1 / (D1 + 0.001)) and g = 2^(1 / (D2 + 0.001)),
// computed so that it takes its limits (1 at the lower line, 0 at the
// upper) rather than overflowing.
double LastSoleWeight(double D1, double D2);

// The lowering of a point by the OR of its facets' flags.
TVector3f LastSoleDisplacement(const TVector3f& P, uint32_t Flags, float SoleHeight, const TSysSpline& Upper,
                               const TSysSpline& Lower);

// UpdateLastBlendLines, the two regions and the lowering of every vertex and
// of every control point of Model's splines; normals recomputed, both
// blend lines cleared. Raises "Unable to place blending area. Please change
// the location of the cut curve." when a line does not part the top of the
// last from its bottom (Model unchanged then).
void ApplyLastNetToGross(TSysModel& Model, const TSysSpline& CutLine, TLastNetGrossSettings& Settings,
                         TSysSpline& Upper, TSysSpline& Lower);
