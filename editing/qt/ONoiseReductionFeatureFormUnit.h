#pragma once
// The noise-reduction operation form: the feature that finds the stray
// points of the point cloud flowing through its place in the tree. While it
// shows, the noise is red and counted and the threshold bar recolours at
// once; the points go only with the rebuild that OK runs, and with every
// hidden rebuild after it. A form read from a tree file removes them too.

#include <string>

#include "editing/ONoiseReductionOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class TPBNumEdit;

class TONoiseReductionFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TONoiseReductionFeatureForm, TOFeatureForm)

 public:
  explicit TONoiseReductionFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TONoiseReductionFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // Removes on this rebuild and the later ones, then clears the figures the
  // preview left on the points.
  void BtnOKClick() override;

  void ComboBoxMethodChange();
  // Recolours by the new threshold without a run.
  void ScrollBar2Change();
  // The experimental resampling on local patches, straight on the output.
  void BtnUpdateClick();
  // Colours the output's points and shows their count.
  void ShowNoise();

  TNoiseReductionSettings Settings() const;
  TONoiseReductionOperation& Operation() { return FOperation; }
  bool RemoveOnRebuild = false;
  int32_t NoiseCount() const { return FOperation.NoiseCount(); }

  QComboBox* ComboBoxMethod = nullptr;
  TPBNumEdit* EditPointClusterDist = nullptr;
  QLabel* LabelPointClusterDist = nullptr;
  QScrollBar* ScrollBar2 = nullptr;
  QLabel* LabelThreshold = nullptr;
  TPBNumEdit* EditNeighbourhoodSize = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QPushButton* BtnUpdate = nullptr;

 protected:
  void FormShow() override;

 private:
  void UpdateThresholdLabel();
  void RedrawOutput();

  TONoiseReductionOperation FOperation;
};

// Makes the form known to the document's factory and its record (kind
// afONoiseReduct) to the tree file.
void RegisterNoiseReductionForm();
