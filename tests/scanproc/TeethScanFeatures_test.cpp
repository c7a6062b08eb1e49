// The die registration and merge features on a cast with one die, and the
// feature-tree blocks of the three registration features.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "DieCastFixtures.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "registration/RegistrationFixtures.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/features/OTeethScanRegisterFeatureUnit.h"

namespace {

// The cast as a built model node, and the die cut out of it, moved by
// 10 degrees and 2 mm.
struct TDieScene {
  TAssyForm Doc;
  TPModelFeature* Cast = nullptr;
  TSysModel Die, Output;
  std::vector<TVector3f> Place;

  TDieScene() {
    Doc.InitFeatureTree();  // the root item holds index 0
    TFeatureTreeItem* item = Doc.FeatureTree.Add(nullptr, "Cast");
    Cast = new TPModelFeature(&Doc);
    item->SetData(Cast);
    Cast->SetTreeItem(item);
    Cast->SetState(rsBuilt);
    dietest::MakeCast(*Cast->GetModel(), false);
    dietest::MakeCast(Die, true);
    Place = dietest::Positions(Die);
    const TVector3f shift = VectorScale3f(VectorNormalize3f({1.2f, -0.8f, 1.4f}), 2);
    dietest::Move(Die, regtest::RigidTransform({0.4f, 0.3f, 1}, 10, shift));
  }
  TSysModel& CastModel() { return *Cast->GetModel(); }
  template <class F>
  void Attach(F& f) {
    f.SetInputModel(&Die);
    f.SetOutputModel(&Output);
    ASSERT_TRUE(f.SetDestinationFeature(Cast));
  }
  double Rms() { return dietest::RmsBetween(dietest::Positions(Output), Place); }
};

TVector3f CastPoint(float x, float z) { return {x, static_cast<float>(dietest::CastHeight(x, z)), z}; }

TEST(TeethScanRegister, FindsTheDieTopFromTheCastPointAlone) {
  // On the stump's flank the top rises well over 2 above the pick; near the
  // top it rises less, and the top 2 of the stump are matched instead.
  for (const TVector3f pick : {CastPoint(3.5f, 0), CastPoint(0.25f, 0.25f)}) {
    TDieScene s;
    TOTeethScanRegisterFeature f;
    s.Attach(f);
    f.DestMatchPoint = pick;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_LT(s.Rms(), 0.03) << "pick at height " << pick.Y;
    EXPECT_LT(f.RegisterError, 0.03);
    EXPECT_EQ(std::string(s.Output.HeaderText.data()), "Teeth reg");
    // The output is the input moved by the transform the feature reports.
    TSysModel moved;
    moved.Assign(s.Die);
    moved.TransformBy(f.LastTransform, true);
    EXPECT_LT(dietest::RmsBetween(dietest::Positions(moved), dietest::Positions(s.Output)), 1e-4);
    for (TSysFacet* facet : s.CastModel().Facets) ASSERT_EQ(facet->Flags & 1, 0u) << "the cast keeps a selection";
  }
}

TEST(TeethScanRegister, BranchOfALowTopUsesTheStumpTop) {
  TDieScene s;
  TOTeethScanRegisterFeature f;
  s.Attach(f);
  f.DestinationModel = &s.CastModel();
  f.DestMatchPoint = CastPoint(0.25f, 0.25f);
  TVector3f in{}, dest{};
  f.FindMatchPoints(s.Die, in, dest);
  // The top rises less than 2 above the pick: the cast point becomes the
  // point below the centre of the stump's top 2, found here by brute force.
  float top = -1e10f;
  for (TSysVertex* v : s.CastModel().Vertices) top = std::max(top, v->Y);
  ASSERT_LT(top - f.DestMatchPoint.Y, 2);
  double cx = 0, cz = 0;
  int n = 0;
  for (TSysVertex* v : s.CastModel().Vertices)
    if (v->Y > top - 2) cx += v->X, cz += v->Z, ++n;
  EXPECT_NEAR(dest.X, cx / n, 1e-3);
  EXPECT_NEAR(dest.Z, cz / n, 1e-3);
  EXPECT_NEAR(dest.Y, dietest::CastHeight(dest.X, dest.Z), 0.05);
  // The die point is the same place of the die, up to the die's own notion
  // of up (its mean normal).
  const TMatrix4x4f back = regtest::RigidInverse(
      regtest::RigidTransform({0.4f, 0.3f, 1}, 10, VectorScale3f(VectorNormalize3f({1.2f, -0.8f, 1.4f}), 2)));
  EXPECT_LT(VectorLength3f(VectorSub3f(PointTransform4x4f(in, back), dest)), 1.0);
}

TEST(TeethScanRegister, LoopsSelectionDepthAndPickedPoints) {
  TDieScene rough, full, all, picked;
  TOTeethScanRegisterFeature fr, ff, fa, fp;
  rough.Attach(fr);
  full.Attach(ff);
  all.Attach(fa);
  picked.Attach(fp);
  for (TOTeethScanRegisterFeature* f : {&fr, &ff, &fa, &fp}) f->DestMatchPoint = CastPoint(3.5f, 0);
  fr.iICPLoops = 0;
  fa.SelectionDepth = 0;
  // Both points picked: the die point is where the cast point's place went.
  const TMatrix4x4f motion =
      regtest::RigidTransform({0.4f, 0.3f, 1}, 10, VectorScale3f(VectorNormalize3f({1.2f, -0.8f, 1.4f}), 2));
  fp.DestMatchPoint = CastPoint(0, 0);
  fp.InputMatchPoint = PointTransform4x4f(fp.DestMatchPoint, motion);
  for (TOTeethScanRegisterFeature* f : {&fr, &ff, &fa, &fp}) {
    f->Rebuild();
    ASSERT_TRUE(f->GetRebuildSucceeded());
    EXPECT_EQ(VectorLength3f(f->InputMatchPoint), 0) << "the die point is found again next time";
  }
  // Without refining passes the rough transform stands (on this exact
  // fixture it already lands), and no quality figure is computed.
  EXPECT_LT(rough.Rms(), 0.03);
  EXPECT_EQ(fr.RegisterError, 0);
  TSysModel moved;
  moved.Assign(rough.Die);
  moved.TransformBy(fr.LastTransform, true);
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(moved), dietest::Positions(rough.Output)), 1e-4);
  EXPECT_LT(full.Rms(), 0.03);
  EXPECT_LT(all.Rms(), 0.03);
  EXPECT_LT(picked.Rms(), 0.03);
}

