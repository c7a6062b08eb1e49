// Bilinear sampling, the 3 x 3 filter, the Fresnel ratio, ruler steps,
// length texts and the quick shell-modelling tree-file test.

#include "geometry/ImageHelpersUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "support/ErrorText.h"
#include "support/PictureFixtures.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

// A 24-bit picture whose blue byte is 10 x column + 100 x row, green 1, red 2.
TPicture Grid(int32_t w, int32_t h) {
  // The array is in byte order: blue, green, red. Blue has to fit a byte, which limits the sizes:
  // 4 x 3 reaches 30 + 200 = 230.
  return PictureOf(w, h, [](int32_t x, int32_t y) { return std::array<int32_t, 3>{10 * x + 100 * y, 1, 2}; });
}

TEST(SampleBitmapBilinear, InterpolatesAndClampsToTheLastCell) {
  const TPicture p = Grid(3, 3);
  // The expected blue is 10 x + 100 y after clamping the position to 0 .. size - 2. So (0.5, 0.25)
  // gives 5 + 25 = 30, (50, 9) is pulled back to (1, 1) and gives 110, and a NaN column counts as
  // 0, leaving half a row: 50.
  const struct {
    float x, y, blue;
  } cases[] = {{1, 1, 110},  {0.5f, 0.25f, 30}, {2, 0, 10},  // column Width - 2 beyond the last full cell
               {50, 9, 110}, {-3, -1, 0},       {std::nanf(""), 0.5f, 50}};
  for (const auto& c : cases) {
    std::array<float, 3> s;
    SampleBitmapBilinear(p, s, c.x, c.y);
    EXPECT_FLOAT_EQ(s[0], c.blue) << c.x << "," << c.y;
    // Green and red are the same in all pixels, so they come out unchanged only if the four
    // weights add up to 1, at clamped positions too.
    EXPECT_FLOAT_EQ(s[1], 1);
    EXPECT_FLOAT_EQ(s[2], 2);
  }
  std::array<uint8_t, 3> b;
  SampleBitmapBilinearBytes(p, b, 0.25f, 0.75f);  // 2.5 + 75 = 77.5 rounds to the even 78
  EXPECT_EQ(b[0], 78);

  // A bitmap one pixel wide or high has no right or lower neighbour: its own last column and row stand in.
  for (const TPicture& thin : {Grid(1, 3), Grid(3, 1), Grid(1, 1)}) {
    std::array<float, 3> s;
    SampleBitmapBilinear(thin, s, 5, 5);
    const TPicture& t = thin;
    // Position 5 is clamped to size - 2 but not below 0: 1 x 3 ends in row 1 with blue 100, 3 x 1
    // in column 1 with blue 10, and 1 x 1 keeps its single pixel, 0.
    EXPECT_FLOAT_EQ(s[0], t.Width() == 1 ? (t.Height() == 1 ? 0 : 100) : 10) << t.Width() << "x" << t.Height();
  }
  std::array<float, 3> s;
  // An empty picture has no pixel to read, yet the result must still be written: s holds no value
  // before this call.
  SampleBitmapBilinear(TPicture(), s, 0, 0);
  EXPECT_EQ(s[0], 0);
  // A picture that is not 24-bit is refused with an exception instead of being sampled with the
  // wrong pixel size.
  EXPECT_THROW(SampleBitmapBilinear(TPicture(2, 2, 32), s, 0, 0), Exception);
}

TEST(CopyGraphicToBitmap24, ConvertsEveryBitCount) {
  TPicture eight(1, 1, 8);
  eight.Palette()[0] = 0x00112233;  // $00RRGGBB
  eight.ScanLine(0)[0] = 0;
  TPicture sixteen(1, 1, 16);
  // Low byte first, the pixel is 0x7C1F with five bits a channel. A full channel of 31 must widen
  // to 255, not just to 31 x 8 = 248.
  sixteen.ScanLine(0)[0] = 0x1F, sixteen.ScanLine(0)[1] = 0x7C;  // blue 31, red 31, green 0
  TPicture thirtyTwo(1, 1, 32);
  // The fourth byte has no place in a 24-bit pixel and is dropped, so 1, 2, 3 remain.
  std::copy_n("\x01\x02\x03\x04", 4, thirtyTwo.ScanLine(0));
  const std::pair<const TPicture*, std::array<int, 3>> cases[] = {
      {&eight, {0x33, 0x22, 0x11}}, {&sixteen, {255, 0, 255}}, {&thirtyTwo, {1, 2, 3}}};
  for (const auto& [graphic, bgr] : cases) {
    TPicture b;
    CopyGraphicToBitmap24(b, *graphic);
    ASSERT_EQ(b.BitCount(), 24);
    EXPECT_EQ((std::array<int, 3>{b.ScanLine(0)[0], b.ScanLine(0)[1], b.ScanLine(0)[2]}), bgr) << graphic->BitCount();
  }
}

