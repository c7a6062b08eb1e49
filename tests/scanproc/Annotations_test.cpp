// Annotations on scans without a window: the cutting-line annotation's hit
// test and drags inside its box, the sketch strokes with undo and redo, the
// shell component folder, and the two annotation features' rebuilds.
//
// Without an OpenGL context the view maps a model point (x, y, z) to the
// window point (x, y) and a window point to the pick line along +z through
// it, so the geometry of the mouse handlers can be checked exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/math/VectorExpect.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/PopupMenu.h"
#include "platform/Streams.h"
#include "scanproc/ShellComponentsUnit.h"
#include "scanproc/SysObjectPlaneAnnotationUnit.h"
#include "scanproc/SysObjectSketchAnnotationUnit.h"
#include "scanproc/features/OAnnotationsFeatureUnit.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "support/TempDir.h"
#include "view/ibRenderer.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kViewHeight = 100;
const TVector3f kAlongZ{0, 0, 1};

// A cutting line from (20, 50) to (80, 50) in a box 0..100 x 0..100 x
// -10..10, seen by a view without a context.
class PlaneAnnotation : public ::testing::Test {
 protected:
  void SetUp() override {
    view.FixedViewHeight = kViewHeight;
    renderer.SetView(&view);
    line.EndPoint(0).Position = {20, 50, 0};
    line.EndPoint(1).Position = {80, 50, 0};
    line.BoundBox = &box;
  }
  void TearDown() override { SetPopupMenuPresenter({}); }

  // Mouse pixels have Y downwards; the pick line runs through the window
  // point (x, 100 - y).
  static TVector3f RayAt(int x, int y) { return {float(x), float(kViewHeight - y), -50}; }
  bool Down(TMouseButton b, TShiftState s, int x, int y) {
    return line.MouseDown(b, s, x, y, RayAt(x, y), kAlongZ, nullptr, &renderer);
  }
  bool Move(int x, int y) {
    return line.MouseMove(TShiftState{ssLeft}, x, y, RayAt(x, y), kAlongZ, nullptr, &renderer);
  }
  bool Up(int x, int y) { return line.MouseUp(mbLeft, TShiftState{}, x, y, RayAt(x, y), kAlongZ, nullptr, &renderer); }

  TwyOpenGLWindowComponentA view;
  TRenderer renderer;
  TpuBoundBox3f box{0, 100, 0, 100, -10, 10};
  TSysObjectPlaneAnnotation line;
};

TEST_F(PlaneAnnotation, HitTestOfTheLine) {
  struct Case {
    const char* what;
    int x, y;
    bool on;
  } cases[] = {
      {"middle of the line", 50, 50, true},     {"one pixel off", 50, 51, true},
      {"two pixels off", 50, 52, false},        {"two pixels off, other side", 50, 48, false},
      {"on the first end", 20, 50, false},      {"beyond the first end", 10, 50, false},
      {"beyond the second end", 85, 50, false}, {"just inside the second end", 79, 50, true},
  };
  for (const Case& c : cases) EXPECT_EQ(line.IsOnLine(view, c.x, c.y), c.on) << c.what;

  // A line seen end-on has no length on the screen.
  line.EndPoint(1).Position = {20, 50, 5};
  EXPECT_FALSE(line.IsOnLine(view, 20, 50));
}

TEST_F(PlaneAnnotation, EndPointDragStaysInTheBox) {
  ASSERT_TRUE(Down(mbLeft, TShiftState{ssLeft}, 20, 50));
  EXPECT_TRUE(line.EndPoint(0).Dragging);
  EXPECT_FALSE(line.LineDragging);

  // The end goes where the pick line enters the box, the anchor where it
  // leaves it.
  EXPECT_TRUE(Move(30, 40));
  EXPECT_TRUE(Near3(line.EndPoint(0).Position, {30, 60, -10}));
  EXPECT_TRUE(Near3(line.PlaneAnchor, {30, 60, 10}));
  EXPECT_TRUE(Near3(line.EndPoint(1).Position, {80, 50, 0}));

  // Outside the box the end stays, and the move is still taken.
  EXPECT_TRUE(Move(150, 40));
  EXPECT_TRUE(Near3(line.EndPoint(0).Position, {30, 60, -10}));

  EXPECT_TRUE(Up(150, 40));
  EXPECT_FALSE(line.EndPoint(0).Dragging);
  EXPECT_FALSE(Move(60, 60));

  // Moving end point 1 leaves the anchor alone.
  ASSERT_TRUE(Down(mbLeft, TShiftState{ssLeft}, 80, 50));
  EXPECT_TRUE(Move(70, 20));
  EXPECT_TRUE(Near3(line.EndPoint(1).Position, {70, 80, -10}));
  EXPECT_TRUE(Near3(line.PlaneAnchor, {30, 60, 10}));
}

