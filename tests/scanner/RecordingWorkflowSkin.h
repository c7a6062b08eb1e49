#pragma once
// A skin that stands for the scanning workflow in window tests: it does
// nothing but count how often its process buttons are reset.

#include <cstdint>

#include "features/DocumentSkinUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"

class TRecordingWorkflowSkin : public TDocumentSkin, public IScanWorkflow {
 public:
  int32_t Resets = 0;
  uint8_t Kind = 7;
  uint8_t GetScanObjectKind() const override { return Kind; }
  void ResetScanTimers() override {}
  void ClearScanModels() override {}
  void AdjustScanNodeExpansion() override {}
  void CollapseScanNode() override {}
  void UpdateButtonStates() override { ++Resets; }
  void GoToStep(int32_t) override {}
  bool ScansIntoOneFile() const override { return false; }
  void ContinueWithStep(int32_t) override {}
  void ContinueAfterScan() override {}
  bool AllowsBoundingCylinder() const override { return true; }
  void SetCurrentSubTree(int32_t index) override { SubTree = index; }
  void SetScanObjectKind(uint8_t kind) override { Kind = kind; }
  void SetImpressionObject() override { ++ImpressionSetUps; }
  int32_t SubTree = 0;
  int32_t ImpressionSetUps = 0;
};
