// The reduce-texture-size and scanner-texture features as tools: the used
// size and its automatic choice, the reduced picture beside Pillow's crop
// and resize of the same region, the planar projection of a scanner
// picture, and the failures, which leave the model's own texture alone.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "TextureFixtures.h"
#include "editing/OReduceTextureSizeFeatureUnit.h"
#include "editing/OTavorApplyTextureFeatureUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// The first facet corner whose vertex lies at P.
TVector2f CornerUV(const TSysModel& m, const TVector3f& p) {
  // Only X and Y are compared, and exactly, so the point must be a grid vertex; its Z does not
  // matter. Facets without texture coordinates are passed over.
  for (TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k)
      if (f->Vertex[k]->X == p.X && f->Vertex[k]->Y == p.Y && f->GetTexCoords()) return f->GetTexCoords()->UV[k];
  // The failure does not stop the test, so a pair outside the usual 0 to 1 range is returned and
  // the caller's own check fails as well.
  ADD_FAILURE() << "no textured corner at " << p.X << ", " << p.Y;
  return {-1, -1};
}

// A flat grid 50 x 100 mm whose coordinates span u 0 .. 0.5 and v 0 .. 1 of
// a 1024 x 512 texture.
void MakeHalfUsedTexture(TSysModel& m, TTextureHandler& handler) {
  texfix::MakeFlatGrid(m, 10, 50, 100);
  // Red rises from 0 to 255 over the width, green over the height, and blue waves between 28 and
  // 228. The picture is smooth, so small differences in resampling stay small, while a shifted or
  // wrongly cropped region shows.
  texfix::GiveTexture(m, handler, 1024, 512, [](int32_t i, int32_t j) {
    return std::array<int32_t, 3>{i * 255 / 1023, j * 255 / 511,
                                  static_cast<int32_t>(128 + 100 * std::sin(i / 23.0) * std::cos(j / 17.0))};
  });
  ProjectTextureCoordinatesXY(m, {0, 0}, 0.01f, 0.01f);
}

}  // namespace

TEST(ReduceTextureSizeFeature, AutomaticSidesFollowTheRule) {
  // The cases bracket the rule: 5 is a quarter above 4 and drops to it, while 6 and 3, half above
  // a power of two, stay as they are. 1100 and 513 lie just above one and drop.
  const std::pair<int32_t, int32_t> cases[] = {{5, 4},       {6, 6}, {7, 7}, {1024, 1024},
                                               {1100, 1024}, {3, 3}, {1, 1}, {513, 512}};
  for (const auto& [used, side] : cases) EXPECT_EQ(TOReduceTextureSizeFeature::AutomaticSide(used), side) << used;
}

