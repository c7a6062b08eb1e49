// The spline-fit, ear-mould offset and modify-silhouette features: a sphere
// bent through a template curve, a gapped capsule whose two openings the
// loft closes (admesh finds it closed), and outline drags on a sphere
// replayed, skipped and cleared.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "editing/OEarMouldOffsetFeatureUnit.h"
#include "editing/OModifySilhouetteFeatureUnit.h"
#include "editing/OSplineFitFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"
#include "tools/LoftFixtures.h"
#include "tools/OFilletFeatureUnit.h"

namespace {

std::vector<TVector3f> ShapeFitFeaturesPositions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

double LargestDistance(const std::vector<TVector3f>& a, const std::vector<TVector3f>& b) {
  double d = a.size() == b.size() ? 0 : 1e30;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) d = std::max<double>(d, VectorDistance3f(a[i], b[i]));
  return d;
}

// A document whose tree holds one built model node, the template.
struct TTemplateScene {
  TAssyForm Doc;
  TPModelFeature* Node = nullptr;
  TSysModel Input, Output;

  TTemplateScene() {
    Doc.InitFeatureTree();
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Template");
    Node = new TPModelFeature(&Doc);
    item->SetData(Node);
    Node->SetTreeItem(item);
    Node->SetState(rsBuilt);
    TSysModel& model = *Node->GetModel();
    if (!model.Splines) model.Splines = std::make_unique<TSysSplineList>();
  }
  TSysSpline* AddTemplateSpline(const std::string& name, const std::vector<TVector3f>& points) {
    auto* s = new TSysSpline();
    s->Name = name;
    for (const TVector3f& p : points) s->AddPoint(p);
    Node->GetModel()->Splines->Add(s);
    return s;
  }
};

double NearestVertexDistance(const TSysModel& m, const TVector3f& p) {
  double best = 1e30;
  for (TSysVertex* v : m.Vertices) best = std::min<double>(best, VectorDistance3f(v->Position(), p));
  return best;
}

}  // namespace

// ---- Spline fit

TEST(SplineFitFeature, TheSurfacePassesThroughTheResampledTemplateCurve) {
  TTemplateScene s;
  holefix::MakeRoundSphere(s.Input, 4, 10.0f);
  // Four points a little outside the sphere, along a quarter of its equator.
  std::vector<TVector3f> curve;
  for (int i = 0; i < 4; ++i) {
    const double a = 0.5 * i;
    curve.push_back({static_cast<float>(10.8 * std::cos(a)), static_cast<float>(10.8 * std::sin(a)), 0.5f});
  }
  s.AddTemplateSpline("other", {{0, 0, 20}});
  s.AddTemplateSpline("rim", curve);
  TOSplineFitFeature f(&s.Doc);
  f.SetInputModel(&s.Input);
  f.SetOutputModel(&s.Output);
  f.SetTemplate(s.Node);
  ASSERT_EQ(f.GetTemplate(), s.Node);
  EXPECT_EQ(f.GetReferenceSplineNames(), (std::vector<std::string>{"other", "rim"}));
  f.SelectReferenceSpline("missing");
  EXPECT_EQ(f.GetReferenceSpline(), nullptr) << "a name the template lacks selects nothing";

  // Without a curve the output is the input.
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(LargestDistance(ShapeFitFeaturesPositions(s.Output), ShapeFitFeaturesPositions(s.Input)), 0);

  f.SelectReferenceSpline("rim");
  ASSERT_NE(f.GetReferenceSpline(), nullptr);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(s.Output.Vertices.Count, s.Input.Vertices.Count);
  const int32_t resampled = f.GetReferenceSpline()->PointCount;
  EXPECT_EQ(resampled, 10) << "4 points: three per span";
  for (TSysVertex* p : f.GetReferenceSpline()->Points())
    EXPECT_LT(NearestVertexDistance(s.Output, p->Position()), 0.01) << p->X << " " << p->Y;
  // Far from the curve the sphere still moves, by about the mean pull.
  const TSysVertex* south = nullptr;
  for (TSysVertex* v : s.Input.Vertices)
    if (!south || v->Z < south->Z) south = v;
  int32_t index = 0;
  for (TSysVertex* v : s.Input.Vertices) {
    if (v == south) break;
    ++index;
  }
  EXPECT_GT(VectorDistance3f(ShapeFitFeaturesPositions(s.Output)[static_cast<size_t>(index)], south->Position()), 0.3);

  // Again: ten points are made denser once more, then left alone.
  f.Rebuild();
  EXPECT_EQ(f.GetReferenceSpline()->PointCount, 19);
  f.Rebuild();
  EXPECT_EQ(f.GetReferenceSpline()->PointCount, 19);
}

