/*
 * Builds a fixed-size question with picture buttons from the helpers it shares with the loft
 * dialog, and turns the button pressed into a number for the caller. The constructor lays out
 * three buttons; showing the dialog then takes the middle one away and centres the window.
 * ShowCollisionInfo is the way in: it makes the form on the stack, runs it through
 * ExecSkinInfoDialog and passes the result back.
 */
#include "hearing/skin/qt/EKSkinCollisionInfoFormUnit.h"

#include <QFrame>
#include <QToolButton>

#include "hearing/skin/qt/EKSkinLoftOptimizationInfoFormUnit.h"
#include "platform/MessageSink.h"

TEKSkinCollisionInfoForm::TEKSkinCollisionInfoForm(QWidget* parent) : QDialog(parent) {
  SetUpSkinInfoDialog(*this, "EKSkinCollisionInfoForm", "!Ostrava_CollisionsInfo_Caption", {600, 160}, Panel, Image);
  Label1 = NewSkinInfoLine(Panel, "Label1",
                           "A collision has been detected between one or more components with each other or",
                           "!Ostrava_CollisionsInfo_str1", 14, 530);
  Label2 = NewSkinInfoLine(Panel, "Label2", "with the shell. What do you want to do (Transformation is recomented)?",
                           "!Ostrava_CollisionsInfo_str2", 32, 530);
  BtnTransform = NewSkinInfoButton(Panel, "BtnTransform", "Transform", "images\\Ostrava\\CollisionInfo_Transform.bmp",
                                   "!Ostrava_CollisionsInfo_BtnTransform", mrOk, *this);
  BtnTransform->setGeometry(40, 66, 170, 76);
  BtnAutoCarve = NewSkinInfoButton(Panel, "BtnAutoCarve", "Auto Carve", "images\\Ostrava\\CollisionInfo_AutoCarve.bmp",
                                   "!Ostrava_CollisionsInfo_BtnAutoCarve", mrCancel, *this);
  BtnAutoCarve->setGeometry(215, 66, 170, 76);
  // Ignore has a result of its own, 3, so the caller can tell it from Escape, which comes back as
  // 2.
  BtnIgnore =
      NewSkinInfoButton(Panel, "BtnIgnore", "Ignore (not recomented)", "images\\Ostrava\\CollisionInfo_Ignore.bmp",
                        "!Ostrava_CollisionsInfo_BtnIgnore", mrAbort, *this);
  BtnIgnore->setGeometry(390, 66, 170, 76);
  BtnTransform->setFocus();
}

TEKSkinCollisionInfoForm::~TEKSkinCollisionInfoForm() = default;

void TEKSkinCollisionInfoForm::FormShow() {
  // Only once: a second show must not move the buttons again.
  if (BtnAutoCarve->isHidden()) return;
  BtnAutoCarve->hide();
  // With the geometry from the constructor half is 85: Transform goes from x 40 to 125 and Ignore
  // from 390 to 305. They then stand 10 apart, with 125 free on either side of the 600 wide
  // dialog.
  const int half = BtnAutoCarve->width() / 2;
  BtnTransform->move(BtnTransform->x() + half, BtnTransform->y());
  BtnIgnore->move(BtnIgnore->x() - half, BtnIgnore->y());
}

void TEKSkinCollisionInfoForm::keyPressEvent(QKeyEvent* event) {
  if (PressDefaultButton(event, BtnTransform)) return;
  QDialog::keyPressEvent(event);
}

void TEKSkinCollisionInfoForm::showEvent(QShowEvent* event) {
  FormShow();
  CentreOnScreen(*this);
  QDialog::showEvent(event);
}

int ShowCollisionInfo(bool autoCarveEnabled, TAssemblyForm* document) {
  TEKSkinCollisionInfoForm form;
  form.BtnAutoCarve->setEnabled(autoCarveEnabled);
  return ExecSkinInfoDialog(form, document);
}
