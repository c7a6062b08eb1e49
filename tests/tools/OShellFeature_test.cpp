// The shell feature: its thickness rules, the painted offsets against a
// shortest-path reference on a fine sphere, the colour preview, the rebuild
// into a wall (and a failed one reported), and the stream block and XML
// form with their limits.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <numbers>
#include <pugixml.hpp>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/AssyFormUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "meshops/OffsetFixtures.h"
#include "meshops/kuOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/OShellFeatureUnit.h"
#include "tools/ShellFixtures.h"

namespace {

using kuOffsetComponentA::TOffsetVertexData;

// The link is cast in two steps with no type check, so call this only where the link is empty or
// holds an offset record. An empty link comes back as null, which the tests check for.
const TOffsetVertexData* Record(const TSysVertex* v) {
  return static_cast<const TOffsetVertexData*>(static_cast<TObject*>(v->LinkTarget));
}

// Rewinds first, because after a save the position stands at the end, and leaves the stream read
// to its end. An empty stream skips the read, as an empty vector's data() may be null.
std::vector<uint8_t> OShellFeatureBytes(TMemoryStream& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), out.size());
  return out;
}

// Builds one brush stroke from (origin, direction) pairs. With relative set the amplitude is added
// to the wall's thickness, otherwise it is the thickness to reach at the centre.
std::unique_ptr<TOShellFeatureUserPointSequence> Stroke(bool relative, float amplitude, float radius,
                                                        std::vector<std::pair<TVector3f, TVector3f>> rays) {
  auto s = std::make_unique<TOShellFeatureUserPointSequence>();
  s->RelativeAmplitude = relative;
  s->Amplitude = amplitude;
  s->Radius = radius;
  for (const auto& [origin, direction] : rays) {
    // The point lives for one pass of the loop only, so the sequence must not hold on to its
    // address; the tests read the points back long after.
    TOShellFeatureUserPoint p(origin, direction);
    s->AddPoint(&p);
  }
  return s;
}

// The nearest crossing of the ray with the model, by brute force.
bool CastRay(const TSysModel& m, const TVector3d& o, const TVector3d& d, TVector3d& hit, const TSysFacet*& facet) {
  // Tests each facet with the Moeller-Trumbore method: u and v are the hit's barycentric
  // coordinates, t its distance in lengths of d. Facets count from both sides. On a miss the
  // function returns false and leaves hit and facet unset.
  double best = std::numeric_limits<double>::infinity();
  for (const TSysFacet* f : m.Facets) {
    auto p = [&](int k) { return TVector3d{f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z}; };
    const TVector3d a = p(0), e1 = VectorSub3d(p(1), a), e2 = VectorSub3d(p(2), a);
    const TVector3d h = VectorCross3d(d, e2);
    const double det = VectorDot3d(e1, h);
    // The ray runs parallel to the facet or the facet has no area; dividing by this determinant
    // would give meaningless coordinates.
    if (std::fabs(det) < 1e-12) continue;
    const TVector3d s = VectorSub3d(o, a);
    const double u = VectorDot3d(s, h) / det;
    const TVector3d q = VectorCross3d(s, e1);
    const double v = VectorDot3d(d, q) / det, t = VectorDot3d(e2, q) / det;
    // The small slack on u and v keeps a ray through an edge or a vertex from slipping between the
    // facets. Hits behind the origin are dropped, and of equal distances the first facet found
    // stays.
    if (u < -1e-9 || v < -1e-9 || u + v > 1 + 1e-9 || t <= 0 || t >= best) continue;
    best = t;
    facet = f;
    hit = VectorAdd3d(o, VectorScale3d(d, t));
  }
  return std::isfinite(best);
}

// Squared distance in double precision, though the vertex itself holds floats.
double Sq(const TVector3d& a, const TSysVertex* v) {
  const double x = a.X - v->X, y = a.Y - v->Y, z = a.Z - v->Z;
  return x * x + y * y + z * z;
}

