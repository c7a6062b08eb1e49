// The calibration items of an axis lag.

#include "scanner/calibration/zeLagBaseUnit.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "platform/StringList.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

WB_REGISTER_CLASS(TzeLagBaseUnit);

void TzeLagBaseUnit::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  const std::string version = handler.ReadRequiredText(node, "Version", 0);
  const std::optional<int64_t> number = ParseInt(version);
  if (!number || *number != 200)
    throw Exception("zeLagBaseUnit: Version of calibration file is " + TextExcerpt(version) + ", it should be 200");
  // Both items are read before a member is written, so an exception from either read leaves Lag
  // and Valid as they were.
  const double lag = XMLReadFloat("Lag", handler, node);
  Lag = lag;
  Valid = true;
}

void TzeLagBaseUnit::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  // ReadFromXML accepts no version but 200, so the two have to change together.
  CalibrationWriteText(handler, node, "Version", "200");
  CalibrationWriteReal(handler, node, "Lag", Lag);
}

namespace {

// The planes of one scan's box faces.
std::vector<TecPlane> BoxFaces(const TSysVertexList* points) {
  if (points == nullptr) return {};
  // The component is given a pointer to this model; being declared first, the model is destroyed
  // after it.
  TSysModel model;
  model.Vertices.AddListCopy(*points);
  TecPlaneExtractionComponentA extraction;
  extraction.OModel = &model;
  extraction.ExtractionMethod = emExtractBox;
  extraction.MaxAlowedPointPlaneDist = 0.3f;
  // A failed extraction counts as a scan without faces, so it ends in the same "no matching face"
  // message as a null point list.
  if (extraction.Execute() != 0) return {};
  return extraction.Planes;
}

}  // namespace

int32_t TzeLagBaseUnit::Calibrate() {
  MessageText = "This axis has no lag measurement.";
  return -1;
}

bool TzeLagBaseUnit::PrepareMeasurement(double threshold, TVector3d& p1, TVector3d& n1, TVector3d& p2, TVector3d& n2) {
  MessageText.clear();
  // Cleared before the checks, so a refused measurement leaves zeros here and not the faces of an
  // earlier run. Lag itself is not touched.
  A1 = A2 = B1 = B2 = 0;
  if (Velocity2 == Velocity1) {
    MessageText =
        Format("Both scans were made at the same speed (%f); the lag needs two different speeds.", {Velocity1});
    return false;
  }
  if (!FindFacePair(threshold, p1, n1, p2, n2)) {
    MessageText = "No vertical face of scan 1 has a matching face in scan 2.";
    return false;
  }
  // The report shows what the lag is computed from: the turn between the
  // two faces for the rotation axis, their shift for the linear axis.
  const TVector3d a = n1.X < 0 ? VectorScale3d(n1, -1) : n1;
  // The second normal is turned to agree with a, not tested against +x by itself, so two nearly
  // parallel faces close to X = 0 cannot end up half a turn apart. With a = (1, 0, 0) and n2 =
  // (-0.96, 0, 0.28) the product is -0.96, b becomes (0.96, 0, -0.28) and A2 is about -0.284.
  const TVector3d b = VectorDot3d(a, n2) < 0 ? VectorScale3d(n2, -1) : n2;
  A1 = std::atan2(a.Z, a.X);
  A2 = std::atan2(b.Z, b.X);
  B1 = VectorDot3d(a, p1);
  // Taken along a, not b, so that B1 - B2 is a shift along one common direction.
  B2 = VectorDot3d(a, p2);
  return true;
}

bool TzeLagBaseUnit::FindFacePair(double threshold, TVector3d& p1, TVector3d& n1, TVector3d& p2, TVector3d& n2) const {
  const std::vector<TecPlane> first = BoxFaces(Points1);
  const std::vector<TecPlane> second = BoxFaces(Points2);
  // The first match in extraction order wins, not the closest one. The absolute values let normals
  // of opposite sign match, and 0.05 allows a tilt of about 2.9 degrees.
  for (const TecPlane& a : first) {
    if (std::fabs(a.Normal.Y) >= 0.05f) continue;
    for (const TecPlane& b : second)
      if (std::fabs(VectorDot3f(a.Normal, b.Normal)) > threshold) {
        p1 = Vector3fTo3d(a.Point), n1 = Vector3fTo3d(a.Normal);
        p2 = Vector3fTo3d(b.Point), n2 = Vector3fTo3d(b.Normal);
        return true;
      }
  }
  return false;
}

void TzeLagBaseUnit::WriteReport(TStringList& lines) const {
  if (Points1 != nullptr) lines.Add(Format("Pts in scan 1: %d", {Points1->Count}));
  if (Points2 != nullptr) lines.Add(Format("Pts in scan 2: %d", {Points2->Count}));
  if (Points1 != nullptr) lines.Add(Format("Vel1: %f, a1: %7.5f, b1: %7.5f", {Velocity1, A1, B1}));
  if (Points2 != nullptr) {
    lines.Add(Format("Vel2: %f, a2: %7.5f, b2: %7.5f", {Velocity2, A2, B2}));
    // A failed Calibrate keeps the earlier Lag, so this line can show an old value above the
    // failure message.
    lines.Add(Format("Lag : %7.5f min. +/- %7.5f min.", {Lag, LagStdDev}));
  }
  if (!MessageText.empty()) lines.Add("Calibration failed: " + MessageText);
  lines.Add("");
}
