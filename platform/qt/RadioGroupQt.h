#pragma once
// A group box of radio buttons chosen by index, as the forms expect of a
// radio group: its buttons are its own (unnamed, not the form's controls),
// ItemIndex is the checked one (-1 for none) and a change of it is signalled.

#include <QGroupBox>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QVBoxLayout;

class TRadioGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  void SetItems(const QStringList& items);
  int ItemCount() const;
  int GetItemIndex() const;
  // An index outside the items checks none.
  void SetItemIndex(int index);

 signals:
  void ItemIndexChanged(int index);

 private:
  QButtonGroup* group_;
  QVBoxLayout* layout_;
};
