#pragma once
// The dialog that renames a tree item. It stays open beside the document
// (not modal) until OK, Cancel, Enter or Escape.

#include <QDialog>
#include <string>

#include "platform/ObjectRoot.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TFeatureTreeItem;

class TFormRenameFeature : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TFormRenameFeature(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLineEdit* EditText = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
  TFeatureTreeItem* FItem = nullptr;

  // Shows the dialog for Item with its text selected in the edit field.
  void ShowFor(TFeatureTreeItem* item);
  // The item's text becomes the edit field's (even when unchanged).
  void BtnOKClick();
  void BtnCancelClick();
  void EditTextChange();
  // The document is about to delete Item with its branch: a dialog open for
  // an item of that branch closes without renaming.
  void ItemDeleting(TFeatureTreeItem* item);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;
};
