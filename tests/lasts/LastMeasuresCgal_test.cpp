// The last measures on the shared fixture last at shoe size 40, each
// checked against an independent computation in the same plane: girths
// against CGAL's Polygon_mesh_slicer, lengths and heights against numpy on
// CGAL's sections; the failures that give -1; and grading, whose result is
// measured again with CGAL's slicer.

#include <gtest/gtest.h>

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Polygon_mesh_slicer.h>
#include <CGAL/Surface_mesh.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Mesh = CGAL::Surface_mesh<K::Point_3>;
using Polyline = std::vector<TVector3d>;

Mesh ToCgal(TSysModel& m) {
  Mesh mesh;
  std::unordered_map<const TSysVertex*, Mesh::Vertex_index> index;
  for (TSysVertex* v : m.Vertices) index[v] = mesh.add_vertex(K::Point_3(v->X, v->Y, v->Z));
  for (TSysFacet* f : m.Facets) {
    const auto face = mesh.add_face(index[f->Vertex[0]], index[f->Vertex[1]], index[f->Vertex[2]]);
    EXPECT_NE(face, Mesh::null_face()) << "the last is not a manifold CGAL accepts";
  }
  return mesh;
}

std::vector<Polyline> CgalSections(const Mesh& mesh, const TVector3f& q, const TVector3f& n) {
  std::vector<std::vector<K::Point_3>> lines;
  CGAL::Polygon_mesh_slicer<Mesh, K> slicer(mesh);
  slicer(K::Plane_3(n.X, n.Y, n.Z, -(double(n.X) * q.X + double(n.Y) * q.Y + double(n.Z) * q.Z)),
         std::back_inserter(lines));
  std::vector<Polyline> out;
  for (const auto& line : lines) {
    Polyline p;
    for (const auto& k : line) p.push_back({k.x(), k.y(), k.z()});
    out.push_back(p);
  }
  return out;
}

double PolylineLength(const Polyline& p) {
  double l = 0;
  for (size_t i = 1; i < p.size(); ++i) l += std::sqrt(VectorSqrLength3d(VectorSub3d(p[i], p[i - 1])));
  return l;
}

// The one closed section of the plane; fails the test otherwise.
Polyline OneSection(const Mesh& mesh, const TVector3f& q, const TVector3f& n, const std::string& what) {
  const auto sections = CgalSections(mesh, q, n);
  EXPECT_EQ(sections.size(), 1u) << what;
  if (sections.size() != 1) return {};
  EXPECT_GT(sections[0].size(), 3u) << what;
  return sections[0];
}

// numpy over sections: each task is a kind, a closed polyline and its
// parameters; the script prints one number a task.
//  kind 1: the shorter arc between the points nearest A and B;
//  kind 2: the largest distance from the line AB of the polyline's points
//          on that arc;
//  kind 3: along that arc from A, the arc length to where x reaches X;
//  kind 4: the spread of y where the polyline crosses z = Z.
constexpr const char* kSectionScript = R"(
def poly():
    n = int(num())
    return np.array([[num(), num(), num()] for _ in range(n)])
def point():
    return np.array([num(), num(), num()])
def nearest(p, q):
    best = None
    seg = np.roll(p, -1, axis=0) - p
    for i in range(len(p)):
        d = seg[i]; L2 = d @ d
        t = 0.0 if L2 == 0 else min(1.0, max(0.0, (q - p[i]) @ d / L2))
        x = p[i] + t * d
        dist = np.linalg.norm(q - x)
        if best is None or dist < best[0]:
            best = (dist, i, t)
    return best[1], best[2]
def arc(p, a, b):
    # The points of the shorter way from a to b, a and b included.
    lens = np.linalg.norm(np.roll(p, -1, axis=0) - p, axis=1)
    cum = np.concatenate([[0.0], np.cumsum(lens)])
    total = cum[-1]
    ia, ta = nearest(p, a); ib, tb = nearest(p, b)
    sa = cum[ia] + ta * lens[ia]; sb = cum[ib] + tb * lens[ib]
    pa = p[ia] + ta * (p[(ia + 1) % len(p)] - p[ia]); pb = p[ib] + tb * (p[(ib + 1) % len(p)] - p[ib])
    fwd = (sb - sa) % total
    pts = [pa]
    n = len(p)
    if fwd <= total - fwd:
        i = (ia + 1) % n
        while True:
            if i == (ib + 1) % n and fwd > 0:
                break
            pts.append(p[i]); i = (i + 1) % n
            if len(pts) > n + 2: break
        pts[-1:] = [pts[-1]] if np.linalg.norm(pts[-1] - pb) < 1e-12 else [pts[-1]]
    else:
        i = ia
        while True:
            if i == ib:
                break
            pts.append(p[i]); i = (i - 1) % n
            if len(pts) > n + 2: break
    pts.append(pb)
    return np.array(pts)
