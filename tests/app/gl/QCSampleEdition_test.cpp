// The quality-control sample edition in the main window: a job's macro
// with a screen capture in its report runs, and the Word report holds the
// capture at its bookmark as the 3-D view's own picture (the view's size
// less its frame), not the screen's pixels.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QListWidget>
#include <QProgressBar>
#include <fstream>

#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/MordanaSkinHostQt.h"
#include "app/qt/ProgressFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/ibWordComponentA.h"
#include "inspection/qt/IGenerateReportFeatureFormUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/qt/QCSampleSkinUnit.h"
#include "support/RunCommand.h"
#include "support/TestPaths.h"
#include "tests/app/gl/MainFormFixture.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

class QCSampleEdition : public TMainFormFixture {};

TEST_F(QCSampleEdition, TheWordReportTakesTheViewsOwnPictureAtItsBookmark) {
  WriteSphere("in.stl");
  WriteSphere("ref.stl");
  {
    // The macro is built in a tree of its own, and the block ends before the main window is made,
    // so the document under test knows it only through the saved file.
    TAssyForm tree;
    tree.InitFeatureTree();
    for (TAssyFeature kind : {afSInputFile, afSReferenceFile}) {
      // This local hides the fixture's main window of the same name. The result is only checked
      // for null; the node itself is looked up again by kind to become the parent of its model.
      auto* form = tree.AddFeature(kind, nullptr, "NONE", false, false);
      ASSERT_NE(form, nullptr);
      tree.AddFeature(afPModel, tree.FindItemOfKind(kind), "NONE", true, false);
    }
    TObject* folder = tree.AddFeature(afNDifferenceMaps, nullptr, "NONE", false, false);
    ASSERT_NE(folder, nullptr);
    // The report goes under the difference maps folder, hence the lookup of the folder just added.
    ASSERT_NE(tree.AddFeature(afIGenerateReport, tree.FindItemOfKind(afNDifferenceMaps), "NONE", true, false), nullptr);
    ASSERT_TRUE(tree.SaveTreeFile(dir.File("macro.qvm")));
  }
  {
    // Builds the report template: one line of text, then the bookmark at which the capture is
    // expected. The text comes back as the first paragraph in the check at the end.
    TibWordComponentA word;
    ASSERT_TRUE(word.NewDocument("", true));
    ASSERT_TRUE(word.TypeText("Captures\n"));
    ASSERT_TRUE(word.AddBookmark("BM_Misc_ScreenCaptures"));
    ASSERT_TRUE(word.SaveDocumentAs(dir.File("template.docx")));
  }
  const std::string job = dir.File("job.txt");
  // The job is a list of KEY=value lines ending in CR LF. Both model paths leave out the .stl of
  // the files written above. The stream is a temporary, so the file is flushed and closed at the
  // end of this statement, before the window gets its name.
  std::ofstream(job) << "TREEPATH=" << dir.File("macro.qvm") << "\r\nINPUTMODELPATH=" << dir.File("in")
                     << "\r\nREFERENCEMODELPATH=" << dir.File("ref") << "\r\nXMLINSTANT=" << dir.File("i.xml")
                     << "\r\nXMLTREND=" << dir.File("t.xml") << "\r\nINPUTWORDINSTANT=" << dir.File("template.docx")
                     << "\r\nOUTPUTWORDINSTANT=" << dir.File("report.docx") << "\r\n";
  MakeForm({"-i", job});
  GlobalMordanaProperty().Edition = 17;
  GlobalMordanaProperty().AutoRebuild = false;
  form->resize(1000, 700);
  ShowForm();
  // No default tree is wanted: the macro named by TREEPATH supplies the report node that is looked
  // up below.
  form->OpenDocument(/*loadDefaultTree=*/false);
  ASSERT_NE(form->ActiveDocument(), nullptr);
  TAssyForm& doc = form->ActiveDocument()->Document();
  WaitForView(form->ActiveDocument());
  auto* skin = dynamic_cast<TQCSampleSkin*>(doc.GetSkin());
  ASSERT_NE(skin, nullptr);
  auto* report = dynamic_cast<TIGenerateReportFeatureForm*>(doc.FindItemOfKind(afIGenerateReport)->GetData());
  ASSERT_NE(report, nullptr);
  // The type has to be chosen before the button is pressed, since the new item is made from the
  // current choice.
  report->ComboBoxReportItemType->setCurrentText(QStringLiteral("Screen capture"));
  report->BtnAddReportItemClick();
  ASSERT_EQ(report->ListBoxReportItems->count(), 1);

  // The macro has to run before the report is viewed. Both buttons are looked up in the skin's own
  // toolbar and handed straight to the skin, without a mouse click on a widget.
  skin->ProcessButtonClick(*skin->GetProcessToolbar()->FindButton("btnRunMacro"));
  skin->ProcessButtonClick(*skin->GetProcessToolbar()->FindButton("btnViewReport"));
  ASSERT_TRUE(skin->WordReportMade());
  TwyOpenGLWindowComponentA* view = doc.GetView();
  ASSERT_NE(view, nullptr);
  // Prints the first paragraph with the number of inline pictures, then the size of each image
  // part. In a PNG, bytes 16 to 23 hold width and height as big-endian 32-bit numbers. Any other
  // format prints "not png" and so fails the comparison.
  const std::string script = R"(
import sys, struct, docx
d = docx.Document(sys.argv[1])
texts = [p.text for p in d.paragraphs]
print(texts[0], len(d.inline_shapes))
for rel in d.part.rels.values():
    if 'image' in rel.reltype:
        b = rel.target_part.blob
        print(struct.unpack('>II', b[16:24]) if b[:4] == b'\x89PNG' else ('not png', b[:2]))
)";
  std::ofstream(dir.File("check.py")) << script;
  // Spells the size the way Python prints a tuple: a view of 800 by 600 gives "(794, 597)".
  const std::string expected = "Captures 1\n(" + std::to_string(view->GetViewWidth() - 6) + ", " +
                               std::to_string(view->GetViewHeight() - 3) + ")\n";
  // Error output is merged in, so a Python traceback shows up in the failed comparison.
  EXPECT_EQ(
      testsupport::RunCommand("/usr/bin/python3 '" + dir.File("check.py") + "' '" + dir.File("report.docx") + "' 2>&1"),
      expected);
  // The toolbars lay their new buttons out once events run.
  WaitUntil([] { return false; }, 300);
  form->grab().save(QString(testsupport::TestOutputDir()) + "/qc-sample-edition.png");
}

