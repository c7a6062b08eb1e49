// The picture, text and smoothed polyline primitives without a window: the
// picture's geometry and texture coordinates, its image references, the
// mirror, and the conditions under which a text is rendered.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/RGBAImageUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "support/PictureFixtures.h"

namespace {

TEST(ni2DPrimitivePictures, GeometryFollowsThePictureAndItsTexture) {
  TTextureHandler handler;
  T2DPrimitiveBitmap b;
  EXPECT_EQ(b.CornerTexCoord(2).X, 0) << "no image, no coordinates";
  ASSERT_NE(b.SetBitmap(PictureOf(256, 100,
                                  [](int, int) {
                                    return std::array<int32_t, 3>{0, 0, 255};
                                  }),
                        &handler, false, 0),
            nullptr);
  EXPECT_EQ(b.GetImage()->Width, 256);
  EXPECT_EQ(b.GetImage()->Height, 128);
  EXPECT_EQ(b.GetImage()->InternalFormat, GL_RGBA8_VALUE);
  EXPECT_FLOAT_EQ(b.CornerTexCoord(2).X, 1);
  EXPECT_FLOAT_EQ(b.CornerTexCoord(2).Y, 0.78125f);
  EXPECT_EQ(b.CornerTexCoord(1).Y, 0);
  EXPECT_EQ(b.CornerTexCoord(3).X, 0);
  EXPECT_FALSE(b.HasAlpha);

  b.SetWidth(64);
  EXPECT_FLOAT_EQ(b.Height, 25);
  b.Centre = {10, 0};
  // Counterclockwise from the lower left.
  const float want[4][2] = {{-22, -12.5f}, {42, -12.5f}, {42, 12.5f}, {-22, 12.5f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_FLOAT_EQ(b.Corner(k).X, want[k][0]) << k;
    EXPECT_FLOAT_EQ(b.Corner(k).Y, want[k][1]) << k;
  }
  const TMatrix4x4f id = IdentityMatrix4x4f;
  TVector3f hit;
  EXPECT_TRUE(b.PickRay({40, 10, 5}, {0, 0, -1}, id, hit));
  EXPECT_FLOAT_EQ(hit.X, 40);
  EXPECT_FALSE(b.PickRay({43, 0, 5}, {0, 0, -1}, id, hit));
  std::unique_ptr<T3DCountourList> c = b.ToContours(id);
  ASSERT_EQ(c->Count, 1);
  EXPECT_EQ(c->First->Count, 4);
  EXPECT_TRUE(c->First->Closed);

  b.Translate({1, 2});
  EXPECT_EQ(b.Centre.X, 11);
  EXPECT_EQ(b.Offset.X, 0);
  b.Rotate(std::numbers::pi_v<float> / 2);
  EXPECT_NEAR(b.Up.X, -1, 1e-6);
  EXPECT_NEAR(b.Up.Y, 0, 1e-6);
  EXPECT_EQ(b.Angle, 0);
  // Turned a quarter, the picture's lower left lies at the lower right.
  EXPECT_NEAR(b.Corner(0).X, 11 + 12.5f, 1e-4);
  EXPECT_NEAR(b.Corner(0).Y, 2 - 32, 1e-4);

  T2DPrimitiveBitmap wide;
  wide.SetBitmap(TPicture(200, 100, 24), &handler, /*UseTransparentColour=*/false, 0);
  wide.SetWidth(50);
  EXPECT_FLOAT_EQ(wide.Height, 25);
  T2DPrimitiveBitmap none;
  none.SetWidth(50);
  EXPECT_EQ(none.Height, 0);
}

TEST(ni2DPrimitivePictures, ImagesAreCountedSharedAndMirrored) {
  TTextureHandler handler;
  // Left column red, the rest green, one white pixel at the top right.
  auto rule = [](int x, int y) {
    if (x == 2 && y == 0) return std::array<int32_t, 3>{255, 255, 255};
    return x == 0 ? std::array<int32_t, 3>{0, 0, 255} : std::array<int32_t, 3>{0, 255, 0};
  };
  {
    T2DPrimitiveBitmap b;
    EXPECT_EQ(b.SetBitmap(TPicture(3, 2, 8), &handler, false, 0), nullptr) << "8-bit bitmaps are refused";
    TTextureImage* image = b.SetBitmap(PictureOf(3, 2, rule), &handler, /*UseTransparentColour=*/true, 0xFFFFFF);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(handler.Images.size(), 1u);
    // Rows bottom first: the top row is texture row 1.
    const uint8_t* top = image->Data + 4 * 4;
    EXPECT_EQ(top[2 * 4 + 3], 0) << "white turned transparent";
    EXPECT_EQ(top[0], 255);
    EXPECT_EQ(top[3], 255);

    std::unique_ptr<T2DPrimitive> copy = b.Clone();
    auto* c = dynamic_cast<T2DPrimitiveBitmap*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetImage(), image);
    EXPECT_EQ(image->RefCount, 2);
    EXPECT_EQ(c->ImageWidth, 3);
    copy.reset();
    EXPECT_EQ(image->RefCount, 1);

    b.MirrorImage();
    ASSERT_EQ(handler.Images.size(), 1u) << "the unmirrored image is released";
    const TTextureImage* m = b.GetImage();
    EXPECT_EQ(m->Width, 4);
    const uint8_t* mtop = m->Data + 4 * 4;
    EXPECT_EQ(mtop[2 * 4 + 0], 255) << "red now at the right edge of the picture";
    EXPECT_EQ(mtop[2 * 4 + 1], 0);
    EXPECT_EQ(mtop[0 * 4 + 3], 0) << "the see-through pixel moved to the left";
    EXPECT_EQ(mtop[1 * 4 + 1], 255);

    TTextureHandler other;
    b.SetTextureHandler(&other);
    EXPECT_TRUE(handler.Images.empty()) << "a new handler releases the old one's image";
    EXPECT_EQ(b.GetImage(), nullptr);
    b.SetBitmap(PictureOf(3, 2, rule), &other, /*UseTransparentColour=*/false, 0);
    EXPECT_EQ(other.Images.size(), 1u);
    b.ReleaseImage();
    EXPECT_TRUE(other.Images.empty());
    EXPECT_EQ(b.GetTextureHandler(), nullptr);
  }
  EXPECT_TRUE(handler.Images.empty());
}

TEST(ni2DPrimitivePictures, PicturesOfEveryLoadedKind) {
  TTextureHandler handler;
  const TPicture original = PictureOf(40, 30, [](int x, int) {
    return x < 20 ? std::array<int32_t, 3>{255, 0, 0} : std::array<int32_t, 3>{0, 0, 255};
  });
  const std::vector<uint8_t> bmp = original.SaveToMemory();
  T2DPrimitiveBitmap b;
  ASSERT_NE(b.SetPicture(TPicture::LoadFromMemory(bmp, "a.bmp"), &handler), nullptr);
  EXPECT_EQ(b.ImageWidth, 40);
  EXPECT_EQ(b.GetImage()->Width, 64);
  // An 8-bit bitmap is not a texture picture.
  const std::vector<uint8_t> grey = TPicture(4, 4, 8).SaveToMemory();
  EXPECT_THROW(b.SetPicture(TPicture::LoadFromMemory(grey, "g.bmp"), &handler), Exception);
}

TEST(ni2DPrimitivePictures, TextNeedsAHandlerAndARenderer) {
  TTextureHandler handler;
  T2DPrimitiveText t;
  t.SetText("no handler");
  EXPECT_EQ(t.GetText(), "");
  t.SetTextureHandler(&handler);
  SetTextRasterizer(nullptr);
  t.SetText("no renderer");
  EXPECT_EQ(t.GetText(), "");
  EXPECT_EQ(t.GetImage(), nullptr);
  // A renderer that answers a picture: the text's image with white made
  // transparent; the size is left to SetWidth.
  SetTextRasterizer([](const TTextRenderRequest& r) {
    EXPECT_EQ(r.FontName, "Times New Roman");
    EXPECT_EQ(r.Size, 20);
    EXPECT_EQ(r.MaxWidth, 2048);
    EXPECT_EQ(r.Colour, 0u);
    TPicture p(10, 4, 24);
    p.ScanLine(0)[0] = p.ScanLine(0)[1] = p.ScanLine(0)[2] = 0;
    return p;
  });
  t.Width = 7;
  t.SetText("A\tB");
  SetTextRasterizer(nullptr);
  EXPECT_EQ(t.GetText(), "A\tB");
  ASSERT_NE(t.GetImage(), nullptr);
  EXPECT_EQ(t.ImageWidth, 10);
  EXPECT_EQ(t.Width, 7);
  const uint8_t* topRow = t.GetImage()->Data + 3 * 16 * 4;
  EXPECT_EQ(topRow[3], 255);
  EXPECT_EQ(topRow[4 + 3], 0);
  std::unique_ptr<T2DPrimitive> copy = t.Clone();
  EXPECT_EQ(dynamic_cast<T2DPrimitiveText&>(*copy).GetText(), "A\tB");
}

TEST(ni2DPrimitivePictures, SmoothedPolylineKeepsItsOwnPoints) {
  T2DPrimitiveSubdividedPolyline p;
  for (const TVector2f& q : {TVector2f{-5, 0}, {0, 5}, {5, 0}}) p.AddPoint2D(q);
  p.SmoothSpacing = 0.5f;
  const T2DPrimitivePolyLine& s = p.UpdateSmoothed();
  EXPECT_EQ(p.PointCount(), 3);
  EXPECT_GT(s.PointCount(), 20);
  EXPECT_NEAR(s.GetPoint(0).X, -5, 1e-4);
  std::unique_ptr<T2DPrimitive> copy = p.Clone();
  auto& c = dynamic_cast<T2DPrimitiveSubdividedPolyline&>(*copy);
  EXPECT_EQ(c.PointCount(), 3);
  EXPECT_EQ(c.SmoothSpacing, 1);
  EXPECT_EQ(c.Smoothed->PointCount(), 0);
}

}  // namespace
