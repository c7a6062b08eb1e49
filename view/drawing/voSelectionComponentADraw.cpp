/*
 * Walks a component's linked picks from first to last and draws a lit sphere at the hit point of
 * those holding a closest or a plane selection; other kinds are passed over.
 */
#include "view/drawing/voSelectionComponentADraw.h"

#include <GL/gl.h>

#include "model/selection/voSelectionComponentA.h"
#include "view/voOpenGLUtilUnit.h"

void DrawStoredPoints(const TvoSelectionComponentA& Component, bool HighlightFirst, bool HighlightLast,
                      TColor FirstColour, TColor LastColour, TColor MiddleColour, TColor HighlightColour,
                      float Radius) {
  if (Component.Count == 0) return;
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  for (const TssaSelectionPtr* op = Component.First; op; op = op->Next) {
    TColor colour = MiddleColour;
    // A lone pick has neither neighbour and is caught here first, so it takes FirstColour even
    // with both highlights on.
    if (!op->Prev)
      colour = HighlightFirst && Component.Count > 1 ? HighlightColour : FirstColour;
    else if (!op->Next)
      colour = HighlightLast ? HighlightColour : LastColour;
    if (const auto* point = op->DataAs<TssaClosestSelection>())
      DrawSphere3D(point->HitPoint, colour, 10, Radius);
    else if (const auto* plane = op->DataAs<TssaPlaneSelection>())
      DrawSphere3D(plane->HitPoint, colour, 10, Radius);
  }
}
