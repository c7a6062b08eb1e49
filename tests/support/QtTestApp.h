#pragma once
// The one application object of a Qt test binary, made on first use and
// deleted once the last test is over.

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "view/gl/PinGLDriver.h"

namespace testsupport {

inline std::unique_ptr<QApplication>& QtTestAppSlot() {
  static std::unique_ptr<QApplication> app;
  return app;
}

// Qt's statics made after the application (the icon cache, each thread's
// current GL context) would go before it at exit, and its destructor, taking
// the windows still left, crashed in them on an X display. Deleted after the
// last test, while everything is there, it leaves nothing for the exit. The
// GL driver's modules are pinned first: the display closes with the
// application, and the leak check must still name the driver's leaks to
// suppress them.
class TQtTestAppEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!QtTestAppSlot()) return;
    PinGLDriverModules();
    QtTestAppSlot().reset();
  }
};

inline ::testing::Environment* const kQtTestAppEnd = ::testing::AddGlobalTestEnvironment(new TQtTestAppEnd);

}  // namespace testsupport

inline QApplication& QtTestApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "qt_tests";
  static char* argv[] = {name, nullptr};
  testsupport::QtTestAppSlot() = std::make_unique<QApplication>(argc, argv);
  return *testsupport::QtTestAppSlot();
}
