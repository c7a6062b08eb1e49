#pragma once
// The editor of the spline edit feature ("Spline Edit"): the curves of the
// feature's output model in a list, the current curve's name, type, tube,
// colours and flags, buttons that add, delete, copy and reverse curves, and
// a "Preview Cut" button that shows the cut along the current curve while it
// is held. Clicks in the view go to the feature's curve edit component.
//
// Cancel puts back the curves the output had when the editor was shown, so
// that curves accepted with OK on earlier visits stay.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureBaseFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TOSplineEditFeature;
class TPBNumEdit;
class TSysModel;
class TSysSpline;
class TSysSplineList;

class TOSplineEditFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOSplineEditFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOSplineEditFeatureBaseForm() override;

  void GetSettingsFromFeature() override;
  void CopySettingsToFeature() override;
  void BtnApplyClick() override;
  void BtnCancelClick() override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  void TntListBox1MouseDown();
  // Key is the key code (46 the Delete key).
  void TntListBox1KeyDown(int32_t key);
  void TntButtonAddClick();
  void TntButtonDeleteClick();
  void TntButtonCopyClick();
  void TntButtonSwapClick();
  void TntBitBtn1Click();
  void TntBitBtn2Click();
  void TntBitBtn3Click();
  void TntButtonPreviewCutMouseDown();
  void TntButtonPreviewCutMouseUp();

  // The index of the current curve in the output's list.
  int32_t CurrentIndex() const { return FCurrent; }
  // The current curve; nil when there is none.
  TSysSpline* CurrentSpline() const;

  QGroupBox* GroupBoxSettings = nullptr;
  QListWidget* TntListBox1 = nullptr;
  QLabel* TntLabelLength = nullptr;
  TPBNumEdit* PBNumEdit1 = nullptr;
  TPBNumEdit* PBNumEdit2 = nullptr;
  TPBNumEdit* PBNumEdit3 = nullptr;
  TPBNumEdit* PBNumEditPointSize = nullptr;
  QLineEdit* TntEdit1 = nullptr;
  QComboBox* TntComboBox1 = nullptr;
  QCheckBox* TntCheckBoxPointsVisible = nullptr;
  QCheckBox* TntCheckBoxRoundEnds = nullptr;
  QCheckBox* TntCheckBoxUseVertexColor = nullptr;
  QCheckBox* TntCheckBoxHighlightFirst = nullptr;
  QCheckBox* TntCheckBoxSplineVisible = nullptr;
  QPushButton* TntButtonAdd = nullptr;
  QPushButton* TntButtonDelete = nullptr;
  QPushButton* TntButtonCopy = nullptr;
  QGroupBox* GroupBoxColor = nullptr;
  QPushButton* TntBitBtn1 = nullptr;
  QPushButton* TntBitBtn2 = nullptr;
  QPushButton* TntBitBtn3 = nullptr;
  QGroupBox* GroupBoxGeneral = nullptr;
  TPBNumEdit* PBNumEditDrag = nullptr;
  QCheckBox* TntCheckBoxClosed = nullptr;
  QPushButton* TntButtonSwap = nullptr;
  QPushButton* TntButtonPreviewCut = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;
  TOSplineEditFeature* Feature() const;
  TSysModel* Output() const;

 private:
  TSysSplineList* Splines() const;
  // A control changed by the user: into the current curve, and the view
  // redrawn.
  void ControlChanged();
  void ShowColors(const TSysSpline* spline);
  void Redraw();

  int32_t FCurrent = 0;
  // The output model as it was before a previewed cut; nil when none shows.
  std::unique_ptr<TSysModel> FBackup;
  // The output's curves when the editor was shown, for Cancel.
  std::unique_ptr<TSysSplineList> FShownSplines;
};

void RegisterSplineEditEditor();
