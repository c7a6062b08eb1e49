#pragma once
// The "Advanced" dialog of the electronics placement step, opened modally by
// the transform form's Advanced button: the shell thickness. A changed value
// goes to the skin's "Shell Feature" (never below its minimum) and, 0.02 mm
// more, to the wall thickness of "Shell Inner Surface"; the transform form
// then hides and the skin goes back to the electronics placement step (7)
// so that the steps after it are built with the new wall.

#include <QDialog>

class QHideEvent;
class QPushButton;
class QShowEvent;
class TOShellFeature;
class TOTransformFeatureForm;
class TPBNumEdit;
class QWidget;

class TAdvancedInitialPlacementForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAdvancedInitialPlacementForm(TOTransformFeatureForm* owner);

  static constexpr float kInnerSurfaceExtra = 0.02f;
  static constexpr unsigned kElectronicsStep = 7;

  TOTransformFeatureForm* Owner() const { return FOwner; }

  TPBNumEdit* EditShellThickness = nullptr;
  QPushButton* BtnOK = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The skin's shell feature and the inner-surface form; both nil outside
  // the hearing-shell skin or when either is missing.
  bool SkinObjects(TOShellFeature*& shell, QWidget*& innerSurface) const;

  TOTransformFeatureForm* FOwner;
};

// The dialog the transform form's Advanced button made; nil before.
TAdvancedInitialPlacementForm* AdvancedInitialPlacementDialogOf(const TOTransformFeatureForm& form);
// Makes the transform form's Advanced button open this dialog.
void RegisterAdvancedInitialPlacement();
