// TkuCalibrationComponentA::CalibrateAxis: the planes of the calibration
// object from its reference points, the fit of one evaluation class over a
// number of cycles, and the report of how well the planes fit.

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ScanPointHelpersUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/StringList.h"
#include "scanner/calibration/kuCalibrationComponentA.h"
#include "scanner/calibration/kuEvalClassCalAxisUnit.h"

namespace {

// Extracts up to five planes from the mapped reference points, then fits the evaluation chosen by
// the method number against those planes. Each cycle starts from a new copy of the caller's list,
// maps it, drops low points, selects, thins and assigns before it optimises. After Apply the
// caller's list may be remapped or replaced, and a separate copy of it supplies the plane figures.
// Standard exceptions end in the result -1 and a message, and the report is written in either
// case.
constexpr int32_t kMaxEvaluationPoints = 20000;
constexpr uint32_t kExtractionSeed = 1000000;

// The successor is read before Delete, since v cannot be followed afterwards. A point exactly at
// the minimum height stays.
void DeleteLowPoints(TSysVertexList& list) {
  for (TSysVertex* v = list.First; v != nullptr && list.Count > 0;) {
    TSysVertex* next = v == list.Last ? nullptr : v->Next;
    if (v->Position().Y < kCalibrationObjectMinY) list.Delete(v);
    v = next;
  }
}

// Method 8 also changes the component: its linear axis is set to order 0 before the fit starts. A
// number without a case throws, which CalibrateAxis turns into a failed result.
std::unique_ptr<TEvalClassCalAxis> MakeEvaluation(TkuCalibrationComponentA& c, int32_t method) {
  switch (method) {
    case 4:
      return std::make_unique<TEvalClassCalLag>(c, "Rotation lag", 0);
    case 5:
      return std::make_unique<TEvalClassCalLag>(c, "Linear lag", 1);
    case 8:
      c.LinearAxis->SetOrder(0);
      return std::make_unique<TEvalClassCalSwingAndLinear>(c, "Swing and Linear axes");
    case 10:
      return std::make_unique<TEvalClassLaser>(c, "Laser 0");
    case 11:
      return std::make_unique<TEvalScanHeadPos>(c, "ScanHead Position");
    case 12:
      return std::make_unique<TEvalClassCalRotationUsingGaugeBlock>(c, "Rotation axis using gauge block");
    default:
      throw Exception("Can not perform calibrate axis using this method");
  }
}

}  // namespace

