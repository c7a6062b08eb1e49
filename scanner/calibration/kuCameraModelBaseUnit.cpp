// The abstract camera: the shared fields and the base behaviour.

#include "scanner/calibration/kuCameraModelBaseUnit.h"

#include "platform/Exceptions.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TkuCameraModelBase);

int32_t TkuCameraModelBase::ParameterCount() const { return 0; }

int32_t TkuCameraModelBase::ExtrinsicParameterCount() const {
  return Optimize && (ParameterSet == 1 || ParameterSet == 2) ? 6 : 0;
}

int32_t TkuCameraModelBase::GetHeight() const { return Height; }
int32_t TkuCameraModelBase::GetWidth() const { return Width; }
void TkuCameraModelBase::SetHeight(int32_t value) { Height = value; }
void TkuCameraModelBase::SetWidth(int32_t value) { Width = value; }
double TkuCameraModelBase::GetPixelSizeX() const { return PixelSizeX; }
double TkuCameraModelBase::GetPixelSizeY() const { return PixelSizeY; }
void TkuCameraModelBase::SetPixelSizeX(double value) { PixelSizeX = value; }
void TkuCameraModelBase::SetPixelSizeY(double value) { PixelSizeY = value; }

void TkuCameraModelBase::ReadFromXML(const TXMLHandler&, pugi::xml_node) {
  throw Exception("Calibration files of type .xml are not supported for this calibration method.");
}

void TkuCameraModelBase::WriteToXML(TXMLHandler&, pugi::xml_node) const {
  throw Exception("Calibration files of type .xml are not supported for this calibration method.");
}

void TkuCameraModelBase::GetParameters(TParameterVector&, int32_t) const {}
bool TkuCameraModelBase::SetParameters(const TParameterVector&, int32_t) { return false; }
void TkuCameraModelBase::SetFocalLength(double) {}
void TkuCameraModelBase::SetExtrinsic(const TVector3d&, double, double, double) {}

void TkuCameraModelBase::GetExtrinsic(TVector3d& t, double& rotX, double& rotY, double& rotZ) const {
  // Nothing is known of a pose here; the outputs still get defined values.
  t = {};
  rotX = rotY = rotZ = 0;
}

void TkuCameraModelBase::SetImageFormat(int32_t height, int32_t width, float pixelSizeX, float pixelSizeY) {
  SetHeight(height);
  SetWidth(width);
  SetPixelSizeX(pixelSizeX);
  SetPixelSizeY(pixelSizeY);
}

void TkuCameraModelBase::ResetLensDistortion() {}

void TkuCameraModelBase::SetCachedVector(const TVector3d& v, int32_t tag) {
  CachedVector = v;
  CacheTag = tag;
  CacheValid = true;
}

void TkuCameraModelBase::SetValid(bool value) {
  Valid = value;
  CacheValid = false;
}
