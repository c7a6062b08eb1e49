/*
 * Reads and writes the settings lines, each a "#" with a two-digit key, a name, "=" and a value,
 * that fill the two property records. Reading sets defaults first and then lets each file's lines
 * overwrite them, so the file read last wins; lines that cannot be used are collected and reported
 * together at the end. Writing builds the whole text in memory and puts it in place through a
 * temporary file. The reader goes by the two digits and the writer by the full key names, so both
 * have to agree on the numbers.
 */
#include "app/MordanaSettingsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

#include "app/ExceptionHandler.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/CodePage.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"

namespace {

// The key names as the file writes them, each followed by the value.
constexpr const char* kBackgroundColour = "#11 BACKGROUND COLOR =";
// For the reader only the two digits matter; a number changed here needs its case in
// ReadSettingsLines changed too. The reader splits at the first "=", so a name must not hold
// another one before its end.
constexpr const char* kPointCloudColour = "#12 POINTCLOUD COLOR =";
constexpr const char* kShadowColour = "#13 SHADOW COLOR =";
constexpr const char* kTrianglesColour = "#14 TRIANGLES COLOR =";
constexpr const char* kTrianglePointsColour = "#15 TRIANGLE POINTS COLOR =";
constexpr const char* kTriangleEdgesColour = "#16 TRIANGLE EDGES COLOR =";
constexpr const char* kAllowFileReset = "#20 ALLOW FILE RESET =";
constexpr const char* kAutoRebuild = "#21 AUTO REBUILD =";
constexpr const char* kAutoLoad = "#22 AUTO LOAD =";
constexpr const char* kShowModelsDuringRebuild = "#23 SHOW MODELS DURING REBUILD =";
constexpr const char* kExpansionState = "#24 EXPANSION STATE =";
constexpr const char* kBrowseDirOpenModel = "#31 BrowseDirOpenModel =";
constexpr const char* kBrowseDirSaveModel = "#32 BrowseDirSaveModel =";
constexpr const char* kUseAcceleration = "#70 Use acceleration =";
constexpr const char* kLightingType = "#71 Lighting type (lt_POINT, lt_DIRECTIONAL) =";
constexpr const char* kTwoSidedLighting =
    "#72 Two sided lighting (tsl_NONE, tsl_SOFTWARE, tsl_SYMMETRIC_LIGHT, tsl_HARDWARE) =";
constexpr const char* kShowStatistics = "#73 Show visualisation statistics =";
constexpr const char* kWindowLeft = "#80 WINDOWS LEFT =";
constexpr const char* kWindowTop = "#81 WINDOWS TOP =";
constexpr const char* kWindowWidth = "#82 WINDOWS WIDTH =";
constexpr const char* kWindowHeight = "#83 WINDOWS HEIGHT =";

std::string LanguageText(const std::string& key, const std::string& defaultText) {
  // Without a language store the built-in text is used, so a message can be shown in any case.
  TvoMultiLanguageSupport* store = GlobalLanguageSupport();
  return store ? store->Translate(key, defaultText) : defaultText;
}

// A whole decimal integer (an optional "-", then digits, nothing else).
std::optional<int32_t> ParseInteger(const std::string& text) {
  int32_t value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  // from_chars takes no leading blank or "+" and reports a number beyond 32 bits as an error. The
  // test on end refuses trailing text such as "12px".
  if (ec != std::errc() || end != last || text.empty()) return std::nullopt;
  return value;
}

std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // Text of blanks alone becomes empty; past this point the search from the end is sure to find a
  // character.
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A hexadecimal digit as the file's reader has always taken it: anything up
// to '<' counts from '0', anything above from 'A'-10, so a blank counts -16.
int32_t DigitValue(char c) {
  int32_t code = static_cast<unsigned char>(c);
  // '9' gives 57 - 48 = 9, 'A' gives 65 - 55 = 10 and a blank gives 32 - 48 = -16. Lower-case
  // letters land above 15, but IsColourText lets none through from a file.
  return code <= 60 ? code - 48 : code - 55;
}

// Lines are 8-bit text in the code page; a line that is valid UTF-8 beyond
// ASCII was written by a writer that could not narrow a folder name.
std::string LineText(const std::string& raw) {
  // The first byte beyond ASCII settles the encoding for the whole line; pure ASCII is the same in
  // both and needs no conversion.
  for (unsigned char c : raw)
    if (c >= 0x80) return IsValidUtf8(raw) ? raw : Cp1252ToUtf8(raw);
  return raw;
}

std::string FileText(const std::string& text) {
  // Text with a character the code page lacks goes out as UTF-8, which LineText recognises when
  // the line is read again.
  std::optional<std::string> narrow = Utf8ToCp1252(text);
  return narrow ? *narrow : text;
}

// False, with the field as it was, for a name the enumeration lacks.
template <class E>
bool ReadEnumeration(const std::string& value, E& field) {
  // The place in the list is taken as the enumeration's value, so the names must stand in value
  // order from 0. The comparison is exact, including upper and lower case.
  const std::vector<std::string>& names = EnumInfo<E>().Names();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == value) {
      field = static_cast<E>(i);
      return true;
    }
  return false;
}

