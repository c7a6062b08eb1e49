// Models drawn through the accelerated renderer and directly, read back from
// an off-screen view: colours, the display modes, the transparent passes,
// the flat pick colour, and the annotation glyphs with their text.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibRenderer.h"
#include "view/ibVertexBuffers.h"
#include "view/qt/OffscreenGLCanvas.h"
#include "view/qt/TextMeasurerQt.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Side of the square view in pixels. The bounds below are fractions of its 14400 pixels: a
// hundredth is 144, a quarter 3600. Half the side, 60, is the pixel where several glyph tests
// place their points.
constexpr int kRendererSize = 120;

// Display settings restored after each test.
class RendererTest : public ::testing::Test {
 protected:
  // The settings are copied before the first change, so TearDown puts back what the test found.
  // Acceleration is switched on before OpenTestView makes the renderer.
  void SetUp() override {
    QtTestApp();
    saved = GlobalBaseProperty();
    GlobalBaseProperty().UseAcceleration = true;
    off = OpenTestView(kRendererSize, renderer);
  }
  void TearDown() override {
    // The renderer is bound to the view and has to go while the view still exists.
    renderer.reset();
    off.reset();
    // Restoring the whole settings object lets a test change colours, lighting or transparency
    // without tidying up. GoogleTest runs TearDown after a failed ASSERT too.
    GlobalBaseProperty() = saved;
  }

  TwyOpenGLWindowComponentA& View() { return off->View(); }

  // Clears to white and runs Draw with the view's matrices set.
  QImage Render(const std::function<void()>& Draw, const char* Name = nullptr) {
    return RenderOffscreen(*off, Draw, Name);
  }

  // Both passes of one model.
  QImage RenderModel(TSysModel& m, TCoreRenderer* r, const char* Name = nullptr, bool Wireframe = false,
                     float Brightness = 1, bool Lighting = true) {
    return Render(
        [&] {
          // Pass 0 draws opaque models and pass 1 transparent ones, which need the opaque picture
          // behind them to blend with. A null renderer selects direct drawing.
          for (uint8_t pass : {0, 1}) DrawSysModel(&m, {0, 0, -1}, pass, Wireframe, 1, r, Lighting, Brightness);
        },
        Name);
  }

  // Gives the picture's colour where a model point lands. The window position is cut to a whole
  // pixel, so 60.7 reads pixel 60. A point outside the picture yields an invalid QColor whose
  // channels read 0 and would pass for black, so the point must lie in view.
  QColor At(const QImage& img, float x, float y, float z = 0) {
    TVector3f w;
    View().ConvertPoint(0, {x, y, z}, w);
    // The picture's rows run from the bottom, as OpenGL reads them.
    return img.pixelColor(static_cast<int>(w.X), static_cast<int>(w.Y));
  }

  static int Count(const QImage& img, const std::function<bool(const QColor&)>& Want) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) n += Want(img.pixelColor(x, y)) ? 1 : 0;
    return n;
  }

  // The match is exact because the clear colour is stored as 255 in each channel; a pixel even
  // slightly tinted by drawing counts as drawn.
  static bool White(const QColor& c) { return c.red() == 255 && c.green() == 255 && c.blue() == 255; }

  TGlobalBaseProperty saved;
  std::unique_ptr<TOffscreenGLView> off;
  // Declared after the view, so member destruction, which runs in reverse, would also free the
  // renderer first.
  std::unique_ptr<TRenderer> renderer;
};

// A unit sphere written as STL and read back, as a model from a file comes.
void LoadSphere(TSysModel& m) {
  // The directory object has to live until the file has been read back.
  TTempDir dir;
  TSysModel made;
  meshfix::MakeSphere(made, 3);
  made.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
  m.LoadFromFile(dir.File("sphere.stl"), nullptr, 0, 100, /*Repair=*/false);
  // STL carries no vertex normals, and the lit drawing takes its shading from the corner normals,
  // so they are calculated after loading.
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  // The colour is not part of the written file. Red far above green and blue lets the tests
  // recognise the model by comparing channels, whatever the shading.
  m.Color = RGBColor(220, 40, 40);
}

TEST_F(RendererTest, SphereCoversTheCentreInItsLitColourAlikeAcceleratedAndDirect) {
  ASSERT_TRUE(renderer->Usable);
  ASSERT_TRUE(renderer->Accelerated);
  TSysModel m;
  LoadSphere(m);
  // A failed or partial load would leave two nearly empty pictures that agree with each other.
  ASSERT_GT(m.Facets.Count, 1000);
  const QImage direct = RenderModel(m, nullptr, "renderer_sphere_direct");
  const QImage fast = RenderModel(m, renderer.get(), "renderer_sphere_accelerated");
  // Without this check a renderer that fell back to direct drawing would pass the comparison
  // below, having been compared with itself.
  ASSERT_NE(m.RenderObjects[0], nullptr) << "the renderer drew the model from its cache";
  for (const QImage* img : {&direct, &fast}) {
    // The point (0, 0, 1) is the spot of the unit sphere nearest the viewer.
    const QColor centre = At(*img, 0, 0, 1);
    EXPECT_GT(centre.red(), 120);
    EXPECT_GT(centre.red(), 2 * centre.green());
    EXPECT_GT(centre.red(), 2 * centre.blue());
    EXPECT_TRUE(White(img->pixelColor(0, 0)));
    EXPECT_TRUE(White(img->pixelColor(kRendererSize - 1, kRendererSize - 1)));
  }
  int differing = 0;
  for (int y = 0; y < kRendererSize; ++y)
    for (int x = 0; x < kRendererSize; ++x) {
      const QColor a = direct.pixelColor(x, y), b = fast.pixelColor(x, y);
      // A pixel differs when a single channel is off by more than 12. Fewer than 144 such pixels
      // are tolerated, which leaves room for small differences along the outline.
      if (std::abs(a.red() - b.red()) > 12 || std::abs(a.green() - b.green()) > 12 ||
          std::abs(a.blue() - b.blue()) > 12)
        ++differing;
    }
  EXPECT_LT(differing, kRendererSize * kRendererSize / 100) << "accelerated and direct pictures agree";

  // A second frame draws from the uploaded buffers; a stale model rebuilds.
  const QImage again = RenderModel(m, renderer.get());
  // Here the whole pictures must be equal, with no tolerance, since the same path draws the same
  // data.
  EXPECT_EQ(again, fast);
  m.RenderInvalid = 1;
  EXPECT_EQ(RenderModel(m, renderer.get()), fast);
}

