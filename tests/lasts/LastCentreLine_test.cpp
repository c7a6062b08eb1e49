// The machine line, the centre lines and the standard alignment on the
// shared fixture last made mirror-symmetric about Z = 0, turned, and on
// small curves built for one case each; every error text by one case.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "lasts/LastCentreLineUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/LastFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"

namespace {

using lastfix::kAround;
using lastfix::kStations;

TSysSpline* AddCurve(TSysModel& m, const char* name, const std::vector<TVector3f>& points, bool closed) {
  return lastfix::detail::AddCurve(m, name, points, closed);
}

// The fixture last with each ring made symmetric about Z = 0 (a point and
// its mirror column averaged), its feather curve joined and its top curve
// the mirrored inner rim; the other curves are dropped.
void MakeSymmetricLast(TSysModel& m) {
  lastfix::MakeLast(m);
  std::vector<TSysVertex*> v;
  for (TSysVertex* p : m.Vertices) v.push_back(p);
  auto at = [&](int i, int j) { return v[size_t(1 + i * kAround + ((j % kAround) + kAround) % kAround)]; };
  std::vector<TVector3f> moved(v.size());
  for (size_t k = 0; k < v.size(); ++k) moved[k] = v[k]->Position();
  for (int i = 0; i < kStations; ++i)
    for (int j = 0; j < kAround; ++j) {
      const TVector3f a = at(i, j)->Position(), b = at(i, kAround / 2 - j)->Position();
      moved[size_t(1 + i * kAround + j)] = {a.X, (a.Y + b.Y) / 2, (a.Z - b.Z) / 2};
    }
  moved.front().Z = 0;
  moved.back().Z = 0;
  for (size_t k = 0; k < v.size(); ++k) v[k]->SetPosition(moved[k]);
  m.VerticesMoved();
  m.RecalcNormals(nullptr, true, true);

  const TSysSpline* inTop = m.Splines->FindByName("inTopCrv");
  const TSysSpline* outTop = m.Splines->FindByName("outTopCrv");
  std::vector<TVector3f> rim;
  const TSysVertex* o = outTop->FirstPoint;
  for (const TSysVertex* p : inTop->Points()) {
    rim.push_back({p->X, (p->Y + o->Y) / 2, (p->Z - o->Z) / 2});
    o = o->Next;
  }
  m.Splines->Clear();
  auto feather = [&](int j) {
    auto* s = new TSysSpline();
    s->AddPoint(v.front()->Position());
    for (int i = 0; i < kStations; ++i) s->AddPoint(at(i, j)->Position());
    s->AddPoint(v.back()->Position());
    return std::unique_ptr<TSysSpline>(s);
  };
  auto in = feather(lastfix::kInFeatherColumn), out = feather(lastfix::kOutFeatherColumn);
  // The halves share the heel and toe points, which lie on the mirror
  // plane: the closed curve has each once and starts halfway along the
  // inner side, as a curve drawn round a last may.
  out->DeleteVertex(out->FirstPoint);
  out->DeleteVertex(out->LastPoint);
  std::unique_ptr<TSysSpline> joined(JoinFeatherCurves(*in, *out));
  std::vector<TVector3f> pts;
  for (const TSysVertex* p : joined->Points()) pts.push_back(p->Position());
  std::rotate(pts.begin(), pts.begin() + kStations / 2, pts.end());
  AddCurve(m, "feathCrv", pts, true);
  auto* top = new TSysSpline();
  top->Name = "topCrv";
  for (const TVector3f& p : rim) top->AddPoint(p);
  for (auto p = rim.rbegin(); p != rim.rend(); ++p) top->AddPoint({p->X, p->Y, -p->Z});
  top->SetClosed(true);
  m.Splines->Add(top);
}

void Turn(TSysModel& m, const TMatrix4x4f& r) {
  for (TSysVertex* v : m.Vertices) v->SetPosition(PointTransform4x4f(v->Position(), r));
  m.VerticesMoved();
  for (TSysSpline* s : *m.Splines) {
    for (TSysVertex* v : s->Points()) v->SetPosition(PointTransform4x4f(v->Position(), r));
    s->Invalidate();
  }
  m.RecalcNormals(nullptr, true, true);
}

double AngleDeg(const TVector3f& a, const TVector3f& b) {
  const double c = std::clamp(double(VectorDot3f(VectorNormalize3f(a), VectorNormalize3f(b))), -1.0, 1.0);
  return std::acos(c) * 180 / M_PI;
}

}  // namespace

