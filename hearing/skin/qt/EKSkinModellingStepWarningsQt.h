#pragma once
// The hearing-shell skin's step warnings on screen: the skin names the
// warning form of a failed step, and the window side shows that dialog
// modally over the skin's document.

class TekSkinModelling;

// Lets the skin show its warning forms by class name; a name without a
// dialog here goes to the message sink as the skin would send it. The
// loft-optimisation form ("TEKSkinLoftOptimizationInfoForm") answers 1 to
// adjust the cut, 2 to ignore it.
void InstallModellingStepWarnings(TekSkinModelling& skin);
