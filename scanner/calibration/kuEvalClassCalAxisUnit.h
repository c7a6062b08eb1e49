#pragma once
// The least-squares refinements behind TkuCalibrationComponentA::CalibrateAxis:
// one evaluation class per calibration method, each fitting one part of the
// calibration (a lag, the swing and linear axes, laser 0's plane, the scan
// head's position) so that points measured on a calibration object made of
// planes lie on the planes found in its reference points.
//
// Every residual is a signed point-plane distance clamped to the class's
// ResidualClamp, one per evaluation point assigned to a plane, in list order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/ijOptimizationUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "meshops/ecPlaneExtractionComponentA.h"

class TkuCalibrationComponentA;
class TSysVertexList;
class TStringList;
class TzeLagBaseUnit;

// Points below this height lie on the object table or its holder, not on
// the calibration object.
constexpr float kCalibrationObjectMinY = 12.0f;

class TEvalClassCalAxis : public TLMEvaluationClass {
 public:
  TEvalClassCalAxis(TkuCalibrationComponentA& calibration, std::string name);
  ~TEvalClassCalAxis() override;

  TkuCalibrationComponentA* Calibration;  // not owned
  double ResidualClamp = 1.0;
  TSysVertexList* Points = nullptr;         // the evaluation points; not owned
  std::vector<TecPlane>* Planes = nullptr;  // the extraction's planes; not owned
  std::unique_ptr<TijOptimization> Optimization;
  std::string Name;

  void ComputeResiduals(const TParameterVector& params, TResiduals& residuals) override { Evaluate(params, residuals); }
  virtual void Evaluate(const TParameterVector& params, TResiduals& residuals) = 0;
  // Delete the points that do not define the reference planes / are not fitted.
  virtual void SelectReferencePoints(TSysVertexList& list);
  virtual void SelectEvaluationPoints(TSysVertexList& list);
  // Runs the fit and answers the residuals' standard deviation.
  virtual double Optimize() = 0;
  virtual void ResetParameters() {}
  // The list becomes the evaluation points: one residual of weight 1 per
  // point assigned to a plane (Tag >= 0).
  virtual void SetPoints(TSysVertexList& list);
  virtual void Apply() {}
  virtual void Report(TStringList& lines, std::string& summary);

 protected:
  // A fresh optimiser from Start with the given settings; answers the fit.
  TParameterVector RunOptimizer(const TParameterVector& start, double step, int32_t maxIterations);
  double Clamp(double r) const;
  TecPlaneExtractionComponentA& Extraction() const;
  const TecPlane& PlaneOf(int32_t tag) const;
  // Per plane, the evaluation points assigned to it as they stand.
  std::vector<std::vector<TSysVertex*>> AssignedPoints() const;
};

// Methods 4 and 5: the rotation lag or the linear lag.
class TEvalClassCalLag : public TEvalClassCalAxis {
 public:
  TEvalClassCalLag(TkuCalibrationComponentA& calibration, std::string name, int32_t lagAxis);

  TzeLagBaseUnit* LagModel;  // not owned
  int32_t LagAxis;           // 0 rotation, 1 linear
  double ReferenceValue = 0;

  void Evaluate(const TParameterVector& params, TResiduals& residuals) override;
  void SelectReferencePoints(TSysVertexList& list) override;
  void SelectEvaluationPoints(TSysVertexList& list) override;
  double Optimize() override;
  void ResetParameters() override;
  void Report(TStringList& lines, std::string& summary) override;

 private:
  bool optimized_ = false;
};

// Method 8: the swing and the linear axis together.
class TEvalClassCalSwingAndLinear : public TEvalClassCalAxis {
 public:
  TEvalClassCalSwingAndLinear(TkuCalibrationComponentA& calibration, std::string name);

  void Evaluate(const TParameterVector& params, TResiduals& residuals) override;
  void SelectReferencePoints(TSysVertexList& list) override;
  void SelectEvaluationPoints(TSysVertexList& list) override;
  double Optimize() override;
  void ResetParameters() override;
  void Report(TStringList& lines, std::string& summary) override;

 private:
  void SetAxisParameters(const TParameterVector& params);
};

// Method 10: laser 0's plane.
class TEvalClassLaser : public TEvalClassCalAxis {
 public:
  TEvalClassLaser(TkuCalibrationComponentA& calibration, std::string name);

  int32_t LaserIndex = 0;

  void Evaluate(const TParameterVector& params, TResiduals& residuals) override;
  double Optimize() override;
};

// Method 11: the scan head's position, a rigid transform of every scanner
// point; the object's top plane is held at the height it was measured at.
class TEvalScanHeadPos : public TEvalClassCalAxis {
 public:
  TEvalScanHeadPos(TkuCalibrationComponentA& calibration, std::string name);

  TVector3d Offset{};
  TVector3d Angles{};  // about X, Y, Z
  double StandardError = 0;
  double TopPlaneHeight = 0;
  bool UseTopPlane = true;

  void Evaluate(const TParameterVector& params, TResiduals& residuals) override;
  double Optimize() override;
  void ResetParameters() override;
  // Carries the transform into every valid laser and camera.
  void Apply() override;
  void Report(TStringList& lines, std::string& summary) override;

  // The rigid transform of Angles and Offset.
  static TMatrix4x4d Transform(const TVector3d& offset, const TVector3d& angles);

 protected:
  // The work model's points through M and the axes, the planes refitted to
  // them and the pinned top plane; each plane point's Value is then its
  // signed distance from its plane.
  void MapAndRefit(const TParameterVector& params);
  int32_t TopPlane() const;
  double MeasureTopPlaneHeight() const;
  virtual const char* SummaryOffsetLabel() const { return " ScanHeadffset"; }

 private:
  int32_t topPlane_ = 0;
};

// Method 12: the scan head's position by a gauge block of known size.
class TEvalClassCalRotationUsingGaugeBlock : public TEvalScanHeadPos {
 public:
  TEvalClassCalRotationUsingGaugeBlock(TkuCalibrationComponentA& calibration, std::string name);

  double GaugeSize = 10.3;
  int32_t GaugePlane1 = -1, GaugePlane2 = -1;

  void Evaluate(const TParameterVector& params, TResiduals& residuals) override;
  void SelectReferencePoints(TSysVertexList& list) override;
  void SelectEvaluationPoints(TSysVertexList& list) override;
  double Optimize() override;

 protected:
  const char* SummaryOffsetLabel() const override { return " ScanHeadOffset"; }

 private:
  void ChooseGaugePlanes();
};

// Per plane, how many points of List lie within Distance of it and of no
// other plane (at or above kCalibrationObjectMinY); each point's Tag becomes
// its plane or -1. With Map a point's position is its scanner point carried
// to object coordinates at its axis position. A plane with 1 to 199 points
// keeps none: so few points say more about a stray reflection than about
// the face. Raises "No points scanned in one of the planes." for a missing
// or empty list.
std::vector<int32_t> AssignCalibrationPointsToPlanes(TkuCalibrationComponentA& calibration, TSysVertexList* list,
                                                     const std::vector<TecPlane>& planes, double distance, bool map);
