#pragma once
// The skin of the shell QA edition (6): a finished shell compared with its
// reference on a fixed template tree. The operator opens the reference and
// the model to compare, aligns them by hand and automatically, selects a
// region, looks at a 2-D slice and a colour difference map and writes a
// Word report. A step button accepts the open editor when moving forward,
// cancels it when moving back, builds the steps between and opens its
// step's editor; the report buttons add to the report at any step.
//
// The base's tree file name is the skin's defaults file, and its tree-file
// flag says that the tree came from the edition's New button: the form
// values of such a tree are written into the defaults at start.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "skins/SkinUnit.h"
#include "skins/qt/SkinMordanaUnit.h"

class TAssyForm;
class TEKSkinQCModelInfoForm;
class TFeatureTreeItem;
class TSkinButton;

// The skin's button pictures, Images/OstravaQC/ImageNN.png.
class TekSkinQAIconModule : public TSkinMordanaIconModule {
 public:
  TekSkinQAIconModule() : TSkinMordanaIconModule("OstravaQC") {}
};

class TekSkinQA : public TSkin {
  WB_CLASS(TekSkinQA, TSkin)
 public:
  static constexpr int32_t kStepFlagCount = 21;

  TekSkinQA();
  ~TekSkinQA() override;

  bool ChooseTreeFile(const std::string& treeFile) override;
  bool AskTreeFile();
  bool Start() override;
  void CreateToolbars() override;
  // Disables the buttons and forgets the steps (the toolbars themselves
  // stay).
  void DestroyToolbars() override;
  void Reset();
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;

  void BindTree();
  void UpdateButtons(int32_t step);
  void GoToStep(int32_t step);
  void RunStep(int32_t step);
  void ShowModels(bool reference, bool compared);
  void ReferenceLoaded();
  void ComparedLoaded();
  // The open editor finished by its kind: OK, or Cancel; other kinds stay
  // open.
  void AcceptEditor();
  void CancelEditor();
  // The transform form's "Fast align" and "Reset" of the manual alignment.
  void FastAlignBoth();
  void ResetBothTransforms();
  // The difference map's last run: the largest absolute, the mean signed
  // and the mean absolute distance, over all and over the selected points.
  void DifferenceStatsAll(float& maximum, float& mean, float& absMean) const;
  void DifferenceStatsSelected(float& maximum, float& mean, float& absMean) const;

  int32_t CurrentStep() const { return FCurrentStep; }
  const std::string& TreeName() const { return FTreeName; }
  const std::string& BaseName() const { return FBaseName; }
  const std::string& TreeFolder() const { return FTreeFolder; }
  TSkinButton* Button(const std::string& name) const;
  TEKSkinQCModelInfoForm& InfoForm() const { return *FInfoForm; }
  const TekSkinQAIconModule& IconModule() const { return FIconModule; }
  // The item of Text (the last of that text in tree order), looked up when
  // asked; null when the tree has none.
  TFeatureTreeItem* Bound(const std::string& text) const;

 private:
  TAssyForm* Document() const;
  void OpenStepEditor(const std::string& text, const std::string& caption);
  void RebuildBound(const std::string& text);
  void ModelLoaded(bool reference);

  TekSkinQAIconModule FIconModule;
  std::string FLastButton;
  std::array<bool, kStepFlagCount> FStepFlags{};
  int32_t FCurrentStep = 0;
  std::unique_ptr<TEKSkinQCModelInfoForm> FInfoForm;
  std::string FTreeName, FTreeToLoad;
  std::string FTreeFolder, FTreePath, FBaseName;
};
