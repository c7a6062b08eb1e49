#pragma once
// The skin of the identify edition (10): an identify feature tree (or a
// model) opened, the model loaded into the tree's file source "File 1", the
// tree's "Identify" item rebuilt and its editor opened, and finally the tree
// saved and the program ended. By hand, or in integration mode, started by
// another program with "-i" and a tree file, which it works on without the
// open step.
//
// Steps: 1 after the start, 2 the model opened, 3 identifying, 4 saved (the
// program ends). The skin leaves the two preferences that the skin base
// resets as they were, and has no presets store of its own.

#include <array>
#include <cstdint>
#include <string>

#include "skins/SkinUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"

class TAssyForm;
class TSFileFeatureForm;
class TSkinButton;

class TekSkinIdentify : private TKeptSkinPreferences, public TSkin {
  WB_CLASS(TekSkinIdentify, TSkin)
 public:
  static constexpr int32_t kStepFlagCount = 21;

  TekSkinIdentify();
  ~TekSkinIdentify() override;

  // The start-up: the command line's tree ("-s2", "-i") or the open step
  // ("-d", or no arguments), the binding, the buttons; always true (a
  // missing or wrong file leaves the document empty after its message).
  bool Start() override;
  bool IsIntegrationMode() const { return FIntegrationMode; }
  // The open step of a run by hand.
  void AskAndOpen();
  void CreateToolbars() override;
  // Disables the buttons and clears the step flags (the base's toolbars go
  // with it).
  void DestroyToolbars() override;
  void Reset();
  void ProcessButtonClick(TSkinButton& button) override;
  void UpdateButtons(int32_t step);
  void GoToStep(int32_t step);
  void RunStep();
  void BindTree();
  void Finish();

  int32_t CurrentStep() const { return FStep; }
  bool StepFlag(int32_t index) const { return FStepFlags.at(static_cast<size_t>(index)); }
  const std::string& GetBaseName() const { return FBaseName; }
  const std::string& GetTreeFolder() const { return FTreeFolder; }
  TSkinButton* Button(const std::string& name) const;

  TObject* Identify = nullptr;
  TSFileFeatureForm* File1 = nullptr;

 private:
  TAssyForm* Document() const;
  // The tree path, its folder and the base name from File.
  void TakeTreePath(const std::string& file);
  // A tree from the command line into the document; false with the
  // message when it is missing or no tree.
  bool LoadCommandLineTree(const std::string& file, bool integration);

  std::string FLastButton;
  std::array<bool, kStepFlagCount> FStepFlags{};
  int32_t FStep = 0;
  std::string FFileName;
  std::string FTreeFolder;
  std::string FTreePath;
  std::string FBaseName;
  bool FIntegrationMode = false;
};
