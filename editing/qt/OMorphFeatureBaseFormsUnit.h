#pragma once
// The editors of the morph and warp features: the linked destination node,
// a track bar that blends the output between the input (0) and the result
// (100), and the picks in the view (the morph's two match points or marked
// vertices, the warp's guide pairs).

#include <cstdint>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TOMorphFeature;
class TOWarpFeature;
class TPBNumEdit;
class TvoGroup;

class TOMorphFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOMorphFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void FeatureFormShown() override;
  // Rebuilds, then shows the full result and the time it took.
  void BtnApplyClick() override;
  // Before the morph: the first click's hits set the input's and then the
  // destination's match point. After it: a left click marks the corner of
  // the hit output facet nearest to the hit, whose arrows are then drawn.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // The output at the track bar's blend, with its fold (and intersection)
  // count.
  void TntTrackBarMorphChange();
  void BtnAddLinkClick();
  // Both match points cleared: the next clicks pick them again.
  void TntButtonClearClick();
  // "Clear Vectors": no vertex marked.
  void Button2Click();
  // One pick for the ray from Origin along Direction, with the button.
  void PickAlong(TMouseButton button, const TVector3f& origin, const TVector3f& direction);

  QPushButton* TntButtonClear = nullptr;
  TvoGroup* voGroup1 = nullptr;  // NOLINT(readability-identifier-naming)
  QListWidget* ListBoxFeatureLinks = nullptr;
  QPushButton* BtnAddLink = nullptr;
  QCheckBox* TntCheckBoxPreregister = nullptr;
  QSlider* TntTrackBarMorph = nullptr;
  TPBNumEdit* PBNumEditErrorAngle = nullptr;
  QPushButton* Button2 = nullptr;
  QCheckBox* chkboxShowIntersections = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* TntLabel8 = nullptr;
  QLabel* TntLabel3 = nullptr;

 protected:
  void FormShow() override;
  TOMorphFeature* Feature() const;
};

class TOWarpFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOWarpFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  void FeatureFormShown() override;
  // Left: the hit on the output sets the source of the next pair, then the
  // hit on the destination its target. Right: removes the pair whose source
  // lies within 1.0 of the hit on the output. A pick past the last pair the
  // feature holds is refused with a message.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // One green arrow per complete pair.
  void OpenGLDraw(int32_t mode) override;

  void TntTrackBarWarpChange();
  // "Clear Vectors": no pair left.
  void Button2Click();
  void PickAlong(TMouseButton button, const TVector3f& origin, const TVector3f& direction);

  TvoGroup* GroupSettings = nullptr;
  QListWidget* ListBoxFeatureLinks = nullptr;
  QSlider* TntTrackBarWarp = nullptr;
  QLabel* TntLabel7 = nullptr;
  QPushButton* Button2 = nullptr;

 protected:
  void FormShow() override;
  TOWarpFeature* Feature() const;
};

void RegisterMorphFeatureEditors();
