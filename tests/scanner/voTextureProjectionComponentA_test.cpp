// Texture projection from registered camera pictures: patches sampled
// bilinearly from the picture (checked with numpy), the camera choice, the
// atlas bounds, the picture cache, the failures and the stored component
// data.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/voTextureProjectionComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "platform/Streams.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tests/scanner/TextureProjectionFixtures.h"

namespace {

using texfix::TCameraScene;

// Runs the projection component end to end on small generated scenes. The fixture writes pictures
// and places facets by their corner points in picture pixels; a test then sets calibration, atlas
// size, images and model, calls Execute, and reads the result code, the atlas on the model and the
// facets' texture coordinates. The position-dependent gradient exposes shifted or swapped samples
// and stays within a byte (4 * 63 = 252), while the flat red and green pictures only tell which
// image was used. The cache, the stored data and the image list are tested without Execute.
uint8_t Gradient(int x, int y, int c) { return static_cast<uint8_t>(c == 0 ? 4 * x : c == 1 ? 4 * y : (x * y) % 251); }
uint8_t Red(int, int, int c) { return c == 0 ? 230 : 10; }
uint8_t Green(int, int, int c) { return c == 1 ? 230 : 10; }

// Rows lie one after another with four bytes per texel, so in a 256-wide atlas texel (5, 3) starts
// at byte (3 * 256 + 5) * 4 = 3092. The indices are not checked, and the pointer lives only as
// long as the vector.
const uint8_t* Texel(const std::vector<uint8_t>& atlas, int w, int x, int y) {
  return &atlas[(static_cast<size_t>(y) * w + x) * 4];
}

TEST(TextureProjection, PatchTexelsAreBilinearSamplesOfThePictureAtBothScales) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    TCameraScene scene;
    constexpr int pw = 64, ph = 48;
    const std::string file = scene.WritePicture("gradient.bmp", pw, ph, Gradient);
    TTextureHandler handler;  // outlives the model that holds its image
    TSysModel model;
    // The last corner lies in the picture's last column and row, so that the
    // right and lower neighbours of the mix are clamped to the edge.
    const TVector2d q[3] = {{10.3, 12.7}, {40.2, 15.1}, {63.4, 47.6}};
    TSysFacet* f = scene.AddFacet(model, q);
    TvoTextureProjectionComponentA c;
    c.SetCalibrationFile(scene.calibrationFile);
    // Checked early because Execute also returns 0 without a calibration; the fault would
    // otherwise surface only later, as wrong coordinates.
    ASSERT_NE(c.Calibration(), nullptr);
    c.TextureWidth = 256;
    c.TextureHeight = 256;
    c.TextureScale = scale;
    c.TextureHandler = &handler;
    scene.AddImage(c, file);
    c.OModel = &model;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_EQ(model.Textures.size(), 1u);
    const TTextureImage& tex = *model.Textures[0];
    EXPECT_EQ(tex.InternalFormat, 32856);
    const std::vector<uint8_t> atlas(tex.Data, tex.Data + 256 * 256 * 4);

