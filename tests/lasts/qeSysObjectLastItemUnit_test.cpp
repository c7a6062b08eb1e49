// A last turned into trimmed B-spline surfaces: the failures in their order
// before anything is built, the plane counts of the side rows, and the
// four- and nine-patch runs on the fixture last, whose surfaces OCCT reads
// back from the IGES file, valid and on the last's mesh, and whose trim
// loops are closed, simple and counter-clockwise.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/niSysObjectMiscUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/LastNurbsFixture.h"
#include "lasts/qeSysObjectLastItemUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"
#include "platform/StringList.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

int32_t LastItemTestSurfaces(const TSysModel& M) {
  int32_t n = 0;
  for (TSysObject* o : *M.SysObjects) n += dynamic_cast<TSysObjectTrimmedSurface*>(o) ? 1 : 0;
  return n;
}

// The entity types of a file we wrote, counted from its directory section.
std::map<int, int> LastItemTestTypes(const std::string& File) {
  TStringList lines;
  lines.LoadFromFile(File);
  std::map<int, int> types;
  bool odd = true;
  for (const auto& [l, unused] : lines) {
    if (l.size() < 73 || l[72] != 'D') continue;
    if (odd) ++types[std::stoi(l.substr(0, 8))];
    odd = !odd;
  }
  return types;
}

struct TLastItemOcctCheck {
  int Faces = 0;
  std::vector<int> Valid;
  std::vector<double> Areas;
  std::vector<TVector3f> Points;
  std::vector<int> PointFaces;
};

TLastItemOcctCheck LastItemOcctCheck(const std::string& File, int Points) {
  std::istringstream out(testsupport::RunCommand(std::string(testsupport::ToolPath("occt_iges")) + " check '" + File +
                                                 "' " + std::to_string(Points)));
  TLastItemOcctCheck r;
  for (std::string line; std::getline(out, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    std::vector<double> v;
    for (double x; in >> x;) v.push_back(x);
    if (key == "faces" && v.size() == 1) r.Faces = int(v[0]);
    if (key == "check" && v.size() == 3) {
      r.Valid.push_back(int(v[1]));
      r.Areas.push_back(v[2]);
    }
    if (key == "P" && v.size() == 4) {
      r.Points.push_back({float(v[1]), float(v[2]), float(v[3])});
      r.PointFaces.push_back(int(v[0]));
    }
  }
  return r;
}

}  // namespace

TEST(LastItem, FailsWithTheFirstMissingPieceBeforeBuildingAnything) {
  struct Case {
    const char* Drop;
    int32_t Method;
    bool NoWorkModel;
    const char* Message;
  };
  for (const Case& c :
       {Case{"heelCrv", 4, false, "specified spline (heelCrv) is not available in model"},
        Case{"", 3, false, "extraction method not defined"}, Case{"", 6, false, "extraction method not defined"},
        Case{"", 4, true, "input model is empty"}}) {
    SCOPED_TRACE(c.Message);
    TSysModel input, work;
    lastfix::MakeLast(input);
    if (*c.Drop) lastfix::DropCurve(input, c.Drop);
    const int32_t facets = input.Facets.Count;
    TGauge gauge;
    TqeSysObjectLastItem item;
    item.Gauge = &gauge;
    item.InputModel = &input;
    item.WorkModel = c.NoWorkModel ? nullptr : &work;
    item.ExtractionMethod = uint8_t(c.Method);
    EXPECT_EQ(item.Execute(), -1);
    EXPECT_EQ(item.ErrorText, c.Message);
    EXPECT_EQ(input.Facets.Count, facets);
    if (!c.NoWorkModel) {
      EXPECT_EQ(LastItemTestSurfaces(work), 0);
      EXPECT_EQ(work.Facets.Count, facets);
    }
  }
}

