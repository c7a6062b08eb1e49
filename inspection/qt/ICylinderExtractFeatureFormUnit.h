#pragma once
// The "Cylinder extraction" inspection feature: a circular cylinder (axis,
// radius and how far the points reach along the axis) fitted to the
// selected area of the inspected model, for a bore or a peg, searched from
// a grid of start directions or started from a reference plane, line or
// cylinder feature. Drawn as a translucent open cylinder with its axis and
// two end bands; a later cylinder or an angle measure reads its axis.

#include <cstdint>
#include <memory>

#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class TqeCylinder;
class TvoSelectionHandlerComponentA;

class TICylinderExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TICylinderExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TICylinderExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TICylinderExtractFeatureForm() override;

  // The plane, line or cylinder feature of "Expand from reference".
  TObject* RefFeatureForm1_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TICylinderExtractFeatureForm>& p) { WB_FIELD(RefFeatureForm1_SAVELINK); }

  // The last fit in the linked model's own coordinates; all zero after a
  // failed one.
  float CylinderRadius = 0;
  TVector3f CylinderAxisPoint{};
  TVector3f CylinderAxis{};
  TVector3f CylinderEndMax{};
  TVector3f CylinderEndMin{};

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void DrawForPick() override;
  // A plane, line or cylinder feature becomes the reference (in place of
  // the one before); other items are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;

  void BtnClearCylinderRefClick();
  void ComboBoxExtractionMethodChange();
  // Fits by the method the combo box shows; 0 with a result, non-zero
  // otherwise (the results are then zero).
  int32_t FitCylinder();
  // The start values and settings of the method shown, from the reference
  // for "Expand from reference"; false without a reference there.
  bool PrepareCylinder(TqeCylinder& cylinder);
  void DrawCylinder();

  QGroupBox* GroupBoxCylinderRef = nullptr;
  QLabel* LabelCylinderRef = nullptr;
  QPushButton* BtnClearCylinderRef = nullptr;
  QGroupBox* GroupBoxExtractionMethod = nullptr;
  QComboBox* ComboBoxExtractionMethod = nullptr;
  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ClearResults();
};

void RegisterCylinderExtractForm();