    // The patch sits at the atlas's corner, k times the pixel box plus 2.
    double minU = 1e9, maxU = -1e9, minV = 1e9, maxV = -1e9;
    TVector2f pix[3];
    for (int k = 0; k < 3; ++k) {
      // The expected box comes from the stored vertices projected again, not from q, so rounding
      // in the vertex positions affects both sides alike.
      scene.calibration.ScannerPointToImage(f->Vertex[k]->Position(), 0, pix[k]);
      minU = std::min<double>(minU, pix[k].X), maxU = std::max<double>(maxU, pix[k].X);
      minV = std::min<double>(minV, pix[k].Y), maxV = std::max<double>(maxV, pix[k].Y);
    }
    // At scale 1 the u range 10.3 to 63.4 gives 64 - 10 + 2 = 56; at scale 2 it is 20.6 to 126.8
    // and gives 127 - 20 + 2 = 109. The scaling comes before the rounding, so the second is not
    // twice the first.
    const int w = int(std::ceil(scale * maxU)) - int(std::floor(scale * minU)) + 2;
    const int h = int(std::ceil(scale * maxV)) - int(std::floor(scale * minV)) + 2;
    // The patch origin is rounded in unscaled picture pixels, here column 10 and row 12 at both
    // scales.
    const double uL = std::floor(minU), vT = std::floor(minV);
    for (int k = 0; k < 3; ++k) {
      // The first corner at u = 10.3 lands at 1 + 0.3 = 1.3 texels at scale 1 and at 1 + 0.6 = 1.6
      // at scale 2. Multiplying by 256 turns the 0..1 coordinate back into texels.
      EXPECT_NEAR(f->GetTexCoords()->UV[k].X * 256, 1 + scale * (pix[k].X - uL), 1e-3);
      EXPECT_NEAR(f->GetTexCoords()->UV[k].Y * 256, 1 + scale * (pix[k].Y - vT), 1e-3);
    }
    // Beyond the patch the atlas is opaque black.
    EXPECT_EQ(Texel(atlas, 256, w + 5, 3)[0], 0);
    EXPECT_EQ(Texel(atlas, 256, w + 5, 3)[3], 255);

    // The script reads one flat run of numbers, so the order here must match it: seven header
    // values, the picture, then the patch, both by row, column and channel.
    std::vector<double> input = {pw, ph, scale, uL, vT, double(w), double(h)};
    for (int y = 0; y < ph; ++y)
      for (int x = 0; x < pw; ++x)
        for (int ch = 0; ch < 3; ++ch) input.push_back(Gradient(x, y, ch));
    // Both ends are included: the patch fills w + 1 by h + 1 texels, the shape the script gives to
    // its second array.
    for (int b = 0; b <= h; ++b)
      for (int a = 0; a <= w; ++a)
        for (int ch = 0; ch < 3; ++ch) input.push_back(Texel(atlas, 256, a, b)[ch]);
    // Texel a samples picture column uL + a / k. At scale 2, a = 1 gives 10.5, halfway between
    // columns 10 and 11, so red is the mean of 40 and 44, which is 42. At a = 109 the column is
    // 64.5; both neighbours are clamped to 63, so the weight no longer matters and the edge pixel
    // is repeated.
    const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
pw, ph, k, uL, vT, w, h = (num() for _ in range(7))
pw, ph, w, h = int(pw), int(ph), int(w), int(h)
pic = np.array([num() for _ in range(pw * ph * 3)]).reshape(ph, pw, 3)
got = np.array([num() for _ in range((w + 1) * (h + 1) * 3)]).reshape(h + 1, w + 1, 3)
a, b = np.meshgrid(np.arange(w + 1), np.arange(h + 1))
sx, sy = uL + a / k, vT + b / k
x0, y0 = np.floor(sx), np.floor(sy)
fx, fy = (sx - x0)[..., None], (sy - y0)[..., None]
x0 = np.clip(x0.astype(int), 0, pw - 1); y0 = np.clip(y0.astype(int), 0, ph - 1)
x1 = np.minimum(x0 + 1, pw - 1); y1 = np.minimum(y0 + 1, ph - 1)
want = (pic[y0, x0] * (1 - fx) + pic[y0, x1] * fx) * (1 - fy) + (pic[y1, x0] * (1 - fx) + pic[y1, x1] * fx) * fy
print(np.abs(np.rint(want) - got).max())
)";
    const std::vector<double> worst = testsupport::RunPythonNumbers(scene.dir, script, input);
    ASSERT_EQ(worst.size(), 1u);
    // One grey level of slack allows for a different rounding of the mix; numpy rounds halves to
    // the even number.
    EXPECT_LE(worst[0], 1.0);
  }
}