// Shortest paths from the hit facet's corners (each starting at its squared
// distance from the hit) with squared side lengths as weights.
std::unordered_map<const TSysVertex*, double> SquaredPathCosts(const TSysModel& m, const TSysFacet* facet,
                                                               const TVector3d& hit) {
  // Neighbour lists by vertex. An edge shared by two facets enters them twice, which costs time
  // but changes no result, since the second entry never improves a cost.
  std::unordered_map<const TSysVertex*, std::vector<const TSysVertex*>> next;
  for (const TSysFacet* f : m.Facets)
    for (int k = 0; k < 3; ++k)
      for (int j = 0; j < 3; ++j)
        if (j != k) next[f->Vertex[k]].push_back(f->Vertex[j]);
  std::unordered_map<const TSysVertex*, double> cost;
  using TItem = std::pair<double, const TSysVertex*>;
  // Dijkstra's search with the cheapest vertex on top. The queue cannot lower an entry, so an
  // improved vertex is pushed again and its old entry stays behind.
  std::priority_queue<TItem, std::vector<TItem>, std::greater<>> open;
  for (const TSysVertex* c : facet->Vertex) {
    cost[c] = Sq(hit, c);
    open.push({cost[c], c});
  }
  while (!open.empty()) {
    const auto [c, v] = open.top();
    open.pop();
    // An outdated entry: the vertex was already settled at a lower cost.
    if (c > cost[v]) continue;
    for (const TSysVertex* p : next[v]) {
      const double x = p->X - v->X, y = p->Y - v->Y, z = p->Z - v->Z;
      // Squares are summed, not lengths, so the root of a cost is no distance. Ten steps of 0.1 in
      // a line cost 10 * 0.01 = 0.1, while one step of 1 costs 1. On a fine mesh the costs
      // therefore stay small far from the hit.
      const double n = c + x * x + y * y + z * z;
      const auto it = cost.find(p);
      if (it == cost.end() || n < it->second) {
        cost[p] = n;
        open.push({n, p});
      }
    }
  }
  return cost;
}

TEST(ShellFeature, ThicknessesKeepTheirBounds) {
  RegisterShellFeature();
  TOShellFeature f;
  EXPECT_FLOAT_EQ(f.GetGlobalThickness(), 0.6f);
  EXPECT_FLOAT_EQ(f.GetMinimumThickness(), 0.4f);
  // The minimum has a floor of its own: 0.005 becomes 0.01.
  f.SetMinimumThickness(0.005f);
  EXPECT_FLOAT_EQ(f.GetMinimumThickness(), 0.01f);
  f.SetMinimumThickness(0.8f);
  EXPECT_FLOAT_EQ(f.GetGlobalThickness(), 0.8f) << "a minimum above the thickness lifts it";
  // 0.5 lies below the minimum of 0.8 set above, so the thickness stays at 0.8; 1.5 below is
  // accepted as it is.
  f.SetGlobalThickness(0.5f);
  EXPECT_FLOAT_EQ(f.GetGlobalThickness(), 0.8f);
  f.SetGlobalThickness(1.5f);
  EXPECT_FLOAT_EQ(f.GetGlobalThickness(), 1.5f);
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Shell");
  EXPECT_EQ(static_cast<int>(afOShellFeature), 183);
  EXPECT_EQ(FeatureClassName(afOShellFeature), "TOShellFeature");
  TAssyForm document;
  EXPECT_NE(dynamic_cast<TOShellFeature*>(document.CreateFeature(afOShellFeature).get()), nullptr);
}

struct TBumpCase {
  const char* Name;
  bool Relative;
  float Amplitude;
  bool OnVertex;  // the ray meets a vertex: cost 0 there
};

