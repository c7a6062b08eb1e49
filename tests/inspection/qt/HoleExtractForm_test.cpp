// The hole extraction form offscreen: a ring-shaped plate around a round
// hole, every vertex selected, gives the hole's centre, radius and axis;
// without a selection the rebuild fails with the component's text.

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "inspection/ecHoleExtractionComponentA.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IHoleExtractFeatureFormUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TestPaths.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

const TVector3f kCentre{1, 2, 0.5f};
constexpr float kHoleExtractFormRadius = 4;

// Rings of radius 4 to 10 at 0.1 mm around the hole in the plane z = 0.5,
// each ring with as many vertices, facets facing +z.
void MakeRingPlate(TSysModel& m) {
  constexpr int kAround = 252, kRings = 61;
  std::vector<TSysVertex*> v;
  for (int j = 0; j < kRings; ++j)
    for (int i = 0; i < kAround; ++i) {
      const float r = kHoleExtractFormRadius + 0.1f * float(j), t = 2 * std::numbers::pi_v<float> * float(i) / kAround;
      v.push_back(m.AddVertex({kCentre.X + r * std::cos(t), kCentre.Y + r * std::sin(t), kCentre.Z}));
    }
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * kAround + i % kAround)]; };
  for (int j = 0; j + 1 < kRings; ++j)
    for (int i = 0; i < kAround; ++i) {
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

class HoleExtractForm : public ::testing::Test {
 protected:
  TIHoleExtractFeatureForm* AddHole() {
    TSysModel plate;
    MakeRingPlate(plate);
    node = extfix::AddModel(*doc, plate, dir.Path().string(), "plate.stl");
    doc->DeselectAll();
    node->SetSelected(true);
    return extfix::AddInspection<TIHoleExtractFeatureForm>(*doc, afIHoleExtract, "Hole");
  }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc = std::make_unique<extfix::TExtractionDocument>();
  TFeatureTreeItem* node = nullptr;
};

TEST_F(HoleExtractForm, SelectedVerticesAroundTheHoleGiveItsCentreRadiusAndAxis) {
  TIHoleExtractFeatureForm* form = AddHole();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "IHoleExtractFeatureForm");
  doc->EditItem(form->GetTreeItem());
  form->voSelectionHandlerComponentA1->SelectionComponent().AddAll(/*Unselect=*/false, ssaef_Vertices);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  ASSERT_TRUE(form->GetHasResult());
  const TecHoleExtractionComponentA& c = *form->ecHoleExtractionComponentA1;
  EXPECT_NEAR(c.HoleRadius, kHoleExtractFormRadius, 0.02f);
  EXPECT_NEAR(VectorDistance3f(c.HoleCenter, kCentre), 0, 0.02f);
  EXPECT_NEAR(std::fabs(c.HoleAxis.Z), 1, 1e-4f);
  // The rim is coloured in the working copy; the outer border is not rim.
  int rim = 0;
  for (const TSysVertex* v : form->GetWorkingModel()->Vertices)
    if (v->VertexColor == kHoleRimColour) {
      ++rim;
      EXPECT_LT(VectorDistance3f(v->Position(), kCentre), kHoleExtractFormRadius + 0.15f);
    }
  EXPECT_GE(rim, 252);
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/inspection-hole-extraction-form.png");
}

TEST_F(HoleExtractForm, WithoutASelectionTheRebuildFails) {
  TIHoleExtractFeatureForm* form = AddHole();
  ASSERT_NE(form, nullptr);
  doc->EditItem(form->GetTreeItem());
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to extract hole (No marked points)");
}

}  // namespace
