#pragma once
// Key and mouse input sent straight to widgets in Qt tests.
//
// Qt makes its primary keyboard and mouse devices children of the
// application object; the test application is a static that outlives Qt's
// device registry, so the devices are freed at the end of the tests instead.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputDevice>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QWidget>

class TQtInputDevicesTeardown : public ::testing::Environment {
 public:
  void TearDown() override {
    if (!QCoreApplication::instance()) return;
    delete QInputDevice::primaryKeyboard();
    delete QPointingDevice::primaryPointingDevice();
  }
};
inline ::testing::Environment* const kQtInputDevicesTeardown =
    ::testing::AddGlobalTestEnvironment(new TQtInputDevicesTeardown);

inline void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
  QCoreApplication::sendEvent(target, &press);
}

inline void ClickMouse(QWidget* target, QPoint at, Qt::MouseButton button = Qt::LeftButton,
                       Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QPointF local(at);
  QPointF global(target->mapToGlobal(at));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, modifiers);
  QCoreApplication::sendEvent(target, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, modifiers);
  QCoreApplication::sendEvent(target, &release);
}
