/*
 * Checks the 2-D segment crossing and the facet-facet intersection against tables of expected
 * answers, and in a verbose run drives the collision and cavity components through sequences of
 * poses. RunTestCollision announces the unit, then runs the line table, the facet table and, if
 * asked, the stress rounds. Both tables depend on their order, because the crossing point P and
 * the moving facet's corners carry over from case to case. The stress checks share one
 * TCollisionStressStop, so the time budget covers the stress part as a whole.
 */
#include "selftest/puCollisionTestUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/puMiscUtilUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/puUtilUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "selftest/TestSuiteRunnerUnit.h"
#include "selftest/lyUnitTestUnit.h"
#include "selftest/lyUtilUnit.h"
#include "tools/puCollisionDetectionComponentA.h"

namespace {

// The segment routine as the unit calls it: single-precision points, no
// tolerance, the crossing widened again.
bool CollisionLineIntersect(const TVector2d& A1, const TVector2d& A2, const TVector2d& B1, const TVector2d& B2,
                            TVector2d& S) {
  TVector2f s{};
  const bool r = IntersectSegments2D(Vector2dTo2f(A1), Vector2dTo2f(A2), Vector2dTo2f(B1), Vector2dTo2f(B2), s, 0);
  S = Vector2fTo2d(s);
  return r;
}

// ExpB is compared with the first call in TestLineIntersect and ExpA with the second, whose answer
// also decides whether P is written. Tol bounds the difference between the points of the two
// calls, while Point counts only with HasPoint set.
struct TCollisionLineCase {
  const char* Name;
  TVector2d A1, A2, B1, B2;
  bool ExpA, ExpB;
  double Tol;
  bool HasPoint;
  TVector2d Point;
};

// "line b HZ 1" does not cross: its expected point is the one P keeps from
// "line a HZ 3".
const TCollisionLineCase kCollisionLineCases[] = {
    {"normal intersection 1", {0, 0}, {1, 1}, {0, 1}, {1, 0}, true, true, 0, true, {0.5, 0.5}},
    {"normal intersection 2", {10, 10}, {20, 20}, {10, 20}, {20, 10}, true, true, 0, true, {15, 15}},
    {"normal intersection 3", {-10, 13}, {20, 20}, {-2, 120}, {15.1, 10}, true, true, 1e-5, false, {}},
    {"line b VT 1", {-2, 0}, {2, 2}, {0, -9}, {0, 11}, true, true, 0, true, {0, 1}},
    {"line b VT 2", {-2, 0}, {6, 2}, {4, -9}, {4, 11}, true, true, 0, true, {4, 1.5}},
    {"line a VT 1", {0, -9}, {0, 11}, {-2, 0}, {2, 2}, true, true, 0, true, {0, 1}},
    {"line a VT 2", {4, -9}, {4, 11}, {-2, 0}, {6, 2}, true, true, 0, true, {4, 1.5}},
    {"line a HZ 1", {-4, 4}, {8, 4}, {2, -2}, {4, 2}, false, false, 0, false, {}},
    {"line a HZ 2", {-4, 4}, {8, 4}, {2, -2}, {4, 4}, true, false, 0, true, {4, 4}},
    {"line a HZ 3", {-4, 4}, {8, 4}, {2, -2}, {6, 6}, true, true, 0, true, {5, 4}},
    {"line a HZ 4", {-4, 4}, {12.1, 4}, {12, -2}, {1, 2}, false, false, 1e-6, false, {}},
    {"line b HZ 1", {2, -2}, {4, 2}, {-4, 4}, {8, 4}, false, false, 0, true, {5, 4}},
    {"line b HZ 2", {2, -2}, {4, 4}, {-4, 4}, {8, 4}, true, false, 0, true, {4, 4}},
    {"line b horizontal 2", {12, -2}, {1, 2}, {-4, 4}, {12.1, 4}, false, false, 0, false, {}},
    {"line a singular", {12, -2}, {12, -2}, {-4, 4}, {12.1, 4}, false, false, 0, false, {}},
    {"line b singular", {12, -20}, {12, -2}, {-4, 4}, {-4, 4}, false, false, 0, false, {}},
    {"line a and b singular", {12, -20}, {12, -2}, {-4, 4}, {-4, 4}, false, false, 0, false, {}},
};

void CollisionLinePart(TUnitTest& collector) {
  collector.SetCase("puUtilUnit puLineIntersect() (Basic functions)");
  // Declared outside the loop because a case without a crossing leaves p untouched: "line b HZ 1"
  // reads the (5, 4) written two cases earlier, so a row put between them must not cross.
  TVector2d p{}, q{};
  for (const TCollisionLineCase& c : kCollisionLineCases) {
    const bool r = TestLineIntersect(collector, c.Name, 2, c.ExpA, c.ExpB, c.Tol, p, q, c.A1, c.A2, c.B1, c.B2);
    collector.Check(r == c.ExpA);
    if (c.HasPoint) {
      // Compared exactly, without Tol: expected values such as 0.5, 1.5 and 15 have an exact form
      // in single precision, so widening the result to double adds no difference.
      collector.Check(p.X == c.Point.X);
      collector.Check(p.Y == c.Point.Y);
    }
  }
}

struct TCollisionFacetCase {
  const char* Name;
  // Corners that change, by index; the others keep their values.
  int32_t Changed;
  // The first Changed entries of Index and Corner are read, and Index[k] names the corner that
  // takes Corner[k]. "2 points moved little" thus still has corner 2 at (1, 0, 0) from the set-up.
  int32_t Index[3];
  TVector3f Corner[3];
  bool Expected;
};

// 1e-6, 1.00001, 1.00002, 1.000001 and 1.0001 as the nearest singles.
const TCollisionFacetCase kCollisionFacetCases[] = {
    {"Flat model, no intersection", 0, {}, {}, false},
    {"Flat model, 1 point moved", 1, {0}, {{0, 0, 1}}, false},
    {"Flat model, 1 point moved little", 1, {0}, {{1e-6f, 0, 0}}, false},
    {"Flat model, 2 points moved little", 2, {0, 1}, {{0, 0, 0.1f}, {0, 1, -0.1f}}, false},
    {"Flat model, 3 points moved little",
     3,
     {0, 1, 2},
     {{0, 0, 0.1f}, {0, 1.00001f, -0.1f}, {1.00002f, 0, 0.1f}},
     true},
    {"Flat model, translate 1", 3, {0, 1, 2}, {{1, 0, 0}, {1, 1, 0}, {2, 0, 0}}, false},
    {"Flat model, translate 2", 3, {0, 1, 2}, {{1e-6f, 0, 0}, {1e-6f, 1, 0}, {1.000001f, 0, 0}}, false},
    {"Flat model, intersection 1", 3, {0, 1, 2}, {{0.15f, 0, -1}, {0.15f, 1, -1}, {0.15f, 0, 1}}, true},
    {"Flat model, intersection 2", 3, {0, 1, 2}, {{0.25f, 0, -1}, {0.25f, 1, -1}, {0.25f, 0, 1}}, true},
    {"Flat model, intersection 3", 3, {0, 1, 2}, {{0.5f, 0, -1}, {0.5f, 1.0001f, -1}, {0.5f, 0, 1}}, true},
    {"Flat model, intersection 4", 3, {0, 1, 2}, {{0.5f, 0, -1}, {0.5f, 1, -1}, {0.5f, 0, 1}}, true},
};

void CollisionFacetPart(TUnitTest& collector) {
  collector.SetCase("puUtilUnit class TpuFacetIntersect");
  // Each facet with three vertices of its own: F2 fixed, F1 moving, at
  // first a copy of F2.
  TSysModel model;
  const TVector3f corners[3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  TSysVertex* v1[3];
  TSysVertex* v2[3];
  for (int32_t i = 0; i < 3; ++i) v1[i] = model.AddVertex(corners[i]);
  // With the vertices of v1 used again here, SetPosition would move F2 along with F1.
  for (int32_t i = 0; i < 3; ++i) v2[i] = model.AddVertex(corners[i]);
  TSysFacet* f1 = model.AddFacet(v1[0], v1[1], v1[2]);
  TSysFacet* f2 = model.AddFacet(v2[0], v2[1], v2[2]);
  for (const TCollisionFacetCase& c : kCollisionFacetCases) {
    collector.SetSubCase(c.Name);
    for (int32_t k = 0; k < c.Changed; ++k) v1[c.Index[k]]->SetPosition(c.Corner[k]);
    // Comes after the corners have moved and before the test, so that both facets carry normals
    // that fit this case's positions.
    model.RecalcNormals(nullptr, true, false);
    // A new record for each case, so no result of the previous pair can reach this one.
    TpuFacetIntersect record;
    record.FacetA = f1;
    record.FacetB = f2;
    collector.Check(record.Compute() == c.Expected);
  }
}

// When the stress part has to stop: its time budget used up, or the runner
// asked.
struct TCollisionStressStop {
  TUnitTest& Collector;
  // The reading HighResElapsed(0) gave before the first pass; Poll measures the time used from it.
  double Start;
  // Poll runs between poses, so a pose under way is finished first and the run can last somewhat
  // longer than this.
  double Seconds;
  // Stays set once it is true, so the loops and the caller that look at it after Poll see the same
  // answer.
  bool Stopped = false;
  bool ByRequest = false;

  bool Poll() {
    if (Stopped) return true;
    // The request is looked at before the clock: when both apply, the closing text names the
    // request. Without an Output the time budget alone can stop the run.
    if (Collector.Output != nullptr && Collector.Output->StopRequested()) {
      Stopped = ByRequest = true;
    } else if (HighResElapsed(Start) > Seconds) {
      Stopped = true;
    }
    return Stopped;
  }
};

// Twice the largest of the two box diagonals and the two longest edges: diagonals 10 and 8 with
// longest edges 3 and 2 give 20. An intersection segment lies inside a facet and so cannot be
// longer than that facet's longest edge, which leaves the doubled value as a wide margin. The mean
// is fetched because the call delivers both, and is not used.
double CollisionMaxLength(TSysModel& M1, TSysModel& M2) {
  float mean = 0, longest1 = 0, longest2 = 0;
  M1.Facets.GetMeanMaxEdgeLength(mean, longest1);
  M2.Facets.GetMeanMaxEdgeLength(mean, longest2);
  return std::max({2.0 * ModelBoundBoxDiagonal(&M1), 2.0 * ModelBoundBoxDiagonal(&M2), 2.0 * longest1, 2.0 * longest2});
}

// The collision stress check over the poses of M2; false with Stopped set
// when it was cut short.
bool CollisionStressTest(TSysModel& M1, TSysModel& M2, double RotationStep, double StepDivisor,
                         TCollisionStressStop& Stop) {
  TpuCollisionDetectionComponentA detection;
  detection.IModel = &M1;
  detection.TestModel = &M2;
  detection.CollisionMethod = cmFacetIntersect;
  detection.CollisionSpeed = false;
  // Worked out once, before the first pose, so that all poses are held to the same bound.
  const double maxLen = CollisionMaxLength(M1, M2);
  lyTStressLoopTransform loop(0, M2);
  loop.RotationStep = RotationStep;
  loop.StepDivisor = StepDivisor;
  loop.Reset();
  bool result = true;
  TMatrix4x4f pose;
  // Poll stands first so that, once stopped, Next is not called and M2 is not moved again.
  while (!Stop.Poll() && loop.Next(M2, pose)) {
    detection.Execute();
    // The verification stands left of the && so that it still runs, and shows its message, for
    // poses after a failed one. A pose without a collision leaves the result as it is.
    if (detection.GetCollisionFound()) result = VerifyIntersectionChain(detection.GetIntersections(), maxLen) && result;
  }
  // A cut-short sequence leaves M2 in its last pose: the next check starts
  // from the model as it was.
  if (Stop.Stopped) M2.Assign(*loop.Copy);
  return result;
}

// M2 is handed to the component as OModel, so the poses are applied to m3, a copy taken from M2 as
// it stands on entry. The result says that the sequence ended, not what the cavities look like;
// the caller looks at Stop to tell a full run from a cut-short one.
bool CavityStressTest(TSysModel& M1, TSysModel& M2, double RotationStep, double StepDivisor, TCavityMethod Method,
                      TCollisionStressStop& Stop) {
  TSysModel m3;
  m3.Assign(M2);
  M1.Color = 0xC0C0C0;
  M1.TransparencyLevel = 100;
  TpuCavityComponentB cavity;
  cavity.IModel = &M1;
  cavity.ProbeModel = &m3;
  cavity.OModel = &M2;
  cavity.CavityMethod = Method;
  cavity.CollisionSpeed = false;
  // The distance as given, not one derived from the cutter's size.
  cavity.AutoMinVertexDist = false;
  cavity.MinVertexDist = 1e-9;
  // Built from M2 before the first Execute, while M2 and m3 still hold the same model.
  lyTStressLoopTransform loop(0, M2);
  loop.RotationStep = RotationStep;
  loop.StepDivisor = StepDivisor;
  loop.Reset();
  TMatrix4x4f pose;
  while (!Stop.Poll() && loop.Next(m3, pose)) {
    cavity.Execute();
    M2.RecalcNormals(nullptr, true, true);
  }
  return true;
}

std::string CollisionSecondsText(double seconds) {
  char buffer[32];
  // Gives the shortest text that reads back as the same value, "60" or "0.5", where std::to_string
  // would give "60.000000". That form of a double takes at most 24 characters, so the buffer
  // suffices. No terminating zero is written, hence the string is built up to r.ptr.
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, seconds);
  return std::string(buffer, r.ptr);
}

void CollisionStressRounds(TUnitTest& collector) {
  const TCollisionStressLimits limits = ReadCollisionStressLimits();
  TCollisionStressStop stop{collector, HighResElapsed(0), limits.Seconds};
  double rotationStep = 2.131;
  double stepDivisor = 2.7;
  const std::string fileName = TestModelFolder() + "test_fig01.stl";
  int32_t pass = 0;
  // The pass limit is tested before Poll, so a run that has done all its passes ends as such even
  // if the time has run out meanwhile. A limit of 0 does no pass at all.
  for (; pass < limits.Passes && !stop.Poll(); ++pass) {
    // Loaded anew in each pass, because the cavity checks work with M2 as their output model.
    TSysModel m1;
    TSysModel m2;
    m1.LoadFromFile(fileName, nullptr, 0, 100, false);
    m2.LoadFromFile(fileName, nullptr, 0, 100, false);
    collector.SetCase("puCollisionComponentA [test_fig01]");
    const bool collision = CollisionStressTest(m1, m2, rotationStep, stepDivisor, stop);
    // A check cut short by the stop is not recorded: it did not run through.
    if (stop.Stopped) break;
    collector.Check(collision);
    collector.SetCase("puCavityComponentB [cmAND] ");
    CavityStressTest(m1, m2, rotationStep, stepDivisor, cmAND, stop);
    if (stop.Stopped) break;
    // Reached when the cmAND sequence came to its end without an exception, which is what this
    // check records.
    collector.Check(true);
    collector.SetCase("puCavityComponentB [cmOR] ");
    CavityStressTest(m1, m2, rotationStep, stepDivisor, cmOR, stop);
    if (stop.Stopped) break;
    collector.Check(true);
    // The second pass runs with 1.0655 and 1.35, the third with 0.53275 and 0.675.
    rotationStep /= 2;
    stepDivisor /= 2;
  }
  // A break skips the ++pass, so this counts finished passes: a stop in the cmOR run of the first
  // pass reads "0 of 1 passes done".
  const std::string done = std::to_string(pass) + " of " + std::to_string(limits.Passes) + " passes done";
  // Tested before Stopped, because a request sets both flags.
  if (stop.ByRequest)
    collector.AddText("Stress test stopped on request, " + done);
  else if (stop.Stopped)
    collector.AddText("Stress test stopped: time budget of " + CollisionSecondsText(limits.Seconds) + " s used up, " +
                      done);
  else
    collector.AddText("Stress test ended after its pass limit, " + done);
}

// The whole text has to be one number that is not negative. Empty text, "3x", " 5", "-1" and a
// number too large for int32_t all give the fallback, while "0" is accepted.
int32_t CollisionSettingInt(const std::string& name, int32_t fallback) {
  const std::string text = ReadInstallationSetting(name);
  int32_t value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0 ? value : fallback;
}

// Follows the rules of CollisionSettingInt, with fractions and exponents allowed: "1e3" is 1000.
// from_chars also reads "inf", which must be turned down because the time test in Poll would then
// never stop the run.
double CollisionSettingSeconds(const std::string& name, double fallback) {
  const std::string text = ReadInstallationSetting(name);
  double value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && value >= 0 && std::isfinite(value) ? value
                                                                                                         : fallback;
}

}  // namespace

