/*
 * Keeps one alignment and one point-processing set for the whole program; registering assigns into
 * the same object the getters return by reference, so a reference fetched earlier sees the
 * replacement.
 */
#include "scanner/planning/PlanningScanProcessingUnit.h"

#include <utility>

namespace {

TPlanningSubscanAlignment& RegisteredAlignment() {
  // Built on first call, so registration also works during static initialisation.
  static TPlanningSubscanAlignment alignment;
  return alignment;
}

TPlanningPointProcessing& RegisteredPointProcessing() {
  static TPlanningPointProcessing processing;
  return processing;
}

}  // namespace

void RegisterPlanningSubscanAlignment(TPlanningSubscanAlignment alignment) {
  RegisteredAlignment() = std::move(alignment);
}

void RegisterPlanningPointProcessing(TPlanningPointProcessing processing) {
  RegisteredPointProcessing() = std::move(processing);
}

const TPlanningSubscanAlignment& PlanningSubscanAlignment() { return RegisteredAlignment(); }

const TPlanningPointProcessing& PlanningPointProcessing() { return RegisteredPointProcessing(); }
