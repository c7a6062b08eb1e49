#pragma once
// What an editor's run changes in the document and its Cancel puts back: a
// copy of the output model (facets and display attributes) and the rebuild
// state of every feature of the tree.

#include <cstdint>
#include <utility>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"

class TOutputAndStatesSnapshot {
 public:
  // First, when given, is recorded (and put back) before the tree's other
  // features; Document may be nil, Output too.
  TOutputAndStatesSnapshot(TAssyForm* document, TSysModel* output, IFeatureInterface* first = nullptr)
      : FOutput(output) {
    if (output) {
      FModel.Assign(*output);
      FModel.AssignAttributes(*output);
    }
    if (first) FStates.emplace_back(first, first->GetState());
    if (document)
      for (int32_t i = 0; i < document->FeatureTree.Count(); ++i)
        if (IFeatureInterface* f = GetItemFeatureInterface(document->FeatureTree.GetItem(i)); f && f != first)
          FStates.emplace_back(f, f->GetState());
  }

  void Restore() {
    if (FOutput) {
      FOutput->Assign(FModel);
      FOutput->AssignAttributes(FModel);
      FOutput->RenderInvalid = 1;
    }
    for (const auto& [feature, state] : FStates)
      if (feature->GetState() != state) feature->SetState(state);
  }

 private:
  TSysModel* FOutput;
  TSysModel FModel;
  std::vector<std::pair<IFeatureInterface*, TRebuildState>> FStates;
};
