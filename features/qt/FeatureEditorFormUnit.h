#pragma once
// The common frame of the editors of feature objects: the editor's controls
// above OK, Cancel and Apply. At every show the editor fills its controls
// from the feature; OK and Apply copy them back and rebuild the feature.

#include "features/qt/BaseFeatureFormUnit.h"

class QPushButton;
class QWidget;
class TFeature;

class TFeatureEditorForm : public TBaseFeatureForm {
  Q_OBJECT
 public:
  explicit TFeatureEditorForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // When Apply is enabled as OK, else as Cancel.
  void AcceptForm() override;
  void CancelForm() override { BtnCancelClick(); }
  // Editors call it when a setting changes.
  virtual void SetApplyEnabled(bool value);

  // With a feature: its settings copied and the feature rebuilt; closes;
  // then the feature's accepted event; the view redrawn.
  virtual void BtnOKClick();
  // With a feature: the controls refilled from it and copied back, so the
  // feature keeps its own values; closes; the view redrawn.
  virtual void BtnCancelClick();
  // With a feature: its settings copied and the feature rebuilt.
  virtual void BtnApplyClick();

  // The editor's own controls go here.
  QWidget* ClientPanel = nullptr;
  QPushButton* BtnOK = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnApply = nullptr;

 protected:
  void FormShow() override;
  // The edited feature as a feature object; null when none.
  TFeature* FeatureObject() const;
  // Rebuilds the edited feature through its interface.
  void RebuildThroughInterface();
  // What Cancel does to a feature: its values back into the controls and
  // from there into the feature.
  virtual void RevertFeature();
  void CallEditAccepted();
  // Once the editor has closed: what it drew in the view (balls, planes,
  // previews) goes and the result shows now, not at the view's next repaint.
  void RedrawClosedDocument();
};
