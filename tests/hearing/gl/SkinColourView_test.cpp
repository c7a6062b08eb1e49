// The hearing-shell skin's skin-colour view as the renderer draws it: a
// model without a colour of its own takes the skin colour, one that keeps
// its own colour stays as it is, and switching the view off brings the
// per-vertex colours back.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QColor>

#include "features/AssyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/skin/EKSkinModellingToolbars.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/OffscreenDrawing.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// A square from (x0, -1) to (x0 + 2, 1) in the plane z = 0, both sides.
void AddSquare(TSysModel& m, float x0, uint32_t vertexColour) {
  TSysVertex* a = m.AddVertex({x0, -1, 0});
  TSysVertex* b = m.AddVertex({x0 + 2, -1, 0});
  TSysVertex* c = m.AddVertex({x0 + 2, 1, 0});
  TSysVertex* d = m.AddVertex({x0, 1, 0});
  for (TSysVertex* v : {a, b, c, d}) v->VertexColor = vertexColour;
  m.AddFacet(a, b, c);
  m.AddFacet(a, c, d);
  m.AddFacet(a, c, b);
  m.AddFacet(a, d, c);
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

bool Reddish(const QColor& c) { return c.red() > 120 && c.green() < 60 && c.blue() < 60; }
bool Greenish(const QColor& c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; }
// The skin colour, lit: red above green above blue, none of them dark.
bool SkinColoured(const QColor& c) { return c.red() > c.green() && c.green() > c.blue() && c.blue() > 40; }

TEST(SkinColourView, OnlyModelsWithoutTheirOwnColourTakeTheSkinColour) {
  const TGlobalBaseProperty saved = GlobalBaseProperty();
  TAssyForm document;
  auto owned = std::make_unique<TekSkinModelling>();
  TekSkinModelling* skin = owned.get();
  document.SetSkin(std::move(owned));

  TSysModel scan;  // per-vertex colours, no colour of its own
  AddSquare(scan, -3, 0x0000E0);
  scan.ColorFlags = 4;
  TSysModel part;  // keeps its own green
  AddSquare(part, 1, 0x000000);
  part.Color = 0x00E000;
  part.KeepOwnColor = true;

  auto draw = [&](const char* name) {
    TOffscreenDrawing drawing;
    glEnable(GL_LIGHTING);
    for (TSysModel* m : {&scan, &part}) DrawSysModel(m, {0, 0, -1}, 0, false, 1, nullptr, false, 1.0f);
    drawing.Finish(name);
    return std::make_pair(drawing.At(-2, 0), drawing.At(2, 0));
  };

  const auto before = draw("skin-colour-off.png");
  EXPECT_TRUE(Reddish(before.first)) << before.first.name().toStdString();
  EXPECT_TRUE(Greenish(before.second)) << before.second.name().toStdString();

  skin->ViewInSkinColour();
  const auto on = draw("skin-colour-on.png");
  EXPECT_TRUE(SkinColoured(on.first)) << on.first.name().toStdString();
  EXPECT_TRUE(Greenish(on.second)) << on.second.name().toStdString();

  skin->ViewInModelColour();
  const auto off = draw("skin-colour-off-again.png");
  EXPECT_TRUE(Reddish(off.first)) << off.first.name().toStdString();
  EXPECT_TRUE(Greenish(off.second)) << off.second.name().toStdString();
  GlobalBaseProperty() = saved;
}

}  // namespace
