#pragma once
// What the scanner's form tests share: a small object for the simulator to
// scan, a wait that keeps the Qt event loop turning, and a fixture with a
// document, a program folder of its own and a message recorder.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace scanformtest {

// A closed octahedron of radius 8 about (0, 5, 0) as binary STL.
inline void WriteOctahedron(const std::string& name) {
  const float r = 8, y = 5;
  const float p[6][3] = {{r, y, 0}, {-r, y, 0}, {0, y + r, 0}, {0, y - r, 0}, {0, y, r}, {0, y, -r}};
  const int f[8][3] = {{0, 2, 4}, {4, 2, 1}, {1, 2, 5}, {5, 2, 0}, {4, 3, 0}, {1, 3, 4}, {5, 3, 1}, {0, 3, 5}};
  std::ofstream out(name, std::ios::binary);
  char header[80] = {};
  out.write(header, 80);
  const uint32_t count = 8;
  out.write(reinterpret_cast<const char*>(&count), 4);
  for (const auto& t : f) {
    const float normal[3] = {0, 0, 0};
    out.write(reinterpret_cast<const char*>(normal), 12);
    for (int k = 0; k < 3; ++k) out.write(reinterpret_cast<const char*>(p[t[k]]), 12);
    out.write("\0\0", 2);
  }
}

// Runs the event loop until Done answers true (true) or Ms pass (false).
inline bool RunUntil(const std::function<bool()>& done, int ms) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class TScanFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterScanForms();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = false;
    ::setenv("WB_PROGRAM_DIR", (dir.Path().string() + "/").c_str(), 1);
    doc.InitFeatureTree();
  }
  void TearDown() override {
    ::unsetenv("WB_PROGRAM_DIR");
    GlobalMordanaProperty() = savedApp;
  }
  // A scan form with its model node, at the end of the tree.
  TSScanFeatureForm* AddScanForm(TAssyForm& into) {
    auto* form = dynamic_cast<TSScanFeatureForm*>(
        into.AddFeature(afSScan, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
    if (form) into.AddFeature(afPModel, form->GetTreeItem(), "NONE", /*asChild=*/true, /*ensureOutput=*/false);
    return form;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm doc;
};

}  // namespace scanformtest