// Starts from the defaults of the struct and hands each one over as its own fallback, so one
// unreadable setting does not disturb the other.
TCollisionStressLimits ReadCollisionStressLimits() {
  TCollisionStressLimits limits;
  limits.Passes = CollisionSettingInt("CollisionStressPasses", limits.Passes);
  limits.Seconds = CollisionSettingSeconds("CollisionStressSeconds", limits.Seconds);
  return limits;
}

bool TestLineIntersect(TUnitTest& collector, const std::string& Name, int32_t Depth, bool ExpA, bool ExpB, double Tol,
                       TVector2d& P, TVector2d& Q, const TVector2d& A1, const TVector2d& A2, const TVector2d& B1,
                       const TVector2d& B2) {
  TVector2d s{};
  collector.SetSubCase(Name + "a (overload ptX:TVector2d)");
  const bool first = CollisionLineIntersect(A1, A2, B1, B2, s);
  Q = s;
  collector.Check(first == ExpB);
  collector.SetSubCase(Name + "b (overload t:single)");
  const bool r = CollisionLineIntersect(A1, A2, B1, B2, s);
  collector.Check(r == ExpA);
  auto checkPoint = [&] {
    collector.Check(WithinTolerance(Tol, P.X, Q.X));
    collector.Check(WithinTolerance(Tol, P.Y, Q.Y));
  };
  if (r) {
    P = s;
    checkPoint();
  }
  if (Depth > 0) {
    const struct {
      const char* Suffix;
      bool InvA, InvB;
    } variants[] = {{"[invA]", true, false}, {"[invB]", false, true}, {"[invAB]", true, true}};
    for (const auto& v : variants) {
      // Points of their own, so that the reversed forms leave P and Q of the caller alone.
      TVector2d p2{}, q2{};
      // Depth 0 makes just the two calls and their checks, which ends the recursion for the
      // reversed forms.
      const bool r2 = TestLineIntersect(collector, Name + v.Suffix, 0, ExpA, ExpB, Tol, p2, q2, v.InvA ? A2 : A1,
                                        v.InvA ? A1 : A2, v.InvB ? B2 : B1, v.InvB ? B1 : B2);
      collector.Check(r == r2);
      if (r && r2) checkPoint();
    }
  }
  // The swapped form goes down with Depth 1: it still tries its reversed forms but does not swap
  // back. From Depth 2 a case makes 51 checks when all forms find the crossing and 23 when none
  // does.
  if (Depth >= 2) {
    TVector2d p2{}, q2{};
    const bool r2 = TestLineIntersect(collector, Name + "[swapAB]", Depth - 1, ExpA, ExpB, Tol, p2, q2, B1, B2, A1, A2);
    collector.Check(r == r2);
  }
  return r;
}