TEST(ShellFeature, PaintedOffsetsFollowTheSquaredPathCostsAndKeepTheMinimum) {
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 5);
  const float radius = 1.5f, global = 0.6f, minimum = 0.4f;
  // With a uniform wall of 0.6, full weight gives 0.6 + 0.5 = 1.1 for the relative stroke and 1.2
  // for the absolute one. The thinning stroke would leave 0.1 and the last one 0.2, so both end at
  // the minimum of 0.4.
  const TBumpCase cases[] = {{"relative", true, 0.5f, false},
                             {"relative on a vertex", true, 0.5f, true},
                             {"relative thinning", true, -0.5f, false},
                             {"absolute", false, 1.2f, false},
                             {"absolute below the minimum", false, 0.2f, true}};
  // A vertex away from the icosahedron's corners, and a ray between vertices.
  const TSysVertex* target = nullptr;
  // Takes the vertex whose height is closest to 7, the first one found on a tie.
  for (const TSysVertex* v : sphere.Vertices)
    if (!target || std::fabs(v->Z - 7) < std::fabs(target->Z - 7)) target = v;
  for (const TBumpCase& t : cases) {
    SCOPED_TRACE(t.Name);
    const TVector3d aim = t.OnVertex ? TVector3d{target->X, target->Y, target->Z} : TVector3d{0.37, 0.61, 9.9};
    // The ray starts at three times the aim and runs towards the centre, so it passes through the
    // aim on the near side of the sphere.
    const TVector3d origin = VectorScale3d(aim, 3), direction = VectorNormalize3d(VectorScale3d(aim, -1));
    TOShellFeature f;
    f.SetGlobalThickness(global);
    f.SetMinimumThickness(minimum);
    f.AddSequence(Stroke(t.Relative, t.Amplitude, radius,
                         {{{float(origin.X), float(origin.Y), float(origin.Z)},
                           {float(direction.X), float(direction.Y), float(direction.Z)}}})
                      .get());
    TSysModel work;
    work.Assign(sphere);
    // Must exist before the offsets are computed. Being declared after the model, it is also
    // destroyed before it, while the vertices are still there.
    TShellOffsetRecords records(work);
    f.ComputeOffsets(work);

    TVector3d hit;
    const TSysFacet* facet = nullptr;
    // The reference casts into the working copy, not the original sphere, because the costs are
    // looked up by the addresses of that copy's vertices.
    ASSERT_TRUE(CastRay(work, origin, direction, hit, facet));
    const auto costs = SquaredPathCosts(work, facet, hit);
    int bumped = 0, reachedOutside = 0;
    for (const TSysVertex* v : work.Vertices) {
      ASSERT_NE(Record(v), nullptr);
      const auto it = costs.find(v);
      // A vertex the search never reached counts as infinitely expensive.
      const double c = it == costs.end() ? 1e30 : it->second;
      const double distance = std::sqrt(Sq(hit, v));
      // Single and double precision may disagree right at the rim.
      if (std::fabs(distance - radius) < 1e-4) continue;
      // Two limits apply: the straight distance must lie within the radius, and the path cost
      // below its square. Either one alone leaves the uniform offset.
      const bool within = distance <= radius;
      double expected = -global;
      if (within && c < radius * radius) {
        // A cosine bell: weight 1 at cost 0, 0 where the root of the cost reaches the radius.
        // Halfway, at a root of 0.75 for the radius of 1.5, it is 0.5.
        const double w = 0.5 - 0.5 * std::cos(std::numbers::pi * (1 - std::sqrt(c) / radius));
        // Offsets are negative because they point inwards. At weight 0.5 the relative stroke of
        // 0.5 gives -0.6 - 0.25 = -0.85; the absolute one of 1.2 blends to -0.3 - 0.6 = -0.9.
        expected = t.Relative ? -global - t.Amplitude * w : -global * (1 - w) - t.Amplitude * w;
        // For negative offsets the smaller number is the thicker wall, so min enforces the
        // minimum: -0.1 becomes -0.4.
        expected = std::min(expected, -double(minimum));
        ++bumped;
      }
      ASSERT_NEAR(Record(v)->Value, expected, 2e-5) << "at " << v->X << ", " << v->Y << ", " << v->Z;
      // What the spread reached beyond the radius keeps its cost.
      if (!within && c < radius * radius) {
        ++reachedOutside;
        ASSERT_NEAR(v->Value, c, 1e-4);
      } else {
        // Every other vertex must be back at the starting value of 1e6, also those inside the
        // radius whose cost was used. A cost left there would look like a path already found to
        // the next point.
        ASSERT_EQ(v->Value, 1e6f);
      }
      if (t.OnVertex && v == target) {
        const double full = t.Relative ? -global - t.Amplitude : -t.Amplitude;
        EXPECT_FLOAT_EQ(Record(v)->Value, std::min(full, -double(minimum))) << "weight 1 at cost 0";
      }
    }
    // Both counts guard against a test that passes because no vertex ever took the branch in
    // question.
    EXPECT_GT(bumped, 30);
    EXPECT_GT(reachedOutside, 0) << "the fixture shows the costs left beyond the radius";
  }

  // A vertex whose cost reaches R^2 keeps the uniform offset: with a radius
  // below the distance to every corner nothing changes.
  TOShellFeature f;
  // No corner of the hit facet is within 0.01, so every starting cost is already above 0.0001. The
  // records are still made, each holding the default thickness of 0.6.
  f.AddSequence(Stroke(true, 0.5f, 0.01f, {{{0.37f, 0.61f, 30}, {0, 0, -1}}}).get());
  TSysModel work;
  work.Assign(sphere);
  TShellOffsetRecords records(work);
  f.ComputeOffsets(work);
  for (const TSysVertex* v : work.Vertices) ASSERT_FLOAT_EQ(Record(v)->Value, -0.6f);
}

