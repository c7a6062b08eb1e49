#pragma once
// Where the ID-tag and text/logo forms find the TrueType file of their font.
// Two machine-wide values under SOFTWARE\Quorin\Fonts cache what a search of
// the settings store found: "font directory" (the folder the font key's
// file names are relative to) and "font registry key" (the key whose values
// map face names to files). An empty stored value counts as absent and is
// searched again, and a search that finds nothing stores nothing, so a font
// installed later is still found. Paths are plain strings of any length.
//
// Faces are named the way the font key names them: "<family> (TrueType)",
// or "<family> <style> (TrueType)" as the faces fontconfig lists are named
// ("DejaVu Sans Book (TrueType)"); a face is matched by family and style.

#include <string>
#include <vector>

// The key of the two cached values, below the machine-wide store.
extern const char* const ShellFontsKeyPath;
extern const char* const ShellFontDirectoryValue;
extern const char* const ShellFontRegistryKeyValue;

// A font as the forms keep it: family name and the two style bits that
// decide the face.
struct TShellFontFace {
  std::string Name;
  bool Bold = false;
  bool Italic = false;
};

// The value names a face may carry in the font key, best first: the exact
// family name, then the family with its style as fontconfig and other font
// lists spell it; a styled face falls back to the family's upright face.
std::vector<std::string> ShellFontValueNames(const TShellFontFace& Face);

// The stored "font registry key" when it is not empty; otherwise the first
// key below SOFTWARE holding a value named for the face, stored for the next
// time. Empty when none is found (and then nothing is stored).
std::string FindFontRegistryKey(const TShellFontFace& Face);

// The stored "font directory" when it is not empty; otherwise (with
// TrySystemFolder) the folder of the face's file that fontconfig names, or
// the folder of a value below SOFTWARE whose data ends in
// "fonts\<family>.ttf"; a folder found is stored. Empty when none is found.
// A folder answered ends in a separator.
std::string FindFontDirectory(const TShellFontFace& Face, bool TrySystemFolder);

// The face's file: Directory joined with the data of the value named for the
// face in RegistryKey (the data itself when it is a full path). False, with
// Path empty, when the key is empty or holds no such value.
bool GetFontFilePath(const std::string& Directory, const std::string& RegistryKey, const TShellFontFace& Face,
                     std::string& Path);

// Stores Directory as "font directory" ("Save" on the form); an empty text
// removes the stored value so that the next lookup searches again. False
// when the store cannot be written.
bool WriteFontKey(const std::string& Directory);
