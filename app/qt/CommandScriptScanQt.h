#pragma once
// The command script's commands for the dental selection of a scan, which
// the scan's end-to-end tests drive the selection step with, and for the
// end of a scan:
//   scan-dental KIND     the scan form scans a dental object of KIND (the
//                        document skin's scan object kind) with "User
//                        selection" on
//   wait-scan-selection  waits until the scan form shows its selection tools
//   scan-select-circle X Y Z R  marks, with the scan's selection handler, a
//                        circle of radius R about (X, Y, Z) seen from above
//   scan-finish-selection  presses the scan form's Finish of the selection
//   scan-points FILE     "points N marked M" of the scan's model
//   wait-scan-end MS     waits until the scan ended (state 5, 6 or 7 with
//                        its connection closed), at most MS milliseconds
//   scan-result FILE     "state S", "incomplete 0|1", "points N" of the
//                        scan's model and "status TEXT", one a line

#include <string>

class TMordanaMainForm;

// Runs one of the commands above; false for a command it does not know.
bool RunScanCommand(TMordanaMainForm& mainForm, const std::string& command, const std::string& argument);
