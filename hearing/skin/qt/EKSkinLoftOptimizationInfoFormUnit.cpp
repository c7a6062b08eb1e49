/*
 * Holds the building blocks of the skin's information dialogs and, built from them, the question
 * about the intersection cut. A form's constructor first sets up the window and its panel, then
 * puts text lines and buttons on that panel; each button ends the dialog with the number it was
 * given. ExecSkinInfoDialog translates the form, runs it and returns that number, while the forms'
 * own event handlers call the centring and Enter key helpers.
 */
#include "hearing/skin/qt/EKSkinLoftOptimizationInfoFormUnit.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QToolButton>

#include "features/AssemblyFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "hearing/shell/qt/EKSkinModellingWarningFormUnit.h"
#include "platform/MessageSink.h"

// Has to run before the lines and buttons are made: it sets panel and image through the
// references, and the panel is the parent of the rest. Qt's parent chain frees both with the
// dialog.
void SetUpSkinInfoDialog(QDialog& dialog, const char* name, const char* captionKeyword, QSize size, QFrame*& panel,
                         QLabel*& image) {
  dialog.setObjectName(QString::fromLatin1(name));
  dialog.setWindowTitle(QStringLiteral("Information"));
  // A dialog border with no border icons: the user must choose a button.
  dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
  dialog.setModal(true);
  SetHelpKeyword(&dialog, QString::fromLatin1(captionKeyword));
  dialog.setFixedSize(size);
  panel = new QFrame(&dialog);
  panel->setObjectName(QStringLiteral("Panel1"));
  panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // rect() gives the fixed size only because setFixedSize ran before; the panel would not fill the
  // dialog otherwise.
  panel->setGeometry(dialog.rect());
  image = new QLabel(panel);
  image->setObjectName(QStringLiteral("Image1"));
  image->setGeometry(16, 14, 32, 32);
  image->setPixmap(dialog.style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
}

QLabel* NewSkinInfoLine(QWidget* parent, const char* name, const char* text, const char* keyword, int y, int width) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  // The picture ends at x 48 (16 + 32), so text at 64 leaves a gap of 16. Lines are 18 high and
  // the forms step y by 18 (14, 32, 50), so they meet without overlapping.
  label->setGeometry(64, y, width, 18);
  SetHelpKeyword(label, QString::fromLatin1(keyword));
  return label;
}

QToolButton* NewSkinInfoButton(QWidget* parent, const char* name, const char* text, const char* picture,
                               const char* keyword, int result, QDialog& dialog) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(QString::fromUtf8(text));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  QPixmap glyph;
  const std::string file = OstravaPictureFile(picture);
  // A missing picture leaves the caption alone on the button.
  if (!file.empty() && glyph.load(QString::fromStdString(file))) {
    button->setIcon(QIcon(glyph));
    button->setIconSize(glyph.size());
  }
  SetHelpKeyword(button, QString::fromLatin1(keyword));
  // The lambda keeps a reference to the dialog, so the dialog is also the connection's context: Qt
  // drops the connection when it is destroyed. done() closes the dialog and makes exec() return
  // result.
  QObject::connect(button, &QToolButton::clicked, &dialog, [&dialog, result] { dialog.done(result); });
  return button;
}

void CentreOnScreen(QDialog& dialog) {
  // rect().center() is the offset from the dialog's corner to its middle. For a 600 x 160 dialog
  // on a free area of 1920 x 1040 at the origin, (959, 519) - (299, 79) puts the corner at (660,
  // 440).
  if (QScreen* screen = QApplication::primaryScreen())
    dialog.move(screen->availableGeometry().center() - dialog.rect().center());
}

bool PressDefaultButton(QKeyEvent* event, QToolButton* button) {
  // QDialog's own Enter handling looks for a default QPushButton, and these are tool buttons.
  // False hands other keys back to the caller, which passes them to QDialog, where Escape is
  // handled.
  if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) return false;
  // Enter on another button presses that one, as a focused push button does.
  auto* focused = qobject_cast<QToolButton*>(QApplication::focusWidget());
  (focused && focused->isVisible() ? focused : button)->click();
  // Also true when the button is disabled and click() does nothing, so the key goes no further.
  return true;
}

int ExecSkinInfoDialog(QDialog& dialog, TAssemblyForm* document) {
  if (auto* form = dynamic_cast<TObject*>(&dialog); form && document) document->TranslateForm(form);
  // Escape rejects, which is Cancel: the step goes on.
  const int result = dialog.exec();
  // Rejected is 0, which no button here uses; it becomes 2, while 1 and 3 pass through unchanged.
  return result == QDialog::Rejected ? mrCancel : result;
}

TEKSkinLoftOptimizationInfoForm::TEKSkinLoftOptimizationInfoForm(QWidget* parent) : QDialog(parent) {
  SetUpSkinInfoDialog(*this, "EKSkinLoftOptimizationInfoForm", "!Ostrava_LoftOptimizationInfo_Caption", {500, 176},
                      Panel, Image);
  Label1 = NewSkinInfoLine(Panel, "Label1", "The intersection cut is above the faceplate. This may result in",
                           "!Ostrava_LoftOptimizationInfo_str1", 14, 420);
  Label2 = NewSkinInfoLine(Panel, "Label2", " sharp edges when the faceplate is cut. What do you want to",
                           "!Ostrava_LoftOptimizationInfo_str2", 32, 420);
  Label3 = NewSkinInfoLine(Panel, "Label3", "do (adjust the intersection cut is recomented)?",
                           "!Ostrava_LoftOptimizationInfo_str3", 50, 420);
  BtnAdjust = NewSkinInfoButton(Panel, "BtnAdjust", "Adjust intersection cut", "images\\Ostrava\\LoftOpt_Adjust.bmp",
                                "!Ostrava_LoftOptimizationInfo_btnAdjust", mrOk, *this);
  BtnAdjust->setGeometry(70, 82, 170, 76);
  // Ignore shares mrCancel with Escape, so both answer 2.
  BtnIgnore = NewSkinInfoButton(Panel, "BtnIgnore", "Ignore (not recomented)", "images\\Ostrava\\LoftOpt_Ignore.bmp",
                                "!Ostrava_LoftOptimizationInfo_btnIgnore", mrCancel, *this);
  BtnIgnore->setGeometry(260, 82, 170, 76);
  BtnAdjust->setFocus();
}

TEKSkinLoftOptimizationInfoForm::~TEKSkinLoftOptimizationInfoForm() = default;

void TEKSkinLoftOptimizationInfoForm::keyPressEvent(QKeyEvent* event) {
  if (PressDefaultButton(event, BtnAdjust)) return;
  QDialog::keyPressEvent(event);
}

void TEKSkinLoftOptimizationInfoForm::showEvent(QShowEvent* event) {
  CentreOnScreen(*this);
  QDialog::showEvent(event);
}

int ShowLoftOptimizationInfo(TAssemblyForm* document) {
  TEKSkinLoftOptimizationInfoForm form;
  return ExecSkinInfoDialog(form, document);
}
