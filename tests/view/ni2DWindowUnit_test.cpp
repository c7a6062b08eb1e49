// The 2-D window's arithmetic without a context: anchoring and edge drags,
// the legend's rows and drag limits, the stored state, and the colour-scale
// window's range, scale texture, texture coordinates and docking.

#include "view/ni2DWindowUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "foundation/math/ColorScaleUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/niColorMapUnit.h"

namespace {

TShiftState Left() { return TShiftState{ssLeft}; }

TEST(TwoDWindow, AnchoringAndEdgeDrags) {
  struct TCase {
    const char* what;
    TAnchors anchors;
    std::function<void(Tni2DWindow&, TwyOpenGLWindowComponentA&)> act;
    int32_t left, top, width, height;
  };
  const std::vector<TCase> cases = {
      {"left edge dragged past the right edge",
       {akLeft, akTop},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         ASSERT_TRUE(w.MouseDown(mbLeft, Left(), 50, 100));
         w.MouseMove(Left(), 300, 100);
         w.MouseUp(mbLeft, TShiftState{}, 300, 100);
       },
       149,
       50,
       1,
       100},
      {"right edge dragged to the left of the left edge",
       {akLeft, akTop},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         ASSERT_TRUE(w.MouseDown(mbLeft, Left(), 150, 100));
         w.MouseMove(Left(), 10, 100);
       },
       50,
       50,
       1,
       100},
      {"top edge dragged below the bottom stops at the title bar",
       {akLeft, akTop},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         w.TitleHeight = 20;
         ASSERT_TRUE(w.MouseDown(mbLeft, Left(), 100, 50));
         w.MouseMove(Left(), 100, 290);
       },
       50,
       130,
       100,
       20},
      {"moved by the title bar, clamped to the view",
       {akLeft, akTop},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         w.TitleHeight = 20;
         ASSERT_TRUE(w.MouseDown(mbLeft, Left(), 60, 60));
         w.MouseMove(Left(), 1000, 160);
       },
       389,
       150,
       100,
       100},
      {"anchored right keeps its margin when the view grows",
       {akTop, akRight},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA& v) {
         v.SetBounds(600, 300);
         w.Realign();
       },
       250,
       50,
       100,
       100},
      {"both horizontal anchors: value - 1 after SetWidth",
       {akLeft, akRight, akTop},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         w.SetWidth(120);
         w.Realign();
       },
       50,
       50,
       119,
       100},
      {"both vertical anchors keep the value",
       {akLeft, akTop, akBottom},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         w.SetHeight(120);
         w.Realign();
       },
       50,
       50,
       100,
       120},
      {"anchored bottom only follows the view's bottom",
       {akLeft, akBottom},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA& v) {
         v.SetBounds(400, 500);
         w.Realign();
       },
       50,
       250,
       100,
       100},
      {"never lower than the title bar",
       {akLeft, akTop},
       [](Tni2DWindow& w, TwyOpenGLWindowComponentA&) {
         w.TitleHeight = 30;
         w.SetHeight(5);
       },
       50,
       50,
       100,
       30},
  };
  for (const TCase& c : cases) {
    TwyOpenGLWindowComponentA view;
    view.SetBounds(400, 300);
    Tni2DWindow w;
    w.View = &view;
    w.Anchors = TAnchors{akLeft, akTop};
    w.SetLeft(50);
    w.SetTop(50);
    w.SetWidth(100);
    w.SetHeight(100);
    w.Anchors = c.anchors;
    c.act(w, view);
    EXPECT_EQ(w.Left, c.left) << c.what;
    EXPECT_EQ(w.Top, c.top) << c.what;
    EXPECT_EQ(w.Width, c.width) << c.what;
    EXPECT_EQ(w.Height, c.height) << c.what;
    EXPECT_EQ(w.RightMargin,
              view.GetViewWidth() - w.Left - w.Width - (c.anchors.Contains(akLeft) && c.anchors.Contains(akRight)))
        << c.what;
  }
}

