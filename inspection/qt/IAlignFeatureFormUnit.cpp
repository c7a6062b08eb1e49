/*
 * Carries a transform along neighbouring alignments and writes it to the models. RunAlignment
 * fixes the order: fetch the base, let the compute step set the result, then apply it. That step
 * can use ComposeResultTransform, or work on the matrix from StartMatrix and hand it to
 * SetResultFromMatrix. TakeBaseTransform reads the previous sibling's ResultTransform as it
 * stands, so the earlier alignment must be up to date first.
 */
#include "inspection/qt/IAlignFeatureFormUnit.h"

#include <utility>

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/math/ibQuaternion.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TIAlignFeatureForm);

TIAlignFeatureForm::TIAlignFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window),
      BaseTransform(std::make_unique<TObjectTransform>()),
      OwnTransform(std::make_unique<TObjectTransform>()),
      ResultTransform(std::make_unique<TObjectTransform>()) {
  // An alignment draws nothing of its own to show or hide.
  if (TFeatureMenuItem* visible = GetPopupMenu().Find("PopupMenuMR_Visible")) {
    visible->Enabled = false;
    visible->Visible = false;
  }
}

TIAlignFeatureForm::~TIAlignFeatureForm() = default;

void RegisterAlignFormCreator(const std::string& className,
                              std::function<std::unique_ptr<TIAlignFeatureForm>(TAssyForm* document)> make) {
  // The maker is moved into the registered function, which keeps it for later calls.
  RegisterFeatureClass(className, [className, make = std::move(make)](TAssyForm* document) -> std::unique_ptr<TObject> {
    std::unique_ptr<TIAlignFeatureForm> form = make(document);
    form->setObjectName(QString::fromStdString(InspectionFormName(className)));
    return form;
  });
}

TIAlignFeatureForm* AlignFormOf(TFeatureTreeItem* item) {
  return item ? dynamic_cast<TIAlignFeatureForm*>(item->GetData()) : nullptr;
}

void TIAlignFeatureForm::TakeBaseTransform() {
  TFeatureTreeItem* previous = FTreeItem ? FTreeItem->GetPrevSibling() : nullptr;
  if (!previous) return;
  if (TIAlignFeatureForm* align = AlignFormOf(previous))
    BaseTransform->Assign(*align->ResultTransform);
  else
    BaseTransform->Reset();
}

// The parts are combined separately, not as a matrix product, so the base rotation does not turn
// the own translation: (10, 0, 0) and (0, 5, 0) give (10, 5, 0) whatever the base rotation is.
void TIAlignFeatureForm::ComposeResultTransform() {
  ResultTransform->Rotation = QuaternionMultiply(BaseTransform->Rotation, OwnTransform->Rotation);
  ResultTransform->Translation = VectorAdd3f(BaseTransform->Translation, OwnTransform->Translation);
  const TVector3f& b = BaseTransform->Scale;
  const TVector3f& o = OwnTransform->Scale;
  ResultTransform->Scale = MakeVector3f(b.X * o.X, b.Y * o.Y, b.Z * o.Z);
}

TMatrix4x4f TIAlignFeatureForm::StartMatrix() const {
  TMatrix4x4f own{}, base{};
  OwnTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, own);
  BaseTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, base);
  // The order matters: with column vectors the right-hand factor acts first, and swapping the two
  // changes the placement as soon as a rotation is involved.
  return MatrixMultiply4x4f(own, base);
}

void TIAlignFeatureForm::SetResultFromMatrix(const TMatrix4x4f& m) {
  // GetMatrix(false, true) holds the rotation transposed; SetFromMatrix
  // undoes that with Transpose.
  ResultTransform->SetFromMatrix(m, /*Transpose=*/true);
}

void TIAlignFeatureForm::ApplyResultTransform() {
  // LinkedModel is called only once a linked item is known to exist.
  if (TSysModel* model = LinkedModelItem() ? LinkedModel() : nullptr) model->Transform->Assign(*ResultTransform);
  if (SelectionModel) SelectionModel->Transform->Assign(*ResultTransform);
}

TIFeatureForm* TIAlignFeatureForm::LiveInspectionForm(const TObject* data) const {
  if (!data || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    // The loop has no count to stop at; the first null item marks the end of the document's list.
    if (!item) return nullptr;
    if (item->GetData() == data) return dynamic_cast<TIFeatureForm*>(item->GetData());
  }
}

void TIAlignFeatureForm::RunAlignment(bool unconditional, const char* failureFormat,
                                      const std::function<void()>& compute) {
  if (!unconditional && AnInputNeedsRebuild()) return;
  try {
    BeginRebuild(4);
    TakeBaseTransform();
    compute();
    // Reached only when compute returns normally, so a failed computation leaves the models alone,
    // although BaseTransform has already been replaced.
    ApplyResultTransform();
    EndRebuild(4);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    // Only the Exception type is handled here; anything else thrown by compute passes on to the
    // caller.
    SetRebuildSucceeded(false);
    ShowMessageWide(Format(failureFormat, {e.Message()}));
  }
}
