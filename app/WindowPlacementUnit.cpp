#include "app/WindowPlacementUnit.h"

#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/Registry.h"

std::string TWindowPlacementStore::KeyPath() const { return "SOFTWARE\\Quorin\\" + title_ + "\\"; }

bool TWindowPlacementStore::ReadRegistryBool(const std::string& name, bool defaultValue) const {
  return ReadRegistryInteger(name, defaultValue ? 1 : 0) != 0;
}

int32_t TWindowPlacementStore::ReadRegistryInteger(const std::string& name, int32_t defaultValue) const {
  if (title_.empty()) return defaultValue;
  try {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(KeyPath()) || !registry.ValueExists(name)) return defaultValue;
    return registry.ReadInteger(name);
  } catch (const Exception&) {
    return defaultValue;
  }
}

void TWindowPlacementStore::WriteRegistryBool(const std::string& name, bool value) {
  WriteRegistryInteger(name, value ? 1 : 0);
}

void TWindowPlacementStore::WriteRegistryInteger(const std::string& name, int32_t value) {
  if (title_.empty()) return;
  try {
    TRegistry registry;
    if (registry.OpenKey(KeyPath(), /*canCreate=*/true)) registry.WriteInteger(name, value);
  } catch (const Exception&) {
    // The placement is a convenience: a store that cannot be written is skipped.
  }
}

void TWindowPlacementStore::StateChanged(bool visible, bool maximized) {
  if (Writes(visible)) WriteRegistryBool("Maximized", maximized);
}

void TWindowPlacementStore::Moved(bool visible, bool normalState, int32_t left, int32_t top) {
  if (!Writes(visible) || !normalState) return;
  WriteRegistryInteger("Top", top);
  WriteRegistryInteger("Left", left);
}

void TWindowPlacementStore::Resized(bool visible, bool normalState, int32_t width, int32_t height) {
  if (!Writes(visible) || !normalState) return;
  WriteRegistryInteger("Width", width);
  WriteRegistryInteger("Height", height);
}

TWindowPlacement TWindowPlacementStore::ReadPlacement(const TWindowPlacement& defaults,
                                                      const TGlobalMordanaProperty* overrides) const {
  TWindowPlacement p;
  p.Height = ReadRegistryInteger("Height", defaults.Height);
  p.Width = ReadRegistryInteger("Width", defaults.Width);
  p.Top = ReadRegistryInteger("Top", defaults.Top);
  p.Left = ReadRegistryInteger("Left", defaults.Left);
  p.Maximized = ReadRegistryBool("Maximized", defaults.Maximized);
  if (overrides) {
    if (overrides->WindowLeft > 0) p.Left = overrides->WindowLeft;
    if (overrides->WindowTop > 0) p.Top = overrides->WindowTop;
    if (overrides->WindowWidth > 0) p.Width = overrides->WindowWidth;
    if (overrides->WindowHeight > 0) p.Height = overrides->WindowHeight;
  }
  return p;
}
