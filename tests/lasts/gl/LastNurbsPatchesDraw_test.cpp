// The trimmed patches of the prepared fixture last drawn through GLU NURBS
// with their trim loops into an off-screen framebuffer: the four patches
// cover the last's side view; each of the nine has a closed, simple,
// counter-clockwise trim loop and is drawn when looked at from its own side.
// The pictures are kept for a look.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <QColor>
#include <QImage>
#include <string>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/niSysObjectSurfacesUnit.h"
#include "lasts/LastNurbsFixture.h"
#include "lasts/qeSysObjectLastItemUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Color.h"
#include "support/OffscreenDrawing.h"

namespace {

// The prepared fixture last and the patches of a method made from it.
void LastNurbsPatchesOf(int32_t Method, TSysModel& Input, TSysModel& Work) {
  lastfix::MakePreparedLast(Input, /*HeelToRim=*/Method == 5);
  TqeSysObjectLastItem item;
  item.InputModel = &Input;
  item.WorkModel = &Work;
  item.ExtractionMethod = uint8_t(Method);
  item.DataPointsU = 30;
  item.DataPointsV = 40;
  item.PatchesU = 20;
  item.PatchesV = 20;
  ASSERT_EQ(item.Execute(), 0) << item.ErrorText;
}

}  // namespace

TEST(LastNurbsPatchesDraw, TheFourPatchesCoverTheLastsSideView) {
  TSysModel input, work;
  ASSERT_NO_FATAL_FAILURE(LastNurbsPatchesOf(4, input, work));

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

TEST(LastNurbsPatchesDraw, EachOfTheNinePatchesIsDrawnSeenFromItsSide) {
  TSysModel input, work;
  ASSERT_NO_FATAL_FAILURE(LastNurbsPatchesOf(5, input, work));
  work.ObjectDisplayFlags = kObjectDisplayGLUNurbs | kObjectDisplayTrimmed;
  const int colours[9][3] = {{220, 40, 40}, {40, 160, 40}, {40, 40, 220}, {200, 160, 0}, {160, 40, 160},
                             {0, 160, 160}, {120, 80, 40}, {240, 120, 0}, {90, 90, 90}};
  // Faces turned away are culled: the sides, the sole, the top and the toe
  // each face one of the six axis views.
  const float views[6][4] = {{0, 0, 1, 0},   {180, 0, 1, 0}, {90, 0, 1, 0},
                             {-90, 0, 1, 0}, {90, 1, 0, 0},  {-90, 1, 0, 0}};
  auto draw = [&](int32_t Only, const float* View, const char* Picture) {
    TOffscreenDrawing d;
    glPushMatrix();
    glRotatef(View[0], View[1], View[2], View[3]);
    glScalef(0.25f, 0.25f, 0.25f);
    glTranslatef(-27, -9, 0);
    int32_t k = 0;
    for (TSysObject* o : *work.SysObjects) {
      o->Color = RGBColor(colours[k][0], colours[k][1], colours[k][2]);
      if (Only < 0 || Only == k) o->Draw({0, 0, -1}, 0, &work, /*Outline=*/false, nullptr);
      ++k;
    }
    glPopMatrix();
    const QImage image = d.Finish(Picture);
    int32_t drawn = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) drawn += NearColor(image.pixelColor(x, y), 255, 255, 255, 10) ? 0 : 1;
    return drawn;
  };
  ASSERT_EQ(work.SysObjects->ObjectCount, 9);
  lastfix::ExpectSoundTrimLoops(work);
  // GLU draws nothing of a surface whose trim loop overlaps itself; each
  // patch's picture is kept from the view that shows most of it.
  for (int32_t k = 0; k < 9; ++k) {
    int32_t most = 0;
    const float* best = views[0];
    for (const float* view : views) {
      const int32_t drawn = draw(k, view, "last_nurbs_patch.png");
      if (drawn > most) {
        most = drawn;
        best = view;
      }
    }
    EXPECT_GT(most, 60) << "patch " << k;
    draw(k, best, ("last_nurbs_patch" + std::to_string(k) + ".png").c_str());
  }
  draw(-1, views[0], "last_nurbs_patches9_side.png");
  draw(-1, views[4], "last_nurbs_patches9_below.png");
}
