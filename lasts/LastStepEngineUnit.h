#pragma once
// The step machine of the shoe-last editions: a row of process steps, one
// button each, of which the current one is shown pressed. Choosing a later
// step runs every step in between first, each accepting the form of the
// step before it; a step whose form does not accept stops the move there
// and the last good step is shown again. Going back or staying never
// accepts anything: the open form is cancelled.
//
// The engine knows no window. The skin that drives it answers for the step
// buttons, the open feature form and the progress label (ILastStepDriver);
// the skin's own click handler calls GoToStep before a step's work, and the
// engine clicks a step's button through the driver, so that every step of
// a move runs through that handler in ascending order.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class ILastStepDriver {
 public:
  // The skin's process-button click for the button of step Index; it calls
  // GoToStep(Index) and then does the step's work.
  virtual void ClickStepButton(int32_t index) = 0;
  // The open feature form of the active document and the progress caption
  // of its step (empty for a form the skin does not know).
  virtual bool HasOpenForm() const = 0;
  virtual std::string OpenFormStepCaption() const = 0;
  // The open form confirmed; whether its rebuild succeeded (true without a
  // form).
  virtual bool AcceptOpenForm() = 0;
  virtual void CancelOpenForm() = 0;
  // The text beside the main window's progress gauge, the gauge panel
  // repainted at once (the main thread is busy while a step rebuilds).
  virtual void ShowProgressLabel(const std::string& text) = 0;
  // Every item of the active document's tree deselected.
  virtual void DeselectAllItems() = 0;
  // The step buttons: hidden ones are left alone by the button states.
  virtual bool StepButtonVisible(int32_t index) const = 0;
  // A button's state, repainted at once. A disabled button keeps how it is
  // drawn (Down is then not to be applied).
  virtual void ShowStepButton(int32_t index, bool enabled, bool down) = 0;
  // Every button shown for step Current: a skin's own rule over the row
  // goes here.
  virtual void StepButtonsShown(int32_t /*current*/) {}

 protected:
  ~ILastStepDriver() = default;
};

class TLastStepEngine {
 public:
  // StepReach[i]: the highest step whose button is enabled while step i is
  // current. Its size is the number of steps.
  TLastStepEngine(ILastStepDriver& driver, std::vector<int32_t> stepReach);

  int32_t StepCount() const { return static_cast<int32_t>(FStepReach.size()); }
  const std::vector<int32_t>& StepReach() const { return FStepReach; }
  void SetStepReach(int32_t step, int32_t reach);
  // A new row of steps (their reach as in the constructor).
  void SetSteps(std::vector<int32_t> stepReach) { FStepReach = std::move(stepReach); }

  // 0 after construction, 1 once a tree is loaded, then the step reached
  // last.
  int32_t CurrentStep = 0;
  // The step a multi-step move heads for; -1 when none is under way.
  int32_t PendingStep = -1;

  // Brings the workflow to step Index; Advanced tells the step whether it
  // moved forward (and must rebuild its preparatory features). False when a
  // step on the way did not accept: the current step then stays the last
  // good one and, outside a move, its button is clicked again.
  bool GoToStep(int32_t index, bool& advanced);

  // Over every visible step button: the button of Current enabled and down
  // when Pressed (up otherwise), the pending target enabled and down, every
  // other one enabled exactly when its step is within Current's reach (and
  // then up).
  void SetButtonStates(int32_t current, bool pressed);

 private:
  ILastStepDriver& FDriver;
  std::vector<int32_t> FStepReach;
};
