// Reflectance models drawn in an off-screen view: through the program file
// the build puts beside the tests, compared pixel by pixel with the
// program's formula evaluated here; plainly lit with the plain flag, and lit
// with one report where the driver's program interface is missing.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "support/QtTestApp.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

constexpr int kSize = 160;

struct TRGB {
  double R, G, B;
};

// The program's material for every facet: colours stored blue, green, red.
TSysBRDF Material() {
  TSysBRDF b;
  for (int j = 0; j < 3; ++j) {
    b.CornerVectors1[j] = {0.15f, 0.45f, 0.75f};  // diffuse: red 0.75, green 0.45, blue 0.15
    b.CornerVectors2[j] = {0.6f, 0.6f, 0.5f};     // specular: red 0.5
  }
  b.ParameterA = 6;
  b.ParameterB = 0.8f;
  b.RefractiveIndex = 1.6f;
  b.DiffuseColor = {0.7f, 0.8f, 0.9f};     // light: red 0.9, green 0.8, blue 0.7
  b.SpecularColor = {0.05f, 0.1f, 0.15f};  // ambient: red 0.15
  return b;
}

// What the program computes for a unit eye-space normal N.
TRGB Expected(const TSysBRDF& b, double nx, double ny, double nz) {
  const double l = 1 / std::sqrt(3.0);
  double hx = l, hy = l, hz = l + 1;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hl, hy /= hl, hz /= hl;
  const double nl = nx * l + ny * l + nz * l, nh = nx * hx + ny * hy + nz * hz, nv = nz;
  const double diffuse = std::max(nl, 0.0);
  const double lobe = nl > 0 ? std::pow(std::max(nh, 0.0), b.ParameterA) : 0;
  const double f = b.FresnelAtNormal();
  const double fresnel = f + (1 - f) * std::pow(1 - std::max(nv, 0.0), 5);
  const double weight = b.ParameterB * fresnel * lobe;
  auto channel = [&](double kd, double ks, double light, double ambient) {
    return std::clamp(kd * (light * diffuse + ambient) + ks * light * weight, 0.0, 1.0) * 255;
  };
  const TVector3f &kd = b.CornerVectors1[0], &ks = b.CornerVectors2[0], &li = b.DiffuseColor, &am = b.SpecularColor;
  return {channel(kd.Z, ks.Z, li.Z, am.Z), channel(kd.Y, ks.Y, li.Y, am.Y), channel(kd.X, ks.X, li.X, am.X)};
}

class ReflectanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    saved = GlobalBaseProperty();
    GlobalBaseProperty().UseAcceleration = true;
    off = OpenTestView(kSize, renderer);
    renderer->OnReport = [this](const std::string& text) {
      ++reports;
      reported = text;
    };
    meshfix::MakeSphere(sphere, 4);
    sphere.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    sphere.Color = RGBColor(40, 160, 60);
    sphere.VertexProgramFlags = 1;
    for (TSysFacet* f : sphere.Facets) sphere.SetFacetBRDF(f, Material().Clone());
    sphere.BRDFDefinitions().push_back(std::make_unique<TBRDFDefinition>());
  }
  void TearDown() override {
    renderer.reset();
    off.reset();
    GlobalBaseProperty() = saved;
  }

  QImage Draw(TSysModel& m, const char* name, TCoreRenderer* r = nullptr) {
    if (r == nullptr) r = renderer.get();
    return RenderOffscreen(
        *off,
        [&] {
          for (uint8_t pass : {0, 1}) DrawSysModel(&m, {0, 0, -1}, pass, false, 1, r, true, 1);
          glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
          glGetDoublev(GL_PROJECTION_MATRIX, projection);
          glGetIntegerv(GL_VIEWPORT, viewport);
        },
        name);
  }

  // The eye-space unit normal of the unit sphere under window pixel (x, y);
  // false when the ray misses it.
  bool NormalAt(int x, int y, double n[3]) const {
    double a[3], b[3];
    gluUnProject(x + 0.5, y + 0.5, 0, modelview, projection, viewport, &a[0], &a[1], &a[2]);
    gluUnProject(x + 0.5, y + 0.5, 1, modelview, projection, viewport, &b[0], &b[1], &b[2]);
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double ad = a[0] * d[0] + a[1] * d[1] + a[2] * d[2];
    const double aa = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
    const double disc = ad * ad - dd * (aa - 1);
    if (disc < 0) return false;
    const double t = (-ad - std::sqrt(disc)) / dd;
    const double p[3] = {a[0] + t * d[0], a[1] + t * d[1], a[2] + t * d[2]};
    // Rotation and uniform scale: the normal turns like a direction.
    for (int r = 0; r < 3; ++r) n[r] = modelview[r] * p[0] + modelview[4 + r] * p[1] + modelview[8 + r] * p[2];
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int r = 0; r < 3; ++r) n[r] /= len;
    return true;
  }

  TGlobalBaseProperty saved;
  std::unique_ptr<TOffscreenGLView> off;
  std::unique_ptr<TRenderer> renderer;
  TSysModel sphere;
  int reports = 0;
  std::string reported;
  GLdouble modelview[16] = {}, projection[16] = {};
  GLint viewport[4] = {};
};

