/*
 * Turns the distance between two models into vertex colours: the difference map leaves a distance
 * in the Value of the target's vertices, and DifferenceColour then maps each Value onto a
 * continuous scale.
 */
#include "skins/ColourByDifferenceUnit.h"

#include "foundation/math/ColorScaleUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

// The scale's ends: dark red above the range, violet below it.
constexpr uint32_t kAboveColour = 79;
constexpr uint32_t kBelowColour = 6225983;
constexpr float kBlend = 0.3f;
constexpr uint8_t kShowVertexColours = 4;

}  // namespace

uint32_t DifferenceColour(float distance, float range, float tolerance, float upper, float lower) {
  // Both bounds are strict: with -0.5 and 0.5, a distance of 0.5 counts as 0 while 0.49 is kept. A
  // NaN fails both comparisons and so also becomes 0.
  const float d = lower < distance && distance < upper ? distance : 0.0f;
  return ColorScaleContinuous(0, kAboveColour, kBelowColour, d, tolerance, range, kBlend);
}

void ColourByDifference(TSysModel& reference, TSysModel& target, float range, float tolerance, float upper, float lower,
                        TGauge* gauge) {
  if (reference.Facets.Count == 0) return;
  TwyDifferenceMapComponentA map;
  map.MaxDistance = 100000;
  map.SetLimitDistance(0.02f);
  if (map.SetReferenceModel(&reference, gauge, 0, 100) != 0) return;
  map.OModel = &target;
  map.ProgressGauge = gauge;
  map.Execute();
  map.OModel = nullptr;
  for (TSysVertex* v : target.Vertices) v->VertexColor = DifferenceColour(v->Value, range, tolerance, upper, lower);
  target.ColorFlags = kShowVertexColours;
  target.RenderInvalid = 1;
  target.RenderRefresh = 1;
}