TEST(LastCentreLines, MachineLineAndFrontCentreOnTheMirroredLast) {
  TSysModel m;
  MakeSymmetricLast(m);
  TVector3f h, t, n;
  FindMachineLine(&m, 4, h, lastfix::kLastShoeSize, t, n);
  EXPECT_NEAR(std::fabs(n.Z), 1, 1e-3);
  EXPECT_NEAR(n.X, 0, 1e-3);
  EXPECT_NEAR(n.Y, 0, 1e-3);
  EXPECT_NEAR(t.X, lastfix::kLastLength, 0.5);
  EXPECT_LT(h.X, 1.0f);
  int32_t reps = 0;
  FindSymmetricFrontCentre(&m, nullptr, h, t, n, &reps);
  EXPECT_NEAR(t.Z, 0, 1e-3);
  EXPECT_NEAR(std::fabs(n.Z), 1, 1e-3);
  EXPECT_LT(reps, 101);

  // The machine centre line's normal and the frame: heel and toe on X.
  TVector3f toe = t, normal;
  FindMachineCentreLine(&m, h, toe, lastfix::kLastShoeSize, normal);
  EXPECT_LT(std::fabs(VectorNormalize3f(normal).Y), 0.2f);
  TMatrix4x4f frame;
  MachineCentreFrame(&m, frame, lastfix::kLastShoeSize);
  for (const TVector3f& p : {h, t}) {
    const TVector3f q = PointTransform4x4f(p, frame);
    EXPECT_NEAR(q.Y, 0, 1e-3);
    EXPECT_NEAR(q.Z, 0, 1e-3);
  }
  EXPECT_LT(PointTransform4x4f(h, frame).X, 0);
  EXPECT_GT(PointTransform4x4f(t, frame).X, 0);

  // The centre line over the top lies in the mirror plane too.
  TVector3f b, a;
  FindSymmetricCentreLine(&m, 3, h, lastfix::kLastShoeSize, t, b, a);
  EXPECT_NEAR(b.Z, 0, 0.05);
  EXPECT_NEAR(a.Z, 0, 0.05);
  // B at the front of the opening, A at its back, both on the rim.
  EXPECT_GT(b.X, a.X);
  EXPECT_NEAR(a.Y, b.Y, 1e-3);
}

TEST(LastCentreLines, TurningTheLastTurnsTheNormal) {
  TSysModel m;
  MakeSymmetricLast(m);
  TVector3f h, t, n0, n3;
  FindMachineLine(&m, 4, h, lastfix::kLastShoeSize, t, n0);
  const float a = float(3 * M_PI / 180);
  Turn(m, RotationMatrixY4x4f(std::sin(a), std::cos(a)));
  FindMachineLine(&m, 4, h, lastfix::kLastShoeSize, t, n3);
  EXPECT_NEAR(AngleDeg(n0, n3) > 90 ? 180 - AngleDeg(n0, n3) : AngleDeg(n0, n3), 3, 0.1);
}

// A toe whose one side zigzags up and down never balances against the
// straight one: the search gives up after 101 repetitions.
TEST(LastCentreLines, FrontCentreStopsAfter101Repetitions) {
  TSysModel m;
  std::vector<TVector3f> f{{0, 0, 5}, {50, 0, 0}};
  for (int k = 1; k <= 12; ++k) f.push_back({50 - k * 0.5f, k % 2 ? 3.0f : -3.0f, -k * 0.4f});
  f.push_back({20, 0, -5});
  f.push_back({0, 0, -5});
  AddCurve(m, "feathCrv", f, true);
  AddCurve(m, "topCrv", {{5, 10, 2}, {15, 10, 2}, {15, 10, -2}, {5, 10, -2}}, true);
  TVector3f t{50, 0, 0}, n{0, 0, 1};
  int32_t reps = 0;
  FindSymmetricFrontCentre(&m, nullptr, {0, 0, 0}, t, n, &reps);
  EXPECT_EQ(reps, 101);
  EXPECT_TRUE(std::isfinite(t.X) && std::isfinite(n.Z));
}

