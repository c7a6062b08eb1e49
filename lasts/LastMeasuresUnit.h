#pragma once
// The standard dimensions of a shoe last (lengths, girths, heights), taken
// on a last model from its named curves, and the constructions that place
// their measuring planes, which the last forms, grading and the surface
// export use as well; grading a last from one shoe size to another.
//
// The last's frame: X along the last (heel at the smaller X), Y up, Z
// across. Model units are millimetres / GetLastScalingFactor: distances of
// the definitions are divided by it to place the planes, and measured
// lengths are multiplied by the fixed factor 5 to give millimetres.
//
// Every construction answers false (a value -1) when a curve it needs is
// missing or has fewer than two control points, or when the model is nil;
// errors of the definitions (an expression that cannot be evaluated, a
// missing GIRTHANGLE) are raised.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "lasts/LastMeasurementDefinitionsUnit.h"
#include "platform/ObjectRoot.h"

class TSysModel;
class TSysSpline;

// Millimetres per model unit of a measured length.
constexpr float kLastLengthFactor = 5.0f;

class TniLastMeasure : public TObject {
 public:
  TniLastMeasure() = default;
  TniLastMeasure(int32_t AKind, std::string ACaption) : Caption(std::move(ACaption)), Kind(AKind) {}
  ~TniLastMeasure() override = default;
  // Computes, stores and answers Value (millimetres); -1 when it cannot be
  // computed.
  virtual float Compute() { return Value = -1; }

  TSysModel* Model = nullptr;
  TSysModel* CurveTarget = nullptr;
  float Value = -1;
  std::string Caption;
  int32_t Kind = -1;
  TniLastMeasurementDefinitions* Definitions = nullptr;
};

// The measures that take a girth in a plane; the plane of the last
// computation stays for drawing.
class TniLastSectionMeasure : public TniLastMeasure {
 public:
  using TniLastMeasure::TniLastMeasure;
  TVector3f PlanePoint{};
  TVector3f PlaneNormal{};

 protected:
  using TPlaneConstruction = bool (*)(const TSysModel*, TVector3f&, TVector3f&, const TniLastMeasurementDefinitions*);
  // The plane, the model's one section in it named CurveName and added to
  // CurveTarget (freed without one), and its length x 5.
  float ComputeGirth(TPlaneConstruction Plane, const char* CurveName);
};

// The measures of a height between two points, which stay for drawing.
class TniLastHeightMeasure : public TniLastMeasure {
 public:
  using TniLastMeasure::TniLastMeasure;
  TVector3f EndA{};
  TVector3f EndB{};
};

#define WB_LAST_MEASURE(Name, Base) \
  class Name : public Base {        \
   public:                          \
    Name();                         \
    float Compute() override;       \
  }
WB_LAST_MEASURE(TniLastMeasure_BottomLength, TniLastMeasure);
WB_LAST_MEASURE(TniLastMeasure_ShankLength, TniLastMeasure);
WB_LAST_MEASURE(TniLastMeasure_BottomWidth, TniLastMeasure);
WB_LAST_MEASURE(TniLastMeasure_EntranceVolume, TniLastSectionMeasure);
WB_LAST_MEASURE(TniLastMeasure_JointGirth, TniLastSectionMeasure);
WB_LAST_MEASURE(TniLastMeasure_JointVolume, TniLastSectionMeasure);
WB_LAST_MEASURE(TniLastMeasure_LowerInstepGirth, TniLastSectionMeasure);
WB_LAST_MEASURE(TniLastMeasure_BottomShankLength, TniLastMeasure);
WB_LAST_MEASURE(TniLastMeasure_AnatomyHeel, TniLastHeightMeasure);
WB_LAST_MEASURE(TniLastMeasure_AnatomyBall, TniLastHeightMeasure);
WB_LAST_MEASURE(TniLastMeasure_ToeHeight, TniLastHeightMeasure);
WB_LAST_MEASURE(TniLastMeasure_InstepGirth, TniLastSectionMeasure);
#undef WB_LAST_MEASURE

// The measures the definitions switch on, in a fixed order, with their own
// copy of the definitions.
class TniLastMeasures : public TObject {
 public:
  // Nil Definitions: the defaults.
  explicit TniLastMeasures(const TniLastMeasurementDefinitions* Definitions);
  ~TniLastMeasures() override;
  TniLastMeasures(const TniLastMeasures&) = delete;
  TniLastMeasures& operator=(const TniLastMeasures&) = delete;

  // Frees the measures and the table, takes a copy of Definitions (the
  // defaults for nil) and makes each measure whose switch key is present.
  void SetDefinitions(const TniLastMeasurementDefinitions* ADefinitions);
  // SHOESIZE := ShoeSize; TargetModel := a copy of SourceModel when both are
  // set; then every measure on SourceModel (TargetModel without one), its
  // curve going to TargetModel. Definition errors propagate.
  void Compute();
  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  // Nil outside 0 .. Count - 1.
  TniLastMeasure* GetItem(int32_t Index) const;
  // The first measure of the kind and its index; nil and -1 when none.
  TniLastMeasure* FindByKind(int32_t Kind, int32_t& Index) const;
  void Clear() { Items.clear(); }

  std::vector<std::unique_ptr<TniLastMeasure>> Items;
  float ShoeSize = -1;
  std::unique_ptr<TniLastMeasurementDefinitions> Definitions;
  TSysModel* SourceModel = nullptr;
  TSysModel* TargetModel = nullptr;
};

