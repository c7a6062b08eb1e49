#pragma once
// The user's preferences file "Mordana.ini": colours, tree-file switches,
// model-dialog folders, lighting and the main window's bounds, one "#NN name
// =value" line each. It lives in the per-user settings folder, where it is
// both read and written; a copy in the program folder, when present, gives
// the first defaults (an installation's presets). A line that cannot be read
// keeps its key's default and is reported; it never stops the program.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"

inline constexpr const char* kSettingsFileName = "Mordana.ini";

// The main window's bounds as the writer stores them.
struct TWindowBounds {
  int32_t Left = -1;
  int32_t Top = -1;
  int32_t Width = -1;
  int32_t Height = -1;
};

// The per-user settings file, full path.
std::string UserSettingsFileName();

// Sets every field the settings file holds (and the fields the reader always
// resets) to its default; the model folders take the program folder.
void ResetSettingsDefaults(TGlobalBaseProperty& base, TGlobalMordanaProperty& app);

// Reads the lines of FileName over the current fields, without resetting
// them first; a missing file changes nothing. Each line that cannot be read
// adds a text naming the file, the line and the fault to Problems, and
// leaves its key as it was.
void ReadSettingsLines(const std::string& fileName, TGlobalBaseProperty& base, TGlobalMordanaProperty& app,
                       std::vector<std::string>& problems);

// Resets the defaults, then reads FileName when it exists. Problems are
// reported to the user in one message. Answers SettingsRead, which is true
// once the reader has run to its end.
bool ReadSettingsFile(const std::string& fileName, TGlobalBaseProperty& base, TGlobalMordanaProperty& app);

// The program's start-up read: defaults, then the program folder's file,
// then the user's. Problems of both are reported in one message.
bool ReadUserSettings(TGlobalBaseProperty& base, TGlobalMordanaProperty& app);

// The file's text for the current fields, keys in the order of the table,
// lines ended by CR LF, 8-bit text.
std::string SettingsFileText(const TGlobalBaseProperty& base, const TGlobalMordanaProperty& app,
                             const TWindowBounds& bounds);

// Writes the file (through a temporary file beside it, so a failed write
// leaves the old settings intact). A file that cannot be written is reported
// to the user and answers false; the caller goes on.
bool WriteSettingsFile(const std::string& fileName, const TGlobalBaseProperty& base, const TGlobalMordanaProperty& app,
                       const TWindowBounds& bounds);

// Writes the per-user file, creating its folder when needed.
bool WriteUserSettings(const TGlobalBaseProperty& base, const TGlobalMordanaProperty& app, const TWindowBounds& bounds);

// The value formats, for the preferences dialog and the tests.
// "RGB" and the red, green and blue bytes as " %2X" each.
std::string ColourToSettingsText(TColor colour);
// The colour of a value, or Default when the value is too short to hold one.
TColor SettingsTextToColour(const std::string& value, TColor defaultColour);
// A folder with exactly one trailing "\", empty for an empty folder.
std::string FolderToSettingsText(const std::string& folder);
