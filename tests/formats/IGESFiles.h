#pragma once
// IGES files written by hand for the import tests: entities given by type,
// parameter lines and directory fields become the fixed-column file.

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "formats/voIGESImportComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/StringList.h"
#include "support/TempDir.h"

namespace igesfixture {

struct TEntity {
  TEntity(int AType, std::vector<std::string> AP, int AForm = 0, int ASwitch = 0, int AMatrix = 0)
      : Type(AType), P(std::move(AP)), Form(AForm), Switch(ASwitch), Matrix(AMatrix) {}
  int Type = 0;
  // The data of each P line (at most 64 columns); the owner columns are added.
  std::vector<std::string> P;
  int Form = 0;
  // The subordinate switch.
  int Switch = 0;
  int Matrix = 0;
  // Directory fields written as given in place of the numbers (8 columns).
  std::string ParameterField;
};

inline std::string Numbered(std::string Data, char Section, int Number) {
  Data.resize(72, ' ');
  char tail[16];
  std::snprintf(tail, sizeof tail, "%c%07d", Section, Number);
  return Data + tail;
}

// The entity's directory-entry number is 2 i + 1 for the i-th entity.
inline TStringList IGESLines(const std::vector<TEntity>& Entities, const std::string& Global = ",,;") {
  TStringList lines;
  lines.Add(Numbered("TEST FILE", 'S', 1));
  lines.Add(Numbered(Global, 'G', 1));
  int p = 1;
  std::vector<std::string> plines;
  for (size_t i = 0; i < Entities.size(); ++i) {
    const TEntity& e = Entities[i];
    const int de = static_cast<int>(2 * i + 1);
    char buf[128];
    std::string pfield;
    if (e.ParameterField.empty()) {
      std::snprintf(buf, sizeof buf, "%8d", p);
      pfield = buf;
    } else {
      pfield = e.ParameterField;
      pfield.resize(8, ' ');
    }
    std::snprintf(buf, sizeof buf, "%8d%s%8d%8d%8d%8d%8d%8d00%02d0000", e.Type, pfield.c_str(), 0, 1, 0, 0, e.Matrix, 0,
                  e.Switch);
    lines.Add(Numbered(buf, 'D', de));
    std::snprintf(buf, sizeof buf, "%8d%8d%8d%8d%8d%8d%8d%8s%8d", e.Type, 0, 7, int(e.P.size()), e.Form, 0, 0, "LABEL",
                  0);
    lines.Add(Numbered(buf, 'D', de + 1));
    for (const std::string& data : e.P) {
      std::string d = data;
      d.resize(64, ' ');
      std::snprintf(buf, sizeof buf, "%8d", de);
      plines.push_back(Numbered(d + buf, 'P', p++));
    }
  }
  for (const std::string& l : plines) lines.Add(l);
  char t[64];
  std::snprintf(t, sizeof t, "S%07dG%07dD%07dP%07d", 1, 1, int(2 * Entities.size()), p - 1);
  lines.Add(Numbered(t, 'T', 1));
  return lines;
}

inline void WriteIGES(const std::string& FileName, const std::vector<TEntity>& Entities,
                      const std::string& Global = ",,;") {
  IGESLines(Entities, Global).SaveToFile(FileName);
}

// Imports a file into the fixture's model, with the messages recorded.
class TImportTest : public ::testing::Test {
 protected:
  int32_t ImportFile(const std::string& FileName) {
    TvoIGESImportComponentA c;
    c.FileName = FileName;
    c.OModel = &model_;
    const int32_t r = c.Execute();
    message_ = c.MessageText;
    return r;
  }

  TTempDir dir_;
  TRecordingMessageSink sink_;
  TScopedMessageSink scoped_{sink_};
  TSysModel model_;
  std::string message_;
};

}  // namespace igesfixture
