#pragma once
// The designed shell that a reviewer sees around the ear impression: the
// shell itself ("Output"), its electronics ("Components") and its
// faceplate ("FacePlate"), each an HPS model file in the order's component
// folder, with a visibility switch per part. Nothing is shown without the
// shell itself.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TSysModel;

class TShellComponents {
 public:
  static constexpr int32_t kOutput = 0;
  static constexpr int32_t kComponents = 1;
  static constexpr int32_t kFacePlate = 2;

  TShellComponents();
  ~TShellComponents();
  TShellComponents(const TShellComponents&) = delete;
  TShellComponents& operator=(const TShellComponents&) = delete;

  // Loads every file Prefix + "*.hps" (in name order, so a later file of a
  // kind replaces an earlier one) into the slot that its file name (not its
  // folder) names: "Output", else "Components", else "FacePlate"; other
  // files are ignored, a file that cannot be read leaves its slot empty.
  // Every slot starts empty, so nothing of an earlier folder remains.
  // Loaded ends true exactly when the Output slot holds a model; otherwise
  // every slot is emptied.
  void LoadFromFolder(const std::string& Prefix);
  // Null outside 0 to 2 and for an empty slot.
  TSysModel* GetModel(int32_t Index) const;
  // False outside 0 to 2.
  bool GetFlag(int32_t Index) const;
  void SetFlag(int32_t Index, bool Value);
  bool GetLoaded() const { return Loaded; }

 private:
  std::array<std::unique_ptr<TSysModel>, 3> Models;
  std::array<bool, 3> Flags{true, true, true};
  bool Loaded = false;
};