// Red is added first in both runs. With equal scores it must win by order alone, and with a turned
// table only the score may decide.
TEST(TextureProjection, MoreFrontalImageWinsAndEqualScoresKeepTheEarlier) {
  TCameraScene scene;
  const std::string red = scene.WritePicture("red.bmp", 64, 64, Red);
  const std::string green = scene.WritePicture("green.bmp", 64, 64, Green);
  TTextureHandler handler;
  TSysModel model;
  const TVector2d q[3] = {{20, 20}, {40, 22}, {30, 40}};
  TSysFacet* f = scene.AddFacet(model, q);
  // Texel (3, 3) lies inside the patch at the atlas's corner, and both pictures are flat, so one
  // texel is enough to name the picture used. Alpha is left out of the comparison.
  auto firstTexel = [&](TvoTextureProjectionComponentA& c) {
    c.SetCalibrationFile(scene.calibrationFile);
    c.TextureWidth = c.TextureHeight = 128;
    c.TextureHandler = &handler;
    c.OModel = &model;
    // An ASSERT cannot be used in a lambda that returns a value, so a failed run is only recorded
    // here and the texel is still read.
    EXPECT_EQ(c.Execute(), 0) << c.MessageText;
    return std::vector<uint8_t>(model.Textures[0]->Data + (128 * 3 + 3) * 4,
                                model.Textures[0]->Data + (128 * 3 + 3) * 4 + 3);
  };
  {
    TvoTextureProjectionComponentA c;
    scene.AddImage(c, red);
    scene.AddImage(c, green);
    EXPECT_EQ(firstTexel(c), (std::vector<uint8_t>{230, 10, 10}));
  }
  // A small turn of the table changes the facet's score; whichever of the
  // two pictures sees it more frontally wins.
  const TVector3f view = Vector3dTo3f(scene.view);
  const float turn = 0.1f;
  // The smaller product is the more frontal one: a normal pointing straight against the view
  // direction gives -1 for unit vectors.
  const float straight = VectorDot3f(f->Normal, view), turned = VectorDot3f(VectorRotateY3f(f->Normal, turn), view);
  // With equal products the earlier picture, red, would win, while the expectation below would ask
  // for green.
  ASSERT_NE(straight, turned);
  TvoTextureProjectionComponentA c;
  scene.AddImage(c, red, turn);
  scene.AddImage(c, green);
  EXPECT_EQ(firstTexel(c),
            turned < straight ? (std::vector<uint8_t>{230, 10, 10}) : (std::vector<uint8_t>{10, 230, 10}));
}

TEST(TextureProjection, BoxTouchingTheAtlasSizeIsNotTexturedFromThatImage) {
  TCameraScene scene;
  const std::string file = scene.WritePicture("red.bmp", 64, 64, Red);
  // The box's right edge, 40, must be strictly less than the atlas width: 40 is refused and 41
  // accepted. The height of 64 is well clear of the lower edge at 31, so only the width decides.
  for (int size : {40, 41}) {
    SCOPED_TRACE(size);
    TSysModel model;
    const TVector2d q[3] = {{2.5, 3.5}, {39.5, 4.5}, {20.5, 30.5}};  // ceil(max u) is 40
    TSysFacet* f = scene.AddFacet(model, q);
    TvoTextureProjectionComponentA c;
    c.SetCalibrationFile(scene.calibrationFile);
    c.TextureWidth = size;
    c.TextureHeight = 64;
    scene.AddImage(c, file);
    c.OModel = &model;
    // An image that is ruled out leaves the facet without texture but does not make the run fail.
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    // Coordinates of an untextured facet stay zero, while a patch starts its corners at least one
    // texel in, so zero can serve as the mark.
    const bool textured = f->GetTexCoords()->UV[0].X != 0 || f->GetTexCoords()->UV[0].Y != 0;
    EXPECT_EQ(textured, size == 41);
  }
}

TEST(TextureProjection, PictureCacheReadsEachNameOnceIgnoringCase) {
  TCameraScene scene;
  const std::string file = scene.WritePicture("Shot.bmp", 8, 8, Red);
  std::string upper = file;
  // Only the eight characters of the file name change. Where the file system tells case apart, no
  // file of this name exists, so only the cache can supply the picture.
  upper.replace(upper.size() - 8, 8, "SHOT.BMP");
  TvoRegistratedTextureImageLoader loader;
  const TPicture* a = loader.GetImage(file);
  ASSERT_NE(a, nullptr);
  // Comparing addresses shows that the same picture object came back, not an equal second copy.
  EXPECT_EQ(loader.GetImage(upper), a);
  EXPECT_EQ(loader.LoadCount(), 1);
  EXPECT_EQ(loader.GetImage(scene.dir.File("missing.bmp")), nullptr);
}

