#pragma once
// The laser model the scanner uses (calibration kind cmEpipolar): the plane
// of TkuLaserCalObjBase, optionally bent by a correction angle interpolated
// over the fan angle around the laser's position, so that the sheet becomes
// a slightly curved surface. The local sheet normals are kept in a table of
// 1000 entries over the tangent of the fan angle.

#include <array>

#include "scanner/calibration/kuLaserCalObjBaseUnit.h"

// One interpolation node: fan angle and correction angle (radians).
struct TLaserInterpolNode {
  float Angle = 0;
  float Correction = 0;
};
using TLaserInterpolArray = std::vector<TLaserInterpolNode>;

class TijLaserCalObj : public TkuLaserCalObjBase {
  WB_CLASS(TijLaserCalObj, TkuLaserCalObjBase)
 public:
  TijLaserCalObj();

  TLaserInterpolArray InterpolArray;
  TParameterVector InterpolStdDevs;
  int32_t InterpolArrayLength = 5;
  float TanStart = 0, TanEnd = 0;
  float InterpolStart = 0.85f, InterpolEnd = 1.0f;
  float InterpolStep = 0, InterpolInvStep = 0;
  double NormalTableScale = 0;
  // The second-order models' correction qc (angle - qm)^2.
  double QuadraticCoefficient = 0.0001;
  double QuadraticCentre = 0.78;

  // The base update, then the normal table.
  void Update() override;
  // The plane items, then (when an InterpolStart element exists) the nodes:
  // InterpolStart, InterpolEnd, InterpolArrayLength (at least 2) and
  // InterpolArray0 .. InterpolArray<n-1>. A failed read changes nothing.
  void ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) override;
  void WriteToXML(TXMLHandler& handler, pugi::xml_node node) const override;
  void IntersectLine(const TVector3d& p1, const TVector3d& p2, TVector2d& q) const override;
  void PlaneToSurface(const TVector2d& q, const TVector3d& toward, TVector3d& p) const override;
  void GetParameters(TParameterVector& v, int32_t index) const override;
  // Raises EInvalidArgument when V holds fewer than Index + ParameterCount values.
  void SetParameters(const TParameterVector& v, int32_t index) override;
  void SetStdDevs(const TParameterVector& v, int32_t index) override;
  int32_t ParameterCount() const override;
  void WriteReport(TStringList& lines, int32_t index) const override;
  void AppendParameterText(std::string& s) const override;
  // The Version element must hold 450: "ijLaserCalObj: Version of calibration
  // file is <text>, it should be 450"; a missing or non-numeric Version
  // raises EConvertError.
  void ReadVersionedXML(const TXMLHandler& handler, pugi::xml_node node) override;
  void WriteVersionedXML(TXMLHandler& handler, pugi::xml_node node) const override;
  TCalObj CalibrationKind() const override { return cmEpipolar; }
  void Reset() override;

  // Nodes evenly from Start to End, corrections 0.
  void SetInterpolRange(float start, float end);
  // The correction at a fan angle and its slope; the end nodes' values and
  // the end segments' slopes outside the range.
  double Interpolate(float angle, double& slope) const;
  void RebuildNormalTable();
  // The local sheet normal for the tangent of a fan angle.
  void LocalNormal(double tanFan, TVector3d& n) const;

 private:
  // The local normal computed without the table.
  TVector3d ComputeLocalNormal(double tanFan) const;
  bool IsBent() const { return PlaneModel >= lpmNonPlanar; }

  std::array<TVector3d, 1000> normalTable_{};
};
