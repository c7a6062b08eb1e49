// The direct drawing of a model: facets as lit triangles in the model's or
// the facet's colour, a point cloud as points, and what the model carries.

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "view/ibObjectTransform.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// Sends one colour with alpha 255 - Transparency, so transparency 0 is opaque and 55 gives alpha
// 200. At Brightness 1.5 a channel of 100 becomes 150, and one of 200 reaches 300 and is clamped
// to 255.
void SendColour(TColor c, uint8_t Transparency, float Brightness) {
  auto channel = [&](int32_t v) {
    if (Brightness == 1.0f) return static_cast<GLubyte>(v);
    return static_cast<GLubyte>(std::nearbyint(std::clamp(v * static_cast<double>(Brightness), 0.0, 255.0)));
  };
  const GLubyte bytes[4] = {channel(ColorRed(c)), channel(ColorGreen(c)), channel(ColorBlue(c)),
                            static_cast<GLubyte>(255 - Transparency)};
  glColor4ubv(bytes);
}

}  // namespace

void DrawSysModel(TSysModel& Model, const TVector3f& ViewDir, uint8_t Pass, bool Wireframe, int32_t LineWidth,
                  TRenderer* Renderer, bool Lighting, float Brightness) {
  const TGlobalBaseProperty& g = GlobalBaseProperty();
  glMatrixMode(GL_MODELVIEW);
  // The model's placement is multiplied onto a saved copy of the matrix. The glPopMatrix at the
  // end takes it off again, so it does not carry over to the next model.
  glPushMatrix();
  if (Model.Transform) Model.Transform->MultGLMatrix();
  if (g.ShowSplines) Model.Splines->Draw(ViewDir, Pass, Wireframe, LineWidth, Model.TransparencyLevel, Renderer);
  Model.Sketches->Draw(ViewDir, Pass == 1, false, Model.TransparencyLevel);
  Model.SysObjects->Draw(ViewDir, Pass, &Model, Wireframe, Renderer);

  glEnable(GL_DEPTH_TEST);
  const uint8_t level = Model.TransparencyLevel;
  // A display bit counts when either the model or the global settings set it. Bit 8 turns culling
  // off, so back faces show too.
  const int32_t display = Model.DisplayFlags | g.GlobalDisplayFlags;
  const bool ownColour = (Model.ColorFlags & 1) != 0;
  // A model with neither facets nor vertices also comes this way and its loops draw nothing. The
  // point branch needs vertices and no facets.
  if (Model.Facets.Count > 0 || Model.Vertices.Count == 0) {
    if (display & 8) {
      glDisable(GL_CULL_FACE);
    } else {
      glFrontFace(GL_CCW);
      glEnable(GL_CULL_FACE);
    }
    // Selection wins over both other sources. After it the model's colour applies when bit 1 of
    // ColorFlags is set, and the facet's own otherwise.
    auto facetColour = [&](const TSysFacet* f) -> TColor {
      if ((f->Flags & 1) != 0) return g.SelectionColour;
      return ownColour ? static_cast<TColor>(Model.Color) : static_cast<TColor>(f->Color);
    };
    if (Wireframe) {
      if (Lighting)
        glEnable(GL_LIGHTING);
      else
        glDisable(GL_LIGHTING);
      glLineWidth(1);
      glBegin(GL_LINES);
      for (TSysFacet* f : Model.Facets) {
        SendColour(facetColour(f), 0, Brightness);
        for (int k = 0; k < 3; ++k) {
          const TSysVertex* a = f->Vertex[k];
          const TSysVertex* b = f->Vertex[(k + 1) % 3];
          glNormal3f(f->CornerNormals[k].X, f->CornerNormals[k].Y, f->CornerNormals[k].Z);
          glVertex3f(a->X, a->Y, a->Z);
          glNormal3f(f->CornerNormals[(k + 1) % 3].X, f->CornerNormals[(k + 1) % 3].Y, f->CornerNormals[(k + 1) % 3].Z);
          glVertex3f(b->X, b->Y, b->Z);
        }
      }
      // Filled facets are drawn in one of the two passes: level 0 in pass 0, any other level in
      // pass 1. Blended facets thus come after the opaque ones they must mix with.
      glEnd();
    } else if ((Pass == 0 && level == 0) || (Pass == 1 && level != 0)) {
      // With blending refused the alpha has no effect and the facets come out solid, though still
      // in pass 1.
      if (level != 0 && (g.AllowTransparency || Model.KeepOwnColor)) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else {
        glDisable(GL_BLEND);
      }
      if (Lighting)
        glEnable(GL_LIGHTING);
      else
        glDisable(GL_LIGHTING);
      glBegin(GL_TRIANGLES);
      for (TSysFacet* f : Model.Facets) {
        SendColour(facetColour(f), level, Brightness);
        for (int k = 0; k < 3; ++k) {
          glNormal3f(f->CornerNormals[k].X, f->CornerNormals[k].Y, f->CornerNormals[k].Z);
          glVertex3f(f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z);
        }
      }
      glEnd();
      glDisable(GL_BLEND);
    }
  } else {
    // Points carry no normals, so lighting has to be off for their colour to show as sent.
    glDisable(GL_LIGHTING);
    glPointSize(Model.PointSize);
    glBegin(GL_POINTS);
    for (TSysVertex* v : Model.Vertices) {
      TColor c = static_cast<TColor>(Model.Color);
      if (ownColour && (v->Flags & 1) != 0) c = g.SelectionColour;
      SendColour(c, 0, Brightness);
      glVertex3f(v->X, v->Y, v->Z);
    }
    glEnd();
  }
  glPopMatrix();
}
