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

void ShowQtMenu(const TPopupMenu& Menu, int32_t X, int32_t Y) {
  auto* menu = new QMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  const std::weak_ptr<const TPopupMenu*> token = Menu.Token();
  for (size_t i = 0; i < Menu.Items.size(); ++i) {
    QAction* action = menu->addAction(QString::fromStdString(Menu.Items[i].Caption));
    action->setEnabled(Menu.Items[i].Enabled);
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
