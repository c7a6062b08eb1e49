#include "scanner/calibration/kuEvalClassCalAxisUnit.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/PointerList.h"
#include "platform/StringList.h"
#include "scanner/calibration/kuCalibrationComponentA.h"

namespace {

const TCalibData* CalibOf(const TSysVertex* v) {
  if (v->Data == nullptr || v->Data->Kind() != vdkCalibData) return nullptr;
  return static_cast<const TCalibData*>(v->Data.Get());
}

double SignedDistance(const TVector3d& p, const TecPlane& plane) {
  return plane.Normal.X * (p.X - plane.Point.X) + plane.Normal.Y * (p.Y - plane.Point.Y) +
         plane.Normal.Z * (p.Z - plane.Point.Z);
}
double SignedDistance(const TVector3f& p, const TecPlane& plane) { return SignedDistance(Vector3fTo3d(p), plane); }

template <class Keep>
void KeepOnly(TSysVertexList& list, Keep keep) {
  for (TSysVertex* v = list.First; v != nullptr && list.Count > 0;) {
    TSysVertex* next = v == list.Last ? nullptr : v->Next;
    if (!keep(v)) list.Delete(v);
    v = next;
  }
}

// A plane through the points' centre along their two main axes.
TecPlane FitPlaneOf(const std::vector<TSysVertex*>& points) {
  TList list;
  for (TSysVertex* v : points) list.Add(v);
  TecPlane plane;
  plane.Rms = FitPlaneToPoints(list, plane.Normal, plane.Point);
  return plane;
}

}  // namespace

// ---------------------------------------------------------------------------
// The base

TEvalClassCalAxis::TEvalClassCalAxis(TkuCalibrationComponentA& calibration, std::string name)
    : Calibration(&calibration), Name(std::move(name)) {}

TEvalClassCalAxis::~TEvalClassCalAxis() = default;

void TEvalClassCalAxis::SelectReferencePoints(TSysVertexList&) {}
void TEvalClassCalAxis::SelectEvaluationPoints(TSysVertexList&) {}

void TEvalClassCalAxis::SetPoints(TSysVertexList& list) {
  Points = &list;
  int32_t n = 0;
  for (TSysVertex* v : list)
    if (v->Tag >= 0) ++n;
  DataCount = n;
  Sigma.assign(static_cast<size_t>(n), 1.0);
}

double TEvalClassCalAxis::Clamp(double r) const { return std::clamp(r, -ResidualClamp, ResidualClamp); }

TecPlaneExtractionComponentA& TEvalClassCalAxis::Extraction() const { return *Calibration->PlaneExtraction; }

const TecPlane& TEvalClassCalAxis::PlaneOf(int32_t tag) const { return (*Planes)[static_cast<size_t>(tag)]; }

std::vector<std::vector<TSysVertex*>> TEvalClassCalAxis::AssignedPoints() const {
  std::vector<std::vector<TSysVertex*>> result(Planes->size());
  for (TSysVertex* v : *Points)
    if (v->Tag >= 0 && static_cast<size_t>(v->Tag) < result.size()) result[static_cast<size_t>(v->Tag)].push_back(v);
  return result;
}

TParameterVector TEvalClassCalAxis::RunOptimizer(const TParameterVector& start, double step, int32_t maxIterations) {
  if (DataCount == 0) throw Exception("No points scanned in one of the planes.");
  Optimization.reset();
  Optimization = std::make_unique<TijOptimization>(this, start);
  Optimization->DerivativeStep = step;
  Optimization->MaxIterations = maxIterations;
  return Optimization->Optimize();
}

void TEvalClassCalAxis::Report(TStringList& lines, std::string& summary) {
  if (!Optimization) {
    lines.Add("m_optimize was NIL!");
    return;
  }
  const TijOptimization& o = *Optimization;
  const double n = std::max(1, o.DataCount());
  summary += Format(" SqrError %.5f", {o.ChiSquare});
  lines.Add(Format("SqrError : %.5f, Std : %.5f, OldStd : %.5f", {o.ChiSquare, o.RMS, o.RMS / std::sqrt(n)}));
  lines.Add(Format("Ite. : %d", {o.Iteration}));
  lines.Add(Format("Rel. chisq : %.5e", {o.RelativeImprovement}));
  lines.Add(" ");
}

// ---------------------------------------------------------------------------
// Lags