TEST_F(PlaneAnnotation, WholeLineDragMovesBothEndsOrNothing) {
  ASSERT_TRUE(Down(mbLeft, TShiftState{ssLeft}, 50, 50));
  ASSERT_TRUE(line.LineDragging);
  line.PlaneAnchor = {1, 2, 3};

  // 10 right and 10 up on the screen.
  EXPECT_TRUE(Move(60, 40));
  EXPECT_TRUE(Near3(line.EndPoint(0).Position, {30, 60, -10}));
  EXPECT_TRUE(Near3(line.EndPoint(1).Position, {90, 60, -10}));
  EXPECT_TRUE(Near3(line.PlaneAnchor, {1, 2, 3}));

  // 30 right from the press would push end point 1 out at x = 110: the
  // line stays where the last good move put it.
  EXPECT_TRUE(Move(80, 50));
  EXPECT_TRUE(Near3(line.EndPoint(0).Position, {30, 60, -10}));
  EXPECT_TRUE(Near3(line.EndPoint(1).Position, {90, 60, -10}));

  EXPECT_FALSE(Up(80, 50));
  EXPECT_FALSE(line.LineDragging);

  // Beside the line and its ends nothing is taken.
  EXPECT_FALSE(Down(mbLeft, TShiftState{ssLeft}, 50, 10));
  EXPECT_FALSE(line.LineDragging);
}

TEST_F(PlaneAnnotation, RightPressOnAnEndOpensTheMenu) {
  std::vector<std::string> shown;
  SetPopupMenuPresenter([&](const TPopupMenu& menu, int32_t, int32_t) {
    for (const TMenuItem& item : menu.Items) shown.push_back(item.Caption);
    menu.Click(1);
  });
  int deleted = 0;
  line.OnDelete = [&](TObject* sender) {
    EXPECT_EQ(sender, &line);
    // Delete may free the line: its end is let go before the menu shows.
    EXPECT_FALSE(line.EndPoint(1).Dragging);
    ++deleted;
  };

  EXPECT_FALSE(Down(mbRight, TShiftState{ssRight}, 50, 10));
  EXPECT_TRUE(shown.empty());

  EXPECT_TRUE(Down(mbRight, TShiftState{ssRight}, 80, 50));
  EXPECT_EQ(shown, (std::vector<std::string>{"Edit", "Delete"}));
  EXPECT_EQ(deleted, 1);
  // The press opened the menu; it grabbed nothing.
  EXPECT_FALSE(line.EndPoint(1).Dragging);
}

TEST_F(PlaneAnnotation, CopiesTransformsAndBounds) {
  line.SetText("Cut here");
  line.ViewDirection = {0, 0, -1};
  line.PlaneAnchor = {20, 50, 10};
  line.EndPoint(0).Radius = 0.7f;
  std::unique_ptr<TSysObject> copy(line.Clone());
  auto* c = dynamic_cast<TSysObjectPlaneAnnotation*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->GetText(), "Cut here");
  EXPECT_TRUE(Near3(c->EndPoint(0).Position, {20, 50, 0}));
  EXPECT_TRUE(Near3(c->EndPoint(1).Position, {80, 50, 0}));
  EXPECT_FLOAT_EQ(c->EndPoint(0).Radius, 0.7f);
  EXPECT_TRUE(Near3(c->ViewDirection, {0, 0, -1}));
  EXPECT_TRUE(Near3(c->PlaneAnchor, {20, 50, 10}));
  // The box is the editor's: a copy gets it only from the editor.
  EXPECT_EQ(c->BoundBox, nullptr);

  line.EndPoint(1).Position = {80, 40, 6};
  float x0, x1, y0, y1, z0, z1;
  line.GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_EQ((std::vector<float>{x0, x1, y0, y1, z0, z1}), (std::vector<float>{20, 80, 40, 50, 0, 6}));
  line.Scale(0.5f);
  EXPECT_TRUE(Near3(line.EndPoint(1).Position, {40, 20, 3}));
  TMatrix4x4f shift = IdentityMatrix4x4f;
  shift[0][3] = 5;
  line.Transform(shift);
  EXPECT_TRUE(Near3(line.EndPoint(0).Position, {15, 25, 0}));
}

