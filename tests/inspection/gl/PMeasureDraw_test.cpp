// The measure node in an off-screen view looking down -Z at a box with a
// fixed camera: two clicks at the window places of two known points of the
// box's top give their coordinates and distance within a pixel's world size,
// and the drawing shows both marks as blue spheres with the dimension.

#include <GL/gl.h>
#include <GL/glu.h>
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <cmath>
#include <memory>
#include <string>

#include "features/FeatureTree.h"
#include "features/gl/DrawingView.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/PMeasureFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/TempDir.h"
#include "view/qt/FontDisplayListsQt.h"

namespace {

constexpr int kPMeasureDrawSize = 200;

class MeasureDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterPartAndSourceForms();
    drawfix::LookDownZ(GL());
    Document().InitFeatureTree();
    Document().SetView(&GL());
    GL().MakeCurrent();
    // The display lists belong to the current context, so they are built after MakeCurrent.
    GlobalBaseProperty().FontListBase = BuildFontDisplayLists(ViewTextFont());
    // A box over [-40, 40] x [-40, 40] x [0, 10], wound outwards.
    TSysModel box;
    TSysVertex* v[8];
    // The bits of the corner's number choose its place: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5, for example, is (40, -40, 10).
    for (int i = 0; i < 8; ++i)
      v[i] = box.AddVertex({(i & 1) ? 40.0f : -40.0f, (i & 2) ? 40.0f : -40.0f, (i & 4) ? 10.0f : 0.0f});
    // Corners run counter-clockwise seen from outside. The top {4, 5, 7, 6} goes (-40, -40), (40,
    // -40), (40, 40), (-40, 40), which gives a normal along +z. Each quad is then split between
    // its first and third corners.
    const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& q : quads) {
      box.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
      box.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
    }
    const std::string path = dir.File("box.stl");
    box.SaveToSTLFile(path, nullptr);
    Document().AddFileFeatureForm(path);
    form = dynamic_cast<TPMeasureFeatureForm*>(Document().InsertMeasureFeature(Document().FeatureTree.GetLast()));
    ASSERT_NE(form, nullptr);
    form->RefillPickModel();
  }
  void TearDown() override { Document().SetView(nullptr); }
  TwyOpenGLWindowComponentA& GL() { return view.View().View(); }
  TDrawingDocument& Document() { return view.Document(); }

  // The mouse position (y from the top) of a world point, and the world
  // size of one pixel.
  void MouseAt(const TVector3f& p, int& x, int& y) {
    // The matrices are read back from OpenGL, so the context must be current and the view's
    // matrices set up first.
    GL().MakeCurrent();
    GL().SetupViewMatrices();
    GLdouble mv[16], pr[16], wx = 0, wy = 0, wz = 0;
    GLint vp[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, mv);
    glGetDoublev(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    gluProject(p.X, p.Y, p.Z, mv, pr, vp, &wx, &wy, &wz);
    x = static_cast<int>(std::lround(wx));
    // gluProject counts y from the bottom and the mouse from the top, hence the flip: a window y
    // of 50 becomes 150. Rounding to whole pixels is the reason the checks allow an error in units
    // of pixel.
    y = kPMeasureDrawSize - static_cast<int>(std::lround(wy));
    GLdouble ax = 0, ay = 0, az = 0, bx = 0, by = 0, bz = 0;
    // Two neighbouring window columns are taken back to the world at depth 0; their distance is
    // what one pixel covers there.
    gluUnProject(0, 0, 0, mv, pr, vp, &ax, &ay, &az);
    gluUnProject(1, 0, 0, mv, pr, vp, &bx, &by, &bz);
    pixel = std::hypot(bx - ax, by - ay);
  }
  void Click(const TVector3f& p) {
    int x = 0, y = 0;
    MouseAt(p, x, y);
    TShiftState left;
    left.Include(ssLeft);
    form->MouseDown(mbLeft, left, x, y);
    form->MouseUp(mbLeft, TShiftState{}, x, y);
  }
  static double Number(const std::string& text, size_t from) { return std::stod(text.substr(from)); }

  drawfix::TFormTestScope scope;
  drawfix::TEditorDrawView view{kPMeasureDrawSize, 1, /*accelerated=*/false};
  TTempDir dir;
  TPMeasureFeatureForm* form = nullptr;
  double pixel = 0;
};

TEST_F(MeasureDraw, TwoClicksMeasureTheBoxTopAndDrawTwoBlueSpheresWithTheDimension) {
  const TVector3f a{-20, 10, 10}, b{25, -15, 10};
  Click(a);
  Click(b);
  ASSERT_EQ(form->MarkCount(), 2);
  const std::string start = form->MeasureStartInfo->text().toStdString();
  ASSERT_EQ(start.rfind("Measure start: (", 0), 0u) << start;
  // The prefix is 16 characters long, so the number parsed from there is the x coordinate;
  // std::stod stops at the first character that cannot belong to it.
  EXPECT_NEAR(Number(start, 16), a.X, pixel);
  // Both ends may be off by the rounding of their click, so the distance gets twice the tolerance
  // of a single coordinate.
  const std::string distance = form->MeasureDistanceInfo->text().toStdString();
  ASSERT_EQ(distance.rfind("Distance: ", 0), 0u) << distance;
  // numpy: np.linalg.norm([45, -25, 0]) = 51.478150704935004
  EXPECT_NEAR(Number(distance, 10), 51.478150704935004, 2 * pixel);

  const QImage picture = RenderOffscreen(
      view.View(),
      [this] {
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        form->OpenGLDraw(0);
      },
      "measure-two-marks");
  int blue = 0, dark = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.blue() > 100 && c.red() < 60 && c.green() < 60) ++blue;
      // Blue pixels are kept out of the dark count: (0, 0, 110) has a lightness of 55 and would
      // otherwise pass for text.
      if (c.lightness() < 60 && c.blue() < 100) ++dark;
    }
  EXPECT_GT(blue, 0) << "the two marks";
  EXPECT_GT(dark, 20) << "the dimension and its text";
}

}  // namespace
