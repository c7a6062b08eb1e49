#pragma once
// What the initial-placement tests share: a feature whose components the
// test owns (as the place-components feature owns them in the edition),
// box-shaped model files, a funnel-shaped ear canal as the inner shell, and
// an editor that counts as shown so that the collision test runs.

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/FeatureTestSupport.h"
#include "features/PModelFeatureUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/ComponentFixtures.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"

namespace initial_test {

// A closed funnel along Y, outward-facing: radius R0 at y = Y0 narrowing
// to R1 at y = Y1, Segments around, both ends capped.
inline void MakeFunnel(TSysModel& m, float y0, float r0, float y1, float r1, int segments) {
  std::vector<TSysVertex*> top, bottom;
  for (int i = 0; i < segments; ++i) {
    const double a = 2 * std::numbers::pi * i / segments;
    top.push_back(m.AddVertex({float(r0 * std::cos(a)), y0, float(r0 * std::sin(a))}));
    bottom.push_back(m.AddVertex({float(r1 * std::cos(a)), y1, float(r1 * std::sin(a))}));
  }
  TSysVertex* topCentre = m.AddVertex({0, y0, 0});
  TSysVertex* bottomCentre = m.AddVertex({0, y1, 0});
  for (int i = 0; i < segments; ++i) {
    const int j = (i + 1) % segments;
    m.AddFacet(top[i], top[j], bottom[i]);
    m.AddFacet(bottom[i], top[j], bottom[j]);
    m.AddFacet(topCentre, top[j], top[i]);
    m.AddFacet(bottomCentre, bottom[i], bottom[j]);
  }
  m.RecalcNormals(nullptr, true, true);
}

// The fixture: a feature with input and output models, test-owned
// components and a visible test editor on demand.
class TInitialFixture {
 public:
  TInitialFixture() {
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
  }

  std::string Box(const std::string& name, const TVector3f& lo, const TVector3f& hi) {
    const std::string file = dir.File(name + ".stl");
    component_test::WriteBox(file, lo, hi);
    return file;
  }

  template <class T>
  T* Add(const std::string& visual = std::string()) {
    owned.push_back(std::make_unique<T>());
    auto* c = static_cast<T*>(owned.back().get());
    if (!visual.empty()) c->SetVisualModel(visual);
    c->SetVisible(true);
    feature.GetComponents().Add(c);
    feature.SyncDisplayModels();
    return c;
  }

  void ShowEditor() {
    std::unique_ptr<IFeatureEditor> e = std::make_unique<feature_test::TTestEditor>();
    editor = static_cast<feature_test::TTestEditor*>(e.get());
    feature.SetForm(e);
    editor->visible = true;
  }

  void LinkFunnelShell() {
    MakeFunnel(*shell.GetModel(), 0, 6, -20, 1, 48);
    shell.SetState(rsBuilt);
    feature.AddFeatureLinkInnerShell(&shell);
  }

  TTempDir dir;
  TSysModel input, output;
  TPModelFeature shell;
  std::vector<std::unique_ptr<TdovComponent>> owned;
  TOInitialPlacementFeature feature;
  feature_test::TTestEditor* editor = nullptr;
};

}  // namespace initial_test
