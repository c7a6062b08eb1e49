#pragma once
// Merges registered models into the output model: every output vertex that
// lies on the surface of an added model (closer than OverlapDistance, and
// inside the model's box grown by RejectDist) goes with its facets, then the
// added models are appended, unless only the overlap is to be cut away.
// Works on the output model in place; with an input model set the output is
// first made a copy of it.

#include <cstdint>
#include <vector>

#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TpuTeethRegisterComponentA : public TOperationComponent {
  WB_CLASS(TpuTeethRegisterComponentA, TOperationComponent)
  TpuTeethRegisterComponentA();
  ~TpuTeethRegisterComponentA() override;

  // 0 on success; 1 for a point-cloud output or an empty model list; -1
  // without output model, or when the merge raised (no message then).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // Removes from Target the vertices on Added's surface (see above), then
  // every vertex of Target left without facets. Added needs its links.
  void RemoveOverlap(TSysModel& Added, TSysModel& Target);

  // The models to merge; not owned.
  std::vector<TSysModel*> Models;
  // Filled by callers for their own use; the merge does not read it.
  std::vector<TSysModel*> PointList;
  bool OnlyRemoveOverlap = false;
  float OverlapDistance = 0.3f;
  float RejectDist = 2.0f;
  // No merge computes it; kept for the callers that show it.
  float Error = 0;

  static void DeclareProperties(TPropertyTable<TpuTeethRegisterComponentA>& p);
};
