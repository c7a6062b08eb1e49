#pragma once
// The 3-D distance inspection feature: two markers the user places on the
// models the document shows, and the straight distance between them drawn
// as a dimension. The points are not stored; the feature's tree record is
// the property block alone.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/persistence/XMLPropertyHooks.h"
#include "inspection/IFeatureSharedUnit.h"

class TniUserControlledPoint;
class TSysModel;

class TI3DDistanceFeature : public TIMarkerFeature, public IXMLPropertyHooks {
  WB_CLASS(TI3DDistanceFeature, TIMarkerFeature)
 public:
  explicit TI3DDistanceFeature(TAssemblyForm* document = nullptr);
  ~TI3DDistanceFeature() override;

  // Gathers the shown models again; a failure is reported as "Unable to
  // build 3D distance".
  void Rebuild() override;
  // The markers, and with both set the dimension between them; only while
  // the editor is shown, in the opaque pass.
  void OpenGLDraw(int32_t mode) override;
  void GetTypeName(std::string& name) override { name = "3D Distance"; }
  std::string FormClass() const override { return "TI3DDistanceFeatureBaseForm"; }
  // The property block: length, version 1 and the (empty) property stream.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The points are not kept.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  void GatherModels();
  void ClearPoints();
  // Null outside 0 .. 1.
  TniUserControlledPoint* GetPoint(int32_t index) const;
  bool BothSet() const;
  // |P0 - P1|; 0 unless both are set.
  float Distance() const;
  // The dimension's text: the distance with two decimals.
  std::string DistanceText() const;
  TIFeatureTreePoll& Poll() const { return *FPoll; }
  void TimerCheck() { FPoll->TimerCheck(); }

  TIFeatureMarkers Markers() const override;

  static void DeclareProperties(TPropertyTable<TI3DDistanceFeature>& /*p*/) {}

 private:
  std::unique_ptr<TniUserControlledPoint> FPoints[2];
  std::unique_ptr<TIFeatureTreePoll> FPoll;
};

void RegisterI3DDistanceFeature();
