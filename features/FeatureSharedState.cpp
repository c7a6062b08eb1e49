#include "features/FeatureSharedState.h"

#include <algorithm>
#include <cmath>

#include "features/FeatureTree.h"
#include "foundation/util/FileUtils.h"
#include "platform/CodePage.h"

TFeatureSharedState::TFeatureSharedState(IFeatureInterface& self) : self_(self) {}

void TFeatureSharedState::SetShowState(bool value) {
  ShowState = value;
  self_.UpdateStateDisplay();
}

void TFeatureSharedState::SetStateDisplayMode(uint8_t value) {
  if (StateDisplayMode == value) return;
  StateDisplayMode = value;
  if (ShowState) self_.UpdateStateDisplay();
}

void TFeatureSharedState::SetState(TRebuildState value) {
  if (State == value) return;
  State = value;
  if (ShowState) self_.UpdateStateDisplay();
}

void TFeatureSharedState::SetTreeItem(TFeatureTreeItem* item) {
  TreeItem = item;
  self_.UpdateStateDisplay();
}

void TFeatureSharedState::UpdateStateDisplay() {
  if (!TreeItem) return;
  if (!ShowState) {
    TreeItem->SetStateImageIndex(-1);
    TreeItem->SetItalic(/*value=*/false);
    return;
  }
  if (StateDisplayMode == 0) {
    TreeItem->SetStateImageIndex(State);
  } else if (StateDisplayMode == 1) {
    TreeItem->SetItalic(State >= rsRebuilding);
    TreeItem->SetBold(State == rsRebuilding);
  }
}

int32_t TFeatureSharedState::MapProgress(float percent) const {
  long double p = std::isnan(percent) ? 0.0L : std::clamp<long double>(percent, 0.0L, 100.0L);
  int64_t range = std::max<int64_t>(0, static_cast<int64_t>(ProgressMax) - ProgressMin);
  long double value = std::nearbyint(static_cast<long double>(range) / 100 * p);
  return static_cast<int32_t>(static_cast<int64_t>(value) + ProgressMin);
}

bool TFeatureSharedState::AddDependant(TFeatureTreeItem* item) {
  if (!item || Dependants.IndexOf(item) >= 0) return true;
  Dependants.Add(item);
  if (IFeatureInterface* other = GetItemFeatureInterface(item); other && TreeItem) other->GetInputs()->Add(TreeItem);
  return true;
}

void TFeatureSharedState::RemoveDependant(TFeatureTreeItem* item) {
  if (!item) return;
  if (IFeatureInterface* other = GetItemFeatureInterface(item); other && TreeItem) other->GetInputs()->Remove(TreeItem);
  Dependants.Remove(item);
}

void TFeatureSharedState::RemoveInput(TFeatureTreeItem* item) {
  if (!item) return;
  if (IFeatureInterface* other = GetItemFeatureInterface(item); other && TreeItem)
    other->GetDependants()->Remove(TreeItem);
  Inputs.Remove(item);
}

TObject* TFeatureSharedState::FeatureOfEntry(TObject* entry) {
  if (auto* item = dynamic_cast<TFeatureTreeItem*>(entry)) return item->GetData();
  return entry;
}

void TFeatureSharedState::InvalidateDependants(bool hideDependants) {
  for (int32_t i = 0; i < Dependants.Count(); ++i) {
    IFeatureInterface* dependant = GetFeatureInterface(FeatureOfEntry(Dependants.Get(i)));
    if (!dependant || dependant->GetState() == rsNeedsRebuild) continue;
    dependant->SetState(rsNeedsRebuild);
    if (hideDependants) dependant->SetVisible(/*value=*/false);
    dependant->InvalidateDependants();
  }
}

void TFeatureSharedState::GetFormState(TFeatureFormState& state) const {
  state.FeatureVisible = self_.GetVisible();
  if (!TreeItem) return;
  state.AssyFeature = static_cast<TAssyFeature>(TreeItem->GetImageIndex());
  state.Name = NarrowToCodePage(TreeItem->GetText());
  const TFeatureTreeItem* holder = TreeItem->GetParent() ? TreeItem->GetParent() : TreeItem;
  state.Expanded = holder->GetExpanded();
}

void TFeatureSharedState::InitFormState(TFeatureFormState& state) const {
  state.FeatureVisible = false;
  state.Expanded = false;
}

void TFeatureSharedState::SetFormState(const TFeatureFormState& state) {
  self_.SetVisible(state.FeatureVisible);
  if (!TreeItem) return;
  TFeatureTreeItem* holder = TreeItem->GetParent() ? TreeItem->GetParent() : TreeItem;
  holder->SetExpanded(state.Expanded);
}

