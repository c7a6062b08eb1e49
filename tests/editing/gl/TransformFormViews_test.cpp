// The transform form's section views and collision colour in a real
// document window: with "2D views" on, the three windows stand at the top
// right of the view and show the sections (the moved model's and a view
// model's); a cube pushed through a sphere turns dark red, and the arrows
// and segments of "Show Lines" are drawn. Pictures of both are saved.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>
#include <string>

#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "meshops/OffsetFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "scanproc/gl/EditorWindowFixture.h"
#include "support/TempDir.h"
#include "view/ExpressionEval.h"
#include "view/ni2DWindowUnit.h"

namespace {

// Each test starts from two models, a sphere and a cube, written to STL files and loaded back
// through the document, with a transform feature inserted on the cube and its form open for
// editing. The tests link the sphere, set the matrix on the form directly instead of dragging, and
// then judge a picture of the view by counting pixels. Global settings and the symbol table are
// set up before the window and put back after it is torn down.
class TransformFormViews : public TEditorWindowTest {
 protected:
  TransformFormViews() : TEditorWindowTest(800, 700) {}
  void SetUp() override {
    RegisterPartAndSourceForms();
    RegisterTransformForm();
    InitGlobalSymbolTable();
    // The copy must be taken before the two writes below, since TearDown restores the settings
    // from it.
    savedApp = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoRebuild = false;
    GlobalMordanaProperty().AutoLoad = true;
    TEditorWindowTest::SetUp();
    // A fatal assertion in the base SetUp only leaves that function, so it has to be checked here.
    // The form then stays null, which TearDown allows for.
    if (HasFatalFailure()) return;
    TSysModel sphere, cube;
    offsetfix::MakeSphere10(sphere, 3);
    offsetfix::MakeGridCube(cube, 3, 2.0f);
    sphere.SaveToSTLFile(dir.File("sphere.stl"), nullptr);
    cube.SaveToSTLFile(dir.File("cube.stl"), nullptr);
    fixed = Open(dir.File("sphere.stl"));
    moved = Open(dir.File("cube.stl"));
    form = dynamic_cast<TOTransformFeatureForm*>(Doc().InsertFeature(afOTransform, moved, "NONE", false, false, true));
    ASSERT_NE(form, nullptr);
    TObjectTransform t;
    Doc().GetZoomAllTransform(t, nullptr);
    View().ObjectTransform->Assign(t);
    Doc().EditItem(form->GetTreeItem());
    ASSERT_TRUE(form->isVisible());
    form->move(810, 0);
    Pump(200);
  }
  void TearDown() override {
    if (form && form->isVisible()) form->BtnCancel->click();
    TEditorWindowTest::TearDown();
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  // Returns the first child of the file's tree item, which is what the transform and the links
  // take, not the file item itself.
  TFeatureTreeItem* Open(const std::string& path) {
    auto* file = Doc().AddFileFeatureForm(path);
    return GetFeatureInterface(file)->GetTreeItem()->GetFirstChild();
  }
  // Pixels in the square that differ from the background.
  static int Drawn(const QImage& img, int left, int top, int size) {
    // The square is clipped at the right and bottom edges of the image only, so left and top must
    // not be negative.
    int count = 0;
    const QColor background(0xD0, 0xE0, 0xF0);
    for (int y = top; y < top + size && y < img.height(); ++y)
      for (int x = left; x < left + size && x < img.width(); ++x)
        if (img.pixelColor(x, y) != background) ++count;
    return count;
  }
  static int Reddish(const QImage& img) {
    int count = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        // The floor of 60 keeps near-black pixels out, and the ratios reject greys: (128, 0, 0)
        // counts, (200, 200, 190) does not.
        if (c.red() > 60 && c.red() > 2 * c.green() && c.red() > 2 * c.blue()) ++count;
      }
    return count;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Declared after the sink it refers to, so it is destroyed first.
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TFeatureTreeItem* fixed = nullptr;
  TFeatureTreeItem* moved = nullptr;
  TOTransformFeatureForm* form = nullptr;
};

TEST_F(TransformFormViews, ThreeSectionViewsAtTheTopRight) {
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tab2DViews);
  form->AddFeatureLink(fixed);
  form->SetCurrentMatrix(TranslationMatrix4x4f(9, 0, 0));
  form->ChBox2DViewsEnabled->setChecked(true);
  // In Qt, setChecked does not emit clicked(), so the handler is called by hand.
  form->ChBox2DViewsEnabledClick();
  const QImage img = Picture("transform-form-2d-views");
  const int size = form->View2D(vwFront).Width;
  // A quarter of the shorter view side, but at least 160: a view of 800 by 700 gives 175, one 600
  // high gives 160.
  EXPECT_EQ(size, std::max(160, std::min(View().GetViewWidth(), View().GetViewHeight()) / 4));
  for (T2DView v : {vwFront, vwSide, vwTop}) {
    const Tni2DWindow& w = form->View2D(v);
    EXPECT_TRUE(w.Visible);
    EXPECT_EQ(w.Left, View().GetViewWidth() - size - 3);
    // The inset of 2 leaves out the window's edge. At size 175, 171 by 171 pixels are looked at
    // and more than 15312 must differ from the background.
    EXPECT_GT(Drawn(img, w.Left + 2, w.Top + 2, size - 4), size * size / 2) << int(v);
  }
  // One window below the top one, with a gap of 3 above each: 181 at size 175.
  EXPECT_EQ(form->View2D(vwSide).Top, 3 + size + 3);
  SaveForm(*form, "transform-form-2d-tab");
}

TEST_F(TransformFormViews, ACollidingCubeTurnsDarkRed) {
  const QImage before = Picture("transform-form-no-collision");
  // Counted before the collision, so that red already in the picture is not taken for the
  // collision colour.
  const int redBefore = Reddish(before);
  form->TC1->setCurrentIndex(TOTransformFeatureForm::tabCollision);
  form->AddFeatureLink(fixed);
  form->ChBoxEnableCollisionDetect->setChecked(true);
  form->ChBoxShowLines->setChecked(true);
  form->SetCurrentMatrix(TranslationMatrix4x4f(0, 0, 9.5f));
  form->Rebuild();
  ASSERT_TRUE(form->CollidedFlag);
  const QImage after = Picture("transform-form-collision-view");
  EXPECT_GT(Reddish(after), redBefore + 500);
}

}  // namespace