// What the component does without usable input: no calibration, no valid
// camera, a point cloud, no output model, a damaged or missing picture, and
// patches that do not fit.
TEST(TextureProjection, FailuresAndFacetsWithoutAPatch) {
  TCameraScene scene;
  const std::string good = scene.WritePicture("red.bmp", 64, 64, Red);
  const std::string damaged = scene.dir.File("damaged.png");
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // anything reads it. The file serves both as a damaged picture and as a damaged calibration.
  std::ofstream(damaged) << "not a picture at all";
  // Two tall patches: the second starts a column of its own, beside the
  // first's 40 texels, and is too wide for what is left of 64.
  const TVector2d q1[3] = {{2, 2}, {40, 3}, {20, 40}}, q2[3] = {{3, 5}, {45, 6}, {25, 45}};
  // Stops at the first coordinate that is not zero; a model without facets also counts as all
  // zero.
  const auto allZero = [](TSysModel& m) {
    for (TSysFacet* f : m.Facets)
      for (const TVector2f& uv : f->GetTexCoords()->UV)
        if (uv.X != 0 || uv.Y != 0) return false;
    return true;
  };
  struct TCase {
    const char* name;
    std::string calibration, picture;
    int atlas;
    int result;
    const char* message;
    bool firstTextured;
  };
  // The patches are 40 - 2 + 2 = 40 and 45 - 3 + 2 = 44 texels wide, 84 together. That fits an
  // atlas of 128, so those rows lack texture because of their input, while 64 runs out of room at
  // the second patch.
  const TCase cases[] = {
      {"no calibration", "", good, 128, 0, "", false},
      {"not a calibration", damaged, good, 128, 0, "", false},
      {"missing picture", scene.calibrationFile, scene.dir.File("gone.bmp"), 128, 0, "", false},
      {"damaged picture", scene.calibrationFile, damaged, 128, 0, "damaged.png", false},
      {"second patch does not fit", scene.calibrationFile, good, 64, -1, "not enough texture memory", true},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.name);
    TTextureHandler handler;
    // A new model for each case keeps coordinates written by one case from being mistaken for the
    // result of the next.
    TSysModel model;
    TSysFacet* first = scene.AddFacet(model, q1);
    scene.AddFacet(model, q2);
    TvoTextureProjectionComponentA c;
    c.SetCalibrationFile(t.calibration);
    c.TextureWidth = c.TextureHeight = t.atlas;
    c.TextureHandler = &handler;
    scene.AddImage(c, t.picture);
    c.OModel = &model;
    EXPECT_EQ(c.Execute(), t.result);
    // Only part of the message is compared, so it may carry more text, such as the folder of the
    // damaged picture. That case reports its file yet still returns 0.
    EXPECT_NE(c.MessageText.find(t.message), std::string::npos) << c.MessageText;
    // The atlas is handed over also when the patches stopped fitting.
    EXPECT_EQ(model.Textures.size(), 1u);
    if (t.firstTextured) {
      EXPECT_GT(first->GetTexCoords()->UV[0].X, 0);
      for (TSysFacet* f : model.Facets)
        if (f != first) {
          EXPECT_EQ(f->GetTexCoords()->UV[0].X, 0);
        }
    } else {
      EXPECT_TRUE(allZero(model));
    }
  }
  TvoTextureProjectionComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "OModel = nil");
  // Vertices without a single facet make the model a point cloud. The same component is used
  // again, so the new message must replace the one about the missing model.
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  c.OModel = &cloud;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "cannot work on point clouds");
}

