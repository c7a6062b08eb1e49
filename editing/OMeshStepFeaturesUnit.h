#pragma once
// Three small feature objects that each run one step on the model flowing
// through their place in the tree: deleting the selected elements,
// offsetting the surface, and decimating to a count or a percentage.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"
#include "meshops/kuDecimateComponentB.h"

class TODeleteFeature : public TOModelOperationFeature {
  WB_CLASS(TODeleteFeature, TOModelOperationFeature)
 public:
  explicit TODeleteFeature(TAssemblyForm* document = nullptr);
  // The selected facets with the vertices they leave isolated (on a point
  // cloud the selected vertices), then the selected spline points; a spline
  // left without points goes.
  static void DeleteSelected(TSysModel& model);
  void Rebuild() override;
  void GetTypeName(std::string& name) override { name = "Delete"; }
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
};

class TOOffsetSurfaceFeature : public TOModelOperationFeature {
  WB_CLASS(TOOffsetSurfaceFeature, TOModelOperationFeature)
 public:
  explicit TOOffsetSurfaceFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TOOffsetSurfaceFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Offset surface"; }
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // Millimetres.
  float Offset = 0.0f;
  bool CleanMesh = false;
  static void DeclareProperties(TPropertyTable<TOOffsetSurfaceFeature>& p) {
    WB_FIELD(Offset);
    WB_FIELD(CleanMesh);
  }
};

class TODecimateFeature : public TOModelOperationFeature {
  WB_CLASS(TODecimateFeature, TOModelOperationFeature)
 public:
  explicit TODecimateFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TODecimateFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Decimate"; }
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
  // The expected facet count of an input of ElementCount facets; the cost
  // n (n - expected).
  float EstimateCost(int32_t elementCount, int32_t& resultCount) override;

  TkuDecimationBType DecimateType = dtTrianglesAfter;
  int32_t TrianglesAfterCount = 10000;
  int32_t PercentageOfOriginal = 50;
  bool OnlySelected = false;
  static void DeclareProperties(TPropertyTable<TODecimateFeature>& p) {
    WB_FIELD(DecimateType);
    WB_FIELD(TrianglesAfterCount);
    WB_FIELD(PercentageOfOriginal);
    WB_FIELD(OnlySelected);
  }
};

// The feature factory's classes of the three kinds.
void RegisterMeshStepFeatures();
