#pragma once
// Dates as the system's texts show them. The short date format is fixed to
// the ISO form (yyyy-mm-dd) so files and messages read the same whatever the
// machine's locale.

#include <chrono>
#include <string>
#include <string_view>

#include "platform/Variant.h"

// The local calendar date of Time in the short date format.
std::string ShortDateText(std::chrono::system_clock::time_point time);
// Today's local date in the short date format.
std::string CurrentShortDate();

// The local time of day of Time as "hh.nn.ss", hours 00 to 23: the time form
// of stamps in file names and logs (no ":" so that it fits in a file name).
std::string DottedTimeText(std::chrono::system_clock::time_point time);

// The local date and time now.
TDateTime NowDateTime();
// Calendar fields and back; Decode rounds to the millisecond and raises
// EConvertError for a value outside the years 1 to 9999.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond);
// "yyyy-mm-dd hh:nn:ss", with ".zzz" when WithMilliseconds: the form in
// which databases take and give timestamps.
std::string DateTimeToISOText(TDateTime value, bool withMilliseconds);
// Reads "yyyy-mm-dd", optionally followed by " hh:nn[:ss[.fraction]]" (or a
// "T" in place of the blank); false for any other text.
bool ISOTextToDateTime(std::string_view text, TDateTime& value);
