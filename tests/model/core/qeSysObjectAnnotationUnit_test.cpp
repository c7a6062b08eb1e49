// Point annotations carry their text, label settings and marker through
// copies, and follow the model when it is moved or scaled.

#include "model/core/qeSysObjectAnnotationUnit.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/math/wyMath3DUnit.h"

namespace {

// Walks one annotation through defaults, an edit of several fields, a clone, a scale and move of
// that clone, and a reset. The order matters: the expected bounds follow from the marker set
// before cloning, and the reset has something to undo because the clone took the edits over.
TEST(AnnotationPoint, FreshResetCloneAndGeometry) {
  TSysObjectAnnotationPoint a;
  EXPECT_EQ(a.OffsetX_SAVE, 10);
  EXPECT_EQ(a.OffsetY_SAVE, 10);
  EXPECT_EQ(a.BillBoardLocation, bbDynamic);
  EXPECT_TRUE(a.Visible);
  EXPECT_FALSE(a.UserCPSet);
  EXPECT_TRUE(a.GetText().empty());

  a.SetText("two\nlines");
  a.OffsetX_SAVE = -4;
  a.BillBoardLocation = bbFixed;
  a.Highlighted = true;
  a.Color = 0x123456;
  a.UserCPPosition = {1, 2, 3};
  a.UserCPValue = 7;
  a.UserCPSet = true;
  std::unique_ptr<TSysObject> c(a.Clone());
  auto* p = dynamic_cast<TSysObjectAnnotationPoint*>(c.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetText(), "two\nlines");
  EXPECT_EQ(p->OffsetX_SAVE, -4);
  EXPECT_EQ(p->BillBoardLocation, bbFixed);
  EXPECT_TRUE(p->Highlighted);
  EXPECT_EQ(p->Color, 0x123456u);
  EXPECT_EQ(p->UserCPPosition.Z, 3.0f);
  EXPECT_EQ(p->UserCPValue, 7.0f);
  EXPECT_TRUE(p->UserCPSet);

  // Scaling comes before the shift along x, so x ends at 1 * 2 + 10 = 12; the other order would
  // give 22. Y and z are just doubled, to 4 and 6. The bounds shrink to the marker itself, hence
  // x0 equals x1.
  p->Scale(2);
  p->Transform(TranslationMatrixX4x4f(10));
  float x0, x1, y0, y1, z0, z1;
  p->GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_EQ(x0, 12.0f);
  EXPECT_EQ(x1, 12.0f);
  EXPECT_EQ(y0, 4.0f);
  EXPECT_EQ(z1, 6.0f);
  EXPECT_EQ(a.UserCPPosition.X, 1.0f);  // the source is untouched

  p->Reset();
  EXPECT_EQ(p->OffsetX_SAVE, 10);
  EXPECT_EQ(p->BillBoardLocation, bbDynamic);
  EXPECT_FALSE(p->Highlighted);
  EXPECT_FALSE(p->UserCPSet);
  EXPECT_TRUE(p->GetText().empty());
}

}  // namespace
