#pragma once
// The editor of the spline-fit feature: the template node that supplies the
// reference curve (linked by dropping its tree item on the feature, or by
// "Add" on the model node selected in the tree) and the list of its spline
// names, of which the selected one becomes the curve on Apply or OK.

#include <cstdint>

#include "features/qt/OFeatureBaseFormUnit.h"

class QListWidget;
class QPushButton;
class TOSplineFitFeature;
class TvoGroup;

class TOSplineFitFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOSplineFitFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void FeatureFormShown() override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void BtnApplyClick() override;
  void BtnOKClick() override;
  // Links the document's candidate, when it offers one; the spline names
  // are refilled in every case.
  void BtnAddLinkTemplateClick();
  // The template's spline names.
  void FillSplineNames();

  TvoGroup* GroupLinks = nullptr;
  QListWidget* ListBoxFeatureLinkTemplate = nullptr;
  QPushButton* BtnAddLinkTemplate = nullptr;
  QListWidget* ListReferenceSpline = nullptr;

 protected:
  TOSplineFitFeature* Feature() const;

 private:
  void TakeSelectedSpline();
};

void RegisterSplineFitFeatureEditor();
