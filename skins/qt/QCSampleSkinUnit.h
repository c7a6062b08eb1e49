#pragma once
// The skin of the quality-control sample edition (17): a macro made with
// the quality-control package runs on one sample. The operator (or an
// outside job with "-i") opens the macro, sets the scan preferences and
// scans when the macro holds a scan, runs the macro branch by branch and
// views its report; the run writes the instant and trend XML reports and a
// Word report with pictures of the 3-D view. In batch mode the run goes
// through on its own and the program ends.

#include <array>
#include <memory>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "skins/SkinUnit.h"
#include "skins/qt/SkinMordanaUnit.h"

class TAssyForm;
class TFeatureTreeItem;
class TniLookup;

// The pictures of the four process buttons (Images/QCSample).
class TQCSampleSkinIconModule : public TSkinMordanaIconModule {
 public:
  TQCSampleSkinIconModule() : TSkinMordanaIconModule("QCSample") {}
};

class TQCSampleSkin : public TSkin {
  WB_CLASS(TQCSampleSkin, TSkin)
 public:
  TQCSampleSkin();
  ~TQCSampleSkin() override;

  // A given macro must be an existing ".qvm" file; without arguments the
  // open dialog asks for one. Otherwise the command line must be "-i" and
  // a job file, whose keys are kept.
  bool ChooseTreeFile(const std::string& treeFile) override;
  // The macro loaded under the progress window, the job's models opened,
  // the first step chosen; with "BATCHMODE" true the run goes through and
  // the program ends. A macro with both an input file and a scan raises.
  bool Start() override;
  void CreateToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;

  void EnableButtons(int32_t step);
  void GoToStep(int32_t step);

  int32_t CurrentStep() const { return FStep; }
  bool HasScan() const { return FHasScan; }
  bool WordReportMade() const { return FWordReportMade; }
  bool StepDone(int32_t index) const { return index >= 0 && index < 21 && FDone[index]; }
  std::string JobValue(const std::string& key) const;

 private:
  TAssyForm* Document() const;
  TFeatureTreeItem* FindKind(TAssyFeature kind) const;
  TFeatureTreeItem* ModelNodeOf(TFeatureTreeItem* source) const;
  void RunStep(int32_t step);
  void BuildInputBranches();
  void BuildRemainingMacro();
  void ColourModelNodes();
  void WriteReports();
  void MakeWordReport();
  void RebuildItem(TFeatureTreeItem* item);
  bool InJob() const { return !FJobFile.empty(); }
  bool BatchMode() const;

  TQCSampleSkinIconModule FIconModule;
  std::string FLastButton;
  std::array<bool, 21> FDone{};
  int32_t FStep = 0;
  std::string FTreeFile;
  std::string FJobFile;
  std::unique_ptr<TniLookup> FJob;
  bool FHasScan = false;
  bool FWordReportMade = false;
  TFeatureTreeItem* FReport = nullptr;
  TFeatureTreeItem* FMeasures = nullptr;
  TFeatureTreeItem* FGeometricFeatures = nullptr;
  TFeatureTreeItem* FAlignOperations = nullptr;
  TFeatureTreeItem* FDifferenceMaps = nullptr;
  TFeatureTreeItem* FFirstFolder = nullptr;
};