TEST(ConvolveImage3x3, FiltersTheInsideAndKeepsTheBorder) {
  for (auto [v, expected] : {std::pair{-5, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {300, 255}})
    EXPECT_EQ(ClampByte(v), expected);

  TPicture p = Grid(4, 3);
  const TPicture original = p;
  // A lone 1 in the middle with divisor 1 gives back each pixel, so the whole saved picture must
  // be equal byte for byte. It also leaves p as the plain grid for the blur that follows.
  ConvolveImage3x3({0, 0, 0, 0, 1, 0, 0, 0, 0}, 1, p);
  EXPECT_EQ(p.SaveToMemory(), original.SaveToMemory());

  // A box blur over 9 with truncation, and an edge kernel clamped below 0.
  ConvolveImage3x3({1, 1, 1, 1, 1, 1, 1, 1, 1}, 9, p);
  EXPECT_EQ(p.ScanLine(1)[3 * 1], 110);  // mean of 0..20 by columns and 0..200 by rows
  EXPECT_EQ(p.ScanLine(1)[3 * 2], 120);
  EXPECT_EQ(p.ScanLine(1)[3 * 1 + 1], 1);
  // Border pixels lack a full 3 x 3 neighbourhood, so the filter leaves them as they were.
  EXPECT_EQ(p.ScanLine(0)[3 * 1], original.ScanLine(0)[3 * 1]);  // border row
  EXPECT_EQ(p.ScanLine(1)[0], original.ScanLine(1)[0]);          // border column
  TPicture q = Grid(3, 3);
  ConvolveImage3x3({0, 0, 0, 1, -2, 0, 0, 0, 0}, 4, q);  // (10 x 0 + 100 - 2 (110)) / 4 < 0; green (1 - 2) / 4 = 0
  EXPECT_EQ(q.ScanLine(1)[3], 0);
  // The assignment yields q itself, so the filter runs in place on a fresh grid and the checks
  // below read its result.
  ConvolveImage3x3({0, 0, 0, 0, 7, 0, 0, 0, 0}, 3, q = Grid(3, 3));  // 110 x 7 / 3 = 256.7: clamped; red 14 / 3 = 4
  EXPECT_EQ(q.ScanLine(1)[3], 255);
  EXPECT_EQ(q.ScanLine(1)[5], 4);

  // Divisor 0 is refused rather than dividing by zero, and the picture is unchanged.
  EXPECT_EQ(ErrorOf([&] { ConvolveImage3x3({0, 0, 0, 0, 1, 0, 0, 0, 0}, 0, q); }), "The filter divisor must not be 0");
  EXPECT_EQ(q.ScanLine(1)[3], 255);
}

TEST(ConvolveImage3x3, MatchesNumpyWithTruncatingDivision) {
  const int32_t w = 9, h = 7;
  TPicture p(w, h, 24);
  // The fixed seed gives the same bytes in each run, and unsigned arithmetic may wrap without
  // harm. The shift takes higher bits because the low bits of such a generator repeat quickly.
  uint32_t seed = 12345;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < 3 * w; ++i)
      p.ScanLine(y)[i] = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  const std::array<int32_t, 9> kernel = {-1, 2, -3, 4, 9, -2, 1, -5, 3};
  // The script reads one flat list in this order: width, height, divisor, nine kernel entries row
  // by row, then the picture's bytes. A change here must be matched by its slices v[3:12] and
  // v[12:].
  std::vector<double> input = {w, h, 7};
  input.insert(input.end(), kernel.begin(), kernel.end());
  // The unfiltered bytes have to be copied before ConvolveImage3x3 below overwrites p.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < 3 * w; ++i) input.push_back(p.ScanLine(y)[i]);
  TTempDir dir;
  // The script applies the kernel unflipped, which its uneven entries make visible, and cuts
  // fractions off: a sum of 6 over 7 gives 0, not 1.
  const std::vector<double> expected = testsupport::RunPythonNumbers(dir, R"(
import sys, numpy as np
v = np.loadtxt(sys.argv[1]).astype(np.int64)
w, h, d = v[0], v[1], v[2]
k = v[3:12].reshape(3, 3)
img = v[12:].reshape(h, w, 3)
out = img.copy()
for y in range(1, h - 1):
    for x in range(1, w - 1):
        s = (img[y - 1:y + 2, x - 1:x + 2, :] * k[:, :, None]).sum(axis=(0, 1))
        out[y, x] = np.clip(np.trunc(s / d), 0, 255)
print(' '.join(str(int(t)) for t in out.ravel()))
)",
                                                                     input);
  ConvolveImage3x3(kernel, 7, p);
  // The size is asserted first because the loop below indexes expected without a check of its own.
  ASSERT_EQ(expected.size(), static_cast<size_t>(3 * w * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t i = 0; i < 3 * w; ++i)
      ASSERT_EQ(p.ScanLine(y)[i], expected[static_cast<size_t>(y) * 3 * w + i]) << y << " " << i;
}

