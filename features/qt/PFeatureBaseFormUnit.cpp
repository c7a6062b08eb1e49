/*
 * Runs the base's revert first, so the rebuild works from reverted values.
 */
#include "features/qt/PFeatureBaseFormUnit.h"

void TPFeatureBaseForm::RevertFeature() {
  TFeatureEditorForm::RevertFeature();
  RebuildThroughInterface();
}