TEST(ReduceTextureSizeFeature, UsedSizeAndTheReducedPictureBesidePillow) {
  TTextureHandler handler;
  TSysModel input, output;
  MakeHalfUsedTexture(input, handler);
  TOReduceTextureSizeFeature f;
  EXPECT_EQ(f.NewTextureWidth, 256);
  EXPECT_TRUE(f.AutomaticSize);
  int32_t w = 0, h = 0;
  f.CurrentTextureSize(w, h);
  EXPECT_EQ(w, 0) << "no model, no size";
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.CurrentTextureSize(w, h);
  EXPECT_EQ(w, 1024);
  EXPECT_EQ(h, 512);
  // The column at u = 0.5 counts as covered.
  f.UsedTextureSize(w, h);
  // u = 0.5 falls on column 0.5 * 1024 = 512, and columns 0 to 512 make 513. The height cannot
  // grow in the same way, as the picture has just 512 rows.
  EXPECT_EQ(w, 513);
  EXPECT_EQ(h, 512);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  // The automatic choice is written back over the default of 256: the used 513 becomes 512, and
  // 512 stays.
  EXPECT_EQ(f.NewTextureWidth, 512);
  EXPECT_EQ(f.NewTextureHeight, 512);
  ASSERT_EQ(output.Textures.size(), 1u);
  const TTextureImage* t = output.Textures[0];
  ASSERT_EQ(t->Width, 512);
  ASSERT_EQ(t->Height, 512);
  EXPECT_EQ(input.Textures[0]->Width, 1024) << "the input keeps its texture";

  TTempDir dir;
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // before the script reads them. A pixel takes 4 bytes.
  std::ofstream(dir.File("src.raw"), std::ios::binary)
      .write(reinterpret_cast<const char*>(input.Textures[0]->Data), 1024 * 512 * 4);
  std::ofstream(dir.File("out.raw"), std::ios::binary).write(reinterpret_cast<const char*>(t->Data), 512 * 512 * 4);
  // The script drops the fourth channel, crops the used 513 by 512 region and shrinks it with a
  // box filter. Values become int before subtracting, because unsigned bytes would wrap: 3 - 5
  // would give 254.
  std::ofstream(dir.File("check.py")) << R"(import sys
import numpy as np
from PIL import Image
d = sys.argv[1]
src = np.fromfile(d + '/src.raw', np.uint8).reshape(512, 1024, 4)[:, :, :3]
out = np.fromfile(d + '/out.raw', np.uint8).reshape(512, 512, 4)[:, :, :3].astype(int)
ref = np.asarray(Image.fromarray(src).crop((0, 0, 513, 512)).resize((512, 512), Image.BOX)).astype(int)
print(np.abs(ref - out).mean())
)";
  const std::string answer =
      testsupport::RunCommand("/usr/bin/python3 '" + dir.File("check.py") + "' '" + dir.Path().string() + "'");
  // An empty answer has to stop the test here, since converting it to a number would throw.
  ASSERT_FALSE(answer.empty()) << "Pillow gave no answer";
  // The bound is a mean difference in colour levels out of 255, which leaves room for another
  // filter or rounding but not for another region.
  EXPECT_LT(std::stod(answer), 3.0);
}

TEST(ReduceTextureSizeFeature, WithoutTextureNothingChangesAndTooLargeAFails) {
  // The handler outlives the models that hold its images.
  TTextureHandler handler;
  TSysModel plain, output;
  texfix::MakeFlatGrid(plain, 2, 10, 10);
  TOReduceTextureSizeFeature f;
  f.SetInputModel(&plain);
  f.SetOutputModel(&output);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(output.Textures.empty());
  // Starting from -1 proves that the call itself writes the zeros.
  int32_t w = -1, h = -1;
  f.UsedTextureSize(w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);

  TSysModel input;
  MakeHalfUsedTexture(input, handler);
  f.SetInputModel(&input);
  f.AutomaticSize = false;
  // 600 is less than the texture's width of 1024 but more than the 513 columns in use, and it is
  // refused.
  f.NewTextureWidth = 600;
  std::string error;
  f.FOnError = [&error](TObject*, const std::string& text) { error = text; };
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_EQ(error, "Unable to reduce texture size: Requested texture width is too large");
}

TEST(ReduceTextureSizeFeature, InPlaceTheSizesAreTheOutputs) {
  // Without an input the feature works on its output's own texture; a used
  // size taken from no model would shrink that to one texel.
  TTextureHandler handler;
  TSysModel output;
  MakeHalfUsedTexture(output, handler);
  TOReduceTextureSizeFeature f;
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(f.NewTextureWidth, 512);
  ASSERT_EQ(output.Textures.size(), 1u);
  EXPECT_EQ(output.Textures[0]->Width, 512);
}

