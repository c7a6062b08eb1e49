#pragma once
// A document for the shell-marking forms: a closed box shell (walls 1 mm
// thick, the cavity 12 x 6 x 6 about the origin) opened as a file, the
// settings stores in the test's folder, the plain workbench edition and the
// administrator level (failures shown as messages).

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Registry.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/geometry/GeometryFixtures.h"

namespace shellformfix {

class TBoxShellDocumentTest : public editfix::TDocumentFormTest {
 protected:
  virtual void RegisterForms() = 0;
  void SetUp() override {
    SetMachineRegistryFolder(dir.File("machine"));
    RegisterForms();
    TDocumentFormTest::SetUp();
    geomfix::MakeBox(shell, {-7, -4, -4}, {7, 4, 4});
    geomfix::MakeBox(shell, {-6, -3, -3}, {6, 3, 3}, /*inward=*/true);
    shell.RecalcNormals(nullptr, true, true);
    shell.SaveToSTLFile(dir.File("shell.stl"), nullptr);
    model = OpenFile(dir.File("shell.stl"));
    GlobalMordanaProperty().Edition = 0;
    GlobalMordanaProperty().UserLevel = 1;
  }
  void TearDown() override {
    TDocumentFormTest::TearDown();
    SetMachineRegistryFolder("");
  }
  TSysModel shell;
  TFeatureTreeItem* model = nullptr;
};

}  // namespace shellformfix
