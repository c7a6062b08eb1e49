// The step machine of the shoe-last editions.

#include "lasts/LastStepEngineUnit.h"

#include <utility>

TLastStepEngine::TLastStepEngine(ILastStepDriver& driver, std::vector<int32_t> stepReach)
    : FDriver(driver), FStepReach(std::move(stepReach)) {}

void TLastStepEngine::SetStepReach(int32_t step, int32_t reach) {
  if (step >= 0 && step < StepCount()) FStepReach[static_cast<size_t>(step)] = reach;
}

bool TLastStepEngine::GoToStep(int32_t index, bool& advanced) {
  advanced = index > CurrentStep;
  if (PendingStep < 0) PendingStep = index;
  // Each step in between runs through the skin's click handler, and so
  // through this routine, in ascending order.
  if (CurrentStep < index - 1 && index - 1 >= 0) FDriver.ClickStepButton(index - 1);
  if (index == PendingStep) PendingStep = -1;

  bool result = false;
  if (CurrentStep < index - 1) {
    FDriver.CancelOpenForm();
  } else {
    if (FDriver.HasOpenForm()) FDriver.ShowProgressLabel(FDriver.OpenFormStepCaption());
    if (index > CurrentStep) {
      result = FDriver.AcceptOpenForm();
    } else {
      FDriver.CancelOpenForm();
      result = true;
    }
  }
  FDriver.ShowProgressLabel("");
  FDriver.DeselectAllItems();
  if (result) {
    SetButtonStates(index, /*pressed=*/true);
    CurrentStep = index;
  } else if (PendingStep == -1) {
    // Shows the last good step again; inside a move the outermost call does.
    FDriver.ClickStepButton(CurrentStep);
  }
  return result;
}

void TLastStepEngine::SetButtonStates(int32_t current, bool pressed) {
  const int32_t reach = current >= 0 && current < StepCount() ? FStepReach[static_cast<size_t>(current)] : current;
  for (int32_t i = 0; i < StepCount(); ++i) {
    if (!FDriver.StepButtonVisible(i)) continue;
    if (i == current)
      FDriver.ShowStepButton(i, /*enabled=*/true, /*down=*/pressed);
    else if (i == PendingStep)
      FDriver.ShowStepButton(i, /*enabled=*/true, /*down=*/true);
    else
      FDriver.ShowStepButton(i, /*enabled=*/i <= reach, /*down=*/false);
  }
  FDriver.StepButtonsShown(current);
}
