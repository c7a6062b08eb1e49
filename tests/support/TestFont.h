#pragma once
// The one font every test binary draws and measures text in, whatever fonts
// the machine has: DejaVu Sans from fonts-dejavu-core, chosen by its files.
// Before anything asks for a font, fontconfig is pointed at a configuration
// whose only font folder holds those files, so that every family a test or
// the code under test names ("Arial", "Times New Roman", "MS Sans Serif")
// resolves to it. Without the package the machine's fonts stay in use and a
// warning says so.

#include <string>

namespace testsupport {

// The regular face's file; empty when the package is missing.
const std::string& TestFontFile();
// The family the fixed files hold.
inline const char* TestFontFamily() { return "DejaVu Sans"; }

}  // namespace testsupport
