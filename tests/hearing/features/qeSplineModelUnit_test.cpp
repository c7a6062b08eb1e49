/*
 * Checks sections swept along a path, from the single item up to the list. An item holds a local
 * profile, the matrix that places it in the world and its vent values; the list strings items
 * along a path and thins them out in place. Expected values come from figures that can be worked
 * by hand, such as circles stacked along Z, so the heights left in a list tell which sections
 * survived. Several list methods take an optional partner list, which has to match in length and
 * loses the same sections. Because the methods change their list, the table tests build new lists
 * for each case.
 */
#include "hearing/features/qeSplineModelUnit.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/GeometryFixtures.h"
#include "geometry/SectionFixtures.h"
#include "geometry/niUtilUnit.h"
#include "hearing/features/SplineModelFixtures.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Reflection.h"
#include "support/AdmeshReport.h"
#include "support/ErrorText.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"

namespace {

using namespace splinemodelfix;

// An empty P still gives a list with one spline in it, just without points, which the radius
// statistics rely on below. Callers often pass the result as a temporary that dies at the end of
// the statement, so an item built from it must not go on pointing into it.
std::unique_ptr<TSysSplineList> Points(const std::vector<TVector3f>& p, bool closed = true) {
  auto list = std::make_unique<TSysSplineList>();
  auto* s = new TSysSpline();
  for (const TVector3f& q : p) s->AddPoint(q);
  s->SetClosed(closed);
  list->Add(s);
  return list;
}

// The matrix of a turn by Angle about the section's own X axis, at P.
TMatrix4x4f TiltedAboutX(const TVector3f& p, double angle) {
  // X stays fixed while Y turns in the YZ plane; Z, the normal of the section, follows as X x Y =
  // (0, -sin, cos). At 60 degrees Y is (0, 0.5, 0.866) and Z is (0, -0.866, 0.5). MatrixFromAxes
  // also fills an inverse, which is dropped here.
  const TVector3f x{1, 0, 0};
  const TVector3f y{0, static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  const TVector3f z = VectorCross3f(x, y);
  TMatrix4x4f m, inv;
  MatrixFromAxes(x, y, z, m, inv, p);
  return m;
}

TEST(SplineModelItem, StartValuesCopiesAndRadiusStatistics) {
  TqeSplineModelItem item;
  EXPECT_EQ(item.Splines, nullptr);
  ASSERT_NE(item.VentInfo, nullptr);
  EXPECT_EQ(item.VentInfo->Scaling, 1.0f);
  EXPECT_EQ(item.VentInfo->Rotation, 0.0f);
  EXPECT_EQ(item.VentInfo->SectionIndex, -1);
  EXPECT_EQ(item.Color, 0xFF0000u);
  EXPECT_EQ(item.Flags, 0u);
  EXPECT_FALSE(item.Placed);
  EXPECT_TRUE(MatrixEquals4x4f(item.Matrix, IdentityMatrix4x4f));

  struct TCase {
    const char* Name;
    std::vector<TVector3f> P;
    float Min, Mean, Max;
  };
  // Distances from the local origin that grow from the first point to the
  // last: the first is the least, the last the largest.
  const std::vector<TCase> cases = {
      {"growing", {{1, 0, 0}, {0, 2, 0}, {-3, 0, 0}, {0, -4, 0}}, 1, 2.5f, 4},
      {"off the plane", {{0, 0, 2}, {3, 4, 0}}, 2, 3.5f, 5},
      {"no points", {}, 3.4e38f, 0, 0},
  };
  // The radii 1, 2, 3 and 4 average to 10 / 4 = 2.5. In the second case the distances are 2 and 5,
  // so height off the plane counts towards the radius. Without points the minimum stays at its
  // huge start value and the mean is 0, not the result of a division by zero.
  for (const TCase& c : cases) {
    TqeSplineModelItem s(Points(c.P).get());
    EXPECT_FLOAT_EQ(s.MinRadius, c.Min) << c.Name;
    EXPECT_FLOAT_EQ(s.MeanRadius, c.Mean) << c.Name;
    EXPECT_FLOAT_EQ(s.MaxRadius, c.Max) << c.Name;
  }

  TqeSplineModelItem source(Circle(2).get());
  source.Matrix = FrameAlong({1, 2, 3}, {1, 0, 0});
  source.Flags = kSplineModelKeep | kSplineModelMarked;
  source.Color = 255;
  source.Placed = true;
  source.VentInfo->Scaling = 1.5f;
  source.VentInfo->Rotation = 0.25f;
  source.VentInfo->SectionIndex = 7;
  std::unique_ptr<TqeSplineModelItem> copy = TqeSplineModelItem::CreateCopy(source);
  ASSERT_NE(copy->Splines, nullptr);
  // Each item owns its profile, so a copy needs a list of its own; sharing one would free it
  // twice.
  EXPECT_NE(copy->Splines.get(), source.Splines.get());
  EXPECT_EQ(copy->Splines->FirstSpline->PointCount, 32);
  EXPECT_TRUE(MatrixEquals4x4f(copy->Matrix, source.Matrix));
  EXPECT_EQ(copy->Flags, source.Flags);
  EXPECT_EQ(copy->Color, 255u);
  EXPECT_TRUE(copy->Placed);
  EXPECT_EQ(copy->VentInfo->Scaling, 1.5f);
  EXPECT_EQ(copy->VentInfo->Rotation, 0.25f);
  // The source had 7. Scaling and rotation travel with a copy, but the section index does not, so
  // whoever needs it must set it again.
  EXPECT_EQ(copy->VentInfo->SectionIndex, -1);
  EXPECT_FLOAT_EQ(copy->MaxRadius, 2);

  // World copies are the caller's and placed; the profile stays local.
  std::unique_ptr<TSysSplineList> world = source.GetWorldSplines();
  // The first profile point is (2, 0, 0) locally. Placed at (1, 2, 3) on a path along X it must
  // lie 2 away from that origin, yet with X still 1, since the profile plane stands at right
  // angles to the path.
  const TVector3f w = world->FirstSpline->FirstPoint->Position();
  EXPECT_NEAR(VectorDistance3f(w, {1, 2, 3}), 2, 1e-5);
  EXPECT_NEAR(w.X, 1, 1e-5) << "the profile lies across the path";
  EXPECT_EQ(source.Splines->FirstSpline->FirstPoint->Position().X, 2);
  // Without a profile the world copy is null and not an empty list, so callers must test for it.
  source.SetSplines(nullptr);
  EXPECT_EQ(source.Splines, nullptr);
  EXPECT_EQ(source.GetWorldSplines(), nullptr);
}

TEST(SplineModelItem, AxesTranslateAndRotation) {
  TqeSplineModelItem item;
  // Axes given unnormalised come back as unit vectors.
  item.SetFromAxes({2, 0, 0}, {0, 0, -3}, {0, 4, 0}, {5, 6, 7});
  EXPECT_TRUE(item.Placed);
  const TVector3f x = item.GetXAxis(), y = item.GetYAxis(), z = item.GetZAxis(), p = item.GetPosition();
  EXPECT_FLOAT_EQ(x.X, 1);
  EXPECT_FLOAT_EQ(y.Z, -1);
  EXPECT_FLOAT_EQ(z.Y, 1);
  EXPECT_EQ(p.X, 5);
  EXPECT_EQ(p.Z, 7);
  // Unlike the axis getters, GetRotation does not normalise: the X row keeps its length of 2, and
  // only the translation is left out.
  const TMatrix4x4f r = item.GetRotation();
  EXPECT_EQ(r[0][3], 0);
  EXPECT_EQ(r[2][3], 0);
  EXPECT_EQ(r[0][0], 2) << "the rotation part as it stands";
  // Translate keeps X and Z and rebuilds Y as normalise(Z x X).
  item.Translate({1, 1, 1});
  EXPECT_EQ(item.GetPosition().Y, 7);
  // Z x X is (0, 4, 0) x (2, 0, 0) = (0, 0, -8), which normalises to (0, 0, -1): the direction Y
  // had before, so the move does not turn the section.
  const TVector3f y2 = item.GetYAxis();
  EXPECT_NEAR(y2.Z, -1, 1e-6);
  // GetYAxis returns a unit vector whatever the matrix holds, so the length has to be measured
  // through the matrix itself. It was 3 before Translate.
  EXPECT_NEAR(VectorLength3f(VectorRotate4x4f({0, 1, 0}, item.Matrix)), 1, 1e-6);
}

TEST(VentSplineCPInfo, ResetRegistrationAndControlPointData) {
  // Made by name, as stored objects are, so the test depends on the class being registered. The
  // cast gives null for a missing object and for one of the wrong class alike.
  std::unique_ptr<TObject> made = CreateObjectByClassName("TqeVentSplineCPInfo", TPersistent::StaticClassInfo());
  auto* info = dynamic_cast<TqeVentSplineCPInfo*>(made.get());
  ASSERT_NE(info, nullptr);
  info->Scaling = 3;
  info->Rotation = 2;
  info->SectionIndex = 4;
  info->Reset();
  EXPECT_EQ(info->Scaling, 1.0f);
  EXPECT_EQ(info->Rotation, 0.0f);
  EXPECT_EQ(info->SectionIndex, -1);

  // Stored by class name with its two published values; the section index
  // is the vent component's and is not stored.
  info->Scaling = 1.25f;
  info->Rotation = -0.5f;
  info->SectionIndex = 3;
  pugi::xml_document doc;
  pugi::xml_node node = XMLWriteObject(doc.append_child("Root"), "VentInfo", info, true);
  std::unique_ptr<TObject> read = XMLReadNewObject(node, TPersistent::StaticClassInfo(), true);
  auto* back = dynamic_cast<TqeVentSplineCPInfo*>(read.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Scaling, 1.25f);
  EXPECT_EQ(back->Rotation, -0.5f);
  EXPECT_EQ(back->SectionIndex, -1);

  // A vertex copy carries the vent data; other data is replaced by it.
  TSysSpline s;
  TSysVertex* v = s.AddPoint({0, 0, 0});
  v->SetSplineVertexData({1, 1, 1}, {0, 0, 1});
  // The vertex already carries data, but of another class; the lookup answers null for that.
  EXPECT_EQ(VentSplineCPInfoOf(v), nullptr);
  // The first call swaps the data for a new vent object and the second finds that object again.
  // Were it replaced each time, the rotation of 0.5 would be lost when the scaling is set.
  AttachVentSplineCPInfo(*v).Rotation = 0.5f;
  AttachVentSplineCPInfo(*v).Scaling = 2;
  ASSERT_NE(VentSplineCPInfoOf(v), nullptr);
  EXPECT_EQ(VentSplineCPInfoOf(v)->Rotation, 0.5f) << "vent data already there stays";
  std::unique_ptr<TSysVertex> copy(TSysVertex::CreateCopy(*v));
  ASSERT_NE(VentSplineCPInfoOf(copy.get()), nullptr);
  EXPECT_NE(VentSplineCPInfoOf(copy.get()), VentSplineCPInfoOf(v));
  EXPECT_EQ(VentSplineCPInfoOf(copy.get())->Scaling, 2.0f);
}

TEST(SplineModelList, ItemsAndStatistics) {
  TqeSplineModelList list;
  EXPECT_EQ(list.GetItem(0), nullptr);
  EXPECT_EQ(list.GetItem(-1), nullptr);
  list.Delete(3);  // ignored
  // Start values no statistic could give, so an untouched output can be told from a computed one.
  // Callers have to initialise theirs for the same reason.
  double mean = -7, sd = -7;
  list.GetDistanceStatistics(mean, sd);
  EXPECT_EQ(mean, -7) << "an empty list leaves the outputs alone";
  EXPECT_EQ(list.GetAverageStep(), 0.0f);

  struct TCase {
    const char* Name;
    std::vector<float> Z;
    double Mean, StdDev;
    float Step;
  };
  // One section has no distance at all: 0, not 0 / 0.
  const std::vector<TCase> cases = {
      {"one section", {4}, 0, 0, 0},
      {"two sections", {0, 2}, 2, 0, 2},
      {"steps 1, 2, 3", {0, 1, 3, 6}, 2, 1, 2},
  };
  // The deviation is the sample one, divided by n - 1: steps 1, 2 and 3 have squared deviations 1
  // + 0 + 1 = 2, and 2 / 2 gives 1. Two sections have a single step, where n - 1 is 0, and the
  // expected result is still 0.
  for (const TCase& c : cases) {
    TqeSplineModelList l;
    StraightPath(l, c.Z);
    double m = -1, s = -1;
    l.GetDistanceStatistics(m, s);
    EXPECT_DOUBLE_EQ(m, c.Mean) << c.Name;
    EXPECT_NEAR(s, c.StdDev, 1e-12) << c.Name;
    EXPECT_FLOAT_EQ(l.GetAverageStep(), c.Step) << c.Name;
  }

  StraightPath(list, {0, 1, 2});
  TqeSplineModelItem extra(Circle(3).get());
  extra.Matrix = FrameAlong({0, 0, 9}, {0, 0, 1});
  // Inserting before index 1 gives 0, 9, 1, 2 and adding puts another 9 at the end. Both are
  // copies, so extra stays with the test.
  list.InsertCopy(1, extra);
  list.AddCopy(extra);
  ASSERT_EQ(list.Count(), 5);
  EXPECT_EQ(Heights(list), (std::vector<float>{0, 9, 1, 2, 9}));
  EXPECT_FLOAT_EQ(list[1]->MaxRadius, 3);
  list.Delete(1);
  EXPECT_EQ(Heights(list), (std::vector<float>{0, 1, 2, 9}));
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(SplineModelList, TheThreeMessagesAndPartnersOfAnotherLength) {
  TqeSplineModelList list, shortPartner;
  StraightPath(list, {0, 0.1f, 0.2f, 3});
  StraightPath(shortPartner, {0, 1});
  const std::vector<std::pair<std::string, std::function<void()>>> raising = {
      {"RemoveClose", [&] { list.RemoveClose(0, 0, 1, &shortPartner); }},
      {"RemoveStraight", [&] { list.RemoveStraight(0, 0, 10, 0.5f, &shortPartner); }},
      {"RemoveCollidingForward", [&] { list.RemoveCollidingForward(0, 0, 0, 1, &shortPartner); }},
      {"RemoveCollidingBackward", [&] { list.RemoveCollidingBackward(0, 0, 0, 1, &shortPartner); }},
      {"RemoveNotInside", [&] { list.RemoveNotInside(nullptr, 0, 0, 1, &shortPartner); }},
      {"FitProfilesToSections", [&] { list.FitProfilesToSections(nullptr, 0, 0, 0, 1, 5, &shortPartner); }},
  };
  // The partner's length has to be checked before anything is deleted: RemoveClose with a distance
  // of 1 would otherwise drop the sections at 0.1 and 0.2 and leave the two lists out of step. Two
  // of the calls also pass a null search cube, and the partner's message still comes first.
  for (const auto& [name, run] : raising) {
    EXPECT_EQ(ErrorOf(run), "lists not compatible") << name;
    EXPECT_EQ(list.Count(), 4) << name;
    EXPECT_EQ(shortPartner.Count(), 2) << name;
  }
  EXPECT_EQ(ErrorOf([&] { list.RemoveNotInside(nullptr, 0, 0, 1); }), "Search cube not initialized");
  EXPECT_EQ(ErrorOf([&] { list.FitProfilesToSections(nullptr, 0, 0, 0, 1, 5); }), "Search cube not initialized");
  EXPECT_EQ(ErrorOf([&] { list.FillProfilesFromSections(nullptr, 0, 0, 0, 1); }), "Search cube not initialized");
  EXPECT_EQ(ErrorOf([&] { list.PushAllInside(nullptr, 0, 0, 1, 5, true, nullptr); }), "Search cube not initialized");
  // Here the other list is required, so null is refused with the same message as a wrong length,
  // whereas the partner of the removing methods may be left out.
  EXPECT_EQ(ErrorOf([&] { list.CopyMatrices(nullptr, 0, 0); }), "the source spline model lists are not compatible");
  EXPECT_EQ(ErrorOf([&] { list.CopyMatrices(&shortPartner, 0, 0); }),
            "the source spline model lists are not compatible");
  EXPECT_EQ(Heights(list), (std::vector<float>{0, 0.1f, 0.2f, 3}));

  // The range rule: Last counts sections left out at the end.
  TqeSplineModelList source;
  StraightPath(source, {5, 6, 7, 8});
  // With four sections, First 1 and Last 1 cover the indices 1 to 2, so 0.1 and 0.2 become 6 and 7
  // while both ends keep their places.
  list.CopyMatrices(&source, 1, 1);
  EXPECT_EQ(Heights(list), (std::vector<float>{0, 6, 7, 3}));
}

TEST(SplineModelList, Thinning) {
  struct TCase {
    const char* Name;
    std::vector<float> Z;
    std::vector<int> Kept;  // indices with the keep bit
    int First, Last;
    float MinDist;
    std::vector<float> Expected;
  };
  const std::vector<TCase> cases = {
      // Index 0 is never removed; each later section is measured from the
      // section before it as the list stands.
      {"from the start", {0, 0.1f, 0.2f, 1, 1.05f, 2}, {}, 0, 0, 0.5f, {0, 1, 2}},
      {"kept, however close", {0, 0.1f, 0.2f, 1, 1.05f, 2}, {4}, 0, 0, 0.5f, {0, 1, 1.05f, 2}},
      {"Last spares the end", {0, 1, 1.1f, 1.2f}, {}, 0, 2, 0.5f, {0, 1, 1.1f, 1.2f}},
      {"First spares the start", {0, 0.1f, 0.2f, 1}, {}, 2, 0, 0.5f, {0, 0.1f, 1}},
  };
  // In the first case 0.1 goes, and 0.2 is then measured from 0 and goes too; 1 stays, 1.05 is
  // only 0.05 further on and goes, and 2 stays. With First 2 the section at 0.1 is spared although
  // it is close, 0.2 goes, and 1 is 0.9 away from 0.1 and stays.
  for (const TCase& c : cases) {
    TqeSplineModelList list, partner;
    StraightPath(list, c.Z);
    StraightPath(partner, c.Z);
    // Only the list gets the keep bit. The partner still ends up with 1.05, because its own flags
    // and distances are not consulted.
    for (int k : c.Kept) list[k]->Flags |= kSplineModelKeep;
    list.RemoveClose(c.First, c.Last, c.MinDist, &partner);
    EXPECT_EQ(Heights(list), c.Expected) << c.Name;
    EXPECT_EQ(Heights(partner), c.Expected) << c.Name << ": the partner deletes the same sections";
    EXPECT_EQ(list.MinDistance, c.MinDist);
  }

  // Straight runs: the middle of three collinear close sections goes, a
  // bend stays, and so does a step longer than MaxStep.
  TqeSplineModelList straight;
  StraightPath(straight, {0, 1, 2});
  straight.RemoveStraight(0, 0, 1.5f, 0.99f);
  EXPECT_EQ(Heights(straight), (std::vector<float>{0, 2}));
  // Both steps here are 1 long, below the limit of 1.5, so it is the change of direction alone
  // that saves the middle section. In the next list it is the other way round: the path is
  // straight, but its steps of 2 are too long.
  TqeSplineModelList bend;
  AddSection(bend, {0, 0, 0}, {0, 0, 1});
  AddSection(bend, {0, 0, 1}, {0, 0, 1});
  AddSection(bend, {1, 0, 1}, {1, 0, 0});
  bend.RemoveStraight(0, 0, 1.5f, 0.99f);
  EXPECT_EQ(bend.Count(), 3);
  TqeSplineModelList longStep;
  StraightPath(longStep, {0, 2, 4});
  longStep.RemoveStraight(0, 0, 1.5f, 0.99f);
  EXPECT_EQ(longStep.Count(), 3);
}

TEST(SplineModelList, SectionsCollide) {
  struct TCase {
    const char* Name;
    double Tilt;
    float Scale;
    bool Collide;
  };
  // Tilted by 60 degrees about its X axis the second unit circle crosses
  // the first plane at radius sqrt(1 - (0.5 / sin 60)^2 (1 - cos^2 60)),
  // 0.866: inside the first circle, outside it at half size.
  const std::vector<TCase> cases = {
      {"parallel, 0.5 apart", 0, 1, false},
      {"tilted 60 degrees", M_PI / 3, 1, true},
      {"tilted, half size", M_PI / 3, 0.5f, false},
  };
  for (const TCase& c : cases) {
    TqeSplineModelList list;
    StraightPath(list, {0, 0.5f}, 1, 64);
    list[1]->Matrix = TiltedAboutX({0, 0, 0.5f}, c.Tilt);
    // With both radii halved, the lowest point of the tilted circle is 0.5 - 0.5 x 0.866 = 0.067
    // above the first plane. Seen in reverse, the flat circle does meet the tilted plane, but
    // about 0.707 from that section's centre and so outside its radius of 0.5.
    EXPECT_EQ(list.SectionsCollide(0, 1, 0, c.Scale), c.Collide) << c.Name;
    EXPECT_EQ(list.SectionsCollide(1, 0, 0, c.Scale), c.Collide) << c.Name << ", reversed";
    EXPECT_FALSE(list.SectionsCollide(0, 5, 0, 1)) << "a missing section collides with nothing";
  }
  // A tolerance catches a profile that stops just short of the plane.
  TqeSplineModelList near;
  StraightPath(near, {0, 0.5f});
  // At 90 degrees the circle stands upright and reaches from z = -0.5 to 1.5, through the first
  // plane. The shift of 0.55 then lifts its centre to 1.05.
  near[1]->Matrix = TiltedAboutX({0, 0, 0.5f}, M_PI / 2);
  near[1]->Translate({0, 0, 0.55f});  // its lowest point now at z = 0.05
  EXPECT_FALSE(near.SectionsCollide(0, 1, 0, 1));
  EXPECT_TRUE(near.SectionsCollide(0, 1, 0.1f, 1));
}

TEST(SplineModelList, RemovingCollidingNeighbours) {
  // Section 1 is tilted so that it cuts section 0; section 2, tilted the
  // other way, cuts neither neighbour.
  const auto build = [](TqeSplineModelList& l) {
    StraightPath(l, {0, 0.5f, 1.0f, 3});
    l[1]->Matrix = TiltedAboutX({0, 0, 0.5f}, M_PI / 3);
    l[2]->Matrix = TiltedAboutX({0, 0, 1.0f}, -M_PI / 3);
  };
  TqeSplineModelList forward, partner;
  build(forward);
  build(partner);
  // Once the section at 0.5 is gone, the one at 1 is tested against the section at 0. Its lowest
  // point is 1 - 0.866 = 0.134, clear of that plane, so it stays.
  forward.RemoveCollidingForward(0, 0, 0, 1, &partner);
  EXPECT_EQ(Heights(forward), (std::vector<float>{0, 1, 3})) << "forwards the later of the pair goes";
  EXPECT_EQ(Heights(partner), (std::vector<float>{0, 1, 3}));
  TqeSplineModelList backward;
  build(backward);
  // The last pair tested is 0 and 1, and section 0 is deleted: the start of the path is not exempt
  // here as it is in RemoveClose.
  backward.RemoveCollidingBackward(0, 0, 0, 1);
  EXPECT_EQ(Heights(backward), (std::vector<float>{0.5f, 1, 3})) << "backwards the earlier one goes";
  // After a deletion the same section is tested against its new
  // predecessor; the walk never steps past the end.
  TqeSplineModelList tail;
  StraightPath(tail, {0, 1.7f, 2, 2.5f});
  tail[3]->Matrix = TiltedAboutX({0, 0, 2.5f}, M_PI / 3);
  // The tilted section reaches down to 2.5 - 0.866 = 1.634, so it cuts the planes at 2 and at 1.7.
  // Both go, one after the other, and the section at 0 is out of reach.
  tail.RemoveCollidingBackward(0, 0, 0, 1);
  EXPECT_EQ(Heights(tail), (std::vector<float>{0, 2.5f}));
}

}  // namespace
