#pragma once
// What the scan form asks of the workflow (the edition's skin) that runs it:
// the kind of object being scanned, the models and tree nodes the skin keeps
// for a scan, its buttons and timers, and the step that follows a scan. The
// scanning and verification skins implement it; a document whose skin does
// not is scanned without kind-dependent script lines, resets or follow-up
// steps.

#include <cstdint>
#include <string>

class IScanWorkflow {
 public:
  virtual ~IScanWorkflow() = default;

  // 1 a scan after which the tree is left as it is, 3 bridge, 4 cast, 5 bite,
  // 6 impression at low resolution, 7 impression, 8 cast with cylinders, 9
  // cast superstructure, 10 implant, 15 and 16 the first and the second
  // impression of a two-sided scan.
  virtual uint8_t GetScanObjectKind() const = 0;
  // Restarts the skin's scan timers (the scanning edition, at each start).
  virtual void ResetScanTimers() = 0;
  // Empties the models below the scan node and below the current scan
  // sub-tree, once the start script went out.
  virtual void ClearScanModels() = 0;
  // Expands or collapses the scan node for a scan that starts.
  virtual void AdjustScanNodeExpansion() = 0;
  // The scan's status line ("Points scanned: N" as the batches arrive), for
  // a skin whose panel leaves the form's own status line out.
  virtual void ShowScanStatus(const std::string& /*text*/) {}
  // Collapses the scan node when it is expanded.
  virtual void CollapseScanNode() = 0;
  // Resets the process buttons for a fresh scan (after a stop, an error, a
  // close of the form).
  virtual void UpdateButtonStates() = 0;
  // Runs the workflow up to Step; 3 and 4 are the processing after a scan.
  virtual void GoToStep(int32_t step) = 0;
  // Whether several scans go into one point file (a loaded scan file then
  // stops at step 3).
  virtual bool ScansIntoOneFile() const = 0;
  // The quality-control sample's continuation with its Step.
  virtual void ContinueWithStep(int32_t step) = 0;
  // The scanner verification's continuation after a scan.
  virtual void ContinueAfterScan() = 0;
  // The skin's own switch for the bounding-cylinder zoom at a start.
  virtual bool AllowsBoundingCylinder() const = 0;
  // The dental selection turns an impression into a low-resolution scan:
  // the sub-tree the scan goes into, the kind of object and the scan form
  // set up for an impression.
  virtual void SetCurrentSubTree(int32_t index) = 0;
  virtual void SetScanObjectKind(uint8_t kind) = 0;
  virtual void SetImpressionObject() = 0;
};