TEST(SketchLines, StrokesUndoAndRedo) {
  TSketchLines lines;
  EXPECT_FALSE(lines.Undo());
  EXPECT_FALSE(lines.Redo());
  EXPECT_EQ(lines.Count(), 0);

  // The first point starts a stroke even without NewStroke.
  lines.AddPoint({0, 0, 0}, false, 0x00FFFF, 5);
  lines.AddPoint({1, 0, 0}, false, 0x0000FF, 1);
  lines.AddPoint({2, 0, 0}, true, 0x0000FF, 10);
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines.Item(0)->Points.size(), 2u);
  EXPECT_EQ(lines.Item(0)->Colour, 0x00FFFFu);
  EXPECT_EQ(lines.Item(0)->Width, 5);
  EXPECT_EQ(lines.Item(1)->Width, 10);
  EXPECT_EQ(lines.Item(2), nullptr);

  EXPECT_TRUE(lines.Undo());
  EXPECT_TRUE(lines.Undo());
  EXPECT_FALSE(lines.Undo());
  EXPECT_EQ(lines.UndoneCount(), 2);
  EXPECT_TRUE(lines.Redo());
  EXPECT_EQ(lines.Item(0)->Width, 5);
  // A new stroke keeps what can be redone.
  lines.AddPoint({3, 0, 0}, true, 0, 2);
  EXPECT_EQ(lines.UndoneCount(), 1);
  EXPECT_TRUE(lines.Redo());
  EXPECT_FALSE(lines.Redo());
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines.Item(2)->Width, 10);
}

TEST(SketchAnnotation, CopyKeepsTheDirectionButNoStrokes) {
  TSysObjectSketchAnnotation sketch;
  sketch.ViewDirection = {0, 1, 0};
  sketch.Color = 0x123456;
  sketch.Lines.AddPoint({0, 0, 0}, true, 0xFF, 3);
  std::unique_ptr<TSysObject> copy(sketch.Clone());
  auto* c = dynamic_cast<TSysObjectSketchAnnotation*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(Near3(c->ViewDirection, {0, 1, 0}));
  EXPECT_EQ(c->Color, 0x123456u);
  EXPECT_EQ(c->Lines.Count(), 0);
}

TEST(SketchAnnotation, LooksAlongWithinAThousandth) {
  EXPECT_TRUE(LooksAlong({0, 0, 1}, {0, 0, 1}));
  EXPECT_TRUE(LooksAlong({0, 0.04f, 0.9992f}, {0, 0, 1}));
  EXPECT_FALSE(LooksAlong({0, 0.05f, 0.9987f}, {0, 0, 1}));
  EXPECT_FALSE(LooksAlong({0, 0, -1}, {0, 0, 1}));
}

// ---------------------------------------------------------------------------
// The shell component folder

void WriteHPS(const std::string& path, float size) {
  TSysModel m;
  geomfix::MakeBox(m, {0, 0, 0}, {size, size, size});
  ASSERT_EQ(SaveModelToHPS(path, &m, nullptr), 1) << path;
}

float ModelSize(TSysModel* m) {
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : m->Vertices) {
    lo = std::min(lo, v->X);
    hi = std::max(hi, v->X);
  }
  return hi - lo;
}