TEST(TwoDWindow, TitleBarOfAFixedWindowFallsThroughToTheContent) {
  TwyOpenGLWindowComponentA view;
  view.SetBounds(400, 300);
  Tni2DWindow w;
  w.View = &view;
  w.SetLeft(50);
  w.SetTop(50);
  w.TitleHeight = 20;
  w.Movable = false;
  int calls = 0;
  int32_t gotY = -1;
  w.OnMouseDown = [&](TMouseButton, TShiftState, int32_t, int32_t y) {
    ++calls;
    gotY = y;
    return true;
  };
  EXPECT_TRUE(w.MouseDown(mbLeft, Left(), 100, 60));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(gotY, 10) << "rows from the window's top";
  // A fixed window's edges are no handles either: the click goes through.
  w.Resizable = false;
  EXPECT_TRUE(w.MouseDown(mbLeft, Left(), 51, 100));
  EXPECT_EQ(calls, 2);
}

TEST(TwoDWindow, LegendRowsAndDragLimits) {
  TwyOpenGLWindowComponentA view;
  view.SetBounds(400, 300);
  Tni2DWindow w;
  w.View = &view;
  w.ShowColorScale = true;
  w.SetTop(0);
  w.SetLeft(0);
  w.SetWidth(200);
  w.SetHeight(300);  // the drag bar: rows 60 .. 260 from the bottom, middle at 160

  w.ColorScale_Max = 0;
  w.ColorScale_Legal = 0.1f;
  T2DLegendGeometry g = w.LegendGeometry();
  EXPECT_FLOAT_EQ(g.M, 0.001f) << "a maximum of 0 is drawn as 0.001";
  EXPECT_FLOAT_EQ(g.L, 0.001f) << "a tolerance above the maximum is drawn as the maximum";
  w.ColorScale_Max = 5;
  g = w.LegendGeometry();
  EXPECT_TRUE(g.Drawn);
  EXPECT_EQ(g.BarX, 100);
  EXPECT_EQ(g.RowOf(0), 160);
  EXPECT_EQ(g.RowOf(5), 250) << "the maximum at 90 % of the half bar";
  EXPECT_EQ(g.RowOf(-5), 70);
  EXPECT_NEAR(g.ValueAtRow(250), 5.0f, 1e-5f);
  w.TwoSidedScale = false;
  g = w.LegendGeometry();
  EXPECT_EQ(g.RowOf(0), g.BarTop - g.BarHeight) << "one-sided: 0 at the bar's bottom";
  w.TwoSidedScale = true;

  struct TDrag {
    const char* what;
    float legal, max, grabbed;
    int32_t y;
    float expected;
  };
  const std::vector<TDrag> drags = {
      {"inside the limits", 0.1f, 5, 1, 139, 90},
      {"capped at 10000", 0.1f, 5, 200, 139, 10000},
      {"at least 0.01", 0.005f, 5, 0.001f, 40, 0.01f},
      {"at least the tolerance", 0.5f, 5, 0.1f, 40, 0.5f},
      {"the middle row with a positive value", 0.1f, 5, 2, 140, 10000},
      {"the middle row with a negative value", 0.1f, 5, -2, 140, 0.1f},
      {"the middle row with nothing grabbed", 0.1f, 5, 0, 140, 5},
  };
  for (const TDrag& d : drags) {
    w.ColorScale_Legal = d.legal;
    w.ColorScale_Max = d.max;
    EXPECT_FLOAT_EQ(w.DraggedScaleMax(d.y, d.grabbed), d.expected) << d.what;
  }
  w.ColorScale_Legal = 0.1f;
  w.ColorScale_Max = 5;
  // A value grabbed in the lower half, dragged below the bar.
  EXPECT_FLOAT_EQ(w.DraggedScaleMax(290, -1), w.DraggedScaleMax(239, -1)) << "below the bar: the row above its bottom";
  EXPECT_NEAR(w.DraggedScaleMax(239, -1), 90.0f / 99, 1e-5f);
  EXPECT_NE(w.DraggedScaleMax(238, -1), w.DraggedScaleMax(239, -1));
  // Grabbing a row and dragging it back to where it was keeps the maximum.
  EXPECT_NEAR(w.DraggedScaleMax(100, w.ScaleValueAtY(100)), 5.0f, 1e-4f);

  w.SetHeight(100);  // a bar of no height
  EXPECT_FLOAT_EQ(w.DraggedScaleMax(50, 1), 5);
  EXPECT_FALSE(w.LegendGeometry().Drawn);
  w.SetHeight(300);
  w.SetWidth(99);
  EXPECT_FALSE(w.LegendGeometry().Drawn) << "narrower than 100 pixels";
}

