#pragma once
// Asks how the shell step goes on when the intersection cut lies above the
// faceplate: adjust the cut (1) or ignore it (2).

#include <QDialog>
#include <QSize>

#include "platform/ObjectRoot.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QToolButton;
class TAssemblyForm;

class TEKSkinLoftOptimizationInfoForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TEKSkinLoftOptimizationInfoForm(QWidget* parent = nullptr);
  ~TEKSkinLoftOptimizationInfoForm() override;

  QFrame* Panel = nullptr;
  QLabel* Image = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QToolButton* BtnAdjust = nullptr;
  QToolButton* BtnIgnore = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// Shows the form modally, translated through Document when given, and
// answers its result: 1 adjust, 2 ignore (also when closed otherwise).
int ShowLoftOptimizationInfo(TAssemblyForm* document);

// What the information forms of the skin share: a dialog that stays on top
// without border icons, centred on the screen when shown, and a picture
// button (glyph above its caption) that closes it with Result.
// The dialog gets Size and a lowered panel filling it, with the information
// picture at its top left.
void SetUpSkinInfoDialog(QDialog& dialog, const char* name, const char* captionKeyword, QSize size, QFrame*& panel,
                         QLabel*& image);
// A text line at the height Y, right of the picture.
QLabel* NewSkinInfoLine(QWidget* parent, const char* name, const char* text, const char* keyword, int y, int width);
QToolButton* NewSkinInfoButton(QWidget* parent, const char* name, const char* text, const char* picture,
                               const char* keyword, int result, QDialog& dialog);
void CentreOnScreen(QDialog& dialog);
// Enter and Return press the focused button, else Button (the default one).
bool PressDefaultButton(QKeyEvent* event, QToolButton* button);
// The dialog is translated when it is also a TObject.
int ExecSkinInfoDialog(QDialog& dialog, TAssemblyForm* document);
