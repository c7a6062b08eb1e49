/*
 * Shows a TPopupMenu as a real Qt menu and picks items by triggering its actions. The presenter
 * installed at the start of each test builds the Qt menu, which lives apart from the TPopupMenu
 * and may outlast it. Both tests end with the presenter removed, as it is shared by the whole
 * program.
 */
#include "platform/qt/PopupMenuQt.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <memory>
#include <string>
#include <vector>

#include "platform/PopupMenu.h"
#include "support/QtTestApp.h"

namespace {

TEST(QtPopupMenu, ShowsTheItemsAndCallsThePickedOneWhileTheMenuLives) {
  QtTestApp();
  InstallQtPopupMenus();
  auto menu = std::make_unique<TPopupMenu>();
  std::vector<std::string> calls;
  menu->Add("Edit", [&] { calls.push_back("edit"); });
  menu->Add("Delete", [&] { calls.push_back("delete"); });
  menu->Popup(40, 50);
  QMenu* shown = LastQtPopupMenu();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->isVisible());
  EXPECT_EQ(shown->pos(), QPoint(40, 50));
  ASSERT_EQ(shown->actions().size(), 2);
  EXPECT_EQ(shown->actions()[0]->text(), "Edit");
  EXPECT_EQ(shown->actions()[1]->text(), "Delete");
  shown->actions()[1]->trigger();
  EXPECT_EQ(calls, std::vector<std::string>{"delete"});
  shown->close();
  // Closing only schedules the deletion. No event loop runs here, so the posted deletion has to be
  // carried out by hand.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(LastQtPopupMenu(), nullptr);  // freed once closed

  // The menu's owner goes while the menu is open: a pick does nothing.
  menu->Popup(10, 10);
  QMenu* again = LastQtPopupMenu();
  ASSERT_NE(again, nullptr);
  // Destroys the items while the Qt menu still shows them; the action triggered next must not
  // reach a handler that is gone.
  menu.reset();
  again->actions()[0]->trigger();
  // Still the one call from the first menu.
  EXPECT_EQ(calls.size(), 1u);
  again->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

  // Without a presenter nothing is shown.
  SetPopupMenuPresenter({});
  TPopupMenu quiet;
  quiet.Add("Edit", [&] { calls.push_back("edit"); });
  quiet.Popup(1, 1);
  EXPECT_EQ(LastQtPopupMenu(), nullptr);
}

TEST(QtPopupMenu, ShowsADisabledItemGreyedAndItDoesNotFire) {
  QtTestApp();
  InstallQtPopupMenus();
  TPopupMenu menu;
  int calls = 0;
  menu.Add("Add", [&] { ++calls; });
  menu.Add("Remove", [&] { ++calls; });
  // Set before the menu pops up, so that the Qt action starts out disabled.
  menu.Items[0].Enabled = false;
  menu.Popup(5, 5);
  QMenu* shown = LastQtPopupMenu();
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->actions()[0]->isEnabled());
  EXPECT_TRUE(shown->actions()[1]->isEnabled());
  // Goes through the menu itself and not through Qt, so the disabled state has to hold there too.
  menu.Click(0);
  EXPECT_EQ(calls, 0);
  menu.Click(1);
  EXPECT_EQ(calls, 1);
  shown->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  SetPopupMenuPresenter({});
}

}  // namespace
