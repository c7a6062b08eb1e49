/*
 * Registers the class; its constructor stands inline in the header.
 */
#include "features/PFeatureUnit.h"

WB_REGISTER_CLASS(TPFeature);