TEST_F(QCSampleEdition, TheProgressWindowWithoutItsSidePanelNarrowsByItsWidth) {
  MakeForm();
  ShowForm();
  TProgressForm progress(form.get());
  // The global points at a window on this test's stack, so it has to be cleared again before the
  // test returns.
  ProgressForm = &progress;
  form->SkinHost().ShowProgressWindow("Loading and initializing macro", "", 0);
  // Shown first: without an animation file the window starts without it.
  form->SkinHost().ShowProgressSidePanel(true);
  WaitUntil([] { return false; }, 100);
  // Asks whether the panel would show within its window, whatever the state of the window itself.
  ASSERT_TRUE(progress.Panel1->isVisibleTo(&progress));
  const int32_t wide = progress.width(), tall = progress.height();
  form->SkinHost().ShowProgressSidePanel(false);
  WaitUntil([] { return false; }, 100);
  EXPECT_FALSE(progress.Panel1->isVisibleTo(&progress));
  EXPECT_LE(progress.width(), wide);
  // The width may stay equal, but the area must shrink: 400 by 150 going to 300 by 150 passes with
  // 45000 against 60000.
  EXPECT_LT(progress.height() * progress.width(), tall * wide) << "the window gives up the panel's room";
  EXPECT_TRUE(progress.Label1->isVisible());
  EXPECT_TRUE(progress.ProgressBar->isVisible());
  progress.grab().save(QString(testsupport::TestOutputDir()) + "/qc-sample-progress.png");
  form->SkinHost().HideProgressWindow();
  ProgressForm = nullptr;
}

}  // namespace
