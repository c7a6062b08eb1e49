/*
 * Checks how info panels, rows and columns measure, place and scroll their items, by filling them
 * with stub widgets of known height and comparing the resulting geometry to the pixel. A stub
 * records the width it was asked about, which shows whether a layout ran and what width it
 * offered. Adding an item to a panel leaves its layout pending, so the tests paint the panel or
 * call Rebuild before they read positions. Expected sums keep margins, heights and gaps as
 * separate terms.
 */
#include "view/qt/voInfoPanel.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QScrollBar>

#include "support/QtTestApp.h"

namespace {

// An info item that needs a fixed height whatever its width.
class TFixedItem : public QWidget, public IInfoInterface {
 public:
  explicit TFixedItem(int32_t h, int32_t minWidth = 0, int32_t maxWidth = 0) : required(h) {
    resize(10, h);
    if (minWidth) setMinimumWidth(minWidth);
    if (maxWidth) setMaximumWidth(maxWidth);
  }
  int32_t GetRequiredHeight(int32_t width) override {
    askedWidth = width;
    return required;
  }
  void UpdateSize() override { resize(width(), required); }
  int32_t required;
  // Stays -1 until GetRequiredHeight is called, so a test can tell "never measured" from any
  // offered width.
  int32_t askedWidth = -1;
};

// Wants to be wider each time it is given a width: no width ever settles.
class TGreedyItem : public TFixedItem {
 public:
  TGreedyItem() : TFixedItem(20, 50) {}

 protected:
  void resizeEvent(QResizeEvent*) override { setMinimumWidth(width() + 10); }
};

// Takes whatever height it is told to and keeps its width, so a test reads the wanted height
// straight from height().
class TInfoGroup : public QWidget, public IvoCollapsibleGroup {
 public:
  bool FitsItsPanel() const override { return true; }
  void FitHeight(int32_t h) override { resize(width(), h); }
};

// A base class rather than a member of the fixture: bases are constructed before members, so the
// application already exists when the fixture creates its QWidget, as Qt requires.
struct TInfoPanelWithApp {
  TInfoPanelWithApp() { QtTestApp(); }
};

struct TPanelFixture : TInfoPanelWithApp {
  QWidget window;
  TvoInfoPanel* panel = new TvoInfoPanel(&window);
  void Show(int w, int h) {
    window.resize(w, h);
    panel->setGeometry(0, 0, w, h);
    window.show();
    panel->Rebuild();
  }
};

// Without items the content is 21 above and 21 below, less the gap of 10 that would follow the
// last item: 32. A panel 32 high just fits, and one pixel less brings out the scroll bar.
TEST(InfoPanel, EmptyContentHeightAndWhenTheScrollBarShows) {
  TPanelFixture f;
  EXPECT_EQ(f.panel->GetContentHeight(), 21 + 21 - 10);
  f.Show(200, 32);
  EXPECT_TRUE(f.panel->ScrollBar()->isHidden());
  f.panel->resize(200, 31);
  EXPECT_FALSE(f.panel->ScrollBar()->isHidden());
  f.panel->SetHMargin(-3);
  EXPECT_EQ(f.panel->GetHMargin(), 0);
  EXPECT_EQ(f.panel->GetColor(), RGBColor(98, 117, 214));
  QImage shot = f.panel->grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 5), QColor(98, 117, 214));
}

