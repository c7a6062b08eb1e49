#pragma once
// The refine-mesh feature brings the model to a given facet count with a
// finer, more even triangulation: it subdivides until the count reaches the
// target, then decimates back to exactly the target. It can leave the
// facets at the open boundary alone.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TORefineFeature : public TOModelOperationFeature {
  WB_CLASS(TORefineFeature, TOModelOperationFeature)
 public:
  explicit TORefineFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TORefineFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Refine"; }
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
  float EstimateCost(int32_t elementCount, int32_t& resultCount) override;
  // Every facet with two or three corners on an open boundary (the mark
  // FindBoundaries sets) gets selection bit 0; answers their number.
  static int32_t MarkBoundaryHeavyFacets(TSysModel& model);

  int32_t TrianglesAfterCount = 10000;
  int32_t PercentageOfOriginal = 200;
  bool OnlySelected = false;
  bool OnlyNonBoundaryFacets = false;
  bool bTrianglesAfter = false;
  float MaxEdgeAngle = 180.0f;
  static void DeclareProperties(TPropertyTable<TORefineFeature>& p) {
    WB_FIELD(TrianglesAfterCount);
    WB_FIELD(PercentageOfOriginal);
    WB_FIELD(OnlySelected);
    WB_FIELD(OnlyNonBoundaryFacets);
    WB_FIELD(bTrianglesAfter);
    WB_FIELD(MaxEdgeAngle);
  }

 private:
  void Refine(TSysModel& output);
};

void RegisterRefineFeature();