// "RGB rr gg bb" as the writer writes it: upper-case hexadecimal digits, a
// blank for the high digit of a byte below 16.
bool IsColourText(const std::string& value) {
  // Three letters and three groups of a blank and two digits make 12 characters; text behind them
  // is not looked at.
  if (value.size() < 12 || value.compare(0, 3, "RGB") != 0) return false;
  auto digit = [](char c, bool high) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (high && c == ' '); };
  // These are the places of the high digits, each with its separating blank just before it. "RGB
  // FF  0 C0" passes: the middle byte is a blank and a 0.
  for (size_t pos : {4u, 7u, 10u})
    if (value[pos - 1] != ' ' || !digit(value[pos], true) || !digit(value[pos + 1], false)) return false;
  return true;
}

std::string FolderFromSettings(const std::string& value) {
  std::string folder = value;
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  // A value made of separators alone would be stripped to nothing, so it is returned as it stands;
  // an empty value stays empty. Otherwise the folder ends in exactly one "/", whatever it ended in
  // before.
  return folder.empty() ? value : folder + "/";
}

void ReportProblems(const std::vector<std::string>& problems) {
  // No problems, no warning. Otherwise there is a single warning for all lines of all files read,
  // not one for each line.
  if (problems.empty()) return;
  // The error log keeps them once the warning is gone.
  for (const std::string& p : problems) LogErrorLine(p, std::string());
  std::string text = "Some lines of the settings file could not be read; their settings keep their defaults:";
  for (const std::string& p : problems) text += "\n" + p;
  ShowWarning(text);
}

}  // namespace

std::string UserSettingsFileName() { return UserSettingsFolder() + kSettingsFileName; }

void ResetSettingsDefaults(TGlobalBaseProperty& base, TGlobalMordanaProperty& app) {
  base.BackgroundColour = 0xFFFFFF;
  base.PointCloudColour = 0x000000;
  base.ShadowColour = 0xC0C0C0;
  base.TrianglesColour = 0x707070;
  base.TrianglePointsColour = 0x000000;
  base.TriangleEdgesColour = 0x000000;
  app.AllowFileReset = true;
  app.AutoRebuild = true;
  app.AutoLoad = true;
  app.ShowModelsDuringRebuild = true;
  // Until the user picks a folder the file dialogs start in the home
  // folder: the program folder holds no scans and may not be writable.
  const char* home = std::getenv("HOME");
  // HOME may be unset or empty; then the program folder is used, or the application's directory
  // when that is not set either.
  std::string startFolder = home && *home ? IncludeTrailingSlashW(home)
                                          : (base.ProgramFolder.empty() ? GetApplicationDir() : base.ProgramFolder);
  base.BrowseDirOpenModel = startFolder;
  base.BrowseDirSaveModel = startFolder;
  // All four stay at -1 unless a file sets them.
  app.WindowLeft = -1;
  app.WindowTop = -1;
  app.WindowWidth = -1;
  app.WindowHeight = -1;
  // Fields the file does not hold, set afresh on every read.
  base.BoundaryColour = 0xFF0000;
  // Red is in the lowest byte of a colour, so this is a dark red and 0xFF0000 is blue.
  base.MarkedBoundaryColour = 0x000080;
  base.SplineRadius = 0.1f;
  base.SplineDrawPixels = false;
  base.SplineColour = 0x008000;
  base.SplineDragParameter = -1.0f;
  base.LightAmbient = 0.2f;
  base.LightDiffuse = 1.0f;
  base.LightSpecular = 0.7f;
  base.MaterialAmbient = 0.3f;
  base.MaterialDiffuse = 0.8f;
  base.MaterialSpecular = 0.6f;
  base.MaterialShininess = 100.0f;
}

