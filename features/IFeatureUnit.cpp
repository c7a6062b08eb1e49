/*
 * Registers the class and hands ShowForm straight to the inherited version.
 */
#include "features/IFeatureUnit.h"

WB_REGISTER_CLASS(TIFeature);

IFeatureEditor* TIFeature::ShowForm() { return TFeature::ShowForm(); }
