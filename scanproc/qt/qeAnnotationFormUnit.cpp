#include "scanproc/qt/qeAnnotationFormUnit.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "geometry/qeSysObjectAnnotationUnit.h"
#include "platform/MessageSink.h"

TqeAnnotationForm::TqeAnnotationForm(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint) {
  setObjectName(QStringLiteral("qeAnnotationForm"));
  setWindowTitle(QStringLiteral("Annotation"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  LabelAnnotation = new QLabel(QStringLiteral("Annotation"), this);
  LabelAnnotation->setObjectName(QStringLiteral("LabelAnnotation"));
  EditAnnotation = new QLineEdit(this);
  EditAnnotation->setObjectName(QStringLiteral("EditAnnotation"));
  EditAnnotation->setMinimumWidth(180);
  layout->addWidget(LabelAnnotation);
  layout->addWidget(EditAnnotation);
  auto* buttons = new QHBoxLayout();
  BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnOk = new QPushButton(QStringLiteral("&Ok"), this);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  // Enter is the edit's, not a default button's.
  BtnCancel->setAutoDefault(false);
  BtnOk->setAutoDefault(false);
  buttons->addStretch(1);
  buttons->addWidget(BtnCancel);
  buttons->addWidget(BtnOk);
  layout->addLayout(buttons);
  connect(BtnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  connect(BtnOk, &QPushButton::clicked, this, [this] { done(mrOk); });
  connect(EditAnnotation, &QLineEdit::returnPressed, this, [this] { done(mrOk); });
}

namespace {
TqeAnnotationForm::TScript& Script() {
  static TqeAnnotationForm::TScript script;
  return script;
}
}  // namespace

void TqeAnnotationForm::SetScript(TScript script) { Script() = std::move(script); }

int TqeAnnotationForm::ShowModal() {
  if (const TScript script = Script()) return script(*this);
  return exec();
}

std::string TqeAnnotationForm::Text() const { return EditAnnotation->text().toStdString(); }
void TqeAnnotationForm::SetText(const std::string& text) { EditAnnotation->setText(QString::fromStdString(text)); }
void TqeAnnotationForm::ClearText() { EditAnnotation->clear(); }

void TqeAnnotationForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  move(QCursor::pos() - QPoint(10, 10));
  FBeenActive = false;
  // Opened from a mouse press, the button is still down: that click is not
  // over yet, and what it does to the activation is not the user leaving.
  FOpeningClick = QGuiApplication::mouseButtons() != Qt::NoButton;
  if (FOpeningClick) WaitForOpeningClick();
  activateWindow();
  EditAnnotation->setFocus();
}

// Escape reaches the dialog as a rejection.
void TqeAnnotationForm::reject() { done(mrIgnore); }

bool TqeAnnotationForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) FBeenActive = true;
  if (event->type() == QEvent::WindowDeactivate && isVisible()) CheckLeft();
  return QDialog::event(event);
}

// A click outside the dialog ends it as cancelled. The check waits a moment,
// for the activation may pass back and forth while windows open. Losing it
// counts only once the dialog has been active and the click that opened it
// is over.
void TqeAnnotationForm::CheckLeft() {
  QTimer::singleShot(100, this, [this] {
    if (isVisible() && !isActiveWindow() && FBeenActive && !FOpeningClick) done(mrCancel);
  });
}

// The release of the opening click, or the view it was made in, can hand
// the activation back to the main window: once the button is up and that
// has settled, the dialog takes the activation back.
void TqeAnnotationForm::WaitForOpeningClick() {
  QTimer::singleShot(20, this, [this] {
    if (!isVisible()) return;
    if (QGuiApplication::mouseButtons() != Qt::NoButton) return WaitForOpeningClick();
    QTimer::singleShot(100, this, [this] {
      FOpeningClick = false;
      if (isVisible() && !isActiveWindow()) activateWindow();
    });
  });
}

std::string AskAnnotationText(TqeAnnotationForm& dialog) {
  const int result = dialog.ShowModal();
  std::string text = dialog.Text();
  dialog.ClearText();
  return AnnotationTextAccepted(result, text) ? text : std::string();
}

bool EditAnnotationText(TqeAnnotationForm& dialog, TSysObjectAnnotation& annotation) {
  dialog.SetText(annotation.GetText());
  const std::string text = AskAnnotationText(dialog);
  if (text.empty()) return false;
  annotation.SetText(text);
  return true;
}
