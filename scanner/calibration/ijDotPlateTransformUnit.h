#pragma once
// How a calibration dot plate was mounted: two tilt angles in degrees and
// two offsets, from which the plate's rotation is built. The calibration
// component keeps one per "Dot_plate" node of its document.

#include <memory>
#include <vector>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"

class TXMLHandler;

class TijDotPlateTransform : public TObject {
  WB_CLASS(TijDotPlateTransform, TObject)
 public:
  TijDotPlateTransform() = default;

  double RotX = 0;  // tilt about X, degrees
  double RotZ = 0;  // tilt about the tilted Z axis, degrees
  double XOffset = 0, ZOffset = 0;
  TMatrix3x3f Rotation{};  // zero until the first UpdateRotation

  // Three quarters of a turn about Y after the two tilts, in single precision.
  void UpdateRotation();
  // The four values are 0 unless Node exists, in which case all four are
  // required; the rotation is rebuilt. A failed read changes nothing.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;
};

using TijDotPlateTransformArray = std::vector<std::unique_ptr<TijDotPlateTransform>>;
