#pragma once
// The "Line extraction" inspection feature: the straight edge between two
// faces of the inspected model, found from the vertices selected on both
// faces or as the line common to two plane extraction features (then drawn
// over the stretch both planes' outlines reach). The angle measure and the
// feature alignment read its line.

#include <cstdint>
#include <memory>

#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

class QGroupBox;
class QLabel;
class TecLineExtractionComponentA;
class TRadioGroup;
class TvoSelectionHandlerComponentA;

class TILineExtractFeatureForm : public TIFeatureExtractionFeatureForm {
  Q_OBJECT
  WB_CLASS(TILineExtractFeatureForm, TIFeatureExtractionFeatureForm)

 public:
  explicit TILineExtractFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TILineExtractFeatureForm() override;

  // The two plane features of "Plane-plane intersection".
  TObject* RefFeatureForm1_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  TObject* RefFeatureForm2_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TILineExtractFeatureForm>& p) {
    WB_FIELD(RefFeatureForm1_SAVELINK);
    WB_FIELD(RefFeatureForm2_SAVELINK);
  }

  // 0 "Selection", 1 "Plane-plane intersection".
  uint8_t MethodCode = 0;
  // The line in the linked model's own coordinates: start, end minus start.
  TVector3f LineStart{};
  TVector3f LineVector{};
  // The stretch both reference planes cover, when Clipped.
  bool Clipped = false;
  TVector3f ClippedStart{};
  TVector3f ClippedEnd{};

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void DrawForPick() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void AddFeatureLink(TFeatureTreeItem* item) override;

  void RadioGroupExtractMethodClick();
  void DrawLine();
  // The references as plane forms; null when missing or stale.
  TIFeatureForm* Reference1() const { return FindForm(RefFeatureForm1_SAVELINK); }
  TIFeatureForm* Reference2() const { return FindForm(RefFeatureForm2_SAVELINK); }

  TRadioGroup* RadioGroupExtractMethod = nullptr;
  QGroupBox* GroupBoxLineStraightness = nullptr;
  QLabel* LabelLineStraightness = nullptr;
  TvoSelectionHandlerComponentA* voSelectionHandlerComponentA1 = nullptr;    // NOLINT(readability-identifier-naming)
  std::unique_ptr<TecLineExtractionComponentA> ecLineExtractionComponentA1;  // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  bool PrepareComponent();
  bool ClipLineToPlanes(float maxDistance);
  void ShowStraightness();
  TIFeatureForm* FindForm(TObject* link) const;
  void SetReferencesHighlight(THighLightType value);
};

void RegisterLineExtractForm();
