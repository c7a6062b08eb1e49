// The shoe-last step machine on a small test skin: steps 0 and 1 load and
// save the tree, 2 to 5 are four workflow steps with a form each (a
// four-step tree). The skin's click handler does what the editions' do:
// GoToStep, then on success the step's preparatory rebuild when it moved
// forward, and its form opened.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lasts/LastStepEngineUnit.h"

namespace {

struct TStepEngineButton {
  bool Visible = true;
  bool Enabled = false;
  bool Down = false;
  int32_t Repaints = 0;
};

class TFourStepSkin : public ILastStepDriver {
 public:
  TFourStepSkin() : Engine(*this, {2, 2, 3, 5, 5, 5}), Buttons(6) {}

  void ClickStepButton(int32_t index) override {
    Log.push_back("click " + std::to_string(index));
    if (index < 2) return;
    bool advanced = false;
    if (!Engine.GoToStep(index, advanced)) return;
    if (advanced) Log.push_back("rebuild " + std::to_string(index));
    OpenForm = index;
    Log.push_back("open " + std::to_string(index));
  }
  bool HasOpenForm() const override { return OpenForm >= 0; }
  std::string OpenFormStepCaption() const override { return "Step " + std::to_string(OpenForm); }
  bool AcceptOpenForm() override {
    if (OpenForm < 0) return true;
    Log.push_back("accept " + std::to_string(OpenForm));
    // A failed rebuild leaves the form open with its error.
    if (Failing.count(OpenForm) != 0) return false;
    OpenForm = -1;
    return true;
  }
  void CancelOpenForm() override {
    if (OpenForm < 0) return;
    Log.push_back("cancel " + std::to_string(OpenForm));
    OpenForm = -1;
  }
  void ShowProgressLabel(const std::string& text) override {
    if (!text.empty()) Log.push_back("label " + text);
  }
  void DeselectAllItems() override {}
  bool StepButtonVisible(int32_t index) const override { return Buttons[static_cast<size_t>(index)].Visible; }
  void ShowStepButton(int32_t index, bool enabled, bool down) override {
    TStepEngineButton& b = Buttons[static_cast<size_t>(index)];
    ASSERT_TRUE(b.Visible) << "hidden button " << index << " touched";
    b.Enabled = enabled;
    if (enabled) b.Down = down;
    ++b.Repaints;
  }

  // As a loaded tree leaves it: step 1 current, nothing open.
  void TreeLoaded() {
    Engine.SetButtonStates(1, /*pressed=*/false);
    Engine.CurrentStep = 1;
  }
  std::vector<bool> EnabledStates() const {
    std::vector<bool> out;
    for (const TStepEngineButton& b : Buttons) out.push_back(b.Enabled);
    return out;
  }

  TLastStepEngine Engine;
  std::vector<TStepEngineButton> Buttons;
  std::set<int32_t> Failing;
  int32_t OpenForm = -1;
  std::vector<std::string> Log;
};

}  // namespace

TEST(LastStepEngine, ALaterStepRunsEveryStepBetweenInOrder) {
  TFourStepSkin skin;
  skin.TreeLoaded();
  skin.ClickStepButton(2);
  EXPECT_EQ(skin.Engine.CurrentStep, 2);
  skin.Log.clear();
  skin.ClickStepButton(5);
  const std::vector<std::string> expected = {"click 5",   "click 4",      "click 3",      "label Step 2", "accept 2",
                                             "rebuild 3", "open 3",       "label Step 3", "accept 3",     "rebuild 4",
                                             "open 4",    "label Step 4", "accept 4",     "rebuild 5",    "open 5"};
  EXPECT_EQ(skin.Log, expected);
  EXPECT_EQ(skin.Engine.CurrentStep, 5);
  EXPECT_EQ(skin.Engine.PendingStep, -1);
  EXPECT_TRUE(skin.Buttons[5].Down);
  EXPECT_FALSE(skin.Buttons[4].Down);
}

TEST(LastStepEngine, AFailedStepStopsTheMoveAndReopensTheLastGoodStepOnce) {
  TFourStepSkin skin;
  skin.TreeLoaded();
  skin.ClickStepButton(2);
  skin.Failing = {2};  // accepting step 2's form fails when step 3 is entered
  skin.Log.clear();
  skin.ClickStepButton(5);
  const std::vector<std::string> expected = {"click 5",  "click 4",  "click 3", "label Step 2",
                                             "accept 2", "cancel 2", "click 2", "open 2"};
  EXPECT_EQ(skin.Log, expected);
  EXPECT_EQ(skin.Engine.CurrentStep, 2);
  EXPECT_EQ(skin.Engine.PendingStep, -1);
  EXPECT_EQ(skin.OpenForm, 2);
  // Step 2's buttons as step 2 left them: up to its reach of 3.
  EXPECT_EQ(skin.EnabledStates(), (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_TRUE(skin.Buttons[2].Down);
  EXPECT_FALSE(skin.Buttons[5].Down);
}

TEST(LastStepEngine, TheCurrentStepAgainCancelsAndReopensWithoutARebuild) {
  TFourStepSkin skin;
  skin.TreeLoaded();
  skin.ClickStepButton(2);
  skin.ClickStepButton(3);
  skin.Log.clear();
  skin.ClickStepButton(3);
  EXPECT_EQ(skin.Log, (std::vector<std::string>{"click 3", "label Step 3", "cancel 3", "open 3"}));
  EXPECT_EQ(skin.Engine.CurrentStep, 3);
}

TEST(LastStepEngine, AnEarlierStepCancelsAndEnablesByItsReach) {
  TFourStepSkin skin;
  skin.TreeLoaded();
  skin.ClickStepButton(5);
  ASSERT_EQ(skin.Engine.CurrentStep, 5);
  EXPECT_EQ(skin.EnabledStates(), (std::vector<bool>(6, true)));
  skin.Log.clear();
  skin.ClickStepButton(2);
  EXPECT_EQ(skin.Log, (std::vector<std::string>{"click 2", "label Step 5", "cancel 5", "open 2"}));
  EXPECT_EQ(skin.Engine.CurrentStep, 2);
  EXPECT_EQ(skin.EnabledStates(), (std::vector<bool>{true, true, true, true, false, false}));
  EXPECT_TRUE(skin.Buttons[2].Down);
  EXPECT_FALSE(skin.Buttons[3].Down);
}

TEST(LastStepEngine, HiddenButtonsAreNeverEnabledButStillRun) {
  TFourStepSkin skin;
  // A batch run hides load, save and the open step.
  for (int32_t i : {0, 1, 2}) skin.Buttons[static_cast<size_t>(i)].Visible = false;
  skin.TreeLoaded();
  skin.ClickStepButton(2);
  skin.ClickStepButton(4);
  EXPECT_EQ(skin.Engine.CurrentStep, 4);
  for (int32_t i : {0, 1, 2}) {
    EXPECT_FALSE(skin.Buttons[static_cast<size_t>(i)].Enabled) << i;
    EXPECT_EQ(skin.Buttons[static_cast<size_t>(i)].Repaints, 0) << i;
  }
  EXPECT_TRUE(skin.Buttons[3].Enabled);
  EXPECT_TRUE(skin.Buttons[4].Down);
}
