/*
 * Builds a modal dialog with one button per scan choice and turns a click into a number the caller
 * can read. The constructor connects the buttons to Choose, which stores the number and ends the
 * dialog. HideCastSuperstructure and PreferredChoice take effect only if the caller uses them
 * before the dialog is shown, as showEvent sets the focus. Choice starts at 0, so a dialog closed
 * without a click also leaves 0, and the caller has to look at the dialog's result as well.
 */
#include "skins/qt/ImplantPromptTypeFormUnit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "platform/MessageSink.h"

namespace {

// Auto-default is switched off so that Enter does not pick a scan type; the focused button still
// answers to Space.
QPushButton* NewChoiceButton(QWidget* parent, const char* name, const char* caption, bool large) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoDefault(false);
  if (large) button->setMinimumSize(120, 72);
  return button;
}

}  // namespace

TImplantPromptTypeForm::TImplantPromptTypeForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ImplantPromptTypeForm"));
  setWindowTitle(QStringLiteral("Scan Type"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  LabelText = new QLabel(QStringLiteral("Please put the object in the scanner and select the scan type."), this);
  LabelText->setObjectName(QStringLiteral("LabelText"));
  LabelText->setWordWrap(true);
  layout->addWidget(LabelText);
  auto* choices = new QHBoxLayout;
  BtnCastCylinders = NewChoiceButton(this, "BtnCastCylinders", "Cast+Cylinders", true);
  BtnCastSuperstructure = NewChoiceButton(this, "BtnCastSuperstructure", "Cast+Superstructure", true);
  BtnSuperstructure = NewChoiceButton(this, "BtnSuperstructure", "Superstructure", true);
  for (QPushButton* b : {BtnCastCylinders, BtnCastSuperstructure, BtnSuperstructure}) choices->addWidget(b);
  layout->addLayout(choices);
  auto* more = new QHBoxLayout;
  BtnMerge = NewChoiceButton(this, "BtnMerge", "Merge...", false);
  BtnExport = NewChoiceButton(this, "BtnExport", "Export...", false);
  BtnClear = NewChoiceButton(this, "BtnClear", "Clear", false);
  // Export and Clear are kept for a later use of the prompt.
  for (QPushButton* b : {BtnExport, BtnClear}) {
    b->hide();
    b->setEnabled(false);
  }
  more->addWidget(BtnMerge);
  more->addWidget(BtnExport);
  more->addWidget(BtnClear);
  more->addStretch(1);
  layout->addLayout(more);
  const QPushButton* order[] = {BtnCastCylinders, BtnCastSuperstructure, BtnSuperstructure, BtnMerge};
  // The position in order becomes the Choice value, so it has to match the list in showEvent; i is
  // captured by value because the loop variable is gone when a click arrives.
  for (int32_t i = 0; i < 4; ++i) connect(order[i], &QPushButton::clicked, this, [this, i] { Choose(i); });
  for (QPushButton* b : {BtnExport, BtnClear}) connect(b, &QPushButton::clicked, this, [this] { Choose(4); });
}

TImplantPromptTypeForm::~TImplantPromptTypeForm() = default;

void TImplantPromptTypeForm::HideCastSuperstructure() {
  BtnCastSuperstructure->hide();
  setFixedWidth(397);
}

// Choice is stored before done, because the caller reads it as soon as the dialog has returned.
void TImplantPromptTypeForm::Choose(int32_t choice) {
  Choice = choice;
  done(mrOk);
}

void TImplantPromptTypeForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  QPushButton* preferred[] = {BtnCastCylinders, BtnCastSuperstructure, BtnSuperstructure, BtnMerge};
  // A number outside 0 to 3, or a button that is hidden, leaves the focus where Qt puts it.
  if (PreferredChoice >= 0 && PreferredChoice < 4) {
    QPushButton* b = preferred[PreferredChoice];
    if (b->isVisible() && b->isEnabled()) b->setFocus();
  }
}
