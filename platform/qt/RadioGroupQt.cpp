/*
 * Keeps a radio group's buttons in a QButtonGroup whose ids are the item positions, so the checked
 * id is the item index. User clicks and SetItemIndex both report through idToggled; only clearing
 * the choice emits the signal by hand.
 */
#include "platform/qt/RadioGroupQt.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(QWidget* parent)
    : QGroupBox(parent), group_(new QButtonGroup(this)), layout_(new QVBoxLayout(this)) {
  // A switch toggles two buttons; passing on only the checked one gives one signal per change.
  connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) emit ItemIndexChanged(id);
  });
}

void TRadioGroup::SetItems(const QStringList& items) {
  for (QAbstractButton* b : group_->buttons()) {
    group_->removeButton(b);
    delete b;
  }
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items[i], this);
    group_->addButton(button, i);
    layout_->addWidget(button);
  }
}

int TRadioGroup::ItemCount() const { return static_cast<int>(group_->buttons().size()); }

int TRadioGroup::GetItemIndex() const { return group_->checkedId(); }

void TRadioGroup::SetItemIndex(int index) {
  if (index == GetItemIndex()) return;
  if (QAbstractButton* b = group_->button(index)) {
    b->setChecked(true);
    return;
  }
  // Unchecking the last one needs the group's exclusiveness off for a moment.
  QAbstractButton* checked = group_->checkedButton();
  if (!checked) return;
  group_->setExclusive(false);
  checked->setChecked(false);
  group_->setExclusive(true);
  // The unchecking arrives with checked false, which the constructor's handler drops.
  emit ItemIndexChanged(-1);
}
