// The flatness measure form offscreen: Apply shows the flatness of the
// linked model's selected vertices, a rebuild started elsewhere leaves the
// label alone, and without a linked model the rebuild fails.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <cstdio>
#include <memory>
#include <string>

#include "inspection/ecMeasure3DComponentA.h"
#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IFlatnessMeasureFeatureFormUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/SelectionHandlerFixtures.h"

namespace {

class FlatnessMeasureForm : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = std::make_unique<extfix::TExtractionDocument>();
    TSysModel grid;
    selfix::FillGrid(grid);
    node = extfix::AddModel(*doc, grid, dir.Path().string(), "grid.stl");
    doc->DeselectAll();
    node->SetSelected(true);
    form = extfix::AddInspection<TIFlatnessMeasureFeatureForm>(*doc, afIFlatnessMeasure, "Flatness 1");
    ASSERT_NE(form, nullptr);
    form->LinkModelNode(node);
  }
  void TearDown() override { doc.reset(); }
  std::string Label() const { return form->LabelPlaneFlatness->text().toStdString(); }

  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc;
  TFeatureTreeItem* node = nullptr;
  TIFlatnessMeasureFeatureForm* form = nullptr;
};

TEST_F(FlatnessMeasureForm, ApplyShowsTheFlatnessOfTheSelectedVertices) {
  EXPECT_EQ(Label(), "Plane flatness: -");
  ASSERT_NE(form->LinkedModel(), nullptr);
  form->BtnApply->click();
  EXPECT_EQ(Label(), "Plane flatness: 0.0000");
  EXPECT_TRUE(form->GetRebuildSucceeded());

  // A bump in the selected grid: a rebuild of the tree measures it but
  // shows nothing; Apply shows what the component measures.
  TSysModel& model = *form->LinkedModel();
  bool first = true;
  for (TSysVertex* v : model.Vertices) {
    v->Flags |= vfSelected;
    if (first) v->Z += 0.5f;
    first = false;
  }
  form->Rebuild();
  EXPECT_EQ(Label(), "Plane flatness: 0.0000");
  const float measured = form->ecMeasure3DComponentA1->GetPlaneFlatness();
  EXPECT_GT(measured, 1e-4f);
  form->BtnApply->click();
  char expected[64];
  std::snprintf(expected, sizeof expected, "Plane flatness: %4.4f", double(measured));
  EXPECT_EQ(Label(), expected);
}

TEST_F(FlatnessMeasureForm, WithoutALinkedModelTheRebuildFails) {
  form->LinkModelNode(nullptr);
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to measure (model is nil)");
  EXPECT_EQ(Label(), "Plane flatness: -");
}

}  // namespace
