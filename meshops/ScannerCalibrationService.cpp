/*
 * Keeps one process-wide loader pointer: registration overwrites it, so the last loader wins, and
 * the getter returns it only when it is not null.
 */
#include "meshops/ScannerCalibrationService.h"

#include "platform/Exceptions.h"

namespace {
constinit TScannerCalibrationLoader gLoader = nullptr;
}  // namespace

void RegisterScannerCalibrationLoader(TScannerCalibrationLoader Loader) { gLoader = Loader; }

TScannerCalibrationLoader ScannerCalibrationLoader() {
  if (gLoader == nullptr)
    throw Exception("Reading a scanner calibration needs the scanner's calibration loader, and none is registered.");
  return gLoader;
}