def arclen(q):
    return float(np.sum(np.linalg.norm(np.diff(q, axis=0), axis=1)))
tasks = int(num())
for _ in range(tasks):
    kind = int(num()); p = poly()
    if p[0] @ p[0] == p[-1] @ p[-1] and np.allclose(p[0], p[-1]):
        p = p[:-1]
    if kind in (1, 2, 3):
        a = point(); b = point()
        q = arc(p, a, b)
        if kind == 1:
            print(arclen(q))
        elif kind == 2:
            d = b - a
            dist = np.linalg.norm(np.cross(q - a, d), axis=1) / np.linalg.norm(d)
            print(float(np.max(dist)))
        else:
            x = num(); s = 0.0
            for i in range(len(q) - 1):
                u, v = q[i], q[i + 1]
                if (u[0] - x) * (v[0] - x) <= 0 and u[0] != v[0]:
                    t = (x - u[0]) / (v[0] - u[0])
                    print(s + t * np.linalg.norm(v - u)); break
                s += np.linalg.norm(v - u)
            else:
                print(-1)
    else:
        z = num(); ys = []
        for i in range(len(p)):
            u, v = p[i], p[(i + 1) % len(p)]
            if (u[2] - z) * (v[2] - z) <= 0 and u[2] != v[2]:
                t = (z - u[2]) / (v[2] - u[2]); ys.append(u[1] + t * (v[1] - u[1]))
        print(max(ys) - min(ys))
)";

struct TSectionTask {
  int Kind;
  Polyline Section;
  std::vector<double> Parameters;
};

std::vector<double> RunSectionTasks(const std::vector<TSectionTask>& tasks) {
  std::vector<double> input{double(tasks.size())};
  for (const auto& t : tasks) {
    input.push_back(t.Kind);
    input.push_back(double(t.Section.size()));
    for (const TVector3d& p : t.Section) input.insert(input.end(), {p.X, p.Y, p.Z});
    input.insert(input.end(), t.Parameters.begin(), t.Parameters.end());
  }
  TTempDir dir;
  return testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + kSectionScript, input);
}

std::vector<double> Params(std::initializer_list<TVector3f> points, std::initializer_list<double> more = {}) {
  std::vector<double> v;
  for (const TVector3f& p : points) v.insert(v.end(), {p.X, p.Y, p.Z});
  v.insert(v.end(), more.begin(), more.end());
  return v;
}

// The first crossing of a curve's polygon with the plane x = X, walking
// from its first point.
TVector3f CrossingAtX(const TSysSpline& s, float x) {
  const TSysVertex* prev = nullptr;
  for (const TSysVertex* v : s.Points()) {
    if (prev && (prev->X - x) * (v->X - x) <= 0 && prev->X != v->X) {
      const float t = (x - prev->X) / (v->X - prev->X);
      return VectorAdd3f(prev->Position(), VectorScale3f(VectorSub3f(v->Position(), prev->Position()), t));
    }
    prev = v;
  }
  ADD_FAILURE() << "no crossing at x = " << x;
  return {};
}

double Degrees(double radians) { return radians * 180 / M_PI; }

class LastMeasuresOnFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    lastfix::MakeLast(last);
    mesh = ToCgal(last);
  }

  TSysModel last;
  Mesh mesh;
};

