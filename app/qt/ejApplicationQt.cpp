/*
 * Routes every event delivery through one catch-all handler.
 */
#include "app/qt/ejApplicationQt.h"

#include <exception>
#include <string>

#include "app/ExceptionHandler.h"

TejApplication::TejApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TejApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    std::string sender = receiver ? receiver->metaObject()->className() : "";
    ApplicationHandleException(sender, std::current_exception());
    // Reports the event as not handled. A null receiver is passed on as an empty class name.
    return false;
  }
}