TEST(ShellFeature, StrokesAddUpWithoutStrokesNoRecordsAndMissedRaysChangeNothing) {
  TSysModel sphere;
  offsetfix::MakeSphere10(sphere, 4);
  TOShellFeature f;
  TSysModel work;
  work.Assign(sphere);
  {
    // The inner block ends these records before the second set is made on the same model.
    TShellOffsetRecords records(work);
    f.ComputeOffsets(work);
    for (const TSysVertex* v : work.Vertices) ASSERT_EQ(v->LinkTarget, nullptr) << "uniform offset";
  }
  // Two points of one stroke at the same place add twice (their ray runs
  // right through the vertex at the pole, which must not let it through to
  // the far side); a ray past the sphere is ignored.
  f.AddSequence(
      Stroke(true, 0.25f, 2, {{{0, 0, 30}, {0, 0, -1}}, {{0, 0, 30}, {0, 0, -1}}, {{0, 20, 30}, {0, 0, -1}}}).get());
  TShellOffsetRecords records(work);
  f.ComputeOffsets(work);
  // Offsets are negative, so the thickest place is the smallest value.
  float thickest = 0;
  for (const TSysVertex* v : work.Vertices) thickest = std::min(thickest, Record(v)->Value);
  // Both hits are on the pole's vertex, with weight 1 each: 0.6 + 0.25 + 0.25 = 1.1.
  EXPECT_NEAR(thickest, -0.6f - 2 * 0.25f, 0.05f);
  // Frees the records ahead of the destructor, which still runs at the end of the test, so freeing
  // twice has to be harmless.
  records.Free();
  for (const TSysVertex* v : work.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
}

// An ellipsoid wired to a shell feature, with the reported errors collected. The feature holds
// pointers to the models and the handler captures this, so a run must not be copied or moved.
struct TShellRun {
  TSysModel input, output;
  TOShellFeature feature;
  std::vector<std::string> errors;
  TShellRun() {
    shellfix::MakeEllipsoid(input);
    feature.SetInputModel(&input);
    feature.SetOutputModel(&output);
    feature.FOnError = [this](TObject*, const std::string& text) { errors.push_back(text); };
  }
};

TEST(ShellFeature, ThePreviewShowsTheExtraThicknessAndTheRebuildMakesTheWall) {
  TShellRun run;
  run.feature.UpdateThicknessColours();
  EXPECT_EQ(run.output.Facets.Count, run.input.Facets.Count);
  // In the preview a vertex's Value carries the thickness beyond the uniform wall, which is 0
  // without strokes.
  for (const TSysVertex* v : run.output.Vertices) ASSERT_EQ(v->Value, 0);
  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  shellfix::ExpectWall(run.output, run.input, 0.6f, "no strokes", false, 0.25f);

  // A stroke of one point at the top, 0.6 mm more there.
  run.feature.AddSequence(Stroke(true, 0.6f, 3, {{{0.3f, 0.2f, 30}, {0, 0, -1}}}).get());
  // The output holds the finished wall at this point; the preview has to replace it with the outer
  // surface alone and take back the built state.
  run.feature.UpdateThicknessColours();
  float most = 0;
  for (const TSysVertex* v : run.output.Vertices) {
    ASSERT_GE(v->Value, 0);
    most = std::max(most, v->Value);
  }
  EXPECT_NEAR(most, 0.6f, 0.05f);
  EXPECT_EQ(run.output.Facets.Count, run.input.Facets.Count) << "the preview shows the outer surface";
  EXPECT_EQ(run.feature.GetState(), rsNeedsRebuild) << "the preview is no built result";

  run.feature.Rebuild();
  ASSERT_TRUE(run.feature.GetRebuildSucceeded());
  EXPECT_TRUE(run.errors.empty());
  shellfix::ExpectWall(run.output, run.input, 0.6f, "a stroke", /*uneven=*/true);
  // The inner surface lies about 1.2 mm below the stroke's centre.
  float nearest = 1e9f;
  int i = 0;
  // The wall lists its inner facets first and the outer surface, as many facets as the input,
  // after them. The loop stops where the outer ones begin, as they would give a distance near 0.
  const int innerFacets = run.output.Facets.Count - run.input.Facets.Count;
  for (const TSysFacet* f : run.output.Facets) {
    if (i++ >= innerFacets) break;
    // One corner of each inner facet is enough for the tolerance below. The expected 1.2 is the
    // wall of 0.6 plus the stroke's 0.6.
    nearest = std::min(nearest, VectorLength3f(VectorSub3f(f->Vertex[0]->Position(), {0.3f, 0.2f, 7})));
  }
  EXPECT_NEAR(nearest, 1.2f, 0.15f);
  // The rebuild must leave no offset records linked to the input's vertices.
  for (const TSysVertex* v : run.input.Vertices) ASSERT_EQ(v->LinkTarget, nullptr);
}

TEST(ShellFeature, AFailedShellIsReportedAndLeavesTheOuterSurface) {
  TShellRun run;
  // A ball thinner than the wall: every offset point lands at the wrong
  // distance from the surface.
  run.input.Clear();
  meshfix::MakeSphere(run.input, 2);
  // Shrinks the ball to a quarter of its size, while the wall keeps its default of 0.6.
  for (TSysVertex* v : run.input.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.25f));
  run.input.RecalcNormals(nullptr, true, true);
  run.feature.Rebuild();
  EXPECT_FALSE(run.feature.GetRebuildSucceeded());
  ASSERT_EQ(run.errors.size(), 1u);
  // rfind with position 0 matches only at the start of the text, so this checks the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(run.errors[0].rfind("Unable to build the shell: ", 0), 0u) << run.errors[0];
  EXPECT_EQ(run.output.Facets.Count, run.input.Facets.Count) << "the outer surface stays";
}

