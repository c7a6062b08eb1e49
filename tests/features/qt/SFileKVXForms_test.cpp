// The body-scanner input-file source's windows: the STL import dialog shown
// modally by the window service during a rebuild, what it shows and stores
// (on Cancel too), and the editor's Browse.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileKVXFeatureUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/FeatureUIServiceQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "features/qt/SFileKVXFeatureFormsUnit.h"
#include "formats/lyFileFormatUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

// Each test gets a document with one input-file feature and a copy of the global settings to put
// back afterwards.
class SFileKVXForms : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // CreateFeatureEditor can make the editor by its class name only after the forms are
    // registered.
    RegisterFeatureEditorForms();
    // A full copy, because Browse writes its folder into the global settings and would otherwise
    // affect later tests.
    saved = GlobalBaseProperty();
    doc.InitFeatureTree();
    feature = dynamic_cast<TSFileKVXFeature*>(doc.AddFeature(afSFileKVX, nullptr, "NONE", false, true));
    ASSERT_NE(feature, nullptr);
  }
  void TearDown() override { GlobalBaseProperty() = saved; }
  // Runs Act on the modal dialog as soon as it shows.
  static void WhenModal(const std::function<void(TSFileKVX_STLimportForm&)>& act) {
    // The timer fires once an event loop runs, which is the dialog's own loop while the caller is
    // blocked. So this must be called before the dialog opens. Act is captured by copy because the
    // timer runs after this function has returned.
    QTimer::singleShot(0, [act] {
      // With another modal window or none, the cast gives null and Act does not run.
      if (auto* dialog = qobject_cast<TSFileKVX_STLimportForm*>(QApplication::activeModalWidget())) act(*dialog);
    });
  }

  TGlobalBaseProperty saved;
  TRecordingMessageSink messages;
  // Declared behind messages, so it is destroyed before the sink it refers to.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TAssyForm doc;
  TSFileKVXFeature* feature = nullptr;
};

TEST_F(SFileKVXForms, ImportDialogShowsTheFeaturesChoiceAndStoresItOnCancel) {
  TSFileKVX_STLimportForm dialog(&doc);
  EXPECT_EQ(dialog.windowTitle().toStdString(), "STL import settings");
  dialog.Bind(feature, "/scans/body.stl");
  dialog.show();
  EXPECT_TRUE(dialog.rbNormal->isChecked());
  // An empty picture name proposes the model's own with ".bmp".
  EXPECT_EQ(dialog.editBitmapFilename->text().toStdString(), "/scans/body.bmp");
  // The name is proposed even in normal mode, but it can be edited only after the Tavor choice.
  EXPECT_FALSE(dialog.editBitmapFilename->isEnabled());
  EXPECT_FALSE(dialog.btnBrowse->isEnabled());
  dialog.rbTavor->click();
  // Saving the picture does not create folders, so the output folder has to exist first. The
  // picture is for viewing and no check depends on it.
  QDir().mkpath(testsupport::TestOutputDir());
  dialog.grab().save(QString(testsupport::TestOutputDir()) + "/stl-import-dialog.png");
  EXPECT_TRUE(dialog.editBitmapFilename->isEnabled());
  EXPECT_TRUE(dialog.lblBitmapFilename->isEnabled());
  dialog.editBitmapFilename->setText(QStringLiteral("/scans/skin.jpg"));
  dialog.btnCancel->click();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  // The dialog reports a rejection, yet both the mode and the name have reached the feature.
  EXPECT_EQ(feature->STLImportMode, sim_TavorBody);
  EXPECT_EQ(feature->TextureBitmapFilename, "/scans/skin.jpg");
  // The next show proposes what was stored.
  TSFileKVX_STLimportForm again(&doc);
  again.Bind(feature, "/scans/body.stl");
  again.show();
  EXPECT_TRUE(again.rbTavor->isChecked());
  // A stored name wins over the proposal, which would be "/scans/body.bmp" for this model.
  EXPECT_EQ(again.editBitmapFilename->text().toStdString(), "/scans/skin.jpg");
  again.rbNormal->click();
  EXPECT_FALSE(again.editBitmapFilename->isEnabled());
  again.btnOk->click();
  EXPECT_EQ(again.result(), QDialog::Accepted);
  EXPECT_EQ(feature->STLImportMode, sim_Normal);
}

