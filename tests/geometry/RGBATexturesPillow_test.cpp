// Texture buffers and the block-mean shrinker checked against pictures and
// reductions made by Pillow (Debian's python3-pil), an implementation of the
// formats that is not ours.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "geometry/RGBAImageUnit.h"
#include "platform/Exceptions.h"
#include "platform/Picture.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// Writes the pictures (and the raw RGBA or RGB bytes Pillow reads from them)
// into Dir; false when the script fails (scripts/install-deps installs
// Pillow).
bool MakePictures(const TTempDir& dir) {
  const std::string script = dir.File("make.py");
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // script before Python is started on it.
  std::ofstream(script) << R"(import sys, os
from PIL import Image
d = sys.argv[1]
def ramp(w, h, mode):
    im = Image.new(mode, (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            c = ((x * 7 + y * 3) % 256, (x * y) % 256, (255 - x - 2 * y) % 256)
            px[x, y] = c + ((x + 5 * y) % 256,) if mode == 'RGBA' else c
    return im
for name, w, h, mode in (('rgb', 100, 60, 'RGB'), ('rgba', 100, 60, 'RGBA'), ('one', 1, 1, 'RGB')):
    im = ramp(w, h, mode)
    im.save(os.path.join(d, name + '.png'))
    open(os.path.join(d, name + '.raw'), 'wb').write(im.convert('RGBA').tobytes())
Image.new('I;16', (3, 2), 40000).save(os.path.join(d, 'grey16.png'))
ramp(5, 4, 'RGB').convert('P', palette=Image.ADAPTIVE).save(os.path.join(d, 'palette.png'))
big = ramp(60, 36, 'RGB')
big.save(os.path.join(d, 'big.bmp'))
for k in (2, 3, 4):
    open(os.path.join(d, 'reduce%d.raw' % k), 'wb').write(big.reduce(k).tobytes())
print('made')
)";
  // Printing "made" is the script's last step, so a missing interpreter, a missing Pillow or a
  // failed save gives other output and the result is false. The directory is handed over as
  // sys.argv[1].
  return testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + dir.Path().string() + "'") == "made\n";
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into the result.
std::vector<uint8_t> ReadBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class PillowPictures : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can take the files for
  // granted. Each test has its own fixture object and makes the pictures anew.
  void SetUp() override { ASSERT_TRUE(MakePictures(Dir)) << "Pillow could not make the pictures"; }
  TTempDir Dir;
};

