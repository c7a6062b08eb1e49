#pragma once
// The skin of the scanner verification edition (25), the scanner's self
// test: a self-test tree of a scan-settings node, one scan that asks the
// scanner for its type, a series of scans each followed by a model node, a
// point-analysis branch and two quality items. One click on "Perform scan"
// runs the type request and every scan in order (or, for a tree opened with
// the dialog, loads the point files saved with it), rebuilds the analysis
// and shows the quality result; "Save batch" writes one point file per
// model node, the tree and a copy of the self-test settings into one
// folder.
//
// The scan form drives the series: at the end of each scan of this edition
// it calls the skin's continuation (NextScan). The waits between the steps
// are timers, so the program keeps drawing and taking input meanwhile.
//
// The scanner type comes from the component Edit_ScannerType of
// "ScannerSelfTest.xml" ("standard" or "swing"); it chooses the standard or
// the swing self-test tree of the program folder. The same file gives the
// scanner test's target distance and limit ("ReferenceDistance",
// "TestThreshold"), which the quality item takes before the analysis
// together with the first scan's scanner-type code; its window is the
// scanner test's pass or fail.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "scanner/scan/ScanWorkflowUnit.h"
#include "skins/SkinUnit.h"
#include "skins/qt/SkinMordanaUnit.h"

class QObject;
class TAssyForm;
class TFeatureTreeItem;
class TSkinButton;

class TEKScannerVexilIconModule : public TSkinMordanaIconModule {
 public:
  TEKScannerVexilIconModule() : TSkinMordanaIconModule("ScannerVexil") {}
};

// The self-test trees in the program folder.
inline constexpr const char* kScannerSelfTestStandardTree = "ScannerSelfTestTree.qvm";
inline constexpr const char* kScannerSelfTestSwingTree = "ScannerSelfTestSwingTree.qvm";
inline constexpr const char* kScannerSelfTestSettings = "ScannerSelfTest.xml";

// A tree item's text without blanks, as a batch's point files are named;
// empty when the text would name a file outside the chosen folder (a
// separator, a drive colon or "..") or holds nothing.
std::string ScannerVexilPointFileName(const std::string& itemText);

class TekScannerVexilSkin : public TSkin, public IScanWorkflow {
  WB_CLASS(TekScannerVexilSkin, TSkin)
 public:
  TekScannerVexilSkin();
  ~TekScannerVexilSkin() override;

  // With a name: takes it when it is an existing ".qvm" file. Without name
  // and command line: the open dialog (the scans then load their saved
  // point files). False, with a message, when the tree is missing; a
  // missing tree ends the program.
  bool ChooseTreeFile(const std::string& treeFile) override;
  bool AskTreeFile();
  // The main window prepared, the tree of the scanner type loaded and bound,
  // the defaults read (and upgraded), the buttons at level 0. False when no
  // self-test tree could be chosen.
  bool Start() override;
  void PrepareMainWindow();
  // Reads the scanner type from "ScannerSelfTest.xml" and, unless the tree
  // came from the dialog, chooses the tree of that type; false when that
  // tree is missing.
  bool LoadScannerType();
  void UpgradeDefaults();
  void CreateToolbars() override;
  void BindTree();
  // btnScanProperties and btnPerformScan from level 0, the other two above.
  void UpdateButtons(int32_t level);
  void ProcessButtonClick(TSkinButton& button) override;
  void RunAction(int32_t action);
  // The next scan of the series, or the analysis after the last.
  void NextScan();
  // A scanner of another type than the settings: the settings take it and
  // the program ends. True when it did.
  bool CheckScannerType();
  void ShowQuality();
  void SaveBatch();

  // ---- The scan form's continuation (IScanWorkflow)
  uint8_t GetScanObjectKind() const override { return 1; }
  void ResetScanTimers() override {}
  void ClearScanModels() override {}
  void AdjustScanNodeExpansion() override {}
  void ShowScanStatus(const std::string& text) override;
  void CollapseScanNode() override {}
  void UpdateButtonStates() override { UpdateButtons(0); }
  void GoToStep(int32_t /*step*/) override {}
  bool ScansIntoOneFile() const override { return false; }
  void ContinueWithStep(int32_t /*step*/) override {}
  void ContinueAfterScan() override { NextScan(); }
  bool AllowsBoundingCylinder() const override { return true; }
  void SetCurrentSubTree(int32_t /*index*/) override {}
  void SetScanObjectKind(uint8_t /*kind*/) override {}
  void SetImpressionObject() override {}

  int32_t ScanIndex() const { return FScanIndex; }
  int32_t CurrentAction() const { return FCurrentAction; }
  bool LoadExistingMode() const { return FLoadExisting; }
  const std::string& ScannerType() const { return FScannerType; }
  const std::string& GetTreeFileName() const { return FTreeFileName; }
  bool ShowPoints() const { return FShowPoints; }
  // The first scan's scanner-type code (0 standard, 1 swing) and the
  // quality item's scanner-type setting, which takes it before the
  // analysis; -1 without a scan or a point-quality feature there.
  int32_t FirstScanTypeCode() const;
  int32_t QualityTypeCode() const;
  // The scanner test's target distance and limit from the self-test
  // settings (components "ReferenceDistance" and "TestThreshold"); empty
  // when the settings give none, and the quality item keeps its own.
  std::optional<double> ReferenceDistance() const { return FReferenceDistance; }
  std::optional<double> TestThreshold() const { return FTestThreshold; }
  TSkinButton* Button(const std::string& name) const;
  const TEKScannerVexilIconModule& IconModule() const { return FIconModule; }

  TObject* ScanSettingsItem = nullptr;
  TObject* TypeRequestItem = nullptr;
  std::vector<TObject*> Scans;
  TObject* PointAnalysisItem = nullptr;
  std::vector<TObject*> FacetModels;
  TObject* ModelQualityItem = nullptr;
  TObject* QualityItem = nullptr;

  // The wait between the steps (2000 ms).
  int32_t StepWaitMs = 2000;
  // Opens a scan's editor, which runs the scan and then calls NextScan; the
  // program's default opens the editor and starts the scan.
  std::function<void(TObject* scan)> RunScan;
  // The current date as the batch's names carry it (the short date,
  // "yyyy-mm-dd"; its separators are removed).
  std::function<std::string()> Today;

 private:
  TAssyForm* Document() const;
  TFeatureTreeItem* ItemOf(TObject* feature) const;
  void CollapseBranch(TObject* feature);
  void SetGauge(double percent);
  // Runs Step after the step wait, unless the skin is gone by then.
  void AfterWait(std::function<void()> step);
  void RunScanStep();
  void RunAnalysis();
  // The quality item takes the first scan's scanner-type code and the
  // settings' scanner test.
  void PrepareQualityItem();
  std::string ControlText(TObject* form, const std::string& control) const;
  bool SetControlText(TObject* form, const std::string& control, const std::string& text);

  TEKScannerVexilIconModule FIconModule;
  std::unique_ptr<QObject> FTimerContext;
  std::string FLastButton;
  int32_t FCurrentAction = 0;
  int32_t FScanIndex = 0;
  bool FLoadExisting = false;
  std::string FScannerType;
  std::string FTreeCaptionName;
  std::string FTreeFileName;
  bool FShowPoints = false;
  std::optional<double> FReferenceDistance;
  std::optional<double> FTestThreshold;
};