TEvalClassCalLag::TEvalClassCalLag(TkuCalibrationComponentA& calibration, std::string name, int32_t lagAxis)
    : TEvalClassCalAxis(calibration, std::move(name)),
      LagModel(lagAxis == 0 ? static_cast<TzeLagBaseUnit*>(calibration.RotationLag.get())
                            : static_cast<TzeLagBaseUnit*>(calibration.LinearLag.get())),
      LagAxis(lagAxis) {}

void TEvalClassCalLag::Evaluate(const TParameterVector& params, TResiduals& residuals) {
  const double lag = params[0];
  size_t j = 0;
  for (TSysVertex* v : *Points) {
    if (v->Tag < 0) continue;
    const TCalibData* data = CalibOf(v);
    TVector3d q = Vector3fTo3d(v->Position());
    if (data != nullptr) {
      TScanAxisPosition pos = data->GetAxisPosition();
      const double shift = (static_cast<double>(data->GetLagReference()) - ReferenceValue) * lag;
      if (LagAxis == 0)
        pos.Rotation = static_cast<float>(pos.Rotation - shift);
      else
        pos.Linear = static_cast<float>(pos.Linear - shift);
      Calibration->ScannerToObject(Vector3fTo3d(data->GetScannerPoint()), pos, q);
    }
    residuals[j++] = Clamp(SignedDistance(q, PlaneOf(v->Tag)));
  }
}

void TEvalClassCalLag::SelectReferencePoints(TSysVertexList& list) {
  bool any = false;
  for (TSysVertex* v : list)
    if (const TCalibData* data = CalibOf(v)) {
      const double value = data->GetLagReference();
      if (!any || value < ReferenceValue) ReferenceValue = value;
      any = true;
    }
  KeepOnly(list, [&](TSysVertex* v) {
    const TCalibData* data = CalibOf(v);
    return data != nullptr && std::fabs(data->GetLagReference() - ReferenceValue) <= 1e-8;
  });
}

void TEvalClassCalLag::SelectEvaluationPoints(TSysVertexList& list) {
  KeepOnly(list, [&](TSysVertex* v) {
    const TCalibData* data = CalibOf(v);
    return data != nullptr && std::fabs(data->GetLagReference() - ReferenceValue) > 1e-8;
  });
}

double TEvalClassCalLag::Optimize() {
  const TParameterVector result = RunOptimizer({LagModel->Lag}, 1e-5, 100);
  LagModel->Lag = result[0];
  LagModel->LagStdDev = Optimization->StdDevs.empty() ? 0 : Optimization->StdDevs[0];
  optimized_ = true;
  return Optimization->RMS;
}

void TEvalClassCalLag::ResetParameters() { LagModel->Lag = 0; }

void TEvalClassCalLag::Report(TStringList& lines, std::string& summary) {
  if (optimized_) {
    if (LagAxis == 0)
      Calibration->Summary->SetRotationLagStdDev(Optimization->RMS);
    else
      Calibration->Summary->SetLinearLagStdDev(Optimization->RMS);
  }
  lines.Add(Format("##### Calibration lag axis %d #####", {LagAxis}));
  if (optimized_) {
    lines.Add(Format("Lag : %.5f +- %.5f", {LagModel->Lag, LagModel->LagStdDev}));
    summary += Format(" Lag %.5f %.5f", {LagModel->Lag, LagModel->LagStdDev});
  }
  TEvalClassCalAxis::Report(lines, summary);
}

// ---------------------------------------------------------------------------
// Swing and linear axes

TEvalClassCalSwingAndLinear::TEvalClassCalSwingAndLinear(TkuCalibrationComponentA& calibration, std::string name)
    : TEvalClassCalAxis(calibration, std::move(name)) {}

void TEvalClassCalSwingAndLinear::SetAxisParameters(const TParameterVector& params) {
  Calibration->SwingAxis->SetParameters(params, 0);
  Calibration->LinearAxis->SetParameters(params, Calibration->SwingAxis->ParameterCount());
}

