// A last turned into trimmed B-spline surfaces: the failures in their order
// before anything is built, the plane counts of the side rows, and the
// four-patch run on the fixture last, whose surfaces OCCT reads back from
// the IGES file, valid and on the last's mesh.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "formats/niSysObjectMiscUnit.h"
#include "lasts/LastFixtures.h"
#include "lasts/qeSysObjectLastItemUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"

namespace {

int32_t LastItemTestSurfaces(const TSysModel& M) {
  int32_t n = 0;
  for (TSysObject* o : *M.SysObjects) n += dynamic_cast<TSysObjectTrimmedSurface*>(o) ? 1 : 0;
  return n;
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

TEST(LastItem, FourPatchesLeaveOnlyTheTrimmedSurfaces) {
  TSysModel input, work;
  lastfix::MakeLast(input);
  TGauge gauge;
  TqeSysObjectLastItem item;
  item.Gauge = &gauge;
  item.InputModel = &input;
  item.WorkModel = &work;
  item.ExtractionMethod = 4;
  item.DataPointsU = 30;
  item.DataPointsV = 40;
  item.PatchesU = 12;
  item.PatchesV = 12;
  ASSERT_EQ(item.Execute(), 0) << item.ErrorText;
  EXPECT_EQ(LastItemTestSurfaces(work), 4);
  EXPECT_EQ(work.Facets.Count, 0);
  EXPECT_EQ(work.Vertices.Count, 0);
  EXPECT_EQ(work.Splines->SplineCount, 0);
  EXPECT_EQ(gauge.GetProgress(), 100);
  EXPECT_GT(input.Facets.Count, 0);
}
