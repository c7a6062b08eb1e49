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
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "skins/qt/QCPackageSkinUnit.h"
#include "support/TestPaths.h"
#include "tests/app/gl/MainFormFixture.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

class QCPackageEdition : public TMainFormFixture {
 protected:
  void SetUp() override {
    TMainFormFixture::SetUp();
    // With automatic rebuilding off, inserting a feature computes nothing by itself, so a test
    // that needs geometry calls RebuildItem.
    GlobalMordanaProperty().AutoRebuild = false;
    // A freshly initialised tree stands in as the edition's template. It is written to the test's
    // own folder, which both tests later set as ProgramFolder before they open a document with
    // loadDefaultTree.
    TAssyForm tree;
    tree.InitFeatureTree();
    ASSERT_TRUE(tree.SaveTreeFile(dir.File("QCPackageTree.qvm")));
  }
  // Hidden menus stay in the menu bar's action list, so they are filtered out here. The order is
  // the bar's own, and the texts keep their "&" shortcut marks, which the expected list must
  // therefore contain.
  QStringList VisibleMenus() const {
    QStringList titles;
    for (QAction* a : form->menuBar()->actions())
      if (a->isVisible()) titles << a->text();
    return titles;
  }
  // Presses a toolbar button by its object name and, if that opens a feature editor, accepts it,
  // so that the next click starts with no editor open. Needs an active document. The ASSERT leaves
  // only this helper: a missing button marks the test as failed, but the caller runs on.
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
  // Taken before any document exists, so that the visibility checks below prove that opening the
  // document brought the toolbar up.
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
  // Triggered directly and not through Click, so the editor it may open has to be accepted here as
  // well.
  distance->trigger();
  if (IFeatureEditor* editor = doc.GetActiveFeatureForm()) editor->AcceptForm();
  TFeatureTreeItem* measure = doc.FindItemOfKind(afIDistMeasure);
  ASSERT_NE(measure, nullptr);
  // The test added no measures folder itself, so this parent shows that the insertion put the
  // distance under one.
  EXPECT_EQ(TAssyForm::KindOf(measure->GetParent()), afNMeasures);
  Click("BtnQCNMeasures");
  // Each comparison adds 0 or 1. The button above asked for a measures folder while one was
  // already there, so a count of 2 would mean that it made a duplicate.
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

TEST_F(QCPackageEdition, AfterAPlaneExtractionWithoutAModelTheNextClickInTheViewPicksIt) {
  MakeForm();
  GlobalMordanaProperty().Edition = kQCPackageEdition;
  GlobalBaseProperty().ProgramFolder = dir.Path().string() + "/";
  form->resize(1000, 700);
  ShowForm();
  form->OpenDocument(/*loadDefaultTree=*/true);
  ASSERT_NE(form->ActiveDocument(), nullptr);
  TAssyForm& doc = form->ActiveDocument()->Document();
  WaitForView(form->ActiveDocument());
  // The cast doubles as a check that the edition number chose this skin; the picking state read
  // below exists on it.
  auto* skin = dynamic_cast<TQCPackageSkin*>(doc.GetSkin());
  ASSERT_NE(skin, nullptr);
  Click("btnQCSInputFile");
  TFeatureTreeItem* input = doc.FindItemOfKind(afSInputFile);
  ASSERT_NE(input, nullptr);
  auto* file = dynamic_cast<IFileSourceForm*>(input->GetData());
  ASSERT_NE(file, nullptr);
  file->SetFileName(WriteSphere("part.stl"));
  // The file name alone gives the node no model while automatic rebuilding is off. Without this
  // call the model checks below would have nothing to find.
  doc.RebuildItem(input);
  TFeatureTreeItem* model = QCModelNodeOf(input);
  ASSERT_NE(model, nullptr);
  ASSERT_NE(doc.GetItemModel(model), nullptr);
  // Brings the sphere into the frame, so that the coarse search for a point on it further down can
  // hit it.
  doc.GetView()->ZoomToModels({doc.GetItemModel(model)}, 0.0f, 1.0f);
  // The condition never becomes true, so this simply lets events run for the whole 300 ms and the
  // view can redraw.
  WaitUntil([] { return false; }, 300);

  // Nothing selected: the extraction has no model and waits for a click.
  doc.DeselectAll();
  Click("btnQCIPlaneExtract");
  EXPECT_EQ(doc.FindItemOfKind(afIPlaneExtract), nullptr);
  EXPECT_TRUE(skin->PickingPlaneModel());
  // A place in the view where the model is drawn.
  int32_t x = -1, y = -1;
  // Tries the 15 by 15 inner points of a 16-part grid, never the left or top edge. In a view 800
  // wide, i = 1 gives x = 50 and i = 15 gives x = 750. Both loops stop once x is no longer
  // negative, so x and y keep the first hit.
  const int32_t w = doc.GetView()->GetWidth(), h = doc.GetView()->GetHeight();
  for (int32_t j = 1; j < 16 && x < 0; ++j)
    for (int32_t i = 1; i < 16 && x < 0; ++i)
      if (doc.PickItemAt(w * i / 16, h * j / 16) == model) x = w * i / 16, y = h * j / 16;
  ASSERT_GE(x, 0) << "the model is drawn somewhere in the view";
  // The press alone makes the pick; no release is sent.
  doc.GLWinMouseDown(mbLeft, {}, x, y);
  // One successful pick ends the waiting state, so a further click would not add another plane.
  EXPECT_FALSE(skin->PickingPlaneModel());
  TFeatureTreeItem* plane = doc.FindItemOfKind(afIPlaneExtract);
  ASSERT_NE(plane, nullptr) << "the click added the plane extraction";
  ASSERT_NE(plane->GetParent(), nullptr);
  EXPECT_EQ(TAssyForm::KindOf(plane->GetParent()), afNGeometricFeatures);
  auto* planeSelection = form->findChild<QToolButton*>(QStringLiteral("BtnOSelectionPlane"));
  ASSERT_NE(planeSelection, nullptr);
  EXPECT_TRUE(planeSelection->isChecked()) << "the plane selection is on";
  form->grab().save(QString(testsupport::TestOutputDir()) + "/qc-package-plane-pick.png");
}

}  // namespace