void TEvalClassCalSwingAndLinear::Evaluate(const TParameterVector& params, TResiduals& residuals) {
  SetAxisParameters(params);
  for (TSysVertex* v : *Points)
    if (const TCalibData* data = CalibOf(v)) {
      TVector3d q;
      Calibration->ScannerToObject(Vector3fTo3d(data->GetScannerPoint()), data->GetAxisPosition(), q);
      v->SetPosition(Vector3dTo3f(q));
    }
  const std::vector<std::vector<TSysVertex*>> assigned = AssignedPoints();
  // The two best-covered faces; a face of few points would let the axes
  // tilt it freely.
  int32_t best[2] = {-1, -1};
  for (size_t k = 0; k < assigned.size(); ++k) {
    if (assigned[k].size() <= 1000) continue;
    const int32_t i = static_cast<int32_t>(k);
    if (best[0] < 0 || assigned[k].size() > assigned[size_t(best[0])].size()) {
      best[1] = best[0];
      best[0] = i;
    } else if (best[1] < 0 || assigned[k].size() > assigned[size_t(best[1])].size()) {
      best[1] = i;
    }
  }
  std::vector<TecPlane> refitted(assigned.size());
  for (int32_t k : best)
    if (k >= 0) refitted[size_t(k)] = FitPlaneOf(assigned[size_t(k)]);
  size_t j = 0;
  for (TSysVertex* v : *Points) {
    if (v->Tag < 0) continue;
    const bool used = v->Tag == best[0] || v->Tag == best[1];
    residuals[j++] = used ? Clamp(SignedDistance(v->Position(), refitted[size_t(v->Tag)])) : 0.0;
  }
}

void TEvalClassCalSwingAndLinear::SelectReferencePoints(TSysVertexList& list) {
  KeepOnly(list, [](TSysVertex* v) {
    const TCalibData* data = CalibOf(v);
    if (data == nullptr) return false;
    const TScanAxisPosition pos = data->GetAxisPosition();
    return std::fabs(pos.Linear) <= 0.01 && std::fabs(pos.Swing) <= 0.01;
  });
}

void TEvalClassCalSwingAndLinear::SelectEvaluationPoints(TSysVertexList& list) {
  KeepOnly(list, [](TSysVertex* v) {
    const TCalibData* data = CalibOf(v);
    if (data == nullptr) return false;
    const TScanAxisPosition pos = data->GetAxisPosition();
    return !(std::fabs(pos.Linear) <= 0.01 && std::fabs(pos.Swing) <= 0.01);
  });
}

double TEvalClassCalSwingAndLinear::Optimize() {
  TijSwingAxisBase& swing = *Calibration->SwingAxis;
  TkuLinearAxisBase& linear = *Calibration->LinearAxis;
  swing.Optimize = true;
  linear.SetOptimize(true);
  TParameterVector start;
  swing.GetParameters(start, 0);
  linear.GetParameters(start, swing.ParameterCount());
  const TParameterVector result = RunOptimizer(start, 0.0005, 10);
  SetAxisParameters(result);
  return Optimization->RMS;
}

void TEvalClassCalSwingAndLinear::ResetParameters() {
  Calibration->SwingAxis->ResetModel();
  Calibration->LinearAxis->Reset();
}

void TEvalClassCalSwingAndLinear::Report(TStringList& lines, std::string& summary) {
  const TkuLinearAxisBase& linear = *Calibration->LinearAxis;
  const TijSwingAxisBase& swing = *Calibration->SwingAxis;
  linear.WriteReport(lines);
  linear.AppendParameterText(summary);
  lines.Add("##### Calibration swing axis #####");
  TVector3d offset, direction;
  swing.GetOffsetPoint(offset);
  swing.GetDirection(direction);
  lines.Add(Format("Offset     =[%.4f    %.4f    %.4f]", {offset.X, offset.Y, offset.Z}));
  lines.Add(Format("Orientation=[%.4f    %.4f    %.4f]", {direction.X, direction.Y, direction.Z}));
  summary += Format(" SwingOffset %.4f %.4f %.4f", {offset.X, offset.Y, offset.Z});
  summary += Format(" SwingOrientation %.4f %.4f %.4f", {direction.X, direction.Y, direction.Z});
  const TParameterVector* sd = Optimization ? &Optimization->StdDevs : nullptr;
  if (sd != nullptr && sd->size() >= 5) {
    if (sd->size() > 5)
      lines.Add(Format("Angle compensation=[%.4f  %.4f]", {swing.CompensateAngleCoef0, swing.CompensateAngleCoef1}));
    else
      lines.Add(Format("Angle compensation=[%.4f]", {swing.CompensateAngleCoef0}));
  }
  if (sd != nullptr && sd->size() >= 5) {
    lines.Add(Format("Std offset=[0 %.4f %.4f]", {(*sd)[1], (*sd)[2]}));
    lines.Add(Format("Std angles=[%.4f %.4f]", {(*sd)[3], (*sd)[4]}));
  } else {
    lines.Add("No succesfull optimisation performed");
  }
  TEvalClassCalAxis::Report(lines, summary);
}