TEST_F(LastMeasuresOnFixture, FixtureIsAClosedLastWithItsCurves) {
  EXPECT_TRUE(CGAL::is_closed(mesh));
  EXPECT_EQ(last.Facets.Count, 2 * lastfix::kAround * lastfix::kStations);
  float minX, maxX, minY, maxY, minZ, maxZ;
  last.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_NEAR(maxX - minX, lastfix::kLastLength, 1e-3);
  EXPECT_GT(maxZ, -minZ);  // the inner side is the fuller one
  for (const char* name :
       {"inFeathCrv", "outFeathCrv", "inTopCrv", "outTopCrv", "topCrv", "centreCrv", "heelCrv", "opticalCentreCrv"})
    EXPECT_NE(FindLastCurve(&last, name), nullptr) << name;
  TVector3f e1, e0;
  ASSERT_TRUE(GetFeatherEnds(&last, e1, e0));
  EXPECT_LT(e0.X, e1.X);
  TVector3f far, nearHeel, topFar, topNear;
  ASSERT_TRUE(GetFeatherAndTopEnds(&last, far, nearHeel, topFar, topNear));
  EXPECT_EQ(nearHeel.X, e0.X);
  EXPECT_LT(topNear.X, topFar.X);
  TVector3f toe, heel, topHeel, topOther;
  ASSERT_TRUE(GetHeelPlanePoints(&last, toe, heel, topHeel, topOther));
  EXPECT_EQ(toe.X, e1.X);
  EXPECT_EQ(topHeel.X, topNear.X);

  // The flat-top variant's rim bounds a flat face at the rim height.
  TSysModel flat;
  lastfix::MakeLast(flat, {.FlatTop = true});
  const Mesh flatMesh = ToCgal(flat);
  EXPECT_TRUE(CGAL::is_closed(flatMesh));
  flat.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_FLOAT_EQ(maxY, lastfix::kLastTopRimHeight);
  for (const TSysVertex* v : FindLastCurve(&flat, "topCrv")->Points()) EXPECT_FLOAT_EQ(v->Y, maxY);

  // The second toe shape: closed too, and fuller at the toe.
  TSysModel round;
  lastfix::MakeLast(round, {.ToeShape = 1});
  const Mesh roundMesh = ToCgal(round);
  EXPECT_TRUE(CGAL::is_closed(roundMesh));
  const TVector3f nearToe{0.93f * lastfix::kLastLength, 0, 0};
  const double pointed = PolylineLength(OneSection(mesh, nearToe, {1, 0, 0}, "pointed toe"));
  const double fuller = PolylineLength(OneSection(roundMesh, nearToe, {1, 0, 0}, "round toe"));
  EXPECT_GT(fuller, 1.2 * pointed);
}

