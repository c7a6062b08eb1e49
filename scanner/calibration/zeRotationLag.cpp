// The rotation-axis lag.

#include "scanner/calibration/zeRotationLag.h"

#include "platform/Reflection.h"

WB_REGISTER_CLASS(TzeRotationLag);
