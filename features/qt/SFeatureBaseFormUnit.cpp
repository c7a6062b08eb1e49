#include "features/qt/SFeatureBaseFormUnit.h"
