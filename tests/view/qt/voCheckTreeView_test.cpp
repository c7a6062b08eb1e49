/*
 * Drives a check tree through calls, clicks and selections and compares the node states, which
 * double as picture indexes: 0 unchecked, 1 checked, 2 partly checked. A change to a child travels
 * up to its parent, and unchecking a parent travels down its branch; the fixture records the
 * change events in the order they arrive. The remaining tests cover small components that load
 * pictures below the folder named by WB_PROGRAM_DIR, which has to be set before they load and is
 * unset at the end, and a link label whose target goes to a replaceable opener function.
 */
#include "view/qt/voCheckTreeView.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "platform/ShellOpen.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/niPictureComponents.h"
#include "view/qt/voInternetLinkLabel.h"
#include "view/qt/voThemeManager.h"

namespace {

// A parent with three children, and a second top-level node.
struct TWithApp {
  TWithApp() { QtTestApp(); }
};

// The application comes from a base class because bases are constructed before members, and the
// tree is a widget that needs the application to exist first.
struct TTreeFixture : TWithApp {
  TvoCheckTreeView tree;
  int data[4] = {1, 2, 3, 4};
  TvoCheckTreeViewNode* parent = nullptr;
  TvoCheckTreeViewNode* kids[3] = {};
  TvoCheckTreeViewNode* other = nullptr;
  std::vector<TvoCheckTreeViewNode*> changes;
  TTreeFixture() {
    parent = tree.AddCheckNode(nullptr, "Parent", 5, &data[0]);
    // Child i carries the address of data[i + 1], since data[0] belongs to the parent. The lookups
    // by data below rely on this offset.
    for (int i = 0; i < 3; ++i) kids[i] = tree.AddCheckChild(parent, "Child " + std::to_string(i), -1, &data[i + 1]);
    // The first argument is a sibling here, not a parent: Other ends up beside Parent at the top
    // level.
    other = tree.AddCheckNode(parent, "Other", -1, nullptr);
    // Installed after the nodes are added, so the list starts empty and holds only what a test
    // causes.
    tree.OnNodeStateChanged = [this](TObject*, TvoCheckTreeViewNode* node) { changes.push_back(node); };
    tree.resize(300, 200);
    // A row inside a closed branch has no rectangle on the screen, so the children must be
    // unfolded before LabelOf can find them.
    tree.expandAll();
    tree.show();
  }
  // Parent first, then the three children: {2, 0, 1, 0} means a partly checked parent with only
  // the middle child checked.
  std::vector<int> States() const {
    return {parent->GetImageIndex(), kids[0]->GetImageIndex(), kids[1]->GetImageIndex(), kids[2]->GetImageIndex()};
  }
  // Gives a point in viewport coordinates, which is why the clicks are sent to tree.viewport() and
  // not to the tree.
  QPoint LabelOf(TvoCheckTreeViewNode* node) const { return tree.visualItemRect(node).topLeft() + QPoint(20, 5); }
};

TEST(CheckTreeView, ParentsFollowTheirChildren) {
  TTreeFixture f;
  EXPECT_EQ(f.States(), (std::vector<int>{0, 0, 0, 0}));
  f.tree.CheckNode(f.kids[1], /*updateParents=*/true);
  EXPECT_EQ(f.States(), (std::vector<int>{2, 0, 1, 0}));
  // The child reports before its parent, and each of them reports once.
  EXPECT_EQ(f.changes, (std::vector<TvoCheckTreeViewNode*>{f.kids[1], f.parent}));
  f.kids[0]->SetChecked(/*checked=*/true);
  f.kids[2]->SetChecked(/*checked=*/true);
  // With the last of the three children checked the parent moves from 2 to 1.
  EXPECT_EQ(f.States(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(f.parent->GetSelectedIndex(), 1);
  int ownEvents = 0;
  f.parent->OnStateChanged = [&](TvoCheckTreeViewNode* node) {
    EXPECT_EQ(node, f.parent);
    ++ownEvents;
  };
  // Unchecking the parent clears its three children too, yet its own event fires a single time,
  // not once for each child.
  f.tree.UncheckNode(f.parent, /*updateParents=*/true);
  EXPECT_EQ(f.States(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(ownEvents, 1);
  EXPECT_FALSE(f.parent->GetChecked());
  // A node without children keeps its state when asked to update.
  f.tree.CheckNode(f.other, /*updateParents=*/false);
  // Other has no children to derive a state from, so its 1 must survive the update.
  f.tree.UpdateParentState(f.other);
  EXPECT_EQ(f.other->GetImageIndex(), 1);
  // A null node is accepted and ignored.
  f.tree.UpdateParentState(nullptr);
}

TEST(CheckTreeView, ClicksOnAnItemToggleItsBranch) {
  TTreeFixture f;
  int downs = 0;
  f.tree.OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, int32_t, int32_t) {
    EXPECT_EQ(button, mbLeft);
    ++downs;
  };
  f.tree.CheckNode(f.kids[0], /*updateParents=*/true);
  ASSERT_EQ(f.parent->GetImageIndex(), 2);
  // A partly checked node is unchecked with its whole subtree.
  ClickMouse(f.tree.viewport(), f.LabelOf(f.parent));
  EXPECT_EQ(f.States(), (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(f.tree.currentItem(), f.parent);
  EXPECT_TRUE(f.parent->isSelected());
  ClickMouse(f.tree.viewport(), f.LabelOf(f.kids[2]));
  // One checked child out of three makes the parent partly checked again.
  EXPECT_EQ(f.States(), (std::vector<int>{2, 0, 0, 1}));
  // Left of the item (the indentation) and right of its label only select.
  QRect row = f.tree.visualItemRect(f.kids[1]);
  ClickMouse(f.tree.viewport(), QPoint(row.left() - 5, row.center().y()));
  ClickMouse(f.tree.viewport(), QPoint(row.right() - 2, row.center().y()));
  EXPECT_EQ(f.kids[1]->GetImageIndex(), 0);
  // Two toggling and two merely selecting clicks: the mouse event is raised for all four.
  EXPECT_EQ(downs, 4);
  // A selection made with the left button held toggles too.
  f.tree.Select(f.kids[1], TShiftState{ssLeft});
  EXPECT_EQ(f.kids[1]->GetImageIndex(), 1);
  // Without ssLeft in the shift state the selection leaves the check alone, so the 1 from the call
  // above stays.
  f.tree.Select(f.kids[1], TShiftState{});
  EXPECT_EQ(f.kids[1]->GetImageIndex(), 1);
}

TEST(CheckTreeView, NodesByDataAndTheirPlaces) {
  TTreeFixture f;
  EXPECT_EQ(f.tree.FindNodeByData(nullptr), nullptr);  // even though "Other" holds none
  EXPECT_EQ(f.tree.FindNodeByData(&f.data[2]), f.kids[1]);
  EXPECT_FALSE(f.tree.IsDataChecked(&f.data[2]));
  f.kids[1]->SetChecked(/*checked=*/true);
  EXPECT_TRUE(f.tree.IsDataChecked(&f.data[2]));
  EXPECT_TRUE(f.tree.IsDataChecked(&f.data[0]));  // partly checked counts
  int unknown = 9;
  // Data that no node holds counts as unchecked.
  EXPECT_FALSE(f.tree.IsDataChecked(&unknown));
  // The first argument names a sibling: the new node goes to the front of the branch that holds
  // it, ahead of Child 0, and the top level does not change. The 3 lands in StateIndex, apart from
  // the check state.
  TvoCheckTreeViewNode* first = f.tree.AddCheckNodeFirst(f.kids[2], "First", 3, nullptr);
  EXPECT_EQ(f.parent->child(0), first);
  EXPECT_EQ(first->StateIndex, 3);
  EXPECT_EQ(f.tree.topLevelItem(1), f.other);
  // Without a sibling the node goes to the front of the top level.
  TvoCheckTreeViewNode* top = f.tree.AddCheckNodeFirst(nullptr, "Top", -1, nullptr);
  EXPECT_EQ(f.tree.topLevelItem(0), top);
  // Moving a node keeps its state.
  QTreeWidgetItem* moved = f.parent->takeChild(f.parent->indexOfChild(f.kids[1]));
  f.other->addChild(moved);
  EXPECT_EQ(f.kids[1]->StateIndex, -1);
  EXPECT_TRUE(f.kids[1]->GetChecked());
}

QString WritePicture(const TTempDir& dir, const std::string& name, QColor colour) {
  QImage image(16, 16, QImage::Format_RGB32);
  image.fill(colour);
  QString file = QString::fromStdString(dir.File(name));
  // An EXPECT and not an ASSERT, since the ASSERT macros can only be used in functions that return
  // void.
  EXPECT_TRUE(image.save(file));
  return file;
}

TEST(CheckTreeView, CheckPicturesComeFromTheirFiles) {
  TTempDir dir;
  TTreeFixture f;
  f.tree.SetImageCheckedFile(WritePicture(dir, "on.png", Qt::red).toStdString());
  // A missing file leaves a fully transparent 16 x 16 picture in slot 2, so the list keeps its
  // three entries and the state still works as an index.
  f.tree.SetImagePartialFile(dir.File("missing.png"));
  ASSERT_EQ(f.tree.Images().size(), 3u);
  EXPECT_EQ(f.tree.Images()[1].toImage().pixelColor(3, 3), QColor(Qt::red));
  EXPECT_EQ(f.tree.Images()[2].size(), QSize(16, 16));
  EXPECT_EQ(f.tree.Images()[2].toImage().pixelColor(3, 3).alpha(), 0);
  f.kids[0]->SetChecked(/*checked=*/true);
  EXPECT_EQ(f.kids[0]->icon(0).pixmap(16, 16).toImage().pixelColor(3, 3), QColor(Qt::red));
}

TEST(SmallComponents, PicturesLoadFromTheProgramFolderOnly) {
  TTempDir dir;
  // Saving a picture does not create folders, so Images has to exist first.
  std::filesystem::create_directories(dir.Path() / "Images");
  WritePicture(dir, "Images/Logo.png", Qt::green);
  WritePicture(dir, "Other.png", Qt::blue);
  ::setenv("WB_PROGRAM_DIR", (dir.Path().string() + "/").c_str(), 1);
  QtTestApp();
  TniImageComponentA image;
  // The backslash in the name works as a folder separator on this platform too.
  image.SetFilename("Images\\Logo.png");
  ASSERT_FALSE(image.pixmap().isNull());
  EXPECT_EQ(image.pixmap().toImage().pixelColor(1, 1), QColor(Qt::green));
  image.SetFilename("Images\\Missing.png");  // the previous picture stays
  // The new name is stored although its picture could not be loaded.
  EXPECT_EQ(image.GetFilename(), "Images\\Missing.png");
  EXPECT_EQ(image.pixmap().toImage().pixelColor(1, 1), QColor(Qt::green));
  TniBitBtnComponentA button;
  button.SetFilename("Other.png");
  EXPECT_FALSE(button.icon().isNull());
  TniBitBtnComponentA none;
  none.SetFilename(dir.File("Other.png"));  // a full name is not below the program folder
  EXPECT_TRUE(none.icon().isNull());
  ::unsetenv("WB_PROGRAM_DIR");
}

TEST(SmallComponents, ThemeBackgroundsNeedTheirFile) {
  TTempDir dir;
  std::filesystem::create_directories(dir.Path() / "Themes");
  QImage picture(256, 256, QImage::Format_RGB32);
  picture.fill(Qt::yellow);
  ASSERT_TRUE(picture.save(QString::fromStdString(dir.File("Themes/LowerRightBackground1.bmp"))));
  ::setenv("WB_PROGRAM_DIR", (dir.Path().string() + "/").c_str(), 1);
  QtTestApp();
  TvoThemeManager themes;
  QWidget form;
  form.resize(400, 300);
  // Added before the background is, so the background has to be moved beneath it to end up behind.
  auto* child = new QWidget(&form);
  const QColor before = form.palette().color(QPalette::Window);
  themes.ApplyThemeBackground(&form, tkWireFrame);  // no such file
  EXPECT_EQ(form.findChildren<QLabel*>().size(), 0);
  EXPECT_EQ(form.palette().color(QPalette::Window), before);
  themes.ApplyThemeBackground(&form, tkLowerRight);
  auto* image = form.findChild<QLabel*>("ThemeBackground");
  ASSERT_NE(image, nullptr);
  // The picture sits in the lower right corner: 400 - 256 = 144 and 300 - 256 = 44.
  EXPECT_EQ(image->geometry(), QRect(144, 44, 256, 256));
  EXPECT_EQ(form.children().indexOf(image), 0);  // behind the other children
  EXPECT_NE(form.children().indexOf(child), 0);
  EXPECT_EQ(form.palette().color(QPalette::Window), QColor(Qt::white));
  form.resize(500, 400);  // anchored right and bottom
  // The form is never shown, and Qt holds back the resize event of a hidden widget, so the test
  // sends it. The picture then moves to 500 - 256 = 244 and 400 - 256 = 144.
  QResizeEvent resized(QSize(500, 400), QSize(400, 300));
  QCoreApplication::sendEvent(&form, &resized);
  EXPECT_EQ(image->geometry(), QRect(244, 144, 256, 256));
  ::unsetenv("WB_PROGRAM_DIR");
}

TEST(SmallComponents, LinkLabelOpensItsLinkWithoutAShell) {
  QtTestApp();
  std::vector<std::string> opened;
  // The opener outlives this test unless it is put back, and the lambda refers to the local list,
  // so the previous one must be restored before the list goes away.
  TShellOpener previous = SetShellOpener([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  TvoInternetLinkLabelComponentA label;
  label.setText("Visit us");
  EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(label.font().underline());
  EXPECT_EQ(label.cursor().shape(), Qt::PointingHandCursor);
  label.Link = "https://example.org/?q=a b&c";
  ClickMouse(&label, QPoint(2, 2));
  SetShellOpener(previous);
  // The target arrives unchanged, with its space and ampersand neither escaped nor split.
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/?q=a b&c"});
}

}  // namespace
