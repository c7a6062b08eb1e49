// Annotation labels: a fresh label, its text picture, dragging and
// double-clicking the box, the point annotation's marker and menu, copies,
// geometry and the XML property file.

#include "geometry/qeSysObjectAnnotationUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/GeometryFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"

namespace {

// Text as 7 x 13 pixels a character, 13 pixels a line, so picture sizes
// show what was rendered.
class AnnotationText : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextRasterizer([this](const TTextRenderRequest& r) {
      Requests.push_back(r);
      size_t widest = 0, lines = 1, run = 0;
      for (char c : r.Text) {
        if (c == '\n') {
          ++lines;
          run = 0;
        } else {
          widest = std::max(widest, ++run);
        }
      }
      return TPicture(static_cast<int32_t>(7 * widest), static_cast<int32_t>(13 * lines), 24);
    });
  }
  void TearDown() override { SetTextRasterizer({}); }
  std::vector<TTextRenderRequest> Requests;
};

// A label whose box was last placed at x 100 .. 160, y 50 .. 80.
void PlaceBox(TSysObjectAnnotation& a) {
  a.ScreenMin = {100, 50, 0};
  a.ScreenMax = {160, 80, 0};
}

const TVector3f kOrigin{0, 0, 10}, kDown{0, 0, -1};

bool Down(TSysObjectAnnotation& a, TMouseButton button, TShiftState shift, int x, int y,
          TSysModelAbstract* model = nullptr) {
  return a.MouseDown(button, shift, x, y, kOrigin, kDown, model, nullptr);
}
bool Move(TSysObjectAnnotation& a, int x, int y) {
  return a.MouseMove(TShiftState{ssLeft}, x, y, kOrigin, kDown, nullptr, nullptr);
}
bool Up(TSysObjectAnnotation& a, int x, int y) {
  return a.MouseUp(mbLeft, TShiftState{}, x, y, kOrigin, kDown, nullptr, nullptr);
}

TEST_F(AnnotationText, FreshLabelAndItsTextPicture) {
  TSysObjectAnnotationPoint a;
  EXPECT_EQ(a.OffsetX_SAVE, 10);
  EXPECT_EQ(a.OffsetY_SAVE, 10);
  EXPECT_EQ(a.BillBoardLocation, bbDynamic);
  EXPECT_TRUE(a.Visible);
  EXPECT_FALSE(a.Highlighted);
  EXPECT_TRUE(a.GetText().empty());
  EXPECT_TRUE(a.TextImage.empty());
  EXPECT_FALSE(a.UserCP->HasBeenSet);
  ASSERT_EQ(a.PopupMenu->Items.size(), 2u);
  EXPECT_EQ(a.PopupMenu->Items[0].Caption, "Edit");
  EXPECT_EQ(a.PopupMenu->Items[1].Caption, "Delete");

  a.SetText("Canal");
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].FontName, "MS Sans Serif");
  EXPECT_EQ(Requests[0].Size, 10);
  EXPECT_EQ(Requests[0].Colour, 0u);
  EXPECT_EQ(Requests[0].MaxWidth, 0);  // half the screen
  EXPECT_EQ(a.TextImageWidth, 35);
  EXPECT_EQ(a.TextImageHeight, 13);
  EXPECT_EQ(a.TextImage.size(), 35u * 13u * 4u);

  a.SetText("Canal\nVent");
  EXPECT_EQ(a.TextImageHeight, 26);  // two lines high
  EXPECT_EQ(a.TextImage.size(), 35u * 26u * 4u);

  a.SetText("");
  EXPECT_EQ(Requests.size(), 2u);  // an empty text is not rendered
  EXPECT_TRUE(a.TextImage.empty());
  EXPECT_EQ(a.TextImageWidth, 0);
  EXPECT_EQ(a.TextImageHeight, 0);

  // A reset empties the text but keeps the picture.
  a.SetText("Tip");
  a.OffsetX_SAVE = 3;
  a.Highlighted = true;
  a.UserCP->HasBeenSet = true;
  a.Reset();
  EXPECT_TRUE(a.GetText().empty());
  EXPECT_EQ(a.TextImageWidth, 21);
  EXPECT_EQ(a.OffsetX_SAVE, 10);
  EXPECT_FALSE(a.Highlighted);
  EXPECT_FALSE(a.UserCP->HasBeenSet);
  EXPECT_EQ(a.PopupMenu->Items.size(), 2u);  // not doubled
}

