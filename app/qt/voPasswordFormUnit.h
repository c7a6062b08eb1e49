#pragma once
// The password prompt: one masked edit with OK and Cancel.

#include <QDialog>
#include <string>

#include "platform/ObjectRoot.h"

class QLabel;
class QLineEdit;
class QPushButton;
class TvoMultiLanguageSupport;

class TvoPasswordForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TvoPasswordForm(QWidget* parent = nullptr);

  QLabel* Image1 = nullptr;
  QLabel* LabelPassword = nullptr;
  // Shows "*" for each character typed.
  QLineEdit* EditPassword = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnOK = nullptr;
};

// Asks for a password in a modal prompt, translated with Translator when
// one is given. The typed text when the prompt closed with OK, otherwise an
// empty text.
std::string AskPassword(TvoMultiLanguageSupport* translator);