// ---------------------------------------------------------------------------
// Laser 0

TEvalClassLaser::TEvalClassLaser(TkuCalibrationComponentA& calibration, std::string name)
    : TEvalClassCalAxis(calibration, std::move(name)) {}

void TEvalClassLaser::Evaluate(const TParameterVector& params, TResiduals& residuals) {
  Calibration->LaserModels[size_t(LaserIndex)]->SetParameters(params, 0);
  for (TSysVertex* v : *Points)
    if (CalibOf(v) != nullptr) Calibration->RecomputeCalibrationVertex(*v);
  const std::vector<std::vector<TSysVertex*>> assigned = AssignedPoints();
  std::vector<TecPlane> refitted(assigned.size());
  for (size_t k = 0; k < assigned.size(); ++k)
    if (assigned[k].size() >= 3) refitted[k] = FitPlaneOf(assigned[k]);
  size_t j = 0;
  for (TSysVertex* v : *Points)
    if (v->Tag >= 0) residuals[j++] = Clamp(SignedDistance(v->Position(), refitted[size_t(v->Tag)]));
}

double TEvalClassLaser::Optimize() {
  TkuLaserCalObjBase& laser = *Calibration->LaserModels[size_t(LaserIndex)];
  laser.Optimize = true;
  TParameterVector start;
  laser.GetParameters(start, 0);
  const TParameterVector result = RunOptimizer(start, 0.0005, 5);
  laser.SetParameters(result, 0);
  return Optimization->RMS;
}

// ---------------------------------------------------------------------------
// Scan-head position

TEvalScanHeadPos::TEvalScanHeadPos(TkuCalibrationComponentA& calibration, std::string name)
    : TEvalClassCalAxis(calibration, std::move(name)) {}

TMatrix4x4d TEvalScanHeadPos::Transform(const TVector3d& offset, const TVector3d& angles) {
  TMatrix4x4d m = EulerToMatrix4x4d(angles.X, angles.Y, angles.Z);
  m[0][3] = offset.X;
  m[1][3] = offset.Y;
  m[2][3] = offset.Z;
  return m;
}

int32_t TEvalScanHeadPos::TopPlane() const {
  const std::vector<TecPlane>& planes = Extraction().Planes;
  int32_t best = -1;
  for (size_t k = 0; k < planes.size(); ++k)
    if (best < 0 || std::fabs(planes[k].Normal.Y) > std::fabs(planes[size_t(best)].Normal.Y))
      best = static_cast<int32_t>(k);
  if (best < 0 || std::fabs(planes[size_t(best)].Normal.Y) < 0.707f)
    throw Exception("Top plane of calibration object not found");
  return best;
}

double TEvalScanHeadPos::MeasureTopPlaneHeight() const {
  const TecPlane& top = Extraction().Planes[size_t(topPlane_)];
  return VectorDot3d(Vector3fTo3d(top.Normal), Vector3fTo3d(top.Point)) / top.Normal.Y;
}

void TEvalScanHeadPos::MapAndRefit(const TParameterVector& params) {
  const TMatrix4x4d m = Transform({params[0], params[1], params[2]}, {params[3], params[4], params[5]});
  TecPlaneExtractionComponentA& extraction = Extraction();
  for (TSysVertex* v : *Points)
    if (const TCalibData* data = CalibOf(v)) {
      TVector3d q;
      Calibration->ScannerToObject(PointTransform3f4x4d(data->GetScannerPoint(), m), data->GetAxisPosition(), q);
      v->SetPosition(Vector3dTo3f(q));
    }
  // A plane left without points keeps its place rather than collapsing to
  // the origin.
  const std::vector<TecPlane> previous = extraction.Planes;
  RefitPlanes(extraction);
  for (size_t k = 0; k < previous.size() && k < extraction.PlanePointLists.size(); ++k)
    if (extraction.PlanePointLists[k].size() < 3) extraction.Planes[k] = previous[k];
  if (UseTopPlane) extraction.Planes[size_t(topPlane_)].Point = {0, static_cast<float>(TopPlaneHeight), 0};
  StorePlaneDistances(extraction);
}

