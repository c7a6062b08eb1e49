// The merge of registered models into a cast: which vertices the overlap
// removal takes (checked against a brute-force distance over every facet),
// the box that limits it, appending, and the component's messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "model/search/puUtilUnit.h"
#include "scanproc/registration/puTeethRegisterComponentA.h"
#include "tests/scanproc/DieCastFixtures.h"

namespace {

using TKey = std::tuple<float, float, float>;
TKey KeyOf(const TVector3f& p) { return {p.X, p.Y, p.Z}; }

// Closest point of triangle ABC to P (the region test of the standard
// construction), in double.
double TriangleDistance(const TVector3d& p, const TVector3d& a, const TVector3d& b, const TVector3d& c) {
  const TVector3d ab = VectorSub3d(b, a), ac = VectorSub3d(c, a), ap = VectorSub3d(p, a);
  const double d1 = VectorDot3d(ab, ap), d2 = VectorDot3d(ac, ap);
  auto at = [&](const TVector3d& q) { return VectorLength3d(VectorSub3d(p, q)); };
  if (d1 <= 0 && d2 <= 0) return at(a);
  const TVector3d bp = VectorSub3d(p, b);
  const double d3 = VectorDot3d(ab, bp), d4 = VectorDot3d(ac, bp);
  if (d3 >= 0 && d4 <= d3) return at(b);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return at(VectorAdd3d(a, VectorScale3d(ab, d1 / (d1 - d3))));
  const TVector3d cp = VectorSub3d(p, c);
  const double d5 = VectorDot3d(ab, cp), d6 = VectorDot3d(ac, cp);
  if (d6 >= 0 && d5 <= d6) return at(c);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return at(VectorAdd3d(a, VectorScale3d(ac, d2 / (d2 - d6))));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
    return at(VectorAdd3d(b, VectorScale3d(VectorSub3d(c, b), (d4 - d3) / ((d4 - d3) + (d5 - d6)))));
  const double den = 1 / (va + vb + vc);
  return at(VectorAdd3d(a, VectorAdd3d(VectorScale3d(ab, vb * den), VectorScale3d(ac, vc * den))));
}

// The cast positions the merge must remove: within Overlap of the die's
// surface inside the die's search box grown by Reject, and then every
// vertex all of whose facets lost a corner.
std::set<TKey> ExpectedRemoved(TSysModel& cast, TSysModel& die, float overlap, float reject) {
  const TijFacetSearchCube cube(die.Facets, 0, nullptr, false);
  const TpuBoundBox3f box = *cube.GetBoundBox();
  std::set<TSysVertex*> gone;
  for (TSysVertex* v : cast.Vertices) {
    if (v->X < box.MinX - reject || v->X > box.MaxX + reject || v->Y < box.MinY - reject || v->Y > box.MaxY + reject ||
        v->Z < box.MinZ - reject || v->Z > box.MaxZ + reject)
      continue;
    double best = 1e30;
    for (TSysFacet* f : die.Facets)
      best = std::min(best,
                      TriangleDistance(Vector3fTo3d(v->Position()), Vector3fTo3d(f->Vertex[0]->Position()),
                                       Vector3fTo3d(f->Vertex[1]->Position()), Vector3fTo3d(f->Vertex[2]->Position())));
    if (best < overlap) gone.insert(v);
  }
  cast.BuildVertexFacetLinks(true);
  std::set<TKey> keys;
  for (TSysVertex* v : cast.Vertices) {
    bool keeps = false;
    for (TSysFacet* f : FacetsOf(v))
      keeps |= !gone.count(f->Vertex[0]) && !gone.count(f->Vertex[1]) && !gone.count(f->Vertex[2]);
    if (gone.count(v) || !keeps) keys.insert(KeyOf(v->Position()));
  }
  return keys;
}

std::set<TKey> KeysOf(TSysModel& m) {
  std::set<TKey> k;
  for (TSysVertex* v : m.Vertices) k.insert(KeyOf(v->Position()));
  return k;
}

TEST(TeethMerge, RemovesExactlyTheOverlapInsideTheGrownBox) {
  TSysModel cast, die;
  dietest::MakeCast(cast, false, 6, 0.5);
  dietest::MakeCast(die, true, 6, 0.5);
  // Lifted off the cast a little: a cast vertex under the die's flat rim
  // lies 0.2 off it, inside the overlap distance but outside a box that is
  // grown too little.
  for (TSysVertex* v : die.Vertices) v->Y += 0.2f;
  die.RecalcNormals(nullptr, true, true);
  for (float reject : {2.0f, 0.05f}) {
    TSysModel output, added;
    output.Assign(cast);
    added.Assign(die);
    added.BuildVertexFacetLinks(true);
    const std::set<TKey> before = KeysOf(output);
    const std::set<TKey> expected = ExpectedRemoved(output, added, 0.3f, reject);
    ASSERT_FALSE(expected.empty());
    TpuTeethRegisterComponentA merge;
    merge.RejectDist = reject;
    merge.OModel = &output;
    merge.Models = {&die};
    merge.OnlyRemoveOverlap = true;
    ASSERT_EQ(merge.Execute(), 0) << merge.MessageText;
    std::set<TKey> removed;
    const std::set<TKey> after = KeysOf(output);
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                        std::inserter(removed, removed.begin()));
    EXPECT_EQ(removed, expected) << "reject distance " << reject;
    // Vertices that lie within the overlap distance but outside the box stay.
    TSysModel whole;
    whole.Assign(cast);
    const std::set<TKey> anywhere = ExpectedRemoved(whole, added, 0.3f, 1e6f);
    int32_t keptClose = 0;
    for (const TKey& k : anywhere)
      if (!expected.count(k)) keptClose += after.count(k) ? 1 : -1000;
    if (reject < 1) {
      EXPECT_GT(keptClose, 0) << "some close vertex lies outside the small box";
    }
    EXPECT_GE(keptClose, 0) << "a close vertex outside the box was removed";
    EXPECT_EQ(output.Vertices.Count, cast.Vertices.Count - static_cast<int32_t>(expected.size()));
    output.BuildVertexFacetLinks(true);
    for (TSysVertex* v : output.Vertices) EXPECT_GT(FacetCountOf(v), 0) << "a vertex was left without facets";
  }
}

