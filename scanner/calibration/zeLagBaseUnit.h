#pragma once
// An axis lag: how far the reported position of a moving scanner axis is
// off per unit of the axis's speed. Holds the two measurements a lag is
// computed from, the result and its calibration items. The calibration
// component applies Lag to measured axis positions.

#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ClassIdentity.h"

class TXMLHandler;
class TStringList;
class TSysVertexList;

class TzeLagBaseUnit : public TObject {
  WB_CLASS(TzeLagBaseUnit, TObject)
 public:
  TzeLagBaseUnit() = default;

  bool Valid = true;
  double Velocity1 = 0, Velocity2 = 0;
  // The points of the two scans; not owned.
  TSysVertexList* Points1 = nullptr;
  TSysVertexList* Points2 = nullptr;
  // The face each scan was measured on, filled by Calibrate once a face
  // pair is found: A its normal's direction about the vertical axis
  // (radians from +x towards +z), B its place along scan 1's face normal
  // (mm). Both scans' faces are turned to face +x. 0 when no pair was found.
  double A1 = 0, A2 = 0, B1 = 0, B2 = 0;
  double Lag = 0;
  double LagStdDev = 0;
  // Why the last Calibrate answered -1; empty after a success. The report
  // ends with it.
  std::string MessageText;

  // The lag from the same flat target scanned in Points1 at Velocity1 and in
  // Points2 at Velocity2: 0, or -1 with the reason in MessageText when the
  // two speeds are equal (the lag would be infinite) or the scans hold no
  // matching pair of vertical faces. Lag is changed only on success. The
  // base has no measurement and answers -1.
  virtual int32_t Calibrate();
  virtual void WriteReport(TStringList& lines) const;

  // Version 200 and Lag, both required. A failed read changes nothing; a
  // good one makes the lag valid.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;

 protected:
  // The first vertical face of scan 1 (its normal within 0.05 of
  // horizontal) with a face of scan 2 whose normals agree beyond Threshold
  // (|N1 . N2|); false when there is none.
  bool FindFacePair(double threshold, TVector3d& p1, TVector3d& n1, TVector3d& p2, TVector3d& n2) const;
  // The checks both lags share before measuring: clears MessageText and the
  // face values, then false with the reason set when the speeds are equal
  // or FindFacePair finds no pair; true with A1, A2, B1 and B2 set.
  bool PrepareMeasurement(double threshold, TVector3d& p1, TVector3d& n1, TVector3d& p2, TVector3d& n2);
};