void TEvalScanHeadPos::Evaluate(const TParameterVector& params, TResiduals& residuals) {
  MapAndRefit(params);
  size_t j = 0;
  for (TSysVertex* v : *Points)
    if (v->Tag >= 0) residuals[j++] = Clamp(v->Value);
}

namespace {
// The extraction's plane point lists become the points assigned to each
// plane, so that refitting and the residuals see the same points.
void PlanePointsFromTags(TecPlaneExtractionComponentA& extraction, TSysVertexList& points) {
  extraction.PlanePointLists.assign(extraction.Planes.size(), {});
  for (TSysVertex* v : points)
    if (v->Tag >= 0 && static_cast<size_t>(v->Tag) < extraction.Planes.size())
      extraction.PlanePointLists[size_t(v->Tag)].push_back(v);
}
}  // namespace

double TEvalScanHeadPos::Optimize() {
  PlanePointsFromTags(Extraction(), *Points);
  // The top plane is chosen once: with two horizontal faces (a gauge pair)
  // the choice could flip between evaluations and pin the wrong face.
  if (UseTopPlane) {
    topPlane_ = TopPlane();
    TopPlaneHeight = MeasureTopPlaneHeight();
  }
  const TParameterVector result = RunOptimizer({Offset.X, Offset.Y, Offset.Z, Angles.X, Angles.Y, Angles.Z}, 1e-5, 35);
  Offset = {result[0], result[1], result[2]};
  Angles = {result[3], result[4], result[5]};
  StandardError = Optimization->RMS;
  // The work model's points and planes are left as the last evaluation made them.
  MapAndRefit(result);
  Optimization.reset();
  return StandardError;
}

void TEvalScanHeadPos::ResetParameters() {
  Offset = {};
  Angles = {};
}

void TEvalScanHeadPos::Apply() {
  const TMatrix4x4d m = Transform(Offset, Angles);
  TkuCalibrationComponentA& c = *Calibration;
  std::vector<TMatrix4x4d> before;
  for (const auto& laser : c.LaserModels) before.push_back(laser->PlaneToWorldMatrix());
  for (const auto& laser : c.LaserModels) {
    if (!laser->Valid) continue;
    const TVector3d source = PointTransform4x4d(laser->GetPositionWorld(), m);
    const TVector3d point = PointTransform4x4d(laser->GetPlanePoint(), m);
    const TVector3d normal = VectorNormalize3d(VectorRotate4x4d(laser->GetNormal(), m));
    laser->SetFromPointNormal(point, normal);
    TVector2d q;
    laser->WorldToPlane2D(source, q);
    laser->SetPosition(q);
  }
  for (const auto& camera : c.CameraModels) {
    const int32_t a = camera->LaserUsedForCalibration;
    if (!camera->Valid || a < 0 || a >= static_cast<int32_t>(c.LaserModels.size())) continue;
    const TkuLaserCalObjBase& laser = *c.LaserModels[size_t(a)];
    if (!laser.Valid) continue;
    TMatrix4x4d cameraToWorld;
    camera->GetCameraToWorld(cameraToWorld);
    TMatrix4x4d product = MatrixMultiply4x4d(
        laser.WorldToPlaneMatrix(), MatrixMultiply4x4d(m, MatrixMultiply4x4d(before[size_t(a)], cameraToWorld)));
    if (!MatrixInvert4x4d(product)) throw Exception("The camera's new position can not be computed.");
    double ax, ay, az;
    MatrixToEuler4x4d(product, ax, ay, az);
    camera->SetExtrinsic({product[0][3], product[1][3], product[2][3]}, ax, ay, az);
  }
}

void TEvalScanHeadPos::Report(TStringList& lines, std::string& summary) {
  lines.Add("");
  lines.Add("##### Calibration scanhead position #####");
  lines.Add(Format("Offset     =[%.4f    %.4f    %.4f]", {Offset.X, Offset.Y, Offset.Z}));
  lines.Add(Format("Orientation=[%.4f    %.4f    %.4f]", {Angles.X, Angles.Y, Angles.Z}));
  lines.Add(Format("Standard Errors = %.4f", {StandardError}));
  summary += Format(std::string(SummaryOffsetLabel()) + " %.4f %.4f %.4f", {Offset.X, Offset.Y, Offset.Z});
  summary += Format(" ScanHeadOrientation %.4f %.4f %.4f", {Angles.X, Angles.Y, Angles.Z});
  lines.Add("");
  TEvalClassCalAxis::Report(lines, summary);
}

