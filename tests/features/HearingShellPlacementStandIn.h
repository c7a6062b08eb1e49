#pragma once
// A stand-in for the hearing-shell modelling skin as the forms below it
// reach it (through IHearingShellPlacement): the tree items the test binds
// by name, and no toolbar.

#include <map>
#include <string>
#include <string_view>

#include "features/DocumentSkinUnit.h"
#include "features/HearingShellPlacementUnit.h"

class THearingShellPlacementStandIn : public TDocumentSkin, public IHearingShellPlacement {
 public:
  TFeatureTreeItem* NamedItem(std::string_view nodeName) const override {
    const auto found = Items.find(nodeName);
    return found == Items.end() ? nullptr : found->second;
  }
  bool GetSimplifiedMode() const override { return false; }
  void SetPlacementChanged(bool) override {}
  void SetGlobalChanged(bool) override {}
  void PressViewButton() override {}
  bool GetViewMode() const override { return false; }
  void PressPlacementButton(TPlacementPart) override {}
  void GoToProcessStep(uint8_t) override {}

  std::map<std::string, TFeatureTreeItem*, std::less<>> Items;
};
