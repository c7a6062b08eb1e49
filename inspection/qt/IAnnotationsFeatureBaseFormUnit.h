#pragma once
// The editor of the annotations: Add places a new annotation with the memo's
// text where the next click meets the shown models; the list selects and
// deletes them; a Shift-drag moves the selected annotation's label; other
// clicks drag the anchors.

#include <cstdint>

#include "inspection/qt/IFeatureBaseFormUnit.h"

class QCheckBox;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TIAnnotationsFeature;
class TvoGroup;

class TIAnnotationsFeatureBaseForm : public TIFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TIAnnotationsFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);

  // The list box shows the annotations in order, the feature's selection
  // selected; Delete and Clear only while there are annotations.
  void FillList();
  // The feature's selection from the list box: the last selected item in
  // list order wins. Answers the selected index (-1 for none).
  int32_t SyncSelection();
  void ListBoxAnnotationItemsClick();
  void btnDeleteClick();
  void BtnClearClick();
  void ChBoxAlwaysDisplayClick();
  void GroupAnnotationCollapse();

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;

  TvoGroup* GroupAnnotation = nullptr;
  QToolButton* BtnAdd = nullptr;
  QPlainTextEdit* MemoAnnotationText = nullptr;
  TvoGroup* GroupList = nullptr;
  QListWidget* ListBoxAnnotationItems = nullptr;
  QPushButton* btnDelete = nullptr;
  QPushButton* btnClear = nullptr;
  TvoGroup* GroupAdvanced = nullptr;
  QCheckBox* ChBoxAlwaysDisplay = nullptr;

 protected:
  void FormShow() override;
  TIAnnotationsFeature* AnnotationsFeature() const;

 private:
  void Redraw();
  // A new annotation where the click's ray meets the work model.
  void AddAt(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
};

void RegisterIAnnotationsFeatureEditor();
