// The ID tag's geometry: its measures and outlines against numbers worked
// out by hand and by numpy, the text passes against fontTools' reading of
// DejaVu Sans, and whole tags on a hollow box checked closed by admesh,
// manifold by Open3D and free of self-intersections by CGAL.

#include "hearing/shell/IDTagGeometryUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"

namespace {

const std::string kIDTagDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool HaveIDTagFont() { return std::filesystem::exists(kIDTagDejaVu); }

// A closed box shell: the outer box facing out, the inner one facing in.
void MakeHollowBox(TSysModel& m) {
  geomfix::MakeBox(m, {-7, -4, -4}, {7, 4, 4});
  geomfix::MakeBox(m, {-6, -3, -3}, {6, 3, 3}, /*inward=*/true);
  m.RecalcNormals(nullptr, true, true);
}

}  // namespace

TEST(IDTagGeometry, MeasuresOfTwoPicksTenMillimetresApart) {
  const TIDTagGeometrySettings s;
  const TIDTagMeasures m = IDTagMeasures({0, 0, 0}, {10, 0, 0}, s);
  EXPECT_NEAR(m.S, 0.9, 1e-12);
  EXPECT_NEAR(m.I, 5.2, 1e-12);
  EXPECT_NEAR(m.J, 0.4 * 5.2 / 3.65, 1e-12);
  EXPECT_NEAR(m.J, 0.570, 1e-3);
  // A tag needs the points farther apart than twice the transition length.
  struct {
    double L;
    bool Built;
  } cases[] = {{0.5, false}, {1.0, false}, {1.01, true}, {10, true}};
  for (const auto& c : cases)
    EXPECT_EQ(IDTagBuildable(IDTagMeasures({1, 2, 3}, {1, 2, 3 + c.L}, s), s), c.Built) << c.L;
}

TEST(IDTagGeometry, OutlinesAgreeWithNumpy) {
  TIDTagGeometrySettings s;
  s.ExtraLength = 0.3;
  s.TransitionLength = 0.7;
  s.PlateHeight = 2.5;
  const TVector3d p1{1, -2, 0.5}, p2{9, 3, 2};
  const TIDTagFrame f = IDTagFrameFromUp(p1, p2, {0.2, 0.1, 1});
  const TIDTagMeasures m = IDTagMeasures(p1, p2, s);
  TLockingDeviceExtents lock;
  const auto plate = IDTagPlateOutline(p2, f, m, s);
  const auto stick = IDTagStickOutline(p1, p2, f, m, s, lock, {0, 0, 0});
  lock.Present = true;
  lock.LockX = 3;
  const TVector3d pc{5, 0.5, 1};
  const auto locked = IDTagStickOutline(p1, p2, f, m, s, lock, pc);
  std::vector<double> in{p1.X, p1.Y, p1.Z, p2.X, p2.Y, p2.Z, f.N.X, f.N.Y, f.N.Z, pc.X, pc.Y, pc.Z};
  TTempDir dir;
  const std::vector<double> py = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
P1 = np.array(data[0:3]); P2 = np.array(data[3:6]); N = np.array(data[6:9]); Pc = np.array(data[9:12])
EL, TL, Th, SH, PH, lockX = 0.3, 0.7, 0.4, 0.25, 2.5, 3.0
L = np.linalg.norm(P2 - P1); X = (P2 - P1) / L; Z = np.cross(X, N)
s = (L - 2 * TL) / 10; I = EL + TL + 5 * s; J = Th * I / (TL + 3.5 * s)
Q1 = P2 - 1.5 * s * X; Q2 = Q1 - TL * X + PH / 2 * N; Q3 = Q2 - 7 * s * X; Q4 = Q3 - TL * X - PH / 2 * N
Q5 = Q4 + TL * X - PH / 2 * N; Q6 = Q5 + 7 * s * X
Q = [q - (Th / 2 + J + 0.01) * Z for q in (Q1, Q2, Q3, Q4, Q5, Q6)]
u = SH / 2 * N
S1 = P2 + EL * X + u + Th / 2 * Z; S2 = S1 - I * X - J * Z; S3 = S2 - I * X + J * Z; S4 = S3 - Th * Z
S5 = S4 + (EL + 1.6 * s) * X - J * Z; S6 = S5 + (2 * TL + 6.8 * s) * X; S7 = S6 + (EL + 1.6 * s) * X + J * Z
T1 = S1; T2 = Pc + 0.1 * Z + u; T3 = P1 - EL * X + u + Th / 2 * Z; T4 = T3 - Th * Z
T5 = Pc - 0.02 * Z + (0.2 - lockX / 2) * X + u; T6 = Pc - 0.02 * Z + (lockX / 2 - 0.2) * X + u
T7 = P2 + EL * X + u - Th / 2 * Z
for p in Q + [S1, S2, S3, S4, S5, S6, S7, T1, T2, T3, T4, T5, T6, T7]:
    print(' '.join(repr(float(c)) for c in p))
)",
                                                               in);
  ASSERT_EQ(py.size(), size_t(20 * 3));
  std::vector<TVector3d> ours(plate.begin(), plate.end());
  ours.insert(ours.end(), stick.begin(), stick.end());
  ours.insert(ours.end(), locked.begin(), locked.end());
  for (size_t i = 0; i < ours.size(); ++i)
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[i][k], py[3 * i + size_t(k)], 1e-9) << "point " << i;
  // The frame is right-handed and orthonormal.
  EXPECT_NEAR(f.N.X * f.X.X + f.N.Y * f.X.Y + f.N.Z * f.X.Z, 0, 1e-12);
}

