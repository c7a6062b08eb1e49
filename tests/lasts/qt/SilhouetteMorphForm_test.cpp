// The silhouette morph form on the fixture last: the outline seen along -Z
// extracted at show, an unedited target leaving the last, a target point
// moved by 1 moving the last's nearest vertices by about that within the
// sketch plane and nothing out of it; outlines shorter than 1.0 give no
// pair; the record read back.
#include <gtest/gtest.h>

#include <QPushButton>
#include <cmath>
#include <memory>
#include <vector>

#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "lasts/SilhouetteMorphUnit.h"
#include "lasts/qt/OSilhouetteMorphFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

class SilhouetteMorphForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterSilhouetteMorphForm(); }
  void SetUp() override {
    TLastDocumentTest::SetUp();
    form = Insert<TOSilhouetteMorphFeatureForm>(afOSilhouetteMorph, model);
    ASSERT_NE(form, nullptr);
    doc.EditItem(form->GetTreeItem());
  }
  TSysModel& Input() { return *form->GetInputModel(); }
  TSysModel& Output() { return *form->GetOutputModel(); }
  T2DPrimitiveSubdividedPolyline* Outline(TSysSketch& s) {
    return dynamic_cast<T2DPrimitiveSubdividedPolyline*>(s.SketchPrimitives->First);
  }
  TOSilhouetteMorphFeatureForm* form = nullptr;
};

TEST_F(SilhouetteMorphForm, AnUneditedTargetLeavesTheLast) {
  T2DPrimitiveSubdividedPolyline* outline = Outline(form->SourceSketch());
  ASSERT_NE(outline, nullptr) << "extracted at show";
  EXPECT_GT(outline->PointCount(), 20);
  EXPECT_FLOAT_EQ(outline->SmoothSpacing, 0.5f);
  EXPECT_FALSE(form->BtnApply->isEnabled());
  ASSERT_NE(Outline(form->TargetSketch()), nullptr);
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TSysVertex* a = Input().Vertices.First;
  float most = 0;
  for (const TSysVertex* v : Output().Vertices) {
    most = std::max(most, VectorDistance3f(a->Position(), v->Position()));
    a = a->Next;
  }
  EXPECT_LT(most, 1e-4f);
  editfix::SaveShot(*form, "silhouette-morph-form.png");
}

TEST_F(SilhouetteMorphForm, AMovedTargetPointMovesTheNearestVerticesInThePlane) {
  T2DPrimitiveSubdividedPolyline* target = Outline(form->TargetSketch());
  ASSERT_NE(target, nullptr);
  // The outline point with the greatest y (the top of the leg seen from the
  // side) moved up by 1.
  int32_t top = 0;
  for (int32_t i = 0; i < target->PointCount(); ++i)
    if (target->GetPoint(i).Y > target->GetPoint(top).Y) top = i;
  const TVector3f before = target->GetPoint(top);
  target->SetPoint2D(top, {before.X, before.Y + 1});
  form->SetSmoothingSpacing(form->TargetSketch(), 0.5f);
  EXPECT_TRUE(form->BtnApply->isEnabled()) << "every change enables Apply";
  form->BtnApplyClick();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TMatrix4x4f plane;
  form->SourceSketch().GetPlaneMatrix(plane);
  const TVector3f world = PointTransform4x4f(before, plane);
  // The input vertex nearest the point in the side view, and how far it and
  // every vertex moved.
  const TSysVertex* a = Input().Vertices.First;
  float nearest = 1e9f, nearestMove = 0, outOfPlane = 0;
  for (const TSysVertex* v : Output().Vertices) {
    const float d = std::hypot(a->X - world.X, a->Y - world.Y);
    if (d < nearest) {
      nearest = d;
      nearestMove = VectorDistance3f(a->Position(), v->Position());
    }
    outOfPlane = std::max(outOfPlane, std::fabs(v->Z - a->Z));
    a = a->Next;
  }
  EXPECT_LT(nearest, 0.5f);
  EXPECT_NEAR(nearestMove, 1.0f, 0.35f);
  EXPECT_LT(outOfPlane, 1e-5f) << "locked to the sketch plane";
}

TEST_F(SilhouetteMorphForm, OutlinesShorterThanOneGiveNoPair) {
  TSysSketch source, target;
  for (TSysSketch* s : {&source, &target}) {
    auto line = std::make_unique<T2DPrimitiveSubdividedPolyline>();
    line->AddPoint({0, 0, 0});
    line->AddPoint({0.45f, 0, 0});
    line->AddPoint({0.9f, 0.1f, 0});
    line->UpdateCompleteness(true);
    s->SketchPrimitives->Add(std::move(line));
    s->AxisU = {1, 0, 0};
    s->AxisV = {0, 1, 0};
    SetSilhouetteSmoothing(*s, 0.5f);
  }
  auto* moved = dynamic_cast<T2DPrimitivePolyLine*>(target.SketchPrimitives->First);
  moved->SetPoint2D(1, {0.45f, 0.05f});
  SetSilhouetteSmoothing(target, 0.5f);
  TSysModel copy;
  copy.Assign(Input());
  EXPECT_EQ(MorphModelToSilhouette(copy, source, target), 0);
  const TSysVertex* a = Input().Vertices.First;
  for (const TSysVertex* v : copy.Vertices) {
    ASSERT_EQ(VectorDistance3f(a->Position(), v->Position()), 0.0f);
    a = a->Next;
  }
}

TEST_F(SilhouetteMorphForm, TheRecordKeepsTheDirection) {
  form->editDirectionX->SetValue(0.5);
  form->editDirectionZ->SetValue(-2);
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 69);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 1) << "version 1";
  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* read = editfix::FirstFormOf<TOSilhouetteMorphFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  EXPECT_DOUBLE_EQ(read->editDirectionX->GetValue(), 0.5);
  EXPECT_DOUBLE_EQ(read->editDirectionZ->GetValue(), -2);
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 69), record);
}

}  // namespace
