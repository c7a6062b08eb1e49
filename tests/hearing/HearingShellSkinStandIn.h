#pragma once
// A stand-in for the hearing-shell modelling skin, for the tests of the forms
// that ask it (through IHearingShellSkin) before the skin itself exists: it
// answers what the test sets and notes the steps it is sent to.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "features/DocumentSkinUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "hearing/shell/HearingShellSkinUnit.h"

class THearingShellSkinStandIn : public TDocumentSkin, public IHearingShellSkin {
 public:
  TFeatureTreeItem* NamedItem(std::string_view nodeName) const override {
    auto found = Items.find(std::string(nodeName));
    return found == Items.end() ? nullptr : found->second;
  }
  TjaOstravaCustomizationStepList* GetCustomizationStepList() const override { return StepList; }
  TLoftParameters* GetLoftParameters() const override { return LoftParameters; }
  THNItem_Ear* GetOrderEar() const override { return OrderEar; }
  THearingInstrumentMaterialsFile* GetMaterialsFile() const override { return MaterialsFile; }
  bool GetCommandLineMode() const override { return CommandLineMode; }
  TMatrix4x4f GetTopPlaneMatrix() const override { return TopPlaneMatrix; }
  void GoToProcessStep(uint8_t step) override { StepsGoneTo.push_back(step); }

  std::map<std::string, TFeatureTreeItem*, std::less<>> Items;
  TjaOstravaCustomizationStepList* StepList = nullptr;
  TLoftParameters* LoftParameters = nullptr;
  THNItem_Ear* OrderEar = nullptr;
  THearingInstrumentMaterialsFile* MaterialsFile = nullptr;
  bool CommandLineMode = false;
  TMatrix4x4f TopPlaneMatrix = IdentityMatrix4x4f;
  std::vector<int> StepsGoneTo;
};
