// The quality-control package edition in the main window: a new document
// installs the edition's menu and shows its toolbars, the toolbar buttons
// and menu items insert through the skin, and saving the tree writes both
// XML reports.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <filesystem>

#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "support/TestPaths.h"
#include "tests/app/gl/MainFormFixture.h"
#include "view/qt/voToolbar97.h"

namespace {

class QCPackageEdition : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    GlobalMordanaProperty().AutoRebuild = false;
    TAssyForm tree;
    tree.InitFeatureTree();
    ASSERT_TRUE(tree.SaveTreeFile(dir.File("QCPackageTree.qvm")));
  }
  QStringList VisibleMenus() const {
    QStringList titles;
    for (QAction* a : form->menuBar()->actions())
      if (a->isVisible()) titles << a->text();
    return titles;
  }
  void Click(const char* name) {
    auto* button = form->findChild<QToolButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    button->click();
    if (IFeatureEditor* editor = form->ActiveDocument()->Document().GetActiveFeatureForm()) editor->AcceptForm();
  }
};

TEST_F(QCPackageEdition, ItsMenuAndToolbarsInsertThroughTheSkinAndSaveWritesTheReports) {
  MakeForm();
  // The window takes the program's edition and folder when it is made.
  GlobalMordanaProperty().Edition = kQCPackageEdition;
  GlobalBaseProperty().ProgramFolder = dir.Path().string() + "/";
  form->resize(1400, 900);
  ShowForm();
  EXPECT_FALSE(form->ToolBarQCPackageTools1->isVisible());
  form->OpenDocument(/*loadDefaultTree=*/true);
  ASSERT_NE(form->ActiveDocument(), nullptr);
  TAssyForm& doc = form->ActiveDocument()->Document();
  EXPECT_TRUE(form->QCPackageMenuShown());
  EXPECT_EQ(VisibleMenus(), (QStringList{"&File", "&Preprocess", "&Align", "&Compare", "&Extract", "&Measure",
                                         "&Report", "&View", "&Help"}));
  for (QWidget* bar : {form->ToolBarQCPackageTools1, form->ToolbarQCPackageFile, form->ToolbarQuorin2})
    EXPECT_TRUE(bar->isVisible()) << bar->objectName().toStdString();

  Click("btnQCSInputFile");
  ASSERT_NE(doc.FindItemOfKind(afSInputFile), nullptr);
  Click("btnQCSScan");
  EXPECT_EQ(doc.FindItemOfKind(afSScan), nullptr) << "a scan and an input file exclude each other";
  // The menu's items are named after their kinds.
  auto* distance = form->findChild<QAction*>(QStringLiteral("afIDistMeasure"));
  ASSERT_NE(distance, nullptr);
  distance->trigger();
  if (IFeatureEditor* editor = doc.GetActiveFeatureForm()) editor->AcceptForm();
  TFeatureTreeItem* measure = doc.FindItemOfKind(afIDistMeasure);
  ASSERT_NE(measure, nullptr);
  EXPECT_EQ(TAssyForm::KindOf(measure->GetParent()), afNMeasures);
  Click("BtnQCNMeasures");
  int32_t folders = 0;
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
    folders += TAssyForm::KindOf(doc.FeatureTree.GetItem(i)) == afNMeasures;
  EXPECT_EQ(folders, 1);
  form->grab().save(QString(testsupport::TestOutputDir()) + "/qc-package-edition.png");

  ASSERT_TRUE(form->SaveFeatureTree(dir.File("macro.qvm")));
  EXPECT_TRUE(std::filesystem::exists(dir.File("macro.qvm")));
  for (const char* report : {"XMLInstantCreated.xml", "XMLTrendCreated.xml"})
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("config/quorin/") + report))) << report;
}

}  // namespace
