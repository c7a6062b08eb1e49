#pragma once
// The warp feature moves its input model by guide pairs that the user picks:
// a source point on the model and a target point on the model of a linked
// node (the destination). The warp component fits the affine map of the
// pairs and keeps each vertex's displacement, so that the editor can show
// the warp partly applied.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "features/OModelLinkFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"

class TpuWarpComponentA;

class TOWarpFeature : public TOModelLinkFeature, public IXMLPropertyHooks {
  WB_CLASS(TOWarpFeature, TOModelLinkFeature)
 public:
  explicit TOWarpFeature(TAssemblyForm* document = nullptr);
  ~TOWarpFeature() override;

  // Failures raise "Warp error:" + the message, a warp the component could
  // not compute among them (a singular system gives "Div by zero in
  // TMatrix.inv()"). Without output model or destination the rebuild fails
  // silently; fewer than four pairs copy the input and succeed.
  void Rebuild() override;
  std::string FormClass() const override { return "TOWarpFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Warp"; }
  // The component gets the models first, so that the editor can pick on
  // them.
  IFeatureEditor* ShowForm() override;

  // Version 1: the property block (with iGuide and the link's tree index),
  // then iGuide pairs of source and target points (six singles each). A
  // record without them (as older trees have) keeps no pairs; pairs beyond
  // what the block holds are dropped.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The vectors "ptGuide0-%d" (source) and "ptGuide1-%d" (target) of every
  // complete pair; reading relies on iGuide having been read first.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // One pick of the editor: stores Point as the source (iSelect 0) or the
  // target (iSelect 1) of pair iGuide. False, and nothing changes, once
  // every pair is taken.
  bool AddGuidePoint(const TVector3f& Point);
  // Removes the pair whose source lies nearest to Point when that is closer
  // than 1.0; answers whether one went.
  bool RemoveGuideNear(const TVector3f& Point);
  // The component's models as the rebuild gives them.
  void AttachModels();

  TSysModel* DestinationModel() const { return LinkedModel(); }
  TpuWarpComponentA& WarpComponent() const { return *FWarpComponent; }

  static constexpr int32_t kMaxGuides = 101;
  float fWarpValue = 1.0f;  // NOLINT(readability-identifier-naming)
  int32_t iSelect = 0;      // NOLINT(readability-identifier-naming)
  int32_t iGuide = 0;       // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOWarpFeature>& p);
  // The count of complete pairs, clamped to what the arrays hold.
  int32_t GuideCount() const;

  std::array<TVector3f, kMaxGuides> SourceGuides{};
  std::array<TVector3f, kMaxGuides> TargetGuides{};

 private:
  std::unique_ptr<TpuWarpComponentA> FWarpComponent;
};

void RegisterWarpFeature();