TEST_F(LastMeasuresOnFixture, EveryMeasureAgreesWithAnIndependentComputation) {
  TSysModel target;
  TniLastMeasures measures(nullptr);
  ASSERT_EQ(measures.Count(), 12);
  const int32_t kinds[] = {3, 1000, 6, 4, 1, 5, 2, 7, 8, 9, 10, 11};
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(measures.GetItem(i)->Kind, kinds[i]);
  EXPECT_EQ(measures.GetItem(12), nullptr);
  EXPECT_EQ(measures.GetItem(-1), nullptr);
  measures.ShoeSize = lastfix::kLastShoeSize;
  measures.TargetModel = &last;
  measures.Compute();
  EXPECT_EQ(measures.Definitions->Lookup("SHOESIZE"), "40");
  std::map<int32_t, const TniLastMeasure*> byKind;
  for (const auto& m : measures.Items) {
    byKind[m->Kind] = m.get();
    EXPECT_GT(m->Value, 0) << m->Caption;
  }

  // The frame, worked out here from the curve's ends.
  TVector3f e1 = FindLastCurve(&last, "inFeathCrv")->LastPoint->Position();
  TVector3f e0 = FindLastCurve(&last, "inFeathCrv")->FirstPoint->Position();
  const TVector3f dir = VectorNormalize3f(VectorSub3f(e1, e0));
  const TVector3f s = VectorAdd3f(e0, VectorScale3f(dir, 156.0f / 5));
  EXPECT_FLOAT_EQ(byKind[1000]->Value, 156);

  // Girths: CGAL's section in the measure's own plane, x 5, and the curve left
  // in the target under its name.
  const std::map<int32_t, const char*> girthCurves = {{1, "jointgirthCrv"},
                                                      {2, "lowerinstepgirthCrv"},
                                                      {4, "entrancevolumeCrv"},
                                                      {5, "jointvolumeCrv"},
                                                      {11, "instepgirthCrv"}};
  for (const auto& [kind, curve] : girthCurves) {
    const auto* m = dynamic_cast<const TniLastSectionMeasure*>(byKind[kind]);
    ASSERT_NE(m, nullptr);
    const Polyline section = OneSection(mesh, m->PlanePoint, m->PlaneNormal, m->Caption);
    EXPECT_NEAR(m->Value, PolylineLength(section) * 5, 1e-3 * m->Value) << m->Caption;
    ASSERT_NE(last.Splines->FindByName(curve), nullptr) << curve;
  }
  // The joint girth plane: through S raised by 1 unit, tilted 27.5 degrees
  // from upright; the lower instep and instep planes parallel to it.
  const auto* joint = dynamic_cast<const TniLastSectionMeasure*>(byKind[1]);
  EXPECT_NEAR(VectorDistance3f(joint->PlanePoint, VectorAdd3f(s, {0, 1, 0})), 0, 1e-4);
  // (The turn is about Z, and the length axis climbs a little across Z.)
  EXPECT_NEAR(Degrees(std::atan2(dir.Y, dir.X) - std::atan2(joint->PlaneNormal.Y, joint->PlaneNormal.X)), 27.5, 1e-4);
  EXPECT_NEAR(joint->PlaneNormal.Z, dir.Z / std::hypot(dir.X, dir.Y, dir.Z), 1e-6);
  // Turned from the length axis towards -Y: the plane leans towards the toe.
  EXPECT_LT(joint->PlaneNormal.Y, dir.Y);
  for (int32_t kind : {2, 11}) {
    const auto* m = dynamic_cast<const TniLastSectionMeasure*>(byKind[kind]);
    EXPECT_NEAR(VectorDot3f(m->PlaneNormal, joint->PlaneNormal), 1, 1e-6) << m->Caption;
  }
  // The volume planes hold E0 and the Z direction.
  for (int32_t kind : {4, 5}) {
    const auto* m = dynamic_cast<const TniLastSectionMeasure*>(byKind[kind]);
    EXPECT_NEAR(VectorDot3f(m->PlaneNormal, VectorSub3f(e0, m->PlanePoint)), 0, 1e-4) << m->Caption;
    EXPECT_NEAR(m->PlaneNormal.Z, 0, 1e-6) << m->Caption;
  }

  // Lengths and heights: numpy on CGAL's sections.
  const TVector3f lengthNormal = VectorNormalize3f(VectorCross3f(VectorSub3f(e1, e0), {0, 1, 0}));
  const Polyline lengthSection = OneSection(mesh, e1, lengthNormal, "bottom length plane");
  const TVector3f widthA = CrossingAtX(*FindLastCurve(&last, "inFeathCrv"), s.X);
  const TVector3f widthB = CrossingAtX(*FindLastCurve(&last, "outFeathCrv"), s.X);
  const Polyline widthSection = OneSection(mesh, s, {1, 0, 0}, "shank plane");
  const TVector3f heelPoint = VectorAdd3f(e0, {38.0f / 5, 0, 0});
  const TVector3f heelA = CrossingAtX(*FindLastCurve(&last, "inFeathCrv"), heelPoint.X);
  const TVector3f heelB = CrossingAtX(*FindLastCurve(&last, "outFeathCrv"), heelPoint.X);
  const Polyline heelSection = OneSection(mesh, heelPoint, {1, 0, 0}, "anatomy heel plane");
  const TVector3f toePoint = VectorAdd3f(e0, VectorScale3f(dir, 260.0f / 5));
  const Polyline toeSection = OneSection(mesh, toePoint, {1, 0, 0}, "toe height plane");
  double maxZ = -1e30;
  for (const TVector3d& p : toeSection) maxZ = std::max(maxZ, p.Z);
  const double zMid = (maxZ + toePoint.Z) / 2;

  const auto numpy = RunSectionTasks({
      {1, lengthSection, Params({e1, e0})},
      {1, widthSection, Params({widthA, widthB})},
      {2, heelSection, Params({heelA, heelB})},
      {2, widthSection, Params({widthA, widthB})},
      {4, toeSection, {zMid}},
      {3, lengthSection, Params({e0, e1}, {s.X})},
  });
  ASSERT_EQ(numpy.size(), 6u);
  EXPECT_NEAR(byKind[3]->Value, numpy[0] * 5, 1e-3 * byKind[3]->Value) << "bottom length";
  EXPECT_NEAR(byKind[6]->Value, numpy[1] * 5, 1e-3 * byKind[6]->Value) << "bottom width";
  EXPECT_NEAR(byKind[8]->Value, numpy[2] * 5, 1e-3 * byKind[8]->Value + 1e-3) << "anatomy heel";
  EXPECT_NEAR(byKind[9]->Value, numpy[3] * 5, 1e-3 * byKind[9]->Value + 1e-3) << "anatomy ball";
  EXPECT_NEAR(byKind[10]->Value, numpy[4] * 5, 1e-3 * byKind[10]->Value) << "toe height";
  EXPECT_NEAR(byKind[7]->Value, numpy[5] * 5, 1e-3 * byKind[7]->Value) << "bottom shank length";
  const auto* toe = dynamic_cast<const TniLastHeightMeasure*>(byKind[10]);
  EXPECT_LT(toe->EndB.Y, toe->EndA.Y);
  EXPECT_FLOAT_EQ(toe->EndA.Z, float(zMid));
  for (const char* curve : {"bottomLengthCrv", "bottomWidthCrv"}) EXPECT_NE(last.Splines->FindByName(curve), nullptr);
}