TEST(ShellComponents, LoadsTheThreePartsByFileName) {
  TTempDir dir;
  const std::string folder = dir.Path().string() + "/Order 17/";
  std::filesystem::create_directories(folder);
  WriteHPS(folder + "ShellOutput.hps", 1);
  WriteHPS(folder + "ShellComponents.hps", 2);
  WriteHPS(folder + "ShellFacePlate.HPS", 3);
  WriteHPS(folder + "ShellOther.hps", 4);
  WriteHPS(folder + "OtherOutput.hps", 5);
  std::ofstream(folder + "ShellOutput.txt") << "not a model";

  TShellComponents c;
  EXPECT_FALSE(c.GetLoaded());
  EXPECT_TRUE(c.GetFlag(0) && c.GetFlag(1) && c.GetFlag(2));
  c.LoadFromFolder(folder + "Shell");
  ASSERT_TRUE(c.GetLoaded());
  ASSERT_NE(c.GetModel(0), nullptr);
  ASSERT_NE(c.GetModel(1), nullptr);
  ASSERT_NE(c.GetModel(2), nullptr);
  EXPECT_FLOAT_EQ(ModelSize(c.GetModel(0)), 1);
  EXPECT_FLOAT_EQ(ModelSize(c.GetModel(1)), 2);
  EXPECT_FLOAT_EQ(ModelSize(c.GetModel(2)), 3);
  EXPECT_EQ(c.GetModel(3), nullptr);
  EXPECT_FALSE(c.GetFlag(-1));
  c.SetFlag(1, false);
  EXPECT_FALSE(c.GetFlag(1));

  // Without the shell itself nothing is kept, not even what this folder
  // loaded before.
  std::filesystem::remove(folder + "ShellOutput.hps");
  c.LoadFromFolder(folder + "Shell");
  EXPECT_FALSE(c.GetLoaded());
  EXPECT_EQ(c.GetModel(1), nullptr);
  EXPECT_EQ(c.GetModel(2), nullptr);
}

TEST(ShellComponents, FolderNamesDoNotChooseTheSlot) {
  TTempDir dir;
  const std::string folder = dir.Path().string() + "/Output/";
  std::filesystem::create_directories(folder);
  WriteHPS(folder + "aComponents.hps", 2);
  WriteHPS(folder + "bFacePlate.hps", 3);
  TShellComponents c;
  c.LoadFromFolder(folder);
  EXPECT_FALSE(c.GetLoaded());
  EXPECT_EQ(c.GetModel(0), nullptr);

  WriteHPS(folder + "cOutput.hps", 1);
  c.LoadFromFolder(folder);
  ASSERT_TRUE(c.GetLoaded());
  EXPECT_FLOAT_EQ(ModelSize(c.GetModel(0)), 1);
  EXPECT_FLOAT_EQ(ModelSize(c.GetModel(1)), 2);
  EXPECT_FLOAT_EQ(ModelSize(c.GetModel(2)), 3);
}

TEST(ShellComponents, UnreadableFileLeavesItsSlotEmpty) {
  TTempDir dir;
  const std::string folder = dir.Path().string() + "/";
  WriteHPS(folder + "Output.hps", 1);
  std::ofstream(folder + "FacePlate.hps") << "<not hps";
  TShellComponents c;
  c.LoadFromFolder(folder);
  EXPECT_TRUE(c.GetLoaded());
  EXPECT_EQ(c.GetModel(2), nullptr);
}

// ---------------------------------------------------------------------------
// The features

TSysObjectAnnotationPoint* AddNote(TSysObjectList& list, const std::string& text) {
  auto* a = new TSysObjectAnnotationPoint();
  a->SetText(text);
  a->UserCP->Position = {1, 2, 3};
  a->UserCP->HasBeenSet = true;
  list.Add(a);
  return a;
}

int CountOf(TSysObjectList& list, const TClassInfo& info) {
  int n = 0;
  for (TSysObject* o : list)
    if (o->ClassType() == &info) ++n;
  return n;
}

TEST(AnnotationsFeature, RebuildCopiesInputAndAnnotations) {
  TSysModel input, output;
  geomfix::MakeUnitTetrahedron(input);
  TOAnnotationsFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  AddNote(*f.GetObjects(), "Crack");
  AddNote(*f.GetObjects(), "Bubble");

  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(f.OutputShowsAnnotations);
  EXPECT_EQ(output.Facets.Count, 4);
  ASSERT_EQ(output.SysObjects->ObjectCount, 2);
  // Clones, not the feature's own objects.
  EXPECT_FALSE(f.GetObjects()->Contains(output.SysObjects->FirstObject));
  EXPECT_EQ(dynamic_cast<TSysObjectAnnotation*>(output.SysObjects->FirstObject)->GetText(), "Crack");

  // The base's query answers true and clears the flag.
  EXPECT_TRUE(f.QueryFlag());
  EXPECT_FALSE(f.OutputShowsAnnotations);

  f.ClearAnnotations();
  EXPECT_EQ(f.GetObjects()->ObjectCount, 0);
  EXPECT_EQ(output.SysObjects->ObjectCount, 0);
  EXPECT_TRUE(f.OutputShowsAnnotations);
}