TEST(ShellFeature, TheBlockKeepsStrokesPlaneAndThicknessesAndRefusesWhatItCannotHold) {
  TOShellFeature f;
  f.SetMinimumThickness(0.3f);
  f.SetGlobalThickness(0.9f);
  f.CutPlaneNormal = {0, 0.6f, 0.8f};
  f.CutPlanePoint = {1, 2, 3};
  f.AddSequence(Stroke(true, 0.2f, 1.25f, {{{1, 2, 30}, {0, 0, -1}}, {{1, 3, 30}, {0, 1, -1}}}).get());
  f.AddSequence(Stroke(false, 1.1f, 2.5f, {{{-4, 0, 0}, {1, 0, 0}}}).get());
  TMemoryStream s;
  f.SaveToStream(s);
  const std::vector<uint8_t> b = OShellFeatureBytes(s);
  // The block opens with its own length, low byte first and counting these two bytes, followed by
  // the version number in the same form.
  EXPECT_EQ(b[0] | (b[1] << 8), static_cast<int>(b.size()));
  EXPECT_EQ(b[2] | (b[3] << 8), 1);
  // A longer block of a later version is read to its end and no further.
  std::vector<uint8_t> longer = b;
  longer.insert(longer.end(), {9, 9, 9, 9});
  const auto length = static_cast<uint16_t>(longer.size());
  longer[0] = static_cast<uint8_t>(length);
  longer[1] = static_cast<uint8_t>(length >> 8);
  // This byte comes after the enlarged block and is not part of its length. The position checked
  // after loading shows that it was left unread.
  longer.push_back(0x55);
  TMemoryStream in;
  in.WriteBuffer(longer.data(), longer.size());
  in.SetPosition(0);
  TOShellFeature back;
  back.LoadFromStream(in);
  EXPECT_EQ(in.GetPosition(), length);
  EXPECT_FLOAT_EQ(back.GetGlobalThickness(), 0.9f);
  EXPECT_FLOAT_EQ(back.GetMinimumThickness(), 0.3f);
  EXPECT_FLOAT_EQ(back.CutPlaneNormal.Z, 0.8f);
  EXPECT_FLOAT_EQ(back.CutPlanePoint.Y, 2);
  ASSERT_EQ(back.SequenceCount(), 2);
  EXPECT_TRUE(back.GetSequence(0)->RelativeAmplitude);
  EXPECT_FALSE(back.GetSequence(1)->RelativeAmplitude);
  EXPECT_FLOAT_EQ(back.GetSequence(1)->Amplitude, 1.1f);
  EXPECT_FLOAT_EQ(back.GetSequence(0)->Radius, 1.25f);
  ASSERT_EQ(back.GetSequence(0)->PointCount(), 2);
  // The direction (0, 1, -1) was given with length root 2 and comes back normalised.
  EXPECT_FLOAT_EQ(back.GetSequence(0)->GetPoint(1)->GetDirection().Y, std::sqrt(0.5f));
  EXPECT_EQ(back.GetSequence(0)->GetPoint(2), nullptr);
  EXPECT_EQ(back.GetSequence(2), nullptr);
  TMemoryStream again;
  back.SaveToStream(again);
  // Saving what was loaded gives the same bytes, so the four unknown ones of the longer block are
  // not carried along.
  EXPECT_EQ(OShellFeatureBytes(again), b);

  // A point count beyond the block: an error, and the feature unchanged.
  std::vector<uint8_t> damaged = b;
  // Counted back from the end: the second stroke takes 14 + 24 bytes, the first 14 + 48, so the
  // first starts 100 bytes before the end. Its point count is the last two bytes of its 14-byte
  // header.
  const size_t pointCount = b.size() - (14 + 24) - (14 + 2 * 24) + 12;  // the first stroke's count
  // 65535 points of 24 bytes each would need over 1.5 million bytes, far more than the block has.
  damaged[pointCount] = 0xFF;
  damaged[pointCount + 1] = 0xFF;
  TMemoryStream bad;
  bad.WriteBuffer(damaged.data(), damaged.size());
  bad.SetPosition(0);
  TOShellFeature kept;
  EXPECT_THROW(kept.LoadFromStream(bad), EReadError);
  EXPECT_EQ(kept.SequenceCount(), 0);
  // Even after the error the stream stands at the end of the block, so whatever follows it could
  // still be read.
  EXPECT_EQ(bad.GetPosition(), static_cast<int64_t>(b.size()));

  // More than the 16-bit count can say is refused, and nothing is written.
  TOShellFeature many;
  TOShellFeatureUserPointSequence empty;
  // One stroke more than the 65535 a 16-bit count can hold. The count has to be checked before the
  // first byte goes out, or the stream would not stay empty.
  for (int i = 0; i < 65536; ++i) many.AddSequence(&empty);
  TMemoryStream none;
  EXPECT_THROW(many.SaveToStream(none), EWriteError);
  EXPECT_EQ(none.GetSize(), 0);
}

