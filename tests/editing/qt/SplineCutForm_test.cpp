// The Spline Cut form in a document: a cap cut away by OK and by Cancel
// alike, a rebuild of the hidden form with nothing placed leaving the input,
// the buttons following the rebuild, the record of version 1 with the
// curve's stream at H+480 and the balls made again from it, the same cut
// after reading, and the form's picture.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>
#include <cmath>
#include <cstring>
#include <numbers>

#include "EditingFormFixtures.h"
#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

using SplineCutFormForm = TOSplineCutFeatureForm;

class SplineCutForm : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterSplineCutForm();
    TDocumentFormTest::SetUp();
    holefix::MakeRoundSphere(sphere, 4, 10.0f);
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    node = OpenFile(dir.File("sphere.stl"));
    form = Insert<SplineCutFormForm>(afOSplineCut, node);
  }
  // Five balls around the cap above z = 7, closed into the curve.
  void CutCap(SplineCutFormForm& f) {
    const float r = std::sqrt(100.0f - 49.0f);
    for (int i = 0; i < 5; ++i) {
      const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 5 + 0.1f;
      const TVector3f n = VectorNormalize3f({r * std::cos(a), r * std::sin(a), 7.0f});
      ASSERT_TRUE(f.Operation().AddBall(VectorScale3f(n, 30.0f), VectorScale3f(n, -1.0f)));
    }
    ASSERT_TRUE(f.Operation().CloseLoop(f.DragParameter()));
  }
  static int OpenLoops(TSysModel& m) {
    m.BuildVertexFacetLinks(true);
    m.FindBoundaries();
    return m.Boundaries.Count;
  }

  TSysModel sphere;
  TFeatureTreeItem* node = nullptr;
  SplineCutFormForm* form = nullptr;
};

}  // namespace

TEST_F(SplineCutForm, OkAndCancelBothCutTheCapAndTheRecordRebuildsTheSame) {
  // A hidden rebuild with nothing placed leaves the input.
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  ASSERT_NE(form->GetOutputModel(), nullptr);
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, sphere.Facets.Count);
  EXPECT_FALSE(form->BtnClear->isEnabled());
  EXPECT_FALSE(form->ButtonSwap->isEnabled());

  doc.EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Spline Cut"));
  EXPECT_EQ(form->TBSplineDragParameter->value(), 5);
  EXPECT_FALSE(form->PanelEKSkin->isVisible());
  CutCap(*form);
  // The open form shows the facets cut along the curve, none removed yet.
  EXPECT_GT(form->GetOutputModel()->Facets.Count, form->GetInputModel()->Facets.Count);
  editfix::SaveShot(*form, "spline-cut-form.png");
  form->BtnCancel->click();
  // Cancel hides the form, and a hidden form's output is the cut one.
  TSysModel* output = form->GetOutputModel();
  EXPECT_LT(output->Facets.Count, sphere.Facets.Count);
  EXPECT_EQ(OpenLoops(*output), 1);
  const int32_t cut = output->Facets.Count;

  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->BtnClear->isEnabled());
  EXPECT_TRUE(form->ButtonSwap->isEnabled());
  form->BtnOKClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, cut);
  EXPECT_TRUE(messages.Requests().empty()) << messages.LastText();

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t record = editfix::RecordAt(file, 3, 23);
  ASSERT_NE(record, 0u);
  uint32_t length = 0;
  uint16_t version = 0;
  std::memcpy(&length, &file[record + 2], 4);
  std::memcpy(&version, &file[record + 10], 2);
  EXPECT_EQ(version, 1);
  EXPECT_GT(length, kTreeFileDataOffset + 480 + 4) << "the curve follows the block";

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<SplineCutFormForm>(back);
  ASSERT_NE(again, nullptr);
  ASSERT_NE(again->Operation().CutSpline(), nullptr);
  EXPECT_EQ(again->Operation().BallCount(), 0) << "only the curve is stored";
  back.RebuildItem(again->GetTreeItem());
  ASSERT_TRUE(again->GetRebuildSucceeded());
  EXPECT_EQ(again->Operation().BallCount(), form->Operation().BallCount()) << "balls from the control points";
  EXPECT_EQ(again->GetOutputModel()->Facets.Count, cut);
  EXPECT_TRUE(again->ButtonSwap->isEnabled());
  // Written again byte for byte.
  const std::vector<uint8_t> second = BuildTreeFile(back, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(second, 3, 23);
  ASSERT_NE(at, 0u);
  EXPECT_TRUE(std::equal(file.begin() + long(record), file.begin() + long(record + length), second.begin() + long(at)));
}

TEST_F(SplineCutForm, SwapAndClearWhileOpen) {
  doc.EditItem(form->GetTreeItem());
  CutCap(*form);
  form->BtnOKClick();
  const int32_t first = form->GetOutputModel()->Facets.Count;
  doc.EditItem(form->GetTreeItem());
  form->ButtonSwapClick();
  ASSERT_NE(form->Operation().CutSpline(), nullptr);
  form->BtnOKClick();
  const int32_t swapped = form->GetOutputModel()->Facets.Count;
  EXPECT_EQ(OpenLoops(*form->GetOutputModel()), 1);
  // The other side: together the two keep every facet, some of them split.
  EXPECT_LT(std::max(first, swapped), sphere.Facets.Count);
  EXPECT_GE(first + swapped, sphere.Facets.Count);
  EXPECT_NE(std::min(first, swapped) < sphere.Facets.Count / 2, std::max(first, swapped) < sphere.Facets.Count / 2);

  doc.EditItem(form->GetTreeItem());
  form->BtnClear->setEnabled(true);
  form->BtnClear->click();
  EXPECT_EQ(form->Operation().BallCount(), 0);
  EXPECT_EQ(form->Operation().CutSpline(), nullptr);
  EXPECT_FALSE(form->ButtonSwap->isEnabled());
  form->BtnOKClick();
  EXPECT_EQ(form->GetOutputModel()->Facets.Count, sphere.Facets.Count);
}
