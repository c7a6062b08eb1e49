#pragma once
// The edge-mark feature selects the vertices along the sharp creases of the
// model that flows through its place in the tree: a vertex is marked where a
// chain of sharp edges runs through it for a given number of steps both
// ways. A selection that was there stays.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TOEdgeMarkFeature : public TOModelOperationFeature {
  WB_CLASS(TOEdgeMarkFeature, TOModelOperationFeature)
 public:
  explicit TOEdgeMarkFeature(TAssemblyForm* document = nullptr);
  // The crease vertices get flag bit 1 and the selection bit 0. A failure
  // is raised behind "EdgeMark error:".
  void Rebuild() override;
  std::string FormClass() const override { return "TOEdgeMarkFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "EdgeMark"; }
  // Version 1: an empty property block, then EdgeValue (single) and
  // EdgeLength (32-bit integer). A block of any version is read with both.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // The crease threshold, and how many crease steps must follow both ways.
  float EdgeValue = 0.05f;
  int32_t EdgeLength = 4;
};

void RegisterEdgeMarkFeature();
