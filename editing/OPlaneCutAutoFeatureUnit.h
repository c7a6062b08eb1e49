#pragma once
// The automatic plane-cut feature places its three balls itself: it finds
// the plane of the model's opening (the rim of an impression scan, the open
// end of a scanned tube), shoots rays lying in that plane at the surface
// from outside, and cuts slightly inside the rim. It can retry deeper when
// closing fails and keep only the main piece afterwards. Other features and
// the scanning workflow also use it as a tool without a document.

#include "editing/OPlaneCutFeatureUnit.h"

class TOPlaneCutAutoFeature : public TOPlaneCutFeature {
  WB_CLASS(TOPlaneCutAutoFeature, TOPlaneCutFeature)
 public:
  explicit TOPlaneCutAutoFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TOPlaneCutAutoFeatureBaseForm"; }

  // The plane of the longest boundary loop of the input (else the output),
  // its normal away from most of the model, moved inwards as the settings
  // say, into AutoPlanePoint and AutoPlaneNormal. False without a loop.
  bool FindAutoPlane();
  // Three balls on rays in the found plane, 120 degrees apart, coming from
  // 200 mm outside; ordered so that the cut's normal agrees with the found
  // one. Nothing changes when no plane is found.
  void AutoPlaceControlPoints();
  const TVector3f& GetAutoPlaneNormal() const { return AutoPlaneNormal; }
  void SetAutoPlaceOffset(float value) { AutoPlaceOffset = value; }

  // Millimetres inside the found plane.
  float AutoPlaceOffset = 0.5f;
  bool DeleteSubModels = false;
  static void DeclareProperties(TPropertyTable<TOPlaneCutAutoFeature>& p) {
    WB_FIELD(AutoPlaceOffset);
    WB_FIELD(DeleteSubModels);
  }

  TVector3f AutoPlanePoint{};
  TVector3f AutoPlaneNormal{};
  bool AutoPlaceWhenEmpty = true;
  // The plane moves to the rim's deepest vertex before the offset.
  bool OffsetFromRim = true;
  // The rebuild only copies the input.
  bool PassThrough = false;
  // The largest move from the fitted plane; -1 for no limit.
  float MaxAutoOffset = -1.0f;

 protected:
  void BeforeCut(TSysModel& output) override;
  // With RepeatTryClose the cut is tried at deeper and deeper offsets until
  // the opening closes.
  void CutAndClose(TSysModel& output) override;
  void AfterCut(TSysModel& output) override;

 private:
  TSysModel* PlacementModel();
};

// The three rays that put balls on the rim of an opening in the plane
// through Centre with unit normal Normal: in the plane, 120 degrees apart,
// from 200 mm outside towards Centre.
struct TRimRays {
  TVector3f Origin[3];
  TVector3f Direction[3];
};
TRimRays RimBallRays(const TVector3f& centre, const TVector3f& normal);
// Whether the plane through the hit points turns against Normal, so that
// the second ball has to be shot again last.
bool RimBallsTurnAgainst(const TVector3f& h0, const TVector3f& h1, const TVector3f& h2, const TVector3f& normal);

void RegisterPlaneCutAutoFeature();
