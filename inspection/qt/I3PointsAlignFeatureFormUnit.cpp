/*
 * Adds a window title and a factory registration to the alignment base class; chaining and
 * applying transforms are inherited, and no placement is computed here.
 */
#include "inspection/qt/I3PointsAlignFeatureFormUnit.h"

#include "features/AssyFormUnit.h"

WB_REGISTER_CLASS(TI3PointsAlignFeatureForm);

TI3PointsAlignFeatureForm::TI3PointsAlignFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIAlignFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("3-point alignment"));
}

TI3PointsAlignFeatureForm::~TI3PointsAlignFeatureForm() = default;

// No file code: not stored with the tree.
void Register3PointsAlignForm() { RegisterAlignFormClass<TI3PointsAlignFeatureForm>("TI3PointsAlignFeatureForm"); }
