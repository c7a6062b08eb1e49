#pragma once
// Popup menus of computing code shown as Qt menus: each popup becomes a
// QMenu of the items' captions that frees itself when it closes.

class QMenu;

// Makes every TPopupMenu::Popup show a Qt menu from now on; the program
// calls it once its application object exists.
void InstallQtPopupMenus();
// The Qt menu of the last popup while it is open, else null (for tests).
QMenu* LastQtPopupMenu();
