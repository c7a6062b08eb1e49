#pragma once
// What the tests of the editing forms share: a document to insert operation
// forms into (messages recorded), the first form of a class in a document's
// tree, and a form's picture saved among the test output.

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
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

// A document holding a closed ball of radius kBallRadius about the origin
// as an opened file; Model is its model node. Tests register their forms in
// RegisterForms.
class TBallDocumentTest : public TDocumentFormTest {
 public:
  static constexpr float kBallRadius = 10.0f;

 protected:
  static float Radius(const TSysVertex* v) { return std::sqrt(v->X * v->X + v->Y * v->Y + v->Z * v->Z); }
  virtual void RegisterForms() = 0;
  void SetUp() override {
    RegisterForms();
    TDocumentFormTest::SetUp();
    meshfix::MakeSphere(ball, 3);
    for (TSysVertex* v : ball.Vertices) v->SetPosition({v->X * kBallRadius, v->Y * kBallRadius, v->Z * kBallRadius});
    ball.RecalcNormals(nullptr, true, true);
    ball.SaveToSTLFile(dir.File("ball.stl"), nullptr);
    model = OpenFile(dir.File("ball.stl"));
  }
  TSysModel ball;
  TFeatureTreeItem* model = nullptr;
};

template <class T>
T* FirstFormOf(TAssyForm& document) {
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<T*>(document.FeatureTree.GetItem(i)->GetData())) return f;
  return nullptr;
}

// The offset of the first record of a kind (its group and kind code) in a
// tree file; 0 when there is none. A frame: valid flag (16 bits), length
// (32), group, kind code and version (16 each).
inline size_t RecordAt(const std::vector<uint8_t>& file, uint16_t group, uint16_t code) {
  size_t at = kTreeFileRecordsStart;
  while (at + 12 <= file.size()) {
    uint32_t length = 0;
    uint16_t g = 0, c = 0;
    std::memcpy(&length, &file[at + 2], 4);
    std::memcpy(&g, &file[at + 6], 2);
    std::memcpy(&c, &file[at + 8], 2);
    if (g == group && c == code) return at;
    if (length == 0) return 0;
    at += length;
  }
  return 0;
}

inline void SaveShot(QWidget& widget, const std::string& name) {
  std::filesystem::create_directories(testsupport::TestOutputDir());
  widget.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/" + name));
}

}  // namespace editfix
