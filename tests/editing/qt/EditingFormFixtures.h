#pragma once
// What the tests of the editing forms share: the first form of a class in a
// document's tree, and a form's picture saved among the test output.

#include <QWidget>
#include <filesystem>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "support/TestPaths.h"

namespace editfix {

template <class T>
T* FirstFormOf(TAssyForm& document) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<T*>(document.FeatureTree.GetItem(i)->GetData())) return f;
  return nullptr;
}

inline void SaveShot(QWidget& widget, const std::string& name) {
  std::filesystem::create_directories(testsupport::TestOutputDir());
  widget.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

}  // namespace editfix