// ---- Ear-mould offset

namespace {

struct TEarMouldScene {
  TSysModel Input, Output;
  TOFilletFeature Fillet;
  TOEarMouldOffsetFeature Feature;
  std::vector<std::string> Errors;

  TEarMouldScene() {
    loftfix::MakeGappedCylinder(Input, 24, 24);
    Input.RecalcNormals(nullptr, true, true);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    Feature.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
    // A link still to be built would hold the rebuild back.
    Fillet.SetState(rsBuilt);
  }
  // Three control points on the lower rim's cylinder, from outside.
  void PlaceThreeBalls() {
    Feature.PrepareWorkModel();
    for (int i = 0; i < 3; ++i) {
      const double a = 0.1 + 2.0944 * i;  // clear of the mesh's edges
      const TVector3f from{static_cast<float>(20 * std::cos(a)), static_cast<float>(20 * std::sin(a)), -3};
      TssaClosestSelection* b = Feature.AddBall(*Feature.WorkModel, from, VectorNormalize3f({-from.X, -from.Y, 0}));
      ASSERT_TRUE(b && b->Found);
    }
  }
};

}  // namespace

TEST(EarMouldOffsetFeature, TheLoftClosesBothOpeningsAndDebugLeavesTheCopy) {
  TEarMouldScene s;
  ASSERT_EQ(holefix::BoundaryCount(s.Input), 2);
  s.Feature.LinkFeature(&s.Fillet);
  ASSERT_EQ(s.Feature.GetLink(), &s.Fillet);
  s.PlaceThreeBalls();

  s.Feature.Debug = true;
  s.Feature.Rebuild();
  ASSERT_TRUE(s.Feature.GetRebuildSucceeded()) << (s.Errors.empty() ? "" : s.Errors.back());
  EXPECT_EQ(LargestDistance(ShapeFitFeaturesPositions(s.Output), ShapeFitFeaturesPositions(s.Input)), 0) << "no loft";
  EXPECT_EQ(s.Output.Facets.Count, s.Input.Facets.Count);
  // The plane of the three balls on the cylinder: normal along z, the rim's
  // radius measured in it.
  EXPECT_NEAR(std::fabs(s.Feature.PlaneNormal.Z), 1, 1e-4);
  EXPECT_NEAR(s.Feature.PlanePoint.Z, -3, 1e-3);
  EXPECT_NEAR(s.Feature.BoundaryRadius, loftfix::kRadius, 1e-3);
  s.Feature.SetPlaneOffset(0.5f);
  EXPECT_NEAR(s.Feature.PlanePoint.Z, -3 - 0.5f * s.Feature.PlaneNormal.Z, 1e-3) << "moved against the normal";
  ASSERT_NE(s.Feature.OffsetPatch, nullptr) << "the preview surface";
  EXPECT_GT(s.Feature.OffsetPatch->Facets.Count, 0);

  s.Feature.Debug = false;
  s.Feature.Rebuild();
  ASSERT_TRUE(s.Feature.GetRebuildSucceeded()) << (s.Errors.empty() ? "" : s.Errors.back());
  EXPECT_EQ(holefix::BoundaryCount(s.Output), 0) << "two loops fewer";
  EXPECT_GT(s.Output.Facets.Count, s.Input.Facets.Count);
  meshopsfix::ExpectAdmeshClosed(s.Output);
  EXPECT_TRUE(s.Errors.empty());
}

