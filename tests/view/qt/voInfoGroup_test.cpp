/*
 * Builds info panels with groups, rows and columns in them and checks layout, folding, painting
 * and the Add methods. A group holds an inner panel with its items: the content height of that
 * panel plus a 32-pixel header is the group's height, or the header alone when folded. A fold
 * changes the group at once but only requests a layout from the enclosing panel, so the controls
 * below move at the next Rebuild. The Add methods create a control, set its starting values and
 * attach its event without firing it.
 */
#include "view/qt/voInfoGroup.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>
#include <cstdlib>
#include <fstream>

#include "platform/Picture.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/voInfoControls.h"
#include "view/qt/voInfoWrappedControls.h"

namespace {

// With WB_SCREENSHOT_DIR set, the picture is kept there for a look by eye.
void KeepScreenshot(QWidget& widget, const char* name) {
  // An unset or empty variable means no picture is written.
  const char* dir = std::getenv("WB_SCREENSHOT_DIR");
  if (dir && *dir) widget.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// The move comes first so that the group knows the pointer is on its header when the click
// arrives.
void InfoGroupClickHeader(QWidget* group) {
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 20), QPointF(group->mapToGlobal(QPoint(40, 20))), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(group, &move);
  ClickMouse(group, QPoint(40, 20));
}

struct TInfoGroupWithApp {
  TInfoGroupWithApp() { QtTestApp(); }
};

// The panel fills the window and belongs to it; the window is declared first because the panel's
// initialiser needs it.
struct TPanelWindow : TInfoGroupWithApp {
  TPanelWindow(int w, int h) {
    window.resize(w, h);
    panel->setGeometry(0, 0, w, h);
    window.show();
  }
  QWidget window;
  TvoInfoPanel* panel = new TvoInfoPanel(&window);
};

TEST(InfoGroup, FollowsItsItemsAndFoldsToItsHeader) {
  TPanelWindow f(300, 600);
  int events = 0;
  // The handler is passed along with the folded state, so the zero below proves that the first
  // fold stays silent.
  TvoInfoGroup* group = f.panel->AddGroup("Info", /*collapsed=*/true, [&](TObject*) { ++events; });
  TvoInfoCaption* below = f.panel->AddCaption("Below the group");
  EXPECT_EQ(events, 0) << "the initial fold fires nothing";
  EXPECT_TRUE(group->GetCollapsed());
  EXPECT_EQ(group->height(), 32);
  TvoInfoCaption* item = group->AddCaption("One line");
  group->AddHeading("Heading");
  f.panel->Rebuild();
  // Items added to a folded group do not make it taller.
  EXPECT_EQ(group->height(), 32);
  EXPECT_EQ(group->GetRequiredHeight(284), 32);
  // The caption's place is the group's height plus a constant 31 pixels: 63 while folded.
  EXPECT_EQ(below->y(), 21 + 32 + 10);

  InfoGroupClickHeader(group);
  EXPECT_EQ(events, 1);
  EXPECT_TRUE(f.panel->LayoutPending()) << "a fold asks the enclosing panel for a layout";
  f.panel->Rebuild();
  const int expanded = group->height();
  // The content height comes from the inner panel after its layout, so it can only be read after
  // Rebuild.
  EXPECT_EQ(expanded, group->Panel()->GetContentHeight() + 32);
  EXPECT_EQ(group->GetRequiredHeight(284), expanded);
  EXPECT_EQ(below->y(), 21 + expanded + 10);
  EXPECT_TRUE(group->Panel()->ScrollBar()->isHidden());
  // The inner panel starts below the header and leaves one pixel free at the left, right and
  // bottom. In a group 100 pixels high it would be 100 - 33 = 67 high.
  EXPECT_EQ(group->Panel()->geometry(), QRect(1, 32, group->width() - 2, expanded - 33));

  // Items that grow or shrink make the group follow.
  item->SetCaption("Now a caption that is long enough to take several lines in the group");
  // Rebuilding the group alone is enough for its own height; the outer panel is not laid out here.
  group->Rebuild();
  const int grown = group->height();
  EXPECT_GT(grown, expanded);
  EXPECT_EQ(grown, group->Panel()->GetContentHeight() + 32);
  item->SetCaption("Short");
  group->Rebuild();
  // The new text takes one line like the first one did, so the group shrinks back to exactly its
  // earlier height.
  EXPECT_EQ(group->height(), expanded);

  InfoGroupClickHeader(group);
  EXPECT_EQ(events, 2);
  // The group folds during the click itself. Only the caption below has to wait for the outer
  // panel's Rebuild.
  EXPECT_EQ(group->height(), 32);
  f.panel->Rebuild();
  EXPECT_EQ(below->y(), 21 + 32 + 10);
  InfoGroupClickHeader(group);
  EXPECT_EQ(group->height(), expanded);
}

TEST(InfoGroup, HeaderPaintingAndTheGroupsOwnItems) {
  TPanelWindow f(260, 400);
  TvoInfoGroup* open = f.panel->AddGroup("Expanded group", /*collapsed=*/false, {});
  TvoInfoLink* link = open->AddLink("Group link", "", [](TObject*) {});
  open->AddCaption("A plain caption in the group");
  open->AddPanelLink("Panel link", "", {});
  TvoInfoGroup* shut = f.panel->AddGroup("Collapsed group", /*collapsed=*/true, {});
  shut->AddCaption("Hidden");
  f.panel->Rebuild();
  // Links in a group get a lighter style than links placed directly on a panel, which are bold.
  EXPECT_FALSE(link->GetFont().bold());
  EXPECT_EQ(link->GetFont().pointSize(), 8);
  EXPECT_EQ(link->GetFontColor(), RGBColor(33, 93, 198));
  EXPECT_EQ(link->GetMargin(), 7);
  EXPECT_EQ(open->Panel()->GetVSpacing(), 4);
  EXPECT_EQ(open->Panel()->GetHMargin(), 12);
  EXPECT_EQ(open->Panel()->GetVMargin(), 10);

  const QImage shot = open->grab().toImage();
  // Also used for the folded group, which the same panel lays out at the same width.
  const int w = open->width();
  // The strip above the header and the panel inside take the outer colour.
  EXPECT_EQ(shot.pixelColor(w / 2, 3), QColor(98, 117, 214));
  EXPECT_EQ(shot.pixelColor(w / 2, 7), QColor(188, 188, 188));   // ColorDark along the top
  EXPECT_EQ(shot.pixelColor(w / 2, 8), QColor(Qt::white));       // ColorLight below it
  // The expanded mark is a pair of chevrons pointing up, with tips four rows apart at 15 and 19.
  EXPECT_EQ(shot.pixelColor(w - 16, 7 + 8), QColor(0, 0, 128));  // the chevron's tip, expanded
  EXPECT_EQ(shot.pixelColor(w - 16, 7 + 12), QColor(0, 0, 128));
  const QImage folded = shut->grab().toImage();
  EXPECT_EQ(folded.height(), 32);
  EXPECT_EQ(folded.pixelColor(w - 16, 7 + 15), QColor(0, 0, 128));  // pointing down
  // The pixel beside the tip must equal the plain header further left, which shows that the
  // chevron narrows to a single point here and so points down.
  EXPECT_EQ(folded.pixelColor(w - 17, 7 + 15), folded.pixelColor(w - 30, 7 + 15));
  // The classic look is the plain group's header, with the info chevrons.
  shut->ClassicLook = true;
  const QImage classic = shut->grab().toImage();
  EXPECT_EQ(classic.pixelColor(1, 8), QColor(Qt::white));
  EXPECT_EQ(classic.pixelColor(w - 2, 8), QColor(198, 210, 240));
  EXPECT_EQ(classic.pixelColor(w - 16, 7 + 15), QColor(0, 0, 128));
  // Put back before the screenshot, so that it shows the normal look of both groups.
  shut->ClassicLook = false;
  KeepScreenshot(f.window, "info-groups");
}

TEST(InfoPanel, EveryAddKindMakesItsControlAndAddsIt) {
  TTempDir dir;
  const std::string pictureFile = dir.File("mark.png");
  QImage mark(24, 24, QImage::Format_RGB32);
  mark.fill(QColor(255, 200, 0));
  ASSERT_TRUE(mark.save(QString::fromStdString(pictureFile)));
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // file is loaded.
  std::ofstream(dir.File("broken.png")) << "not a picture";

  // Tall enough for everything added below, which is what lets the test expect a hidden scroll bar
  // at the end.
  TPanelWindow f(340, 1500);
  TvoInfoPanel& p = *f.panel;
  int calls = 0;
  // One counter serves many controls, so a single early event from any of them spoils the zero
  // checked below.
  const TNotifyEvent count = [&](TObject*) { ++calls; };
  p.AddTitleText("Title text");
  p.AddBodyText("Body text below the title");
  TvoInfoCaption* caption = p.AddCaption("A caption that wraps when the panel is narrow enough for it");
  EXPECT_EQ(caption->GetSize(), 0);
  p.AddSeparatorLine();
  TvoInfoImageAndText* item =
      p.AddImageAndText("Picture and text", "The text beside the picture", pictureFile, count, /*underline=*/true);
  EXPECT_EQ(item->GetPicture().size(), QSize(24, 24));
  EXPECT_TRUE(item->GetUnderline());
  EXPECT_EQ(item->focusPolicy(), Qt::StrongFocus);
  TvoInfoLink* link = p.AddLink("A link with a picture", pictureFile, count);
  EXPECT_EQ(link->GetPicture().size(), QSize(24, 24));
  // A missing file is tolerated and gives a control without a picture, while a file that exists
  // but cannot be read throws.
  EXPECT_TRUE(p.AddImage(dir.File("missing.png"))->GetPicture().isNull());
  p.AddImage(pictureFile);
  EXPECT_THROW(p.AddImage(dir.File("broken.png")), EPictureError);
  p.AddButton("OK", count);
  TvoInfoEdit* edit = p.AddEdit("edit text", 150, count);
  EXPECT_EQ(calls, 0) << "the text is set before the change event";
  EXPECT_EQ(edit->GetText(), "edit text");
  EXPECT_EQ(edit->GetSize(), 150);
  TvoInfoListBox* list = p.AddListBox(60, count, {});
  // The list keeps the height of 60 it was made with, whatever items it holds.
  list->addItems({"first", "second"});
  EXPECT_EQ(list->height(), 60);
  TvoInfoCheckListBox* checks = p.AddCheckListBox(60, count, {});
  checks->AddItem("checked", /*checked=*/true);
  checks->AddItem("not checked", /*checked=*/false);
  TvoInfoCheckBox* box = p.AddCheckBox("A check box of the panel", 0, count, /*checked=*/true);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(calls, 0);

  TvoInfoRow* row = p.AddRow(4, /*center=*/true);
  EXPECT_EQ(row->GetHorizontalSpacing(), 4);
  EXPECT_TRUE(row->GetCenter());
  row->AddCaption("Row:", 40);
  // The index 1 is asked for while the list is still empty, so it cannot take effect; it has to be
  // set again once the items are there.
  TvoInfoCombobox* combo = row->AddComboBox(90, 1, count);
  combo->addItems({"one", "two"});
  EXPECT_EQ(combo->GetItemIndex(), -1) << "the index came before the items";
  // The counter is still zero at the end, so choosing an item from code does not fire the change
  // event.
  combo->SetItemIndex(1);
  TvoInfoRadiobutton* radio = row->AddRadioButton("Radio", 70, count, /*checked=*/true);
  EXPECT_TRUE(radio->isChecked());
  row->AddColorPicker(RGBColor(200, 40, 40), 20, count);

  TvoInfoColumn* column = p.AddColumn();
  TvoInfoMemo* memo = column->AddMemo("memo line one\nline two", 0, count, 50);
  EXPECT_EQ(memo->height(), 50);
  column->AddRichEdit("rich edit", 0, count, 40);
  TvoPasswordInfoEdit* password = column->AddPasswordEdit("hidden", 0, count);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  TvoInfoTrackBar* track = column->AddTrackBar(30, 10, 90, count, 0);
  EXPECT_EQ(track->value(), 30);
  EXPECT_EQ(track->minimum(), 10);
  TvoInfoNumEdit* num = column->AddNumEdit(2.5f, 80, count);
  // An exact comparison works because 2.5 has an exact binary form.
  EXPECT_EQ(num->GetValue(), 2.5f);
  TvoInfoTntPanel* panel = column->AddPanel(30, 120, 0.0f);
  EXPECT_EQ(panel->GetHeight(), 30);
  column->AddDateTimePicker(TDateTimeKind::dtkDate, 45000.0);
  QAction action("Action button");
  column->AddActionButton(&action);
  // The argument is the column's vertical margin, as the next line confirms.
  TvoInfoColumn* inner = column->AddColumn(2);
  EXPECT_EQ(inner->GetVerticalMargin(), 2);
  inner->AddTitleText("Column title");
  inner->AddBodyText("column body");
  inner->AddSeparatorLine();
  inner->AddImageAndText("Column item", "and its text", pictureFile, {}, /*underline=*/false);
  inner->AddListBox(30, {}, {})->addItem("column list");
  inner->AddCheckListBox(30, {}, {})->AddItem("column check list", /*checked=*/true);
  TvoInfoRow* innerRow = column->AddRow(2, /*center=*/true);
  innerRow->AddImage(pictureFile);
  innerRow->AddLink("row link", "", {});
  innerRow->AddButton("B", {});
  innerRow->AddEdit("e", 60, {});
  innerRow->AddCheckBox("check", 0, {}, /*checked=*/false);
  TvoInfoGroup* group = p.AddGroup("Info group", /*collapsed=*/false, count);
  group->AddHeading("Heading");
  group->AddTitleText("Group title");
  group->AddBodyText("group body");
  group->AddSeparatorLine();
  group->AddImageAndText("Group item", "with its text", pictureFile, {}, /*underline=*/false);
  group->AddImage(pictureFile);
  group->AddButton("Group button", {});
  group->AddEdit("group edit", 100, {});
  group->AddListBox(30, {}, {});
  group->AddCheckListBox(30, {}, {});
  // Rows and columns count as one item of their container, however many controls they hold.
  group->AddRow(2, /*center=*/false)->AddCaption("group row", 0);
  group->AddColumn()->AddCaption("group column", 0);
  EXPECT_EQ(calls, 0) << "no Add... fires the events it is given";

  // Every Add call on the panel itself counts once, the missing picture included, while the
  // AddImage that threw left nothing behind. Controls inside the row, column and group are not
  // counted.
  EXPECT_EQ(p.Count(), 16);
  for (int i = 0; i < p.Count(); ++i) {
    // Adding a control also makes the panel its Qt parent, which ties its lifetime to the panel.
    EXPECT_EQ(p.Item(i)->parentWidget(), &p) << i;
    EXPECT_NE(InfoInterfaceOf(p.Item(i)), nullptr) << i;
  }
  EXPECT_EQ(p.Last(), group);
  p.Rebuild();
  EXPECT_TRUE(p.ScrollBar()->isHidden());
  // The group has twelve items, so this asks for at least 10 pixels for each on average below the
  // header: more than 152 in all.
  EXPECT_GT(group->height(), 32 + 12 * 10);
  KeepScreenshot(f.window, "info-panel-every-kind");
  // Empties the inner panel but keeps the group, so pointers to its former items must not be used
  // from here on.
  group->Clear();
  EXPECT_EQ(group->Panel()->Count(), 0);
}

}  // namespace
