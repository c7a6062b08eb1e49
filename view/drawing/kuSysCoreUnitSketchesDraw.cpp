/*
 * Draws a sketch's primitives, border and grid through the hook set at the end. It is meant to be
 * called for an opaque and a transparent pass: the primitives are handed both, while border and
 * grid appear in just the one that fits their transparency. Grid lines come in two families, one
 * along each axis, with every fifth line thicker.
 */
#include "view/drawing/kuSysCoreUnitSketchesDraw.h"

#include <GL/gl.h>

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"

namespace {

void SendColour(TColor c, uint8_t Alpha) {
  glColor4ub(static_cast<GLubyte>(ColorRed(c)), static_cast<GLubyte>(ColorGreen(c)), static_cast<GLubyte>(ColorBlue(c)),
             Alpha);
}

void Line(const TVector3f& A, const TVector3f& B) {
  glVertex3f(A.X, A.Y, A.Z);
  glVertex3f(B.X, B.Y, B.Z);
}

TVector3f Along(const TVector3f& P, const TVector3f& Axis, float D) { return VectorAdd3f(P, VectorScale3f(Axis, D)); }

// One family of grid lines: From-To shifted by multiples of Spacing along
// Shift, n on each side; the centre line split at Centre for its axis colour.
struct TGridFamily {
  // From-To is the family's centre line, and N is the number of shifted lines on each side of it.
  TVector3f From, To, Shift;
  int32_t N;
};

void DrawSketch(const TSysSketch& Sketch, const TVector3f& /*V*/, bool TransparentPass, bool UsePlaneMatrix,
                uint8_t Transparency) {
  glDisable(GL_LINE_SMOOTH);
  const float w2 = Sketch.GetWidth() / 2, h2 = Sketch.GetHeight() / 2;
  // The corners run round the outline from k1 to k4, as the border's line loop needs.
  const TVector3f k1 = Along(Along(Sketch.PlaneOrigin, Sketch.AxisU, w2), Sketch.AxisV, h2);
  const TVector3f k2 = Along(Along(Sketch.PlaneOrigin, Sketch.AxisU, w2), Sketch.AxisV, -h2);
  const TVector3f k3 = Along(Along(Sketch.PlaneOrigin, Sketch.AxisU, -w2), Sketch.AxisV, -h2);
  const TVector3f k4 = Along(Along(Sketch.PlaneOrigin, Sketch.AxisU, -w2), Sketch.AxisV, h2);
  TMatrix4x4f m = IdentityMatrix4x4f;
  if (UsePlaneMatrix) Sketch.GetPlaneMatrix(m);
  // Combines the two transparencies by multiplying their opacities: 128 and 128 give (65025 - 127
  // * 127) / 255 = 191. If one is 0, the other comes out unchanged.
  int32_t t = (65025 - (255 - Transparency) * (255 - Sketch.SketchTransparency)) / 255;
  Sketch.SketchPrimitives->Draw(TransparentPass, m, static_cast<uint8_t>(t));
  // A non-zero top byte in GridColor is an opacity that replaces the combined value for border and
  // grid; 0x40 gives t = 191. The primitives have already been drawn with the combined one.
  if (static_cast<uint32_t>(Sketch.GridColor) > 0xFFFFFF)
    t = 255 - ((static_cast<uint32_t>(Sketch.GridColor) >> 24) & 0xFF);
  // t = 0 draws in the opaque pass only, anything else in the transparent pass only.
  if ((t == 0) == TransparentPass) return;
  const auto alpha = static_cast<uint8_t>(255 - t);
  if (TransparentPass) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  if (Sketch.BorderWidth > 0) {
    SendColour(Sketch.BorderColor, alpha);
    glLineWidth(static_cast<GLfloat>(Sketch.BorderWidth));
    glBegin(GL_LINE_LOOP);
    for (const TVector3f& k : {k1, k2, k3, k4}) glVertex3f(k.X, k.Y, k.Z);
    glEnd();
  }
  if (!Sketch.ShowGrid) return;
  if (TransparentPass) {
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    // Blended lines must not write depth, or they would hide what is drawn behind them later. The
    // mask is set back at the end.
    glDepthMask(GL_FALSE);
  }
  // The first family runs along AxisU and is shifted along AxisV, the second the other way round.
  // A height of 100 with spacing 8 gives floor(6.25) = 6 lines on each side.
  const TGridFamily families[2] = {{VectorMidpoint3f(k3, k4), VectorMidpoint3f(k1, k2), Sketch.AxisV,
                                    static_cast<int32_t>(std::floor(Sketch.GetHeight() / Sketch.GetGridSpacing() / 2))},
                                   {VectorMidpoint3f(k2, k3), VectorMidpoint3f(k1, k4), Sketch.AxisU,
                                    static_cast<int32_t>(std::floor(Sketch.GetWidth() / Sketch.GetGridSpacing() / 2))}};
  const TColor axisColour[2] = {0x0000FF, 0x008000};
  for (int f = 0; f < 2; ++f) {
    const TGridFamily& g = families[f];
    auto shifted = [&](int32_t k) {
      Line(Along(g.From, g.Shift, k * Sketch.GetGridSpacing()), Along(g.To, g.Shift, k * Sketch.GetGridSpacing()));
    };
    SendColour(Sketch.GridColor, alpha);
    glLineWidth(1);
    glBegin(GL_LINES);
    // Every fifth line is left to the second batch, because the line width cannot change between
    // glBegin and glEnd.
    for (int32_t k = 1; k <= g.N; ++k)
      if (k % 5 != 0) {
        shifted(k);
        shifted(-k);
      }
    glEnd();
    glLineWidth(2);
    glBegin(GL_LINES);
    const TVector3f centre = VectorMidpoint3f(g.From, g.To);
    Line(g.From, centre);
    // Only the half on the axis's positive side gets the axis colour, red for AxisU and green for
    // AxisV.
    if (Sketch.ShowAxes) SendColour(axisColour[f], alpha);
    Line(centre, g.To);
    SendColour(Sketch.GridColor, alpha);
    for (int32_t k = 1; k <= g.N / 5; ++k) {
      shifted(5 * k);
      shifted(-5 * k);
    }
    glEnd();
  }
  glDepthMask(GL_TRUE);
}

}  // namespace

void InstallSketchDrawing() { TSysSketch::DrawHook = &DrawSketch; }