// Each item starts where the one before it ended, plus a gap of 10: 21, then 21 + 30 + 10 = 61,
// then 61 + 40 + 10 = 111.
TEST(InfoPanel, LayoutIsPendingUntilThePaintAndStacksTheItems) {
  TPanelFixture f;
  f.Show(216, 400);
  auto* a = static_cast<TFixedItem*>(f.panel->AddControl(new TFixedItem(30)));
  auto* b = static_cast<TFixedItem*>(f.panel->AddControl(new TFixedItem(40)));
  auto* box = static_cast<QCheckBox*>(f.panel->AddControl(new QCheckBox("plain")));
  auto* hidden = new TFixedItem(50);
  hidden->hide();
  f.panel->AddControl(hidden);
  EXPECT_TRUE(f.panel->LayoutPending());
  EXPECT_EQ(a->askedWidth, -1);  // nothing measured yet
  f.panel->grab();               // paints
  EXPECT_FALSE(f.panel->LayoutPending());
  EXPECT_EQ(a->askedWidth, 200);
  EXPECT_EQ(a->geometry(), QRect(7, 21, 200, 30));
  EXPECT_EQ(b->geometry(), QRect(7, 61, 200, 40));
  // A plain widget without IInfoInterface is placed 2 pixels further out on both sides: x is 5
  // instead of 7, the width 204 instead of 200.
  EXPECT_EQ(box->geometry().topLeft(), QPoint(5, 111));
  EXPECT_EQ(box->width(), 204);
  EXPECT_TRUE(hidden->isHidden());
  // The visible height leaves out the hidden item; the content height still counts its 50 + 10,
  // adds the bottom 21 and drops the last gap.
  EXPECT_EQ(f.panel->GetVisibleContentHeight(), 21 + 40 + 50 + box->height() + 10);
  EXPECT_EQ(f.panel->GetContentHeight(), 21 + 40 + 50 + box->height() + 10 + 60 + 21 - 10);
  EXPECT_EQ(f.panel->Count(), 4);
  EXPECT_EQ(f.panel->Last(), hidden);
}

TEST(InfoPanel, ScrollingStaysWithinTheRange) {
  TPanelFixture f;
  f.Show(216, 100);
  std::vector<QPointer<QWidget>> items;
  for (int i = 0; i < 10; ++i) items.emplace_back(f.panel->AddControl(new TFixedItem(30)));
  f.panel->Rebuild();
  ASSERT_FALSE(f.panel->ScrollBar()->isHidden());
  // Content 21 + 10 * 40 = 421 (y), maximum y + 21 + page - 10 - height.
  EXPECT_EQ(f.panel->ScrollPage(), 100);
  EXPECT_EQ(f.panel->ScrollMax(), 421 + 21 + 100 - 10 - 100);
  // A request far past the end stops at maximum minus page, 432 - 100 = 332, which puts the first
  // item at y 21 - 332 = -311.
  f.panel->Scroll(10000);
  const int end = f.panel->ScrollMax() - f.panel->ScrollPage();
  EXPECT_EQ(f.panel->ScrollPosition(), end);
  EXPECT_EQ(items[0]->y(), 21 - end);
  EXPECT_EQ(items[0]->width(), 216 - f.panel->ScrollBar()->sizeHint().width() - 14);
  // Fewer items: the position is pulled back to the new end.
  for (int i = 5; i < 10; ++i) items[static_cast<size_t>(i)]->hide();
  // Five items left give a maximum of 221 + 21 + 100 - 10 - 100 = 232, so the position has to drop
  // from 332 to 132.
  f.panel->Layout();
  EXPECT_EQ(f.panel->ScrollPosition(), f.panel->ScrollMax() - f.panel->ScrollPage());
  EXPECT_LT(f.panel->ScrollPosition(), end);
  f.panel->resize(216, 600);  // everything fits
  EXPECT_TRUE(f.panel->ScrollBar()->isHidden());
  // With the bar hidden the offset must return to 0, or the items would stay shifted up with no
  // bar to bring them back.
  EXPECT_EQ(f.panel->ScrollPosition(), 0);
  EXPECT_EQ(items[0]->y(), 21);
}