TEST(TavorApplyTextureFeature, ThePictureCentreLiesOnTheOriginAndAPixelIsMMperPixel) {
  TTextureHandler handler;
  TSysModel input, output;
  texfix::MakeFlatGrid(input, 4, 40, 40);
  // The shift centres the grid on the origin and leaves vertices exactly at (0, 0) and (10, -10),
  // which CornerUV looks up below.
  for (TSysVertex* v : input.Vertices) v->SetPosition({v->X - 20, v->Y - 20, 3});
  // A 300 x 200 picture in a 512 x 256 texture.
  T2DPrimitiveBitmap* picture = texfix::AddPictureSketch(input, handler, 300, 200);
  ASSERT_EQ(picture->GetImage()->Width, 512);
  // The pointer is kept because the output must hold this very image, not a copy of it.
  TTextureImage* image = picture->GetImage();
  input.TextureHandler = &handler;
  // A grey start makes the change to white visible after the rebuild.
  input.Color = 0x808080;
  TOTavorApplyTextureFeature f;
  EXPECT_FLOAT_EQ(f.MMperPixel, 0.25f);
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  // The sketch is used up in the output, where its picture has become the model's texture.
  EXPECT_EQ(output.Sketches->SketchCount, 0);
  ASSERT_EQ(output.Textures.size(), 1u);
  EXPECT_EQ(output.Textures[0], image);
  EXPECT_EQ(output.TextureFlags, 1u);
  EXPECT_EQ(output.Color, 0xFFFFFFu);
  const TVector2f centre = CornerUV(output, {0, 0, 3});
  // The centre of a 300 x 200 picture is pixel (150, 100), but the coordinates are divided by the
  // padded texture size, 512 x 256.
  EXPECT_NEAR(centre.X, 150.0 / 512, 1e-6);
  EXPECT_NEAR(centre.Y, 100.0 / 256, 1e-6);
  // 10 mm are 40 pixels.
  const TVector2f off = CornerUV(output, {10, -10, 3});
  EXPECT_NEAR((off.X - centre.X) * 512, 40, 1e-3);
  // Moving down by 10 mm lowers v by 40 pixels, so v grows with y and the picture is not flipped.
  EXPECT_NEAR((off.Y - centre.Y) * 256, -40, 1e-3);
  // The input's sketch still holds the picture; the output holds its own
  // reference.
  EXPECT_EQ(input.Sketches->SketchCount, 1);
}

TEST(TavorApplyTextureFeature, FailuresNameTheirCauseAndKeepTheModelsTexture) {
  // Both handlers are declared outside the loop and so outlive the models and their images.
  TTextureHandler handler, other;
  struct TCase {
    const char* what;
    const char* error;
  };
  const TCase cases[] = {{"two sketches", "Unable to locate image texture"},
                         {"a polyline", "Unable to locate image texture"},
                         {"no millimetres per pixel", "Invalid texture image"},
                         {"a picture of another handler", "Invalid texture handler"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    // As a std::string the name is compared by its text; comparing the char pointers would compare
    // addresses.
    const std::string what = c.what;
    TSysModel input, output;
    MakeHalfUsedTexture(input, handler);
    TOTavorApplyTextureFeature f;
    if (what == "a polyline") {
      texfix::AddSketchWith(input, std::make_unique<T2DPrimitivePolyLine>());
    } else {
      texfix::AddPictureSketch(input, what == "a picture of another handler" ? other : handler, 64, 64);
      // A single picture is accepted, as the test above shows; a second one makes the choice
      // ambiguous and is reported as if none were found.
      if (what == "two sketches") texfix::AddPictureSketch(input, handler, 64, 64);
    }
    if (what == "no millimetres per pixel") f.MMperPixel = 0;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    std::string error;
    f.FOnError = [&error](TObject*, const std::string& text) { error = text; };
    f.Rebuild();
    EXPECT_FALSE(f.GetRebuildSucceeded());
    EXPECT_EQ(error, std::string("Unable to apply texture: ") + c.error);
    // Checked before anything goes: the texture and its coordinates stay.
    ASSERT_EQ(output.Textures.size(), 1u);
    // The model's own texture is 1024 wide and the pictures are requested at 64, so the width
    // tells which of them is in place.
    EXPECT_EQ(output.Textures[0]->Width, 1024);
    EXPECT_EQ(output.TextureFlags, 1u);
    EXPECT_NEAR(CornerUV(output, {50, 100, 0}).X, 0.5, 1e-6);
  }
}