TEST(AnnotationMouse, DraggingTheBox) {
  struct Case {
    TqeBillBoardLocation Location;
    int ToX, ToY;
    int OffsetX, OffsetY;
  };
  // From (120, 60): a dynamic label follows the mouse (Y counts up in the
  // offsets, down on the screen); a fixed one keeps its offsets.
  const Case cases[] = {
      {bbDynamic, 120, 55, 10, 15},
      {bbDynamic, 123, 60, 13, 10},
      {bbFixed, 140, 40, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ToX * 1000 + c.ToY);
    TSysObjectAnnotationPoint a;
    a.BillBoardLocation = c.Location;
    PlaceBox(a);
    EXPECT_FALSE(Move(a, 130, 70));  // not dragging
    ASSERT_TRUE(Down(a, mbLeft, TShiftState{ssLeft}, 120, 60));
    EXPECT_TRUE(a.Dragging);
    EXPECT_TRUE(a.Highlighted);
    EXPECT_FALSE(Move(a, 120, 60));  // no change
    EXPECT_TRUE(Move(a, c.ToX, c.ToY));
    EXPECT_EQ(a.OffsetX_SAVE, c.OffsetX);
    EXPECT_EQ(a.OffsetY_SAVE, c.OffsetY);
    EXPECT_EQ(a.DragX, c.ToX);
    EXPECT_EQ(a.DragY, c.ToY);
    // The release ends the drag but leaves the event to the others.
    EXPECT_FALSE(Up(a, c.ToX, c.ToY));
    EXPECT_FALSE(a.Dragging);
    EXPECT_FALSE(a.Highlighted);
    EXPECT_FALSE(Move(a, 150, 70));
  }
}

TEST(AnnotationMouse, PressesTheBoxDoesNotTake) {
  TSysObjectAnnotationPoint a;
  PlaceBox(a);
  EXPECT_FALSE(Down(a, mbLeft, TShiftState{ssLeft}, 99, 60));   // left of the box
  EXPECT_FALSE(Down(a, mbLeft, TShiftState{ssLeft}, 120, 81));  // below it
  EXPECT_FALSE(Down(a, mbMiddle, TShiftState{ssMiddle}, 120, 60));
  // A double click without an editor goes on to the next object.
  EXPECT_FALSE(Down(a, mbLeft, TShiftState{ssLeft, ssDouble}, 120, 60));
  EXPECT_FALSE(a.Dragging);
  EXPECT_FALSE(a.Highlighted);

  std::vector<TObject*> edited;
  a.OnEdit = [&](TObject* sender) { edited.push_back(sender); };
  EXPECT_TRUE(Down(a, mbLeft, TShiftState{ssLeft, ssDouble}, 160, 80));  // the corner counts
  ASSERT_EQ(edited.size(), 1u);
  EXPECT_EQ(edited[0], &a);
  EXPECT_FALSE(a.Dragging);
}

TEST(AnnotationMenu, ItemsCallEditAndDeleteAndPopupAtTheMarker) {
  std::vector<std::pair<int, int>> shown;
  const TPopupMenu* shownMenu = nullptr;
  SetPopupMenuPresenter([&](const TPopupMenu& menu, int32_t x, int32_t y) {
    shown.emplace_back(x, y);
    shownMenu = &menu;
  });
  auto a = std::make_unique<TSysObjectAnnotationPoint>();
  std::vector<std::string> calls;
  a->OnEdit = [&](TObject*) { calls.push_back("edit"); };
  a->OnDelete = [&](TObject* sender) {
    calls.push_back("delete");
    // Deleting frees the annotation from inside its own menu.
    if (sender == a.get()) a.reset();
  };
  a->UserCP->Position = {0, 0, 0};
  a->UserCP->HasBeenSet = true;
  PlaceBox(*a);

  // A right press beside the marker opens nothing.
  EXPECT_FALSE(a->MouseDown(mbRight, TShiftState{ssRight}, 10, 10, {5, 0, 10}, kDown, nullptr, nullptr));
  EXPECT_TRUE(shown.empty());
  // On the marker: the menu at the press (no view: the window point), the
  // marker not left dragging, and the event not taken.
  EXPECT_FALSE(a->MouseDown(mbRight, TShiftState{ssRight}, 12, 34, kOrigin, kDown, nullptr, nullptr));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::make_pair(12, 34));
  EXPECT_EQ(shownMenu, a->PopupMenu.get());
  EXPECT_FALSE(a->UserCP->Dragging);

  a->PopupMenu->Click(0);
  a->PopupMenu->Click(7);  // no such item
  EXPECT_EQ(calls, std::vector<std::string>{"edit"});
  a->PopupMenu->Click(1);
  EXPECT_EQ(calls, (std::vector<std::string>{"edit", "delete"}));
  EXPECT_EQ(a, nullptr);
  SetPopupMenuPresenter({});

  TSysObjectAnnotationPoint unhandled;
  unhandled.DoEdit();
  unhandled.DoDelete();
}

