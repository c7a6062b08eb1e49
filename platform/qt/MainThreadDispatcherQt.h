#pragma once
// The program's event loop runs the calls that worker threads hand to the
// main thread: each arriving call posts one queued event that empties the
// dispatcher.

// Makes the Qt application's thread the main thread and lets its event loop
// run the dispatcher; the program calls it once at start-up, after creating
// the application.
void InstallQtMainThreadDispatch();