TEST_F(SFileKVXForms, TheRebuildAsksThroughTheWindowServiceModally) {
  TQtFeatureUIService service;
  TScopedFeatureUIService scopedService(service);
  TSysModel tetra;
  meshfix::MakeTetrahedron(tetra);
  tetra.SaveToSTLFile(dir.File("cast.stl"), nullptr);
  feature->SetFileName(dir.File("cast.stl"));
  // The loaded mesh goes into the model of the feature's first child item.
  TSysModel* model = doc.GetItemModel(feature->GetTreeItem()->GetFirstChild());
  ASSERT_NE(model, nullptr);
  // Set up before Rebuild, which does not return until the dialog is closed.
  WhenModal([](TSFileKVX_STLimportForm& dialog) { dialog.btnOk->click(); });
  feature->Rebuild();
  EXPECT_TRUE(feature->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(model->Facets.Count, 4);
  // Cancel: nothing loads and nothing is said.
  model->Clear();
  WhenModal([](TSFileKVX_STLimportForm& dialog) { dialog.CancelForm(); });
  feature->Rebuild();
  EXPECT_FALSE(feature->GetRebuildSucceeded());
  // The model was emptied before this run, so zero facets show that nothing was loaded, not that
  // four old ones were kept.
  EXPECT_EQ(model->Facets.Count, 0);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  // The name is the model's own with its ending replaced, and it is still stored after the Cancel.
  EXPECT_EQ(feature->TextureBitmapFilename, dir.File("cast.bmp"));
}

TEST_F(SFileKVXForms, EditorBrowsesAndLoads) {
  std::unique_ptr<IFeatureEditor> made = CreateFeatureEditor(feature->FormClass(), &doc);
  auto* editor = dynamic_cast<TSFileKVXFeatureBaseForm*>(made.get());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->windowTitle().toStdString(), "Open model file");
  editor->SetFeature(feature);
  TSysModel tetra;
  meshfix::MakeTetrahedron(tetra);
  // A PLY model, so this test sets up no answer to an STL import dialog.
  SavePLY(dir.File("cast.ply"), &tetra, nullptr);
  std::string askedDir;
  // Stands in for the file dialog: it notes the folder it was offered and returns true for a
  // chosen file. It refers to locals of this test, so the previous dialog must be put back before
  // the test ends.
  TModelOpenDialog previous = SetModelOpenDialog(
      [&](const std::string& initialDir, const std::string&, const std::string&, std::string& chosen) {
        askedDir = initialDir;
        chosen = dir.File("cast.ply");
        return true;
      });
  GlobalBaseProperty().BrowseDirOpenModel = "/elsewhere";
  editor->show();
  editor->BtnBrowse->click();
  SetModelOpenDialog(previous);
  EXPECT_EQ(askedDir, "/elsewhere");
  EXPECT_EQ(feature->GetFileName(), dir.File("cast.ply"));
  // Browse replaces the start folder with that of the chosen file, in the form FolderSetting gives
  // it.
  EXPECT_EQ(GlobalBaseProperty().BrowseDirOpenModel, FolderSetting(dir.File("cast.ply")));
  // The test never calls Rebuild itself; the click on Browse loads the model.
  EXPECT_TRUE(feature->GetRebuildSucceeded()) << messages.LastText();
  EXPECT_EQ(doc.GetItemModel(feature->GetTreeItem()->GetFirstChild())->Facets.Count, 4);
}

}  // namespace