TEST_F(PillowPictures, TextureBuffersHoldWhatPillowReads) {
  struct Case {
    const char* name;
    int32_t w, h, textureW, textureH;
    bool alpha;
  };
  for (const Case& c :
       {Case{"rgb", 100, 60, 128, 64, false}, Case{"rgba", 100, 60, 128, 64, true}, Case{"one", 1, 1, 1, 1, false}}) {
    SCOPED_TRACE(c.name);
    const TPicture picture = TPicture::LoadFromFile(Dir.File(std::string(c.name) + ".png"));
    const std::vector<uint8_t> raw = ReadBytes(Dir.File(std::string(c.name) + ".raw"));
    // The script converts each picture to RGBA before dumping it, so there are four bytes a pixel
    // even for the RGB ones, with alpha 255 there.
    ASSERT_EQ(raw.size(), static_cast<size_t>(c.w) * c.h * 4);
    TRGBAPixels buffer;
    int32_t w = 0, h = 0;
    // Starts as the opposite of the expected value, so that a call which leaves the flag alone
    // fails the check below.
    bool hasAlpha = !c.alpha;
    GraphicToTextureRGBA(picture, buffer, w, h, hasAlpha);
    ASSERT_EQ(w, c.textureW);
    ASSERT_EQ(h, c.textureH);
    EXPECT_EQ(hasAlpha, c.alpha);
    // Differences are counted and checked once, so a wrong buffer gives one failure instead of
    // thousands.
    int mismatches = 0;
    for (int32_t row = 0; row < h; ++row)
      for (int32_t x = 0; x < w; ++x) {
        const uint8_t* got = buffer.data() + (static_cast<size_t>(row) * w + x) * 4;
        // Buffer row 0 is Pillow's last row; beyond the picture white.
        const int32_t y = c.h - 1 - row;
        // The padding is white, transparent for a picture with alpha and opaque for one without.
        // With 60 rows in a texture of 64, buffer row 59 is y = 0 and rows 60 to 63 give a
        // negative y, which leaves this default in place.
        uint8_t want[4] = {255, 255, 255, static_cast<uint8_t>(c.alpha ? 0 : 255)};
        if (y >= 0 && x < c.w)
          for (int k = 0; k < 4; ++k) want[k] = raw[(static_cast<size_t>(y) * c.w + x) * 4 + k];
        for (int k = 0; k < 4; ++k) mismatches += got[k] != want[k];
      }
    EXPECT_EQ(mismatches, 0);

    // Back to a bitmap: the picture as it was, alpha dropped.
    const TPicture back = RGBAToBitmap(buffer.data(), w, h, 0, c.w, 0, c.h);
    ASSERT_EQ(back.Width(), c.w);
    ASSERT_EQ(back.Height(), c.h);
    // Scan lines hold blue, green, red and the raw file red, green, blue, hence 2 - k: k = 0
    // compares the red byte at offset 2.
    for (int32_t y = 0; y < c.h; ++y)
      for (int32_t x = 0; x < c.w; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(back.ScanLine(y)[3 * x + 2 - k], raw[(static_cast<size_t>(y) * c.w + x) * 4 + k]);
  }

  // The grey picture has both a wrong depth and a wrong colour type; its message shows that the
  // depth is tested first.
  const std::pair<const char*, const char*> refused[] = {
      {"grey16.png", "Only PNG with bit depth 8 supported"},
      {"palette.png", "Only RGB and RGBA type PNG images supported"}};
  for (const auto& [name, message] : refused) {
    SCOPED_TRACE(name);
    const TPicture picture = TPicture::LoadFromFile(Dir.File(name));
    TRGBAPixels buffer;
    int32_t w = 0, h = 0;
    bool hasAlpha = false;
    try {
      GraphicToTextureRGBA(picture, buffer, w, h, hasAlpha);
      ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
    // A refused picture must leave nothing behind in the buffer.
    EXPECT_TRUE(buffer.empty());
  }
}

// Block means on integer factors are Pillow's reduce, but for its rounding.
TEST_F(PillowPictures, ShrinkingMatchesPillowReduce) {
  const TPicture source = TPicture::LoadFromFile(Dir.File("big.bmp"));
  ASSERT_EQ(source.BitCount(), 24);
  for (const int32_t k : {2, 3, 4}) {
    SCOPED_TRACE(k);
    // ShrinkGraphic changes the picture in place, so each factor starts from a fresh copy.
    TPicture p = source;
    ASSERT_NE(ShrinkGraphic(&p, 0, nullptr, 1.0 / k, 1.0 / k, 100), nullptr);
    // Both 60 and 36 divide by 2, 3 and 4, so no block is cut short at an edge and the sizes are
    // exact.
    ASSERT_EQ(p.Width(), 60 / k);
    ASSERT_EQ(p.Height(), 36 / k);
    const std::vector<uint8_t> want = ReadBytes(Dir.File("reduce" + std::to_string(k) + ".raw"));
    ASSERT_EQ(want.size(), static_cast<size_t>(p.Width()) * p.Height() * 3);
    int worst = 0;
    for (int32_t y = 0; y < p.Height(); ++y)
      for (int32_t x = 0; x < p.Width(); ++x)
        for (int c = 0; c < 3; ++c)
          worst = std::max(
              worst, std::abs(p.ScanLine(y)[3 * x + 2 - c] - want[(static_cast<size_t>(y) * p.Width() + x) * 3 + c]));
    // Truncating and rounding a mean differ by at most one: four values with the sum 7 give 1
    // truncated and 2 rounded.
    EXPECT_LE(worst, 1);
  }
}

}  // namespace
