#pragma once
// The hearing-shell skin's final save on screen: the save form that asks
// for the ID and the files, the question when steps were skipped, and the
// clear and save-as operations of the feature forms the save reaches.

struct TModellingSaveChoices;
class TEKSkinModellingSaveForm;
class TekSkinModelling;

// Fills the skin's save hooks. The save form is made on first use and kept
// by the skin, so its boxes stay as the user left them.
void InstallModellingSave(TekSkinModelling& skin);

// The form's ID and boxes as the save reads them.
TModellingSaveChoices SaveFormChoices(const TEKSkinModellingSaveForm& form);