TEST(AnnotationsFeature, AnnotationsAreNotStoredWithTheTree) {
  TOAnnotationsFeature f;
  AddNote(*f.GetObjects(), "Crack");
  TMemoryStream stream;
  f.SaveToStream(stream);
  // An empty property block: its length, its version and an empty stream.
  TOFeature bare;
  TMemoryStream empty;
  bare.SaveProperties(empty);
  EXPECT_EQ(stream.GetSize(), empty.GetSize());

  TOAnnotationsFeature g;
  stream.SetPosition(0);
  g.LoadFromStream(stream);
  EXPECT_EQ(g.GetObjects()->ObjectCount, 0);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
}

TEST(ShellAnnotationFeature, ClearKeepsTheSketches) {
  TSysModel input, output;
  geomfix::MakeUnitTetrahedron(input);
  TOShellAnnotationFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  AddNote(*f.GetObjects(), "Shorter");
  auto* cut = new TSysObjectPlaneAnnotation();
  cut->SetText("Cut");
  f.GetObjects()->Add(cut);
  auto* sketch = new TSysObjectSketchAnnotation();
  sketch->Lines.AddPoint({0, 0, 0}, true, 0xFF, 2);
  f.GetObjects()->Add(sketch);

  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.SysObjects->ObjectCount, 3);
  // No component folder: nothing loaded, the model keeps its colour.
  EXPECT_FALSE(f.LoadComponents());
  EXPECT_EQ(output.Color, input.Color);
  EXPECT_EQ(output.DisplayFlags & 8, 0);

  f.ClearAnnotations();
  ASSERT_EQ(f.GetObjects()->ObjectCount, 1);
  EXPECT_EQ(f.GetObjects()->FirstObject, sketch);
  EXPECT_EQ(sketch->Lines.Count(), 1);
  ASSERT_EQ(output.SysObjects->ObjectCount, 1);
  EXPECT_EQ(CountOf(*output.SysObjects, TSysObjectSketchAnnotation::StaticClassInfo()), 1);
}

TEST(ShellAnnotationFeature, ViewsComeFromTheOrderThroughTheInverseTransform) {
  TSysModel input, output;
  geomfix::MakeUnitTetrahedron(input);
  THollinDispenserOrder order;
  const TVector3f views[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (int i = 0; i < 6; ++i) order.Views[i] = views[i];
  TOShellAnnotationFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.DispenserOrder = &order;
  // A quarter turn about z: x goes to y. Its inverse takes y back to x.
  TMatrix4x4f r = IdentityMatrix4x4f;
  r[0][0] = 0;
  r[0][1] = -1;
  r[1][0] = 1;
  r[1][1] = 0;
  f.Transform = r;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(Near3(f.GetViewDirection(1), {0, -1, 0}, 1e-6));
  EXPECT_TRUE(Near3(f.GetViewDirection(3), {1, 0, 0}, 1e-6));
  EXPECT_TRUE(Near3(f.GetViewDirection(5), {0, 0, 1}, 1e-6));
  EXPECT_TRUE(Near3(f.GetViewDirection(7), {0, 0, 0}, 0));
  EXPECT_TRUE(Near3(f.GetViewDirection(0), {0, 0, 0}, 0));
}

TEST(ShellAnnotationFeature, LoadedComponentsColourTheModel) {
  TTempDir dir;
  const std::string prefix = dir.Path().string() + "/R_";
  WriteHPS(prefix + "Output.hps", 1);
  TSysModel input, output;
  geomfix::MakeUnitTetrahedron(input);
  TOShellAnnotationFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.ComponentFolder = prefix;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_TRUE(f.Components().GetLoaded());
  EXPECT_EQ(output.Color, 0xBA793Fu);
  EXPECT_NE(output.DisplayFlags & 8, 0);
}

}  // namespace
