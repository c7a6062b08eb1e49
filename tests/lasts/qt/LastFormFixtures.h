#pragma once
// What the tests of the last forms share: a document holding the synthetic
// last of tests/lasts/LastFixtures.h opened from a file, its named curves
// to put on a form's input (the file keeps only the mesh), rays straight
// down onto the last, and a record of a tree file by its kind.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "tests/lasts/LastFixtures.h"

namespace lastformfix {

class TLastDocumentTest : public editfix::TDocumentFormTest {
 protected:
  virtual void RegisterForms() = 0;
  void SetUp() override {
    RegisterForms();
    TDocumentFormTest::SetUp();
    lastfix::MakeLast(last, lastOptions);
    last.SaveToSTLFile(dir.File("last.stl"), nullptr);
    model = OpenFile(dir.File("last.stl"));
  }
  // The last's curves (copies) added to Target.
  void AddLastCurves(TSysModel& target) {
    for (TSysSpline* s : *last.Splines) target.Splines->Add(TSysSpline::CreateCopy(*s, false));
  }
  TSysModel last;
  // Set before SetUp for another shape of the last.
  lastfix::TLastOptions lastOptions;
  TFeatureTreeItem* model = nullptr;
};

// Straight down onto the top of the last at (X, Z).
inline TVector3f Above(float x, float z) { return {x, 100, z}; }
inline TVector3f Down() { return {0, -1, 0}; }

// The bytes of the first record of that group and kind code; empty when
// there is none.
inline std::vector<uint8_t> RecordBytes(const std::vector<uint8_t>& file, uint16_t group, uint16_t code) {
  const size_t at = editfix::RecordAt(file, group, code);
  if (at == 0) return {};
  uint32_t length = 0;
  std::memcpy(&length, &file[at + 2], 4);
  if (at + length > file.size()) return {};
  return {file.begin() + static_cast<std::ptrdiff_t>(at), file.begin() + static_cast<std::ptrdiff_t>(at + length)};
}

inline int CurvesNamed(const TSysModel& m, const std::string& name) {
  int n = 0;
  for (const TSysSpline* s : *m.Splines) n += s->Name == name ? 1 : 0;
  return n;
}

}  // namespace lastformfix