TEST(TeethMerge, AppendsUnlessOnlyTheOverlapIsRemoved) {
  TSysModel cast, die;
  dietest::MakeCast(cast, false, 6, 0.5);
  dietest::MakeCast(die, true, 6, 0.5);
  TSysModel cut, merged;
  for (bool onlyRemove : {true, false}) {
    TSysModel& output = onlyRemove ? cut : merged;
    TpuTeethRegisterComponentA merge;
    merge.IModel = &cast;
    merge.OModel = &output;
    merge.Models = {&die};
    merge.OnlyRemoveOverlap = onlyRemove;
    ASSERT_EQ(merge.Execute(), 0);
  }
  EXPECT_LT(cut.Vertices.Count, cast.Vertices.Count);
  EXPECT_EQ(merged.Vertices.Count, cut.Vertices.Count + die.Vertices.Count);
  EXPECT_EQ(merged.Facets.Count, cut.Facets.Count + die.Facets.Count);

  // A die without facets is skipped and the cast stays as it was.
  TSysModel cloud, output;
  cloud.AddVertex({0, 7, 0});
  TpuTeethRegisterComponentA merge;
  merge.IModel = &cast;
  merge.OModel = &output;
  merge.Models = {&cloud};
  ASSERT_EQ(merge.Execute(), 0);
  EXPECT_EQ(output.Vertices.Count, cast.Vertices.Count);
  EXPECT_EQ(output.Facets.Count, cast.Facets.Count);
}

TEST(TeethMerge, Messages) {
  TSysModel cloud, die;
  cloud.AddVertex({0, 0, 0});
  dietest::MakeCast(die, true, 6, 0.5);
  struct TCase {
    TSysModel* Output;
    bool WithModel;
    int32_t Result;
    const char* Message;
  } cases[] = {{nullptr, true, -1, "OModel = nil"},
               {&cloud, true, 1, "cannot operate on point clouds"},
               {&die, false, 1, "PointList and IList not equal"}};
  for (const TCase& c : cases) {
    TpuTeethRegisterComponentA merge;
    merge.OModel = c.Output;
    if (c.WithModel) merge.Models = {&die};
    EXPECT_EQ(merge.Execute(), c.Result) << c.Message;
    EXPECT_EQ(merge.MessageText, c.Message);
  }
}

}  // namespace
