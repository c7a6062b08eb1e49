/*
 * Registers the source features' base class, whose own methods are inline.
 */
#include "features/SFeatureUnit.h"

WB_REGISTER_CLASS(TSFeature);
