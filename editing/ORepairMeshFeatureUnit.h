#pragma once
// The repair-mesh feature runs a fixed chain of nine mesh repairs on the
// model flowing through its place in the tree, the first RepairSteps of
// them in order. Each step can also run in count mode, which tells how many
// faults of its kind a model has without changing its mesh; the editor shows
// these counts before and after a rebuild.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TORepairMeshFeature : public TOModelOperationFeature {
  WB_CLASS(TORepairMeshFeature, TOModelOperationFeature)
 public:
  static constexpr int32_t kStepCount = 9;

  explicit TORepairMeshFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TORepairMeshFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Repair mesh"; }
  // The chosen number of steps is kept in the tree; a record without a
  // block (as older trees have) loads with all nine.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
  // The facet count stays; the cost is 1000 per facet.
  float EstimateCost(int32_t elementCount, int32_t& resultCount) override;

  // The faults of step Step (1 to 9) in Model, counted without repairing;
  // 0 for another step number. The mesh is not changed (the count-mode
  // passes may mark facet colours and vertex bit 0); the links are left as
  // they were.
  static int32_t CountRepairStep(int32_t step, TSysModel& model);
  // Repairs the faults of step Step in Model; nothing for another number.
  static void RunRepairStep(int32_t step, TSysModel& model);
  // The editor's text of step Step (1 to 9).
  static const char* StepLabel(int32_t step);

  // Steps 1 to RepairSteps run; 0 or less runs none.
  int32_t RepairSteps = kStepCount;
  static void DeclareProperties(TPropertyTable<TORepairMeshFeature>& p) { WB_FIELD(RepairSteps); }
};

void RegisterRepairMeshFeature();