// Counts, whenever progress is shown (the registration reports it while it
// runs), the facets of the cast and of the die that carry the selection bit.
class TSelectionProbe : public TGauge {
 public:
  TSysModel* Cast = nullptr;
  TSysModel* Die = nullptr;
  int32_t MostOnCast = 0, MostOnDie = 0;
  std::vector<TSysFacet*> CastMarked;
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    std::vector<TSysFacet*> marked;
    for (TSysFacet* f : Cast->Facets)
      if (f->Flags & 1u) marked.push_back(f);
    int32_t onDie = 0;
    for (TSysFacet* f : Die->Facets) onDie += (f->Flags & 1u) ? 1 : 0;
    if (static_cast<int32_t>(marked.size()) > MostOnCast)
      MostOnCast = static_cast<int32_t>(marked.size()), CastMarked = marked;
    MostOnDie = std::max(MostOnDie, onDie);
  }
};

class TProbeDocument : public TAssyForm {
 public:
  TGauge* Probe = nullptr;
  TGauge* GetGauge() const override { return Probe; }
};

TEST(TeethScanRegister, SelectionDepthLimitsWhatTheRegistrationSees) {
  for (const float depth : {0.0f, 5.0f}) {
    TDieScene s;
    TProbeDocument doc;
    TSelectionProbe probe;
    doc.Probe = &probe;
    TOTeethScanRegisterFeature f(&doc);
    s.Attach(f);
    probe.Cast = &s.CastModel();
    probe.Die = &s.Output;
    f.SelectionDepth = depth;
    // Both points picked, so that finding the die's top marks nothing.
    const TMatrix4x4f motion =
        regtest::RigidTransform({0.4f, 0.3f, 1}, 10, VectorScale3f(VectorNormalize3f({1.2f, -0.8f, 1.4f}), 2));
    f.DestMatchPoint = CastPoint(0, 0);
    f.InputMatchPoint = PointTransform4x4f(f.DestMatchPoint, motion);
    const float level = f.DestMatchPoint.Y - depth;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    EXPECT_LT(s.Rms(), 0.03) << "depth " << depth;
    if (depth == 0) {
      EXPECT_EQ(probe.MostOnCast, 0) << "no selection is made";
      EXPECT_EQ(probe.MostOnDie, 0);
      continue;
    }
    EXPECT_GT(probe.MostOnCast, 0);
    EXPECT_LT(probe.MostOnCast, s.CastModel().Facets.Count) << "the plate stays out";
    EXPECT_GT(probe.MostOnDie, 0);
    for (TSysFacet* m : probe.CastMarked) {
      float high = -1e9f;
      for (int k = 0; k < 3; ++k) high = std::max(high, m->Vertex[k]->Y);
      EXPECT_GT(high, level) << "a selected cast facet lies below the depth";
    }
    // The selection bit is cleared again afterwards.
    for (TSysFacet* m : s.CastModel().Facets) EXPECT_EQ(m->Flags & 1u, 0u);
  }
}

