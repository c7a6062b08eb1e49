#pragma once
// The homogenise-mesh feature makes the triangles of the model flowing
// through its place in the tree more even: long edges split and short ones
// collapsed, edges swapped, vertices smoothed, or the points thinned and
// meshed afresh. A fifth method, a step-by-step optimiser, runs only in the
// editor's preview; its rebuild passes the input through.

#include <cstdint>
#include <string>

#include "features/OModelOperationFeatureUnit.h"
#include "platform/Reflection.h"

class TStringList;
class TSysModel;

WB_ENUM(THomogeniseType, uint8_t, ht_Split, ht_Swap, ht_Smooth, ht_ReTriangulate, ht_OptimiseA);

class TOHomogeniseMeshFeature : public TOModelOperationFeature {
  WB_CLASS(TOHomogeniseMeshFeature, TOModelOperationFeature)
 public:
  explicit TOHomogeniseMeshFeature(TAssemblyForm* document = nullptr);

  // Without an output model or a document nothing changes and the rebuild
  // still succeeds; a failure is reported as "Unable to repair mesh".
  void Rebuild() override;
  std::string FormClass() const override { return "TOHomogeniseMeshFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Homogenise mesh"; }
  bool QueryFlag() override { return true; }
  // 1000 times the element count.
  float EstimateCost(int32_t elementCount, int32_t& resultCount) override;

  // The methods, on a model with its vertex-facet links. A component that
  // fails raises its message.
  void SplitAndContract(TSysModel& model) const;
  void SwapEdges(TSysModel& model) const;
  void Smooth(TSysModel& model) const;
  void ReTriangulate(TSysModel& model) const;

  THomogeniseType HomogeniseType = ht_Split;
  float SplitMaxEdgeLength = 5.0f;
  float SplitMinEdgeLength = 0.1f;
  // Degrees.
  float SplitMaxNormalChange = 1.0f;
  // Shown and stored; no method uses it.
  float SplitMaxGeometryChange = 0.05f;
  float SwapMaxNormalChange = 1.0f;
  float SmoothMaxNormalChange = 0.5f;
  int32_t SmoothIterations = 3;
  float SmoothFactor = 0.8f;
  float ReTriangulatePointDistance = 0.3f;

  static void DeclareProperties(TPropertyTable<TOHomogeniseMeshFeature>& p) {
    WB_FIELD(HomogeniseType);
    WB_FIELD(SplitMaxEdgeLength);
    WB_FIELD(SplitMinEdgeLength);
    WB_FIELD(SplitMaxNormalChange);
    WB_FIELD(SplitMaxGeometryChange);
    WB_FIELD(SwapMaxNormalChange);
    WB_FIELD(SmoothMaxNormalChange);
    WB_FIELD(SmoothIterations);
    WB_FIELD(SmoothFactor);
    WB_FIELD(ReTriangulatePointDistance);
  }
};

// The three measures of how even a mesh is: facet areas, side lengths and
// corner angles (degrees).
enum class THomogeneity : uint8_t { Area, EdgeLength, Angle };

// The statistics block of one measure of Model: to Memo its title (before
// or after the homogenisation), MIN, MAX, MEAN and STDDEV with Decimals
// decimals and a blank line; as Label the minimum, maximum and standard
// deviation in per cent of the mean.
void AddHomogeneityBlock(TSysModel& model, THomogeneity measure, bool after, int32_t decimals, TStringList& memo,
                         std::string& label);

void RegisterHomogeniseMeshFeature();