bool VerifyIntersectionChain(TpuFacetIntersectList& List, double MaxLen) {
  const int32_t n = static_cast<int32_t>(List.Count());
  if (n == 0) return true;
  // Marks the segments already walked, so that none is measured twice and closed loops cannot keep
  // the walk going.
  std::vector<bool> visited(static_cast<size_t>(n), false);
  bool result = true;
  int32_t current = 0;
  visited[0] = true;
  for (int32_t step = 0; step < n; ++step) {
    const TpuFacetIntersect* segment = List.GetItem(current);
    // Length is the one thing judged; a wide gap to the next segment, as between two separate
    // loops, is no failure. The walk goes on after a long segment, so each such one shows its
    // message.
    if (VectorDistance3d(segment->StartPoint, segment->EndPoint) > MaxLen) {
      MessageBoxWide("Aahhhh", "", TMsgDlgType::mtWarning, mbOK);
      result = false;
    }
    int32_t next = -1;
    double best = std::numeric_limits<double>::infinity();
    for (int32_t k = 0; k < n; ++k) {
      if (visited[static_cast<size_t>(k)]) continue;
      const double d = VectorDistance3d(List.GetItem(k)->StartPoint, segment->EndPoint);
      // Being strict, this keeps the lowest index among equally near starts. A distance that is
      // not a number is never less, so such a segment is not chosen.
      if (d < best) {
        best = d;
        next = k;
      }
    }
    // No candidate is left: the normal end after the last segment, and for a list of one right
    // after its only segment.
    if (next < 0) break;
    visited[static_cast<size_t>(next)] = true;
    current = next;
  }
  return result;
}

int32_t TestCollisionCases(bool /*verbose*/) { return 708; }

void TestCollisionName(bool /*verbose*/, std::string& name) { name = "puCollision"; }

void RunTestCollision(TUnitTest& collector) {
  collector.BeginUnit("puCollisionDetectionComponentA", TestCollisionCases(collector.VerboseTest));
  CollisionLinePart(collector);
  CollisionFacetPart(collector);
  if (collector.VerboseTest) CollisionStressRounds(collector);
}
