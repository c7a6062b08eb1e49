/*
 * Draws a parametric surface from its mesh, with knot lines or a black wireframe over it. The
 * tessellation is ensured first and knot lines are built when wanted and missing, then kept on the
 * surface for later draws; a trimmed mesh is used only if it already exists. The owner lends the
 * mesh its display flags and transparency, but not its colour.
 */
#include "view/drawing/niSysObjectSurfacesUnitDraw.h"

#include <GL/gl.h>

#include "formats/niSysObjectSurfacesUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

void DrawTessellation(TSysObjectParametricSurface& Surface, const TVector3f& ViewPosition, uint8_t Pass,
                      TSysModel* Owner, bool Outline, TCoreRenderer* Renderer, bool KnotLinesInFront) {
  Surface.EnsureTessellation();
  const uint8_t flags = SurfaceDisplayFlags(Owner);
  const bool knotLines = (flags & kObjectDisplayKnotLines) != 0;
  const bool showLines = knotLines && (KnotLinesInFront || Outline);
  if (showLines && !Surface.KnotLines) {
    if (flags & kObjectDisplayBoundaryOnly)
      Surface.BuildBoundaryLines(/*InParameterPlane=*/false);
    else
      Surface.BuildKnotLines(/*InParameterPlane=*/false);
  }
  // Moves lines and mesh 0.0001 nearer than things drawn with the usual range of 0.0001 to 1.
  if (KnotLinesInFront) glDepthRange(0, 0.9999);
  // Pass 0 alone draws the lines, unlit so that they stay black.
  if (showLines && Surface.KnotLines && Pass == 0) {
    glDisable(GL_LIGHTING);
    for (TSysSpline* line : *Surface.KnotLines) line->Color = 0;
    Surface.KnotLines->DrawLines(1);
    glEnable(GL_LIGHTING);
  }
  const bool trimmed = Surface.TrimmedTessellation && (flags & kObjectDisplayTrimmed);
  TSysModel* mesh = trimmed ? Surface.TrimmedTessellation.get() : Surface.Tessellation.get();
  if (mesh != nullptr) {
    if (Owner != nullptr) {
      mesh->DisplayFlags = Owner->DisplayFlags;
      mesh->TransparencyLevel = Owner->TransparencyLevel;
      mesh->TransparencyMode = Owner->TransparencyMode;
    }
    mesh->Color = kTessellationGrey;
    DrawSysModel(mesh, ViewPosition, Pass, /*Wireframe=*/false, 1, Renderer, /*Lighting=*/true, 1.0f);
    // The wireframe stands in when knot lines are not asked for; a trimmed mesh drawn in front
    // goes without it.
    if (Outline && !knotLines && (!trimmed || !KnotLinesInFront)) {
      mesh->Color = 0;
      DrawSysModel(mesh, ViewPosition, Pass, /*Wireframe=*/true, 1, Renderer, /*Lighting=*/true, 1.0f);
      // The mesh outlives this call, so the black must not stay on it.
      mesh->Color = kTessellationGrey;
    }
  }
  if (KnotLinesInFront) glDepthRange(0.0001, 1);
}

}  // namespace

void InstallSurfaceDrawing() { TSysObjectParametricSurface::DrawTessellationHook = &DrawTessellation; }
