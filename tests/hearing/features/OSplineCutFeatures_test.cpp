// The spline cut features: the cut keeping the left of the curve and its
// placement check, the to-plane feature taking the input's first curve, its
// tree record (the property order, the cut curve drawn by hand kept, the
// extrude link by tree index) and its kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/features/FeatureFixtures.h"
#include "hearing/features/OSplineCutAndExtrudeToPlaneFeatureUnit.h"
#include "hearing/features/qeSplineCutAndExtrudeToPlaneComponentA.h"
#include "meshops/HoleFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Streams.h"

namespace {

// A document whose tree is a table of index to feature.
class TSplineCutDocument : public TAssyForm {
 public:
  // The pointers are plain and nothing here deletes them, so each feature must outlive the
  // lookups. The map's ascending key order decides which index GetFeatureIndex finds first.
  std::map<int32_t, TObject*> Items;
  TObject* GetFeatureByIndex(int32_t index) override {
    auto it = Items.find(index);
    return it == Items.end() ? nullptr : it->second;
  }
  // Walks the table from the lowest index up, so a feature entered twice answers with the smaller
  // one: with the same node at 0 and 3 the answer is 0, and 3 once entry 0 is erased. A feature
  // not in the table gives -1.
  int32_t GetFeatureIndex(TObject* feature) override {
    for (const auto& [index, item] : Items)
      if (item == feature) return index;
    return -1;
  }
};

// Lays 24 points on a circle about the Z axis at height Z and closes it. With Clockwise false the
// points run counterclockwise seen from +Z, which puts the inside of the circle on the left of the
// curve.
void SplineCutCircle(TSysSpline& s, float Radius, float Z, bool Clockwise) {
  for (int i = 0; i < 24; ++i) {
    // The step is 15 degrees and the 0.3 shifts the start to 4.5 degrees, so the points fall at
    // 4.5, 19.5, 34.5 and so on, and none lies on an axis or a diagonal.
    const double a = (Clockwise ? -1 : 1) * 2 * 3.14159265358979 * (i + 0.3) / 24;
    s.AddPoint({Radius * static_cast<float>(std::cos(a)), Radius * static_cast<float>(std::sin(a)), Z});
  }
  s.SetClosed(true);
  s.AllSet = true;
}

// Attached features hold pointers into this scene, and their error handler captures its address.
// Declare the scene before the feature, so that it is destroyed after it, and do not copy or move
// it once attached.
struct TSplineCutScene {
  TSplineCutDocument Document;
  TSysModel Input;
  TSysModel Output;
  std::vector<std::string> Errors;
  explicit TSplineCutScene(bool Sphere) {
    if (Sphere) {
      holefix::MakeRoundSphere(Input, 4, 10.0f);
      Input.BuildVertexFacetLinks(true);
    } else {
      featurefix::MakeGridPlate(Input, 10, 20);
    }
  }
  // A template, so that both the plain cut and the to-plane feature can be wired the same way.
  // Call it before Rebuild, or errors are not collected in Errors.
  template <class F>
  void Attach(F& f) {
    f.SetInputModel(&Input);
    f.SetOutputModel(&Output);
    f.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
  }
};

std::vector<uint8_t> SplineCutSaved(TFeature& f) {
  TMemoryStream s;
  f.SaveToStream(s);
  return s.Bytes();
}

void SplineCutLoad(TFeature& f, const std::vector<uint8_t>& bytes) {
  TMemoryStream s(bytes);
  s.SetPosition(0);
  f.LoadFromStream(s);
}

// Gives the offset of the first match, or npos when the text is absent. As npos is the largest
// size_t, a "less than" check against a missing right-hand name still passes.
size_t SplineCutFind(const std::vector<uint8_t>& b, const std::string& text) {
  auto it = std::search(b.begin(), b.end(), text.begin(), text.end());
  return it == b.end() ? std::string::npos : static_cast<size_t>(it - b.begin());
}

}  // namespace

