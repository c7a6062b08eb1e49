#pragma once
// A document with three model nodes (destination, auxiliary, spare) and a
// register feature's input and output models: the scene the register
// feature's tests and its editors' tests link a feature into.

#include <gtest/gtest.h>

#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "scanproc/features/ORegisterFeatureUnit.h"

namespace registerscene {

struct TScene {
  TAssyForm Doc;
  TPModelFeature* Nodes[3] = {};
  TSysModel Input, Output;
  TScene() {
    Doc.InitFeatureTree();
    for (int k = 0; k < 3; ++k) {
      TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Model " + std::to_string(k + 1));
      Nodes[k] = new TPModelFeature(&Doc);
      item->SetData(Nodes[k]);
      Nodes[k]->SetTreeItem(item);
      Nodes[k]->SetState(rsBuilt);
    }
  }
  TSysModel& Dest() { return *Nodes[0]->GetModel(); }
  TSysModel& Aux() { return *Nodes[1]->GetModel(); }
  void Attach(TORegisterFeature& f, bool aux = false) {
    f.SetInputModel(&Input);
    f.SetOutputModel(&Output);
    ASSERT_TRUE(f.SetDestinationFeature(Nodes[0]));
    if (aux) {
      ASSERT_TRUE(f.SetAuxFeature(Nodes[1]));
    }
  }
};

}  // namespace registerscene
