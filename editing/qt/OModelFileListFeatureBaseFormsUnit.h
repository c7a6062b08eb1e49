#pragma once
// The editors of the average-model and teeth-registration features: a list
// of model files with Add, Delete and Clear (also the Insert and Delete
// keys), the figures of the last rebuild, and for the average a blend of the
// output between the input and the mean. The teeth editor picks one arch
// point per file in the view and shows the colour scale docked right.

#include <cstdint>
#include <string>
#include <vector>

#include "features/qt/ModelFilesDialogQt.h"
#include "features/qt/OFeatureBaseFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class QCheckBox;
class QKeyEvent;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class TOAverageModelFeature;
class TOModelFileListFeature;
class TOTeethRegisterFeature;
class TPBNumEdit;
class TvoGroup;

class TOModelFileListFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOModelFileListFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // The lines go into the feature's list, and back.
  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;

  // The chosen files are appended; answers how many.
  virtual int32_t TntButtonAddClick();
  // The selected lines go, from the last to the first.
  virtual void TntButtonDeleteClick();
  virtual void TntButtonClearClick();
  // "List count: %d".
  void UpdateCount();
  std::vector<std::string> Lines() const;

  QListWidget* TntListBox1 = nullptr;
  QPushButton* TntButtonAdd = nullptr;
  QPushButton* TntButtonDelete = nullptr;
  QPushButton* TntButtonClear = nullptr;
  QLabel* TntLabel2 = nullptr;
  QLabel* TntLabel3 = nullptr;

 protected:
  // Insert adds, Delete deletes.
  void keyPressEvent(QKeyEvent* event) override;
  void FormShow() override;
  // The list with its buttons, for the descendant's settings group.
  QWidget* NewListPanel(QWidget* parent);
  TOModelFileListFeature* ListFeature() const;
  // The list and the count, from Lines.
  void ShowLines(const std::vector<std::string>& lines);
};

class TOAverageModelFeatureBaseForm : public TOModelFileListFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOAverageModelFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  void CopySettingsToFeature() override;
  void GetSettingsFromFeature() override;
  // Rebuilds, then the time and the files that failed, counted from the
  // list's lines.
  void BtnApplyClick() override;
  void TntTrackBarMorphChange();

  TvoGroup* GroupSettings = nullptr;
  QCheckBox* TntCheckBoxPreregister = nullptr;
  QSlider* TntTrackBarMorph = nullptr;
  TPBNumEdit* PBNumEditErrorAngle = nullptr;
  QLabel* TntLabel4 = nullptr;

 protected:
  TOAverageModelFeature* Feature() const;
};

class TOTeethRegisterFeatureBaseForm : public TOModelFileListFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOTeethRegisterFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // Rebuilds, then the time and the mean error in micrometres.
  void BtnApplyClick() override;
  // Every file gets a point (at the origin until picked); the output shows
  // the input again.
  int32_t TntButtonAddClick() override;
  // A line's point goes with it.
  void TntButtonDeleteClick() override;
  void TntButtonClearClick() override;
  // The form ends 72 pixels below the settings group, folded or not.
  void voGroupSettingsCollapse();  // NOLINT(readability-identifier-naming)
  // A left click on the output places the point of the first selected
  // line; anything else goes to the colour scale.
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  // The point of the first selected line for a ray; false for a miss.
  bool PickAlong(const TVector3f& origin, const TVector3f& direction);
  void OpenGLDraw(int32_t mode) override;

  TvoGroup* voGroupSettings = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* TntLabel1 = nullptr;

 protected:
  // The height rule of the settings group holds from the first show.
  void FormShow() override;
  TOTeethRegisterFeature* Feature() const;

 private:
  void ShowInputAgain();
};

void RegisterModelFileListEditors();
