// The spline record and its name strings, byte for byte and against a
// record an outside script writes; then which contour or spline encloses a
// point, and where pick rays meet spheres, lines and control polygons.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/SplineRecordUnit.h"
#include "geometry/SplineFixtures.h"
#include "geometry/voSliceUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/RayContourUnit.h"

namespace {

std::vector<uint8_t> Bytes(TMemoryStream& s) {
  std::vector<uint8_t> out(static_cast<size_t>(s.GetSize()));
  s.SetPosition(0);
  if (!out.empty()) s.ReadBuffer(out.data(), out.size());
  return out;
}

int32_t I32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<int32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24));
}

TMemoryStream StreamOf(const std::vector<uint8_t>& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), bytes.size());
  s.SetPosition(0);
  return s;
}

// A record head of a given point count, with room for Points points after it.
std::vector<uint8_t> Head(int32_t count, size_t points) {
  std::vector<uint8_t> b(64 + 12 * points, 0);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(static_cast<uint32_t>(count) >> (8 * i));
  return b;
}

std::unique_ptr<TvoSlice> Contour(std::initializer_list<TVector3f> points, bool closed = true) {
  auto s = std::make_unique<TvoSlice>();
  for (const TVector3f& p : points) s->Append(new TvoSliceVertex(p));
  s->Closed = closed;
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// The record

TEST(SplineRecord, AnEmptySplineIsTheHeadAloneAndTheNameItsTerminator) {
  for (const int32_t version : {1, 2}) {
    SCOPED_TRACE(version);
    TSysSpline empty;
    TMemoryStream s;
    const int32_t written = WriteSplineToStream(empty, s, version);
    const std::vector<uint8_t> b = Bytes(s);
    EXPECT_EQ(written, version == 1 ? 64 : 65);
    ASSERT_EQ(b.size(), static_cast<size_t>(written));
    EXPECT_EQ(I32At(b, 0), 64);
    EXPECT_EQ(I32At(b, 4), 0);
    if (version == 2) {
      EXPECT_EQ(b[64], 0xA3);
    }
    TSysSpline back;
    s.SetPosition(0);
    EXPECT_EQ(ReadSplineFromStream(back, s, version), written);
    EXPECT_EQ(back.PointCount, 0);
    EXPECT_EQ(s.GetPosition(), written);
  }
}

TEST(SplineRecord, PointsSettingsAndNameComeBackAndAppendToWhatTheSplineHas) {
  std::unique_ptr<TSysSpline> spline = NewSpline({{1, 2, 3}, {-4, 5.5f, 6}, {7, -8, 9.25f}}, /*closed=*/true);
  spline->SetRadius(2.5f);
  spline->SetSplineParameter(0.75f);
  spline->SetDragParameter(0.25f);
  spline->SetPrecision(0.02f);
  spline->AllSet = false;
  spline->Name = "CanalTip";
  TMemoryStream s;
  const int32_t written = WriteSplineToStream(*spline, s, 2);
  const std::vector<uint8_t> b = Bytes(s);
  EXPECT_EQ(written, 64 + 36 + 9);
  EXPECT_EQ(I32At(b, 0), 3 * 12 + 64) << "the name is not counted in the size";
  EXPECT_EQ(b[24], 1);
  EXPECT_EQ(b[25], 0);
  EXPECT_EQ(std::string(b.begin() + 100, b.end()), "CanalTip\xA3");

  std::unique_ptr<TSysSpline> back = NewSpline({{0, 0, 0}});
  s.SetPosition(0);
  EXPECT_EQ(ReadSplineFromStream(*back, s, 2), written);
  const std::vector<TVector3f> points = SplinePoints(*back);
  ASSERT_EQ(points.size(), 4u) << "appended to the point it had";
  EXPECT_FLOAT_EQ(points[1].Y, 2);
  EXPECT_FLOAT_EQ(points[3].Z, 9.25f);
  EXPECT_FLOAT_EQ(back->GetRadius(), 2.5f);
  EXPECT_FLOAT_EQ(back->GetSplineParameter(), 0.75f);
  EXPECT_FLOAT_EQ(back->GetDragParameter(), 0.25f);
  EXPECT_FLOAT_EQ(back->GetPrecision(), 0.02f);
  EXPECT_TRUE(back->GetClosed());
  EXPECT_FALSE(back->AllSet);
  EXPECT_EQ(back->Name, "CanalTip");

  // Version 1 stops after the points and leaves the name alone.
  TMemoryStream v1;
  EXPECT_EQ(WriteSplineToStream(*spline, v1, 1), 100);
  TSysSpline named;
  named.Name = "kept";
  v1.SetPosition(0);
  EXPECT_EQ(ReadSplineFromStream(named, v1, 1), 100);
  EXPECT_EQ(named.Name, "kept");
}

TEST(SplineRecord, StoredValuesPassTheSplinesSetters) {
  struct TCase {
    float stored;
    int field;  // 0 spline parameter, 1 radius, 2 drag parameter, 3 precision
    float expected;
  };
  const TCase cases[] = {{0, 0, 1}, {0, 1, 1}, {0, 3, 0.05f}, {2, 2, 1}, {-1, 2, 0}, {0.5f, 2, 0.5f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "field " << c.field << " stored " << c.stored);
    std::vector<uint8_t> b = Head(0, 0);
    std::memcpy(b.data() + 8 + 4 * c.field, &c.stored, 4);
    TMemoryStream s = StreamOf(b);
    TSysSpline spline;
    ReadSplineFromStream(spline, s, 1);
    const float values[] = {spline.GetSplineParameter(), spline.GetRadius(), spline.GetDragParameter(),
                            spline.GetPrecision()};
    EXPECT_FLOAT_EQ(values[c.field], c.expected);
  }
}

TEST(SplineRecord, NamesReadUpToTheirEndAndNeverHoldTheTerminator) {
  // A name string cut by the end of the stream is read to the end.
  TMemoryStream cut = StreamOf({'T', 'i', 'p'});
  EXPECT_EQ(ReadSplineName(cut), "Tip");
  TMemoryStream two = StreamOf({'a', 0xA3, 'b', 0xA3});
  EXPECT_EQ(ReadSplineName(two), "a");
  EXPECT_EQ(ReadSplineName(two), "b");

  // The terminator's own character and characters outside the code page are
  // written as '?'; the code page's others stay.
  TSysSpline spline;
  spline.Name = "\xC2\xA3 5 \xE2\x82\xAC caf\xC3\xA9 \xE4\xB8\xAD";  // pound, euro, e acute, a CJK character
  TMemoryStream s;
  WriteSplineToStream(spline, s, 2);
  TSysSpline back;
  s.SetPosition(0);
  ReadSplineFromStream(back, s, 2);
  EXPECT_EQ(back.Name, "? 5 \xE2\x82\xAC caf\xC3\xA9 ?");
  EXPECT_EQ(s.GetPosition(), s.GetSize());
}

TEST(SplineRecord, ARecordWrittenByAnOutsideScriptReadsBack) {
  TTempDir dir;
  const std::string file = dir.File("record.bin");
  testsupport::RunCommand("/usr/bin/python3 '" + std::string(testsupport::SourceDir()) +
                          "/tests/tools/make_spline_record.py' '" + file + "'");
  TMemoryStream s;
  s.LoadFromFile(file);
  ASSERT_EQ(s.GetSize(), 64 + 36 + 10 + 1);
  TSysSpline spline;
  s.SetPosition(0);
  EXPECT_EQ(ReadSplineFromStream(spline, s, 2), 110);
  EXPECT_EQ(s.GetPosition(), 110) << "the next record's byte is left";
  const std::vector<TVector3f> p = SplinePoints(spline);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_FLOAT_EQ(p[0].X, 1.5f);
  EXPECT_FLOAT_EQ(p[1].Z, -6.0f);
  EXPECT_FLOAT_EQ(p[2].X, -7.125f);
  EXPECT_FLOAT_EQ(spline.GetSplineParameter(), 0.75f);
  EXPECT_FLOAT_EQ(spline.GetRadius(), 2.5f);
  EXPECT_FLOAT_EQ(spline.GetDragParameter(), 0.25f);
  EXPECT_FLOAT_EQ(spline.GetPrecision(), 0.02f);
  EXPECT_TRUE(spline.GetClosed());
  EXPECT_FALSE(spline.AllSet);
  EXPECT_EQ(spline.Name, "CanalTip\xC3\xA9");

  // Our own record of what was read is the script's, reserved bytes aside.
  TMemoryStream again;
  EXPECT_EQ(WriteSplineToStream(spline, again, 2), 110);
  std::vector<uint8_t> ours = Bytes(again), theirs = Bytes(s);
  theirs.resize(110);
  for (size_t i = 26; i < 64; ++i) ours[i] = theirs[i] = 0;
  EXPECT_EQ(ours, theirs);
}

TEST(SplineRecord, ACountTheStreamCannotHoldFailsBeforeAnythingChanges) {
  struct TCase {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const TCase cases[] = {
      {"a count beyond the stream", Head(1000000, 2)},   {"a negative count", Head(-1, 2)},
      {"the largest count", Head(INT32_MAX, 0)},         {"one point short", Head(3, 2)},
      {"a head cut short", std::vector<uint8_t>(40, 0)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TSysSpline> spline = NewSpline({{1, 1, 1}});
    spline->SetRadius(3);
    TMemoryStream s = StreamOf(c.bytes);
    EXPECT_THROW(ReadSplineFromStream(*spline, s, 2), EReadError);
    EXPECT_EQ(spline->PointCount, 1);
    EXPECT_FLOAT_EQ(spline->GetRadius(), 3);
  }
}

// ---------------------------------------------------------------------------
// Enclosing contours and splines

TEST(PointInSlicePolygon, TheEvenOddRuleWithItsHalfOpenEdges) {
  // A square 0..4 with a notch: its bottom edge runs along y = 0.
  const std::unique_ptr<TvoSlice> square = Contour({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
  struct TCase {
    TVector3f p;
    bool inside;
  };
  const TCase cases[] = {
      {{2, 2, 0}, true},
      {{5, 2, 0}, false},
      {{-1, 2, 0}, false},
      {{2, 2, 9}, true},
      // Half-open: on the bottom edge's Y the right side counts, on the top
      // edge's Y neither side does, and left of the square both or none.
      {{2, 0, 0}, true},
      {{2, 4, 0}, false},
      {{1, 3.999f, 0}, true},
      {{-1, 0, 0}, false},
      {{-1, 4, 0}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.X << ", " << c.p.Y);
    EXPECT_EQ(PointInSlicePolygon(c.p, *square), c.inside);
  }
  // An edge flatter than 1e-6 that P's X falls within never counts, though
  // P lies just above it: no side of the contour is crossed then.
  const std::unique_ptr<TvoSlice> flat = Contour({{0, 0, 0}, {4, 0.0000005f, 0}, {4, 4, 0}, {0, 4, 0}});
  EXPECT_FALSE(PointInSlicePolygon({1, 0.0000002f, 0}, *flat));
  EXPECT_TRUE(PointInSlicePolygon({1, 0.5f, 0}, *flat));
  EXPECT_FALSE(PointInSlicePolygon({2, 2, 0}, *Contour({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, false)))
      << "an open contour encloses nothing";
  EXPECT_FALSE(PointInSlicePolygon({1, 0.5f, 0}, *Contour({{0, 0, 0}, {4, 0, 0}})));
}

TEST(FindEnclosing, TheLongestClosedContourOrSplineAroundThePoint) {
  TvoSliceLayer layer;
  layer.Add(Contour({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}).release());
  layer.Add(Contour({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}).release());
  layer.Add(Contour({{-9, -9, 0}, {9, -9, 0}, {9, 9, 0}, {-9, 9, 0}}, /*closed=*/false).release());
  layer.Add(Contour({{20, 20, 0}, {30, 20, 0}, {30, 30, 0}}).release());
  EXPECT_EQ(FindEnclosingSlice(layer, {1, 1, 0}), layer.First->Next);
  EXPECT_EQ(FindEnclosingSlice(layer, {-7, 0, 0}), nullptr) << "only the open contour is around it";
  EXPECT_EQ(FindEnclosingSlice(layer, {-7, 1, 0}), nullptr);

  TSysSplineList splines;
  splines.Add(NewSpline({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true).release());
  TSysSpline* big = NewSpline({{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}}, true).release();
  splines.Add(big);
  splines.Add(NewSpline({{-9, -9, 0}, {9, -9, 0}, {9, 9, 0}, {-9, 9, 0}}, false).release());
  EXPECT_EQ(FindEnclosingSpline(splines, {1, 1, 0}), big);
  EXPECT_EQ(FindEnclosingSpline(splines, {7, 7, 0}), nullptr);
}

// ---------------------------------------------------------------------------
// Rays

TEST(RaySphereIntersection, NearerPointInFrontTangentsTouchMissesStayZero) {
  struct TCase {
    const char* what;
    TVector3f origin, direction;
    bool hit;
    TVector3f point;
  };
  const TCase cases[] = {
      {"through the centre", {0, 0, 10}, {0, 0, -1}, true, {0, 0, 2}},
      {"from inside", {0, 0, 0}, {1, 0, 0}, true, {2, 0, 0}},
      {"tangent in front", {2, 0, 10}, {0, 0, -2}, true, {2, 0, 0}},
      {"tangent behind", {2, 0, -10}, {0, 0, -1}, false, {2, 0, 0}},
      {"behind the origin", {0, 0, 10}, {0, 0, 1}, false, {0, 0, 2}},
      {"a miss", {3, 0, 10}, {0, 0, -1}, false, {0, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TVector3f p{9, 9, 9};
    EXPECT_EQ(RaySphereIntersection(c.origin, c.direction, {0, 0, 0}, 2, p), c.hit);
    EXPECT_NEAR(p.X, c.point.X, 1e-5);
    EXPECT_NEAR(p.Y, c.point.Y, 1e-5);
    EXPECT_NEAR(p.Z, c.point.Z, 1e-5);
  }
}

TEST(RotationSpherePoint, TheNormalTurnsAboutTheAxisAndStaysWhenTheRayMisses) {
  // A plane through the origin facing +z, turned about the x axis by a ray
  // that meets the sphere of radius 5 above the plane.
  const TVector3f axis{1, 0, 0}, normal{0, 0, 1};
  const TVector3f turned = RotationSpherePoint({0, -3, 20}, {0, 0, -1}, {0, 0, 0}, 5, axis, normal);
  EXPECT_NEAR(VectorDot3f(turned, axis), 0, 1e-5) << "it stays across the axis";
  EXPECT_NEAR(VectorLength3f(turned), 1, 1e-5);
  EXPECT_GT(std::fabs(turned.Y), 0.1f) << "it turned";
  const TVector3f missed = RotationSpherePoint({0, 9, 20}, {0, 0, -1}, {0, 0, 0}, 5, axis, normal);
  EXPECT_EQ(missed.Z, 1);
  EXPECT_EQ(missed.Y, 0);
}

TEST(ClosestPointToRay, OnALineAndOnAControlPolygon) {
  // The z axis against a ray along x at height y = 3, z = 4.
  const TVector3f q = ClosestPointOnLineToRay({-10, 3, 4}, {1, 0, 0}, {0, 0, -7}, {0, 0, 2});
  EXPECT_NEAR(q.Z, 4, 1e-5);
  EXPECT_NEAR(q.X, 0, 1e-5);
  const TVector3f parallel = ClosestPointOnLineToRay({5, 5, 5}, {0, 0, 1}, {1, 2, 3}, {0, 0, 3});
  EXPECT_EQ(parallel.X, 1);
  EXPECT_EQ(parallel.Z, 3);

  // An L of two segments along x then y.
  std::unique_ptr<TSysSpline> curve = NewSpline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}});
  TVector3f p, d;
  ASSERT_TRUE(ClosestPointOnPolylineToRay(curve.get(), {4, 1, 10}, {0, 0, -1}, p, d));
  EXPECT_NEAR(p.X, 4, 1e-4);
  EXPECT_NEAR(p.Y, 0, 1e-4);
  EXPECT_NEAR(d.X, -1, 1e-5) << "the segment's direction, negated";
  ASSERT_TRUE(ClosestPointOnPolylineToRay(curve.get(), {11, 6, 10}, {0, 0, -1}, p, d));
  EXPECT_NEAR(p.Y, 6, 1e-4);
  EXPECT_NEAR(d.Y, -1, 1e-5);
  // Beyond the last point the last point answers, with the last segment's
  // direction.
  ASSERT_TRUE(ClosestPointOnPolylineToRay(curve.get(), {10, 14, 10}, {0, 0, -1}, p, d));
  EXPECT_NEAR(p.Y, 10, 1e-4);
  EXPECT_NEAR(d.Y, -1, 1e-5);
  // A ray along a segment: the segment's start is tested by its distance.
  ASSERT_TRUE(ClosestPointOnPolylineToRay(curve.get(), {10, -5, 0.5f}, {0, 1, 0}, p, d));
  EXPECT_NEAR(p.X, 10, 1e-4);
  EXPECT_FALSE(ClosestPointOnPolylineToRay(nullptr, {0, 0, 0}, {0, 0, 1}, p, d));
  TSysSpline empty;
  EXPECT_FALSE(ClosestPointOnPolylineToRay(&empty, {0, 0, 0}, {0, 0, 1}, p, d));
}
