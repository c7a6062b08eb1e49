#pragma once
// What the tests of the editing forms share: a document to insert operation
// forms into (messages recorded), the first form of a class in a document's
// tree, and a form's picture saved among the test output.

#include <gtest/gtest.h>

#include <QWidget>
#include <filesystem>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/ExpressionEval.h"

namespace editfix {

// A fresh document without automatic rebuilds; the value edits evaluate
// what is typed, as in the program. Tests register their forms before
// calling SetUp.
class TDocumentFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    InitGlobalSymbolTable();
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    doc.InitFeatureTree();
  }
  void TearDown() override {
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }

  // The file opened as a source; answers its model node.
  TFeatureTreeItem* OpenFile(const std::string& path) {
    auto* file = doc.AddFileFeatureForm(path);
    return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  // A form of Kind behind After; the messages so far are cleared.
  template <class T>
  T* Insert(TAssyFeature kind, TFeatureTreeItem* after) {
    auto* form = dynamic_cast<T*>(doc.InsertFeature(kind, after, "NONE", false, false, true));
    EXPECT_NE(form, nullptr);
    messages.Clear();
    return form;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm doc;
};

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
