#include "platform/qt/PopupMenuQt.h"

#include <QAction>
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "platform/PopupMenu.h"

namespace {

QPointer<QMenu>& LastMenu() {
  static QPointer<QMenu> menu;
  return menu;
}

QAction* AddItem(QMenu& menu, const TMenuItem& item) {
  QAction* action = menu.addAction(QString::fromStdString(item.Caption));
  action->setEnabled(item.Enabled);
  if (item.Checked) {
    action->setCheckable(true);
    action->setChecked(true);
  }
  return action;
}

void ShowQtMenu(const TPopupMenu& Menu, int32_t X, int32_t Y) {
  auto* menu = new QMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const std::weak_ptr<const TPopupMenu*> token = Menu.Token();
  for (size_t i = 0; i < Menu.Items.size(); ++i) {
    const TMenuItem& item = Menu.Items[i];
    if (item.Separator) {
      menu->addSeparator();
      continue;
    }
    if (!item.SubItems.empty()) {
      QMenu* sub = menu->addMenu(QString::fromStdString(item.Caption));
      sub->setEnabled(item.Enabled);
      for (size_t k = 0; k < item.SubItems.size(); ++k) {
        const TMenuItem& subItem = item.SubItems[k];
        if (subItem.Separator) {
          sub->addSeparator();
          continue;
        }
        QAction* action = AddItem(*sub, subItem);
        QObject::connect(action, &QAction::triggered, menu, [token, i, k] {
          if (const auto alive = token.lock()) (*alive)->ClickSub(i, k);
        });
      }
      continue;
    }
    QAction* action = AddItem(*menu, item);
    // The menu's owner may be gone by the time the user picks an item.
    QObject::connect(action, &QAction::triggered, menu, [token, i] {
      if (const auto alive = token.lock()) (*alive)->Click(i);
    });
  }
  LastMenu() = menu;
  menu->popup(QPoint(X, Y));
}

}  // namespace

void InstallQtPopupMenus() { SetPopupMenuPresenter(ShowQtMenu); }

QMenu* LastQtPopupMenu() { return LastMenu().data(); }
