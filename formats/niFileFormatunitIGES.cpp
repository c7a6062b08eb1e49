// The IGES file of a model's surface and curve objects, and its import
// through the import component.

#include <cstdio>
#include <ctime>
#include <string>

#include "formats/niFileFormatunit.h"
#include "formats/voIGESImportComponentA.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace {

// Resizing cuts as well as fills: longer text loses its tail, so the result is exactly Width
// characters. The fixed Hollerith counts in SaveModelToIGES (58H, 68H) rely on that for any file
// name.
std::string Padded(std::string Text, size_t Width) {
  Text.resize(Width, ' ');
  return Text;
}

// The global section's Hollerith count is of characters as written: every
// character outside printable ASCII becomes one "_".
std::string AsciiUpperName(const std::string& Path) {
  const size_t slash = Path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? Path : Path.substr(slash + 1);
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) {
      // One "_" per UTF-8 character: skip its continuation bytes.
      while (i + 1 < name.size() && (static_cast<unsigned char>(name[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
    } else if (c < 32 || c == 127) {
      out += '_';
    } else {
      out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
  }
  return out;
}

// An IGES line is 80 columns: the data cut or filled to 72, then the section letter and a
// seven-digit number. Section 'G' with number 3 ends the line in "G0000003".
std::string Numbered(const std::string& Data, char Section, int32_t Number) {
  char tail[16];
  std::snprintf(tail, sizeof tail, "%c%07u", Section, static_cast<unsigned>(Number));
  return Padded(Data, 72) + tail;
}

// Gives 13 characters, six digits, a point and six digits, which the "13H" count before it in the
// global section depends on. tm_year counts from 1900, so 124 % 100 writes 24.
std::string WritingTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d%02d%02d.%02d%02d%02d", t.tm_year % 100, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return buf;
}

}  // namespace

void SaveModelToIGES(const std::string& FileName, TSysModel* Model) {
  if (Model->SysObjects->ObjectCount == 0 && Model->Vertices.Count > 0)
    throw Exception("Cannot save triangle model to IGES file");
  TStringList lines;
  lines.Add(Numbered("QUORIN IGES FILE", 'S', 1));
  // The first entry is 5 characters of ",,58H" plus 58 of text, hence the width 63. The file name
  // entry takes 3 + 68 + 1 = 72 columns, so it fills its line and has no room for more.
  const std::string global[7] = {
      Padded(",,58H" + Padded("IGES", 58), 63) + ",",
      "68H" + Padded(AsciiUpperName(FileName), 68) + ",",
      "58H" + Padded(" QUORIN", 58) + ",",
      "1H4,  32,  38,   6, 308,  15,",
      "58H" + std::string(58, ' ') + ",",
      "    1.000000, 2, 2HMM,,,13H" + WritingTime() + ",",
      "    0.000010,,, 6HQUORIN,10,0;",
  };
  for (int32_t i = 0; i < 7; ++i) lines.Add(Numbered(global[i], 'G', i + 1));
  // Starts at 8, the index just behind the one 'S' and seven 'G' lines. The same three variables
  // pass through the objects in list order, and the terminator takes dNext - 1 and pNext - 1 as
  // its totals; without objects both are 0.
  int32_t dInsert = lines.Count();
  int32_t dNext = 1;
  int32_t pNext = 1;
  for (TSysObject* o : *Model->SysObjects) o->WriteIGES(lines, dInsert, dNext, pNext, /*Dependent=*/false);
  char terminate[64];
  std::snprintf(terminate, sizeof terminate, "S%07uG%07uD%07uP%07u", 1u, 7u, static_cast<unsigned>(dNext - 1),
                static_cast<unsigned>(pNext - 1));
  lines.Add(Numbered(terminate, 'T', 1));
  // The lines are gathered in memory first, so an exception from an object leaves a file already
  // on disk as it was.
  lines.SaveToFile(NativePath(FileName));
}

int32_t LoadModelFromIGES(const std::string& FileName, TSysModel* Model, TGauge* Gauge, std::string* ErrorText) {
  TvoIGESImportComponentA import;
  import.FileName = FileName;
  import.OModel = Model;
  import.ProgressGauge = Gauge;
  // The result goes back unchanged: LoadModelFromFile takes anything but 0 as a failure and raises
  // the message text.
  const int32_t result = import.Execute();
  if (ErrorText) *ErrorText = import.MessageText;
  return result;
}
