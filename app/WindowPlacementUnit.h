#pragma once
// The main window's placement in the per-user store, below
// SOFTWARE\Quorin\<Title>\: "Maximized", "Top", "Left", "Width" and "Height".
// The window reports its moves, resizes and state changes here as they end,
// so the store always holds where the window is. With an empty Title the
// store is not touched: reads give their defaults and writes do nothing.

#include <cstdint>
#include <string>

struct TGlobalMordanaProperty;

// Where the window goes when it is shown.
struct TWindowPlacement {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool Maximized = false;
};

class TWindowPlacementStore {
 public:
  explicit TWindowPlacementStore(std::string title) : title_(std::move(title)) {}

  const std::string& Title() const { return title_; }
  // "SOFTWARE\Quorin\" + Title + "\".
  std::string KeyPath() const;

  // The stored value, Default when the key or the value is missing.
  bool ReadRegistryBool(const std::string& name, bool defaultValue) const;
  int32_t ReadRegistryInteger(const std::string& name, int32_t defaultValue) const;
  // Creates the key when missing; a store that cannot be written is skipped.
  void WriteRegistryBool(const std::string& name, bool value);
  void WriteRegistryInteger(const std::string& name, int32_t value);

  // While set (the window restoring its own placement), nothing is written.
  bool SuppressPlacementWrites = false;

  // The window state changed; Maximized tells whether it is now maximised.
  void StateChanged(bool visible, bool maximized);
  // A move ended at Left, Top; stored only in the normal state.
  void Moved(bool visible, bool normalState, int32_t left, int32_t top);
  // A resize ended at Width, Height; stored only in the normal state, so a
  // maximised window keeps its normal size for the next start.
  void Resized(bool visible, bool normalState, int32_t width, int32_t height);

  // The stored placement over Defaults. With Overrides (the scanning
  // edition), its window fields that are greater than 0 win.
  TWindowPlacement ReadPlacement(const TWindowPlacement& defaults, const TGlobalMordanaProperty* overrides) const;

 private:
  bool Writes(bool visible) const { return visible && !title_.empty() && !SuppressPlacementWrites; }

  std::string title_;
};