std::string ColourToSettingsText(TColor colour) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string text = "RGB";
  // Red sits in the lowest byte, so going up from shift 0 gives the order red, green, blue:
  // 0x000080 becomes "RGB 80  0  0".
  for (int shift = 0; shift <= 16; shift += 8) {
    int byte = (colour >> shift) & 0xFF;
    text += ' ';
    // The blank in place of a leading 0 keeps each byte two characters wide, which the reader's
    // fixed places depend on.
    text += byte < 16 ? ' ' : kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

TColor SettingsTextToColour(const std::string& value, TColor defaultColour) {
  // The digits sit at fixed places ("RGB rr gg bb"); a shorter value holds
  // no colour.
  if (value.size() < 12) return defaultColour;
  // The mask makes a blank high digit count as 0: for " 5" the sum is 16 * -16 + 5 = -251, and its
  // low byte is 5.
  auto byteAt = [&](size_t pos) { return (16 * DigitValue(value[pos]) + DigitValue(value[pos + 1])) & 0xFF; };
  return RGBColor(byteAt(4), byteAt(7), byteAt(10));
}

std::string FolderToSettingsText(const std::string& folder) {
  std::string text = folder;
  while (!text.empty() && IsPathSeparator(text.back())) text.pop_back();
  // Only a folder that was empty to begin with is written as nothing. One made of separators
  // alone, such as the root, still gets its "\" and so is not lost on the next read.
  if (text.empty() && folder.empty()) return text;
  return text + "\\";
}

void ReadSettingsLines(const std::string& fileName, TGlobalBaseProperty& base, TGlobalMordanaProperty& app,
                       std::vector<std::string>& problems) {
  // Binary mode leaves line ends as they are; the "\r" is removed below, so files with either kind
  // of line end can be read.
  std::ifstream in(NativePath(fileName), std::ios::binary);
  // A missing file is no problem to report: the values set so far simply stay.
  if (!in) return;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines that do not begin with "#" are passed over silently. The test also ensures at least
    // one character for the substr calls below.
    if (line.empty() || line[0] != '#') continue;
    auto problem = [&](const std::string& what) {
      problems.push_back(fileName + ", line " + std::to_string(lineNumber) + " \"" + LineText(line) + "\": " + what);
    };
    // For "#70 Use acceleration =" this takes "70". A line of only "#" gives empty text, as
    // position 1 is then the end, and is reported as no number. One-digit keys need a leading
    // zero, since "5 " is refused.
    std::optional<int32_t> key = ParseInteger(line.substr(1, 2));
    if (!key) {
      problem("the key is not a number");
      continue;
    }
    // "#00" or "#-1" reads as a number but names no key, and is skipped without a report.
    if (*key <= 0) continue;
    size_t eq = line.find('=');
    // Without its "=" the whole line would be taken for the value.
    if (eq == std::string::npos) {
      problem("the line has no \"=\"");
      continue;
    }
    // Hand-written lines put blanks around the value ("#70 Use
    // acceleration = True"); the writer puts none.
    std::string value = LineText(TrimBlanks(line.substr(eq + 1)));
    // Each value the reader cannot take keeps its key's default.
    auto integer = [&](int32_t low, int32_t high, auto store) {
      std::optional<int32_t> v = ParseInteger(value);
      if (!v)
        problem("the value is not an integer");
      else if (*v < low || *v > high)
        problem("the value is not between " + std::to_string(low) + " and " + std::to_string(high));
      else
        store(*v);
    };
    auto boolean = [&](bool& field) {
      // The spelling must match exactly; "true" or "1" is reported and the field keeps its value.
      if (value == "True" || value == "False")
        field = value == "True";
      else
        problem("the value is neither True nor False");
    };
    auto colour = [&](TColor& field) {
      // Checked first because SettingsTextToColour takes any character for a digit and would turn
      // a damaged value into some colour.
      if (IsColourText(value))
        field = SettingsTextToColour(value, field);
      else
        problem("the value is no colour of the form \"RGB rr gg bb\"");
    };
    auto enumeration = [&](auto& field) {
      if (!ReadEnumeration(value, field)) problem("the value is none of the names the key takes");
    };
    // With -kAny as the lower limit, negative window positions are accepted; the one 32-bit number
    // refused is -2147483648.
    constexpr int32_t kAny = std::numeric_limits<int32_t>::max();
    switch (*key) {
      case 11:
        colour(base.BackgroundColour);
        break;
      case 12:
        colour(base.PointCloudColour);
        break;
      case 13:
        colour(base.ShadowColour);
        break;
      case 14:
        colour(base.TrianglesColour);
        break;
      case 15:
        colour(base.TrianglePointsColour);
        break;
      case 16:
        colour(base.TriangleEdgesColour);
        break;
      case 20:
        boolean(app.AllowFileReset);
        break;
      case 21:
        boolean(app.AutoRebuild);
        break;
      case 22:
        boolean(app.AutoLoad);
        break;
      case 23:
        boolean(app.ShowModelsDuringRebuild);
        break;
      case 24:
        // The limits make the cast lossless: 256 is reported instead of being stored as 0.
        integer(0, 255, [&](int32_t v) { app.ExpansionState = static_cast<uint8_t>(v); });
        break;
      case 31:
        // Any text is taken as a folder, without a look at whether it exists, so the two folder
        // keys never report a problem with their value.
        base.BrowseDirOpenModel = FolderFromSettings(value);
        break;
      case 32:
        base.BrowseDirSaveModel = FolderFromSettings(value);
        break;
      case 70:
        boolean(base.UseAcceleration);
        break;
      case 71:
        enumeration(base.LightingType);
        break;
      case 72:
        enumeration(base.TwoSidedLighting);
        break;
      case 73:
        boolean(app.ShowVisualisationStatistics);
        break;
      case 80:
        integer(-kAny, kAny, [&](int32_t v) { app.WindowLeft = v; });
        break;
      case 81:
        integer(-kAny, kAny, [&](int32_t v) { app.WindowTop = v; });
        break;
      case 82:
        integer(-kAny, kAny, [&](int32_t v) { app.WindowWidth = v; });
        break;
      case 83:
        integer(-kAny, kAny, [&](int32_t v) { app.WindowHeight = v; });
        break;
      // Other numbers pass without a report, so a file with further keys can still be read.
      default:
        break;  // 41 to 49 are recent files, which the File menu does not list
    }
  }
}

