#pragma once
// The curvature feature colours every vertex of the model that flows
// through its place in the tree by a curvature estimate, on a scale whose
// band around zero is grey; the shape stays as it is.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TOCurvatureFeature : public TOModelOperationFeature {
  WB_CLASS(TOCurvatureFeature, TOModelOperationFeature)
 public:
  explicit TOCurvatureFeature(TAssemblyForm* document = nullptr);
  // A failure is raised behind "Curvature error:". A point cloud is passed
  // on uncoloured, as a success.
  void Rebuild() override;
  std::string FormClass() const override { return "TOCurvatureFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Curvature"; }
  // The settings are kept in the tree; a record without a block (as older
  // trees have) loads with the defaults.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // The estimate's search radius; with Auto a fifteenth of the model's
  // bounding-box diagonal, written back here at each rebuild.
  float Radius = 4.0f;
  bool Auto = true;
  // The crease marking's threshold and chain length.
  float EdgeValue = 0.02f;
  int32_t EdgeLength = 6;
  // The band around zero that shows grey.
  float GrayLevel = 0.01f;
  static void DeclareProperties(TPropertyTable<TOCurvatureFeature>& p) {
    WB_FIELD(Radius);
    WB_FIELD(Auto);
    WB_FIELD(EdgeValue);
    WB_FIELD(EdgeLength);
    WB_FIELD(GrayLevel);
  }
};

void RegisterCurvatureFeature();