// The model's spline of that name with two control points or more; nil
// otherwise (or for a nil model).
TSysSpline* FindLastCurve(const TSysModel* Model, const char* Name);

// The end control points of inFeathCrv, the one with the larger X first (on
// equal X the first control point is EndLowX). Below E1 = EndHighX, E0 =
// EndLowX and Dir = normalise(E1 - E0).
bool GetFeatherEnds(const TSysModel* Model, TVector3f& EndHighX, TVector3f& EndLowX);
// With K the mean of inTopCrv's control points: FeatherNear is the end of
// inFeathCrv nearer K, TopNear the end of inTopCrv nearer FeatherNear.
bool GetFeatherAndTopEnds(const TSysModel* Model, TVector3f& FeatherFar, TVector3f& FeatherNear, TVector3f& TopFar,
                          TVector3f& TopNear);
// The same work under the names the last editions call it by: the toe end
// and the heel end of inFeathCrv, and the ends of inTopCrv nearer to the
// heel end and farther from it.
inline bool GetInnerFeatherEnds(const TSysModel* Model, TVector3f& EndHighX, TVector3f& EndLowX) {
  return GetFeatherEnds(Model, EndHighX, EndLowX);
}
inline bool GetHeelPlanePoints(const TSysModel* Model, TVector3f& ToeEnd, TVector3f& HeelEnd, TVector3f& TopNearHeel,
                               TVector3f& TopOther) {
  return GetFeatherAndTopEnds(Model, ToeEnd, HeelEnd, TopOther, TopNearHeel);
}
// S = E0 + Dir x SHANKLENGTH / scale.
bool GetShankPoint(const TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& S);
// Through S raised by JOINTGIRTH_VERTICAL_OFFSET / scale, the normal Dir
// turned about Z by GIRTHANGLE - 90 degrees. GIRTHANGLE is read first, so a
// table without it raises whatever the model holds.
bool GetJointGirthPlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                        const TniLastMeasurementDefinitions* Definitions);
// The first crossing of centreCrv (from its first control point) with the
// joint girth plane and the arc length to it.
bool GetJointGirthCentreCrossing(const TSysModel* Model, TVector3f& C, float& ArcG,
                                 const TniLastMeasurementDefinitions* Definitions);
// The point of centreCrv at Arc = ArcG + JOINTGIRTH_LOWERINSTEP_DISTANCE /
// scale; false beyond the curve's end.
bool GetLowerInstepPoint(const TSysModel* Model, TVector3f& I, float& Arc,
                         const TniLastMeasurementDefinitions* Definitions);
// Parallel to the joint girth plane, through the lower instep point.
bool GetLowerInstepGirthPlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                              const TniLastMeasurementDefinitions* Definitions);
// Through T (centreCrv at ArcG + both instep distances / scale) and E0,
// containing the Z direction.
bool GetEntranceVolumePlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                            const TniLastMeasurementDefinitions* Definitions);
// Through T, parallel to the joint girth plane.
bool GetInstepGirthPlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                         const TniLastMeasurementDefinitions* Definitions);
// Through E0 and the lower instep point, containing the Z direction.
bool GetJointVolumePlane(const TSysModel* Model, TVector3f& PlanePoint, TVector3f& PlaneNormal,
                         const TniLastMeasurementDefinitions* Definitions);
// The section from E1 to E0 in the upright plane through both, a new open
// spline the caller owns (nil on false).
bool GetBottomLengthCurve(TSysModel* Model, TSysSpline*& Curve);
// The section across X through S from inFeathCrv's crossing to
// outFeathCrv's, a new open spline the caller owns (nil on false).
bool GetBottomWidthCurve(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TSysSpline*& Curve);
// Model units. The arc of the model's bottomLengthCrv from its heel end to
// its crossing with the plane across X through S; -1 without the curve.
float ComputeBottomShankLength(const TSysModel* Model, const TniLastMeasurementDefinitions* Definitions);
// Model units. EndA and EndB are the crossings of inFeathCrv and outFeathCrv
// with the plane; the answer is the largest distance of the section between
// them from the line EndA-EndB.
float ComputeSectionHeight(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions,
                           const TVector3f& PlanePoint, const TVector3f& PlaneNormal, TVector3f& EndA, TVector3f& EndB);
// In the plane across X at (SHOESIZE - 2) / scale from E0.
float ComputeAnatomyHeel(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& EndA,
                         TVector3f& EndB);
// In the plane across X through S.
float ComputeAnatomyBall(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& EndA,
                         TVector3f& EndB);
// The upright thickness at TOEHEIGHT_DISTANCE / scale from E0 along Dir,
// midway across between the section's largest Z and the axis: EndB the
// bottom, EndA the top.
float ComputeToeHeight(TSysModel* Model, const TniLastMeasurementDefinitions* Definitions, TVector3f& EndA,
                       TVector3f& EndB);

// Grades the last in place from one English shoe size to another, with the
// definitions of GradingDefinitionsFileName(), and reports the lengths and
// girths before and after through the message sink. Raises "Unable to grade
// last: curve <name> not found" (heelCrv, inFeathCrv, outFeathCrv) before
// anything changes, and the same kind of message when a measuring section
// cannot be taken or a length to scale is zero or aimed below zero; the last
// is then put back where and as large as it was.
void GradeLast(TSysModel* Model, float FromSize, float ToSize);
// The same with the definitions file given.
void GradeLastWithDefinitions(TSysModel* Model, float FromSize, float ToSize, const std::string& DefinitionsFile);
