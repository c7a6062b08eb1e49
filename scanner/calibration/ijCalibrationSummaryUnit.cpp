// The calibration summary.

#include "scanner/calibration/ijCalibrationSummaryUnit.h"

#include "platform/Reflection.h"

WB_REGISTER_CLASS(TijCalibrationSummary);