const TFeatureSharedState::THelpSlot* TFeatureSharedState::HelpSlot(int32_t index) const {
  return ValidSlot(index) ? &help_[static_cast<size_t>(index)] : nullptr;
}

const TFeatureSharedState::TErrorSlot* TFeatureSharedState::ErrorSlot(int32_t index) const {
  return ValidSlot(index) ? &errors_[static_cast<size_t>(index)] : nullptr;
}

void TFeatureSharedState::SetHelpKey(const std::string& key, int32_t index) {
  if (ValidSlot(index)) help_[static_cast<size_t>(index)].Key = key;
}

void TFeatureSharedState::SetHelpHeader(const std::string& text, int32_t index) {
  if (ValidSlot(index)) help_[static_cast<size_t>(index)].Header = text;
}

void TFeatureSharedState::SetHelpDescription(const std::string& text, int32_t index) {
  if (ValidSlot(index)) help_[static_cast<size_t>(index)].Description = text;
}

void TFeatureSharedState::SetHelpAVI(const std::string& fileName, int32_t index) {
  if (ValidSlot(index)) help_[static_cast<size_t>(index)].AVI = fileName;
}

void TFeatureSharedState::SetHelpImage(const std::string& fileName, int32_t index, bool large) {
  if (!ValidSlot(index)) return;
  std::string path;
  if (!fileName.empty() && FileExists(NativePath(fileName)))
    path = NativePath(fileName);
  else if (std::string below = NativePath(GetApplicationDir() + fileName); FileExists(below))
    path = below;
  if (path.empty()) return;
  std::unique_ptr<THelpPicture> picture = THelpPicture::LoadFromFile(path);
  if (!picture) return;
  THelpSlot& slot = help_[static_cast<size_t>(index)];
  (large ? slot.ImageLarge : slot.ImageSmall) = std::move(picture);
}

void TFeatureSharedState::GetHelpImageName(int32_t index, bool large, std::string& name) const {
  const THelpSlot* slot = HelpSlot(index);
  if (!slot) return;
  const THelpPicture* picture = large ? slot->ImageLarge.get() : slot->ImageSmall.get();
  name = picture ? picture->ClassName() : std::string();
}

void TFeatureSharedState::SetErrorKey(const std::string& key, int32_t index) {
  if (ValidSlot(index)) errors_[static_cast<size_t>(index)].Key = key;
}

void TFeatureSharedState::SetErrorHeader(const std::string& text, int32_t index) {
  if (ValidSlot(index)) errors_[static_cast<size_t>(index)].Header = text;
}

void TFeatureSharedState::SetErrorDescription(const std::string& text, int32_t index) {
  if (ValidSlot(index)) errors_[static_cast<size_t>(index)].Description = text;
}

void TFeatureSharedState::SetErrorImage(const std::string& fileName, int32_t index) {
  if (ValidSlot(index)) errors_[static_cast<size_t>(index)].Image = fileName;
}

void TFeatureSharedState::ClearSlots() {
  for (THelpSlot& slot : help_) slot = THelpSlot();
  for (TErrorSlot& slot : errors_) slot = TErrorSlot();
}

void TFeatureSharedState::ShowHelp(int32_t index, TAssemblyForm* translator) {
  IFeatureUIService& ui = GetFeatureUIService();
  if (ui.IsHelpWindowVisible()) {
    ui.HideHelpWindow();
    return;
  }
  const THelpSlot* slot = HelpSlot(index);
  // An empty help window would only stand in the way.
  if (!slot || (slot->Header.empty() && slot->Description.empty() && !slot->ImageLarge && slot->AVI.empty())) return;
  ui.ShowHelpWindow({slot->Header, slot->Description, slot->ImageLarge.get(), slot->AVI}, translator);
}

void TFeatureSharedState::ShowHelpByKey(const std::string& key, TAssemblyForm* translator) {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (help_[static_cast<size_t>(i)].Key == key) {
      ShowHelp(i, translator);
      return;
    }
}

void TFeatureSharedState::ShowError(int32_t index, TAssemblyForm* translator) {
  const TErrorSlot* slot = ErrorSlot(index);
  if (!slot || slot->Key.empty()) return;
  GetFeatureUIService().ShowWarningWindow({slot->Header, slot->Description, slot->Image}, translator);
}

void TFeatureSharedState::ShowErrorByKey(const std::string& key, TAssemblyForm* translator) {
  if (key.empty()) return;
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (errors_[static_cast<size_t>(i)].Key == key) {
      ShowError(i, translator);
      return;
    }
}
