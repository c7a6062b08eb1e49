#pragma once
// Dates as the system's texts show them. The short date format is fixed to
// the ISO form (yyyy-mm-dd) so files and messages read the same whatever the
// machine's locale.

#include <chrono>
#include <string>

// The local calendar date of Time in the short date format.
std::string ShortDateText(std::chrono::system_clock::time_point time);
// Today's local date in the short date format.
std::string CurrentShortDate();

// The local time of day of Time as "hh.nn.ss", hours 00 to 23: the time form
// of stamps in file names and logs (no ":" so that it fits in a file name).
std::string DottedTimeText(std::chrono::system_clock::time_point time);
