#pragma once
// The state that every feature keeps behind its feature interface, whether
// it is a feature object or a form that is the feature: state display,
// dependants and inputs, progress range, help and error slots. Both
// implementations hold one of these and forward to it; where they differ the
// caller says how.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUIService.h"

class TFeatureSharedState {
 public:
  static constexpr int32_t kSlotCount = 10;

  struct THelpSlot {
    std::string Key;
    std::string Header;
    std::string Description;
    std::unique_ptr<THelpPicture> ImageLarge;
    std::unique_ptr<THelpPicture> ImageSmall;
    std::string AVI;
  };
  struct TErrorSlot {
    std::string Key;
    std::string Header;
    std::string Description;
    std::string Image;
  };

  // Self is the interface of the feature that holds this state; its virtual
  // operations (the state display, visibility) are called through it.
  explicit TFeatureSharedState(IFeatureInterface& self);
  TFeatureSharedState(const TFeatureSharedState&) = delete;
  TFeatureSharedState& operator=(const TFeatureSharedState&) = delete;

  static bool ValidSlot(int32_t index) { return index >= 0 && index < kSlotCount; }

  // The setters of the interface.
  void SetShowState(bool value);
  void SetStateDisplayMode(uint8_t value);
  void SetState(TRebuildState value);
  void SetTreeItem(TFeatureTreeItem* item);
  // The tree item's state icon, or its text style, follows the state.
  void UpdateStateDisplay();

  // The gauge position of a percentage within the progress range.
  int32_t MapProgress(float percent) const;

  // Links between this feature's tree item and other items, on both sides.
  bool AddDependant(TFeatureTreeItem* item);
  void RemoveDependant(TFeatureTreeItem* item);
  void RemoveInput(TFeatureTreeItem* item);
  // Marks every dependant not yet in rsNeedsRebuild and walks on from it;
  // with HideDependants each one marked is hidden too.
  void InvalidateDependants(bool hideDependants);
  // The feature of a link entry: a tree item's Data, or the entry itself.
  static TObject* FeatureOfEntry(TObject* entry);

  void GetFormState(TFeatureFormState& state) const;
  void InitFormState(TFeatureFormState& state) const;
  void SetFormState(const TFeatureFormState& state);

  // Help and error slots; indices outside 0 .. 9 do nothing.
  const THelpSlot* HelpSlot(int32_t index) const;
  const TErrorSlot* ErrorSlot(int32_t index) const;
  void SetHelpKey(const std::string& key, int32_t index);
  void SetHelpHeader(const std::string& text, int32_t index);
  void SetHelpDescription(const std::string& text, int32_t index);
  void SetHelpAVI(const std::string& fileName, int32_t index);
  // The file itself when it exists, else the program folder plus the name;
  // a name found nowhere keeps the slot's picture.
  void SetHelpImage(const std::string& fileName, int32_t index, bool large);
  void GetHelpImageName(int32_t index, bool large, std::string& name) const;
  void SetErrorKey(const std::string& key, int32_t index);
  void SetErrorHeader(const std::string& text, int32_t index);
  void SetErrorDescription(const std::string& text, int32_t index);
  void SetErrorImage(const std::string& fileName, int32_t index);
  void ClearSlots();

  // Toggles the help window with a slot; Translator translates it first.
  void ShowHelp(int32_t index, TAssemblyForm* translator);
  // The first slot whose key equals Key (an empty key finds the first slot
  // with an empty key).
  void ShowHelpByKey(const std::string& key, TAssemblyForm* translator);
  // A modal warning window with an error slot whose key is not empty.
  void ShowError(int32_t index, TAssemblyForm* translator);
  // An empty key shows nothing.
  void ShowErrorByKey(const std::string& key, TAssemblyForm* translator);

  bool ShowState = true;
  uint8_t StateDisplayMode = 0;
  TRebuildState State = rsNeedsRebuild;
  bool Visible = false;
  TFeatureLinkList Dependants;
  TFeatureLinkList Inputs;
  TAssemblyForm* AssemblyForm = nullptr;
  bool RebuildSucceeded = false;
  TFeatureTreeItem* TreeItem = nullptr;
  int32_t ProgressMin = 0;
  int32_t ProgressMax = 100;

 private:
  IFeatureInterface& self_;
  std::array<THelpSlot, kSlotCount> help_;
  std::array<TErrorSlot, kSlotCount> errors_;
};