// With a source and a target the target becomes a copy of the source with
// the measured curves; the source is left alone.
TEST_F(LastMeasuresOnFixture, SourceAndTargetModels) {
  const int32_t curves = last.Splines->SplineCount;
  TSysModel target;
  TniLastMeasures measures(nullptr);
  measures.ShoeSize = 40;
  measures.SourceModel = &last;
  measures.TargetModel = &target;
  measures.Compute();
  EXPECT_EQ(last.Splines->SplineCount, curves);
  EXPECT_EQ(target.Facets.Count, last.Facets.Count);
  EXPECT_EQ(target.Splines->SplineCount, curves + 7);
  int32_t index;
  // The source never had a bottom length curve.
  EXPECT_EQ(measures.FindByKind(7, index)->Value, -1);
  EXPECT_GT(measures.FindByKind(1, index)->Value, 0);

  // Without a target the curves are freed.
  TniLastMeasures alone(nullptr);
  alone.ShoeSize = 40;
  alone.SourceModel = &last;
  alone.Compute();
  EXPECT_EQ(last.Splines->SplineCount, curves);
  EXPECT_GT(alone.FindByKind(11, index)->Value, 0);
}

TEST_F(LastMeasuresOnFixture, FailuresGiveMinusOne) {
  // No inFeathCrv: everything but the shank length, which needs no model.
  TSysModel noFeather;
  noFeather.Assign(last);
  lastfix::DropCurve(noFeather, "inFeathCrv");
  TniLastMeasures measures(nullptr);
  measures.ShoeSize = 40;
  measures.TargetModel = &noFeather;
  measures.Compute();
  for (const auto& m : measures.Items) EXPECT_EQ(m->Value, m->Kind == 1000 ? 156 : -1) << m->Caption;

  // Two lasts side by side: the joint girth plane cuts two loops.
  TSysModel pair;
  pair.Assign(last);
  TSysModel other;
  lastfix::MakeLast(other);
  other.TransformBy(MakeTranslationMatrix(0, 0, 40), true);
  pair.AppendModel(other, false);
  int32_t index;
  TniLastMeasures onPair(nullptr);
  onPair.ShoeSize = 40;
  onPair.SourceModel = &pair;
  onPair.Compute();
  EXPECT_EQ(onPair.FindByKind(1, index)->Value, -1);
  EXPECT_GT(onPair.FindByKind(3, index)->Value, 0);

  // Bottom shank length needs bottomLengthCrv in the measured model.
  TniLastMeasurementDefinitions defs;
  defs.SetDefaults();
  defs.SetValue("LAST_MEASURE_BOTTOMLENGTH", "");
  TniLastMeasures noBottom(&defs);
  EXPECT_EQ(noBottom.Count(), 11);
  noBottom.ShoeSize = 40;
  noBottom.TargetModel = &last;
  noBottom.Compute();
  EXPECT_EQ(noBottom.FindByKind(7, index)->Value, -1);

  // An unset shoe size is written as -1.
  TniLastMeasures unset(nullptr);
  unset.TargetModel = &last;
  unset.Compute();
  EXPECT_EQ(unset.Definitions->Lookup("SHOESIZE"), "-1");
  EXPECT_FLOAT_EQ(unset.FindByKind(1000, index)->Value, -8);

  // No model at all.
  TVector3f a, b;
  EXPECT_FALSE(GetFeatherEnds(nullptr, a, b));
  EXPECT_FALSE(GetShankPoint(nullptr, measures.Definitions.get(), a));
  EXPECT_EQ(ComputeToeHeight(nullptr, measures.Definitions.get(), a, b), -1);
  EXPECT_EQ(ComputeBottomShankLength(nullptr, measures.Definitions.get()), -1);
}

