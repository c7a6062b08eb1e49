#pragma once
// The morph feature deforms its input model onto the model of a linked node
// (the destination): the destination is decimated to the input's size, the
// input is optionally registered onto it (seeded by a pair of picked match
// points when both are set), and, when the registration is good enough, the
// morph component moves the input's vertices onto it. The component stays
// with the feature, so that its editor can blend between input and result.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OModelLinkFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class TpuMorphComponentA;

class TOMorphFeature : public TOModelLinkFeature, public IXMLPropertyHooks {
  WB_CLASS(TOMorphFeature, TOModelLinkFeature)
 public:
  explicit TOMorphFeature(TAssemblyForm* document = nullptr);
  ~TOMorphFeature() override;

  // Failures raise "Morph error:" + the message. Without output model,
  // destination or destination model the rebuild fails silently; a
  // registration error of a tenth of the destination's diagonal or more
  // leaves the registered input, unmorphed and failed.
  void Rebuild() override;
  std::string FormClass() const override { return "TOMorphFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Morph"; }

  // Version 1: the property block (with the link's tree index), then
  // DestMatchPoint and InputMatchPoint (three singles each). A record
  // without them (as older trees have) keeps the defaults.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The vectors "DestMatchPoint" and "InputMatchPoint".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // Vertex values of the destination from the output's texture: the V
  // coordinate at the nearest output point, 0.5 mapped to 0 and the range
  // to +-MaxTextureValue; 0 where the nearest facet has none.
  void CopyTextureValues(int32_t ProgressFrom, int32_t ProgressTo);

  TSysModel* DestinationModel() const { return LinkedModel(); }
  TpuMorphComponentA& MorphComponent() const { return *FMorphComponent; }

  bool PreRegister = true;
  bool CopySplines = false;
  bool CopyfMisc = false;  // NOLINT(readability-identifier-naming)
  float ErrorAngle = 140.0f;
  float MaxTextureValue = 1.0f;
  float fScalePos = 1.0f;  // NOLINT(readability-identifier-naming)
  float fScaleNor = 1.0f;  // NOLINT(readability-identifier-naming)
  float fScaleCur = 1.0f;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOMorphFeature>& p);

  double RebuildTime = 0;
  // The origin means "not picked".
  TVector3f InputMatchPoint{};
  TVector3f DestMatchPoint{};
  // Set after a rebuild from the succeeded flag: the editor then marks
  // vertices instead of picking match points.
  bool MorphDone = false;
  // Made by the first rebuild.
  std::unique_ptr<TSysModel> DestinationCopy;
  std::unique_ptr<TSysModel> InputCopy;

 private:
  std::unique_ptr<TpuMorphComponentA> FMorphComponent;
};

void RegisterMorphFeature();