TEST(ShellFeature, TheXmlFormKeepsEveryStrokeAndPoint) {
  TOShellFeature f;
  f.SetGlobalThickness(1.25f);
  // The first direction has length 2 on purpose: it must read back as -1 in Z.
  f.AddSequence(Stroke(false, 0.75f, 2, {{{1, 2, 3}, {0, 0, -2}}, {{4, 5, 6}, {0, -1, 0}}}).get());
  f.AddSequence(Stroke(true, -0.1f, 1, {{{7, 8, 9}, {1, 0, 0}}}).get());
  TTempDir dir;
  const std::string file = dir.File("shell.xml");
  SaveObjectToXMLFile(file, &f, "Shell", "1", false);
  // The outside check that the file is well-formed XML runs only where the tool is installed; the
  // checks after it run everywhere.
  if (testsupport::HaveTool("xmllint")) {
    EXPECT_EQ(std::system(("xmllint --noout --nonet '" + file + "'").c_str()), 0);
  }
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  EXPECT_TRUE(doc.find_node([](pugi::xml_node n) { return std::string(n.attribute("name").value()) == "Items"; }));
  TOShellFeature back;
  // The element name and version match those used for saving.
  ReadObjectFromXMLFile(file, &back, "Shell", "1", false);
  EXPECT_FLOAT_EQ(back.GetGlobalThickness(), 1.25f);
  ASSERT_EQ(back.SequenceCount(), 2);
  const TOShellFeatureUserPointSequence& s = *back.GetSequence(0);
  EXPECT_FALSE(s.RelativeAmplitude);
  EXPECT_FLOAT_EQ(s.Amplitude, 0.75f);
  ASSERT_EQ(s.PointCount(), 2);
  EXPECT_FLOAT_EQ(s.GetPoint(1)->GetOrigin().Z, 6);
  EXPECT_FLOAT_EQ(s.GetPoint(0)->GetDirection().Z, -1);
  EXPECT_FLOAT_EQ(back.GetSequence(1)->Amplitude, -0.1f);
  EXPECT_FLOAT_EQ(back.GetSequence(1)->GetPoint(0)->GetOrigin().Y, 8);
}

}  // namespace
