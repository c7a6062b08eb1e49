#pragma once
// What the main window's tests on the X server share: a per-test settings
// folder, the program records restored afterwards, recorded messages, and
// a main window made and shown on demand.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ExceptionHandler.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/gl/PinGLDriver.h"

inline void WaitUntil(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class TMainFormFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    savedBase = GlobalBaseProperty();
    savedApp = GlobalMordanaProperty();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
  }
  void TearDown() override {
    form.reset();
    QCoreApplication::processEvents();
    SetErrorLogging(/*on=*/false);
    GlobalBaseProperty() = savedBase;
    GlobalMordanaProperty() = savedApp;
  }
  TMordanaMainForm& MakeForm(std::vector<std::string> arguments = {}) {
    form = std::make_unique<TMordanaMainForm>(std::move(arguments));
    // The first activation opens nothing in this build's edition.
    form->FirstActivationDone = true;
    return *form;
  }
  void ShowForm() {
    form->show();
    WaitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
    PinGLDriverModules();
  }
  // The document window's view exists once it has drawn.
  void WaitForView(TAssyFormWindow* window) {
    WaitUntil([&] { return window->Document().GetView() != nullptr; });
  }
  std::string WriteSphere(const std::string& name) {
    TSysModel m;
    meshfix::MakeSphere(m, 3);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    const std::string file = dir.File(name);
    m.SaveToSTLFile(file, nullptr);
    return file;
  }

  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TGlobalBaseProperty savedBase;
  TGlobalMordanaProperty savedApp;
  std::unique_ptr<TMordanaMainForm> form;
};