TEST(FresnelRatio, OneAtNormalIncidenceGrowingTowardsGrazing) {
  EXPECT_NEAR(FresnelRatio(1.5f, 0), 1, 1e-6);
  float previous = 1;
  for (float angle = 0.2f; angle < 1.57f; angle += 0.2f) {
    const float r = FresnelRatio(1.5f, angle);
    EXPECT_GE(r, 0.1f);
    // Growth is required only above 1.0, since the ratio may dip before that: Brewster's angle for
    // an index of 1.5 is atan 1.5, about 0.98.
    if (angle > 1.0f) {
      EXPECT_GT(r, previous) << angle;
    }
    previous = r;
  }
  EXPECT_GT(FresnelRatio(1.5f, 1.55f), 10);
  // Near Brewster's angle the value falls under the floor of 0.1 without it.
  for (float angle = 0.8f; angle < 1.2f; angle += 0.01f) EXPECT_GE(FresnelRatio(3.0f, angle), 0.1f);
  // At n = 1 the ratio is its limit, a number, not 0 / 0.
  EXPECT_NEAR(FresnelRatio(1.0f, 0), 1, 1e-6);
  // The limit is compared with an index just beside 1, within one per cent of the value, so the
  // tolerance grows along with the ratio.
  for (float angle = 0.1f; angle < 1.05f; angle += 0.1f)
    EXPECT_NEAR(FresnelRatio(1.0f, angle), FresnelRatio(1.001f, angle), 0.01 * FresnelRatio(1.001f, angle)) << angle;
  // As a float this angle lies a little beyond pi / 2, so its cosine is tiny and negative rather
  // than 0; the result must still be finite.
  EXPECT_TRUE(std::isfinite(FresnelRatio(1.0f, 1.5707964f)));
}

TEST(NiceScaleStep, HalfStepsOfPowersOfTen) {
  // The step is length / count brought to the nearest half step: 7 / 5 = 1.4 gives 1.5, and 12345
  // / 4 = 3086 gives 3000. Four steps of 3000 reach only 12000, so the count comes back as 5. A
  // length or count that is not usable sets both to 0.
  const struct {
    double length;
    int32_t count, expectCount;
    double step;
  } cases[] = {{100, 10, 10, 10}, {7, 5, 5, 1.5}, {0.07, 5, 5, 0.015}, {12345, 4, 5, 3000},
               {0, 5, 0, 0},      {10, 0, 0, 0},  {-1, 5, 0, 0},       {INFINITY, 5, 0, 0}};
  for (const auto& c : cases) {
    // The count is both input and output, so each case works on its own copy.
    int32_t count = c.count;
    EXPECT_NEAR(NiceScaleStep(count, c.length), c.step, 1e-12) << c.length << " / " << c.count;
    EXPECT_EQ(count, c.expectCount) << c.length << " / " << c.count;
  }
}

TEST(FormatLength, TwoDecimalsInMillimetresOrInches) {
  // The width covers the number without its unit and never cuts it: 2 still prints 12.35. With 6
  // or -6 the number is padded on the left to six characters.
  const struct {
    int32_t width;
    bool inches;
    float length;
    const char* text;
  } cases[] = {{2, false, 12.345f, "12.35 mm."},
               {2, false, 1.5f, "1.50 mm."},
               {2, true, 25.4f, "1.00 inch."},
               {6, false, 3, "  3.00 mm."},
               {-6, false, -3, " -3.00 mm."}};
  for (const auto& c : cases) {
    std::string text;
    FormatLength(c.width, c.inches, text, c.length);
    EXPECT_EQ(text, c.text);
  }
}

TEST(IsKestrelTreeFile, LooksForTheMarkInTheFirst129Bytes) {
  TTempDir dir;
  const auto write = [&](const std::string& name, const std::string& content) {
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the name is returned.
    std::ofstream(dir.File(name), std::ios::binary) << content;
    return dir.File(name);
  };
  // 122 bytes plus the seven letters of the mark make 129, the last position that counts; one more
  // byte in front pushes the mark's end out of reach.
  const std::string pad(122, 'x');
  const struct {
    std::string file;
    bool expected;
  } cases[] = {
      {write("a.QVM", pad + "Kestrel" + std::string(500, 'y')), true},  // ends at byte 129
      {write("b.QVM", pad + "xKestrel" + std::string(500, 'y')), false},
      {write("lower.qvm", "Kestrel tree"), true},  // short files are searched as far as they go
      {write("short.QVM", "tree"), false},
      {write("empty.QVM", ""), false},
      {write("c.QVM", "kestrel" + pad), false},
      {write("d.txt", "Kestrel"), false},
      {dir.File("missing.QVM"), false},
  };
  // The extension matches in either case, but the mark must match exactly, and a missing file
  // gives false rather than an error.
  for (const auto& c : cases) EXPECT_EQ(IsKestrelTreeFile(c.file), c.expected) << c.file;
}

}  // namespace
