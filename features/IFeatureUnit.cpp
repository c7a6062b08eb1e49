#include "features/IFeatureUnit.h"

WB_REGISTER_CLASS(TIFeature);