TEST(InfoPanel, APanelInAnInfoGroupResizesTheGroupAndNeverScrolls) {
  QtTestApp();
  QWidget outerWindow;
  auto* outer = new TvoInfoPanel(&outerWindow);
  outer->SetColor(RGBColor(10, 20, 30));
  auto* group = new TInfoGroup();
  group->setParent(outer);
  auto* inner = new TvoInfoPanel(group);
  // The 32 pixels above the inner panel remain part of the group, so the group grows to 32 plus
  // the inner content of 21 + 6 * 40 + 21 - 10 = 272, which makes 304.
  inner->setGeometry(0, 32, 200, 40);
  group->resize(200, 72);
  for (int i = 0; i < 6; ++i) inner->AddControl(new TFixedItem(30));
  outerWindow.resize(300, 300);
  outer->resize(300, 300);
  outerWindow.show();
  inner->Rebuild();
  EXPECT_TRUE(inner->ScrollBar()->isHidden());
  EXPECT_EQ(group->height(), 21 + 6 * 40 + 32 + 21 - 10);
  // Inside a group inside a panel, the inner panel takes the outer colour.
  EXPECT_EQ(inner->grab().toImage().pixelColor(2, 2), QColor(10, 20, 30));
}

// A QPointer turns null when its widget is deleted, so the checks see the frees directly, also for
// the item that sits in the row and not in the panel itself.
TEST(InfoPanel, ClearFreesTheItemsAndInactivePanelsDoNotLayOut) {
  TPanelFixture f;
  f.Show(216, 200);
  QPointer<QWidget> item = f.panel->AddControl(new TFixedItem(30));
  TvoInfoRow* row = f.panel->AddRow(3, /*center=*/false);
  QPointer<QWidget> inRow = row->AddControl(new TFixedItem(20));
  f.panel->Clear();
  EXPECT_TRUE(item.isNull());
  EXPECT_TRUE(inRow.isNull());
  EXPECT_EQ(f.panel->Count(), 0);
  // While the panel is inactive neither a paint nor Rebuild measures anything; switching it on
  // again lays out at once, without another paint.
  f.panel->SetActive(/*value=*/false);
  auto* later = static_cast<TFixedItem*>(f.panel->AddControl(new TFixedItem(30)));
  f.panel->grab();  // paints
  f.panel->Rebuild();
  EXPECT_EQ(later->askedWidth, -1);
  f.panel->SetActive(/*value=*/true);
  EXPECT_EQ(later->askedWidth, 200);
}

TEST(InfoRow, ItemsShareTheWidthAlignAndWidenTheRow) {
  QtTestApp();
  TvoInfoRow row;
  EXPECT_EQ(row.GetRequiredHeight(300), 0);  // no items
  row.SetHorizontalMargin(5);
  row.SetHorizontalSpacing(5);
  auto* a = static_cast<TFixedItem*>(row.AddControl(new TFixedItem(20, 0, 40)));
  auto* b = static_cast<TFixedItem*>(row.AddControl(new TFixedItem(30, 0, 40)));
  EXPECT_EQ(a->y(), 5);
  row.resize(300, 10);
  row.InfoResize();
  // Both are held to 40: x = 5 + 40 + 5 + 40 + 5 = 95.
  EXPECT_EQ(a->geometry(), QRect(5, 5, 40, 20));
  EXPECT_EQ(b->x(), 50);
  EXPECT_EQ(row.height(), 30 + 2 * 5);
  // The row has 300 - 95 = 205 to spare. Right alignment shifts both items by all of it (a to 210,
  // b to 255), centring by half, rounded down to 102 (a to 107). No InfoResize call is needed in
  // between.
  row.SetAlign(TvoInfoAlign::iaAlignRight);
  EXPECT_EQ(a->x(), 5 + 300 - 95);
  EXPECT_EQ(b->x(), 50 + 300 - 95);
  row.SetAlign(TvoInfoAlign::iaAlignCenter);
  EXPECT_EQ(a->x(), 5 + (300 - 95) / 2);
  row.SetCenter(/*value=*/true);
  EXPECT_EQ(a->y(), (row.height() - 20) / 2);

  // Items that need more than the row has widen it to the running position.
  TvoInfoRow narrow;
  narrow.AddControl(new TFixedItem(20, 100));
  narrow.AddControl(new TFixedItem(20, 100));
  narrow.resize(150, 10);
  narrow.InfoResize();
  EXPECT_EQ(narrow.width(), 5 + 100 + 5 + 100 + 5);
  EXPECT_EQ(narrow.Item(1)->x(), 110);
  EXPECT_EQ(narrow.GetRequiredHeight(150), 30);
}

