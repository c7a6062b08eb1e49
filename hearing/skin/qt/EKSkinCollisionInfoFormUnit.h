#pragma once
// Asks how the workflow goes on when placed components collide with each
// other or with the shell: transform them (1), carve (2) or ignore (3).

#include <QDialog>

#include "platform/ObjectRoot.h"

class QFrame;
class QKeyEvent;
class QLabel;
class QToolButton;
class TAssemblyForm;

class TEKSkinCollisionInfoForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TEKSkinCollisionInfoForm(QWidget* parent = nullptr);
  ~TEKSkinCollisionInfoForm() override;

  // Hides Auto Carve and closes the gap it leaves: the two other buttons
  // move towards each other by half its width.
  void FormShow();

  QFrame* Panel = nullptr;
  QLabel* Image = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QToolButton* BtnTransform = nullptr;
  QToolButton* BtnAutoCarve = nullptr;
  QToolButton* BtnIgnore = nullptr;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
};

// Shows the form modally (Auto Carve enabled by AutoCarveEnabled, though
// never in sight), translated through Document when given, and answers its
// result: 1 transform, 3 ignore, 2 when closed otherwise.
int ShowCollisionInfo(bool autoCarveEnabled, TAssemblyForm* document);