bool ReadSettingsFile(const std::string& fileName, TGlobalBaseProperty& base, TGlobalMordanaProperty& app) {
  ResetSettingsDefaults(base, app);
  std::vector<std::string> problems;
  ReadSettingsLines(fileName, base, app, problems);
  ReportProblems(problems);
  // True also when the file is missing or some lines were refused; the caller then has defaults
  // for those.
  return true;
}

bool ReadUserSettings(TGlobalBaseProperty& base, TGlobalMordanaProperty& app) {
  ResetSettingsDefaults(base, app);
  std::vector<std::string> problems;
  std::string programFolder = base.ProgramFolder.empty() ? GetApplicationDir() : base.ProgramFolder;
  // The order sets the priority: a key in the user's file replaces the one from the program
  // folder. A key that is missing or unreadable there keeps the program folder's value, or the
  // default if neither file gives one.
  ReadSettingsLines(programFolder + kSettingsFileName, base, app, problems);
  ReadSettingsLines(UserSettingsFileName(), base, app, problems);
  // Called once after both files, so their problems share one warning; each entry names its file
  // and line.
  ReportProblems(problems);
  return true;
}

std::string SettingsFileText(const TGlobalBaseProperty& base, const TGlobalMordanaProperty& app,
                             const TWindowBounds& bounds) {
  std::string text;
  // Lines are converted one at a time, so a folder name that the code page cannot hold leaves the
  // other lines in the code page.
  auto line = [&](const char* name, const std::string& value) { text += FileText(name + value) + "\r\n"; };
  auto boolean = [](bool b) { return std::string(b ? "True" : "False"); };
  line(kBackgroundColour, ColourToSettingsText(base.BackgroundColour));
  line(kPointCloudColour, ColourToSettingsText(base.PointCloudColour));
  line(kShadowColour, ColourToSettingsText(base.ShadowColour));
  line(kTrianglesColour, ColourToSettingsText(base.TrianglesColour));
  line(kTrianglePointsColour, ColourToSettingsText(base.TrianglePointsColour));
  line(kTriangleEdgesColour, ColourToSettingsText(base.TriangleEdgesColour));
  line(kAllowFileReset, boolean(app.AllowFileReset));
  line(kAutoRebuild, boolean(app.AutoRebuild));
  line(kAutoLoad, boolean(app.AutoLoad));
  line(kShowModelsDuringRebuild, boolean(app.ShowModelsDuringRebuild));
  line(kExpansionState, std::to_string(app.ExpansionState));
  line(kBrowseDirOpenModel, FolderToSettingsText(base.BrowseDirOpenModel));
  line(kBrowseDirSaveModel, FolderToSettingsText(base.BrowseDirSaveModel));
  // No recent-file lines (41 to 49): the File menu keeps no recent files.
  line(kUseAcceleration, boolean(base.UseAcceleration));
  // Name and ReadEnumeration use the same list of names, so what is written here is accepted on
  // the next read.
  line(kLightingType, EnumInfo<TLightingType>().Name(base.LightingType));
  line(kTwoSidedLighting, EnumInfo<TTwoSidedLighting>().Name(base.TwoSidedLighting));
  line(kShowStatistics, boolean(app.ShowVisualisationStatistics));
  // The window's place comes from Bounds, not from the Window fields of app, which hold what was
  // last read.
  line(kWindowLeft, std::to_string(bounds.Left));
  line(kWindowTop, std::to_string(bounds.Top));
  line(kWindowWidth, std::to_string(bounds.Width));
  line(kWindowHeight, std::to_string(bounds.Height));
  return text;
}

