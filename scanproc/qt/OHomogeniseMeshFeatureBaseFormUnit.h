#pragma once
// The editor of the homogenise-mesh feature: how even the mesh is before and
// after (areas, side lengths, corner angles), the method and a tab of
// settings per method. On a small mesh a changed setting applies at once;
// otherwise the preview goes back to the input until Apply. The optimiser
// runs here step by step ("Reset", "Step"), drawing where it is.

#include <cstdint>
#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TOHomogeniseMeshFeature;
class TPBNumEdit;
class TPBSpinEdit;
class TSysModel;
class TvoGroup;
class TwyOptimiseMeshComponentA;

class TOHomogeniseMeshFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  // Below this many facets of the input a changed setting applies at once.
  static constexpr int32_t kApplyAtOnceFacets = 1000;

  explicit TOHomogeniseMeshFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOHomogeniseMeshFeatureBaseForm() override;

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void OpenGLDraw(int32_t mode) override;
  // Apply disabled, then the "After" blocks of the output.
  void BtnApplyClick() override;

  // A setting (Method false) or the method (true) changed.
  void SettingChanged(bool method);
  // A new optimiser on a fresh copy of the input, at its first vertex.
  void BtnResetClick();
  // "Step count" steps of the optimiser.
  void BtnStepClick();
  // The "After" blocks of the output with six decimals.
  void BtnStatClick();
  TwyOptimiseMeshComponentA* Optimiser() const { return FOptimiser.get(); }

  TvoGroup* GroupAnalyse = nullptr;
  QLabel* LabelAreaBefore = nullptr;
  QLabel* LabelAreaAfter = nullptr;
  QLabel* LabelEdgeBefore = nullptr;
  QLabel* LabelEdgeAfter = nullptr;
  QLabel* LabelAngleBefore = nullptr;
  QLabel* LabelAngleAfter = nullptr;
  QPlainTextEdit* MemoOtherData = nullptr;
  QComboBox* ComboBoxMethod = nullptr;
  QTabWidget* PageControl = nullptr;
  TPBNumEdit* EditSplitMaxEdgeLength = nullptr;
  TPBNumEdit* EditSplitMinEdgeLength = nullptr;
  TPBNumEdit* EditSplitMaxNormalChange = nullptr;
  TPBNumEdit* EditSplitMaxGeometryChange = nullptr;
  TPBNumEdit* EditSwapMaxNormalChange = nullptr;
  TPBNumEdit* EditSmoothMaxNormalChange = nullptr;
  TPBSpinEdit* EditSmoothIterations = nullptr;
  TPBNumEdit* EditSmoothFactor = nullptr;
  TPBNumEdit* EditReTriangulatePointDistance = nullptr;
  TvoGroup* GroupDebug = nullptr;
  QCheckBox* ChBoxShowGraphics = nullptr;
  TPBSpinEdit* EditStepCount = nullptr;
  QPushButton* BtnReset = nullptr;
  QPushButton* BtnStep = nullptr;
  QPushButton* BtnStat = nullptr;

 protected:
  void FormShow() override;
  TOHomogeniseMeshFeature* Feature() const;

 private:
  // The three blocks of Model into the memo and the row labels.
  void AddBlocks(TSysModel* model, bool after, int32_t decimals);
  void ResetPreview();
  std::unique_ptr<TwyOptimiseMeshComponentA> FOptimiser;
};

void RegisterHomogeniseMeshEditor();
