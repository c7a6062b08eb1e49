#pragma once
// The automatic plane cut that the mixed registration asks for when it is
// given no cut-plane normal: a copy of a model cut at the plane of its
// opening and closed, and the normal of that plane. The cut is the editing
// features' automatic plane cut, which registers it here at start; without
// it the registration fails with an error that says so.

#include <cstdint>
#include <functional>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// Cuts Model into Cut, closed and 0.001 mm inside the rim, with the gauge
// from ProgressMin to ProgressMax; answers the cut's normal, zero for a
// model without an opening.
using TAutoPlaneCut =
    std::function<TVector3f(TSysModel& model, TSysModel& cut, int32_t progressMin, int32_t progressMax)>;

// Replaces the registered cut; an empty one unregisters it.
void RegisterAutoPlaneCut(TAutoPlaneCut cut);
// The registered cut; raises Exception when there is none.
TVector3f AutoPlaneCut(TSysModel& model, TSysModel& cut, int32_t progressMin, int32_t progressMax);
