// The four trimmed patches of the prepared fixture last drawn through GLU
// NURBS with their trim loops into an off-screen framebuffer: the surfaces
// cover the last's side view, and the picture is kept for a look.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "lasts/LastNurbsFixture.h"
#include "lasts/qeSysObjectLastItemUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Color.h"
#include "support/OffscreenDrawing.h"

TEST(LastNurbsPatchesDraw, TheFourPatchesCoverTheLastsSideView) {
  TSysModel input, work;
  lastfix::MakePreparedLast(input);
  TqeSysObjectLastItem item;
  item.InputModel = &input;
  item.WorkModel = &work;
  item.ExtractionMethod = 4;
  item.DataPointsU = 30;
  item.DataPointsV = 40;
  item.PatchesU = 20;
  item.PatchesV = 20;
  ASSERT_EQ(item.Execute(), 0) << item.ErrorText;

  TOffscreenDrawing d;
  work.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayTrimmed;
  // The last (x 0 .. 54, y 0 .. 18) scaled into the view's -7 .. 7 square.
  glPushMatrix();
  glScalef(0.25f, 0.25f, 0.25f);
  glTranslatef(-27, -9, 0);
  int32_t k = 0;
  const int colours[4][3] = {{220, 40, 40}, {40, 160, 40}, {40, 40, 220}, {200, 160, 0}};
  for (TSysObject* o : *work.SysObjects) {
    o->Color = RGBColor(colours[k % 4][0], colours[k % 4][1], colours[k % 4][2]);
    o->Draw({0, 0, -1}, 0, &work, /*Outline=*/false, nullptr);
    ++k;
  }
  glPopMatrix();
  d.Finish("last_nurbs_patches.png");
  // The mesh points lie inside the side view of the surfaces (on the
  // outline, a neighbouring pixel counts), all but those within 0.7 of the
  // toe's tip, which the smoothed trim loops cut off.
  int32_t covered = 0, sampled = 0, index = 0;
  for (const TSysVertex* v : input.Vertices) {
    if (index++ % 25 != 0 || v->X > 53.3f) continue;
    ++sampled;
    bool hit = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) {
        const QColor n = d.At(0.25f * (v->X - 27) + dx * 0.05f, 0.25f * (v->Y - 9) + dy * 0.05f, 0.25f * v->Z);
        hit = hit || !NearColor(n, 255, 255, 255, 10);
      }
    covered += hit ? 1 : 0;
  }
  EXPECT_EQ(covered, sampled);
}