TEST(SplineCutFeatures, CutKeepsTheLeftOfAClosedCurveAndRefusesAnOpenOne) {
  TSplineCutScene scene(false);
  TOSplineCutFeature f;
  scene.Attach(f);
  SplineCutCircle(*f.GetCutSpline(), 4, 0, false);
  // Only the closed state is taken back; the points stay as drawn, so the refusal comes from the
  // open curve alone.
  f.GetCutSpline()->SetClosed(false);
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  ASSERT_EQ(scene.Errors.size(), 1u);
  EXPECT_NE(scene.Errors[0].find("Unable to cut model"), std::string::npos) << scene.Errors[0];
  EXPECT_NE(scene.Errors[0].find("Cut spline has not been placed correctly"), std::string::npos) << scene.Errors[0];
  // Closed: the output and the preview are the two sides, together the plate.
  f.GetCutSpline()->SetClosed(true);
  f.RebuildPreview();
  EXPECT_FALSE(f.Previewing);
  ASSERT_NE(f.GetPreviewModel(), nullptr);
  // A 24-sided polygon of radius 4 covers 12 * 16 * sin(15 degrees), about 49.7, of the plate's
  // 400. The smaller side must therefore exceed 40, which also rules out an empty output or
  // preview.
  const double kept = featurefix::NumpyArea(scene.Output), away = featurefix::NumpyArea(*f.GetPreviewModel());
  EXPECT_NEAR(kept + away, 400, 0.5);
  EXPECT_GT(std::min(kept, away), 40);
  // The cut curve never lives in the output.
  EXPECT_EQ(scene.Output.Splines->FindByName(TOSplineCutFeature::kCutSplineName), nullptr);
  // Clearing drops the points, the AllSet mark and the preview together, and the output goes back
  // to the uncut input.
  f.ClearCut();
  EXPECT_EQ(f.GetCutSpline()->PointCount, 0);
  EXPECT_FALSE(f.GetCutSpline()->AllSet);
  EXPECT_EQ(f.GetPreviewModel(), nullptr);
  EXPECT_EQ(scene.Output.Facets.Count, scene.Input.Facets.Count);
}

TEST(SplineCutFeatures, ToPlaneCutsAlongTheInputsFirstCurveAndHidesItsTube) {
  TSplineCutScene scene(true);
  auto* drawn = new TSysSpline();
  // The height puts the circle on the sphere of radius 10: 4 squared plus 84 is 100.
  SplineCutCircle(*drawn, 4, static_cast<float>(std::sqrt(84.0)), false);
  // The list takes the curve over, so it is not deleted here; the pointer is kept to read its
  // visibility after the rebuild.
  scene.Input.Splines->Add(drawn);
  TOSplineCutAndExtrudeToPlaneFeature f;
  scene.Attach(f);
  f.GetCutComponent().PrismHalfHeight = 5;
  EXPECT_EQ(f.ExtrudeSize, 0);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded()) << (scene.Errors.empty() ? "" : scene.Errors[0]);
  // The feature's own curve was never drawn, so these 24 points can only come from the input's
  // curve.
  EXPECT_EQ(f.GetCutSpline()->PointCount, 24);
  EXPECT_FALSE(drawn->Visible);
  EXPECT_TRUE(drawn->PointsVisible);
  // ExtrudeSize 0: the spherical cap alone.
  const double cap = 2 * 3.14159265358979 * 10 * (10 - std::sqrt(84.0));
  EXPECT_NEAR(featurefix::NumpyArea(scene.Output), cap, 0.02 * cap);
  // Compares addresses: the reference must point at the component's own prism, not at a copy of
  // it.
  EXPECT_EQ(f.PrismReference, &f.GetCutComponent().GetPrismModel());
}

TEST(SplineCutFeatures, ToPlaneRecordListsItsPropertiesInOrderAndKeepsTheDrawnCurve) {
  TSplineCutScene scene(true);
  TOSplineCutAndExtrudeToPlaneFeature f(&scene.Document);
  scene.Attach(f);
  // Both values differ from the defaults, 0 and false, so the checks after reopening cannot pass
  // on a fresh feature.
  f.ExtrudeSize = 3;
  f.SwapNormals = true;
  SplineCutCircle(*f.GetCutSpline(), 4, static_cast<float>(std::sqrt(84.0)), false);
  const std::vector<uint8_t> b = SplineCutSaved(f);
  const size_t e = SplineCutFind(b, "ExtrudeSize"), s = SplineCutFind(b, "SwapNormals"),
               l = SplineCutFind(b, "FeatureLinkExtrudeModel"), a = SplineCutFind(b, "ApplySplineFromIModel");
  ASSERT_NE(e, std::string::npos);
  EXPECT_LT(e, s);
  EXPECT_LT(s, l);
  EXPECT_LT(l, a);
  // Needed on its own, because the comparison before it also holds when this last name is missing
  // and a is npos.
  EXPECT_NE(a, std::string::npos);
  // Reopened, the curve drawn by hand is back and the input's is not taken.
  TSplineCutScene again(true);
  auto* other = new TSysSpline();
  SplineCutCircle(*other, 2, static_cast<float>(std::sqrt(96.0)), false);
  again.Input.Splines->Add(other);
  TOSplineCutAndExtrudeToPlaneFeature reopened(&again.Document);
  again.Attach(reopened);
  SplineCutLoad(reopened, b);
  EXPECT_EQ(reopened.ExtrudeSize, 3);
  EXPECT_TRUE(reopened.SwapNormals);
  ASSERT_EQ(reopened.GetCutSpline()->PointCount, 24);
  // Both circles have 24 points, so the count cannot tell them apart. The first point can: X is
  // about 3.99 on the drawn circle and 1.99 on the input's.
  EXPECT_NEAR(reopened.GetCutSpline()->FirstPoint->Position().X, f.GetCutSpline()->FirstPoint->Position().X, 1e-6);
  EXPECT_EQ(reopened.GetCutSpline()->Name, TOSplineCutFeature::kCutSplineName);
  EXPECT_EQ(SplineCutSaved(reopened), b);
  // A record of version 1 (no curves) reads its properties as before.
  std::vector<uint8_t> v1 = b;
  // Byte 2 is the low byte of the version word. The curve bytes are still in the record, but read
  // as version 1 they must be passed over.
  v1[2] = 1;
  TOSplineCutAndExtrudeToPlaneFeature older(&again.Document);
  SplineCutLoad(older, v1);
  EXPECT_EQ(older.ExtrudeSize, 3);
  EXPECT_EQ(older.GetCutSpline()->PointCount, 0);
}

