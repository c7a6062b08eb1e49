// The vent profile dialogs: slider steps and value mapping, labels, and that
// showing is no change while the first slider move is.

#include <gtest/gtest.h>

#include <QLabel>
#include <QSlider>

#include "hearing/features/qt/qeVentRotateFormUnit.h"
#include "hearing/features/qt/qeVentScaleFormUnit.h"
#include "support/QtTestApp.h"

namespace {

TEST(VentValueForms, RotateSliderHas360StepsAndMapsToDegrees) {
  QtTestApp();
  TqeVentRotateForm form;
  int calls = 0;
  form.OnValueChange = [&](TqeVentValueForm&) { ++calls; };
  // The slider runs from 0 to 360 for -180 to 180 degrees, so its position is Value + 180: 30
  // shows as 210, and moving to 90 gives -90.
  form.Value = 30;
  form.show();
  EXPECT_TRUE(form.Shown);
  EXPECT_EQ(form.TrackBarValue->maximum(), 360);
  EXPECT_EQ(form.TrackBarValue->value(), 210);
  EXPECT_EQ(form.LabelValue->text(), "30.0");
  EXPECT_EQ(form.LabelMin->text(), "-180.0");
  EXPECT_FALSE(form.Changed);
  EXPECT_EQ(calls, 0);
  form.TrackBarValue->setValue(90);
  EXPECT_FLOAT_EQ(form.Value, -90);
  EXPECT_EQ(form.LabelValue->text(), "-90.0");
  EXPECT_TRUE(form.Changed);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(form.LabelRotation->text(), "Rotate:");
  form.close();
}

TEST(VentValueForms, ScaleSliderCountsHundredthsAndShowingIsNoChange) {
  QtTestApp();
  TqeVentScaleForm form;
  EXPECT_FLOAT_EQ(form.Value, 1.0f);
  int calls = 0;
  form.OnValueChange = [&](TqeVentValueForm&) { ++calls; };
  // Position 0 stands for 0.1 and each step adds 0.01, so 2.5 sits at (2.5 - 0.1) * 100 = 240, and
  // the end, 490, is 5.
  form.Value = 2.5f;
  form.show();
  EXPECT_EQ(form.TrackBarValue->maximum(), 490);
  EXPECT_EQ(form.TrackBarValue->value(), 240);
  EXPECT_EQ(form.LabelValue->text(), "2.50");
  EXPECT_EQ(form.LabelMax->text(), "5.00");
  EXPECT_FALSE(form.Changed);
  EXPECT_EQ(calls, 0);
  form.close();
  // Shown again: the earlier change does not count.
  form.TrackBarValue->setValue(0);
  form.show();
  EXPECT_FALSE(form.Changed);
  EXPECT_FLOAT_EQ(form.Value, 0.1f);
  EXPECT_EQ(form.LabelScaling->text(), "Scale:");
  form.close();
}

}  // namespace
