#pragma once
// The program's application object. An error that leaves an event handler
// would end the program inside Qt's event loop; here it is handed to the
// application exception handler (log line and message box) with the class
// name of the object whose event failed, and the loop goes on.

#include <QApplication>

class TejApplication : public QApplication {
  Q_OBJECT

 public:
  TejApplication(int& argc, char** argv);

  bool notify(QObject* receiver, QEvent* event) override;
};
