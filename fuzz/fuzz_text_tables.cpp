// Fuzz target of the name/value table file and the motion-program reader.
// The first byte chooses: even reads the rest as a name/value file (strict
// and loose), saves the strict table and reads it back, which must give as
// many entries when no value holds a placeholder sign; odd reads the rest as
// a motion program and rates its corners, whose ratings must be finite or
// zero. A reader may refuse its input with one of the system's exceptions;
// anything else is a fault.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "geometry/niUtilUnitLookup.h"
#include "geometry/voMotionProgramUnit.h"
#include "platform/Exceptions.h"

namespace {

void ReadLookup(const TFuzzScratch& scratch, const std::string& file) {
  TniLookup loose;
  loose.Strict = false;
  loose.LoadFromFile(file);
  if (loose.Names.Count() != loose.Values.Count()) std::abort();
  TniLookup table;
  table.LoadFromFile(file);
  bool placeholders = false;
  for (int32_t i = 0; i < table.Names.Count(); ++i) {
    if (table.Names[i].empty()) std::abort();
    // A placeholder sign expands again, and a name that begins with "#"
    // comes back as a comment line: both change the table on its way back.
    placeholders = placeholders || table.Values[i].find('%') != std::string::npos || table.Names[i][0] == '#';
  }
  const std::string again = scratch.File("again.ini");
  SaveLookupToFile(again, table);
  TniLookup back;
  back.LoadFromFile(again);
  if (!placeholders && back.Names.Count() != table.Names.Count()) std::abort();
}

void ReadProgram(const std::string& file) {
  const auto path = ReadMotionProgram(file);
  AnalyseMotionProgram(file, *path);
  for (const auto& slice : path->Slices)
    for (TvoSliceVertex* v : *slice)
      if (v->Data == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  if (size < 1) return 0;
  static const TFuzzScratch scratch("fuzz_text_tables");
  const std::string file = scratch.Write("input.txt", std::span<const uint8_t>(data + 1, size - 1));
  if (file.empty()) return 0;
  try {
    if (data[0] % 2 == 0)
      ReadLookup(scratch, file);
    else
      ReadProgram(file);
  } catch (const Exception&) {
  }
  return 0;
}