TEST(EarMouldOffsetFeature, WithoutLinkTheRebuildReportsAndASecondLinkReleasesTheFirst) {
  TEarMouldScene s;
  s.Feature.Rebuild();
  EXPECT_FALSE(s.Feature.GetRebuildSucceeded());
  ASSERT_EQ(s.Errors.size(), 1u);
  EXPECT_EQ(s.Errors[0], "Unable to create Ear mould offset: feature link not defined");
  EXPECT_EQ(LargestDistance(ShapeFitFeaturesPositions(s.Output), ShapeFitFeaturesPositions(s.Input)), 0)
      << "the output is the input copy";

  // Only fillet features are taken; a second one replaces the first.
  TOSplineFitFeature other;
  s.Feature.LinkFeature(&other);
  EXPECT_EQ(s.Feature.GetLink(), nullptr);
  TOFilletFeature second;
  s.Feature.LinkFeature(&s.Fillet);
  s.Feature.LinkFeature(&second);
  EXPECT_EQ(s.Feature.GetLink(), &second);
  EXPECT_EQ(s.Feature.GetInputs()->Count(), 1) << "the first link is released";
  EXPECT_EQ(s.Fillet.GetDependants()->Count(), 0);
  s.Feature.ClearLink();
  EXPECT_EQ(s.Feature.GetLink(), nullptr);
  EXPECT_EQ(s.Feature.GetInputs()->Count(), 0);
}

// ---- Modify silhouette

namespace {

struct TSilhouetteScene {
  TSysModel Input, Output;
  TOModifySilhouetteFeature Feature;
  const TVector3f View{0, 0, -1};

  TSilhouetteScene() {
    holefix::MakeRoundSphere(Input, 4, 10.0f);
    Input.RecalcNormals(nullptr, true, true);
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
  }
  // A drag grabbing the outline point P (a silhouette vertex) and pulling
  // it by Shift across the view.
  std::unique_ptr<TModifySilhouetteItem> Drag(const TVector3f& p, const TVector3f& shift, float radius) const {
    auto item = std::make_unique<TModifySilhouetteItem>();
    item->ViewDir = View;
    item->ptMouseStart = {p.X, p.Y, 50};
    item->vMouseStart = {0, 0, -2};
    item->ptMouseEnd = {p.X + shift.X, p.Y + shift.Y, 50};
    item->vMouseEnd = {0, 0, -1};
    item->Radius = radius;
    return item;
  }
  // An outline vertex of the input seen along the view, the one with the
  // largest X.
  TVector3f OutlinePoint() {
    TSysModel copy;
    copy.Assign(Input);
    std::unique_ptr<TSysSplineList> outline = Feature.GetSilhouettes(copy, View);
    TVector3f best{-1e9f, 0, 0};
    for (const TSysSpline* sp : *outline)
      for (TSysVertex* v : sp->Points())
        if (v->X > best.X) best = v->Position();
    return best;
  }
};

}  // namespace

TEST(ModifySilhouetteFeature, ADragMovesTheGrabbedPointAndNothingBeyondTheRadius) {
  TSilhouetteScene s;
  const TVector3f p = s.OutlinePoint();
  ASSERT_GT(p.X, 9.9f);
  ASSERT_NEAR(p.Z, 0, 1.5f) << "on the equator";
  const TVector3f target{p.X + 3, p.Y + 1, p.Z};
  s.Feature.AddItem(s.Drag(p, {3, 1, 0}, 8));
  s.Feature.Rebuild();
  ASSERT_TRUE(s.Feature.GetRebuildSucceeded());
  const std::vector<TVector3f> in = ShapeFitFeaturesPositions(s.Input), out = ShapeFitFeaturesPositions(s.Output);
  ASSERT_EQ(in.size(), out.size());
  int moved = 0, grabbed = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    const float d = VectorDistance3f(in[i], p);
    if (d > 8) {
      ASSERT_EQ(VectorDistance3f(in[i], out[i]), 0) << "beyond the radius nothing moves";
    } else if (VectorDistance3f(in[i], out[i]) > 0) {
      ++moved;
    }
    if (d == 0) {
      ++grabbed;
      EXPECT_LT(VectorDistance3f(out[i], target), 1e-3);
    }
  }
  EXPECT_EQ(grabbed, 1);
  EXPECT_GT(moved, 10);
}