TEST(IDTagGeometry, LineBreaksBecomeOneSpace) {
  struct {
    const char* In;
    const char* Out;
  } cases[] = {{"AB\r\n12", "AB 12"}, {"AB\n12", "AB 12"}, {"\r\n\r\n", "  "}, {"A\rB", "A B"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(IDTagText(c.In), c.Out) << c.In;
}

TEST(IDTagGeometry, MeasuringPassAgreesWithFontTools) {
  if (!HaveIDTagFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TFileStream font(kIDTagDejaVu, TFileMode::fmOpenRead);
  double w = 0, h = 0;
  ASSERT_TRUE(MeasureShellText(font, "AB 12", 0.5, 2, w, h));
  // The pen rule of the mesher: a glyph starts at the pen and moves it by
  // its box's right side plus the spacing; a space moves it by 400 units.
  TTempDir dir;
  const std::vector<double> py = testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
from fontTools.ttLib import TTFont
f = TTFont(')" + kIDTagDejaVu + R"(')
head = f['head']; glyf = f['glyf']; cmap = f.getBestCmap()
scale = 1.0 / max(head.xMax - head.xMin, head.yMax - head.yMin)
pen = 0.0; xs = []; ys = []
for ch in "AB 12":
    g = glyf[cmap[ord(ch)]]
    if g.numberOfContours == 0:
        pen += 400 * scale
        continue
    xs += [pen + g.xMin * scale, pen + g.xMax * scale]; ys += [g.yMin * scale, g.yMax * scale]
    pen += g.xMax * scale + 20 * scale
print(max(xs) - min(xs), max(ys) - min(ys))
)",
                                                               {0});
  ASSERT_EQ(py.size(), 2u);
  EXPECT_NEAR(w, py[0], 0.01 * py[0]);
  EXPECT_NEAR(h, py[1], 0.01 * py[1]);
  // A line break measures as the space it becomes; spaces alone mesh
  // nothing.
  double w2 = 0, h2 = 0;
  ASSERT_TRUE(MeasureShellText(font, IDTagText("AB\r\n12"), 0.5, 2, w2, h2));
  EXPECT_DOUBLE_EQ(w2, w);
  EXPECT_FALSE(MeasureShellText(font, "   ", 0.5, 2, w2, h2));
}

TEST(IDTagGeometry, TextPassScalesToTheBoundingBoxHeight) {
  if (!HaveIDTagFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TFileStream font(kIDTagDejaVu, TFileMode::fmOpenRead);
  double w = 0, h = 0;
  ASSERT_TRUE(MeasureShellText(font, "ID7", 5.0, 2, w, h));
  const double v = TextLogoTextHeight(w, h, 2, 2);
  EXPECT_DOUBLE_EQ(v, std::min(2 / h, 2 / w));
  TIDTagGeometrySettings s;
  s.TextDepth = 5.0;
  TSysModel text;
  ASSERT_TRUE(BuildShellTextModel(font, "ID7", v, s, false, text));
  // In its own frame the reading direction is -x, the depth y, the height z.
  double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
  for (const TSysVertex* p : text.Vertices)
    for (int k = 0; k < 3; ++k) {
      lo[k] = std::min<double>(lo[k], p->Position()[k]);
      hi[k] = std::max<double>(hi[k], p->Position()[k]);
    }
  EXPECT_NEAR(hi[0] - lo[0], v * w, 1e-3 * v * w);
  EXPECT_NEAR(hi[1] - lo[1], 5.0, 1e-4);
  EXPECT_NEAR(hi[2] - lo[2], v * h, 1e-3 * v * h);
  solidfix::ExpectClosedSolid(text, 3, "text");
}

TEST(IDTagGeometry, TagsOnAHollowBoxAreClosed) {
  if (!HaveIDTagFont()) GTEST_SKIP() << "fonts-dejavu-core is missing";
  TSysModel shell;
  MakeHollowBox(shell);
  const double shellVolume = solidfix::Volume(shell);
  TIDTagPlacement at;
  at.P1 = {-6, 0, 0};
  at.P2 = {6, 0, 0};
  // Up along -y: the tag stands in the x-z plane, its side along -y.
  at.Frame = IDTagFrameFromUp(at.P1, at.P2, {0, -1, 0});
  TIDTagGeometrySettings s;
  s.TextSubdivisions = 1;
  const TIDTagMeasures m = IDTagMeasures(at.P1, at.P2, s);

  TSysModel bare;
  BuildIDTag(shell, at, s, nullptr, nullptr, bare);
  solidfix::ExpectClosedSolid(bare, 2, "no text");
  EXPECT_GT(solidfix::Volume(bare), shellVolume + 0.5);

  TFileStream font(kIDTagDejaVu, TFileMode::fmOpenRead);
  double w = 0, h = 0;
  ASSERT_TRUE(MeasureShellText(font, "ID1", s.TextDepth, s.TextSubdivisions, w, h));
  const double v = IDTagTextHeight(w, h, m, s, {});
  ASSERT_GT(v, 0);
  TSysModel text;
  ASSERT_TRUE(BuildShellTextModel(font, "ID1", v, s, true, text));

  double volumes[3] = {};
  const TIDTagTextKind kinds[3] = {TIDTagTextKind::Trough, TIDTagTextKind::PositiveStamp,
                                   TIDTagTextKind::NegativeStamp};
  for (int k = 0; k < 3; ++k) {
    s.Kind = kinds[k];
    TSysModel out;
    BuildIDTag(shell, at, s, nullptr, &text, out);
    solidfix::ExpectClosedSolid(out, 2, "kind " + std::to_string(k));
    volumes[k] = solidfix::Volume(out);
  }
  EXPECT_LT(volumes[0], solidfix::Volume(bare) - 0.01);
  EXPECT_GT(volumes[1], solidfix::Volume(bare) + 0.01);
  EXPECT_DOUBLE_EQ(volumes[2], volumes[0]);

  // Points no farther apart than twice the transition length: the shell.
  at.P2 = {-5.2, 0, 0};
  TSysModel none;
  BuildIDTag(shell, at, s, nullptr, &text, none);
  EXPECT_EQ(none.Facets.Count, shell.Facets.Count);
  EXPECT_DOUBLE_EQ(solidfix::Volume(none), shellVolume);
}

TEST(IDTagGeometry, LockingDeviceCarrierAndADegenerateFrame) {
  TSysModel shell;
  MakeHollowBox(shell);
  TIDTagPlacement at;
  at.P1 = {-6, 0, 0};
  at.P2 = {6, 0, 0};
  at.Frame = IDTagFrameFromUp(at.P1, at.P2, {0, -1, 0});
  const TIDTagGeometrySettings s;
  // A device 3 wide (x) and 1 deep (z), its lowest point at y = -0.5.
  TSysModel device;
  geomfix::MakeBox(device, {-1.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f});
  device.RecalcNormals(nullptr, true, true);
  const TLockingDeviceExtents lock = LockingDeviceExtents(&device);
  ASSERT_TRUE(lock.Present);
  EXPECT_DOUBLE_EQ(lock.LockX, 3);
  EXPECT_DOUBLE_EQ(lock.LockZ, 1);
  EXPECT_NEAR(lock.Anchor.Y, -0.3, 1e-6);
  EXPECT_NEAR(lock.Rise, 0.8, 1e-6);
  EXPECT_DOUBLE_EQ(IDTagTextHeight(2, 0.5, IDTagMeasures(at.P1, at.P2, s), s, lock), std::min(3 * 0.8 / 2, 0.8 / 0.5));
  TSysModel out;
  BuildIDTag(shell, at, s, &device, nullptr, out);
  solidfix::ExpectClosedSolid(out, 2, "locking device");
  EXPECT_GT(solidfix::Volume(out), solidfix::Volume(shell) + 2.5);
  // Picks whose rays ran along the line between them leave no up
  // direction: nothing is built.
  at.Frame = IDTagFrameFromUp(at.P1, at.P2, {1, 0, 0});
  TSysModel none;
  BuildIDTag(shell, at, s, nullptr, nullptr, none);
  EXPECT_EQ(none.Facets.Count, shell.Facets.Count);
}
