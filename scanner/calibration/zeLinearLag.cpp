// The linear-axis lag.

#include "scanner/calibration/zeLinearLag.h"

#include "platform/Reflection.h"

WB_REGISTER_CLASS(TzeLinearLag);
