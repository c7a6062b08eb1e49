#pragma once
// The hole-close container: repairs the holes of a scanned mesh in up to
// two iterations, each extending the holes (a few rings of ragged rim
// facets removed, the rims made regular) and then closing them, and after
// the iterations refines and fairs the new facets. The work is done by
// operation components set up from the container's published settings;
// an exception ends the rebuild (see TOScanContainerFeature).
//
// The facets made in any iteration end selected (facet bit 0) unless
// IsUnselectNewFacets asks otherwise. The preview (ReloadHoleExtension)
// shows, before a rebuild, which boundaries are short enough to extend.

#include <cstdint>
#include <string>
#include <vector>

#include "meshops/qeCloseHolesComponentC.h"
#include "scanproc/features/OScanContainerFeatureUnit.h"

class TGauge;
class TSysModel;

class TOHoleCloseContainerFeature : public TOScanContainerFeature {
  WB_CLASS(TOHoleCloseContainerFeature, TOScanContainerFeature)
 public:
  explicit TOHoleCloseContainerFeature(TAssemblyForm* document = nullptr);

  void Rebuild() override;
  std::string FormClass() const override { return "TOHoleCloseContainerFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Extend and Close Holes"; }

  // The preview: the output model becomes a copy of the input with its
  // boundary loops built and shown; BoundaryCount counts them and
  // BoundarySelected those not longer than HoleExtendMaxBoundaryLength,
  // which are highlighted. Nothing without an output model.
  void ReloadHoleExtension();
  // The same choice again over the loops the output model already holds
  // (BoundaryCount stays).
  void UpdateSelectedBoundaries();

  // The next gauge range of an extension or a closing, from the table of
  // the Iterations setting; past the table's end its last entry repeats.
  void NextProgressRange(int32_t& from, int32_t& to);
  void ResetProgress() { FProgressIndex = 0; }

  int32_t GetBoundaryCount() const { return FBoundaryCount; }
  int32_t GetBoundarySelected() const { return FBoundarySelected; }

  int32_t Iterations = 2;
  bool IsExtendHoles = true;
  bool IsCloseHoles = true;
  int32_t Iteration1Extensions = 1;
  // The extension count of iteration 2 and any later one.
  int32_t Iteration2Extensions = 2;
  double HoleExtendMaxBoundaryLength = 30.0;
  bool IsContractSplit = true;
  bool IsCurvatureCheck = false;
  double MaxCurvature = 1.0;
  double IslandThreshold = -1.0;
  bool IsDeleteLoops = true;
  // The longest loop (normally the scan's open rim) is never closed.
  bool IsSkipLargest = true;
  // Refine and fair the new facets after the iterations.
  bool IsAddVertices = true;
  int32_t HoleCloseSteps = -1;
  double HoleCloseMaxBoundaryLength = 100.0;
  int32_t RefineSmoothIterations = 2;
  // Close the holes of each connected part on its own.
  bool IsConsiderIslands = false;
  // Only stAutomaticAll hands loops to the hole closing.
  TqeCloseType CloseType = stAutomaticAll;
  bool IsUnselectNewFacets = false;

  static void DeclareProperties(TPropertyTable<TOHoleCloseContainerFeature>& p);

 private:
  void RunIterations(TSysModel& output);
  void ExtendHoles(TSysModel& output, TGauge* gauge);
  void CloseHoles(TSysModel& output, TGauge* gauge);
  void FairNewFacets(TSysModel& output, TGauge* gauge);
  // Highlights the loops of the output model not longer than the extension
  // limit; answers how many.
  int32_t SelectShortBoundaries(TSysModel& output);

  int32_t FBoundaryCount = 0;
  int32_t FBoundarySelected = 0;
  int32_t FExtensions = 0;
  std::vector<int32_t> FProgressTable;
  int32_t FProgressIndex = 0;
};

// The feature factory's class of the hole-close-container kind.
void RegisterHoleCloseContainerFeature();