TEST(LastAlignment, GivenValuesStayAndAutomaticOnesLevelTheBalls) {
  TSysModel m;
  MakeSymmetricLast(m);
  // A little turned, so that the alignment has work to do.
  const float a = 0.05f;
  Turn(m, RotationMatrixZ4x4f(std::sin(a), std::cos(a)));
  Turn(m, RotationMatrixX4x4f(std::sin(a), std::cos(a)));
  TVector3f h, t, n;
  FindMachineLine(&m, 4, h, lastfix::kLastShoeSize, t, n);
  TVector3f toe = t, normal;
  FindMachineCentreLine(&m, h, toe, lastfix::kLastShoeSize, normal);
  const TVector3f heelBall = VectorAdd3f(h, {3, 1, 0}), toeBall = VectorAdd3f(t, {-12, 0.5f, 0});
  {
    float spring = 0.1f, toeHeight = 2;
    TMatrix4x4f mat;
    ComputeLastAlignment(&m, toeBall, heelBall, 4, toeHeight, toe, h, spring, 0, lastfix::kLastShoeSize, mat);
    EXPECT_EQ(spring, 0.1f);
    EXPECT_EQ(toeHeight, 2.0f);
    EXPECT_NEAR(PointTransform4x4f(heelBall, mat).Y, 4, 1e-3);
    EXPECT_NEAR(PointTransform4x4f(toeBall, mat).Y, 2, 1e-3);
  }
  float spring = 1000, toeHeight = -1;
  TMatrix4x4f mat;
  ComputeLastAlignment(&m, toeBall, heelBall, 4, toeHeight, toe, h, spring, 0, lastfix::kLastShoeSize, mat);
  EXPECT_LT(spring, 1000);
  EXPECT_GE(toeHeight, 0);
  EXPECT_NEAR(PointTransform4x4f(heelBall, mat).Y, 4, 1e-3);
  EXPECT_NEAR(PointTransform4x4f(toeBall, mat).Y, toeHeight, 1e-3);
  // The angle found levels the feather curve's two crossings at the
  // toe-spring plane, the plane taken in the frame of the machine line.
  {
    const TVector3f u = VectorNormalize3f(VectorSub3f(toe, h));
    const TSysSpline* f = m.Splines->FindByName("feathCrv");
    float lo = 1e9f, hi = -1e9f;
    for (const TSysVertex* v : f->Points()) {
      lo = std::min(lo, VectorDot3f(VectorSub3f(v->Position(), h), u));
      hi = std::max(hi, VectorDot3f(VectorSub3f(v->Position(), h), u));
    }
    const TVector3f mid = VectorAdd3f(h, VectorScale3f(u, (lo + hi) / 2));
    const TMatrix4x4f frame = MatrixMultiply4x4f(
        RotationMatrixX4x4f(std::sin(spring), std::cos(spring)),
        MatrixMultiply4x4f(RotationBetweenVectors4x4f({1, 0, 0}, u), TranslationMatrix4x4f(-mid.X, -mid.Y, -mid.Z)));
    TSysSpline g;
    for (const TSysVertex* v : f->Points()) g.AddPoint(PointTransform4x4f(v->Position(), frame));
    g.SetClosed(true);
    const float planeX = VectorAdd3f(h, VectorScale3f(u, (lastfix::kLastShoeSize - 2) / 10)).X;
    std::vector<TVector3f> xs;
    const TSysVertex* prev = g.LastPoint;
    for (const TSysVertex* v : g.Points()) {
      if ((prev->X - planeX) * (v->X - planeX) < 0) {
        const float w = (planeX - prev->X) / (v->X - prev->X);
        xs.push_back(VectorAdd3f(prev->Position(), VectorScale3f(VectorSub3f(v->Position(), prev->Position()), w)));
      }
      prev = v;
    }
    ASSERT_GE(xs.size(), 2u);
    EXPECT_NEAR(xs[0].Y, xs[1].Y, 1e-3);
  }
  // The last stands upright: its top above its bottom.
  double y = 0;
  for (const TSysVertex* v : m.Vertices) y += PointTransform4x4f(v->Position(), mat).Y;
  EXPECT_GT(y / m.Vertices.Count, 0);
}

