/*
 * Shows the model node's editor and the load-file editor through their features, works the
 * controls by clicks, keys and typed text, then reads the model, the feature and the labels. The
 * two editors differ: the model node's controls write into the model at once, while the load-file
 * editor holds changed settings until Apply or OK. The fixtures register the editor windows and
 * set up the symbol table that typed expressions need, and the load-file tests replace the Browse
 * dialog by a scripted answer so that nothing waits for a user.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "features/FeatureTestSupport.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/PModelFeatureBaseFormUnit.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

using feature_test::TTestDocument;
using feature_test::WriteBinarySTL;

// The Browse dialog answers from a script and notes that it was asked.
class TScriptedOpenDialog {
 public:
  // Installs a callback that captures this, so the object must stay in place while the hook is
  // set; the destructor puts the previous dialog back.
  TScriptedOpenDialog()
      : previous_(SetModelOpenDialog([this](const std::string& dir, const std::string& file,
                                            const std::string& filterText, std::string& chosen) {
          ++asked;
          filter = filterText;
          initialDir = dir;
          initialFile = file;
          // An empty answer acts as a cancelled dialog: false, with chosen left as it was.
          if (answer.empty()) return false;
          chosen = answer;
          return true;
        })) {}
  ~TScriptedOpenDialog() { SetModelOpenDialog(previous_); }
  int asked = 0;
  std::string answer, initialDir, initialFile, filter;

 private:
  TModelOpenDialog previous_;
};

class Editors : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // Both this and the symbol table come before a test body runs: ShowForm needs a registered
    // editor to show, and the value edits evaluate what is typed.
    RegisterFeatureEditorForms();
    InitGlobalSymbolTable();
  }
  void TearDown() override { FreeGlobalSymbolTable(); }
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTestDocument document;
};

// ---- The model node's editor

TEST_F(Editors, ModelNodeControlsChangeTheModelAtOnce) {
  TPModelFeature node(&document);
  TSysModel& model = *node.GetModel();
  model.SmoothAngle = 40;
  auto* editor = dynamic_cast<TPModelFeatureBaseForm*>(node.ShowForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(editor->ChBoxEnableSmoothShading->isChecked());
  EXPECT_EQ(editor->TrackBarSmoothAngle->value(), 40);
  EXPECT_EQ(editor->LabelSmoothAngle->text(), "40");
  const int redraws = document.redraws;

  editor->ChBoxShowTriangleEdges->click();
  EXPECT_EQ(model.DisplayFlags & 0x02, 0x02);
  // The sizes are value edits: what is typed is evaluated.
  editor->EditSizeTriangleEdges->selectAll();
  // Replaces the selected text. 2*3 is evaluated to 6 while typing, with no Enter needed.
  editor->EditSizeTriangleEdges->insert("2*3");
  EXPECT_EQ(model.EdgeLineWidth, 6);
  // Steps from 6 to 7 and leaves the cursor after the 7, which is why the next insert makes 70.
  // The model then holds the bound 9 while the field reports its text as invalid.
  PressKey(editor->EditSizeTriangleEdges, Qt::Key_Up);
  EXPECT_EQ(model.EdgeLineWidth, 7);
  editor->EditSizeTriangleEdges->insert("0");  // "70": above 9, the bound
  EXPECT_EQ(model.EdgeLineWidth, 9);
  EXPECT_FALSE(editor->EditSizeTriangleEdges->TextValid());
  if (const char* dir = std::getenv("WB_SHOT_DIR")) editor->grab().save(QDir(dir).filePath("model-node-editor.png"));
  editor->TrackBarTransparencyLevel->setValue(30);
  EXPECT_EQ(model.TransparencyLevel, 30);
  // The third choice, index 2, stores 4: the colour mode is mapped from the index and not equal to
  // it, whereas the transparency mode below gets its index 1 as it is.
  editor->RadioGroupColors->findChildren<QRadioButton*>()[2]->click();
  EXPECT_EQ(model.ColorFlags, 4);
  editor->RadioGroupTransparencyMode->findChildren<QRadioButton*>()[1]->click();
  EXPECT_EQ(model.TransparencyMode, 1);
  editor->chboxPatchwireframe->click();
  EXPECT_EQ(model.ObjectDisplayFlags & 0x04, 0);
  editor->ChBoxShowAsWireframe->click();
  EXPECT_TRUE(node.ShowAsWireframe);
  editor->ChBoxShowSplines->setChecked(false);
  EXPECT_FALSE(model.Splines->Visible);
  EXPECT_GT(document.redraws, redraws);
  EXPECT_EQ(model.RenderInvalid, 1);

  // Smooth shading remembers its angle.
  editor->ChBoxEnableSmoothShading->click();
  // Switching off writes 0 to the model, so the 40 must be kept by the editor. Switching on writes
  // it back.
  EXPECT_EQ(model.SmoothAngle, 0);
  EXPECT_FALSE(editor->TrackBarSmoothAngle->isEnabled());
  editor->ChBoxEnableSmoothShading->click();
  EXPECT_EQ(model.SmoothAngle, 40);
  EXPECT_EQ(editor->LabelSmoothAngle->text(), "40");

  // Without scan data there are no point normals to show.
  EXPECT_FALSE(editor->ChBoxShowPointNormals->isEnabled());

  // Cancel takes back nothing that was shown.
  editor->BtnCancel->click();
  // The controls have already written to the model, so Cancel closes the window and 30 and 4 stay.
  EXPECT_FALSE(editor->isVisible());
  EXPECT_EQ(model.TransparencyLevel, 30);
  EXPECT_EQ(model.ColorFlags, 4);
}

TEST_F(Editors, ModelNodeSmoothShadingWithoutAnAngleSeen) {
  TPModelFeature node(&document);
  node.GetModel()->SmoothAngle = 0;
  auto* editor = dynamic_cast<TPModelFeatureBaseForm*>(node.ShowForm());
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->ChBoxEnableSmoothShading->isChecked());
  editor->ChBoxEnableSmoothShading->click();
  // The editor has never seen an angle other than 0, so there is none to bring back and ticking
  // the box leaves the model at 0.
  EXPECT_EQ(node.GetModel()->SmoothAngle, 0);
  EXPECT_EQ(editor->RememberedSmoothAngle(), 0);
  // An unknown colouring mode leaves the choice alone.
  node.GetModel()->ColorFlags = 3;
  // Index 1 is set by hand first; the mode 3 matches none of the choices, so refreshing must leave
  // 1 in place rather than reset it.
  editor->RadioGroupColors->SetItemIndex(1);
  editor->GetSettingsFromFeature();
  EXPECT_EQ(editor->RadioGroupColors->GetItemIndex(), 1);
}

TEST_F(Editors, FeaturesWithoutAnEditorRegisterTheEditorsTexts) {
  TPModelFeature node(&document);
  TSFileFeature file(&document);
  node.RegisterLanguageKeys("");
  file.RegisterLanguageKeys("");
  auto registered = [&](const std::string& key) {
    return std::find(document.registered.begin(), document.registered.end(), key) != document.registered.end();
  };
  EXPECT_TRUE(registered("Mordana_PModelFBF_Accelerated"));
  EXPECT_TRUE(registered("Mordana_SFileFBF_UnknownFormat"));
  EXPECT_EQ(node.GetForm(), nullptr);
}

// ---- The load-file source's editor

class FileEditor : public Editors {
 protected:
  FileEditor() : feature(&document) { feature.SetOutputModel(&model); }
  TSFileFeatureBaseForm* Show() {
    auto* editor = dynamic_cast<TSFileFeatureBaseForm*>(feature.ShowForm());
    QApplication::processEvents();
    return editor;
  }
  std::string File(const std::string& name) const { return dir.File(name); }
  // The order matters at the end: members are destroyed in reverse, so the dialog hook is removed
  // first, the feature goes before the model it writes to, and the folder goes last.
  TTempDir dir;
  TSysModel model;
  TSFileFeature feature;
  TScriptedOpenDialog dialog;
};

TEST_F(FileEditor, ANewSourceBrowsesByItselfAndLoadsTheChosenFile) {
  WriteBinarySTL(File("ear.stl"), 12);
  dialog.answer = File("ear.stl");
  GlobalBaseProperty().BrowseDirOpenModel = "/start";
  TSFileFeatureBaseForm* editor = Show();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(dialog.asked, 1);
  EXPECT_EQ(dialog.initialDir, "/start");
  // Finding the text at position 0 is a starts-with test. The pairs of name and patterns split by
  // | become Qt filters, so *.stl;*.dfm turns into (*.stl *.dfm and so on.
  EXPECT_EQ(dialog.filter.rfind("All model files|*.stl;*.dfm;", 0), 0u);
  const QStringList filters = ModelDialogFilters(dialog.filter);
  EXPECT_EQ(filters.value(0).left(31), "All model files (*.stl *.dfm *.");
  EXPECT_EQ(filters.value(1), "STL binary (*.stl)");
  EXPECT_TRUE(filters.contains("TBS file (*.tbs)"));
  EXPECT_EQ(feature.GetFileName(), File("ear.stl"));
  EXPECT_EQ(model.Facets.Count, 12);
  EXPECT_EQ(feature.GetState(), rsBuilt);
  EXPECT_FALSE(editor->isVisible());  // OK closed it
  EXPECT_EQ(GlobalBaseProperty().BrowseDirOpenModel, dir.Path().string());

  // Shown again with a name, it does not browse.
  editor = Show();
  EXPECT_EQ(dialog.asked, 1);
  EXPECT_TRUE(editor->UpdateTimer->isActive());
  EXPECT_EQ(editor->LabelElementCount->text(), "Triangles : 12");
  editor->Hide();
  EXPECT_FALSE(editor->UpdateTimer->isActive());
}

TEST_F(FileEditor, TheElementLabelTrustsOnlyABinarySTLThatFitsItsCount) {
  WriteBinarySTL(File("good.stl"), 3);
  std::ofstream(File("text.stl")) << "solid x\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n"
                                     "   vertex 1 0 0\n   vertex 0 1 0\n  endloop\n endfacet\nendsolid x\n";
  // Four bytes, shorter than the 84 that a binary STL needs for its header and count.
  std::ofstream(File("short.stl")) << "tiny";
  std::ofstream(File("z3only.z3")) << std::string(100, 'z');
  std::ofstream(File("cloud.pts")) << "0 0 0\n";
  std::ofstream(File("scene.wrl")) << "#VRML V2.0 utf8\n";
  std::ofstream(File("data.xyz")) << "1\n";
  feature.SetFileName(File("good.stl"));
  TSFileFeatureBaseForm* editor = Show();
  ASSERT_NE(editor, nullptr);
  // A count appears for the binary STL, a bare "Points" for the point cloud, and an empty label
  // for known formats whose count is not given. z3only.stl is absent but z3only.z3 exists, so its
  // label is empty too, while missing.stl has neither and is reported.
  const struct {
    const char* name;
    const char* label;
  } cases[] = {
      {"good.stl", "Triangles : 3"},
      {"text.stl", ""},
      {"short.stl", ""},
      {"z3only.stl", ""},
      {"cloud.pts", "Points"},
      {"scene.wrl", ""},
      {"data.xyz", "Unknown file format!"},
      {"missing.stl", "File does not exist"},
  };
  for (const auto& c : cases) {
    editor->EditSFile->setText(QString::fromStdString(File(c.name)));
    // Called directly, so the label is refreshed without waiting for the timer.
    editor->UpdateTimerTimer();
    EXPECT_EQ(editor->LabelElementCount->text().toStdString(), c.label) << c.name;
  }
  EXPECT_EQ(messages.Count(), 0u);
}

// The folder steps as a.stl, b.stl, c.STL: the upper-case extension counts and notes.txt does not.
// From position 1 the keys lead to c, round to a, back round to c and then to b. They go to
// different controls, so stepping must not depend on the file name field having the focus.
TEST_F(FileEditor, PageKeysStepThroughTheFolderWithWrapAround) {
  for (const char* name : {"a.stl", "b.stl", "c.STL"}) WriteBinarySTL(File(name), 1);
  std::ofstream(File("notes.txt")) << "x";
  const auto cwd = std::filesystem::current_path();
  feature.SetFileName(File("b.stl"));
  TSFileFeatureBaseForm* editor = Show();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->SteppingPosition(), 1);
  PressKey(editor->EditSFile, Qt::Key_PageDown);
  EXPECT_EQ(feature.GetFileName(), File("c.STL"));
  EXPECT_EQ(feature.GetState(), rsBuilt);
  EXPECT_FALSE(editor->BtnApply->isEnabled());
  PressKey(editor->ChBoxSwapNormals, Qt::Key_PageDown);  // past the last: the first
  EXPECT_EQ(feature.GetFileName(), File("a.stl"));
  PressKey(editor->BtnOK, Qt::Key_PageUp);  // before the first: the last
  EXPECT_EQ(feature.GetFileName(), File("c.STL"));
  PressKey(editor->EditSFile, Qt::Key_PageUp);
  EXPECT_EQ(feature.GetFileName(), File("b.stl"));
  // The stepped file carries its folder; the process's folder stays.
  EXPECT_EQ(std::filesystem::current_path(), cwd);
  EXPECT_TRUE(editor->isVisible());
}

TEST_F(FileEditor, AChangeEnablesApplyAndApplyDisablesIt) {
  WriteBinarySTL(File("a.stl"), 2);
  feature.SetFileName(File("a.stl"));
  feature.Rebuild();
  TSFileFeatureBaseForm* editor = Show();
  ASSERT_NE(editor, nullptr);
  editor->BtnApply->click();
  EXPECT_FALSE(editor->BtnApply->isEnabled());
  EXPECT_TRUE(editor->GroupSettings->GetCollapsed());  // folded at the first show
  editor->GroupSettings->SetCollapsed(false);
  editor->ChBoxRepairModel->click();
  EXPECT_TRUE(editor->BtnApply->isEnabled());
  // The click changed the check box alone; the feature gets the value with Apply.
  EXPECT_FALSE(feature.RepairModel);
  editor->BtnApply->click();
  EXPECT_TRUE(feature.RepairModel);
  EXPECT_FALSE(editor->BtnApply->isEnabled());
  // Cancel gives the controls the feature's values back.
  editor->ChBoxSwapNormals->click();
  editor->BtnCancel->click();
  // Neither side keeps the tick: the feature never received it and the box was set back.
  EXPECT_FALSE(feature.SwapNormals);
  EXPECT_FALSE(editor->ChBoxSwapNormals->isChecked());
}

TEST_F(FileEditor, FoldingAGroupReLaysTheEditor) {
  WriteBinarySTL(File("a.stl"), 2);
  feature.SetFileName(File("a.stl"));
  TSFileFeatureBaseForm* editor = Show();
  ASSERT_NE(editor, nullptr);
  TvoGroup* settings = editor->GroupSettings;
  EXPECT_EQ(settings->height(), 32);
  EXPECT_FALSE(editor->GroupFileName->GetCollapsed());
  EXPECT_EQ(editor->GroupFileName->height(), editor->GroupFileName->ExpandedHeight());
  const int foldedHeight = editor->height();
  // Both baselines are taken while folded. Opening the group must raise the window height and move
  // OK down by the same amount, the expanded height less the folded 32.
  const int okTop = editor->BtnOK->y();
  settings->SetCollapsed(false);
  QApplication::processEvents();
  const int grown = settings->ExpandedHeight() - 32;
  EXPECT_GT(grown, 5 * editor->ChBoxSwapNormals->height() - 1);
  EXPECT_EQ(settings->height(), settings->ExpandedHeight());
  EXPECT_EQ(editor->height(), foldedHeight + grown);
  EXPECT_EQ(editor->BtnOK->y(), okTop + grown);
  EXPECT_TRUE(editor->ChBoxRepairModel->isVisible());
  EXPECT_GE(editor->ChBoxRepairModel->geometry().bottom(), 32);
  EXPECT_LE(editor->ChBoxRepairModel->geometry().bottom(), settings->height());
  const char* dir = std::getenv("WB_SCREENSHOT_DIR");
  if (dir && *dir) editor->grab().save(QString::fromLocal8Bit(dir) + "/load-file-editor.png");
  settings->SetCollapsed(true);
  QApplication::processEvents();
  EXPECT_EQ(editor->height(), foldedHeight);
  if (dir && *dir) editor->grab().save(QString::fromLocal8Bit(dir) + "/load-file-editor-folded.png");
}

}  // namespace
