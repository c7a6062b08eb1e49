#pragma once
// An axis lag: how far the reported position of a moving scanner axis is
// off per unit of the axis's speed. Holds the two measurements a lag is
// computed from, the result and its calibration items. The calibration
// component applies Lag to measured axis positions.

#include <pugixml.hpp>

#include "platform/ClassIdentity.h"

class TXMLHandler;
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
  double A1 = 0, A2 = 0, B1 = 0, B2 = 0;
  double Lag = 0;
  double LagStdDev = 0;

  // Version 200 and Lag, both required. A failed read changes nothing; a
  // good one makes the lag valid.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node);
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const;
};
