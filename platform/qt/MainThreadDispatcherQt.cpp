#include "platform/qt/MainThreadDispatcherQt.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <thread>

#include "platform/MainThreadDispatcher.h"

void InstallQtMainThreadDispatch() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  TMainThreadDispatcher& dispatcher = TMainThreadDispatcher::Instance();
  dispatcher.SetMainThread(std::this_thread::get_id());
  dispatcher.SetWakeUp([app] {
    QMetaObject::invokeMethod(
        app, [] { TMainThreadDispatcher::Instance().ProcessPending(); }, Qt::QueuedConnection);
  });
}
