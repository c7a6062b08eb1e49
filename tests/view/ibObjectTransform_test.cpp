// Object transforms and the texture registry.

#include <gtest/gtest.h>

#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"

namespace {

TEST(ObjectTransform, CopiesMatricesAndInterpolation) {
  TObjectTransform a;
  EXPECT_EQ(a.Rotation.W, 1.0f);
  EXPECT_EQ(a.Scale.Z, 1.0f);
  a.SetFromMatrix(TranslationMatrix4x4f(1, 2, 3), /*Transpose=*/true);
  EXPECT_TRUE(a.Rotation.X == 0 && a.Rotation.Y == 0 && a.Rotation.Z == 0 && a.Rotation.W == 1)
      << "a pure translation has no turn";
  EXPECT_EQ(a.Translation.Z, 3.0f);
  TMatrix4x4f m;
  a.GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  // The translation (1, 2, 3) comes back in the W members of the first three entries, so entry 1
  // holds the Y part.
  EXPECT_EQ(m[1].W, 2.0f);
  a.Rotation = QuaternionFromAxisAngle({0, 0, 1}, 1.0f);
  a.Scale = {2, 2, 2};
  // The clone belongs to the caller. The change to b's translation below leaves a as it was, which
  // is why the two then differ.
  std::unique_ptr<TObjectTransform> b(a.Clone());
  EXPECT_TRUE(b->Equals(a));
  b->Translation.X = -5;
  EXPECT_FALSE(b->Equals(a));
  TObjectTransform mid;
  mid.Interpolate(a, *b, 0.0f);
  EXPECT_TRUE(mid.Equals(a));
  mid.Interpolate(a, *b, 1.0f);
  EXPECT_TRUE(mid.Equals(*b));
  mid.Reset();
  EXPECT_TRUE(mid.Equals(TObjectTransform()));
  TMatrix3x3f r, rt;
  a.GetRotationMatrix(/*Invert=*/false, r);
  a.GetRotationMatrix(/*Invert=*/true, rt);
  // The inverse of a rotation is its transpose, so mirrored elements must agree. With a turn of
  // one radian about Z they are about 0.84 in size, so the check does not merely compare zeros.
  EXPECT_EQ(r[0].Y, rt[1].X);
}

TEST(TextureHandler, ImagesLiveWhileReferenced) {
  TTextureImage empty(0, 5, 5);
  // One zero extent empties the whole image: the given 5 and 5 are not kept.
  EXPECT_EQ(empty.Dimensions, 0);
  EXPECT_EQ(empty.Height, 0);
  EXPECT_EQ(empty.Depth, 0);
  TTextureHandler handler;
  TTextureImage* image = handler.CreateImage2D(new uint8_t[16](), 2, 2, GL_RGBA_VALUE);
  EXPECT_EQ(image->Dimensions, 2);
  EXPECT_EQ(image->RefCount, 1);
  // CreateImage2D has already registered the image, and adding it again takes no further
  // reference. The count therefore goes 1, 2 with AddImageRef, then 1 and 0 with the two releases.
  handler.AddImage(image);
  EXPECT_EQ(handler.Images.size(), 1u) << "registered once";
  handler.AddImageRef(image);
  handler.ReleaseImage(image);
  EXPECT_TRUE(handler.IsRegistered(image));
  handler.ReleaseImage(image);
  EXPECT_FALSE(handler.IsRegistered(image));
  handler.CreateImage2D(new uint8_t[4](), 1, 1, GL_RGBA_VALUE);  // freed with the handler
}

}  // namespace
