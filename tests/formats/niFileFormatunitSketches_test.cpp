// Text files and pictures opened as sketches through the model loader, and a
// model loaded with a picture laid under it. Pictures of the outside formats
// are made with Pillow.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "formats/niFileFormatunit.h"
#include "formats/niFileFormatunitSketches.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "platform/MessageSink.h"
#include "support/PictureFixtures.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

class SketchFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A renderer that draws every text as 8 x 16 pixels a character on one
    // line, so the picture's aspect follows the longest line.
    SetTextRasterizer([this](const TTextRenderRequest& r) {
      Rendered = r.Text;
      return TPicture(8 * static_cast<int32_t>(r.Text.size()), 16, 24);
    });
    Model.TextureHandler = &Handler;
  }
  void TearDown() override { SetTextRasterizer(nullptr); }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = Dir.File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // A 60 x 30 picture written by Pillow: the left third red, the rest blue.
  std::string Pillow(const std::string& name, const std::string& format) {
    const std::string path = Dir.File(name);
    testsupport::RunCommand(
        "/usr/bin/python3 -c \"from PIL import Image; im = Image.new('RGB', (60, 30), (0, 0, 255)); "
        "im.paste((255, 0, 0), (0, 0, 20, 30)); im.save('" +
        path + "', '" + format + "')\"");
    return path;
  }
  const T2DPrimitiveBitmap* OnlyPicture(const TSysModel& m) {
    if (m.Sketches->SketchCount != 1 || m.Sketches->FirstSketch->SketchPrimitives->Count != 1) return nullptr;
    return dynamic_cast<const T2DPrimitiveBitmap*>(m.Sketches->FirstSketch->SketchPrimitives->First);
  }

  TTempDir Dir;
  TTextureHandler Handler;
  TSysModel Model;
  TRecordingMessageSink Sink;
  TScopedMessageSink Scoped{Sink};
  std::string Rendered;
};

TEST_F(SketchFiles, TextFileBecomesATextPrimitive) {
  ASSERT_TRUE(LoadModelFromFile(&Model, Write("two.txt", "Left ear\r\nOrder 17\n"), false, false, false, nullptr));
  const auto* text = dynamic_cast<const T2DPrimitiveText*>(OnlyPicture(Model));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "Left ear\n\rOrder 17");
  const TSysSketch& sketch = *Model.Sketches->FirstSketch;
  EXPECT_EQ(sketch.GetWidth(), 100000);
  EXPECT_EQ(sketch.GetHeight(), 100000);
  EXPECT_FALSE(sketch.ShowAxes);
  EXPECT_FALSE(sketch.ShowGrid);
  EXPECT_EQ(text->Width, 100);
  EXPECT_FLOAT_EQ(text->Height, 100.0f * 16 / (8 * 18));

  ASSERT_TRUE(LoadModelFromFile(&Model, Write("one.TXT", "Only line"), false, false, false, nullptr));
  EXPECT_EQ(Rendered, "Only line");
  EXPECT_EQ(Model.Sketches->SketchCount, 1) << "the model is cleared first";
  // Not UTF-8: read as Windows-1252.
  ASSERT_TRUE(LoadModelFromFile(&Model, Write("cp.txt", "Caf\xE9\r"), false, false, false, nullptr));
  EXPECT_EQ(Rendered, "Caf\xC3\xA9");
  ASSERT_TRUE(
      LoadModelFromFile(&Model, Write("utf.txt", "\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"), false, false, false, nullptr));
  EXPECT_EQ(Rendered, "Gr\xC3\xBC\xC3\x9F");

  // No texture handler: the text is read, but no sketch is made.
  TSysModel bare;
  EXPECT_TRUE(LoadModelFromFile(&bare, Dir.File("one.TXT"), false, false, false, nullptr));
  EXPECT_EQ(bare.Sketches->SketchCount, 0);
  EXPECT_THROW(LoadTextAsSketch(Dir.File("missing.txt"), &Model), Exception);
  EXPECT_EQ(Sink.Count(), 0u);
}

