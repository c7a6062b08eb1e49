#pragma once
// What the point-quality tests share: the user's data folder in a temporary
// folder (the log goes there), a generated gauge block's side faces as
// points, and a document holding the feature with model nodes to link.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/StringList.h"
#include "scanproc/features/OPointQualityFeatureUnit.h"
#include "support/TempDir.h"

namespace pqtest {

// WB_DATA_ROOT points into a fresh folder while the object lives.
class TDataRoot {
 public:
  TDataRoot() {
    if (const char* old = std::getenv("WB_DATA_ROOT")) old_ = old;
    ::setenv("WB_DATA_ROOT", dir_.Path().c_str(), 1);
  }
  ~TDataRoot() {
    if (old_)
      ::setenv("WB_DATA_ROOT", old_->c_str(), 1);
    else
      ::unsetenv("WB_DATA_ROOT");
  }
  TDataRoot(const TDataRoot&) = delete;
  TDataRoot& operator=(const TDataRoot&) = delete;
  std::string LogFile() const { return dir_.File("temp/PointQuality.log"); }

 private:
  TTempDir dir_;
  std::optional<std::string> old_;
};

// The four side faces of a block centred on the origin, XGap apart along x
// and ZGap along z, 12 high, as points 0.5 apart with normal noise of Sigma.
inline void MakeGaugeBlock(TSysModel& model, float xGap, float zGap, float sigma, uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::normal_distribution<float> noise(0, sigma > 0 ? sigma : 1);
  const auto jitter = [&] { return sigma > 0 ? noise(random) : 0.0f; };
  for (float y = -6; y <= 6; y += 0.5f) {
    for (float z = -zGap / 2 + 0.5f; z < zGap / 2 - 0.25f; z += 0.5f)
      for (const float x : {-xGap / 2, xGap / 2}) model.AddVertex({x + jitter(), y, z});
    for (float x = -xGap / 2 + 0.5f; x < xGap / 2 - 0.25f; x += 0.5f)
      for (const float z : {-zGap / 2, zGap / 2}) model.AddVertex({x, y, z + jitter()});
  }
}

// The four side faces of a block, XGap apart along x and 16 along z, 20
// high, as facets 1 mm across.
inline void MakeBlockMesh(TSysModel& m, float xGap) {
  const auto face = [&m](const TVector3f& origin, const TVector3f& u, const TVector3f& v, int nu, int nv) {
    std::vector<TSysVertex*> grid;
    for (int j = 0; j <= nv; ++j)
      for (int i = 0; i <= nu; ++i)
        grid.push_back(m.AddVertex(
            VectorAdd3f(origin, VectorAdd3f(VectorScale3f(u, float(i) / nu), VectorScale3f(v, float(j) / nv)))));
    for (int j = 0; j < nv; ++j)
      for (int i = 0; i < nu; ++i) {
        TSysVertex* a = grid[size_t(j * (nu + 1) + i)];
        TSysVertex* b = grid[size_t(j * (nu + 1) + i + 1)];
        TSysVertex* c = grid[size_t((j + 1) * (nu + 1) + i + 1)];
        TSysVertex* d = grid[size_t((j + 1) * (nu + 1) + i)];
        m.AddFacet(a, b, c);
        m.AddFacet(a, c, d);
      }
  };
  const float x = xGap / 2;
  face({x, -10, -7}, {0, 0, 14}, {0, 20, 0}, 14, 20);
  face({-x, -10, 7}, {0, 0, -14}, {0, 20, 0}, 14, 20);
  face({-x + 0.5f, -10, 8}, {xGap - 1, 0, 0}, {0, 20, 0}, 9, 20);
  face({x - 0.5f, -10, -8}, {1 - xGap, 0, 0}, {0, 20, 0}, 9, 20);
  m.RecalcNormals(nullptr, true, true);
}

inline std::vector<std::string> Lines(const TStringList& list) {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

// A document with the feature on its input and output models; model nodes
// (built) are added to link.
struct TQualityScene {
  TRecordingMessageSink sink;
  TScopedMessageSink scopedSink{sink};
  TSysModel Input, Output;
  TAssyForm Doc;
  TOPointQualityFeature* Feature = nullptr;

  TQualityScene() {
    Doc.InitFeatureTree();  // the root item holds index 0
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Point quality");
    Feature = new TOPointQualityFeature(&Doc);
    item->SetData(Feature);
    Feature->SetTreeItem(item);
    Feature->SetInputModel(&Input);
    Feature->SetOutputModel(&Output);
    Feature->FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
  }
  TPModelFeature* AddNode(const std::string& name) {
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, name);
    auto* node = new TPModelFeature(&Doc);
    item->SetData(node);
    node->SetTreeItem(item);
    node->SetState(rsBuilt);
    return node;
  }
  // The input a block 10 by 16 with noise 0.01, linked to a node "Scan 1"
  // holding another such block with noise Sigma.
  TPModelFeature* LinkBlock(float sigma = 0.01f) {
    MakeGaugeBlock(Input, 10, 16, 0.01f);
    TPModelFeature* scan = AddNode("Scan 1");
    MakeGaugeBlock(*scan->GetModel(), 10, 16, sigma, 8);
    Feature->LinkFeature(scan);
    return scan;
  }
  std::vector<std::string> Errors;
};

}  // namespace pqtest
