#pragma once
// The binding of the native mesh library, a shared module in the program
// folder that is opened at run time by its full path (never through the
// library search path). The library holds one model and one search cube for
// the whole process and reads the program's vertex and facet records in
// place; its users run one at a time, on one thread.
//
// Every user calls LoadNativeMeshLibrary before each use. The library counts
// as loaded only once it is bound whole and has passed the record handshake;
// after any failure the module is closed again and the next call retries.

#include <string>

#include "native/zeVarOdi.h"

// The bound entry points, named as the library exports them.
struct TzeVarOdiLibrary {
// NOLINTNEXTLINE(bugprone-macro-parentheses): a member's name cannot be parenthesised
#define ZEVARODI_MEMBER(Name) decltype(&::Name) Name = nullptr;
  ZEVARODI_ENTRY_POINTS(ZEVARODI_MEMBER)
#undef ZEVARODI_MEMBER
};

// The module's file name in the program folder.
constexpr const char* kNativeMeshLibraryName = "zeVarOdi.so";

// Loads, binds and checks the library unless it is loaded already.
//
// A missing module or entry point is reported through the message sink
// (caption "Error loading DLL", OK and Cancel): OK raises EAbort, Cancel
// EExternal with the text. A failed handshake raises EExternal directly:
// "Size differences in int,float,doubles or pointers" for a size result, a
// text with the result number for any other, and one on the record layouts
// when an answer value differs.
void LoadNativeMeshLibrary();
// Closes the module and forgets the binding; run at program end.
void UnloadNativeMeshLibrary();
bool NativeMeshLibraryLoaded();
// The bound entry points; all nil while the library is not loaded.
const TzeVarOdiLibrary& NativeMeshLibrary();
// The full path that LoadNativeMeshLibrary opens.
std::string NativeMeshLibraryPath();
