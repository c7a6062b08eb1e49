// The pontic's transformation editor: only the turn is offered, in whole
// degrees, and each up-down click turns the pontic at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <filesystem>
#include <string>

#include "editing/OTransformationFeatureUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/qt/OPonticTransformationFeatureFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TestPaths.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The angle about Z of the output's first vertex against the input's.
double TurnAboutZ(const TSysModel& input, const TSysModel& output) {
  const TSysVertex* a = input.Vertices.First;
  const TSysVertex* b = output.Vertices.First;
  return (std::atan2(b->Y, b->X) - std::atan2(a->Y, a->X)) * 180.0 / M_PI;
}

TEST(PonticTransformationForm, EachUpDownClickTurnsThePonticAtOnce) {
  QtTestApp();
  TSysModel input, output;
  meshfix::MakeSphere(input, 1);
  // A vertex off the Z axis shows the turn.
  input.Vertices.First->X = 1;
  input.Vertices.First->Y = 0;
  input.Vertices.First->Z = 0;
  TOTransformationFeature feature;
  feature.SetInputModel(&input);
  feature.SetOutputModel(&output);
  TOPonticTransformationFeatureForm form;
  form.SetFeature(&feature);
  form.Show();
  QApplication::processEvents();
  EXPECT_EQ(form.windowTitle().toStdString(), "Transform Pontic");
  EXPECT_FALSE(form.GroupTrans->isVisible());
  EXPECT_TRUE(form.GroupRot->isVisible());
  EXPECT_FALSE(form.BtnCancel->isEnabled());
  for (TUpDown* u : {form.UpDownRotX, form.UpDownRotY, form.UpDownRotZ}) {
    EXPECT_EQ(u->GetMin(), -10000);
    EXPECT_EQ(u->GetMax(), 10000);
  }

  form.UpDownRotZ->BtnUp->click();
  EXPECT_NEAR(feature.GetRotZ(), 1, 1e-3) << "the click applied";
  EXPECT_NEAR(TurnAboutZ(input, output), 1, 1e-3);
  form.UpDownRotZ->BtnUp->click();
  form.UpDownRotZ->BtnUp->click();
  EXPECT_NEAR(TurnAboutZ(input, output), 3, 1e-3);
  form.UpDownRotZ->BtnDown->click();
  EXPECT_NEAR(feature.GetRotZ(), 2, 1e-3);
  EXPECT_NEAR(TurnAboutZ(input, output), 2, 1e-3);
  EXPECT_EQ(form.editRotZ->text().toStdString(), "2") << "whole degrees";

  // A typed fraction steps from its whole number; the range holds.
  form.editRotX->SetValue(9999.6L);
  form.UpDownRotX->BtnUp->click();
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editRotX->GetValue()), 10000.0);
  form.UpDownRotX->BtnUp->click();
  EXPECT_DOUBLE_EQ(static_cast<double>(form.editRotX->GetValue()), 10000.0);

  std::filesystem::create_directories(testsupport::TestOutputDir());
  form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/PonticTransform.png"));
  form.Hide();
}

}  // namespace
