// The reduce-texture-size and scanner-texture editors bound to their
// features: the current, used and automatic sizes of a half-used texture,
// the new-size edits enabled only by hand, and the pixel size.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <array>

#include "../TextureFixtures.h"
#include "EditingFormFixtures.h"
#include "editing/OReduceTextureSizeFeatureUnit.h"
#include "editing/OTavorApplyTextureFeatureUnit.h"
#include "editing/qt/OTextureFeatureBaseFormsUnit.h"
#include "support/QtTestApp.h"
#include "view/qt/ValueEdits.h"

TEST(TextureFeatureEditors, ReduceShowsTheSizesAndTheAutomaticChoice) {
  QtTestApp();
  TTextureHandler handler;
  TSysModel input;
  texfix::MakeFlatGrid(input, 4, 50, 100);
  texfix::GiveTexture(input, handler, 1024, 512, [](int32_t, int32_t) { return std::array<int32_t, 3>{9, 9, 9}; });
  // The grid is 50 wide and 100 high, so at 0.01 per unit u runs to 50 * 0.01 = 0.5 and v to 100 *
  // 0.01 = 1: half of the texture's width is used and all of its height.
  ProjectTextureCoordinatesXY(input, {0, 0}, 0.01f, 0.01f);
  TOReduceTextureSizeFeature feature;
  feature.SetInputModel(&input);
  TOReduceTextureSizeFeatureBaseForm form;
  form.SetFeature(&feature);
  form.Show();
  // The cast drops any fraction, so this compares whole pixels alone: 512.7 would pass as 512.
  const auto shown = [](const TPBNumEdit* w, const TPBNumEdit* h) {
    return std::array<int, 2>{static_cast<int>(w->GetValue()), static_cast<int>(h->GetValue())};
  };
  EXPECT_EQ(shown(form.editCurrentWidth, form.editCurrentHeight), (std::array<int, 2>{1024, 512}));
  // Half of 1024 is 512, and the used width expected is one more, 513; the height stays at the
  // texture's 512 rows.
  EXPECT_EQ(shown(form.editUsedWidth, form.editUsedHeight), (std::array<int, 2>{513, 512}));
  // Automatic: derived at once and not to be edited.
  EXPECT_TRUE(form.chboxAutomatic->isChecked());
  EXPECT_EQ(shown(form.editNewWidth, form.editNewHeight), (std::array<int, 2>{512, 512}));
  // The derived size is already in the feature though CopySettingsToFeature has not been called
  // yet.
  EXPECT_EQ(feature.NewTextureWidth, 512);
  EXPECT_FALSE(form.editNewWidth->isEnabled());
  EXPECT_TRUE(form.editUsedWidth->isReadOnly());
  editfix::SaveShot(form, "reduce-texture-editor.png");

  // click() works the box as a user does and emits clicked, which setChecked() would not.
  form.chboxAutomatic->click();
  EXPECT_TRUE(form.editNewWidth->isEnabled());
  // Fractions are rounded to the nearest pixel and not cut off: 300.4 gives 300 and 199.6 gives
  // 200.
  form.editNewWidth->SetValue(300.4L);
  form.editNewHeight->SetValue(199.6L);
  form.CopySettingsToFeature();
  EXPECT_FALSE(feature.AutomaticSize);
  EXPECT_EQ(feature.NewTextureWidth, 300);
  EXPECT_EQ(feature.NewTextureHeight, 200);
  // Ticking it again derives the size into the feature and the edits.
  form.chboxAutomatic->click();
  // The 300 by 200 set by hand is gone without a copy from the form: the tick itself writes the
  // feature.
  EXPECT_EQ(feature.NewTextureWidth, 512);
  EXPECT_EQ(form.editNewHeight->GetValue(), 512);
  EXPECT_FALSE(form.editNewHeight->isEnabled());
  form.Hide();

  // A model without texture shows nothing used.
  TSysModel plain;
  texfix::MakeFlatGrid(plain, 2, 10, 10);
  TOReduceTextureSizeFeature bare;
  bare.SetInputModel(&plain);
  TOReduceTextureSizeFeatureBaseForm empty;
  empty.SetFeature(&bare);
  empty.Show();
  EXPECT_EQ(shown(empty.editCurrentWidth, empty.editCurrentHeight), (std::array<int, 2>{0, 0}));
  EXPECT_EQ(shown(empty.editUsedWidth, empty.editUsedHeight), (std::array<int, 2>{0, 0}));
  empty.Hide();
}

TEST(TextureFeatureEditors, ScannerTextureMovesThePixelSize) {
  QtTestApp();
  TOTavorApplyTextureFeature feature;
  feature.MMperPixel = 0.125f;
  TOTavorApplyTextureFeatureBaseForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Apply Tavor scanner texture"));
  form.SetFeature(&feature);
  form.Show();
  EXPECT_EQ(form.editMMperPixel->text(), QStringLiteral("0.1250"));
  editfix::SaveShot(form, "scanner-texture-editor.png");
  // The edit is given a long double and the feature holds a float, so the check allows the few
  // last-place steps of EXPECT_FLOAT_EQ.
  form.editMMperPixel->SetValue(0.3L);
  form.CopySettingsToFeature();
  EXPECT_FLOAT_EQ(feature.MMperPixel, 0.3f);
  form.Hide();
}