TEST(TeethScanRegister, WhatIsMissingEndsWithoutSuccessAndFailuresAreWrapped) {
  {
    TDieScene s;
    TOTeethScanRegisterFeature f;
    s.Attach(f);
    f.Rebuild();  // no cast point
    EXPECT_FALSE(f.GetRebuildSucceeded());
    EXPECT_EQ(f.GetState(), rsBuilt);
  }
  {
    // The cast point's nearest vertex is a loose one: nothing rises around it.
    TDieScene s;
    TOTeethScanRegisterFeature f;
    s.Attach(f);
    f.DestMatchPoint = {30, 30, 30};
    s.CastModel().AddVertex(f.DestMatchPoint);
    try {
      f.Rebuild();
      ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
      EXPECT_EQ(ExceptionMessage(e), "Failed to registerNo surface rises around the cast point.");
    }
  }
}

TEST(TeethScanRegister, PickRules) {
  const TVector3f die{1, 1, 1}, cast{5, 5, 5}, none{};
  constexpr float kMiss = 1e8f;
  struct TCase {
    const char* What;
    TVector3f Input, Dest;  // before
    float DieDistance, CastDistance;
    TVector3f ExpectInput, ExpectDest;
  } cases[] = {
      {"die in front, no die point yet", none, none, 10, 20, die, none},
      {"die behind the cast: the cast point", none, none, 30, 20, none, cast},
      {"cast alone, none yet", none, none, kMiss, 20, none, cast},
      {"both set: the cast hit is farther from its point", {1, 1, 2}, {5, 5, 9}, 10, 20, die, {5, 5, 9}},
      {"both set: the die hit is farther from its point", {1, 1, 9}, {5, 5, 6}, 10, 20, {1, 1, 9}, cast},
      {"cast alone moves the cast point", {1, 1, 9}, {5, 5, 6}, kMiss, 20, {1, 1, 9}, cast},
      {"die alone with its point set: nothing", {1, 1, 9}, {5, 5, 6}, 10, kMiss, {1, 1, 9}, {5, 5, 6}},
      {"nothing hit", {1, 1, 9}, none, kMiss, kMiss, {1, 1, 9}, none},
  };
  for (const TCase& c : cases) {
    TOTeethScanRegisterFeature f;
    f.InputMatchPoint = c.Input;
    f.DestMatchPoint = c.Dest;
    f.ApplyPick(die, c.DieDistance, cast, c.CastDistance);
    EXPECT_EQ(VectorLength3f(VectorSub3f(f.InputMatchPoint, c.ExpectInput)), 0) << c.What;
    EXPECT_EQ(VectorLength3f(VectorSub3f(f.DestMatchPoint, c.ExpectDest)), 0) << c.What;
  }
}

TEST(TeethScanMerge, MergesTheRegisteredDieOrOnlyCutsTheOverlap) {
  for (bool onlyRemove : {false, true}) {
    TDieScene s;
    // The cast is this feature's input and the die (back in place) its link.
    TSysModel die;
    dietest::MakeCast(die, true);
    s.CastModel().Assign(die);
    TSysModel cast;
    dietest::MakeCast(cast, false);
    TOTeethScanMergeFeature f;
    f.SetInputModel(&cast);
    f.SetOutputModel(&s.Output);
    ASSERT_TRUE(f.SetDestinationFeature(s.Cast));
    f.OnlyRemoveOverlappingMesh = onlyRemove;
    f.Rebuild();
    ASSERT_TRUE(f.GetRebuildSucceeded());
    const int32_t cut =
        cast.Vertices.Count - (onlyRemove ? s.Output.Vertices.Count : s.Output.Vertices.Count - die.Vertices.Count);
    EXPECT_GE(cut, die.Vertices.Count) << "the die area is cut out of the cast";
    EXPECT_EQ(f.RegisterError, 0);
  }
  // A linked model without facets leaves a copy of the input and succeeds.
  TDieScene s;
  s.CastModel().Clear();
  s.CastModel().AddVertex({0, 0, 0});
  TSysModel cast;
  dietest::MakeCast(cast, false, 4, 0.5);
  TOTeethScanMergeFeature f;
  f.SetInputModel(&cast);
  f.SetOutputModel(&s.Output);
  ASSERT_TRUE(f.SetDestinationFeature(s.Cast));
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(s.Output.Vertices.Count, cast.Vertices.Count);
  EXPECT_EQ(s.Output.Facets.Count, cast.Facets.Count);
}

