#pragma once
// The feature alignment: the linked model placed by pairs of corresponding
// features, own features extracted on this alignment's model (slots 1 to 3)
// and target features extracted on another (slots 4 to 6); slot i and slot
// i + 3 are pair i. "Plane-plane" lays one, two or three plane pairs onto
// one another; "Axis and contours" puts a line onto the target line and
// slides and turns the model along and about it until two target contours
// (spline extractions) fit its surface best.

#include <array>
#include <cstdint>

#include "inspection/qt/IAlignFeatureFormUnit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

constexpr int32_t kFeatureAlignSlots = 6;

class TIFeatureAlignFeatureForm : public TIAlignFeatureForm {
  Q_OBJECT
  WB_CLASS(TIFeatureAlignFeatureForm, TIAlignFeatureForm)

 public:
  explicit TIFeatureAlignFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TIFeatureAlignFeatureForm() override;

  // The form of slot I (0 to 5) while it is still in the document; null
  // for an empty slot.
  TIFeatureForm* Slot(int32_t i) const;

  void Rebuild() override;
  // Extractions of kinds 39 to 42 only: one on this form's model toggles in
  // the own slots, one on another model in the target slots; a full group
  // takes nothing more.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // The tree file's re-adding into the own (first) or target (second)
  // slots, whatever model the feature is on.
  void ToggleFirstListFeature(TFeatureTreeItem* item);
  void ToggleSecondListFeature(TFeatureTreeItem* item);
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void ComboBoxFeatureAlignmentMethodChange();
  void BtnClearFeatureAlignmentRefClick();

  QGroupBox* GroupBoxAlignmentMethod = nullptr;
  QComboBox* ComboBoxFeatureAlignmentMethod = nullptr;
  QGroupBox* GroupBoxPlanePlane = nullptr;
  QLabel* LabelPlanePlaneInfo1 = nullptr;
  QLabel* LabelPlanePlaneInfo2 = nullptr;
  QGroupBox* GroupBoxDistanceReferences = nullptr;
  QListWidget* ListBoxFeatureAlignmentRefForm = nullptr;
  QPushButton* BtnClearFeatureAlignmentRef = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // Toggles Item's form in slots First .. First + 2.
  void ToggleInGroup(TFeatureTreeItem* item, int32_t first);
  void ShowSlotsInList();
  void Highlight(THighLightType value);
  // The slots' forms' data, compared with the document's items before use.
  std::array<TObject*, kFeatureAlignSlots> FeatureSlots{};
};

void RegisterFeatureAlignForm();
