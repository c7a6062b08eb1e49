/*
 * Answers the transform form's requests about a last by handing them to the alignment and centre
 * line calculations, and picks default points from the ends of the model's curves. Apart from the
 * stored landmark record the calls share no state, so they may come in any order. The registering
 * function has to run before the form can reach the services.
 */
#include "lasts/LastAlignmentServicesUnit.h"

#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastCentreLineUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

TLastAlignmentAnswer TLastAlignmentServices::AlignLast(const TLastAlignmentRequest& r) {
  TLastAlignmentAnswer answer;
  // ToeSpring and Angle go in as requested and may be replaced by computed values, so the answer
  // holds the ones the matrix was built with.
  answer.ToeSpring = r.ToeSpring;
  answer.Angle = r.Angle;
  answer.Matrix = IdentityMatrix4x4f;
  ComputeLastAlignment(r.Model, r.Toe, r.Heel, r.HeelSpring, answer.ToeSpring, r.MachineToe, r.MachineHeel,
                       answer.Angle, r.HeelAngle, r.ShoeSize, answer.Matrix);
  return answer;
}

TMatrix4x4f TLastAlignmentServices::AutomaticLastAlignment(TSysModel& model, float shoeSize) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  MachineCentreFrame(&model, m, shoeSize);
  return m;
}

bool TLastAlignmentServices::DefaultAlignmentPoints(TSysModel& model, TLastDefaultPoints& p) {
  const TSysSpline* feather = FindLastCurve(&model, "inFeathCrv");
  const TSysSpline* top = FindLastCurve(&model, "inTopCrv");
  // The points stay untouched when a curve is absent or has fewer than two points.
  if (!feather || !top || feather->PointCount < 2 || top->PointCount < 2) return false;
  TVector3f topCentre{};
  top->GetCenter(topCentre);
  p.F1 = feather->FirstPoint->Position();
  p.F2 = feather->LastPoint->Position();
  // The feather ends are settled first because the top curve's ends are then ordered by their
  // distance from F2.
  if (VectorDistance3f(p.F2, topCentre) > VectorDistance3f(p.F1, topCentre)) std::swap(p.F1, p.F2);
  p.T1 = top->FirstPoint->Position();
  p.T2 = top->LastPoint->Position();
  if (VectorDistance3f(p.T2, p.F2) < VectorDistance3f(p.T1, p.F2)) std::swap(p.T1, p.T2);
  return true;
}

void TLastAlignmentServices::RecordLandmarks(const std::string& parentText, const std::array<TVector3f, 6>& landmarks) {
  FLandmarks = {true, parentText, landmarks};
}

TLastAlignmentServices& RegisterLastAlignmentServices() {
  // The static object lives until the program ends, so the registered pointer stays valid.
  static TLastAlignmentServices services;
  RegisterLastSystemServices(&services);
  return services;
}