TEST(TextureProjection, StoredDataRoundTripsAndBadDataChangesNothing) {
  TCameraScene scene;
  TvoTextureProjectionComponentA c;
  c.ProgressStart = 10;
  c.ProgressEnd = 90;
  c.Selection = true;
  c.MessageText = "note";
  c.SetCalibrationFile(scene.calibrationFile);
  c.TextureWidth = 512;
  c.TextureHeight = 256;
  scene.AddImage(c, "shot é.jpg", 0.5f);
  c.GetList()->GetLast()->Position = -2.25f;
  c.GetList()->GetLast()->Camera = 3;
  TMemoryStream stream;
  c.SaveToStream(stream);
  // The fixed part takes 533 bytes and the single image 268. The total does not depend on the
  // length of the calibration path, so the texts must occupy fields of fixed size.
  EXPECT_EQ(stream.GetSize(), 533 + 268);

  TvoTextureProjectionComponentA back;
  // Saving leaves the position at the end, so loading needs a rewind.
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  EXPECT_EQ(back.ProgressStart, 10);
  EXPECT_EQ(back.ProgressEnd, 90);
  EXPECT_TRUE(back.Selection);
  EXPECT_EQ(back.MessageText, "note");
  EXPECT_EQ(back.GetCalibrationFile(), scene.calibrationFile);
  // Loading restores the calibration itself as well as its file name, so the file must still exist
  // at this point.
  EXPECT_NE(back.Calibration(), nullptr);
  EXPECT_EQ(back.TextureWidth, 512);
  EXPECT_EQ(back.TextureHeight, 256);
  ASSERT_EQ(back.GetList()->GetCount(), 1);
  const TvoRegistratedTextureImage& image = *back.GetList()->Items(0);
  EXPECT_EQ(image.FileName, "shot é.jpg");
  // Exact comparison is right here: 0.5 and -2.25 have exact float representations.
  EXPECT_EQ(image.Rotation, 0.5f);
  EXPECT_EQ(image.Position, -2.25f);
  EXPECT_EQ(image.Camera, 3);

  // Cut short, or an image count beyond the data: refused, nothing changed.
  std::vector<uint8_t> bytes = stream.Bytes();
  // 100 bytes end inside the fixed part; 800 of the 801 bytes lack just the last byte of the
  // image. The second cut shows that no field may be taken over before everything has been read.
  for (size_t cut : {size_t(100), bytes.size() - 1}) {
    TMemoryStream shortStream(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
    TvoTextureProjectionComponentA other;
    EXPECT_THROW(other.LoadFromStream(shortStream), EReadError);
    // 1024 is the width of a new component, not the stored 512.
    EXPECT_EQ(other.TextureWidth, 1024);
    EXPECT_EQ(other.GetList()->GetCount(), 0);
  }
  for (int32_t count : {-1, 1000000}) {
    std::vector<uint8_t> bad = bytes;
    // The count fills bytes 529 to 532, the last four of the fixed part, lowest byte first:
    // 1000000 becomes 40 42 0F 00 in hex. The unsigned cast gives -1 four FF bytes.
    for (int i = 0; i < 4; ++i) bad[529 + i] = static_cast<uint8_t>(uint32_t(count) >> (8 * i));
    TMemoryStream badStream(bad);
    TvoTextureProjectionComponentA other;
    EXPECT_THROW(other.LoadFromStream(badStream), EReadError);
    EXPECT_EQ(other.GetList()->GetCount(), 0);
  }
}

TEST(TextureProjection, ImageListAddsDeletesAndIndexes) {
  TvoRegistratedTextureList list;
  for (const char* name : {"a", "b", "c"}) {
    auto* image = new TvoRegistratedTextureImage;
    image->FileName = name;
    list.Add(image);
  }
  // Removing the middle image forces its neighbours to be linked to each other, which the GetNext
  // and GetPrev checks confirm from both sides.
  list.Delete(1);
  // An index beyond the end is ignored, so the count stays at 2.
  list.Delete(7);
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetFirst()->FileName, "a");
  EXPECT_EQ(list.GetFirst()->GetNext(), list.GetLast());
  EXPECT_EQ(list.GetLast()->GetPrev(), list.GetFirst());
  EXPECT_EQ(list.Items(1)->FileName, "c");
  // Index 2 equals the count and is the first one out of range; such an index yields null rather
  // than an exception.
  EXPECT_EQ(list.Items(2), nullptr);
  EXPECT_EQ(list.Items(-1), nullptr);
}

}  // namespace