TEST(SplineCutFeatures, ExtrudeLinkComesBackByTreeIndex) {
  TSplineCutDocument doc;
  TPModelFeature node(&doc);
  TOSplineCutFeature notANode(&doc);
  doc.Items = {{0, &node}, {3, &node}, {5, &notANode}};
  TOSplineCutAndExtrudeToPlaneFeature f(&doc);
  // Only a model feature is accepted as the link; another kind is turned away and the link stays
  // null.
  f.LinkExtrudeModel(&notANode);
  EXPECT_EQ(f.GetExtrudeLink(), nullptr);
  f.LinkExtrudeModel(&node);
  ASSERT_EQ(f.GetExtrudeLink(), &node);
  EXPECT_EQ(f.GetFeatureLinkExtrudeModel(), 0);  // the node is at 0 first in the table
  // Without entry 0 the index is looked up again and gives 3, so the record saved next holds a
  // value other than 0.
  doc.Items.erase(0);
  EXPECT_EQ(f.GetFeatureLinkExtrudeModel(), 3);
  const std::vector<uint8_t> b = SplineCutSaved(f);
  struct TCase {
    int32_t Index;
    bool Linked;
  };
  // Index 3 holds a model feature and links, while 5 holds a cut feature and does not. At 0 there
  // is a proper model feature too, yet a stored 0 means no link.
  for (const TCase c : {TCase{3, true}, TCase{5, false}, TCase{0, false}}) {
    TSplineCutDocument other;
    TPModelFeature node2(&other);
    TOSplineCutFeature cut2(&other);
    // The cast gives both branches a common type, since the two feature pointers do not convert to
    // each other.
    other.Items = {{c.Index, c.Index == 5 ? static_cast<TObject*>(&cut2) : &node2}};
    TOSplineCutAndExtrudeToPlaneFeature reopened(&other);
    std::vector<uint8_t> bytes = b;
    const size_t at = SplineCutFind(bytes, "FeatureLinkExtrudeModel");
    ASSERT_NE(at, std::string::npos);
    // The name, its zero byte, the size 4, then the value.
    const size_t value = at + std::string("FeatureLinkExtrudeModel").size() + 3;
    // Stops the case if the layout has moved, before a wrong byte is overwritten.
    ASSERT_EQ(bytes[value], 3) << "value layout";
    bytes[value] = static_cast<uint8_t>(c.Index);
    SplineCutLoad(reopened, bytes);
    reopened.ResolveReferences();
    EXPECT_EQ(reopened.GetExtrudeLink() != nullptr, c.Linked) << c.Index;
    if (c.Linked) {
      EXPECT_EQ(reopened.GetExtrudeLink(), &node2);
    }
  }
  f.ClearExtrudeLink();
  EXPECT_EQ(f.GetExtrudeLink(), nullptr);
}

TEST(SplineCutFeatures, ToPlaneRegisteredForItsKind) {
  EXPECT_EQ(FeatureClassName(afOSplineCutAndExtrudeToPlane), "TOSplineCutAndExtrudeToPlaneFeature");
  // Pins the number itself, so inserting a kind earlier in the enumeration shows up here.
  EXPECT_EQ(static_cast<int>(afOSplineCutAndExtrudeToPlane), 82);
  EXPECT_TRUE(IsFeatureClassRegistered("TOSplineCutAndExtrudeToPlaneFeature"));
  EXPECT_EQ(GetFeatureCaption(afOSplineCutAndExtrudeToPlane), "Spline cut and extrude");
  TOSplineCutAndExtrudeToPlaneFeature f;
  EXPECT_EQ(f.FormClass(), "TOSplineCutAndExtrudeToPlaneFeatureBaseForm");
  EXPECT_TRUE(f.ApplySplineFromIModel);
  EXPECT_FALSE(f.SwapNormals);
  // The sibling feature starts with an extrusion of 5, where the to-plane one starts with 0.
  TOSplineCutAndExtrudeFeature e;
  EXPECT_EQ(e.ExtrudeSize, 5);
}