namespace {

// Runs a method on the prepared fixture last and checks what every run must
// leave: only its trimmed surfaces, the gauge at 100, and an IGES file that
// OCCT reads as one valid face per patch, on the last's mesh and together
// about as large as it.
void LastItemRunAndCheckIges(int32_t Method, int32_t Patches, int32_t OcctPoints, TSysModel& Work) {
  TSysModel input;
  lastfix::MakePreparedLast(input, /*HeelToRim=*/Method == 5);
  TGauge gauge;
  TqeSysObjectLastItem item;
  item.Gauge = &gauge;
  item.InputModel = &input;
  item.WorkModel = &Work;
  item.ExtractionMethod = uint8_t(Method);
  item.DataPointsU = 30;
  item.DataPointsV = 60;
  item.PatchesU = 20;
  item.PatchesV = 30;
  ASSERT_EQ(item.Execute(), 0) << item.ErrorText;
  EXPECT_EQ(LastItemTestSurfaces(Work), Patches);
  EXPECT_EQ(Work.Facets.Count, 0);
  EXPECT_EQ(Work.Vertices.Count, 0);
  EXPECT_EQ(Work.Splines->SplineCount, 0);
  EXPECT_EQ(gauge.GetProgress(), 100);
  ASSERT_GT(input.Facets.Count, 0);

  TTempDir dir;
  const std::string file = (dir.Path() / "last.igs").string();
  SaveModelToIGES(file, &Work);
  const std::map<int, int> types = LastItemTestTypes(file);
  for (int type : {144, 142, 128}) EXPECT_EQ(types.count(type) ? types.at(type) : 0, Patches) << type;
  const TLastItemOcctCheck check = LastItemOcctCheck(file, OcctPoints);
  EXPECT_EQ(check.Faces, Patches);
  double area = 0;
  for (size_t k = 0; k < check.Valid.size(); ++k) {
    EXPECT_EQ(check.Valid[k], 1) << k;
    area += check.Areas[k];
  }
  EXPECT_GE(check.Points.size(), size_t(Patches) * 10u);
  for (size_t i = 0; i < check.Points.size(); ++i) {
    TVector3f q{};
    ClosestPointOnModel(check.Points[i], input, q);
    EXPECT_LT(VectorDistance3f(check.Points[i], q), 0.2f)
        << "face " << check.PointFaces[i] << " at " << check.Points[i].X << " " << check.Points[i].Y << " "
        << check.Points[i].Z;
  }
  EXPECT_NEAR(area / input.Facets.GetArea(), 1.0, 0.1);
}

}  // namespace

TEST(LastItem, FourPatchesLeaveOnlyTheTrimmedSurfaces) {
  TSysModel work;
  LastItemRunAndCheckIges(4, 4, 60, work);
  lastfix::ExpectSoundTrimLoops(work);
}

TEST(LastItem, SideRowsOfFortyDataPointsComeFromTenFanEightMiddleAndTwentyToePlanes) {
  TSysModel input, work;
  lastfix::MakePreparedLast(input);
  work.Assign(input);
  TqeSysObjectLastItem item;
  item.WorkModel = &work;
  item.DataPointsV = 40;
  item.CentreTop10 = {9, 17.5f, 0};
  item.CentreTop90 = {17, 17.5f, 0};
  TSysSpline* top = work.Splines->FindByName("topCrv");
  TSysSpline* centre = work.Splines->FindByName("centreCrv");
  TSysSpline* inFeath = work.Splines->FindByName("inFeathCrv");
  TSysSpline* outFeath = work.Splines->FindByName("outFeathCrv");
  std::unique_ptr<TSysSpline> feather(TSysSpline::CreateCopy(*inFeath, false));
  std::vector<TVector3f> back;
  for (const TSysVertex* v : outFeath->Points()) back.insert(back.begin(), v->Position());
  for (const TVector3f& p : back) feather->AddPoint(p);
  feather->SetClosed(true);
  for (int32_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    item.Rows->Clear();
    item.SideRows(side, *top, *centre, *feather);
    EXPECT_EQ(item.SideFanPlanes, 10);
    EXPECT_EQ(item.SideMiddlePlanes, 8);
    EXPECT_EQ(item.SideToePlanes, 20);
    EXPECT_LE(item.Rows->SplineCount, 38);
    EXPECT_GT(item.Rows->SplineCount, 30);
  }
}

TEST(LastItem, NinePatchesLeaveOnlyTheTrimmedSurfaces) {
  TSysModel work;
  LastItemRunAndCheckIges(5, 9, 30, work);
  // The bottom (the fifth) is fitted with half the spans: 10 x 15 cubic
  // spans, where the others have 15 (30 samples / 2) x 30.
  std::vector<std::pair<int32_t, int32_t>> counts;
  for (TSysObject* o : *work.SysObjects)
    if (auto* t = dynamic_cast<TSysObjectTrimmedSurface*>(o))
      if (auto* b = dynamic_cast<TSysObjectBSplineSurface*>(t->BaseSurface.get()))
        counts.push_back({b->CountU, b->CountV});
  ASSERT_EQ(counts.size(), 9u);
  lastfix::ExpectSoundTrimLoops(work);
  EXPECT_EQ(counts[4], (std::pair<int32_t, int32_t>{13, 18}));
  EXPECT_EQ(counts[0].first, 18);
}

// The lowered top loops start where the heel line crosses a plane just
// below the rim: a heel line that stops short fails before any patch.
TEST(LastItem, NinePatchesNeedTheHeelLineUpToTheRim) {
  TSysModel input, work;
  lastfix::MakePreparedLast(input);
  TGauge gauge;
  TqeSysObjectLastItem item;
  item.Gauge = &gauge;
  item.InputModel = &input;
  item.WorkModel = &work;
  item.ExtractionMethod = 5;
  EXPECT_EQ(item.Execute(), -1);
  EXPECT_EQ(item.ErrorText, "spline-plane intersection not found");
  EXPECT_EQ(LastItemTestSurfaces(work), 0);
  EXPECT_EQ(work.Facets.Count, input.Facets.Count);
}
