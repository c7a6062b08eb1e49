#pragma once
// Opening a document or a web address with the program the desktop
// associates with it. The target is handed to xdg-open as one argument, never
// through a shell, so nothing in it can change the command.

#include <functional>
#include <string>

// True when the opener was started. False for an empty target and when
// xdg-open cannot be started.
bool ShellOpen(const std::string& target);

// Tests replace the opener (an empty function restores xdg-open); answers the
// previous one.
using TShellOpener = std::function<bool(const std::string& target)>;
TShellOpener SetShellOpener(TShellOpener opener);