bool WriteSettingsFile(const std::string& fileName, const TGlobalBaseProperty& base, const TGlobalMordanaProperty& app,
                       const TWindowBounds& bounds) {
  std::string target = NativePath(fileName);
  std::string text = SettingsFileText(base, app, bounds);
  // Stays false when the target exists but may not be written. That has to be tested explicitly,
  // because rename depends on the folder's permissions and would replace a read-only file.
  bool written = false;
  // A file the user made read-only keeps its settings.
  if (!FileExists(target) || ::access(target.c_str(), W_OK) == 0) {
    // Lies in the target's own folder, so the rename stays within one file system and swaps the
    // file in a single step. A failure while writing leaves the old settings whole.
    std::string temporary = target + ".new";
    {
      // The inner block closes the stream before the file is renamed.
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << text;
      // Pushes the buffered text out now, so that a full disk shows in the stream's state before
      // it is tested.
      out.flush();
      written = static_cast<bool>(out);
    }
    if (written) written = ::rename(temporary.c_str(), target.c_str()) == 0;
    // Leaves no partial ".new" file behind when writing or renaming failed.
    if (!written) ::unlink(temporary.c_str());
  }
  if (!written)
    ShowMessageWide(
        LanguageText("Mordana_MainForm_PrefsSettingNotSaved1", "Preferences settings can not be saved. The") + " " +
        fileName + " " +
        LanguageText("Mordana_MainForm_PrefsSettingNotSaved2",
                     "file is marked read only. Change its Read Only attribute if you wish to save your preferences"));
  return written;
}

bool WriteUserSettings(const TGlobalBaseProperty& base, const TGlobalMordanaProperty& app,
                       const TWindowBounds& bounds) {
  std::error_code ignored;
  // The folder may not exist before the first save. An error is ignored here because
  // WriteSettingsFile then cannot create its file, tells the user and returns false.
  std::filesystem::create_directories(UserSettingsFolder(), ignored);
  return WriteSettingsFile(UserSettingsFileName(), base, app, bounds);
}
