#pragma once
// What the dispatch tests of the hearing-shell skin's toolbars share: a
// skin whose step sequence only records the steps handed to it, an open
// editor that records how it was finished, and the view buttons in the
// column order of the enabling table.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "hearing/skin/EKSkinModellingUnit.h"

namespace dispatchfix {

class TRecordingModellingSkin : public TekSkinModelling {
 public:
  void GoToProcessStep(uint8_t step) override { Steps.push_back(step); }
  std::vector<int32_t> Steps;
};

// Edits Feature, or else the data of Item.
class TRecordingEditor : public IFeatureEditor {
 public:
  TAssemblyForm* GetAssemblyForm() const override { return nullptr; }
  void SetAssemblyForm(TAssemblyForm*) override {}
  TFeatureTreeItem* GetTreeItem() const override { return Item; }
  void SetTreeItem(TFeatureTreeItem* item) override { Item = item; }
  TObject* GetFeature() const override { return Feature ? Feature : Item ? Item->GetData() : nullptr; }
  void SetFeature(TObject*) override {}
  void Show() override { Visible = true; }
  void Hide() override { Visible = false; }
  bool GetVisible() const override { return Visible; }
  void UpdateLanguage() override {}
  void RegisterLanguageKeys(const std::string&) override {}
  void AcceptForm() override { ++Accepted; }
  void CancelForm() override { ++Cancelled; }
  TFeatureTreeItem* Item = nullptr;
  TObject* Feature = nullptr;
  bool Visible = true;
  int32_t Accepted = 0;
  int32_t Cancelled = 0;
};

// Skin colour, ear, original impression, shell, electronics, transducer,
// wax guard, face plate, original face plate, spline, difference.
using TViewColumn = TSkinButton* TekSkinModelling::*;
inline const std::array<TViewColumn, 11> kViewColumns = {&TekSkinModelling::FBtnViewOptimalAttr,
                                                         &TekSkinModelling::FBtnViewEar,
                                                         &TekSkinModelling::FBtnViewOriginalImpression,
                                                         &TekSkinModelling::FBtnViewShell,
                                                         &TekSkinModelling::FBtnViewElectronic,
                                                         &TekSkinModelling::FBtnViewPhone,
                                                         &TekSkinModelling::FBtnViewWaxTrap,
                                                         &TekSkinModelling::FBtnViewFacePlate,
                                                         &TekSkinModelling::FBtnViewFacePlateTotal,
                                                         &TekSkinModelling::FBtnViewSpline,
                                                         &TekSkinModelling::FBtnViewDifference};

}  // namespace dispatchfix
