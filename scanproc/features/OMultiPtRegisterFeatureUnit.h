#pragma once
// Registers the input model onto a reference model from three point pairs
// the user picks: a rigid pre-alignment from the pairs, then a fine
// registration by the mapping-object or the stereo-data method.

#include <array>
#include <cstdint>
#include <string>

#include "features/OModelLinkFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "platform/Reflection.h"

WB_ENUM(TRegistrationType, uint8_t, rtYmRegister, rtEwRegister);

// The rigid transform x -> t + B A (x - I0) of three pairs: A turns the
// direction I1 - I0 onto D1 - D0, B is the best of 1001 turns over 0 .. pi
// about D1 - D0 (clockwise seen with the axis pointing at the viewer) for
// the third pair, and t averages the three pairs. The identity for six zero
// points.
TMatrix4x4f PointPairTransform(const std::array<TVector3f, 3>& Input, const std::array<TVector3f, 3>& Dest);

class TOMultiPtRegisterFeature : public TOModelLinkFeature {
  WB_CLASS(TOMultiPtRegisterFeature, TOModelLinkFeature)
 public:
  explicit TOMultiPtRegisterFeature(TAssemblyForm* document = nullptr) : TOModelLinkFeature(document) {}

  // Failures raise "Register error:" + the caught message.
  void Rebuild() override;
  std::string FormClass() const override { return "TOMultiPtRegisterFeatureBaseForm"; }

  void ClearPoints();
  // One pick for pair Index: the nearer of the two hits (distances along
  // the ray, 1e8 for a miss) sets that pair's input or destination point;
  // the input only when strictly nearer.
  void ApplyPick(int32_t Index, const TVector3f& InputHit, float InputDistance, const TVector3f& DestHit,
                 float DestDistance);
  // Whether both points of pair Index are set (length above 1e-8).
  bool PairComplete(int32_t Index) const;

  int32_t OptIterations = 5;
  double SamplePercentage = 10.0;
  bool OnlySelectedFacets = false;
  double NormalThresh = 0.8;
  TRegistrationType RegisterType = rtYmRegister;

  TMatrix4x4f PreAlignment = IdentityMatrix4x4f;
  // The whole rigid transform of the last registration, input to output.
  TMatrix4x4f LastTransform = IdentityMatrix4x4f;
  std::array<TVector3f, 3> InputPoints{};
  std::array<TVector3f, 3> DestPoints{};
  TSysModel* DestinationModel = nullptr;
  // The workflow's instruction picture; empty for none.
  std::string InfoImageFileName;

  static void DeclareProperties(TPropertyTable<TOMultiPtRegisterFeature>& p);

 private:
  void Register(TSysModel& Output);
};

void RegisterMultiPtRegisterFeature();