TEST(ModifySilhouetteFeature, ItemsReplayInOrderSkipParallelRaysAndClearingRestores) {
  TSilhouetteScene s;
  const TVector3f p = s.OutlinePoint();
  // Two drags of the same point: the second grabs the outline the first
  // left, so the order shows in the result.
  s.Feature.AddItem(s.Drag(p, {4, 0, 0}, 15));
  s.Feature.AddItem(s.Drag({p.X + 4, p.Y, p.Z}, {0, 5, 0}, 10));
  s.Feature.Rebuild();
  ASSERT_TRUE(s.Feature.GetRebuildSucceeded());
  const std::vector<TVector3f> both = ShapeFitFeaturesPositions(s.Output);
  // The same two applied one by one on a fresh copy.
  s.Output.Assign(s.Input);
  for (const auto& item : s.Feature.Items) s.Feature.ApplyItem(*item);
  EXPECT_EQ(LargestDistance(ShapeFitFeaturesPositions(s.Output), both), 0);
  std::swap(s.Feature.Items[0], s.Feature.Items[1]);
  s.Feature.Rebuild();
  EXPECT_GT(LargestDistance(ShapeFitFeaturesPositions(s.Output), both), 0.5) << "another order, another shape";

  // The XML form brings the items back in their order.
  pugi::xml_document xml;
  s.Feature.WriteToXML(xml.append_child("Object"));
  TOModifySilhouetteFeature read;
  read.ReadFromXML(xml.first_child());
  ASSERT_EQ(read.Items.size(), 2u);
  EXPECT_EQ(read.Items[0]->Radius, 10);
  EXPECT_EQ(read.Items[1]->ptMouseEnd.X, s.Feature.Items[1]->ptMouseEnd.X);
  EXPECT_EQ(read.Items[0]->vMouseStart.Z, -2);

  // An end ray along the plane facing the viewer names no target: skipped.
  s.Feature.ClearItems();
  auto parallel = s.Drag(p, {3, 0, 0}, 15);
  parallel->vMouseEnd = {1, 0, 0};
  s.Feature.AddItem(std::move(parallel));
  s.Feature.Rebuild();
  ASSERT_TRUE(s.Feature.GetRebuildSucceeded());
  EXPECT_EQ(LargestDistance(ShapeFitFeaturesPositions(s.Output), ShapeFitFeaturesPositions(s.Input)), 0);
  s.Feature.ClearItems();
  s.Feature.Rebuild();
  EXPECT_EQ(LargestDistance(ShapeFitFeaturesPositions(s.Output), ShapeFitFeaturesPositions(s.Input)), 0)
      << "no items: the input copy";
}

// ---- Stream blocks

namespace {

std::vector<uint8_t> Block(TFeature& f) {
  TMemoryStream stream;
  f.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Reads Bytes, followed by a byte that is not the block's, into F; the
// reader must stop at the block's end.
void Load(TFeature& f, std::vector<uint8_t> bytes) {
  bytes.push_back(0x7f);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  f.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(bytes.size() - 1));
}

}  // namespace

TEST(ShapeFitFeatureStreams, OlderAndDamagedBlocksLoadWithoutTheirLists) {
  TOEarMouldOffsetFeature mould;
  mould.ControlPoints->StoreClosest({0, 0, 30}, {0, 0, -1});
  mould.SetPlaneOffset(0.25f);
  std::vector<uint8_t> bytes = Block(mould);
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 2) << "version 2";
  TOEarMouldOffsetFeature copy;
  Load(copy, bytes);
  EXPECT_EQ(copy.BallCount(), 1);
  EXPECT_FLOAT_EQ(copy.GetPlaneOffset(), 0.25f);
  bytes[2] = 1;  // the same block as version 1: no control points
  TOEarMouldOffsetFeature older;
  older.ControlPoints->StoreClosest({1, 0, 30}, {0, 0, -1});
  Load(older, bytes);
  EXPECT_EQ(older.BallCount(), 0) << "the old points are dropped, none read";
  EXPECT_FLOAT_EQ(older.GetPlaneOffset(), 0.25f);

  // A drag count the block cannot hold reads no item.
  TOModifySilhouetteFeature outline;
  outline.AddItem(std::make_unique<TModifySilhouetteItem>());
  bytes = Block(outline);
  const size_t count = bytes.size() - 4 - 64;
  ASSERT_EQ(bytes[count], 1);
  bytes[count + 3] = 0x40;
  TOModifySilhouetteFeature damaged;
  Load(damaged, bytes);
  EXPECT_TRUE(damaged.Items.empty());
}