// A gauge that fails once the merge is under way.
class TFailingGauge : public TGauge {
 public:
  void SetProgress(int32_t value) override {
    TGauge::SetProgress(value);
    if (value > 10 && value < 100) throw Exception("gauge gone");
  }
};

// A failure inside the merge is not passed off as a success: it comes
// wrapped, the text right after the prefix.
TEST(TeethScanMerge, FailureIsWrapped) {
  TDieScene s;
  TProbeDocument doc;
  TFailingGauge gauge;
  doc.Probe = &gauge;
  TSysModel cast;
  dietest::MakeCast(cast, false, 4, 0.5);
  TOTeethScanMergeFeature f(&doc);
  f.SetInputModel(&cast);
  f.SetOutputModel(&s.Output);
  ASSERT_TRUE(f.SetDestinationFeature(s.Cast));
  try {
    f.Rebuild();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_EQ(ExceptionMessage(e), "Merge error:gauge gone");
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());
}

// The block after the inherited data: length, version 2, the published
// properties, the link's tree index; read back into a fresh feature.
template <class F>
void CheckBlock(const std::function<void(F&)>& set, const std::function<void(F&, F&)>& compare) {
  TDieScene s;
  F f(&s.Doc);
  set(f);
  ASSERT_TRUE(f.SetDestinationFeature(s.Cast));
  TMemoryStream stream;
  f.SaveToStream(stream);
  stream.WriteBuffer("\x7f", 1);  // what follows the block is not read
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  const uint16_t length = static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
  ASSERT_EQ(length + 1u, bytes.size());
  EXPECT_EQ(bytes[2] | bytes[3] << 8, 2);
  const int32_t index = s.Cast->GetTreeItem()->AbsoluteIndex();
  ASSERT_GT(index, 0);
  EXPECT_EQ(bytes[length - 2] | bytes[length - 1] << 8, index);
  F g(&s.Doc);
  stream.SetPosition(0);
  g.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), length);
  EXPECT_EQ(g.GetDestinationFeature(), nullptr);
  g.ResolveReferences();
  EXPECT_EQ(g.GetDestinationFeature(), s.Cast);
  compare(f, g);
}

TEST(RegistrationFeatureBlocks, RoundTripWithTheLink) {
  CheckBlock<TOTeethScanRegisterFeature>(
      [](TOTeethScanRegisterFeature& f) {
        f.iICPLoops = 7;
        f.MatchProcentage = 25;
      },
      [](TOTeethScanRegisterFeature& f, TOTeethScanRegisterFeature& g) {
        EXPECT_EQ(g.iICPLoops, 7);
        EXPECT_EQ(g.MatchProcentage, 25);
        EXPECT_EQ(g.GetFeatureLink(), f.GetFeatureLink());
      });
  CheckBlock<TOTeethScanMergeFeature>(
      [](TOTeethScanMergeFeature& f) {
        f.fRejectDist = 1.5f;
        f.OnlyRemoveOverlappingMesh = true;
      },
      [](TOTeethScanMergeFeature&, TOTeethScanMergeFeature& g) {
        EXPECT_EQ(g.fRejectDist, 1.5f);
        EXPECT_TRUE(g.OnlyRemoveOverlappingMesh);
      });
  CheckBlock<TOMultiPtRegisterFeature>(
      [](TOMultiPtRegisterFeature& f) {
        f.OptIterations = 9;
        f.NormalThresh = 0.5;
        f.RegisterType = rtEwRegister;
      },
      [](TOMultiPtRegisterFeature&, TOMultiPtRegisterFeature& g) {
        EXPECT_EQ(g.OptIterations, 9);
        EXPECT_EQ(g.NormalThresh, 0.5);
        EXPECT_EQ(g.RegisterType, rtEwRegister);
      });
}

TEST(RegistrationFeatureBlocks, TypeNamesAndTheCastPointInXml) {
  std::string name;
  TOTeethScanRegisterFeature r;
  r.GetTypeName(name);
  EXPECT_EQ(name, "Teeth Scan Register");
  TOTeethScanMergeFeature m;
  m.GetTypeName(name);
  EXPECT_EQ(name, "Teeth Scan Merge");
  TOMultiPtRegisterFeature p;
  p.GetTypeName(name);
  EXPECT_EQ(name, "Unknown");
  pugi::xml_document doc;
  r.DestMatchPoint = {1.5f, -2, 3.25f};
  r.WriteToXML(doc.append_child("Object"));
  TOTeethScanRegisterFeature back;
  back.ReadFromXML(doc.child("Object"));
  EXPECT_EQ(back.DestMatchPoint.X, 1.5f);
  EXPECT_EQ(back.DestMatchPoint.Y, -2);
  EXPECT_EQ(back.DestMatchPoint.Z, 3.25f);
}

}  // namespace
