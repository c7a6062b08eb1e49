#pragma once
// The skin of the quick-shell edition (15): a scanned ear impression made
// into a printable shell in ten fixed steps on a template tree (load,
// offset, artefacts, tip fillet, add/remove material, shell and vent, plane
// cut, transducer exit, ID tag, save). A step button builds every earlier
// step not built yet and opens its own step's editor. Started by hand (a
// tree from the open dialog, or the template "QuickShell/ModellingTree.qvm") or for an
// order ("-s" with a tree or an order file, the second ear's window taking
// the third argument), when it loads and saves without dialogs.
//
// The vent and ID-tag forms belong to the hearing-shell layer above this
// one: the skin reaches their controls by the names the tree file stores.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "skins/SkinUnit.h"
#include "skins/qt/SkinMordanaUnit.h"

class TAssyForm;
class TFeatureTreeItem;
class TKestrelSaveForm;
class TKestrelSkinOptionsForm;
class TSkinButton;

// The skin's button pictures, Images/Kestrel/ImageNN.png.
class TKestrelSkinIconModule : public TSkinMordanaIconModule {
 public:
  TKestrelSkinIconModule() : TSkinMordanaIconModule("Kestrel") {}
};

// The options dialog's item for a vent inner diameter and for a wall
// thickness, and the vent values an item stands for.
int32_t KestrelVentSizeIndex(double innerDiameter);
int32_t KestrelShellThicknessIndex(double wallThickness);
struct TKestrelVentValues {
  double InnerDiameter = 0;
  double OuterDiameter = 0;
  double InnerOffset = 0;
  double OuterOffset = 0;
};
TKestrelVentValues KestrelVentValues(int32_t ventSizeIndex);
double KestrelWallThickness(int32_t thicknessIndex);
// The last step flag set when step S is asked for; -1 for none.
int32_t KestrelReachedLimit(int32_t step);
// The world-to-local matrix that lays a cut plane of normal N horizontal,
// its normal along +Z (the identity for a zero normal).
TMatrix4x4f KestrelShellOrientation(const TVector3f& normal);
// The outputs' stem of an order's tree: the name before
// "_ModellingTree.qvm", else before "_ModellingTreeOut.qvm", else the name.
std::string KestrelBaseName(const std::string& treeName);
// An ID typed in the Save form names files in the chosen folder only: no
// separator, drive colon or "..", not empty.
bool IsSafeKestrelID(const std::string& id);

class TKestrelSkin : public TSkin {
  WB_CLASS(TKestrelSkin, TSkin)
 public:
  static constexpr int32_t kStepFlagCount = 21;
  // The longest impression file name the file source takes.
  static constexpr size_t kMaxImpressionName = 255;

  TKestrelSkin();
  ~TKestrelSkin() override;

  bool ChooseTreeFile(const std::string& treeFile) override;
  bool AskTreeFile();
  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void ViewButtonClick(TSkinButton& button) override;

  void UpdateButtons(int32_t step);
  void GoToStep(int32_t step);
  void RunStep(int32_t step);
  void BindTree();
  void CreateIDTagItems();
  void PrepareShellTransform();
  void AfterLoad();
  void ShowOptions();
  void SaveOutputs();
  void SaveCurrentModel();
  void SkinColourOn();
  void SkinColourOff();
  void ShowScaleBar();
  void HideScaleBar();
  // The "Scale" item hidden, the projection left as it is (the other ear's
  // window when this one is activated).
  void HideScaleItem();
  void SetPerspectiveWasOn(bool on) { FPerspectiveWasOn = on; }

  // The dialogs shown modally; tests answer them instead. Each answers the
  // dialog's result (1 for OK).
  std::function<int32_t(TKestrelSkinOptionsForm&)> RunOptionsDialog;
  std::function<int32_t(TKestrelSaveForm&)> RunSaveDialog;

  int32_t CurrentStep() const { return FCurrentStep; }
  void SetCurrentStep(int32_t step) { FCurrentStep = step; }
  int32_t FailedStep() const { return FFailedStep; }
  bool StepFlag(int32_t index) const { return FStepFlags[static_cast<size_t>(index)]; }
  bool CommandLineMode() const { return FCommandLineMode; }
  const std::string& OrderFile() const { return FOrderFile; }
  const std::string& BaseName() const { return FBaseName; }
  const std::string& TreeName() const { return FTreeName; }
  const std::string& TreeToLoad() const { return FTreeToLoad; }
  bool SkinColour() const { return FSkinColour; }
  bool PerspectiveWasOn() const { return FPerspectiveWasOn; }
  TSkinButton* Button(const std::string& name) const;
  const TKestrelSkinIconModule& IconModule() const { return FIconModule; }
  // The bound item of Text (the last of that text in tree order), looked up
  // when asked so that an item an administrator deletes is never used;
  // null when the tree has none.
  TFeatureTreeItem* Bound(const std::string& text) const;

 private:
  TAssyForm* Document() const;
  void EditBound(const std::string& text);
  void RebuildBound(const std::string& text);
  int32_t PlaneCutBallCount() const;
  void SetAutoRebuild(bool on);
  void MarkModelsChanged();
  bool SaveShellModel(const std::string& fileName, std::string& folder);
  void ShowMissingPlaneCut();

  TKestrelSkinIconModule FIconModule;
  std::string FLastButton;
  std::array<bool, kStepFlagCount> FStepFlags{};
  int32_t FCurrentStep = 0;
  bool FCommandLineMode = false;
  std::string FOrderFile;
  int32_t FFailedStep = -1;
  std::string FBaseName;
  std::string FTreeName;
  std::string FTreeToLoad;
  bool FPerspectiveWasOn = false;
  bool FSkinColour = false;
  bool FPerspectiveClicked = false;
};
