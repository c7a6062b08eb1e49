#pragma once
// The editor of the repair-mesh feature: one row per repair step with its
// check box, the faults the input has and, after Apply, how many of them the
// rebuild removed. The ticked boxes always form a leading run, since the
// feature runs the first N steps.

#include <array>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QLabel;
class TORepairMeshFeature;
class TvoGroup;

class TORepairMeshFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  static constexpr int kRows = 9;

  explicit TORepairMeshFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // Copy and rebuild, then each removed label from the output's counts.
  void BtnApplyClick() override;
  // Row Index (0 based) was clicked: the boxes above follow a tick, the
  // boxes below follow a clear.
  void CheckBoxClick(int index);
  void GroupSettingsCollapse();

  TvoGroup* GroupSettings = nullptr;
  std::array<QCheckBox*, kRows> chbox{};
  std::array<QLabel*, kRows> lblFound{};
  std::array<QLabel*, kRows> lblRemoved{};

 protected:
  // Theme on the first show, the inherited show, then the input's counts.
  void FormShow() override;

 private:
  TORepairMeshFeature* Feature() const;
};

void RegisterRepairMeshEditor();
