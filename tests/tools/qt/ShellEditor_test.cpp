// The shell editor's settings without a view: the thickness edits and the
// order they reach the feature in, the amplitude converted between relative
// and absolute with its lower bound, Undo and Clear, and the fold.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

#include "editing/qt/EditorFoldCheck.h"
#include "features/AssyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "tools/OShellFeatureUnit.h"
#include "tools/ShellFixtures.h"
#include "tools/qt/OShellFeatureBaseFormUnit.h"
#include "view/ExpressionEval.h"
#include "view/niColorMapUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

class ShellEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    InitGlobalSymbolTable();
    offsetfix::MakeSphere10(input, 3);
    output.Assign(input);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
  }
  void TearDown() override { FreeGlobalSymbolTable(); }

  TRecordingMessageSink sink;
  TScopedMessageSink scoped{sink};
  TAssyForm doc;
  TSysModel input, output;
  TOShellFeature feature;
};

}  // namespace

TEST_F(ShellEditor, ThicknessesReachTheFeatureAndTheAmplitudeKeepsThePaintedThickness) {
  feature.SetGlobalThickness(0.8f);
  TOShellFeatureBaseForm form(&doc);
  form.SetFeature(&feature);
  form.Show();
  EXPECT_NEAR(form.EditGlobalThickness->GetValue(), 0.8, 1e-6);
  EXPECT_TRUE(form.ColorMap()->Visible);
  EXPECT_FALSE(form.BtnUndo->isEnabled());
  // The global thickness goes first, so a minimum above it lifts it.
  form.EditMinimumThickness->setText("1.2");
  form.EditMinimumThickness->ChangeValue();
  EXPECT_FLOAT_EQ(feature.GetMinimumThickness(), 1.2f);
  EXPECT_FLOAT_EQ(feature.GetGlobalThickness(), 1.2f);
  EXPECT_NEAR(form.EditGlobalThickness->GetValue(), 1.2, 1e-6) << "the edit shows the lifted thickness";
  EXPECT_TRUE(form.BtnApply->isEnabled());
  form.EditMinimumThickness->setText("0.4");
  form.EditMinimumThickness->ChangeValue();
  form.EditGlobalThickness->setText("0.6");
  form.EditGlobalThickness->ChangeValue();
  EXPECT_FLOAT_EQ(feature.GetGlobalThickness(), 0.6f);

  // Relative 0.3 over 0.6 is absolute 0.9 and back; the lower bound follows.
  form.EditAmplitude->SetValue(0.3);
  form.ChBoxRelativeAmplitude->click();
  EXPECT_NEAR(form.EditAmplitude->GetValue(), 0.9, 1e-6);
  EXPECT_NEAR(form.EditAmplitude->GetMinValue(), 0.4, 1e-6);
  form.ChBoxRelativeAmplitude->click();
  EXPECT_NEAR(form.EditAmplitude->GetValue(), 0.3, 1e-6);
  EXPECT_NEAR(form.EditAmplitude->GetMinValue(), -0.2, 1e-6);
  // A relative thinning to the minimum converts to the minimum itself,
  // which the old bound would have clipped.
  form.EditAmplitude->SetValue(-0.2);
  form.ChBoxRelativeAmplitude->click();
  EXPECT_NEAR(form.EditAmplitude->GetValue(), 0.4, 1e-6);

  // Undo with nothing to undo only refreshes; Clear empties the list.
  form.BtnUndoClick();
  EXPECT_EQ(feature.SequenceCount(), 0);
  EXPECT_EQ(form.UndoCount(), 0);
  TOShellFeatureUserPointSequence stroke;
  feature.AddSequence(&stroke);
  feature.AddSequence(&stroke);
  form.BtnClear->click();
  EXPECT_EQ(feature.SequenceCount(), 0);
  EXPECT_FALSE(form.BtnUndo->isEnabled());
  editorfix::ExpectFormFollowsFold(form, *form.GroupSettings, 60);
  form.Hide();
  EXPECT_FALSE(form.ColorMap()->Visible);
  EXPECT_EQ(output.ColorFlags, 1);
  EXPECT_EQ(output.Color, input.Color);
}
