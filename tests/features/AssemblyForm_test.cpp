#include "features/AssemblyFormUnit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "FeatureTestSupport.h"
#include "view/ibRenderer.h"

namespace {

using namespace feature_test;

// The base answers of a document that fills only what it must.
class TMinimalDocument : public TAssemblyForm {
 public:
  TAssyFeature GetActiveFeatureFormType() const override { return type; }
  void SetActiveFeatureFormType(TAssyFeature value) override { type = value; }
  IFeatureEditor* GetActiveFeatureForm() const override { return form; }
  void SetActiveFeatureForm(IFeatureEditor* value) override { form = value; }
  void RebuildItem(TFeatureTreeItem*) override {}
  void HideItemsAfter(TFeatureTreeItem*) override {}
  void Redraw() override {
    TAssemblyForm::Redraw();
    ++redraws;
  }
  void Invalidate() override { ++invalidates; }
  IAssemblyView* GetRendererView() const override { return view; }
  void AttachRenderer() { FmyRenderer = std::make_unique<TRenderer>(); }
  void SetCounter(int64_t value) { FTreeStateCounter = value; }

  TAssyFeature type = afNone;
  IFeatureEditor* form = nullptr;
  IAssemblyView* view = nullptr;
  int redraws = 0;
  int invalidates = 0;
};

class TFixedView : public IAssemblyView {
 public:
  TVector3f GetRotationCenter() const override { return center; }
  void SetRotationCenter(const TVector3f& c) override { center = c; }
  void GetMouseRay(int32_t x, int32_t y, TVector3f& origin, TVector3f& direction) override {
    origin = {float(x), float(y), 0};
    direction = {0, 0, -1};
  }
  void GetMouseRayInModel(int32_t x, int32_t y, TSysModel*, TVector3f& origin, TVector3f& direction) override {
    origin = {float(x), float(y), 5};
    direction = {0, 0, 1};
  }
  TPoint ClientToScreen(TPoint p) override { return {p.X + 100, p.Y + 200}; }
  TVector3f center{1, 2, 3};
};

TEST(AssemblyFormTest, BaseAnswers) {
  TMinimalDocument doc;
  EXPECT_EQ(doc.GetActiveFeature(), nullptr);
  TVector3f direction;
  doc.GetViewDirection(direction);
  EXPECT_EQ(direction.X, 1.0f);
  EXPECT_FALSE(doc.GetAutoRebuild());
  EXPECT_EQ(doc.GetGauge(), nullptr);
  EXPECT_EQ(doc.Text("Any_Key", "Default text"), "Default text");
  EXPECT_EQ(doc.GetPixelSize(), 0.0f);
  EXPECT_EQ(doc.GetItemModel(nullptr), nullptr);
  EXPECT_EQ(doc.GetItemByIndex(0), nullptr);
  EXPECT_EQ(doc.GetFeatureByIndex(0), nullptr);
  EXPECT_EQ(doc.GetAbortButton(), nullptr);
  EXPECT_EQ(doc.GetFeatureList(true, nullptr)->Count(), 0);
  EXPECT_EQ(doc.GetTreeStateCounter(), 0);

  // Without a renderer with a view, the view operations leave their
  // arguments alone.
  TVector3f origin{7, 7, 7}, center{9, 9, 9};
  doc.WindowToWorld(origin, direction, 3, 4);
  doc.GetViewParameters(center);
  EXPECT_EQ(origin.X, 7.0f);
  EXPECT_EQ(center.X, 9.0f);
  EXPECT_EQ(doc.ViewToScreen({5, 6}).X, 0);
  TFixedView view;
  doc.view = &view;
  doc.GetViewParameters(center);
  EXPECT_EQ(center.X, 9.0f);  // a view without a renderer is not enough

  doc.AttachRenderer();
  doc.GetViewParameters(center);
  EXPECT_EQ(center.Z, 3.0f);
  doc.SetViewParameters({4, 5, 6});
  EXPECT_EQ(view.center.Y, 5.0f);
  doc.WindowToWorld(origin, direction, 3, 4);
  EXPECT_EQ(origin.Y, 4.0f);
  doc.ModelPointAt(origin, direction, nullptr, 3, 4);
  EXPECT_EQ(origin.Z, 5.0f);
  EXPECT_EQ(doc.ViewToScreen({5, 6}).Y, 206);
}

TEST(AssemblyFormTest, DeferredRedrawRunsOnceAtTheNextPaint) {
  TMinimalDocument doc;
  doc.Paint();
  EXPECT_EQ(doc.redraws, 0);
  doc.InvalidateView();
  doc.InvalidateView();
  EXPECT_EQ(doc.invalidates, 2);
  EXPECT_TRUE(doc.RedrawPending());
  doc.Paint();
  doc.Paint();
  EXPECT_EQ(doc.redraws, 1);
  // A redraw in between takes the pending one with it.
  doc.InvalidateView();
  doc.Redraw();
  doc.Paint();
  EXPECT_EQ(doc.redraws, 2);
}

TEST(AssemblyFormTest, TreeStateCounterIsSixtyFourBit) {
  TMinimalDocument doc;
  doc.SetCounter(0xFFFFFFFFll);
  doc.IncTreeStateCounter();
  EXPECT_EQ(doc.GetTreeStateCounter(), 0x100000000ll);
  doc.SetCounter(std::numeric_limits<int64_t>::max());
  doc.IncTreeStateCounter();  // wraps without undefined behaviour
  EXPECT_EQ(doc.GetTreeStateCounter(), std::numeric_limits<int64_t>::min());
}

TEST(AssemblyFormTest, FeaturesByIndexNameAndActiveEditor) {
  TTestDocument doc;
  doc.tree.Add(nullptr, "Assembly");
  auto* reduce = doc.Add(std::make_unique<TTestOperation>(&doc), "Reduce 1", afOReduce);
  TFeatureTreeItem* formItem = doc.tree.Add(nullptr, "Old form");
  TTestEditor form;  // stands for a form that is not a feature object
  formItem->SetData(&form);
  TTestOperation loose(&doc);

  EXPECT_EQ(doc.GetFeatureIndex(reduce), 1);
  EXPECT_EQ(doc.GetFeatureIndex(&loose), -1);
  EXPECT_EQ(doc.GetFeatureIndex(&form), -1);
  EXPECT_EQ(doc.GetFeatureIndex(nullptr), -1);
  EXPECT_EQ(doc.GetFeatureByIndex(1), reduce);
  EXPECT_EQ(doc.GetFeatureByIndex(2), nullptr);
  EXPECT_EQ(doc.GetFeatureByIndex(0), nullptr);
  std::string name = "x";
  doc.GetFeatureName(reduce, name);
  EXPECT_EQ(name, "Reduce 1");
  doc.GetFeatureName(&loose, name);
  EXPECT_EQ(name, "");

  // The active feature is what the open editor edits.
  TTestEditor editor;
  editor.SetTreeItem(reduce->GetTreeItem());
  doc.activeForm = &editor;
  EXPECT_EQ(doc.GetActiveFeature(), reduce);
  doc.activeForm = nullptr;
}

}  // namespace