TEST(TwoDWindow, StateRoundTripsAndStartsFromTheDefaults) {
  TFeatureFormState2D fresh;
  EXPECT_FLOAT_EQ(fresh.ColorScale_Legal, 0.1f);
  EXPECT_FLOAT_EQ(fresh.ColorScale_Max, 5.0f);
  EXPECT_EQ(fresh.ColorScale_Bands, 10);
  Tni2DWindow w;
  w.ColorScale_Legal = 0.25f;
  w.ColorScale_Max = 2;
  w.ColorScale_Bands = 0;
  w.Scale = 3;
  w.TranslationX = -4;
  w.TranslationZ = 1.5f;
  EXPECT_EQ(w.GetState(nullptr), nullptr);
  TFeatureFormState2D s;
  EXPECT_EQ(w.GetState(&s), &s);
  Tni2DWindow back;
  back.SetState(&s);
  back.SetState(nullptr);
  EXPECT_FLOAT_EQ(back.ColorScale_Legal, 0.25f);
  EXPECT_FLOAT_EQ(back.ColorScale_Max, 2);
  EXPECT_EQ(back.ColorScale_Bands, 0);
  EXPECT_FLOAT_EQ(back.Scale, 3);
  EXPECT_FLOAT_EQ(back.TranslationX, -4);
  EXPECT_FLOAT_EQ(back.TranslationZ, 1.5f);
}

// A sphere whose vertex values run linearly with height from -2 to 0.5.
void ValuedSphere(TSysModel& m) {
  meshfix::MakeSphere(m, 2);
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : m.Vertices) lo = std::min(lo, v->Z), hi = std::max(hi, v->Z);
  for (TSysVertex* v : m.Vertices) v->Value = -2 + 2.5f * (v->Z - lo) / (hi - lo);
}

TEST(ColorMap, DefaultsDockingAndFixedWidth) {
  TwyOpenGLWindowComponentA view;
  view.SetBounds(400, 300);
  TniColorMap map;
  EXPECT_EQ(map.GetCaption(), "Color scale");
  EXPECT_GT(map.TitleHeight, 0);
  EXPECT_TRUE(map.Anchors.Empty());
  EXPECT_TRUE(map.ShowColorScale);
  map.View = &view;
  map.SetWidth(300);
  EXPECT_EQ(map.Width, 120);
  map.SetWidth(20);
  EXPECT_EQ(map.Width, 120);
  map.PlaceRight();
  EXPECT_EQ(map.Height, 175);
  EXPECT_EQ(map.Top, 75);
  EXPECT_EQ(map.Left, 260);
  EXPECT_EQ(map.Anchors, (TAnchors{akTop, akRight, akBottom}));
  view.SetBounds(500, 400);
  map.Realign();
  EXPECT_EQ(map.Left, 360) << "follows the right edge";
  EXPECT_EQ(map.Height, 275) << "stretches with the view";
}

