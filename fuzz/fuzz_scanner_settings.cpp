// Fuzz target of the scanner's small XML files: the first byte chooses the
// scan server's settings file (read for the scanner name) or the scanner
// list (read, written and read again: the names must come back as they
// were). The rest is the file, written to a scratch file since the readers
// take file names. A reader may refuse its input with one of the system's
// exceptions; anything else (a crash, an out-of-bounds read, a foreign
// exception) is a fault.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/Exceptions.h"
#include "scanner/settings/qeXMLScanSettingsUnit.h"
#include "scanner/settings/qeXMLScannerListUnit.h"

namespace {

// A name of blanks alone is stored as an empty element, which reads as
// empty.
std::string Stored(const std::string& name) {
  return name.find_first_not_of(" \t\r\n") == std::string::npos ? std::string() : name;
}

bool SameList(const TqeXMLScannerListFile& a, const TqeXMLScannerListFile& b) {
  if (a.ScannerNames.size() != b.ScannerNames.size() || Stored(a.DefaultScannerName) != Stored(b.DefaultScannerName))
    return false;
  for (size_t i = 0; i < a.ScannerNames.size(); ++i)
    if (Stored(a.ScannerNames[i]) != Stored(b.ScannerNames[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  QuietMessages();
  static TFuzzScratch scratch("fuzz_scanner_settings");
  const std::string file = scratch.Write("input.xml", std::span<const uint8_t>(data + 1, size - 1));
  if (file.empty()) return 0;
  if (data[0] % 2 == 0) {
    try {
      (void)ReadScanServerScannerName(file);
    } catch (const Exception&) {
      // Refused with a message that names the file.
    }
    return 0;
  }
  TqeXMLScannerListFile list;
  std::string error;
  list.LoadListFile(file, error);
  list.ReadFromXML("1.0");
  const std::string written = scratch.File("written.xml");
  list.SaveListFile(written);
  TqeXMLScannerListFile again;
  if (!again.LoadListFile(written, error)) std::abort();
  again.ReadFromXML("1.0");
  if (!SameList(list, again)) std::abort();
  return 0;
}