// The facets one corner at a time, as the direct drawing's arrays must show
// them: selection colour, else the facet's or the model's colour, per-vertex
// colours per corner, brightened bytes, lit with the corner normals.
void DrawCornerByCorner(const TSysModel& m, float Brightness) {
  // The state is set here in full because RenderOffscreen sets only the clear colour, the matrices
  // and the depth test; the rest would carry over from whatever was drawn before.
  glEnable(GL_DEPTH_TEST);
  // Starting the range at 0.0001 leaves a sliver of depth in front of the facets for edge lines.
  glDepthRange(0.0001, 1);
  glFrontFace(GL_CCW);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  // Colours are packed with red in the lowest byte: red 150, green 90, blue 60 is 0x3C5A96. Each
  // byte is brightened on its own, so a brightness of 1.5 sends 225, 135, 90.
  auto send = [&](uint32_t c) {
    GLubyte b[4] = {static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
                    static_cast<GLubyte>((c >> 16) & 0xFF), 255};
    for (int i = 0; i < 3; ++i) b[i] = BrightenByte(b[i], Brightness);
    glColor4ubv(b);
  };
  glBegin(GL_TRIANGLES);
  for (TSysFacet* f : m.Facets) {
    const bool selected = (f->Flags & 1) != 0;
    // Selection wins over everything, then bit 2 of ColorFlags picks the facet's own colour, and
    // otherwise the model's colour applies.
    const uint32_t c = selected             ? static_cast<uint32_t>(GlobalBaseProperty().SelectionColour)
                       : (m.ColorFlags & 2) ? f->GetColor()
                                            : m.Color;
    for (int j = 0; j < 3; ++j) {
      // Bit 4 replaces the facet's colour with each corner's vertex colour, but a selected facet
      // stays in the selection colour throughout.
      send((m.ColorFlags & 4) && !selected ? f->Vertex[j]->VertexColor : c);
      // glVertex takes the colour and normal current at that moment, so both have to be sent
      // before it.
      glNormal3f(f->CornerNormals[j].X, f->CornerNormals[j].Y, f->CornerNormals[j].Z);
      glVertex3f(f->Vertex[j]->X, f->Vertex[j]->Y, f->Vertex[j]->Z);
    }
  }
  glEnd();
}

