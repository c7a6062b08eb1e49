/*
 * Builds the password prompt and runs it for AskPassword, which creates a form for each call,
 * translates it if asked, and hands back the text. A small proxy style on the edit alone fixes the
 * mask character; everything else keeps the application's look.
 */
#include "app/qt/voPasswordFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "app/qt/ServiceWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"

namespace {

// The edit masks with "*" whatever the desktop's style would draw.
class TStarMaskStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // The hint's result is the character code itself; all other hints go on to the base style.
    if (hint == QStyle::SH_LineEdit_PasswordCharacter) return '*';
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }
};

}  // namespace

TvoPasswordForm::TvoPasswordForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("voPasswordForm"));
  setWindowTitle(QStringLiteral("Password"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_PasswordForm_Caption"));

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
  LabelPassword = new QLabel(QStringLiteral("Password:"), this);
  LabelPassword->setObjectName(QStringLiteral("LabelPassword"));
  SetHelpKeyword(LabelPassword, QStringLiteral("!Mordana_PasswordForm_LabelPassword"));
  EditPassword = new QLineEdit(this);
  EditPassword->setObjectName(QStringLiteral("EditPassword"));
  auto* mask = new TStarMaskStyle();
  // A widget does not take ownership of a style set on it, so the edit is made the parent and
  // frees the style with itself.
  mask->setParent(EditPassword);
  EditPassword->setStyle(mask);
  EditPassword->setEchoMode(QLineEdit::Password);
  LabelPassword->setBuddy(EditPassword);
  BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  SetHelpKeyword(BtnCancel, QStringLiteral("!Mordana_PasswordForm_BtnCancel"));
  BtnOK = new QPushButton(QStringLiteral("OK"), this);
  BtnOK->setObjectName(QStringLiteral("BtnOK"));
  SetHelpKeyword(BtnOK, QStringLiteral("!Mordana_PasswordForm_BtnOK"));
  BtnOK->setDefault(true);
  connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
  // Escape and the window's close button also end in a rejection, so only OK or Enter gives
  // Accepted.
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* entry = new QVBoxLayout();
  entry->addWidget(LabelPassword);
  entry->addWidget(EditPassword);
  auto* top = new QHBoxLayout();
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addLayout(entry, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  buttons->addWidget(BtnOK);
  buttons->addWidget(BtnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // The width is fixed first, adjustSize then settles the height, and centring comes last because
  // it needs the final size.
  setFixedWidth(326);
  adjustSize();
  CenterOnScreen(this);
}

// An empty result can mean a cancelled prompt or OK with nothing typed; the caller cannot tell
// them apart.
std::string AskPassword(TvoMultiLanguageSupport* translator) {
  auto form = std::make_unique<TvoPasswordForm>();
  // Done before exec so that the prompt first appears translated; without a translator the
  // built-in English texts stay.
  if (translator) TranslateControl(*translator, form.get());
  if (form->exec() != QDialog::Accepted) return {};
  // The text is copied out as UTF-8 before the form is freed on return.
  return form->EditPassword->text().toStdString();
}
