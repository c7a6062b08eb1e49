#pragma once
// A closed cylinder or truncated cone, optionally with its top edge rounded
// (up to a single apex), built in a frame with the axis along +Z and placed
// along Normal from Origin, the centre of the bottom disc. The polygon
// around the axis stays within Precision of the true circle. Not an
// operation component: it carries its model, message and gauge itself.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"
#include "platform/Reflection.h"

class TSysModel;
class TGauge;
class TSysVertex;

class TqeCreateCylinderComponentA : public TPersistent {
  WB_CLASS(TqeCreateCylinderComponentA, TPersistent)
  TqeCreateCylinderComponentA() = default;

  // Replaces all of Model by the cylinder: 0; -1 with the reason in
  // MessageString (also shown through the message sink), Model then cleared.
  int32_t Execute();

  const std::string& GetMessageString() const { return MessageString; }

  TGauge* Gauge = nullptr;
  bool Selection = false;
  float CylinderHeight = 8.0f;
  float CylinderDiameterTop = 6.0f;
  float CylinderDiameterBottom = 6.0f;
  int32_t CylinderSlices = 1;
  bool FilletCylinder = false;
  float FilletRadius = 1.0f;
  float Precision = 0.01f;

  TSysModel* Model = nullptr;
  TVector3f Normal{1, 0, 0};
  TVector3f Origin{0, 0, 0};

  static void DeclareProperties(TPropertyTable<TqeCreateCylinderComponentA>& p) {
    WB_FIELD(Selection);
    WB_PROPERTY_RO(MessageString);
    WB_FIELD(CylinderHeight);
    WB_FIELD(CylinderDiameterTop);
    WB_FIELD(CylinderDiameterBottom);
    WB_FIELD(CylinderSlices);
    WB_FIELD(FilletCylinder);
    WB_FIELD(FilletRadius);
    WB_FIELD(Precision);
  }

  // The figures of the last build, for callers and tests: segments around
  // the axis, levels along it, the start angle of the rounding (radians)
  // and whether it ended in an apex.
  int32_t Segments = 0;
  int32_t Levels = 0;
  double StartAngle = 0;
  bool EndsInApex = false;

 private:
  void Build();
  void CloseRing(const std::vector<TSysVertex*>& Ring, float NormalZ, float Diameter);

  std::string MessageString;
};
