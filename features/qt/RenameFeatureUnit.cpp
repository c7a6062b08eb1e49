/*
 * Renames one tree item through a small dialog that remembers its target in FItem. ShowFor sets
 * the target, OK writes the text to it, and OK, Cancel and ItemDeleting all clear it before hiding
 * the window. FItem is a plain pointer, so ItemDeleting has to be called while the item still
 * exists.
 */
#include "features/qt/RenameFeatureUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"

TFormRenameFeature::TFormRenameFeature(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("FormRenameFeature"));
  setWindowTitle(QStringLiteral("Rename Feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_RenameFeatureForm_Caption"));
  Label1 = NewLabel(this, "Label1", "Rename:", "!Mordana_RenameFeatureForm_Rename");
  // Names are kept as Unicode text here; only the tree file's fixed-size
  // name field narrows them.
  EditText = new QLineEdit(this);
  EditText->setObjectName(QStringLiteral("EditText"));
  EditText->setMinimumWidth(240);
  EditText->installEventFilter(this);
  BtnOK = NewButton(this, "BtnOK", "&OK", "!Mordana_RenameFeatureForm_BtnOK");
  BtnOK->setDefault(true);
  BtnCancel = NewButton(this, "BtnCancel", "&Cancel", "!Mordana_RenameFeatureForm_BtnCancel");
  connect(BtnOK, &QPushButton::clicked, this, &TFormRenameFeature::BtnOKClick);
  connect(BtnCancel, &QPushButton::clicked, this, &TFormRenameFeature::BtnCancelClick);
  connect(EditText, &QLineEdit::textChanged, this, &TFormRenameFeature::EditTextChange);

  auto* layout = new QGridLayout(this);
  layout->addWidget(Label1, 0, 0);
  layout->addWidget(EditText, 0, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  layout->addLayout(buttons, 1, 0, 1, 2);
  // The size hint comes from the layout, so the size can be fixed only after the widgets are in
  // place.
  setFixedSize(sizeHint());
}

// FItem is set before the text because setText can fire textChanged, whose handler compares with
// FItem. EditTextChange is also called directly, since Qt sends no signal when the new text equals
// the old, as with two items of the same name.
void TFormRenameFeature::ShowFor(TFeatureTreeItem* item) {
  show();
  FItem = item;
  EditText->setText(item ? QString::fromStdString(item->GetText()) : QString());
  EditTextChange();
  raise();
  activateWindow();
  EditText->setFocus();
  EditText->selectAll();
}

void TFormRenameFeature::BtnOKClick() {
  if (FItem) FItem->SetText(EditText->text().toStdString());
  FItem = nullptr;
  hide();
}

void TFormRenameFeature::BtnCancelClick() {
  FItem = nullptr;
  hide();
}

// Cancel is enabled only while the text differs from the item's present name.
void TFormRenameFeature::EditTextChange() {
  BtnCancel->setEnabled(FItem && EditText->text().toStdString() != FItem->GetText());
}

// Closes for the item itself and for an ancestor: with the dialog open on B under A, deleting A
// closes it, while deleting a sibling of B does not.
void TFormRenameFeature::ItemDeleting(TFeatureTreeItem* item) {
  if (!FItem || !item || (FItem != item && !FItem->IsUnder(item))) return;
  FItem = nullptr;
  hide();
}

// Returning true consumes the key, so the dialog does not also press its default button for the
// same Enter. Key_Enter is the one on the numeric keypad.
bool TFormRenameFeature::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EditText && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      BtnOKClick();
      return true;
    }
    if (key->key() == Qt::Key_Escape) {
      BtnCancelClick();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// QDialog calls this for Escape and when the window is closed, so those ways out also drop FItem.
void TFormRenameFeature::reject() { BtnCancelClick(); }
