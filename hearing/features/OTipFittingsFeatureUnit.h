#pragma once
// The transducer exit at the canal tip of a shell: the fitting's parameters
// (the inner and outer fitting's sizes and model files, how deep it reaches,
// whether the tip is filled, how far it is tilted and shifted) and its
// placement: the view ray that picked the fitting point and the stored
// fitting axis, from which the fitting direction is derived.
//
// The placement components read the fitting through this object: the
// receiver's sound tube ends at the fitting's exit.

#include <cstdint>
#include <string>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

class TOTipFittingsFeature : public TOFeature {
  WB_CLASS(TOTipFittingsFeature, TOFeature)
 public:
  explicit TOTipFittingsFeature(TAssemblyForm* document = nullptr);
  ~TOTipFittingsFeature() override;

  std::string FormClass() const override { return "TOTipFittingsFeatureBaseForm"; }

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
  // Whether a fitting point was picked (|FittingRayDirection|^2 > 1e-4).
  bool HasFittingRay() const;
  // The nearest crossing of the pick ray with the input model's facets;
  // false without a ray, a model or a crossing.
  bool IntersectFittingRay(TVector3f& point, TVector3f& facetNormal) const;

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
};
