// Makes the built-in test suite's cavity trees at build time, on Qt's
// offscreen platform:
//   cavity-tree-maker <listing folder> <reference folder> <output folder>
// writes the input models, the stored references and test01.qvm to
// test24.qvm into the output folder (selftest/qt/CavityTreeMakerUnit.h).

#include <QApplication>
#include <cstdio>
#include <exception>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "selftest/qt/CavityTreeMakerUnit.h"
#include "view/ExpressionEval.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <listing folder> <reference folder> <output folder>\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  RegisterDocumentFeatureClasses();
  RegisterFeatureEditorForms();
  RegisterScanForms();
  InitGlobalSymbolTable();
  int result = 0;
  try {
    MakeCavityTrees(argv[1], argv[2], argv[3]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "cavity-tree-maker: %s\n", error.what());
    result = 1;
  }
  FreeGlobalSymbolTable();
  return result;
}