// Returning from resize at all is the main check. The final width depends on the number of passes,
// so the test only demands growth past 120 and a first item still at the margin.
TEST(InfoRow, WidthsThatNeverSettleStillEnd) {
  QtTestApp();
  TvoInfoColumn column;
  TvoInfoRow* row = column.AddRow(5, /*center=*/false);
  row->AddControl(new TGreedyItem());
  row->AddControl(new TGreedyItem());
  column.show();
  column.resize(120, 50);  // each pass asks for more width; the passes are bounded
  EXPECT_GT(row->width(), 120);
  EXPECT_GT(column.width(), 120);
  EXPECT_EQ(row->Item(0)->x(), 5);
}

TEST(InfoColumn, StacksItemsAndKeepsWiderOnes) {
  QtTestApp();
  TvoInfoColumn column;
  EXPECT_EQ(column.GetRequiredHeight(100), 0);
  column.InfoResize();
  EXPECT_EQ(column.height(), 5);  // VerticalMargin alone
  auto* a = static_cast<TFixedItem*>(column.AddControl(new TFixedItem(20)));
  auto* b = static_cast<TFixedItem*>(column.AddControl(new TFixedItem(30, 150)));
  column.resize(100, 10);
  column.InfoResize();
  // The largest minimum width sets the width of the column, and the item without a minimum is
  // stretched to the same 150.
  EXPECT_EQ(column.width(), 160);  // the item's 150 + 2 * 5
  EXPECT_EQ(a->geometry(), QRect(5, 5, 150, 20));
  EXPECT_EQ(b->geometry(), QRect(5, 30, 150, 30));
  EXPECT_EQ(column.height(), 30 + 30 + 5);
  // Measuring uses the width passed in, less both margins (100 - 10 = 90), although the column
  // itself has grown to 160. The sum is 65, equal to the height after layout.
  EXPECT_EQ(column.GetRequiredHeight(100), 20 + 5 + 30 + 5 + 10 - 5);
  EXPECT_EQ(a->askedWidth, 90);
  column.SetSize(200);
  EXPECT_EQ(column.width(), 200);
  TvoInfoColumn* nested = column.AddColumn(2);
  EXPECT_EQ(nested->GetHorizontalMargin(), 2);
  EXPECT_EQ(nested->GetHorizontalSpacing(), 5);
}

// A positive ratio ties the height to the width, 300 * 0.5 = 150, and SetHeight then has no
// effect. A negative ratio is stored as 0, which makes the height free again.
TEST(InfoCustomControl, RatioDecidesTheHeight) {
  QtTestApp();
  TvoInfoCustomControl control;
  EXPECT_EQ(control.GetHeight(), 200);
  control.SetWidth(300);
  control.SetRatio(0.5f);
  EXPECT_EQ(control.GetHeight(), 150);
  control.SetHeight(20);
  EXPECT_EQ(control.GetHeight(), 150);
  control.SetRatio(-1);
  EXPECT_EQ(control.GetRatio(), 0.0f);
  control.SetHeight(20);
  EXPECT_EQ(control.GetHeight(), 20);

  // In a panel the widget takes the width it is given and the height of
  // its ratio.
  TPanelFixture f;
  auto* widget = new TvoInfoCustomWidget();
  widget->Control.SetRatio(0.25f);
  f.panel->AddControl(widget);
  f.Show(416, 600);
  EXPECT_EQ(widget->width(), 400);
  EXPECT_EQ(widget->height(), 100);
}

}  // namespace
