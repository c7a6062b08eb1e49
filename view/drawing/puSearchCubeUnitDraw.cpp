/*
 * Draws a wire box round each occupied cell of a search cube. Coordinates are in cell units, with
 * a cell's index at its centre, and the modelview matrix scales them to size; that matrix is
 * restored at the end.
 */
#include "view/drawing/puSearchCubeUnitDraw.h"

#include <GL/gl.h>

#include "model/search/puSearchCubeUnit.h"

void DrawCells(const TSearchCube3D& Cube, int32_t Colour, float Scale) {
  // CellBox is dereferenced below, so this test has to come first.
  if (!Cube.HasCells()) return;
  const uint32_t c = static_cast<uint32_t>(Colour);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // With Scale 1 and CellSize 2, cell 3 spans 2.5 to 3.5 in cell units and is drawn from 5 to 7.
  const float s = Scale * Cube.CellSize;
  glScalef(s, s, s);
  glColor3ub(static_cast<GLubyte>(c & 255), static_cast<GLubyte>((c >> 8) & 255),
             static_cast<GLubyte>((c >> 16) & 255));
  glBegin(GL_LINES);
  const TpuBoundBox3i& b = *Cube.CellBox;
  for (int32_t i = b.MinX; i <= b.MaxX; ++i)
    for (int32_t j = b.MinY; j <= b.MaxY; ++j)
      for (int32_t k = b.MinZ; k <= b.MaxZ; ++k) {
        // The loops visit the whole box, so the time grows with its volume, not with the number of
        // occupied cells.
        if (!Cube.CellFirstItem(i, j, k)) continue;
        const float x0 = i - 0.5f, x1 = i + 0.5f, y0 = j - 0.5f, y1 = j + 0.5f, z0 = k - 0.5f, z1 = k + 0.5f;
        // Four edges along X, then four along Y and four along Z.
        const float e[12][6] = {{x0, y0, z0, x1, y0, z0}, {x0, y1, z0, x1, y1, z0}, {x0, y0, z1, x1, y0, z1},
                                {x0, y1, z1, x1, y1, z1}, {x0, y0, z0, x0, y1, z0}, {x1, y0, z0, x1, y1, z0},
                                {x0, y0, z1, x0, y1, z1}, {x1, y0, z1, x1, y1, z1}, {x0, y0, z0, x0, y0, z1},
                                {x1, y0, z0, x1, y0, z1}, {x0, y1, z0, x0, y1, z1}, {x1, y1, z0, x1, y1, z1}};
        for (const auto& l : e) {
          glVertex3f(l[0], l[1], l[2]);
          glVertex3f(l[3], l[4], l[5]);
        }
      }
  glEnd();
  glPopMatrix();
}
