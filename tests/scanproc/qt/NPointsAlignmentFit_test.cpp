// The N-points alignment with the scan processing's point-set fit
// installed: four non-coplanar point extractions on a model moved by a
// known rigid transform, fitted onto four on the unmoved model, give the
// inverse of that transform.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/INPointsAlignFeatureFormUnit.h"
#include "inspection/qt/IPointExtractFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "scanproc/registration/AlignmentFitsUnit.h"

namespace {

TEST(NPointsAlignmentFit, FourPointPairsGiveTheInverseOfTheKnownMotion) {
  extfix::TExtractionSetting setting;
  RegisterAlignmentFits();
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TSysModel box;
  extfix::MakeFineBox(box, 2, 5.0f);
  TFeatureTreeItem* reference = extfix::AddModel(doc, box, dir.Path().string(), "reference.stl");
  TFeatureTreeItem* moved = extfix::AddModel(doc, box, dir.Path().string(), "moved.stl");
  ASSERT_NE(moved, nullptr);

  // 10 degrees about (1, 2, 3) and a shift.
  const double angle = 10.0 * std::numbers::pi / 180.0;
  const TMatrix4x4f motion = MatrixMultiply4x4f(
      TranslationMatrix4x4f(2, -1, 0.5f), Matrix4x4dTo4x4f(AxisAngleMatrix4x4d(VectorNormalize3d({1, 2, 3}), angle)));
  const std::vector<TVector3f> corners{{0, 0, 0}, {10, 0, 0}, {0, 10, 0}, {3, 4, 10}};

  auto* form = extfix::AddInspection<TINPointsAlignFeatureForm>(doc, afINPointsAlign, "NONE");
  ASSERT_NE(form, nullptr);
  form->LinkModelNode(moved);
  auto addPoint = [&](TFeatureTreeItem* node, const TVector3f& p) {
    auto* point = extfix::AddInspection<TIPointExtractFeatureForm>(doc, afIPointExtract, "Point",
                                                                   doc.FeatureTree.GetFirst(), false);
    point->LinkModelNode(node);
    point->ExtractedPoints = {p};
    point->SetState(rsBuilt);
    form->AddFeatureLink(point->GetTreeItem());
  };
  for (const TVector3f& c : corners) {
    addPoint(moved, PointTransform4x4f(c, motion));
    addPoint(reference, c);
  }
  ASSERT_EQ(form->m_nInputPoints_SAVE, 4);
  ASSERT_EQ(form->m_nReferencePoints_SAVE, 4);
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
    if (IFeatureInterface* f = GetItemFeatureInterface(doc.FeatureTree.GetItem(i)))
      if (f != GetFeatureInterface(form) && f->GetState() == rsNeedsRebuild) f->SetState(rsBuilt);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc.Messages.LastText();

  TMatrix4x4f result{};
  form->ResultTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, result);
  for (const TVector3f& c : corners) {
    const TVector3f back = PointTransform4x4f(PointTransform4x4f(c, motion), result);
    EXPECT_NEAR(back.X, c.X, 1e-4);
    EXPECT_NEAR(back.Y, c.Y, 1e-4);
    EXPECT_NEAR(back.Z, c.Z, 1e-4);
  }
  // The rotation left over by the result after the motion.
  const TMatrix4x4f rest = MatrixMultiply4x4f(result, motion);
  // From sine and cosine: the arc cosine alone is too coarse near zero.
  const double cosine = (double(rest[0].X) + rest[1].Y + rest[2].Z - 1) / 2;
  const double sine =
      std::hypot(double(rest[2].Y) - rest[1].Z, double(rest[0].Z) - rest[2].X, double(rest[1].X) - rest[0].Y) / 2;
  const double restAngle = std::atan2(sine, cosine) * 180.0 / std::numbers::pi;
  EXPECT_LT(restAngle, 0.01);
}

}  // namespace