// A table holding only the joint girth's switch: one measure, and computing
// it raises the missing angle.
TEST_F(LastMeasuresOnFixture, MissingGirthAngleRaises) {
  TniLastMeasurementDefinitions defs;
  defs.SetValue("LAST_MEASURE_JOINTGIRTH", "N");
  TniLastMeasures measures(&defs);
  ASSERT_EQ(measures.Count(), 1);
  measures.ShoeSize = 40;
  measures.TargetModel = &last;
  EXPECT_EQ(ErrorOf([&] { measures.Compute(); }), "Error: Unable to find GIRTHANGLE in the measurement definitions");
}

// ---------------------------------------------------------------------------
// Grading

std::string ShippedDefinitions() { return std::string(testsupport::SourceDir()) + "/lasts/measurements.ini"; }

std::vector<TVector3f> Positions(const TSysModel& m) {
  std::vector<TVector3f> p;
  for (const TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

// The eight figures of the grading message, in order.
std::vector<double> MessageFigures(const std::string& text) {
  std::vector<double> f;
  for (size_t at = text.find(": "); at != std::string::npos; at = text.find(": ", at + 1))
    f.push_back(std::stod(text.substr(at + 2)));
  return f;
}

TEST_F(LastMeasuresOnFixture, GradingToTheSameSizeOnlyMovesTheLastIntoItsFrame) {
  // The frame grading puts the last in, worked out here.
  const TSysSpline& heel = *FindLastCurve(&last, "heelCrv");
  TVector3f h;
  ASSERT_TRUE(SplinePointAtLength(heel, h, SplineLength(heel) / 2));
  const TVector3f e1 = FindLastCurve(&last, "inFeathCrv")->LastPoint->Position();
  const TVector3f ax = VectorNormalize3f(VectorSub3f(e1, h));
  const TVector3f ay = VectorNormalize3f(VectorCross3f({0, 0, 1}, ax));
  const TVector3f az = VectorCross3f(ax, ay);
  std::vector<TVector3f> expected;
  for (const TVector3f& p : Positions(last)) {
    const TVector3f d = VectorSub3f(p, h);
    expected.push_back({VectorDot3f(d, ax), VectorDot3f(d, ay), VectorDot3f(d, az)});
  }
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  GradeLastWithDefinitions(&last, 7, 7, ShippedDefinitions());
  const std::vector<TVector3f> graded = Positions(last);
  ASSERT_EQ(graded.size(), expected.size());
  float worst = 0;
  for (size_t i = 0; i < graded.size(); ++i) worst = std::max(worst, VectorDistance3f(graded[i], expected[i]));
  EXPECT_LT(worst, 1e-4f);
  ASSERT_EQ(sink.Count(), 1u);
  const auto f = MessageFigures(sink.LastText());
  ASSERT_EQ(f.size(), 8u);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(f[size_t(i) + 4], f[size_t(i)], 0.011) << i;
}

TEST_F(LastMeasuresOnFixture, GradingOneSizeUp) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  const int32_t curves = last.Splines->SplineCount;
  GradeLastWithDefinitions(&last, 7, 8, ShippedDefinitions());
  ASSERT_EQ(sink.Count(), 1u);
  const std::string text = sink.LastText();
  // "Last graded. ", then each name with ": ", a number of two decimals and a
  // blank. (Read by hand: std::regex at -O2 under the sanitizers trips gcc's
  // uninitialised-use warning inside the standard library.)
  const std::string head = "Last graded. ";
  bool wellFormed = text.compare(0, head.size(), head) == 0;
  size_t at = head.size();
  for (const char* name : {"LengthBefore", "GirthBefore", "GirthBottomBefore", "GirthTopBefore", "LengthAfter",
                           "GirthAfter", "GirthBottomAfter", "GirthTopAfter"}) {
    const std::string key = std::string(name) + ": ";
    wellFormed = wellFormed && text.compare(at, key.size(), key) == 0;
    at += key.size();
    const size_t end = text.find(' ', at);
    if (!wellFormed || end == std::string::npos) {
      wellFormed = false;
      break;
    }
    const std::string number = text.substr(at, end - at);
    const size_t dot = number.find('.');
    wellFormed = dot != std::string::npos && dot > 0 && number.size() - dot == 3 &&
                 number.find_first_not_of("-0123456789.") == std::string::npos;
    at = end + 1;
  }
  EXPECT_TRUE(wellFormed && at == text.size()) << text;
  const auto f = MessageFigures(text);
  ASSERT_EQ(f.size(), 8u);
  EXPECT_NEAR(f[4] - f[0], 8.46, 0.0846) << text;
  // (The girths after are taken where the new size puts the joint girth, so
  // they need not meet their targets.)
  EXPECT_NEAR(f[3], f[1] - f[2], 0.011);
  EXPECT_NEAR(f[7], f[5] - f[6], 0.011);
  EXPECT_GT(f[5], f[1]);
  // The girth and its bottom part measured after grading stay, unnamed.
  ASSERT_EQ(last.Splines->SplineCount, curves + 2);
  EXPECT_TRUE(last.Splines->LastSpline->Name.empty());
  EXPECT_TRUE(last.Splines->LastSpline->PrevSpline->Name.empty());

  // The graded last's bottom length, measured by CGAL's slicer and numpy.
  const Mesh graded = ToCgal(last);
  const TVector3f e1 = FindLastCurve(&last, "inFeathCrv")->LastPoint->Position();
  const TVector3f e0 = FindLastCurve(&last, "inFeathCrv")->FirstPoint->Position();
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(e1, e0), {0, 1, 0}));
  const auto length = RunSectionTasks({{1, OneSection(graded, e1, n, "graded bottom length plane"), Params({e0, e1})}});
  ASSERT_EQ(length.size(), 1u);
  EXPECT_NEAR(length[0] * 5, f[4], 0.1);
}