// A presenter that runs the picked item before it returns, as a modal menu
// does: Delete frees the annotation from inside its own press, which must
// not touch it afterwards, and finds its marker no longer dragged.
TEST(AnnotationMenu, DeletePickedWhileTheMenuIsUpFreesTheAnnotationSafely) {
  SetPopupMenuPresenter([](const TPopupMenu& menu, int32_t, int32_t) { menu.Click(1); });
  auto a = std::make_unique<TSysObjectAnnotationPoint>();
  a->UserCP->Position = {0, 0, 0};
  a->UserCP->HasBeenSet = true;
  std::vector<bool> draggingAtDelete;
  a->OnDelete = [&](TObject*) {
    draggingAtDelete.push_back(a->UserCP->Dragging);
    a.reset();
  };
  EXPECT_FALSE(a->MouseDown(mbRight, TShiftState{ssRight}, 12, 34, kOrigin, kDown, nullptr, nullptr));
  SetPopupMenuPresenter({});
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(draggingAtDelete, std::vector<bool>{false});
}

TEST(AnnotationMouse, PressesTheLabelLeavesGoToTheMarker) {
  TSysModel m;
  geomfix::MakeGrid(m, 4, 4);
  TSysObjectAnnotationPoint a;
  PlaceBox(a);
  // Off the cells' diagonals, which a ray along them would miss.
  const TVector3f above{0.5f, 0.25f, 10};
  // An unset marker is placed where the ray meets the model.
  EXPECT_TRUE(a.MouseDown(mbLeft, TShiftState{ssLeft}, 5, 5, above, kDown, &m, nullptr));
  EXPECT_TRUE(a.UserCP->HasBeenSet);
  EXPECT_FLOAT_EQ(a.UserCP->Position.X, 0.5f);
  EXPECT_FALSE(a.MouseUp(mbLeft, TShiftState{}, 5, 5, above, kDown, &m, nullptr));
  // Grabbed and dragged over the surface; the release reports the drag.
  EXPECT_TRUE(a.MouseDown(mbLeft, TShiftState{ssLeft}, 5, 5, above, kDown, &m, nullptr));
  EXPECT_TRUE(a.MouseMove(TShiftState{ssLeft}, 6, 5, {1.5f, 0.25f, 10}, kDown, &m, nullptr));
  EXPECT_FLOAT_EQ(a.UserCP->Position.X, 1.5f);
  EXPECT_TRUE(a.MouseUp(mbLeft, TShiftState{}, 6, 5, {1.5f, 0.25f, 10}, kDown, &m, nullptr));
  // A press in the box drags the label, not the marker.
  EXPECT_TRUE(a.MouseDown(mbLeft, TShiftState{ssLeft}, 120, 60, {1.5f, 0.25f, 10}, kDown, &m, nullptr));
  EXPECT_TRUE(a.Dragging);
  EXPECT_FALSE(a.UserCP->Dragging);
  EXPECT_TRUE(a.MouseMove(TShiftState{ssLeft}, 125, 60, {-1, 0, 10}, kDown, &m, nullptr));
  EXPECT_FLOAT_EQ(a.UserCP->Position.X, 1.5f);
  EXPECT_EQ(a.OffsetX_SAVE, 15);
  // Without a mesh model the marker is left alone.
  TSysObjectAnnotationPoint b;
  EXPECT_FALSE(b.MouseDown(mbLeft, TShiftState{ssLeft}, 5, 5, above, kDown, nullptr, nullptr));
  EXPECT_FALSE(b.UserCP->HasBeenSet);
}

// The geometry's tests run without the view, which alone installs the
// drawing: a label is then neither drawn nor placed.
TEST(AnnotationDrawing, WithoutTheViewNothingIsDrawn) {
  ASSERT_EQ(TSysObjectAnnotationPoint::DrawHook, nullptr) << "these tests run without the view's drawing";
  TSysModel model;
  TSysObjectAnnotationPoint label;
  label.UserCP->Position = {1, 2, 3};
  label.Draw({0, 0, -1}, 0, &model, false, nullptr);
  EXPECT_EQ(label.Anchor.X, 0.0f) << "the label is placed only when drawn";
}

