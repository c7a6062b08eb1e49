/*
 * Holds one replaceable cut function and forwards each call to it, raising when it is empty.
 */
#include "scanproc/registration/AutoPlaneCutUnit.h"

#include <utility>

#include "platform/Exceptions.h"

namespace {

TAutoPlaneCut& RegisteredCut() {
  // Constructed on first use, so a registration made from another unit's static initialiser
  // already finds it there.
  static TAutoPlaneCut cut;
  return cut;
}

}  // namespace

void RegisterAutoPlaneCut(TAutoPlaneCut cut) { RegisteredCut() = std::move(cut); }

TVector3f AutoPlaneCut(TSysModel& model, TSysModel& cut, int32_t progressMin, int32_t progressMax) {
  const TAutoPlaneCut& registered = RegisteredCut();
  if (!registered) throw Exception("No automatic plane cut is built in: the model cannot be cut at its opening");
  return registered(model, cut, progressMin, progressMax);
}
