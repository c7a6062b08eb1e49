#pragma once
// The scanning edition's die selection: the user places one marker on each
// die of a dental cast that is to be scanned, and each marker is labelled
// "Die " with its number. Between scans the form shows the request to
// insert the next die instead.

#include <functional>

#include "inspection/qt/IFeatureBaseFormUnit.h"

class QLabel;
class QPushButton;
class TIAnnotationsFeature;
class TvoGroup;

class TIAnnotationsPelvaraFeatureBaseForm : public TIFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TIAnnotationsPelvaraFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // The die selection when Select is true, the insert request otherwise.
  void ShowDieSelection(bool select);

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void BtnCancelClick() override;

  void BtnClearClick();
  // "C&lear" only while there are markers.
  void UpdateButtons();
  void GroupInfoCollapse();

  TvoGroup* GroupSelectDie = nullptr;
  QLabel* ImageSelectDie = nullptr;
  QLabel* LabelSelect1 = nullptr;
  QLabel* LabelSelect2 = nullptr;
  QPushButton* BtnClear = nullptr;
  TvoGroup* GroupInsertDie = nullptr;
  QLabel* LabelInsert1 = nullptr;
  QLabel* ImageInsertDie = nullptr;
  QLabel* LabelInsert2 = nullptr;

  // After Cancel; the scanning workflow sets it.
  std::function<void()> OnCancel;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  TIAnnotationsFeature* Feature() const;
  bool Selecting() const;
  void Redraw();
};

void RegisterAnnotationsPelvaraFeatureEditor();
