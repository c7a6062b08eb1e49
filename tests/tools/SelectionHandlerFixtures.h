#pragma once
// What the selection handler's tests share: a flat grid to pick on, a count
// of its marked facets, and a document whose view looks straight down -Z:
// pixel (x, y) picks the point (x / 10 - 4.97, 5.07 - y / 10) of the plane
// z = 0, off the grid's lines.

#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MouseInput.h"

namespace selfix {

// A 10 x 10 grid of unit cells over -5 .. 5 in the plane z = Z, its facets
// facing +Z or away.
inline void FillGrid(TSysModel& model, bool facingPlusZ = true, float z = 0) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= 10; ++j)
    for (int i = 0; i <= 10; ++i)
      v.push_back(model.AddVertex({static_cast<float>(i - 5), static_cast<float>(j - 5), z}));
  auto at = [&](int i, int j) { return v[static_cast<size_t>(j * 11 + i)]; };
  for (int j = 0; j < 10; ++j)
    for (int i = 0; i < 10; ++i) {
      if (facingPlusZ) {
        model.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
        model.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
      } else {
        model.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
        model.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
      }
    }
}

inline int SelectedFacets(const TSysModel& model) {
  int n = 0;
  for (const TSysFacet* f : model.Facets) n += (f->Flags & 1) ? 1 : 0;
  return n;
}

inline constexpr float kPixel = 0.1f;

inline TVector3f WorldAt(int32_t x, int32_t y) { return {x * kPixel - 4.97f, 5.07f - y * kPixel, 50}; }

class TDownView : public TAssemblyForm {
 public:
  TAssyFeature GetActiveFeatureFormType() const override { return afNone; }
  void SetActiveFeatureFormType(TAssyFeature) override {}
  IFeatureEditor* GetActiveFeatureForm() const override { return nullptr; }
  void SetActiveFeatureForm(IFeatureEditor*) override {}
  void RebuildItem(TFeatureTreeItem*) override {}
  void HideItemsAfter(TFeatureTreeItem*) override {}

  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel*, int32_t x, int32_t y) override {
    origin = WorldAt(x, y);
    direction = {0, 0, -1};
  }
  void GetViewDirection(TVector3f& direction) override { direction = {0, 0, -1}; }
  void BeginViewDragA(TPoint point, std::function<void()> callback, TObject*) override {
    squareStarts.push_back(point);
    first = point;
    done = std::move(callback);
  }
  void BeginViewDragB(TPoint point, std::function<void()> callback, TObject*) override {
    circleStarts.push_back(point);
    first = point;
    done = std::move(callback);
  }
  // The second click of the figure the handler armed.
  void Finish(TPoint second) {
    this->second = second;
    auto callback = std::move(done);
    if (callback) callback();
  }
  void GetGLMatrices(TGLMatrices& buffer) override { buffer.Viewport[2] = 100; }
  float GetPixelSize() override {
    return kPixel * std::hypot(static_cast<float>(second.X - first.X), static_cast<float>(second.Y - first.Y));
  }
  void GetViewportSize(TPoint& point) override { point = first; }
  void GetViewCorners(TVector3f& p1, TVector3f& p2, TVector3f& p3, TSysModel*) override {
    p1 = WorldAt(first.X, first.Y);
    p2 = WorldAt(second.X, second.Y);
    p3 = WorldAt(first.X, second.Y);
  }
  void Redraw() override {
    TAssemblyForm::Redraw();
    ++redraws;
  }

  std::vector<TPoint> squareStarts, circleStarts;
  TPoint first{}, second{};
  std::function<void()> done;
  int redraws = 0;
};

inline TShiftState Keys(std::initializer_list<TShiftStateItem> items) {
  TShiftState s;
  for (TShiftStateItem i : items) s.Include(i);
  return s;
}

}  // namespace selfix
