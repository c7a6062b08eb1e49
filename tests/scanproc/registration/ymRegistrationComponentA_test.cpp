#include "scanproc/registration/ymRegistrationComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "tests/scanproc/DieCastFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"

namespace {

// A box as six separate sheets of Step-spaced grids, normals outward: every
// vertex normal is exactly a face normal, so samples inside a face that lie
// on the reference measure exactly 0.
void AddBox(TSysModel& m, const TVector3f& centre, const TVector3f& size, float step) {
  for (int a = 0; a < 3; ++a)
    for (int s : {-1, 1}) {
      const int u = (a + 1) % 3, v = (a + 2) % 3;
      const int nu = static_cast<int>(std::lround(size[u] / step)), nv = static_cast<int>(std::lround(size[v] / step));
      std::vector<TSysVertex*> g;
      for (int i = 0; i <= nu; ++i)
        for (int j = 0; j <= nv; ++j) {
          TVector3f p = centre;
          p[a] += s * size[a] / 2;
          p[u] += -size[u] / 2 + i * step;
          p[v] += -size[v] / 2 + j * step;
          g.push_back(m.AddVertex(p));
        }
      auto at = [&](int i, int j) { return g[static_cast<size_t>(i * (nv + 1) + j)]; };
      for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
          if (s > 0) {
            m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
          } else {
            m.AddFacet(at(i, j), at(i + 1, j + 1), at(i + 1, j));
            m.AddFacet(at(i, j), at(i, j + 1), at(i + 1, j + 1));
          }
        }
    }
  m.RecalcNormals(nullptr, true, true);
}

constexpr TVector3f kBoxSize{8, 6, 5};

// Selects the output facets whose corners all lie inside a face, off its
// border, so that every sample's normal line meets one face squarely.
void SelectFaceInteriors(TSysModel& m, const TVector3f& centre) {
  for (TSysFacet* f : m.Facets) {
    bool inside = true;
    for (TSysVertex* v : f->Vertex) {
      int onBorder = 0;
      for (int a = 0; a < 3; ++a)
        onBorder += std::fabs(std::fabs(v->Position()[a] - centre[a]) - kBoxSize[a] / 2) < 1e-4f;
      inside = inside && onBorder == 1;
    }
    f->Flags = inside ? (f->Flags | vfSelected) : (f->Flags & ~vfSelected);
  }
}

TMatrix4x4d Shift(double x) {
  TMatrix4x4d t = IdentityMatrix4x4d;
  t[0].W = x;
  return t;
}

// Two boxes 20 apart (the right one of width RightWidth) and, as output, a
// copy of the left one sampled inside its faces.
struct TTwinBoxes {
  TSysModel Reference, Output;
  explicit TTwinBoxes(float rightWidth = kBoxSize.X) {
    AddBox(Reference, {-10, 0, 0}, kBoxSize, 0.5f);
    AddBox(Reference, {10, 0, 0}, {rightWidth, kBoxSize.Y, kBoxSize.Z}, 0.5f);
    AddBox(Output, {-10, 0, 0}, kBoxSize, 0.5f);
    SelectFaceInteriors(Output, {-10, 0, 0});
  }
  void Run(TymRegistrationComponentA& c, const std::vector<TMatrix4x4d>& starts) {
    c.OModel = &Output;
    c.ReferenceModel = &Reference;
    c.Selection = true;
    c.StartTransforms = starts;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  }
};

}  // namespace

TEST(MappingRegistration, MissingModelsFail) {
  TSysModel m;
  regtest::MakeBumpySphere(m, 8, 12);
  TymRegistrationComponentA noOutput;
  noOutput.ReferenceModel = &m;
  EXPECT_EQ(noOutput.Execute(), -1);
  EXPECT_EQ(noOutput.MessageText, "OModel = nil");
  TymRegistrationComponentA noReference;
  noReference.OModel = &m;
  EXPECT_EQ(noReference.Execute(), -1);
  EXPECT_EQ(noReference.MessageText, "RefModel = nil");
}

TEST(MappingRegistration, RecoversAKnownPose) {
  TSysModel reference, output;
  regtest::MakeBumpySphere(reference, 40, 60);
  output.Assign(reference);
  const std::vector<TVector3f> place = dietest::Positions(reference);
  dietest::Move(output, regtest::RigidTransform({1, 2, -1}, 3, {0.6f, -0.5f, 0.6f}));
  ASSERT_GT(dietest::RmsBetween(dietest::Positions(output), place), 1.0);
  TymRegistrationComponentA c;
  c.OModel = &output;
  c.ReferenceModel = &reference;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_LT(dietest::RmsBetween(dietest::Positions(output), place), 0.02);
  EXPECT_LT(c.RMS, 0.02);
  EXPECT_LE(std::fabs(c.Mean), c.MeanAbs);
  EXPECT_LE(c.MeanAbs, c.RMS);
  // The applied transform is the one reported.
  EXPECT_LT(regtest::PoseError(Matrix4x4dTo4x4f(c.ResultTransform),
                               regtest::RigidInverse(regtest::RigidTransform({1, 2, -1}, 3, {0.6f, -0.5f, 0.6f})))
                .Degrees,
            0.05);
}

