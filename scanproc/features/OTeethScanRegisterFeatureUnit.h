#pragma once
// Places a scanned die (the input model) into the scan of the whole cast
// (the linked model). The user picks where the die sits on the cast, and
// optionally the matching point on the die; without it the die's top centre
// is found. A rough registration around the two points is followed by
// refining passes that narrow the cut-off and tighten the normal test.

#include <cstdint>
#include <string>

#include "features/OModelLinkFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class TewRegistrationComponentA;

class TOTeethScanRegisterFeature : public TOModelLinkFeature, public IXMLPropertyHooks {
  WB_CLASS(TOTeethScanRegisterFeature, TOModelLinkFeature)
 public:
  explicit TOTeethScanRegisterFeature(TAssemblyForm* document = nullptr) : TOModelLinkFeature(document) {}

  // Failures raise "Failed to register" + the caught message; missing
  // models, a destination without facets or an unpicked cast point end
  // without success and without error.
  void Rebuild() override;
  std::string FormClass() const override { return "TOTeethScanRegisterFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Teeth Scan Register"; }

  // The "DestMatchPoint" vector.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // The registration points from the two picks: the picked ones, or the
  // die's top centre matched to the cast's region above the cast point.
  void FindMatchPoints(TSysModel& Output, TVector3f& InputPoint, TVector3f& DestPoint);

  // One pick of the editor: the click's ray met the die at DieHit and the
  // cast at CastHit, at those distances along the ray (1e8 for a model it
  // missed). The die point is taken while it is unset and the die lies in
  // front; then an unset cast point; with both hit the point whose hit lies
  // nearer to its present value moves; a cast hit alone moves the cast
  // point. Anything else changes nothing.
  void ApplyPick(const TVector3f& DieHit, float DieDistance, const TVector3f& CastHit, float CastDistance);

  int32_t iICPLoops = 3;  // NOLINT(readability-identifier-naming)
  float MatchProcentage = 10.0f;

  float RegisterError = 0;
  // (0, 0, 0): not picked.
  TVector3f InputMatchPoint{};
  TVector3f DestMatchPoint{};
  TMatrix4x4f LastTransform = IdentityMatrix4x4f;
  // 0 or less: all facets take part.
  float SelectionDepth = 5.0f;
  TSysModel* DestinationModel = nullptr;

  static void DeclareProperties(TPropertyTable<TOTeethScanRegisterFeature>& p);

 private:
  void Register(TSysModel& Output);
  void SelectRegions(TSysModel& Output, const TVector3f& DestPoint);
};

void RegisterTeethScanRegisterFeature();