TEST(LastCentreLines, EveryErrorText) {
  TSysModel empty;
  TSysModel flat;  // curves without a surface
  AddCurve(flat, "feathCrv", {{0, 0, -1}, {50, 0, -1}, {25, 0, -10}}, true);
  AddCurve(flat, "topCrv", {{5, 10, 2}, {15, 10, 2}, {15, 10, -2}, {5, 10, -2}}, true);
  TSysModel point;
  AddCurve(point, "feathCrv", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, true);
  AddCurve(point, "topCrv", {{5, 10, 2}, {15, 10, 2}}, true);
  TSysModel cyl;
  for (int j = 0; j < 24; ++j) {
    const float p = float(2 * M_PI * j / 24), q = float(2 * M_PI * (j + 1) / 24);
    TSysVertex* a = cyl.AddVertex({0, 5 * std::cos(p), 5 * std::sin(p)});
    TSysVertex* b = cyl.AddVertex({0, 5 * std::cos(q), 5 * std::sin(q)});
    TSysVertex* c = cyl.AddVertex({20, 5 * std::cos(p), 5 * std::sin(p)});
    TSysVertex* d = cyl.AddVertex({20, 5 * std::cos(q), 5 * std::sin(q)});
    cyl.AddFacet(a, b, d);
    cyl.AddFacet(a, d, c);
  }
  cyl.RecalcNormals(nullptr, true, true);
  TVector3f v1, v2, v3;
  TMatrix4x4f mat;
  struct TCase {
    const char* Text;
    std::function<void()> Run;
  };
  const TCase cases[] = {
      {"Error: Unable to find top or bottom spline", [&] { FindMachineLine(&empty, 1, v1, 40, v2, v3); }},
      {"Error: Invalid bottom spline", [&] { FindMachineLine(&point, 1, v1, 40, v2, v3); }},
      {"Error: Unable to find bottom spline intersections",
       [&] {
         GetBottomCrossingMidpoint(*flat.Splines->FindByName("feathCrv"), {100, 0, 0}, {1, 0, 0}, v1, v2);
       }},
      {"Unable to find machine centre line",
       [&] {
         TVector3f toe{50, 0, 0};
         FindMachineCentreLine(&flat, {0, 0, 0}, toe, 40, v1);
       }},
      {"Unable to find symmetric front center line",
       [&] {
         FindSymmetricCentreLine(&flat, 1, {0, 0, 0}, 40, {50, 0, 0}, v1, v2);
       }},
      {"Unable to find top and bottom splines", [&] { MachineCentreFrame(&empty, mat, 40); }},
      {"Unable to offset spline in the specified direction",
       [&] {
         // On the middle of a facet, the reference straight out along its
         // normal.
         const float h = float(7.5 * M_PI / 180), r = 5 * std::cos(h);
         TSysSpline s;
         s.AddPoint({10, r * std::cos(h), r * std::sin(h)});
         OffsetCurveAlongSurface(s, &cyl, {10, 10 * r * std::cos(h), 10 * r * std::sin(h)}, true, 1, 1, 1);
       }},
      {"Unable to offset spline. Plane intersection not found",
       [&] {
         TSysSpline s;
         s.AddPoint({10, 5, 0});
         OffsetCurveAlongSurface(s, &empty, {10, 5, 50}, true, 1, 1, 1);
       }},
  };
  for (const TCase& c : cases) {
    std::string got = "(nothing raised)";
    try {
      c.Run();
    } catch (const Exception& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.Text);
  }
}