TEST(MappingRegistration, SampleStepFollowsThePercentage) {
  struct TCase {
    double Percentage;
    int32_t Step;
  };
  const TCase cases[] = {{150, 1}, {100, 1}, {30, 3}, {10, 10}, {45, 2}};
  TSysModel reference;
  regtest::MakeBumpySphere(reference, 10, 16);
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Percentage);
    TSysModel output;
    output.Assign(reference);
    std::vector<TSysVertex*> order;
    for (TSysVertex* v : output.Vertices) order.push_back(v);
    TymRegistrationComponentA c;
    c.OModel = &output;
    c.ReferenceModel = &reference;
    c.SamplePercentage = k.Percentage;
    ASSERT_EQ(c.Execute(), 0) << c.MessageText;
    ASSERT_EQ(c.Samples.size(), (order.size() + k.Step - 1) / k.Step);
    for (size_t i = 0; i < c.Samples.size(); ++i) ASSERT_EQ(c.Samples[i]->Vertex, order[i * k.Step]);
  }
}

// The right box is wider, so a start there ends with a larger RMS; the left
// start wins in either order.
TEST(MappingRegistration, TheStartWithTheSmallerRmsWins) {
  for (bool leftFirst : {true, false}) {
    TTwinBoxes scene(8.4f);
    TymRegistrationComponentA c;
    const std::vector<TMatrix4x4d> starts =
        leftFirst ? std::vector{IdentityMatrix4x4d, Shift(20)} : std::vector{Shift(20), IdentityMatrix4x4d};
    scene.Run(c, starts);
    EXPECT_NEAR(c.ResultTransform[0].W, 0, 1e-6) << leftFirst;
    EXPECT_EQ(c.RMS, 0) << leftFirst;
  }
}

// Identical boxes: both starts end exactly on a box with RMS 0, and the
// earlier start is kept.
TEST(MappingRegistration, OnEqualRmsTheEarlierStartIsKept) {
  for (double first : {0.0, 20.0}) {
    TTwinBoxes scene;
    TymRegistrationComponentA c;
    scene.Run(c, {Shift(first), Shift(20 - first)});
    EXPECT_EQ(c.RMS, 0);
    EXPECT_NEAR(c.ResultTransform[0].W, first, 1e-9) << first;
    EXPECT_NEAR(scene.Output.Vertices.First->X, -14 + first, 1e-4);
  }
}

TEST(MappingRegistration, SelectionSamplesMarkedVerticesAndSearchesTheSelectedReference) {
  // No reference facet selected: the whole reference is searched, and the
  // samples are the corners of the selected output facets only.
  {
    TTwinBoxes scene;
    int32_t marked = 0;
    scene.Output.Vertices.AndFlags(~vfSelected);
    for (TSysFacet* f : scene.Output.Facets)
      if (f->Flags & vfSelected)
        for (TSysVertex* v : f->Vertex) v->Flags |= vfSelected;
    for (TSysVertex* v : scene.Output.Vertices) marked += (v->Flags & vfSelected) != 0;
    ASSERT_LT(marked, scene.Output.Vertices.Count);
    TymRegistrationComponentA c;
    scene.Run(c, {Shift(0.3)});
    EXPECT_FALSE(c.UseSelectedReference);
    EXPECT_EQ(static_cast<int32_t>(c.Samples.size()), marked);
    EXPECT_NEAR(c.ResultTransform[0].W, 0, 1e-4);
  }
  // Only the right box selected: a start at the left box matches nothing
  // and leaves the identity with the statistics as they were; a start at
  // the right box lands there.
  {
    TTwinBoxes scene;
    for (TSysFacet* f : scene.Reference.Facets)
      if (f->Vertex[0]->X > 0) f->Flags |= vfSelected;
    TymRegistrationComponentA c;
    c.RMS = 7;
    scene.Run(c, {Shift(0.2)});
    EXPECT_TRUE(c.UseSelectedReference);
    EXPECT_EQ(c.RMS, 7);
    EXPECT_EQ(c.ResultTransform[0].W, 0);
    TymRegistrationComponentA d;
    scene.Run(d, {Shift(0.2), Shift(19.7)});
    EXPECT_NEAR(d.ResultTransform[0].W, 20, 1e-4);
  }
}

// The samples' normals come from the output's links when it has them and
// from a pass over its facets when not: both give the same sums, so the
// same registration to the last bit. A sampled vertex without facets takes
// the same stand-in normal either way.
TEST(MappingRegistration, TheSameResultWithAndWithoutTheOutputsLinks) {
  TSysModel reference;
  regtest::MakeBumpySphere(reference, 24, 36);
  TSysModel plain, linked;
  for (TSysModel* output : {&plain, &linked}) {
    output->Assign(reference);
    output->AddVertex({50, 0, 0});
    dietest::Move(*output, regtest::RigidTransform({1, 2, -1}, 2, {0.3f, -0.2f, 0.4f}));
    output->FreeVertexFacetLinks();
  }
  linked.BuildVertexFacetLinks(/*UsePool=*/false);
  TymRegistrationComponentA a, b;
  for (TymRegistrationComponentA* c : {&a, &b}) {
    c->OModel = c == &a ? &plain : &linked;
    c->ReferenceModel = &reference;
    c->SamplePercentage = 100;
    ASSERT_EQ(c->Execute(), 0) << c->MessageText;
  }
  ASSERT_EQ(a.Samples.size(), b.Samples.size());
  for (size_t i = 0; i < a.Samples.size(); ++i) {
    const TVector3d& n = a.Samples[i]->VertexNormal;
    const TVector3d& m = b.Samples[i]->VertexNormal;
    ASSERT_TRUE(n.X == m.X && n.Y == m.Y && n.Z == m.Z) << i;
  }
  EXPECT_EQ(a.RMS, b.RMS);
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(a.ResultTransform[r][k], b.ResultTransform[r][k]);
}
