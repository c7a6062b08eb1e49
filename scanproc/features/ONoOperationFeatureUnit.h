#pragma once
// The no-operation feature passes the model flowing through its place in
// the tree on unchanged: a fixed place where a later step, or the user,
// works on a copy of the model.

#include "features/OModelOperationFeatureUnit.h"

class TONoOperationFeature : public TOModelOperationFeature {
  WB_CLASS(TONoOperationFeature, TOModelOperationFeature)
 public:
  explicit TONoOperationFeature(TAssemblyForm* document = nullptr)
      : TOModelOperationFeature(document, "ONoOperation_str_Error1", "No operation error") {}

  // The output becomes a copy of the input when both exist; without an input
  // the output stays as it is, and the rebuild succeeds either way.
  void Rebuild() override;
  void GetTypeName(std::string& name) override { name = "No operations"; }
  // The property block, empty: the feature has no settings.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }
};

void RegisterNoOperationFeature();