TEST_F(SketchFiles, PicturesOfEachFormatBecomeAPicturePrimitive) {
  ASSERT_TRUE(testsupport::RunCommand("/usr/bin/python3 -c 'import PIL' && echo yes").starts_with("yes"))
      << "Pillow (python3-pil) is missing";
  PictureOf(60, 30, [](int x, int) {
    return x < 20 ? std::array<int32_t, 3>{0, 0, 255} : std::array<int32_t, 3>{255, 0, 0};
  }).SaveToFile(Dir.File("flag.bmp"));
  for (const std::string& name : {Dir.File("flag.bmp"), Pillow("flag.jpg", "JPEG"), Pillow("flag.png", "PNG")}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(LoadModelFromFile(&Model, name, false, false, false, nullptr));
    const T2DPrimitiveBitmap* b = OnlyPicture(Model);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(dynamic_cast<const T2DPrimitiveText*>(b), nullptr);
    EXPECT_EQ(b->Width, 100);
    EXPECT_FLOAT_EQ(b->Height, 50);
    ASSERT_NE(b->GetImage(), nullptr);
    EXPECT_EQ(b->GetImage()->Width, 64);
    // Texel (5, 10): red, (50, 10): blue (JPEG within its loss).
    const uint8_t* row = b->GetImage()->Data + 10 * 64 * 4;
    EXPECT_GT(row[5 * 4], 200);
    EXPECT_LT(row[5 * 4 + 2], 60);
    EXPECT_GT(row[50 * 4 + 2], 200);
    EXPECT_LT(row[50 * 4], 60);
  }
  EXPECT_EQ(Sink.Count(), 0u);

  // A damaged picture: the model is empty and the answer False, with the
  // message; without a handler nothing is read at all.
  ASSERT_TRUE(LoadModelFromFile(&Model, Dir.File("flag.png"), false, false, false, nullptr));
  EXPECT_FALSE(LoadModelFromFile(&Model, Write("bad.jpg", "\xFF\xD8\xFF not really"), false, false, false, nullptr));
  EXPECT_EQ(Model.Sketches->SketchCount, 0);
  EXPECT_EQ(Sink.LastText(), "Unable to load image file");
  EXPECT_TRUE(Handler.Images.empty()) << "the picture's texture went with the sketch";
  TSysModel bare;
  EXPECT_TRUE(LoadModelFromFile(&bare, Dir.File("bad.jpg"), false, false, false, nullptr));
  EXPECT_EQ(bare.Sketches->SketchCount, 0);
  EXPECT_EQ(Sink.Count(), 1u);
}

TEST_F(SketchFiles, ModelWithAPictureLaidUnderIt) {
  // A box from (-20, 0, 3) to (100, 10, 8): 120 long in x.
  TSysModel box;
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = box.AddVertex({i & 1 ? 100.0f : -20.0f, i & 2 ? 10.0f : 0.0f, i & 4 ? 8.0f : 3.0f});
  const int sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& s : sides) {
    box.AddFacet(v[s[0]], v[s[1]], v[s[2]]);
    box.AddFacet(v[s[0]], v[s[2]], v[s[3]]);
  }
  box.SaveToSTLFile(Dir.File("box.stl"), nullptr);
  PictureOf(60, 30, [](int x, int) {
    return x < 20 ? std::array<int32_t, 3>{0, 0, 255} : std::array<int32_t, 3>{255, 0, 0};
  }).SaveToFile(Dir.File("flag.bmp"));

  for (const bool mirror : {false, true}) {
    ASSERT_TRUE(LoadModelWithPictureSketch(Dir.File("box.stl"), Dir.File("flag.bmp"), mirror, &Model, nullptr));
    EXPECT_EQ(Model.Facets.Count, 12);
    const T2DPrimitiveBitmap* b = OnlyPicture(Model);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->Width, 120);
    EXPECT_FLOAT_EQ(b->Height, 60);
    const TSysSketch& sketch = *Model.Sketches->FirstSketch;
    EXPECT_EQ(sketch.PlaneOrigin.Z, 3);
    EXPECT_EQ(sketch.AxisU.X, 1);
    EXPECT_EQ(sketch.AxisV.Y, 1);
    EXPECT_EQ(sketch.GetWidth(), 100000);
    EXPECT_EQ(sketch.BorderWidth, 0);
    const uint8_t* row = b->GetImage()->Data + 10 * 64 * 4;
    EXPECT_EQ(row[5 * 4] == 255, !mirror) << "red on the left unless mirrored";
    EXPECT_EQ(row[55 * 4] == 255, mirror);
  }
  EXPECT_EQ(Handler.Images.size(), 1u) << "the temporary model's reference is gone";

  // A point cloud takes no picture; a picture that fails answers False.
  box.Vertices.SaveToPTS(Dir.File("points.pts"), nullptr);
  EXPECT_TRUE(LoadModelWithPictureSketch(Dir.File("points.pts"), Dir.File("flag.bmp"), false, &Model, nullptr));
  EXPECT_EQ(Model.Vertices.Count, 8);
  EXPECT_EQ(Model.Sketches->SketchCount, 0);
  EXPECT_FALSE(LoadModelWithPictureSketch(Dir.File("box.stl"), Write("bad.bmp", "BM broken"), false, &Model, nullptr));
  EXPECT_EQ(Sink.LastText(), "Unable to load image file");
  // A text file is a picture primitive too; an STL file is none.
  EXPECT_TRUE(LoadModelWithPictureSketch(Dir.File("box.stl"), Write("t.txt", "abc"), false, &Model, nullptr));
  EXPECT_FALSE(LoadModelWithPictureSketch(Dir.File("box.stl"), Dir.File("box.stl"), false, &Model, nullptr));
}

}  // namespace
