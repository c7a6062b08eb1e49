#pragma once
// The small dialog in which the text of an annotation is typed. It opens
// just above and left of the mouse cursor with the edit focused; Enter
// accepts, Escape and Cancel give up, and clicking elsewhere (the dialog
// losing the focus) gives up as well.

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class TSysObjectAnnotation;
class QLineEdit;
class QPushButton;

class TqeAnnotationForm : public QDialog {
  Q_OBJECT
 public:
  explicit TqeAnnotationForm(QWidget* parent = nullptr);

  // Runs the dialog modally: mrOk (Enter or "&Ok"), mrIgnore (Escape),
  // mrCancel ("&Cancel" or the focus lost). With a script installed the
  // script answers instead, without a window.
  int ShowModal();
  using TScript = std::function<int(TqeAnnotationForm& dialog)>;
  // Tests and batch runs answer the dialog through this; empty removes it.
  static void SetScript(TScript script);
  std::string Text() const;
  void SetText(const std::string& text);
  void ClearText();
  // Escape and closing the window end the dialog with mrIgnore.
  void reject() override;

  QLabel* LabelAnnotation = nullptr;
  QLineEdit* EditAnnotation = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnOk = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void CheckLeft();
  void WaitForOpeningClick();
  bool FBeenActive = false;
  bool FOpeningClick = false;
};

// Callers treat Escape like Cancel: only OK with a text changes anything.
inline bool AnnotationTextAccepted(int modalResult, const std::string& text) {
  return modalResult == 1 && !text.empty();
}

// Runs the dialog and answers the accepted text, empty when it was not
// accepted; the edit is cleared afterwards.
std::string AskAnnotationText(TqeAnnotationForm& dialog);
// Runs the dialog on the annotation's text and sets the accepted one;
// whether the text was replaced. The edit is cleared afterwards.
bool EditAnnotationText(TqeAnnotationForm& dialog, TSysObjectAnnotation& annotation);
