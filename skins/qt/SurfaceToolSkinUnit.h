#pragma once
// The skin of the surface tool edition (24): a point cloud becomes a closed
// surface over a template tree in four steps: open the point cloud, remove
// a region by a square selection, build the surface through a fixed chain
// of operations, and save the result as STL.

#include <array>
#include <string>

#include "skins/SkinUnit.h"
#include "skins/qt/SkinMordanaUnit.h"

class TAssyForm;
class TFeatureTreeItem;

// The pictures of the four process buttons (Images/SurfaceTool).
class TSurfaceToolIconModule : public TSkinMordanaIconModule {
 public:
  TSurfaceToolIconModule() : TSkinMordanaIconModule("SurfaceTool") {}
};

class TSurfaceToolSkin : public TSkin {
  WB_CLASS(TSurfaceToolSkin, TSkin)
 public:
  TSurfaceToolSkin();
  ~TSurfaceToolSkin() override;

  // A given tree (a new document passes the shipped "SurfaceToolTree.qvm")
  // must be an existing ".qvm" file; without one the open dialog asks.
  bool ChooseTreeFile(const std::string& treeFile) override;
  // The surface chain's progress shows on the main window's gauge, which
  // the start makes the current one.
  bool ProgressOnMainGauge() const override { return true; }
  // The tree loaded and bound, its missing items added, the buttons made.
  bool Start() override;
  void CreateToolbars() override;
  // The reset of a new run: the buttons disabled, step 0.
  void DestroyToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  void UpdateLanguage() override;
  void RegisterLanguageKeys(const std::string& filter) override;

  void EnableButtons(int32_t step);
  void GoToStep(int32_t step);
  // Adds "Select Square" and "Normals on outside" (with its model node
  // "Model 41") when missing, and sets the chain's fixed choices.
  void AddMissingItems();
  // What the input model's load does to the models after it.
  void InputModelLoaded();

  int32_t CurrentStep() const { return FStep; }
  // The bound items, by their texts (null when the tree has none).
  TFeatureTreeItem* Item(const std::string& text) const;

 private:
  TAssyForm* Document() const;
  void RunStep(int32_t step);
  void BuildSurface();
  void RefreshColours();
  void Rebuild(const char* text);

  TSurfaceToolIconModule FIconModule;
  std::string FLastButton;
  std::array<bool, 21> FDone{};
  int32_t FStep = 0;
  std::string FTreeFile;
};
