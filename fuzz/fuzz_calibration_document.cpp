// Fuzz target of the scanner's "Calibrations" document: the input is the
// document text as the scan server sends it, read into a calibration that
// already holds one (so that the copy the reader works on starts from real
// models). Whatever was read is then written back and read again, and the
// coordinate maps and camera geometry run on it. The reader may refuse its
// input with one of the system's exceptions; anything else (a crash, an
// out-of-bounds read, a foreign exception) is a fault.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "foundation/persistence/XMLUtilUnit.h"
#include "scanner/calibration/kuCalibrationComponentA.h"

namespace {

// Refusals of the maps (a camera without a laser, a bad line number) are
// fine; they are exceptions of the system.
template <class F>
void Refusable(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

void Exercise(TkuCalibrationComponentA& c) {
  TVector3d q, back, d, p;
  for (uint8_t set = 0; set < 4; ++set) {
    const TScanAxisPosition pos{0.7f, 12.5f, -0.3f, set};
    c.ScannerToObject({10, -20, 30}, pos, q);
    c.ObjectToScanner(q, pos, back);
    Refusable([&] { c.LinearPositionForPoint(q, set % 3, pos); });
  }
  TMatrix4x4f m;
  c.ScannerToObjectMatrix({0.2f, -3, 0.1f, 0}, m);
  c.ObjectToScannerMatrix({0.2f, -3, 0.1f, 0}, m);
  c.RotationDerivative({1, 2, 3}, {}, d);
  c.SwingDerivative({1, 2, 3}, {}, d);
  for (int32_t k = 0; k < 3; ++k) Refusable([&] { c.GetRotationAxis(k, d, p); });
  for (int32_t i = 0; i < c.CameraCount(); ++i) {
    if (!c.CameraModels[static_cast<size_t>(i)]->Valid) continue;
    Refusable([&] {
      TVector2d pixel;
      c.ScannerPointToImage({-100, 5, 7}, i, pixel);
      for (int32_t laser = 0; laser < c.LaserCount(); ++laser) c.ImageToScanner(pixel, i, p, laser);
    });
  }
}

// A calibration with one camera and one laser, made once.
const TkuCalibrationComponentA& Start() {
  static const TkuCalibrationComponentA* start = [] {
    auto* c = new TkuCalibrationComponentA();
    c->CameraModels[0]->LaserUsedForCalibration = 0;
    c->CameraModels[0]->SetValid(true);
    c->LaserModels[0]->SetD(100);
    c->LaserModels[0]->Valid = true;
    return c;
  }();
  return *start;
}

std::string DocumentText(const TkuCalibrationComponentA& c) {
  TXMLHandler h;
  c.WriteToXML(h);
  return h.SaveToXML();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TkuCalibrationComponentA c(Start());
  TXMLHandler input;
  if (!input.LoadFromXML(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  const std::string before = DocumentText(c);
  try {
    c.ReadFromXML(input);
  } catch (const std::exception&) {
    // A refused document leaves the calibration as it was.
    if (DocumentText(c) != before) std::abort();
  }
  Exercise(c);

  TXMLHandler written;
  written.LoadFromXML(DocumentText(c));
  TkuCalibrationComponentA again;
  Refusable([&] { again.ReadFromXML(written); });
  Exercise(again);
  return 0;
}
