#pragma once
// The shell steps' information forms on screen: the skin asks, the loft
// and collision dialogs answer modally over its document.

class TekSkinModelling;

void InstallModellingInfoForms(TekSkinModelling& skin);