TEST_F(AnnotationText, CopiesAndGeometryFollowTheMarker) {
  TSysObjectAnnotationPoint a;
  a.SetText("two\nlines");
  a.OffsetX_SAVE = -4;
  a.OffsetY_SAVE = 22;
  a.BillBoardLocation = bbFixed;
  a.Highlighted = true;
  a.Color = 0x123456;
  a.Anchor = {4, 5, 6};
  PlaceBox(a);
  a.UserCP->Position = {1, 2, 3};
  a.UserCP->RayOrigin = {1, 2, 13};
  a.UserCP->RayDirection = {0, 0, -1};
  a.UserCP->HasBeenSet = true;
  std::unique_ptr<TSysObject> c(a.Clone());
  auto* p = dynamic_cast<TSysObjectAnnotationPoint*>(c.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetText(), "two\nlines");
  EXPECT_EQ(p->TextImageHeight, 26);
  EXPECT_EQ(p->OffsetX_SAVE, -4);
  EXPECT_EQ(p->OffsetY_SAVE, 22);
  EXPECT_EQ(p->BillBoardLocation, bbFixed);
  EXPECT_TRUE(p->Highlighted);
  EXPECT_EQ(p->Color, 0x123456u);
  EXPECT_EQ(p->Anchor.Y, 5.0f);
  EXPECT_EQ(p->ScreenMax.X, 160.0f);
  EXPECT_NE(p->UserCP.get(), a.UserCP.get());
  EXPECT_EQ(p->UserCP->Position.Z, 3.0f);
  EXPECT_EQ(p->UserCP->RayOrigin.Z, 13.0f);
  EXPECT_TRUE(p->UserCP->HasBeenSet);
  // The copy's menu edits the copy.
  std::vector<TObject*> edited;
  p->OnEdit = [&](TObject* sender) { edited.push_back(sender); };
  p->PopupMenu->Click(0);
  EXPECT_EQ(edited, std::vector<TObject*>{p});

  p->Scale(2);
  p->Transform(TranslationMatrixX4x4f(10));
  float x0, x1, y0, y1, z0, z1;
  p->GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_EQ(x0, 12.0f);
  EXPECT_EQ(x1, 12.0f);
  EXPECT_EQ(y0, 4.0f);
  EXPECT_EQ(y1, 4.0f);
  EXPECT_EQ(z0, 6.0f);
  EXPECT_EQ(z1, 6.0f);
  EXPECT_EQ(a.UserCP->Position.X, 1.0f);  // the source is untouched

  // The model's object list copies and bounds them the same way.
  TSysObjectList list, copy;
  list.Add(a.Clone());
  copy.Assign(list);
  list.GetBounds(x0, x1, y0, y1, z0, z1);
  EXPECT_EQ(x0, 1.0f);
  EXPECT_EQ(z1, 3.0f);
  ASSERT_EQ(copy.ObjectCount, 1);
  EXPECT_EQ(dynamic_cast<TSysObjectAnnotationPoint*>(copy.FirstObject)->GetText(), "two\nlines");
}

TEST_F(AnnotationText, PropertyFileRoundTrip) {
  TTempDir dir;
  TSysObjectAnnotationPoint a;
  a.SetText(
      "Gr\xC3\xB6\xC3\x9F"
      "e <1> & \"x\"\r\nsecond");
  a.OffsetX_SAVE = -7;
  a.OffsetY_SAVE = 33;
  a.BillBoardLocation = bbFixed;
  a.UserCP->Position = {1.5f, -2, 3};
  a.UserCP->RayOrigin = {1.5f, -2, 13};
  a.UserCP->RayDirection = {0, 0, -1};
  a.UserCP->HasBeenSet = true;
  const std::string file = dir.File("label.xml");
  SaveObjectToXMLFile(file, &a, "Annotation", "1.0", /*utf8=*/true);

  std::unique_ptr<TObject> read;
  LoadObjectFromXMLFile(file, read, "Annotation", "1.0", /*utf8=*/true);
  auto* b = dynamic_cast<TSysObjectAnnotationPoint*>(read.get());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->GetText(), a.GetText());
  EXPECT_EQ(b->TextImageHeight, 26);  // rendered again on reading
  EXPECT_EQ(b->OffsetX_SAVE, -7);
  EXPECT_EQ(b->OffsetY_SAVE, 33);
  EXPECT_EQ(b->BillBoardLocation, bbFixed);
  ASSERT_NE(b->UserCP, nullptr);
  EXPECT_EQ(b->UserCP->Position.X, 1.5f);
  EXPECT_EQ(b->UserCP->RayOrigin.Z, 13.0f);
  EXPECT_TRUE(b->UserCP->HasBeenSet);
}

}  // namespace