TEST(ColorMap, RangeTextureAndCoordinates) {
  TSysModel sphere;
  ValuedSphere(sphere);
  TniColorMap map;
  map.ColoredModel = &sphere;
  map.UpdateColors();
  EXPECT_FLOAT_EQ(map.ColorScale_Max, 5) << "nothing changes without a texture handler";
  map.UseTexture = false;
  map.UpdateColors();
  EXPECT_EQ(sphere.Facets.First->GetTexCoords(), nullptr);
  EXPECT_EQ(sphere.Vertices.First->VertexColor, 0u);

  TTextureHandler handler;
  map.TextureHandler = &handler;
  map.UseTexture = true;
  map.UpdateColors();
  EXPECT_FLOAT_EQ(map.ColorScale_Max, 2);
  EXPECT_FLOAT_EQ(map.ColorScale_Legal, 0.2f);
  ASSERT_EQ(sphere.Textures.size(), 1u);
  const TTextureImage& tex = *sphere.Textures[0];
  EXPECT_EQ(tex.Width, 8);
  EXPECT_EQ(tex.Height, 2048);
  EXPECT_EQ(tex.InternalFormat, GL_RGBA8_VALUE);
  EXPECT_EQ(tex.WrapMode, 0x2900);
  EXPECT_EQ(tex.MagFilter, 0x2600);
  EXPECT_EQ(tex.MinFilter, 0x2600);
  auto texel = [&](int32_t row) {
    const uint8_t* p = tex.Data + static_cast<size_t>(row) * 8 * 4;
    return static_cast<uint32_t>(p[0] | (p[1] << 8) | (p[2] << 16)) | (static_cast<uint32_t>(p[3]) << 24);
  };
  const uint32_t below = ColorScaleStepped(10, map.AboveColor, map.BelowColor, 0, map.ToleranceColor, -2, 0.2f, 2);
  const uint32_t above = ColorScaleStepped(10, map.AboveColor, map.BelowColor, 0, map.ToleranceColor, 2, 0.2f, 2);
  EXPECT_EQ(texel(0), below | 0xFF000000u) << "row 0 holds -M";
  EXPECT_EQ(texel(2047), above | 0xFF000000u) << "row 2047 holds +M";
  EXPECT_EQ(texel(1024) >> 24, 0u) << "the tolerance band is transparent";

  bool sawLow = false, sawHigh = false;
  for (TSysFacet* f : sphere.Facets) {
    ASSERT_NE(f->GetTexCoords(), nullptr);
    for (int c = 0; c < 3; ++c) {
      const float v = f->Vertex[c]->Value;
      EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[c].X, 0);
      EXPECT_NEAR(f->GetTexCoords()->UV[c].Y, (v + 2) / 4, 1e-6f);
      if (v == -2) {
        sawLow = true;
        EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[c].Y, 0);
      }
    }
  }
  EXPECT_TRUE(sawLow);
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->VertexColor, MakeRGB(128, 128, 128));

  // +M sits at the top of the texture.
  sphere.Vertices.First->Value = 2;
  map.AutoRange = false;
  map.UpdateColors();
  for (TSysFacet* f : sphere.Facets)
    for (int c = 0; c < 3; ++c)
      if (f->Vertex[c] == sphere.Vertices.First) {
        sawHigh = true;
        EXPECT_FLOAT_EQ(f->GetTexCoords()->UV[c].Y, 1);
      }
  EXPECT_TRUE(sawHigh);

  // With bands the texture and legend are stepped, the vertex colours not.
  map.UseTexture = false;
  map.UpdateColors();
  EXPECT_TRUE(sphere.Textures.empty());
  for (TSysVertex* v : sphere.Vertices)
    EXPECT_EQ(v->VertexColor, ColorScaleContinuous(0, MakeRGB(79, 0, 0), MakeRGB(63, 0, 95), v->Value, 0.2f, 2, 0.3f));
  map.ScaleType = 1;
  EXPECT_EQ(map.GetScaleColor(0, 0.3f, 2, 0.2f, 1.5f),
            ColorScaleStepped(10, map.AboveColor, map.BelowColor, 1, map.ToleranceColor, 1.5f, 0.2f, 2))
      << "the legend shows the window's own scale type";
}

}  // namespace