int32_t TkuCalibrationComponentA::CalibrateAxis(TSysVertexList& list, int32_t method, double maxStdDev,
                                                int32_t iterations, bool useReferencePoints, bool applyToPoints,
                                                double planeDistance, std::string& summary, TStringList& report) {
  TecPlaneExtractionComponentA& extraction = *PlaneExtraction;
  TSysModel& work = *PlaneExtractionModel;
  // Planes of an earlier run must not show in this one's report.
  extraction.Planes.clear();
  extraction.PlanePointLists.clear();
  work.Clear();
  std::unique_ptr<TEvalClassCalAxis> evaluation;
  std::vector<int32_t> assigned;
  std::vector<double> means, estimates;
  int32_t result = 0;
  MessageText.clear();
  try {
    if (list.Count == 0) throw Exception("No calibration points.");
    evaluation = MakeEvaluation(*this, method);
    // Selects the position that MapCalibrationPoints corrects: 0 for rotation, 1 for linear, -1
    // for no lag correction.
    const int32_t lagAxis = method == 4 ? 0 : method == 5 ? 1 : -1;
    evaluation->ResetParameters();
    // Methods 11 and 12 are fitted to the work model's reference points instead of the points
    // selected in each cycle.
    const bool workModelPoints = method == 11 || method == 12;

    TSysVertexList reference;
    reference.AddListCopy(list);
    MapCalibrationPoints(reference, lagAxis, 0);
    DeleteLowPoints(reference);
    evaluation->SelectReferencePoints(reference);
    // The RANSAC search draws at random; restarting from a fixed seed keeps its draws the same
    // from run to run.
    extraction.SetRandomSeed(kExtractionSeed);
    work.Vertices.AddListCopy(reference);
    extraction.IModel = nullptr;
    extraction.OModel = &work;
    extraction.ExtractionMethod = emAutomaticRANSAC;
    extraction.MaxNumberOfPlanes = 5;
    extraction.MaxAlowedPointPlaneDist = static_cast<float>(planeDistance);
    extraction.SetMinPointsInPlane(100);
    if (extraction.Execute() != 0) throw Exception(extraction.MessageText);
    // Turns each normal away from the origin. A plane through (0, 0, -50) with normal (0, 0, 1)
    // gives a dot product of -1, so the normal becomes (0, 0, -1).
    for (TecPlane& plane : extraction.Planes)
      if (VectorDot3f(VectorNormalize3f(plane.Point), plane.Normal) < 0) plane.Normal = VectorScale3f(plane.Normal, -1);

    TSysVertexList points;
    for (int32_t r = 0; r < iterations; ++r) {
      points.Clear();
      // Starting again from the caller's list keeps the deletions and thinning of one cycle out of
      // the next.
      points.AddListCopy(list);
      MapCalibrationPoints(points, lagAxis, 0);
      DeleteLowPoints(points);
      evaluation->SelectEvaluationPoints(points);
      ThinVertexList(points, kMaxEvaluationPoints);
      AssignCalibrationPointsToPlanes(*this, &points, extraction.Planes, planeDistance, true);
      // The work model's points are assigned before they are counted as
      // residuals: their tags still hold the extraction's marks.
      AssignCalibrationPointsToPlanes(*this, &work.Vertices, extraction.Planes, planeDistance, false);
      evaluation->SetPoints(workModelPoints ? work.Vertices : points);
      // The first cycle tolerates larger residuals: three cycles use 1.0, 0.2 and 0.2.
      evaluation->ResidualClamp = r == 0 ? 1.0 : 0.2;
      evaluation->Planes = &extraction.Planes;
      StdDev = evaluation->Optimize();
    }
    // The evaluation lives on until Report, but the point lists are local to this block, so its
    // pointer to them is dropped.
    evaluation->Points = nullptr;
    evaluation->Apply();

    if (applyToPoints) {
      // A lag fit supplies its own reference value, and the map corrects by the difference to it;
      // other fits use 0.
      const auto* lag = dynamic_cast<const TEvalClassCalLag*>(evaluation.get());
      MapCalibrationPoints(list, lagAxis, lag != nullptr ? lag->ReferenceValue : 0);
    }
    if (useReferencePoints) {
      list.Assign(reference);
      AssignCalibrationPointsToPlanes(*this, &list, extraction.Planes, planeDistance, false);
    }

    TSysVertexList statistics;
    // Low points, unselected points and thinned points are removed from this copy, so the caller's
    // list keeps them.
    statistics.AddListCopy(list);
    DeleteLowPoints(statistics);
    if (applyToPoints) evaluation->SelectEvaluationPoints(statistics);
    ThinVertexList(statistics, kMaxEvaluationPoints);
    assigned = AssignCalibrationPointsToPlanes(*this, &statistics, extraction.Planes, planeDistance, false);
    means.assign(extraction.Planes.size(), 0);
    estimates.assign(extraction.Planes.size(), 0);
    // Without ColourError the means and estimates stay 0 in the report.
    if (ColourError) {
      std::vector<double> sums(means.size(), 0), squares(means.size(), 0);
      for (TSysVertex* v : statistics) {
        if (v->Tag < 0) continue;
        const TecPlane& plane = extraction.Planes[size_t(v->Tag)];
        const double d = VectorDot3d(Vector3fTo3d(plane.Normal),
                                     VectorSub3d(Vector3fTo3d(v->Position()), Vector3fTo3d(plane.Point)));
        sums[size_t(v->Tag)] += d;
        squares[size_t(v->Tag)] += d * d;
      }
      // The estimate is the root mean square distance from the plane, not the spread about the
      // mean: distances 0.1 and 0.3 give mean 0.2 and estimate 0.2236. Planes without points keep
      // 0, which avoids a division by zero.
      for (size_t k = 0; k < means.size(); ++k)
        if (assigned[k] > 0) {
          means[k] = sums[k] / assigned[k];
          estimates[k] = std::sqrt(squares[k] / assigned[k]);
        }
    }
    // A deviation equal to the limit fails too. The check comes last, so the plane figures are
    // ready for the report even when it throws.
    if (maxStdDev <= StdDev)
      throw Exception(
          Format("%s calibration was not accurate enough. Standard deviation was %0.4f.", {evaluation->Name, StdDev}));
  } catch (const std::exception& e) {
    result = -1;
    MessageText = ExceptionMessage(e);
  }

  if (result != 0) report.Add("Calibration failed: " + MessageText);
  // There is no evaluation when the list was empty or the method unknown.
  if (evaluation) evaluation->Report(report, summary);
  const std::vector<TecPlane>& planes = extraction.Planes;
  report.Add(Format("Estimated planes : %d", {static_cast<int32_t>(planes.size())}));
  for (size_t k = 0; k < planes.size(); ++k) {
    const TecPlane& p = planes[k];
    // A failure may have come before these tables were filled, so each one is checked for length.
    // The first count printed is the extraction's, the one in brackets that of the statistics
    // points.
    const int32_t found =
        k < extraction.PlanePointLists.size() ? static_cast<int32_t>(extraction.PlanePointLists[k].size()) : 0;
    report.Add(Format(
        "Plane %d : pts : %d (%d), mean : %0.5f, std est : %0.4f, n : (%0.4f, %0.4f, %0.4f), pt : (%0.4f, %0.4f, "
        "%0.4f)",
        {static_cast<int32_t>(k), found, k < assigned.size() ? assigned[k] : 0, k < means.size() ? means[k] : 0.0,
         k < estimates.size() ? estimates[k] : 0.0, p.Normal.X, p.Normal.Y, p.Normal.Z, p.Point.X, p.Point.Y,
         p.Point.Z}));
  }
  report.Add("");
  return result;
}
