#include "features/OFeatureUnit.h"

WB_REGISTER_CLASS(TOFeature);