TEST_F(LastMeasuresOnFixture, GradingWithoutACurveChangesNothing) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  for (const char* curve : {"heelCrv", "inFeathCrv", "outFeathCrv"}) {
    TSysModel model;
    model.Assign(last);
    lastfix::DropCurve(model, curve);
    const auto before = Positions(model);
    EXPECT_EQ(ErrorOf([&] { GradeLast(&model, 7, 8); }),
              std::string("Unable to grade last: curve ") + curve + " not found");
    const auto after = Positions(model);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) ASSERT_EQ(VectorSqrDistance3f(after[i], before[i]), 0) << curve;
  }
  EXPECT_EQ(sink.Count(), 0u);
}

// Measures that cannot be taken, or factors that cannot be found, leave the
// last where and as large as it was.
TEST_F(LastMeasuresOnFixture, GradingThatFailsPutsTheLastBack) {
  TRecordingMessageSink sink;
  TScopedMessageSink scope(sink);
  const auto before = Positions(last);
  auto expectUnchanged = [&](TSysModel& model, const std::string& what) {
    const auto after = Positions(model);
    ASSERT_EQ(after.size(), before.size()) << what;
    float worst = 0;
    for (size_t i = 0; i < after.size(); ++i) worst = std::max(worst, VectorDistance3f(after[i], before[i]));
    EXPECT_LT(worst, 1e-4f) << what;
  };
  {
    // Both feather curves cross the girth plane at one point: its bottom
    // part has no length.
    TSysModel model;
    model.Assign(last);
    lastfix::DropCurve(model, "outFeathCrv");
    TSysSpline* copy = TSysSpline::CreateCopy(*FindLastCurve(&model, "inFeathCrv"), false);
    copy->Name = "outFeathCrv";
    model.Splines->Add(copy);
    const std::string error = ErrorOf([&] { GradeLastWithDefinitions(&model, 7, 8, ShippedDefinitions()); });
    EXPECT_EQ(error, "Unable to grade last: the bottom girth is zero");
    expectUnchanged(model, error);
  }
  {
    // Fifty-two sizes down leaves no length to aim at.
    TSysModel model;
    model.Assign(last);
    const std::string error = ErrorOf([&] { GradeLastWithDefinitions(&model, 7, -45, ShippedDefinitions()); });
    EXPECT_EQ(error, "Unable to grade last: the bottom length of the new size is not positive");
    expectUnchanged(model, error);
  }
  EXPECT_EQ(sink.Count(), 0u);
}

}  // namespace