TEST_F(ReflectanceTest, ProgramDrawsTheFormulaOfItsFile) {
  ASSERT_TRUE(renderer->VertexProgramsAvailable) << "the driver offers the ARB vertex-program interface";
  const QImage img = Draw(sphere, "reflectance_program");
  EXPECT_EQ(reports, 0) << reported;
  EXPECT_TRUE(renderer->VertexProgramsLoaded);
  EXPECT_TRUE(sphere.FirstBRDFDefinition()->SetUp);
  // Handed past the renderer's blocks, which cannot carry the vectors.
  EXPECT_EQ(sphere.RenderObjects[0], nullptr);
  const TSysBRDF b = Material();
  // The sphere's centre and radius in pixels.
  double cx, cy, cz;
  gluProject(0, 0, 0, modelview, projection, viewport, &cx, &cy, &cz);
  const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
  int radius = 0;
  double n[3];
  while (x0 + radius + 1 < kSize && NormalAt(x0 + radius + 1, y0, n)) ++radius;
  ASSERT_GT(radius, 30);
  int compared = 0;
  // A ring of points and the centre, away from the outline where the
  // facets' corners stand off the true sphere.
  for (int k = 0; k <= 12; ++k) {
    const double angle = k * 2 * 3.14159265 / 12;
    const double r = k == 12 ? 0 : 0.7 * radius * (k % 2 ? 1.0 : 0.5);
    const int x = x0 + static_cast<int>(r * std::cos(angle));
    const int y = y0 + static_cast<int>(r * std::sin(angle));
    ASSERT_TRUE(NormalAt(x, y, n)) << x << "," << y;
    const TRGB want = Expected(b, n[0], n[1], n[2]);
    const QColor got = img.pixelColor(x, y);
    EXPECT_NEAR(got.red(), want.R, 6) << x << "," << y;
    EXPECT_NEAR(got.green(), want.G, 6) << x << "," << y;
    EXPECT_NEAR(got.blue(), want.B, 6) << x << "," << y;
    ++compared;
  }
  EXPECT_EQ(compared, 13);
  // The highlight towards the light (up and right) is brighter than the
  // side facing away.
  const int d = radius / 2;
  const QColor lit = img.pixelColor(x0 + d, y0 + d), dark = img.pixelColor(x0 - d, y0 - d);
  EXPECT_GT(lit.red(), dark.red() + 60);
}

// The fixed-function state that tells the view's lighting types apart: the
// fixture's type 1 has both lights and colour material on, type 4 only
// light 0 with a white diffuse.
struct TLightState {
  bool Light1, ColorMaterial;
  float Diffuse0;
};
TLightState ReadLightState(TOffscreenGLView& off) {
  off.View().MakeCurrent();
  float diffuse[4] = {};
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  return {glIsEnabled(GL_LIGHT1) == GL_TRUE, glIsEnabled(GL_COLOR_MATERIAL) == GL_TRUE, diffuse[0]};
}

