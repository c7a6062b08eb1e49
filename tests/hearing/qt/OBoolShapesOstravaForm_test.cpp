// The hearing-shell edition's custom-shapes step form on a round shell: a
// sequence of five text builds, the first two placed by picks on the top
// and on the bottom. "Step n of m", Next, Prev (re-running only the builds
// before the previous one, then that one) with the buttons' states, and
// Enter in the text edit restarting the sequence.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <memory>
#include <string>

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLBoolShapes.h"
#include "hearing/placement/BoolShapesFixtures.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/shell/qt/OBoolShapesFeatureOstravaFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "tests/editing/qt/EditingFormFixtures.h"

namespace {

struct TOstravaStepScene {
  boolshapes_test::TProgramFolder Folder;
  THearingInstrumentMaterialsFile Materials;
  TSysModel Input, Output;
  TOBoolShapesFeature Feature;
  std::unique_ptr<TOBoolShapesFeatureOstravaForm> Form;

  TOstravaStepScene() {
    QtTestApp();
    TCustomShapesList& list = *Materials.GetCustomShapes();
    for (int i = 0; i < 5; ++i) {
      const std::string id = "T" + std::to_string(i);
      list.AddShape(boolshapes_test::PlacedShape(id, boolshapes_test::Text("A" + std::to_string(i), 6),
                                                 "#SELECTION_" + std::to_string(i), 0.4f, true));
      list.GetShape(i)->Name = "Text " + std::to_string(i);
    }
    list.AddSequence(boolshapes_test::Sequence("S", {"T0", "T1", "T2", "T3", "T4"}));
    boolshapes_test::MakeRoundShell(Input, 4, 10);
    Output.Assign(Input);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    Feature.GetComponent().SetMaterialsFile(&Materials);
    // Picks on the top and on the bottom; the other three builds have none.
    auto& s = Feature.GetComponent().Selections;
    s[0] = {{0, 0, 30}, {0, 0, -1}, {0, 0, 10}, {1, 0, 0}};
    s[1] = {{0, 0, -30}, {0, 0, 1}, {0, 0, -10}, {1, 0, 0}};
    Form = std::make_unique<TOBoolShapesFeatureOstravaForm>();
    Form->SetFeature(&Feature);
  }
};

}  // namespace

TEST(BoolShapesOstravaForm, StepsForwardAndBackThroughTheSequence) {
  TOstravaStepScene scene;
  if (!scene.Folder.HasFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TOBoolShapesFeatureOstravaForm& form = *scene.Form;
  form.Show();
  EXPECT_EQ(form.windowTitle().toStdString(), "Custom Shapes");
  ASSERT_EQ(form.ComboBoxSequence->count(), 1);
  // The show restarts the sequence at its first build.
  ASSERT_NE(form.CurrentSequence(), nullptr);
  EXPECT_EQ(form.CurrentStep(), 0);
  EXPECT_EQ(form.LabelStep->text().toStdString(), "Step 1 of 5");
  EXPECT_EQ(form.LabelCaption->text().toStdString(), "Text 0");
  EXPECT_FALSE(form.BtnPrev->isEnabled());
  EXPECT_TRUE(form.BtnNext->isEnabled());
  EXPECT_TRUE(form.EditText->isVisibleTo(&form));
  EXPECT_EQ(form.EditText->text().toStdString(), "A0") << "the build's text";
  const int32_t first = scene.Output.Facets.Count;
  EXPECT_GT(first, scene.Input.Facets.Count) << "build 0 placed at its pick";

  form.BtnNext->click();
  EXPECT_EQ(form.CurrentStep(), 1);
  EXPECT_EQ(form.LabelStep->text().toStdString(), "Step 2 of 5");
  EXPECT_TRUE(form.BtnPrev->isEnabled());
  EXPECT_EQ(form.EditText->text().toStdString(), "A1");
  const int32_t both = scene.Output.Facets.Count;
  EXPECT_GT(both, first) << "build 1 added on the bottom";

  form.BtnPrevClick();
  EXPECT_EQ(form.CurrentStep(), 0);
  EXPECT_EQ(form.LabelStep->text().toStdString(), "Step 1 of 5");
  EXPECT_EQ(scene.Output.Facets.Count, first) << "only build 0 in the output";
  EXPECT_FALSE(form.BtnPrev->isEnabled());
  EXPECT_EQ(form.BtnContinue->text().toStdString(), "Continue");

  // To the last build: Next is disabled there.
  for (int i = 0; i < 4; ++i) form.BtnNext->click();
  EXPECT_EQ(form.CurrentStep(), 4);
  EXPECT_EQ(form.LabelStep->text().toStdString(), "Step 5 of 5");
  EXPECT_FALSE(form.BtnNext->isEnabled());

  // Enter in the text edit restarts the sequence.
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(form.EditText, &enter);
  EXPECT_EQ(form.CurrentStep(), 0);
  EXPECT_EQ(form.LabelStep->text().toStdString(), "Step 1 of 5");
  EXPECT_EQ(scene.Output.Facets.Count, first);
  editfix::SaveShot(form, "bool-shapes-ostrava-form.png");
  form.Hide();
}
