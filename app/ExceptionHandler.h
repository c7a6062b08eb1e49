#pragma once
// The one handler that every error escaping an event handler ends in: it
// appends a line to the error log and shows the error in a message box,
// rewording the run time's memory-access texts into shorter ones. The log
// sits in the per-user settings folder, named after the executable with
// ".log" added, and rolls over to ".old" once it grows past 1 MiB. A fatal
// signal also leaves a line there before the program ends.

#include <cstdint>
#include <exception>
#include <string>

#include "platform/Exceptions.h"

// A memory-access error in the run time's text form: "Access violation at
// address %p in module '%s'. %s of address %p".
WB_DECLARE_EXCEPTION(EAccessViolation, EExternal);

// Errors are logged only once the main window has switched this on; errors
// before that are shown alone.
void SetErrorLogging(bool on);
bool ErrorLoggingOn();

// The log of the running program: settings folder + executable name + ".log".
std::string ErrorLogFileName();

// Stamp + " - " + Message, with " (caught by: " + class + ")" when the class
// that reported the error is known.
std::string ErrorLogLine(const std::string& stamp, const std::string& message, const std::string& senderClass);

// The shorter text of a memory-access message; a message whose address
// fields are no hexadecimal numbers is kept as it stands.
std::string RewordAccessViolation(const std::string& message);

// Message with "." added when its last character comes after "." in
// character order (so "!" and "?" keep their ending, a letter gets one).
std::string WithFinalStop(const std::string& message);

// The text the message box shows for an error: reworded when it is a
// memory-access error, ended with the stop, decoded for display (a message
// that is no UTF-8 is taken as code-page text).
std::string ErrorDisplayText(const std::string& message, bool accessViolation);

// Appends one line to the error log, without showing anything, when logging
// is on: for what the program notes but need not tell the user at once.
void LogErrorLine(const std::string& message, const std::string& senderClass);

// The installed handler. While one exists it receives every error that
// ApplicationHandleException is given.
class TejExceptionHandler {
 public:
  TejExceptionHandler();
  ~TejExceptionHandler();
  TejExceptionHandler(const TejExceptionHandler&) = delete;
  TejExceptionHandler& operator=(const TejExceptionHandler&) = delete;

  // Logs and shows one error. SenderClass is the class name of the object
  // whose event failed, empty when none is known.
  void Handler(const std::string& senderClass, const std::string& message, bool accessViolation);

 private:
  TejExceptionHandler* previous_;
};

// What the event loop calls with an error that left an event handler: a
// silent cancel (EAbort) is dropped; anything else goes to the installed
// handler, or is shown plainly when none is installed.
void ApplicationHandleException(const std::string& senderClass, std::exception_ptr error);

// Makes the fatal signals (segmentation fault, bus error, arithmetic fault,
// illegal instruction, abort) write one line to LogFile before the program
// ends as the signal would end it. The name is taken now: writing it from
// the signal must not allocate.
void InstallFatalSignalLog(const std::string& logFile);
