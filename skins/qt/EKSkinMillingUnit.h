#pragma once
// The skin of the milling edition (5): a modelled shell opened in its
// milling tree (or the tree of an order file given with "-f"), a rough and
// a fine milling preview checked for the chosen faceplate system, the job
// milled through the milling form, and the tree saved.
//
// Steps: 0 nothing, 1 model opened, 2 rough preview, 3 fine preview, 4
// milling, 5 saved (the program ends). Going forward builds the steps
// skipped. The skin lives beside the window-side skin code: it hands the
// milling and preview forms itself as their skin.
//
// The four faceplate systems are installation data: the installation
// setting "FaceplateSystems" (four names separated by ";"), else four
// neutral names.

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "production/qt/OMillingFeatureFormUnit.h"
#include "production/qt/OMillingPreviewFeatureFormUnit.h"
#include "skins/SkinUnit.h"
#include "skins/qt/SkinMordanaUnit.h"

class TAssyForm;
class TOTransformFeatureForm;
class TFeatureTreeItem;
class TSkinButton;

// The installation's faceplate systems, in their fixed order.
std::vector<std::string> MillingFaceplateSystems();
// The Y translation (mm) of the position correction for the system at
// Index (0-based) of that list; 0 outside it.
float MillingSystemYTranslation(int32_t index);

// The skin's button pictures: ImageList1 gives the 30 x 30 picture of a
// process button's picture index, below the program folder's Images/Fresko.
class TEKSkinMillingIconModule : public TSkinMordanaIconModule {
 public:
  TEKSkinMillingIconModule() : TSkinMordanaIconModule("Fresko") {}
};

class TekSkinMilling : public TSkin, public IMillingSkin, public IMillingPreviewSkin {
  WB_CLASS(TekSkinMilling, TSkin)
 public:
  static constexpr int32_t kStepFlagCount = 21;

  TekSkinMilling();
  ~TekSkinMilling() override;

  bool ChooseTreeFile(const std::string& treeFile) override;
  bool Start() override;
  void CreateToolbars() override;
  void DestroyToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  // The process buttons' hints and the skin's progress texts follow the
  // program's language.
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  std::string FaceplateSystem() const override { return FSystem; }
  void SetFaceplateSystem(const std::string& system) override { FSystem = system; }
  std::vector<std::string> FaceplateSystems() const override { return FSystems; }
  bool StartedForOrder() const override { return FStartedForOrder; }
  bool IsRoughPreview(const TOMillingPreviewFeatureForm& form) const override { return &form == MillingPreviewRough; }
  void GoToFirstStep() override { FCurrentStep = 1; }
  void SaveAndQuit() override;
  TOMillingPreviewFeatureForm* FinePreview() const override { return MillingPreview1; }
  TOMillingPreviewFeatureForm* RoughPreview() const override { return MillingPreviewRough; }

  // The buttons' enabling for step T and the step flags it sets.
  void EnableButtons(int32_t step);
  // Builds the steps between the current one and Step, then enters Step.
  void GoToStep(int32_t step);
  void BuildStep(int32_t step);
  // The named items of the loaded tree.
  void BindItems();
  // Old trees lose their second preview; the rough preview and the
  // position correction are added when missing.
  void PrepareTree();

  int32_t CurrentStep() const { return FCurrentStep; }
  bool StepFlag(int32_t index) const { return FStepFlags[static_cast<size_t>(index)]; }
  const std::string& GetTreeFile() const { return FTreeFile; }
  const std::string& GetBasePath() const { return FBasePath; }
  TSkinButton* Button(const std::string& name) const;
  const TEKSkinMillingIconModule& IconModule() const { return FIconModule; }

  // The bound forms turn null when an administrator deletes their items;
  // the model nodes are only remembered, never used.
  TObject* File1 = nullptr;
  QPointer<TOMillingPreviewFeatureForm> MillingPreview1;
  QPointer<TOMillingFeatureForm> Milling1;
  QPointer<TOMillingPreviewFeatureForm> MillingPreview2;
  TObject* Model3 = nullptr;
  TObject* Model1 = nullptr;
  QPointer<TOMillingPreviewFeatureForm> MillingPreviewRough;
  QPointer<TOTransformFeatureForm> TransformCorrection;

 private:
  TAssyForm* Document() const;
  TFeatureTreeItem* ItemNamed(const std::string& text) const;
  void TakePaths(const std::string& file);
  void SetTransformCorrection();
  void OpenForEditing(TObject* feature);
  void SetAutoRebuild(bool on);

  TEKSkinMillingIconModule FIconModule;
  std::vector<std::string> FSystems;
  std::string FSystem;
  std::array<bool, kStepFlagCount> FStepFlags{};
  int32_t FCurrentStep = 0;
  std::string FLastClicked;
  std::string FTreeFile, FFileToOpen, FFolder, FPath, FBasePath;
  bool FStartedForOrder = false;
  bool FPerspectiveClicked = false;
};
