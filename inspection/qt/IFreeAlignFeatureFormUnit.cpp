/*
 * Turns each motion event of the device into a small move and turn of OwnTransform, then rebuilds
 * the alignment and redraws, so that the model follows the hand. MouseDown only flips the flag
 * that SpaceBallMotion tests first. OwnTransform is the state that the parts share: motion adds to
 * it, and the tree-file block writes it as eight floats and assigns it back on reading.
 */
#include "inspection/qt/IFreeAlignFeatureFormUnit.h"

#include <QTabWidget>
#include <cmath>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "foundation/math/ibQuaternion.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "platform/ByteIO.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TIFreeAlignFeatureForm);

TIFreeAlignFeatureForm::TIFreeAlignFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIAlignFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Free alignment"));
  PageControl1->setCurrentWidget(TabSheetSettings);
  KeyNewControls("IFreeAlignFeatureForm");
}

TIFreeAlignFeatureForm::~TIFreeAlignFeatureForm() = default;

void TIFreeAlignFeatureForm::Rebuild() {
  RunAlignment(/*unconditional=*/true, "Unable to rebuild free alignment (%s)", [this] { ComposeResultTransform(); });
}

void TIFreeAlignFeatureForm::FormShow() {
  TIAlignFeatureForm::FormShow();
  Rebuild();
  Redraw();
}

void TIFreeAlignFeatureForm::MouseDown(TMouseButton button, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  if (button == mbRight) MotionPaused = !MotionPaused;
}

TMatrix3x3f TIFreeAlignFeatureForm::EyeToModel() const {
  TwyOpenGLWindowComponentA* view = View();
  if (!view || !view->Camera || !view->ObjectTransform) return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  return view->EyeToModelRotation();
}

bool TIFreeAlignFeatureForm::SpaceBallMotion(float tx, float ty, float tz, float rx, float ry, float rz,
                                             float /*period*/) {
  if (MotionPaused) return false;
  const TMatrix3x3f v = EyeToModel();
  // With the identity as the frame, tx = 10 moves the model by 0.03 * 10 * 0.2 = 0.06 along X, and
  // ty = 10 moves it by 0.04 along Y.
  const TVector3f move = VectorScale3f(VectorTransform3x3f({0.03f * tx, 0.02f * ty, -0.03f * tz}, v), 0.2f);
  const TVector3f turn = VectorTransform3x3f({rx, ry, -rz}, v);
  const float length = VectorLength3f(turn);
  // A zero turn has no axis: scaling it by 1 / 0 would put NaN into the rotation, and each later
  // product would keep it.
  if (length > 0) {
    // The direction is the axis and the length gives the angle: a turn of (0, 0, 50) becomes -0.05
    // radians about Z.
    const TQuaternion step = QuaternionFromAxisAngle(VectorScale3f(turn, 1.0f / length), -length * 0.001f);
    OwnTransform->Rotation = QuaternionMultiply(OwnTransform->Rotation, step);
  }
  OwnTransform->Translation = VectorAdd3f(OwnTransform->Translation, move);
  Rebuild();
  Redraw();
  return true;
}

// ---- Tree-file record and registration

namespace {

TInspectionRecordBlock FreeAlignBlock() {
  TInspectionRecordBlock block;
  // The hand-steered increment is what the rebuild cannot recompute.
  block.Write = [](TIFeatureForm& form, const TTreeFileWriteContext&) {
    std::vector<uint8_t> bytes;
    auto* align = dynamic_cast<TIFreeAlignFeatureForm*>(&form);
    if (!align) return bytes;
    const TObjectTransform& t = *align->OwnTransform;
    TByteWriter out(bytes);
    // The order must match the reads below. Only Scale.X is stored, since the reader spreads one
    // value over the three axes.
    for (float v : {t.Rotation.X, t.Rotation.Y, t.Rotation.Z, t.Rotation.W, t.Translation.X, t.Translation.Y,
                    t.Translation.Z, t.Scale.X})
      out.WriteF32(v);
    out.Flush();
    return bytes;
  };
  block.Read = [](TIFeatureForm& form, std::span<const uint8_t> bytes) {
    auto* align = dynamic_cast<TIFreeAlignFeatureForm*>(&form);
    if (!align) return;
    TByteReader in(bytes);
    // Filled completely before Assign, so OwnTransform takes the stored increment in one step.
    TObjectTransform t;
    t.Rotation.X = in.ReadF32();
    t.Rotation.Y = in.ReadF32();
    t.Rotation.Z = in.ReadF32();
    t.Rotation.W = in.ReadF32();
    t.Translation.X = in.ReadF32();
    t.Translation.Y = in.ReadF32();
    t.Translation.Z = in.ReadF32();
    const float scale = in.ReadF32();
    t.Scale = MakeVector3f(scale, scale, scale);
    align->OwnTransform->Assign(t);
  };
  // The model node is linked without the form as its dependant.
  block.ModelNodeDependant = false;
  return block;
}

}  // namespace

void RegisterFreeAlignForm() {
  RegisterAlignFormClass<TIFreeAlignFeatureForm>("TIFreeAlignFeatureForm");
  RegisterTreeFileKind(afIFreeAlign, InspectionAlignmentRecord(afIFreeAlign, FreeAlignBlock()));
}
