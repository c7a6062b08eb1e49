#pragma once
// The batch parameter file of the shoe-last editions: the "NAME=VALUE" lines
// that another program writes before it starts an edition with "-i" and
// reads back once the run is complete. Reading follows the name/value
// table's rules (first line of a name wins, "%NAME%" from earlier lines,
// names without regard to letter case). The file is 8-bit text; the four
// texts the last-details window shows are UTF-8 bytes in it.
//
// Results replace the whole file, never in place: a new file is written
// beside it and moved over the old one only once it is complete, so a
// failure half way leaves the old file as it was.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TniLookup;

// The names the last-details window shows, in its label order.
inline constexpr const char* kBatchLastIdName = "LASTID";
inline constexpr const char* kBatchShownShoeSizeName = "SHOWNSHOESIZE";
inline constexpr const char* kBatchShoeSizeName = "SHOESIZE";
inline constexpr const char* kBatchManufacturerName = "MANUFACTURER";
inline constexpr const char* kBatchManufacturerNumberName = "MANUFACTURERNUMBER";

// The value of Name as the UTF-8 text whose bytes the file holds (the table
// reads the file as Windows-1252). A value whose bytes are no UTF-8 is
// answered as the table read it. Empty when the name is absent.
std::string BatchUtf8Value(const TniLookup& table, std::string_view name);

// Writes Table as the batch file FileName (one "NAME=VALUE" line each, in
// table order) through a new file beside it that then replaces it.
// EInOutError when either step fails; FileName is then untouched.
void WriteBatchFile(const std::string& fileName, const TniLookup& table);

// The results of a completed run: COMPLETED=YES first, then each name with
// its value in the general number format ("." as decimal separator).
// Nothing of the file as it was is kept.
void WriteBatchResults(const std::string& fileName, const std::vector<std::pair<std::string, double>>& results);

// The single line COMPLETED=YES over the batch file.
void WriteBatchCompleted(const std::string& fileName);
