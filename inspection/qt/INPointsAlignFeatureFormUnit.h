#pragma once
// The N-points alignment: the first point of each point extraction on the
// alignment's own model (the input points) fitted by iterative closest
// points onto the first point of each point extraction on other models
// (the reference points). Points come only from the tree: offering a point
// extraction adds it to its list, offering it again removes it. Each list
// holds at most kMaxAlignPoints forms, as many as the tree file keeps.

#include <cstdint>
#include <string>
#include <vector>

#include "inspection/qt/IAlignFeatureFormUnit.h"

class QCheckBox;
class QLabel;
class TIPointExtractFeatureForm;

constexpr int32_t kMaxAlignPoints = 20;

class TINPointsAlignFeatureForm : public TIAlignFeatureForm {
  Q_OBJECT
  WB_CLASS(TINPointsAlignFeatureForm, TIAlignFeatureForm)

 public:
  explicit TINPointsAlignFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TINPointsAlignFeatureForm() override;

  int32_t m_nInputPoints_SAVE = 0;      // NOLINT(readability-identifier-naming)
  int32_t m_nReferencePoints_SAVE = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TINPointsAlignFeatureForm>& p) {
    WB_FIELD(m_nInputPoints_SAVE);
    WB_FIELD(m_nReferencePoints_SAVE);
  }

  // The listed forms that are still in the document, in list order.
  std::vector<TIPointExtractFeatureForm*> InputPointForms() const;
  std::vector<TIPointExtractFeatureForm*> ReferencePointForms() const;

  void Rebuild() override;
  // A point extraction on this form's model goes to the input list, one on
  // another model to the reference list; other items are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // The tree file's re-adding: a point extraction toggled in that list,
  // whatever model it is on.
  void ToggleInputPoint(TFeatureTreeItem* item);
  void ToggleReferencePoint(TFeatureTreeItem* item);
  void ChBoxHidePointsClick();

  QLabel* LabelInputPoints = nullptr;
  QLabel* LabelRefPoints = nullptr;
  QCheckBox* ChBoxHidePoints = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  // Removes Item's form when listed, else appends it (refused with a
  // message when the list is full); the counts and labels follow.
  void Toggle(std::vector<TObject*>& list, TFeatureTreeItem* item, bool input);
  std::vector<TIPointExtractFeatureForm*> Live(const std::vector<TObject*>& list) const;
  void UpdateCounts();
  void Highlight(THighLightType value);
  // The point forms' data, compared with the document's items before use.
  std::vector<TObject*> FInputPoints;
  std::vector<TObject*> FReferencePoints;
};

void RegisterNPointsAlignForm();