// ---------------------------------------------------------------------------
// Gauge block

TEvalClassCalRotationUsingGaugeBlock::TEvalClassCalRotationUsingGaugeBlock(TkuCalibrationComponentA& calibration,
                                                                           std::string name)
    : TEvalScanHeadPos(calibration, std::move(name)) {}

void TEvalClassCalRotationUsingGaugeBlock::SelectReferencePoints(TSysVertexList& list) {
  KeepOnly(list, [](TSysVertex* v) { return v->Position().Y >= 19; });
}

void TEvalClassCalRotationUsingGaugeBlock::SelectEvaluationPoints(TSysVertexList& list) {
  KeepOnly(list, [](TSysVertex* v) { return v->Position().Y >= 19; });
}

void TEvalClassCalRotationUsingGaugeBlock::ChooseGaugePlanes() {
  const std::vector<TecPlane>& planes = Extraction().Planes;
  GaugePlane1 = GaugePlane2 = -1;
  for (size_t i = 0; i < planes.size(); ++i)
    for (size_t k = i + 1; k < planes.size(); ++k) {
      if (std::fabs(VectorDot3f(planes[i].Normal, planes[k].Normal)) <= 0.9f) continue;
      const double distance = std::fabs(SignedDistance(planes[k].Point, planes[i]));
      if (std::fabs(distance - GaugeSize) < 0.2) {
        GaugePlane1 = static_cast<int32_t>(i);
        GaugePlane2 = static_cast<int32_t>(k);
      }
    }
}

void TEvalClassCalRotationUsingGaugeBlock::Evaluate(const TParameterVector& params, TResiduals& residuals) {
  MapAndRefit(params);
  const std::vector<TecPlane>& planes = Extraction().Planes;
  size_t j = 0;
  for (TSysVertex* v : *Points) {
    if (v->Tag < 0) continue;
    double r;
    if (GaugePlane1 >= 0 && (v->Tag == GaugePlane1 || v->Tag == GaugePlane2)) {
      const TecPlane& other = planes[size_t(v->Tag == GaugePlane1 ? GaugePlane2 : GaugePlane1)];
      r = (GaugeSize - std::fabs(SignedDistance(v->Position(), other))) * 4;
    } else {
      r = SignedDistance(v->Position(), planes[size_t(v->Tag)]);
    }
    residuals[j++] = Clamp(r);
  }
}

double TEvalClassCalRotationUsingGaugeBlock::Optimize() {
  UseTopPlane = true;
  ChooseGaugePlanes();
  return TEvalScanHeadPos::Optimize();
}

// ---------------------------------------------------------------------------

std::vector<int32_t> AssignCalibrationPointsToPlanes(TkuCalibrationComponentA& calibration, TSysVertexList* list,
                                                     const std::vector<TecPlane>& planes, double distance, bool map) {
  if (list == nullptr || list->Count == 0) throw Exception("No points scanned in one of the planes.");
  std::vector<int32_t> counts(planes.size(), 0);
  for (TSysVertex* v : *list) {
    v->Tag = -1;
    TVector3d p = Vector3fTo3d(v->Position());
    if (const TCalibData* data = map ? CalibOf(v) : nullptr)
      calibration.ScannerToObject(Vector3fTo3d(data->GetScannerPoint()), data->GetAxisPosition(), p);
    if (p.Y < kCalibrationObjectMinY) continue;
    int32_t found = -1, hits = 0;
    for (size_t k = 0; k < planes.size(); ++k)
      if (std::fabs(SignedDistance(p, planes[k])) < distance) {
        found = static_cast<int32_t>(k);
        ++hits;
      }
    if (hits == 1) {
      v->Tag = found;
      ++counts[size_t(found)];
    }
  }
  for (size_t k = 0; k < counts.size(); ++k)
    if (counts[k] >= 1 && counts[k] < 200) {
      for (TSysVertex* v : *list)
        if (v->Tag == static_cast<int32_t>(k)) v->Tag = -1;
      counts[k] = 0;
    }
  return counts;
}