TEST_F(RendererTest, DirectArraysShowWhatCornerByCornerDrawingShows) {
  // Corners share an array vertex only where normal and colour agree: a
  // smooth sphere shares nearly all, the tetrahedron's sharp corners none;
  // colours change per facet, per vertex and with the selection.
  struct TCase {
    const char* Name;
    bool Sphere;
    // 1 draws in the model's colour, 2 in facet colours, 4 in vertex colours.
    uint8_t ColorFlags;
    float Brightness;
  };
  const TCase cases[] = {{"one colour", true, 1, 1.0f},
                         {"facet colours and selection", true, 2, 1.0f},
                         {"vertex colours and selection", true, 4, 1.0f},
                         {"brightened", true, 1, 1.5f},
                         {"sharp corners", false, 2, 1.0f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSysModel m;
    if (c.Sphere) {
      LoadSphere(m);
    } else {
      meshfix::MakeTetrahedron(m);
      // LoadSphere calculates normals itself; the tetrahedron needs it done here.
      m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    }
    m.ColorFlags = c.ColorFlags;
    m.Color = RGBColor(150, 90, 60);
    int i = 0;
    for (TSysFacet* f : m.Facets) {
      // Facets get colours even in the cases that should ignore them, so a drawing that reads the
      // wrong source shows. Every third facet is green; the others equal the model's colour.
      f->SetColor(i % 3 == 0 ? RGBColor(40, 160, 90) : RGBColor(150, 90, 60));
      // Every seventh facet is selected, except in the one-colour cases, which stay free of
      // selection.
      if (c.ColorFlags != 1 && i % 7 == 0) f->Flags |= 1;
      ++i;
    }
    i = 0;
    for (TSysVertex* v : m.Vertices) v->VertexColor = (i++ % 2 == 0) ? RGBColor(30, 60, 200) : RGBColor(200, 200, 20);
    const QImage arrays = RenderModel(m, nullptr, nullptr, /*Wireframe=*/false, c.Brightness);
    const QImage corners = Render([&] { DrawCornerByCorner(m, c.Brightness); });
    int differing = 0, largest = 0;
    for (int y = 0; y < kRendererSize; ++y)
      for (int x = 0; x < kRendererSize; ++x) {
        const QColor a = arrays.pixelColor(x, y), b = corners.pixelColor(x, y);
        const int d =
            std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
        // Two measures are kept: how many pixels differ at all, and by how much the worst channel
        // does. One step of rounding is allowed, on fewer than 72 of the 14400 pixels.
        differing += d != 0 ? 1 : 0;
        largest = std::max(largest, d);
      }
    EXPECT_LE(largest, 1);
    EXPECT_LT(differing, kRendererSize * kRendererSize / 200);
    // Two blank pictures would also agree, so something other than white must be there.
    EXPECT_LT(Count(arrays, White), kRendererSize * kRendererSize) << "the model was drawn";
  }
}

TEST_F(RendererTest, DirectLinesAndPointsShowWhatVertexByVertexDrawingShows) {
  // The wireframe in facet and vertex colours, and the facets with their
  // edge loops and vertex points, drawn from arrays and one vertex at a time.
  TSysModel m;
  LoadSphere(m);
  m.ColorFlags = 2;
  // The sizes 3 and 2 are repeated as plain numbers in the overlays reference below; change them
  // together.
  m.PointSize = 3;
  m.EdgeLineWidth = 2;
  int i = 0;
  for (TSysFacet* f : m.Facets) f->SetColor(i++ % 2 == 0 ? RGBColor(40, 160, 90) : RGBColor(200, 40, 40));
  i = 0;
  for (TSysVertex* v : m.Vertices) {
    v->VertexColor = i % 2 == 0 ? RGBColor(30, 60, 200) : RGBColor(200, 200, 20);
    // Every fifth vertex is selected. The increment sits here, after the colour above has used the
    // same index.
    if (i++ % 5 == 0) v->Flags |= 1;
  }
  auto wireframe = [&](bool perVertex) {
    glEnable(GL_DEPTH_TEST);
    glDepthRange(0.0001, 1);
    glFrontFace(GL_CCW);
    // Culling affects polygons only. Lines of facets turned away are drawn as well, here as in the
    // wireframe being compared.
    glEnable(GL_CULL_FACE);
    glEnable(GL_LIGHTING);
    glLineWidth(1);
    glBegin(GL_LINES);
    for (TSysFacet* f : m.Facets) {
      const uint32_t c = f->GetColor();
      glColor3ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      // Each facet sends its three edges 0-1, 1-2 and 2-0, so an edge shared by two facets is
      // drawn twice, each time with that facet's colour and normals.
      for (int j = 0; j < 3; ++j)
        for (int k : {j, (j + 1) % 3}) {
          const uint32_t vc = f->Vertex[k]->VertexColor;
          // Overrides the facet colour for this line end only when vertex colours are wanted; the
          // two ends may then differ and the line blends between them.
          if (perVertex) glColor3ub(vc & 0xFF, (vc >> 8) & 0xFF, (vc >> 16) & 0xFF);
          glNormal3f(f->CornerNormals[k].X, f->CornerNormals[k].Y, f->CornerNormals[k].Z);
          glVertex3f(f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z);
        }
    }
    glEnd();
  };
  // The model is captured by reference, so the reference uses the flags set just before it runs.
  // The order is facets, then points, then edges.
  auto overlays = [&] {
    DrawCornerByCorner(m, 1);
    // Points and edges must come out in their exact colours, unaffected by the light.
    glDisable(GL_LIGHTING);
    glPointSize(3);
    glBegin(GL_POINTS);
    for (TSysVertex* v : m.Vertices) {
      const uint32_t c = (v->Flags & 1) ? static_cast<uint32_t>(GlobalBaseProperty().SelectionColour) : m.Color;
      glColor3ub(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
      glVertex3f(v->X, v->Y, v->Z);
    }
    glEnd();
    glLineWidth(2);
    glColor3ub(0, 0, 255);
    glDepthRange(0, 0.9999);
    for (TSysFacet* f : m.Facets) {
      glBegin(GL_LINE_LOOP);
      for (const TSysVertex* v : f->Vertex) glVertex3f(v->X, v->Y, v->Z);
      glEnd();
    }
    // Depth range and line width belong to the context and would otherwise leak into the next
    // frame.
    glDepthRange(0.0001, 1);
    glLineWidth(1);
  };
  GlobalBaseProperty().TriangleEdgesColour = RGBColor(0, 0, 255);
  for (bool perVertex : {false, true}) {
    SCOPED_TRACE(perVertex ? "wireframe in vertex colours" : "wireframe in facet colours");
    m.ColorFlags = perVertex ? 4 : 2;
    // Line drawing has to match exactly, unlike the filled facets above, which may be one step
    // off.
    EXPECT_EQ(RenderModel(m, nullptr, nullptr, /*Wireframe=*/true), Render([&] { wireframe(perVertex); }));
  }
  SCOPED_TRACE("edges and points");
  m.ColorFlags = 1;
  // Bit 2 shows the facets' edges and bit 4 the vertices as points.
  m.DisplayFlags |= 2 | 4;
  const QImage arrays = RenderModel(m, nullptr);
  EXPECT_EQ(arrays, Render(overlays));
  EXPECT_GT(Count(arrays, [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; }), 200);
}

TEST_F(RendererTest, DrawingKeepsTheScratchOfTheListAndSurvivesAVertexOutsideIt) {
  // Mesh algorithms keep values in the vertices' scratch field across a
  // repaint; a damaged model's facet may use a vertex outside its list,
  // whose scratch holds anything.
  TSysModel m;
  LoadSphere(m);
  uint32_t k = 0;
  // Distinct values reveal a swapped or shifted restore as well as a lost one.
  for (TSysVertex* v : m.Vertices) v->Spare1 = 1000 + k++;
  TSysVertex stray(0, 0, 1.2f);
  // Taken as an index, this number points far beyond the vertex list.
  stray.Spare1 = 0xFFFFFFF0u;
  stray.Spare2 = 0xFFFFu;
  // The facet uses the stray vertex, but the vertex is never added to the model's list.
  m.AddFacet(m.Vertices.First, m.Vertices.First->Next, &stray);
  RenderModel(m, nullptr);
  k = 0;
  bool kept = true;
  // The count runs on in list order, so each vertex must hold exactly the value it was given.
  for (TSysVertex* v : m.Vertices) kept = kept && v->Spare1 == 1000 + k++;
  EXPECT_TRUE(kept) << "the direct drawing put the scratch values back";
  // A small number is the harder case: it looks like a valid entry although the vertex was never
  // numbered.
  stray.Spare1 = 1;  // the first block's number
  const QImage fast = RenderModel(m, renderer.get());
  EXPECT_LT(Count(fast, White), kRendererSize * kRendererSize);
  // The stray vertex is a local declared after the model and is destroyed before it, so the facet
  // pointing to it must go first. Isolated vertices are kept because a local must not be deleted.
  m.DeleteFacet(m.Facets.Last, /*DeleteIsolatedVertices=*/false);
}

TEST_F(RendererTest, AContextThatGoesTakesItsBuffersAlong) {
  TSysModel m;
  LoadSphere(m);
  const QColor centre = At(RenderModel(m, renderer.get()), 0, 0, 1);
  // The cast gives null when the cached object is of another kind. The pointer is used to the end
  // of the test, so nothing here may mark the model stale and have the cache replaced.
  auto* block = dynamic_cast<TVertexBufferList*>(m.RenderObjects[0]);
  ASSERT_NE(block, nullptr);
  // The list holds one entry for each context the model has been drawn in.
  ASSERT_EQ(block->Buffers.size(), 1u);
  View().CreateRenderingContext(&off->Canvas(), /*DoubleBuffered=*/false);
  RenderModel(m, renderer.get());
  EXPECT_EQ(block->Buffers.size(), 2u) << "uploaded once more into the second context";
  View().DestroyRenderingContext();
  // Only the closed context's entry goes; the first context's upload stays and is drawn from
  // below.
  ASSERT_EQ(block->Buffers.size(), 1u);
  Render([&] {
    for (uint8_t pass : {0, 1})
      DrawSysModel(&m, {0, 0, -1}, pass, /*Wireframe=*/false, 1, renderer.get(), /*Lighting=*/true, 1);
  });
  View().MakeCurrent();
  uint8_t rgba[4] = {};
  TVector3f w;
  View().ConvertPoint(0, {0, 0, 1}, w);
  // The pixel is read from the context itself, and the picture Render returned is ignored. It must
  // match the colour seen before the second context existed.
  View().ReadPixelAt(rgba, nullptr, static_cast<int32_t>(w.X), static_cast<int32_t>(w.Y));
  EXPECT_EQ(QColor(rgba[0], rgba[1], rgba[2]), centre);
}

TEST_F(RendererTest, DisplayModesShowTheirColours) {
  TGlobalBaseProperty& s = GlobalBaseProperty();
  s.TriangleEdgesColour = RGBColor(0, 0, 255);
  s.BoundaryColour = RGBColor(255, 0, 255);
  // The tests for pure colours leave a margin of about 55 to 60 per channel rather than asking for
  // exact values.
  auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
  auto magenta = [](const QColor& c) { return c.red() > 200 && c.blue() > 200 && c.green() < 60; };
  auto black = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  auto green = [](const QColor& c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
  for (bool accelerated : {true, false}) {
    SCOPED_TRACE(accelerated ? "accelerated" : "direct");
    TCoreRenderer* r = accelerated ? renderer.get() : nullptr;
    {
      TSysModel m;
      LoadSphere(m);
      m.DisplayFlags |= 2;
      EXPECT_GT(Count(RenderModel(m, r, accelerated ? "renderer_edges" : nullptr), blue), 200) << "edges";
    }
    {
      // An open fan: its rim is a boundary.
      TSysModel m;
      // Closing the fan joins its last triangle to its first round the hub, which leaves the outer
      // rim as the single boundary.
      meshfix::MakeFan(m, 12, /*closed=*/true);
      m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
      // The display flag shows only boundaries that have been found, so the search has to come
      // before drawing.
      m.FindBoundaries();
      ASSERT_EQ(m.Boundaries.Count, 1);
      m.DisplayFlags |= 0x10;
      EXPECT_GT(Count(RenderModel(m, r, accelerated ? "renderer_boundary" : nullptr), magenta), 50) << "boundary";
    }
    {
      TSysModel cloud;
      // The grid is 11 by 11, or 121 points. A 3-pixel point covers about 9 pixels; asking for 4
      // each, 484 in all, allows for overlap. A model without facets shows its points with no
      // display flag set.
      for (int i = -5; i <= 5; ++i)
        for (int j = -5; j <= 5; ++j) cloud.AddVertex({i * 0.1f, j * 0.1f, 0});
      cloud.Color = RGBColor(0, 255, 0);
      cloud.PointSize = 3;
      EXPECT_GE(Count(RenderModel(cloud, r), green), 121 * 4) << "points";
    }
  }
  TSysModel m;
  LoadSphere(m);
  const QImage wire = RenderModel(m, renderer.get(), "renderer_wireframe", /*Wireframe=*/true);
  EXPECT_GT(Count(wire, black), 300) << "wireframe lines";
  EXPECT_GT(Count(wire, White), kRendererSize * kRendererSize / 4) << "between the lines the background shows";
}

TEST_F(RendererTest, TransparentModelsBlendInTheSecondPass) {
  TSysModel m;
  LoadSphere(m);
  m.TransparencyLevel = 128;
  const QImage pass0 = Render([&] {
    DrawSysModel(&m, {0, 0, -1}, 0, /*Wireframe=*/false, 1, renderer.get(), /*Lighting=*/true, 1);
  });
  // The count covers the full picture, so not one pixel may be touched.
  EXPECT_EQ(Count(pass0, White), kRendererSize * kRendererSize) << "nothing in the opaque pass";
  const QImage both = RenderModel(m, renderer.get(), "renderer_transparent");
  const QColor blended = At(both, 0, 0, 1);
  // The model's own green is only 40. Mixed about half and half with the white behind, it rises to
  // roughly 147 before shading.
  EXPECT_GT(blended.green(), 90) << "the background shows through";
  EXPECT_LT(blended.green(), 250);
  EXPECT_GT(blended.red(), blended.green());

  // Not allowed and without its own appearance: opaque, in the first pass.
  GlobalBaseProperty().AllowTransparency = false;
  // Only pass 0 is drawn, so a visible model proves that it moved to the opaque pass.
  const QImage opaque = Render([&] {
    DrawSysModel(&m, {0, 0, -1}, 0, /*Wireframe=*/false, 1, renderer.get(), /*Lighting=*/true, 1);
  });
  const QColor solid = At(opaque, 0, 0, 1);
  EXPECT_LT(solid.green(), 80);
  EXPECT_GT(solid.red(), 120);
  // The mode checks below compare with the blended colour taken while transparency was allowed, so
  // it has to be on again first.
  GlobalBaseProperty().AllowTransparency = true;

  // A transparent model's wireframe shows, with the opaque models.
  auto black = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  EXPECT_GT(Count(RenderModel(m, renderer.get(), nullptr, true), black), 300);

  // Modes: 1 darkens by the lit colour, 2 by its complement, and a mode the
  // drawing does not know blends like mode 0.
  auto centreIn = [&](uint8_t mode) {
    // The mode is changed without marking the model stale; it has to take effect on the buffers
    // already uploaded.
    m.TransparencyMode = mode;
    return At(RenderModel(m, renderer.get()), 0, 0, 1);
  };
  const QColor darkRed = centreIn(1), xray = centreIn(2), unknown = centreIn(7);
  // Darkening white by a reddish colour takes away mostly red, so green ends up the higher.
  EXPECT_LT(darkRed.red(), darkRed.green());
  // The complement needs a program the driver may not offer; without it the colour is not checked.
  if (renderer->XRayProgramAvailable) {
    EXPECT_GT(xray.red(), xray.green());
  }
  EXPECT_EQ(unknown, blended);
  // Modes 3 and 4 show the front faces as points and as lines.
  for (uint8_t mode : {3, 4}) {
    SCOPED_TRACE(static_cast<int>(mode));
    m.TransparencyMode = mode;
    const QImage img = RenderModel(m, renderer.get());
    const int background = Count(img, White);
    EXPECT_GT(background, kRendererSize * kRendererSize / 3) << "the background shows between";
    // At least 200 pixels must be drawn, while the line before asks for more than 4800 left white.
    EXPECT_LT(background, kRendererSize * kRendererSize - 200) << "the points or lines show";
  }
}

TEST_F(RendererTest, ScanDirectionsShowAsLinesFromTheirPoints) {
  TSysModel cloud;
  // Seven points stand 0.3 apart from x = -0.9 to 0.9, each with a direction of 0.5 along Y.
  for (int i = -3; i <= 3; ++i) cloud.AddVertex({i * 0.3f, 0, 0})->SetScanData({0, 0.5f, 0}, 1);
  cloud.Color = RGBColor(0, 255, 0);
  cloud.DisplayFlags |= 0x40;
  auto black = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
  for (TCoreRenderer* r : {static_cast<TCoreRenderer*>(renderer.get()), static_cast<TCoreRenderer*>(nullptr)}) {
    SCOPED_TRACE(r != nullptr ? "accelerated" : "direct");
    const QImage img = RenderModel(cloud, r);
    // Halfway up the line that starts at x = 0.3; the next check falls midway between that line
    // and the one at x = 0.
    EXPECT_TRUE(black(At(img, 0.3f, 0.25f)));
    EXPECT_TRUE(White(At(img, 0.15f, 0.25f)));
  }
}

TEST_F(RendererTest, AlphaChangeReachesTheUploadedBuffers) {
  TSysModel m;
  LoadSphere(m);
  m.TransparencyLevel = 40;
  const QImage light = RenderModel(m, renderer.get());
  m.TransparencyLevel = 200;
  // This asks for a refresh of the existing buffers and not for the full rebuild that
  // RenderInvalid brings.
  m.RenderRefresh = 1;
  const QImage faint = RenderModel(m, renderer.get());
  // The higher level lets more of the white background through, which shows as more green.
  EXPECT_GT(At(faint, 0, 0, 1).green(), At(light, 0, 0, 1).green() + 40);
}

// The square from -1 to 1 at z = 0, facing +Z, or wound the other way.
void MakeSquare(TSysModel& m, bool FacingAway = false) {
  TSysVertex* a = m.AddVertex({-1, -1, 0});
  TSysVertex* b = m.AddVertex({1, -1, 0});
  TSysVertex* c = m.AddVertex({1, 1, 0});
  TSysVertex* d = m.AddVertex({-1, 1, 0});
  // Swapping the second and fourth corners reverses both triangles. The normals calculated from
  // them then point to -Z, while the square keeps its place.
  if (FacingAway) std::swap(b, d);
  m.AddFacet(a, b, c);
  m.AddFacet(a, c, d);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

TEST_F(RendererTest, SoftwareTwoSidedLightingTurnsBackNormalsToTheViewer) {
  TSysModel m;
  MakeSquare(m, /*FacingAway=*/true);
  // Without this flag the square, which faces away, would be culled and both modes would show
  // white.
  m.DisplayFlags |= 8;  // back faces shown
  m.Color = RGBColor(200, 200, 200);
  auto centre = [&](TTwoSidedLighting mode) {
    GlobalBaseProperty().TwoSidedLighting = mode;
    // The lights are set up again after each change so that the view follows the new mode. The
    // model itself is not marked stale.
    View().SetupLighting(1, /*DoRepaint=*/false);
    return At(RenderModel(m, renderer.get()), 0, 0);
  };
  const QColor flipped = centre(tsl_SOFTWARE), unlit = centre(tsl_NONE);
  EXPECT_GT(flipped.red(), unlit.red() + 40);
}

TEST_F(RendererTest, TexturedModelShowsItsImageAndGreyWhileTexturesAreOff) {
  TSysModel m;
  MakeSquare(m);
  // One coordinate pair for each corner of a facet; both facets get the same three.
  for (TSysFacet* f : m.Facets) f->SetTexCoords(new TSysTexture(0, {0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}));
  // Four pixels of four bytes, all the same opaque green, so neither filtering nor the exact
  // coordinates can change the result.
  const uint8_t green[16] = {0, 220, 0, 255, 0, 220, 0, 255, 0, 220, 0, 255, 0, 220, 0, 255};
  m.SetTexture(green, sizeof(green), /*KeepFacetTexCoords=*/true, renderer->TextureHandler, 2, 2);
  m.Color = RGBColor(255, 255, 255);
  for (TCoreRenderer* r : {static_cast<TCoreRenderer*>(renderer.get()), static_cast<TCoreRenderer*>(nullptr)}) {
    SCOPED_TRACE(r != nullptr ? "accelerated" : "direct");
    GlobalBaseProperty().TexturesOff = false;
    // The point lies inside the first triangle, clear of the diagonal where the two meet.
    const QColor textured = At(RenderModel(m, r, r != nullptr ? "renderer_textured" : nullptr), 0.3f, -0.3f);
    EXPECT_GT(textured.green(), 2 * textured.red());
    EXPECT_GT(textured.green(), 2 * textured.blue());
    GlobalBaseProperty().TexturesOff = true;
    // The renderer's cached data was built with the texture on, so it is marked stale for the
    // setting to reach it.
    m.RenderInvalid = 1;
    const QColor grey = At(RenderModel(m, r), 0.3f, -0.3f);
    EXPECT_NEAR(grey.red(), grey.green(), 3);
    EXPECT_NEAR(grey.blue(), grey.green(), 3);
    // Marked once more because the next round turns textures back on.
    m.RenderInvalid = 1;
  }
}

TEST_F(RendererTest, BrightnessScalesEveryColourByte) {
  TSysModel m;
  MakeSquare(m);
  m.Color = RGBColor(100, 60, 200);
  // Lighting is off so that the bytes come through unchanged. Brightness 2 turns 100, 60, 200 into
  // 200, 120 and 400, the last held at 255.
  auto centre = [&](float brightness) {
    return At(RenderModel(m, nullptr, nullptr, /*Wireframe=*/false, brightness, /*Lighting=*/false), 0, 0);
  };
  EXPECT_EQ(centre(1), QColor(100, 60, 200));
  EXPECT_EQ(centre(2), QColor(200, 120, 255));
  EXPECT_EQ(BrightenByte(100, 2), 200);
  EXPECT_EQ(BrightenByte(200, 2), 255);
  EXPECT_EQ(BrightenByte(7, 0.5f), 4);  // 3.5 rounds to even
  // A negative brightness stops at 0 and does not wrap round to a large byte.
  EXPECT_EQ(BrightenByte(7, -1), 0);
}

TEST_F(RendererTest, SolidColourIsExactlyThePickColourAlsoWithoutTheFastPath) {
  TSysModel m;
  LoadSphere(m);
  const TColor pick = RGBColor(17, 200, 99);
  for (bool usable : {true, false}) {
    SCOPED_TRACE(usable ? "usable" : "not usable");
    // Clearing the flag forces the slower way of drawing, which must give the very same bytes: a
    // colour off by one would stand for a different pick.
    renderer->Usable = usable;
    const QImage img = Render([&] { renderer->DrawModelSolidColor(&m, pick); });
    EXPECT_EQ(At(img, 0, 0, 1), QColor(17, 200, 99));
    EXPECT_TRUE(White(img.pixelColor(0, 0)));
  }
  renderer->Usable = true;
}

TEST_F(RendererTest, ReflectanceWithoutMaterialsIsDrawnLitInItsColour) {
  TSysModel m;
  LoadSphere(m);
  // The flag asks for a reflectance program, but no facet has a material, so both ways of drawing
  // must use the model's colour without reporting anything.
  m.VertexProgramFlags = 1;
  int reports = 0;
  renderer->OnReport = [&](const std::string&) { ++reports; };
  for (TCoreRenderer* r : {static_cast<TCoreRenderer*>(renderer.get()), static_cast<TCoreRenderer*>(nullptr)}) {
    const QImage img = RenderModel(m, r);
    const QColor centre = At(img, 0, 0, 1);
    EXPECT_GT(centre.red(), 120);
    EXPECT_LT(centre.green(), 100);
  }
  EXPECT_EQ(reports, 0);
}

// Font lists whose every character is a 4 x 4 block, 6 pixels apart.
class FontLists {
 public:
  // Creating lists needs a current context, which the fixture's SetUp leaves behind. An instance
  // therefore belongs inside a test body.
  FontLists() {
    base = glGenLists(223);
    // Each byte is one row, and 0xF0 sets its left four pixels.
    static const GLubyte block[4] = {0xF0, 0xF0, 0xF0, 0xF0};
    // The rows are one byte long. With the default alignment of 4, OpenGL would step four bytes
    // per row and read past the array.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (GLuint i = 0; i < 223; ++i) {
      glNewList(base + i, GL_COMPILE);
      // The raster position moves on 6 pixels after each character, which leaves a gap of 2
      // between blocks.
      glBitmap(4, 4, 0, 0, 6, 0, block);
      glEndList();
    }
    GlobalBaseProperty().FontListBase = base;
  }
  ~FontLists() {
    // A test's local goes before TearDown closes the view, so the context holding the lists still
    // exists.
    glDeleteLists(base, 223);
    GlobalBaseProperty().FontListBase = 0;
  }
  // A copy would delete the same lists a second time.
  FontLists(const FontLists&) = delete;
  FontLists& operator=(const FontLists&) = delete;
  GLuint base = 0;
};

TEST_F(RendererTest, GlyphsAndSizesThatDrawNothing) {
  View().ObjectTransform->Scale = {1, 1, 1};
  EXPECT_NEAR(ArrowHeadRadius(20, 10), 3.36, 0.005);
  const auto square = CirclePoints3D({1, 2, 3}, {0, 0, 1}, 2, 4);
  ASSERT_EQ(square.size(), 4u);
  // The first corner's direction comes from VectorPerpendicular3f, so the expected place is
  // calculated from the same call and not written as fixed numbers.
  const TVector3f along = VectorScale3f(VectorNormalize3f(VectorPerpendicular3f({0, 0, 1})), 2);
  EXPECT_NEAR(square[0].X, 1 + along.X, 1e-6);
  EXPECT_NEAR(square[0].Y, 2 + along.Y, 1e-6);
  // With four corners the third lies opposite the first, hence the minus sign.
  EXPECT_NEAR(square[2].X, 1 - along.X, 1e-6);
  EXPECT_NEAR(VectorDistance3f(square[0], square[1]), 2 * std::sqrt(2.0f), 1e-5);
  EXPECT_TRUE(CirclePoints3D({0, 0, 0}, {0, 0, 1}, -1, 4).empty());

  // Each call has one argument that rules out drawing: a negative radius, a negative width, no
  // segments, and a negative line width.
  const QImage none = Render([&] {
    DrawCircle3D({0, 0, 0}, {0, 0, 1}, RGBColor(255, 0, 0), -1, 2, 8);
    DrawCircle3D({0, 0, 0}, {0, 0, 1}, RGBColor(255, 0, 0), 3, -1, 8);
    DrawCircle3D({0, 0, 0}, {0, 0, 1}, RGBColor(255, 0, 0), 3, 2, 0);
    DrawLine3D({-3, 0, 0}, {3, 0, 0}, RGBColor(255, 0, 0), -1);
  });
  EXPECT_EQ(Count(none, White), kRendererSize * kRendererSize);
  const QImage some = Render(
      [&] {
        // Four segments make the circle a square standing on its corner, with corners 3 units from
        // the centre.
        DrawCircle3D({0, 0, 0}, {0, 0, 1}, RGBColor(255, 0, 0), 3, 2, 4);
        DrawLine3D({-6, -6, 0}, {6, -6, 0}, RGBColor(0, 0, 255), 2);
        // The box spans x from -6 to -2 and y from 4 to 6, so the check at (-4, 5) hits its
        // middle. The top byte of the colour makes it opaque.
        DrawBoxVolume3D({-6, 4, 0}, {-2, 4, 0}, {-6, 6, 0}, static_cast<TColor>(RGBColor(0, 160, 0) | 0xFF000000),
                        {0, 0, 1}, 1);
        DrawArcArrow3D({5, 0, 0}, {0, 0, 0}, {0, 0, 1}, RGBColor(255, 0, 0), RGBColor(0, 0, 255), 12, 20, 1, 0.3f, 6);
      },
      "renderer_glyphs");
  EXPECT_EQ(At(some, 0, 3), QColor(255, 0, 0)) << "the square's first corner lies along the perpendicular";
  EXPECT_EQ(At(some, 0, -6), QColor(0, 0, 255));
  EXPECT_EQ(At(some, -4, 5), QColor(0, 160, 0));
  EXPECT_TRUE(White(At(some, 0, 0))) << "the circle is an outline";
}

TEST_F(RendererTest, DimensionShowsItsTextAndArrowsOnlyWhenLongEnough) {
  const FontLists font;
  const TColor colour = RGBColor(0, 0, 255);
  auto blue = [](const QColor& c) { return c.blue() > 200 && c.red() < 60 && c.green() < 60; };
  // Two points Pixels apart vertically at the centre of the view.
  auto dimension = [&](float pixels, const char* name) {
    TVector3f a, b;
    const QImage img = Render(
        [&] {
          // The ends are chosen in window pixels and turned back into model points. This happens
          // inside the drawing callback because the conversion skips its own setup and relies on
          // the matrices Render has set.
          TVector3f wa, wb;
          // A length of 10 puts the ends at rows 55 and 65, a length of 60 at rows 30 and 90.
          wa = {kRendererSize / 2.0f, kRendererSize / 2.0f - pixels / 2, 0.5f};
          wb = {kRendererSize / 2.0f, kRendererSize / 2.0f + pixels / 2, 0.5f};
          View().ConvertPointF(2, wa, /*SkipSetup=*/true, a);
          View().ConvertPointF(2, wb, /*SkipSetup=*/true, b);
          DrawDimension3D(View(), a, b, "12", 20, 1, 0.3f, 10, colour);
        },
        name);
    return img;
  };
  const QImage shortOne = dimension(10, "renderer_dimension_short");
  const int textPixels = Count(shortOne, blue);
  // Two full blocks cover 32 pixels; 24 leaves room for some being hidden or cut.
  EXPECT_GE(textPixels, 24) << "two 4 x 4 characters";
  EXPECT_FALSE(blue(shortOne.pixelColor(kRendererSize / 2, kRendererSize / 2 + 4))) << "no arrow runs to the upper end";
  const QImage longOne = dimension(60, "renderer_dimension_long");
  EXPECT_GT(Count(longOne, blue), textPixels + 20) << "arrows beside the text";
  // Row 85 lies just below the upper end at row 90, where only the arrow can reach.
  EXPECT_TRUE(blue(longOne.pixelColor(kRendererSize / 2, kRendererSize / 2 + 25)));
}

TEST_F(RendererTest, LeaderLabelStandsAboveItsPointWithAnArrowDown) {
  const FontLists font;
  const QImage img = Render(
      [&] {
        TVector3f p;
        View().ConvertPointF(2, {kRendererSize / 2.0f, kRendererSize / 2.0f, 0.5f}, /*SkipSetup=*/true, p);
        DrawLeaderLabel3D(View(), p, "A", RGBColor(255, 0, 0), 20, 0.3f, 0.05f, 30, RGBColor(0, 0, 255));
      },
      "renderer_leader");
  // The label starts 30 pixels above the point, so one pixel further in each way falls inside the
  // first 4 by 4 block.
  const QColor text = img.pixelColor(kRendererSize / 2 + 1, kRendererSize / 2 + 31);
  EXPECT_EQ(text, QColor(0, 0, 255));
  // Row 75 is halfway between the point and the text. The arrow is checked by range, the text
  // exactly.
  const QColor shaft = img.pixelColor(kRendererSize / 2, kRendererSize / 2 + 15);
  EXPECT_GT(shaft.red(), 150);
  EXPECT_LT(shaft.green(), 80);
  EXPECT_TRUE(White(img.pixelColor(kRendererSize / 2 + 10, kRendererSize / 2 + 15)));
}

TEST_F(RendererTest, ScreenArrowKeepsItsHeadSizeInPixels) {
  for (float scale : {1.0f, 3.0f}) {
    SCOPED_TRACE(scale);
    View().ObjectTransform->Scale = {scale, scale, scale};
    const QImage img = Render([&] {
      glDisable(GL_LIGHTING);
      // Dividing by the scale keeps the arrow's length on screen the same, so only a head that
      // wrongly follows the scale would change the count.
      DrawScreenArrow3D(View(), {-3 / scale, 0, 0}, {3 / scale, 0, 0}, {0, 0, -1}, RGBColor(0, 0, 255),
                        RGBColor(255, 0, 0), 20, 12, 2);
    });
    // Counts the red pixels along the middle row, which is the head's length; the blue shaft is
    // left out. The result must be 12, give or take 2.
    int head = 0;
    for (int x = 0; x < kRendererSize; ++x) {
      const QColor c = img.pixelColor(x, kRendererSize / 2);
      head += c.red() > 200 && c.blue() < 60 ? 1 : 0;
    }
    EXPECT_NEAR(head, 12, 2);
  }
}

TEST_F(RendererTest, LabelTextIsMeasuredThroughTheInstalledMeasurer) {
  // With no measurer installed the sizes must be set to 0, which is why they start at -1.
  SetTextMeasurer({});
  float w = -1, h = -1;
  GetTextExtent("abc", View(), w, h);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  SetTextMeasurer([](const std::string& text, float& width, float& height) {
    // Seven units per byte and a fixed height make the box sizes below easy to work out.
    width = 7.0f * static_cast<float>(text.size());
    height = 13;
    return true;
  });
  int32_t wi = 0, hi = 0;
  GetTextExtentInt("abcd", View(), wi, hi);
  EXPECT_EQ(wi, 28);
  EXPECT_EQ(hi, 13);
  View().MakeCurrent();
  // The box and the conversions below run outside Render and skip their own setup, so the context
  // and matrices are prepared here.
  View().SetupViewMatrices();
  TVector3f anchor{0, 0, 0}, ll, lr, ur, ul, right, up;
  ComputeLabelBox(View(), {"ab", "abcdef"}, anchor, ll, lr, ur, ul, right, up, 10, 0);
  TVector3f wll, wur;
  View().ConvertPointF(0, ll, /*SkipSetup=*/true, wll);
  View().ConvertPointF(0, ur, /*SkipSetup=*/true, wur);
  // The widest line counts: six characters give 42, plus 5 of margin. Each of the two lines is 13
  // + 5 high, 36 in all.
  EXPECT_NEAR(wur.X - wll.X, 42 + 5, 0.05);
  EXPECT_NEAR(wur.Y - wll.Y, 2 * (13 + 5), 0.05);
  EXPECT_NEAR(wll.X, kRendererSize / 2.0f + 10, 0.05);
  // The window rectangle counts Y from the top; wide text is measured as
  // its 8-bit text ("??": characters the code page lacks).
  TVector3f origin{0, 0, 0};
  int32_t left = 0, top = 0, rightEdge = 0, bottom = 0;
  ComputeLabelBoxEx(View(), {"\xE4\xB8\x80\xE4\xB8\x80"}, origin, ll, lr, ur, ul, right, up, 0, 10, left, top,
                    rightEdge, bottom);
  EXPECT_EQ(left, kRendererSize / 2);
  EXPECT_EQ(rightEdge, kRendererSize / 2 + 14 + 5);
  // The label is lifted 10 pixels, and as Y counts from the top here, its bottom is 60 - 10 = 50
  // and its top 50 - 18 = 32.
  EXPECT_EQ(bottom, kRendererSize / 2 - 10);
  EXPECT_EQ(top, kRendererSize / 2 - 10 - 18);
  // The window side measures with the desktop font.
  InstallQtTextMeasurer();
  float wide = 0, narrow = 0;
  GetTextExtent("WWWW", View(), wide, h);
  GetTextExtent("i", View(), narrow, h);
  EXPECT_GT(narrow, 0);
  EXPECT_GT(wide, 2 * narrow);
  EXPECT_GT(h, 5);
  // The measurer is not tied to a view and would outlive this test, so it is removed.
  SetTextMeasurer({});
  // The accented letter and the euro sign each become their single code page byte; the ideograph
  // and the line break have none to draw and become question marks.
  EXPECT_EQ(TextForFontLists("\xC3\xA9t\xE2\x82\xAC\xE4\xB8\x80\n"), "\xE9t\x80??");
}

}  // namespace
