// The spline measure form headless: points clicked on a radius-10 cylinder,
// the curve made by a double click or a click on its closing point, its
// length along the surface (the cylinder's girth, and a numpy evaluation of
// the Catmull-Rom curve through the surface points the tube takes), the unit,
// the grey closing point, clicks beside the model and a drag of a point.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/ImageHelpersUnit.h"
#include "inspection/qt/CatmullRomLengthScript.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/OSplineMeasureFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

constexpr float kSplineMeasureFormRadius = 10;

// An open tube of radius 10 about z, z from -10 to 10, 64 sides: a ray at a
// multiple of 45 degrees meets it at a corner column, on the true circle.
void MakeCylinder(TSysModel& m) {
  constexpr int kSides = 64, kRings = 20;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= kRings; ++j)
    for (int i = 0; i < kSides; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * float(i) / kSides;
      v.push_back(m.AddVertex(
          {kSplineMeasureFormRadius * std::cos(a), kSplineMeasureFormRadius * std::sin(a), -10 + float(j)}));
    }
  for (int j = 0; j < kRings; ++j)
    for (int i = 0; i < kSides; ++i) {
      TSysVertex* a = v[size_t(j * kSides + i)];
      TSysVertex* b = v[size_t(j * kSides + (i + 1) % kSides)];
      TSysVertex* c = v[size_t((j + 1) * kSides + (i + 1) % kSides)];
      TSysVertex* d = v[size_t((j + 1) * kSides + i)];
      m.AddFacet(a, b, c);
      m.AddFacet(a, c, d);
    }
}

// The ray from outside toward the axis at Degrees and height Z.
struct TRay {
  TVector3f Origin, Direction;
};
TRay RayAt(float degrees, float z) {
  const float a = degrees * std::numbers::pi_v<float> / 180;
  const TVector3f d{-std::cos(a), -std::sin(a), 0};
  return {{-30 * d.X, -30 * d.Y, z}, d};
}

