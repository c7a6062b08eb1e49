#pragma once
// The transducer exit at the canal tip of a shell: the fitting's parameters
// (the inner and outer fitting's sizes and model files, how deep it reaches,
// whether the tip is filled, how far it is tilted and shifted) and its
// placement: the view ray that picked the fitting point and the stored
// fitting axis, from which the fitting direction is derived.
//
// The placement components read the fitting through this object: the
// receiver's sound tube ends at the fitting's exit.
//
// The rebuild adds the outer fitting (a cylinder with a rounded edge or a
// model file) to the input and drills the inner one (a cylinder or a model)
// out of it; with FillTip, or an outer diameter above 50, the tip is cut
// flat at the depth instead and the inner fitting drilled into the filling.
// A model the input carries as a sys object is worked the same way.
//
// Tree record: u16 length (patched), u16 version 3, the published
// properties, the ray origin and direction (3 f32 each), u16 tree index of
// the outer model node, FittingDirection (3 f32), u16 tree index of the
// inner model node. Version 1 ends after the first index, version 2 after
// the direction.

#include <cstdint>
#include <string>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class TPModelFeature;
class TSysModel;

class TOTipFittingsFeature : public TOFeature {
  WB_CLASS(TOTipFittingsFeature, TOFeature)
 public:
  static constexpr uint16_t kRecordVersion = 3;
  static constexpr const char* kErrorKey = "OTipFeature_str_Error1";
  static constexpr const char* kErrorText = "Unable to perform tip fitting";
  static constexpr const char* kFillHeightKey = "OTipFeature_str_Error2";
  static constexpr const char* kFillHeightText = "fill height larger than the height of the inner model";

  explicit TOTipFittingsFeature(TAssemblyForm* document = nullptr);
  ~TOTipFittingsFeature() override;

  std::string FormClass() const override { return "TOTipFittingsFeatureBaseForm"; }
  // The fitting on the input into the output; a failure reports "Unable to
  // perform tip fitting" with the reason.
  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The stored indices become links only where they name model nodes.
  void ResolveReferences() override;
  // A model node becomes the outer model while none is set, else it
  // replaces the inner model; this feature then depends on it.
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;

  // The fitting itself (without the rebuild protocol): Output becomes Input
  // with the fitting added and drilled; Input without a hit. Raises with the
  // reason on failure.
  void Fit(TSysModel& input, TSysModel& output);
  // The fitting's frame at the hit: X, Y = -direction, Z as columns and the
  // origin hit + direction x OffsetHeight as translation; false without a hit.
  bool GetFittingFrame(TMatrix4x4f& frame);
  // Where the fitting's model files (and the wax trap) go: the frame turned
  // about its Y axis by Rotation; false without a hit.
  bool GetPlacementMatrix(TMatrix4x4f& placement);

  bool GetFillTip() const { return FillTip; }
  void SetFillTip(bool value) { FillTip = value; }
  const std::string& GetInnerTransducerExit() const { return InnerTransducerExit; }
  void SetInnerTransducerExit(const std::string& value) { InnerTransducerExit = value; }
  const std::string& GetOuterTransducerExit() const { return OuterTransducerExit; }
  void SetOuterTransducerExit(const std::string& value) { OuterTransducerExit = value; }
  float GetInnerDiameter() const { return InnerDiameter; }
  void SetInnerDiameter(float value) { InnerDiameter = value; }
  float GetOuterDiameter() const { return OuterDiameter; }
  void SetOuterDiameter(float value) { OuterDiameter = value; }
  float GetFilletRadius() const { return FilletRadius; }
  void SetFilletRadius(float value) { FilletRadius = value; }
  float GetDepth() const { return Depth; }
  void SetDepth(float value) { Depth = value; }
  float GetMaxTilt() const { return MaxTilt; }
  void SetMaxTilt(float value) { MaxTilt = value; }
  float GetRotation() const { return Rotation; }
  // A NaN becomes 0.
  void SetRotation(float value);
  float GetOffsetHeight() const { return OffsetHeight; }
  void SetOffsetHeight(float value) { OffsetHeight = value; }

  // The fitting's axis: the stored FittingDirection, except where the pick
  // ray meets the input model: then the stored direction is first taken
  // from the hit facet's normal when it is still (0, 0, 0); with MaxTilt
  // below 1e-4 the answer is that facet normal, and a stored direction more
  // than MaxTilt degrees from it gives the facet normal turned by exactly
  // MaxTilt towards it (the stored value itself stays).
  void GetFittingDirection(TVector3f& direction);
  // Stores the normalised direction.
  void SetFittingDirection(const TVector3f& direction);
  // Stores Direction normalised, with a hit and MaxTilt below 1e-4 the
  // facet normal instead; a direction farther than MaxTilt from the normal
  // is replaced by the nearer of the two directions across GuideAxis at
  // exactly MaxTilt from it.
  virtual void SetFittingDirectionLimited(const TVector3f& direction, const TVector3f& guideAxis);
  // Whether the line of the ray crosses the inner model node's facets.
  virtual bool HitsInnerModel(const TVector3f& origin, const TVector3f& direction);
  // The axis of largest spread of the outer model's section 1 mm inside the
  // hit, across the facet normal; (1, 0, 0) without an outer model or hit.
  void GetRotationReference(TVector3f& axis);
  // Whether a fitting point was picked (|FittingRayDirection|^2 > 1e-4).
  bool HasFittingRay() const;
  // The nearest crossing of the pick ray with the input model's facets;
  // false without a ray, a model or a crossing.
  bool IntersectFittingRay(TVector3f& point, TVector3f& facetNormal) const;

  // The name of the outer model node; empty without one.
  std::string GetOuterModelName() const;
  TPModelFeature* GetOuterModelFeature() const { return OuterModelFeature; }
  TPModelFeature* GetInnerModelFeature() const { return InnerModelFeature; }

  static void DeclareProperties(TPropertyTable<TOTipFittingsFeature>& p);

  bool FillTip = false;
  std::string InnerTransducerExit;
  std::string OuterTransducerExit;
  float InnerDiameter = 2.2f;
  float OuterDiameter = 3.2f;
  float FilletRadius = 0.2f;
  float Depth = 2.0f;
  float MaxTilt = 0.0f;
  float Rotation = 0.0f;
  float OffsetHeight = 0.0f;
  // The view ray that picked the fitting point; a direction of squared
  // length 1e-4 or less means no point. Set directly, without a rebuild.
  TVector3f FittingRayOrigin{0, 0, 0};
  TVector3f FittingRayDirection{0, 0, 0};
  // The stored axis, (0, 0, 0) until set.
  TVector3f FittingDirection{0, 0, 0};

 private:
  void SetModelLink(TPModelFeature*& slot, TPModelFeature* model);

  TPModelFeature* OuterModelFeature = nullptr;
  TPModelFeature* InnerModelFeature = nullptr;
  // Tree indices kept until ResolveReferences.
  uint16_t FPendingOuter = 0;
  uint16_t FPendingInner = 0;
};

void RegisterTipFittingsFeature();