TEST_F(ReflectanceTest, SettingUpADefinitionSwitchesTheViewToPlainLightingOnce) {
  ASSERT_TRUE(renderer->VertexProgramsAvailable);
  // Symmetric two-sided lighting would turn every type into 3.
  GlobalBaseProperty().TwoSidedLighting = tsl_NONE;
  off->View().SetupLighting(1, /*DoRepaint=*/false);
  const TLightState before = ReadLightState(*off);
  ASSERT_TRUE(before.Light1 && before.ColorMaterial);
  ASSERT_LT(before.Diffuse0, 1);
  const int invalidations = off->Invalidations();
  // The switch comes while the frame is drawn; the rest of the frame still
  // reaches the picture.
  const QImage img = Draw(sphere, nullptr);
  const TLightState after = ReadLightState(*off);
  EXPECT_FALSE(after.Light1);
  EXPECT_FALSE(after.ColorMaterial);
  EXPECT_EQ(after.Diffuse0, 1);
  EXPECT_EQ(off->Invalidations(), invalidations + 1) << "a repaint is asked for";
  EXPECT_NE(img.pixelColor(kSize / 2, kSize / 2), QColor(Qt::white));
  // Once set up, later frames leave the view's lighting alone.
  off->View().SetupLighting(1, /*DoRepaint=*/false);
  Draw(sphere, nullptr);
  EXPECT_TRUE(ReadLightState(*off).Light1);
  EXPECT_EQ(off->Invalidations(), invalidations + 1);
}

TEST_F(ReflectanceTest, TheViewGetsItsLightingBackWhenTheLastReflectanceModelGoes) {
  ASSERT_TRUE(renderer->VertexProgramsAvailable);
  GlobalBaseProperty().TwoSidedLighting = tsl_NONE;
  off->View().SetupLighting(1, /*DoRepaint=*/false);
  // A second reflectance model, set up on its own.
  auto second = std::make_unique<TSysModel>();
  meshfix::MakeSphere(*second, 2);
  second->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  second->VertexProgramFlags = 1;
  for (TSysFacet* f : second->Facets) second->SetFacetBRDF(f, Material().Clone());
  second->BRDFDefinitions().push_back(std::make_unique<TBRDFDefinition>());
  Draw(sphere, nullptr);
  Draw(*second, nullptr);
  ASSERT_FALSE(ReadLightState(*off).Light1);
  const int invalidations = off->Invalidations();

  // Closed while the other still shows: the plain lighting stays.
  second.reset();
  EXPECT_FALSE(ReadLightState(*off).Light1);
  EXPECT_EQ(off->Invalidations(), invalidations);
  // The last one cleared: both lights and the colours are back.
  sphere.Clear();
  const TLightState after = ReadLightState(*off);
  EXPECT_TRUE(after.Light1);
  EXPECT_TRUE(after.ColorMaterial);
  EXPECT_LT(after.Diffuse0, 1);
  EXPECT_EQ(off->View().GetLightingType(), 1);
  EXPECT_EQ(off->Invalidations(), invalidations + 1) << "a repaint is asked for";
}

TEST_F(ReflectanceTest, PlainFlagAndMissingProgramDrawTheModelLit) {
  // Lit as a model without reflectance in its colour.
  TSysModel plain;
  meshfix::MakeSphere(plain, 4);
  plain.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  plain.Color = sphere.Color;
  TCoreRenderer none;  // not a renderer: drawn directly
  const QImage reference = Draw(plain, nullptr, &none);
  auto sameAsReference = [&](const QImage& img) {
    int differing = 0;
    for (int y = 0; y < kSize; y += 4)
      for (int x = 0; x < kSize; x += 4) {
        const QColor a = img.pixelColor(x, y), b = reference.pixelColor(x, y);
        differing += std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 6;
      }
    return differing;
  };
  sphere.VertexProgramFlags = 3;
  EXPECT_EQ(sameAsReference(Draw(sphere, "reflectance_plain")), 0);
  EXPECT_EQ(reports, 0);
  EXPECT_FALSE(renderer->VertexProgramsLoaded);

  sphere.VertexProgramFlags = 1;
  renderer->VertexProgramsAvailable = false;
  EXPECT_EQ(sameAsReference(Draw(sphere, "reflectance_no_program")), 0);
  Draw(sphere, nullptr);
  EXPECT_EQ(reports, 1);
  EXPECT_NE(reported.find("vertex programs"), std::string::npos) << reported;
  // Drawn lit, so the view keeps its lighting.
  EXPECT_TRUE(ReadLightState(*off).Light1);
  EXPECT_EQ(off->Invalidations(), 0);
}

}  // namespace
