#pragma once
// Names that users type or that order files carry become file and folder
// names below fixed folders (the order folder, the company folders of the
// simple save). Such a name must stay one name inside its folder: a
// separator, a "..", a drive or a control character would make the program write
// somewhere else, so those names are refused with a message saying why.

#include <string>
#include <string_view>

#include "platform/Exceptions.h"

WB_DECLARE_EXCEPTION(EUnsafeName, Exception);

// True when Name can stand as one file or folder name: no "/" or "\", no
// "..", not ".", no control character.
bool IsSafeNamePart(std::string_view name);
// Raises EUnsafeName naming What ("reference", "operator") when the name is
// not safe.
void CheckNamePart(const std::string& name, const std::string& what);
