#pragma once
// A model coloured by its distance to a reference: the dental cast views
// show closed holes, occlusal contacts and registered cylinders this way.

#include <cstdint>

class TGauge;
class TSysModel;

// The colour of one distance: Distance outside the open interval
// Lower..Upper counts as 0.
uint32_t DifferenceColour(float distance, float range, float tolerance, float upper, float lower);

// Every vertex of Target gets the signed distance to the nearest facet of
// Reference in its Value and the colour of that distance on the two-sided
// scale of Range and Tolerance; a distance outside the open interval
// Lower..Upper counts as 0. The target then shows its vertex colours.
// Without facets in the reference the target is left as it was. Gauge (may
// be null) runs while the reference is indexed.
void ColourByDifference(TSysModel& reference, TSysModel& target, float range, float tolerance, float upper, float lower,
                        TGauge* gauge);