class SplineMeasureForm : public ::testing::Test {
 protected:
  void SetUp() override {
    TSysModel cylinder;
    MakeCylinder(cylinder);
    node = extfix::AddModel(*doc, cylinder, dir.Path().string(), "cylinder.stl");
    ASSERT_NE(node, nullptr);
    form = dynamic_cast<TOSplineMeasureFeatureForm*>(
        doc->InsertFeature(afOSplineMeasure, node, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  }
  void Press(float degrees, float z = 0, bool doubleClick = false) {
    const TRay r = RayAt(degrees, z);
    form->PressAt(r.Origin, r.Direction, doubleClick);
  }
  std::string Length() const { return form->LabelLength->text().toStdString(); }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
  TOSplineMeasureFeatureForm* form = nullptr;
};

TEST_F(SplineMeasureForm, AClosedCurveOfEightPointsMeasuresItsLengthOnTheSurfaceInMillimetresAndInches) {
  form->RadioButtonClosedSpline->setChecked(true);
  for (int k = 0; k < 8; ++k) Press(45.0f * float(k));
  ASSERT_EQ(form->ControlPointCount(), 8);
  EXPECT_FALSE(form->HasSpline());
  EXPECT_TRUE(form->BtnClear->isEnabled());
  // A double click makes the curve; it adds no point.
  Press(10, 0, /*doubleClick=*/true);
  ASSERT_TRUE(form->HasSpline());
  EXPECT_EQ(form->ControlPointCount(), 8);

  const float length = form->MeasureSpline();
  // The curve lies on the cylinder: about its girth at z = 0.
  EXPECT_NEAR(length, 2 * std::numbers::pi * kSplineMeasureFormRadius, 0.05);
  for (int k = 0; k < 8; ++k)
    EXPECT_NEAR(std::hypot(form->ControlPoint(k)->HitPoint.X, form->ControlPoint(k)->HitPoint.Y),
                kSplineMeasureFormRadius, 1e-4f);
  // numpy: the Catmull-Rom curve through the points the tube takes.
  const TssaSplineSelection* curve = form->voscSpline->First->DataAs<TssaSplineSelection>();
  ASSERT_NE(curve, nullptr);
  ASSERT_TRUE(curve->Samples);
  std::vector<double> numbers{double(curve->Samples->Count())};
  for (int32_t i = 0; i < curve->Samples->Count(); ++i) {
    const TSysVertex* v = curve->Samples->Get(i);
    numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
  }
  const std::vector<double> py = testsupport::RunPythonNumbers(
      dir, std::string(testsupport::kPythonNumberReader) + inspection_test::kCatmullRomLengthScript, numbers);
  ASSERT_EQ(py.size(), 1u);
  EXPECT_NEAR(length, py[0], 0.01);
  std::string text;
  FormatLength(2, false, text, length);
  EXPECT_EQ(Length(), text);
  ASSERT_GT(form->TubeModel->Facets.Count, 0);

  form->ComboBoxUnit->setCurrentIndex(1);
  EXPECT_EQ(form->TubeModel->Facets.Count, 0) << "the unit change measures again";
  EXPECT_FLOAT_EQ(form->MeasureSpline(), length);
  FormatLength(2, true, text, length);
  EXPECT_EQ(Length(), text);
  EXPECT_NE(Length().find(" inch."), std::string::npos);
}

TEST_F(SplineMeasureForm, OnePointIsNoSplineAndAClickBesideTheModelAddsNone) {
  Press(0);
  // Above the tube: the ray meets nothing.
  Press(90, 40);
  EXPECT_EQ(form->ControlPointCount(), 1);
  Press(0, 0, /*doubleClick=*/true);
  EXPECT_FALSE(form->HasSpline());
  EXPECT_EQ(form->MeasureSpline(), 0);
  form->Rebuild();
  EXPECT_EQ(Length(), "0.00 mm.");
  form->BtnClearClick();
  EXPECT_EQ(form->ControlPointCount(), 0);
  EXPECT_FALSE(form->BtnClear->isEnabled());
}

TEST_F(SplineMeasureForm, NearTheFirstPointAClosedCurveCanBeClosedByAClick) {
  form->RadioButtonClosedSpline->setChecked(true);
  for (float a : {0.0f, 90.0f, 180.0f}) Press(a);
  const TRay away = RayAt(45, 0), near = RayAt(0, 0.2f);
  form->HoverAt(away.Origin, away.Direction);
  EXPECT_FALSE(form->NearEndPoint);
  form->HoverAt(near.Origin, near.Direction);
  EXPECT_TRUE(form->NearEndPoint);
  EXPECT_EQ(form->ClosingPoint(), form->ControlPoint(0));
  form->PressAt(near.Origin, near.Direction, false);
  EXPECT_TRUE(form->HasSpline());
  EXPECT_FALSE(form->NearEndPoint);
  EXPECT_EQ(form->ControlPointCount(), 3);
  // With "Tube" the last point closes the curve.
  form->RadioButtonTube->setChecked(true);
  EXPECT_EQ(form->ClosingPoint(), form->ControlPoint(2));
}

TEST_F(SplineMeasureForm, DraggingAPointMakesTheCurveAgainOnRelease) {
  for (float a : {0.0f, 45.0f, 90.0f}) Press(a);
  Press(0, 0, /*doubleClick=*/true);
  ASSERT_TRUE(form->HasSpline());
  const float before = form->MeasureSpline();
  EXPECT_GT(before, 0);
  // Grab the middle point and move it a quarter turn on.
  Press(45, 0.1f);
  ASSERT_TRUE(form->ControlPoint(1)->Found);
  const TRay to = RayAt(180, 0);
  form->MoveTo(to.Origin, to.Direction);
  form->Release();
  EXPECT_FALSE(form->ControlPoint(1)->Found);
  EXPECT_NEAR(form->ControlPoint(1)->HitPoint.X, -kSplineMeasureFormRadius, 1e-3f);
  EXPECT_GT(form->MeasureSpline(), before + 10);
}

}  // namespace
