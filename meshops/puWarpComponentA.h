#pragma once
// Warps a model by guide pairs: the affine map that carries the source
// points onto the target points with the least squared error, applied to the
// whole output model. Each vertex keeps its displacement as morph data, so
// that ApplyMorph shows the warp partly applied.

#include <array>
#include <cstdint>

#include "meshops/puMorphBaseComponentA.h"

class TpuWarpComponentA : public TpuMorphBaseComponentA {
  WB_CLASS(TpuWarpComponentA, TpuMorphBaseComponentA)
  TpuWarpComponentA() = default;

  // The output becomes a copy of the input (when both are given), then:
  // -1 "OModel = nil, OR DModel=nil" without output or target model; 1
  // "cannot operate on point clouds" for a point-cloud output or a target
  // without vertices; 0 with the output unwarped for fewer than four pairs;
  // 0 after the warp; -1 with the failure's text (a singular system raises
  // "Div by zero in TMatrix.inv()").
  int32_t Execute() override;

  // Least squares over the first Count pairs: the 4 x 4 map T with
  // T x (s, 1) ~ t, bottom row (0, 0, 0, 1). Raises for a singular system.
  static TMatrix4x4f AffineFit(const TVector3f* Sources, const TVector3f* Targets, int32_t Count);

  static constexpr int32_t kCapacity = 10001;
  int32_t GuideCount = 0;
  std::array<TVector3f, kCapacity> SourcePoints{};
  std::array<TVector3f, kCapacity> TargetPoints{};
  // The map of the last warp; the identity before one.
  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};
