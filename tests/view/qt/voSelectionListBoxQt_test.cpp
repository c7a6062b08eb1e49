#include "view/qt/voSelectionListBoxQt.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QListWidget>
#include <QPalette>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "model/selection/SelectionFixtures.h"
#include "support/QtTestApp.h"

using selfix::kDown;

namespace {

std::vector<std::string> Lines(const QListWidget& w) {
  std::vector<std::string> out;
  for (int i = 0; i < w.count(); ++i) out.push_back(w.item(i)->text().toStdString());
  return out;
}

// The operations' lines in a real list widget, the user's selection of
// lines deleting their operations, and a widget freed before the component.
TEST(SelectionListBoxQt, LinesFollowTheOperationsAndTheUsersSelection) {
  QtTestApp();
  selfix::TSelectionRig rig([](TSysModel& m) { selfix::AddGrid(m, 4, 1); });
  TvoSelectionComponentA& s = rig.Sel;
  auto widget = std::make_unique<QListWidget>();
  widget->setSelectionMode(QAbstractItemView::ExtendedSelection);
  widget->resize(160, 120);
  TSelectionListBoxQt box(widget.get());
  s.ListBox = &box;
  s.MarkClosest(/*Unselect=*/false, {1.2f, 0.5f, 3}, kDown, ssaef_Facets);
  s.MarkCircle(/*Unselect=*/true, {2, 2, 3}, kDown, 1, 0, {}, ssase_ThroughAll, ssaef_Facets);
  s.AddInvert(ssaef_Facets);
  s.StoreClosest({3.3f, 3.3f, 3}, kDown);
  EXPECT_EQ(Lines(*widget), (std::vector<std::string>{"Closest On", "Circle Off", "Invert", "Closest Off"}));
  EXPECT_EQ(box.LineText(1), "Circle Off");
  EXPECT_EQ(box.LineText(7), "");

  widget->item(1)->setSelected(true);
  widget->item(2)->setSelected(true);
  widget->show();
  const QImage shot = widget->grab().toImage();
  // A folder named by WB_SHOT_DIR gets the picture, to be looked at.
  if (const char* dir = std::getenv("WB_SHOT_DIR")) shot.save(QDir(dir).filePath("selection-listbox.png"));
  // The selected lines are drawn highlighted, the others on the base colour.
  const QColor highlight = widget->palette().color(QPalette::Active, QPalette::Highlight);
  const QRect selectedRow = widget->visualItemRect(widget->item(1));
  const QRect plainRow = widget->visualItemRect(widget->item(0));
  const QPoint offset = widget->viewport()->pos();
  auto pixel = [&](const QRect& r) { return shot.pixelColor(offset + QPoint(r.right() - 4, r.center().y())).rgb(); };
  EXPECT_EQ(pixel(selectedRow), highlight.rgb());
  EXPECT_NE(pixel(plainRow), highlight.rgb());

  s.DeleteListBoxSelected();
  EXPECT_EQ(s.Count, 2);
  EXPECT_EQ(s.Last->SelType, ssast_Closest);
  EXPECT_EQ(Lines(*widget), (std::vector<std::string>{"Closest On", "Closest Off"}));
  s.Delete(0);
  EXPECT_EQ(Lines(*widget), (std::vector<std::string>{"Closest Off"}));
  s.RefreshListBox();
  EXPECT_EQ(Lines(*widget), (std::vector<std::string>{"Closest Off"}));

  // The form freed its widget first: the component goes on without lines.
  widget.reset();
  s.AddAll(/*Unselect=*/false, ssaef_Facets);
  s.RefreshListBox();
  s.DeleteListBoxSelected();
  EXPECT_EQ(s.Count, 2);
  EXPECT_EQ(box.LineCount(), 0);
  s.ClearSelections();
}

}  // namespace
