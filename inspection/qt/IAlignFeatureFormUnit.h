#pragma once
// The base of the alignment forms of the inspection tree. An alignment
// places its linked model node's model in another frame by setting the
// model's object transform; the mesh is never changed. Alignments of one
// folder are chained: each starts (BaseTransform) where the previous sibling
// alignment ended (its ResultTransform), from the identity after an item of
// another kind. OwnTransform is the alignment's own increment.

#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "inspection/qt/IFeatureFormUnit.h"

class TAssyForm;
class TObjectTransform;

class TIAlignFeatureForm : public TIFeatureForm {
  Q_OBJECT
  WB_CLASS(TIAlignFeatureForm, TIFeatureForm)

 public:
  explicit TIAlignFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TIAlignFeatureForm() override;

  std::unique_ptr<TObjectTransform> BaseTransform;
  std::unique_ptr<TObjectTransform> OwnTransform;
  std::unique_ptr<TObjectTransform> ResultTransform;

  // BaseTransform from the previous sibling: its result when it is an
  // alignment, the identity when it is another kind; kept without one.
  void TakeBaseTransform();
  // ResultTransform := base rotation x own rotation, summed translations,
  // componentwise scales.
  void ComposeResultTransform();
  // OwnTransform x BaseTransform as a 4 x 4 placement (row-major, column
  // vectors): the base applied first.
  TMatrix4x4f StartMatrix() const;
  // ResultTransform from a rigid placement (unit scale).
  void SetResultFromMatrix(const TMatrix4x4f& m);
  // The linked model and the working model, where there is one, take
  // ResultTransform.
  void ApplyResultTransform();

 protected:
  // The inspection form Data is while it is still an item's data in the
  // document; null otherwise. Compared, never followed, until found: a form
  // deleted since leaves a stale pointer.
  TIFeatureForm* LiveInspectionForm(const TObject* data) const;

  // The rebuild frame every alignment shares: stops while an input still
  // needs its rebuild (unless Unconditional), brackets Compute, which sets
  // ResultTransform, by the rebuild calls, applies the result and marks the
  // rebuild done. A raised Exception clears the success flag and shows
  // FailureFormat with its text; the model keeps its placement.
  void RunAlignment(bool unconditional, const char* failureFormat, const std::function<void()>& compute);
};

// Registers an alignment form class by name with the document's factory.
void RegisterAlignFormCreator(const std::string& className,
                              std::function<std::unique_ptr<TIAlignFeatureForm>(TAssyForm* document)> make);
template <class F>
void RegisterAlignFormClass(const char* className) {
  RegisterAlignFormCreator(className, [](TAssyForm* document) { return std::make_unique<F>(document); });
}

// Whether Item's data is an alignment form.
TIAlignFeatureForm* AlignFormOf(TFeatureTreeItem* item);
